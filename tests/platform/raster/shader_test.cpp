#include "platform/raster/draw.h"
#include "platform/raster/shader.h"
#include "raster_test_support.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

QKRasterBitmap Tile(QKRasterAlphaType alpha = kQKRasterAlphaPremultiplied) {
    QKRasterBitmap t = RasterMakeBitmap(4, 3, 0, alpha);
    for (uint32_t y = 0; y < 3; y++)
        for (uint32_t x = 0; x < 4; x++) {
            uint32_t a = alpha == kQKRasterAlphaOpaque ? 0x12 : 0x40 + 0x30 * x;
            uint32_t c = std::min<uint32_t>(a, 0x20 * y + 0x10 * x);
            RasterWord(t, x, y) = a << 24 | c << 16 | (a - c) << 8 | (c / 2);
        }
    return t;
}

// Routes a draw through the general route with the default combine (source over), so that
// the bitmap shader's own spans are what reach the pixels.
class SpanOver : public QKRasterTransferMode {};

QKRasterBitmap Fill(QKRasterShader *shader, bool general, uint32_t color = 0xFF000000) {
    QKRasterBitmap target = RasterMakeBitmap(23, 17, 0);
    QKRasterPaint paint;
    paint.color = color;
    paint.setShader(shader);
    if (general) {
        SpanOver *mode = new SpanOver;
        paint.setMode(mode);
        mode->release();
    }
    QKRasterPath path;
    EXPECT_TRUE(path.addRect(0, 0, 23, 17));
    EXPECT_TRUE(QKRasterDrawPath(target, path, RasterIdentity(), {0, 0, 23, 17}, paint));
    return target;
}

TEST(RasterBitmapShader, NearestRepeatsTheTileBothWaysFromItsLocalMatrix) {
    QKRasterBitmap tile = Tile();
    QKRasterShader *shader = nullptr;
    ASSERT_TRUE(QKRasterBitmapShader::create(tile, 0, RasterAffine(1, 0, 2, 0, 1, -1), shader));
    QKRasterBitmap drawn = Fill(shader, false);
    for (uint32_t y = 0; y < 17; y++)
        for (uint32_t x = 0; x < 23; x++)
            ASSERT_EQ(RasterWord(drawn, x, y), RasterWord(tile, (x + 4 - 2) % 4, (y + 1) % 3)) << x << "," << y;
    shader->release();
}

// Every filter level under a turning, scaling local matrix: the shader's spans are what cairo
// draws natively (exactly for nearest; pixman's filtered fetches round a channel by one
// differently from one code path to another), and the levels differ from one another where
// the matrix scales up.
TEST(RasterBitmapShader, SpansMatchTheNativeDrawForEveryFilter) {
    QKRasterBitmap tile = Tile();
    const double t = 0.3;
    QKRasterMatrix local = RasterAffine(float(2.5 * std::cos(t)), float(-2.5 * std::sin(t)), 1.7f,
                                        float(2.5 * std::sin(t)), float(2.5 * std::cos(t)), 0.4f);
    QKRasterBitmap previous;
    for (int filter = 0; filter <= 3; filter++) {
        SCOPED_TRACE(filter);
        QKRasterShader *shader = nullptr;
        ASSERT_TRUE(QKRasterBitmapShader::create(tile, filter, local, shader));
        EXPECT_EQ(shader->asBitmapShader()->filter(), QKRasterFilter(filter));
        QKRasterBitmap native = Fill(shader, false), spans = Fill(shader, true);
        uint32_t tolerance = filter == 0 ? 0 : 1;
        EXPECT_TRUE(RasterNear(spans, native, tolerance));
        if (filter == 1) {
            EXPECT_TRUE(RasterDiffer(native, previous, 1)) << "bilinear drew as nearest";
        }
        previous = native;
        // The paint's alpha scales the pattern on both routes.
        QKRasterBitmap half_native = Fill(shader, false, 0x80000000), half_spans = Fill(shader, true, 0x80000000);
        EXPECT_TRUE(RasterNear(half_spans, half_native, tolerance));
        shader->release();
    }
}

TEST(RasterBitmapShader, OpaqueTilesDrawOpaque) {
    QKRasterBitmap tile = Tile(kQKRasterAlphaOpaque);
    QKRasterShader *shader = nullptr;
    ASSERT_TRUE(QKRasterBitmapShader::create(tile, 0, RasterIdentity(), shader));
    for (bool general : {false, true}) {
        QKRasterBitmap drawn = Fill(shader, general);
        EXPECT_EQ(RasterWord(drawn, 5, 4), RasterWord(tile, 1, 1) | 0xFF000000) << general;
    }
    shader->release();
}

TEST(RasterBitmapShader, CreationRefusesBadFiltersAndEmptyBitmaps) {
    QKRasterBitmap tile = Tile(), empty;
    QKRasterShader *shader = nullptr;
    EXPECT_FALSE(QKRasterBitmapShader::create(tile, 4, RasterIdentity(), shader));
    EXPECT_FALSE(QKRasterBitmapShader::create(tile, -1, RasterIdentity(), shader));
    EXPECT_FALSE(QKRasterBitmapShader::create(empty, 0, RasterIdentity(), shader));
    EXPECT_EQ(shader, nullptr);
    // A local matrix that cannot be inverted fails the draw instead of drawing garbage.
    ASSERT_TRUE(QKRasterBitmapShader::create(tile, 0, RasterAffine(0, 0, 0, 0, 0, 0), shader));
    QKRasterBitmap target = RasterMakeBitmap(4, 4, 0x01020304);
    QKRasterPaint paint;
    paint.setShader(shader);
    shader->release();
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(0, 0, 4, 4));
    EXPECT_FALSE(QKRasterDrawPath(target, path, RasterIdentity(), {0, 0, 4, 4}, paint));
    EXPECT_EQ(RasterWord(target, 2, 2), 0x01020304u);
}

} // namespace

namespace {

// A tile whose rows are not a multiple of 4 bytes long is read through a padded copy.
TEST(RasterBitmapShader, TilesWithOddRowsDrawLikeTheirPackedCopies) {
    QKRasterBitmap packed = Tile();
    std::vector<uint8_t> bytes(4 * 3 * 4 + 3 * 3 + 1, 0xEE);
    QKRasterBitmap odd;
    ASSERT_TRUE(odd.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, 4, 3, 19));
    odd.wrapPixels(bytes.data() + 1);
    for (uint32_t y = 0; y < 3; y++)
        std::memcpy(odd.row(y), packed.row(y), 16);
    for (bool general : {false, true}) {
        QKRasterShader *a = nullptr, *b = nullptr;
        ASSERT_TRUE(QKRasterBitmapShader::create(packed, 0, RasterAffine(1, 0, 1, 0, 1, 2), a));
        ASSERT_TRUE(QKRasterBitmapShader::create(odd, 0, RasterAffine(1, 0, 1, 0, 1, 2), b));
        EXPECT_TRUE(RasterSame(Fill(b, general), Fill(a, general))) << general;
        a->release();
        b->release();
    }
    EXPECT_EQ(bytes[0], 0xEE);
}

} // namespace
