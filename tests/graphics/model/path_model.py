#!/usr/bin/python3
"""A model of the engine path's shape constructors, written from their definition: doubled
pixel coordinates stored shifted left by 7, half-pixel offsets, the rounded rectangle's
corner radii and control offsets, and arcs cut at the quarter turns with their cubic control
lengths. The engine's path_run program builds the same cases; every command byte, point and
count must agree exactly.

usage: path_model.py --run PROGRAM [--emulator WINE] --work DIR
"""

import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import case_runner  # noqa: E402

KAPPA = 36195
END, MOVE, LINE, CUBIC, CLOSE = 0, 1, 2, 3, 5
EMPTY = ([END], [])


def trunc(v):
    return int(math.trunc(v))


class Shape:
    def __init__(self):
        self.cmds, self.pts = [], []

    def add(self, c, *xy):
        self.cmds.append(c)
        for i in range(0, len(xy), 2):
            self.pts.append((xy[i] << 7, xy[i + 1] << 7))

    def done(self):
        self.cmds.append(END)
        return self.cmds, self.pts


def line(x1, y1, x2, y2, half):
    h = 1 if half else 0
    s = Shape()
    s.add(MOVE, 2 * x1 + h, 2 * y1 + h)
    s.add(LINE, 2 * x2 + h, 2 * y2 + h)
    return s.done()


def rect(x, y, w, h, half):
    if w == 0 or h == 0:
        return EMPTY
    o = 1 if half else 0
    w, h = w - o, h - o
    L, T, R, B = 2 * x + o, 2 * y + o, 2 * x + o + 2 * w, 2 * y + o + 2 * h
    s = Shape()
    s.add(MOVE, L, T)
    s.add(LINE, R, T)
    s.add(LINE, R, B)
    s.add(LINE, L, B)
    s.add(CLOSE)
    return s.done()


def round_rect(x, y, w, h, r, half):
    if w == 0 or h == 0 or (half and (w == 1 or h == 1)):
        return EMPTY
    L, T, W, H = 2 * x, 2 * y, 2 * w, 2 * h
    if half:
        L, T, W, H = L + 1, T + 1, W - 2, H - 2
    if r == 0:
        return rect(x, y, w, h, half)
    rx, ry = min(2 * r, W // 2), min(2 * r, H // 2)
    kx, ky = rx * KAPPA // 65536, ry * KAPPA // 65536
    if kx == 0 and ky == 0:
        return rect(x, y, w, h, half)
    R, B = L + W, T + H
    s = Shape()
    s.add(MOVE, R - rx, T)
    s.add(CUBIC, R - rx + kx, T, R, T + ry - ky, R, T + ry)
    s.add(LINE, R, B - ry)
    s.add(CUBIC, R, B - ry + ky, R - rx + kx, B, R - rx, B)
    s.add(LINE, L + rx, B)
    s.add(CUBIC, L + rx - kx, B, L, B - ry + ky, L, B - ry)
    s.add(LINE, L, T + ry)
    s.add(CUBIC, L, T + ry - ky, L + rx - kx, T, L + rx, T)
    s.add(CLOSE)
    return s.done()


def cos_sin(deg):
    # Quarter turns exactly (floating point's cos 90 is not 0, and truncation would move
    # such a point a whole unit).
    exact = {0: (1.0, 0.0), 90: (0.0, 1.0), 180: (-1.0, 0.0), 270: (0.0, -1.0)}
    if deg % 360 in exact:
        return exact[deg % 360]
    r = deg * math.pi / 180
    return math.cos(r), math.sin(r)


def arc_pieces(s, x, y, w, h, start, angle, half):
    cx, cy = 2.0 * x + w, 2.0 * y + h
    a, b = (w - 1, h - 1) if half else (w, h)
    remaining = min(angle, 360)
    e = start % 360
    spans = []
    while remaining > 0:
        span = min(remaining, 90 - e % 90)
        f = e + span
        spans.append(span)
        ce, se = cos_sin(e)
        cf, sf = cos_sin(f)
        S = (cx + a * ce, cy - b * se)
        E = (cx + a * cf, cy - b * sf)
        if span == 90:
            la, lb = a * KAPPA // 65536, b * KAPPA // 65536
        else:
            t = math.tan(span * math.pi / 720)
            la, lb = trunc(t * 4 * a / 3), trunc(t * 4 * b / 3)
        if not s.cmds:
            s.add(MOVE, trunc(S[0]), trunc(S[1]))
        s.add(CUBIC, trunc(S[0] - la * se), trunc(S[1] - lb * ce), trunc(E[0] + la * sf), trunc(E[1] + lb * cf),
              trunc(E[0]), trunc(E[1]))
        e = f
        remaining -= span
    return spans, (int(cx), int(cy))


def arc(x, y, w, h, start, angle, half):
    if w == 0 or h == 0 or angle == 0:
        return EMPTY
    s = Shape()
    arc_pieces(s, x, y, w, h, start, angle, half)
    if angle >= 360:
        s.add(CLOSE)
    return s.done()


def sector(x, y, w, h, start, angle, half):
    if w == 0 or h == 0 or angle == 0:
        return EMPTY
    s = Shape()
    _, centre = arc_pieces(s, x, y, w, h, start, angle, half)
    s.add(LINE, *centre)
    s.add(CLOSE)
    return s.done()


def point_list(kind, pts, half):
    h = 1 if half else 0
    if kind == 'polygons':
        kept, start = [], True
        for p in pts:
            if p[0] == -32768:
                start = True
                continue
            kept.append((p, start))
            start = False
    else:
        kept = [(p, i == 0) for i, p in enumerate(pts)]
    if not kept:
        return EMPTY
    s = Shape()
    for (px, py), first in kept:
        s.add(MOVE if first else LINE, 2 * px + h, 2 * py + h)
    if kind != 'polyline':
        s.add(CLOSE)
    return s.done()


def check_examples():
    """The definition's own examples, so that the model cannot drift with the engine."""
    assert rect(0, 0, 10, 5, False)[1] == [(0, 0), (2560, 0), (2560, 1280), (0, 1280)]
    assert rect(0, 0, 10, 5, True)[1] == [(128, 128), (2432, 128), (2432, 1152), (128, 1152)]
    c, p = round_rect(0, 0, 20, 10, 100, False)
    assert (len(c), len(p)) == (10, 16) and p[0] == ((40 - 20) << 7, 0) and p[3] == (40 << 7, 10 << 7)
    assert round_rect(3, 4, 20, 10, 0, True) == rect(3, 4, 20, 10, True)
    s = Shape()
    assert arc_pieces(s, 0, 0, 40, 40, 45, 270, False)[0] == [45, 90, 90, 45]
    c, p = arc(0, 0, 40, 40, 45, 270, False)
    assert (len(c), len(p)) == (6, 13)
    assert arc(0, 0, 40, 40, 10, 360, False)[0][-2:] == [CLOSE, END]
    assert arc(0, 0, 40, 40, 10, 400, False) == arc(0, 0, 40, 40, 10, 360, False)
    assert arc(0, 0, 40, 40, 10, 0, False) == EMPTY
    assert sector(0, 0, 40, 40, 0, 90, False)[0][-3:] == [LINE, CLOSE, END]


def fmt(shape):
    cmds, pts = shape
    return '%s %s %d %d' % (''.join('%02x' % c for c in cmds), ';'.join('%d,%d' % p for p in pts) or '-',
                            len(cmds), sum({1: 1, 2: 1, 3: 3, 4: 2}.get(c, 0) for c in cmds))


def cases(rng):
    out = []
    for a in [(0, 0, 10, 5, 0), (-7, 3, 12, -9, 1), (32767, -32768, -32768, 32767, 1), (4, 4, 4, 4, 0)]:
        out.append(('line %d %d %d %d %d' % a, line(*a)))
    rects = [(0, 0, 10, 5), (0, 0, 0, 5), (0, 0, 5, 0), (3, -4, 1, 1), (-32768, -32768, 65535, 65535),
             (32767, 32767, 65535, 1)]
    for r in rects:
        for half in (0, 1):
            out.append(('rect %d %d %d %d %d' % (r + (half,)), rect(*r, half)))
    rounds = [(0, 0, 20, 10, 100), (0, 0, 20, 10, 0), (0, 0, 20, 10, 1), (1, 1, 1, 5, 3), (0, 0, 2, 2, 1),
              (-100, 50, 65535, 65535, 65535), (10, 10, 300, 40, 8), (0, 0, 1, 1, 1), (5, 5, 3, 100, 2)]
    for _ in range(40):
        rounds.append((rng.randint(-500, 500), rng.randint(-500, 500), rng.randint(0, 400), rng.randint(0, 400),
                       rng.randint(0, 120)))
    for r in rounds:
        for half in (0, 1):
            out.append(('round %d %d %d %d %d %d' % (r + (half,)), round_rect(*r, half)))
    arcs = [(0, 0, 40, 40, 45, 270), (0, 0, 40, 20, 0, 360), (0, 0, 40, 20, 45, 360), (0, 0, 40, 20, 10, 400),
            (0, 0, 40, 20, 10, 0), (0, 0, 0, 20, 10, 90), (-30, -30, 61, 33, 359, 2), (5, 5, 10, 10, 720, 270),
            (1, 2, 3, 4, 89, 2), (0, 0, 1, 1, 30, 300), (-32768, -32768, 65535, 65535, 135, 360),
            (-50, -50, 20, 20, 90, 180)]
    for _ in range(60):
        arcs.append((rng.randint(-300, 300), rng.randint(-300, 300), rng.randint(0, 300), rng.randint(0, 300),
                     rng.randint(0, 1000), rng.randint(0, 500)))
    for a in arcs:
        for half in (0, 1):
            out.append(('arc %d %d %d %d %d %d %d' % (a + (half,)), arc(*a, half)))
            out.append(('sector %d %d %d %d %d %d %d' % (a + (half,)), sector(*a, half)))
    lists = [[(0, 0)], [(1, 2), (3, 4), (5, 6)], [], [(-32768, 0)], [(-32768, 5), (1, 1), (2, 2), (-32768, 0),
             (-32768, 0), (3, 3), (4, 4), (5, 5), (-32768, 9)], [(-32767, 32767), (32767, -32768)]]
    for _ in range(20):
        lists.append([(rng.choice([-32768, rng.randint(-1000, 1000)]), rng.randint(-1000, 1000))
                      for _ in range(rng.randint(1, 30))])
    for pts in lists:
        for kind in ('polyline', 'polygon', 'polygons'):
            for half in (0, 1):
                text = ','.join('%d,%d' % p for p in pts) or '-'
                out.append(('%s %d %s' % (kind, half, text), point_list(kind, pts, half)))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--run', required=True)
    ap.add_argument('--emulator', default='')
    ap.add_argument('--work', required=True)
    args = ap.parse_args()
    check_examples()
    os.makedirs(args.work, exist_ok=True)
    all_cases = cases(random.Random(81))
    lines = case_runner.run_cases(args, 'path_run', [c for c, _ in all_cases])
    if lines is None:
        return 1
    failures = 0
    for (case, want), line in zip(all_cases, lines):
        if line.strip() != fmt(want):
            failures += 1
            print('%s:\n  got      %s\n  expected %s' % (case, line.strip(), fmt(want)))
    print('%d cases, %d failures' % (len(all_cases), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
