#!/usr/bin/env python3
"""Compares a card drawn on screen (a PNG) with the same card in a page rendered by pdftoppm
(a PPM), the card's top left at X, Y of the page at one pixel a point.

    compare_with_screen.py SCREEN.png PAGE.ppm X Y

A printed pixel matches when each of its channels lies within the range (widened by 16) of
that channel over the screen's pixel at the same place and its eight neighbours: the page's
rasteriser may put an edge half a pixel from where the screen puts it and blend the two
sides, while inside a uniform area the printed colour must be the screen's. Prints "same" when every pixel matches;
otherwise how many do not, writing SCREEN-diff.png and SCREEN-printed.png beside the screen
picture.
"""
import sys

import numpy
from PIL import Image


def main():
    screen = numpy.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=numpy.int16)
    page = Image.open(sys.argv[2]).convert("RGB")
    x, y = int(sys.argv[3]), int(sys.argv[4])
    h, w = screen.shape[:2]
    printed = numpy.asarray(page.crop((x, y, x + w, y + h)), dtype=numpy.int16)
    padded = numpy.pad(screen, ((1, 1), (1, 1), (0, 0)), mode="edge")
    shifted = [padded[dy:dy + h, dx:dx + w] for dy in (0, 1, 2) for dx in (0, 1, 2)]
    low = numpy.minimum.reduce(shifted) - 16
    high = numpy.maximum.reduce(shifted) + 16
    wrong = ((printed < low) | (printed > high)).any(axis=2)
    bad = int(wrong.sum())
    if bad:
        Image.fromarray((wrong * 255).astype(numpy.uint8)).save(sys.argv[1][:-4] + "-diff.png")
        Image.fromarray(printed.astype(numpy.uint8)).save(sys.argv[1][:-4] + "-printed.png")
        print("%d of %d pixels differ" % (bad, w * h))
        return 1
    print("same")
    return 0


if __name__ == "__main__":
    sys.exit(main())
