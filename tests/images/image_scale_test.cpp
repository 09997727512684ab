// Bitmap scaling and flips: the three methods over a table of sizes against the numpy model,
// pixman's nearest sampling against the column rule over random sizes, the integer loop beyond
// pixman's 16.16 range, padded rows, the flag rule, flips, and allocation failures.
#include "images/image_scale.h"

#include "foundation/foundation.h"
#include "images/image_bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "bitmap_test_support.h"
#include "scale_palette_model.inc"

namespace {

// Scales, checks the call and the resulting size, and hands back a copy of the pixels, so a caller
// has no bitmap to free. The source stays the caller's.
std::vector<uint32_t> Scaled(const QKImageBitmap *source, uint32_t width, uint32_t height, uint32_t method) {
    QKImageBitmap *scaled = nullptr;
    EXPECT_TRUE(QKImageBitmapScale(source, width, height, method, scaled));
    // The checks here are EXPECT because gtest's ASSERT macros return without a value and so
    // cannot stand in a function that returns one. A null result therefore needs its own exit, and
    // the empty vector then fails a comparison with any non-empty expected pixels.
    if (scaled == nullptr)
        return {};
    EXPECT_EQ(scaled->width, width);
    EXPECT_EQ(scaled->height, height);
    std::vector<uint32_t> out = Pixels(scaled);
    QKImageBitmapDestroy(scaled);
    return out;
}

TEST(ImageScale, EveryMethodAgainstTheModel) {
    for (const ModelScale &c : kModelScales) {
        std::vector<uint32_t> source(c.source, c.source + c.sw * c.sh);
        QKImageBitmap *bitmap = MakeBitmap(c.sw, c.sh, source);
        std::vector<uint32_t> got = Scaled(bitmap, c.dw, c.dh, c.method);
        std::vector<uint32_t> want(c.expected, c.expected + c.dw * c.dh);
        // Must come before the loop, which indexes both vectors by the expected count. Going pixel
        // by pixel names the first wrong pixel instead of printing two whole vectors.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); i++)
            ASSERT_EQ(got[i], want[i]) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " method "
                                       << c.method << " pixel " << i;
        QKImageBitmapDestroy(bitmap);
    }
}

// Rows wider than the pixels: every method reads and writes through the stride.
TEST(ImageScale, PaddedSourceRowsGiveTheSamePixels) {
    for (const ModelScale &c : kModelScales) {
        uint32_t pad = 3;
        // The filler makes a wrong stride visible: code that stepped by width instead of stride
        // would pick up 0xdeadbeef words from the second row on. With sw = 2 a row is 5 words, so
        // the stride is 20 bytes and row 1 starts at word 5, not 2.
        std::vector<uint32_t> padded((c.sw + pad) * c.sh, 0xdeadbeefu);
        for (uint32_t y = 0; y < c.sh; y++)
            for (uint32_t x = 0; x < c.sw; x++)
                padded[y * (c.sw + pad) + x] = c.source[y * c.sw + x];
        // Built on the stack over the vector's memory, so it is not passed to
        // QKImageBitmapDestroy, and the vector has to outlive the scaling call.
        QKImageBitmap bitmap = {c.sw, c.sh, (c.sw + pad) * 4, padded.data(), true, true};
        std::vector<uint32_t> got = Scaled(&bitmap, c.dw, c.dh, c.method);
        ASSERT_EQ(got, std::vector<uint32_t>(c.expected, c.expected + c.dw * c.dh))
            << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " method " << c.method;
    }
}

// Destination (i, j) is source ((i * xs) >> 16, (j * ys) >> 16) with xs = sw * 65536 / dw,
// here through pixman, over random words whose alpha lies below the colour channels (pixman
// must copy them, not treat them as premultiplied).
TEST(ImageScale, PixmanNearestSamplesTheColumnRule) {
    // The fixed seed gives the same 3000 cases on each run with a given standard library, so a
    // failure can be repeated.
    std::mt19937 random(77);
    std::uniform_int_distribution<uint32_t> side(1, 48), byte(0, 255);
    for (int round = 0; round < 3000; round++) {
        uint32_t sw = side(random), sh = side(random), dw = side(random), dh = side(random);
        std::vector<uint32_t> source(sw * sh);
        for (uint32_t &p : source) {
            uint32_t low = byte(random);
            // Every channel below is at least low, so alpha = low - 1 stays under all three: low =
            // 100 gives alpha 99 and channels of 100 or more. Zero is kept apart because 0 - 1
            // would wrap and leave an alpha of 255 after the shift.
            uint32_t alpha = low == 0 ? 0 : low - 1;
            p = alpha << 24 | std::max(low, byte(random)) << 16 | std::max(low, byte(random)) << 8 |
                std::max(low, byte(random));
        }
        QKImageBitmap *bitmap = MakeBitmap(sw, sh, source);
        // Methods 0 and 3 take turns by round, and both are held to the same sampling rule.
        std::vector<uint32_t> got = Scaled(bitmap, dw, dh, round % 2 == 0 ? 0 : 3);
        // The step is truncated before it is multiplied, and the expected pixels depend on that.
        // From 2 columns to 6, xs = 131072 / 6 = 21845, so i = 3 gives 65535 >> 16 = column 0,
        // where the exact 3 * 2 / 6 would give column 1. Rounding down also keeps the last index
        // below sw.
        uint64_t xs = (uint64_t(sw) << 16) / dw, ys = (uint64_t(sh) << 16) / dh;
        for (uint32_t j = 0; j < dh; j++)
            for (uint32_t i = 0; i < dw; i++)
                ASSERT_EQ(got[j * dw + i], source[((j * ys) >> 16) * sw + ((i * xs) >> 16)])
                    << sw << "x" << sh << " to " << dw << "x" << dh << " at " << i << "," << j;
        QKImageBitmapDestroy(bitmap);
    }
}

// Sides beyond 32,767 (one step past 32 bits) take the integer loop: the model's column runs,
// along a row and, transposed, down a column.
TEST(ImageScale, NearestBeyondPixmanRangeFollowsTheModel) {
    for (const ModelWide &c : kModelWides) {
        std::vector<uint32_t> source(c.sw);
        for (uint32_t i = 0; i < c.sw; i++)
            source[i] = 0x80000000u ^ (i * 2654435761u);
        QKImageBitmap *row = MakeBitmap(c.sw, 1, source);
        QKImageBitmap *column = MakeBitmap(1, c.sw, source);
        std::vector<uint32_t> across = Scaled(row, c.dw, 1, 0);
        std::vector<uint32_t> down = Scaled(column, 1, c.dw, 0);
        ASSERT_EQ(across.size(), c.dw);
        ASSERT_EQ(down.size(), c.dw);
        uint32_t at = 0;
        // The runs are pairs of source column and length: 0, 3, 1, 2 would mean three pixels of
        // column 0, then two of column 1. One running position checks both directions.
        for (uint32_t r = 0; r < c.run_count; r++)
            for (uint32_t k = 0; k < c.runs[2 * r + 1]; k++, at++) {
                ASSERT_EQ(across[at], source[c.runs[2 * r]]) << c.sw << " to " << c.dw << " at " << at;
                ASSERT_EQ(down[at], source[c.runs[2 * r]]) << c.sw << " to " << c.dw << " at " << at;
            }
        // Without this, runs that end early would leave the tail of the row unchecked.
        EXPECT_EQ(at, c.dw);
        QKImageBitmapDestroy(row);
        QKImageBitmapDestroy(column);
    }
}

TEST(ImageScale, HandWorkedCases) {
    QKImageBitmap *square = MakeBitmap(2, 2, {0xff0000ffu, 0x8000ff00u, 0x00ff0000u, 0xffffffffu});
    const uint32_t a = 0xff0000ffu, b = 0x8000ff00u, c = 0x00ff0000u, d = 0xffffffffu;
    EXPECT_EQ(Scaled(square, 4, 4, 0), (std::vector<uint32_t>{a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d}));
    // At an unchanged size each method must give back the exact words, including 0x00ff0000, whose
    // red has to survive although its alpha is zero.
    for (uint32_t method : {0u, 1u, 2u, 3u})
        EXPECT_EQ(Scaled(square, 2, 2, method), Pixels(square)) << method;

    // With one source column and an unchanged height there is nothing to blend, so each row is
    // five exact copies of its pixel.
    QKImageBitmap *column = MakeBitmap(1, 2, {0x40302010u, 0xc0b0a090u});
    std::vector<uint32_t> copies(5, 0x40302010u);
    copies.insert(copies.end(), 5, 0xc0b0a090u);
    EXPECT_EQ(Scaled(column, 5, 2, 2), copies);

    QKImageBitmap *ramp = MakeBitmap(2, 1, {0x00000000u, 0xffffffffu});
    // Method 2 puts the end pixels on the ends, so the four samples lie at 0, 1/3, 2/3 and 1. In
    // each channel, alpha included, 255 / 3 = 85 = 0x55 and 170 = 0xaa.
    EXPECT_EQ(Scaled(ramp, 4, 1, 2), (std::vector<uint32_t>{0x00000000u, 0x55555555u, 0xaaaaaaaau, 0xffffffffu}));
    QKImageBitmapDestroy(square);
    QKImageBitmapDestroy(column);
    QKImageBitmapDestroy(ramp);
}

// A zero side in the destination is a success that still yields a bitmap with the requested sides.
// A source without pixels scaled to a real size gives all-zero pixels.
TEST(ImageScale, EmptyDestinationAndEmptySource) {
    QKImageBitmap *bitmap = MakeBitmap(3, 2, {1, 2, 3, 4, 5, 6});
    for (uint32_t method : {0u, 1u, 2u, 3u})
        for (auto size : {std::pair<uint32_t, uint32_t>{0, 5}, {5, 0}, {0, 0}}) {
            QKImageBitmap *scaled = nullptr;
            ASSERT_TRUE(QKImageBitmapScale(bitmap, size.first, size.second, method, scaled)) << method;
            EXPECT_EQ(scaled->width, size.first);
            EXPECT_EQ(scaled->height, size.second);
            QKImageBitmapDestroy(scaled);
        }
    QKImageBitmap *empty = nullptr;
    ASSERT_TRUE(QKImageBitmapCreate(0, 4, empty));
    for (uint32_t method : {0u, 1u, 2u})
        EXPECT_EQ(Scaled(empty, 2, 2, method), std::vector<uint32_t>(4, 0u)) << method;
    QKImageBitmapDestroy(empty);
    QKImageBitmapDestroy(bitmap);
}

// Nearest keeps both flags; the smoothing methods set has-alpha from has-transparency.
TEST(ImageScale, FlagsFollowTheMethod) {
    // The telling rows are those where the two flags differ: {true, false} under method 1 must
    // gain has-alpha, and {false, true} must lose it.
    struct Case {
        bool transparency, alpha;
        uint32_t method;
        bool want_alpha;
    } cases[] = {
        {true, false, 0, false}, {true, true, 0, true}, {false, false, 3, false}, {true, false, 1, true},
        {true, false, 2, true},  {false, true, 1, false}, {false, true, 2, false}, {true, true, 2, true},
    };
    for (const Case &c : cases) {
        // These pixels all have a zero alpha byte, yet some cases expect both flags false, so the
        // result must follow the source's flags and not a scan of its pixels.
        QKImageBitmap *bitmap = MakeBitmap(2, 2, {1, 2, 3, 4});
        bitmap->has_transparency = c.transparency;
        bitmap->has_alpha = c.alpha;
        QKImageBitmap *scaled = nullptr;
        ASSERT_TRUE(QKImageBitmapScale(bitmap, 3, 5, c.method, scaled));
        EXPECT_EQ(scaled->has_transparency, c.transparency) << c.method;
        EXPECT_EQ(scaled->has_alpha, c.want_alpha) << c.method << " " << c.transparency << c.alpha;
        QKImageBitmapDestroy(scaled);
        QKImageBitmapDestroy(bitmap);
    }
}

TEST(ImageFlip, MirrorsSwapsAndTurns) {
    struct Case {
        uint32_t width, height;
        bool horizontal, vertical;
        std::vector<uint32_t> want;
    } cases[] = {
        {3, 1, false, true, {1, 2, 3}},
        {3, 1, true, false, {3, 2, 1}},
        {3, 2, true, false, {3, 2, 1, 6, 5, 4}},
        {3, 2, false, true, {4, 5, 6, 1, 2, 3}},
        {3, 2, true, true, {6, 5, 4, 3, 2, 1}},
        {2, 3, true, true, {6, 5, 4, 3, 2, 1}},
        {2, 3, false, true, {5, 6, 3, 4, 1, 2}},
        {3, 2, false, false, {1, 2, 3, 4, 5, 6}},
        {1, 1, true, true, {1}},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> pixels;
        // Pixels are numbered from 1 in row order, so 3 x 2 holds 1 2 3 over 4 5 6. Flipping both
        // ways reverses the whole sequence, while an odd side leaves its middle row or column in
        // place, as 3 4 in the 2 x 3 vertical case.
        for (uint32_t i = 1; i <= c.width * c.height; i++)
            pixels.push_back(i);
        QKImageBitmap *bitmap = MakeBitmap(c.width, c.height, pixels);
        QKImageBitmapFlip(bitmap, c.horizontal, c.vertical);
        // The flip works in place, so the result is read from the same bitmap.
        EXPECT_EQ(Pixels(bitmap), c.want) << c.width << "x" << c.height << " " << c.horizontal << c.vertical;
        QKImageBitmapDestroy(bitmap);
    }
    // A null bitmap and one without pixels must both be accepted. There is no result to compare:
    // returning normally is the check.
    QKImageBitmapFlip(nullptr, true, true);
    QKImageBitmap *empty = nullptr;
    ASSERT_TRUE(QKImageBitmapCreate(0, 3, empty));
    QKImageBitmapFlip(empty, true, true);
    QKImageBitmapDestroy(empty);
}

TEST(ImageScaleAllocation, EveryMethodFailsCleanly) {
    QKImageBitmap *source = MakeBitmap(3, 2, {1, 2, 3, 4, 5, 6});
    // Declared outside the lambdas because the first one fills it and the second frees it.
    QKImageBitmap *scaled = nullptr;
    for (uint32_t method : {0u, 1u, 2u})
        EachAllocationFailing(("method " + std::to_string(method)).c_str(),
                              [&] { return QKImageBitmapScale(source, 5, 7, method, scaled); },
                              [&] { QKImageBitmapDestroy(scaled); });
    QKImageBitmapDestroy(source);
}

} // namespace
