// The graphic's life cycle, colour setters and mouse (see graphic.h).
//
// Creating points: the graphic tool makes a copy of the template and drags it out; when the
// style is polygon, curve or line the first move starts a point buffer of the display's
// maximum instead. A curve collects the pointer's path, a line or polygon moves its last
// point (snapped, and with Shift held at the nearest of `slices` directions from the
// anchor). A polygon grabs the pointer and ends on a press at its first point or on a
// double-click release, which drops the rubber-band point.
#include "controls/graphic.h"

#include "controls/graphic_edit_tool.h"
#include "objects/engine_utilities.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/stack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// Set by startPoints for a polygon only. endPolygon clears it, and so does the destructor, so it
// never outlives the graphic it points to.
QKGraphic *QKcreatinggraphic = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr uint32_t kToolBrowse = 1, kToolGraphic = 9, kToolHelp = 10, kToolPointer = 16;
constexpr uint16_t kModifierShift = 1;
// The template table starts at kQKTemplateKindFirst, so a kind's slot is the kind less that first
// one.
constexpr uint32_t kTemplateSlot = 12 - kQKTemplateKindFirst;

// A button above 3 reads as "0": 2 gives "2", 7 gives "0".
QKStringRef ButtonText(uint16_t button) {
    static const char *const kTexts[] = {"0", "1", "2", "3"};
    return QKStringMakeConstant(button < 4 ? kTexts[button] : "0");
}

// A control without a stack falls back to the global tool.
uint32_t ToolOf(QKControl *control) {
    QKStack *stack = control->getStack();
    return stack != nullptr ? stack->getTool(control) : QKtool;
}

bool IsEditTool(uint32_t tool) {
    return tool == kToolGraphic || tool == kToolPointer;
}

// An empty source counts as success with a null copy, so callers must test the pointer as well as
// the result; false means that memory ran out. The copy is bytewise, which limits T to plain data.
template <typename T> bool CopyArray(const T *source, uint32_t count, T *&r_copy) {
    r_copy = nullptr;
    if (source == nullptr || count == 0)
        return true;
    if (!QKMemoryNewArray(count, sizeof(T), r_copy))
        return false;
    std::memcpy(r_copy, source, count * sizeof(T));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction and destruction.

QKGraphic::QKGraphic() {
    setFlag(false, kQKObjectFlagTraversalOn | kQKGraphicFlagFilled | kQKObjectFlagShowBorder);
    // "No fill rule" has a bit of its own (0x10000000) rather than zero, so it is set here like
    // the others.
    setFlag(true, kQKGraphicFlagAntialiased | kQKGraphicFlagRoundCaps | kQKGraphicFlagAlignCenter |
                      kQKGraphicFlagFillRuleNone);
    m_label = QKValueRetain(kQKEmptyString);
}

// Owned pointers missing from the initialiser list (computed points, snapshot, edit tool) keep
// their null defaults, so the two graphics never free the same block.
QKGraphic::QKGraphic(const QKGraphic &source)
    : QKControl(source), m_line_size(source.m_line_size), m_angle(source.m_angle),
      m_start_angle(source.m_start_angle), m_arc_angle(source.m_arc_angle), m_round_radius(source.m_round_radius),
      m_arrow_size(source.m_arrow_size), m_sides(source.m_sides), m_marker_line_size(source.m_marker_line_size),
      m_miter_limit(source.m_miter_limit) {
    // A list that cannot be copied is left out whole, with its count.
    if (CopyArray(source.m_dashes, source.m_ndashes, m_dashes))
        m_ndashes = m_dashes != nullptr ? source.m_ndashes : 0;
    if (CopyArray(source.m_points, source.m_npoints, m_points))
        m_npoints = m_points != nullptr ? source.m_npoints : 0;
    if (CopyArray(source.m_markers, source.m_nmarkers, m_markers))
        m_nmarkers = m_markers != nullptr ? source.m_nmarkers : 0;
    m_label = QKValueRetain(source.m_label);
    m_fill_gradient = QKGradientFillCopy(source.m_fill_gradient);
    m_stroke_gradient = QKGradientFillCopy(source.m_stroke_gradient);
    // The copy must not go on as a drawing in progress: its point block holds exactly m_npoints
    // entries and m_point_room stays 0, which leaves nothing to append to.
    setState(false, kQKGraphicStateCreatingPoints);
}

QKGraphic::~QKGraphic() {
    // Deleted in the middle of a polygon: without this the global would dangle and the pointer
    // would stay grabbed.
    if (QKcreatinggraphic == this) {
        QKcreatinggraphic = nullptr;
        if (QKdisplay != nullptr)
            QKdisplay->ungrabPointer();
    }
    QKMemoryDeleteArray(m_dashes);
    QKMemoryDeleteArray(m_computed);
    QKMemoryDeleteArray(m_points);
    QKMemoryDeleteArray(m_markers);
    QKMemoryDeleteArray(m_snapshot);
    QKValueRelease(m_label);
    QKGradientFillDestroy(m_fill_gradient);
    QKGradientFillDestroy(m_stroke_gradient);
    delete m_edit_tool;
}

QKControl *QKGraphic::clone(bool attach, int16_t x, int16_t y) {
    // Returns null when memory runs out. The cast through uint16_t keeps a negative x from being
    // sign-extended: -1 is passed as 65535, not 4294967295. Of y, only whether it is zero gets
    // through.
    QKGraphic *copy = new (std::nothrow) QKGraphic(*this);
    if (copy != nullptr && attach)
        copy->attach(uint32_t(uint16_t(x)), y != 0);
    return copy;
}

bool QKGraphicCreateTemplate() {
    // A second call keeps the existing template and still reports success.
    if (QKtemplates[kTemplateSlot] == nullptr)
        QKtemplates[kTemplateSlot] = new (std::nothrow) QKGraphic;
    return QKtemplates[kTemplateSlot] != nullptr;
}

void QKGraphicDestroyTemplate() {
    delete QKtemplates[kTemplateSlot];
    QKtemplates[kTemplateSlot] = nullptr;
}

QKStringRef QKGraphic::getLabelText() const {
    if (!QKStringIsEmpty(m_label))
        return QKValueRetain(m_label);
    // A graphic without a name gives the empty string, retained like the other results, so the
    // caller releases what it gets in every case.
    QKNameRef name = getName();
    return QKValueRetain(name != nullptr ? QKNameGetString(name) : kQKEmptyString);
}

// ---------------------------------------------------------------------------------------
// Flag encodings.

uint32_t QKGraphic::getCapStyle() const {
    // Round wins if both bits are on. setCapStyle writes both bits each time, so it leaves at most
    // one set; butt is neither.
    if (getFlag(kQKGraphicFlagRoundCaps))
        return kQKGraphicCapRound;
    return getFlag(kQKGraphicFlagSquareCaps) ? kQKGraphicCapSquare : kQKGraphicCapButt;
}

void QKGraphic::setCapStyle(uint32_t cap) {
    setFlag(cap == kQKGraphicCapRound, kQKGraphicFlagRoundCaps);
    setFlag(cap == kQKGraphicCapSquare, kQKGraphicFlagSquareCaps);
}

uint32_t QKGraphic::getJoinStyle() const {
    // The join is a two-bit field, not separate flags: bevel is the round and miter bits together,
    // and an empty field reads as round.
    switch (getFlags() & kQKGraphicFlagJoin) {
    case kQKGraphicFlagJoinMiter: return kQKGraphicJoinMiter;
    case kQKGraphicFlagJoinBevel: return kQKGraphicJoinBevel;
    default: return kQKGraphicJoinRound;
    }
}

void QKGraphic::setJoinStyle(uint32_t join) {
    // The whole field is cleared first. Setting miter (0x10000) over round (0x8000) would
    // otherwise leave 0x18000, which is bevel.
    setFlag(false, kQKGraphicFlagJoin);
    setFlag(true, join == kQKGraphicJoinMiter   ? kQKGraphicFlagJoinMiter
                  : join == kQKGraphicJoinBevel ? kQKGraphicFlagJoinBevel
                                                : kQKGraphicFlagJoinRound);
}

uint32_t QKGraphic::getFillRule() const {
    switch (getFlags() & kQKGraphicFlagFillRule) {
    case kQKGraphicFlagFillRuleNonZero: return kQKGraphicFillNonZero;
    case kQKGraphicFlagFillRuleEvenOdd: return kQKGraphicFillEvenOdd;
    default: return kQKGraphicFillNone;
    }
}

void QKGraphic::setFillRule(uint32_t rule) {
    // Cleared first for the same reason as the join: non-zero (0x20000000) over none (0x10000000)
    // would read back as even-odd (0x30000000).
    setFlag(false, kQKGraphicFlagFillRule);
    setFlag(true, rule == kQKGraphicFillNonZero   ? kQKGraphicFlagFillRuleNonZero
                  : rule == kQKGraphicFillEvenOdd ? kQKGraphicFlagFillRuleEvenOdd
                                                  : kQKGraphicFlagFillRuleNone);
}

// ---------------------------------------------------------------------------------------
// Colours and patterns: the matching gradient goes first.

bool QKGraphic::setForeColorProperty(QKExecutionContext &ctx, void *color) {
    // The fore colour and pattern go with the stroke gradient, the back ones with the fill
    // gradient. The pointer is nulled because the destructor destroys it too.
    QKGradientFillDestroy(m_stroke_gradient);
    m_stroke_gradient = nullptr;
    return QKControl::setForeColorProperty(ctx, color);
}

bool QKGraphic::setBackColorProperty(QKExecutionContext &ctx, void *color) {
    QKGradientFillDestroy(m_fill_gradient);
    m_fill_gradient = nullptr;
    return QKControl::setBackColorProperty(ctx, color);
}

bool QKGraphic::setForePatternProperty(QKExecutionContext &ctx, uint32_t *pattern) {
    QKGradientFillDestroy(m_stroke_gradient);
    m_stroke_gradient = nullptr;
    return QKControl::setForePatternProperty(ctx, pattern);
}

bool QKGraphic::setBackPatternProperty(QKExecutionContext &ctx, uint32_t *pattern) {
    QKGradientFillDestroy(m_fill_gradient);
    m_fill_gradient = nullptr;
    return QKControl::setBackPatternProperty(ctx, pattern);
}

QKRectangle QKGraphic::getVisibleRect() {
    QKRectangle r = QKControl::getVisibleRect();
    // The edit tool's area can reach past the control's own, so it is joined in; redrawChange
    // relies on this to repaint the tool's old and new places.
    if (m_edit_tool != nullptr) {
        QKRectangle b = m_edit_tool->bounds();
        if (!QKRectangleIsEmpty(b))
            r = QKRectangleUnion(r, b);
    }
    return r;
}

// The caller reads getVisibleRect before its change and passes it here afterwards. A graphic that
// is not open has nothing to repaint.
void QKGraphic::redrawChange(const QKRectangle &old_visible) {
    if (getOpenCount() == 0)
        return;
    layerRedrawRect(QKRectangleUnion(old_visible, getVisibleRect()));
}

// ---------------------------------------------------------------------------------------
// Flips while a resize handle passes the opposite edge.

namespace {

void FlipGradient(QKGradientFill *g, bool horizontal) {
    // An unset saved origin means there are no saved gradient points to mirror.
    if (g == nullptr || g->saved.old_origin.x == kQKGradientUnset)
        return;
    int32_t extent = horizontal ? g->saved.old_width : g->saved.old_height;
    for (QKGradientPoint *p : {&g->saved.old_origin, &g->saved.old_primary, &g->saved.old_secondary}) {
        int16_t &v = horizontal ? p->x : p->y;
        // Mirrors within the saved extent: width 200 and x 30 give 170. The difference is taken in
        // 32 bits and then clamped, as 200 - (-32768) = 32968 would not fit 16.
        v = int16_t(std::clamp<int32_t>(extent - v, -32768, 32767));
    }
}

} // namespace

void QKGraphic::flipHorizontal() {
    // Snapshot points are relative to the snapshot rectangle, so x 30 in a width of 100 becomes
    // 70. The loop uses m_npoints, so the snapshot must be as long as the point list. Run
    // separators are skipped, and the lower clamp of -32767 keeps a real point from turning into
    // one.
    for (uint32_t i = 0; m_snapshot != nullptr && i < m_npoints; i++)
        if (!QKGraphicIsBreak(m_snapshot[i]))
            m_snapshot[i].x = int16_t(std::clamp<int32_t>(m_snapshot_rect.width - m_snapshot[i].x, -32767, 32767));
    FlipGradient(m_fill_gradient, true);
    FlipGradient(m_stroke_gradient, true);
}

void QKGraphic::flipVertical() {
    for (uint32_t i = 0; m_snapshot != nullptr && i < m_npoints; i++)
        if (!QKGraphicIsBreak(m_snapshot[i]))
            m_snapshot[i].y = int16_t(std::clamp<int32_t>(m_snapshot_rect.height - m_snapshot[i].y, -32767, 32767));
    FlipGradient(m_fill_gradient, false);
    FlipGradient(m_stroke_gradient, false);
}

// ---------------------------------------------------------------------------------------
// The mouse.

void QKGraphic::startPoints() {
    // At least two entries are needed, since a line or polygon starts with two points.
    uint16_t room = QKdisplay != nullptr ? QKdisplay->getMaxPoints() : 3500;
    if (room < 2)
        room = 2;
    QKPoint *buffer = nullptr;
    // Allocated before anything is freed: on failure the graphic is unchanged and the creating
    // state stays off, so a later move can try again.
    if (!QKMemoryNewArray(room, sizeof(QKPoint), buffer))
        return;
    QKMemoryDeleteArray(m_points);
    // The snapshot belongs to the old list, and the flips would walk it with the new count.
    dropSnapshot();
    m_points = buffer;
    m_point_room = room;
    m_anchor = {QKSnapToGrid(getRect().x), QKSnapToGrid(getRect().y)};
    uint32_t style = getStyle();
    if (style == kQKGraphicCurve)
        m_npoints = 0;
    else {
        // The first point stays fixed; the second is the rubber-band end that movePoints
        // overwrites.
        m_points[0] = m_points[1] = m_anchor;
        m_npoints = 2;
    }
    // A polygon is drawn over several clicks, so it needs the moves made between them with no
    // button down. A curve or line ends with the button's release.
    if (style == kQKGraphicPolygon) {
        QKStack *stack = getStack();
        if (QKdisplay != nullptr && stack != nullptr)
            QKdisplay->grabPointer(stack->getWindow());
        QKcreatinggraphic = this;
    }
    setState(true, kQKGraphicStateCreatingPoints);
}

void QKGraphic::movePoints(int16_t x, int16_t y) {
    if (getStyle() == kQKGraphicCurve) {
        // Once the buffer is full, further curve points are dropped. Curve points are not snapped
        // to the grid.
        if (m_npoints < m_point_room)
            m_points[m_npoints++] = {x, y};
    } else if (m_npoints != 0) {
        QKPoint p = {QKSnapToGrid(x), QKSnapToGrid(y)};
        if ((QKmodifierstate & kModifierShift) != 0) {
            double dx = p.x - m_anchor.x, dy = p.y - m_anchor.y;
            double d = std::sqrt(dx * dx + dy * dy);
            // A slice count of zero would divide by zero, so 16 stands in, giving steps of 22.5
            // degrees.
            double step = 2 * kPi / (QKslices != 0 ? QKslices : 16);
            // Adding half a step before the floor rounds to the nearest direction. With 16 slices,
            // 53.1 degrees gives (53.1 + 11.25) / 22.5 = 2.86, so 2 steps, or 45 degrees.
            double angle = std::floor((std::atan2(dy, dx) + step / 2) / step) * step;
            // The distance from the anchor is kept apart from truncation: anchor (0, 0) and point
            // (30, 40) give length 50 at 45 degrees, so (35, 35). The clamp stops at -32767
            // because -32768 in x marks a break between runs.
            p = {int16_t(std::clamp<double>(m_anchor.x + std::trunc(d * std::cos(angle)), -32767, 32767)),
                 int16_t(std::clamp<double>(m_anchor.y + std::trunc(d * std::sin(angle)), -32767, 32767))};
        }
        m_points[m_npoints - 1] = p;
    }
}

void QKGraphic::endPolygon(bool drop_last) {
    if (QKdisplay != nullptr)
        QKdisplay->ungrabPointer();
    if (QKcreatinggraphic == this)
        QKcreatinggraphic = nullptr;
    setState(false, kQKGraphicStateCreatingPoints);
    if (drop_last) {
        setState(false, kQKControlStatePressed);
        // The count is unsigned 16-bit, so taking one from zero would wrap to 65535.
        if (m_npoints != 0)
            m_npoints--;
        // Read before recomputeRect changes the rectangle, so the area that held the dropped point
        // is repainted too.
        QKRectangle old_visible = getVisibleRect();
        recomputeRect();
        redrawChange(old_visible);
    }
    endEditGesture(true, false);
}

bool QKGraphic::mouseMove(int16_t x, int16_t y) {
    if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    uint32_t tool = ToolOf(this);
    // A disabled graphic refuses the browse tool only; other tools can still work on it.
    if (getFlag(kQKObjectFlagDisabled) && tool == kToolBrowse)
        return false;
    // The cached vertices were made for the old rectangle; getRegularPoints makes them again when
    // they are missing.
    if (getStateBits(kQKControlStateMoving | kQKControlStateResizing) && getStyle() != kQKGraphicRectangle)
        freeComputedPoints();
    // Starts a point list only when there is none: a copy that already brought points from the
    // template skips this and is handled as an ordinary control.
    if (getStateBits(kQKControlStateCreating) && !getStateBits(kQKGraphicStateCreatingPoints) && m_npoints == 0 &&
        hasPointList())
        startPoints();
    if (getStateBits(kQKGraphicStateCreatingPoints)) {
        QKRectangle old_visible = getVisibleRect();
        movePoints(x, y);
        recomputeRect();
        redrawChange(old_visible);
        messageWithTwoNumbers(QKN_mouseMove, x, y);
        return true;
    }
    if (m_edit_tool != nullptr && m_edit_tool->mouseMove(x, y)) {
        // The control's own mouseMove is skipped here, so the position is stored by hand;
        // mouseDown and mouseUp read it back.
        setLastMouse(x, y);
        return true;
    }
    return QKControl::mouseMove(x, y);
}

bool QKGraphic::mouseDown(uint16_t button) {
    if (getStateBits(kQKGraphicStateCreatingPoints) && getStyle() == kQKGraphicPolygon) {
        // The press uses the last point as movePoints left it, snapped and held to a direction,
        // not the raw pointer position.
        QKPoint at = m_npoints != 0 ? m_points[m_npoints - 1] : QKPoint{0, 0};
        // The list starts as A, A. Moving to B and pressing gives A, B, B; then C gives A, B, C,
        // C. Back at the start it is A, B, C, A, and the press ends it with the closing point in
        // place. The count test keeps a press at the very start, with only two points, from ending
        // the polygon.
        if (m_npoints > 2 && at.x == m_points[0].x && at.y == m_points[0].y) {
            endPolygon(false);
            return true;
        }
        // With the buffer full no point is added, and the last one goes on following the pointer.
        if (m_npoints < m_point_room) {
            m_points[m_npoints] = at;
            m_npoints++;
        }
        m_anchor = at;
        return true;
    }
    if (getStateBits(kQKControlStatePressed))
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseDown(button);
    setState(true, kQKControlStatePressed);
    if (button != 1) {
        messageWithString(QKN_mouseDown, ButtonText(button));
        return true;
    }
    uint32_t tool = ToolOf(this);
    int16_t x = getLastMouseX(), y = getLastMouseY();
    if (tool == kToolBrowse) {
        // With the browse tool the script comes first; the edit tool gets the press only when the
        // message does not come back with normal status.
        uint32_t status = messageWithString(QKN_mouseDown, ButtonText(1));
        if (status != kQKExecutionStatusNormal && m_edit_tool != nullptr)
            m_edit_tool->mouseDown(x, y);
        return true;
    }
    if (IsEditTool(tool)) {
        // The edit tool may claim the press for one of its points; otherwise the press starts the
        // control's own edit gesture.
        if (m_edit_tool == nullptr || !m_edit_tool->mouseDown(x, y))
            startEditGesture(true);
        return true;
    }
    if (tool == kToolHelp)
        return true;
    // The press is not taken, so the state is undone; otherwise mouseUp would act on a release
    // that is not this graphic's.
    setState(false, kQKControlStatePressed);
    return false;
}

bool QKGraphic::mouseUp(uint16_t button) {
    // Points are placed by presses, so a plain release is swallowed and the drawing goes on.
    if (getStateBits(kQKGraphicStateCreatingPoints) && getStyle() == kQKGraphicPolygon)
        return true;
    if (!getStateBits(kQKControlStatePressed))
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseUp(button);
    // Clearing the creating state here is what ends a curve or line.
    setState(false, kQKControlStatePressed | kQKGraphicStateCreatingPoints);
    if (getStateBits(kQKObjectStateGrabbed)) {
        endGrab(button);
        return true;
    }
    uint32_t tool = ToolOf(this);
    int16_t x = getLastMouseX(), y = getLastMouseY();
    bool inside = QKRectangleContainsPoint(getRect(), x, y);
    if (button == 1) {
        if (tool == kToolBrowse) {
            if (m_edit_tool != nullptr)
                m_edit_tool->mouseUp();
            messageWithString(inside ? QKN_mouseUp : QKN_mouseRelease, ButtonText(1));
            return true;
        }
        if (IsEditTool(tool)) {
            if (m_edit_tool != nullptr)
                m_edit_tool->mouseUp();
            endEditGesture(true, !inside);
            return true;
        }
        if (tool == kToolHelp) {
            help();
            return true;
        }
        return false;
    }
    // Other buttons send their message whatever the tool, as in mouseDown.
    messageWithString(inside ? QKN_mouseUp : QKN_mouseRelease, ButtonText(button));
    return true;
}

bool QKGraphic::mouseDoubleUp(uint16_t button) {
    if (getStateBits(kQKGraphicStateCreatingPoints) && getStyle() == kQKGraphicPolygon) {
        // With A, B and C placed, the list holds four entries, the last being the rubber-band
        // point; it ends with three.
        endPolygon(true);
        return true;
    }
    return QKControl::mouseDoubleUp(button);
}
