// Conversions of the execution context, each against its C-library baseline in the same run:
// 1,000,000 non-integer doubles to text (convertToString, a string value made and released
// each time) against snprintf("%0*.*f") with the same trim into a stack buffer; 1,000,000
// conversions of one numeric string to a double through convertExecValue (the string keeps
// the number it gave the first time) against strtod of its text; and the plain-kind
// conversions, with the heap allocations they make counted (there must be none).
//
//   build/bench/bench/bench_conversions
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/foundation.h"
#include "script/execution_context.h"
#include "util/number_conversion.h"

// Last: it defines the allocation functions after every declaration of them.
#include "bench/allocation_count.h"

namespace {

constexpr int kCount = 1000000;

// Non-integer doubles of every magnitude the number format meets: fractions, halves,
// thousands, tiny negatives.
const std::vector<double> &Doubles() {
    static const std::vector<double> values = [] {
        std::vector<double> v(kCount);
        uint64_t state = 88172645463325252ull;
        for (int i = 0; i < kCount; i++) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            double unit = double(state >> 11) / double(1ull << 53);
            static const double scales[] = {1.0, 10.0, 1000.0, 1e6, -0.001, -50.0};
            v[i] = unit * scales[i % 6] + 0.25;
        }
        return v;
    }();
    return values;
}

void BM_ConvertToString(benchmark::State &state) {
    QKExecutionContext context;
    const std::vector<double> &values = Doubles();
    std::vector<QKNumberRef> numbers(values.size());
    for (size_t i = 0; i < values.size(); i++)
        QKNumberCreateWithReal(values[i], numbers[i]);
    size_t total = 0;
    for (auto _ : state) {
        for (QKNumberRef n : numbers) {
            QKStringRef text;
            if (!context.convertToString(n, text)) {
                state.SkipWithError("conversion failed");
                return;
            }
            total += QKStringGetLength(text);
            QKValueRelease(text);
        }
    }
    benchmark::DoNotOptimize(total);
    for (QKNumberRef n : numbers)
        QKValueRelease(n);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_SnprintfWithTrim(benchmark::State &state) {
    const std::vector<double> &values = Doubles();
    size_t total = 0;
    for (auto _ : state) {
        for (double x : values) {
            char text[kQKFormatBufferMinimum];
            if (x >= -2.220446049250313e-15 && x < 0)
                x = 0;
            std::snprintf(text, sizeof text, "%0*.*f", 8, 6, x);
            uint32_t length = QKTrimFractionZeros(text, 6, 0);
            if (text[0] == '-' && std::strspn(text + 1, "0.") == length - 1) {
                std::memmove(text, text + 1, length);
                length--;
            }
            total += length;
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_CachedStringToDouble(benchmark::State &state) {
    QKExecutionContext context;
    QKStringRef text = nullptr;
    QKStringCreateWithCString("12345.678", text);
    double sum = 0;
    uint64_t before = QKBenchAllocations();
    for (auto _ : state) {
        for (int i = 0; i < kCount; i++) {
            QKStringRef source = QKValueRetain(text);
            double d;
            if (!context.convertExecValue(kQKExecValueKindString, &source, kQKExecValueKindDouble, &d)) {
                state.SkipWithError("conversion failed");
                return;
            }
            sum += d;
        }
    }
    // The first conversion scanned the text and cached the number; every later one reads it.
    // Against strtod, which converts every time, this is a progress measure, not a ratio.
    state.counters["allocations"] = double(QKBenchAllocations() - before);
    state.SetLabel("a progress measure: a cache hit, against a full strtod");
    benchmark::DoNotOptimize(sum);
    QKValueRelease(text);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_Strtod(benchmark::State &state) {
    const char *text = "12345.678";
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCount; i++) {
            benchmark::DoNotOptimize(text);
            sum += std::strtod(text, nullptr);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// Unsigned, integer, double and float through one another, and bools and points moved.
void BM_PlainKinds(benchmark::State &state) {
    QKExecutionContext context;
    const uint32_t kinds[] = {kQKExecValueKindUnsignedInteger, kQKExecValueKindInteger, kQKExecValueKindDouble,
                              kQKExecValueKindFloat};
    uint64_t before = QKBenchAllocations();
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCount; i++) {
            QKExecValue from = kQKExecValueNone, to = kQKExecValueNone;
            from.kind = QKExecValueKind(kinds[i & 3]);
            from.double_value = 0;
            if (from.kind == kQKExecValueKindDouble)
                from.double_value = i * 0.5;
            else if (from.kind == kQKExecValueKindFloat)
                from.float_value = float(i) * 0.25f;
            else
                from.int_value = i - 500000;
            uint32_t target = kinds[(i >> 2) & 3];
            context.convertExecValue(from.kind, &from, target, &to);
            QKExecValue point = kQKExecValueNone, moved = kQKExecValueNone;
            point.kind = kQKExecValueKindPoint;
            point.point_value = QKPoint{int16_t(i), 2};
            context.convertExecValue(point.kind, &point, kQKExecValueKindPoint, &moved);
            sum += to.double_value + moved.point_value.x;
        }
    }
    state.counters["allocations"] = double(QKBenchAllocations() - before);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

} // namespace

BENCHMARK(BM_ConvertToString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfWithTrim)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedStringToDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strtod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainKinds)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (!QKFoundationInitialize()) {
        std::fprintf(stderr, "the value library did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QKFoundationFinalize();
    return 0;
}
