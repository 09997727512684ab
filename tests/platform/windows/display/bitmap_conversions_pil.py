#!/usr/bin/env python3
"""The 24-bit and V5 DIBs of the bitmap conversions read back by PIL: runs the display tests'
writer (BitmapConversionFiles.*) under Wine, which puts a file header before each block and
writes the straight source pixels beside it, and compares what PIL decodes with the source
over white (24-bit) and unchanged (V5; PIL reads a BI_RGB 32-bit DIB without its alpha, whose
bytes the C++ test checks).

usage: bitmap_conversions_pil.py --emulator WINE-RUN --exe TEST.exe --work FOLDER
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image


def over_white(pixel):
    a = pixel >> 24
    return tuple(int((pixel >> shift & 0xFF) * a / 255.0 + 0.5) + 255 - a for shift in (16, 8, 0))


def straight(pixel):
    return tuple(pixel >> shift & 0xFF for shift in (16, 8, 0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    env = dict(os.environ, QK_CONVERSION_FILES=args.work)
    run = subprocess.run([args.emulator, args.exe, "--gtest_filter=BitmapConversionFiles.*"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
    if run.returncode != 0 or "[  PASSED  ] 1 test" not in run.stdout:
        print(run.stdout)
        print("the writer failed")
        return 1
    failures = 0
    for name, model in (("dib24", over_white), ("dibv5", straight)):
        with open(os.path.join(args.work, name + ".rgba"), "rb") as f:
            width, height = struct.unpack("<II", f.read(8))
            source = struct.unpack("<%dI" % (width * height), f.read())
        image = Image.open(os.path.join(args.work, name + ".bmp"))
        image.load()
        if image.size != (width, height):
            print("%s: PIL reads %s, not %dx%d" % (name, image.size, width, height))
            failures += 1
            continue
        rgb = image.convert("RGB")
        for y in range(height):
            for x in range(width):
                want, got = model(source[y * width + x]), rgb.getpixel((x, y))
                if want != got:
                    print("%s (%d, %d) of %08X: PIL reads %s, want %s" % (name, x, y, source[y * width + x], got, want))
                    failures += 1
    print("%d mismatches" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
