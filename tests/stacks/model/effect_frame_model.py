#!/usr/bin/python3
"""Visual-effect frames drawn by the engine's renderers, against a model of their integer
geometry. The effect_frames program draws one frame per case into a surface with a margin of
background around the area; this script computes each frame from the effects' rules (sizes
in whole pixels, unsigned arithmetic, truncated) and compares every pixel (low 24 bits).

Unscaled kinds draw patterned pictures, so that a picture drawn from the wrong part or at the
wrong place shows; the kinds that scale a whole picture (shrink, stretch, zoom) draw solid
ones, whose scaled pixels are exact. The dissolve is compared with pixman in the C++ tests.

usage: effect_frame_model.py --frames PROGRAM [--emulator WINE] --work DIR
"""

import argparse
import os
import subprocess
import sys

import numpy as np

MARGIN = 3
BACKGROUND = 0x112233

CLOSE, OPEN, IN, OUT, DOWN, LEFT, RIGHT, UP, BOTTOM, CENTER, TOP = range(3, 14)
BARN, CHECKER, DISSOLVE, IRIS, PLAIN, PUSH, REVEAL, SCROLL, SHRINK, STRETCH, VENETIAN = (
    14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25)
WIPE, ZOOM = 27, 28
SIDES = (DOWN, LEFT, RIGHT, UP)


def pictures(w, h, pattern):
    """The program's "from" and "to" pictures (rgb words)."""
    if not pattern:
        return np.full((h, w), 0x204060, np.uint32), np.full((h, w), 0xA0C0E0, np.uint32)
    x = np.arange(w, dtype=np.uint32)[None, :] & 255
    y = np.arange(h, dtype=np.uint32)[:, None] & 255
    frm = (x << 16) | (y << 8) | 0x40
    to = ((255 - x) << 16) | ((y ^ 0x5A) << 8) | 0xC0
    return frm.astype(np.uint32), to.astype(np.uint32)


class Frame:
    def __init__(self, w, h, e, d, frm, to):
        self.w, self.h, self.e, self.d = w, h, e, d
        self.frm, self.to = frm, to
        self.area = np.zeros((h, w), np.uint32)
        self.drawn = np.zeros((h, w), bool)

    def share(self, n):
        return self.e * n // self.d

    def rest(self, n):
        return (self.d - self.e) * n // self.d

    def place(self, image, x, y, w, h, sx, sy):
        """The image's part at (sx, sy) unscaled at (x, y, w, h), cut to the area."""
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + w, self.w), min(y + h, self.h)
        if x1 <= x0 or y1 <= y0:
            return
        ax, ay = sx + x0 - x, sy + y0 - y
        self.area[y0:y1, x0:x1] = image[ay:ay + y1 - y0, ax:ax + x1 - x0]
        self.drawn[y0:y1, x0:x1] = True

    def same(self, image, x, y, w, h):
        self.place(image, x, y, w, h, x, y)

    def moved(self, image, dx, dy):
        self.place(image, dx, dy, self.w, self.h, 0, 0)

    def scaled(self, image, x, y, w, h):
        """A solid picture scaled into a rectangle inside the area."""
        if w <= 0 or h <= 0:
            return
        self.area[y:y + h, x:x + w] = image[0, 0]
        self.drawn[y:y + h, x:x + w] = True


def travel(f, direction):
    return f.share(f.w if direction in (LEFT, RIGHT) else f.h)


def band_offset(f, direction, size):
    if direction == BOTTOM:
        return f.h - size
    if direction == TOP:
        return 0
    return (f.h - size) // 2


def render(f, kind, direction):
    w, h = f.w, f.h
    if kind == BARN:
        if direction == CLOSE:
            f.moved(f.to, 0, 0)
            f.same(f.frm, f.e * (w // 2) // f.d, 0, f.rest(w), h)
        else:
            f.moved(f.frm, 0, 0)
            f.same(f.to, (f.d - f.e) * (w // 2) // f.d, 0, f.share(w), h)
    elif kind == CHECKER:
        f.moved(f.frm, 0, 0)
        g = 2 * 64 * f.e // f.d
        for x in range(0, w, 64):
            y = 0 if (x // 64) % 2 == 0 else -64
            while y < h:
                f.same(f.to, x, y, 64, g)
                y += 128
    elif kind == IRIS:
        if direction == CLOSE:
            f.moved(f.to, 0, 0)
            f.same(f.frm, f.share(w) // 2, f.share(h) // 2, f.rest(w), f.rest(h))
        else:
            f.moved(f.frm, 0, 0)
            f.same(f.to, f.rest(w) // 2, f.rest(h) // 2, f.share(w), f.share(h))
    elif kind == PUSH and direction in SIDES:
        o = travel(f, direction)
        frm_at, to_at = {DOWN: ((0, o), (0, o - h)), UP: ((0, -o), (0, h - o)),
                         RIGHT: ((o, 0), (o - w, 0)), LEFT: ((-o, 0), (w - o, 0))}[direction]
        f.moved(f.frm, *frm_at)
        f.moved(f.to, *to_at)
    elif kind == REVEAL and direction in SIDES:
        o = travel(f, direction)
        frm_at, band = {DOWN: ((0, o), (0, 0, w, o)), UP: ((0, -o), (0, h - o, w, o)),
                        RIGHT: ((o, 0), (0, 0, o, h)), LEFT: ((-o, 0), (w - o, 0, o, h))}[direction]
        f.moved(f.frm, *frm_at)
        f.same(f.to, *band)
    elif kind == SCROLL:
        f.moved(f.frm, 0, 0)
        at = {DOWN: (0, f.share(h) - h), UP: (0, h - f.share(h)),
              RIGHT: (f.share(w) - w, 0), LEFT: (w - f.share(w), 0)}.get(direction)
        if at is not None:
            f.moved(f.to, *at)
    elif kind == SHRINK:
        size = h - f.share(h)
        d = band_offset(f, direction, size)
        f.scaled(f.frm, 0, d, w, size)
        if d > 0:
            f.same(f.to, 0, 0, w, d)
        if h - d - size > 0:
            f.same(f.to, 0, d + size, w, h - d - size)
    elif kind == STRETCH:
        f.moved(f.frm, 0, 0)
        size = f.share(h)
        f.scaled(f.to, 0, band_offset(f, direction, size), w, size)
    elif kind == VENETIAN:
        f.moved(f.frm, 0, 0)
        size = 64 * f.e // f.d
        for y in range(0, h + 1, 64):
            f.same(f.to, 0, y, w, size)
    elif kind == WIPE and direction in SIDES:
        r = travel(f, direction)
        to_band, frm_band = {DOWN: ((0, 0, w, r), (0, r, w, h - r)), UP: ((0, h - r, w, r), (0, 0, w, h - r)),
                             RIGHT: ((0, 0, r, h), (r, 0, w - r, h)),
                             LEFT: ((w - r, 0, r, h), (0, 0, w - r, h))}[direction]
        f.same(f.to, *to_band)
        f.same(f.frm, *frm_band)
    elif kind == ZOOM:
        if direction in (OPEN, OUT):
            f.moved(f.frm, 0, 0)
            sw, sh = f.share(w), f.share(h)
            f.scaled(f.to, (w - sw) // 2, (h - sh) // 2, sw, sh)
        else:
            f.moved(f.to, 0, 0)
            sw, sh = f.rest(w), f.rest(h)
            f.scaled(f.frm, (w - sw) // 2, (h - sh) // 2, sw, sh)


def expected(case):
    kind, direction, w, h, e, d, pattern = case
    frm, to = pictures(w, h, pattern)
    f = Frame(w, h, min(e, max(d, 1)), max(d, 1), frm, to)
    render(f, kind, direction)
    out = np.full((h + 2 * MARGIN, w + 2 * MARGIN), BACKGROUND, np.uint32)
    inner = out[MARGIN:MARGIN + h, MARGIN:MARGIN + w]
    inner[f.drawn] = f.area[f.drawn]
    return out


# Kinds with the directions they tell apart (and one they do not), and whether they scale.
KINDS = {
    BARN: ((CLOSE, OPEN, 0), False),
    CHECKER: ((0,), False),
    IRIS: ((CLOSE, OPEN, 0), False),
    PUSH: ((DOWN, LEFT, RIGHT, UP, 0), False),
    REVEAL: ((DOWN, LEFT, RIGHT, UP, CLOSE), False),
    SCROLL: ((DOWN, LEFT, RIGHT, UP, OPEN), False),
    SHRINK: ((BOTTOM, CENTER, TOP, LEFT), True),
    STRETCH: ((BOTTOM, CENTER, TOP, 0), True),
    VENETIAN: ((0,), False),
    WIPE: ((DOWN, LEFT, RIGHT, UP, 0), False),
    ZOOM: ((OPEN, OUT, CLOSE, IN, 0), True),
    PLAIN: ((0,), False),
    0: ((0,), False),
    44: ((0,), False),
}
# A small odd area with normal speed at 2000 ms, a short duration where truncation shows
# and one whose products pass 32 bits; an area wider than two squares and taller than one
# slat at normal speed.
SIZES = (((37, 23), (666, 7, 3000000000)), ((136, 100), (666,)))


def cases():
    out = []
    for kind, (directions, scales) in KINDS.items():
        for direction in directions:
            for (w, h), durations in SIZES:
                for d in durations:
                    for e in sorted({0, 1, d // 3, d // 2, (2 * d) // 3, d - 1, d}):
                        out.append((kind, direction, w, h, e, d, 0 if scales else 1))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--frames", required=True)
    ap.add_argument("--emulator", default="")
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    todo = cases()
    path = os.path.join(args.work, "frames.bin")
    with open(path, "wb") as f:
        f.write(np.array([len(todo)] + [v for c in todo for v in c], np.uint32).tobytes())
    command = ([args.emulator] if args.emulator else []) + [args.frames, path]
    proc = subprocess.Popen(command, stdout=subprocess.PIPE)
    failures = 0
    for case in todo:
        want = expected(case)
        got = proc.stdout.read(4 * want.size)
        if len(got) != 4 * want.size:
            print("kind %d direction %d %dx%d e %d D %d: %d bytes instead of %d"
                  % (case[:6] + (len(got), 4 * want.size)))
            failures += 1
            break
        g = (np.frombuffer(got, np.uint32) & 0xFFFFFF).reshape(want.shape)
        if np.array_equal(g, want):
            continue
        failures += 1
        bad = np.argwhere(g != want)
        print("kind %d direction %d %dx%d e %d D %d: %d pixels differ" % (case[:6] + (len(bad),)))
        for y, x in bad[:3]:
            print("  pixel (%d, %d): got %06x want %06x" % (x - MARGIN, y - MARGIN, g[y, x], want[y, x]))
    rest = proc.stdout.read()
    code = proc.wait()
    if rest:
        print("%d bytes more than expected" % len(rest))
        failures += 1
    if code != 0:
        print("program exited with %d" % code)
        failures += 1
    os.remove(path)
    print("%d frames: %s" % (len(todo), "all equal" if failures == 0 else "%d differ" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
