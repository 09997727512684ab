// Patterns over rasters made in the test; the pattern list without images.
#include "engine_world.h"

#include "objects/pattern_list.h"
#include "images/image_rep_double.h"

namespace {

// A w by h raster of one pixel value, rows padded to show that the copy honours the stride.
struct Raster {
    QKImageBitmap bitmap;
    std::vector<uint32_t> pixels;
    Raster(uint32_t w, uint32_t h, uint32_t pixel, bool alpha) : pixels((w + 3) * h, pixel) {
        bitmap = QKImageBitmap{w, h, (w + 3) * 4, pixels.data(), alpha, alpha};
    }
};

TEST(Patterns, SizeIsTheSourceThroughTheScaleRoundedUp) {
    Raster raster(3, 5, 0xFF102030, false);
    struct Case {
        float scale;
        uint32_t width, height;
    } cases[] = {{1, 3, 5}, {2, 6, 10}, {0.5f, 2, 3}, {-1, 3, 5}};
    for (const Case &c : cases) {
        QKPattern *pattern = nullptr;
        ASSERT_TRUE(QKPattern::create(raster.bitmap, c.scale, 3, pattern));
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(QKPatternGetSize(pattern, w, h));
        EXPECT_EQ(c.width, w) << c.scale;
        EXPECT_EQ(c.height, h) << c.scale;
        EXPECT_EQ(3u, QKPatternGetFilter(pattern));
        EXPECT_TRUE(QKPatternIsOpaque(pattern));
        QKPatternRelease(pattern);
    }
}

TEST(Patterns, TransparencyAndRepresentationsAreNotOpaque) {
    Raster raster(2, 2, 0x80FFFFFF, true);
    QKPattern *pattern = nullptr;
    ASSERT_TRUE(QKPattern::create(raster.bitmap, 1, 0, pattern));
    EXPECT_FALSE(QKPatternIsOpaque(pattern));
    QKPatternRelease(pattern);
    EXPECT_FALSE(QKPatternIsOpaque(nullptr));
    EXPECT_FALSE(QKPattern::createWithRep(nullptr, QKPatternTransform{1, 0, 0, 1, 0, 0}, 1, pattern));
}

// A pattern holds its representation, sizes it through the transform and locks its frame
// at the drawing's density; a representation that gives no geometry or frame fails both.
TEST(Patterns, OverARepresentation) {
    bool destroyed = false;
    TestLoadableRep *rep = MakeTestRep(4, 5, 1);
    rep->destroyed = &destroyed;
    rep->scale = 2.0f; // the frame holds 2 pixels a point
    QKPattern *pattern = nullptr;
    ASSERT_TRUE(QKPattern::createWithRep(rep, QKPatternTransform{2, 0, 0, 3, 1, 1}, 1, pattern));
    EXPECT_FALSE(QKPatternIsOpaque(pattern));
    rep->release(); // the pattern's reference keeps it
    EXPECT_FALSE(destroyed);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(QKPatternGetSize(pattern, w, h));
    EXPECT_EQ(8u, w);
    EXPECT_EQ(15u, h);
    QKGfxImage *image = nullptr;
    QKPatternTransform t = {};
    bool locked = false;
    ASSERT_TRUE(QKPatternLock(pattern, QKPatternTransform{1, 0, 0, 1, 0, 0}, image, t, locked));
    EXPECT_TRUE(locked);
    EXPECT_EQ(4u, QKGfxImageGetWidth(image));
    // The pattern transform after the frame's density: 2 / 2 and 3 / 2.
    EXPECT_FLOAT_EQ(1.0f, t.a);
    EXPECT_FLOAT_EQ(1.5f, t.d);
    EXPECT_FLOAT_EQ(1.0f, t.tx);
    QKPatternUnlock(locked, image);
    // A rotating transform draws a rendering of the frame placed by a translation.
    QKPattern *turned = nullptr;
    rep->retain();
    ASSERT_TRUE(QKPattern::createWithRep(rep, QKPatternTransform{0, 2, -2, 0, 0, 0}, 1, turned));
    rep->release();
    ASSERT_TRUE(QKPatternLock(turned, QKPatternTransform{1, 0, 0, 1, 0, 0}, image, t, locked));
    EXPECT_EQ(5u, QKGfxImageGetWidth(image)); // 5 pixels high at density 2, turned and doubled
    EXPECT_EQ(4u, QKGfxImageGetHeight(image));
    EXPECT_FLOAT_EQ(1.0f, t.a);
    EXPECT_FLOAT_EQ(0.0f, t.b);
    EXPECT_FLOAT_EQ(-5.0f, t.tx);
    uint32_t pixel = 0;
    ASSERT_TRUE(QKGfxImageGetPixel(image, 2, 2, pixel));
    EXPECT_EQ(0xFF000001u, pixel);
    QKPatternUnlock(locked, image);
    QKPatternRelease(turned);
    rep->releaseFrames();
    rep->fail_load = true;
    EXPECT_FALSE(QKPatternLock(pattern, QKPatternTransform{1, 0, 0, 1, 0, 0}, image, t, locked));
    EXPECT_FALSE(locked);
    QKPatternRelease(pattern);
    EXPECT_TRUE(destroyed);

    TestLoadableRep *sizeless = MakeTestRep(4, 5, 1);
    sizeless->fail_geometry = true;
    ASSERT_TRUE(QKPattern::createWithRep(sizeless, QKPatternTransform{1, 0, 0, 1, 0, 0}, 1, pattern));
    sizeless->release();
    EXPECT_FALSE(QKPatternGetSize(pattern, w, h));
    QKPatternRelease(pattern);
}

TEST(Patterns, LockLendsTheSourceWithThePatternTransformAndOutlivesTheLastRelease) {
    Raster raster(4, 4, 0xFF000000, false);
    QKPattern *pattern = nullptr;
    ASSERT_TRUE(QKPattern::create(raster.bitmap, 2, 0, pattern));
    QKGfxImage *image = nullptr;
    QKPatternTransform t = {};
    bool locked = false;
    ASSERT_TRUE(QKPatternLock(pattern, QKPatternTransform{3, 0, 0, 3, 1, 1}, image, t, locked));
    EXPECT_TRUE(locked);
    EXPECT_EQ(2.0f, t.a);
    EXPECT_EQ(2.0f, t.d);
    EXPECT_EQ(0.0f, t.tx);
    EXPECT_EQ(4u, QKGfxImageGetWidth(image));
    EXPECT_EQ(pattern, QKPatternRetain(pattern));
    QKPatternRelease(pattern);
    QKPatternRelease(pattern);
    // The lent image is still whole after the pattern went (the sanitizers watch).
    EXPECT_EQ(4u, QKGfxImageGetHeight(image));
    QKPatternUnlock(locked, image);
    QKPatternRelease(nullptr);
}

class PatternList : public EngineWorld {};

TEST_F(PatternList, NoImageGivesNoPatternAndReleaseClearsTheReference) {
    QKPatternList list;
    QKStack *stack = mainStack("S", "");
    EXPECT_EQ(nullptr, list.acquire(1001, stack));
    EXPECT_EQ(nullptr, list.acquire(1001, nullptr));
    Raster raster(1, 1, 0xFF000000, false);
    QKPattern *foreign = nullptr;
    ASSERT_TRUE(QKPattern::create(raster.bitmap, 1, 0, foreign));
    QKPattern *reference = foreign;
    list.release(reference);
    EXPECT_EQ(nullptr, reference);
    QKPatternRelease(foreign); // not the list's: it took nothing
    QKPattern *none = nullptr;
    list.release(none);
}

} // namespace
