// Global property reads through the property node: the node's lookup of the record in the
// global table and the typed fetch of its value, for an early record ("itemdelimiter",
// the 5th) and a late one ("screenpixelscale", the 196th of 253), against a baseline that
// finds the same record in a std::unordered_map keyed by (id, effective, array) and calls
// the same typed fetch. A unit is one read; each side checks that it read the record asked for.
#include "bench/bench_support.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/global_properties.h"
#include "script/property_fetch.h"
#include "stacks/dispatcher.h"
#include "syntax/property.h"

#include <unordered_map>

namespace {

struct Engine {
    std::unordered_map<uint64_t, const QKPropertyInfo *> map;
    bool ok = true;

    static uint64_t Key(uint32_t id, bool effective, bool is_array) {
        return uint64_t(id) << 2 | (effective ? 2u : 0u) | (is_array ? 1u : 0u);
    }

    Engine() {
        if (!QKFoundationInitialize() || !QKEngineResetGlobals())
            std::abort();
        QKNamesInitialize();
        if (!QKScriptErrorListsCreate())
            std::abort();
        QKdispatcher = new QKDispatcher;
        QKdisplay = new QKDisplay;
        // The map holds what the table's lookup answers: each key's first record.
        const QKPropertyInfo *table = QKGlobalPropertyTable();
        for (uint32_t i = 0; i < kQKGlobalPropertyCount; i++)
            for (bool effective : {false, true})
                if (!table[i].has_effective || table[i].effective == effective)
                    map.emplace(Key(table[i].property, effective, table[i].is_array), &table[i]);
    }
};

Engine &TheEngine() {
    static Engine engine;
    return engine;
}

// One read: the value is made and released; a getter that fails (a module still to come)
// fails on both sides alike and is counted apart from a wrong record.
struct Reads {
    uint64_t wrong = 0, failed = 0;
    void take(QKExecutionContext &context, QKExecValue &value) {
        if (context.status != kQKExecutionStatusNormal) {
            failed++;
            context.status = kQKExecutionStatusNormal;
        }
        QKExecValueClear(value);
    }
};

void Compare(benchmark::State &state, const QKBenchRowInfo &info, uint32_t id) {
    Engine &engine = TheEngine();
    const QKPropertyInfo *record = QKGlobalPropertyFind(id, false, false);
    if (record == nullptr || engine.map.at(Engine::Key(id, false, false)) != record) {
        state.SkipWithError("the map and the table disagree");
        return;
    }
    QKProperty node;
    node.which = id;
    QKExecutionContext context;
    Reads engine_reads, baseline_reads;
    auto engine_side = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKExecValue value = kQKExecValueNone;
            node.eval(context, value);
            benchmark::DoNotOptimize(value);
            engine_reads.take(context, value);
        }
    };
    auto baseline_side = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKExecValue value = kQKExecValueNone;
            auto found = engine.map.find(Engine::Key(id, false, false));
            if (found == engine.map.end() || found->second->property != id)
                baseline_reads.wrong++;
            else
                QKExecFetchProperty(context, *found->second, nullptr, value);
            benchmark::DoNotOptimize(value);
            baseline_reads.take(context, value);
        }
    };
    QKBenchPair(state, info, engine_side, baseline_side);
    if (baseline_reads.wrong != 0)
        state.SkipWithError("the baseline found the wrong record");
    // Both sides read the same record, so they fail alike or not at all.
    else if ((engine_reads.failed == 0) != (baseline_reads.failed == 0))
        state.SkipWithError("one side's reads failed, the other's did not");
    state.counters["failed reads"] = engine_reads.failed > 0 ? 1 : 0;
}

void EarlyRecord(benchmark::State &state) {
    Compare(state, {"read \"the itemDelimiter\" (the 5th record)", "std::unordered_map find and the same fetch"},
            kQKPropertyItemdel);
}
QK_BENCH_ROW(EarlyRecord, "GlobalProperty_ItemDelimiter/std_unordered_map");

void LateRecord(benchmark::State &state) {
    Compare(state, {"read \"the screenPixelScale\" (the 196th record)", "std::unordered_map find and the same fetch"},
            kQKPropertyScreenpixelscale);
}
QK_BENCH_ROW(LateRecord, "GlobalProperty_ScreenPixelScale/std_unordered_map");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
