// The stack's view over a display with one monitor (1600 x 900): fullscreen modes and their
// transforms, the view computation and its rounding, configuring from a moved window, the
// scale factor, the update region, rendering with black bars and the tile-cache settings.
#include "objects/object_test_support.h"
#include "stacks/stack_window_recorder.h"
#include "stacks/objects/recording_tile_cache.h"
#include "stacks/objects/test_control.h"

#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/path.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "tests/stacks/objects/one_monitor_display.h"
#include "graphics/tile_cache.h"

#include <cmath>
#include <string>
#include <vector>

using stack_window_test::StackWindowRecorder;

namespace {

using stack_test::R;

using Monitor1600 = stack_test::OneMonitorDisplay;

// Fills its rectangle with one opaque colour.
class Fill : public TestControl {
public:
    // The channels are 16 bits wide, so a channel of 0xFFFF comes out as 0xFF in the 8-bit pixels
    // that the rendering tests compare.
    Fill(uint16_t red, uint16_t green, uint16_t blue) : TestControl(kQKObjectTypeButton, "button", "fill") {
        m_color = {0, red, green, blue, 0};
        QKDisplay::pixelFromColor(m_color);
    }
    // The area to redraw is ignored and the whole rectangle painted, so whatever limits the
    // drawing in a test comes from the stack's rendering and not from this control.
    void draw(QKDrawingContext &dc, const QKRectangle &) override {
        dc.setForeground(m_color);
        dc.fillRect(getRect(), false);
    }

private:
    QKColor m_color;
};

// Each test begins with the stack at (100, 100, 400, 300), windowed mode, no window realized and
// the screen lock reset. Tests that need a window realize one themselves, after which
// configureView follows the window's frame and no longer just the stack's rectangle.
class StackView : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        saved_display = QKdisplay;
        // The one-monitor display is installed before MakeChain, so the stack is created and
        // configured against 1600 x 900. The window is then destroyed before place(), because with
        // a window configureView would take its geometry from the frame.
        QKdisplay = &display;
        MakeChain();
        stack->destroyWindow();
        QKScreenLockReset();
        place({100, 100, 400, 300});
    }
    void TearDown() override {
        // The window goes while the test display is still installed. The global must be put back
        // before the fixture ends, since display is a member and the pointer would otherwise
        // dangle into the next test.
        stack->destroyWindow();
        QKScreenLockReset();
        QKdisplay = saved_display;
        ObjectWorld::TearDown();
    }
    // The stack at a rectangle, its view made for it and its card sized to it.
    void place(QKRectangle rect) {
        // The qualified call bypasses virtual dispatch, so only the base class stores the
        // rectangle. The view is out of step with it until configureView runs on the next line.
        stack->QKObject::setRect(rect);
        stack->configureView(false);
        // The size is read back from the stack after configuring, not taken from the argument, so
        // the card matches what the stack really has.
        card->setSize(stack->getRect().width, stack->getRect().height);
    }
    void fullscreen(int32_t mode) {
        // The mode is written straight into the view and has to be there first, because
        // setFullscreen takes only the on/off flag and computes the view from the stored mode.
        stack->getView().fullscreen_mode = mode;
        stack->setFullscreen(true);
    }
    // Takes a point in stack coordinates to view coordinates. Under letterbox, for example, (0, 0)
    // gives (200, 0) and (400, 300) gives (1400, 900).
    QKGfxPoint map(float x, float y) {
        return QKGfxPointApplyAffineTransform(QKGfxPoint{x, y}, stack->getBaseViewTransform());
    }
    // Adds an opaque red control to both the stack's list and the card, then opens it. The
    // rectangle is in stack coordinates, so a fullscreen transform scales and moves it along with
    // the stack.
    Fill *fill(QKRectangle rect) {
        Fill *c = new Fill(0xFFFF, 0, 0);
        c->setId(stack->newId());
        c->setRect(rect);
        stack->appendControl(c);
        card->addControl(c);
        c->open();
        return c;
    }
    // The view rendered into a cleared offscreen context of the view's size (0x00RRGGBB, with
    // the alpha byte).
    std::vector<uint32_t> render(QKRectangle area, uint32_t width, uint32_t height) {
        // The starting value is neither the red of a fill nor the black of a bar, so a pixel that
        // still holds it was not drawn. The context draws directly into this vector, with width *
        // 4 bytes per row, and is released before the vector is returned.
        std::vector<uint32_t> pixels(size_t(width) * height, 0x12345678u);
        QKGfxContextRef gc = nullptr;
        EXPECT_TRUE(QKGfxContextCreateWithPixels(width, height, width * 4, pixels.data(), true, gc));
        stack->renderView(gc, area);
        QKGfxContextRelease(gc);
        return pixels;
    }

    Monitor1600 display;
    QKDisplay *saved_display = nullptr;
};

// ---------------------------------------------------------------------------------------
// Modes and the transform.

TEST(StackFullscreenModes, NamesMatchCaselesslyAndUnknownOnesAreRefused) {
    struct Case {
        int32_t code;
        const char *name;
    } cases[] = {{1, ""}, {2, "exactFit"}, {3, "letterbox"}, {4, "noBorder"}, {5, "noScale"}, {6, "showAll"}};
    for (const Case &c : cases) {
        ASSERT_NE(QKStackFullscreenModeToString(c.code), nullptr);
        EXPECT_STREQ(QKStackFullscreenModeToString(c.code), c.name);
        std::string upper = c.name;
        // The table's names are in mixed case, so looking each one up in capitals shows that the
        // comparison ignores case while the code still comes back exactly.
        for (char &ch : upper)
            ch = char(toupper(ch));
        QKStringRef text = nullptr;
        ASSERT_TRUE(QKStringCreateWithCString(upper.c_str(), text));
        // Starts at a value outside the table, so a lookup that reported success without storing a
        // code would be caught.
        int32_t code = -1;
        EXPECT_TRUE(QKStackFullscreenModeFromString(text, code)) << upper;
        EXPECT_EQ(code, c.code) << upper;
        QKValueRelease(text);
    }
    // 0 and 7 lie just outside the codes 1 to 6, one on each side.
    EXPECT_EQ(QKStackFullscreenModeToString(0), nullptr);
    EXPECT_EQ(QKStackFullscreenModeToString(7), nullptr);
    QKStringRef text = nullptr;
    // This begins with the whole of a valid name, so a comparison that stopped at the end of the
    // table's entry would wrongly accept it.
    ASSERT_TRUE(QKStringCreateWithCString("letterboxed", text));
    int32_t code = 42;
    EXPECT_FALSE(QKStackFullscreenModeFromString(text, code));
    EXPECT_EQ(code, 42) << "a name not in the table leaves the code";
    QKValueRelease(text);
}

// Where the stack's corners land on a 1600 x 900 monitor for a 400 x 300 stack.
TEST(StackFullscreenTransform, PlacesTheStackCornersByMode) {
    // The axis ratios are 1600 / 400 = 4 and 900 / 300 = 3. Mode 2 uses each on its own axis.
    // Modes 3 and 6 take the smaller: 1200 x 900, with (1600 - 1200) / 2 = 200 left on each side.
    // Mode 4 takes the larger: 1600 x 1200, starting at (900 - 1200) / 2 = -150. Mode 5 only
    // centres, at (600, 300). Modes 0 and 1 and the unknown 9 leave the stack where it is.
    struct Case {
        int32_t mode;
        float x0, y0, x1, y1;
    } cases[] = {
        {0, 0, 0, 400, 300},        {1, 0, 0, 400, 300},       {2, 0, 0, 1600, 900},
        {3, 200, 0, 1400, 900},     {6, 200, 0, 1400, 900},    {4, 0, -150, 1600, 1050},
        {5, 600, 300, 1000, 600},   {9, 0, 0, 400, 300},
    };
    for (const Case &c : cases) {
        QKGfxAffineTransform t = QKStackFullscreenTransform(c.mode, {0, 0, 400, 300}, {0, 0, 1600, 900});
        // Two opposite corners are enough to pin down scale and offset on both axes.
        QKGfxPoint a = QKGfxPointApplyAffineTransform({0, 0}, t), b = QKGfxPointApplyAffineTransform({400, 300}, t);
        EXPECT_FLOAT_EQ(a.x, c.x0) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(a.y, c.y0) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(b.x, c.x1) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(b.y, c.y1) << "mode " << c.mode;
    }
}

// The scales divide by the stack's width and height, so a zero in either would give infinities or
// NaN that spread into each point mapped later. Every mode has to fall back to the identity
// instead.
TEST(StackFullscreenTransform, AStackWithoutWidthOrHeightKeepsTheIdentity) {
    for (QKRectangle s : {QKRectangle{0, 0, 0, 300}, QKRectangle{0, 0, 400, 0}, QKRectangle{0, 0, 0, 0}})
        for (int32_t mode = 0; mode <= 6; mode++) {
            QKGfxAffineTransform t = QKStackFullscreenTransform(mode, s, {0, 0, 1600, 900});
            EXPECT_TRUE(QKGfxAffineTransformIsIdentity(t)) << R(s) << " mode " << mode;
            EXPECT_TRUE(std::isfinite(t.a) && std::isfinite(t.tx));
        }
}

TEST(StackCoordinates, FloatsTruncateTowardZeroAndClampToSixteenBits) {
    // The fraction is dropped before the range is applied: -2.9 becomes -2 as a coordinate, and 0
    // as a size because sizes have no negatives. 65535.9 is still a full size of 65535 but is cut
    // to 32767 as a coordinate. NaN needs its own answer, 0, since converting it to an integer is
    // undefined in C++.
    struct Case {
        float in;
        int16_t coordinate;
        uint16_t size;
    } cases[] = {{2.9f, 2, 2},          {-2.9f, -2, 0},        {32767.5f, 32767, 32767}, {1e9f, 32767, 65535},
                 {-1e9f, -32768, 0},    {65535.9f, 32767, 65535}, {-32768.9f, -32768, 0}, {NAN, 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(QKStackFloatToCoordinate(c.in), c.coordinate) << c.in;
        EXPECT_EQ(QKStackFloatToSize(c.in), c.size) << c.in;
    }
}

// ---------------------------------------------------------------------------------------
// The view computation.

TEST_F(StackView, ANewStackViewHasTheDefaults) {
    // A stack of its own, because SetUp has already configured the fixture's stack.
    QKStack fresh;
    const QKStackView &v = fresh.getView();
    EXPECT_FALSE(v.fullscreen);
    EXPECT_EQ(v.fullscreen_mode, 1);
    EXPECT_TRUE(QKGfxAffineTransformIsIdentity(v.transform));
    EXPECT_EQ(v.tile_cache, nullptr);
    EXPECT_EQ(v.update_region, nullptr);
    EXPECT_EQ(v.scale_factor, 1.0f);
    EXPECT_EQ(v.device_scale, 1.0f);
    EXPECT_FALSE(fresh.hasTileCache());
}

TEST_F(StackView, AWindowedViewShowsTheStackAtItsPlace) {
    EXPECT_EQ(R(stack->getViewRect()), "100,100,400,300");
    EXPECT_EQ(R(stack->getStackRect()), "100,100,400,300");
    // The visible rectangle is in the stack's own coordinates and so starts at 0,0, while the view
    // and stack rectangles above keep the position on the screen.
    EXPECT_EQ(R(stack->getVisibleRect()), "0,0,400,300");
    EXPECT_TRUE(QKGfxAffineTransformIsIdentity(stack->getBaseViewTransform()));
}

TEST_F(StackView, LetterboxScalesByThreeAndCentresWithBarsOf200) {
    fullscreen(kQKStackFullscreenLetterbox);
    EXPECT_EQ(R(stack->getViewRect()), "0,0,1600,900");
    QKGfxAffineTransform t = stack->getBaseViewTransform();
    // The smaller of 1600 / 400 and 900 / 300 is used on both axes, which keeps the proportions.
    EXPECT_FLOAT_EQ(t.a, 3);
    EXPECT_FLOAT_EQ(t.d, 3);
    EXPECT_FLOAT_EQ(map(0, 0).x, 200);
    EXPECT_FLOAT_EQ(map(400, 300).x, 1400);
    EXPECT_FLOAT_EQ(map(400, 300).y, 900);
    EXPECT_EQ(R(stack->getVisibleRect()), "0,0,400,300") << "cut to the stack";
    EXPECT_EQ(R(stack->getStackRect()), "100,100,400,300") << "the stack keeps its own rectangle";
}

TEST_F(StackView, NoBorderScalesByFourAndCutsTheStackVertically) {
    fullscreen(kQKStackFullscreenNoBorder);
    QKGfxAffineTransform t = stack->getBaseViewTransform();
    EXPECT_FLOAT_EQ(t.a, 4);
    EXPECT_FLOAT_EQ(t.d, 4);
    EXPECT_FLOAT_EQ(map(0, 0).x, 0);
    // The 150 view rows lost above the monitor are 150 / 4 = 37.5 stack rows. What shows runs from
    // 37.5 to 262.5, which bounded outwards is 37 to 263, a height of 226.
    EXPECT_FLOAT_EQ(map(0, 0).y, -150);
    // 900 / 4 = 225 rows show, from 37.5: bounded outwards.
    EXPECT_EQ(R(stack->getVisibleRect()), "0,37,400,226");
}

TEST_F(StackView, OtherModesPresentTheStackOnTheMonitor) {
    // Show-all has the same transform as letterbox but does not cut the visible part to the stack.
    // The monitor's edges map back to -200 / 3 = -66.7 and 1400 / 3 = 466.7, bounded outwards to
    // -67 and 467, a width of 534. No-scale moves the stack's rectangle to the centre, and resize
    // replaces it with the monitor's.
    struct Case {
        int32_t mode;
        const char *view, *stack, *visible;
        float x0, y0;
    } cases[] = {
        {kQKStackFullscreenResize, "0,0,1600,900", "0,0,1600,900", "0,0,1600,900", 0, 0},
        {kQKStackFullscreenExactFit, "0,0,1600,900", "100,100,400,300", "0,0,400,300", 0, 0},
        {kQKStackFullscreenNoScale, "0,0,1600,900", "600,300,400,300", "0,0,400,300", 600, 300},
        {kQKStackFullscreenShowAll, "0,0,1600,900", "100,100,400,300", "-67,0,534,300", 200, 0},
    };
    for (const Case &c : cases) {
        // Some modes change the stack's own rectangle, so every case leaves fullscreen and is
        // placed again. Without this, the case after resize would start from a 1600 x 900 stack.
        stack->setFullscreen(false);
        place({100, 100, 400, 300});
        fullscreen(c.mode);
        EXPECT_EQ(R(stack->getViewRect()), c.view) << "mode " << c.mode;
        EXPECT_EQ(R(stack->getStackRect()), c.stack) << "mode " << c.mode;
        EXPECT_EQ(R(stack->getVisibleRect()), c.visible) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(map(0, 0).x, c.x0) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(map(0, 0).y, c.y0) << "mode " << c.mode;
    }
}

TEST_F(StackView, TheDefaultModeGivesTheStackTheMonitorsRectangleAndLeavingItGivesItBack) {
    // Holds the rectangle expected back on leaving. It is filled in before entering, because this
    // mode overwrites the stack's rectangle with the monitor's.
    stack->restoreRect = {100, 100, 400, 300};
    fullscreen(kQKStackFullscreenResize);
    EXPECT_EQ(R(stack->getRect()), "0,0,1600,900");
    stack->setFullscreen(false);
    EXPECT_EQ(R(stack->getRect()), "100,100,400,300");
    EXPECT_EQ(R(stack->getViewRect()), "100,100,400,300");
}

TEST_F(StackView, ViewScaleSizesTheWindowAndKeepsTheStackRectangle) {
    stack->setViewScale(2.0f);
    // The scale applies to the position as well as the size: 100 * 2 = 200 and 400 * 2 = 800.
    EXPECT_EQ(R(stack->getViewRect()), "200,200,800,600");
    EXPECT_EQ(R(stack->getStackRect()), "100,100,400,300");
    EXPECT_EQ(R(stack->getVisibleRect()), "0,0,400,300");
    // The result is relative to the view's own corner, so only the scale applies and the view's
    // position at (200, 200) is not added.
    QKPoint p = stack->stackToViewPoint({10, 20});
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 40);
}

TEST_F(StackView, AViewThatLeavesTheMonitorIsMovedBackWhenFittingOnScreen) {
    place({1000, 100, 400, 300});
    // Scaling takes x to 1000 * 1.5 = 1500 with a right edge at 2100, so the view is pulled left
    // to 1600 - 600 = 1000. Vertically it runs from 150 to 600, which fits in 900, and y stays as
    // scaled.
    stack->setViewScale(1.5f);
    // 600 x 450 from x 1500 would leave the monitor at 1600.
    EXPECT_EQ(R(stack->getViewRect()), "1000,150,600,450");
}

TEST_F(StackView, TheRequestedRectangleOfAResizableStackIsLimitedToItsMaximum) {
    stack->setFlag(true, kQKStackFlagResizable);
    stack->maxWidth = 300;
    stack->maxHeight = 200;
    // Receives the rectangle the stack really took, which can differ from the one requested.
    QKRectangle shown = {0, 0, 0, 0};
    stack->setStackRect({10, 10, 400, 300}, shown);
    EXPECT_EQ(R(shown), "10,10,300,200");
    // The maximum sizes stay set, but without the resizable flag they no longer limit the request.
    stack->setFlag(false, kQKStackFlagResizable);
    stack->setStackRect({10, 10, 400, 300}, shown);
    EXPECT_EQ(R(shown), "10,10,400,300");
}

TEST_F(StackView, TheStackRectangleRoundsHalfUpFromViewUnits) {
    // At 1.5, (101, 33, 67, 51) is (151.5, 49.5, 100.5, 76.5) in view units; back it is the
    // same floats, rounded by floor(v + 0.5) at each edge.
    stack->setViewScale(1.5f);
    QKRectangle shown = {0, 0, 0, 0};
    stack->setStackRect({101, 33, 67, 51}, shown);
    EXPECT_EQ(R(shown), "101,33,67,51");
    // Left and top round up, 151.5 to 152 and 49.5 to 50. Right and bottom are 252 and 126
    // exactly, leaving 252 - 152 = 100 by 126 - 50 = 76.
    EXPECT_EQ(R(stack->getViewRect()), "152,50,100,76") << "the largest integer rectangle inside";
}

// ---------------------------------------------------------------------------------------
// Windows: configuring from the window and moving it.

TEST_F(StackView, MovingTheWindowNeverChangesTheStacksSizeWhateverTheScale) {
    StackWindowRecorder recorder;
    for (float scale : {1.0f, 1.5f, 1.25f, 3.0f}) {
        // The window of the previous scale must be gone before place(), or configureView would
        // read its frame instead of the new rectangle.
        stack->destroyWindow();
        // Odd values make the scaled edges fall between pixels, for example 101 * 1.5 = 151.5 and
        // 401 * 1.25 = 501.25. That is where rounding each edge separately could change the size
        // by one.
        place({101, 67, 401, 301});
        stack->setViewScale(scale);
        ASSERT_TRUE(stack->realizeWindow());
        // The reference size is taken after one pass with the window in place, so later
        // differences come from the moves alone.
        stack->configureView(false);
        QKRectangle before = stack->getRect();
        // A pixel at a time: every fraction of the view scale's grid is passed.
        for (int step = 1; step <= 7; step++) {
            // The frame is changed behind the stack's back, as when a window is dragged, and the
            // next configureView has to pick it up. y advances on odd steps only, so the two axes
            // pass through different fractions.
            recorder->window(stack->getWindow()).frame.x += 1;
            recorder->window(stack->getWindow()).frame.y += step % 2;
            stack->configureView(false);
            EXPECT_EQ(stack->getRect().width, before.width) << "scale " << scale << " step " << step;
            EXPECT_EQ(stack->getRect().height, before.height) << "scale " << scale << " step " << step;
        }
        // Even at scale 3 the 7 pixels are more than two stack units, so x must have changed. This
        // rules out a size that is constant only because the window's frame was ignored.
        EXPECT_NE(stack->getRect().x, before.x) << "the stack moved with its window";
        // Brings the scale back to 1 so that the next place() starts from an unscaled view.
        stack->setViewScale(1.0f);
    }
}

TEST_F(StackView, SizingTheWindowSizesTheStackThroughTheViewScale) {
    StackWindowRecorder recorder;
    stack->setViewScale(2.0f);
    ASSERT_TRUE(stack->realizeWindow());
    stack->configureView(false);
    // The window is 800 wide at scale 2. With 100 more it is 900, and 900 / 2 = 450 becomes the
    // stack's width, while the height stays at 600 / 2 = 300.
    recorder->window(stack->getWindow()).frame.width += 100;
    stack->configureView(false);
    EXPECT_EQ(stack->getRect().width, 450);
    EXPECT_EQ(stack->getRect().height, 300);
    EXPECT_EQ(R(stack->getVisibleRect()), "0,0,450,300");
    EXPECT_EQ(card->getRect().width, 450) << "the card follows the stack";
}

TEST_F(StackView, UnderTheScreenLockAWindowMoveWaitsForThePendingChanges) {
    StackWindowRecorder recorder;
    ASSERT_TRUE(stack->realizeWindow());
    QKGfxIntegerRectangle before = recorder->window(stack->getWindow()).frame;
    // While the lock is held, setViewRect only notes that the window has to change. The frame is
    // touched later, by applyPendingViewChanges, which also clears the flag.
    QKScreenLock();
    stack->setViewRect({300, 200, 400, 300});
    EXPECT_TRUE(stack->getView().window_change_pending);
    EXPECT_EQ(recorder->window(stack->getWindow()).frame.x, before.x) << "not moved while locked";
    QKScreenUnlock();
    stack->applyPendingViewChanges();
    EXPECT_FALSE(stack->getView().window_change_pending);
    // Compared as a shift from the earlier frame: the view went from (100, 100) to (300, 200).
    EXPECT_EQ(recorder->window(stack->getWindow()).frame.x, before.x + 200);
    EXPECT_EQ(recorder->window(stack->getWindow()).frame.y, before.y + 100);
}

// ---------------------------------------------------------------------------------------
// The update region and rendering.

TEST_F(StackView, TheUpdateRegionTakesOnlyWhatLiesInTheView) {
    stack->updateWindow();
    ASSERT_TRUE(QKGfxRegionIsEmpty(stack->getUpdateRegion()));
    // Right and bottom edges are exclusive. (-10, -10, 30, 30) keeps the 20 x 20 inside the view,
    // (390, 290, 50, 50) keeps the last 10 x 10, and a rectangle starting at x 400 is already
    // outside. An empty rectangle adds nothing.
    struct Case {
        QKRectangle in;
        const char *bounds;
    } cases[] = {
        {{10, 20, 30, 40}, "10,20,30,40"}, {{-10, -10, 30, 30}, "0,0,20,20"}, {{390, 290, 50, 50}, "390,290,10,10"},
        {{400, 0, 10, 10}, "0,0,0,0"},     {{0, 0, 0, 10}, "0,0,0,0"},
    };
    for (const Case &c : cases) {
        // Updating empties the region and clears the pending redraw, so the bounds and the flag
        // below belong to this case alone.
        stack->updateWindow();
        stack->dirtyViewRect(c.in);
        EXPECT_EQ(R(stack->getDirtyRect()), c.bounds) << R(c.in);
        // A redraw is requested only if something was left after cutting to the view.
        EXPECT_EQ(stack->getView().redraw_pending, std::string(c.bounds) != "0,0,0,0") << R(c.in);
    }
}

TEST_F(StackView, LetterboxRenderingPaintsTheBarsBlack) {
    card->setSize(400, 300);
    fill({0, 0, 400, 300});
    fullscreen(kQKStackFullscreenLetterbox);
    std::vector<uint32_t> pixels = render({0, 0, 1600, 900}, 1600, 900);
    // The columns sit on both sides of each boundary: 199 is the last pixel of the left bar and
    // 200 the first of the stack, 1399 is the last of the stack and 1400 the first of the right
    // bar.
    for (uint32_t y : {0u, 450u, 899u}) {
        for (uint32_t x : {0u, 199u, 1400u, 1599u})
            EXPECT_EQ(pixels[y * 1600 + x], 0xFF000000u) << x << "," << y << ": a bar";
        for (uint32_t x : {200u, 800u, 1399u})
            EXPECT_EQ(pixels[y * 1600 + x], 0xFFFF0000u) << x << "," << y << ": the stack";
    }
}

TEST_F(StackView, NoScaleRenderingCentresTheStackInBlack) {
    fill({0, 0, 400, 300});
    fullscreen(kQKStackFullscreenNoScale);
    std::vector<uint32_t> pixels = render({0, 0, 1600, 900}, 1600, 900);
    uint32_t red = 0, black = 0;
    // Every tenth pixel on each axis is enough, since the edges at 600, 1000, 300 and 600 all fall
    // on the grid and would show a shifted stack.
    for (uint32_t y = 0; y < 900; y += 10)
        for (uint32_t x = 0; x < 1600; x += 10) {
            bool inside = x >= 600 && x < 1000 && y >= 300 && y < 600;
            EXPECT_EQ(pixels[y * 1600 + x], inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
            (inside ? red : black)++;
        }
    // 400 / 10 columns by 300 / 10 rows of the grid lie in the stack.
    EXPECT_EQ(red, 40u * 30u);
}

TEST_F(StackView, AWindowedStackRendersOnlyItsAreaAndPaintsNoBars) {
    fill({0, 0, 400, 300});
    // The area is larger than the 400 x 300 view. It is relative to the view and not the screen,
    // so the stack placed at (100, 100) is still drawn from pixel (0, 0).
    std::vector<uint32_t> pixels = render({0, 0, 500, 400}, 500, 400);
    EXPECT_EQ(pixels[10 * 500 + 10], 0xFFFF0000u);
    EXPECT_EQ(pixels[350 * 500 + 450], 0x12345678u) << "outside the stack nothing is drawn";
}

// ---------------------------------------------------------------------------------------
// The tile cache settings.

TEST_F(StackView, CompositorTileSizesArePowersOfTwoFrom16To256) {
    for (uint32_t size : {16u, 32u, 64u, 128u, 256u})
        EXPECT_TRUE(QKStack::isValidCompositorTileSize(size)) << size;
    // 24 and 48 are within the limits but not powers of two, while 8, 512 and 0x80000000 are
    // powers of two outside them. 0 needs refusing too, as it passes the usual n & (n - 1) test.
    for (uint32_t size : {0u, 8u, 15u, 24u, 48u, 255u, 512u, 0x80000000u})
        EXPECT_FALSE(QKStack::isValidCompositorTileSize(size)) << size;
}

TEST_F(StackView, AcceleratedRenderingAndCompositorTypesMakeCachesWithTheirLimits) {
    // Without a cache the getters answer 0 rather than a default.
    EXPECT_EQ(stack->getCompositorType(), 0u);
    EXPECT_EQ(stack->getCompositorCacheLimit(), 0u);
    EXPECT_EQ(stack->getCompositorTileSize(), 0u);
    // The limit belongs to the cache, so setting it without one neither creates a cache nor is
    // remembered.
    stack->setCompositorCacheLimit(99);
    EXPECT_FALSE(stack->hasTileCache()) << "settings need a cache";

    // Turning acceleration on creates a cache of type 1 with a larger limit than choosing type 1
    // directly, which gives 0x400000 further down.
    stack->setAcceleratedRendering(true);
    ASSERT_TRUE(stack->hasTileCache());
    EXPECT_EQ(stack->getCompositorType(), 1u);
    EXPECT_EQ(stack->getCompositorCacheLimit(), 0x2000000u);
    EXPECT_EQ(stack->getCompositorTileSize(), 32u);
    EXPECT_EQ(RecordingTileCache::R(stack->getTileCache()->getViewport()), "0,0,400,300");
    stack->setCompositorTileSize(64);
    stack->setCompositorCacheLimit(1234);
    EXPECT_EQ(stack->getCompositorTileSize(), 64u);
    EXPECT_EQ(stack->getCompositorCacheLimit(), 1234u);
    stack->setAcceleratedRendering(false);
    EXPECT_FALSE(stack->hasTileCache());

    // This is a new cache with its own starting limit. The 1234 set above went away with the
    // previous one.
    stack->setCompositorType(1);
    ASSERT_TRUE(stack->hasTileCache());
    EXPECT_EQ(stack->getCompositorCacheLimit(), 0x400000u);
    stack->setCompositorType(0);
    EXPECT_FALSE(stack->hasTileCache());
    EXPECT_EQ(stack->getCompositorType(), 0u);
}

TEST_F(StackView, TheCacheViewportIsTheViewInDevicePixels) {
    // The scale factor is set before the cache exists, so the viewport must take it up on
    // creation: 400 * 1.5 = 600 by 300 * 1.5 = 450.
    stack->setScaleFactor(1.5f);
    stack->setCompositorType(1);
    ASSERT_TRUE(stack->hasTileCache());
    EXPECT_EQ(RecordingTileCache::R(stack->getTileCache()->getViewport()), "0,0,600,450");
    EXPECT_TRUE(stack->getTileCache()->isValid());
    // Starts null so that the check after the refused snapshot shows nothing was stored in it.
    QKGfxImage *image = nullptr;
    EXPECT_FALSE(stack->snapshotTileCache({0, 0, 10, 10}, image)) << "the software compositor has no snapshots";
    EXPECT_EQ(image, nullptr);
}

TEST(TileCache, SupportsNoCompositorAndTheSoftwareOne) {
    EXPECT_TRUE(QKTileCacheIsCompositorTypeSupported(0));
    EXPECT_TRUE(QKTileCacheIsCompositorTypeSupported(1));
    EXPECT_FALSE(QKTileCacheIsCompositorTypeSupported(2));
    EXPECT_FALSE(QKTileCacheIsCompositorTypeSupported(0xFFFFFFFF));
}

TEST_F(StackView, ACopyTakesTheViewButNeitherCacheNorRegion) {
    stack->setViewScale(2.0f);
    stack->setCompositorType(1);
    stack->dirtyViewRect({0, 0, 10, 10});
    // Makes sure the original really has a region, otherwise the null in the copy would prove
    // nothing.
    ASSERT_NE(stack->getUpdateRegion(), nullptr);
    // Geometry and scale are carried over, but the cache and region pointers are reset. Copying
    // them member by member would leave two views pointing at the same objects.
    QKStackView copy = stack->getView();
    EXPECT_EQ(copy.scale_factor, 2.0f);
    EXPECT_EQ(R(copy.view_rect), R(stack->getViewRect()));
    EXPECT_EQ(copy.tile_cache, nullptr);
    EXPECT_EQ(copy.update_region, nullptr);
    EXPECT_EQ(copy.background_layer_id, 0u);
}

} // namespace
