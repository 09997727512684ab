#!/usr/bin/env python3
"""Tables of engine / baseline ratios from Google Benchmark JSON output.

    ratios.py RUN.json [RUN.json ...]

Every file is one run of the same benchmark program with --benchmark_repetitions and
aggregates (see bench/run.sh and bench/bench_support.h). A benchmark with a "ratio"
counter is a row of the ratio table: its label is "row text|baseline text", its counters
the CPU time of one operation on each side ("engine", "baseline", in seconds) and their
ratio, measured in the same repetition. The table shows the medians over the repetitions
of the first run, the median ratio of every run, and the coefficient of variation of the
ratio over the first run's repetitions.

Any other benchmark (a program whose sides are separate benchmarks, or the script rows
with their counters in milliseconds and their "vs_" ratios) is a row of a second table:
its median time, the median and coefficient of variation of each counter in the first run,
and the median "vs_" ratios of the later runs.
"""
import json
import sys


def load(path):
    with open(path) as f:
        report = json.load(f)
    rows = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "aggregate":
            continue
        row = rows.setdefault(b["run_name"], {"order": (b.get("family_index", 0), b.get("per_family_instance_index", 0))})
        row[b["aggregate_name"]] = b
        row["label"] = b.get("label", "")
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


# Fields of a benchmark's JSON entry that are not its own counters.
STANDARD = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "threads", "aggregate_name", "aggregate_unit", "iterations", "real_time", "cpu_time", "time_unit",
            "label", "repetition_index", "error_occurred", "error_message"}

SCALES = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def counters(entry):
    return {k: v for k, v in entry.items() if k not in STANDARD and isinstance(v, (int, float))}


def ratio_table(runs, names):
    first = runs[0]
    heads = ["row", "engine", "baseline", "baseline time"]
    heads += [f"ratio (run {i + 1})" for i in range(len(runs))] + ["cv of ratio"]
    print("| " + " | ".join(heads) + " |")
    print("|" + "---|" * len(heads))
    for name in names:
        row = first[name]
        text, _, baseline = (row["label"] or name + "|").partition("|")
        median = row["median"]
        ratios = [f"{r[name]['median']['ratio']:.2f}" if name in r and "median" in r[name] else "-" for r in runs]
        cv = row.get("cv", {}).get("ratio", 0)
        print(f"| {text} | {cell(median, 'engine')} | {baseline} | {cell(median, 'baseline')} | "
              + " | ".join(ratios) + f" | {cv:.1%} |")


def counter_table(runs, names):
    first = runs[0]
    heads = ["benchmark", "time (median)", "counters: median (cv)"]
    if len(runs) > 1:
        heads.append("vs_ ratios of runs 2 and later")
    print("| " + " | ".join(heads) + " |")
    print("|" + "---|" * len(heads))
    for name in names:
        row = first[name]
        median = row["median"]
        cv = counters(row.get("cv", {}))
        seconds = median["real_time"] * SCALES.get(median.get("time_unit", "ns"), 1e-9)
        shown = []
        for key, value in counters(median).items():
            text = f"{key} {value:.3g}" if abs(value) < 1000 else f"{key} {value:.0f}"
            if key in cv:
                text += f" ({cv[key]:.1%})"
            shown.append(text)
        label = f"{name} ({row['label']})" if row["label"] else name
        cells = [label, show_time(seconds), ", ".join(shown) or "-"]
        if len(runs) > 1:
            later = []
            for r in runs[1:]:
                m = counters(r.get(name, {}).get("median", {}))
                later.append(" ".join(f"{k} {v:.2f}" for k, v in m.items() if k.startswith("vs_")) or "-")
            cells.append(" / ".join(later))
        print("| " + " | ".join(cells) + " |")


def main(paths):
    runs = [load(p) for p in paths]
    first = runs[0]
    usable = [n for n in first if "median" in first[n]]
    order = sorted(usable, key=lambda n: first[n]["order"])
    paired = [n for n in order if "ratio" in first[n]["median"] and "engine" in first[n]["median"]]
    others = [n for n in order if n not in paired]
    if not order:
        print("(no aggregates: run the program with --benchmark_repetitions)")
    if paired:
        ratio_table(runs, paired)
    if paired and others:
        print()
    if others:
        counter_table(runs, others)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
