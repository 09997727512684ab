// Stack drawing over the recording window layer: redraw requests entering the view's
// update region (scroll, visible area, window shape, closed and invisible stacks), the
// transforms and conversions, the window's paint path into offscreen surfaces compared
// with pixman fills, the tile cache standing in for drawing when it is valid, and the
// effect snapshot.
#include "objects/object_test_support.h"
#include "stacks/objects/recording_tile_cache.h"
#include "stacks/objects/test_control.h"
#include "stacks/stack_window_recorder.h"

#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/image.h"
#include "graphics/gfx/path.h"
#include "objects/object_list.h"
#include "runtime/display.h"
#include "runtime/deferred_actions.h"
#include "runtime/screen_lock.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "tests/stacks/objects/one_monitor_display.h"
#include "stacks/stack_redraw.h"
#include "stacks/stack_surface.h"

#include <pixman.h>

#include <functional>
#include <string>
#include <vector>

using stack_window_test::StackWindowRecorder;

namespace {

using stack_test::R;

using Monitor = stack_test::OneMonitorDisplay;

// Fills its whole rectangle with one colour, so that the picture a test expects can be given as a
// list of rectangles and colours.
class Fill : public TestControl {
public:
    Fill(uint32_t rgb) : TestControl(kQKObjectTypeButton, "button", "fill") {
        // Each 8-bit channel is widened to 16 bits by 0x101: 0xC0 becomes 0xC0C0 and 0xFF becomes
        // 0xFFFF, so the high byte is again the channel that was given.
        m_color = {0, uint16_t(((rgb >> 16) & 0xFF) * 0x101), uint16_t(((rgb >> 8) & 0xFF) * 0x101),
                   uint16_t((rgb & 0xFF) * 0x101), 0};
        QKDisplay::pixelFromColor(m_color);
    }
    // The rectangle to redraw is ignored and the whole control filled. What stays out of the
    // picture has to be cut off by the context's clip, which the test of the region's bounds
    // relies on.
    void draw(QKDrawingContext &dc, const QKRectangle &) override {
        dc.setForeground(m_color);
        dc.fillRect(getRect(), false);
    }
    // A new colour, redrawn as a property change redraws.
    void setColorRGB(uint32_t rgb) {
        m_color = {0, uint16_t(((rgb >> 16) & 0xFF) * 0x101), uint16_t(((rgb >> 8) & 0xFF) * 0x101),
                   uint16_t((rgb & 0xFF) * 0x101), 0};
        QKDisplay::pixelFromColor(m_color);
        // The cached rendering test depends on this call: it is how the new colour gets from the
        // control to the tile cache before the next frame.
        layerRedrawAll();
    }

private:
    QKColor m_color;
};

// A cache whose tiles always show the frame: the window update composites.
class ValidCache : public RecordingTileCache {
public:
    ValidCache() : RecordingTileCache(true) {}
    // Records the bounds it is asked for and answers true without touching the surface. A surface
    // that is still all 0 afterwards shows that the card was not drawn either.
    bool composite(QKTileCacheSurface *, QKGfxRegionRef region) override {
        QKGfxIntegerRectangle b = QKGfxRegionGetBounds(region);
        composited.push_back(R(QKRectangle{int16_t(b.x), int16_t(b.y), uint16_t(b.width), uint16_t(b.height)}));
        return true;
    }
    std::vector<std::string> composited;
};

// Both differ from 0, the value of an unpainted pixel, and from each other, so a missing fill
// can't pass for a painted one.
constexpr uint32_t kGreen = 0x00C000, kRed = 0xFF0000;

// What pixman makes of background and rectangles filled in order (x8r8g8b8 words).
std::vector<uint32_t> Reference(uint32_t width, uint32_t height, uint32_t background,
                                const std::vector<std::pair<QKRectangle, uint32_t>> &fills) {
    std::vector<uint32_t> pixels(size_t(width) * height, background);
    // The image works directly on the vector's memory, with a stride in bytes. It has to be
    // released before the vector is returned, and the vector must not be resized meanwhile.
    pixman_image_t *image =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, int(width), int(height), pixels.data(), int(width * 4));
    for (const auto &fill : fills) {
        pixman_color_t color = {uint16_t(((fill.second >> 16) & 0xFF) * 0x101),
                                uint16_t(((fill.second >> 8) & 0xFF) * 0x101), uint16_t((fill.second & 0xFF) * 0x101),
                                0xFFFF};
        pixman_rectangle16_t box = {fill.first.x, fill.first.y, fill.first.width, fill.first.height};
        // The SRC operator replaces what is there, so where boxes overlap the later one wins, as a
        // control added later covers an earlier one.
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, image, &color, 1, &box);
    }
    pixman_image_unref(image);
    // The top byte of an x8r8g8b8 word carries no colour. It is cleared here and in paint(), so
    // that whole vectors can be compared.
    for (uint32_t &p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Holds one stack with a 200 by 150 view and a card of the same size, and no window. Tests that
// need a window call realizeWindow() themselves; the others read the update region or paint into
// memory.
class StackDrawing : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        ASSERT_TRUE(QKObjectListsCreate());
        saved_display = QKdisplay;
        // Set before MakeChain(), so that the stack is built and configured against the
        // one-monitor display and not the one that was current before.
        QKdisplay = &display;
        MakeChain();
        stack->destroyWindow();
        QKScreenLockReset();
        QKdeferredactions = 0;
        // The qualified name calls the base version even if the stack overrides setRect. The view
        // is then configured by the explicit call that follows.
        stack->QKObject::setRect({0, 0, 200, 150});
        stack->configureView(false);
        card->setSize(200, 150);
        // Comes last to empty the update region of whatever the setup itself entered; otherwise
        // the first dirty() of a test would include it.
        stack->updateWindow();
    }
    void TearDown() override {
        // Cleared before anything else, so that destroying the window can't reach a cache that was
        // local to a test and no longer exists.
        stack->getView().tile_cache = nullptr;
        stack->destroyWindow();
        QKScreenLockReset();
        QKdeferredactions = 0;
        // Restored only after the window is gone, so the window is destroyed under the same
        // display it was used with.
        QKdisplay = saved_display;
        QKObjectListsDestroy();
        ObjectWorld::TearDown();
    }
    // The id and rectangle are set before the control joins the stack and card, and it is opened
    // last. The fixture keeps no pointer and doesn't delete it. Controls added later are drawn on
    // top.
    Fill *fill(QKRectangle rect, uint32_t rgb) {
        Fill *c = new Fill(rgb);
        c->setId(stack->newId());
        c->setRect(rect);
        stack->appendControl(c);
        card->addControl(c);
        c->open();
        return c;
    }
    // A green card with a red square.
    void paintedCard() {
        // Taller than the 150-pixel card on purpose of the scroll tests: with a scroll of 10 the
        // view shows card rows 10 to 159, and all of them are still green.
        fill({0, 0, 200, 200}, kGreen);
        fill({20, 10, 50, 30}, kRed);
    }
    // The bounds of the update region as "x,y,width,height"; an empty region reads "0,0,0,0".
    std::string dirty() { return R(stack->getDirtyRect()); }
    // A mask shape of the size: full coverage left of split, none from it on.
    void maskShape(uint32_t width, uint32_t height, uint32_t split) {
        // The shape and its mask come from the engine's allocator and are handed to the stack; the
        // fixture doesn't free them. A failed ASSERT here leaves only this helper, not the test
        // that called it.
        QKStackWindowShape *shape = nullptr;
        ASSERT_TRUE(QKMemoryNew(sizeof(QKStackWindowShape), shape));
        *shape = QKStackWindowShape{width, height, 0, width, nullptr, nullptr, nullptr};
        ASSERT_TRUE(QKMemoryAllocate(size_t(width) * height, shape->mask));
        // One byte a pixel, rows packed without padding. With a split of 50, column 49 gets 255
        // and column 50 gets 0; a split equal to the width gives full coverage.
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++)
                shape->mask[y * width + x] = x < split ? 255 : 0;
        stack->setWindowShape(shape);
    }
    // The window's paint path into a memory surface of the device size; unpainted pixels
    // stay 0. Low 24 bits.
    std::vector<uint32_t> paint(uint32_t width, uint32_t height, QKGfxIntegerRectangle area) {
        // Width and height are device pixels, so the caller multiplies by the scales: a 200 by 150
        // view at scale 2 needs 400 by 300.
        std::vector<uint32_t> pixels(size_t(width) * height, 0);
        QKStackMemorySurface surface(pixels.data(), width, height, width * 4, false);
        QKGfxRegionRef region = nullptr;
        EXPECT_TRUE(QKGfxRegionCreate(region));
        QKGfxRegionAddRect(region, area);
        // The surface is locked around the paint, and the pixels are read only once it is
        // unlocked.
        EXPECT_TRUE(surface.lock());
        stack->updateWindow(surface, region);
        surface.unlock();
        QKGfxRegionDestroy(region);
        for (uint32_t &p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }

    // As a member it exists before SetUp() makes the stack and lasts until after TearDown() has
    // destroyed the window.
    StackWindowRecorder recorder;
    Monitor display;
    QKDisplay *saved_display = nullptr;
};

// ---------------------------------------------------------------------------------------
// Redraw requests.

TEST_F(StackDrawing, ARequestEntersTheRegionAfterTheScrollAndInsideTheVisibleArea) {
    // The expected rectangle is the card's, moved up by the scroll, multiplied by the view scale
    // and cut to the view. With scroll 20 and scale 2, y 30 becomes 10 and then 20, and the size
    // 10 becomes 20. With scroll 20 and scale 1, a height of 15 at y 10 runs from -10 to 5, so 5
    // rows remain.
    struct Case {
        int32_t scroll;
        float view_scale;
        QKRectangle card_rect;
        const char *entered;
    } cases[] = {
        {20, 1, {5, 30, 10, 10}, "5,10,10,10"},    // the scroll comes before the view
        {0, 1, {5, 30, 10, 10}, "5,30,10,10"},     {20, 1, {0, 0, 10, 15}, "0,0,0,0"},
        {20, 1, {0, 10, 10, 15}, "0,0,10,5"},      {0, 1, {190, 140, 50, 50}, "190,140,10,10"},
        {0, 2, {10, 10, 5, 5}, "20,20,10,10"},     {20, 2, {5, 30, 10, 10}, "10,20,20,20"},
        {0, 1, {-100, -100, 50, 50}, "0,0,0,0"},
    };
    for (const Case &c : cases) {
        stack->setScroll(c.scroll);
        stack->setViewScale(c.view_scale);
        // Empties the region after the scroll and scale have changed. Without it, dirty() would
        // give the bounds of this request joined with earlier ones.
        stack->updateWindow();
        // The answer is true even where nothing enters the region, as for the rectangles that lie
        // wholly above the view. It doesn't say that something was added.
        EXPECT_TRUE(stack->dirtyRect(c.card_rect));
        EXPECT_EQ(dirty(), c.entered) << "scroll " << c.scroll << " scale " << c.view_scale << " " << R(c.card_rect);
    }
    stack->setScroll(0);
}

TEST_F(StackDrawing, ClosedInvisibleOrCardlessStacksEnterNothing) {
    uint32_t opened = stack->getOpenCount();
    // With a count of 0 the "closed" case would change nothing and prove nothing. That case takes
    // the whole count away and adds the same number back.
    ASSERT_NE(opened, 0u);
    struct Case {
        const char *what;
        std::function<void()> make, undo;
        bool answer;
    } cases[] = {
        {"invisible", [&] { stack->setFlag(false, kQKObjectFlagVisible); },
         [&] { stack->setFlag(true, kQKObjectFlagVisible); }, true},
        {"without a current card", [&] { stack->setCurrentCard(nullptr); }, [&] { stack->setCurrentCard(card); }, true},
        {"closed", [&] { stack->adjustOpenCount(-int32_t(opened)); }, [&] { stack->adjustOpenCount(int32_t(opened)); },
         false},
    };
    for (const Case &c : cases) {
        c.make();
        // Runs after the state has changed, so that redraws caused by the change itself are not
        // mistaken for the requests below.
        stack->updateWindow();
        EXPECT_EQ(stack->dirtyRect({10, 10, 20, 20}), c.answer) << c.what;
        stack->dirtyAll();
        EXPECT_EQ(dirty(), "0,0,0,0") << c.what;
        EXPECT_FALSE(stack->getView().redraw_pending) << c.what;
        c.undo();
    }
    EXPECT_TRUE(stack->dirtyRect({10, 10, 20, 20}));
    EXPECT_EQ(dirty(), "10,10,20,20") << "open again";
}

TEST_F(StackDrawing, AWindowShapeMaskLimitsWhatIsEntered) {
    // The split equals the width, so the mask covers its full 100 by 100 and only its size limits
    // the requests: a rectangle from 50 to 150 is cut at 100, and one starting at 120 is dropped.
    // dirtyAll() then gives the mask's size, not the 200 by 150 of the view.
    maskShape(100, 100, 100);
    stack->dirtyRect({50, 50, 100, 100});
    EXPECT_EQ(dirty(), "50,50,50,50");
    stack->updateWindow();
    stack->dirtyRect({120, 0, 10, 10});
    EXPECT_EQ(dirty(), "0,0,0,0");
    stack->dirtyAll();
    EXPECT_EQ(dirty(), "0,0,100,100");
}

TEST_F(StackDrawing, DirtyAllDropsTheCardsCachedLayersAndFlushesTheCache) {
    Fill *a = fill({10, 10, 20, 20}, kRed);
    // Any value but 0 would do; the 0 read after dirtyAll() shows that the control let go of its
    // layer.
    a->setLayerId(7);
    RecordingTileCache cache;
    stack->getView().tile_cache = &cache;
    stack->dirtyAll();
    EXPECT_EQ(a->getLayerId(), 0u);
    EXPECT_TRUE(a->isLayerChanged());
    EXPECT_EQ(dirty(), "0,0,200,150");
    // The cache is destroyed when this test body ends, before TearDown() runs, so the view must
    // not keep its address.
    stack->getView().tile_cache = nullptr;
}

TEST_F(StackDrawing, TheDeferredUpdateEmptiesTheRegionOnce) {
    stack->dirtyRect({1, 2, 3, 4});
    uint32_t updates = stack->getWindowUpdateCount();
    QKUpdateStackWindows();
    EXPECT_EQ(stack->getWindowUpdateCount(), updates + 1);
    EXPECT_EQ(dirty(), "0,0,0,0");
    // Asks for another pass while the stack's region is empty. The pass runs, but the count stays
    // the same because a window is updated only when it has something pending.
    QKRedrawRequest();
    QKUpdateStackWindows();
    EXPECT_EQ(stack->getWindowUpdateCount(), updates + 1) << "nothing was pending";
}

// ---------------------------------------------------------------------------------------
// Transforms and conversions.

TEST_F(StackDrawing, TransformsStackScrollViewScaleAndTheScreensPixels) {
    stack->QKObject::setRect({100, 50, 200, 150});
    stack->configureView(false);
    stack->setViewScale(2.0f);
    stack->setScaleFactor(1.5f);
    stack->setScroll(10);
    // The scroll is taken off first, then both scales apply: x is 10 * 2 * 1.5 = 30 and y is (20 -
    // 10) * 2 * 1.5 = 30.
    QKGfxPoint d = QKGfxPointApplyAffineTransform({10, 20}, stack->getDeviceTransform());
    EXPECT_FLOAT_EQ(d.x, 30);
    EXPECT_FLOAT_EQ(d.y, 30);
    EXPECT_FLOAT_EQ(stack->getMaxScale(), 3);
    // Window and screen points take the scroll and the view scale but not the screen's 1.5: y is
    // (20 - 10) * 2 = 20.
    QKPoint w = stack->stackToWindowPoint({10, 20});
    EXPECT_EQ(w.x, 20);
    EXPECT_EQ(w.y, 20);
    QKPoint s = stack->stackToScreenPoint({10, 20});
    EXPECT_EQ(s.x, 200 + 20) << "the view's origin is the stack's, scaled";
    EXPECT_EQ(s.y, 100 + 20);
    QKPoint back = stack->deviceToStackPoint(s);
    EXPECT_EQ(back.x, 10);
    EXPECT_EQ(back.y, 20);
    EXPECT_EQ(R(stack->stackToDeviceRect({0, 10, 10, 10})), "200,100,20,20");
    EXPECT_EQ(R(stack->deviceToStackRect({200, 100, 20, 20})), "0,10,10,10");
    // Both ways truncate: at 1.5, (1, 1) is 1.5 in the window, 1 back, 0 in the stack.
    stack->setViewScale(1.5f);
    stack->setScroll(0);
    QKPoint p = stack->windowToStackPoint(stack->stackToWindowPoint({1, 1}));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // -1 / 1.5 is -0.67 and becomes 0, and -2 / 1.5 is -1.33 and becomes -1. Rounding down would
    // give -1 and -2.
    QKPoint negative = stack->windowToStackPoint({-1, -2});
    EXPECT_EQ(negative.x, 0) << "toward zero";
    EXPECT_EQ(negative.y, -1);
}

TEST_F(StackDrawing, CardRectanglesFollowTheScrollAndSizesTheLimits) {
    // The card's rectangle grows by the scroll, 150 + 25 = 175, so that the visible part, starting
    // at 25, is still 150 high. fitCurrentCard() gives the card this larger size.
    stack->setScroll(25);
    EXPECT_EQ(R(stack->getCardRect()), "0,0,200,175");
    EXPECT_EQ(R(stack->getVisibleCardRect()), "0,25,200,150");
    stack->fitCurrentCard();
    EXPECT_EQ(R(card->getRect()), "0,0,200,175");
    stack->setScroll(0);
    // Each side is limited on its own and the position is kept. The limits hold only for a
    // resizable stack; the last case passes through unchanged.
    struct Case {
        bool resizable;
        QKRectangle in;
        const char *out;
    } cases[] = {{true, {5, 6, 900, 90}, "5,6,300,90"}, {true, {5, 6, 90, 900}, "5,6,90,200"},
                 {false, {5, 6, 900, 900}, "5,6,900,900"}};
    stack->maxWidth = 300;
    stack->maxHeight = 200;
    for (const Case &c : cases) {
        stack->setFlag(c.resizable, kQKStackFlagResizable);
        EXPECT_EQ(R(stack->constrainSize(c.in)), c.out) << R(c.in);
    }
}

// ---------------------------------------------------------------------------------------
// Pixels.

TEST_F(StackDrawing, TheDirectPathPaintsTheCardAtTheScreensScale) {
    paintedCard();
    stack->setScaleFactor(2.0f);
    std::vector<uint32_t> pixels = paint(400, 300, {0, 0, 400, 300});
    EXPECT_EQ(pixels, Reference(400, 300, kGreen, {{{40, 20, 100, 60}, kRed}}));
}

// The region spans x 30 to 90 and y 20 to 60, the red square x 20 to 70 and y 10 to 40. They share
// 40 by 20 pixels at (30, 20); outside the region the surface stays 0.
TEST_F(StackDrawing, TheDirectPathPaintsOnlyTheRegionsBounds) {
    paintedCard();
    std::vector<uint32_t> pixels = paint(200, 150, {30, 20, 60, 40});
    std::vector<uint32_t> expected =
        Reference(200, 150, 0, {{{30, 20, 60, 40}, kGreen}, {{30, 20, 40, 20}, kRed}});
    EXPECT_EQ(pixels, expected);
}

TEST_F(StackDrawing, TheDirectPathScrollsAndScales) {
    paintedCard();
    stack->setScroll(10);
    stack->setViewScale(2.0f);
    // With 10 rows scrolled away, the card needs 160 rows to fill the 150 of the view.
    card->setSize(200, 160);
    std::vector<uint32_t> pixels = paint(400, 300, {0, 0, 400, 300});
    // The red square at card y 10 is at stack y 0, view (40, 0, 100, 60).
    EXPECT_EQ(pixels, Reference(400, 300, kGreen, {{{40, 0, 100, 60}, kRed}}));
    stack->setScroll(0);
}

TEST_F(StackDrawing, AValidTileCacheCompositesInPlaceOfDrawing) {
    paintedCard();
    ValidCache cache;
    stack->getView().tile_cache = &cache;
    std::vector<uint32_t> pixels = paint(200, 150, {0, 0, 200, 150});
    EXPECT_EQ(cache.composited, std::vector<std::string>{"0,0,200,150"});
    EXPECT_EQ(pixels, std::vector<uint32_t>(200 * 150, 0u)) << "nothing drawn";
    stack->getView().tile_cache = nullptr;
}

TEST_F(StackDrawing, RenderCardDrawsTheCardUnderTheScroll) {
    paintedCard();
    stack->setScroll(10);
    std::vector<uint32_t> pixels(200 * 150, 0);
    QKGfxContextRef gc = nullptr;
    // 800 is the row length in bytes, 200 pixels of 4. The context draws into the vector, so it is
    // released before the pixels are read.
    ASSERT_TRUE(QKGfxContextCreateWithPixels(200, 150, 800, pixels.data(), true, gc));
    stack->renderCard(gc, {0, 0, 200, 150});
    QKGfxContextRelease(gc);
    for (uint32_t &p : pixels)
        p &= 0xFFFFFF;
    EXPECT_EQ(pixels, Reference(200, 150, kGreen, {{{20, 0, 50, 30}, kRed}}));
    stack->setScroll(0);
}

// The snapshot's pixels, low 24 bits, row after row.
std::vector<uint32_t> ImagePixels(QKGfxImage *image) {
    // The order is the same as in Reference(), index y * width + x, so the two vectors can be
    // compared directly.
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < image->bitmap.height(); y++)
        for (uint32_t x = 0; x < image->bitmap.width(); x++)
            out.push_back(image->bitmap.getPixel32(x, y) & 0xFFFFFF);
    return out;
}

TEST_F(StackDrawing, TheEffectSnapshotIsTheCardAreaInDevicePixels) {
    paintedCard();
    stack->snapshotForEffect({0, 0, 200, 150});
    EXPECT_EQ(stack->getEffectSnapshot(), nullptr) << "no window, no snapshot";
    // The fixture leaves the stack without a window, and a snapshot is taken only when there is
    // one.
    ASSERT_TRUE(stack->realizeWindow());
    stack->setScaleFactor(2.0f);
    stack->snapshotForEffect({10, 5, 100, 50});
    QKGfxImage *image = stack->getEffectSnapshot();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->bitmap.width(), 200u);
    ASSERT_EQ(image->bitmap.height(), 100u);
    // The square is placed relative to the snapshot's corner and then scaled: (20 - 10) * 2 = 20
    // and (10 - 5) * 2 = 10, with a size of 100 by 60.
    EXPECT_EQ(ImagePixels(image), Reference(200, 100, kGreen, {{{20, 10, 100, 60}, kRed}}));
}

TEST_F(StackDrawing, TheEffectSnapshotTakesTheShapesMask) {
    paintedCard();
    // The mask has the view's size, so only its coverage matters. Columns from 50 on come out as
    // 0, and the red square, 20 to 70, keeps 30 of its 50 columns.
    maskShape(200, 150, 50);
    ASSERT_TRUE(stack->realizeWindow());
    stack->snapshotForEffect({0, 0, 200, 150});
    QKGfxImage *image = stack->getEffectSnapshot();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImagePixels(image), Reference(200, 150, 0, {{{0, 0, 50, 150}, kGreen}, {{20, 10, 30, 30}, kRed}}));
}

TEST_F(StackDrawing, TheSnapshotStartsBelowTheScrollAndMovesBetweenStacks) {
    paintedCard();
    card->setSize(200, 160);
    stack->setScroll(10);
    ASSERT_TRUE(stack->realizeWindow());
    stack->snapshotForEffect({0, 0, 200, 160});
    QKGfxImage *image = stack->getEffectSnapshot();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bitmap.height(), 150u) << "the card below the scroll";
    QKStack other;
    // Moves the image rather than copying it: the other stack holds the same pointer and this one
    // holds none.
    other.takeSnapshotFrom(stack);
    EXPECT_EQ(other.getEffectSnapshot(), image);
    EXPECT_EQ(stack->getEffectSnapshot(), nullptr);
    stack->setScroll(0);
    stack->setFlag(false, kQKObjectFlagVisible);
    // The window still exists and the earlier snapshot has been moved away, so the null below can
    // only come from the stack being invisible.
    stack->snapshotForEffect({0, 0, 200, 150});
    EXPECT_EQ(stack->getEffectSnapshot(), nullptr) << "an invisible stack has none";
    stack->setFlag(true, kQKObjectFlagVisible);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Accelerated rendering: the real cache behind the window.

TEST_F(StackDrawing, AcceleratedRenderingUpdatesThroughTheCacheAsTheDirectPathDraws) {
    paintedCard();
    Fill *square = fill({120, 80, 40, 30}, 0x0000FF);
    struct Case {
        float view_scale, device_scale;
        uint32_t width, height;
    } cases[] = {{1, 1, 200, 150}, {2, 1, 400, 300}, {1, 1.5f, 300, 225}};
    for (const Case &c : cases) {
        // Labels a failure with the case: 11, 21 and 11.5 for the three rows.
        SCOPED_TRACE(c.view_scale * 10 + c.device_scale);
        stack->setViewScale(c.view_scale);
        stack->setScaleFactor(c.device_scale);
        stack->updateWindow();
        // Painted while acceleration is still off, so this is the picture the cache has to match.
        std::vector<uint32_t> direct = paint(c.width, c.height, {0, 0, int32_t(c.width), int32_t(c.height)});
        stack->setAcceleratedRendering(true);
        ASSERT_TRUE(stack->hasTileCache());
        // The cache has to render a frame before the window can be composited from it; the checks
        // that follow make sure the next paint really takes that way.
        stack->renderTileCacheFrame();
        ASSERT_TRUE(stack->getTileCache()->isValid());
        uint32_t commands = 0;
        stack->getTileCache()->getCommands(commands);
        EXPECT_GT(commands, 0u);
        EXPECT_EQ(paint(c.width, c.height, {0, 0, int32_t(c.width), int32_t(c.height)}), direct)
            << "the card, not only the black background";
        // A change reaches the window through the cache's invalidation and the next frame.
        square->setColorRGB(kRed);
        stack->renderTileCacheFrame();
        std::vector<uint32_t> changed = paint(c.width, c.height, {0, 0, int32_t(c.width), int32_t(c.height)});
        // Turned off before the comparison, so that the expected picture of the changed card is
        // drawn directly and not by the cache itself.
        stack->setAcceleratedRendering(false);
        EXPECT_EQ(changed, paint(c.width, c.height, {0, 0, int32_t(c.width), int32_t(c.height)}));
        // Back to blue for the next case, which again needs a visible change to red.
        square->setColorRGB(0x0000FF);
    }
    stack->setViewScale(1);
    stack->setScaleFactor(1);
}

TEST_F(StackDrawing, AViewportBeyond256CellsLeavesTheCacheNotValidAndTheWindowDrawnDirectly) {
    paintedCard();
    stack->setAcceleratedRendering(true);
    stack->setCompositorTileSize(16);
    stack->setScaleFactor(25.0f); // 5000 device pixels: 313 columns of 16
    stack->renderTileCacheFrame();
    EXPECT_FALSE(stack->getTileCache()->isValid());
    std::vector<uint32_t> pixels = paint(400, 300, {0, 0, 400, 300});
    // At scale 25 the red square starts at x 500, beyond this 400-pixel surface, so the corner
    // pixel is green if the card was drawn and 0 if nothing was.
    EXPECT_EQ(pixels[0], kGreen) << "drawn directly";
    // At scale 1 the grid is 13 columns by 10 rows of 16-pixel tiles, and the same cache becomes
    // valid with the next frame.
    stack->setScaleFactor(1.0f);
    stack->renderTileCacheFrame();
    EXPECT_TRUE(stack->getTileCache()->isValid()) << "a grid that fits again";
    stack->setAcceleratedRendering(false);
}

TEST_F(StackDrawing, WithTheSoftwareCompositorTheEffectSnapshotIsDrawnDirectly) {
    paintedCard();
    ASSERT_TRUE(stack->realizeWindow());
    stack->setAcceleratedRendering(true);
    stack->renderTileCacheFrame();
    QKGfxImage *none = nullptr;
    // The refusal is what matters here: snapshotForEffect() must still deliver a picture, the same
    // one the direct path draws.
    EXPECT_FALSE(stack->snapshotTileCache({0, 0, 200, 150}, none)) << "the cache has no snapshot";
    stack->snapshotForEffect({0, 0, 200, 150});
    QKGfxImage *image = stack->getEffectSnapshot();
    ASSERT_NE(image, nullptr) << "the effect still has its start";
    EXPECT_EQ(ImagePixels(image), Reference(200, 150, kGreen, {{{20, 10, 50, 30}, kRed}}));
    stack->setAcceleratedRendering(false);
}
