// The card property table: number and layer, the card's flags, the formatted rectangle,
// the lists of its controls, the default button, the object properties a card withdraws,
// and its geometry read-only. Every other property of a card is the object table's.
#include "stacks/card.h"

#include "objects/control.h"
#include "objects/object_property_adapters.h"
#include "objects/object_property_types.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <iterator>

static bool Failed(QKExecutionContext &ctx) {
    ctx.status = kQKExecutionStatusError;
    return false;
}

// ---------------------------------------------------------------------------------------
// Number and layer.

// The card's place in its stack's ring, the marked filter aside.
bool QKCard::getNumber(QKExecutionContext &, void *r_number) {
    uint32_t &number = *static_cast<uint32_t *>(r_number);
    number = 0;
    QKObject *parent = getParent();
    if (parent == nullptr || parent->getType() != kQKObjectTypeStack)
        return true;
    QKCard *head = static_cast<QKStack *>(parent)->getCards();
    if (QKCard *card = head) {
        uint32_t n = 0;
        do {
            n++;
            if (card == this) {
                number = n;
                break;
            }
            card = static_cast<QKCard *>(card->next());
        } while (card != head);
    }
    return true;
}

bool QKCard::setNumber(QKExecutionContext &, void *number) {
    QKObject *parent = getParent();
    if (parent == nullptr || parent->getType() != kQKObjectTypeStack || ownsControls())
        return true;
    static_cast<QKStack *>(parent)->moveCardInRing(this, *static_cast<const uint32_t *>(number));
    return true;
}

// ---------------------------------------------------------------------------------------
// Flags.

bool QKCard::getCantDelete(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKCardFlagCantDelete);
    return true;
}
bool QKCard::setCantDelete(QKExecutionContext &, bool value) {
    changeFlags(value, kQKCardFlagCantDelete);
    return true;
}
bool QKCard::getDontSearch(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKCardFlagDontSearch);
    return true;
}
bool QKCard::setDontSearch(QKExecutionContext &, bool value) {
    changeFlags(value, kQKCardFlagDontSearch);
    return true;
}
bool QKCard::getMarkProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKCardFlagMarked);
    return true;
}
bool QKCard::setMarkProperty(QKExecutionContext &, bool value) {
    changeFlags(value, kQKCardFlagMarked);
    return true;
}
bool QKCard::getShowPict(QKExecutionContext &, bool &r_value) {
    r_value = true;
    return true;
}
bool QKCard::setShowPict(QKExecutionContext &, bool) {
    return true;
}

// ---------------------------------------------------------------------------------------
// The formatted rectangle.

bool QKCard::getFormattedLeft(QKExecutionContext &, int32_t &r_value) {
    r_value = computeFormattedRect().x;
    return true;
}
bool QKCard::getFormattedTop(QKExecutionContext &, int32_t &r_value) {
    r_value = computeFormattedRect().y;
    return true;
}
bool QKCard::getFormattedHeight(QKExecutionContext &, int32_t &r_value) {
    r_value = computeFormattedRect().height;
    return true;
}
bool QKCard::getFormattedWidth(QKExecutionContext &, int32_t &r_value) {
    r_value = computeFormattedRect().width;
    return true;
}
bool QKCard::getFormattedRect(QKExecutionContext &, QKRectangle &r_rect) {
    r_rect = computeFormattedRect();
    return true;
}

// ---------------------------------------------------------------------------------------
// Lists.

namespace {

enum ListKind : uint32_t { kBackgrounds, kSharedGroups, kGroups, kControls, kChildControls };

bool Listed(QKControl *control, uint32_t which) {
    bool group = control->getType() == kQKObjectTypeGroup;
    switch (which) {
    case kBackgrounds:
        return group && (control->getFlags() & kQKGroupFlagNotBackground) == 0;
    case kSharedGroups:
        return group && (control->getFlags() & kQKGroupFlagSharedBehavior) != 0;
    case kGroups:
        return group;
    default:
        return true;
    }
}

bool AppendControl(QKTextListRef list, QKControl *control, bool ids) {
    if (ids)
        return QKTextListAppendFormat(list, "%d", int32_t(control->getId()));
    QKStringRef name = nullptr;
    if (!control->getNameProperty(kQKNameFormShortName, name))
        return false;
    bool ok = QKTextListAppendValue(list, name);
    QKValueRelease(name);
    return ok;
}

// A group's own controls, each nested group followed by its own, depth-first.
bool AppendChildren(QKTextListRef list, QKControl *group, bool ids, uint32_t depth) {
    QKControl *head = static_cast<QKGroup *>(group)->getChildren();
    if (head == nullptr || depth > 64)
        return true;
    QKControl *child = head;
    do {
        if (!AppendControl(list, child, ids))
            return false;
        if (child->getType() == kQKObjectTypeGroup && !AppendChildren(list, child, ids, depth + 1))
            return false;
        child = static_cast<QKControl *>(child->next());
    } while (child != head);
    return true;
}

} // namespace

bool QKCard::listControls(QKExecutionContext &ctx, uint32_t which, bool ids, QKStringRef &r_list) {
    purgeEntries();
    QKTextListRef list = nullptr;
    if (!QKTextListCreateMutable('\n', list))
        return Failed(ctx);
    bool ok = true;
    if (QKObjectRef *entry = m_objects) {
        do {
            QKControl *control = entry->getObject();
            if (control != nullptr && Listed(control, which)) {
                ok = AppendControl(list, control, ids);
                if (ok && which == kControls && control->getType() == kQKObjectTypeGroup)
                    ok = AppendChildren(list, control, ids, 0);
            }
            entry = entry->nextRef();
        } while (ok && entry != m_objects);
    }
    clearCacheWhenIdle();
    if (!ok || !QKTextListCopyAsStringAndRelease(list, r_list)) {
        if (!ok)
            QKValueRelease(list);
        r_list = nullptr;
        return Failed(ctx);
    }
    return true;
}

bool QKCard::getBackgroundNames(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kBackgrounds, false, r_list);
}
bool QKCard::getBackgroundIds(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kBackgrounds, true, r_list);
}
bool QKCard::getSharedGroupNames(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kSharedGroups, false, r_list);
}
bool QKCard::getSharedGroupIds(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kSharedGroups, true, r_list);
}
bool QKCard::getGroupIds(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kGroups, true, r_list);
}
bool QKCard::getGroupNames(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kGroups, false, r_list);
}
bool QKCard::getControlIds(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kControls, true, r_list);
}
bool QKCard::getControlNames(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kControls, false, r_list);
}
bool QKCard::getChildControlIds(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kChildControls, true, r_list);
}
bool QKCard::getChildControlNames(QKExecutionContext &ctx, uint32_t, QKStringRef &r_list) {
    return listControls(ctx, kChildControls, false, r_list);
}

bool QKCard::getDefaultButtonProperty(QKExecutionContext &ctx, QKStringRef &r_id) {
    QKControl *button = m_current_default_button != nullptr ? m_current_default_button : m_default_button;
    r_id = nullptr;
    if (button == nullptr)
        return true;
    if (!button->getNameProperty(kQKNameFormLongId, r_id))
        return Failed(ctx);
    return true;
}

// ---------------------------------------------------------------------------------------
// The overridden object setters: a card's colours, patterns and text attributes show on
// the whole card, so the stack view is redrawn.

static void RedrawStackView(QKCard *card) {
    QKStack *stack = card->getStack();
    if (stack != nullptr)
        stack->dirtyAll();
}

#define QK_CARD_REDRAWING_SETTER(Name, Type)                                      \
    bool QKCard::Name(QKExecutionContext &ctx, Type value) {                      \
        if (!QKObject::Name(ctx, value))                                          \
            return false;                                                         \
        RedrawStackView(this);                                                    \
        return true;                                                              \
    }
#define QK_CARD_SLOT(Slot)                                                 \
    QK_CARD_REDRAWING_SETTER(set##Slot##PixelProperty, uint32_t *)         \
    QK_CARD_REDRAWING_SETTER(set##Slot##ColorProperty, void *)             \
    QK_CARD_REDRAWING_SETTER(set##Slot##PatternProperty, uint32_t *)
QK_CARD_SLOT(Fore)
QK_CARD_SLOT(Back)
QK_CARD_SLOT(Hilite)
QK_CARD_SLOT(Border)
QK_CARD_SLOT(Top)
QK_CARD_SLOT(Bottom)
QK_CARD_SLOT(Shadow)
QK_CARD_SLOT(Focus)
QK_CARD_REDRAWING_SETTER(setTextHeightProperty, uint32_t *)
QK_CARD_REDRAWING_SETTER(setTextFontProperty, QKStringRef)
QK_CARD_REDRAWING_SETTER(setTextSizeProperty, uint32_t *)
QK_CARD_REDRAWING_SETTER(setTextStyleProperty, void *)
#undef QK_CARD_SLOT
#undef QK_CARD_REDRAWING_SETTER

// ---------------------------------------------------------------------------------------
// The table.

namespace {

constexpr uint32_t kAny = kQKPropertyTypeAny;
constexpr uint32_t kBool = kQKPropertyTypeBool;
constexpr uint32_t kInt16 = kQKPropertyTypeInt16;
constexpr uint32_t kInt32 = kQKPropertyTypeInt32;
constexpr uint32_t kUInt16 = kQKPropertyTypeUInt16;
constexpr uint32_t kString = kQKPropertyTypeString;
constexpr uint32_t kRect = 14;
constexpr uint32_t kPoint = 15;
constexpr uint32_t kCustom = kQKPropertyTypeCustom;
constexpr uint32_t kOptionalString = 29;

#define QK_GET(M) QKObjectGetter<&QKCard::M>()
#define QK_SET(M) QKObjectSetter<&QKCard::M>()
#define QK_LIST(ID, M) QKObjectRow(ID, kString, nullptr, QKObjectCardGetter<&QKCard::M>(), nullptr)
// An object property a card does not have: reading fails with 348, setting with 361.
#define QK_WITHDRAWN(ID) QKObjectRow(ID, kAny, nullptr, nullptr, nullptr)
// The object's geometry getters, without their setters.
#define QK_PLAIN(ID, TYPE, NAME) \
    QKObjectPlainRow(ID, TYPE, nullptr, QKObjectGetter<&QKObject::get##NAME##Property>(), nullptr)
#define QK_EFFECTIVE(ID, TYPE, NAME) \
    QKObjectEffectiveRow(ID, TYPE, nullptr, QKObjectGetter<&QKObject::getEffective##NAME##Property>(), nullptr)

const QKPropertyInfo kRows[] = {
    QKObjectRow(kQKPropertyLayer, kCustom, &kQKInterfaceLayerTypeInfo, QK_GET(getNumber), QK_SET(setNumber)),
    QKObjectRow(kQKPropertyNum, kCustom, &kQKInterfaceLayerTypeInfo, QK_GET(getNumber), QK_SET(setNumber)),
    QKObjectRow(kQKPropertyCantdelete, kBool, nullptr, QK_GET(getCantDelete), QK_SET(setCantDelete)),
    QKObjectRow(kQKPropertyDontsearch, kBool, nullptr, QK_GET(getDontSearch), QK_SET(setDontSearch)),
    QKObjectRow(kQKPropertyMark, kBool, nullptr, QK_GET(getMarkProperty), QK_SET(setMarkProperty)),
    QKObjectRow(kQKPropertyShowpict, kBool, nullptr, QK_GET(getShowPict), QK_SET(setShowPict)),
    QKObjectRow(kQKPropertyFormattedleft, kInt32, nullptr, QK_GET(getFormattedLeft), nullptr),
    QKObjectRow(kQKPropertyFormattedtop, kInt32, nullptr, QK_GET(getFormattedTop), nullptr),
    QKObjectRow(kQKPropertyFormattedheight, kInt32, nullptr, QK_GET(getFormattedHeight), nullptr),
    QKObjectRow(kQKPropertyFormattedwidth, kInt32, nullptr, QK_GET(getFormattedWidth), nullptr),
    QKObjectRow(kQKPropertyFormattedrect, kRect, nullptr, QK_GET(getFormattedRect), nullptr),
    QK_LIST(kQKPropertyBackgroundnames, getBackgroundNames),
    QK_LIST(kQKPropertyBackgroundids, getBackgroundIds),
    QK_LIST(kQKPropertySharedgroupnames, getSharedGroupNames),
    QK_LIST(kQKPropertySharedgroupids, getSharedGroupIds),
    QK_LIST(kQKPropertyGroupids, getGroupIds),
    QK_LIST(kQKPropertyGroupnames, getGroupNames),
    QK_LIST(kQKPropertyControlids, getControlIds),
    QK_LIST(kQKPropertyControlnames, getControlNames),
    QK_LIST(kQKPropertyChildcontrolids, getChildControlIds),
    QK_LIST(kQKPropertyChildcontrolnames, getChildControlNames),
    QKObjectRow(kQKPropertyDefaultbutton, kOptionalString, nullptr, QK_GET(getDefaultButtonProperty), nullptr),
    QK_WITHDRAWN(kQKPropertyVis),
    QK_WITHDRAWN(kQKPropertyHidden),
    QK_WITHDRAWN(kQKPropertyEnabled),
    QK_WITHDRAWN(kQKPropertyDisabled),
    QK_WITHDRAWN(kQKPropertyTraversalon),
    QK_WITHDRAWN(kQKPropertyShadow),
    QK_WITHDRAWN(kQKPropertyLocked),
    QK_WITHDRAWN(kQKPropertyTooltip),
    QK_WITHDRAWN(kQKPropertyUnicodetooltip),
    QK_PLAIN(kQKPropertyRect, kRect, Rect),
    QK_EFFECTIVE(kQKPropertyRect, kRect, Rect),
    QK_PLAIN(kQKPropertyWidth, kUInt16, Width),
    QK_EFFECTIVE(kQKPropertyWidth, kUInt16, Width),
    QK_PLAIN(kQKPropertyHeight, kUInt16, Height),
    QK_EFFECTIVE(kQKPropertyHeight, kUInt16, Height),
    QK_PLAIN(kQKPropertyLeft, kInt16, Left),
    QK_PLAIN(kQKPropertyRight, kInt16, Right),
    QK_PLAIN(kQKPropertyBottom, kInt16, Bottom),
    QK_PLAIN(kQKPropertyTop, kInt16, Top),
    QK_PLAIN(kQKPropertyTopleft, kPoint, TopLeft),
    QK_PLAIN(kQKPropertyTopright, kPoint, TopRight),
    QK_PLAIN(kQKPropertyBotleft, kPoint, BottomLeft),
    QK_PLAIN(kQKPropertyBotright, kPoint, BottomRight),
    QK_EFFECTIVE(kQKPropertyLeft, kInt16, Left),
    QK_EFFECTIVE(kQKPropertyRight, kInt16, Right),
    QK_EFFECTIVE(kQKPropertyBottom, kInt16, Bottom),
    QK_EFFECTIVE(kQKPropertyTop, kInt16, Top),
    QK_EFFECTIVE(kQKPropertyTopleft, kPoint, TopLeft),
    QK_EFFECTIVE(kQKPropertyTopright, kPoint, TopRight),
    QK_EFFECTIVE(kQKPropertyBotleft, kPoint, BottomLeft),
    QK_EFFECTIVE(kQKPropertyBotright, kPoint, BottomRight),
};
static_assert(std::size(kRows) == 53, "the card table's records");

#undef QK_EFFECTIVE
#undef QK_PLAIN
#undef QK_WITHDRAWN
#undef QK_LIST
#undef QK_GET
#undef QK_SET

} // namespace

const QKPropertyTable kQKCardPropertyTable = {&kQKObjectPropertyTable, uint32_t(std::size(kRows)), kRows};

const QKPropertyTable *QKCard::getPropertyTable() const {
    return &kQKCardPropertyTable;
}
