#!/usr/bin/python3
"""A model of the ink kernels in numpy, written from their definitions: the rounded division
by 255, unpremultiplying, the colour functions of the raster and arithmetic inks in their
general and opaque-destination forms, the compositing and separable blend inks with the
soft-light root lookup, both source-over combiners, the per-pixel transfer table and its
blend-mode rule, and the mask and alpha-plane conversions. It feeds the same pixel pairs to
the ink_outputs program and compares every output byte.

Inputs: every (source byte, destination byte) pair on opaque pixels; every premultiplied
(colour, alpha) pair for the alphas 0, 1, 127, 128, 254 and 255 on both sides; seeded
random premultiplied pairs (--random of them).

usage: ink_model.py --outputs PROGRAM [--emulator WINE] --work DIR --table NAME [--random N]
"""

import argparse
import os
import subprocess
import sys

import numpy as np

WIDTH = 37  # the program's row width
OPACITIES = (0, 1, 128, 254, 255)
ALPHAS = (0, 1, 127, 128, 254, 255)
I = np.int64


def div255(x):
    x = x + 128
    return (x + (x >> 8)) >> 8


def tdiv(n, d):
    """Integer division rounding toward zero; d != 0."""
    q = np.abs(n) // np.abs(d)
    return np.where((n < 0) != (d < 0), -q, q)


# --- pixels as (N, 4) arrays of components; component 3 is alpha ---------------------------

def split(words):
    w = words.astype(I)
    return np.stack([(w >> (8 * i)) & 255 for i in range(4)], axis=1)


def join(c):
    c = c.astype(np.uint64) & 255
    return (c[:, 0] | c[:, 1] << 8 | c[:, 2] << 16 | c[:, 3] << 24).astype(np.uint32)


def unpremultiply(p):
    a = p[:, 3:4]
    safe = np.where(a == 0, 1, a)
    u = (p * 255 // safe) & 255
    u[:, 3] = 0
    return np.where(a == 255, p, u)


# --- inks 0-25 -----------------------------------------------------------------------------

def colour(ink, S, D):
    """The colour function on unpremultiplied bytes; the alpha component is set to 255 after."""
    n = lambda x: 255 - x
    f = {
        0: lambda: S * 0,
        1: lambda: S & D,
        2: lambda: S & n(D),
        4: lambda: n(S) & D,
        5: lambda: D,
        6: lambda: S ^ D,
        7: lambda: S | D,
        8: lambda: n(S | D),
        9: lambda: n(S ^ D),
        10: lambda: n(D),
        11: lambda: S | n(D),
        12: lambda: n(S),
        13: lambda: n(S) | D,
        14: lambda: n(S) | n(D),
        15: lambda: S * 0 + 255,
        18: lambda: (S + D) >> 1,
        19: lambda: np.minimum(S + D, 255),
        20: lambda: (S + D) & 255,
        21: lambda: np.maximum(S - D, 0),
        23: lambda: np.maximum(S, D),
        24: lambda: (S - D) & 255,
        25: lambda: np.minimum(S, D),
    }
    if ink == 22:  # the whole unpremultiplied word against the key 0
        key = np.all(S == 0, axis=1, keepdims=True)
        C = np.where(key, D, S)
    else:
        C = f[ink]()
    C = C.copy()
    C[:, 3] = 255
    return C


def general(ink, d, s):
    sa, da = s[:, 3:4], d[:, 3:4]
    C = colour(ink, unpremultiply(s), unpremultiply(d))
    m = div255(sa * da)
    r = div255(d * (255 - sa) + s * (255 - da)) + div255(C * m)
    return np.where(sa == 0, d, np.where(da == 0, s, r))


def opaque_destination(ink, d, s):
    sa = s[:, 3:4]
    C = colour(ink, unpremultiply(s), d)
    r = div255(C * sa + d * (255 - sa))
    return np.where(sa == 0, d, r)


# --- inks 26-49 ----------------------------------------------------------------------------

def compositing(ink, d, s):
    sa, da = s[:, 3:4], d[:, 3:4]
    return {
        26: lambda: d * 0,
        27: lambda: s,
        28: lambda: d,
        30: lambda: d + div255(s * (255 - da)),
        31: lambda: div255(s * da),
        32: lambda: div255(d * sa),
        33: lambda: div255(s * (255 - da)),
        34: lambda: div255(d * (255 - sa)),
        35: lambda: div255(s * da + d * (255 - sa)),
        36: lambda: div255(d * sa + s * (255 - da)),
        37: lambda: div255(s * (255 - da) + d * (255 - sa)),
        38: lambda: np.minimum(s + d, 255),
        39: lambda: div255(s * (255 - da) + d * (255 - sa)) + div255(s * d),
        40: lambda: d + div255(s * (255 - d)),
    }[ink]()


# 2048 × √i to the nearest integer.
SQRT_TABLE = np.array([int(np.floor(2048 * np.sqrt(i) + 0.5)) for i in range(1024)], dtype=I)


def sqrt_word(x):
    q = np.where(x < 1024, SQRT_TABLE[np.clip(x, 0, 1023)] >> 11, 0)
    for n in range(10, 16):
        k = -(-(n - 9) // 2)
        hit = (x >> n) == 1
        q = np.where(hit, SQRT_TABLE[np.clip(x >> (2 * k), 0, 1023)] >> (11 - k), q)
    return np.where(x == 0, 0, q)


def blend_term(ink, sc, sa, dc, da):
    if ink == 41:
        return np.where(2 * dc < da, 2 * sc * dc, sa * da - 2 * (da - dc) * (sa - sc))
    if ink == 42:
        return np.minimum(sc * da, dc * sa)
    if ink == 43:
        return np.maximum(sc * da, dc * sa)
    if ink == 44:
        den = sa - sc
        return np.where(dc * sa + sc * da < sa * da, sa * (sa * dc) // np.where(den == 0, 1, den), sa * da)
    if ink == 45:
        return np.where(dc * sa + sc * da > sa * da,
                        sa * (dc * sa + sc * da - sa * da) // np.where(sc == 0, 1, sc), 0)
    if ink == 46:
        return np.where(2 * sc < sa, 2 * sc * dc, sa * da - 2 * (da - dc) * (sa - sc))
    if ink == 47:
        da1 = np.where(da == 0, 1, da)
        first = np.where(da == 0, 0, tdiv(dc * (sa * da + (sa - 2 * sc) * (da - dc)), da1))
        second = tdiv(dc * (sa * da * da - (3 * da - 8 * dc) * (2 * sc - sa) * (da - dc)), da1 * da1)
        third = sa * dc + (2 * sc - sa) * (sqrt_word(dc * da) - dc)
        return np.where(2 * sc < sa, first, np.where(8 * dc < da, second, third))
    if ink == 49:
        return dc * sa + sc * da - 2 * sc * dc
    raise ValueError(ink)


def separable(ink, d, s, opaque):
    sa = s[:, 3:4]
    da = np.full_like(sa, 255) if opaque else d[:, 3:4]
    sc, dc = s[:, :3], d[:, :3]
    if ink == 48:
        c = sc + dc - 2 * div255(np.minimum(sc * da, dc * sa))
    else:
        total = dc * (255 - sa) + sc * (255 - da) + blend_term(ink, sc, sa, dc, da)
        c = np.where(total < 0, 0, div255(np.maximum(total, 0)))
    a = np.zeros_like(sa) if opaque else sa + da - div255(sa * da)
    return np.concatenate([c, a], axis=1)


def source_over(d, s, o):
    sp = s if o == 255 else div255(s * o)
    r = sp + div255(d * (255 - sp[:, 3:4]))
    return np.where(np.all(s == 0, axis=1, keepdims=True), d, r)


def per_pixel(ink, d, s):
    """The result of an ink on a destination with its own alpha, before the opacity step."""
    if ink < 26:
        return general(ink, d, s)
    if ink < 41:
        return compositing(ink, d, s)
    return separable(ink, d, s, False)


OPAQUE_SHARED = {26: 26, 27: 27, 28: 28, 32: 32, 34: 34, 38: 38, 30: 28, 31: 27, 33: 26, 36: 32, 37: 34}


def opaque_table(ink, d, s):
    if ink < 26:
        return opaque_destination(ink, d, s)
    if ink in OPAQUE_SHARED:
        return compositing(OPAQUE_SHARED[ink], d, s)
    sa = s[:, 3:4]
    if ink == 35:
        return div255(255 * s + d * (255 - sa))
    if ink == 39:
        return div255(d * (255 - sa)) + div255(s * d)
    if ink == 40:
        return d + div255(s * (255 - d))
    return separable(ink, d, s, True)


def combiner(table, ink, d, s):
    """The ink's outputs at each opacity."""
    if ink in (3, 29):
        return [source_over(d, s, o) for o in OPACITIES]
    ink = {16: 2, 17: 1}.get(ink, ink)
    r = per_pixel(ink, d, s) if table == "alpha" else opaque_table(ink, d, s)
    return [d if o == 0 else r if o == 255 else div255(r * o + d * (255 - o)) for o in OPACITIES]


def transfer(index, d, s):
    if index in (3, 27):
        return s + div255(d * (255 - s[:, 3:4]))
    if index == 24:
        return d * 0
    return per_pixel(index if index < 16 else index + 2, d, s)


def blend_mode_index(m):
    if 28 <= m <= 51:
        return m - 28
    table = {52: 25, 53: 26, 0: 24, 3: 29, 4: 31, 5: 33, 6: 28, 7: 30, 8: 32, 9: 34, 10: 35, 12: 36, 13: 37,
             14: 38, 15: 39, 16: 40, 17: 41, 18: 42, 19: 43, 20: 45, 21: 44, 22: 46, 23: 47}
    return table.get(m, 27)


def bitmap_source_over(d, s, o):
    sa = s[:, 3:4]
    m = sa if o == 255 else div255(sa * o)
    S1 = s.copy()
    S1[:, 3] = 255
    r = div255(S1 * m + d * (255 - m))
    return d if o == 0 else np.where(sa == 0, d, r)


def bitmap_opaque_source(d, s, o):
    S1 = s.copy()
    S1[:, 3] = 255
    if o == 0:
        return d
    if o == 255:
        return S1
    return div255(S1 * o) + div255(d * (255 - o))


# --- masks and alpha planes on byte images -------------------------------------------------

def masks(source_words, destination_words):
    """The expected bytes of the program's masks section."""
    out = bytearray()
    src = source_words.astype(np.uint32).tobytes()
    dst = destination_words
    for width in (1, 7, 8, 9, 13, 31):
        height = 5
        stride = 4 * width + 3
        size = stride * height
        image = bytes(src[i % len(src)] for i in range(size)) if size > len(src) else src[:size]
        mask_stride = (width + 7) // 8 + 1

        def word(buf, offset):
            return int.from_bytes(buf[offset:offset + 4], "little")

        for threshold in (0, 254):
            mask = bytearray([0x5a]) * (mask_stride * height)
            for y in range(height):
                bits = [word(image, y * stride + 4 * x) >> 24 > threshold for x in range(width)]
                for b in range(0, width, 8):
                    v = 0
                    for j, on in enumerate(bits[b:b + 8]):
                        v |= on << (7 - j)
                    mask[y * mask_stride + b // 8] = v
            out += mask
        mask = bytes(int(dst[i % len(dst)]) & 255 for i in range(mask_stride * height))
        plane = bytes((int(dst[i % len(dst)]) >> 8) & 255 for i in range((width + 3) * height))
        words = (4 * width * height + 3 * height) // 4 + 1
        base = bytearray(image) + bytes(4 * words - size)
        for start in range(8):
            px = bytearray(base)
            for y in range(height):
                for x in range(width):
                    bit = start + x
                    on = mask[y * mask_stride + bit // 8] >> (7 - bit % 8) & 1
                    o = 4 * (y * width + x)  # the stride rounded down to a multiple of 4
                    p = word(px, o)
                    p = p | 0xff000000 if on else 0
                    px[o:o + 4] = p.to_bytes(4, "little")
            out += px
        px = bytearray(base)
        for y in range(height):
            for x in range(width):
                a = plane[y * (width + 3) + x]
                o = 4 * (y * width + x)
                p = word(px, o)
                if a == 0:
                    p = 0
                elif a == 255:
                    p |= 0xff000000
                else:
                    c = [int(div255(((p >> (8 * i)) & 255) * a)) for i in range(3)]
                    p = c[0] | c[1] << 8 | c[2] << 16 | a << 24
                px[o:o + 4] = p.to_bytes(4, "little")
        out += px
        alpha = bytearray([0xee]) * ((width + 3) * height)
        for y in range(height):
            for x in range(width):
                alpha[y * (width + 3) + x] = image[y * stride + 4 * x + 3]
        out += alpha
    return bytes(out)


# --- inputs --------------------------------------------------------------------------------

def inputs(random_count):
    b = np.arange(256, dtype=I)
    sb, db = np.repeat(b, 256), np.tile(b, 256)
    opaque_s = np.stack([sb, 255 - sb, sb ^ 0x55, np.full_like(sb, 255)], axis=1)
    opaque_d = np.stack([db, db, 255 - db, np.full_like(db, 255)], axis=1)
    pairs_s, pairs_d = [], []
    for sa in ALPHAS:
        for da in ALPHAS:
            sc = np.repeat(np.arange(sa + 1, dtype=I), da + 1)
            dc = np.tile(np.arange(da + 1, dtype=I), sa + 1)
            pad = (-len(sc)) % 3
            sc = np.concatenate([sc, np.zeros(pad, I)]).reshape(-1, 3)
            dc = np.concatenate([dc, np.zeros(pad, I)]).reshape(-1, 3)
            pairs_s.append(np.concatenate([sc, np.full((len(sc), 1), sa, I)], axis=1))
            pairs_d.append(np.concatenate([dc, np.full((len(dc), 1), da, I)], axis=1))
    rng = np.random.default_rng(47)

    def random_premultiplied(n):
        a = rng.integers(0, 256, n)
        # Runs of transparent and opaque alphas among random ones.
        a = np.where(rng.random(n) < 0.15, 0, np.where(rng.random(n) < 0.2, 255, a))
        c = (rng.integers(0, 1 << 30, (n, 3)) % (a[:, None] + 1))
        return np.concatenate([c, a[:, None]], axis=1).astype(I)

    s = np.concatenate([opaque_s] + pairs_s + [random_premultiplied(random_count)])
    d = np.concatenate([opaque_d] + pairs_d + [random_premultiplied(random_count)])
    pad = (-len(s)) % WIDTH
    s = np.concatenate([s, np.zeros((pad, 4), I)])
    d = np.concatenate([d, np.full((pad, 4), 255, I)])
    return s, d


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--outputs", required=True)
    ap.add_argument("--emulator", default="")
    ap.add_argument("--work", required=True)
    ap.add_argument("--table", required=True, choices=["alpha", "opaque", "transfer", "bitmap", "masks"])
    ap.add_argument("--random", type=int, default=100000)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    s, d = inputs(args.random)
    if args.table == "bitmap":
        # The straight-alpha composite takes any words: colours above their alpha included.
        rng = np.random.default_rng(48)
        s = np.concatenate([s, split(rng.integers(0, 1 << 32, len(s), dtype=np.uint64).astype(np.uint32))])
        d = np.concatenate([d, d])
    n = len(s)
    path = os.path.join(args.work, "pairs-%s.bin" % args.table)
    with open(path, "wb") as f:
        f.write(np.uint32(n).tobytes() + join(s).tobytes() + join(d).tobytes())
    command = ([args.emulator] if args.emulator else []) + [args.outputs, args.table, path]
    proc = subprocess.Popen(command, stdout=subprocess.PIPE)

    failures = 0

    def compare(label, expected):
        nonlocal failures
        want = expected.tobytes() if isinstance(expected, np.ndarray) else expected
        got = proc.stdout.read(len(want))
        if got == want:
            return True
        failures += 1
        if len(got) != len(want):
            print("%s: %d bytes instead of %d" % (label, len(got), len(want)))
            return False
        g = np.frombuffer(got, np.uint8)
        w = np.frombuffer(want, np.uint8)
        bad = np.nonzero(g != w)[0]
        print("%s: %d bytes differ" % (label, len(bad)))
        if isinstance(expected, np.ndarray) and expected.dtype == np.uint32:
            for i in sorted(set(bad // 4))[:5]:
                print("  pixel %d: s %08x d %08x got %08x want %08x"
                      % (i, join(s[i:i + 1])[0], join(d[i:i + 1])[0],
                         np.frombuffer(got[4 * i:4 * i + 4], np.uint32)[0], expected[i]))
        return False

    if args.table in ("alpha", "opaque"):
        for ink in range(50):
            for o, expected in zip(OPACITIES, combiner(args.table, ink, d, s)):
                compare("ink %d opacity %d" % (ink, o), join(expected))
    elif args.table == "transfer":
        for index in range(48):
            compare("entry %d" % index, join(transfer(index, d, s)))
        compare("blend-mode rule", np.array([blend_mode_index(m) for m in range(64)], np.uint32))
    elif args.table == "bitmap":
        for o in OPACITIES:
            compare("straight alpha opacity %d" % o, join(bitmap_source_over(d, s, o)))
            compare("opaque source opacity %d" % o, join(bitmap_opaque_source(d, s, o)))
    else:
        compare("masks", masks(join(s[:4096]), join(d[:4096])))
    rest = proc.stdout.read()
    code = proc.wait()
    if rest:
        print("%d bytes more than expected" % len(rest))
        failures += 1
    if code != 0:
        print("program exited with %d" % code)
        failures += 1
    os.remove(path)
    print("%s: %d pixels, %s" % (args.table, n, "all equal" if failures == 0 else "%d sections differ" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
