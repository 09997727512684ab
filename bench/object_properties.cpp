// Object property access through QKObject::getProperty and setProperty: the search of the
// class chain for the record and the typed fetch or store, for the first record of the
// object table ("id"), its last one, "rect" read on a closed card and written on a group of
// it (a card's rectangle is read only), "the
// properties" of a card, and the records of the card and stack tables that scripts read
// most ("mark" and "number" of a card, "decorations" of a stack, "hilitedButton" of a
// group), against a baseline that
// finds the same records in a std::unordered_map keyed by (id, effective, array) and calls
// the same typed fetch or store. Each side checks that it reached the record asked for.
#include "bench/bench_support.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <unordered_map>

namespace {

uint64_t Key(uint32_t id, bool effective, bool is_array) {
    return uint64_t(id) << 2 | (effective ? 2u : 0u) | (is_array ? 1u : 0u);
}

typedef std::unordered_map<uint64_t, const QKPropertyInfo *> RecordMap;

// What the chain's search answers: each key's first record, the class's own table before
// its parents'.
RecordMap MapOfChain(const QKPropertyTable *first) {
    RecordMap map;
    for (const QKPropertyTable *table = first; table != nullptr; table = table->parent)
        for (uint32_t i = 0; i < table->count; i++) {
            const QKPropertyInfo &r = table->records[i];
            if (r.chunk_kind != 0)
                continue;
            for (bool effective : {false, true})
                if (!r.has_effective || r.effective == effective)
                    map.emplace(Key(r.property, effective, r.is_array), &r);
        }
    return map;
}

struct Engine {
    RecordMap map;
    RecordMap stack_map;
    RecordMap group_map;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    QKGroup *group = nullptr;

    Engine() {
        if (!QKFoundationInitialize() || !QKEngineResetGlobals())
            std::abort();
        QKNamesInitialize();
        if (!QKScriptErrorListsCreate())
            std::abort();
        QKdispatcher = new QKDispatcher;
        QKdisplay = new QKDisplay;
        stack = new QKStack;
        stack->assignNameFromCString("Bench");
        QKdispatcher->appendStack(stack);
        card = new QKCard;
        card->assignNameFromCString("c");
        stack->addCard(card);
        card->setId(stack->newId());
        // Three cards, so that a card's number is counted; a stack with decorations.
        for (int i = 0; i < 2; i++) {
            QKCard *more = new QKCard;
            more->setId(stack->newId());
            stack->addCard(more);
        }
        card->setMark(true);
        stack->setFlag(true, kQKStackFlagDecorations);
        stack->decorations = 1 | 16 | 64;
        // A closed group of the card, for the rectangle's store.
        group = new QKGroup;
        group->setId(stack->newId());
        stack->appendControl(group);
        card->addControl(group);
        map = MapOfChain(card->getPropertyTable());
        group_map = MapOfChain(group->getPropertyTable());
        stack_map = MapOfChain(stack->getPropertyTable());
    }

    const QKPropertyInfo *find(uint32_t id) const {
        auto found = map.find(Key(id, false, false));
        return found != map.end() ? found->second : nullptr;
    }
    const QKPropertyInfo *find(const RecordMap &records, uint32_t id) const {
        auto found = records.find(Key(id, false, false));
        return found != records.end() ? found->second : nullptr;
    }
};

Engine &TheEngine() {
    static Engine engine;
    return engine;
}

struct Counts {
    uint64_t wrong = 0, failed = 0;
    void take(QKExecutionContext &context, bool ok) {
        if (!ok || context.status != kQKExecutionStatusNormal) {
            failed++;
            context.status = kQKExecutionStatusNormal;
        }
    }
};

void Finish(benchmark::State &state, const Counts &engine, const Counts &baseline) {
    if (baseline.wrong != 0)
        state.SkipWithError("the baseline found the wrong record");
    else if ((engine.failed == 0) != (baseline.failed == 0))
        state.SkipWithError("one side's accesses failed, the other's did not");
    state.counters["failed"] = engine.failed > 0 ? 1 : 0;
}

// The property of the object through the generic access, against the map of its class
// chain's records and the same fetch.
void ReadOf(benchmark::State &state, const QKBenchRowInfo &info, QKObject *card, const RecordMap &records,
            uint32_t id) {
    Engine &engine = TheEngine();
    if (engine.find(records, id) == nullptr) {
        state.SkipWithError("no record");
        return;
    }
    QKExecutionContext context(card);
    Counts engine_counts, baseline_counts;
    auto engine_side = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKExecValue value = kQKExecValueNone;
            bool ok = card->getProperty(context, 0, id, nullptr, false, value);
            benchmark::DoNotOptimize(value);
            QKExecValueClear(value);
            engine_counts.take(context, ok);
        }
    };
    auto baseline_side = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKExecValue value = kQKExecValueNone;
            const QKPropertyInfo *record = engine.find(records, id);
            bool ok = false;
            if (record == nullptr || record->property != id) {
                baseline_counts.wrong++;
            } else {
                QKObjectIndexRef ref = {{card, 0}, nullptr};
                ok = QKExecFetchProperty(context, *record, &ref, value);
            }
            benchmark::DoNotOptimize(value);
            QKExecValueClear(value);
            baseline_counts.take(context, ok);
        }
    };
    QKBenchPair(state, info, engine_side, baseline_side);
    Finish(state, engine_counts, baseline_counts);
}

void Read(benchmark::State &state, const QKBenchRowInfo &info, uint32_t id) {
    ReadOf(state, info, TheEngine().card, TheEngine().map, id);
}

void FirstRecord(benchmark::State &state) {
    Read(state, {"read \"the id\" of a card (the first record)", "std::unordered_map find and the same fetch"},
         kQKPropertyId);
}
QK_BENCH_ROW(FirstRecord, "ObjectProperty_Id/std_unordered_map");

void LastRecord(benchmark::State &state) {
    const QKPropertyTable &table = kQKObjectPropertyTable;
    Read(state, {"read the object table's last record of a card", "std::unordered_map find and the same fetch"},
         table.records[table.count - 1].property);
}
QK_BENCH_ROW(LastRecord, "ObjectProperty_LastRecord/std_unordered_map");

void ReadRect(benchmark::State &state) {
    Read(state, {"read \"the rect\" of a card", "std::unordered_map find and the same fetch"}, kQKPropertyRect);
}
QK_BENCH_ROW(ReadRect, "ObjectProperty_ReadRect/std_unordered_map");

void ReadProperties(benchmark::State &state) {
    Read(state, {"read \"the properties\" of a card", "std::unordered_map find and the same fetch"},
         kQKPropertyProperties);
}
QK_BENCH_ROW(ReadProperties, "ObjectProperty_Properties/std_unordered_map");

void ReadMark(benchmark::State &state) {
    Read(state, {"read \"the mark\" of a card (the card table)", "std::unordered_map find and the same fetch"},
         kQKPropertyMark);
}
QK_BENCH_ROW(ReadMark, "CardProperty_Mark/std_unordered_map");

void ReadNumber(benchmark::State &state) {
    Read(state, {"read \"the number\" of the first of three cards", "std::unordered_map find and the same fetch"},
         kQKPropertyNum);
}
QK_BENCH_ROW(ReadNumber, "CardProperty_Number/std_unordered_map");

void ReadDecorations(benchmark::State &state) {
    Engine &engine = TheEngine();
    ReadOf(state, {"read \"the decorations\" of a stack (the stack table)", "std::unordered_map find and the same fetch"},
           engine.stack, engine.stack_map, kQKPropertyDecorations);
}
QK_BENCH_ROW(ReadDecorations, "StackProperty_Decorations/std_unordered_map");

void ReadHilitedButton(benchmark::State &state) {
    Engine &engine = TheEngine();
    ReadOf(state, {"read \"the hilitedButton\" of a group (the group table)", "std::unordered_map find and the same fetch"},
           engine.group, engine.group_map, kQKPropertyHilitedbutton);
}
QK_BENCH_ROW(ReadHilitedButton, "GroupProperty_HilitedButton/std_unordered_map");

// Two rectangles set in turn, so that each store changes the group's rectangle.
void WriteRect(benchmark::State &state) {
    Engine &engine = TheEngine();
    const QKPropertyInfo *record = engine.find(engine.group_map, kQKPropertyRect);
    QKGroup *card = engine.group;
    if (record == nullptr || record->setter == nullptr || card->getOpenCount() != 0) {
        state.SkipWithError("no writable record, or the group is open");
        return;
    }
    QKExecutionContext context(card);
    const QKRectangle rects[2] = {{0, 0, 400, 300}, {10, 10, 380, 280}};
    Counts engine_counts, baseline_counts;
    auto value_of = [&](int64_t k) {
        QKExecValue value = kQKExecValueNone;
        value.rect_value = rects[k & 1];
        value.kind = kQKExecValueKindRectangle;
        return value;
    };
    auto engine_side = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKExecValue value = value_of(k);
            engine_counts.take(context, card->setProperty(context, 0, kQKPropertyRect, nullptr, false, value));
        }
    };
    auto baseline_side = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKExecValue value = value_of(k);
            const QKPropertyInfo *found = engine.find(engine.group_map, kQKPropertyRect);
            bool ok = false;
            if (found != record) {
                baseline_counts.wrong++;
            } else {
                QKObjectIndexRef ref = {{card, 0}, nullptr};
                ok = QKExecStoreProperty(context, *found, &ref, value);
            }
            QKExecValueClear(value);
            baseline_counts.take(context, ok);
        }
    };
    QKBenchPair(state, {"write \"the rect\" of a closed group", "std::unordered_map find and the same store"},
                engine_side, baseline_side);
    Finish(state, engine_counts, baseline_counts);
}
QK_BENCH_ROW(WriteRect, "ObjectProperty_WriteRect/std_unordered_map");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
