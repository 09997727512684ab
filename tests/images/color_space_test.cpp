// Colour-space arithmetic against the numpy model made at build time (matrices of known and
// random chromaticities, inverses and products of random matrices), and the fixed-point
// forms a calibrated space hands the system.
#include "images/color_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "color_space_model.inc"

namespace {

// Within a few float steps of the model's double result.
void ExpectNear(const float *actual, const float *expected, int count, const char *what) {
    // The allowance is an absolute part plus a relative one: an expected 0.5 may be off by 3e-6,
    // while an expected 0 still has 2e-6 to spare, where a purely relative bound would demand
    // equality.
    for (int i = 0; i < count; i++)
        EXPECT_NEAR(actual[i], expected[i], 2e-6 + 2e-6 * std::fabs(expected[i])) << what << " element " << i;
}

TEST(ColorSpace, RGBToXYZMatrixAgainstTheModel) {
    for (const ModelSpace &space : kModelSpaces) {
        SCOPED_TRACE(space.name);
        const float *c = space.chromaticities;
        QKColorVector white = {0, 0, 0};
        QKColorMatrix matrix;
        ASSERT_TRUE(QKColorRGBToXYZMatrix({c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, {c[6], c[7]}, white, matrix));
        // Passing the address of x reads the vector as three floats in a row, so x, y and z must
        // stay adjacent and in this order.
        ExpectNear(&white.x, space.white, 3, "white");
        ExpectNear(matrix.m, space.matrix, 9, "matrix");
        // RGB white maps to the white point: each row sums to the white's component.
        QKColorVector one = {1, 1, 1};
        // The product replaces the vector passed in, so one holds XYZ from here on.
        QKColorMatrixApply(matrix, one);
        ExpectNear(&one.x, space.white, 3, "white from RGB 1, 1, 1");
    }
}

TEST(ColorSpace, SRGBMiddleRowSumsToOne) {
    QKColorVector white;
    QKColorMatrix m;
    ASSERT_TRUE(QKColorRGBToXYZMatrix({0.3127f, 0.3290f}, {0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, white, m));
    // Elements 3 to 5 are the middle row, since the matrix is stored row by row. That row yields
    // Y, and for RGB 1, 1, 1 it has to give the white's Y of 1.
    EXPECT_NEAR(m.m[3] + m.m[4] + m.m[5], 1.0, 1e-5);
    EXPECT_FLOAT_EQ(white.y, 1.0f);
}

TEST(ColorSpace, SingularPrimariesAndWhiteGiveNoMatrix) {
    struct Case {
        const char *name;
        QKColorChromaticity white, red, green, blue;
    } cases[] = {
        // On the line x + y = 0.75, every product exact in floats.
        {"collinear", {0.3127f, 0.3290f}, {0.5f, 0.25f}, {0.25f, 0.5f}, {0.375f, 0.375f}},
        {"two equal primaries", {0.3127f, 0.3290f}, {0.64f, 0.33f}, {0.64f, 0.33f}, {0.15f, 0.06f}},
        {"white y 0", {0.3127f, 0.0f}, {0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}},
    };
    // Collinear or equal primaries span no triangle, so their matrix has no inverse. A white with
    // y 0 cannot be scaled to Y = 1, because that takes x / y.
    for (const Case &c : cases) {
        // The 7s are a marker: a refused call must leave the caller's white as it was.
        QKColorVector white = {7, 7, 7};
        QKColorMatrix m;
        QKColorMatrixSet(m, 1, 2, 3, 4, 5, 6, 7, 8, 9);
        EXPECT_FALSE(QKColorRGBToXYZMatrix(c.white, c.red, c.green, c.blue, white, m)) << c.name;
        EXPECT_EQ(white.x, 7.0f) << c.name;
    }
}

TEST(ColorSpace, InvertAndApplyAgainstTheModel) {
    for (const ModelMatrix &model : kModelMatrices) {
        QKColorMatrix m, inverse;
        const float *v = model.matrix;
        // The setter takes its arguments column by column while the array is stored row by row, so
        // the first three arguments are v[0], v[3] and v[6], the first column.
        QKColorMatrixSet(m, v[0], v[3], v[6], v[1], v[4], v[7], v[2], v[5], v[8]);
        ExpectNear(m.m, model.matrix, 9, "set column by column");
        ASSERT_TRUE(QKColorMatrixInvert(m, inverse));
        // The bound is wider than in ExpectNear because inverting a matrix magnifies the rounding
        // of its float elements.
        for (int i = 0; i < 9; i++)
            EXPECT_NEAR(inverse.m[i], model.inverse[i], 1e-4 * (1 + std::fabs(model.inverse[i]))) << i;
        QKColorVector vector = {model.vector[0], model.vector[1], model.vector[2]};
        QKColorMatrixApply(m, vector);
        ExpectNear(&vector.x, model.product, 3, "product");
    }
    QKColorMatrix singular, copy, untouched;
    // The second column (2, 4, 6) is twice the first (1, 2, 3), so the determinant is 0, and with
    // small whole numbers it comes out exactly.
    QKColorMatrixSet(singular, 1, 2, 3, 2, 4, 6, 0, 1, 5);
    QKColorMatrixSet(untouched, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    copy = untouched;
    EXPECT_FALSE(QKColorMatrixInvert(singular, copy));
    // A failed inversion must not touch its output, not even partly, so the bytes are compared.
    EXPECT_EQ(0, memcmp(&copy, &untouched, sizeof copy));
    QKColorMatrixCopy(singular, copy);
    EXPECT_EQ(0, memcmp(&copy, &singular, sizeof copy));
}

TEST(ColorSpace, VectorsAndChromaticities) {
    // z is what remains to 1: 1 - 0.25 - 0.5 = 0.25. Y stays 0.5 here and is not scaled to 1. The
    // numbers are exact in binary, which allows comparing for equality.
    QKColorVector v = QKColorXYZFromChromaticity({0.25f, 0.5f});
    EXPECT_EQ(v.x, 0.25f);
    EXPECT_EQ(v.y, 0.5f);
    EXPECT_EQ(v.z, 0.25f);
    QKColorVectorScale(v, 4.0f);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 1.0f);
}

TEST(ColorSpace, GammaHeldTo16Bits) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double gamma;
        uint32_t fixed;
    } cases[] = {
        {0.45455, 0x23300},          // trunc(563.19) << 8
        {1.0, 0x10000},              // linear
        {1.0 / 2.2, 563u << 8},
        {256.0 / 65535.0, 0xFFFF00}, // the smallest gamma that fits
        {0.001, 0xFFFF00},           // 256000 held to 65535
        {0.0, 0xFFFF00},
        {512.0, 0x100},              // 0.5 held to 1
        {inf, 0x100},
        {-0.45, 0x100},
        {std::nan(""), 0x100},
    };
    // The result is 256 / gamma truncated, held to 1 to 65535, then shifted left by 8. For 0.45455
    // that is 563, or 0x233, giving 0x23300, about 2.199 in 16.16. Zero goes to the upper limit,
    // but negative values and NaN go to the lower one.
    for (const Case &c : cases)
        EXPECT_EQ(QKColorGammaFixed(c.gamma), c.fixed) << c.gamma;
}

TEST(ColorSpace, FixedPoint2Dot30) {
    struct Case {
        float value;
        bool fits;
        int32_t fixed;
    } cases[] = {
        {1.0f, true, 1 << 30},   {0.5f, true, 1 << 29}, {-1.0f, true, -(1 << 30)},
        {-2.0f, true, INT32_MIN}, {1.9999999f, true, 2147483520}, {2.0f, false, 0},
        {-2.0000002f, false, 0}, {1e30f, false, 0}, {std::nanf(""), false, 0},
        {3e-9f, true, 3}, {-1e-9f, true, -1}, // 3.22 and -1.07 truncated towards 0
    };
    for (const Case &c : cases) {
        // The range is -2 up to but not including 2, as the value times 2^30 must fit a signed
        // 32-bit integer. The largest float below 2 gives 2^31 - 128 = 2147483520. A value that
        // does not fit leaves 12345 in place.
        int32_t fixed = 12345;
        EXPECT_EQ(QKColorToFixed2Dot30(c.value, fixed), c.fits) << c.value;
        EXPECT_EQ(fixed, c.fits ? c.fixed : 12345) << c.value;
    }
}

TEST(ColorSpace, CalibratedSpaceFromInfo) {
    QKColorSpaceInfo info = {};
    info.type = kQKColorSpaceTypeCalibrated;
    info.calibrated = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.45455};
    QKColorCalibratedSpace space;
    ASSERT_TRUE(QKColorCalibratedSpaceFromInfo(info, space));
    EXPECT_EQ(space.gamma, 0x23300u);
    const ModelSpace &srgb = kModelSpaces[0];
    // Each end point is one column of the matrix, so element row of a column is compared with row
    // * 3 + column of the model. The first model space has to be the sRGB one for this.
    const int32_t *columns[3] = {space.red, space.green, space.blue};
    for (int column = 0; column < 3; column++)
        for (int row = 0; row < 3; row++)
            EXPECT_NEAR(columns[column][row] / 1073741824.0, srgb.matrix[row * 3 + column], 1e-5)
                << column << "," << row;

    // Collinear primaries: no matrix.
    info.calibrated = {0.3127, 0.3290, 0.5, 0.25, 0.25, 0.5, 0.375, 0.375, 0.45455};
    EXPECT_FALSE(QKColorCalibratedSpaceFromInfo(info, space));

    // Nearly collinear primaries: the matrix exists but its end points do not fit 2.30.
    info.calibrated = {0.3127, 0.3290, 0.5, 0.25, 0.25, 0.5, 0.375, 0.3750001, 0.45455};
    // Near 0.375 floats are about 3e-8 apart, so the offset of 1e-7 survives the conversion and
    // the primaries do not fall back onto one line.
    EXPECT_FALSE(QKColorCalibratedSpaceFromInfo(info, space));
}

} // namespace
