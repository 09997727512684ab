// Image drawing: frames rendered through transforms against numpy's turns, flips and
// repeats, the gravity placement against its Python model, and bad sizes.
#include "images/image_transformed.h"

#include "images/image.h"

#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "images/image_bitmap.h"
#include "images/image_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bitmap_test_support.h"
#include "image_drawing_model.inc"

namespace {

// Only the graphics layer is needed for rendering a frame to a bitmap; no stack, card or display
// exists in these tests.
class ImageDrawing : public ::testing::Test {
protected:
    void SetUp() override { QKGfxInitialize(); }
    void TearDown() override { QKGfxFinalize(); }
};

// A premultiplied graphics image over a copy of the words.
QKGfxImageRef MakeImage(uint32_t width, uint32_t height, const uint32_t *words) {
    // The raster's pointer is not const, hence the cast. A row is width * 4 bytes with no padding,
    // so the words have to be packed.
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, width, height, width * 4, const_cast<uint32_t *>(words)};
    QKGfxImageRef image = nullptr;
    EXPECT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    return image;
}

TEST_F(ImageDrawing, TransformedFramesEqualNumpysTurnsFlipsAndRepeats) {
    for (const ModelTransform &c : kModelTransforms) {
        QKGfxImageRef image = MakeImage(c.sw, c.sh, c.source);
        // A model row with target width 0 has no target size; null is passed and the bitmap's size
        // follows from the transform.
        QKPoint target = {int16_t(c.target_width), int16_t(c.target_height)};
        QKImageBitmap *bitmap = nullptr;
        ASSERT_TRUE(QKImageBitmapCreateWithTransformedImage(image, c.transform,
                                                            c.target_width != 0 ? &target : nullptr, 0, bitmap))
            << c.name;
        // The sizes are asserted before the pixels because the pixels are compared as one flat
        // list: a 2 x 3 and a 3 x 2 result could hold the same six words.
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
    // 4 x 4 doubled is 8 x 8, so (7, 7) below is the last pixel, where an edge blended with the
    // empty background would show first.
    ASSERT_TRUE(QKImageBitmapCreateWithTransformedImage(image, QKGfxAffineTransformMakeScale(2, 2), nullptr, 0, bitmap));
    EXPECT_FALSE(bitmap->has_transparency);
    EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 7, 7), 0xFF336699u);
    QKImageBitmapDestroy(bitmap);

    float s = std::sqrt(2.0f) / 2;
    // A point (x, y) goes to (s*x - s*y + 4s, s*x + s*y). The corner (0, 4) would land at x = -4s,
    // so the shift of 4s brings the leftmost corner to 0 and the whole diamond into the bitmap.
    QKGfxAffineTransform turn = {s, s, -s, s, 4 * s, 0};
    ASSERT_TRUE(QKImageBitmapCreateWithTransformedImage(image, turn, nullptr, 0, bitmap));
    EXPECT_EQ(bitmap->width, 6u); // ceil(4 * sqrt 2)
    EXPECT_EQ(bitmap->height, 6u);
    EXPECT_TRUE(bitmap->has_transparency);
    // (0, 0) lies outside the diamond and stays empty, while (2, 2) is near its middle and keeps
    // the exact colour, untouched by the softened edges.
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
    // The last step added acts first: the image's centre (10, 5) goes to the origin, the turn
    // follows, and the centre then moves to (5, 10), the middle of the 10 x 20 result. The corner
    // (0, 0) ends at (10, 0).
    QKGfxAffineTransform t = QKGfxAffineTransformMakeTranslation(5, 10);
    t = QKGfxAffineTransformRotate(t, 90);
    t = QKGfxAffineTransformTranslate(t, -10, -5);
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(QKImageBitmapCreateWithTransformedImage(image, t, nullptr, 0, bitmap));
    // The cosine of 90 degrees in floats is not exactly 0, so a side may come out as 10.000001. A
    // bare ceil would make that 11 and leave an almost empty column.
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
        // The pointer starts at a marker that is never followed. Comparing with it afterwards
        // proves that a failed call leaves the output alone, which a null start could not tell
        // from writing null.
        QKImageBitmap *bitmap = reinterpret_cast<QKImageBitmap *>(0x1);
        EXPECT_FALSE(QKImageBitmapCreateWithTransformedImage(image, t, nullptr, 0, bitmap)) << t.a << " " << t.d;
        EXPECT_EQ(bitmap, reinterpret_cast<QKImageBitmap *>(0x1));
    }
    // Both sides of a target have to be positive. -32768 is the one 16-bit value whose negation
    // does not fit in 16 bits, so merely flipping the sign would not make it usable.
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
    // A run counts as successful also when the call returned false but left a bitmap behind, so a
    // half-made result cannot pass for a proper failure. The bitmap is set to null at the start of
    // each run so that nothing from an earlier one is seen.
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

// Placement is arithmetic on rectangles, so this needs no fixture. The four values are expected
// rather than asserted, so that a wrong code shows its whole rectangle at once.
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

// ---------------------------------------------------------------------------------------
// The image control drawing through the drawing context.

#include "graphics/graphics_context.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "support/call_log_context.h"

#include "image_rep_double.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// One frame made in memory from the given words, premultiplied as a decoder may hand it.
class WordsRep : public QKLoadableImageRep {
public:
    // The words are copied, so the caller's array may go away before the frame is loaded. The flag
    // is only passed on by loadFrames; nothing here converts the words, so it has to describe them
    // truthfully.
    WordsRep(uint32_t width, uint32_t height, const uint32_t *words, bool premultiplied)
        : m_width(width), m_height(height), m_words(words, words + size_t(width) * height),
          m_premultiplied(premultiplied) {}
    uint32_t getType() override { return kQKImageRepTypeResident; }
    uint32_t getDataType() override { return 0; }
    uint32_t getFrameCount() override { return 1; }
    // The size is known without loading, so asking for the geometry makes no bitmap.
    bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) override {
        r_width = m_width;
        r_height = m_height;
        return true;
    }
    // On success the caller takes over the array and the bitmap in it. The three outputs are
    // written only after everything has been made, and the array is freed if the bitmap fails, so
    // a false return hands out nothing.
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) override {
        QKImageFrame *frames = nullptr;
        if (!QKMemoryNewArray(1, sizeof(QKImageFrame), frames))
            return false;
        frames[0] = {};
        if (!QKImageBitmapCreateWithPixels(m_words.data(), m_width * 4, m_width, m_height, frames[0].bitmap)) {
            QKMemoryDeleteArray(frames);
            return false;
        }
        // The words arrive without any note of their alpha, so the transparency flag is worked out
        // from the pixels before the frame is handed on.
        QKImageBitmapCheckTransparency(frames[0].bitmap);
        frames[0].x_scale = frames[0].y_scale = 1.0f;
        r_frames = frames;
        r_count = 1;
        r_premultiplied = m_premultiplied;
        return true;
    }

private:
    uint32_t m_width, m_height;
    std::vector<uint32_t> m_words;
    bool m_premultiplied;
};

// Premultiplied words of the size with a graphics context over them whose origin is (x, y).
struct Canvas {
    uint32_t width, height;
    // The context writes straight into this vector, so it must not be resized while the canvas
    // lives. For the same reason a canvas is not to be copied: the copy would delete the same two
    // contexts a second time.
    std::vector<uint32_t> words;
    QKGfxContextRef gfx = nullptr;
    QKGraphicsContext *dc = nullptr;
    Canvas(uint32_t w, uint32_t h, int32_t x = 0, int32_t y = 0) : width(w), height(h), words(size_t(w) * h, 0) {
        EXPECT_TRUE(QKGfxContextCreateWithPixels(w, h, w * 4, words.data(), true, gfx));
        // Moves the point (x, y) of the card to word 0. For a control at (20, 10) the canvas then
        // holds just the control, while the control goes on drawing in card coordinates.
        QKGfxContextTranslate(gfx, -float(x), -float(y));
        dc = new QKGraphicsContext(gfx);
    }
    ~Canvas() {
        // The drawing context goes first because it draws through the graphics context released
        // after it.
        delete dc;
        QKGfxContextRelease(gfx);
    }
};

// Channels apart by more than the tolerance, as "x,y: got want" lines (at most 8).
std::string Differences(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want, uint32_t width,
                        int tolerance) {
    // An empty string means equal within the tolerance, so tests compare the result with "" and a
    // failure prints the pixels themselves.
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); i++)
        for (int shift = 0; shift < 32; shift += 8) {
            // Each of the four bytes is compared by itself. Compared as whole words, a difference
            // of 1 in the top byte would look like millions.
            int a = int(got[i] >> shift & 0xFF), b = int(want[i] >> shift & 0xFF);
            if (std::abs(a - b) > tolerance) {
                // The count goes on past 8 while the lines stop, which keeps the message short
                // when a whole picture is wrong. The break below gives a pixel one line even if
                // several of its channels differ.
                if (shown++ < 8) {
                    char line[64];
                    std::snprintf(line, sizeof line, "%zu,%zu: %08x %08x\n", i % width, i / width, got[i], want[i]);
                    out += line;
                }
                break;
            }
        }
    // The loop ends with the shorter list, so without this a drawing cut short would count as
    // equal.
    if (got.size() != want.size())
        out += "sizes differ\n";
    return out;
}

// A call-log context that keeps what drawImage was handed.
class DescriptorLog : public QKCallLogContext {
public:
    using QKCallLogContext::QKCallLogContext;
    void drawImage(const QKImageDescriptor &d, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                   int16_t dy) override {
        QKCallLogContext::drawImage(d, sx, sy, sw, sh, dx, dy);
        // The copied descriptor still holds the caller's raw pointer. The bytes are therefore
        // copied during the call, and afterwards the pointer is good only for a test against null.
        // A later draw with data replaces the bytes, while the descriptors add up.
        descriptors.push_back(d);
        if (d.data != nullptr)
            data.assign(static_cast<const uint8_t *>(d.data), static_cast<const uint8_t *>(d.data) + d.data_size);
    }
    std::vector<QKImageDescriptor> descriptors;
    std::vector<uint8_t> data;
};

// Returns a new reference, which the tests give back with QKValueRelease once the string has been
// handed on.
QKStringRef Str(const char *text) {
    QKStringRef string = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, string));
    return string;
}

// An open main stack "S" of the dispatcher with a 400 x 300 card, over a display without
// windows.
class ImageControlDrawing : public ::testing::Test {
protected:
    // The order matters: the globals, names and error lists come before the objects that use them,
    // and the display and dispatcher exist before the stack is made, appended and opened.
    void SetUp() override {
        ASSERT_TRUE(QKEngineResetGlobals());
        QKNamesInitialize();
        ASSERT_TRUE(QKScriptErrorListsCreate());
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        QKGfxInitialize();
        QKImageRepCacheInitialize();
        QKdisplay = new QKDisplay;
        QKdispatcher = new QKDispatcher;
        stack = new QKStack;
        stack->assignNameFromCString("S");
        QKdispatcher->appendStack(stack);
        card = new QKCard;
        stack->addCard(card);
        // Naming the base class bypasses any override, so the rectangle is just stored, before the
        // stack is open.
        stack->QKObject::setRect({0, 0, 400, 300});
        stack->open();
        card->setSize(400, 300);
    }
    // The magnifier globals are cleared first, since a test may leave them pointing at an image
    // about to go. The stack, card and images are not deleted by hand: the stack was handed to the
    // dispatcher, which is deleted while the pool, the display and the names still exist.
    void TearDown() override {
        QKmagnifiedimage = nullptr;
        QKmagnifier = nullptr;
        QKmagnifyzoom = 8;
        delete QKdispatcher;
        QKdispatcher = nullptr;
        QKDeletionPoolDestroyRoot();
        delete QKdisplay;
        QKdisplay = nullptr;
        QKScriptErrorListsDestroy();
        QKNamesFinalize();
        QKEngineReleaseGlobalStrings();
        QKGfxFinalize();
    }

    QKStack *stack = nullptr;
    QKCard *card = nullptr;

    // An open image on the card showing the words (premultiplied), at its natural size
    // unless given one (then with lock location, so that it keeps it).
    QKImage *place(uint32_t w, uint32_t h, const uint32_t *words, QKRectangle rect = {20, 10, 0, 0}) {
        // The image gets its parent and id before it joins the stack and the card, and is opened
        // last, when its representation and rectangle are in place.
        QKImage *image = new QKImage;
        image->setParent(stack);
        image->setId(stack->newId());
        stack->appendControl(image);
        card->addControl(image);
        WordsRep *rep = new WordsRep(w, h, words, true);
        QKImageRepCacheAdd(rep);
        image->setRep(rep);
        // Only the width is tested: with width 0 both sides are taken from the frame, whatever
        // height was given. The default {20, 10, 0, 0} with a 16 x 12 frame becomes {20, 10, 16,
        // 12}.
        if (rect.width == 0)
            rect.width = uint16_t(w), rect.height = uint16_t(h);
        else
            image->setFlag(true, kQKImageFlagLockLocation);
        image->QKObject::setRect(rect);
        image->open();
        return image;
    }

    // The image drawn alone over its own rectangle.
    static std::vector<uint32_t> drawn(QKImage *image) {
        // The canvas is exactly as large as the control and starts at its corner, so the words can
        // be compared with a model picture of the same size without any offset.
        QKRectangle rect = image->getRect();
        Canvas canvas(rect.width, rect.height, rect.x, rect.y);
        image->draw(*canvas.dc, rect);
        return canvas.words;
    }
};

TEST_F(ImageControlDrawing, NormalTurnsFlipsAndScalesEqualNumpy) {
    const ModelTransform &source = kModelTransforms[0];
    for (const ModelControl &c : kModelControls) {
        QKRectangle rect = {20, 10, c.width, c.height};
        // The images of earlier rows stay on the card, at the same place. That does no harm
        // because drawn() asks one image to draw itself and never goes through the card.
        QKImage *image = place(source.sw, source.sh, source.source, rect);
        if (c.flips & kQKImageFlipHorizontal)
            image->flip(true);
        if (c.flips & kQKImageFlipVertical)
            image->flip(false);
        if (c.angle != 0) {
            // place() locked the location because a size was given. The lock is lifted before the
            // turn so that the rectangle can take the size of the turned picture.
            image->setFlag(false, kQKImageFlagLockLocation);
            image->setAngleValue(c.angle);
            image->applyRotation(c.angle);
        }
        // Called once the flips, the angle and the rectangle are final, because the transform is
        // derived from all three.
        image->recomputeTransform();
        std::string what = "angle " + std::to_string(c.angle) + " flips " + std::to_string(c.flips) + " size " +
                           std::to_string(c.width) + "x" + std::to_string(c.height);
        // The canvas in drawn() takes its size from this rectangle, so a wrong size stops the row
        // before the pixels are read.
        ASSERT_EQ(image->getRect().width, c.dw) << what;
        ASSERT_EQ(image->getRect().height, c.dh) << what;
        std::vector<uint32_t> want(c.expected, c.expected + c.dw * c.dh);
        EXPECT_EQ(Differences(drawn(image), want, c.dw, 0), "") << what;
    }
}

// A frame of opaque random pixels so that "best" compares without a premultiplication.
std::vector<uint32_t> OpaqueNoise(uint32_t w, uint32_t h) {
    std::vector<uint32_t> words(size_t(w) * h);
    uint32_t seed = 12345;
    for (uint32_t &word : words) {
        // A linear congruential generator that relies on unsigned arithmetic wrapping at 32 bits.
        // With the fixed seed each run gets the same words, so a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        // The shift leaves the top byte 0 and the mask fills it with 0xFF. With full alpha the
        // premultiplied and the plain words are the same.
        word = 0xFF000000u | (seed >> 8);
    }
    return words;
}

// The frame drawn straight through the graphics layer with the transform about the origin
// (x, y) and the filter.
std::vector<uint32_t> DrawnDirectly(const std::vector<uint32_t> &words, uint32_t w, uint32_t h, float x, float y,
                                    QKGfxAffineTransform t, uint32_t filter, uint32_t cw, uint32_t ch) {
    QKGfxImageRef image = MakeImage(w, h, words.data());
    std::vector<uint32_t> out(size_t(cw) * ch, 0);
    QKGfxContextRef gfx = nullptr;
    EXPECT_TRUE(QKGfxContextCreateWithPixels(cw, ch, cw * 4, out.data(), true, gfx));
    // Read from the last step back: the point (x, y) goes to the origin, the transform acts, and
    // the point returns. Doubling about (10, 10) leaves (10, 10) in place and sends (12, 10) to
    // (14, 10).
    QKGfxContextTranslate(gfx, x, y);
    QKGfxContextConcatTransform(gfx, t);
    QKGfxContextTranslate(gfx, -x, -y);
    // The image is drawn at its natural size; any scaling comes from the transform alone,
    // otherwise it would be applied twice.
    QKGfxContextDrawImage(gfx, image, {x, y, float(w), float(h)}, filter);
    QKGfxContextRelease(gfx);
    QKGfxImageRelease(image);
    return out;
}

TEST_F(ImageControlDrawing, GoodAndBestWithinOneOfTheGraphicsLayer) {
    const uint32_t w = 16, h = 12;
    std::vector<uint32_t> words = OpaqueNoise(w, h);
    struct Case {
        uint8_t quality;
        uint16_t angle, width, height;
    };
    // A size of 0 stands for the frame's own 16 x 12. "best" appears only with an angle, because
    // without one it is drawn from a resampled copy, which the next test covers.
    const Case cases[] = {{kQKImageQualityGood, 0, 24, 18}, {kQKImageQualityGood, 0, 10, 30},
                          {kQKImageQualityBest, 30, 0, 0}, {kQKImageQualityGood, 45, 0, 0}};
    for (const Case &c : cases) {
        QKImage *image = place(w, h, words.data(), {0, 0, c.width != 0 ? c.width : uint16_t(w),
                                                    c.height != 0 ? c.height : uint16_t(h)});
        image->setResizeQualityValue(c.quality);
        if (c.angle != 0) {
            image->setFlag(false, kQKImageFlagLockLocation);
            image->setAngleValue(c.angle);
            image->applyRotation(c.angle);
        }
        image->recomputeTransform();
        // The reference picture uses the control's own transform, so this test checks the filter
        // and the placement, not whether the transform is right. The numpy comparison above does
        // that.
        ASSERT_TRUE(image->hasTransform());
        // Read after the rotation, which may have moved the left or top side below 0. The part
        // left of or above the card is then missing from both pictures alike, and the clamp to 1
        // keeps the canvas from being empty.
        QKRectangle rect = image->getRect();
        // The canvas covers the card from 0 so that the rectangle's origin is in the transform.
        uint32_t cw = uint32_t(std::max<int32_t>(rect.x + rect.width, 1)), ch = uint32_t(std::max<int32_t>(rect.y + rect.height, 1));
        Canvas canvas(cw, ch);
        image->draw(*canvas.dc, rect);
        std::vector<uint32_t> want =
            DrawnDirectly(words, w, h, rect.x, rect.y, image->getTransform(), c.quality == kQKImageQualityBest ? 3 : 2,
                          cw, ch);
        // A tolerance of 1 per channel allows for rounding along the two paths; a different filter
        // on this noise would differ by far more.
        EXPECT_EQ(Differences(canvas.words, want, cw, 1), "") << "quality " << int(c.quality) << " angle " << c.angle;
    }
}

// "best" without rotation comes from the cached resampled representation: the spline scale of
// the frame, reused while the size and flips hold, made anew when they change.
TEST_F(ImageControlDrawing, BestWithoutRotationDrawsTheCachedResample) {
    const uint32_t w = 16, h = 12;
    std::vector<uint32_t> words = OpaqueNoise(w, h);
    QKImage *image = place(w, h, words.data(), {0, 0, 40, 20});
    image->setResizeQualityValue(kQKImageQualityBest);
    image->flip(true);
    image->recomputeTransform();
    QKImageBitmap *source = MakeBitmap(w, h, words), *scaled = nullptr;
    // The expected picture is made in the same steps by hand: the spline scale to 40 x 20 first,
    // then the mirror. The drawn one has to match it exactly, with no tolerance.
    ASSERT_TRUE(QKImageBitmapScale(source, 40, 20, 2, scaled));
    QKImageBitmapFlip(scaled, true, false);
    std::vector<uint32_t> want = Pixels(scaled);
    QKImageBitmapDestroy(source);
    QKImageBitmapDestroy(scaled);
    EXPECT_EQ(Differences(drawn(image), want, 40, 0), "");

    QKImageRep *first = nullptr, *again = nullptr;
    // Starts as true, so the false expected below has to be written by the call.
    bool has_transform = true;
    QKGfxAffineTransform t;
    image->chooseRepForDrawing(first, has_transform, t);
    // The resampled frame already has the final size and the flips in it. Reporting a transform as
    // well would apply them a second time.
    EXPECT_FALSE(has_transform);
    EXPECT_EQ(first->getType(), kQKImageRepTypeResampled);
    // Nothing changed since the last call, so the very same object has to come back; an equal but
    // new one would mean resampling at every draw.
    image->chooseRepForDrawing(again, has_transform, t);
    EXPECT_EQ(again, first);
    // A second horizontal flip cancels the first, so the resample made for the mirrored picture no
    // longer fits. The one that replaces it has to match 40 x 20 with neither flip.
    image->flip(true);
    image->recomputeTransform();
    drawn(image);
    image->chooseRepForDrawing(again, has_transform, t);
    EXPECT_EQ(again->getType(), kQKImageRepTypeResampled);
    EXPECT_TRUE(static_cast<QKResampledImageRep *>(again)->matches(40, 20, false, false, image->getRep()));

    // Turned, it is drawn from its own representation through the transform.
    image->setAngleValue(90);
    image->applyRotation(90);
    image->recomputeTransform();
    // A resample holds size and flips but no angle, so a turned image goes back to its own frame
    // and needs the transform again.
    image->chooseRepForDrawing(again, has_transform, t);
    EXPECT_EQ(again, image->getRep());
    EXPECT_TRUE(has_transform);
}

TEST_F(ImageControlDrawing, AMissingFileDrawsItsPlaceholderAndBorder) {
    QKImage *image = new QKImage;
    image->setParent(stack);
    image->setId(stack->newId());
    stack->appendControl(image);
    card->addControl(image);
    image->QKObject::setRect({5, 6, 30, 20});
    image->open();
    QKStringRef name = Str("no such picture.png");
    // The file cannot be opened, so the call returns false and there is no representation. The
    // name still counts, since the draw below marks the place with a dashed outline.
    EXPECT_FALSE(image->setFileName(name));
    QKValueRelease(name);
    ASSERT_EQ(image->getRep(), nullptr);

    QKCallLogContext log;
    image->draw(log, image->getRect());
    EXPECT_EQ(log.drawing(), std::vector<std::string>({"rect 5 6 30 20 #808080 w0 dashed"}));

    image->setFlag(true, kQKObjectFlagShowBorder);
    QKCallLogContext bordered;
    image->draw(bordered, image->getRect());
    std::vector<std::string> lines = bordered.drawing();
    ASSERT_GE(lines.size(), 2u) << "the border after the outline";
    EXPECT_EQ(lines[0], "rect 5 6 30 20 #808080 w0 dashed");
    // The outline and the border share one layer: a second beginLayer would mean that they are
    // composed separately.
    EXPECT_EQ(std::count_if(bordered.calls.begin(), bordered.calls.end(),
                            [](const std::string &c) { return c.rfind("beginLayer", 0) == 0; }),
              1);

    // Without a file name nothing is outlined.
    QKStringRef empty = Str("");
    EXPECT_TRUE(image->setFileName(empty));
    QKValueRelease(empty);
    image->setFlag(false, kQKObjectFlagShowBorder);
    QKCallLogContext none;
    image->draw(none, image->getRect());
    EXPECT_TRUE(none.drawing().empty());
}

TEST_F(ImageControlDrawing, DrawInRectPlacesTheImageByEveryCode) {
    std::vector<uint32_t> words(4 * 6, 0xFF2050A0u);
    // A 4 x 6 frame in an 8 x 6 control. What gets placed is the control's size, not the frame's,
    // and the single colour survives the stretching, so each pixel is either this word or 0.
    QKImage *image = place(4, 6, words.data(), {0, 0, 8, 6});
    // With border and selection both on, any trace of them would show up as a pixel of another
    // colour or outside the placed rectangle.
    image->setFlag(true, kQKObjectFlagShowBorder);
    image->setState(true, kQKObjectStateSelected);
    const QKRectangle box = {3, 2, 20, 13};
    for (uint32_t code = 1; code <= 12; code++) {
        Canvas canvas(30, 20);
        // An inverting ink and a partial opacity would change each pixel if they took effect. The
        // picture has to come out as a plain copy, and both settings have to be back in the
        // context afterwards.
        canvas.dc->setInk(kQKInkNotSrcCopy);
        canvas.dc->setOpacity(77);
        image->drawInRect(*canvas.dc, box, code);
        // The function checked against its model above gives the expected place, so this test is
        // about drawInRect using it with 8 x 6. Pixels outside that place have to stay 0.
        QKRectangle place = QKImageGravityPlace(box, 8, 6, code);
        for (int32_t y = 0; y < 20; y++)
            for (int32_t x = 0; x < 30; x++) {
                bool inside = QKRectangleContainsPoint(place, x, y);
                ASSERT_EQ(canvas.words[size_t(y) * 30 + x], inside ? 0xFF2050A0u : 0u)
                    << "code " << code << " at " << x << "," << y;
            }
        EXPECT_EQ(canvas.dc->getInk(), kQKInkNotSrcCopy);
        EXPECT_EQ(canvas.dc->getOpacity(), 77);
    }
    // The border and the selection were set aside for the calls only.
    EXPECT_TRUE(image->getFlag(kQKObjectFlagShowBorder));
    EXPECT_TRUE(image->getStateBits(kQKObjectStateSelected));
}

TEST_F(ImageControlDrawing, DrawCentredPutsTheMiddleOnThePoint) {
    std::vector<uint32_t> words(5 * 3, 0xFF00FF00u);
    QKImage *image = place(5, 3, words.data());
    Canvas canvas(20, 20);
    // The halves are whole-number halves: 10 - 5 / 2 = 8 and 10 - 3 / 2 = 9, so the picture covers
    // x 8 to 12 and y 9 to 11. The control's own place at (20, 10) plays no part.
    image->drawCentred(*canvas.dc, 10, 10, true);
    for (int32_t y = 0; y < 20; y++)
        for (int32_t x = 0; x < 20; x++)
            ASSERT_EQ(canvas.words[size_t(y) * 20 + x], (x >= 8 && x < 13 && y >= 9 && y < 12) ? 0xFF00FF00u : 0u)
                << x << "," << y;
    // The state is set for the one call only; left on, it would shift the control's later draws as
    // well.
    EXPECT_FALSE(image->getStateBits(kQKImageStateDrawCentred));
}

TEST_F(ImageControlDrawing, PrintingHandsTheStoredPNGBytesBesideTheFrame) {
    QKImage *image = new QKImage;
    image->setParent(stack);
    image->setId(stack->newId());
    stack->appendControl(image);
    card->addControl(image);
    ASSERT_TRUE(image->setResidentData(kModelPNG, sizeof kModelPNG));
    // The control has the picture's own size, so no scaling is needed and the descriptor must not
    // carry the transform flag.
    image->QKObject::setRect({0, 0, uint16_t(kModelPNGWidth), uint16_t(kModelPNGHeight)});
    image->open();

    DescriptorLog printer(kQKDrawingContextPrinting);
    image->draw(printer, image->getRect());
    ASSERT_EQ(printer.descriptors.size(), 1u);
    EXPECT_EQ(printer.descriptors[0].data_type, kQKImageDescriptorDataPNG);
    // The bytes are the ones stored in the image, unchanged, and not a new encoding of the decoded
    // frame.
    EXPECT_EQ(printer.data, std::vector<uint8_t>(kModelPNG, kModelPNG + sizeof kModelPNG));
    EXPECT_EQ(printer.descriptors[0].flags & kQKImageDescriptorHasTransform, 0);

    // On screen the same draw carries no bytes, and the frame is PIL's decode.
    DescriptorLog screen;
    // The same control with the same data: only the kind of context decides whether the stored
    // bytes go along.
    image->draw(screen, image->getRect());
    ASSERT_EQ(screen.descriptors.size(), 1u);
    EXPECT_EQ(screen.descriptors[0].data, nullptr);
    EXPECT_EQ(screen.descriptors[0].data_type, kQKImageDescriptorDataNone);
    std::vector<uint32_t> want(kModelPNGPremultiplied, kModelPNGPremultiplied + kModelPNGWidth * kModelPNGHeight);
    EXPECT_EQ(Differences(drawn(image), want, kModelPNGWidth, 0), "");
}

// Pixels whose red byte is the source column, so that a column can be told from any other.
std::vector<uint32_t> Columns(uint32_t w, uint32_t h) {
    std::vector<uint32_t> words(size_t(w) * h);
    // Columns count from 1 so that column 0 differs from a pixel without red. For w = 10 and i =
    // 13 the column is 3 and the word 0xFF040000. The value has to fit in one byte, so w may be at
    // most 255.
    for (uint32_t i = 0; i < words.size(); i++)
        words[i] = 0xFF000000u | (i % w + 1) << 16;
    return words;
}

// During a cropping resize from the left the picture keeps its size and stays anchored at
// the right edge: grown, it starts further right; shrunk, its left columns are cut.
TEST_F(ImageControlDrawing, ACroppingResizeKeepsThePictureAnchoredAtTheRight) {
    std::vector<uint32_t> words = Columns(10, 4);
    struct Case {
        uint16_t width;
        int32_t first_x, first_column; // where the picture starts on the card, and with which column
    };
    // Traced with the 10-wide picture: width 14 puts the right edge at 34, so the picture starts
    // at 24 with column 0. Width 6 puts it at 26, so the picture would start at 16, but the
    // control begins at 20 and the first column seen is 4.
    for (Case c : {Case{14, 24, 0}, Case{6, 20, 4}, Case{10, 20, 0}}) {
        QKImage *image = place(10, 4, words.data(), {20, 10, 10, 4});
        // Gives the size from before the resize; the rectangle set below no longer tells it.
        image->setGestureSize(10, 4);
        image->setState(true, kQKImageStateCropping | kQKImageStateResizeLeft);
        image->QKObject::setRect({20, 10, c.width, 4});
        Canvas canvas(40, 20);
        image->draw(*canvas.dc, image->getRect());
        for (int32_t x = 0; x < 40; x++) {
            // Row 12 of the canvas is inside the control, which covers rows 10 to 13. One row is
            // enough because the columns are the same in each.
            uint32_t got = canvas.words[size_t(12) * 40 + x];
            int32_t column = x - c.first_x + c.first_column;
            bool shown = x >= 20 && x < 20 + c.width && x >= c.first_x && column < 10;
            ASSERT_EQ(got, shown ? 0xFF000000u | uint32_t(column + 1) << 16 : 0u)
                << "width " << c.width << " at " << x;
        }
        // The cropping state is taken off again so that the finished image does not stay in the
        // middle of a resize while the next one is placed.
        image->setState(false, kQKImageStateCropping | kQKImageStateResizeLeft);
    }
}

// Picture data draws itself over the control's whole rectangle, whatever part is dirty.
TEST_F(ImageControlDrawing, VectorDataDrawsItselfAtTheControl) {
    const uint8_t picture[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepCreateVector(picture, sizeof picture, rep));
    QKImage *image = new QKImage;
    image->setParent(stack);
    image->setId(stack->newId());
    stack->appendControl(image);
    card->addControl(image);
    image->setRep(rep);
    // The image holds its own reference by now, so the one from the creation is given back.
    rep->release();
    image->setFlag(true, kQKImageFlagLockLocation);
    image->QKObject::setRect({5, 6, 30, 20});
    image->open();
    QKCallLogContext log;
    // The dirty part is only 5 x 5, yet the logged call has to name the whole control, 5 6 30 20,
    // after the 12 bytes of data. Fitted to the dirty part, the picture would be squeezed into it.
    image->draw(log, {15, 10, 5, 5});
    std::vector<std::string> eps;
    for (const std::string &call : log.calls)
        if (call.rfind("eps", 0) == 0)
            eps.push_back(call);
    EXPECT_EQ(eps, std::vector<std::string>({"eps 12 5 6 30 20"}));
    EXPECT_EQ(std::count_if(log.calls.begin(), log.calls.end(),
                            [](const std::string &c) { return c.rfind("beginLayer", 0) == 0; }),
              1);
}

// The first draw of an image whose animation is due arms its timer once: "internal" after
// the frame's duration.
TEST_F(ImageControlDrawing, TheFirstDrawStartsADueAnimation) {
    QKImage *image = new QKImage;
    image->setParent(stack);
    image->setId(stack->newId());
    stack->appendControl(image);
    card->addControl(image);
    TestLoadableRep *rep = MakeTestRep(4, 4, 3);
    image->setRep(rep);
    rep->release();
    image->QKObject::setRect({0, 0, 4, 4});
    image->open();
    // Opening the image may already have started its animation. Removing the message, disarming
    // the timer and setting the due state by hand gives a known start, so that what is counted
    // below comes from the draw.
    QKdisplay->cancelMessages(image, QKN_internal);
    image->setTimerArmed(false);
    image->setState(true, kQKImageStateAnimationDue);
    // Counts the waiting "internal" messages of this image only; each comparison adds 0 or 1.
    // Messages of other objects or with other names do not disturb the count.
    auto internals = [&] {
        uint32_t n = 0;
        for (uint32_t i = 0; i < QKdisplay->getMessageCount(); i++)
            n += QKdisplay->getMessage(i)->object == image && QKNameIsEqualTo(QKdisplay->getMessage(i)->name, QKN_internal);
        return n;
    };
    Canvas canvas(4, 4);
    image->draw(*canvas.dc, image->getRect());
    EXPECT_TRUE(image->isTimerArmed());
    EXPECT_FALSE(image->getStateBits(kQKImageStateAnimationDue));
    EXPECT_EQ(internals(), 1u);
    // Due again while the timer is still armed: the draw clears the state but must not add a
    // second message, or the animation would run at double pace.
    image->setState(true, kQKImageStateAnimationDue);
    image->draw(*canvas.dc, image->getRect());
    EXPECT_EQ(internals(), 1u) << "an armed timer is not scheduled again";
    EXPECT_FALSE(image->getStateBits(kQKImageStateAnimationDue));
}

// ---------------------------------------------------------------------------------------
// The magnified view.

class MagnifiedView : public ImageControlDrawing {
protected:
    // The base has to run first because the palette is added to the stack it makes. The view needs
    // a substack of this name with a card; a test further down on the plain fixture shows it
    // staying closed without one.
    void SetUp() override {
        ImageControlDrawing::SetUp();
        magnify = new QKStack;
        magnify->assignNameFromCString("Magnify");
        magnify->addCard(new QKCard);
        stack->addSubstack(magnify);
    }
    QKStack *magnify = nullptr;
};

TEST_F(MagnifiedView, ThePaletteTakesZoomTimesTheImageUpTo32Pixels) {
    struct Case {
        uint16_t w, h, width, height;
    };
    // At zoom 8 each side is limited by itself to 32 image pixels, 256 on screen: 20 x 10 gives
    // 160 x 80, 100 x 100 is cut to 256 x 256, and 40 x 3 is cut in width only, to 256 x 24.
    const Case cases[] = {{20, 10, 160, 80}, {100, 100, 256, 256}, {40, 3, 256, 24}};
    for (const Case &c : cases) {
        std::vector<uint32_t> words(size_t(c.w) * c.h, 0xFF808080u);
        QKImage *image = place(c.w, c.h, words.data());
        image->openMagnifiedView(int16_t(c.w / 2), int16_t(c.h / 2));
        EXPECT_EQ(QKmagnifiedimage, image);
        EXPECT_TRUE(image->getStateBits(kQKImageStateMagnify));
        EXPECT_EQ(magnify->getRect().width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(magnify->getRect().height, c.height) << c.w << "x" << c.h;
        // The largest size is not cut to 32 pixels: for the 100-wide image it is 800, so the
        // palette can be widened to show the whole image.
        EXPECT_EQ(magnify->maxWidth, 8 * c.w);
        EXPECT_EQ(magnify->maxHeight, 8 * c.h);
        // The area is in image pixels, the palette divided by the zoom: 160 / 8 = 20 and 256 / 8 =
        // 32.
        EXPECT_EQ(QKmagnifiedarea.width, c.width / 8);
        EXPECT_EQ(QKmagnifiedarea.height, c.height / 8);
        image->closeMagnifiedView(true);
        EXPECT_EQ(QKmagnifiedimage, nullptr);
        EXPECT_FALSE(image->getStateBits(kQKImageStateMagnify));
    }
}

TEST_F(MagnifiedView, TheAreaStaysInsideThePartOnTheCard) {
    std::vector<uint32_t> words(size_t(100) * 100, 0xFF808080u);
    // The image runs past the card's right edge (400) by 60 pixels.
    QKImage *image = place(100, 100, words.data(), {360, 50, 100, 100});
    // The point (95, 2) lies beyond the card's edge. Only the first 40 columns are on the card and
    // the area is 32 wide, so x can be 8 at most; centring on row 2 would start above the image,
    // so y stops at 0.
    image->openMagnifiedView(95, 2);
    EXPECT_EQ(QKmagnifiedarea.x, 40 - 32);
    EXPECT_EQ(QKmagnifiedarea.y, 0);
    image->closeMagnifiedView(false);

    // Another image opening the view takes it over.
    QKImage *other = place(20, 10, words.data(), {0, 0, 20, 10});
    // Only one image can be magnified at a time. The second opening has to take the state off the
    // first image too, not just change the global, or that image would go on believing it is
    // magnified.
    image->openMagnifiedView(0, 0);
    other->openMagnifiedView(0, 0);
    EXPECT_EQ(QKmagnifiedimage, other);
    EXPECT_FALSE(image->getStateBits(kQKImageStateMagnify));
    other->closeMagnifiedView(false);
}

// Runs on the plain fixture, whose stack has no substack. The global and the image's state both
// have to stay unset, since either one alone would claim a view that does not exist.
TEST_F(ImageControlDrawing, WithoutAMagnifyStackTheViewStaysClosed) {
    std::vector<uint32_t> words(4, 0xFF000000u);
    QKImage *image = place(2, 2, words.data());
    image->openMagnifiedView(1, 1);
    EXPECT_EQ(QKmagnifiedimage, nullptr);
    EXPECT_FALSE(image->getStateBits(kQKImageStateMagnify));
}

// The view's strips are the card under the area repeated zoom times each way (numpy's repeat
// along both axes), drawn for the strips that meet the dirty rows only.
TEST_F(MagnifiedView, TheViewRepeatsTheCardAreaByTheZoomOverTheDirtyRows) {
    const ModelTransform &source = kModelTransforms[1]; // 4 x 4 with partial alpha
    QKImage *image = place(source.sw, source.sh, source.source, {30, 40, 4, 4});
    std::vector<uint32_t> other(9, 0xFFFF0000u);
    place(3, 3, other.data(), {33, 42, 3, 3}); // overlaps the first: the view shows both
    // Lives on the test's own stack, so the global pointing at it has to be cleared before the
    // test ends; that happens near the end, where the closing is tested.
    QKControl magnifier;
    QKmagnifier = &magnifier;
    QKmagnifyzoom = 3;
    // The view is set up by hand instead of being opened, which gives an exact area and a zoom of
    // 3. The 5 x 4 area then fills a view of 15 x 12.
    QKmagnifiedimage = image;
    image->setState(true, kQKImageStateMagnify);
    QKmagnifiedarea = {1, 1, 5, 4}; // card (31, 41) to (36, 45)

    Canvas card_canvas(60, 60);
    // The card is drawn once at its normal size as the reference, both images included, so the
    // view is compared with what the card really shows.
    stack->draw(*card_canvas.dc, {0, 0, 60, 60});
    auto card_at = [&](int32_t x, int32_t y) { return card_canvas.words[size_t(y) * 60 + x]; };

    struct Dirty {
        int16_t y;
        uint16_t height;
    };
    // A strip is one card row, 3 view rows high, and is drawn whole if the dirty part meets it:
    // {4, 1} redraws rows 3 to 5. {5, 2} crosses a boundary and needs two strips, while the last
    // two start above the view or end below it.
    for (Dirty d : {Dirty{0, 12}, Dirty{4, 1}, Dirty{5, 2}, Dirty{-7, 9}, Dirty{11, 40}}) {
        Canvas view(15, 12);
        image->drawMagnified(*view.dc, {0, d.y, 15, d.height});
        // The start is raised to 0 before dividing. For {-7, 9} the last dirty row is 1, so both
        // bounds are strip 0. For {11, 40} the last bound is 16, beyond the 4 strips there are,
        // and only strip 3 is seen.
        int32_t first = std::max<int32_t>(d.y, 0) / 3, last = (int32_t(d.y) + d.height - 1) / 3;
        for (int32_t y = 0; y < 12; y++)
            for (int32_t x = 0; x < 15; x++) {
                int32_t row = y / 3;
                // Strips outside the dirty rows have to stay 0, which shows that they were skipped
                // and not merely drawn again with the same pixels.
                uint32_t want = row >= first && row <= last ? card_at(31 + x / 3, 41 + row) : 0u;
                ASSERT_EQ(view.words[size_t(y) * 15 + x], want) << "dirty " << d.y << "+" << d.height << " at " << x
                                                                << "," << y;
            }
    }
    // Without its magnifier the view closes.
    QKmagnifier = nullptr;
    Canvas view(15, 12);
    image->drawMagnified(*view.dc, {0, 0, 15, 12});
    EXPECT_FALSE(image->getStateBits(kQKImageStateMagnify));
    EXPECT_EQ(QKmagnifiedimage, nullptr);
}

// Eight rings around the area, the colours alternating in pairs and moved by the phase.
TEST_F(MagnifiedView, TheFrameMarchesWithTheDashPhase) {
    std::vector<uint32_t> words(size_t(40) * 40, 0xFF808080u);
    QKImage *image = place(40, 40, words.data(), {100, 100, 40, 40});
    QKmagnifiedarea = {10, 10, 5, 5};
    for (uint8_t phase : {0, 1, 2}) {
        QKdashphase = phase;
        QKCallLogContext log;
        image->drawMagnifyFrame(log);
        std::vector<std::string> rings = log.drawing();
        ASSERT_EQ(rings.size(), 8u);
        // The rings are drawn from the outside in, so entry 0 is n = 8. The area's corner on the
        // card is 100 + 10 = 110, so that ring starts at 102 and is 5 + 16 = 21 wide.
        for (int32_t n = 8; n >= 1; n--) {
            // Bit 1 of the sum changes every second ring. In phase 0 rings 1 and 2 are white and 3
            // and 4 black; in phase 1 ring 2 turns black already, so the pattern moves inwards by
            // one ring per step.
            const char *colour = ((n + phase - 1) & 2) != 0 ? "#000000" : "#ffffff";
            char want[96];
            std::snprintf(want, sizeof want, "rect %d %d %d %d %s w1 solid", 110 - n, 110 - n, 5 + 2 * n, 5 + 2 * n,
                          colour);
            EXPECT_EQ(rings[size_t(8 - n)], want) << "phase " << int(phase);
        }
    }
    // TearDown restores the zoom but not the phase, so the test puts it back itself.
    QKdashphase = 0;
}

TEST_F(MagnifiedView, MouseMovesBecomeImagePoints) {
    std::vector<uint32_t> words(size_t(40) * 40, 0xFF808080u);
    QKImage *image = place(40, 40, words.data(), {100, 50, 40, 40});
    QKmagnifiedarea = {10, 4, 5, 5};
    QKmagnifyzoom = 8;
    // The position in the view is divided by the zoom, dropping the rest, and then moved by the
    // area's and the image's corner: 17 / 8 = 2 gives x = 112 and 39 / 8 = 4 gives y = 58.
    image->magnifyMouseMove(17, 39);
    EXPECT_EQ(image->getLastMouseX(), 100 + 10 + 2);
    EXPECT_EQ(image->getLastMouseY(), 50 + 4 + 4);
    // The selection tool counts as a paint tool although it lays down no colour, while the
    // dropper, which also works on the image's pixels, does not.
    EXPECT_TRUE(QKImage::isPaintTool(kQKImageToolSpray));
    EXPECT_TRUE(QKImage::isPaintTool(kQKImageToolSelect));
    EXPECT_FALSE(QKImage::isPaintTool(kQKImageToolDropper));
    EXPECT_FALSE(QKImage::isPaintTool(kQKImageToolBrowse));
}

} // namespace
