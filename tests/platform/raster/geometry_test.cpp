/*
 * Checks the matrix and rectangle arithmetic on small numbers that can be worked by hand. Matrices
 * are set in row order, classified, combined, inverted and converted to cairo's form, and mapped
 * points show whether the steps agree. Rectangles are rounded outwards to integers and
 * intersected, including values that no integer can hold.
 */
#include "platform/raster/geometry.h"

#include <cairo.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(RasterMatrix, RowOrderReachesCairoAsTheSameMapping) {
    QKRasterMatrix m;
    QKRasterMatrixSetAffine(m, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(m.type, kQKRasterMatrixUnknown);
    cairo_matrix_t c;
    ASSERT_TRUE(QKRasterMatrixToCairo(m, c));
    EXPECT_EQ(c.xx, 1);
    EXPECT_EQ(c.xy, 2);
    EXPECT_EQ(c.x0, 3);
    EXPECT_EQ(c.yx, 4);
    EXPECT_EQ(c.yy, 5);
    EXPECT_EQ(c.y0, 6);
    // The point (7, -2) maps to x = 7 - 4 + 3 = 6 and y = 28 - 10 + 6 = 24. cairo transforms its
    // arguments in place, so it gets its own copies of the input.
    double kx = 0, ky = 0, cx = 7, cy = -2;
    QKRasterMatrixMapPoint(m, 7, -2, kx, ky);
    cairo_matrix_transform_point(&c, &cx, &cy);
    EXPECT_EQ(kx, 7 - 4 + 3);
    EXPECT_EQ(ky, 28 - 10 + 6);
    EXPECT_EQ(kx, cx);
    EXPECT_EQ(ky, cy);
}

// Setting the values leaves the type unknown; asking for it computes the bits and stores them in
// the matrix. The bits accumulate: a skew also reports scale, and perspective reports all four.
TEST(RasterMatrix, TypeIsComputedOnDemand) {
    struct Case {
        float v[9];
        uint8_t type;
    } cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, kQKRasterMatrixIdentity},
        {{1, 0, 5, 0, 1, -1, 0, 0, 1}, kQKRasterMatrixTranslate},
        {{2, 0, 0, 0, -1, 0, 0, 0, 1}, kQKRasterMatrixScale},
        {{1, 0.5f, 0, 0, 1, 0, 0, 0, 1}, kQKRasterMatrixAffine | kQKRasterMatrixScale},
        {{1, 0, 0, 0, 1, 0, 0.1f, 0, 1},
         kQKRasterMatrixPerspective | kQKRasterMatrixAffine | kQKRasterMatrixScale | kQKRasterMatrixTranslate},
    };
    for (const Case &c : cases) {
        QKRasterMatrix m;
        QKRasterMatrixSetAll(m, c.v);
        EXPECT_EQ(m.type, kQKRasterMatrixUnknown);
        EXPECT_EQ(QKRasterMatrixGetType(m), c.type);
        EXPECT_EQ(m.type, c.type);
    }
    // cairo's matrix has six coefficients and no perspective row, so this one cannot be converted.
    // A NaN coefficient is refused too.
    QKRasterMatrix p;
    QKRasterMatrixSetAll(p, cases[4].v);
    cairo_matrix_t cm;
    EXPECT_FALSE(QKRasterMatrixToCairo(p, cm));
    QKRasterMatrix n;
    QKRasterMatrixSetAffine(n, NAN, 0, 0, 0, 1, 0);
    EXPECT_FALSE(QKRasterMatrixToCairo(n, cm));
}

// The point (1, 1) is first scaled to (2, 3), then moved to (12, 23). The other order would give
// (22, 63), so swapped arguments cannot pass.
TEST(RasterMatrix, ConcatAppliesTheRightFirstAndInvertUndoes) {
    QKRasterMatrix scale, translate, both, inverse;
    QKRasterMatrixSetAffine(scale, 2, 0, 0, 0, 3, 0);
    QKRasterMatrixSetAffine(translate, 1, 0, 10, 0, 1, 20);
    QKRasterMatrixConcat(translate, scale, both);
    double x = 0, y = 0;
    QKRasterMatrixMapPoint(both, 1, 1, x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 23);
    ASSERT_TRUE(QKRasterMatrixInvert(both, inverse));
    QKRasterMatrixMapPoint(inverse, 12, 23, x, y);
    EXPECT_NEAR(x, 1, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0 and no inverse
    // exists.
    QKRasterMatrix singular;
    QKRasterMatrixSetAffine(singular, 1, 2, 0, 2, 4, 0);
    EXPECT_FALSE(QKRasterMatrixInvert(singular, inverse));
}

TEST(RasterGeometry, RoundOutSaturatesAndIntersectEmpties) {
    // Left and top round down, right and bottom round up. Below, values beyond the integer range
    // stop at its ends and NaN becomes 0.
    QKRasterIRect r = QKRasterRectRoundOut({0.5f, -0.5f, 1.0f, 2.01f});
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.right, 1);
    EXPECT_EQ(r.bottom, 3);
    r = QKRasterRectRoundOut({-1e30f, NAN, 1e30f, INFINITY});
    EXPECT_EQ(r.left, INT32_MIN);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, INT32_MAX);
    EXPECT_EQ(r.bottom, INT32_MAX);
    // Disjoint inputs are checked only through the emptiness test, so no particular edges are
    // relied on for an empty result.
    QKRasterIRect i = QKRasterIRectIntersect({0, 0, 5, 5}, {7, 1, 9, 3});
    EXPECT_TRUE(QKRasterIRectIsEmpty(i));
    i = QKRasterIRectIntersect({0, 0, 5, 5}, {3, -1, 9, 3});
    EXPECT_EQ(i.left, 3);
    EXPECT_EQ(i.top, 0);
    EXPECT_EQ(i.right, 5);
    EXPECT_EQ(i.bottom, 3);
}

} // namespace
