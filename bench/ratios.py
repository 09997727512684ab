#!/usr/bin/env python3
"""Tables of engine / baseline ratios from Google Benchmark JSON output.

    ratios.py RUN.json [RUN.json ...]

Every file is one run of the same benchmark program with --benchmark_repetitions and
aggregates (see bench/run.sh). Benchmarks are named "<row>/engine" and "<row>/<baseline>";
each row's time of one operation is the median CPU time of its repetitions divided by the
"ops" counter. Times come from the first run; the ratio (engine over baseline, below 1 the
engine is faster) is printed for every run, with the largest coefficient of variation of the
two sides in the first run. A benchmark whose row has no engine side is listed on its own.
"""
import json
import sys

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load(path):
    with open(path) as f:
        report = json.load(f)
    medians, cvs = {}, {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "aggregate":
            continue
        name = b["run_name"]
        seconds = b["cpu_time"] * UNIT_SECONDS[b["time_unit"]]
        if b["aggregate_name"] == "median":
            ops = b.get("ops", 1.0) or 1.0
            medians[name] = {"per_op": seconds / ops, "label": b.get("label", ""),
                             "bytes_per_second": b.get("bytes_per_second"),
                             "order": (b["family_index"], b["per_family_instance_index"])}
        elif b["aggregate_name"] == "cv":
            cvs[name] = b["cpu_time"]  # a fraction, whatever the unit
    return medians, cvs


def show_time(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= scale or unit == "ns":
            value = seconds / scale
            return f"{value:.3g} {unit}" if value < 100 else f"{value:.0f} {unit}"


def cell(m):
    text = show_time(m["per_op"])
    if m["bytes_per_second"]:
        text += f" ({m['bytes_per_second'] / 1e6:.0f} MB/s)"
    return text


def split(name):
    row, _, side = name.rpartition("/")
    return (row, side) if row else (name, "")


def main(paths):
    runs = [load(p) for p in paths]
    medians, cvs = runs[0]
    rows = {}
    # Rows in the order the program declares them (repetitions ran interleaved).
    for name in sorted(medians, key=lambda n: medians[n]["order"]):
        row, side = split(name)
        rows.setdefault(row, {})[side] = name
    heads = ["row", "engine", "baseline", "baseline time"]
    heads += [f"ratio (run {i + 1})" for i in range(len(runs))] + ["cv"]
    print("| " + " | ".join(heads) + " |")
    print("|" + "---|" * len(heads))
    for row, sides in rows.items():
        engine = sides.get("engine")
        others = [n for s, n in sides.items() if s != "engine"]
        if engine is None:
            for n in others:
                m = medians[n]
                print(f"| {m['label'] or n} | | {split(n)[1]} | {cell(m)} |" + " |" * len(runs) + " |")
            continue
        e = medians[engine]
        if not others:
            print(f"| {e['label'] or row} | {cell(e)} | | |" + " |" * len(runs) + f" {cvs.get(engine, 0):.1%} |")
        for n in others:
            b = medians[n]
            ratios = []
            for run_medians, _ in runs:
                if engine in run_medians and n in run_medians:
                    ratios.append(f"{run_medians[engine]['per_op'] / run_medians[n]['per_op']:.2f}")
                else:
                    ratios.append("-")
            cv = max(cvs.get(engine, 0), cvs.get(n, 0))
            print(f"| {e['label'] or row} | {cell(e)} | {b['label'] or split(n)[1]} | {cell(b)} | "
                  + " | ".join(ratios) + f" | {cv:.1%} |")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
