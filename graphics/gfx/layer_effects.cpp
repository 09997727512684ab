// The geometry and mask arithmetic of bitmap effects. Rectangles here are kit integer
// rectangles in device pixels; every float reaching an integer goes through the layer's
// saturating conversion, so NaN, infinite and huge effect values give defined rectangles.
#include "graphics/gfx/layer_effects.h"

#include <cmath>
#include <initializer_list>

QKGfxSize QKGfxLayerEffectDeviceSize(float size, QKGfxAffineTransform transform) {
    QKGfxPoint v = QKGfxVectorApplyAffineTransform({size, size}, transform);
    return {v.x == v.x ? std::fabs(v.x) : 0, v.y == v.y ? std::fabs(v.y) : 0};
}

bool QKGfxLayerEffectReachIsDrawable(QKGfxSize size) {
    return 2 * std::ceil(double(size.width)) < kQKGfxLayerEffectMaxMaskSide &&
           2 * std::ceil(double(size.height)) < kQKGfxLayerEffectMaxMaskSide;
}

QKGfxPoint QKGfxLayerEffectDeviceOffset(float x, float y, QKGfxAffineTransform transform) {
    return QKGfxVectorApplyAffineTransform({x, y}, transform);
}

namespace {

int32_t Ceil(float v) { return QKGfxFloatToInt32(std::ceil(double(v))); }
int32_t Floor(float v) { return QKGfxFloatToInt32(std::floor(double(v))); }
int32_t Negate(int32_t v) { return QKGfxFloatToInt32(-double(v)); }

// A mapped rectangle keeps a mirroring scale's sign in its size; bounds need the extent.
QKRasterIRect DeviceBounds(QKGfxRectangle r) {
    if (r.width < 0)
        r.x += r.width, r.width = -r.width;
    if (r.height < 0)
        r.y += r.height, r.height = -r.height;
    return QKGfxRectangleToKitIRect(r);
}

// Empty rectangles add nothing: an empty intersection sits at an arbitrary corner.
QKRasterIRect Join(const QKRasterIRect &a, const QKRasterIRect &b) {
    if (QKRasterIRectIsEmpty(a))
        return b;
    if (QKRasterIRectIsEmpty(b))
        return a;
    return QKGfxKitIRectUnion(a, b);
}

// An area of content whose effect reaches the clip, grown by the effect's reach and kept
// inside the shape.
QKRasterIRect Reach(const QKRasterIRect &area, QKGfxSize size, const QKRasterIRect &shape) {
    if (QKRasterIRectIsEmpty(area) || !QKGfxLayerEffectReachIsDrawable(size))
        return {0, 0, 0, 0};
    return QKRasterIRectIntersect(QKGfxKitIRectOutset(area, Ceil(size.width), Ceil(size.height)), shape);
}

QKRasterIRect MovedBack(const QKRasterIRect &r, int32_t dx, int32_t dy) {
    return QKGfxKitIRectOffset(r, Negate(dx), Negate(dy));
}

} // namespace

QKRasterIRect QKGfxLayerEffectsDeviceRect(const QKGfxLayerEffects &effects, QKGfxAffineTransform transform,
                                          QKGfxRectangle shape, QKGfxRectangle device_clip) {
    QKRasterIRect s = DeviceBounds(QKGfxRectangleApplyAffineTransform(shape, transform));
    QKRasterIRect c = DeviceBounds(device_clip);
    QKRasterIRect visible = QKRasterIRectIntersect(c, s);
    QKRasterIRect rect = visible;
    if (effects.flags & kQKGfxLayerEffectDropShadow) {
        const auto &e = effects.drop_shadow;
        QKGfxPoint o = QKGfxLayerEffectDeviceOffset(e.x_offset, e.y_offset, transform);
        QKRasterIRect area = {0, 0, 0, 0};
        for (bool up : {true, false}) {
            int32_t dx = up ? Ceil(o.x) : Floor(o.x), dy = up ? Ceil(o.y) : Floor(o.y);
            area = Join(area, MovedBack(QKRasterIRectIntersect(c, QKGfxKitIRectOffset(s, dx, dy)), dx, dy));
        }
        rect = Join(rect, Reach(area, QKGfxLayerEffectDeviceSize(e.size, transform), s));
    }
    if (effects.flags & kQKGfxLayerEffectInnerShadow) {
        const auto &e = effects.inner_shadow;
        QKGfxPoint o = QKGfxLayerEffectDeviceOffset(e.x_offset, e.y_offset, transform);
        QKRasterIRect area = Join(MovedBack(visible, Ceil(o.x), Ceil(o.y)), MovedBack(visible, Floor(o.x), Floor(o.y)));
        rect = Join(rect, Reach(area, QKGfxLayerEffectDeviceSize(e.size, transform), s));
    }
    if (effects.flags & kQKGfxLayerEffectOuterGlow)
        rect = Join(rect, Reach(visible, QKGfxLayerEffectDeviceSize(effects.outer_glow.size, transform), s));
    if (effects.flags & kQKGfxLayerEffectInnerGlow)
        rect = Join(rect, Reach(visible, QKGfxLayerEffectDeviceSize(effects.inner_glow.size, transform), s));
    return QKRasterIRectIntersect(rect, s);
}

QKRasterIRect QKGfxEffectMaskMove(const QKRasterIRect &bounds, QKGfxPoint offset) {
    return QKGfxKitIRectOffset(bounds, QKGfxFloatToInt32(offset.x), QKGfxFloatToInt32(offset.y));
}

QKGfxEffectMaskMode QKGfxEffectMaskResolveMode(QKGfxEffectMaskMode mode, const QKRasterIRect &coverage,
                                               const QKRasterIRect &blurred) {
    if (mode == kQKGfxEffectMaskKnockout && QKRasterIRectIsEmpty(QKRasterIRectIntersect(coverage, blurred)))
        return kQKGfxEffectMaskOuter;
    return mode;
}

QKRasterIRect QKGfxEffectMaskBounds(QKGfxEffectMaskMode mode, const QKRasterIRect &coverage,
                                    const QKRasterIRect &blurred) {
    switch (QKGfxEffectMaskResolveMode(mode, coverage, blurred)) {
    case kQKGfxEffectMaskCentre:
        return QKRasterIRectIntersect(coverage, blurred);
    case kQKGfxEffectMaskInner:
        return coverage;
    default:
        return blurred;
    }
}

namespace {

// One output row: [begin, end) is where both masks exist (possibly empty); m and b point at
// the row's bytes of each mask at the output's left edge (valid only where the mask exists).
struct Row {
    uint8_t *out;
    const uint8_t *m;
    const uint8_t *b;
    int32_t width, begin, end;
};

inline uint32_t Strength(uint32_t v, uint32_t k) { return (v * k) >> 8; }

void CombineRow(QKGfxEffectMaskMode mode, uint32_t k, const Row &r) {
    switch (mode) {
    case kQKGfxEffectMaskOuter:
        for (int32_t x = 0; x < r.width; x++)
            r.out[x] = uint8_t(Strength(r.b[x], k));
        break;
    case kQKGfxEffectMaskCentre:
        for (int32_t x = 0; x < r.width; x++)
            r.out[x] = uint8_t(Strength((r.b[x] * (uint32_t(r.m[x]) + 1)) >> 8, k));
        break;
    case kQKGfxEffectMaskInner:
        for (int32_t x = 0; x < r.width; x++)
            r.out[x] = uint8_t(x >= r.begin && x < r.end ? Strength(((256 - uint32_t(r.b[x])) * r.m[x]) >> 8, k)
                                                         : Strength(r.m[x], k));
        break;
    case kQKGfxEffectMaskKnockout:
        for (int32_t x = 0; x < r.width; x++)
            r.out[x] = uint8_t(x >= r.begin && x < r.end ? Strength(((256 - uint32_t(r.m[x])) * r.b[x]) >> 8, k)
                                                         : Strength(r.b[x], k));
        break;
    }
}

// The address of (x, y) of a mask; only dereferenced inside its bounds, so pointer
// arithmetic is done in integers until then.
const uint8_t *At(const QKGfxEffectMaskView &v, int32_t x, int32_t y) {
    if (v.pixels == nullptr)
        return nullptr;
    intptr_t offset = intptr_t(int64_t(y) - v.bounds.top) * intptr_t(v.row_bytes) + (int64_t(x) - v.bounds.left);
    return reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(v.pixels) + uintptr_t(offset));
}

bool Inside(const QKRasterIRect &r, int32_t y) { return y >= r.top && y < r.bottom; }

} // namespace

void QKGfxEffectMaskCombine(QKGfxEffectMaskMode mode, uint8_t alpha, const QKGfxEffectMaskView &coverage,
                            const QKGfxEffectMaskView &blurred, uint8_t *output, size_t output_row_bytes) {
    mode = QKGfxEffectMaskResolveMode(mode, coverage.bounds, blurred.bounds);
    QKRasterIRect bounds = QKGfxEffectMaskBounds(mode, coverage.bounds, blurred.bounds);
    if (QKRasterIRectIsEmpty(bounds))
        return;
    QKRasterIRect both = QKRasterIRectIntersect(coverage.bounds, blurred.bounds);
    uint32_t k = uint32_t(alpha) + 1;
    for (int32_t y = bounds.top; y < bounds.bottom; y++) {
        Row r;
        r.out = output + size_t(y - bounds.top) * output_row_bytes;
        r.width = bounds.right - bounds.left;
        r.begin = r.end = 0;
        if (!QKRasterIRectIsEmpty(both) && Inside(both, y))
            r.begin = both.left - bounds.left, r.end = both.right - bounds.left;
        r.m = Inside(coverage.bounds, y) ? At(coverage, bounds.left, y) : nullptr;
        r.b = Inside(blurred.bounds, y) ? At(blurred, bounds.left, y) : nullptr;
        // Rows of the output that only one mask reaches: inner outside B keeps m·k; knockout
        // outside M keeps b·k.
        QKGfxEffectMaskMode row_mode = mode;
        if (r.begin == r.end) {
            if (mode == kQKGfxEffectMaskInner)
                row_mode = kQKGfxEffectMaskOuter, r.b = r.m;
            else if (mode == kQKGfxEffectMaskKnockout)
                row_mode = kQKGfxEffectMaskOuter;
        }
        CombineRow(row_mode, k, r);
    }
}

void QKGfxEffectMaskScale(uint8_t *pixels, size_t row_bytes, uint32_t width, uint32_t height, uint8_t alpha) {
    uint32_t k = uint32_t(alpha) + 1;
    for (uint32_t y = 0; y < height; y++) {
        uint8_t *row = pixels + size_t(y) * row_bytes;
        for (uint32_t x = 0; x < width; x++)
            row[x] = uint8_t(Strength(row[x], k));
    }
}
