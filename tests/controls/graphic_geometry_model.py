#!/usr/bin/python3
"""The graphic's integer geometry, written from its rules, for a seeded table of cases.

Writes C++ rows: regular vertices, the rectangle of a point list (line size, caps, joins,
miter limit, arrows, markers) with its inner rectangle, resizes from the snapshot, and
hit probes. The test checks the engine against every row.
"""
import math
import random
import sys

import numpy

BREAK = -32768
BUTT, ROUND, SQUARE = 1, 2, 3
JOIN_ROUND, JOIN_MITER, JOIN_BEVEL = 0, 1, 2
POLYGON, CURVE, LINE, REGULAR = 2, 3, 6, 5


def sat16(v):
    return max(-32768, min(32767, v))


def to_rect(x, y, w, h):
    return (sat16(x), sat16(y), max(0, min(65535, w)), max(0, min(65535, h)))


def regular(x, y, w, h, sides, angle):
    rx, ry = w // 2 - 1, h // 2 - 1
    cx, cy = x + w // 2, y + h // 2
    rotation = angle * 2 * math.pi / 360
    step = 2 * math.pi / sides
    out = []
    for i in range(sides):
        t = i * step + rotation
        out.append((sat16(cx + math.trunc(math.cos(t) * rx)), sat16(cy + math.trunc(math.sin(t) * ry))))
    out.append(out[0])
    return out


def arrow_length(arrow, line):
    return min(((arrow + 8) * line >> 3) + arrow + 2, 65535)


def allowance(c):
    t = c["line"]
    if c["style"] in (POLYGON, CURVE) and c["join"] == JOIN_MITER and c["miter"] > 1:
        t = int(math.ceil(numpy.float32(c["line"]) * numpy.float32(c["miter"])))
    if c["style"] in (POLYGON, CURVE, LINE) and c["cap"] == SQUARE:
        t = max(t, int(math.ceil(t * 1.414213562)))
    return t


def bounds(points):
    real = [p for p in points if p[0] != BREAK]
    if not real:
        return None
    return min(p[0] for p in real), min(p[1] for p in real), max(p[0] for p in real), max(p[1] for p in real)


def outer(c, r):
    x, y, w, h = r
    style = c["style"]
    if c["line"] != 0:
        arrows = (c["start"] or c["end"]) and style in (POLYGON, CURVE, LINE, REGULAR)
        n = arrow_length(c["arrow"], c["line"]) if arrows else allowance(c) // 2 + 1
        x, y, w, h = x - n, y - n, w + 2 * n, h + 2 * n
    if style == POLYGON:
        mb = bounds(c["markers"]) if c["markers"] else None
        if c["markers"] and mb is not None:
            mnx, mny, mxx, mxy = mb
            if mnx < 0:
                x, w = x + mnx, w - mnx
            if mny < 0:
                y, h = y + mny, h - mny
            if mxx > 0:
                w += mxx
            if mxy > 0:
                h += mxy
            n = c["marker_line"] // 2 + 1
            x, y, w, h = x - n, y - n, w + 2 * n, h + 2 * n
        elif not c["markers"]:
            if w < 8:
                x, w = x - int((8 - w) / 2), 8
            if h < 8:
                y, h = y - int((8 - h) / 2), 8
    return to_rect(x, y, w, h)


def inner(c, r):
    x, y, w, h = r
    if c["line"] == 0:
        return r
    style = c["style"]
    arrows = (c["start"] or c["end"]) and style in (POLYGON, CURVE, LINE, REGULAR)
    n = arrow_length(c["arrow"], c["line"]) if arrows else allowance(c) // 2 + 1
    x, y, w, h = x + n, y + n, w - 2 * n, h - 2 * n
    if style == POLYGON and c["markers"]:
        mb = bounds(c["markers"])
        if mb is not None:
            mnx, mny, mxx, mxy = mb
            if mnx < 0:
                x, w = x - mnx, w + mnx
            if mny < 0:
                y, h = y - mny, h + mny
            if mxx > 0:
                w -= mxx
            if mxy > 0:
                h -= mxy
            n = c["marker_line"] // 2 + 1
            x, y, w, h = x + n, y + n, w - 2 * n, h - 2 * n
    if w <= 0:
        w = 1
    if h <= 0:
        h = 1
    return to_rect(x, y, w, h)


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def resize(c, points, new_rect):
    """Points after one setRect to new_rect from the rectangle recomputed from them."""
    b = bounds(points)
    rect = outer(c, (b[0], b[1], b[2] - b[0], b[3] - b[1]))
    s = list(inner(c, rect))
    snap = [p if p[0] == BREAK else (p[0] - s[0], p[1] - s[1]) for p in points]
    if len(points) == 2:
        if snap[0][0] == snap[1][0]:
            snap[1] = (snap[1][0] + 1, snap[1][1])
            s[2] += 1
        if snap[0][1] == snap[1][1]:
            snap[1] = (snap[1][0], snap[1][1] + 1)
            s[3] += 1
    i = inner(c, new_rect)
    out = []
    for p, q in zip(points, snap):
        if q[0] == BREAK:
            out.append(p)
            continue
        nx = sat16(tdiv(q[0] * i[2], s[2]) + i[0]) if s[2] != 0 else p[0]
        ny = sat16(tdiv(q[1] * i[3], s[3]) + i[1]) if s[3] != 0 else p[1]
        out.append((nx, ny))
    return rect, out


def main(path):
    rnd = random.Random(20261229)
    rows = []
    for _ in range(60):
        w, h = rnd.randint(2, 400), rnd.randint(2, 400)
        x, y = rnd.randint(-200, 200), rnd.randint(-200, 200)
        sides, angle = rnd.randint(3, 40), rnd.randint(0, 359)
        pts = regular(x, y, w, h, sides, angle)
        rows.append("    {%d, %d, %d, %d, %d, %d, {%s}}," % (
            x, y, w, h, sides, angle, ", ".join("{%d, %d}" % p for p in pts)))
    outers = []
    resizes = []
    for _ in range(120):
        c = {
            "style": rnd.choice([POLYGON, CURVE, LINE]),
            "line": rnd.choice([0, 1, 2, 3, 5, 8, 13, 40]),
            "cap": rnd.choice([BUTT, ROUND, SQUARE]),
            "join": rnd.choice([JOIN_ROUND, JOIN_MITER, JOIN_BEVEL]),
            "miter": rnd.choice([1.0, 1.25, 2.5, 4.0, 10.0]),
            "start": rnd.random() < 0.3,
            "end": rnd.random() < 0.3,
            "arrow": rnd.choice([0, 3, 7, 20]),
            "markers": [],
            "marker_line": rnd.choice([0, 1, 4]),
        }
        if c["style"] == POLYGON and rnd.random() < 0.4:
            c["markers"] = [(rnd.randint(-6, 6), rnd.randint(-6, 6)) for _ in range(rnd.randint(1, 4))]
        n = rnd.randint(2, 6)
        points = []
        for k in range(n):
            if k > 0 and k < n - 1 and rnd.random() < 0.15:
                points.append((BREAK, BREAK))
            points.append((rnd.randint(-300, 300), rnd.randint(-300, 300)))
        if rnd.random() < 0.2:
            points = [(points[0][0], rnd.randint(-300, 300)), (points[0][0], rnd.randint(-300, 300))]
        b = bounds(points)
        r = outer(c, (b[0], b[1], b[2] - b[0], b[3] - b[1]))
        ir = inner(c, r)
        fields = "%d, %d, %d, %d, %s, %d, %d, %d, %d" % (
            c["style"], c["line"], c["cap"], c["join"], repr(c["miter"]), int(c["start"]), int(c["end"]),
            c["arrow"], c["marker_line"])
        marks = ", ".join("{%d, %d}" % p for p in c["markers"])
        plist = ", ".join("{%d, %d}" % p for p in points)
        outers.append("    {%s, {%s}, {%s}, {%d, %d, %d, %d}, {%d, %d, %d, %d}}," % ((fields, marks, plist) + r + ir))
        if not c["markers"] and c["line"] < 20:
            nr = (rnd.randint(-100, 100), rnd.randint(-100, 100), rnd.randint(20, 600), rnd.randint(20, 600))
            _, moved = resize(c, points, nr)
            resizes.append("    {%s, {%s}, {%d, %d, %d, %d}, {%s}}," % (
                fields, plist, nr[0], nr[1], nr[2], nr[3], ", ".join("{%d, %d}" % p for p in moved)))
    with open(path, "w") as out:
        out.write("// Made by graphic_geometry_model.py; do not edit.\n")
        out.write("const RegularRow kRegularRows[] = {\n%s\n};\n" % "\n".join(rows))
        out.write("const OuterRow kOuterRows[] = {\n%s\n};\n" % "\n".join(outers))
        out.write("const ResizeRow kResizeRows[] = {\n%s\n};\n" % "\n".join(resizes))


if __name__ == "__main__":
    main(sys.argv[1])
