#!/usr/bin/python3
"""A model of the native theme's scroll-bar geometry, written from the rules of the themed
bar rather than from its code, and the table of cases it answers (written as a C++ include).

A bar of thickness g (its width when vertical, else its height) and length f has square
arrows of side g at both ends and a track of l = f - 2g between them. A bar with 2g >= f is
two halves: the first the end arrow, the second the start arrow, and the hit test answers 2
for the first half, 3 for the second. Otherwise, disabled or with an empty range, the thumb
is empty at the track's end; else v = ceil(l * size / (end - start)) is the proportional
length, used when it is at least the theme's minimum u and proportional thumbs are on, the
offset then being (pos - start) * l / (end - start); else the thumb is u long at
(pos - start) * (l - u) / ((end - start) - size), the size taken negative for a reversed
range, and at 0 when that divisor is 0. Offsets round down. A thumb longer than the track is
empty at the track's end. The hit test looks at the end arrow (3), the track after (5), the
thumb (6), the track before (4) and the start arrow (2), in that order.

The progress fill is (value - start) / (end - start) of the content length, rounded down,
nothing for an empty range, kept inside [0, length].
"""
import math
import sys


def clamp16(v):
    return max(-32768, min(32767, v))


def extent(v):
    return max(0, min(65535, v))


def layout(case):
    x, y, w, h = case["rect"]
    vertical = case["vertical"]
    g, f = (w, h) if vertical else (h, w)

    def along(at, n):
        if vertical:
            return (x, clamp16(y + at), w, extent(n))
        return (clamp16(x + at), y, extent(n), h)

    if 2 * g >= f:
        half = f // 2
        empty = along(half, 0)
        return True, [along(half, f - half), along(0, half), empty, empty, empty]
    l = f - 2 * g
    start, pos, end, size = case["range"]
    span = end - start
    offset, length = l, 0
    if not case["disabled"] and span != 0:
        u = case["min"]
        v = math.ceil(float(l) * size / span)
        if v >= u and case["proportional"]:
            offset = math.floor((pos - start) * float(l) / span)
            length = v
        else:
            signed = -size if start >= end else size
            travel = span - signed
            offset = math.floor((pos - start) * float(l - u) / travel) if travel != 0 else 0
            length = u
        if l < length:
            offset, length = l, 0
    return False, [along(0, g), along(f - g, g), along(g, offset), along(g + offset, length),
                   along(g + offset + length, l - length - offset)]


def inside(r, px, py):
    x, y, w, h = r
    return x <= px < x + w and y <= py < y + h


def hit(too_short, rects, px, py):
    start, end, before, thumb, after = rects
    if inside(end, px, py):
        return 2 if too_short else 3
    if inside(after, px, py):
        return 5
    if inside(thumb, px, py):
        return 6
    if inside(before, px, py):
        return 4
    if inside(start, px, py):
        return 3 if too_short else 2
    return 0


def fill(rng, length):
    start, value, end = rng
    if length <= 0 or end == start:
        return 0
    return max(0, min(length, math.floor((value - start) * float(length) / (end - start))))


def cases():
    out = []

    def add(rect, vertical, rng, min_thumb=17, disabled=False, proportional=True):
        out.append(dict(rect=rect, vertical=vertical, range=rng, min=min_thumb, disabled=disabled,
                        proportional=proportional))

    # The Part's example: track 200, thumb 20 at 90.
    add((0, 0, 16, 232), True, (0, 45, 100, 10), min_thumb=17)
    add((0, 0, 16, 232), True, (0, 45, 100, 10), min_thumb=17, proportional=False)
    add((0, 0, 16, 232), True, (0, 45, 100, 10), min_thumb=21)
    # Too short: two halves (odd and even lengths, both orientations).
    add((3, 4, 16, 30), True, (0, 0, 100, 10))
    add((3, 4, 16, 31), True, (0, 0, 100, 10))
    add((3, 4, 40, 20), False, (0, 0, 100, 10))
    add((0, 0, 16, 32), True, (0, 0, 100, 10))
    # Disabled and empty ranges.
    add((10, 20, 16, 300), True, (0, 30, 100, 10), disabled=True)
    add((10, 20, 300, 16), False, (5, 5, 5, 0))
    # Horizontal, at both ends and in between, fixed and proportional.
    for pos in (0, 1, 37.5, 90):
        add((-5, 7, 300, 16), False, (0, pos, 100, 10), min_thumb=8)
        add((-5, 7, 300, 16), False, (0, pos, 100, 10), min_thumb=8, proportional=False)
    # A thumb that fills the range: the fixed offset's divisor is 0.
    add((0, 0, 16, 300), True, (0, 0, 100, 100), min_thumb=17, proportional=False)
    add((0, 0, 16, 300), True, (0, 0, 100, 100), min_thumb=400)
    # Reversed ranges.
    add((0, 0, 16, 300), True, (100, 60, 0, 10), min_thumb=17)
    add((0, 0, 300, 16), False, (100, 100, 0, 20), min_thumb=17)
    # A minimum longer than the track.
    add((0, 0, 16, 50), True, (0, 10, 100, 10), min_thumb=30)
    # A tiny thumb rounds up; a proportional one below the minimum takes the minimum.
    add((0, 0, 16, 232), True, (0, 50, 1000, 1), min_thumb=0)
    add((0, 0, 16, 232), True, (0, 50, 1000, 1), min_thumb=10)
    # Out-of-range positions go where the arithmetic puts them (the bar keeps them in range).
    add((0, 0, 16, 232), True, (0, -10, 100, 10), min_thumb=5)
    return out


def main():
    lines = ["// Generated by theme_geometry_model.py: the themed bar's layout and hit test.",
             "struct ThemeLayoutCase {",
             "    QKRectangle rect;",
             "    bool vertical, disabled, proportional;",
             "    double range[4];",
             "    int32_t min_thumb;",
             "    bool too_short;",
             "    QKRectangle parts[5]; // start arrow, end arrow, track before, thumb, track after",
             "};",
             "struct ThemeHitCase {",
             "    uint32_t layout;",
             "    int16_t x, y;",
             "    uint32_t part;",
             "};",
             "struct ThemeFillCase {",
             "    double range[3];",
             "    int32_t length, fill;",
             "};",
             "const ThemeLayoutCase kThemeLayoutCases[] = {"]
    hits = []
    all_cases = cases()
    for index, c in enumerate(all_cases):
        too_short, rects = layout(c)
        x, y, w, h = c["rect"]
        parts = ", ".join("{%d, %d, %d, %d}" % r for r in rects)
        lines.append("    {{%d, %d, %d, %d}, %s, %s, %s, {%r, %r, %r, %r}, %d, %s, {%s}}," % (
            x, y, w, h, str(c["vertical"]).lower(), str(c["disabled"]).lower(),
            str(c["proportional"]).lower(), *[float(v) for v in c["range"]], c["min"],
            str(too_short).lower(), parts))
        # Points along the bar's middle line, every few pixels, and just outside both ends.
        f = h if c["vertical"] else w
        for t in list(range(-1, f + 1, 3)) + [f - 1, f]:
            px, py = (x + w // 2, y + t) if c["vertical"] else (x + t, y + h // 2)
            hits.append((index, px, py, hit(too_short, rects, px, py)))
        hits.append((index, x - 1, y, 0))
    lines.append("};")
    lines.append("const ThemeHitCase kThemeHitCases[] = {")
    for index, px, py, part in hits:
        lines.append("    {%d, %d, %d, %d}," % (index, px, py, part))
    lines.append("};")
    lines.append("const ThemeFillCase kThemeFillCases[] = {")
    for rng, length in [((50, 100, 150), 200), ((0, 0, 100), 80), ((0, 100, 100), 80), ((0, 33, 100), 80),
                        ((0, 150, 100), 80), ((0, -5, 100), 80), ((7, 7, 7), 80), ((100, 25, 0), 40),
                        ((0, 50, 100), 0)]:
        lines.append("    {{%r, %r, %r}, %d, %d}," % (*[float(v) for v in rng], length, fill(rng, length)))
    lines.append("};")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
