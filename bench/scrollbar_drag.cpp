// Dragging a thumb: 100,000 moves of an open 16 x 300 vertical scrollbar on an open card of a
// windowless stack, each a mouse move of the armed bar (the drag arithmetic and the update,
// whose "scrollbarDrag" goes to objects without handlers) and the bar drawn into an
// offscreen context of its size in the Windows 95 look. The baseline computes the same
// thumb positions over plain structs and makes the same fills and triangles directly
// through the graphics context: the track's background and its dither, the two arrow
// squares with their frames and triangles, the thumb and its 3-D edges. A unit is one move
// to the next of a sweep of pointer positions down and up the bar (the same on both sides);
// before the row runs, both sides' positions are checked to agree over a whole sweep.
//
// The allocations of 1,000 moves on each side are counted (the graphics layer's fills
// allocate as much on both sides; the engine's side adds the update's own).
#include "bench/bench_support.h"

#include "controls/scrollbar.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include "bench/allocation_count.h"

#include <cmath>
#include <vector>

namespace {

constexpr uint16_t kWidth = 16, kHeight = 300;
constexpr uint32_t kSweep = 560; // pointer positions, down then up

struct Drag {
    double start = 0, end = 65535, size = 8192;
    int32_t length = kHeight, across = kWidth;

    // The proportional thumb (top, length) for a value, as the bar computes it.
    void thumb(double v, int32_t &r_at, int32_t &r_length) const {
        int32_t track = across, span = length - 2 * across + 1;
        int32_t at = track + int32_t(span * ((v - start) / (end - start)));
        int32_t t = int32_t(std::lround(span * size / (end - start)));
        if (t < 8) {
            at -= int32_t((v - start + size) * (8 - t) / (end - start));
            at = at < track ? track : at;
            t = 8;
        }
        r_at = at, r_length = t;
    }
    // The value for the pointer moved by dy since the press on a thumb at the drag start.
    double value(double drag_start, int32_t dy) const {
        int32_t a0, l0, as, ls, ae, le;
        thumb(drag_start, a0, l0);
        thumb(start, as, ls);
        thumb(end - size, ae, le);
        int32_t travel = ae + le - as - (ls != 0 ? ls : 1);
        int32_t first = as + ls / 2;
        int32_t centre = a0 + l0 / 2 + dy;
        centre = centre < first ? first : centre > first + travel ? first + travel : centre;
        return start + (end - start - size) * double(centre - first) / travel;
    }
};

struct World {
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    QKScrollbar *bar = nullptr;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0);
    QKGfxContextRef gfx = nullptr;
    std::vector<int16_t> sweep;
    int16_t press_y = 0;
    Drag model;
    bool ok = true;

    World() {
        QKFoundationInitialize();
        QKEngineResetGlobals();
        QKNamesInitialize();
        QKScriptErrorListsCreate();
        QKDeletionPoolCreateRoot();
        QKdisplay = new QKDisplay;
        QKdispatcher = new QKDispatcher;
        QKlookandfeel = 5;
        stack = new QKStack;
        stack->QKObject::setRect({0, 0, 400, 400});
        card = new QKCard;
        card->setSize(400, 400);
        stack->addCard(card);
        QKdispatcher->appendStack(stack);
        stack->open();
        bar = new QKScrollbar;
        bar->setId(stack->newId());
        bar->setParent(stack);
        stack->appendControl(bar);
        card->addControl(bar);
        bar->open();
        bar->setFlag(false, kQKObjectFlagShowBorder);
        bar->setRect({0, 0, kWidth, kHeight}); // the first open made it 20 wide
        ok = QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, pixels.data(), true, gfx);
        for (uint32_t i = 0; i < kSweep; i++)
            sweep.push_back(int16_t(i < kSweep / 2 ? 10 + i : 10 + (kSweep - i)));
        // Press on the thumb at the top.
        int32_t at = 0, length = 0;
        model.thumb(0, at, length);
        press_y = int16_t(at + length / 2);
        QKbuttonstate = 1;
        bar->mouseMove(8, press_y);
        bar->mouseDown(1);
        ok = ok && bar->getStateBits(kQKScrollbarStateArmed);
        for (int16_t y : sweep) {
            bar->mouseMove(8, y);
            ok = ok && bar->getThumbPosition() == model.value(0, y - press_y);
        }
    }
};

World &TheWorld() {
    static World world;
    return world;
}

// The baseline's picture: what the Windows 95 bar is made of, drawn directly.
void DrawPlain(QKDrawingContext &dc, int32_t thumb_at, int32_t thumb_length) {
    const QKColor back = dc.getBackgroundColor(), gray = dc.getGray(), black = dc.getBlack(), white = dc.getWhite();
    QKRectangle track = {0, 0, kWidth, kHeight};
    dc.setForeground(back);
    dc.fillRect(track, false);
    dc.setForeground(gray);
    dc.setFillStyle(kQKFillOpaqueStippled, nullptr, 0, 0);
    dc.fillRect(track, false);
    dc.setFillStyle(kQKFillSolid, nullptr, 0, 0);
    for (int16_t y : {int16_t(0), int16_t(kHeight - kWidth)}) {
        QKRectangle square = {0, y, kWidth, kWidth};
        dc.setForeground(back);
        dc.fillRect(square, false);
        dc.setForeground(black);
        dc.drawRect(square, true);
        bool up = y == 0;
        int16_t l = 4, r = 12, t = int16_t(y + 4), b = int16_t(y + 12), c = int16_t(y + 8);
        QKPoint triangle[3] = {up ? QKPoint{8, t} : QKPoint{l, t}, up ? QKPoint{r, b} : QKPoint{r, t},
                               up ? QKPoint{l, b} : QKPoint{8, b}};
        (void)c;
        dc.fillPolygon(triangle, 3);
    }
    // The thumb and its raised two-pixel edges: four L-shaped outlines, lit ones at the
    // top left, shaded ones at the bottom right.
    QKRectangle thumb = {0, int16_t(thumb_at), kWidth, uint16_t(thumb_length)};
    dc.setForeground(back);
    dc.fillRect(thumb, false);
    int16_t x = 0, y = thumb.y, r = int16_t(kWidth), d = int16_t(thumb.y + thumb.height);
    auto top_left = [&](int16_t fx, int16_t fy, int16_t fr, int16_t fd, const QKColor &color) {
        QKPoint p[6] = {{fx, fy}, {fr, fy}, {fr, int16_t(fy + 1)}, {int16_t(fx + 1), int16_t(fy + 1)},
                        {int16_t(fx + 1), fd}, {fx, fd}};
        dc.setForeground(color);
        dc.fillPolygon(p, 6);
    };
    auto bottom_right = [&](int16_t fx, int16_t fy, int16_t fr, int16_t fd, const QKColor &color) {
        QKPoint p[6] = {{fr, fd}, {fx, fd}, {int16_t(fx + 1), int16_t(fd - 1)}, {int16_t(fr - 1), int16_t(fd - 1)},
                        {int16_t(fr - 1), int16_t(fy + 1)}, {fr, fy}};
        dc.setForeground(color);
        dc.fillPolygon(p, 6);
    };
    top_left(int16_t(x + 1), int16_t(y + 1), r, d, back);
    top_left(int16_t(x + 2), int16_t(y + 2), int16_t(r - 1), int16_t(d - 1), white);
    bottom_right(int16_t(x + 1), int16_t(y + 1), int16_t(r - 1), int16_t(d - 1), gray);
    bottom_right(x, y, r, d, black);
}

void DragAgainstDirectDrawing(benchmark::State &state) {
    World &w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the bar's drag positions differ from the model's");
        return;
    }
    uint32_t next_engine = 0, next_baseline = 0;
    QKRectangle all = {0, 0, kWidth, kHeight};
    auto engine = [&](int64_t n) {
        QKGraphicsContext dc(w.gfx);
        for (int64_t k = 0; k < n; k++) {
            int16_t y = w.sweep[next_engine];
            next_engine = next_engine + 1 == kSweep ? 0 : next_engine + 1;
            w.bar->mouseMove(8, y);
            w.bar->draw(dc, all);
        }
    };
    double sink = 0;
    auto baseline = [&](int64_t n) {
        QKGraphicsContext dc(w.gfx);
        for (int64_t k = 0; k < n; k++) {
            int16_t y = w.sweep[next_baseline];
            next_baseline = next_baseline + 1 == kSweep ? 0 : next_baseline + 1;
            double v = w.model.value(0, y - w.press_y);
            sink += v;
            int32_t at = 0, length = 0;
            w.model.thumb(v, at, length);
            DrawPlain(dc, at, length);
        }
    };
    QKBenchPair(state, {"drag the thumb of a 16 x 300 bar (update and redraw, Windows 95 look)",
                        "the same positions over plain structs, the same fills and triangles drawn directly "
                        "(goal: ratio at most 1.3, aiming at 1.1)"},
                engine, baseline);
    benchmark::DoNotOptimize(sink);
    // Allocations of 1,000 moves, after the batches warmed every cache.
    uint64_t before = QKBenchAllocations();
    engine(1000);
    state.counters["allocations per move"] = double(QKBenchAllocations() - before) / 1000;
    before = QKBenchAllocations();
    baseline(1000);
    state.counters["baseline allocations per move"] = double(QKBenchAllocations() - before) / 1000;
}
QK_BENCH_ROW(DragAgainstDirectDrawing, "ScrollbarDrag/direct_drawing");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
