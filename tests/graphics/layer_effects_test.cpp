// The device rectangle a layer with effects captures, and the effect sizes behind it.
#include "graphics/gfx/layer_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks which device pixels a layer must capture so that its content, shadows and glows come out
// right inside a clip. One builder gives every effect the same size and both shadows the same
// offset, and the flags alone decide which of them count. A table runs shapes, clips and
// transforms through the rectangle computation, including mirrored, rotated, huge, infinite and
// NaN input. The last test checks the mapping of sizes and offsets from user to device space by
// itself.
QKGfxLayerEffects Effects(uint8_t flags, float size, float x_offset, float y_offset) {
    QKGfxLayerEffects e = {};
    e.flags = flags;
    e.drop_shadow.size = e.inner_shadow.size = e.outer_glow.size = e.inner_glow.size = size;
    e.drop_shadow.x_offset = e.inner_shadow.x_offset = x_offset;
    e.drop_shadow.y_offset = e.inner_shadow.y_offset = y_offset;
    return e;
}

// Two empty rectangles count as equal whatever their coordinates, because an empty result may
// carry any edges. Only non-empty ones are compared edge by edge.
bool Same(const QKRasterIRect &a, const QKRasterIRect &b) {
    if (QKRasterIRectIsEmpty(a) || QKRasterIRectIsEmpty(b))
        return QKRasterIRectIsEmpty(a) && QKRasterIRectIsEmpty(b);
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const QKGfxAffineTransform kIdentity = {1, 0, 0, 1, 0, 0};
const QKGfxAffineTransform kMirror = {-1, 0, 0, 1, 40, 0}; // x → 40 − x
// Maps (x, y) to about (0.707 × (x − y), 0.707 × (x + y)), so (10, 0) lands on (7.07, 7.07).
const QKGfxAffineTransform kRotate45 = {0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 0, 0};
const QKGfxRectangle kSquare = {10, 10, 10, 10};
const QKRasterIRect kEmpty = {0, 0, 0, 0};

// Expected values follow one pattern: take the clip, add the area each active effect reads to
// paint into that clip, and keep what lies inside the shape. A shadow reads at the clip moved back
// by its offset. With offset 5 and a clip starting at 22, it reads from 17, and the shape ends at
// 20, which leaves 17 to 20. A size of 2 widens the read area to start at 15.
const struct {
    const char *name;
    uint8_t flags;
    float size, x_offset, y_offset;
    QKGfxAffineTransform transform;
    // Given as x, y, width and height, so the clip {22, 22, 40, 40} spans 22 to 62.
    QKGfxRectangle shape, clip;
    // Given as left, top, right and bottom edges, unlike the shape and clip above.
    QKRasterIRect expected;
} kRects[] = {
    {"no effects: the visible shape", 0, 9, 9, 9, kIdentity, {-5, -5, 20, 20}, {0, 0, 40, 40}, {0, 0, 15, 15}},
    {"fractional shape and clip round outward", 0, 0, 0, 0, kIdentity, {10.5f, 10.2f, 5, 5}, {0, 0, 14.1f, 40},
     {10, 10, 15, 16}},
    {"a drop shadow reaching a clip the shape misses", kQKGfxLayerEffectDropShadow, 0, 5, 5, kIdentity, kSquare,
     {22, 22, 40, 40}, {17, 17, 20, 20}},
    {"the drop shadow's size grows what it needs, inside the shape", kQKGfxLayerEffectDropShadow, 2, 5, 5,
     kIdentity, kSquare, {22, 22, 40, 40}, {15, 15, 20, 20}},
    {"a fractional offset takes both roundings", kQKGfxLayerEffectDropShadow, 0, 2.5f, -1.5f, kIdentity, kSquare,
     {22, 0, 40, 40}, {19, 10, 20, 20}},
    {"without the drop shadow that clip shows nothing", kQKGfxLayerEffectOuterGlow, 1, 5, 5, kIdentity, kSquare,
     {22, 22, 40, 40}, kEmpty},
    {"an inner shadow reads content against its offset", kQKGfxLayerEffectInnerShadow, 0, -4, 0, kIdentity, kSquare,
     {0, 0, 15, 40}, {10, 10, 19, 20}},
    {"an outer glow reaches by its size", kQKGfxLayerEffectOuterGlow, 3, 0, 0, kIdentity, kSquare, {0, 0, 15, 40},
     {10, 10, 18, 20}},
    {"an inner glow reaches by its size", kQKGfxLayerEffectInnerGlow, 2.2f, 0, 0, kIdentity, kSquare,
     {0, 13, 40, 40}, {10, 10, 20, 20}},
    // Mirrored: the shape is {20, 10, 30, 20} in device pixels and the glow's mapped size
    // (−3, 3) still reaches 3 pixels.
    {"a mirroring transform keeps the glow's reach", kQKGfxLayerEffectOuterGlow, 3, 0, 0, kMirror, kSquare,
     {0, 0, 25, 40}, {20, 10, 28, 20}},
    {"a mirroring transform mirrors the shadow's offset", kQKGfxLayerEffectDropShadow, 0, 5, 0, kMirror, kSquare,
     {0, 0, 18, 40}, {20, 10, 23, 20}},
    // Rotated: the square {0, 0, 10, 10} covers {-8, 0, 8, 15}; the size (4, 4) maps to
    // (0, 5.66), so the glow reaches 6 rows down and no column sideways.
    {"a rotation maps the size as a vector", kQKGfxLayerEffectOuterGlow, 4, 0, 0, kRotate45, {0, 0, 10, 10},
     {-100, -100, 200, 103}, {-8, 0, 8, 9}},
    {"a size reaching most of the kit's limit captures the shape", kQKGfxLayerEffectInnerGlow, 16383, 0, 0,
     kIdentity, kSquare, {0, 0, 11, 11}, {10, 10, 20, 20}},
    {"a size past the kit's limit is never drawn and captures nothing", kQKGfxLayerEffectInnerGlow, 16384, 0, 0,
     kIdentity, kSquare, {0, 0, 11, 11}, {10, 10, 11, 11}},
    {"a huge size captures nothing either", kQKGfxLayerEffectInnerGlow, 1e30f, 0, 0, kIdentity, kSquare,
     {0, 0, 11, 11}, {10, 10, 11, 11}},
    // inf × 0 in the mapping makes the size NaN.
    {"an infinite size reaches nothing", kQKGfxLayerEffectInnerGlow, kInf, 0, 0, kIdentity, kSquare,
     {0, 0, 11, 11}, {10, 10, 11, 11}},
    {"a NaN size reaches nothing", kQKGfxLayerEffectOuterGlow, kNaN, 0, 0, kIdentity, kSquare, {0, 0, 15, 40},
     {10, 10, 15, 20}},
    {"a huge offset saturates and finds no clip", kQKGfxLayerEffectDropShadow, 1, 1e30f, -1e30f, kIdentity, kSquare,
     {0, 0, 15, 40}, {10, 10, 15, 20}},
    {"a NaN offset moves nothing", kQKGfxLayerEffectDropShadow | kQKGfxLayerEffectInnerShadow, 0, kNaN, kNaN,
     kIdentity, kSquare, {0, 0, 15, 40}, {10, 10, 15, 20}},
    {"an empty clip shows nothing", 0x1F, 5, 3, 3, kIdentity, kSquare, {5, 5, 0, 0}, kEmpty},
    {"a NaN shape shows nothing", 0x1F, 5, 3, 3, kIdentity, {kNaN, 0, 10, 10}, {0, 0, 40, 40}, kEmpty},
};

TEST(GfxLayerEffects, DeviceRectangleCapturesWhatCanReachTheClip) {
    for (const auto &c : kRects) {
        SCOPED_TRACE(c.name);
        QKRasterIRect r = QKGfxLayerEffectsDeviceRect(Effects(c.flags, c.size, c.x_offset, c.y_offset), c.transform,
                                                      c.shape, c.clip);
        EXPECT_TRUE(Same(r, c.expected)) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
    }
}

TEST(GfxLayerEffects, DeviceSizesAreMagnitudesAndOffsetsKeepTheirSign) {
    // A size is mapped as the vector (4, 4) and then made positive, while an offset keeps its
    // sign. Under the scale (1, −2) the size becomes (4, 8) and the offset (3, −2) becomes (3, 4).
    // The second case translates by 7 and expects no trace of it, since these are distances and
    // not points. The last swaps the axes, so the offset becomes (−2, 3).
    const struct {
        QKGfxAffineTransform transform;
        float size_x, size_y, offset_x, offset_y;
    } cases[] = {
        {kIdentity, 4, 4, 3, -2},
        {{-1, 0, 0, 1, 7, 7}, 4, 4, -3, -2},
        {{1, 0, 0, -2, 0, 0}, 4, 8, 3, 4},
        {{0, 1, 1, 0, 0, 0}, 4, 4, -2, 3},
    };
    for (const auto &c : cases) {
        QKGfxSize s = QKGfxLayerEffectDeviceSize(4, c.transform);
        QKGfxPoint o = QKGfxLayerEffectDeviceOffset(3, -2, c.transform);
        EXPECT_EQ(s.width, c.size_x);
        EXPECT_EQ(s.height, c.size_y);
        EXPECT_EQ(o.x, c.offset_x);
        EXPECT_EQ(o.y, c.offset_y);
    }
    // Turned by 45 degrees, (4, 4) points straight down: the width cancels to 0 and the height is
    // 0.707 × 8 = 5.66. The matrix entries are rounded floats, hence the tolerance.
    QKGfxSize rotated = QKGfxLayerEffectDeviceSize(4, kRotate45);
    EXPECT_NEAR(rotated.width, 0, 1e-5);
    EXPECT_NEAR(rotated.height, 4 * std::sqrt(2.0), 1e-5);
}

} // namespace
