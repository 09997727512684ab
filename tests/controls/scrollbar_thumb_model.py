#!/usr/bin/python3
"""A model of the scrollbar's own thumb geometry, written from the rules of the bar rather
than from its code, and the table of cases it answers (written as a C++ include).

The thumb for a value v lies in the bar rectangle (the control's, or its bar part with
showValue), inset by the border width when the border shows and the look is Motif, or the
bar is no scale, or it is vertical (by 1 under the Macintosh look). Scales have thumbs of
their own sizes placed by (v - start) / (end - start) along the free length; scrollbars a
proportional thumb (track = length - 2a + 1 after the arrow of size a, at least 8 long,
moved back by the share it grew) or a fixed one 17 long.
"""
import math
import sys

MOTIF, MAC, WIN95 = 2, 4, 5


def trunc(x):
    return int(math.trunc(x))


def thumb(case):
    look, scale, horizontal, proportional = case["look"], case["scale"], case["horizontal"], case["proportional"]
    x, y, w, h = case["rect"]
    start, end, size, v = case["start"], case["end"], case["size"], case["value"]
    border = case["border"]
    g = end - start
    bx, by, bw, bh = x, y, w, h
    if border and (look == MOTIF or not scale or not horizontal):
        e = 1 if look == MAC else case["width"]
        bx, by, bw, bh = bx + e, by + e, bw - 2 * e, bh - 2 * e
    if horizontal:
        p, q, length, across = bx, by, bw, bh
    else:
        p, q, length, across = by, bx, bh, bw

    def make(at, along, q_at, thick):
        along = max(0, along)
        thick = max(0, thick)
        return (at, q_at, along, thick) if horizontal else (q_at, at, thick, along)

    long_enough = 3 * h < w if horizontal else 3 * w < h
    if not scale and not (size != 0 and long_enough):
        return make(p, 0, q, across)
    fraction = (v - start) / g if g != 0 else 0.0
    if scale:
        tw, th = 30, across
        if horizontal and look != MOTIF:
            if look == MAC:
                p, length = p + 7, length - 11
                tw, th = 15, 16
            else:
                tw = 11 if across >= 26 else trunc(11 * across / 26)
                th = min(across, 26) - 6
        return make(p + trunc((length - tw) * fraction), tw, q, th)
    a = across
    track = p + a
    if proportional:
        span = length - 2 * a + 1
        if g == 0 or size == abs(g):
            return make(track, span - 1, q, across)
        at = track + trunc(span * fraction)
        t = math.floor(span * size / abs(g) + 0.5)
        minimum = a if look == MAC else 8
        if t < minimum:
            at -= trunc((abs(v - start) + size) * (minimum - t) / abs(g))
            at = max(at, track)
            t = minimum
        return make(at, t, q, across)
    divisor = g + size if g < 0 else g - size
    at = track if divisor == 0 else track + trunc((length - 2 * a - 17) * (v - start) / divisor)
    return make(at, 17, q, across)


def cases():
    out = []
    rects = [((0, 0, 200, 20), True), ((5, 7, 16, 300), False), ((0, 0, 60, 20), True), ((3, 3, 20, 50), False),
             ((0, 0, 120, 30), True), ((0, 0, 300, 16), True)]
    ranges = [(0, 65535, 8192), (0, 100, 20), (100, 0, 10), (0, 100, 100), (5, 5, 0), (0, 1000, 1)]
    for look in (MOTIF, MAC, WIN95):
        for scale in (False, True):
            for proportional in (True, False):
                for border in (False, True):
                    for rect, horizontal in rects:
                        for start, end, size in ranges:
                            lo, hi = min(start, end), max(start, end)
                            for v in (lo, (lo + hi) / 3, hi - size if start < end else hi):
                                case = dict(look=look, scale=scale, horizontal=horizontal, proportional=proportional,
                                            border=border, width=2, rect=rect, start=start, end=end, size=size,
                                            value=v)
                                case["thumb"] = thumb(case)
                                out.append(case)
    return out


def main():
    lines = ["// Written by scrollbar_thumb_model.py: the own thumb rectangles of the model.",
             "struct ThumbModelCase {",
             "    uint16_t look; bool scale, horizontal, proportional, border;",
             "    int16_t x, y; uint16_t width, height;",
             "    double start, end, size, value;",
             "    int32_t tx, ty, tw, th;",
             "};",
             "const ThumbModelCase kThumbModelCases[] = {"]
    for c in cases():
        x, y, w, h = c["rect"]
        tx, ty, tw, th = c["thumb"]
        lines.append("    {%d, %s, %s, %s, %s, %d, %d, %d, %d, %r, %r, %r, %r, %d, %d, %d, %d}," % (
            c["look"], str(c["scale"]).lower(), str(c["horizontal"]).lower(), str(c["proportional"]).lower(),
            str(c["border"]).lower(), x, y, w, h, float(c["start"]), float(c["end"]), float(c["size"]),
            float(c["value"]), tx, ty, tw, th))
    lines.append("};")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
