#!/usr/bin/env python3
"""Tables of engine / baseline ratios from Google Benchmark JSON output.

    ratios.py RUN.json [RUN.json ...]

Every file is one run of the same benchmark program with --benchmark_repetitions and
aggregates (see bench/run.sh and bench/bench_support.h). Each benchmark is a row: its
label is "row text|baseline text", its counters the CPU time of one operation on each side
("engine", "baseline", in seconds) and their ratio, measured in the same repetition. The
table shows the medians over the repetitions of the first run, the median ratio of every
run, and the coefficient of variation of the ratio over the first run's repetitions.
"""
import json
import sys


def load(path):
    with open(path) as f:
        report = json.load(f)
    rows = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "aggregate" or "ratio" not in b:
            continue
        row = rows.setdefault(b["run_name"], {"order": (b["family_index"], b["per_family_instance_index"])})
        row[b["aggregate_name"]] = b
        row["label"] = b.get("label", b["run_name"] + "|")
    return rows


def show_time(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= scale or unit == "ns":
            value = seconds / scale
            return f"{value:.3g} {unit}" if value < 100 else f"{value:.0f} {unit}"


def cell(median, side):
    text = show_time(median[side])
    if median.get("bytes"):
        text += f" ({median['bytes'] / median[side] / 1e6:.0f} MB/s)"
    return text


def main(paths):
    runs = [load(p) for p in paths]
    first = runs[0]
    heads = ["row", "engine", "baseline", "baseline time"]
    heads += [f"ratio (run {i + 1})" for i in range(len(runs))] + ["cv of ratio"]
    print("| " + " | ".join(heads) + " |")
    print("|" + "---|" * len(heads))
    for name in sorted(first, key=lambda n: first[n]["order"]):
        row = first[name]
        text, _, baseline = row["label"].partition("|")
        median = row["median"]
        ratios = [f"{r[name]['median']['ratio']:.2f}" if name in r else "-" for r in runs]
        cv = row.get("cv", {}).get("ratio", 0)
        print(f"| {text} | {cell(median, 'engine')} | {baseline} | {cell(median, 'baseline')} | "
              + " | ".join(ratios) + f" | {cv:.1%} |")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
