#!/usr/bin/env python3
"""Writes the image drawing tests' model (a C++ include), made at build time: where drawInRect
places an image for every gravity code over a table of rectangles and image sizes, and
premultiplied pixels turned, flipped and scaled by whole factors with numpy (rot90, fliplr,
flipud, repeat) beside the transform that does the same on the pixel grid.

usage: image_drawing_model.py OUTPUT
"""

import io
import sys

import numpy as np
from PIL import Image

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
    sources = []
    for n, (w, h) in enumerate([(5, 3), (4, 4), (1, 7)]):
        src = premultiplied(h, w)
        sources.append(src)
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
    # The control's own turns, flips and whole-number scales of source 0 (5 x 3): angles are
    # anticlockwise on the screen, flips apply after the turn; (angle, flips, width, height).
    src = sources[0]
    controls = [
        (90, 0, 0, 0, np.rot90(src, 1)),
        (180, 0, 0, 0, np.rot90(src, 2)),
        (270, 0, 0, 0, np.rot90(src, 3)),
        (0, 1, 0, 0, np.fliplr(src)),
        (0, 2, 0, 0, np.flipud(src)),
        (0, 3, 0, 0, np.rot90(src, 2)),
        (0, 0, 10, 9, np.repeat(np.repeat(src, 3, 0), 2, 1)),
        (0, 1, 15, 6, np.repeat(np.repeat(np.fliplr(src), 2, 0), 3, 1)),
        (90, 1, 0, 0, np.fliplr(np.rot90(src, 1))),
    ]
    out.append("struct ModelControl { uint16_t angle; uint8_t flips; uint16_t width, height; uint32_t dw, dh;"
               " const uint32_t *expected; };\n")
    rows = []
    for i, (angle, flips, cw, ch, exp) in enumerate(controls):
        out.append(words("kControlExpected%d" % i, exp.flatten()))
        rows.append("    {%d, %d, %d, %d, %d, %d, kControlExpected%d},\n" % (angle, flips, cw, ch, exp.shape[1], exp.shape[0], i))
    out.append("static const ModelControl kModelControls[] = {\n" + "".join(rows) + "};\n")

    # A small RGBA PNG with partial alpha, its bytes and PIL's decode premultiplied.
    w, h = 6, 4
    rgba = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    rgba[0, :, 3] = 255
    rgba[1, :, 3] = 0
    buffer = io.BytesIO()
    Image.fromarray(rgba, "RGBA").save(buffer, "PNG")
    png = buffer.getvalue()
    decoded = np.asarray(Image.open(io.BytesIO(png)).convert("RGBA")).astype(np.uint32)
    a = decoded[:, :, 3]
    pm = [(decoded[:, :, c] * a + 127) // 255 for c in range(3)]
    words_pm = (a << 24) | (pm[0] << 16) | (pm[1] << 8) | pm[2]
    out.append("static const uint8_t kModelPNG[] = {%s};\n" % ",".join(str(b) for b in png))
    out.append("constexpr uint32_t kModelPNGWidth = %d, kModelPNGHeight = %d;\n" % (w, h))
    out.append(words("kModelPNGPremultiplied", words_pm.flatten()))
    with open(sys.argv[1], "w") as f:
        f.write("".join(out))


main()
