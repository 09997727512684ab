#!/usr/bin/env python3
"""Writes the scaling and palette tests' numpy model (a C++ include), made at build time from
the rules of the resampling methods and of the palettes: nearest, bilinear and cubic-spline
scales of random pixels over a table of sizes, nearest-neighbour column runs of sides beyond
32,767, the web palette, nearest entries, mappings with and without error diffusion,
median-cut palettes and alpha dithering.

usage: scale_palette_model.py OUTPUT
"""

import sys

import numpy as np

rng = np.random.default_rng(20261229)


def random_pixels(count):
    return [int(v) for v in rng.integers(0, 2**32, count, dtype=np.uint64)]


# ---------------------------------------------------------------------------------------
# Scaling. Pixels are lists of rows of 32-bit words.

def nearest(src, sw, sh, dw, dh):
    xs = sw * 65536 // dw
    ys = sh * 65536 // dh
    return [[src[(j * ys) >> 16][(i * xs) >> 16] for i in range(dw)] for j in range(dh)]


def bilinear(src, sw, sh, dw, dh):
    a = np.array(src, dtype=np.int64)
    out = np.zeros((dh, dw), dtype=np.int64)
    for j in range(dh):
        o = j * 256 * sh // dh
        y0, fy = o >> 8, o & 255
        y1 = min(y0 + 1, sh - 1)
        for i in range(dw):
            u = i * 256 * sw // dw
            x0, fx = u >> 8, u & 255
            x1 = min(x0 + 1, sw - 1)
            p = fx * fy + 128
            e = ((p + (p >> 8)) >> 8) % 256
            weights = [(255 - fx - fy + e) % 256, (fx - e) % 256, (fy - e) % 256, e]
            pixels = [a[y0, x0], a[y0, x1], a[y1, x0], a[y1, x1]]
            word = 0
            for shift in (0, 8, 16, 24):
                s = sum(w * ((int(q) >> shift) & 255) for w, q in zip(weights, pixels))
                word |= ((s + 128 + ((s + 128) >> 8)) >> 8) << shift
            out[j, i] = word
    return [[int(v) for v in row] for row in out]


TOLERANCE = 1e-8


def spline_line(v, m):
    """One channel: n values in 0..1 to m bytes."""
    n = len(v)
    if n == m:
        return [int(x * 255.0 + 0.5) for x in v]
    if n == 1:
        return [int(v[0] * 255.0 + 0.5)] * m
    if m == 1:
        total = 0.0
        for x in v:
            total += x
        return [int(total / float(n) * 255.0 + 0.5)]
    if n == 2:
        return [int((v[0] + float(k) * (v[1] - v[0]) / float(m - 1)) * 255.0 + 0.5) for k in range(m)]
    # Natural spline slopes: elimination from the last row upwards, then forwards.
    pivot = [0.0] * n
    r = [0.0] * n
    pivot[n - 1] = 2.0
    r[n - 1] = 3.0 * (v[n - 1] - v[n - 2])
    for k in range(n - 2, 0, -1):
        pivot[k] = 4.0 - 1.0 / pivot[k + 1]
        r[k] = 3.0 * (v[k + 1] - v[k - 1]) - r[k + 1] / pivot[k + 1]
    pivot[0] = 2.0 - 1.0 / pivot[1]
    r[0] = 3.0 * (v[1] - v[0]) - r[1] / pivot[1]
    slope = [0.0] * n
    slope[0] = r[0] / pivot[0]
    for k in range(n - 1):
        slope[k + 1] = (r[k + 1] - slope[k]) / pivot[k + 1]

    def coefficients(k):
        v0, v1 = v[k], v[k + 1]
        return (v0, slope[k], 3.0 * (v1 - v0) - 2.0 * slope[k] - slope[k + 1],
                2.0 * (v0 - v1) + slope[k] + slope[k + 1])

    def at(k, t):
        a, b, c, d = coefficients(k)
        return a + b * t + c * t * t + d * t * t * t

    def integral(k, x):
        a, b, c, d = coefficients(k)
        return a * x + b * x * x / 2.0 + c * x * x * x / 3.0 + d * x * x * x * x / 4.0

    def clamp(x):
        return min(max(x, 0.0), 1.0)

    out = []
    if n < m:
        step = float(n - 1) / float(m)
        for j in range(m):
            position = float(j) * step
            k = int(position)
            t = position - float(k)
            if t >= 1.0 - TOLERANCE:
                k, t = k + 1, 0.0
            if k > n - 2:
                k, t = n - 2, 1.0
            out.append(int(clamp(at(k, t)) * 255.0 + 0.5))
        return out
    span = float(n - 1) / float(m)
    k, used, last = 0, 0.0, n - 2
    for j in range(m):
        left, total = span, 0.0
        if used > TOLERANCE:
            total += integral(k, 1.0) - integral(k, used)
            left -= 1.0 - used
            k = min(k + 1, last)
        used = 0.0
        while left >= 1.0 - TOLERANCE:
            total += integral(k, 1.0)
            left -= 1.0
            k = min(k + 1, last)
        if left > 0.0:
            total += integral(k, left)
            used = left
        out.append(int(clamp(total / span) * 255.0 + 0.5))
    return out


def spline(src, sw, sh, dw, dh):
    a = np.array(src, dtype=np.uint64).reshape(sh, sw)
    result = np.zeros((dh, dw), dtype=np.uint64)
    for shift in (16, 8, 0, 24):
        channel = ((a >> np.uint64(shift)) & np.uint64(255)).astype(np.int64)
        work = np.array([spline_line([float(b) / 255.0 for b in row], dw) for row in channel], dtype=np.int64)
        columns = [spline_line([float(b) / 255.0 for b in work[:, x]], dh) for x in range(dw)]
        final = np.array(columns, dtype=np.uint64).T
        result |= final << np.uint64(shift)
    return [[int(v) for v in row] for row in result]


METHODS = {0: nearest, 3: nearest, 1: bilinear, 2: spline}

# (sw, sh, dw, dh): 1 x 1, single rows and columns, enlarging, reducing, equal, odd ratios.
SIZES = [
    (1, 1, 1, 1), (1, 1, 3, 2), (5, 1, 9, 1), (9, 1, 4, 1), (1, 5, 1, 3), (1, 3, 1, 8),
    (2, 2, 4, 4), (2, 1, 4, 1), (4, 3, 7, 5), (9, 7, 4, 3), (6, 4, 6, 4), (7, 5, 3, 8),
    (13, 11, 5, 17), (3, 3, 2, 2), (5, 4, 1, 1), (3, 7, 10, 2), (16, 9, 25, 14), (31, 3, 7, 3),
    (61, 37, 97, 53), (97, 53, 29, 31), (300, 2, 520, 3), (600, 3, 259, 2),
]


def scale_cases():
    cases = []
    for sw, sh, dw, dh in SIZES:
        src = random_pixels(sw * sh)
        rows = [src[y * sw:(y + 1) * sw] for y in range(sh)]
        for method in (0, 1, 2, 3) if (sw, sh) == (4, 3) else (0, 1, 2):
            out = METHODS[method](rows, sw, sh, dw, dh)
            cases.append((sw, sh, dw, dh, method, src, [p for row in out for p in row]))
    return cases


# Sides beyond 32,767 (and a step past 32 bits): the columns sampled, as runs {column, count}.
WIDE = [(3, 40000), (5, 65543), (40000, 7), (70000, 3), (65537, 5), (32768, 9)]


def runs(sw, dw):
    xs = sw * 65536 // dw
    out = []
    for i in range(dw):
        c = (i * xs) >> 16
        if out and out[-1][0] == c:
            out[-1][1] += 1
        else:
            out.append([c, 1])
    return out


# ---------------------------------------------------------------------------------------
# Palettes: entries as (red, green, blue) bytes.

def web_palette():
    levels = [255, 204, 153, 102, 51, 0]
    return [(r, g, b) for r in levels for g in levels for b in levels]


def nearest_entry(rgb, palette):
    d = [sum((int(a) - int(b)) ** 2 for a, b in zip(rgb, entry)) for entry in palette]
    return int(np.argmin(d))  # the first of the smallest


def share(e, w):
    q = e * w + 8
    return q // 16 if q >= 0 else -((-q) // 16)  # truncating toward zero


def diffuse(width, height, visit):
    """Serpentine Floyd-Steinberg over rows: visit(x, y, value_plus_error) -> error list or None."""
    current = np.zeros((width, 3), dtype=np.int64)
    below = np.zeros((width, 3), dtype=np.int64)
    for y in range(height):
        xs = range(width) if y % 2 == 0 else range(width - 1, -1, -1)
        step = 1 if y % 2 == 0 else -1
        for x in xs:
            errors = visit(x, y, current[x])
            if errors is None:
                continue
            for c, e in enumerate(errors):
                ahead, behind = x + step, x - step
                if 0 <= ahead < width:
                    current[ahead][c] += share(e, 7)
                if y + 1 < height:
                    if 0 <= behind < width:
                        below[behind][c] += share(e, 3)
                    below[x][c] += share(e, 5)
                    if 0 <= ahead < width:
                        below[ahead][c] += share(e, 1)
        current, below = below, np.zeros((width, 3), dtype=np.int64)


def map_to_palette(pixels, width, height, palette, dither, transparency):
    indexes = [0] * (width * height)
    transparent = [None]

    def visit(x, y, error):
        p = pixels[y * width + x]
        if transparency and (p >> 24) == 0:
            if transparent[0] is None:
                transparent[0] = len(palette)
            indexes[y * width + x] = transparent[0]
            return None
        rgb = [(p >> 16) & 255, (p >> 8) & 255, p & 255]
        if not dither:
            indexes[y * width + x] = nearest_entry(rgb, palette)
            return None
        rgb = [min(max(v + int(e), 0), 255) for v, e in zip(rgb, error)]
        i = nearest_entry(rgb, palette)
        indexes[y * width + x] = i
        return [v - c for v, c in zip(rgb, palette[i])]

    diffuse(width, height, visit)
    return indexes


def dither_alpha(pixels, width, height):
    out = list(pixels)

    def visit(x, y, error):
        p = out[y * width + x]
        e = (p >> 24) + int(error[0])
        alpha = 255 if e > 127 else 0
        out[y * width + x] = (p & 0xFFFFFF) | alpha << 24
        return [e - alpha]

    diffuse(width, height, visit)
    return out


def median_cut(pixels, k):
    colors = {}
    for p in pixels:
        if p >> 24:
            rgb = ((p >> 16) & 255, (p >> 8) & 255, p & 255)
            colors[rgb] = colors.get(rgb, 0) + 1
    # Sorted as words with red in the lowest byte.
    distinct = sorted(colors.items(), key=lambda item: item[0][0] | item[0][1] << 8 | item[0][2] << 16)
    if len(distinct) <= k:
        return [c for c, _ in distinct] + [(0, 0, 0)] * (k - len(distinct))

    def measure(entries):
        lo = [min(c[i] for c, _ in entries) for i in range(3)]
        hi = [max(c[i] for c, _ in entries) for i in range(3)]
        extents = [h - l for l, h in zip(lo, hi)]
        widest = extents.index(max(extents))
        return {"entries": entries, "count": sum(n for _, n in entries), "lo": lo, "hi": hi,
                "widest": widest, "volume": int(np.prod([e + 1 for e in extents]))}

    def higher(a, b):
        m = max(a["count"], b["count"])
        return (a["count"] * 255 // m) * a["volume"] // 256 > (b["count"] * 255 // m) * b["volume"] // 256

    queue, final = [], []

    def place(box):
        if box["volume"] == 1:
            final.append(box)
            return
        at = 0
        while at < len(queue) and higher(queue[at], box):
            at += 1
        queue.insert(at, box)

    place(measure(distinct))
    total = 1
    while queue and total < k:
        box = queue.pop(0)
        c = box["widest"]
        ordered = sorted(box["entries"], key=lambda e: e[0][c])
        rank, seen = (box["count"] - 1) // 2, 0
        for color, n in ordered:
            if seen + n > rank:
                v = color[c]
                break
            seen += n
        lo, hi = box["lo"][c], box["hi"][c]
        threshold = (v + lo) // 2 if hi - v < v - lo else (v + hi) // 2
        place(measure([e for e in box["entries"] if e[0][c] <= threshold]))
        place(measure([e for e in box["entries"] if e[0][c] > threshold]))
        total += 1
    final.extend(queue)
    palette = []
    for box in reversed(final):
        n = box["count"]
        palette.append(tuple((sum(cnt * col[i] for col, cnt in box["entries"]) + n // 2) // n for i in range(3)))
    return palette + [(0, 0, 0)] * (k - len(palette))


def random_palette(count):
    return [tuple(int(v) for v in rng.integers(0, 256, 3)) for _ in range(count)]


def image_of(colors, count, alpha_zero_share=0.0):
    """count pixels drawn from the colours, some fully transparent."""
    out = []
    for _ in range(count):
        r, g, b = colors[int(rng.integers(0, len(colors)))]
        a = 0 if rng.random() < alpha_zero_share else int(rng.integers(1, 256))
        out.append(a << 24 | r << 16 | g << 8 | b)
    return out


# ---------------------------------------------------------------------------------------
# Output.

def words(values):
    return ", ".join("0x%08xu" % v for v in values)


def rgb_words(entries):
    return words([r << 16 | g << 8 | b for r, g, b in entries])


def main():
    out = open(sys.argv[1], "w")
    w = out.write
    w("// Generated by scale_palette_model.py.\n")
    cases = scale_cases()
    for n, (sw, sh, dw, dh, method, src, expected) in enumerate(cases):
        w("static const uint32_t kScaleSource%d[] = {%s};\n" % (n, words(src)))
        w("static const uint32_t kScaleExpected%d[] = {%s};\n" % (n, words(expected)))
    w("struct ModelScale {\n    uint32_t sw, sh, dw, dh, method;\n    const uint32_t *source;\n"
      "    const uint32_t *expected;\n};\n")
    w("static const ModelScale kModelScales[] = {\n")
    for n, (sw, sh, dw, dh, method, _, _) in enumerate(cases):
        w("    {%d, %d, %d, %d, %d, kScaleSource%d, kScaleExpected%d},\n" % (sw, sh, dw, dh, method, n, n))
    w("};\n")

    for n, (sw, dw) in enumerate(WIDE):
        r = runs(sw, dw)
        w("static const uint32_t kWideRuns%d[] = {%s};\n" % (n, ", ".join("%du, %du" % (c, k) for c, k in r)))
    w("struct ModelWide {\n    uint32_t sw, dw, run_count;\n    const uint32_t *runs;\n};\n")
    w("static const ModelWide kModelWides[] = {\n")
    for n, (sw, dw) in enumerate(WIDE):
        w("    {%d, %d, %d, kWideRuns%d},\n" % (sw, dw, len(runs(sw, dw)), n))
    w("};\n")

    w("static const uint32_t kModelWeb[] = {%s};\n" % rgb_words(web_palette()))

    # Nearest entries: random colours, and palettes with repeated entries (the first wins).
    palette = random_palette(40)
    palette[17] = palette[5]
    probes = random_pixels(300) + [0xFF000000 | r << 16 | g << 8 | b for r, g, b in palette[:8]]
    w("static const uint32_t kNearestPalette[] = {%s};\n" % rgb_words(palette))
    w("static const uint32_t kNearestProbes[] = {%s};\n" % words(probes))
    w("static const uint32_t kNearestExpected[] = {%s};\n" % ", ".join(
        "%du" % nearest_entry([(p >> 16) & 255, (p >> 8) & 255, p & 255], palette) for p in probes))

    # Mappings: a random image against the web palette and against 7 random entries, with and
    # without dithering and transparency.
    mappings = []
    for width, height, pal, alpha_zero in ((11, 7, web_palette(), 0.15), (9, 6, random_palette(7), 0.2),
                                           (1, 5, random_palette(3), 0.0), (6, 1, random_palette(4), 0.3)):
        pixels = random_pixels(width * height)
        pixels = [p & 0x00FFFFFF if rng.random() < alpha_zero else p | 0x01000000 for p in pixels]
        for dither in (False, True):
            for transparency in (False, True):
                mappings.append((width, height, pal, pixels, dither, transparency,
                                 map_to_palette(pixels, width, height, pal, dither, transparency)))
    for n, (width, height, pal, pixels, dither, transparency, indexes) in enumerate(mappings):
        w("static const uint32_t kMapPalette%d[] = {%s};\n" % (n, rgb_words(pal)))
        w("static const uint32_t kMapPixels%d[] = {%s};\n" % (n, words(pixels)))
        w("static const uint8_t kMapIndexes%d[] = {%s};\n" % (n, ", ".join("%d" % i for i in indexes)))
    w("struct ModelMapping {\n    uint32_t width, height, count;\n    const uint32_t *palette, *pixels;\n"
      "    bool dither, transparency;\n    const uint8_t *indexes;\n};\n")
    w("static const ModelMapping kModelMappings[] = {\n")
    for n, (width, height, pal, _, dither, transparency, _) in enumerate(mappings):
        w("    {%d, %d, %d, kMapPalette%d, kMapPixels%d, %s, %s, kMapIndexes%d},\n" % (
            width, height, len(pal), n, n, "true" if dither else "false", "true" if transparency else "false", n))
    w("};\n")

    # Median cut: images of a few to many colours (some transparent pixels), several k.
    cuts = []
    for width, height, ncolors, k in ((8, 8, 3, 16), (10, 10, 30, 4), (16, 12, 60, 16), (12, 12, 120, 2),
                                      (20, 10, 200, 255), (9, 9, 80, 5), (7, 5, 35, 35), (7, 5, 35, 34)):
        colors = random_palette(ncolors)
        if ncolors > 40:
            # Clusters, so that the boxes differ in count and volume.
            colors = [tuple(min(255, c + int(rng.integers(0, 9))) for c in colors[i % 6]) for i in range(ncolors)]
        pixels = image_of(colors, width * height, 0.1)
        cuts.append((width, height, k, pixels, median_cut(pixels, k)))
    for n, (width, height, k, pixels, pal) in enumerate(cuts):
        w("static const uint32_t kCutPixels%d[] = {%s};\n" % (n, words(pixels)))
        w("static const uint32_t kCutPalette%d[] = {%s};\n" % (n, rgb_words(pal)))
    w("struct ModelCut {\n    uint32_t width, height, k;\n    const uint32_t *pixels, *palette;\n};\n")
    w("static const ModelCut kModelCuts[] = {\n")
    for n, (width, height, k, _, _) in enumerate(cuts):
        w("    {%d, %d, %d, kCutPixels%d, kCutPalette%d},\n" % (width, height, k, n, n))
    w("};\n")

    # Alpha dithering.
    alphas = []
    for width, height in ((13, 9), (1, 6), (7, 1)):
        pixels = random_pixels(width * height)
        alphas.append((width, height, pixels, dither_alpha(pixels, width, height)))
    for n, (width, height, pixels, expected) in enumerate(alphas):
        w("static const uint32_t kAlphaPixels%d[] = {%s};\n" % (n, words(pixels)))
        w("static const uint32_t kAlphaExpected%d[] = {%s};\n" % (n, words(expected)))
    w("struct ModelAlpha {\n    uint32_t width, height;\n    const uint32_t *pixels, *expected;\n};\n")
    w("static const ModelAlpha kModelAlphas[] = {\n")
    for n, (width, height, _, _) in enumerate(alphas):
        w("    {%d, %d, kAlphaPixels%d, kAlphaExpected%d},\n" % (width, height, n, n))
    w("};\n")
    out.close()


main()
