// "put ... after": n one-character appends to one variable through QKVariable::modify
// (mode after) against QKStringAppend on one mutable string, for n = 1,000,000 and
// 10,000,000. A round builds one text of n characters on each side, the order of the sides
// swapped every round, each timed with the thread's CPU clock; the counters are the time of
// one append on each side (in seconds) and their ratio (engine / baseline), as bench/ratios.py
// reads them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <ctime>

#include "foundation/foundation.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/variable.h"

namespace {

double CpuNow() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double VariableAppends(int64_t n, QKStringRef c) {
    QKExecutionContext context;
    QKVariable *v = nullptr;
    QKVariable::createWithCString("text", v);
    double start = CpuNow();
    for (int64_t i = 0; i < n; i++)
        v->modify(context, c, nullptr, 0, kQKVariableSetAfter);
    double seconds = CpuNow() - start;
    if (QKStringGetLength(static_cast<QKStringRef>(v->getValueRef())) != uint32_t(n))
        std::fprintf(stderr, "variable_append: wrong length\n");
    QKVariable::destroy(v);
    return seconds;
}

double StringAppends(int64_t n, QKStringRef c) {
    QKStringRef s = nullptr;
    QKStringCreateMutable(0, s);
    double start = CpuNow();
    for (int64_t i = 0; i < n; i++)
        QKStringAppend(s, c);
    double seconds = CpuNow() - start;
    if (QKStringGetLength(s) != uint32_t(n))
        std::fprintf(stderr, "variable_append: wrong length\n");
    QKValueRelease(s);
    return seconds;
}

void BM_PutAfter(benchmark::State &state) {
    int64_t n = state.range(0);
    QKStringRef c = nullptr;
    QKStringCreateWithCString("x", c);
    double engine = 0, baseline = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        if (rounds % 2 == 0) {
            engine += VariableAppends(n, c);
            baseline += StringAppends(n, c);
        } else {
            baseline += StringAppends(n, c);
            engine += VariableAppends(n, c);
        }
        rounds++;
    }
    QKValueRelease(c);
    // The counters of every ratio row (bench_support.h): seconds per append on each side.
    double per = double(rounds) * double(n);
    state.counters["engine"] = engine / per;
    state.counters["baseline"] = baseline / per;
    state.counters["ratio"] = engine / baseline;
    state.SetLabel("put one character after a variable " + std::to_string(n) +
                   " times|QKStringAppend on one mutable string");
}
BENCHMARK(BM_PutAfter)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QKScriptErrorListsDestroy();
    QKFoundationFinalize();
    return 0;
}
