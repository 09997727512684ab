// What every benchmark program shares. A table row is a pair (or more) of benchmarks named
// "<row>/engine" and "<row>/<baseline>": the engine's operation and a baseline doing the
// same work on the same data. Each sets a label (the text of the row in the table) and the
// number of operations one iteration performs, so that bench/ratios.py can print the time
// of one operation and the ratio engine / baseline from the medians of repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The row text and the operations one iteration performs.
inline void QKBenchRow(benchmark::State &state, const char *label, double ops_per_iteration = 1) {
    state.SetLabel(label);
    state.counters["ops"] = ops_per_iteration;
}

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

// A heap that behaves the same in every repetition: glibc otherwise raises its mmap
// threshold as large blocks are freed and gives memory back to the system, so that the same
// loop pays page faults or not depending on what ran before it (a std::string append loop
// took 0.8 or 3.3 ns per character that way). Blocks up to 32 MiB come from the heap, and
// freed memory stays in it.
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
