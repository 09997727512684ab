// The packed-pixel operations: lane arithmetic against per-component division by 255.
#include "graphics/compositing/pixel_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Component 0 is the low byte (blue) and component 3 the high byte (alpha), so index 0 of
// 0x80402010 is 0x10.
uint32_t Component(uint32_t p, uint32_t i) { return (p >> (8 * i)) & 0xff; }

TEST(PixelOps, Div255) {
    const struct {
        uint32_t x, expected;
    } cases[] = {{0, 0}, {127, 0}, {128, 1}, {382, 1}, {383, 2}, {65025, 255}, {32512, 127}, {32640, 128}};
    for (const auto &c : cases)
        EXPECT_EQ(QKDiv255(c.x), c.expected) << c.x;
    // A half never occurs, because 255 is odd, so rounding to the nearest has a single answer over
    // the whole range of a product of two bytes, 0 to 255 × 255 = 65025.
    for (uint32_t x = 0; x <= 65025; x++)
        ASSERT_EQ(QKDiv255(x), uint32_t(std::floor(x / 255.0 + 0.5))) << x;
}

// Two components a lane: each equals the division of its own product, with no carry across.
TEST(PixelOps, LanesMatchComponents) {
    std::mt19937 random(1);
    for (int n = 0; n < 20000; n++) {
        uint32_t p = random(), q = random(), a = random() & 0xff, b = random() & 0xff;
        // The weights may add up to 255 at most. Then p × a + q × b stays within 65025 and fits
        // its 16-bit lane; two weights of 255 could reach 130050 and carry into the next
        // component.
        if (a + b > 255)
            b = 255 - a;
        uint32_t scale = QKPixelScale(p, a), mul = QKPixelMul(p, q), mix = QKPixelMix(p, q, a, b),
                 sat = QKPixelAddSaturate(p, q);
        for (uint32_t i = 0; i < 4; i++) {
            uint32_t pc = Component(p, i), qc = Component(q, i);
            ASSERT_EQ(Component(scale, i), QKDiv255(pc * a));
            ASSERT_EQ(Component(mul, i), QKDiv255(pc * qc));
            ASSERT_EQ(Component(mix, i), QKDiv255(pc * a + qc * b));
            ASSERT_EQ(Component(sat, i), std::min(pc + qc, 255u));
        }
        // Compared as whole words, since the addition is plain: a component sum above 255 carries
        // into its neighbour on both sides alike.
        ASSERT_EQ(QKPixelScaleAdd(p, a, q), scale + q);
    }
}

TEST(PixelOps, WorkedValues) {
    // 0x80 + 0x90 = 0x110: the saturating form stops at 0xff, the plain one carries into the next
    // byte.
    EXPECT_EQ(QKPixelAddSaturate(0x00000080, 0x00000090), 0x000000ffu);
    EXPECT_EQ(QKPixelAdd(0x00000080, 0x00000090), 0x00000110u);
    EXPECT_EQ(QKPixelScale(0x80402010, 255), 0x80402010u);
    EXPECT_EQ(QKPixelScale(0x80402010, 0), 0u);
    // 0x40 × 255 / 0x80 = 127.5 is cut to 0x7f, and the alpha byte of the result is 0.
    EXPECT_EQ(QKPixelUnpremultiply(0x80404040, 0x80), 0x007f7f7fu);
    EXPECT_EQ(QKPixelLanesLow(0x11223344), 0x00220044u);
    EXPECT_EQ(QKPixelLanesHigh(0x11223344), 0x00110033u);
    EXPECT_EQ(QKPixelMulLanesLow(0x00020003, 0x00050007), 0x000a0015u);
    EXPECT_EQ(QKPixelMulLanesHigh(0xff00ff00, 0xff00ff00), 0xfe01fe01u);
    EXPECT_EQ(QKPixelPackDiv255(0xfe01fe01, 0), 0x00ff00ffu);
    EXPECT_EQ(QKPixelInverseAlpha(0x40000000), 0xbfu);
    // A zero divisor gives 0 instead of a division fault; other quotients are truncated, 7000 / 3
    // to 2333.
    EXPECT_EQ(QKWordMulDiv(1000, 7, 0), 0);
    EXPECT_EQ(QKWordMulDiv(1000, 7, 3), 2333);
    EXPECT_EQ(QKByteMulDivWord(200, 1000, 0), 0);
    EXPECT_EQ(QKByteMulDivWord(200, 1000, 7), 28571);
    EXPECT_EQ(QKWordDiv255(65025), 255);
}

TEST(PixelOps, SqrtWord) {
    const struct {
        uint32_t x, expected;
    } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {1023, 31}, {1024, 32}, {65025, 254}};
    // 65025 is 255 squared, yet 254 is expected: from 1024 upwards the root comes from scaled
    // table entries and may fall one short.
    for (const auto &c : cases)
        EXPECT_EQ(QKSqrtWord(c.x), c.expected) << c.x;
    // The table is 2048 × √i to the nearest integer; below 1024 the word root is exact.
    for (uint32_t i = 0; i < 1024; i++) {
        ASSERT_EQ(QKSqrtTable[i], uint32_t(std::floor(2048.0 * std::sqrt(double(i)) + 0.5))) << i;
        ASSERT_EQ(QKSqrtWord(i), uint32_t(std::floor(std::sqrt(double(i))))) << i;
    }
    static_assert(QKSqrtTable[4] == 4096, "the table is made at compile time");
}

TEST(PixelOps, OpaqueSource) {
    uint32_t d[3] = {0xff000000, 0x80402010, 0x11111111};
    const uint32_t s[3] = {0x00808080, 0x12ffffff, 0x00000000};
    uint32_t kept[3] = {d[0], d[1], d[2]};
    // Strides are in bytes, 12 for three words. Opacity 0 must leave the destination as it was.
    QKBitmapCompositeOpaqueSource(d, 12, s, 12, 3, 1, 0);
    EXPECT_EQ(d[1], kept[1]);
    // A width of 2 leaves the third word outside the rectangle, which the check of d[2] relies on.
    QKBitmapCompositeOpaqueSource(d, 12, s, 12, 2, 1, 128);
    // div255(0x80 × 128) + div255(0 × 127) = 0x40; alpha div255(255 × 128) + div255(255 × 127)
    EXPECT_EQ(d[0], 0xff404040u);
    // red: div255(255 × 128) + div255(0x40 × 127) = 0x80 + 0x20; alpha 0x80 + 0x40
    EXPECT_EQ(d[1], 0xc0a09088u);
    EXPECT_EQ(d[2], kept[2]);
    // At 255 the source colour replaces the destination and alpha becomes 255, whatever the
    // source's alpha byte holds (0 in the first and third words).
    QKBitmapCompositeOpaqueSource(d, 12, s, 12, 3, 1, 255);
    EXPECT_EQ(d[0], 0xff808080u);
    EXPECT_EQ(d[2], 0xff000000u);
}

} // namespace
