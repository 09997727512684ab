#!/usr/bin/python3
"""An exact-area model of the scan converter's fill: every pixel's value is the integral of
the winding number over the pixel (edges on the 1/128-pixel grid, x positions exact), then
the non-zero rule (|w| capped at 255) or the even-odd rule (|w| folded every 512). The
engine's scan_run program fills the same polygons: concave, self-crossing, several
contours, clipped. Bytes may differ by 1 where the converter rounds its row crossings.

usage: scan_model.py --run PROGRAM [--emulator WINE] --work DIR
"""

import argparse
import os
import random
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import case_runner  # noqa: E402


def grid(v):
    """1/256 pixel to the 1/128 grid."""
    return (v + 1) >> 1


def winding_integrals(contours, cx, cy, cw, ch):
    """Per pixel of the clip: the integral of the winding (downward edges positive), found
    as the signed area to the right of every edge piece within each row. Edges cross the
    row boundaries on the grid, at the floor of their exact x, as the converter steps."""
    area = np.zeros((ch, cw + 1))
    for contour in contours:
        pts = [(grid(x), grid(y)) for x, y in contour]
        pts.append(pts[0])
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            if y0 == y1:
                continue
            # Rows from y0's toward y1's, crossing at row boundaries.
            def x_at(y):
                return x0 + ((y - y0) * (x1 - x0)) // (y1 - y0) if (y1 - y0) > 0 else \
                    x0 + ((y0 - y) * (x1 - x0)) // (y0 - y1)
            lo, hi = min(y0, y1), max(y0, y1)
            ys = [lo] + list(range((lo // 128 + 1) * 128, hi, 128)) + [hi]
            xs = [x_at(y) if y not in (y0, y1) else (x0 if y == y0 else x1) for y in ys]
            for (ya, xa), (yb, xb) in zip(zip(ys, xs), zip(ys[1:], xs[1:])):
                row = ya // 128 - cy
                if 0 <= row < ch:
                    # Walked from the edge's start, as the converter walks it.
                    if y1 > y0:
                        add_piece(area[row], xa - cx * 128, ya, xb - cx * 128, yb, cw)
                    else:
                        add_piece(area[row], xb - cx * 128, yb, xa - cx * 128, ya, cw)
    return area[:, :cw]


def add_piece(row, xa, ya, xb, yb, cw):
    """An edge piece within one row, in 1/128 pixel relative to the clip's left edge: split
    where it crosses column boundaries (at the floor of the exact y, as the converter
    steps); each part of height h gives its column h times the share of the column to its
    right, and every column after it h."""
    dx, dy = xb - xa, yb - ya
    if dy == 0:
        return
    step = 128 if dx > 0 else -128
    bounds = []
    if dx != 0:
        k = (xa // 128 + 1) * 128 if dx > 0 else (xa // 128) * 128
        while (k < xb) if dx > 0 else (k > xb):
            bounds.append(k)
            k += step
    pts = [(xa, ya)] + [(k, ya + (abs(k - xa) * dy) // abs(dx)) for k in bounds] + [(xb, yb)]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        h = (y1 - y0) / 128.0
        if h == 0:
            continue
        col = min(x0, x1) // 128
        mid = ((x0 + x1) / 2.0 - col * 128) / 128.0
        if col >= cw:
            continue
        if col < 0:
            row[0:cw] += h
            continue
        row[col] += h * (1 - mid)
        row[col + 1:cw] += h


def to_bytes(w, even_odd):
    # The converter's values are floors of 256 x the integral (an arithmetic shift).
    v = np.abs(np.floor(w * 256 + 1e-9)).astype(np.int64)
    if not even_odd:
        return np.minimum(v, 255)
    v &= 511
    v = np.where(v > 256, 512 - v, v)
    return np.where(v == 256, 255, v)


def star(rng, cx, cy, n, r0, r1):
    import math
    pts = []
    for i in range(2 * n):
        r = r1 if i % 2 == 0 else r0
        a = math.pi * i / n + rng.random() * 0.1
        pts.append((int((cx + r * math.cos(a)) * 256), int((cy + r * math.sin(a)) * 256)))
    return pts


def cases(rng):
    out = []
    sq = lambda x, y, s: [(x * 256, y * 256), ((x + s) * 256, y * 256), ((x + s) * 256, (y + s) * 256),
                          (x * 256, (y + s) * 256)]
    fixed = [
        ([sq(2, 2, 10)], (0, 0, 16, 16)),
        ([sq(1, 1, 8), sq(5, 5, 8)], (0, 0, 16, 16)),                      # overlap
        ([[(0, 0), (4096, 0), (0, 4096), (4096, 4096)]], (0, 0, 16, 16)),   # self-crossing bow tie
        ([[(300, 200), (3900, 700), (2000, 1800), (3500, 3800), (100, 3000)]], (0, 0, 16, 16)),  # concave
        ([star(rng, 12, 12, 7, 4, 11)], (0, 0, 24, 24)),
        ([star(rng, 12, 12, 9, 3, 14)], (4, 3, 11, 13)),                    # clipped on all sides
        ([sq(-20, 2, 30)], (0, 0, 12, 40)),                                 # left of the clip
        ([[(77, 1000), (3000, 1001), (3001, 1130), (70, 1128)]], (0, 0, 14, 8)),  # a sliver
    ]
    out += fixed
    for _ in range(40):
        contours = []
        for _ in range(rng.randint(1, 3)):
            contours.append([(rng.randint(-1500, 9000), rng.randint(-1500, 9000))
                             for _ in range(rng.randint(3, 9))])
        clip = (rng.randint(-4, 6), rng.randint(-4, 6), rng.randint(1, 36), rng.randint(1, 36))
        out.append((contours, clip))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--run', required=True)
    ap.add_argument('--emulator', default='')
    ap.add_argument('--work', required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    rng = random.Random(221)
    lines, wants = [], []
    for i, (contours, clip) in enumerate(cases(rng)):
        w = winding_integrals(contours, *clip)
        for even_odd in (0, 1):
            spans = (i + even_odd) % 2
            text = ';'.join(','.join('%d,%d' % p for p in c) for c in contours)
            lines.append('%d %d %d %d %d %d %s' % ((even_odd, spans) + clip + (text,)))
            wants.append(to_bytes(w, even_odd).reshape(-1))
    out = case_runner.run_cases(args, 'scan_run', lines)
    if out is None:
        return 1
    failures = 0
    for line, want, got in zip(lines, wants, out):
        got = np.frombuffer(bytes.fromhex(got), dtype=np.uint8).astype(np.int64) if got != '-' else np.zeros(0)
        if got.shape != want.shape or np.abs(got - want).max(initial=0) > 1:
            failures += 1
            d = np.abs(got - want) if got.shape == want.shape else None
            print('%s: %s' % (line[:120], 'size differs' if d is None else
                                       'worst %d at %d (got %d, expected %d)' % (
                                           d.max(), d.argmax(), got[d.argmax()], want[d.argmax()])))
    covered = sum(int((w > 0).sum()) for w in wants)
    print('%d cases, %d pixels covered, %d failures' % (len(lines), covered, failures))
    return 1 if failures or covered == 0 else 0


if __name__ == '__main__':
    sys.exit(main())
