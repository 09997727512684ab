// Engine bitmaps: premultiplication both ways over every (channel, alpha) pair against the
// formulas, rectangle copies and clears against hand-worked tables, the transparency flags,
// palette conversion and expansion round trips, frame lists through graphics-layer images and
// back, and every creating operation with each of its allocations failing in turn.
#include "images/image_bitmap.h"

#include "foundation/foundation.h"
#include "graphics/gfx/geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "bitmap_test_support.h"

namespace {

// A bitmap whose 256 x 256 pixels hold every (channel, alpha) pair: channel x, alpha y, in
// red and blue, with green the channel's complement so that the lanes differ.
QKImageBitmap *AllPairs() {
    // Rows are alphas and columns are channels, so the pair (c, a) is read back at x = c, y = a.
    // Channel 0x10 with alpha 0x80 is 0x8010EF10. Many pixels have a channel above their alpha,
    // which proper premultiplied data never has; those exercise the saturation on the way back.
    std::vector<uint32_t> pixels;
    for (uint32_t a = 0; a < 256; a++)
        for (uint32_t c = 0; c < 256; c++)
            pixels.push_back(a << 24 | c << 16 | (255 - c) << 8 | c);
    return MakeBitmap(256, 256, pixels);
}

uint32_t Channel(uint32_t pixel, uint32_t shift) { return (pixel >> shift) & 0xff; }

// Converts AllPairs() in place and checks each pixel's channels against want(channel, alpha);
// alpha is kept.
void ExpectEveryPair(void (*convert)(QKImageBitmap *), uint32_t (*want)(uint32_t channel, uint32_t alpha)) {
    QKImageBitmap *bitmap = AllPairs();
    // QKImageBitmapPremultiply leaves a bitmap without the transparency flag alone, so these
    // checks need MakeBitmap to deliver it flagged.
    convert(bitmap);
    for (uint32_t a = 0; a < 256; a++)
        for (uint32_t c = 0; c < 256; c++) {
            uint32_t p = QKImageBitmapGetPixel(bitmap, int32_t(c), int32_t(a));
            ASSERT_EQ(Channel(p, 24), a) << c << " " << a;
            ASSERT_EQ(Channel(p, 16), want(c, a)) << c << " " << a;
            // Green was stored as 255 - c, so a conversion that mixed up the lanes would fail
            // here.
            ASSERT_EQ(Channel(p, 8), want(255 - c, a)) << c << " " << a;
            ASSERT_EQ(Channel(p, 0), want(c, a)) << c << " " << a;
        }
    QKImageBitmapDestroy(bitmap);
}

// The expected value rounds in integers by adding half the divisor, with both sides doubled
// because 255 is odd. Channel 1 at alpha 128 gives (256 + 255) / 510 = 1, while at alpha 127 it
// gives 509 / 510 = 0.
TEST(ImageBitmapPremultiply, EveryChannelAndAlphaRoundsExactly) {
    // round(c * a / 255); c * a / 255 is never exactly half way.
    ExpectEveryPair(QKImageBitmapPremultiply, [](uint32_t c, uint32_t a) { return (2 * c * a + 255) / 510; });
}

TEST(ImageBitmapPremultiply, EveryChannelAndAlphaUnpremultipliesTruncatingAndSaturating) {
    // Alpha 0 is handled first since it would divide by zero. Channel 1 at alpha 2 is 127.5 and
    // truncates to 127. Channel 200 at alpha 100 would be 510 and is held at 255, so that it
    // cannot spill into the neighbouring channel.
    ExpectEveryPair(QKImageBitmapUnpremultiply, [](uint32_t c, uint32_t a) {
        return a == 0 ? 0u : a == 255 ? c : std::min(c * 255 / a, 255u);
    });
}

// For the first case, 255 * 128 / 255 is 128, or 0x80, and 128 * 255 / 128 brings 255 back. At
// alpha 1 a full channel shrinks to 1 and still returns as 255. The colour under alpha 0 is lost
// for good.
TEST(ImageBitmapPremultiply, PixelsOfNoteBothWays) {
    struct Case {
        uint32_t straight, premultiplied, back;
    } cases[] = {
        {0x80ff0000u, 0x80800000u, 0x80ff0000u}, // alpha 128, red 255
        {0x00123456u, 0x00000000u, 0x00000000u}, // alpha 0 gives 0
        {0xff123456u, 0xff123456u, 0xff123456u}, // opaque unchanged
        {0x01ffffffu, 0x01010101u, 0x01ffffffu},
    };
    for (const Case &c : cases) {
        QKImageBitmap *bitmap = MakeBitmap(1, 1, {c.straight});
        // Set by hand so that the opaque case goes through the conversion as well, instead of
        // being skipped for want of the flag.
        bitmap->has_transparency = true;
        QKImageBitmapPremultiply(bitmap);
        EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 0, 0), c.premultiplied) << std::hex << c.straight;
        QKImageBitmapUnpremultiply(bitmap);
        EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 0, 0), c.back) << std::hex << c.straight;
        QKImageBitmapDestroy(bitmap);
    }
    // Alpha 0 gives 0 on the way back too, and a bitmap without transparency is left alone.
    EXPECT_EQ(QKImageBitmapUnpremultiplyPixel(0x00ffffffu), 0u);
    QKImageBitmap *flagless = MakeBitmap(1, 1, {0x80ff0000u});
    // The pixel is half transparent, yet clearing the flag stops the conversion: the flag decides,
    // not the pixels. Code that writes pixels directly has to keep it up to date.
    flagless->has_transparency = false;
    QKImageBitmapPremultiply(flagless);
    EXPECT_EQ(QKImageBitmapGetPixel(flagless, 0, 0), 0x80ff0000u);
    QKImageBitmapDestroy(flagless);
}

// has_transparency means some alpha is below 255, has_alpha that some alpha lies strictly between
// 0 and 255, so the second implies the first. The deciding pixel sits at different places,
// including first and last, to catch a scan that stops too soon or skips an end.
TEST(ImageBitmapTransparency, FlagsFromTheAlphaBytes) {
    struct Case {
        std::vector<uint32_t> pixels;
        bool has_transparency, has_alpha;
    } cases[] = {
        {{0xff000000u, 0xffffffffu, 0xff123456u, 0xff000000u}, false, false},
        {{0xff000000u, 0xffffffffu, 0x00123456u, 0xff000000u}, true, false}, // only alpha 0
        {{0xff000000u, 0xffffffffu, 0xff123456u, 0x80000000u}, true, true},  // alpha 128 last
        {{0x00000000u, 0xfe000000u, 0xff123456u, 0xff000000u}, true, true},
        {{0x01000000u, 0xffffffffu, 0xff123456u, 0x00000000u}, true, true},
    };
    for (const Case &c : cases) {
        QKImageBitmap *bitmap = MakeBitmap(2, 2, c.pixels);
        // Starts as the opposite of what is expected, so a call that forgot to write it would
        // fail.
        bool has_alpha = !c.has_alpha;
        EXPECT_EQ(QKImageBitmapGetTransparency(bitmap, has_alpha), c.has_transparency);
        EXPECT_EQ(has_alpha, c.has_alpha);
        EXPECT_EQ(QKImageBitmapHasTransparency(bitmap), c.has_transparency);
        QKImageBitmapDestroy(bitmap);
    }
    // For a null bitmap the answer is false and the output argument is not written, so callers
    // must not read it as a result.
    bool untouched = true;
    EXPECT_FALSE(QKImageBitmapGetTransparency(nullptr, untouched));
    EXPECT_TRUE(untouched);
    EXPECT_FALSE(QKImageBitmapHasTransparency(nullptr));
    EXPECT_EQ(QKImageBitmapCheckTransparency(nullptr), nullptr);
}

TEST(ImageBitmapPixels, ReadsOutsideAnswerZero) {
    QKImageBitmap *bitmap = MakeBitmap(3, 2, {0xff000001u, 0xff000002u, 0xff000003u, 0xff000004u, 0xff000005u, 0xff000006u});
    QKImageBitmapSetPixel(bitmap, 2, 1, 0xff00ff00u);
    EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 2, 1), 0xff00ff00u);
    EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 1, 1), 0xff000005u);
    // (3, 0) is the telling one: by plain offset it would land on (0, 1) and read 0xff000004. Zero
    // shows that x is checked against the width and not just the offset against the buffer. The
    // extreme values would overflow an offset computed before the check.
    const int32_t outside[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}};
    for (const auto &p : outside)
        EXPECT_EQ(QKImageBitmapGetPixel(bitmap, p[0], p[1]), 0u) << p[0] << "," << p[1];
    EXPECT_EQ(QKImageBitmapGetPixel(nullptr, 0, 0), 0u);
    QKImageBitmapFill(bitmap, 0x80ffffffu);
    EXPECT_EQ(Pixels(bitmap), std::vector<uint32_t>(6, 0x80ffffffu));
    EXPECT_FALSE(bitmap->has_transparency); // the fill leaves the flags as they were
    QKImageBitmapDestroy(bitmap);
}

// The source's pixel (x, y) is 0xff000000 | y << 8 | x, the destination starts as a sentinel.
constexpr uint32_t kSentinel = 0xff00ffffu;
// Both coordinates must stay below 256 to keep to their own bytes: (3, 2) is 0xff000203. The
// bitmaps here are tiny, so no source pixel equals the sentinel, which would take (255, 255).
uint32_t SourcePixel(int64_t x, int64_t y) { return 0xff000000u | uint32_t(y) << 8 | uint32_t(x); }
// Row by row from the top, so pixel (x, y) is at index y * width + x.
std::vector<uint32_t> SourcePixels(int width, int height) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels.push_back(SourcePixel(x, y));
    return pixels;
}

// The edges are not treated alike. A negative source or destination point is raised to 0 with the
// size kept and the other point unmoved: source x -3 with width 3 still copies three columns, from
// 0. Past the right or bottom the size shrinks: from source x 2 with width 5, 4 - 2 = 2 columns
// remain.
TEST(ImageBitmapCopyRect, RectanglesInsideAcrossAndOutsideBothBitmaps) {
    // Source 4 x 3, destination 5 x 4.
    struct Case {
        int32_t sx, sy, dx, dy, w, h;
        int32_t to_x, to_y, copied_w, copied_h, from_x, from_y; // the region expected
    } cases[] = {
        {1, 1, 2, 1, 2, 2, 2, 1, 2, 2, 1, 1},                       // inside both
        {-3, 0, 1, 1, 3, 2, 1, 1, 3, 2, 0, 0},                      // cut at column 0, width kept
        {0, -2, 0, 0, 2, 2, 0, 0, 2, 2, 0, 0},                      // cut at row 0, height kept
        {2, 0, 0, 0, 5, 3, 0, 0, 2, 3, 2, 0},                       // across the source's right
        {0, 1, 0, 0, 4, 5, 0, 0, 4, 2, 0, 1},                       // across the source's bottom
        {0, 0, 3, 2, 4, 3, 3, 2, 2, 2, 0, 0},                       // across the destination
        {1, 0, -2, -1, 2, 2, 0, 0, 2, 2, 1, 0},                     // destination point raised to 0
        {0, 0, 0, 0, INT32_MAX, INT32_MAX, 0, 0, 4, 3, 0, 0},       // limited by both
        {INT32_MIN, INT32_MIN, 0, 0, 2, 1, 0, 0, 2, 1, 0, 0},       // extreme cut
        {4, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0},                       // outside the source
        {0, 3, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0},                       // below the source
        {0, 0, 5, 0, 2, 2, 0, 0, 0, 0, 0, 0},                       // outside the destination
        {0, 0, 0, INT32_MAX, 2, 2, 0, 0, 0, 0, 0, 0},               // far outside the destination
        {0, 0, 0, 0, -1, 2, 0, 0, 0, 0, 0, 0},                      // negative width
        {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},                       // empty
    };
    std::vector<uint32_t> source_pixels = SourcePixels(4, 3);
    QKImageBitmap *source = MakeBitmap(4, 3, source_pixels);
    for (const Case &c : cases) {
        // A new destination for each case, so that a sentinel still standing means this copy did
        // not touch the pixel.
        QKImageBitmap *destination = MakeBitmap(5, 4, std::vector<uint32_t>(20, kSentinel));
        QKImageBitmapCopyRect(source, destination, c.sx, c.sy, c.dx, c.dy, c.w, c.h);
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 5; x++) {
                // Both ranges exclude their end, so a copied size of 0 expects the sentinel
                // everywhere.
                bool copied = x >= c.to_x && x < c.to_x + c.copied_w && y >= c.to_y && y < c.to_y + c.copied_h;
                // Goes back from the destination pixel to its source. In the first case (3, 2)
                // comes from (3 - 2 + 1, 2 - 1 + 1) = (2, 2), which is 0xff000202.
                uint32_t want = copied ? SourcePixel(x - c.to_x + c.from_x, y - c.to_y + c.from_y) : kSentinel;
                EXPECT_EQ(QKImageBitmapGetPixel(destination, x, y), want)
                    << "case " << c.sx << "," << c.sy << " " << c.w << "x" << c.h << " to " << c.dx << "," << c.dy
                    << " at " << x << "," << y;
            }
        // Source and sentinel are both opaque, so whatever was copied the flag must stay clear.
        EXPECT_FALSE(destination->has_transparency);
        QKImageBitmapDestroy(destination);
    }
    QKImageBitmapDestroy(source);
}

// The flags have to be able to go back to false, so a copy cannot merely add the source's flags to
// the destination's.
TEST(ImageBitmapCopyRect, DestinationFlagsFollowWhatWasCopied) {
    QKImageBitmap *source = MakeBitmap(2, 1, {0x80000000u, 0xff000000u});
    QKImageBitmap *destination = MakeBitmap(2, 1, {0xffffffffu, 0x00000000u});
    // The half-transparent pixel arrives: both flags.
    QKImageBitmapCopyRect(source, destination, 0, 0, 0, 0, 1, 1);
    EXPECT_TRUE(destination->has_transparency);
    EXPECT_TRUE(destination->has_alpha);
    // Opaque pixels over both non-opaque ones: neither.
    QKImageBitmapCopyRect(source, destination, 1, 0, 0, 0, 1, 1);
    // Needed as well as the copy before it: until this one the alpha 0 pixel at (1, 0) is still
    // there and keeps has_transparency true.
    QKImageBitmapCopyRect(source, destination, 1, 0, 1, 0, 1, 1);
    EXPECT_FALSE(destination->has_transparency);
    EXPECT_FALSE(destination->has_alpha);
    QKImageBitmapDestroy(source);
    QKImageBitmapDestroy(destination);
}

// Source and destination overlap, so the order of copying matters. Moving down by one must start
// at the bottom row; from the top, row 0 would overwrite row 1 before that was read and end up in
// each row below. Shifts within a row need the same care between pixels.
TEST(ImageBitmapCopyRect, ABitmapOntoItselfMovesItsRows) {
    std::vector<uint32_t> pixels = SourcePixels(3, 4);
    struct Case {
        int32_t sx, sy, dx, dy;
    } cases[] = {{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 1, 1}};
    for (const Case &c : cases) {
        QKImageBitmap *bitmap = MakeBitmap(3, 4, pixels);
        // The full size is requested although one of the points is offset; the copy has to cut it
        // to what fits.
        QKImageBitmapCopyRect(bitmap, bitmap, c.sx, c.sy, c.dx, c.dy, 3, 4);
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 3; x++) {
                // Expected values come from the original pattern, not from the bitmap being
                // changed. Pixels that receive nothing keep their own value: shifting left by one,
                // column 2 would come from column 3, which does not exist.
                int32_t from_x = x - c.dx + c.sx, from_y = y - c.dy + c.sy;
                bool moved = x >= c.dx && y >= c.dy && from_x < 3 && from_y < 4;
                EXPECT_EQ(QKImageBitmapGetPixel(bitmap, x, y), moved ? SourcePixel(from_x, from_y) : SourcePixel(x, y))
                    << c.sx << "," << c.sy << " to " << c.dx << "," << c.dy << " at " << x << "," << y;
            }
        QKImageBitmapDestroy(bitmap);
    }
}

// Here a negative origin does shorten the rectangle, unlike in a copy: {-2, -1, 3, 2} ends at (1,
// 1) and clears just pixel (0, 0). The case at 32767 with size 65535 ends at 98302, beyond 16
// bits, so the ends need wider arithmetic than that.
TEST(ImageBitmapClearRect, ClippedToTheBitmap) {
    struct Case {
        QKRectangle rectangle;
        int32_t x0, y0, x1, y1; // cleared region, exclusive ends
    } cases[] = {
        {{1, 1, 2, 1}, 1, 1, 3, 2},       // inside
        {{2, 1, 10, 10}, 2, 1, 4, 3},     // across the right and bottom
        {{-2, -1, 3, 2}, 0, 0, 1, 1},     // across the top left
        {{-100, -100, 300, 300}, 0, 0, 4, 3},
        {{4, 0, 2, 2}, 0, 0, 0, 0},       // outside to the right
        {{-5, 0, 5, 3}, 0, 0, 0, 0},      // ends where the bitmap starts
        {{32767, 32767, 65535, 65535}, 0, 0, 0, 0},
        {{1, 1, 0, 2}, 0, 0, 0, 0},       // empty
    };
    for (const Case &c : cases) {
        QKImageBitmap *bitmap = MakeBitmap(4, 3, std::vector<uint32_t>(12, 0xff112233u));
        QKImageBitmapClearRect(bitmap, c.rectangle);
        // Records whether the case clears anything. The bitmap starts opaque, so the flag must be
        // set exactly when some pixel was cleared, and a rectangle that misses must not set it.
        bool any = false;
        for (int32_t y = 0; y < 3; y++)
            for (int32_t x = 0; x < 4; x++) {
                bool cleared = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                any |= cleared;
                EXPECT_EQ(QKImageBitmapGetPixel(bitmap, x, y), cleared ? 0u : 0xff112233u)
                    << c.rectangle.x << "," << c.rectangle.y << " at " << x << "," << y;
            }
        EXPECT_EQ(bitmap->has_transparency, any) << c.rectangle.x << "," << c.rectangle.y;
        QKImageBitmapDestroy(bitmap);
    }
    QKImageBitmap *bitmap = MakeBitmap(2, 1, {0xff000000u, 0xff000000u});
    QKImageBitmapClear(bitmap);
    EXPECT_EQ(Pixels(bitmap), std::vector<uint32_t>(2, 0u));
    EXPECT_TRUE(bitmap->has_transparency);
    QKImageBitmapDestroy(bitmap);
}

TEST(ImageBitmapCopy, CopiesAndSubBitmaps) {
    std::vector<uint32_t> pixels = SourcePixels(4, 3);
    // Index 5 in rows of four is (1, 1), the one pixel that is not opaque. Which parts contain it
    // decides the flags expected below.
    pixels[5] = 0x40000000u;
    QKImageBitmap *bitmap = MakeBitmap(4, 3, pixels);
    QKImageBitmap *copy = nullptr;
    ASSERT_TRUE(QKImageBitmapCopy(bitmap, copy));
    EXPECT_EQ(Pixels(copy), pixels);
    EXPECT_TRUE(copy->has_transparency && copy->has_alpha);
    EXPECT_EQ(copy->stride, 16u);
    QKImageBitmapDestroy(copy);
    // A failed copy leaves the output pointer as it was.
    QKImageBitmap *untouched = nullptr;
    EXPECT_FALSE(QKImageBitmapCopy(nullptr, untouched));
    EXPECT_EQ(untouched, nullptr);

    // The case reaching past the corner has one covered pixel, (3, 2); the other three are 0, so
    // it has transparency but no partial alpha. With origin -1 and width 2 the part holds columns
    // 0 and 1, the same rule as in QKImageBitmapCopyRect.
    struct Case {
        QKRectangle rectangle;
        std::vector<uint32_t> pixels;
        bool has_transparency, has_alpha;
    } cases[] = {
        {{0, 0, 4, 3}, pixels, true, true},
        {{2, 0, 2, 2}, {SourcePixel(2, 0), SourcePixel(3, 0), SourcePixel(2, 1), SourcePixel(3, 1)}, false, false},
        {{0, 1, 2, 1}, {SourcePixel(0, 1), 0x40000000u}, true, true},
        // Reaching past the bitmap: what it does not cover is transparent.
        {{3, 2, 2, 2}, {SourcePixel(3, 2), 0, 0, 0}, true, false},
        // A negative origin cuts the rectangle without shifting it.
        {{-1, 0, 2, 1}, {SourcePixel(0, 0), SourcePixel(1, 0)}, false, false},
    };
    for (const Case &c : cases) {
        QKImageBitmap *part = nullptr;
        ASSERT_TRUE(QKImageBitmapCopySubBitmap(bitmap, c.rectangle, part));
        // The part has the size asked for, even where the source does not cover it.
        EXPECT_EQ(part->width, c.rectangle.width);
        EXPECT_EQ(part->height, c.rectangle.height);
        EXPECT_EQ(Pixels(part), c.pixels) << c.rectangle.x << "," << c.rectangle.y;
        EXPECT_EQ(part->has_transparency, c.has_transparency) << c.rectangle.x << "," << c.rectangle.y;
        EXPECT_EQ(part->has_alpha, c.has_alpha) << c.rectangle.x << "," << c.rectangle.y;
        QKImageBitmapDestroy(part);
    }
    QKImageBitmapDestroy(bitmap);
}

TEST(ImageBitmapCopy, RowsOfAWiderStride) {
    // Two rows of three pixels in rows of five words.
    const uint32_t rows[] = {1, 2, 3, 99, 99, 4, 5, 6, 99, 99};
    QKImageBitmap *bitmap = nullptr;
    // The stride is in bytes: five words are 20. The bitmap packs its rows to 3 * 4 = 12 bytes, so
    // a copy that took the source as one block would carry the 99s into the second row.
    ASSERT_TRUE(QKImageBitmapCreateWithPixels(rows, 20, 3, 2, bitmap));
    EXPECT_EQ(bitmap->stride, 12u);
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    QKImageBitmapDestroy(bitmap);
}

TEST(ImageBitmapSizes, ProductsThatOverflowFailAsMemoryRunningOut) {
    // The result is dropped so that an error left from earlier is not mistaken for one raised
    // below.
    QKErrorFetch();
    QKImageBitmap *bitmap = nullptr;
    // Each size wraps in 32 bits. 0x40000000 pixels of 4 bytes are 2^32, which wraps to 0, and so
    // does 0x8000 * 0x8000 * 4. With one byte a pixel, 0x10000 * 0x10001 wraps to 0x10000, a
    // plausible size that would be far too small. The null pixels in the third case require the
    // size to be refused before a row is read.
    const std::function<bool()> makes[] = {
        [&] { return QKImageBitmapCreate(0x40000000u, 1, bitmap); },
        [&] { return QKImageBitmapCreate(0x10000u, 0x10000u, bitmap); },
        [&] { return QKImageBitmapCreateWithPixels(nullptr, 0, 0x8000u, 0x8000u, bitmap); },
        [&] {
            QKImageIndexedBitmap *indexed = nullptr;
            // Also true when a failed call has set the pointer, so the EXPECT_FALSE below checks
            // both things for this type.
            return QKImageIndexedBitmapCreate(0x10000u, 0x10001u, indexed) || indexed != nullptr;
        },
    };
    for (const auto &make : makes) {
        EXPECT_FALSE(make());
        EXPECT_EQ(QKErrorFetch(), kQKErrorOutOfMemory);
    }
    EXPECT_EQ(bitmap, nullptr);
}

// The comparison is strict and the leftmost pixel takes the most significant bit. At threshold 128
// the first eight alphas pass for 255, 255 and 200, giving 00001101 or 0x0d. Of the last two, 128
// fails and 129 passes, giving 0x40.
TEST(ImageBitmapMask, AlphaAboveTheThresholdSetsTheBit) {
    // 10 pixels a row: alpha 0, 1, 127, 128, 255, then 255, 0, 200, 128, 129.
    std::vector<uint32_t> pixels = {0x00000000u, 0x01000000u, 0x7f000000u, 0x80000000u, 0xff000000u,
                                    0xffffffffu, 0x00ffffffu, 0xc8000000u, 0x80ffffffu, 0x81000000u};
    QKImageBitmap *bitmap = MakeBitmap(10, 1, pixels);
    struct Case {
        uint32_t threshold;
        uint8_t first, second;
    } cases[] = {{0, 0x7d, 0xc0}, {128, 0x0d, 0x40}, {254, 0x0c, 0x00}};
    for (const Case &c : cases) {
        // Filled with a pattern so that bits expected to be 0 prove they were written, including
        // the six unused ones after the tenth pixel. The third byte is within the 4-byte stride
        // but past the pixels, and must keep its value.
        uint8_t rows[4] = {0xaa, 0xaa, 0xaa, 0xaa};
        QKImageBitmapMakeMask(bitmap, rows, 4, c.threshold);
        EXPECT_EQ(rows[0], c.first) << c.threshold;
        EXPECT_EQ(rows[1], c.second) << c.threshold;
        EXPECT_EQ(rows[2], 0xaa);
    }
    QKImageBitmapDestroy(bitmap);
}

TEST(ImageBitmapRaster, FormatsAndWrappedRecords) {
    QKImageBitmap *bitmap = MakeBitmap(2, 1, {0xff000000u, 0xff000000u});
    struct Case {
        bool transparent, premultiplied;
        uint32_t format;
    } cases[] = {{false, false, kQKGfxRasterFormatOpaque},
                 {false, true, kQKGfxRasterFormatOpaque},
                 {true, true, kQKGfxRasterFormatPremultiplied},
                 {true, false, kQKGfxRasterFormatUnpremultiplied}};
    for (const Case &c : cases) {
        // The pixels are opaque throughout; changing just the flag shows that the format follows
        // the flag. Without transparency the format is opaque whatever the premultiplied argument
        // says.
        bitmap->has_transparency = c.transparent;
        QKGfxRaster raster;
        QKImageBitmapGetRaster(raster, bitmap, c.premultiplied);
        EXPECT_EQ(raster.format, c.format);
        // The raster points at the bitmap's own pixels, so the bitmap has to outlive it.
        EXPECT_EQ(raster.pixels, bitmap->pixels);
        EXPECT_EQ(raster.stride, 8u);
        QKImageBitmap wrapped;
        // The wrapped record shares the same pixels and does not own them, so it must not be
        // destroyed; the bitmap is destroyed once, at the end. The format does not tell alpha 0
        // from partial alpha, so wrapping a raster that is not opaque sets both flags.
        QKImageBitmapWrapRaster(wrapped, raster);
        EXPECT_EQ(wrapped.pixels, bitmap->pixels);
        EXPECT_EQ(wrapped.width, 2u);
        EXPECT_EQ(wrapped.has_transparency, c.transparent);
        EXPECT_EQ(wrapped.has_alpha, c.transparent);
    }
    QKImageBitmapDestroy(bitmap);
}

// n distinct opaque colours, each once, then `transparent` pixels of alpha 0.
std::vector<uint32_t> DistinctColors(uint32_t n, uint32_t transparent) {
    // DistinctColors(2, 1) gives 0xff000000, 0xff000001 and 0x00abcdef. The colours stay distinct
    // and opaque while n is at most 2^24.
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < n; i++)
        pixels.push_back(0xff000000u | i);
    pixels.insert(pixels.end(), transparent, 0x00abcdefu);
    return pixels;
}

TEST(ImageBitmapIndexed, ExactConversionAndExpansionRoundTrip) {
    // Opaque colours, repeats, and transparent pixels of different colours met in row order.
    std::vector<uint32_t> pixels = {0xff102030u, 0xffffffffu, 0x00123456u, 0xff102030u,
                                    0xff000000u, 0x00ffffffu, 0xff0000ffu, 0xffffffffu};
    QKImageBitmap *bitmap = MakeBitmap(4, 2, pixels);
    QKImageIndexedBitmap *indexed = nullptr;
    ASSERT_TRUE(QKImageBitmapToIndexedExact(bitmap, indexed));
    // Entries are numbered by first appearance: two colours, the transparent entry, then black and
    // blue. Both transparent pixels share index 2 although their colour bits differ.
    EXPECT_EQ(indexed->colors_used, 5u);
    EXPECT_EQ(indexed->transparent_index, 2u); // the next free index at the first transparent pixel
    EXPECT_EQ(indexed->stride, 4u);
    EXPECT_EQ(std::vector<uint8_t>(indexed->pixels, indexed->pixels + 8),
              (std::vector<uint8_t>{0, 1, 2, 0, 3, 2, 4, 1}));
    EXPECT_EQ(indexed->colors[0].pixel, 0xff102030u);
    // An 8-bit channel widens to 16 bits by repeating its byte, so 0x10 becomes 0x1010 and 0xff
    // reaches the full 0xffff.
    EXPECT_EQ(indexed->colors[0].red, 0x1010);
    EXPECT_EQ(indexed->colors[0].green, 0x2020);
    EXPECT_EQ(indexed->colors[0].blue, 0x3030);
    // The transparent entry is white with alpha 0, whatever colour the pixel that introduced it
    // had; here that was 0x00123456.
    EXPECT_EQ(indexed->colors[2].pixel, 0x00ffffffu);
    EXPECT_EQ(indexed->colors[2].red, 0xffff);
    EXPECT_TRUE(QKImageIndexedBitmapHasTransparentIndex(indexed));

    QKImageBitmap *back = nullptr;
    ASSERT_TRUE(QKImageIndexedBitmapToBitmap(indexed, back));
    // Expansion writes 0 for the transparent index, so the colour bits under alpha 0 do not
    // survive the round trip.
    std::vector<uint32_t> want = pixels;
    for (uint32_t &p : want)
        if (p >> 24 == 0)
            p = 0;
    EXPECT_EQ(Pixels(back), want);
    EXPECT_TRUE(back->has_transparency);
    EXPECT_FALSE(back->has_alpha);
    QKImageBitmapDestroy(back);
    QKImageIndexedBitmapDestroy(indexed);
    QKImageBitmapDestroy(bitmap);
}

// The limit is 256 entries and the transparent one counts: 255 colours plus transparency fill the
// table, 256 plus transparency would need 257. Several transparent pixels cost one entry, so {0,
// 4} uses just one.
TEST(ImageBitmapIndexed, EntriesCountedWithTheTransparentOne) {
    struct Case {
        uint32_t opaque, transparent;
        bool converts;
    } cases[] = {
        {256, 0, true}, {255, 3, true}, {256, 1, false}, {257, 0, false}, {0, 4, true}, {1, 0, true},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> pixels = DistinctColors(c.opaque, c.transparent);
        QKImageBitmap *bitmap = MakeBitmap(uint32_t(pixels.size()), 1, pixels);
        QKImageIndexedBitmap *indexed = nullptr;
        ASSERT_EQ(QKImageBitmapToIndexedExact(bitmap, indexed), c.converts) << c.opaque << "+" << c.transparent;
        // The pointer started as null and stays so when the conversion fails, so this skips the
        // cases that must not convert.
        if (indexed != nullptr) {
            EXPECT_EQ(indexed->colors_used, c.opaque + (c.transparent != 0 ? 1 : 0));
            QKImageBitmap *back = nullptr;
            ASSERT_TRUE(QKImageIndexedBitmapToBitmap(indexed, back));
            std::vector<uint32_t> want = pixels;
            for (uint32_t &p : want)
                if (p >> 24 == 0)
                    p = 0;
            EXPECT_EQ(Pixels(back), want) << c.opaque << "+" << c.transparent;
            QKImageBitmapDestroy(back);
            QKImageIndexedBitmapDestroy(indexed);
        }
        QKImageBitmapDestroy(bitmap);
    }
    // Partial alpha anywhere fails.
    QKImageBitmap *partial = MakeBitmap(2, 1, {0xff000000u, 0x80000000u});
    // The opaque pixel comes first, so the failure arrives after an entry could already have been
    // made, and still nothing may be handed out.
    QKImageIndexedBitmap *indexed = nullptr;
    EXPECT_FALSE(QKImageBitmapToIndexedExact(partial, indexed));
    EXPECT_EQ(indexed, nullptr);
    QKImageBitmapDestroy(partial);
}

// The new index equals the old colour count. After 255 colours it is 255, the last that fits a
// byte; with 256 the table is full, so the call fails and the bitmap still has no transparent
// index.
TEST(ImageBitmapIndexed, ATransparentIndexAddedAfterConversionTakesTheNextEntry) {
    struct Case {
        uint32_t opaque;
        bool adds;
    } cases[] = {{3, true}, {255, true}, {256, false}};
    for (const Case &c : cases) {
        std::vector<uint32_t> pixels = DistinctColors(c.opaque, 0);
        QKImageBitmap *bitmap = MakeBitmap(uint32_t(pixels.size()), 1, pixels);
        QKImageIndexedBitmap *indexed = nullptr;
        ASSERT_TRUE(QKImageBitmapToIndexedExact(bitmap, indexed));
        EXPECT_FALSE(QKImageIndexedBitmapHasTransparentIndex(indexed));
        ASSERT_EQ(QKImageIndexedBitmapAddTransparentIndex(indexed), c.adds) << c.opaque;
        if (c.adds) {
            EXPECT_EQ(indexed->transparent_index, c.opaque);
            EXPECT_EQ(indexed->colors_used, c.opaque + 1);
            EXPECT_EQ(indexed->colors[c.opaque].pixel, 0x00ffffffu);
            EXPECT_EQ(indexed->colors[c.opaque].blue, 0xffff);
            // A second call keeps the index it has.
            EXPECT_TRUE(QKImageIndexedBitmapAddTransparentIndex(indexed));
            EXPECT_EQ(indexed->colors_used, c.opaque + 1);
        } else {
            EXPECT_EQ(indexed->transparent_index, kQKImageIndexedNoTransparentIndex);
        }
        QKImageIndexedBitmapDestroy(indexed);
        QKImageBitmapDestroy(bitmap);
    }
}

TEST(ImageBitmapIndexed, ExpansionOfIndexesPastTheTable) {
    QKImageIndexedBitmap *indexed = nullptr;
    ASSERT_TRUE(QKImageIndexedBitmapCreate(3, 1, indexed));
    EXPECT_EQ(indexed->transparent_index, kQKImageIndexedNoTransparentIndex);
    indexed->colors_used = 2;
    // The channels have 16 bits and expansion keeps the high byte: 0xff00, 0x8000 and 0x00ff give
    // 0xffff8000. The first member is 0 in both entries and they still come out opaque, so the
    // result is built from the three channels.
    indexed->colors[0] = QKColor{0, 0xff00, 0x8000, 0x00ff, 0};
    indexed->colors[1] = QKColor{0, 0x0000, 0xffff, 0x0000, 0};
    indexed->pixels[0] = 1;
    indexed->pixels[1] = 0;
    // Two entries are in use, so index 7 lies past them. It expands to 0 and by itself makes the
    // bitmap transparent, even though no transparent index is set.
    indexed->pixels[2] = 7;
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(QKImageIndexedBitmapToBitmap(indexed, bitmap));
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{0xff00ff00u, 0xffff8000u, 0}));
    EXPECT_TRUE(bitmap->has_transparency);
    QKImageBitmapDestroy(bitmap);
    // Without the stray index the result is opaque.
    indexed->pixels[2] = 0;
    ASSERT_TRUE(QKImageIndexedBitmapToBitmap(indexed, bitmap));
    EXPECT_FALSE(bitmap->has_transparency);
    QKImageBitmapDestroy(bitmap);
    QKImageIndexedBitmapDestroy(indexed);
    QKImageIndexedBitmapDestroy(nullptr);
}

TEST(ImageBitmapIndexed, ToIndexedTakesTheExactPathFirst) {
    QKImageBitmap *bitmap = MakeBitmap(2, 1, {0xff112233u, 0x00000000u});
    QKImageIndexedBitmap *indexed = nullptr;
    // Two colours fit the palette, so the result must be the one the exact conversion gives: the
    // colour unaltered at index 0 and the transparent entry next, by first appearance.
    ASSERT_TRUE(QKImageBitmapToIndexed(bitmap, true, indexed));
    EXPECT_EQ(indexed->colors_used, 2u);
    EXPECT_EQ(indexed->colors[0].pixel, 0xff112233u);
    EXPECT_EQ(indexed->transparent_index, 1u);
    QKImageIndexedBitmapDestroy(indexed);
    QKImageBitmapDestroy(bitmap);
}

// Image frames made from bitmaps of the pixels (straight), with durations and densities.
QKImageFrame *ImageFrames(const std::vector<std::vector<uint32_t>> &frames, uint32_t width, uint32_t height) {
    // Durations 0, 100, 200 and horizontal scales 1, 2, 3 differ from frame to frame, so a
    // conversion that mixed up frames would show. The false passed below says that the pixels are
    // straight. The caller gives the list back with QKImageFrameListRelease.
    QKImageFrame *list = nullptr;
    EXPECT_TRUE(QKMemoryNewArray(frames.size(), sizeof(QKImageFrame), list));
    for (size_t i = 0; i < frames.size(); i++) {
        list[i].bitmap = MakeBitmap(width, height, frames[i]);
        list[i].duration = uint32_t(100 * i);
        list[i].x_scale = 1.0f + float(i);
        list[i].y_scale = 2.0f;
        EXPECT_TRUE(QKImageFrameToImageFrame(list[i], false));
    }
    return list;
}

TEST(ImageFrameList, BitmapsToImagesAndBack) {
    std::vector<std::vector<uint32_t>> frames = {
        {0xff102030u, 0xffffffffu, 0xff000000u, 0xff0000ffu},                  // opaque
        {0x80ff0000u, 0x00123456u, 0xff00ff00u, 0x01ffffffu},                  // partial alpha
        {0x00000000u, 0xff204060u, 0x00ffffffu, 0xff000000u},                  // alpha 0 only
    };
    QKImageFrame *images = ImageFrames(frames, 2, 2);
    for (uint32_t i = 0; i < 3; i++) {
        ASSERT_TRUE(QKGfxImageIsValid(images[i].image));
        EXPECT_EQ(QKGfxImageGetWidth(images[i].image), 2u);
    }
    QKImageFrame *bitmaps = nullptr;
    ASSERT_TRUE(QKImageFrameListFromImages(images, 3, bitmaps));
    for (uint32_t i = 0; i < 3; i++) {
        // Images hold premultiplied pixels, so a frame comes back as premultiplying and then
        // unpremultiplying leaves it. 0x80ff0000 survives through 0x80800000, while 0x00123456
        // returns as 0.
        std::vector<uint32_t> want;
        for (uint32_t p : frames[i])
            want.push_back(QKImageBitmapUnpremultiplyPixel(QKGfxColorPremultiply(p)));
        EXPECT_EQ(Pixels(bitmaps[i].bitmap), want) << i;
        EXPECT_EQ(bitmaps[i].duration, 100 * i);
        EXPECT_EQ(bitmaps[i].x_scale, 1.0f + float(i));
        EXPECT_EQ(bitmaps[i].y_scale, 2.0f);
    }
    EXPECT_EQ(Pixels(bitmaps[0].bitmap), frames[0]); // opaque frames come back exactly
    EXPECT_EQ(Pixels(bitmaps[1].bitmap)[0], 0x80ff0000u);
    // The two lists are freed differently: the one holding bitmaps is destroyed, the one holding
    // images is released. Both calls accept a null list with count 0.
    QKImageFrameListDestroy(bitmaps, 3);
    QKImageFrameListRelease(images, 3);
    QKImageFrameListDestroy(nullptr, 0);
    QKImageFrameListRelease(nullptr, 0);
}

TEST(ImageFrameList, PremultipliedBitmapsBecomeImagesAsTheyAre) {
    QKImageFrame frame{};
    frame.bitmap = MakeBitmap(1, 1, {0x80800000u});
    // True says that the pixels are already premultiplied. Multiplying again would turn red 128 at
    // alpha 128 into 64, so 0x80800000 read back unchanged shows that no second conversion took
    // place.
    ASSERT_TRUE(QKImageFrameToImageFrame(frame, true));
    uint32_t value = 0;
    ASSERT_TRUE(QKGfxImageGetPixel(frame.image, 0, 0, value));
    EXPECT_EQ(value, 0x80800000u);
    QKGfxImageRelease(frame.image);
}

TEST(ImageBitmapAllocation, EveryCreatingOperationFailsCleanly) {
    // The pixel 0x80ffffff cannot go into a palette exactly. The second set makes it opaque, so
    // the exact conversion has an input on which it succeeds once its allocations do.
    std::vector<uint32_t> pixels = {0xff102030u, 0x00000000u, 0x80ffffffu, 0xff000000u};
    std::vector<uint32_t> opaque = {0xff102030u, 0x00000000u, 0xffffffffu, 0xff000000u};
    QKImageBitmap *source = MakeBitmap(2, 2, pixels);
    QKImageBitmap *exact = MakeBitmap(2, 2, opaque);
    QKImageIndexedBitmap *indexed = nullptr;
    ASSERT_TRUE(QKImageBitmapToIndexedExact(exact, indexed));
    QKImageFrame *images = ImageFrames({pixels, opaque}, 2, 2);

    // Captured by reference and shared by the attempts below. Each clean-up has to free the result
    // before the next operation stores its own here.
    QKImageBitmap *bitmap = nullptr;
    auto destroy = [&] { QKImageBitmapDestroy(bitmap); };
    EachAllocationFailing("create", [&] { return QKImageBitmapCreate(2, 2, bitmap); }, destroy);
    EachAllocationFailing("create with pixels",
                          [&] { return QKImageBitmapCreateWithPixels(pixels.data(), 8, 2, 2, bitmap); }, destroy);
    EachAllocationFailing("copy", [&] { return QKImageBitmapCopy(source, bitmap); }, destroy);
    EachAllocationFailing("sub-bitmap", [&] { return QKImageBitmapCopySubBitmap(source, {1, 0, 1, 2}, bitmap); },
                          destroy);
    // This rectangle reaches past the 2 x 2 source, so the part that is not covered has to be
    // filled in as well as copied.
    EachAllocationFailing("sub-bitmap across",
                          [&] { return QKImageBitmapCopySubBitmap(source, {1, 1, 3, 3}, bitmap); }, destroy);
    EachAllocationFailing("expansion", [&] { return QKImageIndexedBitmapToBitmap(indexed, bitmap); }, destroy);

    QKImageIndexedBitmap *made = nullptr;
    auto destroy_indexed = [&] { QKImageIndexedBitmapDestroy(made); };
    EachAllocationFailing("indexed", [&] { return QKImageIndexedBitmapCreate(3, 2, made); }, destroy_indexed);
    EachAllocationFailing("exact conversion", [&] { return QKImageBitmapToIndexedExact(exact, made); },
                          destroy_indexed);

    QKImageFrame *frames = nullptr;
    EachAllocationFailing("frames from images", [&] { return QKImageFrameListFromImages(images, 2, frames); },
                          [&] { QKImageFrameListDestroy(frames, 2); });

    QKImageFrame frame{};
    // A copy, so that the conversion works on a bitmap of its own and source stays usable until
    // the end.
    ASSERT_TRUE(QKImageBitmapCopy(source, frame.bitmap));
    QKImageBitmap *kept = frame.bitmap;
    // The same frame is used for repeated attempts, so a failure must leave its bitmap in place,
    // neither freed nor replaced; otherwise the next attempt would start from a dead pointer.
    EachAllocationFailing(
        "frame to image",
        [&] {
            if (QKImageFrameToImageFrame(frame, false))
                return true;
            // The frame still holds its bitmap.
            EXPECT_EQ(frame.bitmap, kept);
            return false;
        },
        [&] {
            QKGfxImageRelease(frame.image);
            // Cleared so that the frame does not keep a pointer to the released image.
            frame.image = nullptr;
        });
    QKImageBitmapDestroy(frame.bitmap);

    QKImageFrameListRelease(images, 2);
    QKImageIndexedBitmapDestroy(indexed);
    QKImageBitmapDestroy(exact);
    QKImageBitmapDestroy(source);
}

} // namespace
