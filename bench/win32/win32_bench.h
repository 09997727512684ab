// What the benchmark programs that run under Wine share (Google Benchmark is built for the
// host only).
//
// A row runs the engine's operation and a baseline doing the same work alternately, in
// batches of a few milliseconds, like the host programs (bench/bench_support.h); here each
// batch is timed with QueryPerformanceCounter, because under Wine the thread's CPU time
// moves in 10 ms steps while the counter moves in 0.1 us. Every repetition yields its own
// ratio; the program writes the medians and the coefficients of variation in Google
// Benchmark's JSON form, so bench/ratios.py prints the same table for both kinds.
//
// A side is a callable run(n) doing n units of work, or run(n, clock) timing its own
// measured parts with clock.start() and clock.stop().
//
//   bench_win32_<name>.exe [--repetitions=N] [--min-time=SECONDS] [--filter=TEXT] [--out=FILE]
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "../bench_batches.h"

class QKBenchClock {
public:
    void start() { m_started = Now(); }
    void stop() { m_seconds += Now() - m_started; }
    double seconds() const { return m_seconds; }

    static double Now() {
        static const double frequency = [] {
            LARGE_INTEGER f;
            QueryPerformanceFrequency(&f);
            return double(f.QuadPart);
        }();
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return double(t.QuadPart) / frequency;
    }

private:
    double m_started = 0, m_seconds = 0;
};

// What a row reports: its text, the baseline's text and the operations in one unit.
struct QKBenchRowInfo {
    const char *row;
    const char *baseline;
    double ops_per_unit = 1;
    // A repetition's figures are the medians of its rounds' rather than their sums, so that a
    // round that met a stall of the Windows heap or of Wine moves the repetition no more
    // than any other round does (rows whose single rounds are noisy set it).
    bool median_of_rounds = false;
};

template <typename Side> double QKBenchRunSide(Side &side, int64_t n) {
    return QKBenchRunSideWith<QKBenchClock>(side, n);
}

template <typename Side> int64_t QKBenchBatchCount(Side &side) {
    return QKBenchBatchCountWith<QKBenchClock>(side);
}

inline double QKBenchMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
// One repetition's figures: seconds per operation on each side.
struct QKBenchSample {
    double engine, baseline;
};

struct QKBenchRegisteredRow {
    std::string name;
    QKBenchRowInfo info;
    // Runs one repetition of at least the given seconds and answers its figures.
    std::function<QKBenchSample(double)> repeat;
};

inline std::vector<QKBenchRegisteredRow> &QKBenchRows() {
    static std::vector<QKBenchRegisteredRow> rows;
    return rows;
}

// Registers a row named "<row>/<baseline>"; the sides live as long as the program.
template <typename Engine, typename Baseline>
void QKBenchAddPair(const char *name, const QKBenchRowInfo &info, Engine engine, Baseline baseline) {
    struct Sides {
        Engine engine;
        Baseline baseline;
        int64_t n_engine = 0, n_baseline = 0;
        int64_t rounds = 0;
    };
    auto sides = std::make_shared<Sides>(Sides{std::move(engine), std::move(baseline)});
    QKBenchRowInfo copy = info;
    QKBenchRows().push_back({name, info, [sides, copy](double min_seconds) {
                                 Sides &s = *sides;
                                 if (s.n_engine == 0) {
                                     s.n_engine = QKBenchBatchCount(s.engine);
                                     s.n_baseline = QKBenchBatchCount(s.baseline);
                                 }
                                 double e = 0, b = 0;
                                 std::vector<double> e_rounds, b_rounds;
                                 int64_t rounds = 0;
                                 double started = QKBenchClock::Now();
                                 int64_t least = copy.median_of_rounds ? 5 : 2;
                                 while (rounds < least || QKBenchClock::Now() - started < min_seconds) {
                                     double e_round = 0, b_round = 0;
                                     // Alternate which side goes first.
                                     if (s.rounds++ % 2 == 0) {
                                         e_round = QKBenchRunSide(s.engine, s.n_engine);
                                         b_round = QKBenchRunSide(s.baseline, s.n_baseline);
                                     } else {
                                         b_round = QKBenchRunSide(s.baseline, s.n_baseline);
                                         e_round = QKBenchRunSide(s.engine, s.n_engine);
                                     }
                                     e += e_round;
                                     b += b_round;
                                     if (copy.median_of_rounds) {
                                         e_rounds.push_back(e_round);
                                         b_rounds.push_back(b_round);
                                     }
                                     rounds++;
                                 }
                                 if (copy.median_of_rounds) {
                                     e = QKBenchMedian(e_rounds);
                                     b = QKBenchMedian(b_rounds);
                                     rounds = 1;
                                 }
                                 return QKBenchSample{e / (double(rounds) * double(s.n_engine) * copy.ops_per_unit),
                                                      b / (double(rounds) * double(s.n_baseline) * copy.ops_per_unit)};
                             }});
}


inline double QKBenchCv(const std::vector<double> &v) {
    if (v.size() < 2)
        return 0;
    double mean = 0;
    for (double x : v)
        mean += x;
    mean /= double(v.size());
    double sq = 0;
    for (double x : v)
        sq += (x - mean) * (x - mean);
    return mean == 0 ? 0 : std::sqrt(sq / double(v.size() - 1)) / mean;
}

inline std::string QKBenchJsonText(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Runs every registered row between the set-up and tear-down (either may be null).
inline int QKBenchMain(int argc, char **argv, bool (*initialise)(), void (*finalise)()) {
    int repetitions = 9;
    double min_time = 0.5;
    std::string filter, out_path;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (std::strncmp(a, "--repetitions=", 14) == 0)
            repetitions = std::max(1, std::atoi(a + 14));
        else if (std::strncmp(a, "--min-time=", 11) == 0)
            min_time = std::atof(a + 11);
        else if (std::strncmp(a, "--filter=", 9) == 0)
            filter = a + 9;
        else if (std::strncmp(a, "--out=", 6) == 0)
            out_path = a + 6;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a);
            return 2;
        }
    }
    if (initialise != nullptr && !initialise()) {
        std::fprintf(stderr, "the engine's libraries failed to initialise\n");
        return 1;
    }
    std::string json = "{\"benchmarks\": [";
    bool first = true;
    int family = 0;
    for (QKBenchRegisteredRow &row : QKBenchRows()) {
        family++;
        if (!filter.empty() && row.name.find(filter) == std::string::npos)
            continue;
        std::vector<double> engine, baseline, ratio;
        for (int r = 0; r < repetitions; r++) {
            QKBenchSample s = row.repeat(min_time);
            engine.push_back(s.engine);
            baseline.push_back(s.baseline);
            ratio.push_back(s.engine / s.baseline);
        }
        std::printf("%-60s engine %.3g s  baseline %.3g s  ratio %.3f\n", row.name.c_str(), QKBenchMedian(engine),
                    QKBenchMedian(baseline), QKBenchMedian(ratio));
        std::string label = QKBenchJsonText(std::string(row.info.row) + "|" + row.info.baseline);
        char buffer[1024];
        const struct {
            const char *aggregate;
            double e, b, r;
        } aggregates[] = {
            {"median", QKBenchMedian(engine), QKBenchMedian(baseline), QKBenchMedian(ratio)},
            {"cv", QKBenchCv(engine), QKBenchCv(baseline), QKBenchCv(ratio)},
        };
        for (const auto &a : aggregates) {
            std::snprintf(buffer, sizeof buffer,
                          "%s{\"name\": \"%s_%s\", \"run_name\": \"%s\", \"run_type\": \"aggregate\", "
                          "\"family_index\": %d, \"per_family_instance_index\": 0, \"aggregate_name\": \"%s\", "
                          "\"label\": \"%s\", \"real_time\": %.9g, \"time_unit\": \"s\", \"engine\": %.9g, "
                          "\"baseline\": %.9g, \"ratio\": %.9g}",
                          first ? "" : ", ", QKBenchJsonText(row.name).c_str(), a.aggregate,
                          QKBenchJsonText(row.name).c_str(), family, a.aggregate, label.c_str(), a.e, a.e, a.b,
                          a.r);
            json += buffer;
            first = false;
        }
    }
    json += "]}\n";
    if (!out_path.empty()) {
        FILE *f = std::fopen(out_path.c_str(), "wb");
        if (f == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
            return 1;
        }
        std::fputs(json.c_str(), f);
        std::fclose(f);
    }
    if (finalise != nullptr)
        finalise();
    return 0;
}
