// The control table, its value types and accessors, and the control's overrides of the
// object setters that change what its layer is (see control.h).
#include "objects/control.h"

#include "objects/object_property_adapters.h"
#include "script/execution_context.h"
#include "stacks/card_hooks.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "util/number_conversion.h"

#include <iterator>

// ---------------------------------------------------------------------------------------
// "Interface.Margins" and "Interface.LayerMode".

bool QKInterfaceMarginsParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceMargins &r_margins) {
    int16_t one = 0, left = 0, top = 0, right = 0, bottom = 0;
    // The single number is tried first and stored as kind 0 with only the left field used: "8"
    // gives {0, 8, 0, 0, 0}. Four numbers give kind 1 in the order left, top, right, bottom, so
    // "1,2,3,4" becomes {1, 1, 2, 3, 4}.
    if (QKStringToInt16(text, one))
        r_margins = {0, one, 0, 0, 0};
    else if (QKStringToRectangle(text, left, top, right, bottom))
        r_margins = {1, left, top, right, bottom};
    else {
        // Text that is neither form raises the margins error and leaves r_margins as the caller
        // had it.
        ctx.legacyThrow(kQKExecErrorControlMargins);
        return false;
    }
    return true;
}

// The reverse of the parse: kind 1 writes all four numbers, and a value of another kind writes
// just its left field, so {0, 8, 0, 0, 0} becomes "8".
bool QKInterfaceMarginsFormat(QKExecutionContext &ctx, const QKInterfaceMargins &margins, QKStringRef &r_text) {
    bool ok = margins.kind == 1 ? QKStringFormat(r_text, "%d,%d,%d,%d", int32_t(margins.left), int32_t(margins.top),
                                                 int32_t(margins.right), int32_t(margins.bottom))
                                : QKStringFormat(r_text, "%d", int32_t(margins.left));
    // A string that could not be made throws nothing by itself, so the status is set here for the
    // caller to see the failure.
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

// The type record holds callbacks over untyped storage, so these wrappers cast it back to
// QKInterfaceMargins. They rely on the storage really being that struct.
static bool ParseMargins(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKInterfaceMarginsParse(ctx, text, *static_cast<QKInterfaceMargins *>(r_value));
}
static bool FormatMargins(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKInterfaceMarginsFormat(ctx, *static_cast<const QKInterfaceMargins *>(value), r_text);
}
// A margins value is plain numbers and owns nothing, so there is nothing to release.
static void FreeMargins(QKExecutionContext &, void *) {}

// The size is a literal and not a sizeof, so it has to be updated along with any change to the
// layout of QKInterfaceMargins.
const QKExecCustomTypeInfo kQKInterfaceMarginsTypeInfo = {
    .name = "Interface.Margins", .size = 12, .parse = ParseMargins, .format = FormatMargins, .free = FreeMargins};

// The numbers are cast directly to and from the control's layer mode by the accessors below, so
// they must agree with the kQKLayerMode constants. "container" is listed so that it can be named
// when read, although setLayerModeProperty refuses it.
static const QKExecEnumTypeElement kLayerModes[] = {
    {"static", 0, false}, {"dynamic", 1, false}, {"scrolling", 2, false}, {"container", 3, false}};

const QKExecEnumTypeInfo kQKInterfaceLayerModeTypeInfo = {"Interface.LayerMode", uint32_t(std::size(kLayerModes)),
                                                          kLayerModes};

// ---------------------------------------------------------------------------------------
// Margins.

bool QKControl::getLeftMargin(QKExecutionContext &, int32_t &r_value) const {
    // The margin is held in 16 bits and widened here, because accessors of Int16 rows exchange
    // int32_t values.
    r_value = leftMargin;
    return true;
}
bool QKControl::getRightMargin(QKExecutionContext &, int32_t &r_value) const {
    r_value = rightMargin;
    return true;
}
bool QKControl::getTopMargin(QKExecutionContext &, int32_t &r_value) const {
    r_value = topMargin;
    return true;
}
bool QKControl::getBottomMargin(QKExecutionContext &, int32_t &r_value) const {
    r_value = bottomMargin;
    return true;
}

bool QKControl::setLeftMarginProperty(QKExecutionContext &, int32_t value) {
    // The accessor receives an int32_t although the field is 16 bits wide. The cast relies on the
    // value lying in -32768 to 32767; this method does not test that.
    setLeftMargin(int16_t(value));
    return true;
}
bool QKControl::setRightMarginProperty(QKExecutionContext &, int32_t value) {
    setRightMargin(int16_t(value));
    return true;
}
bool QKControl::setTopMarginProperty(QKExecutionContext &, int32_t value) {
    setTopMargin(int16_t(value));
    return true;
}
bool QKControl::setBottomMarginProperty(QKExecutionContext &, int32_t value) {
    setBottomMargin(int16_t(value));
    return true;
}

// There is no comparison with the old margin, so storing the same value still redraws the control.
// The other three side setters work the same way.
void QKControl::setLeftMargin(int16_t margin) {
    leftMargin = margin;
    redrawAll();
}
void QKControl::setRightMargin(int16_t margin) {
    rightMargin = margin;
    redrawAll();
}
void QKControl::setTopMargin(int16_t margin) {
    topMargin = margin;
    redrawAll();
}
void QKControl::setBottomMargin(int16_t margin) {
    bottomMargin = margin;
    redrawAll();
}

// Without four, left is the margin for all sides and the other arguments are ignored: (false, 8,
// 0, 0, 0) sets every side to 8. Writing the fields directly costs one redraw, where the side
// setters would cause four.
void QKControl::setMargins(bool four, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (four)
        leftMargin = left, topMargin = top, rightMargin = right, bottomMargin = bottom;
    else
        leftMargin = topMargin = rightMargin = bottomMargin = left;
    redrawAll();
}

bool QKControl::getMargins(QKExecutionContext &, void *r_margins) const {
    QKInterfaceMargins &m = *static_cast<QKInterfaceMargins *>(r_margins);
    // Four equal margins are reported in the short form, so a control set with "5,5,5,5" reads
    // back as "5". One differing side is enough for the long form: 5, 5, 5 and 6 gives all four
    // numbers.
    if (leftMargin == rightMargin && leftMargin == topMargin && leftMargin == bottomMargin)
        m = {0, leftMargin, 0, 0, 0};
    else
        m = {1, leftMargin, topMargin, rightMargin, bottomMargin};
    return true;
}

bool QKControl::setMarginsProperty(QKExecutionContext &, void *margins) {
    const QKInterfaceMargins &m = *static_cast<const QKInterfaceMargins *>(margins);
    // For kind 0 the zeros in top, right and bottom are passed along too, but setMargins does not
    // look at them.
    setMargins(m.kind == 1, m.left, m.top, m.right, m.bottom);
    return true;
}

// ---------------------------------------------------------------------------------------
// Tooltips.

bool QKControl::getTooltipProperty(QKExecutionContext &, QKStringRef &r_tip) const {
    // A control without a tooltip reads as the empty string. The result carries its own reference,
    // which the caller has to release.
    r_tip = QKValueRetain(getTooltip() != nullptr ? getTooltip() : kQKEmptyString);
    return true;
}

bool QKControl::setTooltip(QKExecutionContext &, QKStringRef tip) {
    QKStringRef old = getTooltip();
    // The comparison is exact, so a change of letter case alone counts as a new tip. A control
    // with no tip yet always goes on to store the value, even an empty one.
    if (old != nullptr && QKStringIsEqualTo(old, tip, kQKStringOptionExact))
        return true;
    setTooltipValue(tip);
    // If this is the control the mouse has entered, the tooltip display is updated at once with
    // the string as stored; otherwise the new tip is merely kept.
    if (QKenteredcontrol == this)
        QKTooltipSetTip(getTooltip());
    return true;
}

bool QKControl::getUnicodeTooltip(QKExecutionContext &, QKDataRef &r_bytes) const {
    // A missing tip is encoded as the empty string, so the encoder is not handed null.
    return QKStringEncode(getTooltip() != nullptr ? getTooltip() : kQKEmptyString, kQKStringEncodingUTF16, false,
                          r_bytes);
}

bool QKControl::setUnicodeTooltip(QKExecutionContext &ctx, QKDataRef bytes) {
    // Decoding yields a string owned here. It is released after setTooltip whatever that returns;
    // when decoding fails there is no string and the old tip stays.
    QKStringRef tip = nullptr;
    if (!QKStringDecode(bytes, kQKStringEncodingUTF16, false, tip))
        return false;
    bool ok = setTooltip(ctx, tip);
    QKValueRelease(tip);
    return ok;
}

// ---------------------------------------------------------------------------------------
// The layer mode.

bool QKControl::getLayerModeProperty(QKExecutionContext &, int32_t &r_mode) const {
    // This is the mode that was asked for; the mode that results from it is computed by
    // getEffectiveLayerModeProperty.
    r_mode = int32_t(getSetLayerMode());
    return true;
}

bool QKControl::setLayerModeProperty(QKExecutionContext &ctx, int32_t mode) {
    // "container" passes the enum's parse, so it has to be rejected here: scripts may read this
    // mode but not choose it.
    if (mode == int32_t(kQKLayerModeContainer)) {
        ctx.legacyThrow(kQKExecErrorControlLayerMode);
        return false;
    }
    // Setting the mode it already has succeeds without redrawing the layer.
    if (uint32_t(mode) == getSetLayerMode())
        return true;
    setLayerMode(uint32_t(mode));
    layerRedrawAll();
    return true;
}

bool QKControl::getEffectiveLayerModeProperty(QKExecutionContext &, int32_t &r_mode) const {
    // Computed, not committed: reading a property changes no layer.
    r_mode = int32_t(const_cast<QKControl *>(this)->updateLayerMode(false));
    return true;
}

// ---------------------------------------------------------------------------------------
// Bitmap effects.

bool QKControl::getBitmapEffect(QKExecutionContext &ctx, uint32_t property, QKNameRef key, QKExecValue &r_value) const {
    // The empty name as key stands for the whole effect, another key for a single entry of it; the
    // Effect accessors below supply one or the other.
    return QKBitmapEffectsGetProperty(ctx, m_effects, key, property, r_value);
}

bool QKControl::setBitmapEffect(QKExecutionContext &ctx, uint32_t property, QKNameRef key, const QKExecValue &value) {
    // The rectangle has to be taken before the set, since an effect can change how far the control
    // reaches and layerVisibleRectChanged needs the former extent.
    QKRectangle old = getVisibleRect();
    bool changed = false;
    if (!QKBitmapEffectsSetProperty(ctx, m_effects, key, property, value, changed))
        return false;
    // A set that alters nothing still succeeds but leaves the layer alone.
    if (changed) {
        setLayerChanged();
        layerVisibleRectChanged(old);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Scrolling helpers.

// A scroll whose "scrollbarDrag" handler failed fails the set; the bars follow either way.
bool QKControl::setHScroll(QKExecutionContext &ctx, int32_t new_value, int32_t current) {
    // hScroll takes a distance, not a position: going from 40 to 100 passes 60. A control that is
    // not open skips the scroll and counts as successful.
    bool ok = getOpenCount() == 0 || hScroll(new_value - current, true);
    resetScrollbars(true);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

bool QKControl::setVScroll(QKExecutionContext &ctx, int32_t new_value, int32_t current) {
    // Same steps as setHScroll; moving back from 50 to 10 passes -40.
    bool ok = getOpenCount() == 0 || vScroll(new_value - current, true);
    resetScrollbars(true);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

// The width is a reference to the caller's own field, so one helper serves any such field. It is
// stored before the geometry is worked out again.
void QKControl::setScrollbarWidth(uint16_t &x_width, uint16_t value) {
    x_width = value;
    setScrollbarGeometry();
}

// ---------------------------------------------------------------------------------------
// The object setters that change the layer.

bool QKControl::setShowBorderProperty(QKExecutionContext &ctx, bool value) {
    // This setter and the next four share one order: the object's setter stores the value, then
    // the layer is marked changed. The mark is made even when the base call fails, and its result
    // is still what the caller gets.
    bool ok = QKObject::setShowBorderProperty(ctx, value);
    setLayerChanged();
    return ok;
}

bool QKControl::setShowFocusBorderProperty(QKExecutionContext &ctx, bool value) {
    bool ok = QKObject::setShowFocusBorderProperty(ctx, value);
    setLayerChanged();
    return ok;
}

bool QKControl::setOpaqueProperty(QKExecutionContext &ctx, bool value) {
    bool ok = QKObject::setOpaqueProperty(ctx, value);
    setLayerChanged();
    return ok;
}

bool QKControl::setShadowProperty(QKExecutionContext &ctx, void *shadow) {
    bool ok = QKObject::setShadowProperty(ctx, shadow);
    setLayerChanged();
    return ok;
}

bool QKControl::setInkProperty(QKExecutionContext &ctx, int32_t ink) {
    bool ok = QKObject::setInkProperty(ctx, ink);
    setLayerChanged();
    return ok;
}

// ---------------------------------------------------------------------------------------
// The table.

namespace {

// A row's type code must fit the value parameter of its accessors: kInt16 and kEnum go with
// int32_t, kString with QKStringRef, kData with QKDataRef, kCustom with void * and kExecValue with
// QKExecValue.
constexpr uint32_t kInt16 = kQKPropertyTypeInt16;
constexpr uint32_t kString = 11;
constexpr uint32_t kData = 12;
constexpr uint32_t kEnum = kQKPropertyTypeEnum;
constexpr uint32_t kCustom = kQKPropertyTypeCustom;
constexpr uint32_t kExecValue = kQKPropertyTypeExecValue;

#define QK_GET(M) QKObjectGetter<&QKControl::M>()
#define QK_SET(M) QKObjectSetter<&QKControl::M>()

// The effect rows: the script's key, then the whole effect.
template <uint32_t ID> struct Effect {
    // The accessor signature has no property argument, so the id is baked in as a template
    // parameter. Keyed rows receive a QKObjectIndexRef carrying object and key; the cast to
    // QKControl holds because this table describes controls.
    static void getKeyed(QKExecutionContext &ctx, void *target, QKExecValue &r_value) {
        auto *ref = static_cast<QKObjectIndexRef *>(target);
        QKObjectAccessorFinish(ctx, static_cast<QKControl *>(ref->part.object)->getBitmapEffect(ctx, ID, ref->index, r_value));
    }
    static void setKeyed(QKExecutionContext &ctx, void *target, QKExecValue &value) {
        auto *ref = static_cast<QKObjectIndexRef *>(target);
        QKObjectAccessorFinish(ctx, static_cast<QKControl *>(ref->part.object)->setBitmapEffect(ctx, ID, ref->index, value));
    }
    // The rows without a key get a different kind of target, so it is unpacked by
    // QKObjectAccessorTarget, and the empty name asks for the whole effect.
    static void getWhole(QKExecutionContext &ctx, void *target, QKExecValue &r_value) {
        QKObjectAccessorFinish(ctx, QKObjectAccessorTarget<QKControl>(target)->getBitmapEffect(ctx, ID, kQKEmptyName,
                                                                                                r_value));
    }
    static void setWhole(QKExecutionContext &ctx, void *target, QKExecValue &value) {
        QKObjectAccessorFinish(ctx, QKObjectAccessorTarget<QKControl>(target)->setBitmapEffect(ctx, ID, kQKEmptyName,
                                                                                                value));
    }
};

// Expands to two records for one property id, the keyed row and then the whole one. The casts
// erase the accessors' value type, so the kExecValue code is what tells how they must be called.
#define QK_EFFECT(ID)                                                                                     \
    QKObjectIndexRow(ID, kExecValue, nullptr, reinterpret_cast<QKPropertyAccessor>(&Effect<ID>::getKeyed),                  \
                     reinterpret_cast<QKPropertyAccessor>(&Effect<ID>::setKeyed)),                                          \
        QKObjectRow(ID, kExecValue, nullptr, reinterpret_cast<QKPropertyAccessor>(&Effect<ID>::getWhole),                   \
                    reinterpret_cast<QKPropertyAccessor>(&Effect<ID>::setWhole))

// The layer mode has two rows under one id: the plain one can be set, while the effective one has
// a null setter and is read-only.
const QKPropertyInfo kRows[] = {
    QKObjectRow(kQKPropertyLeftmargin, kInt16, nullptr, QK_GET(getLeftMargin), QK_SET(setLeftMarginProperty)),
    QKObjectRow(kQKPropertyRightmargin, kInt16, nullptr, QK_GET(getRightMargin), QK_SET(setRightMarginProperty)),
    QKObjectRow(kQKPropertyTopmargin, kInt16, nullptr, QK_GET(getTopMargin), QK_SET(setTopMarginProperty)),
    QKObjectRow(kQKPropertyBottommargin, kInt16, nullptr, QK_GET(getBottomMargin), QK_SET(setBottomMarginProperty)),
    QKObjectRow(kQKPropertyMargins, kCustom, &kQKInterfaceMarginsTypeInfo, QK_GET(getMargins),
                QK_SET(setMarginsProperty)),
    QKObjectRow(kQKPropertyTooltip, kString, nullptr, QK_GET(getTooltipProperty), QK_SET(setTooltip)),
    QKObjectRow(kQKPropertyUnicodetooltip, kData, nullptr, QK_GET(getUnicodeTooltip), QK_SET(setUnicodeTooltip)),
    QKObjectPlainRow(kQKPropertyLayermode, kEnum, &kQKInterfaceLayerModeTypeInfo, QK_GET(getLayerModeProperty),
                     QK_SET(setLayerModeProperty)),
    QKObjectEffectiveRow(kQKPropertyLayermode, kEnum, &kQKInterfaceLayerModeTypeInfo, QK_GET(getEffectiveLayerModeProperty),
                         nullptr),
    QK_EFFECT(kQKPropertyDropshadow),
    QK_EFFECT(kQKPropertyOuterglow),
    QK_EFFECT(kQKPropertyInnerglow),
    QK_EFFECT(kQKPropertyColoroverlay),
    QK_EFFECT(kQKPropertyInnershadow),
};
// Nine rows written out plus five effects of two rows each: 9 + 5 * 2 = 19. Adding a row means
// changing this number.
static_assert(std::size(kRows) == 19, "the control table's records");

#undef QK_EFFECT
#undef QK_GET
#undef QK_SET

} // namespace

// The first field links to the object's table, so a control offers the object's properties along
// with its own.
const QKPropertyTable kQKControlPropertyTable = {&kQKObjectPropertyTable, uint32_t(std::size(kRows)), kRows};
