// Image drawing: frames rendered through transforms against numpy's turns, flips and
// repeats, the gravity placement against its Python model, and bad sizes.
#include "images/image_transformed.h"

#include "images/image.h"

#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "images/image_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bitmap_test_support.h"
#include "image_drawing_model.inc"

namespace {

class ImageDrawing : public ::testing::Test {
protected:
    void SetUp() override { QKGfxInitialize(); }
    void TearDown() override { QKGfxFinalize(); }
};

// A premultiplied graphics image over a copy of the words.
QKGfxImageRef MakeImage(uint32_t width, uint32_t height, const uint32_t *words) {
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, width, height, width * 4, const_cast<uint32_t *>(words)};
    QKGfxImageRef image = nullptr;
    EXPECT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    return image;
}

TEST_F(ImageDrawing, TransformedFramesEqualNumpysTurnsFlipsAndRepeats) {
    for (const ModelTransform &c : kModelTransforms) {
        QKGfxImageRef image = MakeImage(c.sw, c.sh, c.source);
        QKPoint target = {int16_t(c.target_width), int16_t(c.target_height)};
        QKImageBitmap *bitmap = nullptr;
        ASSERT_TRUE(QKImageBitmapCreateWithTransformedImage(image, c.transform,
                                                            c.target_width != 0 ? &target : nullptr, 0, bitmap))
            << c.name;
        ASSERT_EQ(bitmap->width, c.dw) << c.name;
        ASSERT_EQ(bitmap->height, c.dh) << c.name;
        std::vector<uint32_t> want(c.expected, c.expected + c.dw * c.dh);
        EXPECT_EQ(Pixels(bitmap), want) << c.name << " of " << c.sw << "x" << c.sh;
        // Every source holds a transparent pixel and an opaque one.
        EXPECT_TRUE(bitmap->has_transparency) << c.name;
        QKImageBitmapDestroy(bitmap);
        QKGfxImageRelease(image);
    }
}

// An opaque frame drawn to whole pixels leaves no transparency; turned by 45 degrees its
// corners are empty.
TEST_F(ImageDrawing, TransparencyFlagsFollowTheDrawnPixels) {
    std::vector<uint32_t> opaque(16, 0xFF336699u);
    QKGfxImageRef image = MakeImage(4, 4, opaque.data());
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(QKImageBitmapCreateWithTransformedImage(image, QKGfxAffineTransformMakeScale(2, 2), nullptr, 0, bitmap));
    EXPECT_FALSE(bitmap->has_transparency);
    EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 7, 7), 0xFF336699u);
    QKImageBitmapDestroy(bitmap);

    float s = std::sqrt(2.0f) / 2;
    QKGfxAffineTransform turn = {s, s, -s, s, 4 * s, 0};
    ASSERT_TRUE(QKImageBitmapCreateWithTransformedImage(image, turn, nullptr, 0, bitmap));
    EXPECT_EQ(bitmap->width, 6u); // ceil(4 * sqrt 2)
    EXPECT_EQ(bitmap->height, 6u);
    EXPECT_TRUE(bitmap->has_transparency);
    EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 0, 0), 0u);
    EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 2, 2), 0xFF336699u);
    QKImageBitmapDestroy(bitmap);
    QKGfxImageRelease(image);
}

// A turn through a float rotation leaves the sides a hair over their whole values; that
// must not add a row or a column.
TEST_F(ImageDrawing, FloatNoiseOnTheSidesAddsNoPixel) {
    std::vector<uint32_t> opaque(20 * 10, 0xFF000000u);
    QKGfxImageRef image = MakeImage(20, 10, opaque.data());
    QKGfxAffineTransform t = QKGfxAffineTransformMakeTranslation(5, 10);
    t = QKGfxAffineTransformRotate(t, 90);
    t = QKGfxAffineTransformTranslate(t, -10, -5);
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(QKImageBitmapCreateWithTransformedImage(image, t, nullptr, 0, bitmap));
    EXPECT_EQ(bitmap->width, 10u);
    EXPECT_EQ(bitmap->height, 20u);
    QKImageBitmapDestroy(bitmap);
    QKGfxImageRelease(image);
}

TEST_F(ImageDrawing, BadSizesAndImagesHandNothingOut) {
    std::vector<uint32_t> words(4, 0xFFFFFFFFu);
    QKGfxImageRef image = MakeImage(2, 2, words.data());
    float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const QKGfxAffineTransform bad[] = {
        {0, 0, 0, 0, 0, 0},       // singular: nothing to draw
        {nan, 0, 0, 1, 0, 0},     // not finite
        {inf, 0, 0, 1, 0, 0},
        {1e9f, 0, 0, 1, 0, 0},    // larger than any bitmap the layer draws
        {1, 0, 0, 1e5f, 0, 0},
    };
    for (const QKGfxAffineTransform &t : bad) {
        QKImageBitmap *bitmap = reinterpret_cast<QKImageBitmap *>(0x1);
        EXPECT_FALSE(QKImageBitmapCreateWithTransformedImage(image, t, nullptr, 0, bitmap)) << t.a << " " << t.d;
        EXPECT_EQ(bitmap, reinterpret_cast<QKImageBitmap *>(0x1));
    }
    const QKPoint bad_targets[] = {{0, 5}, {5, -1}, {-32768, 5}};
    for (const QKPoint &target : bad_targets) {
        QKImageBitmap *bitmap = nullptr;
        EXPECT_FALSE(QKImageBitmapCreateWithTransformedImage(image, QKGfxAffineTransformMakeIdentity(), &target, 0,
                                                             bitmap));
        EXPECT_EQ(bitmap, nullptr);
    }
    QKImageBitmap *bitmap = nullptr;
    EXPECT_FALSE(QKImageBitmapCreateWithTransformedImage(nullptr, QKGfxAffineTransformMakeIdentity(), nullptr, 0, bitmap));
    QKGfxImageRelease(image);
}

TEST_F(ImageDrawing, RenderingFailsCleanlyWhenMemoryRunsOut) {
    std::vector<uint32_t> words(6, 0x80402010u);
    QKGfxImageRef image = MakeImage(3, 2, words.data());
    QKImageBitmap *bitmap = nullptr;
    EachAllocationFailing(
        "a transformed frame",
        [&] {
            bitmap = nullptr;
            return QKImageBitmapCreateWithTransformedImage(image, QKGfxAffineTransformMakeScale(-2, 3), nullptr, 0,
                                                           bitmap) ||
                   bitmap != nullptr;
        },
        [&] { QKImageBitmapDestroy(bitmap); });
    QKGfxImageRelease(image);
}

TEST(ImageGravity, EveryCodeAgainstTheModel) {
    for (const ModelGravity &c : kModelGravity) {
        QKRectangle got = QKImageGravityPlace({c.x, c.y, c.width, c.height}, c.image_width, c.image_height, c.code);
        EXPECT_EQ(got.x, c.ex) << "code " << c.code << " rect " << c.x << "," << c.y << " " << c.width << "x"
                               << c.height << " image " << c.image_width << "x" << c.image_height;
        EXPECT_EQ(got.y, c.ey) << "code " << c.code;
        EXPECT_EQ(got.width, c.ew) << "code " << c.code;
        EXPECT_EQ(got.height, c.eh) << "code " << c.code;
    }
}

} // namespace
