// The redraw bookkeeping of a moved control: 200 groups, each inside two enclosing groups
// on the open card of a windowless stack, moved by one pixel (right, then back) through
// QKControl::layerSetRect, against a baseline doing the same rectangle walk over plain
// structs (the visible rectangle, old and new, intersected with each enclosing group) and
// the same union of device rectangles into a pixman region, as the stack's update region
// keeps them. A unit is one move; the
// engine's side counts its heap allocations (there must be none).
#include "bench/bench_support.h"

#include "objects/control.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <pixman.h>

#include <atomic>
#include <vector>

// Last: it defines the allocation functions after every declaration of them.
#include "bench/allocation_count.h"

namespace {

constexpr uint32_t kGroups = 200;

// The baseline's control: its rectangle and its enclosing group.
struct Plain {
    QKRectangle rect;
    const Plain *parent;
};

struct World {
    QKStack *stack = nullptr;
    std::vector<QKGroup *> moved;
    std::vector<Plain> plain_outer, plain_middle, plain_moved;
    pixman_region32_t plain_dirty;
    // Where each side is in its passes (kept across repetitions: the groups keep their places).
    uint32_t next_engine = 0, next_baseline = 0;
    int16_t step_engine = 1, step_baseline = 1;
    bool ok = true;

    QKGroup *make(QKRectangle rect) {
        QKGroup *g = new QKGroup;
        g->setId(stack->newId());
        g->setRect(rect);
        return g;
    }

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
        stack->QKObject::setRect({0, 0, 2000, 2000}); // the view the open makes covers the card
        pixman_region32_init(&plain_dirty);
        card->setSize(2000, 2000);
        stack->open();
        card->open();
        plain_outer.reserve(kGroups);
        plain_middle.reserve(kGroups);
        plain_moved.reserve(kGroups);
        for (uint32_t i = 0; i < kGroups; i++) {
            int16_t x = int16_t(i % 20 * 90), y = int16_t(i / 20 * 90);
            QKRectangle outer_rect = {x, y, 80, 80}, middle_rect = {int16_t(x + 5), int16_t(y + 5), 70, 70},
                        moved_rect = {int16_t(x + 10), int16_t(y + 10), 40, 40};
            QKGroup *outer = make(outer_rect);
            stack->appendControl(outer);
            card->addControl(outer);
            outer->open();
            QKGroup *middle = make(middle_rect);
            outer->appendChild(middle);
            QKGroup *g = make(moved_rect);
            middle->appendChild(g);
            moved.push_back(g);
        }
        // The plain structs take the rectangles the groups ended with (bounds recomputed as
        // children joined), so that both sides dirty the same areas.
        for (QKGroup *g : moved) {
            QKGroup *middle = static_cast<QKGroup *>(g->getParent());
            QKGroup *outer = static_cast<QKGroup *>(middle->getParent());
            plain_outer.push_back({outer->getRect(), nullptr});
            plain_middle.push_back({middle->getRect(), &plain_outer.back()});
            plain_moved.push_back({g->getEffectiveRect(true), &plain_middle.back()});
        }
        ok = moved.back()->getOpenCount() != 0 && moved.back()->isVisibleThroughGroups();
    }
};

World &TheWorld() {
    static World world;
    return world;
}

// The baseline's dirtying: the rectangle clipped by each enclosing group, mapped to the
// device and united.
void PlainDirty(World &w, const QKGfxAffineTransform &t, const Plain &control, QKRectangle rect) {
    for (const Plain *p = control.parent; p != nullptr; p = p->parent)
        rect = QKRectangleIntersect(rect, p->rect);
    if (QKRectangleIsEmpty(rect))
        return;
    QKRectangle d = QKStackTransformBounds(t, rect);
    pixman_region32_union_rect(&w.plain_dirty, &w.plain_dirty, d.x, d.y, d.width, d.height);
}

void MoveByOnePixel(benchmark::State &state) {
    World &w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the groups are not open and visible");
        return;
    }
    w.stack->updateWindow(); // what the set-up dirtied
    pixman_region32_clear(&w.plain_dirty);
    uint32_t &next_engine = w.next_engine, &next_baseline = w.next_baseline;
    int16_t &step_engine = w.step_engine, &step_baseline = w.step_baseline;
    uint64_t allocations = 0;
    auto engine = [&](int64_t n) {
        uint64_t before = QKBenchAllocations();
        for (int64_t k = 0; k < n; k++) {
            QKGroup *g = w.moved[next_engine];
            QKRectangle r = g->getRect();
            r.x = int16_t(r.x + step_engine);
            g->layerSetRect(r);
            if (++next_engine == kGroups) {
                next_engine = 0;
                step_engine = int16_t(-step_engine);
            }
        }
        allocations += QKBenchAllocations() - before;
        benchmark::DoNotOptimize(w.stack->getDirtyRect());
    };
    auto baseline = [&](int64_t n) {
        QKGfxAffineTransform t = w.stack->getDeviceTransform();
        for (int64_t k = 0; k < n; k++) {
            Plain &c = w.plain_moved[next_baseline];
            QKRectangle old = c.rect;
            c.rect.x = int16_t(c.rect.x + step_baseline);
            PlainDirty(w, t, c, old);
            PlainDirty(w, t, c, c.rect);
            if (++next_baseline == kGroups) {
                next_baseline = 0;
                step_baseline = int16_t(-step_baseline);
            }
        }
        benchmark::DoNotOptimize(&w.plain_dirty);
    };
    QKBenchPair(state,
                {"move one of 200 groups nested three deep by one pixel (layerSetRect)",
                 "the same walk over plain structs, united in a pixman region (goal: ratio at most 1.2)"},
                engine, baseline);
    state.counters["allocations"] = double(allocations);
    // Both sides moved every group the same way: their unions must agree and not be empty.
    pixman_box32_t *extents = pixman_region32_extents(&w.plain_dirty);
    QKRectangle a = w.stack->getDirtyRect();
    QKRectangle b = {int16_t(extents->x1), int16_t(extents->y1), uint16_t(extents->x2 - extents->x1),
                     uint16_t(extents->y2 - extents->y1)};
    if (QKRectangleIsEmpty(a) || a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height)
        state.SkipWithError(("the two sides did not dirty the same area: " + std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.width) + "," + std::to_string(a.height) + " against " + std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.width) + "," + std::to_string(b.height)).c_str());
    QKScreenLockReset();
}
QK_BENCH_ROW(MoveByOnePixel, "LayerSetRect_Nested/plain_walk");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
