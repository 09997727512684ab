// The graphic's geometry (see graphic.h): regular vertices, the bounds of the points and
// the rectangle they give (and the inverse), moving and rescaling points and gradients
// with the rectangle, closing runs, and the hit test.
//
// Growth and scaling multiply 16-bit values: they are computed in 64 bits and held to the
// 16-bit ranges, so that a large shape saturates instead of wrapping.
#include "controls/graphic.h"

#include "controls/graphic_edit_tool.h"
#include "runtime/globals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Keeps a graphic's points, gradients and rectangle in step. Changes to points flow outwards:
// setPoint closes runs if needed, and recomputeRect grows the bounds of the points into the
// rectangle. Changes to the rectangle flow inwards: setRect shrinks it to the area of the points
// and moves or scales them to fit. getOuterRect and getInnerRect are the two directions of that
// step. Resizing works from a saved snapshot and not from the last result, and regular vertices
// are cached until the rectangle changes.
constexpr double kPi = 3.14159265358979323846;

// A rectangle in 64 bits while it grows or shrinks.
struct Box {
    // Signed, so that a width can pass below zero while a rectangle shrinks and be corrected
    // before it is stored.
    int64_t x, y, w, h;
};

Box ToBox(const QKRectangle &r) {
    return {r.x, r.y, r.width, r.height};
}

// The position is held to the signed 16-bit range and the size to 0..65535, each on its own, so a
// clamped x does not alter the width.
QKRectangle ToRect(const Box &b) {
    return {int16_t(std::clamp<int64_t>(b.x, -32768, 32767)), int16_t(std::clamp<int64_t>(b.y, -32768, 32767)),
            uint16_t(std::clamp<int64_t>(b.w, 0, 65535)), uint16_t(std::clamp<int64_t>(b.h, 0, 65535))};
}

// Moves each side out by n: x 10 and width 20 grown by 3 become 7 and 26. A negative n shrinks.
void Grow(Box &b, int64_t n) {
    b.x -= n, b.y -= n, b.w += 2 * n, b.h += 2 * n;
}

int16_t Sat16(int64_t v) {
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

// The polyline test run by run: a break never joins its neighbours.
bool RunsHit(const QKPoint *points, uint32_t count, int32_t px, int32_t py, uint16_t width) {
    for (uint32_t start = 0; start < count;) {
        uint32_t end = start;
        while (end < count && !QKGraphicIsBreak(points[end]))
            end++;
        // A run needs two points to form a segment, so a lone point between breaks can't be hit
        // here.
        if (end - start >= 2 && QKPolylineHitTest(points + start, uint16_t(end - start), px, py, width))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void QKGraphic::computeRectanglePoints(QKPoint r_points[4]) const {
    const QKRectangle &r = getRect();
    // x plus width can pass the 16-bit limit, so the far corners are held at 32767. The four
    // corners are listed without repeating the first.
    int16_t right = Sat16(int32_t(r.x) + r.width), bottom = Sat16(int32_t(r.y) + r.height);
    r_points[0] = {r.x, r.y};
    r_points[1] = {right, r.y};
    r_points[2] = {right, bottom};
    r_points[3] = {r.x, bottom};
}

bool QKGraphic::computeRoundRectPoints(QKPoint *&r_points, int16_t &r_count) const {
    r_points = nullptr;
    return QKOvalArcPoints(r_points, r_count, getRect(), m_round_radius, 0, 0, uint16_t(getFlags()));
}

bool QKGraphic::computeOvalPoints(QKPoint *&r_points, int16_t &r_count) const {
    r_points = nullptr;
    const QKRectangle &r = getRect();
    // An oval is built as a round rectangle whose corner radius is half the longer side, with the
    // graphic's start and arc angles added.
    return QKOvalArcPoints(r_points, r_count, r, uint16_t(std::max(r.width, r.height) / 2), m_start_angle, m_arc_angle,
                           uint16_t(getFlags()));
}

// Writes m_sides + 1 entries, so the caller must have put a valid count in m_sides and allocated
// one more than that.
void QKGraphic::computeRegularPoints(const QKRectangle &rect, QKPoint *r_points) const {
    // The radii are one short of half the size, which keeps the vertices within the rectangle. For
    // 100 by 100 at (0,0), four sides and angle 0, the radius is 49 about (50,50) and the vertices
    // are (99,50), (50,99), (1,50) and (50,1).
    int32_t rx = rect.width / 2 - 1, ry = rect.height / 2 - 1;
    int32_t cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
    double rotation = m_angle * 2 * kPi / 360, step = 2 * kPi / m_sides;
    for (uint32_t i = 0; i < m_sides; i++) {
        double t = i * step + rotation;
        r_points[i] = {Sat16(cx + int64_t(std::trunc(std::cos(t) * rx))), Sat16(cy + int64_t(std::trunc(std::sin(t) * ry)))};
    }
    // The repeated first vertex closes the outline for the polyline hit test and for the drawing.
    r_points[m_sides] = r_points[0];
}

// A null array is what makes getRegularPoints compute again, so anything that moves the vertices
// has to come through here.
void QKGraphic::freeComputedPoints() {
    QKMemoryDeleteArray(m_computed);
    m_computed = nullptr;
    m_ncomputed = 0;
}

// The array stays the graphic's: callers must not free it or keep it past the next
// freeComputedPoints.
const QKPoint *QKGraphic::getRegularPoints(uint16_t &r_count) {
    if (m_computed == nullptr) {
        QKRectangle r = getRect();
        if (getFlag(kQKObjectFlagShowBorder))
            r = QKRectangleInset(r, int16_t(getBorderWidth()));
        // Half the line falls outside the outline, so the vertices move in by that much to keep
        // the stroke within the rectangle.
        if (m_line_size != 0)
            r = QKRectangleInset(r, int16_t(m_line_size / 2));
        uint16_t sides = std::clamp<uint16_t>(m_sides, 3, kQKGraphicMaxSides);
        // The clamped count is stored because computeRegularPoints loops over m_sides; the array
        // below is sized from the same number.
        m_sides = sides;
        // On failure r_count is left as the caller set it. The next call tries again.
        if (!QKMemoryNewArray(uint32_t(sides) + 1, sizeof(QKPoint), m_computed))
            return nullptr;
        computeRegularPoints(r, m_computed);
        m_ncomputed = uint16_t(sides + 1);
    }
    r_count = m_ncomputed;
    return m_computed;
}

void QKGraphic::getPointBounds(const QKPoint *points, uint32_t count, QKPoint &r_min, QKPoint &r_max) {
    // The limits start inside out. A list that is empty or holds nothing but breaks leaves them
    // so, and callers test for it by comparing the minimum with the maximum.
    r_min = {32767, 32767};
    r_max = {-32768, -32768};
    for (uint32_t i = 0; i < count; i++) {
        if (QKGraphicIsBreak(points[i]))
            continue;
        r_min = {std::min(r_min.x, points[i].x), std::min(r_min.y, points[i].y)};
        r_max = {std::max(r_max.x, points[i].x), std::max(r_max.y, points[i].y)};
    }
}

uint16_t QKGraphic::getArrowLength() const {
    // With arrow size 4 and line size 2 this is (12 * 2 >> 3) + 4 + 2 = 3 + 6 = 9. The same length
    // places the corners of the drawn head and widens the rectangle for it.
    int64_t length = ((int64_t(m_arrow_size) + 8) * m_line_size >> 3) + m_arrow_size + 2;
    return uint16_t(std::min<int64_t>(length, 65535));
}

// Gives a full thickness across the line; callers take half of it for each side.
int64_t QKGraphic::strokeAllowance() const {
    uint32_t style = getStyle();
    int64_t t = m_line_size;
    if ((style == kQKGraphicPolygon || style == kQKGraphicCurve) && getJoinStyle() == kQKGraphicJoinMiter &&
        m_miter_limit > 1)
        t = int64_t(std::ceil(float(m_line_size) * m_miter_limit));
    // The corner of a square cap lies on the diagonal, a factor of root two further out. A line of
    // 10 needs 14.14, rounded up to 15.
    if (hasPointList() && getCapStyle() == kQKGraphicCapSquare)
        t = std::max<int64_t>(t, int64_t(std::ceil(double(t) * 1.414213562)));
    return t;
}

QKRectangle QKGraphic::getOuterRect(const QKRectangle &points_rect) const {
    if (getFlag(kQKGraphicFlagDontResize))
        return points_rect;
    uint32_t style = getStyle();
    Box b = ToBox(points_rect);
    if (m_line_size != 0) {
        bool arrows = getFlag(kQKGraphicFlagStartArrow | kQKGraphicFlagEndArrow) &&
                      (hasPointList() || style == kQKGraphicRegular);
        // Line size 4 without mitre, square cap or arrows adds 4 / 2 + 1 = 3 on each side, so
        // points spanning 100 give 106. Arrows use their own length in place of this.
        Grow(b, arrows ? int64_t(getArrowLength()) : strokeAllowance() / 2 + 1);
    }
    if (style == kQKGraphicPolygon) {
        QKPoint mn, mx;
        getPointBounds(m_markers, m_nmarkers, mn, mx);
        if (getFlag(kQKGraphicFlagMarkerDrawn) && mn.x <= mx.x) {
            // A marker reaching from -5 to 5 turns x 20 and width 50 into 15 and 55 here, and the
            // right-hand part then makes the width 60. A marker lying wholly to one side of its
            // point widens just that side.
            if (mn.x < 0)
                b.x += mn.x, b.w -= mn.x;
            if (mn.y < 0)
                b.y += mn.y, b.h -= mn.y;
            if (mx.x > 0)
                b.w += mx.x;
            if (mx.y > 0)
                b.h += mx.y;
            Grow(b, m_marker_line_size / 2 + 1);
        } else if (!getFlag(kQKGraphicFlagMarkerDrawn)) {
            // A polygon without markers keeps a side of at least 8, grown about its centre: width
            // 2 moves x back by 3. x must be changed first, as it needs the old width.
            if (b.w < 8)
                b.x -= (8 - b.w) / 2, b.w = 8;
            if (b.h < 8)
                b.y -= (8 - b.h) / 2, b.h = 8;
        }
    }
    return ToRect(b);
}

QKRectangle QKGraphic::getInnerRect(const QKRectangle &rect) const {
    if (getFlag(kQKGraphicFlagDontResize) || m_line_size == 0)
        return rect;
    uint32_t style = getStyle();
    Box b = ToBox(rect);
    bool arrows = getFlag(kQKGraphicFlagStartArrow | kQKGraphicFlagEndArrow) &&
                  (hasPointList() || style == kQKGraphicRegular);
    // Takes off what getOuterRect adds. The two must change together, or points would no longer
    // land where their rectangle says after a resize.
    Grow(b, -(arrows ? int64_t(getArrowLength()) : strokeAllowance() / 2 + 1));
    if (style == kQKGraphicPolygon && getFlag(kQKGraphicFlagMarkerDrawn)) {
        QKPoint mn, mx;
        getPointBounds(m_markers, m_nmarkers, mn, mx);
        if (mn.x <= mx.x) {
            if (mn.x < 0)
                b.x -= mn.x, b.w += mn.x;
            if (mn.y < 0)
                b.y -= mn.y, b.h += mn.y;
            if (mx.x > 0)
                b.w -= mx.x;
            if (mx.y > 0)
                b.h -= mx.y;
            Grow(b, -(m_marker_line_size / 2 + 1));
        }
    }
    // A rectangle smaller than its own allowance ends up below zero: width 4 with 3 off each side
    // gives -2. It is raised to 1 so that scaling still has a size to work with.
    if (b.w <= 0)
        b.w = 1;
    if (b.h <= 0)
        b.h = 1;
    return ToRect(b);
}

void QKGraphic::recomputeRect() {
    if (!hasPointList() || getFlag(kQKGraphicFlagDontResize))
        return;
    QKPoint mn, mx;
    getPointBounds(m_points, m_npoints, mn, mx);
    // No real point was found, so the rectangle stays as it was.
    if (mn.x > mx.x)
        return;
    QKRectangle r = {mn.x, mn.y, uint16_t(int32_t(mx.x) - mn.x), uint16_t(int32_t(mx.y) - mn.y)};
    // Calls the base version on purpose: the graphic's own setRect would take this as a move or
    // resize and shift the points that have just defined the rectangle.
    QKObject::setRect(getOuterRect(r));
}

// The snapshot describes the points as they were, so it has to go when a point is edited. The next
// resize then takes a new one.
void QKGraphic::dropSnapshot() {
    QKMemoryDeleteArray(m_snapshot);
    m_snapshot = nullptr;
}

// Appends to each open run a copy of its first point. False means too many points or no memory,
// and the list is then untouched; true also covers a list with nothing to close.
bool QKGraphic::closeSubPolygons(QKPoint *&x_points, uint16_t &x_count) {
    if (getStyle() != kQKGraphicPolygon || x_count <= 1 || x_points == nullptr)
        return true;
    uint32_t n = x_count;
    // A break at the very end is set aside so that the loops deal with runs alone, and is put back
    // last.
    bool trailing = QKGraphicIsBreak(x_points[n - 1]);
    if (trailing)
        n--;
    uint32_t extra = 0;
    // The first pass only counts, so that the array can be allocated at its exact size. A, B, C,
    // break, D, E needs two more points: 6 become 8.
    for (uint32_t start = 0; start < n;) {
        uint32_t end = start;
        while (end + 1 < n && !QKGraphicIsBreak(x_points[end + 1]))
            end++;
        if (!QKGraphicIsBreak(x_points[start]) &&
            (x_points[end].x != x_points[start].x || x_points[end].y != x_points[start].y))
            extra++;
        // end is the last point of the run here, not one past it, so the break at end + 1 is
        // stepped over by adding 2.
        start = end + 2;
    }
    if (extra == 0)
        return true;
    uint64_t total = uint64_t(x_count) + extra;
    if (total > 65535)
        return false;
    QKPoint *out = nullptr;
    if (!QKMemoryNewArray(size_t(total), sizeof(QKPoint), out))
        return false;
    uint32_t o = 0;
    for (uint32_t start = 0; start < n;) {
        uint32_t end = start;
        while (end + 1 < n && !QKGraphicIsBreak(x_points[end + 1]))
            end++;
        for (uint32_t i = start; i <= end; i++)
            out[o++] = x_points[i];
        // The same test as in the counting pass. The two must agree, or the copy would not fit the
        // array.
        if (!QKGraphicIsBreak(x_points[start]) &&
            (x_points[end].x != x_points[start].x || x_points[end].y != x_points[start].y))
            out[o++] = x_points[start];
        if (end + 1 < n)
            out[o++] = x_points[end + 1];
        start = end + 2;
    }
    if (trailing)
        out[o++] = x_points[x_count - 1];
    // The old array is freed, so pointers into it taken before the call, getPoints included, are
    // no longer valid.
    QKMemoryDeleteArray(x_points);
    x_points = out;
    x_count = uint16_t(o);
    // Compares addresses to tell whether the graphic's own list was passed. Only then do the room
    // and the snapshot refer to the array that was just replaced.
    if (&x_points == &m_points) {
        m_point_room = x_count;
        dropSnapshot();
    }
    return true;
}

void QKGraphic::rescaleGradient(QKGradientFill *g, const QKRectangle &old_rect, const QKRectangle &new_rect) {
    if (g == nullptr)
        return;
    QKGradientPoint *points[3] = {&g->origin, &g->primary, &g->secondary};
    // A pure move shifts the three points. The saved positions are relative to the inner
    // rectangle, so they stay valid and are left alone.
    if (old_rect.width == new_rect.width && old_rect.height == new_rect.height) {
        int32_t dx = new_rect.x - old_rect.x, dy = new_rect.y - old_rect.y;
        for (QKGradientPoint *p : points)
            *p = {Sat16(p->x + dx), Sat16(p->y + dy)};
        return;
    }
    QKRectangle old_inner = getInnerRect(old_rect), inner = getInnerRect(new_rect);
    // Taken at the first resize and reused by later ones, so a gradient squeezed small and
    // stretched again comes back without accumulated rounding.
    if (g->saved.old_origin.x == kQKGradientUnset) {
        QKGradientPoint *saved[3] = {&g->saved.old_origin, &g->saved.old_primary, &g->saved.old_secondary};
        for (uint32_t i = 0; i < 3; i++)
            *saved[i] = {Sat16(points[i]->x - old_inner.x), Sat16(points[i]->y - old_inner.y)};
        // A real offset can happen to equal the unset mark. Moving it by one keeps it from being
        // read as missing next time.
        if (g->saved.old_origin.x == kQKGradientUnset)
            g->saved.old_origin.x = kQKGradientUnset + 1;
        g->saved.old_x = old_inner.x, g->saved.old_y = old_inner.y;
        g->saved.old_width = old_inner.width, g->saved.old_height = old_inner.height;
    }
    const QKGradientPoint saved[3] = {g->saved.old_origin, g->saved.old_primary, g->saved.old_secondary};
    for (uint32_t i = 0; i < 3; i++) {
        // An offset of 50 in an old width of 100 becomes 50 * 200 / 100 + 10 = 110 when the new
        // inner rectangle is 200 wide at x 10. A zero width has no ratio, and the coordinate stays
        // as it is.
        if (g->saved.old_width != 0)
            points[i]->x = Sat16(int64_t(saved[i].x) * inner.width / g->saved.old_width + inner.x);
        if (g->saved.old_height != 0)
            points[i]->y = Sat16(int64_t(saved[i].y) * inner.height / g->saved.old_height + inner.y);
    }
}

void QKGraphic::setRect(const QKRectangle &r) {
    const QKRectangle old = getRect();
    bool same_size = r.width == old.width && r.height == old.height;
    if (m_npoints != 0 && m_points != nullptr) {
        // A move keeps the snapshot, since it holds offsets from the inner rectangle and not
        // positions.
        if (same_size) {
            int32_t dx = r.x - old.x, dy = r.y - old.y;
            for (uint32_t i = 0; i < m_npoints; i++)
                if (!QKGraphicIsBreak(m_points[i]))
                    m_points[i] = {Sat16(m_points[i].x + dx), Sat16(m_points[i].y + dy)};
        } else {
            QKRectangle inner = getInnerRect(r);
            // Taken once, at the first resize after an edit. If there is no memory for it, the
            // points stay where they are while the rectangle still changes.
            if (m_snapshot == nullptr && QKMemoryNewArray(m_npoints, sizeof(QKPoint), m_snapshot)) {
                QKRectangle s = getInnerRect(old);
                for (uint32_t i = 0; i < m_npoints; i++)
                    m_snapshot[i] = QKGraphicIsBreak(m_points[i])
                                        ? m_points[i]
                                        : QKPoint{Sat16(m_points[i].x - s.x), Sat16(m_points[i].y - s.y)};
                // A line that is exactly upright or level has two equal coordinates, which no
                // scale can part. Setting the second one unit away lets it be stretched: offsets 0
                // and 0 in a width of 1 become 0 and 1 in a width of 2, and at an inner width of
                // 10 they land 5 apart.
                if (m_npoints == 2) {
                    if (m_snapshot[0].x == m_snapshot[1].x)
                        m_snapshot[1].x = Sat16(m_snapshot[1].x + 1), s.width = uint16_t(std::min(s.width + 1, 65535));
                    if (m_snapshot[0].y == m_snapshot[1].y)
                        m_snapshot[1].y = Sat16(m_snapshot[1].y + 1), s.height = uint16_t(std::min(s.height + 1, 65535));
                }
                m_snapshot_rect = s;
            }
            if (m_snapshot != nullptr)
                for (uint32_t i = 0; i < m_npoints; i++) {
                    if (QKGraphicIsBreak(m_snapshot[i]))
                        continue;
                    // Scales from the snapshot and not from the current points, so a shape dragged
                    // down to almost nothing regains its form when enlarged.
                    if (m_snapshot_rect.width != 0)
                        m_points[i].x = Sat16(int64_t(m_snapshot[i].x) * inner.width / m_snapshot_rect.width + inner.x);
                    if (m_snapshot_rect.height != 0)
                        m_points[i].y =
                            Sat16(int64_t(m_snapshot[i].y) * inner.height / m_snapshot_rect.height + inner.y);
                }
        }
    }
    rescaleGradient(m_fill_gradient, old, r);
    rescaleGradient(m_stroke_gradient, old, r);
    QKObject::setRect(r);
    // The cached regular vertices were fitted to the old rectangle.
    freeComputedPoints();
}

// With redraw false only the point changes: the rectangle, the closing of runs and the screen wait
// for a later call with true. A caller moving several points passes true on the last one.
void QKGraphic::setPoint(uint16_t index, int16_t x, int16_t y, bool redraw) {
    if (index >= m_npoints)
        return;
    // Writing the same position again keeps the snapshot, and with it the precision of later
    // resizes.
    if (m_points[index].x != x || m_points[index].y != y) {
        m_points[index] = {x, y};
        dropSnapshot();
    }
    if (!redraw)
        return;
    // Both must be read before closing and recomputing, as they describe the graphic before the
    // change.
    QKRectangle old_visible = getVisibleRect(), old_rect = getRect();
    if (getFlag(kQKGraphicFlagFilled))
        closeSubPolygons(m_points, m_npoints);
    recomputeRect();
    const QKRectangle &now = getRect();
    // The fill gradient's saved offsets were measured in the old rectangle. Marking them unset
    // makes the next resize measure them again.
    if (m_fill_gradient != nullptr && (now.x != old_rect.x || now.y != old_rect.y || now.width != old_rect.width ||
                                       now.height != old_rect.height))
        m_fill_gradient->saved.old_origin.x = kQKGradientUnset;
    redrawChange(old_visible);
}

// Gives the caller an array of its own to free. A graphic without points returns true with null
// and 0; false means the points could not be computed or copied.
bool QKGraphic::getEffectivePoints(QKPoint *&r_points, uint32_t &r_count) {
    r_points = nullptr;
    r_count = 0;
    const QKPoint *source = nullptr;
    uint32_t count = 0;
    QKPoint corners[4];
    QKPoint *made = nullptr;
    int16_t made_count = 0;
    switch (getStyle()) {
    case kQKGraphicRectangle: computeRectanglePoints(corners), source = corners, count = 4; break;
    case kQKGraphicRoundRect:
        if (!computeRoundRectPoints(made, made_count))
            return false;
        // The count comes back signed, so a negative one is treated as none.
        source = made, count = uint32_t(std::max<int16_t>(made_count, 0));
        break;
    case kQKGraphicOval:
        if (!computeOvalPoints(made, made_count))
            return false;
        source = made, count = uint32_t(std::max<int16_t>(made_count, 0));
        break;
    case kQKGraphicRegular: {
        uint16_t n = 0;
        // This array is the graphic's cache, and corners above is a local one. Neither may be
        // handed out, which is why the result is always copied.
        source = getRegularPoints(n);
        if (source == nullptr)
            return false;
        count = n;
        break;
    }
    case kQKGraphicNothing: break;
    default: source = m_points, count = m_npoints; break;
    }
    bool ok = true;
    if (count != 0) {
        ok = QKMemoryNewArray(count, sizeof(QKPoint), r_points);
        if (ok) {
            std::memcpy(r_points, source, count * sizeof(QKPoint));
            r_count = count;
        }
    }
    // Runs whether or not the copy succeeded, so the computed outline doesn't leak.
    QKMemoryDeleteArray(made);
    return ok;
}

// ---------------------------------------------------------------------------------------
// The hit test.

bool QKGraphic::hitsRect(const QKRectangle &h) {
    if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    QKRectangle overlap = QKRectangleIntersect(h, getRect());
    if (QKRectangleIsEmpty(overlap))
        return false;
    // An overlap wider or taller than 2 counts as a hit by the rectangle alone, as does any
    // overlap with a selected graphic. The exact shape matters just for an area about the size of
    // a pointer.
    if (getStateBits(kQKObjectStateSelected) || overlap.width > 2 || overlap.height > 2)
        return true;
    // An edit handle can lie off the shape, so it is asked first.
    if (m_edit_tool != nullptr && m_edit_tool->hitTest(overlap.x, overlap.y) >= 0)
        return true;
    return hitsShape(h.x, h.y);
}

// Expects a point that already lies in the graphic's rectangle, as hitsRect makes sure of an
// overlap. Several cases answer true without looking at the position.
bool QKGraphic::hitsShape(int32_t px, int32_t py) {
    const QKRectangle &r = getRect();
    bool filled = getFlag(kQKGraphicFlagFilled);
    switch (getStyle()) {
    case kQKGraphicRectangle:
    case kQKGraphicRoundRect: {
        if (filled)
            return true;
        int32_t inset = m_line_size + (getFlag(kQKObjectFlagShowBorder) ? getBorderWidth() : 0);
        // An unfilled rectangle is hit on its frame, that is, anywhere but the interior. With x 0,
        // width 100 and inset 5 the interior runs from 5 to 94.
        return !(px >= r.x + inset && px < r.x + int32_t(r.width) - inset && py >= r.y + inset &&
                 py < r.y + int32_t(r.height) - inset);
    }
    case kQKGraphicPolygon:
    case kQKGraphicCurve:
        // Too few points to form a line, so the whole rectangle can be clicked.
        if (m_npoints < 2)
            return true;
        if (filled && QKPolygonContainsPoint(m_points, m_npoints, px, py))
            return true;
        return RunsHit(m_points, m_npoints, px, py, m_line_size);
    case kQKGraphicLine: return RunsHit(m_points, m_npoints, px, py, m_line_size);
    case kQKGraphicRegular: {
        uint16_t n = 0;
        const QKPoint *v = getRegularPoints(n);
        if (v == nullptr)
            return false;
        return QKPolylineHitTest(v, n, px, py, m_line_size) || (filled && QKPolygonContainsPoint(v, n, px, py));
    }
    case kQKGraphicOval: {
        // In so small an oval the curve would be hard to hit, so the whole rectangle counts.
        if (r.width <= 4 || r.height <= 4)
            return true;
        double rx = r.width / 2 + 1, ry = r.height / 2 + 1;
        double dx = std::fabs(px - (r.x + rx)), dy = std::fabs(py - (r.y + ry));
        // Distances are divided by the radii, which turns the ellipse into a unit circle: a sum
        // above 1 is outside.
        if ((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry) > 1)
            return false;
        if (filled)
            return true;
        double irx = rx - m_line_size - 2, iry = ry - m_line_size - 2;
        if (irx <= 0 || iry <= 0)
            return true;
        return (dx / irx) * (dx / irx) + (dy / iry) * (dy / iry) > 1;
    }
    default: return false;
    }
}
