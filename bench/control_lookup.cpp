// Control lookups by id in a stack of 5,000 controls: QKStack::getControlById with a warm
// id cache, against a walk of the control ring (what a lookup costs without the cache) and,
// for reference, std::unordered_map. A unit is one lookup of the next of 100,000 random ids
// of controls in the stack (the same sequence on every side); each side checks that it
// found the control of that id.
#include "bench/bench_support.h"

#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/control.h"
#include "objects/deletion_pool.h"
#include "script/error_list.h"
#include "stacks/stack.h"

#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kControls = 5000;
constexpr uint32_t kLookups = 100000;

class Button : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
};

struct World {
    QKStack *stack = nullptr;
    std::vector<uint32_t> ids; // the lookup sequence
    std::unordered_map<uint32_t, QKControl *> map;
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
        QKdispatcher->appendStack(stack);
        for (uint32_t i = 0; i < kControls; i++) {
            Button *b = new Button;
            b->setParent(stack);
            b->setId(stack->newId());
            stack->appendControl(b);
            map.emplace(b->getId(), b);
        }
        std::mt19937 random(20);
        std::uniform_int_distribution<uint32_t> pick(kQKStackFirstId + 1, kQKStackFirstId + kControls);
        for (uint32_t i = 0; i < kLookups; i++)
            ids.push_back(pick(random));
        // Warm: every control is in the cache.
        for (uint32_t id = kQKStackFirstId + 1; id <= kQKStackFirstId + kControls; id++)
            ok = ok && stack->getControlById(kQKObjectTypeButton, id, false) != nullptr;
        ok = ok && stack->getIdCache() != nullptr && stack->getIdCache()->count == kControls;
    }
};

World &TheWorld() {
    static World world;
    return world;
}

QKControl *WalkRing(QKControl *head, uint32_t id) {
    QKControl *c = head;
    do {
        if (c->getId() == id)
            return c;
        c = static_cast<QKControl *>(c->next());
    } while (c != head);
    return nullptr;
}

// A side looking up the next ids of the sequence; a miss is counted.
template <typename Lookup> auto Side(World &w, uint32_t &x_next, uint64_t &x_misses, Lookup lookup) {
    return [&w, &x_next, &x_misses, lookup](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            uint32_t id = w.ids[x_next];
            x_next = x_next + 1 == kLookups ? 0 : x_next + 1;
            QKObject *found = lookup(id);
            if (found == nullptr || found->getId() != id)
                x_misses++;
            benchmark::DoNotOptimize(found);
        }
    };
}

void Compare(benchmark::State &state, const QKBenchRowInfo &info, bool against_map) {
    World &w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the stack's cache did not take every control");
        return;
    }
    uint32_t next_engine = 0, next_baseline = 0;
    uint64_t misses = 0;
    auto engine = Side(w, next_engine, misses,
                       [&w](uint32_t id) { return w.stack->getControlById(kQKObjectTypeButton, id, false); });
    auto ring = Side(w, next_baseline, misses, [&w](uint32_t id) { return WalkRing(w.stack->getControls(), id); });
    auto map = Side(w, next_baseline, misses, [&w](uint32_t id) { return w.map.find(id)->second; });
    if (against_map)
        QKBenchPair(state, info, engine, map);
    else
        QKBenchPair(state, info, engine, ring);
    if (misses != 0)
        state.SkipWithError("a lookup found no control or the wrong one");
}

void CacheAgainstRing(benchmark::State &state) {
    Compare(state,
            {"look up random present ids among 5,000 controls, warm cache",
             "walk of the control ring (goal: ratio at most 0.05)"},
            false);
}
QK_BENCH_ROW(CacheAgainstRing, "ControlById_Cache/ring_walk");

void CacheAgainstMap(benchmark::State &state) {
    Compare(state, {"look up random present ids among 5,000 controls, warm cache", "std::unordered_map find"}, true);
}
QK_BENCH_ROW(CacheAgainstMap, "ControlById_Cache/std_unordered_map");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
