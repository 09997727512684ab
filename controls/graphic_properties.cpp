// The graphic's 44 property records and their setter rules (see graphic.h).
//
// A bounds update recomputes the rectangle of a polygon, curve or line from its points
// (unless dontResize); every setter that may change what shows redraws the union of the
// areas before and after. Point, marker and dash lists have 16-bit counts: a longer list
// is refused with 453 and nothing changes.
#include "controls/graphic.h"

#include "controls/graphic_edit_tool.h"
#include "controls/graphic_gradient.h"
#include "objects/object_property_adapters.h"
#include "runtime/globals.h"
#include "script/interface_elements.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Gives scripts their access to a graphic's properties: the table at the end binds each property
// id to a getter and, where it can be written, a setter of QKGraphic. A setter that can alter the
// drawn extent notes the visible rectangle first, stores the value, brings the bounds or cached
// points up to date and then redraws with the old rectangle. Lists are copied on the way in and
// out, so scripts and the graphic do not share arrays. A setter returns false after throwing a
// script error or marking the context's status. Gradient values are handed on to the gradient key
// functions.
const QKExecEnumTypeElement kFillRules[] = {{"none", 0, false}, {"nonzero", 1, false}, {"evenodd", 2, false}};
// The numbers must agree with what the edit tools return from kind(), because getEditMode reports
// that directly; 0 stands for having no tool.
const QKExecEnumTypeElement kEditModes[] = {
    {"none", 0, false}, {"fillgradient", 1, false}, {"strokegradient", 2, false}, {"polygon", 3, false}};
// The numbers are the stored cap styles, not list positions: "round" is 2 and "butt" is 1.
const QKExecEnumTypeElement kCaps[] = {{"round", 2, false}, {"square", 3, false}, {"butt", 1, false}};
const QKExecEnumTypeElement kJoins[] = {{"round", 0, false}, {"bevel", 2, false}, {"miter", 1, false}};

// 65535 items pass and 65536 are refused. Setters call this first, so their later casts of the
// count to 16 bits lose nothing.
bool TooLong(QKExecutionContext &ctx, uint32_t count) {
    if (count <= 65535)
        return false;
    ctx.legacyThrow(kQKExecErrorPropertyRange);
    return true;
}

// A null string encodes as the empty one, so the caller gets data rather than a failure.
bool EncodeUTF16(QKStringRef text, QKDataRef &r_bytes) {
    return QKStringEncode(text != nullptr ? text : kQKEmptyString, kQKStringEncodingUTF16, false, r_bytes);
}

// A copy of the points for a getter, moved by (dx, dy) (breaks kept).
bool HandOut(const QKPoint *points, uint32_t count, int32_t dx, int32_t dy, uint32_t &r_count, QKPoint *&r_points) {
    // The setters pass one variable as both count and r_count. That works because count is taken
    // by value: clearing r_count here does not shorten the loop below.
    r_count = 0, r_points = nullptr;
    // An empty list succeeds with a null array, which setPointList relies on to clear the points.
    if (count == 0)
        return true;
    // Only the failure is returned; each caller marks the context's status itself.
    if (!QKMemoryNewArray(count, sizeof(QKPoint), r_points))
        return false;
    // Breaks are copied unmoved, since shifting one would turn it into an ordinary point. Other
    // sums are made in 32 bits and then clamped: x 32000 moved by 1000 gives 32767 instead of
    // wrapping to a negative number. The lower limit is -32767, so a moved point does not come out
    // as -32768.
    for (uint32_t i = 0; i < count; i++)
        r_points[i] = QKGraphicIsBreak(points[i])
                          ? points[i]
                          : QKPoint{int16_t(std::clamp<int32_t>(points[i].x + dx, -32767, 32767)),
                                    int16_t(std::clamp<int32_t>(points[i].y + dy, -32767, 32767))};
    r_count = count;
    return true;
}

} // namespace

const QKExecEnumTypeInfo kQKInterfaceGraphicFillRuleTypeInfo = {"Interface.GraphicFillRule",
                                                                uint32_t(std::size(kFillRules)), kFillRules};
const QKExecEnumTypeInfo kQKInterfaceGraphicEditModeTypeInfo = {"Interface.GraphicEditMode",
                                                                uint32_t(std::size(kEditModes)), kEditModes};
const QKExecEnumTypeInfo kQKInterfaceGraphicCapStyleTypeInfo = {"Interface.GraphicCapStyle", uint32_t(std::size(kCaps)),
                                                                kCaps};
const QKExecEnumTypeInfo kQKInterfaceGraphicJoinStyleTypeInfo = {"Interface.GraphicJoinStyle",
                                                                 uint32_t(std::size(kJoins)), kJoins};

void QKGraphic::boundsUpdate() {
    recomputeRect();
}

// Takes ownership of the array, which must not be the one already held, as that is freed first. A
// null array gives a count of 0 whatever count says. Nothing is redrawn here, so that is left to
// the caller.
void QKGraphic::takePoints(QKPoint *points, uint16_t count) {
    QKMemoryDeleteArray(m_points);
    m_points = points, m_npoints = points != nullptr ? count : 0;
    m_point_room = m_npoints;
    dropSnapshot();
    if (getFlag(kQKGraphicFlagFilled))
        closeSubPolygons(m_points, m_npoints);
    boundsUpdate();
}

// ---------------------------------------------------------------------------------------
// Flags and numbers.

#define QK_FLAG_ACCESSORS(Name, Bit, Bounds)                                                               \
    bool QKGraphic::get##Name(QKExecutionContext &, bool &r_value) const {                                 \
        r_value = getFlag(Bit);                                                                            \
        return true;                                                                                       \
    }                                                                                                      \
    bool QKGraphic::set##Name(QKExecutionContext &, bool value) {                                          \
        QKRectangle old_visible = getVisibleRect();                                                        \
        setFlag(value, Bit);                                                                               \
        if (Bounds)                                                                                        \
            boundsUpdate();                                                                                \
        redrawChange(old_visible);                                                                         \
        return true;                                                                                       \
    }

// Each row makes a getter and a setter under the names the table uses. The last argument asks for
// a bounds update, which the arrow and marker rows need because those parts change how far the
// drawing reaches. DontResize passes false, so switching it off leaves the rectangle alone until a
// later setter updates the bounds.
QK_FLAG_ACCESSORS(Antialiased, kQKGraphicFlagAntialiased, false)
QK_FLAG_ACCESSORS(StartArrow, kQKGraphicFlagStartArrow, true)
QK_FLAG_ACCESSORS(EndArrow, kQKGraphicFlagEndArrow, true)
QK_FLAG_ACCESSORS(MarkerDrawn, kQKGraphicFlagMarkerDrawn, true)
QK_FLAG_ACCESSORS(RoundEnds, kQKGraphicFlagRoundCaps, false)
QK_FLAG_ACCESSORS(DontResize, kQKGraphicFlagDontResize, false)
QK_FLAG_ACCESSORS(ShowName, kQKGraphicFlagShowName, false)
#undef QK_FLAG_ACCESSORS

bool QKGraphic::getMarkerFilled(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKGraphicFlagMarkerFilled);
    return true;
}

bool QKGraphic::setMarkerFilled(QKExecutionContext &, bool value) {
    QKRectangle old_visible = getVisibleRect();
    setFlag(value, kQKGraphicFlagMarkerFilled);
    // Only a polygon's markers are closed. Points added by closing stay in the list when the flag
    // is switched off again.
    if (value && getStyle() == kQKGraphicPolygon)
        closeSubPolygons(m_markers, m_nmarkers);
    redrawChange(old_visible);
    return true;
}

bool QKGraphic::getFilled(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKGraphicFlagFilled);
    return true;
}

bool QKGraphic::setFilled(QKExecutionContext &, bool value) {
    QKRectangle old_visible = getVisibleRect();
    bool was = getFlag(kQKGraphicFlagFilled);
    setFlag(value, kQKGraphicFlagFilled);
    // The tests run left to right, so the points are closed only when a polygon goes from unfilled
    // to filled. The bounds follow only if the closing succeeded. Setting true twice does not
    // close the list again.
    if (value && !was && getStyle() == kQKGraphicPolygon && closeSubPolygons(m_points, m_npoints))
        boundsUpdate();
    redrawChange(old_visible);
    return true;
}

// Opaque and filled are one flag, so setting either is seen through both.
bool QKGraphic::setOpaqueProperty(QKExecutionContext &ctx, bool value) {
    return setFilled(ctx, value);
}

bool QKGraphic::getFillRuleProperty(QKExecutionContext &, int32_t &r_value) const {
    r_value = int32_t(getFillRule());
    return true;
}

bool QKGraphic::setFillRuleProperty(QKExecutionContext &, int32_t value) {
    if (uint32_t(value) != getFillRule()) {
        setFillRule(uint32_t(value));
        // The fill rule does not move the outline, so the present rectangle serves as the old one.
        redrawChange(getVisibleRect());
    }
    return true;
}

bool QKGraphic::getCapStyleProperty(QKExecutionContext &, int32_t &r_value) const {
    r_value = int32_t(getCapStyle());
    return true;
}

bool QKGraphic::setCapStyleProperty(QKExecutionContext &, int32_t value) {
    if (uint32_t(value) != getCapStyle()) {
        // Taken before the cap changes, because another cap may reach further past the line's end
        // and the former area must be repainted too.
        QKRectangle old_visible = getVisibleRect();
        setCapStyle(uint32_t(value));
        boundsUpdate();
        redrawChange(old_visible);
    }
    return true;
}

bool QKGraphic::getJoinStyleProperty(QKExecutionContext &, int32_t &r_value) const {
    r_value = int32_t(getJoinStyle());
    return true;
}

bool QKGraphic::setJoinStyleProperty(QKExecutionContext &, int32_t value) {
    if (uint32_t(value) != getJoinStyle()) {
        // Joins alter how far corners stick out, so this follows the same order as the cap style.
        QKRectangle old_visible = getVisibleRect();
        setJoinStyle(uint32_t(value));
        boundsUpdate();
        redrawChange(old_visible);
    }
    return true;
}

bool QKGraphic::getMiterLimitProperty(QKExecutionContext &, double &r_value) const {
    r_value = m_miter_limit;
    return true;
}

bool QKGraphic::setMiterLimitProperty(QKExecutionContext &, double value) {
    // Written as a negated test so that NaN, which fails every comparison, becomes 1 along with
    // values below 1. The upper limit keeps the conversion within a float's range: 1e39 is stored
    // as 3.4e38. As NaN is never stored, the comparison on the next line can be relied on.
    float limit = !(value >= 1.0) ? 1.0f : value > 3.4e38 ? 3.4e38f : float(value);
    if (limit != m_miter_limit) {
        QKRectangle old_visible = getVisibleRect();
        m_miter_limit = limit;
        boundsUpdate();
        redrawChange(old_visible);
    }
    return true;
}

// A 16-bit field: stored, then the bounds update and the cached outline as the row asks.
#define QK_NUMBER_ACCESSORS(Name, field, Bounds, Drop)                                                     \
    bool QKGraphic::get##Name(QKExecutionContext &, int32_t &r_value) const {                              \
        r_value = field;                                                                                   \
        return true;                                                                                       \
    }

// These rows make getters only. The matching setters are written out below, each with its own
// range and follow-up steps.
QK_NUMBER_ACCESSORS(LineSizeProperty, m_line_size, , )
QK_NUMBER_ACCESSORS(PolySides, m_sides, , )
QK_NUMBER_ACCESSORS(StartAngleProperty, m_start_angle, , )
QK_NUMBER_ACCESSORS(ArcAngleProperty, m_arc_angle, , )
QK_NUMBER_ACCESSORS(RoundRadiusProperty, m_round_radius, , )
QK_NUMBER_ACCESSORS(ArrowSizeProperty, m_arrow_size, , )
QK_NUMBER_ACCESSORS(MarkerLineSizeProperty, m_marker_line_size, , )
#undef QK_NUMBER_ACCESSORS

namespace {

// Holds at the ends instead of wrapping: -5 becomes 0, and 70000 becomes 65535 where a bare cast
// would give 4464.
uint16_t Hold16(int32_t v) {
    return uint16_t(std::clamp<int32_t>(v, 0, 65535));
}

// The remainder keeps the sign of v in C++, hence the correction: -90 gives 270, 725 gives 5 and
// 360 gives 0.
uint16_t Degrees(int32_t v) {
    int32_t d = v % 360;
    return uint16_t(d < 0 ? d + 360 : d);
}

} // namespace

// Also the setter behind penWidth and penHeight, so writing any of the three changes them all. The
// cached points are dropped after the bounds update and before the redraw, so the redraw does not
// use an outline made for the old width.
bool QKGraphic::setLineSizeProperty(QKExecutionContext &, int32_t value) {
    QKRectangle old_visible = getVisibleRect();
    m_line_size = Hold16(value);
    boundsUpdate();
    freeComputedPoints();
    redrawChange(old_visible);
    return true;
}

bool QKGraphic::setPolySides(QKExecutionContext &, int32_t value) {
    // Fewer than three sides make no polygon, so 2 or a negative number is stored as 3.
    m_sides = uint16_t(std::clamp<int32_t>(value, 3, kQKGraphicMaxSides));
    // The outline cached for the old number of sides must go before the redraw. The rectangle
    // itself stays, so no earlier one is kept.
    freeComputedPoints();
    redrawChange(getVisibleRect());
    return true;
}

bool QKGraphic::getAngleProperty(QKExecutionContext &, int32_t &r_value) const {
    // For an oval the angle and the start angle are the same field, so setting one is read back
    // through the other.
    r_value = getStyle() == kQKGraphicOval ? m_start_angle : m_angle;
    return true;
}

bool QKGraphic::setAngleProperty(QKExecutionContext &, int32_t value) {
    (getStyle() == kQKGraphicOval ? m_start_angle : m_angle) = Degrees(value);
    // Dropped so that the shape is worked out again at the new angle.
    freeComputedPoints();
    redrawChange(getVisibleRect());
    return true;
}

bool QKGraphic::setStartAngleProperty(QKExecutionContext &, int32_t value) {
    m_start_angle = Degrees(value);
    redrawChange(getVisibleRect());
    return true;
}

bool QKGraphic::setArcAngleProperty(QKExecutionContext &, int32_t value) {
    // Clamped, not wrapped as in Degrees, because a full circle must stay distinct from an empty
    // arc: 360 stays 360, 400 becomes 360 and -10 becomes 0.
    m_arc_angle = uint16_t(std::clamp<int32_t>(value, 0, 360));
    redrawChange(getVisibleRect());
    return true;
}

bool QKGraphic::setRoundRadiusProperty(QKExecutionContext &, int32_t value) {
    m_round_radius = Hold16(value);
    // The corners are part of the cached outline, so it cannot outlive a new radius.
    freeComputedPoints();
    redrawChange(getVisibleRect());
    return true;
}

bool QKGraphic::setArrowSizeProperty(QKExecutionContext &, int32_t value) {
    QKRectangle old_visible = getVisibleRect();
    m_arrow_size = Hold16(value);
    // Larger arrowheads reach further out, so the bounds follow the size before the redraw.
    boundsUpdate();
    redrawChange(old_visible);
    return true;
}

bool QKGraphic::setMarkerLineSizeProperty(QKExecutionContext &, int32_t value) {
    QKRectangle old_visible = getVisibleRect();
    m_marker_line_size = Hold16(value);
    boundsUpdate();
    redrawChange(old_visible);
    return true;
}

// ---------------------------------------------------------------------------------------
// Style and edit mode.

bool QKGraphic::getStyleProperty(QKExecutionContext &, int32_t &r_value) const {
    uint32_t style = getStyle();
    // Text is not stored as a style: it is a rectangle without a line that shows its name. Giving
    // such a graphic a line size of 1 makes it read as a rectangle again.
    if (style == kQKGraphicRectangle && m_line_size == 0 && getFlag(kQKGraphicFlagShowName))
        style = kQKGraphicText;
    r_value = int32_t(style);
    return true;
}

bool QKGraphic::setStyleProperty(QKExecutionContext &, int32_t value) {
    QKRectangle old_visible = getVisibleRect();
    // The style bits are cleared first because the branches below only switch bits on; without
    // this the old style would mix with the new.
    setFlag(false, kQKGraphicFlagStyle);
    // The style bits stay clear, and the name flag with a line size of 0 makes up the form that
    // getStyleProperty reports as text.
    if (value == int32_t(kQKGraphicText)) {
        setFlag(true, kQKGraphicFlagShowName);
        m_line_size = 0;
    } else if (value == int32_t(kQKGraphicArc)) {
        // An arc is kept as an oval with a 90 degree sweep, so the style reads back as oval, not
        // arc.
        setFlag(true, kQKGraphicOval);
        m_arc_angle = 90;
    } else {
        // The mask stops a value outside the style field from touching the other flags.
        setFlag(true, uint32_t(value) & kQKGraphicFlagStyle);
        boundsUpdate();
    }
    freeComputedPoints();
    redrawChange(old_visible);
    return true;
}

bool QKGraphic::getEditMode(QKExecutionContext &, int32_t &r_value) const {
    r_value = m_edit_tool != nullptr ? int32_t(m_edit_tool->kind()) : 0;
    return true;
}

bool QKGraphic::setEditMode(QKExecutionContext &ctx, int32_t value) {
    int32_t current = 0;
    getEditMode(ctx, current);
    // Setting the current mode again keeps the present tool rather than building a fresh one.
    if (value == current)
        return true;
    QKRectangle old_visible = getVisibleRect();
    delete m_edit_tool;
    // Cleared at once, because none of the branches below may apply. Asking for a gradient mode
    // without that gradient, or failing to allocate the tool, leaves no tool, and the mode then
    // reads as 0.
    m_edit_tool = nullptr;
    if (value == int32_t(kQKGraphicEditFillGradient) && m_fill_gradient != nullptr)
        m_edit_tool = new (std::nothrow) QKGraphicGradientTool(this, m_fill_gradient, kQKGraphicEditFillGradient);
    else if (value == int32_t(kQKGraphicEditStrokeGradient) && m_stroke_gradient != nullptr)
        m_edit_tool = new (std::nothrow) QKGraphicGradientTool(this, m_stroke_gradient, kQKGraphicEditStrokeGradient);
    else if (value == int32_t(kQKGraphicEditPolygon))
        m_edit_tool = new (std::nothrow) QKGraphicPolygonTool(this);
    redrawChange(old_visible);
    return true;
}

// ---------------------------------------------------------------------------------------
// The label.

bool QKGraphic::getLabelProperty(QKExecutionContext &, QKStringRef &r_value) const {
    // The caller gets its own reference, so a later label change cannot free the string under it.
    r_value = QKValueRetain(m_label);
    return true;
}

bool QKGraphic::getEffectiveLabelProperty(QKExecutionContext &, QKStringRef &r_value) const {
    // No retain here: getLabelText already hands over a reference, which
    // getEffectiveUnicodeLabelProperty has to release.
    r_value = getLabelText();
    return true;
}

bool QKGraphic::setLabelProperty(QKExecutionContext &, QKStringRef value) {
    // Null counts as the empty string, so m_label is never set to null here.
    QKStringRef label = value != nullptr ? value : kQKEmptyString;
    // An unchanged label skips the redraw as well as the store.
    if (QKStringIsEqualTo(label, m_label, kQKStringOptionExact) && QKStringGetLength(label) == QKStringGetLength(m_label))
        return true;
    QKValueReplace(m_label, label);
    // The label's encoding lives in the font flags, where the font table sees it before a
    // save: a label beyond native text goes to older files as UTF-16.
    setUnicodeText(!QKStringCanBeNative(m_label));
    redrawChange(getVisibleRect());
    return true;
}

bool QKGraphic::getUnicodeLabelProperty(QKExecutionContext &, QKDataRef &r_value) const {
    return EncodeUTF16(m_label, r_value);
}

bool QKGraphic::getEffectiveUnicodeLabelProperty(QKExecutionContext &, QKDataRef &r_value) const {
    QKStringRef text = getLabelText();
    bool ok = EncodeUTF16(text, r_value);
    // Released on success and failure alike, since the encoded bytes do not depend on the string
    // any more.
    QKValueRelease(text);
    return ok;
}

bool QKGraphic::setUnicodeLabelProperty(QKExecutionContext &ctx, QKDataRef value) {
    QKStringRef label = nullptr;
    // Bytes that do not decode leave the label as it was.
    if (!QKStringDecode(value, kQKStringEncodingUTF16, false, label))
        return false;
    bool ok = setLabelProperty(ctx, label);
    // The decoded string belongs to this method, so it is released whether or not the label took
    // it.
    QKValueRelease(label);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Gradients: a set that leaves a gradient in place clears the slot's colour and pattern.

bool QKGraphic::getGradient(QKExecutionContext &ctx, bool stroke, QKNameRef key, QKExecValue &r_value) const {
    const QKGradientFill *g = stroke ? m_stroke_gradient : m_fill_gradient;
    // A null or empty key asks for the whole array; the table's unkeyed row passes the empty name
    // for this.
    if (key != nullptr && !QKNameIsEmpty(key)) {
        uint32_t id = 0;
        // The name is checked before the gradient is read, so an unknown key is an error even
        // without a gradient, while a known key then reads as the empty string.
        return QKGradientFillLookupKey(ctx, key, id) && QKGradientFillGetKey(ctx, g, id, r_value);
    }
    return QKGradientFillGetArray(ctx, g, r_value);
}

bool QKGraphic::setGradient(QKExecutionContext &ctx, bool stroke, QKNameRef key, const QKExecValue &value) {
    // A reference to the member itself, so the calls below can create, keep or remove the gradient
    // in its place.
    QKGradientFill *&holder = stroke ? m_stroke_gradient : m_fill_gradient;
    QKRectangle old_visible = getVisibleRect();
    bool changed = false;
    bool ok = key != nullptr && !QKNameIsEmpty(key)
                  ? QKGradientFillSetKeyByName(ctx, holder, key, getRect(), value, changed)
                  : QKGradientFillSetArray(ctx, holder, getRect(), value, changed);
    // The test is on changed, not ok: a malformed ramp on an existing gradient fails but has
    // replaced the stops, and the slot is cleared then too. Removing the gradient leaves the
    // slot's colour and pattern alone.
    if (holder != nullptr && changed) {
        // Slot 0 holds the stroke's colour and pattern, slot 1 the fill's. The index is used only
        // when the lookup reports an entry.
        uint32_t slot = stroke ? 0 : 1;
        uint16_t index = 0;
        if (getColorIndex(slot, index))
            removeColorEntry(slot, index);
        if (getPatternIndex(slot, index))
            removePatternEntry(slot, index);
    }
    // A tool over a gradient that went away would point at freed memory.
    if (m_edit_tool != nullptr && m_edit_tool->kind() == (stroke ? kQKGraphicEditStrokeGradient : kQKGraphicEditFillGradient) &&
        holder == nullptr) {
        // Needed only when the gradient is gone. One that survives is edited at the same address,
        // so a tool holding its pointer can stay.
        delete m_edit_tool;
        m_edit_tool = nullptr;
    }
    if (changed)
        redrawChange(old_visible);
    // May be false after a redraw, because a failed point or ramp can still have altered the
    // gradient.
    return ok;
}

// ---------------------------------------------------------------------------------------
// Point, marker and dash lists.

bool QKGraphic::getMarkerPointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points) const {
    if (HandOut(m_markers, m_nmarkers, 0, 0, r_count, r_points))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKGraphic::setMarkerPointsProperty(QKExecutionContext &ctx, uint32_t count, QKPoint *points) {
    if (TooLong(ctx, count))
        return false;
    QKRectangle old_visible = getVisibleRect();
    // An empty list only hides the markers; the stored points stay, so setting markerDrawn to true
    // shows them again.
    if (count == 0)
        setFlag(false, kQKGraphicFlagMarkerDrawn);
    else {
        QKPoint *copy = nullptr;
        // The copy is made before the old array is freed, so a failed allocation leaves the
        // markers unchanged.
        if (!HandOut(points, count, 0, 0, count, copy)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        QKMemoryDeleteArray(m_markers);
        m_markers = copy, m_nmarkers = uint16_t(count);
        setFlag(true, kQKGraphicFlagMarkerDrawn);
        // Done after the new array is in place, because closing may add points to the member list
        // and its count.
        if (getFlag(kQKGraphicFlagMarkerFilled) && getStyle() == kQKGraphicPolygon)
            closeSubPolygons(m_markers, m_nmarkers);
    }
    // Runs for the empty list too, since hiding the markers can shrink the drawn area.
    boundsUpdate();
    redrawChange(old_visible);
    return true;
}

bool QKGraphic::getDashesProperty(QKExecutionContext &ctx, uint32_t &r_count, int32_t *&r_items) const {
    r_count = 0, r_items = nullptr;
    if (m_ndashes == 0)
        return true;
    // Dashes are stored as bytes, so a separate array of 32-bit integers is built for the caller.
    if (!QKMemoryNewArray(m_ndashes, sizeof(int32_t), r_items)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    for (uint32_t i = 0; i < m_ndashes; i++)
        r_items[i] = m_dashes[i];
    r_count = m_ndashes;
    return true;
}

bool QKGraphic::setDashesProperty(QKExecutionContext &ctx, uint32_t count, int32_t *items) {
    if (TooLong(ctx, count))
        return false;
    uint32_t sum = 0;
    // All items are checked before anything is stored, so one bad value leaves the old dashes
    // whole. The sum cannot overflow: 65535 items of 255 make 16711425.
    for (uint32_t i = 0; i < count; i++) {
        if (items[i] < 0 || items[i] > 255) {
            ctx.legacyThrow(kQKExecErrorGraphicDash);
            return false;
        }
        sum += uint32_t(items[i]);
    }
    uint8_t *dashes = nullptr;
    // A list of zeros alone has no length to draw, so "0,0" clears the dashes just as an empty
    // list does, while "4,0" is stored.
    if (sum != 0) {
        if (!QKMemoryNewArray(count, 1, dashes)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        for (uint32_t i = 0; i < count; i++)
            dashes[i] = uint8_t(items[i]);
    }
    QKMemoryDeleteArray(m_dashes);
    m_dashes = dashes, m_ndashes = dashes != nullptr ? uint16_t(count) : 0;
    // The flag follows the stored count, so the two cannot disagree after a set.
    setFlag(m_ndashes != 0, kQKGraphicFlagHasDashes);
    redrawChange(getVisibleRect());
    return true;
}

// Serves both the absolute and the relative setter, with (dx, dy) added to each point that is not
// a break. All that can fail is done on a private copy, so the graphic's own list is touched only
// once the new one is ready.
bool QKGraphic::setPointList(QKExecutionContext &ctx, uint32_t count, const QKPoint *points, int16_t dx, int16_t dy) {
    if (TooLong(ctx, count))
        return false;
    QKPoint *copy = nullptr;
    if (!HandOut(points, count, dx, dy, count, copy)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // A separate 16-bit count, since closing the runs of a filled polygon can raise it along with
    // the copy.
    uint16_t n = uint16_t(count);
    // Closing runs that would pass 65535 points keeps the list as it was.
    if (getFlag(kQKGraphicFlagFilled) && getStyle() == kQKGraphicPolygon && !closeSubPolygons(copy, n)) {
        QKMemoryDeleteArray(copy);
        ctx.legacyThrow(kQKExecErrorPropertyRange);
        return false;
    }
    // From here on nothing returns false; the old area must be read while the old points are still
    // held.
    QKRectangle old_visible = getVisibleRect();
    QKMemoryDeleteArray(m_points);
    m_points = copy, m_npoints = copy != nullptr ? n : 0;
    m_point_room = m_npoints;
    dropSnapshot();
    // Must follow the swap, as the bounds are worked out from the points now held.
    boundsUpdate();
    redrawChange(old_visible);
    return true;
}

// The origin of the relative forms: the inner rectangle's top-left.
bool QKGraphic::getPointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points) const {
    r_count = 0, r_points = nullptr;
    // Styles without a point list read as an empty list, not as an error.
    if (!hasPointList())
        return true;
    if (HandOut(m_points, m_npoints, 0, 0, r_count, r_points))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKGraphic::setPointsProperty(QKExecutionContext &ctx, uint32_t count, QKPoint *points) {
    return setPointList(ctx, count, points, 0, 0);
}

bool QKGraphic::getRelativePointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points) const {
    r_count = 0, r_points = nullptr;
    if (!hasPointList())
        return true;
    QKRectangle inner = getInnerRect(getRect());
    // The origin is subtracted: with the inner rectangle at (10, 20), the point (15, 30) is handed
    // out as (5, 10).
    if (HandOut(m_points, m_npoints, -inner.x, -inner.y, r_count, r_points))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKGraphic::setRelativePointsProperty(QKExecutionContext &ctx, uint32_t count, QKPoint *points) {
    // The origin is read before the list is replaced. The bounds update that follows may move the
    // rectangle, so reading the property back can give other numbers than were set.
    QKRectangle inner = getInnerRect(getRect());
    return setPointList(ctx, count, points, inner.x, inner.y);
}

bool QKGraphic::getEffectivePointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points) {
    uint32_t count = 0;
    QKPoint *points = nullptr;
    if (!getEffectivePoints(points, count)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // The array passes to the caller. It has to be a private copy, because the relative form below
    // shifts its points in place.
    r_count = count, r_points = points;
    return true;
}

bool QKGraphic::getEffectiveRelativePointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points) {
    if (!getEffectivePointsProperty(ctx, r_count, r_points))
        return false;
    // Shapes with a point list measure from the inner rectangle, as relativePoints does; other
    // shapes use the full rectangle.
    QKRectangle inner = hasPointList() ? getInnerRect(getRect()) : getRect();
    // Same rules as HandOut: breaks stay as they are, and the difference is clamped to 16 bits.
    for (uint32_t i = 0; i < r_count; i++)
        if (!QKGraphicIsBreak(r_points[i]))
            r_points[i] = {int16_t(std::clamp<int32_t>(r_points[i].x - inner.x, -32767, 32767)),
                           int16_t(std::clamp<int32_t>(r_points[i].y - inner.y, -32767, 32767))};
    return true;
}

// ---------------------------------------------------------------------------------------
// The table.

namespace {

constexpr uint32_t kBool = kQKPropertyTypeBool;
constexpr uint32_t kInt32 = kQKPropertyTypeInt32;
constexpr uint32_t kDouble = kQKPropertyTypeDouble;
constexpr uint32_t kString = 11;
constexpr uint32_t kData = 12;
constexpr uint32_t kEnum = kQKPropertyTypeEnum;
constexpr uint32_t kPointList = 39;
constexpr uint32_t kCommaIntegers = 40;
constexpr uint32_t kExecValue = kQKPropertyTypeExecValue;

// The method is a template argument, so every row gets its own adapter function at compile time.
#define QK_GET(M) QKObjectGetter<&QKGraphic::M>()
#define QK_SET(M) QKObjectSetter<&QKGraphic::M>()

// Table entries for fillGradient (false) and strokeGradient (true). The flag is a template
// argument because an accessor is a bare function pointer with no room for extra data.
template <bool STROKE> struct Gradient {
    static void getKeyed(QKExecutionContext &ctx, void *target, QKExecValue &r_value) {
        // A keyed access arrives as an object together with the key's name, while the whole forms
        // get a target that QKObjectAccessorTarget resolves. The rows must therefore pair each
        // function with the matching kind of record.
        auto *ref = static_cast<QKObjectIndexRef *>(target);
        QKObjectAccessorFinish(ctx, static_cast<QKGraphic *>(ref->part.object)->getGradient(ctx, STROKE, ref->index, r_value));
    }
    static void setKeyed(QKExecutionContext &ctx, void *target, QKExecValue &value) {
        auto *ref = static_cast<QKObjectIndexRef *>(target);
        QKObjectAccessorFinish(ctx, static_cast<QKGraphic *>(ref->part.object)->setGradient(ctx, STROKE, ref->index, value));
    }
    static void getWhole(QKExecutionContext &ctx, void *target, QKExecValue &r_value) {
        QKObjectAccessorFinish(ctx, QKObjectAccessorTarget<QKGraphic>(target)->getGradient(ctx, STROKE, kQKEmptyName, r_value));
    }
    static void setWhole(QKExecutionContext &ctx, void *target, QKExecValue &value) {
        QKObjectAccessorFinish(ctx, QKObjectAccessorTarget<QKGraphic>(target)->setGradient(ctx, STROKE, kQKEmptyName, value));
    }
};

// Expands to two records for one property id: an indexed one for a single key and a plain one for
// the whole array.
#define QK_GRADIENT(ID, STROKE)                                                                                    \
    QKObjectIndexRow(ID, kExecValue, nullptr, reinterpret_cast<QKPropertyAccessor>(&Gradient<STROKE>::getKeyed),   \
                     reinterpret_cast<QKPropertyAccessor>(&Gradient<STROKE>::setKeyed)),                           \
        QKObjectRow(ID, kExecValue, nullptr, reinterpret_cast<QKPropertyAccessor>(&Gradient<STROKE>::getWhole),    \
                    reinterpret_cast<QKPropertyAccessor>(&Gradient<STROKE>::setWhole))

// Several ids share one pair of methods, such as opaque with filled and text with label.
// Properties with an effective form have a second record under the same id, whose null setter
// makes it read-only.
const QKPropertyInfo kRows[] = {
    QKObjectRow(kQKPropertyAntialiased, kBool, nullptr, QK_GET(getAntialiased), QK_SET(setAntialiased)),
    QKObjectRow(kQKPropertyFillrule, kEnum, &kQKInterfaceGraphicFillRuleTypeInfo, QK_GET(getFillRuleProperty),
                QK_SET(setFillRuleProperty)),
    QKObjectRow(kQKPropertyEditmode, kEnum, &kQKInterfaceGraphicEditModeTypeInfo, QK_GET(getEditMode),
                QK_SET(setEditMode)),
    QKObjectRow(kQKPropertyCapstyle, kEnum, &kQKInterfaceGraphicCapStyleTypeInfo, QK_GET(getCapStyleProperty),
                QK_SET(setCapStyleProperty)),
    QKObjectRow(kQKPropertyJoinstyle, kEnum, &kQKInterfaceGraphicJoinStyleTypeInfo, QK_GET(getJoinStyleProperty),
                QK_SET(setJoinStyleProperty)),
    QKObjectRow(kQKPropertyMiterlimit, kDouble, nullptr, QK_GET(getMiterLimitProperty), QK_SET(setMiterLimitProperty)),
    QKObjectRow(kQKPropertyLinesize, kInt32, nullptr, QK_GET(getLineSizeProperty), QK_SET(setLineSizeProperty)),
    QKObjectRow(kQKPropertyPenwidth, kInt32, nullptr, QK_GET(getLineSizeProperty), QK_SET(setLineSizeProperty)),
    QKObjectRow(kQKPropertyPenheight, kInt32, nullptr, QK_GET(getLineSizeProperty), QK_SET(setLineSizeProperty)),
    QKObjectRow(kQKPropertyPolysides, kInt32, nullptr, QK_GET(getPolySides), QK_SET(setPolySides)),
    QKObjectRow(kQKPropertyAngle, kInt32, nullptr, QK_GET(getAngleProperty), QK_SET(setAngleProperty)),
    QKObjectRow(kQKPropertyStartangle, kInt32, nullptr, QK_GET(getStartAngleProperty), QK_SET(setStartAngleProperty)),
    QKObjectRow(kQKPropertyArcangle, kInt32, nullptr, QK_GET(getArcAngleProperty), QK_SET(setArcAngleProperty)),
    QKObjectRow(kQKPropertyRoundheight, kInt32, nullptr, QK_GET(getRoundRadiusProperty),
                QK_SET(setRoundRadiusProperty)),
    QKObjectRow(kQKPropertyArrowsize, kInt32, nullptr, QK_GET(getArrowSizeProperty), QK_SET(setArrowSizeProperty)),
    QKObjectRow(kQKPropertyStartarrow, kBool, nullptr, QK_GET(getStartArrow), QK_SET(setStartArrow)),
    QKObjectRow(kQKPropertyEndarrow, kBool, nullptr, QK_GET(getEndArrow), QK_SET(setEndArrow)),
    QKObjectRow(kQKPropertyMarkerlinesize, kInt32, nullptr, QK_GET(getMarkerLineSizeProperty),
                QK_SET(setMarkerLineSizeProperty)),
    QKObjectRow(kQKPropertyMarkerdrawn, kBool, nullptr, QK_GET(getMarkerDrawn), QK_SET(setMarkerDrawn)),
    QKObjectRow(kQKPropertyMarkerfilled, kBool, nullptr, QK_GET(getMarkerFilled), QK_SET(setMarkerFilled)),
    QKObjectRow(kQKPropertyRoundends, kBool, nullptr, QK_GET(getRoundEnds), QK_SET(setRoundEnds)),
    QKObjectRow(kQKPropertyDontresize, kBool, nullptr, QK_GET(getDontResize), QK_SET(setDontResize)),
    QKObjectRow(kQKPropertyStyle, kEnum, &kQKInterfaceGraphicStyleTypeInfo, QK_GET(getStyleProperty),
                QK_SET(setStyleProperty)),
    QKObjectRow(kQKPropertyShowname, kBool, nullptr, QK_GET(getShowName), QK_SET(setShowName)),
    QKObjectPlainRow(kQKPropertyLabel, kString, nullptr, QK_GET(getLabelProperty), QK_SET(setLabelProperty)),
    QKObjectEffectiveRow(kQKPropertyLabel, kString, nullptr, QK_GET(getEffectiveLabelProperty), nullptr),
    QKObjectPlainRow(kQKPropertyUnicodelabel, kData, nullptr, QK_GET(getUnicodeLabelProperty),
                     QK_SET(setUnicodeLabelProperty)),
    QKObjectEffectiveRow(kQKPropertyUnicodelabel, kData, nullptr, QK_GET(getEffectiveUnicodeLabelProperty), nullptr),
    QKObjectPlainRow(kQKPropertyText, kString, nullptr, QK_GET(getLabelProperty), QK_SET(setLabelProperty)),
    QKObjectEffectiveRow(kQKPropertyText, kString, nullptr, QK_GET(getEffectiveLabelProperty), nullptr),
    QKObjectPlainRow(kQKPropertyUnicodetext, kData, nullptr, QK_GET(getUnicodeLabelProperty),
                     QK_SET(setUnicodeLabelProperty)),
    QKObjectEffectiveRow(kQKPropertyUnicodetext, kData, nullptr, QK_GET(getEffectiveUnicodeLabelProperty), nullptr),
    QKObjectRow(kQKPropertyFilled, kBool, nullptr, QK_GET(getFilled), QK_SET(setFilled)),
    QKObjectRow(kQKPropertyOpaque, kBool, nullptr, QK_GET(getFilled), QK_SET(setFilled)),
    QK_GRADIENT(kQKPropertyFillgradient, false),
    QK_GRADIENT(kQKPropertyStrokegradient, true),
    QKObjectRow(kQKPropertyMarkerpoints, kPointList, nullptr, QK_GET(getMarkerPointsProperty),
                QK_SET(setMarkerPointsProperty)),
    QKObjectRow(kQKPropertyDashes, kCommaIntegers, nullptr, QK_GET(getDashesProperty), QK_SET(setDashesProperty)),
    QKObjectPlainRow(kQKPropertyPoints, kPointList, nullptr, QK_GET(getPointsProperty), QK_SET(setPointsProperty)),
    QKObjectPlainRow(kQKPropertyRelativepoints, kPointList, nullptr, QK_GET(getRelativePointsProperty),
                     QK_SET(setRelativePointsProperty)),
    QKObjectEffectiveRow(kQKPropertyPoints, kPointList, nullptr, QK_GET(getEffectivePointsProperty), nullptr),
    QKObjectEffectiveRow(kQKPropertyRelativepoints, kPointList, nullptr, QK_GET(getEffectiveRelativePointsProperty),
                         nullptr),
};
// Each QK_GRADIENT line counts as two records. The number must change with the table, or the build
// stops here.
static_assert(std::size(kRows) == 44, "the graphic table's records");

#undef QK_GRADIENT
#undef QK_GET
#undef QK_SET

} // namespace

// Tied to the control table through its first field, so this list holds only what is particular to
// graphics.
const QKPropertyTable kQKGraphicPropertyTable = {&kQKControlPropertyTable, uint32_t(std::size(kRows)), kRows};

// All graphics return the same constant table, so the caller does not own or free it.
const QKPropertyTable *QKGraphic::getPropertyTable() const {
    return &kQKGraphicPropertyTable;
}
