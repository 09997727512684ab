// Logical and screen coordinates at the pixel scales Windows offers: rectangles come back
// whole, points truncate, and every value that leaves 16 bits is clamped (a plain conversion
// of such a float is undefined; the sanitizer would report it).
#include "graphics/screen_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Taking const references lets a braced list stand for the expected rectangle, and the parentheses
// of the call keep the commas in that list from splitting the EXPECT_TRUE argument.
bool Same(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(ScreenScale, RectanglesAt144Dpi) {
    QKRectangle logical = {10, 10, 101, 101};
    QKRectangle screen = QKScaleLogicalToScreenRect(logical, 1.5f);
    // The width 101 × 1.5 = 151.5 floors to 151; on the way back 151 / 1.5 = 100.67 rises to 101,
    // so the lost half pixel is recovered.
    EXPECT_TRUE(Same(screen, {15, 15, 151, 151}));
    EXPECT_TRUE(Same(QKScaleScreenToLogicalRect(screen, 1.5f), logical));
    // Floor towards the screen, ceiling back: 3 × 1.5 = 4.5 → 4, 5 / 1.5 = 3.33 → 4.
    EXPECT_TRUE(Same(QKScaleLogicalToScreenRect({-3, 3, 3, 0}, 1.5f), {-5, 4, 4, 0}));
    // Ceiling moves a negative value toward zero, -5 / 1.5 = -3.33 → -3, and keeps a height of one
    // pixel from vanishing, 1 / 1.5 = 0.67 → 1.
    EXPECT_TRUE(Same(QKScaleScreenToLogicalRect({-5, 5, 5, 1}, 1.5f), {-3, 4, 4, 1}));
}

// With a scale of at least 1 the floor loses less than one screen pixel, hence less than one
// logical unit, and the ceiling restores it: 3 × 1.25 = 3.75 → 3, then 3 / 1.25 = 2.4 → 3. Below 1
// several logical values would share a screen value and could not all come back.
TEST(ScreenScale, RectanglesComeBackWhole) {
    for (float scale : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f}) {
        for (int v = -2000; v <= 2000; v++) {
            // The screen form of v stays inside 16 bits at every scale here.
            QKRectangle logical = {int16_t(v), int16_t(-v), uint16_t(v + 2000), uint16_t(2000 - v)};
            QKRectangle back = QKScaleScreenToLogicalRect(QKScaleLogicalToScreenRect(logical, scale), scale);
            // ASSERT ends the test at the first mismatch, so one rounding error does not print
            // thousands of failures.
            ASSERT_TRUE(Same(back, logical)) << "scale " << scale << " value " << v;
        }
    }
}

TEST(ScreenScale, ScaleOneIsTheIdentity) {
    for (int v : {-32768, -1, 0, 1, 32767}) {
        // -1 - v maps the 16-bit range onto itself, -32768 to 32767 and back, where -v would
        // overflow for -32768.
        QKPoint p = {int16_t(v), int16_t(-1 - v)};
        QKPoint screen = QKScaleLogicalToScreenPoint(p, 1.0f), back = QKScaleScreenToLogicalPoint(p, 1.0f);
        EXPECT_EQ(screen.x, p.x);
        EXPECT_EQ(screen.y, p.y);
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
        // The unsigned casts wrap, so -1 gives a width of 65535 and a height of 0, and -32768
        // gives 32768, beyond the signed range.
        QKRectangle r = {int16_t(v), int16_t(v), uint16_t(v), uint16_t(65535 - uint16_t(v))};
        EXPECT_TRUE(Same(QKScaleLogicalToScreenRect(r, 1.0f), r));
        EXPECT_TRUE(Same(QKScaleScreenToLogicalRect(r, 1.0f), r));
    }
}

TEST(ScreenScale, PointsTruncateTowardZero) {
    struct Case {
        float scale;
        int16_t x, y;
        // The negative rows tell truncation from the floor used for rectangles: -101 × 1.5 =
        // -151.5 gives -151 here, not -152.
        int16_t screen_x, screen_y; // x × scale, truncated
        int16_t logical_x, logical_y; // x / scale, truncated
    } cases[] = {
        {1.25f, 3, -3, 3, -3, 2, -2},   // 3.75 / -3.75; 2.4 / -2.4
        {1.5f, 101, -101, 151, -151, 67, -67},
        {2.0f, 7, -7, 14, -14, 3, -3},
        {1.5f, 0, 1, 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        QKPoint screen = QKScaleLogicalToScreenPoint({c.x, c.y}, c.scale);
        QKPoint logical = QKScaleScreenToLogicalPoint({c.x, c.y}, c.scale);
        EXPECT_EQ(screen.x, c.screen_x) << c.scale;
        EXPECT_EQ(screen.y, c.screen_y) << c.scale;
        EXPECT_EQ(logical.x, c.logical_x) << c.scale;
        EXPECT_EQ(logical.y, c.logical_y) << c.scale;
    }
}

TEST(ScreenScale, ValuesOutside16BitsClamp) {
    QKRectangle big = QKScaleLogicalToScreenRect({30000, -30000, 60000, 40000}, 2.0f);
    // Position and size clamp separately, each to its own type: 60000 → 32767 for x, 120000 →
    // 65535 for the width.
    EXPECT_TRUE(Same(big, {32767, -32768, 65535, 65535}));
    QKPoint far = QKScaleLogicalToScreenPoint({-20000, 20000}, 2.0f);
    EXPECT_EQ(far.x, -32768);
    EXPECT_EQ(far.y, 32767);
    // A scale of 0 (a device context that reports no resolution) divides to infinities and
    // 0 / 0 to not a number.
    QKRectangle back = QKScaleScreenToLogicalRect({5, -5, 0, 7}, 0.0f);
    // In order: 5 / 0 is +infinity, -5 / 0 is -infinity, 0 / 0 is not a number and becomes 0, and
    // 7 / 0 takes the unsigned maximum.
    EXPECT_TRUE(Same(back, {32767, -32768, 0, 65535}));
    QKPoint origin = QKScaleScreenToLogicalPoint({0, 0}, 0.0f);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
        float value;
        int16_t trunc16, floor16, ceil16;
        // Clamping follows rounding: 32767.5 rounds up to 32768, which fits here but is cut to
        // 32767 in ceil16.
        uint16_t trunc_u16, floor_u16, ceil_u16;
    } cases[] = {
        {-0.5f, 0, -1, 0, 0, 0, 0},
        {1.5f, 1, 1, 2, 1, 1, 2},
        {32767.5f, 32767, 32767, 32767, 32767, 32767, 32768},
        {-32768.5f, -32768, -32768, -32768, 0, 0, 0},
        {65535.5f, 32767, 32767, 32767, 65535, 65535, 65535},
        {1e30f, 32767, 32767, 32767, 65535, 65535, 65535},
        {-inf, -32768, -32768, -32768, 0, 0, 0},
        {nan, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QKScaleTruncateToInt16(c.value), c.trunc16) << c.value;
        EXPECT_EQ(QKScaleFloorToInt16(c.value), c.floor16) << c.value;
        EXPECT_EQ(QKScaleCeilToInt16(c.value), c.ceil16) << c.value;
        EXPECT_EQ(QKScaleTruncateToUInt16(c.value), c.trunc_u16) << c.value;
        EXPECT_EQ(QKScaleFloorToUInt16(c.value), c.floor_u16) << c.value;
        EXPECT_EQ(QKScaleCeilToUInt16(c.value), c.ceil_u16) << c.value;
    }
}

} // namespace
