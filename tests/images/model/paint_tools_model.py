#!/usr/bin/env python3
"""Writes the paint tools tests' model (a C++ include), made at build time:

- bitmap rotation: the 8.8 fixed-point inverse mapping and the bilinear blend with its
  rounding, written from the rule, for every angle in steps of 7 degrees, smooth and not;
  quarter turns by numpy.rot90;
- the bucket: PIL's ImageDraw.floodfill (4-connected, threshold 0) on generated mazes, the
  filled pixels as the expected mask; one of them a comb whose teeth leave more than 4,096
  spans pending at once;
- the brush: the stamp points of a Bresenham walk and the stroke's coverage mask (numpy),
  the colour drawn through it over the image.

usage: paint_tools_model.py OUTPUT
"""

import math
import sys

import numpy as np
from PIL import Image, ImageDraw

rng = np.random.default_rng(20261230)


def blend8(total):
    t = total + 0x80
    return (t + (t >> 8)) >> 8


def quarter(src, quarters):
    # Old (x, y) goes to (y, w - 1 - x) for one quarter: numpy's counter-clockwise turn.
    return np.rot90(src, quarters)


def rotate(src, angle, smooth, background=0):
    angle %= 360
    q = 1 if 45 < angle <= 135 else 2 if 135 < angle <= 225 else 3 if 225 < angle <= 315 else 0
    angle -= q * 90
    turned = quarter(src, q)
    if angle == 0:
        return turned.copy()
    h, w = turned.shape
    r = angle * math.pi / 180
    sn, cs = math.sin(r), math.cos(r)
    W = math.ceil(w * abs(cs) + h * abs(sn)) & 0xFFFF
    H = math.ceil(w * abs(sn) + h * abs(cs)) & 0xFFFF
    s, c = int(sn * 256), int(cs * 256)
    x0 = s * (H // 2) + w * 128 - c * (W // 2)
    y0 = h * 128 - s * (W // 2) - c * (H // 2)

    def at(x, y):
        if x < 0 or y < 0 or x >= w or y >= h:
            return background
        return int(turned[y, x])

    out = np.zeros((H, W), dtype=np.uint32)
    for oy in range(H):
        x, y = x0, y0
        for ox in range(W):
            ix, iy = x >> 8, y >> 8
            if not smooth:
                out[oy, ox] = at(ix, iy)
            elif ix < -1 or iy < -1 or ix > w or iy > h:
                out[oy, ox] = background
            else:
                fx, fy = x & 0xFF, y & 0xFF
                p = [at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1)]
                pixel = 0
                for shift in (0, 8, 16, 24):
                    ch = [(v >> shift) & 0xFF for v in p]
                    top = blend8(ch[0] * (255 - fx) + ch[1] * fx)
                    bottom = blend8(ch[2] * (255 - fx) + ch[3] * fx)
                    pixel |= blend8(top * (255 - fy) + bottom * fy) << shift
                out[oy, ox] = pixel
            x += c
            y += s
        x0 -= s
        y0 += c
    return out


def words(a):
    return ", ".join("0x%08Xu" % int(v) for v in a.flatten())


def maze(w, h, density):
    grid = (rng.random((h, w)) < density).astype(np.uint8)
    return grid


def flood(grid, seed):
    # A copy: an image made from an array may share its (read-only) buffer.
    img = Image.fromarray((grid * 80).astype(np.uint8), "L").copy()
    sx, sy = seed
    before = np.array(img)
    # 255 is neither wall (80) nor floor (0): what changed is what was filled.
    ImageDraw.floodfill(img, (sx, sy), 255, thresh=0)
    return np.array(img) != before


def comb(teeth):
    # A bottom row joining teeth one pixel wide: scanning up from the bottom row finds one span
    # per tooth.
    w = teeth * 2 - 1
    g = np.ones((4, w), dtype=np.uint8)
    g[3, :] = 0
    g[0:3, 0::2] = 0
    return g


def main():
    out = []
    # Rotation.
    source = rng.integers(0, 2**32, size=(3, 5), dtype=np.uint64).astype(np.uint32)
    # Premultiplied-looking pixels: alpha at least every channel.
    a = (source >> 24) | 0x80
    rgb = [((source >> s) & 0xFF) % (a + 1) for s in (0, 8, 16)]
    source = (a << 24) | (rgb[2] << 16) | (rgb[1] << 8) | rgb[0]
    out.append("static const uint32_t kRotateSource[] = {%s};" % words(source))
    out.append("constexpr uint32_t kRotateSourceWidth = 5, kRotateSourceHeight = 3;")
    out.append("struct ModelRotation { int32_t angle; bool smooth; uint32_t width, height; const uint32_t *pixels; };")
    cases = []
    for angle in range(0, 360, 7):
        for smooth in (False, True):
            r = rotate(source, angle, smooth)
            name = "kRot%d%s" % (angle, "S" if smooth else "N")
            out.append("static const uint32_t %s[] = {%s};" % (name, words(r)))
            cases.append("{%d, %s, %du, %du, %s}" % (angle, "true" if smooth else "false", r.shape[1], r.shape[0], name))
    out.append("static const ModelRotation kModelRotations[] = {%s};" % ",\n".join(cases))
    # Quarter turns of a 10 x 20 bitmap.
    tall = np.arange(200, dtype=np.uint32).reshape(20, 10) | np.uint32(0xFF000000)
    out.append("static const uint32_t kTall[] = {%s};" % words(tall))
    for q in (1, 2, 3):
        t = np.rot90(tall, q)
        out.append("static const uint32_t kTallTurned%d[] = {%s};" % (q, words(t)))

    # The bucket.
    mazes = [(maze(40, 30, 0.35), (0, 0)), (maze(64, 48, 0.42), (5, 5)), (maze(17, 60, 0.3), (8, 30)),
             (comb(4200), (0, 3))]
    items = []
    for i, (g, seed) in enumerate(mazes):
        g = g.copy()
        g[seed[1], seed[0]] = 0
        mask = flood(g, seed)
        h, w = g.shape
        out.append('static const char kMaze%d[] = "%s";' % (i, "".join("#" if v else "." for v in g.flatten())))
        out.append('static const char kMazeMask%d[] = "%s";' % (i, "".join("1" if v else "0" for v in mask.flatten())))
        items.append("{%du, %du, %du, %du, kMaze%d, kMazeMask%d}" % (w, h, seed[0], seed[1], i, i))
    out.append("struct ModelMaze { uint32_t width, height, x, y; const char *cells; const char *mask; };")
    out.append("static const ModelMaze kModelMazes[] = {%s};" % ", ".join(items))

    # The brush: a 3 x 3 stamp with its hot spot at (2, 2), opaque but for one corner at
    # alpha 128, over a 16 x 12 image; strokes as lists of pointer points (image coordinates).
    stamp = np.full((3, 3), 255, dtype=np.uint32)
    stamp[0, 0] = 128
    hot = (2, 2)
    out.append("static const uint8_t kStampAlpha[] = {%s};" % ", ".join(str(int(v)) for v in stamp.flatten()))
    strokes = [[(3, 3)], [(1, 1), (9, 4)], [(12, 2), (2, 8), (12, 9)], [(4, 10), (4, 1), (5, 10)]]
    W, H = 16, 12
    brush = 0xFF204080  # the brush colour as pixels: opaque
    background = 0xFF00FF00
    items = []
    for i, stroke in enumerate(strokes):
        mask = np.zeros((H, W), dtype=np.uint32)
        points = []

        def walk(a, b):
            (x1, y1), (x2, y2) = a, b
            if x2 < x1 or (x2 == x1 and y2 < y1):
                x1, y1, x2, y2 = x2, y2, x1, y1
            dx, dy = x2 - x1, abs(y2 - y1)
            sy = 1 if y2 > y1 else -1
            steep = dy > dx
            longer, shorter = (dy, dx) if steep else (dx, dy)
            err = 2 * shorter - longer
            x, y = x1, y1
            for _ in range(longer + 1):
                points.append((x, y))
                if err > 0:
                    if steep:
                        x += 1
                    else:
                        y += sy
                    err += 2 * (shorter - longer)
                else:
                    err += 2 * shorter
                if steep:
                    y += sy
                else:
                    x += 1

        walk(stroke[0], stroke[0])
        for a, b in zip(stroke, stroke[1:]):
            walk(a, b)
        for (px, py) in points:
            ox, oy = px + 1 - hot[0], py + 1 - hot[1]
            for yy in range(3):
                for xx in range(3):
                    mx, my = ox + xx, oy + yy
                    if 0 <= mx < W and 0 <= my < H:
                        mask[my, mx] = max(mask[my, mx], stamp[yy, xx])
        pixels = np.zeros((H, W), dtype=np.uint32)
        for y in range(H):
            for x in range(W):
                m = int(mask[y, x])
                d = background
                v = 0
                for shift in (0, 8, 16, 24):
                    ch = blend8(((d >> shift) & 0xFF) * (255 - m)) + blend8(((brush >> shift) & 0xFF) * m)
                    v |= min(ch, 255) << shift
                pixels[y, x] = v
        out.append("static const int16_t kStroke%d[] = {%s};" % (i, ", ".join("%d, %d" % p for p in stroke)))
        out.append("static const uint32_t kStrokePixels%d[] = {%s};" % (i, words(pixels)))
        items.append("{%d, kStroke%d, kStrokePixels%d}" % (len(stroke), i, i))
    out.append("constexpr uint32_t kStrokeWidth = %d, kStrokeHeight = %d;" % (W, H))
    out.append("constexpr uint32_t kStrokeBrush = 0x%08Xu, kStrokeBackground = 0x%08Xu;" % (brush, background))
    out.append("struct ModelStroke { uint32_t count; const int16_t *points; const uint32_t *pixels; };")
    out.append("static const ModelStroke kModelStrokes[] = {%s};" % ", ".join(items))

    with open(sys.argv[1], "w") as f:
        f.write("// Generated by paint_tools_model.py.\n#pragma once\n#include <cstdint>\n")
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
