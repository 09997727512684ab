#!/usr/bin/python3
"""A model of the legacy gradient shader in numpy, written from the gradient's definition:
the set-up (bounds, ramp, increments, sample offsets), the seven position functions, the
folds, the ramp's cursor search and both span modes. It fills the same spans as the
engine's gradient_fill program and compares every pixel exactly; a mismatch writes the
actual and expected pictures as PNG files into --work.

usage: gradient_model.py --fill PROGRAM [--emulator WINE] --work DIR
"""

import argparse
import os
import random
import struct
import subprocess
import sys
import zlib

import numpy as np

F = np.float32
FULL = 65535


def wrap32(x):
    """Python integers or int64 arrays to their signed 32-bit values."""
    if isinstance(x, np.ndarray):
        return ((x.astype(np.int64) + (1 << 31)) & 0xFFFFFFFF) - (1 << 31)
    return ((int(x) + (1 << 31)) & 0xFFFFFFFF) - (1 << 31)


def wrap16(x):
    return ((int(x) + (1 << 15)) & 0xFFFF) - (1 << 15)


def cdiv(n, d):
    """Division toward zero."""
    q = abs(n) // abs(d)
    return q if (n >= 0) == (d > 0) else -q


def trunc(x):
    return int(np.trunc(np.float64(x)))


# --- the layer's geometry, in 32-bit floats -----------------------------------------------

def concat(l, r):
    """l x r: r first."""
    a, b, c, d, tx, ty = (F(v) for v in l)
    ra, rb, rc, rd, rtx, rty = (F(v) for v in r)
    return (a * ra + c * rb, b * ra + d * rb, a * rc + c * rd, b * rc + d * rd,
            a * rtx + c * rty + tx, b * rtx + d * rty + ty)


def map_rect(rect, t):
    x, y, w, h = (F(v) for v in rect)
    a, b, c, d, tx, ty = (F(v) for v in t)
    if b == 0 and c == 0:
        return (a * x + tx, d * y + ty, a * w, d * h)
    xs, ys = [], []
    for px, py in ((x, y), (x + w, y), (x, y + h), (x + w, y + h)):
        xs.append(a * px + c * py + tx)
        ys.append(b * px + d * py + ty)
    return (min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys))


# --- positions and folds --------------------------------------------------------------------

def angle(u, v):
    return np.rint(np.arctan2(v.astype(np.float64), u.astype(np.float64)) * 256.0).astype(np.int64)


def root(u, v):
    s = u.astype(np.longdouble) ** 2 + v.astype(np.longdouble) ** 2
    return s, np.rint(np.sqrt(s)).astype(np.int64)


def position(function, u, v, wrap):
    au, av = np.abs(u), np.abs(v)
    if function == 0:
        return u
    if function == 1:
        s, r = root(u, v)
        return r if wrap else np.where(s > np.longdouble(4294836225), 65536, r)
    if function == 2:
        t = angle(u, v)
        t = np.where(t < 0, t + 1608, t)
        return (t * 10433) >> 8
    if function == 3:
        return wrap32(np.maximum(au, av))
    if function == 4:
        t = angle(u, v)
        t = np.where(t > 0, t - 1608, t)
        _, r = root(u, v)
        return np.fmod(wrap32(r - ((t * 10433) >> 8)), 65535)
    if function == 5:
        return wrap32((au * av) // 65535)
    return np.rint(np.sqrt(au.astype(np.float64) * av.astype(np.float64))).astype(np.int64)


def reflect(g):
    g = g & 0xFFFFFFFF
    return np.where(g & 0x10000, 65535 - (g & 0xFFFF), g & 0xFFFF)


def fold(p, n, mirror, wrap):
    if not mirror:
        if wrap:
            p = p & 0xFFFF
        if n > 1:
            p = np.where((p >= 1) & (p <= 65534), (n * p) & 0xFFFF, p)
        return p
    if wrap:
        return reflect(p * n if n > 1 else p)
    end = p if n % 2 == 1 else wrap32(-p)
    inner = reflect(n * p) if n > 1 else p
    return np.where(p >= 65535, end, np.where(p > 0, inner, p))


# --- the ramp -----------------------------------------------------------------------------

def ramp_of(stops):
    positions = [trunc(np.float64(F(o)) * 65535.0) for o, _ in stops]
    scales = []
    for i in range(len(stops)):
        diff = (positions[i + 1] - positions[i]) & 0xFFFFFFFF if i + 1 < len(stops) else 0
        scales.append(0xFF000000 // diff if diff else 0xFF00)
    return positions, [c for _, c in stops], scales


def channels(color):
    return [(color >> s) & 0xFF for s in (24, 16, 8, 0)]


def colors_of(ramp, ps):
    """The colour of each position of one pass, the cursor starting at segment 0."""
    pos, col, scale = ramp
    m = len(pos)
    out, i = [], 0
    for p in ps:
        p = int(p)
        if p <= pos[0]:
            out.append(channels(col[0]))
            continue
        if p >= pos[m - 1]:
            out.append(channels(col[m - 1]))
            continue
        while i > 0 and p < pos[i]:
            i -= 1
        while i < m - 2 and p > pos[i + 1]:
            i += 1
        w = ((((p - pos[i]) & 0xFFFFFFFF) * scale[i]) >> 24) & 0xFF
        x = np.array(channels(col[i])) * (255 - w) + np.array(channels(col[i + 1])) * w + 128
        out.append(list((x + (x >> 8)) >> 8))
    return np.array(out, dtype=np.int64).reshape(-1, 4)


def r255(x):
    return (x + 128 + ((x + 128) >> 8)) >> 8


# --- set-up and spans ---------------------------------------------------------------------

class Shader:
    def __init__(self, case):
        self.case = case
        g = case['gradient']
        self.ok = False
        if case['function'] > 6 or case['filter'] not in (0, 1, 2, 3):
            return
        x, y, w, h = map_rect(case['bounds'], case['device'])
        if w < 0:
            x, w = x + w, -w
        if h < 0:
            y, h = y + h, -h
        self.width = trunc(np.ceil(w))
        t = concat(case['device'], g)
        a, b, c, d = (trunc(v) for v in t[:4])
        tx, ty = wrap16(trunc(t[4])), wrap16(trunc(t[5]))
        self.ramp = ramp_of(case['stops'])
        k = wrap32(b * c - a * d)
        self.dudx = self.dudy = self.dvdx = self.dvdy = self.u0 = self.v0 = 0
        y0 = trunc(y)
        if k != 0:
            self.dudx = wrap32(cdiv(wrap32(-65535 * d), k))
            self.dudy = wrap32(cdiv(wrap32(65535 * c), k))
            self.dvdx = wrap32(cdiv(wrap32(65535 * b), k))
            self.dvdy = wrap32(cdiv(wrap32(-65535 * a), k))
            self.u0 = wrap32(cdiv(65535 * ((y0 - ty) * c + tx * d), k))
            self.v0 = wrap32(cdiv(-65535 * ((y0 - ty) * a + tx * b), k))
        shift = 1 if case['filter'] == 0 else 2
        self.u0 = wrap32(self.u0 + (wrap32(self.dudx + self.dudy) >> shift))
        self.v0 = wrap32(self.v0 + (wrap32(self.dvdx + self.dvdy) >> shift))
        self.last_row = y0
        self.ok = True

    def samples(self, first, count, u0, v0, du, dv):
        j = np.arange(first, first + count, dtype=np.int64)
        u, v = wrap32(j * du + u0), wrap32(j * dv + v0)
        cs = self.case
        p = fold(position(cs['function'], u, v, cs['wrap']), cs['repeats'], cs['mirror'], cs['wrap'])
        return colors_of(self.ramp, p)

    def span(self, x, y, count):
        n = wrap32(y - self.last_row)
        self.u0 = wrap32(self.u0 + n * self.dudy)
        self.v0 = wrap32(self.v0 + n * self.dvdy)
        self.last_row = y
        out = np.zeros((count, 4), dtype=np.int64)  # a, r, g, b
        n = min(count, self.width)
        if self.case['filter'] == 0:
            c = self.samples(x, n, self.u0, self.v0, self.dudx, self.dvdx)
            a = 255 * c[:, 0] // 255
            out[:n, 0] = a
            out[:n, 1:] = r255(c[:, 1:] * a[:, None])  # onto zero pixels
        else:
            du, dv = cdiv(self.dudx, 2), cdiv(self.dvdx, 2)
            top = self.samples(2 * x, 2 * n, self.u0, self.v0, du, dv)
            bottom = self.samples(2 * x, 2 * n, wrap32(self.u0 + cdiv(self.dudy, 2)),
                                  wrap32(self.v0 + cdiv(self.dvdy, 2)), du, dv)
            avg = (top[0::2] + top[1::2] + bottom[0::2] + bottom[1::2]) // 4
            h = 255 * avg[:, 0] // 255
            out[:n, 0] = r255(255 * h)
            out[:n, 1:] = r255(avg[:, 1:] * h[:, None])
        return [int(p[0]) << 24 | int(p[1]) << 16 | int(p[2]) << 8 | int(p[3]) for p in out]


# --- the cases ----------------------------------------------------------------------------

IDENTITY = (1, 0, 0, 1, 0, 0)
WIDTH, HEIGHT = 40, 12
STOPS = [(0.0, 0xFF102030), (0.375, 0x80F0C010), (0.75, 0xFF20E0A0), (1.0, 0x4000FFFF)]
STOPS_EQUAL = [(0.0, 0xFF000000), (0.5, 0xFF0000FF), (0.5, 0xFFFF0000), (1.0, 0xFFFFFFFF)]
# Gradient to user space, one per function: a unit of gradient space some pixels long.
GEOMETRY = {
    0: (24, 0, 0, 24, 6, 0), 1: (14, 0, 0, 14, 20, 6), 2: (10, 0, 0, 10, 20, 6),
    3: (12, 0, 0, 12, 20, 6), 4: (9, 0, 0, 9, 20, 6), 5: (16, 0, 0, 16, 20, 6), 6: (13, 0, 0, 13, 20, 6),
}
FOLDS = [(0, 0, 1), (0, 0, 3), (0, 1, 2), (1, 0, 2), (1, 0, 3), (1, 1, 3)]
# User space to device: identity, rotated, mirrored (the extent is negative until set-up).
DEVICES = [IDENTITY, (F(0.8), F(0.6), F(-0.6), F(0.8), 8, -4), (-1, 0, 0, 1, WIDTH, 0)]


def cases():
    rng = random.Random(45)
    out = []
    for function in range(7):
        for filter_ in (0, 1, 2, 3):
            for fi, (mirror, wrap, repeats) in enumerate(FOLDS):
                if filter_ in (1, 3) and fi % 3 != 0:
                    continue
                device = DEVICES[(function + fi) % len(DEVICES)]
                stops = STOPS_EQUAL if (function + fi) % 4 == 3 else STOPS
                rows = list(range(HEIGHT))
                rng.shuffle(rows)
                out.append(dict(function=function, filter=filter_, mirror=mirror, wrap=wrap,
                                repeats=repeats, gradient=GEOMETRY[function], device=device,
                                bounds=(0, 0, WIDTH, HEIGHT), stops=stops, rows=rows))
    # One stop; a singular truncated transform (a gradient shorter than a pixel); set-up
    # failures.
    base = dict(filter=0, mirror=0, wrap=0, repeats=1, device=IDENTITY, bounds=(0, 0, WIDTH, 4),
                rows=[0, 1, 2, 3])
    out.append(dict(base, function=1, gradient=GEOMETRY[1], stops=[(0.5, 0xC0406080)]))
    out.append(dict(base, function=0, gradient=(0.5, 0, 0, 0.5, 3, 1), stops=STOPS))
    for function, filter_ in ((7, 0), (0, 4), (0, -1)):
        out.append(dict(base, function=function, filter=filter_, gradient=GEOMETRY[0], stops=STOPS))
    return out


def case_line(c):
    num = lambda v: '%.9g' % F(v)
    fields = [c['function'], c['filter'], c['mirror'], c['wrap'], c['repeats']]
    fields += [num(v) for v in c['gradient']] + [num(v) for v in c['device']] + [num(v) for v in c['bounds']]
    fields += [len(c['stops'])] + ['%s %08X' % (num(o), col) for o, col in c['stops']]
    x = int(np.floor(c['bounds'][0]))
    fields += [len(c['rows'])] + ['%d %d %d' % (x, y, WIDTH) for y in c['rows']]
    return ' '.join(str(f) for f in fields)


def expected(c):
    s = Shader(c)
    if not s.ok:
        return 'fail', None
    return 'ok', [s.span(int(np.floor(c['bounds'][0])), y, WIDTH) for y in c['rows']]


def png(path, rows):
    """rows of premultiplied words, drawn over white."""
    raw = b''
    for row in rows:
        raw += b'\0'
        for p in row:
            a = p >> 24
            raw += bytes(min(255, ((p >> s) & 0xFF) + 255 - a) for s in (16, 8, 0))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    header = struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw)) +
                chunk(b'IEND', b''))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--fill', required=True)
    ap.add_argument('--emulator', default='')
    ap.add_argument('--work', required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    all_cases = cases()
    case_file = os.path.join(args.work, 'cases.txt')
    with open(case_file, 'w') as f:
        f.write(''.join(case_line(c) + '\n' for c in all_cases))
    cmd = ([args.emulator] if args.emulator else []) + [args.fill, case_file]
    run = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
    lines = run.stdout.splitlines()
    if run.returncode != 0 or len(lines) != len(all_cases):
        print('gradient_fill failed (status %d, %d lines of %d): %s' %
              (run.returncode, len(lines), len(all_cases), run.stderr[-2000:]))
        return 1
    failures = 0
    for i, (c, line) in enumerate(zip(all_cases, lines)):
        state, spans = expected(c)
        got_state, _, rest = line.partition(' ')
        name = 'case%02d_f%d_filter%d_m%dw%dn%d' % (i, c['function'], c['filter'], c['mirror'], c['wrap'],
                                                   c['repeats'])
        if got_state != state:
            print('%s: set-up %s, expected %s' % (name, got_state, state))
            failures += 1
            continue
        if spans is None:
            words = rest.replace('|', ' ').split()
            if any(w != 'DEADBEEF' for w in words):
                print('%s: a failed set-up drew pixels' % name)
                failures += 1
            continue
        got = [[int(w, 16) for w in s.split()] for s in rest.split('|')]
        if got != spans:
            failures += 1
            for r, (g, e) in enumerate(zip(got, spans)):
                bad = [x for x in range(len(e)) if g[x] != e[x]]
                if bad:
                    print('%s: row %d column %d: %08X, expected %08X (%d columns differ)' %
                          (name, c['rows'][r], bad[0], g[bad[0]], e[bad[0]], len(bad)))
                    break
            order = sorted(range(len(c['rows'])), key=lambda r: c['rows'][r])
            png(os.path.join(args.work, name + '_actual.png'), [got[r] for r in order])
            png(os.path.join(args.work, name + '_expected.png'), [spans[r] for r in order])
    print('%d cases, %d differ' % (len(all_cases), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
