#!/usr/bin/python3
"""Inks drawn as filled rectangles through the engine's graphics context, against the ink
model. The ink_fills program fills a rectangle with a known colour over a background of known
premultiplied pixels (opaque and translucent), directly or inside a layer that carries the
ink and opacity back; this script works out each result from the ink-to-blend-mode table,
the blend-mode rule and the per-pixel transfer functions of ink_model.py, and compares every
byte.

Covered: the inks drawn through the per-pixel transfer table (0-2, 4-15, 18-25, 27, 28 and
39) and the inks drawn source over (3, 16, 17, 29 and every ink above 49). The inks that map
onto the kit's own operators are compared with pixman elsewhere.

usage: ink_fill_model.py --fills PROGRAM [--emulator WINE] --work DIR
"""

import argparse
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ink_model as m  # noqa: E402

WIDTH, HEIGHT = 40, 36
COLOURS = (0x000000, 0xFFFFFF, 0x3399CC, 0x0F33CC, 0x808080, 0xC04010)
LAYER_OPACITIES = (0, 1, 127, 128, 254, 255)
SOURCE_OVER = 2


def blend_mode(ink):
    """The graphics-layer blend mode the graphics context sets for an ink."""
    if ink > 49 or ink in (3, 16, 17, 29):
        return SOURCE_OVER
    if ink <= 15:
        return ink + 28
    if 18 <= ink <= 25:
        return ink + 26
    if ink == 26:
        return 0
    if ink in (27, 28):
        return ink + 25
    if 30 <= ink <= 37:
        return (6, 3, 7, 4, 8, 5, 9, 10)[ink - 30]
    if 38 <= ink <= 45:
        return ink - 26
    return {46: 21, 47: 20, 48: 22, 49: 23}[ink]


def per_pixel(mode):
    """True for the graphics layer's modes that call the transfer table."""
    return mode == 13 or 28 <= mode <= 53


INKS = [ink for ink in range(256) if blend_mode(ink) == SOURCE_OVER or per_pixel(blend_mode(ink))]


def jobs():
    """(ink, colour, opacity, route) for every fill; route 1 draws inside a layer, route 2
    into a context without alpha."""
    out = []
    for ink in INKS:
        full = ink < 50
        for colour in COLOURS if full else COLOURS[2:4]:
            out.append((ink, colour, 255, 0))
            if full:
                out.append((ink, colour, 255, 2))
            for opacity in LAYER_OPACITIES if full else (128, 255):
                out.append((ink, colour, opacity, 1))
    return out


def background():
    """Premultiplied words: every byte on opaque pixels, colours 0, a, and between them at
    the alphas that matter, then seeded random ones with runs of transparent and opaque."""
    b = np.arange(256, dtype=m.I)
    rows = [np.stack([b, 255 - b, b ^ 0x55, np.full_like(b, 255)], axis=1)]
    for a in m.ALPHAS:
        for c in ((0, 0, 0), (a, a, a), (a // 2, a, a // 3), (a, 0, a // 2)):
            rows.append(np.array([[c[0], c[1], c[2], a]], m.I))
    rng = np.random.default_rng(4747)
    n = WIDTH * HEIGHT - sum(len(r) for r in rows)
    a = rng.integers(0, 256, n)
    a = np.where(rng.random(n) < 0.15, 0, np.where(rng.random(n) < 0.2, 255, a))
    c = rng.integers(0, 1 << 30, (n, 3)) % (a[:, None] + 1)
    rows.append(np.concatenate([c, a[:, None]], axis=1).astype(m.I))
    return np.concatenate(rows)


def inside():
    """Which canvas pixels the rectangle covers: x 2 to W - 3, y 3 to H - 2."""
    y, x = np.divmod(np.arange(WIDTH * HEIGHT), WIDTH)
    return ((x >= 2) & (x < WIDTH - 3) & (y >= 3) & (y < HEIGHT - 2))[:, None]


def combine(mode, d, s):
    if mode == SOURCE_OVER:
        return m.transfer(3, d, s)
    return m.transfer(m.blend_mode_index(mode), d, s)


def expected(job, d, covered):
    ink, colour, opacity, route = job
    word = m.split(np.array([0xFF000000 | colour], np.uint32))
    mode = blend_mode(ink)
    if route == 2:
        # Without alpha the pixels drawn read and stay opaque; the rest are left alone.
        o = d.copy()
        o[:, 3] = 255
        r = combine(mode, o, np.repeat(word, len(d), axis=0))
        r[:, 3] = 255
        return np.where(covered, r, d)
    if route == 0 or (mode == SOURCE_OVER and opacity == 255):
        # Drawn straight onto the background: only the rectangle is combined.
        s = np.repeat(word, len(d), axis=0)
        return np.where(covered, combine(mode, d, s), d)
    # The layer holds the colour inside the rectangle and nothing elsewhere; all of it is
    # combined with the background, scaled by the opacity.
    s = np.where(covered, m.div255(word * opacity), 0)
    return combine(mode, d, s)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--fills", required=True)
    ap.add_argument("--emulator", default="")
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    d = background()
    covered = inside()
    todo = jobs()
    path = os.path.join(args.work, "fills.bin")
    with open(path, "wb") as f:
        f.write(np.array([WIDTH, HEIGHT], np.uint32).tobytes() + m.join(d).tobytes())
        f.write(np.array([len(todo)] + [v for job in todo for v in job], np.uint32).tobytes())
    command = ([args.emulator] if args.emulator else []) + [args.fills, path]
    proc = subprocess.Popen(command, stdout=subprocess.PIPE)
    failures = 0
    for job in todo:
        want = m.join(expected(job, d, covered))
        got = proc.stdout.read(4 * len(want))
        if got == want.tobytes():
            continue
        failures += 1
        label = "ink %d colour %06x opacity %d %s" % (job[0], job[1], job[2], ("direct", "layer", "opaque")[job[3]])
        if len(got) != 4 * len(want):
            print("%s: %d bytes instead of %d" % (label, len(got), 4 * len(want)))
            break
        g = np.frombuffer(got, np.uint32)
        bad = np.nonzero(g != want)[0]
        print("%s: %d pixels differ" % (label, len(bad)))
        for i in bad[:3]:
            print("  pixel %d: over %08x got %08x want %08x" % (i, m.join(d[i:i + 1])[0], g[i], want[i]))
    rest = proc.stdout.read()
    code = proc.wait()
    if rest:
        print("%d bytes more than expected" % len(rest))
        failures += 1
    if code != 0:
        print("program exited with %d" % code)
        failures += 1
    os.remove(path)
    print("%d fills of %d inks: %s" % (len(todo), len(INKS), "all equal" if failures == 0 else "%d differ" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
