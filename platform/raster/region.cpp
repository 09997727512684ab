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
// [xl, xr) and the rows those whose centre lies in [top, bottom). Rows are gathered a band
// at a time into rectangles that pixman unions, so memory follows the rectangles of the
// result, never the area of the mapped bounds.

namespace {

struct QKRasterQuad {
    double x[4], y[4];
    double top, bottom;
};

struct QKRasterSpanList {
    pixman_box32_t *boxes = nullptr;
    uint32_t count = 0, capacity = 0;
    ~QKRasterSpanList() { QKMemoryDeallocate(boxes); }
    bool add(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        if (count == capacity) {
            uint32_t grown = capacity == 0 ? 256 : capacity * 2;
            size_t bytes = 0;
            if (grown < capacity || __builtin_mul_overflow(size_t(grown), sizeof(pixman_box32_t), &bytes))
                return false;
            void *block = nullptr;
            if (!QKMemoryReallocate(boxes, bytes, block))
                return false;
            boxes = static_cast<pixman_box32_t *>(block);
            capacity = grown;
        }
        boxes[count++] = {x1, y1, x2, y2};
        return true;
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

// First pixel column whose centre is at or right of x, saturated.
static int64_t QKRasterFirstCentre(double x) {
    double c = std::ceil(x - 0.5);
    return int64_t(std::clamp(c, -4294967296.0, 4294967296.0));
}

bool QKRasterRegionMap(const QKRasterRegion &region, const QKRasterMatrix &matrix, QKRasterRegion &r_result) {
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
        q.top = INFINITY;
        q.bottom = -INFINITY;
        for (int k = 0; k < 4; k++) {
            QKRasterMatrixMapPoint(matrix, xs[k], ys[k], q.x[k], q.y[k]);
            q.top = std::min(q.top, q.y[k]);
            q.bottom = std::max(q.bottom, q.y[k]);
            left = std::min(left, q.x[k]);
            right = std::max(right, q.x[k]);
        }
        top = std::min(top, q.top);
        bottom = std::max(bottom, q.bottom);
    }
    // The mapped bounds rounded outward must stay inside 32-bit coordinates.
    bool fits = std::floor(left) >= INT32_MIN && std::floor(top) >= INT32_MIN && std::ceil(right) <= INT32_MAX &&
                std::ceil(bottom) <= INT32_MAX;
    if (!fits) {
        QKMemoryDeleteArray(quads);
        return false;
    }
    int64_t first_row = int64_t(std::floor(top)), end_row = int64_t(std::ceil(bottom));
    int64_t min_x = int64_t(std::floor(left)), max_x = int64_t(std::ceil(right));
    const int64_t band = 64;
    bool ok = true;
    for (int64_t y0 = first_row, y1 = 0; ok && y0 < end_row; y0 = y1) {
        y1 = std::min(end_row, y0 + band);
        QKRasterSpanList spans;
        // A band that no quadrilateral reaches is skipped up to the next one's top.
        double next_top = INFINITY;
        for (int i = 0; ok && i < count; i++) {
            const QKRasterQuad &q = quads[i];
            if (q.top >= double(y1))
                next_top = std::min(next_top, q.top);
            if (q.bottom <= double(y0) || q.top >= double(y1))
                continue;
            next_top = -INFINITY;
            int64_t from = std::max(y0, int64_t(std::floor(q.top))), to = std::min(y1, int64_t(std::ceil(q.bottom)));
            for (int64_t y = from; ok && y < to; y++) {
                double yc = double(y) + 0.5, xl = 0, xr = 0;
                if (yc < q.top || yc >= q.bottom || !QKRasterQuadCrossings(q, yc, xl, xr))
                    continue;
                int64_t a = std::max(QKRasterFirstCentre(xl), min_x), b = std::min(QKRasterFirstCentre(xr), max_x);
                if (a < b)
                    ok = spans.add(int32_t(a), int32_t(y), int32_t(b), int32_t(y + 1));
            }
        }
        if (next_top > double(y1) && next_top < INFINITY)
            y1 = std::min(end_row, int64_t(std::floor(next_top)));
        if (!ok || spans.count == 0)
            continue;
        QKRasterRegion piece;
        pixman_region32_fini(piece.pixman());
        ok = pixman_region32_init_rects(piece.pixman(), spans.boxes, int(spans.count));
        if (!ok) {
            pixman_region32_init(piece.pixman());
            break;
        }
        ok = r_result.op(piece, kQKRasterRegionUnion);
    }
    QKMemoryDeleteArray(quads);
    if (!ok)
        r_result.setEmpty();
    return ok;
}
