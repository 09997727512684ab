#!/bin/sh
# Runs benchmark programs the way the figures in bench/README.md were taken, and prints
# each program's table of ratios (bench/ratios.py).
#
#   bench/run.sh [-r RUNS] [name ...]      # names as in bench/<name>.cpp; default: all
#   bench/run.sh [-r RUNS] win32/<name>    # bench/win32/<name>.cpp, from the win32 build
#
# The win32 programs run under Wine with its X11 driver on a virtual screen (xvfb-run,
# 1024 x 768), in a prefix of their own beside the win32 build (QK_BENCH_WIN32_DIR, default
# build/win32); they are never part of the default list.
# Environment: QK_BENCH_CPUS (taskset list, default 2), QK_BENCH_REPETITIONS (default 9),
# QK_BENCH_MIN_TIME (seconds per repetition, default 0.5), QK_BENCH_FILTER (a benchmark
# name regular expression, default all), QK_BENCH_DIR (the bench build, default
# build/bench). Each run's JSON goes to $QK_BENCH_DIR/results/<name>[-<filter>]-<run>.json.
set -eu

runs=1
if [ "${1:-}" = "-r" ]; then
    runs=$2
    shift 2
fi
here=$(cd "$(dirname "$0")" && pwd)
dir=${QK_BENCH_DIR:-build/bench}
cpus=${QK_BENCH_CPUS:-2}
repetitions=${QK_BENCH_REPETITIONS:-9}
min_time=${QK_BENCH_MIN_TIME:-0.5}
filter=${QK_BENCH_FILTER:-}
mkdir -p "$dir/results"

names=$*
if [ -z "$names" ]; then
    for src in "$here"/*.cpp; do
        names="$names $(basename "$src" .cpp)"
    done
fi

status=0
for name in $names; do
    files=
    run=1
    while [ "$run" -le "$runs" ]; do
        out=$dir/results/$(echo "$name" | tr / -)${filter:+-$(echo "$filter" | tr -c 'A-Za-z0-9_\n' _)}-$run.json
        case $name in
        win32/*)
            w32=${QK_BENCH_WIN32_DIR:-build/win32}
            prog=$w32/bench/win32/bench_win32_${name#win32/}.exe
            touch "$out" && out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
            QK_WINE_PREFIX=$(cd "$w32" && pwd)/wineprefix-bench \
                xvfb-run -a -s "-screen 0 1024x768x24" taskset -c "$cpus" bash "$here/../cmake/wine-run.sh" "$prog" \
                --repetitions="$repetitions" --min-time="$min_time" --filter="$filter" --out="Z:$out" >/dev/null ||
                { echo "$prog failed (run $run)"; status=1; }
            files="$files $out"
            run=$((run + 1))
            continue
            ;;
        esac
        # Within a row engine and baseline alternate (bench_support.h); the rows' repetitions
        # are interleaved at random as well.
        taskset -c "$cpus" "$dir/bench/bench_$name" \
            --benchmark_repetitions="$repetitions" --benchmark_min_time="$min_time" \
            --benchmark_filter="${filter:-.}" \
            --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
            --benchmark_out="$out" --benchmark_out_format=json --benchmark_format=console >/dev/null ||
            { echo "bench_$name failed (run $run)"; status=1; }
        files="$files $out"
        run=$((run + 1))
    done
    echo "## $name (CPUs $cpus, $repetitions repetitions of at least ${min_time} s, $runs run(s))"
    # A table that cannot be made is reported, and the other programs still run.
    # shellcheck disable=SC2086
    if ! python3 "$here/ratios.py" $files; then
        echo "(no table for $name: ratios.py failed on$files)"
        status=1
    fi
    echo
done
exit $status
