// The stack's redraw path, two rows:
// (a) 100,000 QKStack::dirtyRect calls of 8-64 pixel rectangles over a 1024 x 768 card with
//     vScroll 37 and view scale 1.5, from an empty update region, against the same
//     rectangles taken through the same steps (scroll, visible area, view transform, view
//     area) into a pixman region by pixman_region32_union_rect. The two regions are checked
//     equal.
// (b) QKStack::updateWindow of the whole 1024 x 768 window on the direct path (no tile
//     cache) for a card with an opaque background colour, into a memory surface, against
//     pixman_image_fill_rectangles of the same area in the same colour into a buffer of the
//     same format. The two buffers are checked equal.
#include "bench/bench_support.h"

#include "graphics/gfx/path.h"
#include "objects/deletion_pool.h"
#include "objects/object_colors.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"

#include <pixman.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kRects = 100000;
constexpr uint16_t kWidth = 1024, kHeight = 768;
constexpr int32_t kScroll = 37;
constexpr float kViewScale = 1.5f;

struct World {
    QKStack *stack = nullptr;
    std::vector<QKRectangle> rects;
    bool ok = true;

    // The set-up runs once, from the static in TheWorld, and both rows share the result. Whatever
    // one row changes on the stack is still there when the other starts, so each row sets its own
    // scale, scroll and card size first.
    World() {
        QKFoundationInitialize();
        QKEngineResetGlobals();
        QKNamesInitialize();
        QKScriptErrorListsCreate();
        QKDeletionPoolCreateRoot();
        QKdisplay = new QKDisplay;
        QKdispatcher = new QKDispatcher;
        stack = new QKStack;
        QKdispatcher->appendStack(stack);
        QKCard *card = new QKCard;
        stack->addCard(card);
        stack->QKObject::setRect({0, 0, kWidth, kHeight});
        stack->open();
        card->open();
        stack->setScroll(kScroll);
        stack->configureView(false);
        // The card is 768 + 37 = 805 pixels tall, so a window of 768 rows scrolled by 37 still has
        // card under its last row.
        card->setSize(kWidth, uint16_t(kHeight + kScroll));
        // The fixed seed gives the same rectangles on each run, so timings can be compared from
        // run to run.
        std::mt19937 random(50);
        // Origins lie anywhere on the card, but a rectangle may reach up to 63 pixels past its
        // right or bottom edge, and those near the top are partly or wholly scrolled out. The
        // clipping steps on both sides therefore have real work to do.
        std::uniform_int_distribution<int> size(8, 64), x(0, kWidth - 1), y(0, kHeight + kScroll - 1);
        rects.reserve(kRects);
        for (uint32_t i = 0; i < kRects; i++)
            rects.push_back(QKRectangle{int16_t(x(random)), int16_t(y(random)), uint16_t(size(random)),
                                        uint16_t(size(random))});
        ok = stack->getOpenCount() != 0 && stack->getCurrentCard() != nullptr;
    }
};

World &TheWorld() {
    static World world;
    return world;
}

// The baseline's steps for one card rectangle: the scroll, the visible area, the view
// transform's bounds, the view area, then the union.
void PlainDirty(pixman_region32_t *region, const QKGfxAffineTransform &t, const QKRectangle &visible,
                const QKRectangle &view, const QKRectangle &card_rect) {
    // Card rows become window rows by subtracting the scroll, then both axes are cut to the
    // visible area. With a visible top of 0, a card rectangle at y 20 and 30 high covers rows -17
    // to 13 and keeps 0 to 13.
    int32_t x0 = std::max<int32_t>(card_rect.x, visible.x), y0 = std::max<int32_t>(card_rect.y - kScroll, visible.y);
    int32_t x1 = std::min<int32_t>(card_rect.x + card_rect.width, visible.x + visible.width);
    int32_t y1 = std::min<int32_t>(card_rect.y - kScroll + card_rect.height, visible.y + visible.height);
    // Right and bottom edges are exclusive, so equal edges already mean no pixels and the region
    // stays as it was.
    if (x1 <= x0 || y1 <= y0)
        return;
    QKGfxIntegerRectangle b = QKGfxRectangleGetIntegerBounds(QKGfxRectangleApplyAffineTransform(
        QKGfxRectangle{float(x0), float(y0), float(x1 - x0), float(y1 - y0)}, t));
    // The transformed bounds are cut to a view that starts at 0, 0: only the width and height of
    // view are used, not its origin.
    int32_t left = std::max(b.x, 0), top = std::max(b.y, 0);
    int32_t right = std::min<int32_t>(b.x + b.width, view.width), bottom = std::min<int32_t>(b.y + b.height, view.height);
    if (right <= left || bottom <= top)
        return;
    // The region is both source and destination, so the union grows in place. The casts to
    // unsigned rely on the test above, as a negative difference would turn into a huge size.
    pixman_region32_union_rect(region, region, left, top, uint32_t(right - left), uint32_t(bottom - top));
}

bool AddToPixman(void *context, const QKGfxIntegerRectangle &r) {
    pixman_region32_union_rect(static_cast<pixman_region32_t *>(context), static_cast<pixman_region32_t *>(context),
                               r.x, r.y, uint32_t(r.width), uint32_t(r.height));
    return true;
}

// Compares areas, not lists of rectangles: the engine's rectangles are unioned into a pixman
// region, whose banded form does not depend on how the area was cut up. Two empty regions count as
// different, so a run in which nothing was marked dirty cannot pass.
bool SameRegion(QKGfxRegionRef engine, pixman_region32_t *plain) {
    pixman_region32_t copy;
    pixman_region32_init(&copy);
    QKGfxRegionIterateRects(engine, AddToPixman, &copy);
    bool same = pixman_region32_not_empty(&copy) && pixman_region32_equal(&copy, plain);
    pixman_region32_fini(&copy);
    return same;
}

void DirtyRects(benchmark::State &state) {
    World &w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the stack is not open on its card");
        return;
    }
    QKStack *stack = w.stack;
    // UpdateWholeWindow leaves scroll 0 and a card of 768 rows on the shared stack, so the
    // scrolled geometry is rebuilt at scale 1 before the view scale of 1.5 is applied.
    stack->setViewScale(1.0f);
    stack->setScroll(kScroll);
    stack->configureView(false);
    stack->getCurrentCard()->setSize(kWidth, uint16_t(kHeight + kScroll));
    stack->setViewScale(kViewScale);
    stack->updateWindow();
    // The baseline works from these three values alone, so they are read after the last change of
    // scale and scroll. Read earlier, they would describe another geometry and the regions would
    // differ.
    QKGfxAffineTransform t = stack->getBaseViewTransform();
    QKRectangle visible = stack->getVisibleRect(), view = stack->getViewRect();
    pixman_region32_t plain;
    pixman_region32_init(&plain);
    // Each round empties the update region at its start and not at its end. The last round's
    // rectangles are thus still in place for the comparison after the timing, and the baseline
    // clears its region at the same point.
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            stack->updateWindow();
            for (const QKRectangle &r : w.rects)
                stack->dirtyRect(r);
            benchmark::DoNotOptimize(stack->getUpdateRegion());
        }
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            pixman_region32_clear(&plain);
            for (const QKRectangle &r : w.rects)
                PlainDirty(&plain, t, visible, view, r);
            benchmark::DoNotOptimize(&plain);
        }
    };
    QKBenchPair(state,
                {"100,000 dirtyRect calls, 8-64 pixels, vScroll 37, view scale 1.5 (QKStack::dirtyRect)",
                 "the same steps into a pixman region (goal: ratio at most 1.15)", double(kRects)},
                engine, baseline);
    // This has to come before the updateWindow call below, which empties the region being
    // compared.
    bool same = SameRegion(stack->getUpdateRegion(), &plain);
    pixman_region32_fini(&plain);
    stack->updateWindow();
    QKScreenLockReset();
    if (!same)
        state.SkipWithError("the two regions differ");
}
QK_BENCH_ROW(DirtyRects, "DirtyRect_100000/pixman_union_rect");

// Channels have 16 bits and an x8r8g8b8 pixel keeps the high byte of each, so the fill stores
// 0x2090C0. The low bytes are zero, so nothing is lost to rounding.
constexpr uint16_t kRed = 0x2000, kGreen = 0x9000, kBlue = 0xC000;

void UpdateWholeWindow(benchmark::State &state) {
    World &w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the stack is not open on its card");
        return;
    }
    QKStack *stack = w.stack;
    stack->setViewScale(1.0f);
    stack->setScroll(0);
    stack->configureView(false);
    QKCard *card = stack->getCurrentCard();
    card->setSize(kWidth, kHeight);
    QKColor color = {0, kRed, kGreen, kBlue, 0};
    QKDisplay::pixelFromColor(color);
    card->setColorSlot(kQKColorSlotBack, color, nullptr);
    std::vector<uint32_t> window(size_t(kWidth) * kHeight, 0), plain(size_t(kWidth) * kHeight, 0);
    QKStackMemorySurface surface(window.data(), kWidth, kHeight, kWidth * 4, false);
    QKGfxRegionRef all = nullptr;
    if (!QKGfxRegionCreate(all)) {
        state.SkipWithError("no region");
        return;
    }
    QKGfxRegionAddRect(all, {0, 0, kWidth, kHeight});
    // pixman draws straight into the vector's memory and does not own it, so plain must neither be
    // resized nor destroyed before the image is released.
    pixman_image_t *image =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, plain.data(), int(kWidth) * 4);
    pixman_color_t fill = {kRed, kGreen, kBlue, 0xFFFF};
    pixman_rectangle16_t box = {0, 0, kWidth, kHeight};
    // The region is passed in explicitly, so each round repaints the whole window without anything
    // being marked dirty first. Locking and unlocking the surface is part of the measured time.
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            surface.lock();
            stack->updateWindow(surface, all);
            surface.unlock();
        }
        benchmark::DoNotOptimize(window.data());
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++)
            pixman_image_fill_rectangles(PIXMAN_OP_SRC, image, &fill, 1, &box);
        benchmark::DoNotOptimize(plain.data());
    };
    QKBenchPair(state,
                {"updateWindow of a 1024 x 768 window, opaque card colour, direct path (QKStack::updateWindow)",
                 "pixman_image_fill_rectangles of the same area (goal: ratio at most 1.25)"},
                engine, baseline);
    bool same = true;
    // The top byte of an x8r8g8b8 pixel carries no colour and the two writers may fill it
    // differently, so only the lower 24 bits are compared.
    for (size_t i = 0; i < window.size() && same; i++)
        same = (window[i] & 0xFFFFFF) == (plain[i] & 0xFFFFFF);
    pixman_image_unref(image);
    QKGfxRegionDestroy(all);
    if (!same)
        state.SkipWithError("the window and the fill differ");
}
QK_BENCH_ROW(UpdateWholeWindow, "UpdateWindow_Direct/pixman_fill");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
