// The legacy gradient drawn through the raster kit's fill.
#include "graphics/gfx/legacy_gradient_shader.h"

#include "platform/raster/draw.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Draws legacy gradients through the raster kit's path fill and checks the pixels that come out. A
// helper builds the gradient, wraps it in a shader, gives that to a paint and fills a rectangle on
// a prefilled bitmap, so that untouched pixels can be told apart. The tests cover exact ramp
// values, partly covered edges, row buffers sized by the device, and set-up failures. The last one
// compares the kit's output with spans shaded directly, for every function under two device
// matrices.
constexpr uint32_t kBackground = 0x11223344u;

// Uses EXPECT because ASSERT returns without a value and cannot be used in a function that returns
// one. Pixels are written through the row pointers, so nothing depends on rows being packed.
QKRasterBitmap MakeBitmap(uint32_t width, uint32_t height, uint32_t fill = kBackground) {
    QKRasterBitmap b;
    EXPECT_TRUE(b.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, width, height));
    EXPECT_TRUE(b.allocatePixels());
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            reinterpret_cast<uint32_t *>(b.row(y))[x] = fill;
    return b;
}

// Carries the kit's verdict together with the bitmap, so a test can still look at the pixels after
// a refused draw.
struct Fill {
    bool drawn = false;
    QKRasterBitmap target;
};

// Fills the rectangle (user space) under m with a gradient shader over the same bounds.
Fill FillWithGradient(int32_t function, int32_t filter, QKGfxAffineTransform transform, QKGfxRectangle rect,
                      QKGfxAffineTransform m, uint32_t width, uint32_t height, uint32_t background = kBackground) {
    const float offsets[] = {0, 1};
    const QKGfxColor colors[] = {0xFF000000u, 0xFFFFFFFFu};
    QKGfxGradientRef gradient = nullptr;
    EXPECT_TRUE(QKGfxGradientCreate(function, offsets, colors, 2, false, false, 1, transform, filter, gradient));
    QKRasterShader *shader = nullptr;
    EXPECT_TRUE(QKGfxGradientCreateShader(gradient, rect, shader));
    // Released before drawing: the shader has to keep whatever it needs from the gradient. The
    // shader is likewise released once the paint holds it.
    QKGfxGradientRelease(gradient);
    QKRasterPaint paint;
    paint.setShader(shader);
    shader->release();
    QKRasterPath path;
    EXPECT_TRUE(path.addRect(rect.x, rect.y, rect.width, rect.height));
    Fill fill;
    fill.target = MakeBitmap(width, height, background);
    fill.drawn = QKRasterDrawPath(fill.target, path, QKGfxAffineTransformToKitMatrix(m), {0, 0, int32_t(width),
                                  int32_t(height)}, paint);
    return fill;
}

TEST(LegacyGradientShader, LinearBlackToWhiteThroughTheKit) {
    Fill f = FillWithGradient(kQKGfxGradientLinear, 0, {100, 0, 0, 100, 0, 0}, {0, 0, 200, 1}, {1, 0, 0, 1, 0, 0},
                              200, 1);
    ASSERT_TRUE(f.drawn);
    // The ramp is 100 pixels long and the values fit sampling at pixel centres with the fraction
    // dropped. Pixel 0 gives 0.005 × 255 = 1.3, so 1; pixel 50 gives 0.505 × 255 = 128.8, so 0x80;
    // pixel 99 gives 253.7, so 0xFD. From pixel 100 on the end colour continues.
    EXPECT_EQ(f.target.getPixel32(0, 0), 0xFF010101u);
    EXPECT_EQ(f.target.getPixel32(50, 0), 0xFF808080u);
    EXPECT_EQ(f.target.getPixel32(99, 0), 0xFFFDFDFDu);
    EXPECT_EQ(f.target.getPixel32(100, 0), 0xFFFFFFFFu);
    EXPECT_EQ(f.target.getPixel32(199, 0), 0xFFFFFFFFu);
}

// The kit asks for the pixels an antialiased edge touches, past the bounds' rounded width:
// the half-covered last column still shows the gradient's colour (white) at half coverage.
TEST(LegacyGradientShader, SpansAsWideAsTheKitAsks) {
    // The rectangle spans 0.5 to 10.5, so it touches 11 columns although it is 10 wide. Column 10
    // is half covered, and over a clear background white at half coverage reads directly as 0x80
    // in all four channels. The ramp is one pixel long, so the later columns are plain white.
    Fill f = FillWithGradient(kQKGfxGradientLinear, 0, {1, 0, 0, 1, 0, 0}, {0.5f, 0, 10, 1}, {1, 0, 0, 1, 0, 0}, 12, 1,
                              0);
    ASSERT_TRUE(f.drawn);
    EXPECT_EQ(f.target.getPixel32(5, 0), 0xFFFFFFFFu);
    EXPECT_EQ(f.target.getPixel32(10, 0), 0x80808080u);
    EXPECT_EQ(f.target.getPixel32(11, 0), 0u);
}

// A paint whose bounds map far wider than the device sizes its rows from the pixels the kit
// will ask for, not from the bounds.
TEST(LegacyGradientShader, RowsFollowTheDeviceNotTheBounds) {
    for (int32_t filter : {0, 2}) {
        const float offsets[] = {0, 1};
        const QKGfxColor colors[] = {0xFF000000u, 0xFFFFFFFFu};
        QKGfxGradientRef gradient = nullptr;
        ASSERT_TRUE(QKGfxGradientCreate(kQKGfxGradientLinear, offsets, colors, 2, false, false, 1,
                                        {32, 0, 0, 32, 0, 0}, filter, gradient));
        QKRasterShader *shader = nullptr;
        ASSERT_TRUE(QKGfxGradientCreateShader(gradient, {0, 0, 1e9f, 1e9f}, shader));
        QKGfxGradientRelease(gradient);
        QKRasterPaint paint;
        paint.setShader(shader);
        QKRasterPath path;
        ASSERT_TRUE(path.addRect(0, 0, 16, 2));
        QKRasterBitmap target = MakeBitmap(16, 2);
        ASSERT_TRUE(QKRasterDrawPath(target, path, QKGfxAffineTransformToKitMatrix({1, 0, 0, 1, 0, 0}), {0, 0, 16, 2},
                                     paint));
        // The test keeps its own shader reference until the end of the round so that it can read
        // the shading state after the draw. The cast relies on the gradient's shader being of this
        // class.
        const QKGfxLegacyGradientShading &shading = static_cast<QKGfxLegacyGradientShader *>(shader)->shading();
        EXPECT_EQ(shading.coverage_length, 16u) << filter;
        EXPECT_EQ(target.getPixel32(0, 0) >> 24, 0xFFu);
        // The ramp is 32 pixels long and only 16 are drawn, so blue must still rise from left to
        // right. This shows that the huge bounds did not flatten the gradient.
        EXPECT_LT(target.getPixel32(0, 0) & 0xFF, target.getPixel32(15, 0) & 0xFF) << filter;
        shader->release();
    }
}

TEST(LegacyGradientShader, FailedSetUpDrawsNothing) {
    // Function 7 lies past the range 0 to 6 drawn in the next test, and 4 and −1 are filters that
    // set-up refuses. Creating the gradient and its shader still succeeds, so the error appears
    // only when the kit draws.
    struct {
        int32_t function, filter;
    } cases[] = {{7, 0}, {0, 4}, {0, -1}};
    for (const auto &c : cases) {
        Fill f = FillWithGradient(c.function, c.filter, {100, 0, 0, 100, 0, 0}, {0, 0, 8, 2}, {1, 0, 0, 1, 0, 0}, 8, 2);
        EXPECT_FALSE(f.drawn) << c.function << " " << c.filter;
        for (uint32_t y = 0; y < 2; y++)
            for (uint32_t x = 0; x < 8; x++)
                ASSERT_EQ(f.target.getPixel32(x, y), kBackground) << c.function << " " << c.filter;
    }
}

// Every function, both modes, under a turned and a mirroring device matrix: a fill of whole
// pixels over clear pixels is what the shading gives for the same device transform.
TEST(LegacyGradientShader, FillsMatchTheShadingsSpans) {
    // The first maps (x, y) to (24 − y, x), a quarter turn, and the second to (24 − x, y). Both
    // carry the 24 × 24 square onto itself, so every pixel is fully covered and edge coverage
    // cannot alter the colours.
    const QKGfxAffineTransform devices[] = {{0, 1, -1, 0, 24, 0}, {-1, 0, 0, 1, 24, 0}};
    const float offsets[] = {0, 0.4f, 1};
    // The middle stop is translucent. Over a cleared target, blending leaves the source unchanged,
    // so the words can be compared exactly.
    const QKGfxColor colors[] = {0xFF2040F0u, 0x80FF8000u, 0xFF10E010u};
    for (int32_t function = 0; function <= 6; function++)
        for (int32_t filter : {0, 2})
            for (const auto &m : devices) {
                QKGfxGradientRef gradient = nullptr;
                // Places the gradient's origin at (12, 8), away from the square's centre at (12,
                // 12), with one unit being 9 pixels. The quarter turn moves that origin to (16,
                // 12), so a matrix applied wrongly changes the picture.
                ASSERT_TRUE(QKGfxGradientCreate(function, offsets, colors, 3, true, false, 2, {9, 0, 0, 9, 12, 8},
                                                filter, gradient));
                QKGfxRectangle rect = {0, 0, 24, 24};
                QKRasterShader *shader = nullptr;
                ASSERT_TRUE(QKGfxGradientCreateShader(gradient, rect, shader));
                QKRasterPaint paint;
                paint.setShader(shader);
                shader->release();
                QKRasterPath path;
                ASSERT_TRUE(path.addRect(0, 0, 24, 24));
                QKRasterBitmap target = MakeBitmap(24, 24, 0);
                ASSERT_TRUE(QKRasterDrawPath(target, path, QKGfxAffineTransformToKitMatrix(m), {0, 0, 24, 24}, paint));

                // The reference result: the same gradient and bounds, set up with the same device
                // matrix but shaded row by row without the kit.
                QKGfxLegacyGradientShading shading;
                QKGfxLegacyGradientShadingInitialize(shading, gradient, rect);
                QKGfxGradientRelease(gradient);
                // Kept in a variable and asserted only after the shading is finalized, because an
                // ASSERT here would return early and skip the clean-up.
                bool ready = QKGfxLegacyGradientShadingSetUp(shading, m);
                std::vector<uint32_t> row(24);
                for (int32_t y = 0; y < 24 && ready; y++) {
                    QKGfxLegacyGradientShadingShadeSpan(shading, 0, y, row.data(), 24);
                    for (uint32_t x = 0; x < 24; x++)
                        EXPECT_EQ(target.getPixel32(x, uint32_t(y)), row[x]) << function << " " << filter << " " << x
                                                                               << "," << y;
                }
                QKGfxLegacyGradientShadingFinalize(shading);
                ASSERT_TRUE(ready);
                // Stops at the first combination that differs; otherwise 28 combinations of 576
                // pixels each could all report.
                if (HasFailure())
                    return;
            }
}

} // namespace
