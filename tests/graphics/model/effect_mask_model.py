#!/usr/bin/python3
"""A model in numpy of the four mask modes of shadow and glow rendering, written from their
definition: the blurred mask B moved by the offset truncated toward zero, the overlap I of
B with the coverage M, k = alpha + 1 and every product shifted right by 8:
  outer     over B's bounds: b·k
  centre    over I: (b·(m + 1))·k
  inner     over M's bounds: ((256 − b)·m)·k inside I, m·k elsewhere
  knockout  over B's bounds: ((256 − m)·b)·k inside I, b·k elsewhere (outer without I)
The engine's effect_masks program combines the same masks; every byte must agree. A
mismatch writes the actual and expected masks as PNG files into --work.

usage: effect_mask_model.py --combine PROGRAM [--emulator WINE] --work DIR
"""

import argparse
import os
import random
import struct
import subprocess
import sys
import zlib

import numpy as np

OUTER, CENTRE, INNER, KNOCKOUT = range(4)
NAMES = ('outer', 'centre', 'inner', 'knockout')


def intersect(a, b):
    r = (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))
    return r if r[0] < r[2] and r[1] < r[3] else None


def model(mode, alpha, offset, m_bounds, m, b_bounds, b):
    dx, dy = (int(np.trunc(np.float32(v))) for v in offset)
    b_bounds = (b_bounds[0] + dx, b_bounds[1] + dy, b_bounds[2] + dx, b_bounds[3] + dy)
    overlap = intersect(m_bounds, b_bounds)
    if mode == KNOCKOUT and overlap is None:
        mode = OUTER
    if mode == CENTRE:
        if overlap is None:
            return mode, None, None
        out_bounds = overlap
    else:
        out_bounds = m_bounds if mode == INNER else b_bounds
    left, top, right, bottom = out_bounds
    k = alpha + 1

    def place(bounds, values):
        """values placed over the output's bounds; -1 where the mask does not exist."""
        full = np.full((bottom - top, right - left), -1, dtype=np.int64)
        r = intersect(bounds, out_bounds)
        if r is not None:
            full[r[1] - top:r[3] - top, r[0] - left:r[2] - left] = \
                values[r[1] - bounds[1]:r[3] - bounds[1], r[0] - bounds[0]:r[2] - bounds[0]]
        return full

    mm, bb = place(m_bounds, m), place(b_bounds, b)
    both = (mm >= 0) & (bb >= 0)
    if mode == OUTER:
        out = (bb * k) >> 8
    elif mode == CENTRE:
        out = (((bb * (mm + 1)) >> 8) * k) >> 8
    elif mode == INNER:
        out = np.where(both, ((((256 - bb) * mm) >> 8) * k) >> 8, (mm * k) >> 8)
    else:
        out = np.where(both, ((((256 - mm) * bb) >> 8) * k) >> 8, (bb * k) >> 8)
    return mode, out_bounds, out


def coverage(rng, w, h):
    """A shape with a solid interior, soft edges, holes and stray pixels."""
    a = np.zeros((h, w), dtype=np.int64)
    a[1:h - 1, 1:w - 1] = 255
    for _ in range(w * h // 6):
        a[rng.randrange(h), rng.randrange(w)] = rng.choice((0, 1, 127, 128, 254, rng.randrange(256)))
    return a


def blurred(rng, w, h):
    return np.array([[rng.randrange(256) for _ in range(w)] for _ in range(h)], dtype=np.int64)


def cases():
    rng = random.Random(46)
    m_bounds = (10, 20, 22, 29)
    # B placements relative to M: grown around it (a blur), shifted over a corner, inside it,
    # disjoint, touching an edge only; with offsets that truncate toward zero both ways.
    placements = [
        ((6, 16, 26, 33), (0, 0)),
        ((6, 16, 26, 33), (5.9, -3.7)),
        ((14, 24, 30, 35), (-0.5, 0.99)),
        ((12, 22, 18, 26), (0, 0)),
        ((40, 40, 48, 44), (0, 0)),
        ((40, 40, 48, 44), (-27.2, -19.8)),
        ((22, 20, 26, 29), (0, 0)),
        ((-3, 25, 13, 40), (-1e-3, 2.5)),
    ]
    out = []
    for mode in range(4):
        for alpha in (0, 0x7F, 0x80, 0xFF):
            for b_bounds, offset in placements:
                m = coverage(rng, m_bounds[2] - m_bounds[0], m_bounds[3] - m_bounds[1])
                b = blurred(rng, b_bounds[2] - b_bounds[0], b_bounds[3] - b_bounds[1])
                out.append(dict(mode=mode, alpha=alpha, offset=offset, m_bounds=m_bounds, m=m,
                                b_bounds=b_bounds, b=b))
    return out


def case_line(c):
    fields = [c['mode'], c['alpha'], '%.9g' % np.float32(c['offset'][0]), '%.9g' % np.float32(c['offset'][1])]
    for bounds, values in ((c['m_bounds'], c['m']), (c['b_bounds'], c['b'])):
        fields += list(bounds) + ['%02X' % v for v in values.flatten()]
    return ' '.join(str(f) for f in fields)


def png(path, rows):
    raw = b''.join(b'\0' + bytes(int(v) for v in row) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    header = struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 0, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw)) +
                chunk(b'IEND', b''))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--combine', required=True)
    ap.add_argument('--emulator', default='')
    ap.add_argument('--work', required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    all_cases = cases()
    case_file = os.path.join(args.work, 'cases.txt')
    with open(case_file, 'w') as f:
        f.write(''.join(case_line(c) + '\n' for c in all_cases))
    cmd = ([args.emulator] if args.emulator else []) + [args.combine, case_file]
    run = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
    lines = run.stdout.splitlines()
    if run.returncode != 0 or len(lines) != len(all_cases):
        print('effect_masks failed (status %d, %d lines of %d): %s' %
              (run.returncode, len(lines), len(all_cases), run.stderr[-2000:]))
        return 1
    failures = 0
    for i, (c, line) in enumerate(zip(all_cases, lines)):
        name = 'case%03d_%s_alpha%02X' % (i, NAMES[c['mode']], c['alpha'])
        mode, bounds, want = model(c['mode'], c['alpha'], c['offset'], c['m_bounds'], c['m'], c['b_bounds'], c['b'])
        words = line.split()
        got_mode, got_bounds = int(words[0]), tuple(int(w) for w in words[1:5])
        if got_mode != mode:
            print('%s: mode %s, expected %s' % (name, NAMES[got_mode], NAMES[mode]))
            failures += 1
            continue
        if bounds is None:
            if got_bounds[0] < got_bounds[2] and got_bounds[1] < got_bounds[3]:
                print('%s: bounds %s, expected none' % (name, got_bounds))
                failures += 1
            continue
        if got_bounds != bounds:
            print('%s: bounds %s, expected %s' % (name, got_bounds, bounds))
            failures += 1
            continue
        got = np.array([int(w, 16) for w in words[5:]], dtype=np.int64)
        if got.size != want.size or not np.array_equal(got.reshape(want.shape), want):
            failures += 1
            if got.size == want.size:
                got = got.reshape(want.shape)
                y, x = np.argwhere(got != want)[0]
                print('%s: (%d, %d) is %02X, expected %02X' % (name, bounds[0] + x, bounds[1] + y, got[y, x],
                                                               want[y, x]))
                png(os.path.join(args.work, name + '_actual.png'), got)
            else:
                print('%s: %d bytes, expected %d' % (name, got.size, want.size))
            png(os.path.join(args.work, name + '_expected.png'), want)
    print('%d cases, %d differ' % (len(all_cases), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
