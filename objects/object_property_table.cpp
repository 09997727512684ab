// The object property table: the root of every class table chain, so the records every
// stack, card, group, control and clip answers unless its own table lists the same key
// first. The order is the table's: rows of the colour, pattern, text attribute and custom
// property set accessors are kept in the .inc files of their accessors, included at their
// places.

#include "objects/object.h"
#include "objects/object_property_adapters.h"
#include "objects/object_property_types.h"

#include "script/interface_elements.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"

#include <iterator>

namespace {

// Value types of the rows.
constexpr uint32_t kBool = kQKPropertyTypeBool;
constexpr uint32_t kInt16 = kQKPropertyTypeInt16;
constexpr uint32_t kUInt16 = kQKPropertyTypeUInt16;
constexpr uint32_t kUInt32 = kQKPropertyTypeUInt32;
constexpr uint32_t kString = kQKPropertyTypeString;
constexpr uint32_t kRect = 14;
constexpr uint32_t kPoint = 15;
constexpr uint32_t kArray = 20;
constexpr uint32_t kEnum = kQKPropertyTypeEnum;
constexpr uint32_t kCustom = kQKPropertyTypeCustom;
constexpr uint32_t kOptionalString = 29;

#define QK_GET(M) QKObjectGetter<&QKObject::M>()
#define QK_SET(M) QKObjectSetter<&QKObject::M>()
#define QK_CARD_GET(M) QKObjectCardGetter<&QKObject::M>()
#define QK_CARD_SET(M) QKObjectCardSetter<&QKObject::M>()

// A geometry property: its plain and effective records, both writable.
#define QK_GEOMETRY(ID, TYPE, NAME)                                                                   \
    QKObjectPlainRow(ID, TYPE, nullptr, QK_GET(get##NAME##Property), QK_SET(set##NAME##Property)),     \
        QKObjectEffectiveRow(ID, TYPE, nullptr, QK_GET(getEffective##NAME##Property),                 \
                             QK_SET(setEffective##NAME##Property))
#define QK_GEOMETRY_PLAIN(ID, TYPE, NAME) \
    QKObjectPlainRow(ID, TYPE, nullptr, QK_GET(get##NAME##Property), QK_SET(set##NAME##Property))
#define QK_GEOMETRY_EFFECTIVE(ID, TYPE, NAME)                                          \
    QKObjectEffectiveRow(ID, TYPE, nullptr, QK_GET(getEffective##NAME##Property), \
                         QK_SET(setEffective##NAME##Property))

const QKPropertyInfo kRows[] = {
    // Identity.
    QKObjectRow(kQKPropertyId, kUInt32, nullptr, QK_GET(getIdProperty), QK_SET(setIdProperty)),
    QKObjectRow(220, kUInt32, nullptr, QK_GET(getIdProperty), QK_SET(setIdProperty)), // short id
    QKObjectRow(221, kString, nullptr, QK_GET(getAbbreviatedIdProperty), nullptr),
    QKObjectRow(222, kString, nullptr, QK_GET(getLongIdProperty), nullptr),
    QKObjectRow(kQKPropertyName, kString, nullptr, QK_GET(getPlainNameProperty), QK_SET(setNameProperty)),
    QKObjectRow(216, kString, nullptr, QK_GET(getShortNameProperty), nullptr),
    QKObjectRow(217, kString, nullptr, QK_GET(getAbbreviatedNameProperty), nullptr),
    QKObjectRow(218, kString, nullptr, QK_GET(getLongNameProperty), nullptr),
    QKObjectRow(kQKPropertyAltid, kUInt32, nullptr, QK_GET(getAltIdProperty), QK_SET(setAltIdProperty)),
    QKObjectRow(kQKPropertyLayer, kCustom, &kQKInterfaceLayerTypeInfo, QK_CARD_GET(getLayerProperty),
                QK_CARD_SET(setLayerProperty)),
    QKObjectRow(kQKPropertyScript, kString, nullptr, QK_GET(getScriptProperty), QK_SET(setScriptProperty)),
    QKObjectRow(kQKPropertyBehavior, kOptionalString, nullptr, QK_GET(getBehaviorProperty),
                QK_SET(setBehaviorProperty)),
    QKObjectRow(kQKPropertyNum, kUInt32, nullptr, QK_CARD_GET(getNumProperty), nullptr),
    // The pixel pairs to the patterns.
#include "objects/object_property_rows_colors.inc"
    QKObjectRow(kQKPropertyLocked, kBool, nullptr, QK_GET(getLockLocationProperty), QK_SET(setLockLocationProperty)),
    // textHeight to textStyle.
#include "objects/object_property_rows_text.inc"
    // Appearance and state.
    QKObjectRow(kQKPropertyShowborder, kBool, nullptr, QK_GET(getShowBorderProperty), QK_SET(setShowBorderProperty)),
    QKObjectRow(kQKPropertyShowfocusborder, kBool, nullptr, QK_GET(getShowFocusBorderProperty),
                QK_SET(setShowFocusBorderProperty)),
    QKObjectRow(kQKPropertyBorderwidth, kUInt16, nullptr, QK_GET(getBorderWidthProperty),
                QK_SET(setBorderWidthProperty)),
    QKObjectRow(kQKPropertyLinesize, kUInt16, nullptr, QK_GET(getBorderWidthProperty), QK_SET(setBorderWidthProperty)),
    QKObjectRow(kQKPropertyPenwidth, kUInt16, nullptr, QK_GET(getBorderWidthProperty), QK_SET(setBorderWidthProperty)),
    QKObjectRow(kQKPropertyPenheight, kUInt16, nullptr, QK_GET(getBorderWidthProperty), QK_SET(setBorderWidthProperty)),
    QKObjectRow(kQKPropertyOpaque, kBool, nullptr, QK_GET(getOpaqueProperty), QK_SET(setOpaqueProperty)),
    QKObjectRow(kQKPropertyFilled, kBool, nullptr, QK_GET(getOpaqueProperty), QK_SET(setOpaqueProperty)),
    QKObjectRow(kQKPropertyShadow, kCustom, &kQKInterfaceShadowTypeInfo, QK_GET(getShadowProperty),
                QK_SET(setShadowProperty)),
    QKObjectRow(kQKPropertyShadowoffset, kInt16, nullptr, QK_GET(getShadowOffsetProperty),
                QK_SET(setShadowOffsetProperty)),
    QKObjectRow(kQKPropertyThreed, kBool, nullptr, QK_GET(getThreeDProperty), QK_SET(setThreeDProperty)),
    QKObjectPlainRow(kQKPropertyVis, kBool, nullptr, QK_CARD_GET(getVisibleProperty), QK_CARD_SET(setVisibleProperty)),
    QKObjectEffectiveRow(kQKPropertyVis, kBool, nullptr, QK_CARD_GET(getEffectiveVisibleProperty), nullptr),
    QKObjectPlainRow(kQKPropertyHidden, kBool, nullptr, QK_CARD_GET(getInvisibleProperty),
                     QK_CARD_SET(setInvisibleProperty)),
    QKObjectEffectiveRow(kQKPropertyHidden, kBool, nullptr, QK_CARD_GET(getEffectiveInvisibleProperty), nullptr),
    QKObjectRow(kQKPropertyEnabled, kBool, nullptr, QK_CARD_GET(getEnabledProperty), QK_CARD_SET(setEnabledProperty)),
    QKObjectRow(kQKPropertyDisabled, kBool, nullptr, QK_CARD_GET(getDisabledProperty),
                QK_CARD_SET(setDisabledProperty)),
    QKObjectRow(kQKPropertySelected, kBool, nullptr, QK_GET(getSelectedProperty), QK_SET(setSelectedProperty)),
    QKObjectRow(kQKPropertyTraversalon, kBool, nullptr, QK_GET(getTraversalOnProperty),
                QK_SET(setTraversalOnProperty)),
    // The owner forms.
    QKObjectRow(kQKPropertyOwner, kOptionalString, nullptr, QK_GET(getOwnerProperty), nullptr),
    QKObjectRow(355, kOptionalString, nullptr, QK_GET(getShortOwnerProperty), nullptr),
    QKObjectRow(356, kOptionalString, nullptr, QK_GET(getAbbreviatedOwnerProperty), nullptr),
    QKObjectRow(kQKPropertyLongOwner, kOptionalString, nullptr, QK_GET(getLongOwnerProperty), nullptr),
    QKObjectPlainRow(kQKPropertyProperties, kArray, nullptr, QK_CARD_GET(getPropertiesProperty),
                     QK_CARD_SET(setPropertiesProperty)),
    QKObjectEffectiveRow(kQKPropertyProperties, kArray, nullptr, QK_CARD_GET(getEffectivePropertiesProperty),
                         nullptr),
    // customPropertySet and customPropertySets.
#include "objects/object_property_rows_custom_sets.inc"
    QKObjectRow(kQKPropertyInk, kEnum, &kQKInterfaceInkNamesTypeInfo, QK_GET(getInkProperty), QK_SET(setInkProperty)),
    QKObjectPlainRow(kQKPropertyCantselect, kBool, nullptr, QK_GET(getCantSelectProperty),
                     QK_SET(setCantSelectProperty)),
    QKObjectEffectiveRow(kQKPropertyCantselect, kBool, nullptr, QK_GET(getEffectiveCantSelectProperty), nullptr),
    QKObjectRow(kQKPropertyBlendlevel, kUInt16, nullptr, QK_GET(getBlendLevelProperty), QK_SET(setBlendLevelProperty)),
    // Geometry.
    QK_GEOMETRY(kQKPropertyLoc, kPoint, Location),
    QK_GEOMETRY(kQKPropertyRect, kRect, Rect),
    QK_GEOMETRY(kQKPropertyWidth, kUInt16, Width),
    QK_GEOMETRY(kQKPropertyHeight, kUInt16, Height),
    QK_GEOMETRY_PLAIN(kQKPropertyLeft, kInt16, Left),
    QK_GEOMETRY_PLAIN(kQKPropertyRight, kInt16, Right),
    QK_GEOMETRY_PLAIN(kQKPropertyBottom, kInt16, Bottom),
    QK_GEOMETRY_PLAIN(kQKPropertyTop, kInt16, Top),
    QK_GEOMETRY_PLAIN(kQKPropertyTopleft, kPoint, TopLeft),
    QK_GEOMETRY_PLAIN(kQKPropertyTopright, kPoint, TopRight),
    QK_GEOMETRY_PLAIN(kQKPropertyBotleft, kPoint, BottomLeft),
    QK_GEOMETRY_PLAIN(kQKPropertyBotright, kPoint, BottomRight),
    QK_GEOMETRY_EFFECTIVE(kQKPropertyLeft, kInt16, Left),
    QK_GEOMETRY_EFFECTIVE(kQKPropertyRight, kInt16, Right),
    QK_GEOMETRY_EFFECTIVE(kQKPropertyBottom, kInt16, Bottom),
    QK_GEOMETRY_EFFECTIVE(kQKPropertyTop, kInt16, Top),
    QK_GEOMETRY_EFFECTIVE(kQKPropertyTopleft, kPoint, TopLeft),
    QK_GEOMETRY_EFFECTIVE(kQKPropertyTopright, kPoint, TopRight),
    QK_GEOMETRY_EFFECTIVE(kQKPropertyBotleft, kPoint, BottomLeft),
    QK_GEOMETRY_EFFECTIVE(kQKPropertyBotright, kPoint, BottomRight),
    QKObjectRow(kQKPropertyEncoding, kEnum, &kQKInterfaceEncodingTypeInfo, QK_GET(getEncodingProperty), nullptr),
    // The indexed textStyle.
#include "objects/object_property_rows_text_index.inc"
    // The indexed customKeys and customProperties, then the plain customProperties and
    // customKeys.
#include "objects/object_property_rows_custom_keys.inc"
};

#undef QK_GEOMETRY
#undef QK_GEOMETRY_PLAIN
#undef QK_GEOMETRY_EFFECTIVE
#undef QK_GET
#undef QK_SET
#undef QK_CARD_GET
#undef QK_CARD_SET

} // namespace

const QKPropertyTable kQKObjectPropertyTable = {nullptr, uint32_t(std::size(kRows)), kRows};
const QKPropertyTable kQKEmptyPropertyTable = {nullptr, 0, nullptr};

const QKPropertyTable *QKObject::getPropertyTable() const {
    return &kQKObjectPropertyTable;
}

const QKPropertyTable *QKObject::getExtraPropertyTable() const {
    return &kQKEmptyPropertyTable;
}
