// The mask blur's failures, its allocations, the spread's degenerate ellipses and the
// requests whose answer follows from the definition alone. The bytes of ordinary requests
// are compared with the numpy model (model/blur_model.py).
#include "graphics/gfx/blur.h"
#include "foundation/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rows of '#' (255) and '.' (0) to bytes.
std::vector<uint8_t> Picture(const std::vector<std::string> &rows) {
    std::vector<uint8_t> bytes;
    for (const std::string &row : rows)
        for (char c : row)
            bytes.push_back(c == '#' ? 255 : 0);
    return bytes;
}

std::vector<std::string> Rows(const uint8_t *bytes, uint32_t width, uint32_t height) {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < height; y++) {
        std::string row;
        for (uint32_t x = 0; x < width; x++) {
            uint8_t v = bytes[size_t(y) * width + x];
            row += v == 255 ? '#' : v == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Blurred {
    bool ok;
    QKRasterMask mask;
};

Blurred Blur(QKRasterMask source, float xs, float ys, float xp, float yp) {
    QKRasterMask out = {reinterpret_cast<uint8_t *>(&source), {9, 9, 9, 9}, 9};
    QKGfxBlurRequest request = {&source, xs, ys, xp, yp, &out};
    bool ok = QKGfxBlurMaskWithSpread(request);
    return {ok, out};
}

TEST(GfxBlur, RequestsThatCannotMakeBoundsFailWithoutImage) {
    uint8_t pixel = 255;
    struct Case {
        const char *name;
        QKRasterIRect bounds;
        float xs, ys, xp, yp;
    } cases[] = {
        {"infinite size", {0, 0, 1, 1}, kInf, 2, 0, 0},
        {"negative infinite size", {0, 0, 1, 1}, 2, -kInf, 0.5f, 0},
        {"blur radius past 32 bits", {0, 0, 1, 1}, 3e9f, 1, 0, 0},
        {"size 1e30", {0, 0, 1, 1}, 1, 1e30f, 0, 0.5f},
        {"grown right edge past 32 bits", {INT32_MAX - 5, 0, INT32_MAX - 4, 1}, 8, 0, 0, 0},
        {"grown top edge below 32 bits", {0, INT32_MIN + 2, 1, INT32_MIN + 3}, 0, 3, 0, 1},
        {"inverted bounds", {4, 0, 3, 1}, 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool with_image : {true, false}) {
            Blurred b = Blur({with_image ? &pixel : nullptr, c.bounds, 1}, c.xs, c.ys, c.xp, c.yp);
            EXPECT_FALSE(b.ok);
            EXPECT_EQ(b.mask.image, nullptr);
        }
    }
}

TEST(GfxBlur, RowBytesShorterThanTheWidthFail) {
    uint8_t bytes[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    Blurred b = Blur({bytes, {0, 0, 4, 2}, 3}, 1, 1, 0, 0);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.mask.image, nullptr);
}

// Each of the three buffers (two work buffers, the spread's distances) failing in turn
// fails the request with no image and nothing leaked (the host build checks leaks).
TEST(GfxBlur, EachAllocationFailureFailsTheRequest) {
    std::vector<uint8_t> source(6 * 5, 0);
    source[2 * 6 + 3] = 255;
    for (uint32_t n = 1; n <= 4; n++) {
        SCOPED_TRACE(n);
        QKMemoryArmFailure(n, false);
        Blurred b = Blur({source.data(), {0, 0, 6, 5}, 6}, 4, 4, 0.5f, 0.5f);
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        EXPECT_EQ(b.ok, !fired);
        EXPECT_EQ(b.mask.image != nullptr, b.ok);
        if (n <= 3) {
            EXPECT_TRUE(fired) << "the request makes three allocations";
        }
        QKRasterMaskRelease(b.mask);
    }
}

// 80001 x 80001 bytes do not fit a 32-bit size: there no allocation may be tried. On a
// 64-bit host the product fits and the (failing) allocation is the one that answers.
TEST(GfxBlur, BufferSizesThatOverflowFailLikeAnAllocation) {
    uint8_t pixel = 255;
    QKMemoryArmFailure(1, true);
    Blurred b = Blur({&pixel, {0, 0, 1, 1}, 1}, 40000, 40000, 0, 0);
    bool fired = QKMemoryFailureFired();
    QKMemoryArmFailure(0, false);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.mask.image, nullptr);
    EXPECT_EQ(fired, sizeof(size_t) > 4);
}

TEST(GfxBlur, BoundsGrowBySolidPlusBlurRadius) {
    struct Case {
        float xs, ys, xp, yp;
        int32_t grow_x, grow_y;
    } cases[] = {
        {4, 4, 0.5f, 0.5f, 4, 4},    // solid 2, blur 2
        {300, 300, 1, 1, 300, 300},  // solid stops at 254, 46 blurred
        {2.5f, 0.25f, 0, 0, 3, 1},   // fractional reach rounds up
        {-3.5f, -1, 0.5f, 0, 4, 1},  // negative sizes by their magnitude
        {3, 3, 2, kNaN, 3, 3},       // spreads clamp into 0..1
        {0, 0, 0, 0, 0, 0},
    };
    uint8_t bytes[3 * 2] = {0, 255, 0, 0, 0, 7};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.xs << " " << c.ys << " " << c.xp << " " << c.yp);
        for (bool with_image : {false, true}) {
            Blurred b = Blur({with_image ? bytes : nullptr, {-5, 10, -2, 12}, 3}, c.xs, c.ys, c.xp, c.yp);
            ASSERT_TRUE(b.ok);
            EXPECT_EQ(b.mask.bounds.left, -5 - c.grow_x);
            EXPECT_EQ(b.mask.bounds.right, -2 + c.grow_x);
            EXPECT_EQ(b.mask.bounds.top, 10 - c.grow_y);
            EXPECT_EQ(b.mask.bounds.bottom, 12 + c.grow_y);
            EXPECT_EQ(b.mask.rowBytes, uint32_t(3 + 2 * c.grow_x));
            EXPECT_EQ(b.mask.image != nullptr, with_image);
            QKRasterMaskRelease(b.mask);
        }
    }
}

// Zero size copies the source (its padding dropped); so do radius-0 passes of either kind.
TEST(GfxBlur, ZeroReachCopies) {
    const uint32_t w = 5, h = 3, row_bytes = 8;
    std::vector<uint8_t> source(row_bytes * h, 0xEE);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            source[y * row_bytes + x] = uint8_t(x * 50 + y * 13 + 1);
    Blurred b = Blur({source.data(), {2, 3, 2 + int32_t(w), 3 + int32_t(h)}, row_bytes}, 0, 0, 0, 0);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.mask.rowBytes, w);
    for (uint32_t y = 0; y < h; y++)
        EXPECT_EQ(std::memcmp(b.mask.image + y * w, source.data() + y * row_bytes, w), 0) << "row " << y;
    QKRasterMaskRelease(b.mask);

    for (uint8_t weight : {0, 1, 127, 200, 255}) {
        std::vector<uint8_t> out(w * h, 0xA5);
        ASSERT_EQ(QKGfxBoxBlurInterpolatedPass(weight, 0, source.data(), row_bytes, out.data(), w, h, false), w);
        for (uint32_t y = 0; y < h; y++)
            EXPECT_EQ(std::memcmp(out.data() + y * w, source.data() + y * row_bytes, w), 0)
                << "weight " << int(weight) << " row " << y;
    }
}

// A half-pixel blur of a solid block leaves its inside solid (the passes of radius 0 that
// such a reach makes must not scale the coverage down).
TEST(GfxBlur, FractionalReachKeepsTheInsideSolid) {
    const int32_t n = 12;
    std::vector<uint8_t> source(n * n, 255);
    for (float size : {0.5f, 1.5f, 1.25f, 2.5f}) {
        SCOPED_TRACE(size);
        Blurred b = Blur({source.data(), {0, 0, n, n}, uint32_t(n)}, size, size, 0, 0);
        ASSERT_TRUE(b.ok);
        int32_t w = b.mask.bounds.right - b.mask.bounds.left;
        int32_t centre = w / 2;
        EXPECT_GE(b.mask.image[centre * w + centre], 240); // each pass may lose 1 to rounding
        QKRasterMaskRelease(b.mask);
    }
}

TEST(GfxMaskSpread, EllipsesAndTheirDegenerateLimits) {
    struct Case {
        uint32_t sx, sy;
        std::vector<std::string> source, expected;
    } cases[] = {
        {3, 1, {"#"}, {".......", ".#####.", "......."}},
        {2, 2, {"#"}, {".....", ".###.", ".###.", ".###.", "....."}},
        {3, 2, {"#"}, {".......", ".#####.", ".#####.", ".#####.", "......."}},
        {4, 4, {"#"},
         {".........", "..#####..", ".#######.", ".#######.", ".#######.", ".#######.", ".#######.", "..#####..",
          "........."}},
        // No horizontal reach: the pixel's column within |v| < sy.
        {0, 3, {"#"}, {".", "#", "#", "#", "#", "#", "."}},
        {0, 1, {"#.", ".#"}, {"..", "#.", ".#", ".."}},
        {0, 2, {"#..#", "...."}, {"....", "#..#", "#..#", "#..#", "....", "...."}},
        // No vertical reach: the pixel's row at a distance below sx.
        {3, 0, {"#"}, {".#####."}},
        {2, 0, {".#...", "....#"}, {"..###....", ".....###."}},
        {0, 0, {"#..", ".#."}, {"#..", ".#."}},
        // Two pixels three apart: the pixel between them is within reach of both.
        {2, 1, {"#..#"}, {"........", ".######.", "........"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " " << c.source[0]);
        uint32_t w = uint32_t(c.source[0].size()), h = uint32_t(c.source.size());
        std::vector<uint8_t> source = Picture(c.source);
        std::vector<uint8_t> out((w + 2 * c.sx) * (h + 2 * c.sy), 0xA5);
        uint32_t ow = 0, oh = 0;
        ASSERT_TRUE(QKGfxMaskSpread(source.data(), w, out.data(), c.sx, c.sy, w, h, ow, oh));
        ASSERT_EQ(ow, w + 2 * c.sx);
        ASSERT_EQ(oh, h + 2 * c.sy);
        EXPECT_EQ(Rows(out.data(), ow, oh), c.expected);
    }
}

// Through the blur a spread of 0 on one axis keeps the covered pixels: a 45-degree turn
// maps a size (s, s) to (0, s x sqrt 2).
TEST(GfxMaskSpread, BlurWithOneSolidRadiusZeroKeepsCoverage) {
    uint8_t pixel = 255;
    for (float xs : {0.0f, 5.0f}) {
        Blurred b = Blur({&pixel, {0, 0, 1, 1}, 1}, xs, 5 - xs, 1, 1);
        ASSERT_TRUE(b.ok);
        uint32_t w = b.mask.rowBytes;
        uint32_t h = uint32_t(b.mask.bounds.bottom - b.mask.bounds.top);
        EXPECT_EQ(w * h, 11u);
        std::vector<uint8_t> expected(11, 255);
        expected.front() = expected.back() = 0;
        EXPECT_EQ(std::vector<uint8_t>(b.mask.image, b.mask.image + w * h), expected) << "x size " << xs;
        QKRasterMaskRelease(b.mask);
    }
}

TEST(GfxMaskSpread, RefusesRadiiPastTheTablesAndOverflowingSizes) {
    uint8_t pixel = 255, out[4] = {1, 2, 3, 4};
    uint32_t w = 7, h = 7;
    struct Case {
        uint32_t sx, sy, width, height;
    } cases[] = {{255, 1, 1, 1}, {1, 300, 1, 1}, {2, 0, UINT32_MAX - 1, 1}, {0, 2, 1, UINT32_MAX - 2}};
    for (const Case &c : cases) {
        EXPECT_FALSE(QKGfxMaskSpread(&pixel, c.width, out, c.sx, c.sy, c.width, c.height, w, h));
        EXPECT_EQ(w, 7u);
        EXPECT_EQ(out[0], 1);
    }
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKGfxMaskSpread(&pixel, 1, out, 1, 1, 1, 1, w, h));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(out[0], 1);
}

TEST(GfxBoxBlurPass, OutputWidthsThatOverflowWriteNothing) {
    uint8_t source = 255, out[2] = {1, 2};
    EXPECT_EQ(QKGfxBoxBlurPass(1, 0, &source, 1, out, UINT32_MAX - 1, 1, false), 0u);
    EXPECT_EQ(QKGfxBoxBlurPass(0, 3, &source, 1, out, UINT32_MAX - 5, 1, true), 0u);
    EXPECT_EQ(QKGfxBoxBlurInterpolatedPass(100, 1, &source, 1, out, UINT32_MAX - 1, 1, false), 0u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
}

// Unequal radii: the zero samples lead or trail, the window is the same.
TEST(GfxBoxBlurPass, UnequalRadiiShiftTheSameWindow) {
    const uint8_t source[4] = {200, 10, 0, 90};
    uint8_t centred[4 + 6], leading[4 + 8], trailing[4 + 8];
    ASSERT_EQ(QKGfxBoxBlurPass(3, 3, source, 4, centred, 4, 1, false), 10u);
    // d = 4 either way; a window of 5 needs radii that sum to 4.
    uint8_t window[4 + 4];
    ASSERT_EQ(QKGfxBoxBlurPass(2, 2, source, 4, window, 4, 1, false), 8u);
    ASSERT_EQ(QKGfxBoxBlurPass(4, 0, source, 4, leading, 4, 1, false), 12u);
    ASSERT_EQ(QKGfxBoxBlurPass(0, 4, source, 4, trailing, 4, 1, false), 12u);
    EXPECT_EQ(std::vector<uint8_t>(leading, leading + 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(std::vector<uint8_t>(leading + 4, leading + 12), std::vector<uint8_t>(window, window + 8));
    EXPECT_EQ(std::vector<uint8_t>(trailing, trailing + 8), std::vector<uint8_t>(window, window + 8));
    EXPECT_EQ(std::vector<uint8_t>(trailing + 8, trailing + 12), std::vector<uint8_t>(4, 0));
    // The mean of a window of 5 in 24-bit fixed point: sum x floor(2^24 / 5) >> 24.
    // Output i holds source samples i - 4 .. i.
    EXPECT_EQ(window[0], uint8_t((200u * ((1u << 24) / 5)) >> 24));
    EXPECT_EQ(window[4], uint8_t(((200u + 10 + 0 + 90) * ((1u << 24) / 5)) >> 24));
    EXPECT_EQ(window[5], uint8_t(((10u + 0 + 90) * ((1u << 24) / 5)) >> 24));
    EXPECT_EQ(window[7], uint8_t((90u * ((1u << 24) / 5)) >> 24));
}

} // namespace
