// The card following the pointer: QKCard::mouseMove over a card of 500 controls in 20
// groups of 25, against a baseline that scans the same rectangles top-down and descends
// into the group hit in the same way, child by child from the top. A unit is one move to
// the next of 10,000 random points over the card (the same sequence on both sides); the
// engine's side also keeps the mouse entry, the groups' mouse children and the entered
// control, and sends what a move sends ("mouseEnter", "mouseLeave", the card's and the
// entered control's "mouseMove"), to objects without scripts. Before the row runs, the
// control under every point is checked to be the one the baseline finds.
#include "bench/bench_support.h"

#include "objects/control.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <random>
#include <vector>

namespace {

constexpr uint32_t kGroups = 20, kPerGroup = 25, kPoints = 10000;
constexpr int16_t kCardWidth = 1000, kCardHeight = 800;

class Button : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
};

struct World {
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    std::vector<QKGroup *> groups; // bottom first
    std::vector<QKPoint> points;
    bool ok = true;

    World() {
        QKFoundationInitialize();
        QKEngineResetGlobals();
        QKNamesInitialize();
        QKScriptErrorListsCreate();
        QKDeletionPoolCreateRoot();
        QKdisplay = new QKDisplay;
        QKdispatcher = new QKDispatcher;
        stack = new QKStack;
        stack->QKObject::setRect({0, 0, uint16_t(kCardWidth), uint16_t(kCardHeight)});
        card = new QKCard;
        card->setSize(uint16_t(kCardWidth), uint16_t(kCardHeight));
        stack->addCard(card);
        QKdispatcher->appendStack(stack);
        stack->open();
        // Groups of 200 x 200 in a 5 x 4 grid, each holding a 5 x 5 grid of 30 x 30 buttons
        // 36 pixels apart.
        for (uint32_t g = 0; g < kGroups; g++) {
            QKGroup *group = new QKGroup;
            group->setId(stack->newId());
            group->setParent(stack);
            int16_t gx = int16_t((g % 5) * 200 + 10), gy = int16_t((g / 5) * 200 + 10);
            for (uint32_t c = 0; c < kPerGroup; c++) {
                Button *b = new Button;
                b->setId(stack->newId());
                b->QKObject::setRect({int16_t(gx + 8 + (c % 5) * 36), int16_t(gy + 8 + (c / 5) * 36), 30, 30});
                group->appendChild(b);
            }
            stack->appendControl(group);
            card->addControl(group);
            groups.push_back(group);
        }
        std::mt19937 random(52);
        std::uniform_int_distribution<int> px(0, kCardWidth - 1), py(0, kCardHeight - 1);
        for (uint32_t i = 0; i < kPoints; i++)
            points.push_back({int16_t(px(random)), int16_t(py(random))});
        for (const QKPoint &p : points) {
            card->mouseMove(p.x, p.y);
            ok = ok && card->getMouseControl() == Scan(p.x, p.y);
        }
    }

    static bool Inside(const QKRectangle &r, int16_t x, int16_t y) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    }

    // The baseline: the top-most group whose rectangle holds the point, then its top-most
    // child that does.
    QKControl *Scan(int16_t x, int16_t y) const {
        for (size_t g = groups.size(); g-- > 0;) {
            QKGroup *group = groups[g];
            if (!Inside(group->getRect(), x, y))
                continue;
            QKControl *head = group->getChildren();
            QKControl *child = static_cast<QKControl *>(head->prev());
            for (;;) {
                if (Inside(child->getRect(), x, y))
                    return child;
                if (child == head)
                    break;
                child = static_cast<QKControl *>(child->prev());
            }
        }
        return nullptr;
    }
};

World &TheWorld() {
    static World world;
    return world;
}

void Compare(benchmark::State &state, const QKBenchRowInfo &info, bool locked) {
    World &w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the card's mouse control differs from the scan's");
        return;
    }
    uint32_t next_engine = 0, next_baseline = 0;
    auto engine = [&w, &next_engine, locked](int64_t n) {
        bool saved = QKlockmessages;
        QKlockmessages = locked;
        for (int64_t k = 0; k < n; k++) {
            const QKPoint &p = w.points[next_engine];
            next_engine = next_engine + 1 == kPoints ? 0 : next_engine + 1;
            benchmark::DoNotOptimize(w.card->mouseMove(p.x, p.y));
        }
        QKlockmessages = saved;
    };
    auto baseline = [&w, &next_baseline](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            const QKPoint &p = w.points[next_baseline];
            next_baseline = next_baseline + 1 == kPoints ? 0 : next_baseline + 1;
            benchmark::DoNotOptimize(w.Scan(p.x, p.y));
        }
    };
    QKBenchPair(state, info, engine, baseline);
}

void MouseMoveAgainstScan(benchmark::State &state) {
    Compare(state,
            {"QKCard::mouseMove to random points over 500 controls in 20 groups",
             "top-down scan of the same rectangles with the same group descent (goal: ratio at most 1.5)"},
            false);
}
QK_BENCH_ROW(MouseMoveAgainstScan, "CardMouseMove/rectangle_scan");

// The routing alone: lockMessages set, so that no move sends anything.
void LockedMouseMoveAgainstScan(benchmark::State &state) {
    Compare(state,
            {"the same with lockMessages set (the routing without its messages)",
             "top-down scan of the same rectangles with the same group descent"},
            true);
}
QK_BENCH_ROW(LockedMouseMoveAgainstScan, "CardMouseMoveLocked/rectangle_scan");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
