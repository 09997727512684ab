// What every benchmark program shares.
//
// A table row is one benchmark "<row>/<baseline>" that runs the engine's operation and a
// baseline doing the same work alternately, in batches of a few milliseconds, timing each
// batch with the thread's CPU clock. Both sides thus meet the same load on a shared
// machine, and each repetition yields its own ratio. The counters are the time of one
// operation on each side and their ratio (engine / baseline, below 1 the engine is faster);
// with --benchmark_repetitions Google Benchmark's aggregates give their medians, which
// bench/ratios.py prints as the table.
//
// A side is a callable run(n) doing n units of work (a unit is the row's ops_per_unit
// operations; a batch is as many units as take about 4 ms), or, when it must keep set-up
// or clean-up out of the measurement, run(n, clock) timing its own measured parts with
// clock.start() and clock.stop().
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <type_traits>

#include "bench_batches.h"

class QKBenchClock {
public:
    void start() { m_started = Now(); }
    void stop() { m_seconds += Now() - m_started; }
    double seconds() const { return m_seconds; }

private:
    static double Now() {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    double m_started = 0, m_seconds = 0;
};

// What a row reports: its text, the baseline's text, the operations in one unit of either
// side, and the bytes one operation handles (for a throughput; 0 for none).
struct QKBenchRowInfo {
    const char *row;
    const char *baseline;
    double ops_per_unit = 1;
    double bytes_per_op = 0;
};

template <typename Side> double QKBenchRunSide(Side &side, int64_t n) {
    return QKBenchRunSideWith<QKBenchClock>(side, n);
}

template <typename Side> int64_t QKBenchBatchCount(Side &side) {
    return QKBenchBatchCountWith<QKBenchClock>(side);
}

template <typename Engine, typename Baseline>
void QKBenchPair(benchmark::State &state, const QKBenchRowInfo &info, Engine &&engine, Baseline &&baseline) {
    if (state.error_occurred())
        return;
    int64_t n_engine = QKBenchBatchCount(engine);
    int64_t n_baseline = QKBenchBatchCount(baseline);
    double engine_seconds = 0, baseline_seconds = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        // Alternate which side goes first, so that neither always runs in the other's wake.
        if (rounds % 2 == 0) {
            engine_seconds += QKBenchRunSide(engine, n_engine);
            baseline_seconds += QKBenchRunSide(baseline, n_baseline);
        } else {
            baseline_seconds += QKBenchRunSide(baseline, n_baseline);
            engine_seconds += QKBenchRunSide(engine, n_engine);
        }
        rounds++;
    }
    double engine_op = engine_seconds / (double(rounds) * double(n_engine) * info.ops_per_unit);
    double baseline_op = baseline_seconds / (double(rounds) * double(n_baseline) * info.ops_per_unit);
    state.counters["engine"] = engine_op;
    state.counters["baseline"] = baseline_op;
    state.counters["ratio"] = engine_op / baseline_op;
    if (info.bytes_per_op > 0)
        state.counters["bytes"] = info.bytes_per_op;
    state.SetLabel(std::string(info.row) + "|" + info.baseline);
}

// A side that evaluates an expression n times over.
#define QK_BENCH_SIDE(expression)                                                                                      \
    [&](int64_t n) {                                                                                                   \
        for (int64_t k = 0; k < n; k++)                                                                                \
            benchmark::DoNotOptimize(expression);                                                                      \
    }

// Registers a row: BENCHMARK(function)->Name("<row>/<baseline>").
#define QK_BENCH_ROW(function, name) BENCHMARK(function)->Name(name)->Unit(benchmark::kMillisecond)

// The engine's string hash by its definition, for baselines: FNV-1a over the low byte,
// then the high byte, of each code point. UTF-16 text without surrogates; Latin-1 bytes
// (their own code points), each first mapped through `map` when one is given.
inline uint32_t QKBenchPlainFNV(const char16_t *units, size_t count) {
    uint32_t h = 0x811C9DC5u;
    for (size_t i = 0; i < count; i++) {
        h = (h ^ (units[i] & 0xFF)) * 16777619u;
        h = (h ^ (units[i] >> 8)) * 16777619u;
    }
    return h;
}

inline uint32_t QKBenchPlainFNV(const char *bytes, size_t count, const uint8_t *map = nullptr) {
    uint32_t h = 0x811C9DC5u;
    for (size_t i = 0; i < count; i++) {
        uint8_t b = map != nullptr ? map[uint8_t(bytes[i])] : uint8_t(bytes[i]);
        h = (h ^ b) * 16777619u;
        h *= 16777619u; // the high byte, 0
    }
    return h;
}

// A heap that behaves the same in every batch: glibc otherwise raises its mmap threshold as
// large blocks are freed and gives memory back to the system, so that the same loop pays
// page faults or not depending on what ran before it (a std::string append loop took 0.8
// or 3.3 ns per character that way). Blocks up to 32 MiB come from the heap, and freed
// memory stays in it.
inline void QKBenchSteadyHeap() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Runs the benchmarks between the library's set-up and tear-down (either may be null).
inline int QKBenchMain(int argc, char **argv, bool (*initialise)(), void (*finalise)()) {
    QKBenchSteadyHeap();
    if (initialise != nullptr && !initialise()) {
        std::fprintf(stderr, "the engine's libraries failed to initialise\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finalise != nullptr)
        finalise();
    return 0;
}
