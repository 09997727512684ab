/*
 * Checks rectangle, transform and colour arithmetic against values worked out by hand, and
 * premultiplication against a floating-point formula over the full range of inputs. The tests
 * share no state and can run in any order. Float and integer rectangles carry an origin and a
 * size, while the kit's integer rectangles carry four edges, so the comparison helper is
 * overloaded for the two integer forms. A transform {a, b, c, d, tx, ty} maps x to a*x + c*y + tx
 * and y to b*x + d*y + ty.
 */
#include "graphics/gfx/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// With the default tolerance of 0 the values must be equal; the quarter turn passes a small one
// because its sine and cosine are rounded.
void ExpectRect(QKGfxRectangle r, float x, float y, float w, float h, float tolerance = 0) {
    EXPECT_NEAR(r.x, x, tolerance);
    EXPECT_NEAR(r.y, y, tolerance);
    EXPECT_NEAR(r.width, w, tolerance);
    EXPECT_NEAR(r.height, h, tolerance);
}

bool Same(QKGfxIntegerRectangle a, QKGfxIntegerRectangle b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(GfxGeometry, IntegerBoundsOfFloatRectangles) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Near edges round down and far edges up: 0.5 to 1.5 becomes 0 to 2. An input size of 0
    // empties both sizes in the first form and just its own axis in the second. From INT32_MIN to
    // INT32_MAX the true width is 2^32 - 1, so it is cut to INT32_MAX.
    struct {
        QKGfxRectangle r;
        QKGfxIntegerRectangle bounds, per_axis;
    } cases[] = {
        {{0.5f, 0.5f, 1, 1}, {0, 0, 2, 2}, {0, 0, 2, 2}},
        {{3.2f, 1, 0, 5}, {3, 1, 0, 0}, {3, 1, 0, 5}},
        {{3.2f, 1, 4, 0}, {3, 1, 0, 0}, {3, 1, 5, 0}},
        {{-0.5f, -2.25f, 1, 0.25f}, {-1, -3, 2, 1}, {-1, -3, 2, 1}},
        {{2, 3, 4, 5}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        // Beyond the integers' range the edges saturate instead of being undefined.
        {{-1e30f, 0, 2e30f, 1}, {INT32_MIN, 0, INT32_MAX, 1}, {INT32_MIN, 0, INT32_MAX, 1}},
        {{0, 0, inf, 1}, {0, 0, INT32_MAX, 1}, {0, 0, INT32_MAX, 1}},
        {{nan, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(Same(QKGfxRectangleGetIntegerBounds(c.r), c.bounds)) << c.r.x << "," << c.r.width;
        EXPECT_TRUE(Same(QKGfxRectangleGetIntegerBoundsPerAxis(c.r), c.per_axis)) << c.r.x << "," << c.r.width;
    }
}

TEST(GfxGeometry, RectangleMapping) {
    QKGfxRectangle r = {0, 0, 10, 20};
    // An axis-aligned mirror keeps its negative width.
    ExpectRect(QKGfxRectangleApplyAffineTransform(r, QKGfxAffineTransformMakeScale(-1, 1)), 0, 0, -10, 20);
    // A quarter turn answers the bounding box of the turned corners.
    ExpectRect(QKGfxRectangleApplyAffineTransform(r, QKGfxAffineTransformMakeRotation(90)), -20, 0, 20, 10, 1e-5f);
    ExpectRect(QKGfxRectangleApplyAffineTransform({1, 2, 3, 4}, {2, 0, 0, 3, 5, 7}), 7, 13, 6, 12);
    // x - y and x + y send the corners to (0, 0), (2, 2), (-2, 2) and (0, 4), whose bounding box
    // is 4 by 4.
    ExpectRect(QKGfxRectangleApplyAffineTransform({0, 0, 2, 2}, {1, 1, -1, 1, 0, 0}), -2, 0, 4, 4);
    // The integer form reads the size as unsigned: -1 is 2^32 - 1 pixels wide.
    QKGfxIntegerRectangle mapped = QKGfxIntegerRectangleApplyAffineTransform({0, 0, 4, 2}, {0.5f, 0, 0, 1, 0.25f, 0});
    EXPECT_TRUE(Same(mapped, {0, 0, 3, 2}));
    mapped = QKGfxIntegerRectangleApplyAffineTransform({0, 0, -1, 1}, QKGfxAffineTransformMakeScale(1.0f / 65536, 1));
    EXPECT_TRUE(Same(mapped, {0, 0, 65536, 1}));
}

TEST(GfxGeometry, TransformComposition) {
    QKGfxAffineTransform scale = QKGfxAffineTransformMakeScale(2, 3), move = QKGfxAffineTransformMakeTranslation(5, 7);
    // Concat(left, right) applies right first.
    QKGfxPoint p = QKGfxPointApplyAffineTransform({1, 1}, QKGfxAffineTransformConcat(scale, move));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 24);
    p = QKGfxPointApplyAffineTransform({1, 1}, QKGfxAffineTransformConcat(move, scale));
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 10);
    // The modifying forms put the new step after the transform.
    p = QKGfxPointApplyAffineTransform({1, 1}, QKGfxAffineTransformTranslate(scale, 5, 7));
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 10);
    p = QKGfxPointApplyAffineTransform({1, 1}, QKGfxAffineTransformScale(move, 2, 3));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 24);
    // The move takes (1, 0) to (6, 7), then the quarter turn sends (x, y) to (-y, x).
    p = QKGfxPointApplyAffineTransform({1, 0}, QKGfxAffineTransformRotate(move, 90));
    EXPECT_NEAR(p.x, -7, 1e-5);
    EXPECT_NEAR(p.y, 6, 1e-5);
    // A vector takes no translation, so the (5, 7) drops out and the scale alone remains.
    QKGfxPoint v = QKGfxVectorApplyAffineTransform({1, 1}, QKGfxAffineTransformConcat(move, scale));
    EXPECT_EQ(v.x, 2);
    EXPECT_EQ(v.y, 3);
    // The determinant is 2 * 3 - 1 * -1 = 7, so the inverse holds sevenths that floats can't
    // represent exactly; hence the tolerance below.
    QKGfxAffineTransform t = {2, 1, -1, 3, 4, -5};
    QKGfxAffineTransform round_trip = QKGfxAffineTransformConcat(QKGfxAffineTransformInvert(t), t);
    const float identity[6] = {1, 0, 0, 1, 0, 0}, got[6] = {round_trip.a, round_trip.b, round_trip.c,
                                                           round_trip.d, round_trip.tx, round_trip.ty};
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(got[i], identity[i], 1e-6) << i;
    EXPECT_TRUE(QKGfxAffineTransformIsIdentity(QKGfxAffineTransformMakeIdentity()));
    // The identity test has no tolerance: even a shift of -1e-30 counts.
    EXPECT_FALSE(QKGfxAffineTransformIsIdentity(QKGfxAffineTransformMakeTranslation(0, -1e-30f)));
    // The scales are 2 / 4 and 2 / 8, the offsets 10 - 0.5 and 20 - 0.5; the source's far corner
    // (5, 10) must land on the target's, (12, 22).
    QKGfxAffineTransform fit = QKGfxAffineTransformFromRectangles({1, 2, 4, 8}, {10, 20, 2, 2});
    p = QKGfxPointApplyAffineTransform({5, 10}, fit);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 22);
}

TEST(GfxGeometry, Intersections) {
    ExpectRect(QKGfxRectangleIntersect({0, 0, 10, 10}, {5, 2, 10, 3}), 5, 2, 5, 3);
    // Disjoint rectangles meet in an empty rectangle at the larger origin.
    ExpectRect(QKGfxRectangleIntersect({0, 0, 2, 2}, {5, 6, 1, 1}), 5, 6, 0, 0);
    EXPECT_TRUE(Same(QKGfxIntegerRectangleIntersect({0, 0, 2, 2}, {5, 6, 1, 1}), {5, 6, 0, 0}));
    EXPECT_TRUE(Same(QKGfxIntegerRectangleIntersect({-3, 1, 10, 10}, {0, 4, 4, 20}), {0, 4, 4, 7}));
    // Far edges past the integers' range are computed without overflow.
    EXPECT_TRUE(Same(QKGfxIntegerRectangleIntersect({INT32_MAX - 1, 0, INT32_MAX, 1}, {0, 0, INT32_MAX, 1}),
                     {INT32_MAX - 1, 0, 1, 1}));
}

TEST(GfxGeometry, ColorsPackByTruncation) {
    // 0.5 * 255 = 127.5 becomes 0x7F, where rounding would give 0x80.
    EXPECT_EQ(QKGfxColorMakeRGBA(1, 0, 0.5f, 1), 0xFFFF007Fu);
    EXPECT_EQ(QKGfxColorMakeRGBA(0.999f, 0.004f, 0.0039f, 0.5f), 0x7FFE0100u);
}

// Every (channel, alpha) pair, in each channel's place, against round(c · alpha / 255).
TEST(GfxGeometry, PremultiplicationIsExact) {
    for (uint32_t alpha = 0; alpha < 256; alpha++) {
        for (uint32_t c = 0; c < 256; c++) {
            // No product falls halfway between two integers, because 255 is odd, so the rounding
            // direction of ties can't affect the expected value.
            uint32_t expected = uint32_t(std::lround(double(c) * alpha / 255.0));
            // Green gets 255 - c, which never equals c, so a result that leaks between
            // neighbouring channels shows up.
            uint32_t pixel = alpha << 24 | c << 16 | (255 - c) << 8 | c;
            uint32_t other = uint32_t(std::lround(double(255 - c) * alpha / 255.0));
            uint32_t got = QKGfxColorPremultiply(pixel);
            ASSERT_EQ(got, alpha << 24 | expected << 16 | other << 8 | expected) << c << " " << alpha;
        }
    }
    uint32_t row[3] = {0x80FF0000u, 0xFFFFFFFFu, 0x00FFFFFFu}, out[3];
    QKGfxPremultiplyPixels(row, out, 3);
    EXPECT_EQ(out[0], 0x80800000u);
    EXPECT_EQ(out[1], 0xFFFFFFFFu);
    EXPECT_EQ(out[2], 0x00000000u);
}

bool Same(QKRasterIRect a, QKRasterIRect b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(GfxGeometry, KitIntegerRectangles) {
    EXPECT_TRUE(Same(QKGfxRectangleToKitIRect({0.5f, -0.5f, 1, 1.25f}), {0, -1, 2, 1}));
    // Both x edges lie below the range and saturate to INT32_MIN, which leaves the rectangle with
    // no width.
    EXPECT_TRUE(Same(QKGfxRectangleToKitIRect({-1e30f, 0, 1, 1e30f}), {INT32_MIN, 0, INT32_MIN, INT32_MAX}));
    EXPECT_TRUE(Same(QKGfxKitIRectUnion({0, 5, 3, 6}, {2, -1, 4, 5}), {0, -1, 4, 6}));
    EXPECT_TRUE(Same(QKGfxKitIRectOffset({0, 5, 3, 6}, -2, 3), {-2, 8, 1, 9}));
    EXPECT_TRUE(Same(QKGfxKitIRectOutset({0, 5, 3, 6}, 1, 2), {-1, 3, 4, 8}));
    // Edges saturate instead of wrapping.
    EXPECT_TRUE(Same(QKGfxKitIRectOffset({INT32_MAX - 1, 0, INT32_MAX, 1}, 5, 0), {INT32_MAX, 0, INT32_MAX, 1}));
    EXPECT_TRUE(Same(QKGfxKitIRectOutset({INT32_MIN + 1, 0, INT32_MAX - 1, 1}, 5, 0), {INT32_MIN, 0, INT32_MAX, 1}));
    EXPECT_TRUE(Same(QKGfxKitIRectToIntegerRectangle({-5, 2, 7, 3}), {-5, 2, 12, 1}));
    // The width would be 2^32 - 1, so it saturates while the left edge stays exact.
    EXPECT_TRUE(Same(QKGfxKitIRectToIntegerRectangle({INT32_MIN, 0, INT32_MAX, 0}), {INT32_MIN, 0, INT32_MAX, 0}));
}

TEST(GfxGeometry, KitMatrixRowOrder) {
    // Six different values, so a term put in the wrong place can't go unnoticed; the kit's rows
    // are {a, c, tx}, {b, d, ty} and {0, 0, 1}.
    QKGfxAffineTransform t = {2, 3, 5, 7, 11, 13};
    QKRasterMatrix m = QKGfxAffineTransformToKitMatrix(t);
    const float expected[9] = {2, 5, 11, 3, 7, 13, 0, 0, 1};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(m.values[i], expected[i]) << i;
    EXPECT_EQ(m.type, kQKRasterMatrixUnknown);
    double x = 0, y = 0;
    // The kit's own mapping must agree with the transform's: 2 + 5 + 11 = 18 and 3 + 7 + 13 = 23.
    QKRasterMatrixMapPoint(m, 1, 1, x, y);
    QKGfxPoint p = QKGfxPointApplyAffineTransform({1, 1}, t);
    EXPECT_EQ(x, p.x);
    EXPECT_EQ(y, p.y);
    QKGfxAffineTransform back = QKGfxAffineTransformFromKitMatrix(m);
    // Comparing bytes asks for the terms back bit for bit, which == would not, since it takes 0
    // and -0 as equal.
    EXPECT_EQ(memcmp(&back, &t, sizeof t), 0);
}

} // namespace
