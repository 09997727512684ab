#!/usr/bin/python3
"""A model of the graphics context's outlines, written from their definition: rounded
rectangles and arcs built on the doubled integer grid (truncated coordinates, then halved),
and engine paths of command bytes and 24.8 fixed-point points converted into graphics-layer
paths; and of its nine-part images: the nine source rectangles split at the centre
rectangle, their destinations (corners at their own size, edges and centre stretched), each
sampled nearest at pixel centres. The engine's outline_run program builds and draws the
same cases; every verb, coordinate and pixel must agree exactly.

usage: outline_model.py --run PROGRAM [--emulator WINE] --work DIR
"""

import argparse
import math
import os
import random
import struct
from fractions import Fraction
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import case_runner  # noqa: E402

KAPPA = 36195


def f32(v):
    """The value as a 32-bit float: what the path stores (and %.9g gives back exactly)."""
    return struct.unpack('<f', struct.pack('<f', v))[0]


def trunc(v):
    return int(math.trunc(v))


def round_rect(x, y, w, h, r):
    X, Y, W2, H2 = trunc(2 * x), trunc(2 * y), trunc(2 * w), trunc(2 * h)
    fx, fy = min(r, W2 // 2), min(r, H2 // 2)
    kx, ky = fx * KAPPA // 65536, fy * KAPPA // 65536
    P = lambda *v: [c / 2 for c in v]
    return [
        ('M', P(X + W2 - fx, Y)),
        ('C', P(X + W2 - fx + kx, Y, X + W2, Y + fy - ky, X + W2, Y + fy)),
        ('L', P(X + W2, Y + H2 - fy)),
        ('C', P(X + W2, Y + H2 - fy + ky, X + W2 - fx + kx, Y + H2, X + W2 - fx, Y + H2)),
        ('L', P(X + fx, Y + H2)),
        ('C', P(X + fx - kx, Y + H2, X, Y + H2 - fy + ky, X, Y + H2 - fy)),
        ('L', P(X, Y + fy)),
        ('C', P(X, Y + fy - ky, X + fx - kx, Y, X + fx, Y)),
        ('Z', []),
    ]


def cos_sin(deg):
    # The grid truncates, so the quarter turns must be exact (cos 90 is not 0 in floating
    # point, and sin 180 would pull a coordinate a whole unit down).
    d = deg % 360
    exact = {0: (1.0, 0.0), 90: (0.0, 1.0), 180: (-1.0, 0.0), 270: (0.0, -1.0)}
    if d in exact:
        return exact[d]
    return math.cos(math.radians(d)), math.sin(math.radians(d))


def arc(x, y, w, h, start, angle, pie):
    if w <= 0 or h <= 0 or angle == 0:
        return None
    remaining = min(angle, 360)
    full = remaining == 360
    a0 = start % 360
    CX, CY = trunc(2 * x + w), trunc(2 * y + h)
    RX, RY = trunc(w), trunc(h)
    out = []
    while remaining > 0:
        piece = min(90 - a0 % 90, remaining)
        a1 = a0 + piece
        k = KAPPA / 65536 if piece == 90 else 4 / 3 * math.tan(math.radians(piece) / 4)
        kx, ky = trunc(RX * k), trunc(RY * k)
        c0, s0 = cos_sin(a0)
        c1, s1 = cos_sin(a1)
        p0 = (CX + RX * c0, CY - RY * s0)
        p3 = (CX + RX * c1, CY - RY * s1)
        p1 = (p0[0] - kx * s0, p0[1] - ky * c0)
        p2 = (p3[0] + kx * s1, p3[1] + ky * c1)
        H = lambda *v: [trunc(c) / 2 for c in v]
        if not out:
            out.append(('M', H(*p0)))
        out.append(('C', H(*p1, *p2, *p3)))
        remaining -= piece
        a0 = a1
    if pie:
        out.append(('L', [CX / 2, CY / 2]))
        out.append(('Z', []))
    elif full:
        out.append(('Z', []))
    return out


NEED = {1: 1, 2: 1, 3: 3, 4: 2, 5: 0}
VERB = {1: 'M', 2: 'L', 3: 'C', 4: 'Q', 5: 'Z'}


def convert(commands, points):
    """The converted path as the graphics layer keeps it: a segment with no contour open
    first moves to the last contour's start (the origin at first), and a close with none
    open adds nothing. The path keeps every point its commands use, zero past those
    given."""
    used = 0
    for c in commands:
        if c == 0:
            break
        used += NEED.get(c, 0)
    points = list(points) + [(0, 0)] * max(0, used - len(points))
    out, p, start, is_open = [], 0, [0.0, 0.0], False
    for c in commands:
        if c == 0:
            break
        if c not in NEED:
            continue
        vals = []
        for q in points[p:p + NEED[c]]:
            vals += [q[0] / 256, q[1] / 256]
        p += NEED[c]
        if c == 1:
            out.append(('M', vals))
            start, is_open = vals, True
        elif c == 5:
            if is_open:
                out.append(('Z', []))
            is_open = False
        else:
            if not is_open:
                out.append(('M', list(start)))
                is_open = True
            out.append((VERB[c], vals))
    return out or None


def nine_pixel(x, y, block):
    return 0xFF000000 | (x // block * 16 + 8) << 16 | (y // block * 16 + 8) << 8 | 0x55


def nine(iw, ih, cx, cy, cw, ch, a, d, scale, dx, dy, block):
    """The 64 x 64 words, or None when a sample falls exactly between two pixels of
    different blocks (either is a fair nearest pixel there)."""
    s = Fraction(scale or 1)
    cx, cy, cw, ch = cx * s, cy * s, cw * s, ch * s   # the centre in the image's pixels
    left, top = max(cx, 0), max(cy, 0)
    right, bottom = max(iw - (cx + cw), 0), max(ih - (cy + ch), 0)
    W, H = iw * Fraction(a), ih * Fraction(d)
    src_x, src_y = [0, left, iw - right, iw], [0, top, ih - bottom, ih]
    dst_x, dst_y = [0, left, W - right, W], [0, top, H - bottom, H]
    words = [0] * (64 * 64)
    for j in range(3):
        for i in range(3):
            sw, sh = src_x[i + 1] - src_x[i], src_y[j + 1] - src_y[j]
            # Down by the scale about the destination point.
            ex0, ex1 = dx + dst_x[i] / s, dx + dst_x[i + 1] / s
            ey0, ey1 = dy + dst_y[j] / s, dy + dst_y[j + 1] / s
            if sw <= 0 or sh <= 0 or ex1 <= ex0 or ey1 <= ey0:
                continue
            for py in range(64):
                if not (ey0 <= py + Fraction(1, 2) < ey1):
                    continue
                v = src_y[j] + (py + Fraction(1, 2) - ey0) * sh / (ey1 - ey0)
                if v.denominator == 1 and v > 0 and (v - 1) // block != v // block:
                    return None
                for px in range(64):
                    if not (ex0 <= px + Fraction(1, 2) < ex1):
                        continue
                    u = src_x[i] + (px + Fraction(1, 2) - ex0) * sw / (ex1 - ex0)
                    if u.denominator == 1 and u > 0 and (u - 1) // block != u // block:
                        return None
                    words[py * 64 + px] = nine_pixel(int(u), int(v), block)
    return ''.join('%08x' % w for w in words)


def nine_cases(rng):
    out = [(6, 6, 2, 2, 2, 2, 3, 2, 1, 3, 4, 1), (8, 6, 1, 2, 5, 1, 2, 4, 1, 0, 0, 1),
           (8, 8, 1, 1, 2, 2, 2, 2, 2, 5, 2, 2), (5, 7, 0, 0, 5, 7, 1, 1, 1, 0, 0, 1),
           (6, 6, 3, 3, 0, 0, 2, 2, 1, 1, 1, 1)]
    while len(out) < 40:
        scale = rng.choice([1, 1, 2])
        iw, ih = scale * rng.randint(2, 6), scale * rng.randint(2, 6)
        cx, cy = rng.randint(0, iw // scale - 1), rng.randint(0, ih // scale - 1)
        cw, ch = rng.randint(0, iw // scale - cx), rng.randint(0, ih // scale - cy)
        a, d = rng.randint(1, 4), rng.randint(1, 4)
        c = (iw, ih, cx, cy, cw, ch, a, d, scale, rng.randint(0, 8), rng.randint(0, 8), scale)
        if nine(*c) is not None:
            out.append(c)
    return out


def fmt(path):
    if path is None:
        return 'none'
    return ' '.join(v + ''.join(' %r' % float(c) for c in vals) for v, vals in path)


def parse(line):
    items, toks, i = [], line.split(), 0
    while i < len(toks):
        v = toks[i]
        n = {'M': 2, 'L': 2, 'Q': 4, 'C': 6, 'Z': 0}.get(v)
        if n is None:
            return line
        items.append((v, [f32(float(t)) for t in toks[i + 1:i + 1 + n]]))
        i += 1 + n
    return items


def cases(rng):
    out = []
    rounds = [(0, 0, 20, 10, 4), (10, 10, 30, 30, 100), (0.5, 0.5, 19, 9, 6), (-7.5, 3, 8, 8, 3),
              (2, 2, 0, 0, 5), (1, 1, 5, 40, 0), (3.25, 1.75, 11.5, 6.5, 9)]
    for _ in range(40):
        rounds.append((rng.randint(-300, 300) / 2, rng.randint(-300, 300) / 2, rng.randint(0, 400) / 2,
                       rng.randint(0, 400) / 2, rng.randint(0, 200)))
    for r in rounds:
        out.append(('round %r %r %r %r %d' % r, round_rect(*r)))
    arcs = [(0, 0, 40, 20, 0, 90, 0), (0, 0, 40, 20, 0, 360, 0), (0.5, 0.5, 39, 19, 30, 450, 0),
            (10, 10, 20, 20, 45, 100, 1), (0, 0, 40, 20, 0, 0, 0), (0, 0, 0, 20, 0, 90, 0),
            (-20.5, 7, 33, 17, 350, 25, 1), (5, 5, 10, 10, 720, 270, 0), (1, 2, 3, 4, 89, 2, 1)]
    for _ in range(60):
        arcs.append((rng.randint(-200, 200) / 2, rng.randint(-200, 200) / 2, rng.randint(0, 300) / 2,
                     rng.randint(0, 300) / 2, rng.randint(0, 800), rng.randint(0, 500), rng.randint(0, 1)))
    for a in arcs:
        out.append(('arc %r %r %r %r %d %d %d' % a, arc(*a)))
    paths = [([1, 2, 3, 4, 5, 0], [(256, 512), (1280, -384), (1, 2), (3, 4), (5, 6), (7, 8), (9, 10)]),
             ([1, 3], [(0, 0), (256, 256)]),            # a cubic wanting three points, two given
             ([1, 9, 2, 7, 5], [(100, 100), (-100, 2000)]),  # unknown bytes skipped
             ([2, 4, 1], [(5, 5), (6, 6)]),
             ([1, 2, 0, 2], [(0, 0), (10, 10), (20, 20)]),  # nothing after the end command
             ([], [])]
    for _ in range(30):
        n = rng.randint(0, 12)
        cmds = [rng.choice([1, 2, 3, 4, 5, 6, 0]) for _ in range(n)]
        pts = [(rng.randint(-2 ** 20, 2 ** 20), rng.randint(-2 ** 20, 2 ** 20)) for _ in range(rng.randint(0, 14))]
        paths.append((cmds, pts))
    for c in nine_cases(rng):
        out.append(('nine %d %d %d %d %d %d %d %d %d %d %d %d' % c, nine(*c)))
    for cmds, pts in paths:
        line = 'path %s %s' % (''.join('%02x' % c for c in cmds) or '00',
                               ','.join('%d,%d' % p for p in pts) or '-')
        out.append((line, convert(cmds, pts)))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--run', required=True)
    ap.add_argument('--emulator', default='')
    ap.add_argument('--work', required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    all_cases = cases(random.Random(47))
    lines = case_runner.run_cases(args, 'outline_run', [c for c, _ in all_cases])
    if lines is None:
        return 1
    failures = 0
    for (case, want), line in zip(all_cases, lines):
        if case.startswith('nine'):
            if line.strip() != want:
                failures += 1
                got = line.strip()
                diff = [i for i in range(0, min(len(got), len(want)), 8) if got[i:i + 8] != want[i:i + 8]]
                print('%s: %d pixels differ, first at %s: got %s, expected %s' % (
                    case, len(diff), diff[:1] and divmod(diff[0] // 8, 64)[::-1],
                    diff[:1] and got[diff[0]:diff[0] + 8], diff[:1] and want[diff[0]:diff[0] + 8]))
            continue
        got = 'none' if line.strip() == 'none' else parse(line)
        expect = 'none' if want is None else [(v, [f32(c) for c in vals]) for v, vals in want]
        if got != expect:
            failures += 1
            print('%s:\n  got      %s\n  expected %s' % (case, line.strip(), fmt(want)))
    print('%d cases, %d failures' % (len(all_cases), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
