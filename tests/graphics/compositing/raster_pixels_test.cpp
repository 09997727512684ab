// The raster work of window shapes and the GDI helpers: masks placed anywhere (also partly
// or wholly outside), clearing clipped rectangles, alpha recovered from drawings over black
// and white, the composite over white, the transparency scan and the single-pixel helpers.
#include "graphics/compositing/raster_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A raster that owns its pixels, with optional padding words at the end of each row to catch
// writes past the width.
struct Raster32 {
    Raster32(uint32_t w, uint32_t h, uint32_t fill, uint32_t pad_words = 0)
        : width(w), height(h), stride_words(w + pad_words), words(size_t(stride_words) * h, fill) {}
    // The result points into the words of this object, so it is valid only while they live and are
    // not resized. The stride is in bytes and includes the padding.
    QKGfxRaster raster() {
        return {kQKGfxRasterFormatOpaque, width, height, stride_words * 4, words.data()};
    }
    uint32_t at(uint32_t x, uint32_t y) const { return words[size_t(y) * stride_words + x]; }
    // The order of declaration matters: the size of the words is computed from stride_words, which
    // therefore has to be initialised before them.
    uint32_t width, height, stride_words;
    std::vector<uint32_t> words;
};

TEST(RasterPixels, MaskByteOnOpaqueWhite) {
    Raster32 pixels(1, 1, 0xFFFFFFFFu);
    std::vector<uint8_t> m = {128};
    QKGfxRaster raster = pixels.raster();
    QKGfxRaster mask = {kQKGfxRasterFormatAlpha, 1, 1, 1, m.data()};
    ASSERT_TRUE(QKRasterApplyMask(raster, mask, 0, 0));
    // 255 × 128 / 255 = 128 in every component, alpha included.
    EXPECT_EQ(pixels.at(0, 0), 0x80808080u);
    // The raster is changed through the reference: with alpha below 255 its pixels are no longer
    // opaque, so the format has to follow.
    EXPECT_EQ(raster.format, kQKGfxRasterFormatPremultiplied);
}

TEST(RasterPixels, MaskPlacedAndClipped) {
    // A 3 × 2 mask at every origin around a 4 × 3 raster with padded rows: inside, the mask
    // byte scales the pixel (one rounding rule); outside, 0; the padding is never written.
    const uint8_t bytes[2][4] = {{0, 255, 51, 9}, {200, 1, 128, 9}}; // stride 4, width 3
    // The ranges go one step beyond the last overlap: at row origin -2 or 3 and column origin -3
    // or 4 the mask is already wholly outside.
    for (int oy = -3; oy <= 4; oy++)
        for (int ox = -4; ox <= 5; ox++) {
            Raster32 pixels(4, 3, 0xFF336699u, 2);
            // The two padding words of each row get a marker value that no masked pixel can
            // produce by chance of this colour.
            for (uint32_t y = 0; y < 3; y++)
                pixels.words[y * pixels.stride_words + 4] = pixels.words[y * pixels.stride_words + 5] = 0xABCDEF01u;
            QKGfxRaster raster = pixels.raster();
            QKGfxRaster mask = {kQKGfxRasterFormatAlpha, 3, 2, 4, const_cast<uint8_t *>(&bytes[0][0])};
            ASSERT_TRUE(QKRasterApplyMask(raster, mask, ox, oy));
            for (int y = 0; y < 3; y++) {
                for (int x = 0; x < 4; x++) {
                    // The raster pixel in mask coordinates; a negative value or one past 3 × 2
                    // lies outside the mask. The fourth byte of each mask row is padding and must
                    // not be used.
                    int mx = x - ox, my = y - oy;
                    uint32_t expected = 0;
                    if (mx >= 0 && mx < 3 && my >= 0 && my < 2) {
                        uint32_t a = bytes[my][mx];
                        // For the mask byte 51 the pixel 0xFF336699 becomes 0x330A141F: 0x33 × 51
                        // / 255 = 10.2 gives 0x0A, 0x66 gives 20.4 and 0x14, 0x99 gives 30.6 and
                        // 0x1F.
                        expected = a << 24 | QKDiv255(0x33 * a) << 16 | QKDiv255(0x66 * a) << 8 | QKDiv255(0x99 * a);
                    }
                    ASSERT_EQ(pixels.at(x, y), expected) << "origin " << ox << "," << oy << " pixel " << x << "," << y;
                }
                ASSERT_EQ(pixels.at(4, y), 0xABCDEF01u);
                ASSERT_EQ(pixels.at(5, y), 0xABCDEF01u);
            }
        }
}

// Each refused call has one thing wrong: a 32-bit raster as the mask, mask rows of 1 byte for 2
// pixels, destination rows of 4 bytes where 8 are needed, or an 8-bit destination.
TEST(RasterPixels, MaskRefusesWrongRasters) {
    Raster32 pixels(2, 2, 0xFFFFFFFFu);
    std::vector<uint8_t> m(4, 7);
    QKGfxRaster mask = {kQKGfxRasterFormatAlpha, 2, 2, 2, m.data()};
    QKGfxRaster not_a_mask = {kQKGfxRasterFormatOpaque, 2, 2, 8, pixels.words.data()};
    QKGfxRaster short_rows = {kQKGfxRasterFormatAlpha, 2, 2, 1, m.data()};
    QKGfxRaster raster = pixels.raster();
    QKGfxRaster narrow = raster;
    narrow.stride = 4;
    QKGfxRaster eight_bit = {kQKGfxRasterFormatAlpha, 2, 2, 2, m.data()};
    EXPECT_FALSE(QKRasterApplyMask(raster, not_a_mask, 0, 0));
    EXPECT_FALSE(QKRasterApplyMask(raster, short_rows, 0, 0));
    EXPECT_FALSE(QKRasterApplyMask(narrow, mask, 0, 0));
    EXPECT_FALSE(QKRasterApplyMask(eight_bit, mask, 0, 0));
    // A refusal has to come before the first write, so both the pixels and the format are as they
    // were.
    for (uint32_t w : pixels.words)
        EXPECT_EQ(w, 0xFFFFFFFFu);
    EXPECT_EQ(raster.format, kQKGfxRasterFormatOpaque);
}

TEST(RasterPixels, ClearRectClips) {
    // The expected part is half-open, and all zeros stand for nothing cleared. An origin of -5
    // with width 7 ends at column 2. Empty and negative sizes clear nothing. INT32_MAX + INT32_MAX
    // would wrap to -2 in 32 bits, so the far edge needs a wider sum.
    struct Case {
        QKGfxIntegerRectangle rect;
        int left, top, right, bottom; // the cleared part
    } cases[] = {
        {{1, 1, 2, 1}, 1, 1, 3, 2},
        {{-5, -5, 7, 6}, 0, 0, 2, 1},
        {{3, 2, 100, 100}, 3, 2, 4, 3},
        {{4, 0, 1, 3}, 0, 0, 0, 0},
        {{0, 0, 0, 3}, 0, 0, 0, 0},
        {{1, 1, -2, 2}, 0, 0, 0, 0},
        {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, 0, 0, 0, 0},
        // Far edges beyond 32 bits.
        {{-10, -10, INT32_MAX, INT32_MAX}, 0, 0, 4, 3},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Raster32 pixels(4, 3, 0xFF123456u, 1);
        QKRasterClearRect(pixels.raster(), c.rect);
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 4; x++) {
                bool cleared = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                ASSERT_EQ(pixels.at(x, y), cleared ? 0u : 0xFF123456u)
                    << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height << " at " << x << ","
                    << y;
            }
            // The padding word after the fourth column keeps the fill even where the rectangle
            // reaches far past the right edge.
            ASSERT_EQ(pixels.at(4, y), 0xFF123456u);
        }
    }
}

TEST(RasterPixels, AlphaFromTwoBackgrounds) {
    // Alpha is 255 minus the difference between the two backgrounds, taken from red: 255 - (128 -
    // 0) = 127 in the first case, where green and blue do not differ at all. The colour over black
    // is already premultiplied and is kept. The transparency flag means some alpha below 255, the
    // alpha flag some alpha strictly between 0 and 255.
    struct Case {
        uint32_t over_black, over_white, result;
        bool transparency, alpha;
    } cases[] = {
        // Red 0 over black, 128 over white: alpha 127 and both flags.
        {0xFF000000u, 0xFF800000u, 0x7F000000u, true, true},
        // Untouched: the backgrounds themselves.
        {0xFF000000u, 0xFFFFFFFFu, 0x00000000u, true, false},
        // Drawn opaque: the same red over both.
        {0xFF40A0C0u, 0xFF40A0C0u, 0xFF40A0C0u, false, false},
        // Half-covered white: 128 over black, 255 over white.
        {0xFF808080u, 0xFFFFFFFFu, 0x80808080u, true, true},
    };
    for (const Case &c : cases) {
        uint32_t out = 0;
        bool transparency = false, alpha = false;
        QKPixelsRecoverAlpha(&c.over_black, &c.over_white, &out, 1, transparency, alpha);
        EXPECT_EQ(out, c.result) << std::hex << c.over_black << " " << c.over_white;
        EXPECT_EQ(transparency, c.transparency) << std::hex << c.over_black;
        EXPECT_EQ(alpha, c.alpha) << std::hex << c.over_black;
    }
    // Flags gather over the run and are never cleared; the output may be the first input.
    std::vector<uint32_t> black = {0xFF112233u, 0xFF000000u}, white = {0xFF112233u, 0xFFFFFFFFu};
    // Alpha starts true although neither pixel is partly covered, which shows that the call leaves
    // a set flag alone; transparency is set by the second pixel.
    bool transparency = false, alpha = true;
    QKPixelsRecoverAlpha(black.data(), white.data(), black.data(), 2, transparency, alpha);
    EXPECT_EQ(black, (std::vector<uint32_t>{0xFF112233u, 0u}));
    EXPECT_TRUE(transparency);
    EXPECT_TRUE(alpha);
}

TEST(RasterPixels, CompositeOverWhite) {
    // Every premultiplied pixel: alpha 0 white, 255 kept, others each channel + 255 - alpha.
    for (uint32_t a = 0; a < 256; a++)
        for (uint32_t c : {0u, a / 3, a / 2, a}) {
            // No colour component exceeds alpha, so the word is validly premultiplied and adding
            // 255 - alpha cannot carry out of a byte.
            uint32_t p = a << 24 | c << 16 | (a - c) << 8 | (c & 1);
            uint32_t out = p;
            QKPixelsCompositeOverWhite(&out, 1);
            // With alpha 128 and c = 42 the components 42, 86 and 0 each gain 127, giving
            // 0xFFA9D57F.
            uint32_t expected = a == 0 ? 0xFFFFFFFFu
                                : a == 255
                                    ? p
                                    : 0xFF000000u | (c + 255 - a) << 16 | (a - c + 255 - a) << 8 | ((c & 1) + 255 - a);
            ASSERT_EQ(out, expected) << std::hex << p;
        }
}

TEST(RasterPixels, TransparencyScan) {
    // Only the alpha byte counts: 0x00FFFFFF is fully transparent despite its colour, and sets the
    // first flag but not the second.
    struct Case {
        std::vector<uint32_t> pixels;
        bool transparency, alpha;
    } cases[] = {
        {{0xFF000000u, 0xFFFFFFFFu}, false, false},
        {{0xFF000000u, 0x00FFFFFFu}, true, false},
        {{0x00000000u, 0x80FFFFFFu}, true, true},
        {{0xFE000000u}, true, true},
    };
    for (const Case &c : cases) {
        // Both flags start true, so the scan has to write false itself; it does not gather over
        // calls as QKPixelsRecoverAlpha does.
        bool transparency = true, alpha = true;
        QKPixelsScanTransparency(c.pixels.data(), uint32_t(c.pixels.size()), 1, uint32_t(c.pixels.size()) * 4,
                                 transparency, alpha);
        EXPECT_EQ(transparency, c.transparency);
        EXPECT_EQ(alpha, c.alpha);
    }
    // Row padding is not part of the bitmap.
    std::vector<uint32_t> padded = {0xFFFFFFFFu, 0x80000000u, 0xFF000000u, 0x00000000u};
    bool transparency = true, alpha = true;
    // One pixel a row with a stride of 8 bytes: words 0 and 2 are the bitmap. The padding words 1
    // and 3 have alpha 0x80 and 0, which would set both flags if they were read.
    QKPixelsScanTransparency(padded.data(), 1, 2, 8, transparency, alpha);
    EXPECT_FALSE(transparency);
    EXPECT_FALSE(alpha);
}

TEST(RasterPixels, SinglePixelHelpers) {
    EXPECT_EQ(QKPixelPremultiply(0x80FFFFFFu), 0x80808080u);
    EXPECT_EQ(QKPixelPremultiply(0x00FFFFFFu), 0u);
    EXPECT_EQ(QKPixelPremultiply(0xFF123456u), 0xFF123456u);
    EXPECT_EQ(QKPixelPremultiply(0x33FF0080u), 0x3333001Au); // 0x80 × 0x33 / 255 = 25.6
    // Only the alpha byte is replaced; the colour is not premultiplied by the new alpha.
    EXPECT_EQ(QKPixelSetAlpha(0x12345678u, 0xAB), 0xAB345678u);
    // The column goes in the low half and the row in the high half. The column -1 must be cut to
    // 0xFFFF first, or its sign bits would overwrite the row.
    EXPECT_EQ(QKPixelPackPoint(-1, 2), 0x0002FFFFu);
    EXPECT_EQ(QKPixelPackPoint(300, -32768), 0x8000012Cu);
}

} // namespace
