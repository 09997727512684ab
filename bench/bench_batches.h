// The batches that every benchmark program alternates between its two sides, whatever clock
// times them (the thread's CPU time in bench_support.h, QueryPerformanceCounter under Wine
// in win32/win32_bench.h). A side is a callable run(n) doing n units of work, or run(n,
// clock) timing its own measured parts with clock.start() and clock.stop(); a batch is as
// many units as take about 4 ms.
#pragma once

#include <cstdint>
#include <type_traits>

constexpr double kQKBenchBatchSeconds = 0.004;

template <typename Clock, typename Side> double QKBenchRunSideWith(Side &side, int64_t n) {
    Clock clock;
    if constexpr (std::is_invocable_v<Side &, int64_t, Clock &>) {
        side(n, clock);
    } else {
        clock.start();
        side(n);
        clock.stop();
    }
    return clock.seconds();
}

// Runs a side with growing counts until a run is long enough to time (a warm-up as well),
// and answers the count that makes a batch.
template <typename Clock, typename Side> int64_t QKBenchBatchCountWith(Side &side) {
    for (int64_t n = 1;; n *= 8) {
        double seconds = QKBenchRunSideWith<Clock>(side, n);
        if (seconds >= kQKBenchBatchSeconds / 4 || n >= (int64_t(1) << 40)) {
            double count = double(n) * kQKBenchBatchSeconds / seconds;
            return count < 1 ? 1 : int64_t(count);
        }
    }
}
