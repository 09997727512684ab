#!/usr/bin/env python3
"""HTML text beside Python's html.parser: the engine's export and import of the 1 MB field of
bench/html_text.cpp (HTMLText/export_only and HTMLText/import_only, their medians over the
repetitions) against html.parser feeding the same bytes (the median of nine runs in one
process), and the two ratios. Goals: import at most 0.3 and export at most 0.2 of
html.parser's time, aiming at 0.1.

    bench/html_text.py [--program build/bench/bench/bench_html_text] [--runs 9]

Needs the bench build (`make bench`). The program runs pinned like bench/run.sh does
(QK_BENCH_CPUS, default CPU 2) and writes the bytes it reads; the parser runs on the same CPU.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from html.parser import HTMLParser

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class Reader(HTMLParser):
    """Collects what a reader of the export would: the text and each element's name."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.tags = 0

    def handle_starttag(self, tag, attrs):
        self.tags += 1

    def handle_data(self, data):
        self.parts.append(data)


def parse(text):
    reader = Reader()
    reader.feed(text)
    reader.close()
    return reader


def engine_medians(program, runs, cpus, bytes_path):
    command = ["taskset", "-c", cpus, program, "--benchmark_filter=HTMLText/(export|import)_only",
               "--benchmark_repetitions=%d" % runs, "--benchmark_format=json", "--benchmark_min_time=0.5"]
    env = dict(os.environ, QK_HTML_BENCH_BYTES=bytes_path)
    out = subprocess.run(command, env=env, check=True, stdout=subprocess.PIPE).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            times.setdefault(b["run_name"], []).append(b["real_time"] * unit)
    return {name: statistics.median(values) for name, values in times.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "bench", "bench", "bench_html_text"))
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    cpus = os.environ.get("QK_BENCH_CPUS", "2")
    with tempfile.TemporaryDirectory() as work:
        bytes_path = os.path.join(work, "field.html")
        engine = engine_medians(args.program, args.runs, cpus, bytes_path)
        with open(bytes_path, "rb") as f:
            data = f.read()
    try:
        os.sched_setaffinity(0, {int(c) for c in cpus.split(",")})
    except (AttributeError, OSError, ValueError):
        pass
    text = data.decode("latin-1")  # the export is ASCII: every other character a reference
    parse(text)  # warm
    parser_times = []
    for _ in range(args.runs):
        start = time.perf_counter()
        reader = parse(text)
        parser_times.append(time.perf_counter() - start)
    parser_time = statistics.median(parser_times)
    export = engine["HTMLText/export_only"]
    imported = engine["HTMLText/import_only"]
    print("bytes: %d, elements: %d" % (len(data), reader.tags))
    print("| side | median | ratio to html.parser | goal |")
    print("|---|---|---|---|")
    print("| html.parser feeding the bytes | %.1f ms | 1 | |" % (parser_time * 1e3))
    print("| engine import (HTMLText/import_only) | %.1f ms | %.3f | at most 0.3 (aim 0.1) |"
          % (imported * 1e3, imported / parser_time))
    print("| engine export (HTMLText/export_only) | %.1f ms | %.3f | at most 0.2 (aim 0.1) |"
          % (export * 1e3, export / parser_time))
    return 0


if __name__ == "__main__":
    sys.exit(main())
