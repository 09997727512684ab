#!/usr/bin/python3
"""A model of the mask blur in numpy, written from its definition: the solid and blur radii
and outer weights of a request, the grown bounds, the elliptical all-or-nothing dilation
(computed here by brute force over the ellipse's offsets, not by distances), the plain and
interpolated box passes with their fixed-point scales, and the three passes per axis. The
engine's blur_run program runs the same cases; every byte must agree. A mismatch writes the
actual and expected masks as PNG files into --work.

usage: blur_model.py --run PROGRAM [--emulator WINE] --work DIR
"""

import argparse
import math
import os
import random
import struct
import sys
import zlib

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import case_runner  # noqa: E402

F = np.float32


def bits(f):
    return struct.unpack('<I', struct.pack('<f', float(F(f))))[0]


# --- passes ---------------------------------------------------------------------------------

def window_sums(rows, d):
    """Sums of samples i - d .. i (absent ones 0) for i in 0 .. width + d - 1."""
    h, w = rows.shape
    padded = np.zeros((h, w + 2 * d), dtype=np.int64)
    padded[:, d:d + w] = rows
    c = np.concatenate([np.zeros((h, 1), dtype=np.int64), np.cumsum(padded, axis=1)], axis=1)
    # padded index of source sample i - d is i; the window is padded[i .. i + d].
    return c[:, d + 1:d + 1 + w + d] - c[:, 0:w + d]


def box_pass(rows, right, left, transpose):
    d = left + right
    scale = (1 << 24) // (d + 1)
    core = (window_sums(rows, d) * scale) >> 24
    lead, trail = max(0, right - left), max(0, left - right)
    h = rows.shape[0]
    out = np.concatenate([np.zeros((h, lead), np.int64), core, np.zeros((h, trail), np.int64)], axis=1)
    return out.T.copy() if transpose else out


def interp_pass(rows, weight, radius, transpose):
    if radius == 0:
        return box_pass(rows, 0, 0, transpose)
    d = 2 * radius
    inner, outer = 255 - weight, weight
    inner += inner >> 7
    outer += outer >> 7
    s = window_sums(rows, d)
    # The inner window: samples i - d + 1 .. i - 1, that is the sums of d - 2 ending at i - 1.
    t = np.zeros_like(s)
    if d - 2 >= 0:
        inner_sums = window_sums(rows, d - 2)   # i' - (d - 2) .. i' for i' = i - 1
        t[:, 1:1 + inner_sums.shape[1]] = inner_sums[:, :s.shape[1] - 1]
    out = (t * ((inner << 16) // (d - 1)) + s * ((outer << 16) // (d + 1))) >> 24
    return out.T.copy() if transpose else out


# --- spread ---------------------------------------------------------------------------------

def spread(rows, sx, sy):
    h, w = rows.shape
    covered = rows != 0
    out = np.zeros((h + 2 * sy, w + 2 * sx), dtype=bool)
    offsets = []
    if sx > 0 and sy > 0:
        offsets = [(dx, dy) for dx in range(-sx, sx + 1) for dy in range(-sy, sy + 1)
                   if (dx * dx) * (sy * sy) + (dy * dy) * (sx * sx) < (sx * sx) * (sy * sy)]
    elif sy > 0:
        offsets = [(0, dy) for dy in range(-sy + 1, sy)]     # the limit of the ellipse: its column
    elif sx > 0:
        offsets = [(dx, 0) for dx in range(-sx + 1, sx)]     # and its row
    else:
        offsets = [(0, 0)]
    for dx, dy in offsets:
        out[sy + dy:sy + dy + h, sx + dx:sx + dx + w] |= covered
    return np.where(out, 255, 0).astype(np.int64)


# --- the request ----------------------------------------------------------------------------

def axis(size, spread_):
    size = 0.0 if math.isnan(size) else abs(float(size))
    spread_ = 0.0 if math.isnan(spread_) or spread_ < 0 else min(float(spread_), 1.0)
    solid = min(math.floor(size * spread_), 254)
    rest = size - solid
    blur = math.ceil(rest)
    weight = 255 - math.floor((blur - rest) * 255 + 0.5)
    return solid, blur, weight


def three_passes(rows, blur, weight):
    r1 = (blur + 2) // 3
    r2 = (blur - r1 + 1) // 2
    r3 = blur - r1 - r2
    for i, r in enumerate((r1, r2, r3)):
        if weight == 255:
            rows = box_pass(rows, r, r, i == 2)
        else:
            rows = interp_pass(rows, weight, r, i == 2)
    return rows


def blur(c):
    sx, rx, wx = axis(c['xsize'], c['xspread'])
    sy, ry, wy = axis(c['ysize'], c['yspread'])
    l, t, r, b = c['bounds']
    bounds = (l - sx - rx, t - sy - ry, r + sx + rx, b + sy + ry)
    if c['image'] is None:
        return bounds, None
    rows = c['image']
    if sx or sy:
        rows = spread(rows, sx, sy)
    rows = three_passes(rows, rx, wx)
    rows = three_passes(rows, ry, wy)
    return bounds, rows


# --- cases ----------------------------------------------------------------------------------

def random_mask(rng, w, h, kind):
    if kind == 'noise':
        return np.array([[rng.choice((0, 0, 0, 255, rng.randrange(256))) for _ in range(w)]
                         for _ in range(h)], dtype=np.int64)
    if kind == 'blobs':
        m = np.zeros((h, w), dtype=np.int64)
        for _ in range(3):
            x0, y0 = rng.randrange(w), rng.randrange(h)
            m[y0:y0 + rng.randrange(1, 5), x0:x0 + rng.randrange(1, 6)] = rng.choice((255, 128, 40))
        return m
    m = np.zeros((h, w), dtype=np.int64)       # isolated pixels, some at the edges
    for x, y in ((0, 0), (w - 1, h - 1), (w // 2, h // 2), (w - 1, 0)):
        m[y, x] = 255
    return m


def blur_cases(rng):
    sizes = [  # (x size, y size, x spread, y spread)
        (0, 0, 0, 0), (4, 4, 0, 0), (4, 4, 0.5, 0.5), (2.5, 2.5, 0, 0), (0.5, 0.5, 0, 0),
        (1.5, 0.25, 0, 0), (3.25, 0.75, 0, 0), (0, 6, 0, 0), (5, 0, 0, 0), (7.3, 2.2, 0.3, 0.6),
        (6, 6, 1, 1), (9.9, 1.1, 0.5, 0), (3, 8, 0, 0.5), (-4, 2.5, 0.5, 0), (2, -3.5, 0, 0.4),
        (4, 4, 1.5, -0.5), (4, 4, float('nan'), 0.5), (11, 13, 0.2, 0.1), (1, 1, 1, 1), (16, 3, 0, 0),
    ]
    out = []
    for n, (xs, ys, xp, yp) in enumerate(sizes):
        w, h = rng.randrange(1, 24), rng.randrange(1, 18)
        image = random_mask(rng, w, h, ('noise', 'blobs', 'pixels')[n % 3])
        row_bytes = w + (n % 4)
        left, top = rng.randrange(-30, 30), rng.randrange(-30, 30)
        out.append(dict(kind='blur', bounds=(left, top, left + w, top + h), row_bytes=row_bytes, image=image,
                        xsize=F(xs), ysize=F(ys), xspread=F(xp), yspread=F(yp)))
    # The solid radius stops at 254; a request without image computes only bounds.
    out.append(dict(kind='blur', bounds=(0, 0, 2, 3), row_bytes=2, image=np.array([[255, 0], [0, 0], [0, 90]]),
                    xsize=F(300), ysize=F(2), xspread=F(1), yspread=F(0)))
    out.append(dict(kind='blur', bounds=(5, -7, 15, 3), row_bytes=10, image=None,
                    xsize=F(3.5), ysize=F(-2.25), xspread=F(0.5), yspread=F(0)))
    # An empty source grows into a mask of zeros.
    out.append(dict(kind='blur', bounds=(3, 3, 3, 5), row_bytes=1, image=np.zeros((2, 0), dtype=np.int64),
                    xsize=F(2), ysize=F(1), xspread=F(0.5), yspread=F(0)))
    return out


def pass_cases(rng):
    out = []
    for right, left in ((0, 0), (2, 0), (0, 3), (1, 4), (5, 5), (3, 1), (9, 2), (12, 12)):
        for transpose in (0, 1):
            w, h = rng.randrange(1, 30), rng.randrange(1, 6)
            out.append(dict(kind='box', a=right, r=left, image=random_mask(rng, w, h, 'noise'),
                            row_bytes=w + transpose, transpose=transpose))
    for weight, radius in ((127, 1), (0, 1), (255, 2), (40, 0), (200, 3), (1, 6), (128, 4), (254, 11)):
        for transpose in (0, 1):
            w, h = rng.randrange(1, 30), rng.randrange(1, 6)
            out.append(dict(kind='interp', a=weight, r=radius, image=random_mask(rng, w, h, 'noise'),
                            row_bytes=w + 2 * transpose, transpose=transpose))
    # Rows long enough for the unrolled middle, rows shorter than the window, a row of one
    # sample.
    # Transposed passes of sixteen rows and more (taken sixteen at a time), windows wider
    # and narrower than the rows.
    for kind, a, r, w, h in (('box', 2, 2, 40, 37), ('box', 5, 1, 9, 16), ('box', 9, 9, 7, 33),
                             ('interp', 100, 3, 50, 20), ('interp', 230, 12, 6, 17)):
        out.append(dict(kind=kind, a=a, r=r, image=random_mask(rng, w, h, 'noise'), row_bytes=w + 1,
                        transpose=1))
    for kind, a, r in (('box', 3, 3), ('box', 0, 2), ('interp', 77, 2), ('interp', 255, 5)):
        for transpose in (0, 1):
            w = rng.randrange(60, 90)
            out.append(dict(kind=kind, a=a, r=r, image=random_mask(rng, w, 3, 'noise'), row_bytes=w,
                            transpose=transpose))

    out.append(dict(kind='box', a=7, r=7, image=random_mask(rng, 3, 2, 'noise'), row_bytes=3, transpose=1))
    out.append(dict(kind='interp', a=90, r=5, image=np.array([[255]]), row_bytes=1, transpose=0))
    return out


def spread_cases(rng):
    out = []
    for sx, sy in ((3, 1), (1, 1), (2, 2), (5, 3), (1, 4), (0, 3), (3, 0), (0, 1), (1, 0), (0, 0), (7, 7),
                   (12, 2)):
        for kind in ('pixels', 'blobs', 'noise'):
            w, h = rng.randrange(1, 26), rng.randrange(1, 14)
            out.append(dict(kind='spread', sx=sx, sy=sy, image=random_mask(rng, w, h, kind), row_bytes=w + sx % 3))
    # A single covered pixel by (3, 1), pixels three apart (the middle between them), a row
    # without coverage, and a radius past the tables.
    out.append(dict(kind='spread', sx=3, sy=1, image=np.array([[255]]), row_bytes=1))
    out.append(dict(kind='spread', sx=2, sy=1, image=np.array([[9, 0, 0, 9, 0, 0, 0, 9]]), row_bytes=8))
    out.append(dict(kind='spread', sx=2, sy=2, image=np.array([[0, 0, 0], [0, 0, 1], [0, 0, 0]]), row_bytes=3))
    out.append(dict(kind='spread', sx=255, sy=1, image=np.array([[255]]), row_bytes=1))
    return out


def hexbytes(image, row_bytes):
    if image is None:
        return '-'
    h, w = image.shape
    buf = bytearray(row_bytes * h)
    for y in range(h):
        buf[y * row_bytes:y * row_bytes + w] = bytes(int(v) for v in image[y])
        # Padding past the width must not be read as coverage.
        for x in range(w, row_bytes):
            buf[y * row_bytes + x] = 0xEE
    return buf.hex().upper() if buf else '-'


def case_line(c):
    img = hexbytes(c['image'], c['row_bytes'])
    if c['kind'] == 'blur':
        l, t, r, b = c['bounds']
        return 'blur %d %d %d %d %d %08X %08X %08X %08X %s' % (
            l, t, r, b, c['row_bytes'], bits(c['xsize']), bits(c['ysize']), bits(c['xspread']),
            bits(c['yspread']), img)
    h, w = c['image'].shape
    if c['kind'] == 'spread':
        return 'spread %d %d %d %d %d %s' % (c['sx'], c['sy'], w, h, c['row_bytes'], img)
    return '%s %d %d %d %d %d %d %s' % (c['kind'], c['a'], c['r'], w, h, c['row_bytes'], c['transpose'], img)


def expected(c):
    """The answer line's words, as the program should print them."""
    if c['kind'] == 'blur':
        bounds, rows = blur(c)
        width = bounds[2] - bounds[0]
        if rows is None or rows.size == 0:
            return ['ok'] + [str(v) for v in bounds] + [str(width), '-'], None
        return ['ok'] + [str(v) for v in bounds] + [str(width), bytes(rows.ravel().astype(np.uint8).tolist()).hex().upper()], rows
    img = c['image']
    if c['kind'] == 'spread':
        if c['sx'] > 254 or c['sy'] > 254:
            return ['fail'], None
        rows = spread(img, c['sx'], c['sy'])
        head = ['ok', str(rows.shape[1]), str(rows.shape[0])]
    else:
        rows = (box_pass(img, c['a'], c['r'], c['transpose']) if c['kind'] == 'box'
                else interp_pass(img, c['a'], c['r'], c['transpose']))
        h, w = img.shape
        out_width = rows.shape[0] if c['transpose'] else rows.shape[1]
        head = ['ok', str(out_width)]
    # The program's output buffer ends in one guard byte of 0xA5 that must stay.
    data = bytes(rows.ravel().astype(np.uint8).tolist()) + b'\xa5'
    return head + [data.hex().upper()], rows


def png(path, rows):
    raw = b''.join(b'\0' + bytes(int(v) & 0xFF for v in row) for row in rows)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    header = struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 0, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw)) +
                chunk(b'IEND', b''))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--run', required=True)
    ap.add_argument('--emulator', default='')
    ap.add_argument('--work', required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    rng = random.Random(46)
    all_cases = blur_cases(rng) + pass_cases(rng) + spread_cases(rng)
    lines = case_runner.run_cases(args, 'blur_run', [case_line(c) for c in all_cases])
    if lines is None:
        return 1
    failures = 0
    for i, (c, line) in enumerate(zip(all_cases, lines)):
        want, rows = expected(c)
        got = line.split()
        if got == want:
            continue
        failures += 1
        name = 'case%02d_%s' % (i, c['kind'])
        print('%s: got %s, expected %s' % (name, ' '.join(got[:-1])[:200], ' '.join(want[:-1])[:200]))
        if rows is not None and len(got) == len(want) and got[:-1] == want[:-1]:
            data = bytes.fromhex(got[-1])
            shape = rows.shape
            actual = np.frombuffer(data[:rows.size], dtype=np.uint8).reshape(shape)
            bad = np.argwhere(actual != rows.astype(np.uint8))
            if len(bad):
                y, x = bad[0]
                print('  first difference at row %d column %d: %d, expected %d (%d differ)' %
                      (y, x, actual[y, x], rows[y, x], len(bad)))
            else:
                print('  the bytes past the output changed')
            png(os.path.join(args.work, name + '_actual.png'), actual)
            png(os.path.join(args.work, name + '_expected.png'), rows)
    print('%d cases, %d differ' % (len(all_cases), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
