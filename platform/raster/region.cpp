#include "platform/raster/region.h"

#include "foundation/value.h"

#include <algorithm>
#include <cmath>

QKRasterRegion::QKRasterRegion() { pixman_region32_init(&m_region); }

QKRasterRegion::~QKRasterRegion() { pixman_region32_fini(&m_region); }

// pixman marks a region whose operation ran out of memory as broken; the kit empties it.
bool QKRasterRegion::settle(bool done) {
    if (done)
        return true;
    pixman_region32_fini(&m_region);
    pixman_region32_init(&m_region);
    return false;
}

void QKRasterRegion::setEmpty() { settle(false); }

bool QKRasterRegion::setRect(const QKRasterIRect &rect) {
    pixman_region32_fini(&m_region);
    if (QKRasterIRectIsEmpty(rect)) {
        pixman_region32_init(&m_region);
        return true;
    }
    // pixman takes a width and a height; a rectangle wider than 32 bits is built from its box.
    pixman_box32_t box = {rect.left, rect.top, rect.right, rect.bottom};
    pixman_region32_init_with_extents(&m_region, &box);
    return true;
}

bool QKRasterRegion::setRegion(const QKRasterRegion &other) {
    if (&other == this)
        return true;
    return settle(pixman_region32_copy(&m_region, &other.m_region));
}

bool QKRasterRegion::op(const QKRasterIRect &rect, QKRasterRegionOp op) {
    // Widths as unsigned differences: pixman adds them back to the origin modulo 2^32.
    uint32_t w = uint32_t(rect.right) - uint32_t(rect.left), h = uint32_t(rect.bottom) - uint32_t(rect.top);
    if (op == kQKRasterRegionUnion && !QKRasterIRectIsEmpty(rect))
        return settle(pixman_region32_union_rect(&m_region, &m_region, rect.left, rect.top, w, h));
    if (op == kQKRasterRegionIntersect && !QKRasterIRectIsEmpty(rect))
        return settle(pixman_region32_intersect_rect(&m_region, &m_region, rect.left, rect.top, w, h));
    QKRasterRegion other;
    other.setRect(rect);
    return this->op(other, op);
}

bool QKRasterRegion::op(const QKRasterRegion &other, QKRasterRegionOp op) {
    pixman_region32_t *r = &m_region;
    const pixman_region32_t *o = &other.m_region;
    switch (op) {
    case kQKRasterRegionUnion:
        return settle(pixman_region32_union(r, r, const_cast<pixman_region32_t *>(o)));
    case kQKRasterRegionIntersect:
        return settle(pixman_region32_intersect(r, r, const_cast<pixman_region32_t *>(o)));
    case kQKRasterRegionDifference:
        return settle(pixman_region32_subtract(r, r, const_cast<pixman_region32_t *>(o)));
    }
    return false;
}

bool QKRasterRegion::offset(int32_t dx, int32_t dy) {
    if (isEmpty())
        return true;
    QKRasterIRect b = bounds();
    int64_t l = int64_t(b.left) + dx, t = int64_t(b.top) + dy, r = int64_t(b.right) + dx, bt = int64_t(b.bottom) + dy;
    if (l < INT32_MIN || t < INT32_MIN || r > INT32_MAX || bt > INT32_MAX)
        return false;
    pixman_region32_translate(&m_region, dx, dy);
    return true;
}

bool QKRasterRegion::isEmpty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t *>(&m_region)); }

bool QKRasterRegion::isRect() const {
    int count = 0;
    rectangles(count);
    return count == 1;
}

bool QKRasterRegion::contains(int32_t x, int32_t y) const {
    return pixman_region32_contains_point(const_cast<pixman_region32_t *>(&m_region), x, y, nullptr);
}

QKRasterIRect QKRasterRegion::bounds() const {
    if (isEmpty())
        return {0, 0, 0, 0};
    const pixman_box32_t *e = pixman_region32_extents(const_cast<pixman_region32_t *>(&m_region));
    return {e->x1, e->y1, e->x2, e->y2};
}

bool QKRasterRegion::equals(const QKRasterRegion &other) const {
    return pixman_region32_equal(const_cast<pixman_region32_t *>(&m_region),
                                 const_cast<pixman_region32_t *>(&other.m_region));
}

const pixman_box32_t *QKRasterRegion::rectangles(int &r_count) const {
    return pixman_region32_rectangles(const_cast<pixman_region32_t *>(&m_region), &r_count);
}

bool QKRasterRegion::iterate(bool (*visit)(void *context, const QKRasterIRect &rect), void *context) const {
    int count = 0;
    const pixman_box32_t *boxes = rectangles(count);
    bool answer = true;
    for (int i = 0; i < count && answer; i++)
        answer = visit(context, {boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return answer;
}

// ---------------------------------------------------------------------------------------
// Mapping under rotation or skew. Each rectangle maps to a convex quadrilateral; a row of
// pixels with centre line yc is covered from the left crossing to the right crossing of
// that line with the quadrilateral, so the pixels of a row are those whose centre x lies in
// [xl, xr) and the rows those whose centre lies in [top, bottom). The quadrilaterals are
// swept top to bottom a band of rows at a time, each band meeting only the quadrilaterals
// that reach it; each row's spans are merged where they meet and written straight into the
// result, joining the band above when they repeat it, so that the result is built in one
// pass with no pieces to merge or copy. Memory follows the rectangles of the result, never
// the area of the mapped bounds, and time follows the rows mapped.

namespace {

struct QKRasterQuad {
    double x[4], y[4];
    double top, bottom, left, right;
};

// Grows a block of a header and rectangles to hold count + more rectangles, doubling from
// 256; false when memory runs out or the count would leave 31 bits.
bool QKRasterGrowBoxes(void *&x_block, size_t header, int64_t count, int64_t more, int64_t &x_capacity) {
    if (x_capacity - count >= more)
        return true;
    int64_t grown = std::max<int64_t>(x_capacity == 0 ? 256 : x_capacity * 2, count + more);
    size_t bytes = 0;
    if (grown > INT32_MAX || __builtin_mul_overflow(size_t(grown), sizeof(pixman_box32_t), &bytes) ||
        __builtin_add_overflow(bytes, header, &bytes))
        return false;
    void *block = nullptr;
    if (!QKMemoryReallocate(x_block, bytes, block))
        return false;
    x_block = block;
    x_capacity = grown;
    return true;
}

// The result's rectangles gathered straight into a region's data block in pixman's layout
// (its capacity and count, then the rectangles), which pixman frees with free as it does
// its own (QKMemoryReallocate's blocks are the C allocator's): the bands, which come in
// order, need no sort and no copy at the end.
struct QKRasterBandedList {
    void *block = nullptr;
    int64_t count = 0, capacity = 0;
    int64_t last_band = 0; // the first rectangle of the last band
    int32_t left = INT32_MAX, right = INT32_MIN;
    ~QKRasterBandedList() { QKMemoryDeallocate(block); }
    pixman_region32_data_t *data() { return static_cast<pixman_region32_data_t *>(block); }
    pixman_box32_t *boxes() { return reinterpret_cast<pixman_box32_t *>(data() + 1); }
    bool reserve(int64_t more) {
        return QKRasterGrowBoxes(block, sizeof(pixman_region32_data_t), count, more, capacity);
    }
    // Appends one row's spans (sorted, apart), below every row so far. The row joins the
    // last band when it continues it with the same spans, as pixman joins bands.
    bool appendRow(int32_t y, const pixman_box32_t *spans, int64_t n) {
        if (count > 0 && count - last_band == n && boxes()[last_band].y2 == y) {
            pixman_box32_t *band = boxes() + last_band;
            bool same = true;
            for (int64_t i = 0; same && i < n; i++)
                same = band[i].x1 == spans[i].x1 && band[i].x2 == spans[i].x2;
            if (same) {
                for (int64_t i = 0; i < n; i++)
                    band[i].y2 = y + 1;
                return true;
            }
        }
        if (!reserve(n))
            return false;
        last_band = count;
        pixman_box32_t *out = boxes() + count;
        for (int64_t i = 0; i < n; i++)
            out[i] = {spans[i].x1, y, spans[i].x2, y + 1};
        count += n;
        left = std::min(left, spans[0].x1);
        right = std::max(right, spans[n - 1].x2);
        return true;
    }
    // Hands the rectangles to the region (empty before).
    void give(pixman_region32_t &r_region) {
        if (count == 0)
            return;
        pixman_box32_t extents = {left, boxes()[0].y1, right, boxes()[count - 1].y2};
        pixman_region32_fini(&r_region);
        if (count == 1) {
            pixman_region32_init_with_extents(&r_region, &extents);
            return;
        }
        // A reservation that the merged spans left well short of is given back (a shrink
        // stays in place).
        void *fitted = nullptr;
        size_t fitted_bytes = sizeof(pixman_region32_data_t) + size_t(count) * sizeof(pixman_box32_t);
        if (capacity - count > count / 4 && QKMemoryReallocate(block, fitted_bytes, fitted)) {
            block = fitted;
            capacity = count;
        }
        data()->size = long(capacity);
        data()->numRects = long(count);
        r_region.extents = extents;
        r_region.data = data();
        block = nullptr;
    }
};

} // namespace

// The crossings of the line y = yc with the quadrilateral's edges; false when it misses.
static bool QKRasterQuadCrossings(const QKRasterQuad &q, double yc, double &r_left, double &r_right) {
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < 4; i++) {
        int j = (i + 1) & 3;
        double y0 = q.y[i], y1 = q.y[j];
        if ((yc < y0) == (yc < y1))
            continue;
        double x = q.x[i] + (yc - y0) * (q.x[j] - q.x[i]) / (y1 - y0);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    if (!(lo < hi))
        return false;
    r_left = lo;
    r_right = hi;
    return true;
}

// First pixel column whose centre is at or right of x, saturated to 2^32 either way: the
// ceiling of x - 0.5 by truncation, which is exact inside those bounds (std::ceil without
// SSE4.1 is a long sequence, and this runs twice a span).
static int64_t QKRasterFirstCentre(double x) {
    const double limit = 4294967296.0;
    double v = x - 0.5;
    if (!(v > -limit))
        return -int64_t(limit);
    if (v >= limit)
        return int64_t(limit);
    int64_t t = int64_t(v); // toward zero: the ceiling already when v is negative
    return t + (double(t) < v);
}

// The quadrilateral's span of row y, columns in [min_x, max_x); false when it has none.
static bool QKRasterQuadRowSpan(const QKRasterQuad &q, int64_t y, int64_t min_x, int64_t max_x,
                                pixman_box32_t &r_span) {
    double yc = double(y) + 0.5, xl = 0, xr = 0;
    if (yc < q.top || yc >= q.bottom || !QKRasterQuadCrossings(q, yc, xl, xr))
        return false;
    int64_t a = std::max(QKRasterFirstCentre(xl), min_x), b = std::min(QKRasterFirstCentre(xr), max_x);
    if (a >= b)
        return false;
    r_span = {int32_t(a), int32_t(y), int32_t(b), int32_t(y + 1)};
    return true;
}

// A row's spans sorted by their left edges and merged where they overlap or touch, as a
// union makes them; answers how many are left.
static int64_t QKRasterMergeSpans(pixman_box32_t *spans, int64_t n) {
    for (int64_t i = 1; i < n; i++)
        for (int64_t j = i; j > 0 && spans[j].x1 < spans[j - 1].x1; j--)
            std::swap(spans[j], spans[j - 1]);
    int64_t kept = 0;
    for (int64_t i = 0; i < n; i++) {
        if (kept > 0 && spans[i].x1 <= spans[kept - 1].x2)
            spans[kept - 1].x2 = std::max(spans[kept - 1].x2, spans[i].x2);
        else
            spans[kept++] = spans[i];
    }
    return kept;
}

// Rows of [first_row, end_row) whose centres lie between the mapped ends a and b of an
// outline segment.
static int64_t QKRasterRowsCrossed(double a, double b, int64_t first_row, int64_t end_row) {
    int64_t lo = std::max(QKRasterFirstCentre(std::min(a, b)), first_row);
    int64_t hi = std::min(QKRasterFirstCentre(std::max(a, b)), end_row);
    return std::max<int64_t>(0, hi - lo) + 1; // one more for a row through an end
}

// The crossings of the row centres with the mapped outline of a band's run of coverage
// between x1 and x2 at height y.
static int64_t QKRasterRowsCrossedAlong(const QKRasterMatrix &m, int32_t x1, int32_t x2, int32_t y, int64_t first_row,
                                        int64_t end_row) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    QKRasterMatrixMapPoint(m, x1, y, ax, ay);
    QKRasterMatrixMapPoint(m, x2, y, bx, by);
    return QKRasterRowsCrossed(ay, by, first_row, end_row);
}

// The horizontal outline between two bands that touch at height y: where one covers and
// the other does not (either band may be empty, n = 0).
static int64_t QKRasterBandEdgeCrossings(const pixman_box32_t *a, int na, const pixman_box32_t *b, int nb, int32_t y,
                                         const QKRasterMatrix &m, int64_t first_row, int64_t end_row) {
    int64_t crossings = 0;
    int ia = 0, ib = 0; // ends passed, two a rectangle: odd while inside
    int32_t from = 0;
    while (ia < 2 * na || ib < 2 * nb) {
        int32_t xa = ia < 2 * na ? (ia & 1 ? a[ia / 2].x2 : a[ia / 2].x1) : INT32_MAX;
        int32_t xb = ib < 2 * nb ? (ib & 1 ? b[ib / 2].x2 : b[ib / 2].x1) : INT32_MAX;
        int32_t x = std::min(xa, xb);
        bool was = (ia & 1) != (ib & 1);
        if (ia < 2 * na && xa == x)
            ia++;
        if (ib < 2 * nb && xb == x)
            ib++;
        bool is = (ia & 1) != (ib & 1);
        if (was && !is)
            crossings += QKRasterRowsCrossedAlong(m, from, x, y, first_row, end_row);
        else if (!was && is)
            from = x;
    }
    return crossings;
}

// The result's rectangles, closely from above: a row's merged spans are the pieces of its
// centre line inside the mapped region, each between two crossings of the region's mapped
// outline, so half the crossings of the rows with the outline's segments bound them (one
// more a segment for a row through a corner and for rounding). Summing each
// quadrilateral's rows instead counts the edges rectangles share, which the merging
// removes: for a frame a third more, enough to push a large result from the allocator's
// heap into a mapping of its own that is faulted in afresh each time.
static int64_t QKRasterMappedSpanEstimate(const pixman_box32_t *boxes, int count, const QKRasterMatrix &m,
                                          const QKRasterQuad *quads, int64_t first_row, int64_t end_row) {
    int64_t crossings = 0;
    const pixman_box32_t *above = nullptr;
    int n_above = 0;
    for (int i = 0; i < count;) {
        int j = i;
        while (j < count && boxes[j].y1 == boxes[i].y1)
            j++;
        // Left and right sides (a band's rectangles never touch; quadrilateral corners 0 to 3
        // are the rectangle's top left, top right, bottom right and bottom left).
        for (int k = i; k < j; k++)
            crossings += QKRasterRowsCrossed(quads[k].y[0], quads[k].y[3], first_row, end_row) +
                         QKRasterRowsCrossed(quads[k].y[1], quads[k].y[2], first_row, end_row);
        if (above != nullptr && above[0].y2 == boxes[i].y1) {
            crossings += QKRasterBandEdgeCrossings(above, n_above, boxes + i, j - i, boxes[i].y1, m, first_row, end_row);
        } else {
            if (above != nullptr)
                crossings += QKRasterBandEdgeCrossings(above, n_above, nullptr, 0, above[0].y2, m, first_row, end_row);
            crossings += QKRasterBandEdgeCrossings(nullptr, 0, boxes + i, j - i, boxes[i].y1, m, first_row, end_row);
        }
        above = boxes + i;
        n_above = j - i;
        i = j;
    }
    if (above != nullptr)
        crossings += QKRasterBandEdgeCrossings(above, n_above, nullptr, 0, above[0].y2, m, first_row, end_row);
    return crossings / 2 + 1;
}

static bool QKRasterRegionMapClipped(const QKRasterRegion &region, const QKRasterMatrix &matrix,
                                     const int64_t clip[4], QKRasterRegion &r_result) {
    r_result.setEmpty();
    int count = 0;
    const pixman_box32_t *boxes = region.rectangles(count);
    if (count == 0)
        return true;
    // A matrix that is not finite maps points to no place: bounds and spans would be NaN.
    for (float value : matrix.values)
        if (!std::isfinite(value))
            return false;
    QKRasterQuad *quads = nullptr;
    if (!QKMemoryNewArray(size_t(count), sizeof(QKRasterQuad), quads))
        return false;
    double top = INFINITY, bottom = -INFINITY, left = INFINITY, right = -INFINITY;
    for (int i = 0; i < count; i++) {
        const pixman_box32_t &b = boxes[i];
        double xs[4] = {double(b.x1), double(b.x2), double(b.x2), double(b.x1)};
        double ys[4] = {double(b.y1), double(b.y1), double(b.y2), double(b.y2)};
        QKRasterQuad &q = quads[i];
        q.top = q.left = INFINITY;
        q.bottom = q.right = -INFINITY;
        for (int k = 0; k < 4; k++) {
            QKRasterMatrixMapPoint(matrix, xs[k], ys[k], q.x[k], q.y[k]);
            q.top = std::min(q.top, q.y[k]);
            q.bottom = std::max(q.bottom, q.y[k]);
            q.left = std::min(q.left, q.x[k]);
            q.right = std::max(q.right, q.x[k]);
        }
        top = std::min(top, q.top);
        bottom = std::max(bottom, q.bottom);
        left = std::min(left, q.left);
        right = std::max(right, q.right);
    }
    // The mapped bounds rounded outward must stay inside 32-bit coordinates, clipped or not.
    bool fits = std::floor(left) >= INT32_MIN && std::floor(top) >= INT32_MIN && std::ceil(right) <= INT32_MAX &&
                std::ceil(bottom) <= INT32_MAX;
    if (!fits) {
        QKMemoryDeleteArray(quads);
        return false;
    }
    int64_t first_row = std::max(int64_t(std::floor(top)), clip[1]);
    int64_t end_row = std::min(int64_t(std::ceil(bottom)), clip[3]);
    int64_t min_x = std::max(int64_t(std::floor(left)), clip[0]);
    int64_t max_x = std::min(int64_t(std::ceil(right)), clip[2]);
    int64_t estimate = QKRasterMappedSpanEstimate(boxes, count, matrix, quads, first_row, end_row);
    // Only the quadrilaterals that reach the clipped rows and columns, by their tops.
    int kept = 0;
    for (int i = 0; i < count; i++) {
        const QKRasterQuad &q = quads[i];
        if (q.bottom > double(first_row) && q.top < double(end_row) && q.right > double(min_x) &&
            q.left < double(max_x))
            quads[kept++] = q;
    }
    std::sort(quads, quads + kept, [](const QKRasterQuad &a, const QKRasterQuad &b) { return a.top < b.top; });
    // The quadrilaterals that reach the band, by index, and a row's spans (one a
    // quadrilateral at most); one block of the kept count each.
    int *active = nullptr;
    pixman_box32_t *row = nullptr;
    bool ok = kept == 0 || (QKMemoryNewArray(size_t(kept), sizeof(int), active) &&
                            QKMemoryNewArray(size_t(kept), sizeof(pixman_box32_t), row));
    int next = 0, live = 0;
    const int64_t band = 64;
    // Each quadrilateral gives a row at most one span: the rows they reach, summed, bound the
    // result's rectangles, and the outline's crossings bound them closer. The lesser is
    // reserved once (up to 4 M rectangles, 64 MB) instead of grown by copies; a reservation
    // that fails or falls short leaves the growing to the rows.
    QKRasterBandedList result;
    int64_t spans = 0;
    for (int i = 0; i < kept; i++)
        spans += std::max<int64_t>(0, std::min(int64_t(std::ceil(quads[i].bottom)), end_row) -
                                          std::max(int64_t(std::floor(quads[i].top)), first_row));
    if (ok && spans > 0)
        result.reserve(std::min({spans, estimate, int64_t(1) << 22}));
    for (int64_t y0 = first_row; ok && y0 < end_row && (next < kept || live > 0);) {
        // Rows that no quadrilateral reaches are passed over up to the next one's top.
        if (live == 0)
            y0 = std::max(y0, int64_t(std::floor(quads[next].top)));
        int64_t y1 = std::min(end_row, y0 + band);
        while (next < kept && quads[next].top < double(y1))
            active[live++] = next++;
        // Row by row: each row's spans, merged, go straight into the result.
        for (int64_t y = y0; ok && y < y1; y++) {
            int64_t n = 0;
            for (int k = 0; k < live; k++)
                if (QKRasterQuadRowSpan(quads[active[k]], y, min_x, max_x, row[n]))
                    n++;
            if (n > 0)
                ok = result.appendRow(int32_t(y), row, QKRasterMergeSpans(row, n));
        }
        // Those that end in this band are done with.
        for (int k = 0; k < live;) {
            if (quads[active[k]].bottom <= double(y1))
                active[k] = active[--live];
            else
                k++;
        }
        y0 = y1;
    }
    QKMemoryDeleteArray(row);
    QKMemoryDeleteArray(active);
    QKMemoryDeleteArray(quads);
    if (ok)
        result.give(*r_result.pixman());
    return ok;
}

bool QKRasterRegionMap(const QKRasterRegion &region, const QKRasterMatrix &matrix, QKRasterRegion &r_result) {
    const int64_t everywhere[4] = {INT64_MIN / 4, INT64_MIN / 4, INT64_MAX / 4, INT64_MAX / 4};
    return QKRasterRegionMapClipped(region, matrix, everywhere, r_result);
}

bool QKRasterRegionMapInside(const QKRasterRegion &region, const QKRasterMatrix &matrix, const QKRasterIRect &bounds,
                             QKRasterRegion &r_result) {
    const int64_t clip[4] = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    return QKRasterRegionMapClipped(region, matrix, clip, r_result);
}
