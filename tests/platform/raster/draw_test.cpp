#include "platform/raster/draw.h"
#include "platform/raster/pixel.h"

#include <gtest/gtest.h>

namespace {

// A bitmap of its own pixels filled with one word.
QKRasterBitmap MakeBitmap(uint32_t width, uint32_t height, uint32_t fill,
                          QKRasterAlphaType alpha = kQKRasterAlphaPremultiplied) {
    QKRasterBitmap b;
    EXPECT_TRUE(b.configure(kQKRasterFormat32, alpha, width, height));
    EXPECT_TRUE(b.allocatePixels());
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            reinterpret_cast<uint32_t *>(b.row(y))[x] = fill;
    return b;
}

QKRasterMatrix Identity() {
    QKRasterMatrix m;
    QKRasterMatrixSetIdentity(m);
    return m;
}

// Shades each pixel with a word made of its device column and row, so that a misplaced span
// shows; counts its set-ups and can refuse one.
class CoordinateShader : public QKRasterShader {
public:
    bool fail = false;
    int setups = 0;
    QKRasterShaderSetUp seen = {};
    bool setUp(const QKRasterShaderSetUp &setup) override {
        setups++;
        seen = setup;
        return !fail && QKRasterShader::setUp(setup);
    }
    void shadeSpan(int32_t x, int32_t y, uint32_t *span, int32_t count) override {
        for (int32_t i = 0; i < count; i++)
            span[i] = 0xFF000000 | uint32_t(x + i) << 8 | uint32_t(y);
    }
};

TEST(RasterDraw, CustomShaderFillsItsSpansUnderTheClip) {
    QKRasterBitmap target = MakeBitmap(8, 6, 0);
    CoordinateShader *shader = new CoordinateShader;
    QKRasterPaint paint;
    paint.setShader(shader);
    shader->release();
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(1, 1, 6, 4));
    ASSERT_TRUE(QKRasterDrawPath(target, path, Identity(), {2, 0, 8, 3}, paint));
    EXPECT_EQ(shader->setups, 1);
    EXPECT_EQ(shader->seen.alpha, 255);
    EXPECT_EQ(shader->seen.device, &target);
    for (uint32_t y = 0; y < 6; y++)
        for (uint32_t x = 0; x < 8; x++) {
            bool inside = x >= 2 && x < 7 && y >= 1 && y < 3;
            EXPECT_EQ(target.getPixel32(x, y), inside ? (0xFF000000 | x << 8 | y) : 0u) << x << "," << y;
        }
}

TEST(RasterDraw, ShaderPixelsAreScaledByThePaintAlpha) {
    QKRasterBitmap target = MakeBitmap(4, 1, 0);
    CoordinateShader *shader = new CoordinateShader;
    QKRasterPaint paint;
    paint.setShader(shader);
    shader->release();
    paint.color = 0x80FFFFFF;
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(0, 0, 4, 1));
    ASSERT_TRUE(QKRasterDrawPath(target, path, Identity(), {0, 0, 4, 1}, paint));
    EXPECT_EQ(shader->seen.alpha, 0x80);
    for (uint32_t x = 0; x < 4; x++)
        EXPECT_EQ(target.getPixel32(x, 0), QKRasterScale(0xFF000000 | x << 8, 0x80));
}

TEST(RasterDraw, FailedShaderSetUpDrawsNothing) {
    QKRasterBitmap target = MakeBitmap(4, 4, 0x11223344);
    CoordinateShader *shader = new CoordinateShader;
    shader->fail = true;
    QKRasterPaint paint;
    paint.setShader(shader);
    shader->release();
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(0, 0, 4, 4));
    EXPECT_FALSE(QKRasterDrawPath(target, path, Identity(), {0, 0, 4, 4}, paint));
    for (uint32_t y = 0; y < 4; y++)
        for (uint32_t x = 0; x < 4; x++)
            EXPECT_EQ(target.getPixel32(x, y), 0x11223344u);
}

} // namespace
