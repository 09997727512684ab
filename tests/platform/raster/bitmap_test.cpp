/*
 * Checks the raster bitmap and the pixel arithmetic beneath drawing. A bitmap is first configured
 * with a format and size and only then given pixels: either a reference-counted data block, which
 * its copies share, or the caller's own memory, which it merely points at. Several tests therefore
 * look at the same pixels both through the bitmap and in the memory behind it, or follow the
 * block's reference count. The arithmetic tests run over whole channel ranges, because rounding
 * errors show up only at single values.
 */
#include "platform/raster/bitmap.h"
#include "platform/raster/draw.h"
#include "platform/raster/pixel.h"
#include "raster_test_support.h"

#include "foundation/value.h"

#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(RasterBitmap, ConfigureChecksRowBytesAndSizeProducts) {
    // The two huge cases fit a 64-bit size_t, even 0xFFFFFFFF squared, but overflow a 32-bit one,
    // so what is expected depends on the platform.
    const bool k64 = sizeof(size_t) > 4;
    struct Case {
        QKRasterFormat format;
        uint32_t width, height;
        // Zero asks for the tightest row: 5 pixels of 4 bytes give 20. A given length of 19 is too
        // short and refused, while 22 is accepted although it is no multiple of 4. SIZE_MAX is
        // long enough for a row but overflows when multiplied by the height of 2.
        size_t row_bytes;
        bool ok;
        // After a refusal the row length reads zero.
        size_t expected_row_bytes;
    } cases[] = {
        {kQKRasterFormat32, 5, 3, 0, true, 20},
        {kQKRasterFormatAlpha8, 5, 3, 0, true, 5},
        {kQKRasterFormat32, 5, 3, 19, false, 0},
        {kQKRasterFormat32, 5, 3, 22, true, 22},
        {kQKRasterFormatNone, 5, 3, 0, false, 0},
        // rowBytes x height past size_t: refused before anything is allocated.
        {kQKRasterFormatAlpha8, 0xFFFFFFFF, 0xFFFFFFFF, 0, k64, k64 ? 0xFFFFFFFF : 0},
        {kQKRasterFormat32, 0xFFFFFFFF, 2, 0, k64, k64 ? size_t(0xFFFFFFFF) * 4 : 0},
        {kQKRasterFormat32, 3, 2, SIZE_MAX, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " row bytes " << c.row_bytes);
        QKRasterBitmap b;
        EXPECT_EQ(b.configure(c.format, kQKRasterAlphaPremultiplied, c.width, c.height, c.row_bytes), c.ok);
        EXPECT_EQ(b.rowBytes(), c.expected_row_bytes);
        EXPECT_FALSE(b.hasPixels());
    }
}

TEST(RasterBitmap, AFailedAllocationLeavesNoPixels) {
    QKRasterBitmap b;
    ASSERT_TRUE(b.configure(kQKRasterFormatAlpha8, kQKRasterAlphaPremultiplied, 64, 64));
    // The failure stays armed over both calls below, since each has to allocate a block.
    QKMemoryArmFailure(1, true);
    EXPECT_FALSE(b.allocatePixels());
    // One byte stands in for 4096, so the copy must fail before it reads from its source.
    uint8_t byte = 0;
    EXPECT_FALSE(b.copyPixelsIntoData(&byte));
    // Disarmed before the checks go on, or later allocations would fail as well.
    QKMemoryArmFailure(0, false);
    EXPECT_FALSE(b.hasPixels());
}

TEST(RasterBitmap, CopiesShareThePixelsOfTheDataBlock) {
    const uint32_t words[4] = {1, 2, 3, 4};
    QKRasterBitmap a;
    ASSERT_TRUE(a.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, 2, 2));
    ASSERT_TRUE(a.copyPixelsIntoData(words));
    EXPECT_NE(a.pixels(), static_cast<const void *>(words));
    QKRasterData *data = a.data();
    EXPECT_EQ(data->referenceCount(), 1);
    {
        QKRasterBitmap b = a, c;
        c = b;
        // Copy construction and assignment each add a reference: a, b and c make three, and the
        // end of the scope takes two away.
        EXPECT_EQ(data->referenceCount(), 3);
        // Written through c and read through a, since there is only one set of pixels.
        RasterWord(c, 1, 1) = 99;
        EXPECT_EQ(a.getPixel32(1, 1), 99u);
    }
    EXPECT_EQ(data->referenceCount(), 1);
    // Wrapping keeps no block and points at the caller's words.
    uint32_t own[4] = {5, 6, 7, 8};
    QKRasterBitmap w = a;
    // The copy had brought the count to two; wrapping has to give that reference up, or the block
    // would never be freed.
    w.wrapPixels(own);
    EXPECT_EQ(w.data(), nullptr);
    EXPECT_EQ(w.getPixel32(1, 0), 6u);
    EXPECT_EQ(data->referenceCount(), 1);
}

TEST(RasterBitmap, OpaqueReadsForceAlpha) {
    // The second word has half alpha. An opaque read replaces the alpha and leaves the colour as
    // it is, so 0x80800000 reads as 0xFF800000.
    uint32_t words[2] = {0x00123456, 0x80800000};
    QKRasterBitmap b;
    ASSERT_TRUE(b.configure(kQKRasterFormat32, kQKRasterAlphaOpaque, 2, 1));
    b.wrapPixels(words);
    EXPECT_TRUE(b.isOpaque());
    EXPECT_EQ(b.getPixel32(0, 0), 0xFF123456u);
    EXPECT_EQ(b.getPixel32(1, 0), 0xFF800000u);
    // Reading works on a copy of the word; only forceOpaqueAlpha below writes to the caller's
    // memory.
    EXPECT_EQ(words[0], 0x00123456u);
    b.forceOpaqueAlpha();
    EXPECT_EQ(words[0], 0xFF123456u);
    EXPECT_EQ(words[1], 0xFF800000u);
    // Premultiplied bitmaps read as stored.
    uint32_t p = 0x00123456;
    QKRasterBitmap q;
    ASSERT_TRUE(q.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, 1, 1));
    q.wrapPixels(&p);
    EXPECT_EQ(q.getPixel32(0, 0), 0x00123456u);
    // Does nothing on a premultiplied bitmap, where the alpha carries meaning.
    q.forceOpaqueAlpha();
    EXPECT_EQ(p, 0x00123456u);
}

// Rows of 8-bit masks and odd 32-bit rasters whose length is not a multiple of 4 reach
// cairo through padded copies: every row is drawn and nothing past a row is touched.
TEST(RasterBitmap, RowsNotAMultipleOfFourAreDrawnThroughPaddedCopies) {
    struct Case {
        QKRasterFormat format;
        uint32_t width;
        size_t row_bytes;
    } cases[] = {{kQKRasterFormatAlpha8, 5, 5}, {kQKRasterFormatAlpha8, 7, 9}, {kQKRasterFormat32, 3, 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " row bytes " << c.row_bytes);
        const uint32_t height = 4;
        // Everything starts as 0xEE and only the pixels are cleared, so the padding keeps its
        // mark. The extra byte at the end catches a write past the last row, which matters for the
        // width of 5 that has no padding.
        std::vector<uint8_t> bytes(c.row_bytes * height + 1, 0xEE);
        QKRasterBitmap b;
        ASSERT_TRUE(b.configure(c.format, kQKRasterAlphaPremultiplied, c.width, height, c.row_bytes));
        b.wrapPixels(bytes.data());
        uint32_t bpp = b.bytesPerPixel();
        for (uint32_t y = 0; y < height; y++)
            std::memset(b.row(y), 0, size_t(c.width) * bpp);
        QKRasterPaint paint;
        // White at alpha 0x80 is 0x80808080 once premultiplied, and 0x80 in a mask.
        paint.color = 0x80FFFFFF;
        QKRasterPath path;
        // Covers all but the outermost columns, and rows 1 and 2. At width 3 just column 1 is
        // left.
        ASSERT_TRUE(path.addRect(1, 1, float(c.width - 2), 2));
        ASSERT_TRUE(QKRasterDrawPath(b, path, RasterIdentity(), {0, 0, 100, 100}, paint));
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                bool inside = x >= 1 && x + 1 < c.width && y >= 1 && y < 3;
                uint32_t v = bpp == 1 ? b.getPixel8(x, y) : b.getPixel32(x, y);
                EXPECT_EQ(v, inside ? (bpp == 1 ? 0x80u : 0x80808080u) : 0u) << x << "," << y;
            }
            for (size_t k = size_t(c.width) * bpp; k < c.row_bytes; k++)
                EXPECT_EQ(b.row(y)[k], 0xEE) << "padding of row " << y;
        }
        EXPECT_EQ(bytes.back(), 0xEE);
    }
}

TEST(RasterBitmap, DataBlocksRetainedAndReleasedFromTwoThreadsEndAtZero) {
    QKRasterData *data = nullptr;
    ASSERT_TRUE(QKRasterData::create(16, data));
    QKRasterBitmap b;
    ASSERT_TRUE(b.configure(kQKRasterFormatAlpha8, kQKRasterAlphaPremultiplied, 4, 4));
    ASSERT_TRUE(b.setData(data));
    // The bitmap has taken its own reference, so giving up the creator's leaves the count at one.
    data->release();
    // Each round adds and drops two references, and two threads do so at once. If the count were
    // not changed atomically, a lost step would leave it wrong or free the block early.
    auto churn = [&b] {
        for (int i = 0; i < 20000; i++) {
            QKRasterBitmap copy = b;
            copy.data()->retain();
            copy.data()->release();
        }
    };
    std::thread one(churn), two(churn);
    one.join();
    two.join();
    // Read after both joins; the one left is b's own.
    EXPECT_EQ(b.data()->referenceCount(), 1);
}

// Premultiplication rounds c x a / 255 to nearest, for every channel and alpha.
TEST(RasterPixel, PremultiplyRoundsEveryChannelAlphaPair) {
    for (uint32_t a = 0; a < 256; a++)
        for (uint32_t c = 0; c < 256; c++) {
            // This is c x a / 255 plus one half, cut to an integer. With c 1 and a 128 it is 511 /
            // 510 = 1, with a 127 it is 509 / 510 = 0. Exact halves cannot occur because 255 is
            // odd.
            uint32_t expected = (2 * c * a + 255) / 510;
            uint32_t word = QKRasterPremultiply(a << 24 | c << 16 | c << 8 | c);
            ASSERT_EQ(word, a << 24 | expected << 16 | expected << 8 | expected) << "c " << c << " a " << a;
            ASSERT_EQ(QKRasterDiv255(c * a), expected);
            ASSERT_EQ(QKRasterScale(c << 24 | c << 16 | c << 8 | c, a),
                      expected << 24 | expected << 16 | expected << 8 | expected);
        }
}

TEST(RasterPixel, MixWeighsByCoverage) {
    for (uint32_t c = 0; c < 256; c++)
        for (uint32_t k : {0u, 1u, 128u, 255u})
            for (uint32_t d : {0u, 77u, 255u}) {
                // The two weights add up to 255 and the sum is divided once, so it is rounded
                // once; rounding each product separately could be off by one.
                uint32_t expected = QKRasterDiv255(k * c + d * (255 - c));
                // The multiplier repeats one value in all four channels, so a carry from one
                // channel into the next would show.
                uint32_t m = QKRasterMix(k * 0x01010101u, d * 0x01010101u, c);
                ASSERT_EQ(m, expected * 0x01010101u) << k << " " << d << " " << c;
            }
}

} // namespace
