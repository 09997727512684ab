// The gradient and polygon edit tools (see graphic_edit_tool.h).
#include "controls/graphic_edit_tool.h"

#include "controls/graphic.h"
#include "graphics/drawing_context.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"

#include <algorithm>

namespace {

// Turns mouse presses and moves into changes to a graphic's gradient or polygon points, and draws
// the handles that show where to press. A press hit-tests the handles and remembers which one was
// taken and how far from its point; moves subtract that distance and write the point back; the
// release forgets it. A grabbed index of -1 means no drag is under way. Neither tool keeps a copy
// of the points: they are read from the graphic on each event, because a script can change them in
// between.
constexpr uint16_t kModifierShift = 1;

int16_t Clamp16(int64_t v) {
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

// The right and bottom edges are outside: a rectangle at 10 of width 8 covers 10 to 17, so
// abutting rectangles never both claim a position.
bool Contains(const QKRectangle &r, int32_t x, int32_t y) {
    return r.width != 0 && r.height != 0 && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// What both tools set before drawing their handles.
void BeginHandles(QKDrawingContext &context, const QKGraphic &graphic) {
    // The graphic's own opacity and ink may still be set on the context; the handles replace them
    // so that they show at full strength on a blended graphic.
    context.setOpacity(255);
    context.setInk(kQKInkSrcCopy);
    context.setFillStyle(0, nullptr, 0, 0);
    context.setLineAttributes(1, 0, 1, 2);
    // Both tools put the quality back to 0 when their handles are done.
    context.setQuality(graphic.getFlag(kQKGraphicFlagAntialiased) ? 1 : 0);
    context.setForeground(context.getBlack());
}

} // namespace

// With a handle size of 8, the point (100,50) gives the square at (96,46), covering 96 to 103
// across. Near the edge of the 16-bit range the square is pushed inwards and does not wrap.
QKRectangle QKGraphicEditTool::handleRect(QKPoint p) {
    if (QKGraphicIsBreak(p))
        return {-32768, -32768, 0, 0};
    int32_t h = QKhandlesize, half = h / 2;
    return {Clamp16(int32_t(p.x) - half), Clamp16(int32_t(p.y) - half), uint16_t(h), uint16_t(h)};
}

// ---------------------------------------------------------------------------------------
// The gradient tool.

QKGradientFill *QKGraphicGradientTool::gradient() {
    // Fetches the gradient anew on each call and never reads through the stored pointer, which is
    // kept only for comparison.
    QKGradientFill *current = m_kind == kQKGraphicEditFillGradient ? m_graphic->getFillGradient()
                                                                   : m_graphic->getStrokeGradient();
    // A different gradient, or none, ends the drag: the grabbed index and saved references
    // belonged to the old one.
    if (current != m_gradient) {
        m_gradient = current;
        m_grabbed = -1;
    }
    return current;
}

// Without a gradient this gives a break, which handleRect turns into an empty handle. Handle 0 is
// the origin, 1 the primary and any other value the secondary.
QKPoint QKGraphicGradientTool::point(int32_t handle) {
    const QKGradientFill *g = gradient();
    if (g == nullptr)
        return {kQKGraphicBreak, kQKGraphicBreak};
    const QKGradientPoint &p = handle == 0 ? g->origin : handle == 1 ? g->primary : g->secondary;
    return {p.x, p.y};
}

int32_t QKGraphicGradientTool::hitTest(int16_t x, int16_t y) {
    if (gradient() == nullptr)
        return -1;
    // Runs opposite to the drawing order, so where handles overlap, the one painted last is the
    // one taken.
    for (int32_t handle = 2; handle >= 0; handle--)
        if (Contains(handleRect(point(handle)), x, y))
            return handle;
    return -1;
}

// An observer of the graphic learns when a drag of its gradient begins and ends.
static void SignalGradientEdit(QKGraphic *graphic, uint8_t bit) {
    if ((graphic->getBookkeepingA() & kQKBookkeepingObserved) == 0)
        return;
    graphic->setBookkeepingA(true, bit);
    QKobjectschanged = true;
}

bool QKGraphicGradientTool::mouseDown(int16_t x, int16_t y) {
    QKGradientFill *g = gradient();
    if (g == nullptr)
        return false;
    // Sent before the hit test, just as mouseUp sends its signal before looking at the grab, so a
    // press that misses the handles is signalled at both ends as well.
    SignalGradientEdit(m_graphic, kQKBookkeepingGradientEditBegun);
    m_grabbed = hitTest(x, y);
    if (m_grabbed < 0)
        return false;
    if (m_grabbed == 1) {
        QKGradientFillUnsetGeometry(*g);
        // The secondary is worked out from these positions on each move, not from where the last
        // move left it, so integer rounding does not build up over a long drag.
        g->saved.old_primary = g->primary;
        g->saved.old_secondary = g->secondary;
    }
    QKPoint p = point(m_grabbed);
    // Pressing at x 103 on a point at 100 stores 3, and the moves take it off again, so the point
    // doesn't jump to the pointer.
    m_dx = Clamp16(int32_t(x) - p.x), m_dy = Clamp16(int32_t(y) - p.y);
    return true;
}

bool QKGraphicGradientTool::mouseMove(int16_t x, int16_t y) {
    QKGradientFill *g = gradient();
    if (g == nullptr)
        return false;
    // With no drag under way a move changes nothing and just reports whether the pointer is over a
    // handle.
    if (m_grabbed < 0)
        return hitTest(x, y) >= 0;
    // Must be read before the points change, as redrawChange is given the area the graphic covered
    // before.
    QKRectangle old_visible = m_graphic->getVisibleRect();
    QKGradientPoint to = {Clamp16(int32_t(x) - m_dx), Clamp16(int32_t(y) - m_dy)};
    bool shift = (QKmodifierstate & kModifierShift) != 0;
    if (m_grabbed == 0) {
        // Measured before the origin is overwritten, since the other two points are carried along
        // by the same distance. With shift held the origin moves alone.
        int32_t ddx = to.x - g->origin.x, ddy = to.y - g->origin.y;
        g->origin = to;
        if (!shift) {
            g->primary = {Clamp16(g->primary.x + ddx), Clamp16(g->primary.y + ddy)};
            g->secondary = {Clamp16(g->secondary.x + ddx), Clamp16(g->secondary.y + ddy)};
        }
    } else if (m_grabbed == 1) {
        g->primary = to;
        // Shift moves the primary alone and renews the references, so letting go of shift in
        // mid-drag carries on from here without a jump.
        if (shift) {
            g->saved.old_primary = g->primary;
            g->saved.old_secondary = g->secondary;
        } else {
            // The secondary turns and scales with the primary about the origin, from where
            // both were at the press.
            int64_t ux = g->saved.old_primary.x - g->origin.x, uy = g->saved.old_primary.y - g->origin.y;
            int64_t sx = g->saved.old_secondary.x - g->origin.x, sy = g->saved.old_secondary.y - g->origin.y;
            int64_t px = to.x - g->origin.x, py = to.y - g->origin.y;
            // The squared length of the old primary's distance from the origin. At zero there is
            // no angle or scale to take, and the secondary stays where it is.
            int64_t q = ux * ux + uy * uy;
            if (q != 0) {
                // c / q and k / q are the cosine and sine of the turn, each times the scale. With
                // the origin at (0,0), old primary (10,0), old secondary (0,10) and the primary
                // dragged to (0,20): q = 100, c = 0, k = 200, and the secondary becomes (-20,0), a
                // quarter turn at double length.
                int64_t c = px * ux + py * uy, k = py * ux - px * uy;
                g->secondary = {Clamp16(g->origin.x + (c * sx - k * sy) / q), Clamp16(g->origin.y + (c * sy + k * sx) / q)};
            }
        }
    } else
        g->secondary = to;
    // The rotation reference survives the move; only the rescale geometry is unset.
    g->saved.old_origin.x = kQKGradientUnset;
    m_graphic->redrawChange(old_visible);
    // Carries the pointer's position as received, not the position of the dragged point.
    m_graphic->messageWithTwoNumbers(QKN_mouseMove, x, y);
    return true;
}

bool QKGraphicGradientTool::mouseUp() {
    SignalGradientEdit(m_graphic, kQKBookkeepingGradientEditEnded);
    if (m_grabbed < 0)
        return false;
    m_grabbed = -1;
    return true;
}

void QKGraphicGradientTool::draw(QKDrawingContext &context) {
    if (QKscripteddrag || gradient() == nullptr)
        return;
    BeginHandles(context, *m_graphic);
    QKPoint o = point(0), p = point(1), s = point(2);
    // The two lines are drawn first so that the round handles cover their ends. The hit test uses
    // the whole square around each circle.
    context.drawLine(o.x, o.y, p.x, p.y);
    context.drawLine(o.x, o.y, s.x, s.y);
    for (int32_t handle = 0; handle < 3; handle++)
        context.fillArc(handleRect(point(handle)), 0, 360, false);
    context.setQuality(0);
}

QKRectangle QKGraphicGradientTool::bounds() {
    if (gradient() == nullptr)
        return {0, 0, 0, 0};
    QKRectangle r = handleRect(point(0));
    r = QKRectangleUnion(r, handleRect(point(1)));
    return QKRectangleUnion(r, handleRect(point(2)));
}

QKRectangle QKGraphicGradientTool::gradientRect() {
    if (gradient() == nullptr)
        return {0, 0, 0, 0};
    QKPoint pts[3] = {point(0), point(1), point(2)};
    // The limits start inside out so that the first point replaces them. The result spans the bare
    // points, whereas bounds includes the handles around them.
    int32_t minx = 32767, miny = 32767, maxx = -32768, maxy = -32768;
    for (const QKPoint &p : pts) {
        minx = std::min<int32_t>(minx, p.x), miny = std::min<int32_t>(miny, p.y);
        maxx = std::max<int32_t>(maxx, p.x), maxy = std::max<int32_t>(maxy, p.y);
    }
    return {int16_t(minx), int16_t(miny), uint16_t(maxx - minx), uint16_t(maxy - miny)};
}

// ---------------------------------------------------------------------------------------
// The polygon tool.

int32_t QKGraphicPolygonTool::hitTest(int16_t x, int16_t y) {
    const QKPoint *points = m_graphic->getPoints();
    uint32_t n = m_graphic->getPointCount();
    // The lowest index wins where handles overlap, so a press on a closed run finds its first
    // point before the equal last one. mouseDown relies on this.
    for (uint32_t i = 0; i < n; i++)
        if (Contains(handleRect(points[i]), x, y))
            return int32_t(i);
    return -1;
}

bool QKGraphicPolygonTool::mouseDown(int16_t x, int16_t y) {
    m_second = -1;
    m_grabbed = hitTest(x, y);
    if (m_grabbed < 0)
        return false;
    const QKPoint *points = m_graphic->getPoints();
    int32_t n = m_graphic->getPointCount();
    QKPoint p = points[m_grabbed];
    m_dx = Clamp16(int32_t(x) - p.x), m_dy = Clamp16(int32_t(y) - p.y);
    // Only the first point of a run can have a closing twin. For A, B, C, A a press on A hits 0,
    // the scan reaches 3, and the two are equal, so both are grabbed and the polygon stays closed
    // while dragged.
    if (m_grabbed == 0 || QKGraphicIsBreak(points[m_grabbed - 1])) {
        int32_t last = m_grabbed;
        while (last + 1 < n && !QKGraphicIsBreak(points[last + 1]))
            last++;
        if (last != m_grabbed && points[last].x == p.x && points[last].y == p.y) {
            m_second = m_grabbed;
            m_grabbed = last;
        }
    }
    return true;
}

bool QKGraphicPolygonTool::mouseMove(int16_t x, int16_t y) {
    if (m_grabbed < 0)
        return m_graphic->getPointCount() != 0 && hitTest(x, y) >= 0;
    // A script may have shortened the list since the press.
    if (m_grabbed >= m_graphic->getPointCount() || m_second >= m_graphic->getPointCount()) {
        m_grabbed = m_second = -1;
        return false;
    }
    int16_t px = Clamp16(int32_t(x) - m_dx), py = Clamp16(int32_t(y) - m_dy);
    // The first of two writes asks for no redraw. setPoint closes the runs of a filled polygon
    // when it redraws, and with one end moved it would see an open run and add a point.
    m_graphic->setPoint(uint16_t(m_grabbed), px, py, m_second < 0);
    if (m_second >= 0)
        m_graphic->setPoint(uint16_t(m_second), px, py, true);
    return true;
}

bool QKGraphicPolygonTool::mouseUp() {
    bool grabbed = m_grabbed >= 0;
    m_grabbed = m_second = -1;
    return grabbed;
}

void QKGraphicPolygonTool::draw(QKDrawingContext &context) {
    uint32_t n = m_graphic->getPointCount();
    if (n == 0)
        return;
    BeginHandles(context, *m_graphic);
    const QKPoint *points = m_graphic->getPoints();
    for (uint32_t i = 0; i < n; i++)
        if (!QKGraphicIsBreak(points[i]))
            context.fillArc(handleRect(points[i]), 0, 360, false);
    context.setQuality(0);
}

QKRectangle QKGraphicPolygonTool::bounds() {
    QKRectangle r = {0, 0, 0, 0};
    bool any = false;
    const QKPoint *points = m_graphic->getPoints();
    for (uint32_t i = 0; i < m_graphic->getPointCount(); i++) {
        if (QKGraphicIsBreak(points[i]))
            continue;
        // The first handle is taken as it stands, so the empty starting rectangle at (0,0) never
        // enters the union. A list with no points but breaks keeps that empty rectangle.
        r = any ? QKRectangleUnion(r, handleRect(points[i])) : handleRect(points[i]);
        any = true;
    }
    return r;
}
