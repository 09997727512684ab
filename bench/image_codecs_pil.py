#!/usr/bin/python3
"""PIL on the files bench_image_codecs writes, against the engine's times of the same run.

Usage: bench/image_codecs_pil.py [results.json] [folder]

results.json is the Google Benchmark JSON of bench_image_codecs (default: the newest
build/bench/results/image_codecs*.json, as bench/run.sh writes it); folder holds the files
the program wrote (default build/bench/image_codecs, or QK_BENCH_IMAGE_DIR). Each file is
opened, loaded and converted to RGBA by PIL (every frame of the GIF, each converted), timed
with the thread's CPU clock as the benchmark times the engine: the median of 9 rounds of
about 0.3 s each. The table gives the engine's median time of one load, PIL's, and their
ratio (goal: at most 1.0); a row the program reported as an error stays one here.
"""
import glob
import json
import os
import statistics
import sys
import time

from PIL import Image

ROWS = [
    ("ImageCodecs/png_load_rgba", "rgba.png", "PNG 1024 x 768 RGBA load"),
    ("ImageCodecs/png_load_palette", "palette.png", "PNG 1024 x 768 palette load"),
    ("ImageCodecs/jpeg_load_q90", "q90.jpg", "JPEG 1024 x 768 q90 load"),
    ("ImageCodecs/gif_load_200_frames", "frames.gif", "GIF 200 frames 320 x 240 load"),
]


def pil_load(path):
    with Image.open(path) as im:
        frames = getattr(im, "n_frames", 1)
        for i in range(frames):
            if frames > 1:
                im.seek(i)
            im.load()
            im.convert("RGBA")


def pil_time(path, rounds=9, round_seconds=0.3):
    times = []
    for _ in range(rounds):
        count = 0
        start = time.thread_time()
        while time.thread_time() - start < round_seconds:
            pil_load(path)
            count += 1
        times.append((time.thread_time() - start) / count)
    return statistics.median(times)


def engine_times(results):
    """The median engine time of each row, or its error message."""
    with open(results) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"]).split("/repeats")[0]
        if b.get("error_occurred"):
            out[name] = b.get("error_message", "error")
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if "engine" in b and (b.get("aggregate_name") == "median" or name not in out):
            out[name] = b["engine"]
    return out


def main():
    if len(sys.argv) > 1:
        results = sys.argv[1]
    else:
        found = sorted(glob.glob("build/bench/results/image_codecs*.json"), key=os.path.getmtime)
        if not found:
            sys.exit("no results: run bench/run.sh image_codecs first")
        results = found[-1]
    folder = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("QK_BENCH_IMAGE_DIR", "build/bench/image_codecs")
    engine = engine_times(results)
    print("| row | engine | PIL (open, load, RGBA) | ratio |")
    print("|---|---|---|---|")
    status = 0
    for name, file, text in ROWS:
        path = os.path.join(folder, file)
        ours = engine.get(name)
        theirs = pil_time(path) if os.path.exists(path) else None
        if isinstance(ours, str) or ours is None or theirs is None:
            reason = ours if isinstance(ours, str) else "no figure"
            print("| %s | error: %s | %s | - |" % (text, reason, "%.3g ms" % (theirs * 1e3) if theirs else "-"))
            status = 1
            continue
        print("| %s | %.3g ms | %.3g ms | %.2f |" % (text, ours * 1e3, theirs * 1e3, ours / theirs))
    return status


if __name__ == "__main__":
    sys.exit(main())
