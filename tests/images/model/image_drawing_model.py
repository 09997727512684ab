#!/usr/bin/env python3
"""Writes the image drawing tests' model (a C++ include), made at build time: where drawInRect
places an image for every gravity code over a table of rectangles and image sizes, and
premultiplied pixels turned, flipped and scaled by whole factors with numpy (rot90, fliplr,
flipud, repeat) beside the transform that does the same on the pixel grid.

usage: image_drawing_model.py OUTPUT
"""

import sys

import numpy as np

rng = np.random.default_rng(20261229)


def half(v):
    # C's division: toward zero.
    return -((-v) // 2) if v < 0 else v // 2


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def place(rect, w, h, code):
    x, y, rw, rh = rect
    dx, dy, dw, dh = x, y, w, h
    if code in (2, 4, 9):
        dx = x + half(rw - w)
    elif code in (3, 6, 8):
        dx = x + rw - w
    elif code in (10, 11, 12):
        dw = rw
    if code in (1, 3, 9):
        dy = y + half(rh - h)
    elif code in (4, 7, 8):
        dy = y + rh - h
    elif code in (10, 11, 12):
        dh = rh
    return (clamp(dx, -32768, 32767), clamp(dy, -32768, 32767), clamp(dw, 0, 65535), clamp(dh, 0, 65535))


RECTS = [(10, 20, 40, 30), (-5, -7, 9, 8), (0, 0, 0, 0), (32000, 32000, 65535, 65535)]
SIZES = [(10, 6), (11, 7), (40, 30), (41, 31), (0, 0), (1, 100)]


def premultiplied(h, w):
    a = rng.integers(0, 256, (h, w), dtype=np.uint32)
    a[0, 0], a[-1, -1] = 255, 0
    rgb = [(rng.integers(0, 256, (h, w), dtype=np.uint32) * a + 127) // 255 for _ in range(3)]
    return (a << 24) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]


# (name, transform {a, b, c, d, tx, ty} in terms of the source width w and height h, target
# size or None, what numpy does to the rows)
def transforms(w, h):
    return [
        ("identity", (1, 0, 0, 1, 0, 0), None, lambda p: p),
        ("quarter turn clockwise", (0, 1, -1, 0, h, 0), None, lambda p: np.rot90(p, -1)),
        ("half turn", (-1, 0, 0, -1, w, h), None, lambda p: np.rot90(p, 2)),
        ("quarter turn anticlockwise", (0, -1, 1, 0, 0, w), None, lambda p: np.rot90(p, 1)),
        ("flip horizontal", (-1, 0, 0, 1, w, 0), None, np.fliplr),
        ("flip vertical", (1, 0, 0, -1, 0, h), None, np.flipud),
        ("scale 3 x 2", (3, 0, 0, 2, 0, 0), None, lambda p: np.repeat(np.repeat(p, 2, 0), 3, 1)),
        ("turn and flip, scaled 2 by a target", (0, 1, 1, 0, 0, 0), (2 * h, 2 * w),
         lambda p: np.repeat(np.repeat(p.T, 2, 0), 2, 1)),
        ("flipped, scaled 2 x 3 by a target", (-1, 0, 0, 1, w, 0), (2 * w, 3 * h),
         lambda p: np.repeat(np.repeat(np.fliplr(p), 3, 0), 2, 1)),
    ]


def words(name, values):
    body = ",".join("0x%08x" % int(v) for v in values)
    return "static const uint32_t %s[] = {%s};\n" % (name, body)


def main():
    out = ["// Written by tests/images/model/image_drawing_model.py; do not edit.\n",
           "struct ModelGravity { int16_t x, y; uint16_t width, height; int32_t image_width, image_height;"
           " uint32_t code; int16_t ex, ey; uint16_t ew, eh; };\n",
           "static const ModelGravity kModelGravity[] = {\n"]
    for rect in RECTS:
        for (w, h) in SIZES:
            for code in range(0, 14):
                e = place(rect, w, h, code)
                out.append("    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d},\n" % (rect + (w, h, code) + e))
    out.append("};\n")

    cases = []
    for n, (w, h) in enumerate([(5, 3), (4, 4), (1, 7)]):
        src = premultiplied(h, w)
        out.append(words("kSource%d" % n, src.flatten()))
        for m, (name, t, target, op) in enumerate(transforms(w, h)):
            exp = op(src)
            out.append(words("kExpected%d_%d" % (n, m), exp.flatten()))
            tw, th = target if target else (0, 0)
            cases.append('    {"%s", %d, %d, kSource%d, {%d, %d, %d, %d, %d, %d}, %d, %d, %d, %d, kExpected%d_%d},\n'
                         % ((name, w, h, n) + t + (tw, th, exp.shape[1], exp.shape[0], n, m)))
    out.append("struct ModelTransform { const char *name; uint32_t sw, sh; const uint32_t *source;"
               " QKGfxAffineTransform transform; int32_t target_width, target_height; uint32_t dw, dh;"
               " const uint32_t *expected; };\n")
    out.append("static const ModelTransform kModelTransforms[] = {\n")
    out.extend(cases)
    out.append("};\n")
    with open(sys.argv[1], "w") as f:
        f.write("".join(out))


main()
