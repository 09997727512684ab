/*
 * Wraps the graphics layer's regions for callers that use 16-bit rectangles, answering for a null
 * region before the layer is called. Rectangles pass through Widen on the way in and Narrow on the
 * way out, including those handed to an iteration callback. A rotated or skewed copy is worked out
 * here from mapped corners; other transforms go to the layer.
 */
#include "graphics/region.h"

#include <cmath>

namespace {
QKGfxIntegerRectangle Widen(const QKRectangle &r) { return {r.x, r.y, int32_t(r.width), int32_t(r.height)}; }

// Values wrap rather than clamp: an x of 40000 comes out as -25536, a width of 65536 as 0.
QKRectangle Narrow(const QKGfxIntegerRectangle &r) {
    return {int16_t(uint16_t(uint32_t(r.x) & 0xffff)), int16_t(uint16_t(uint32_t(r.y) & 0xffff)),
            uint16_t(uint32_t(r.width) & 0xffff), uint16_t(uint32_t(r.height) & 0xffff)};
}

// The bounds of every rectangle's corners mapped through the transform.
struct MappedBounds {
    const QKGfxAffineTransform *transform;
    double left, top, right, bottom;
    bool any;
};

// All four corners are mapped because rotation or skew can make any of them the extreme one.
// Returning true keeps the iteration going.
bool AddMappedCorners(void *context, const QKGfxIntegerRectangle &r) {
    MappedBounds &b = *static_cast<MappedBounds *>(context);
    const QKGfxAffineTransform &t = *b.transform;
    const double xs[2] = {double(r.x), double(r.x) + r.width};
    const double ys[2] = {double(r.y), double(r.y) + r.height};
    for (double x : xs)
        for (double y : ys) {
            double mx = t.a * x + t.c * y + t.tx, my = t.b * x + t.d * y + t.ty;
            // The first corner seeds the bounds; starting from zeros would wrongly pull the origin
            // into them.
            if (!b.any) {
                b.left = b.right = mx;
                b.top = b.bottom = my;
                b.any = true;
            } else {
                b.left = std::fmin(b.left, mx);
                b.right = std::fmax(b.right, mx);
                b.top = std::fmin(b.top, my);
                b.bottom = std::fmax(b.bottom, my);
            }
        }
    return true;
}

// A double to 32 bits, saturating (NaN to 0).
int32_t Saturate(double v) {
    // Only NaN differs from itself.
    if (!(v == v))
        return 0;
    // The limits are tested before the cast, since converting an out-of-range double to an integer
    // is undefined.
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int32_t(v);
}

struct Iteration {
    QKRegionIterateCallback callback;
    void *context;
};

bool IterateOne(void *context, const QKGfxIntegerRectangle &r) {
    Iteration &it = *static_cast<Iteration *>(context);
    return it.callback(it.context, Narrow(r));
}
} // namespace

bool QKRegionCreate(QKRegion &r_region) { return QKGfxRegionCreate(r_region); }

void QKRegionDestroy(QKRegion region) {
    if (region != nullptr)
        QKGfxRegionDestroy(region);
}

QKRectangle QKRegionGetBounds(QKRegion region) {
    if (region == nullptr)
        return {0, 0, 0, 0};
    return Narrow(QKGfxRegionGetBounds(region));
}

bool QKRegionIsEmpty(QKRegion region) { return region == nullptr || QKGfxRegionIsEmpty(region); }

bool QKRegionSetEmpty(QKRegion region) { return region != nullptr && QKGfxRegionSetEmpty(region); }

void QKRegionSetRect(QKRegion region, const QKRectangle &rect) {
    if (region != nullptr)
        QKGfxRegionSetRect(region, Widen(rect));
}

void QKRegionAddRect(QKRegion region, const QKRectangle &rect) {
    if (region != nullptr)
        QKGfxRegionAddRect(region, Widen(rect));
}

bool QKRegionAddRegion(QKRegion region, QKRegion other) {
    return region != nullptr && other != nullptr && QKGfxRegionAddRegion(region, other);
}

bool QKRegionSetToUnion(QKRegion target, QKRegion a, QKRegion b) {
    if (target == nullptr || a == nullptr)
        return false;
    // Working in a copy keeps b intact until it has been added, even when target and b are the
    // same region, and leaves target alone if the copy or the addition fails.
    QKGfxRegionRef copy = nullptr;
    if (!QKGfxRegionCopy(a, copy))
        return false;
    bool ok = (b == nullptr || QKGfxRegionAddRegion(copy, b)) && QKGfxRegionSetRegion(target, copy);
    QKGfxRegionDestroy(copy);
    return ok;
}

bool QKRegionCopyWithTransform(QKRegion region, const QKGfxAffineTransform &transform, QKRegion &r_copy) {
    if (region == nullptr)
        return false;
    if (transform.b == 0 && transform.c == 0)
        return QKGfxRegionCopyWithTransform(region, transform, r_copy);
    // A quarter turn with a = 0, b = 1, c = -1, d = 0 maps the rectangle 0, 0, 10 x 20 to -20, 0,
    // 20 x 10.
    MappedBounds bounds = {&transform, 0, 0, 0, 0, false};
    QKGfxRegionIterateRects(region, AddMappedCorners, &bounds);
    QKGfxRegionRef copy = nullptr;
    if (!QKGfxRegionCreate(copy))
        return false;
    // An empty source maps no corners, so the new region stays empty and the call still succeeds.
    if (bounds.any) {
        int32_t left = Saturate(std::floor(bounds.left)), top = Saturate(std::floor(bounds.top));
        int32_t right = Saturate(std::ceil(bounds.right)), bottom = Saturate(std::ceil(bounds.bottom));
        // The subtraction is done in doubles because edges at both 32-bit limits lie 4294967295
        // apart, which saturates to 2147483647 instead of overflowing.
        QKGfxIntegerRectangle r = {left, top, Saturate(double(right) - left), Saturate(double(bottom) - top)};
        if (!QKGfxRegionSetRect(copy, r)) {
            QKGfxRegionDestroy(copy);
            return false;
        }
    }
    r_copy = copy;
    return true;
}

void QKRegionIterateRects(QKRegion region, QKRegionIterateCallback callback, void *context) {
    if (region == nullptr || callback == nullptr)
        return;
    Iteration it = {callback, context};
    QKGfxRegionIterateRects(region, IterateOne, &it);
}
