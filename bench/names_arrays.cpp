// Names, arrays, splitting and replace-all: creating and looking up 100,000 distinct names
// and one name a million times; storing and fetching a million keys in arrays (caseless and
// case-sensitive) against std::unordered_map<std::string, ...>; splitting a 10,000-line
// text into lines and items; replacing every occurrence in 1 MiB of text.
//
// "per_op" is the time of one operation (one name created or looked up, one store or
// fetch); the split and replace rows report the time of one whole pass.
#include <benchmark/benchmark.h>

#include "foundation/foundation.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

benchmark::Counter PerOp(double ops_per_iteration) {
    return benchmark::Counter(ops_per_iteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<std::string> Keys(int n, const char *prefix) {
    std::vector<std::string> keys;
    keys.reserve(n);
    char text[64];
    for (int i = 0; i < n; i++) {
        std::snprintf(text, sizeof text, "%s%d", prefix, i);
        keys.emplace_back(text);
    }
    return keys;
}

// --- names ----------------------------------------------------------------------------

void BM_Names_Create100kDistinct(benchmark::State &state) {
    std::vector<std::string> keys = Keys(100000, "name_");
    std::vector<QKNameRef> names(keys.size());
    for (auto _ : state) {
        for (size_t i = 0; i < keys.size(); i++)
            QKNameCreateWithNativeChars(keys[i].data(), static_cast<uint32_t>(keys[i].size()), names[i]);
        state.PauseTiming();
        for (QKNameRef n : names)
            QKValueRelease(n);
        state.ResumeTiming();
    }
    state.counters["per_op"] = PerOp(double(keys.size()));
}
BENCHMARK(BM_Names_Create100kDistinct)->Unit(benchmark::kMillisecond);

void BM_Names_Lookup100kDistinct(benchmark::State &state) {
    std::vector<std::string> keys = Keys(100000, "name_");
    std::vector<QKNameRef> names(keys.size());
    std::vector<QKStringRef> probes(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        QKNameCreateWithNativeChars(keys[i].data(), static_cast<uint32_t>(keys[i].size()), names[i]);
        QKStringCreateWithNativeChars(keys[i].data(), static_cast<uint32_t>(keys[i].size()), probes[i]);
    }
    for (auto _ : state)
        for (QKStringRef p : probes)
            benchmark::DoNotOptimize(QKNameLookupCaseless(p));
    for (size_t i = 0; i < keys.size(); i++) {
        QKValueRelease(names[i]);
        QKValueRelease(probes[i]);
    }
    state.counters["per_op"] = PerOp(double(keys.size()));
}
BENCHMARK(BM_Names_Lookup100kDistinct)->Unit(benchmark::kMillisecond);

void BM_Names_CreateOneName1M(benchmark::State &state) {
    QKNameRef held = nullptr;
    QKNameCreateWithNativeChars("mouseUp", 7, held);
    for (auto _ : state) {
        for (int i = 0; i < 1000000; i++) {
            QKNameRef n = nullptr;
            QKNameCreateWithNativeChars("mouseUp", 7, n);
            QKValueRelease(n);
        }
    }
    QKValueRelease(held);
    state.counters["per_op"] = PerOp(1000000);
}
BENCHMARK(BM_Names_CreateOneName1M)->Unit(benchmark::kMillisecond);

void BM_Names_LookupOneName1M(benchmark::State &state) {
    QKNameRef held = nullptr;
    QKNameCreateWithNativeChars("mouseUp", 7, held);
    QKStringRef probe = nullptr;
    QKStringCreateWithCString("MOUSEUP", probe);
    for (auto _ : state)
        for (int i = 0; i < 1000000; i++)
            benchmark::DoNotOptimize(QKNameLookupCaseless(probe));
    QKValueRelease(held);
    QKValueRelease(probe);
    state.counters["per_op"] = PerOp(1000000);
}
BENCHMARK(BM_Names_LookupOneName1M)->Unit(benchmark::kMillisecond);

// --- arrays against std::unordered_map ----------------------------------------------------

constexpr int kArrayKeys = 1000000;

struct ArrayFixture {
    std::vector<std::string> keys = Keys(kArrayKeys, "key");
    std::vector<QKNameRef> names;
    ArrayFixture() {
        names.resize(keys.size());
        for (size_t i = 0; i < keys.size(); i++)
            QKNameCreateWithNativeChars(keys[i].data(), static_cast<uint32_t>(keys[i].size()), names[i]);
    }
    ~ArrayFixture() {
        for (QKNameRef n : names)
            QKValueRelease(n);
    }
};

void ArrayStoreFetch(benchmark::State &state, bool case_sensitive, bool fetch) {
    ArrayFixture f;
    for (auto _ : state) {
        QKArrayRef a = nullptr;
        QKArrayCreateMutable(a);
        for (QKNameRef n : f.names)
            QKArrayStoreValue(a, case_sensitive, n, kQKTrue);
        if (fetch) {
            QKValueRef v = nullptr;
            for (QKNameRef n : f.names)
                benchmark::DoNotOptimize(QKArrayFetchValue(a, case_sensitive, n, v));
        }
        QKValueRelease(a);
    }
    state.counters["per_op"] = PerOp(double(f.names.size()) * (fetch ? 2 : 1));
}

void BM_Array_Store1M_Caseless(benchmark::State &state) { ArrayStoreFetch(state, false, false); }
void BM_Array_Store1M_CaseSensitive(benchmark::State &state) { ArrayStoreFetch(state, true, false); }
void BM_Array_StoreFetch1M_Caseless(benchmark::State &state) { ArrayStoreFetch(state, false, true); }
void BM_Array_StoreFetch1M_CaseSensitive(benchmark::State &state) { ArrayStoreFetch(state, true, true); }
BENCHMARK(BM_Array_Store1M_Caseless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Array_Store1M_CaseSensitive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Array_StoreFetch1M_Caseless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Array_StoreFetch1M_CaseSensitive)->Unit(benchmark::kMillisecond);

void MapStoreFetch(benchmark::State &state, bool fetch) {
    std::vector<std::string> keys = Keys(kArrayKeys, "key");
    for (auto _ : state) {
        std::unordered_map<std::string, const void *> m;
        for (const std::string &k : keys)
            m[k] = kQKTrue;
        if (fetch)
            for (const std::string &k : keys)
                benchmark::DoNotOptimize(m.find(k));
    }
    state.counters["per_op"] = PerOp(double(keys.size()) * (fetch ? 2 : 1));
}
void BM_UnorderedMap_Store1M(benchmark::State &state) { MapStoreFetch(state, false); }
void BM_UnorderedMap_StoreFetch1M(benchmark::State &state) { MapStoreFetch(state, true); }
BENCHMARK(BM_UnorderedMap_Store1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap_StoreFetch1M)->Unit(benchmark::kMillisecond);

// --- splitting ------------------------------------------------------------------------

QKStringRef TenThousandLines() {
    std::string text;
    for (int i = 0; i < 10000; i++)
        text += "item " + std::to_string(i) + ",second field,third field " + std::to_string(i * 7) + "\n";
    QKStringRef s = nullptr;
    QKStringCreateWithNativeChars(text.data(), static_cast<uint32_t>(text.size()), s);
    return s;
}

void BM_Split_10kLinesIntoLines(benchmark::State &state) {
    QKStringRef text = TenThousandLines();
    for (auto _ : state) {
        QKArrayRef lines = nullptr;
        QKStringSplit(text, kQKNewlineString, nullptr, kQKStringOptionCaseless, lines);
        benchmark::DoNotOptimize(QKArrayGetCount(lines));
        QKValueRelease(lines);
    }
    QKValueRelease(text);
}
BENCHMARK(BM_Split_10kLinesIntoLines)->Unit(benchmark::kMillisecond);

void BM_Split_10kLinesIntoItems(benchmark::State &state) {
    QKStringRef text = TenThousandLines();
    QKArrayRef lines = nullptr;
    QKStringSplit(text, kQKNewlineString, nullptr, kQKStringOptionCaseless, lines);
    for (auto _ : state) {
        for (int32_t i = 1; i <= static_cast<int32_t>(QKArrayGetCount(lines)); i++) {
            QKValueRef line = nullptr;
            QKArrayFetchValueAtIndex(lines, i, line);
            QKArrayRef items = nullptr;
            QKStringSplit(static_cast<QKStringRef>(line), kQKCommaString, nullptr, kQKStringOptionCaseless, items);
            benchmark::DoNotOptimize(QKArrayGetCount(items));
            QKValueRelease(items);
        }
    }
    QKValueRelease(lines);
    QKValueRelease(text);
}
BENCHMARK(BM_Split_10kLinesIntoItems)->Unit(benchmark::kMillisecond);

void BM_Split_10kLinesIntoLines_UTF16(benchmark::State &state) {
    QKStringRef text = TenThousandLines();
    QKStringUnicodify(text);
    for (auto _ : state) {
        QKArrayRef lines = nullptr;
        QKStringSplit(text, kQKNewlineString, nullptr, kQKStringOptionCaseless, lines);
        benchmark::DoNotOptimize(QKArrayGetCount(lines));
        QKValueRelease(lines);
    }
    QKValueRelease(text);
}
BENCHMARK(BM_Split_10kLinesIntoLines_UTF16)->Unit(benchmark::kMillisecond);

// --- replace-all on 1 MiB ------------------------------------------------------------------

void ReplaceAll(benchmark::State &state, bool wide, QKStringOptions options) {
    std::string text;
    while (text.size() < (1u << 20))
        text += "the quick brown fox jumps over the lazy dog. ";
    text.resize(1u << 20);
    QKStringRef pattern = nullptr, replacement = nullptr;
    QKStringCreateWithCString("fox", pattern);
    QKStringCreateWithCString("cat!", replacement);
    for (auto _ : state) {
        state.PauseTiming();
        QKStringRef s = nullptr;
        QKStringCreateMutable(0, s);
        QKStringAppendNativeChars(s, text.data(), static_cast<uint32_t>(text.size()));
        if (wide)
            QKStringUnicodify(s);
        state.ResumeTiming();
        QKStringFindAndReplace(s, pattern, replacement, options);
        benchmark::DoNotOptimize(QKStringGetLength(s));
        state.PauseTiming();
        QKValueRelease(s);
        state.ResumeTiming();
    }
    QKValueRelease(pattern);
    QKValueRelease(replacement);
}
void BM_ReplaceAll_1MiB_Native(benchmark::State &state) { ReplaceAll(state, false, kQKStringOptionExact); }
void BM_ReplaceAll_1MiB_NativeCaseless(benchmark::State &state) { ReplaceAll(state, false, kQKStringOptionCaseless); }
void BM_ReplaceAll_1MiB_UTF16(benchmark::State &state) { ReplaceAll(state, true, kQKStringOptionExact); }
void BM_ReplaceAll_1MiB_UTF16Caseless(benchmark::State &state) { ReplaceAll(state, true, kQKStringOptionCaseless); }
BENCHMARK(BM_ReplaceAll_1MiB_Native)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAll_1MiB_NativeCaseless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAll_1MiB_UTF16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAll_1MiB_UTF16Caseless)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (!QKFoundationInitialize())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QKFoundationFinalize();
    return 0;
}
