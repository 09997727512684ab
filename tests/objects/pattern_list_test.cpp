// Patterns over rasters made in the test; the pattern list without images.
#include "engine_world.h"

#include "objects/pattern_list.h"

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
    // No representation exists yet: one over a stand-in pointer cannot size or lock.
    QKImageRep *rep = reinterpret_cast<QKImageRep *>(&raster);
    ASSERT_TRUE(QKPattern::createWithRep(rep, QKPatternTransform{1, 0, 0, 1, 0, 0}, 1, pattern));
    EXPECT_FALSE(QKPatternIsOpaque(pattern));
    uint32_t w = 7, h = 7;
    EXPECT_FALSE(QKPatternGetSize(pattern, w, h));
    QKGfxImage *image = nullptr;
    QKPatternTransform t;
    bool locked = true;
    EXPECT_FALSE(QKPatternLock(pattern, QKPatternTransform{1, 0, 0, 1, 0, 0}, image, t, locked));
    EXPECT_FALSE(locked);
    EXPECT_EQ(nullptr, image);
    QKPatternRelease(pattern);
    EXPECT_FALSE(QKPattern::createWithRep(nullptr, QKPatternTransform{1, 0, 0, 1, 0, 0}, 1, pattern));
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
