// The selection handles of a window with a tile cache: they are one sprite in front of the
// card, so selecting, moving a selected control and deselecting render no scenery tile, and
// the composed frame shows the handles where the direct drawing would (pixels against
// pixman fills).
#include "objects/object_test_support.h"
#include "stacks/objects/test_control.h"
#include "tests/graphics/heap_count.h"
#include "stacks/stack_window_recorder.h"

#include "graphics/drawing_context.h"
#include "graphics/gfx/path.h"
#include "graphics/tile_cache.h"
#include "objects/object_list.h"
#include "objects/selection_list.h"
#include "runtime/display.h"
#include "runtime/deferred_actions.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"
#include "tests/stacks/objects/one_monitor_display.h"

#include <pixman.h>

#include <algorithm>
#include <vector>

namespace {

// Compares the pixels of a 200 by 150 card drawn through the stack's tile cache with a reference
// filled by pixman, and counts the controls' draws to tell whether scenery tiles were rendered
// again. frame() renders the cache and paints it into memory, direct() paints the same card
// without the cache, and AddHandles puts the selection handles on top of a list of expected fills.
// Colours are written as 24-bit RGB values; ColorOf widens each channel to 16 bits by multiplying
// with 0x101, so 0xC0 becomes 0xC0C0, and then has the display fill in the pixel value.
QKColor ColorOf(uint32_t rgb) {
    QKColor color = {0, uint16_t(((rgb >> 16) & 0xFF) * 0x101), uint16_t(((rgb >> 8) & 0xFF) * 0x101),
                     uint16_t((rgb & 0xFF) * 0x101), 0};
    QKDisplay::pixelFromColor(color);
    return color;
}

// A control that fills its rectangle and, like every real control, draws its handles while
// selected; it counts how often it is drawn.
class Fill : public TestControl {
public:
    explicit Fill(uint32_t rgb) : TestControl(kQKObjectTypeButton, "button", "fill"), m_color(ColorOf(rgb)) {}
    // The count rises both when a tile is rendered and when the card is drawn directly. The second
    // argument is ignored: the whole rectangle is filled, and the clip is left to the drawing
    // context.
    void draw(QKDrawingContext &dc, const QKRectangle &) override {
        draws++;
        dc.setForeground(m_color);
        dc.fillRect(getRect(), false);
        if (getStateBits(kQKObjectStateSelected))
            drawSelectionHandles(dc);
    }
    int draws = 0;

private:
    QKColor m_color;
};

// The handles have a colour of their own, so a handle pixel cannot be mistaken for part of a
// control.
constexpr uint32_t kGreen = 0x00C000, kBlue = 0x0000FF, kRed = 0xFF0000, kHandles = 0xFF00FF;

using Fills = std::vector<std::pair<QKRectangle, uint32_t>>;

// Background, then the rectangles in order (x8r8g8b8 words, low 24 bits).
std::vector<uint32_t> Reference(uint32_t width, uint32_t height, uint32_t background, const Fills &fills) {
    std::vector<uint32_t> pixels(size_t(width) * height, background);
    // The image draws into the vector's memory without owning it, so the vector has to outlive it.
    // The last argument is the row length in bytes, four per pixel.
    pixman_image_t *image =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, int(width), int(height), pixels.data(), int(width * 4));
    for (const auto &fill : fills) {
        pixman_color_t color = {uint16_t(((fill.second >> 16) & 0xFF) * 0x101),
                                uint16_t(((fill.second >> 8) & 0xFF) * 0x101), uint16_t((fill.second & 0xFF) * 0x101),
                                0xFFFF};
        pixman_rectangle16_t box = {fill.first.x, fill.first.y, fill.first.width, fill.first.height};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, image, &color, 1, &box);
    }
    pixman_image_unref(image);
    // The top byte of this format carries no colour, so it is masked off here and in paint(), and
    // whole words can be compared.
    for (uint32_t &p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// The places come from the control itself and follow its current rectangle, so this is called
// after a move, not before. The handles are appended last and so cover the fills.
void AddHandles(Fills &fills, const QKControl &control) {
    QKRectangle rects[8];
    control.getSelectionHandleRects(rects);
    for (const QKRectangle &r : rects)
        fills.push_back({r, kHandles});
}

class SelectionSprite : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        ASSERT_TRUE(QKObjectListsCreate());
        // The globals changed here are saved so that TearDown can put them back; the display in
        // particular is a member of the fixture and must not stay installed after it.
        saved_display = QKdisplay;
        QKdisplay = &display;
        MakeChain();
        stack->destroyWindow();
        QKScreenLockReset();
        QKdeferredactions = 0;
        saved_handle_color = QKselectionhandlecolor;
        saved_handle_size = QKhandlesize;
        QKselectionhandlecolor = ColorOf(kHandles);
        QKhandlesize = 6;
        // A selection list may already exist. The flag remembers whether this fixture made one,
        // and TearDown deletes it in that case alone.
        if (QKselectionlist == nullptr) {
            QKselectionlist = new QKSelectionList;
            own_selection = true;
        }
        stack->QKObject::setRect({0, 0, 200, 150});
        stack->configureView(false);
        card->setSize(200, 150);
        stack->updateWindow();
        // The first control fills the whole card and lies at the back; the order here is the one
        // card_fills() repeats.
        back = fill({0, 0, 200, 150}, kGreen);
        left = fill({20, 10, 50, 30}, kRed);
        right = fill({110, 70, 60, 40}, kBlue);
        // Acceleration is switched on after the controls are in place, so the first frame()
        // renders the complete card.
        stack->setAcceleratedRendering(true);
        ASSERT_TRUE(stack->hasTileCache());
    }
    void TearDown() override {
        // The selection refers to the controls, so it is emptied while they still exist and before
        // the list itself is deleted.
        QKselectionlist->clear(false);
        if (own_selection) {
            delete QKselectionlist;
            QKselectionlist = nullptr;
        }
        stack->setAcceleratedRendering(false);
        QKselectionhandlecolor = saved_handle_color;
        QKhandlesize = saved_handle_size;
        stack->destroyWindow();
        QKScreenLockReset();
        QKdeferredactions = 0;
        QKdisplay = saved_display;
        QKObjectListsDestroy();
        ObjectWorld::TearDown();
    }
    Fill *fill(QKRectangle rect, uint32_t rgb) {
        Fill *c = new Fill(rgb);
        c->setId(stack->newId());
        c->setRect(rect);
        stack->appendControl(c);
        card->addControl(c);
        c->open();
        return c;
    }
    // The window's paint path into memory (low 24 bits); the window then has shown its
    // update region.
    std::vector<uint32_t> paint() {
        std::vector<uint32_t> pixels(size_t(200) * 150, 0);
        QKStackMemorySurface surface(pixels.data(), 200, 150, 200 * 4, false);
        QKGfxRegionRef region = nullptr;
        EXPECT_TRUE(QKGfxRegionCreate(region));
        QKGfxRegionAddRect(region, {0, 0, 200, 150});
        EXPECT_TRUE(surface.lock());
        stack->updateWindow(surface, region);
        surface.unlock();
        QKGfxRegionDestroy(region);
        // The region is destroyed by hand, and the pointer is cleared so that the stack does not
        // go on using it.
        QKGfxRegionDestroy(stack->getView().update_region);
        stack->getView().update_region = nullptr;
        for (uint32_t &p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }
    // A frame through the cache, then the paint.
    std::vector<uint32_t> frame() {
        stack->renderTileCacheFrame();
        EXPECT_TRUE(stack->getTileCache()->isValid());
        return paint();
    }
    // The same card drawn without the cache.
    std::vector<uint32_t> direct() {
        // Drawing without the cache also raises the controls' counts, so a total taken before this
        // call cannot be compared afterwards.
        stack->setAcceleratedRendering(false);
        std::vector<uint32_t> pixels = paint();
        stack->setAcceleratedRendering(true);
        return pixels;
    }
    int draws() const { return back->draws + left->draws + right->draws; }
    Fills card_fills() const {
        return {{back->getRect(), kGreen}, {left->getRect(), kRed}, {right->getRect(), kBlue}};
    }

    Fill *back = nullptr, *left = nullptr, *right = nullptr;
    bool own_selection = false;
    QKColor saved_handle_color = {};
    uint16_t saved_handle_size = 0;
    stack_window_test::StackWindowRecorder recorder;
    stack_test::OneMonitorDisplay display;
    QKDisplay *saved_display = nullptr;
};

TEST_F(SelectionSprite, SelectingAndDeselectingRenderNoSceneryAndTheFrameShowsTheHandles) {
    // The first frame sets the baseline: the pixels match without handles, and the controls were
    // drawn at least once, which shows that the count notices rendered tiles.
    ASSERT_EQ(frame(), Reference(200, 150, 0, card_fills()));
    int rendered = draws();
    ASSERT_GT(rendered, 0);
    struct Step {
        const char *what;
        // The complete selection wanted after the step, not the change to it.
        std::vector<Fill *> selected;
    } steps[] = {
        {"one control", {left}},
        {"a second one added", {left, right}},
        {"the first taken out", {right}},
        {"nothing", {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        for (Fill *f : {left, right}) {
            bool wanted = std::find(step.selected.begin(), step.selected.end(), f) != step.selected.end();
            // Just the difference to the present state is applied: going from left and right to
            // right alone removes left and leaves right untouched.
            if (wanted && !f->getStateBits(kQKObjectStateSelected))
                QKselectionlist->add(f, false);
            else if (!wanted && f->getStateBits(kQKObjectStateSelected))
                QKselectionlist->remove(f, false);
        }
        // Checked before frame(), since the paint takes the window's update as shown.
        EXPECT_FALSE(QKRectangleIsEmpty(stack->getDirtyRect())) << "the window is told";
        Fills expected = card_fills();
        for (Fill *f : step.selected)
            AddHandles(expected, *f);
        EXPECT_EQ(frame(), Reference(200, 150, 0, expected));
        // The total is still that of the first frame, over all four steps: the handles came from
        // the sprite, not from the controls' own drawing.
        EXPECT_EQ(draws(), rendered) << "no scenery tile rendered again";
    }
}

// The composition the sprite must follow: a selected control moved, locked, its colour
// changed (its own tiles, not the handles'), then the cache flushed.
TEST_F(SelectionSprite, TheHandlesFollowASelectedControlThroughChangesAndAFlush) {
    frame();
    QKselectionlist->add(left, false);
    frame();
    int rendered = draws();
    left->layerSetRect({30, 60, 50, 30});
    // Built after the move, as it reads the control's present rectangle; the handles then follow
    // to 30,60.
    Fills expected = {{back->getRect(), kGreen}, {left->getRect(), kRed}, {right->getRect(), kBlue}};
    AddHandles(expected, *left);
    EXPECT_EQ(frame(), Reference(200, 150, 0, expected)) << "moved";
    EXPECT_GT(draws(), rendered) << "a move renders the scenery it uncovers";

    left->setFlag(true, kQKObjectFlagLockLocation);
    left->redrawAll();
    // The cached frame is taken first and kept in a variable, because direct() switches the cache
    // off and on, and the order in which two arguments of one comparison are evaluated is not
    // fixed.
    std::vector<uint32_t> locked = frame();
    EXPECT_EQ(locked, direct()) << "locked handles as the control draws them";
    // Unlocked again, so that the expected pixels from the move are valid once more for the checks
    // below.
    left->setFlag(false, kQKObjectFlagLockLocation);
    left->redrawAll();
    frame();

    // The control is still selected, so the handles too must come back from an empty cache, not
    // just the scenery.
    stack->flushTileCache();
    EXPECT_EQ(frame(), Reference(200, 150, 0, expected)) << "after a flush";
    QKselectionlist->clear(false);
    EXPECT_EQ(frame(), Reference(200, 150, 0, card_fills()));
}

} // namespace

namespace {

// The stack's cache limit (what "compositorCacheLimit" sets) redraws the whole view, which
// flushes the cache: the heap then gets back the tiles' blocks (none kept as spares) and the
// bitmap the cache renders into.
TEST_F(SelectionSprite, ANewCompositorCacheLimitGivesTheTilesAndTheRenderBitmapBack) {
    if (!HeapCountSees())
        GTEST_SKIP() << "no heap count on this build";
    frame();
    QKTileCache *cache = stack->getTileCache();
    size_t tiles = cache->getBytesInUse();
    ASSERT_GT(tiles, 0u);
    // The new limit lies 64 KiB above what the tiles use, so they would fit under it; that their
    // memory comes back is due to the flush, not to a lack of room.
    uint32_t limit = uint32_t(tiles) + 64 * 1024;
    size_t before = 0, after = 0;
    ASSERT_TRUE(HeapInUse(before));
    stack->setCompositorCacheLimit(limit);
    ASSERT_TRUE(HeapInUse(after));
    EXPECT_EQ(stack->getCompositorCacheLimit(), limit);
    // The render bitmap takes four bytes per pixel, 200 * 150 * 4 = 120000, on top of the tiles
    // counted before. The comparison is not exact, as other blocks may be freed as well.
    EXPECT_GE(before, after + tiles + size_t(200) * 150 * 4);
    EXPECT_EQ(frame(), Reference(200, 150, 0, card_fills())) << "and made again when needed";
}

} // namespace
