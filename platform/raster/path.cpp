/*
 * Builds a path as two growing arrays, verbs and the points they consume, and replays them into
 * cairo. Shapes are reduced to moves, lines, cubics and closes, with ovals and rounded rectangles
 * built from the shared arc routine. Each builder reserves room for its whole shape before it
 * appends, so a failure comes before the path has changed and the later appends need no check. The
 * contour start and open flag decide where a segment begins when no move precedes it, so a
 * non-empty path starts with a move.
 */
#include "platform/raster/path.h"

#include "foundation/value.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

static constexpr double kQKRasterPi = 3.14159265358979323846;

QKRasterPath::~QKRasterPath() {
    QKMemoryDeallocate(m_verbs);
    QKMemoryDeallocate(m_points);
}

// The blocks and their capacities are kept for reuse, and so is the fill type.
void QKRasterPath::reset() {
    m_verb_count = m_point_count = 0;
    m_contour_start = {0, 0};
    m_contour_open = false;
}

// Capacities double, so a path of n verbs reallocates about log n times.
template <typename T> static bool QKRasterGrow(T *&x_block, uint32_t &x_capacity, uint64_t needed) {
    if (needed <= x_capacity)
        return true;
    // Counted in 64 bits so that doubling cannot wrap before the 32-bit check below. A capacity of
    // 16 with 40 needed goes to 32, then 64.
    uint64_t capacity = std::max<uint64_t>(16, x_capacity);
    while (capacity < needed)
        capacity *= 2;
    size_t bytes = 0;
    if (capacity > UINT32_MAX || __builtin_mul_overflow(size_t(capacity), sizeof(T), &bytes))
        return false;
    void *block = nullptr;
    if (!QKMemoryReallocate(x_block, bytes, block))
        return false;
    // Pointer and capacity change together and only after success, so a caller that fails here
    // still has its old block.
    x_block = static_cast<T *>(block);
    x_capacity = uint32_t(capacity);
    return true;
}

// Room beyond the current counts, which stay as they are. If only the verbs could grow, the path
// merely has spare capacity.
bool QKRasterPath::reserve(uint32_t verbs, uint32_t points) {
    return QKRasterGrow(m_verbs, m_verb_capacity, uint64_t(m_verb_count) + verbs) &&
           QKRasterGrow(m_points, m_point_capacity, uint64_t(m_point_count) + points);
}

bool QKRasterPath::append(QKRasterPathVerb verb, const QKRasterPoint *points, uint32_t count) {
    if (!reserve(1, count))
        return false;
    m_verbs[m_verb_count++] = verb;
    for (uint32_t i = 0; i < count; i++)
        m_points[m_point_count++] = points[i];
    return true;
}

bool QKRasterPath::ensureContour() {
    if (m_contour_open)
        return true;
    // close() keeps the contour's start, so a line after a closed rectangle begins at the
    // rectangle's first corner.
    return moveTo(m_contour_start.x, m_contour_start.y);
}

bool QKRasterPath::moveTo(float x, float y) {
    QKRasterPoint p = {x, y};
    if (!append(kQKRasterPathMove, &p, 1))
        return false;
    m_contour_start = p;
    m_contour_open = true;
    return true;
}

bool QKRasterPath::lineTo(float x, float y) {
    QKRasterPoint p = {x, y};
    // Room for an implied move as well as the line. Reserved together, the move cannot go in and
    // the line then fail. The curves below count the same way.
    return reserve(2, 2) && ensureContour() && append(kQKRasterPathLine, &p, 1);
}

bool QKRasterPath::quadTo(float cx, float cy, float x, float y) {
    QKRasterPoint p[2] = {{cx, cy}, {x, y}};
    return reserve(2, 3) && ensureContour() && append(kQKRasterPathQuad, p, 2);
}

bool QKRasterPath::cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    QKRasterPoint p[3] = {{c1x, c1y}, {c2x, c2y}, {x, y}};
    return reserve(2, 4) && ensureContour() && append(kQKRasterPathCubic, p, 3);
}

bool QKRasterPath::close() {
    // With no contour open nothing is added, so a second close in a row has no effect.
    if (!m_contour_open)
        return true;
    if (!append(kQKRasterPathClose, nullptr, 0))
        return false;
    m_contour_open = false;
    return true;
}

bool QKRasterPath::assign(const QKRasterPath &other) {
    if (&other == this)
        return true;
    QKRasterPathVerb *verbs = m_verbs;
    uint32_t verb_capacity = m_verb_capacity;
    if (!QKRasterGrow(verbs, verb_capacity, other.m_verb_count))
        return false;
    m_verbs = verbs;
    m_verb_capacity = verb_capacity;
    // Both blocks are large enough before anything is copied, so a failure here leaves the old
    // contents and counts in place.
    if (!QKRasterGrow(m_points, m_point_capacity, other.m_point_count))
        return false;
    std::copy(other.m_verbs, other.m_verbs + other.m_verb_count, m_verbs);
    std::copy(other.m_points, other.m_points + other.m_point_count, m_points);
    m_verb_count = other.m_verb_count;
    m_point_count = other.m_point_count;
    m_contour_start = other.m_contour_start;
    m_contour_open = other.m_contour_open;
    m_fill = other.m_fill;
    return true;
}

bool QKRasterPath::addPath(const QKRasterPath &other) {
    QKRasterMatrix identity;
    QKRasterMatrixSetIdentity(identity);
    return addPath(other, identity);
}

bool QKRasterPath::addPath(const QKRasterPath &other, const QKRasterMatrix &matrix) {
    // Copied first, so that a path may be added to itself.
    uint32_t verbs = other.m_verb_count, points = other.m_point_count;
    if (verbs == 0)
        return true;
    if (!reserve(verbs, points))
        return false;
    const float *m = matrix.values;
    for (uint32_t i = 0; i < points; i++) {
        // Read through other after the reserve, which may have moved the block when other is this
        // path. The new points land past the old count, so source and destination do not overlap.
        QKRasterPoint p = other.m_points[i];
        m_points[m_point_count + i] = {float(double(m[0]) * p.x + double(m[1]) * p.y + m[2]),
                                       float(double(m[3]) * p.x + double(m[4]) * p.y + m[5])};
    }
    std::copy(other.m_verbs, other.m_verbs + verbs, m_verbs + m_verb_count);
    // The contour state follows the last contour added.
    uint32_t first_point = m_point_count;
    m_verb_count += verbs;
    m_point_count += points;
    // p steps through the added points by each verb's point count, to find the start of the last
    // contour.
    uint32_t p = first_point;
    for (uint32_t i = m_verb_count - verbs; i < m_verb_count; i++) {
        switch (m_verbs[i]) {
        case kQKRasterPathMove:
            m_contour_start = m_points[p];
            m_contour_open = true;
            p += 1;
            break;
        case kQKRasterPathLine:
            p += 1;
            break;
        case kQKRasterPathQuad:
            p += 2;
            break;
        case kQKRasterPathCubic:
            p += 3;
            break;
        case kQKRasterPathClose:
            m_contour_open = false;
            break;
        }
    }
    return true;
}

bool QKRasterPath::addRect(float x, float y, float width, float height) {
    // With the move these give, for (0, 0, 10, 5), the corners (0, 0), (10, 0), (10, 5), (0, 5);
    // the close draws the left side.
    QKRasterPoint corners[3] = {{x + width, y}, {x + width, y + height}, {x, y + height}};
    if (!reserve(5, 4) || !moveTo(x, y))
        return false;
    for (const QKRasterPoint &c : corners)
        append(kQKRasterPathLine, &c, 1);
    return close();
}

// Pieces of at most 90 degrees along the ellipse of centre (cx, cy) and radii (rx, ry), from
// start through sweep (degrees), each the cubic with the ellipse's tangents at both ends
// and the usual length 4/3 tan(piece / 4).
static uint32_t QKRasterArcPieces(double sweep) {
    // The small allowance keeps rounding noise just above a multiple of 90 from costing a piece:
    // 90 gives 1, 91 gives 2, 360 gives 4. A sweep of 0 still gives 1.
    double pieces = std::ceil(std::fabs(sweep) / 90.0 - 1e-9);
    return pieces < 1 ? 1 : uint32_t(pieces);
}

bool QKRasterPath::appendArc(float x, float y, float width, float height, float start, float sweep, bool join) {
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return true;
    // Beyond a full turn the oval only repeats itself.
    double s = std::clamp<double>(sweep, -360, 360);
    double rx = width / 2.0, ry = height / 2.0, cx = x + rx, cy = y + ry;
    uint32_t pieces = QKRasterArcPieces(s);
    double step = s / pieces * kQKRasterPi / 180, t = start * kQKRasterPi / 180;
    // About 0.5523 for a quarter turn. A negative sweep makes step and k negative, which turns the
    // control points to the other side.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    // One verb for the move or joining line, one per piece, and one spare for a caller's close.
    if (!reserve(pieces + 2, pieces * 3 + 1))
        return false;
    float x0 = float(cx + rx * std::cos(t)), y0 = float(cy + ry * std::sin(t));
    if (!join)
        moveTo(x0, y0);
    else if (!m_contour_open)
        moveTo(x0, y0);
    else if (m_point_count == 0 || m_points[m_point_count - 1].x != x0 || m_points[m_point_count - 1].y != y0)
        lineTo(x0, y0);
    for (uint32_t i = 0; i < pieces; i++) {
        double t1 = t + step;
        double c0 = std::cos(t), s0 = std::sin(t), c1 = std::cos(t1), s1 = std::sin(t1);
        // Each control lies k along the tangent from its end. On a unit circle from 0 to 90
        // degrees they are (1, 0.5523) and (0.5523, 1). With unequal radii t is the angle before
        // stretching, not the one seen on the ellipse.
        QKRasterPoint p[3] = {{float(cx + rx * (c0 - k * s0)), float(cy + ry * (s0 + k * c0))},
                              {float(cx + rx * (c1 + k * s1)), float(cy + ry * (s1 - k * c1))},
                              {float(cx + rx * c1), float(cy + ry * s1)}};
        append(kQKRasterPathCubic, p, 3);
        t = t1;
    }
    return true;
}

bool QKRasterPath::addArc(float x, float y, float width, float height, float start, float sweep) {
    return appendArc(x, y, width, height, start, sweep, false);
}

bool QKRasterPath::arcTo(float x, float y, float width, float height, float start, float sweep) {
    return appendArc(x, y, width, height, start, sweep, true);
}

bool QKRasterPath::addOval(float x, float y, float width, float height) {
    // A move, four cubics and a close: 6 verbs and 1 + 4 x 3 = 13 points. Reserving the close here
    // means it cannot fail after the arc is in.
    return reserve(6, 13) && appendArc(x, y, width, height, 0, 360, false) && close();
}

bool QKRasterPath::addRoundRect(float x, float y, float width, float height, float rx, float ry) {
    // Radii stop at half the side: a width of 10 with rx 8 uses 5, so opposite corners meet
    // without crossing.
    rx = std::min(std::fabs(rx), std::fabs(width) / 2);
    ry = std::min(std::fabs(ry), std::fabs(height) / 2);
    // Written as a negation so that a NaN radius also falls back to the plain rectangle.
    if (!(rx > 0) || !(ry > 0))
        return addRect(x, y, width, height);
    float r = x + width, b = y + height;
    float dx = 2 * rx, dy = 2 * ry;
    // At most a move, four joining lines, four cubics and a close: 10 verbs and 1 + 4 + 12 = 17
    // points. The corners run top right, bottom right, bottom left, top left, and each arc's
    // joining line draws the straight side before it.
    return reserve(10, 17) && moveTo(x + rx, y) && appendArc(r - dx, y, dx, dy, 270, 90, true) &&
           appendArc(r - dx, b - dy, dx, dy, 0, 90, true) && appendArc(x, b - dy, dx, dy, 90, 90, true) &&
           appendArc(x, y, dx, dy, 180, 90, true) && close();
}

QKRasterRect QKRasterPath::bounds() const {
    if (m_point_count == 0)
        return {0, 0, 0, 0};
    // Controls can lie outside the curve: a quadratic (0, 0), (5, 10), (10, 0) gives a bottom of
    // 10, though the curve only reaches 5.
    QKRasterRect r = {m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
    for (uint32_t i = 1; i < m_point_count; i++) {
        r.left = std::min(r.left, m_points[i].x);
        r.right = std::max(r.right, m_points[i].x);
        r.top = std::min(r.top, m_points[i].y);
        r.bottom = std::max(r.bottom, m_points[i].y);
    }
    return r;
}

void QKRasterPathEmitToCairo(const QKRasterPath &path, cairo_t *cr) {
    cairo_new_path(cr);
    cairo_set_fill_rule(cr,
                        path.fillType() == kQKRasterFillEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // p must advance by exactly the points each verb owns, or every later verb would read the
    // wrong ones.
    const QKRasterPoint *p = path.points();
    QKRasterPoint current = {0, 0}, start = {0, 0};
    for (uint32_t i = 0; i < path.verbCount(); i++) {
        switch (path.verbs()[i]) {
        case kQKRasterPathMove:
            cairo_move_to(cr, p[0].x, p[0].y);
            current = start = p[0];
            p += 1;
            break;
        case kQKRasterPathLine:
            cairo_line_to(cr, p[0].x, p[0].y);
            current = p[0];
            p += 1;
            break;
        case kQKRasterPathQuad: {
            // The cubic with controls two thirds of the way from each end to the quadratic's
            // control traces the same curve.
            double q0x = current.x, q0y = current.y, qx = p[0].x, qy = p[0].y, q1x = p[1].x, q1y = p[1].y;
            // From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls are (2, 2) and
            // (4, 2).
            cairo_curve_to(cr, q0x + 2.0 / 3 * (qx - q0x), q0y + 2.0 / 3 * (qy - q0y), q1x + 2.0 / 3 * (qx - q1x),
                           q1y + 2.0 / 3 * (qy - q1y), q1x, q1y);
            current = p[1];
            p += 2;
            break;
        }
        case kQKRasterPathCubic:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            current = p[2];
            p += 3;
            break;
        case kQKRasterPathClose:
            cairo_close_path(cr);
            // Closing takes the current point back to the contour's start, as it does in cairo.
            current = start;
            break;
        }
    }
}
