#!/usr/bin/python3
"""Graphic records of the 1300 and 1400 formats, written from the record's layout.

The old formats differ from the engine's own: a point list's arrow size is read as 3 at
1400 and below, a file below 1400 always carries the dash list after the points, and no
file below 2700 is antialiased. Writes C++ rows: the version, the bytes from the tag on
(then the end tag) and what the graphic must hold after the load.
"""
import struct
import sys

VISIBLE = 0x800
ANTIALIASED = 0x1000000
HAS_DASHES = 0x100000
HAS_LABEL = 0x2000000


def cstring(text):
    data = text.encode("latin-1")
    return struct.pack(">H", len(data) + 1 if data else 0) + (data + b"\0" if data else b"")


# The font table the test enters before reading: entry 0 a Unicode font, entry 1 the same
# font native. Name, style, size are all set, so a record carries no font-flags block.
FONT_NAME, FONT_STYLE, FONT_SIZE = "Arial", 0x55, 12
FONT_ATTRIBUTES = 0x8


def utf16_string(text):
    data = text.encode("utf-16-be")
    return struct.pack(">H", len(data) + 1) + data + b"\0"


def font_fields(version, font):
    """Font fields after the flags: an index into the table from 1301, before it the name,
    text height, size and style."""
    if font is None:
        return b""
    if version > 1300:
        return struct.pack(">HH", font, 0)
    return cstring(FONT_NAME) + struct.pack(">HHH", 0, FONT_SIZE, FONT_STYLE)


def object_record(flags, rect, version=2000, font=None):
    """Id, name, flags (no script), the font fields, no colours or patterns, the rectangle."""
    if font is not None:
        flags |= FONT_ATTRIBUTES
    out = struct.pack(">I", 7) + cstring("old") + struct.pack(">I", flags) + font_fields(version, font)
    out += struct.pack(">HHH", 0, 0, 0)
    out += struct.pack(">hhHH", *rect)
    return out


def points(pts):
    return struct.pack(">H", len(pts)) + b"".join(struct.pack(">hh", x, y) for x, y in pts)


def record(flags, rect, body, version=2000, font=None):
    return bytes([18]) + object_record(flags, rect, version, font) + body + bytes([0])


def row(name, version, data, style, arrow, pts, dashes, has_dashes, label, rewrites=False):
    """rewrites: the engine saving the graphic back at the version writes these bytes."""
    return '    {"%s", %d, "%s", %d, %d, %d, {%s}, {%s}, %s, "%s", %s},' % (
        name, version, "".join("\\x%02x" % b for b in data), len(data), style, arrow,
        ", ".join("{%d, %d}" % p for p in pts), ", ".join(str(d) for d in dashes),
        "true" if has_dashes else "false", "".join("\\x%02x" % b for b in label.encode("utf-8")),
        "true" if rewrites else "false")


def main(path):
    rows = []
    line = [(10, 10), (60, 40)]
    # A line of 1300: its arrow size field is read as 3, and the dash list always follows.
    body = struct.pack(">HH", 0, 2) + struct.pack(">H", 7) + points(line) + struct.pack(">H", 2) + bytes([5, 0])
    rows.append(row("line 1300", 1300, record(VISIBLE | 6 | ANTIALIASED, (8, 8, 56, 36), body), 6, 3, line, [5, 0],
                    True, ""))
    # A curve of 1300 with an empty dash list.
    curve = [(0, 0), (5, 9), (kb := -32768, kb), (20, 20)]
    body = struct.pack(">HH", 0, 1) + struct.pack(">H", 4) + points(curve) + struct.pack(">H", 0)
    rows.append(row("curve 1300", 1300, record(VISIBLE | 3, (0, 0, 22, 22), body), 3, 3, curve, [], False, ""))
    # A polygon of 1400: markers, the arrow size read as 3, dashes only by the flag; all
    # zero dashes are dropped with the flag.
    poly = [(0, 0), (30, 0), (0, 30), (0, 0)]
    body = struct.pack(">HH", 15, 2) + struct.pack(">H", 2) + points([(-1, -1), (1, 1)])
    body += struct.pack(">H", 9) + points(poly) + struct.pack(">H", 2) + bytes([0, 0])
    rows.append(row("polygon 1400", 1400, record(VISIBLE | 2 | HAS_DASHES, (0, 0, 32, 32), body), 2, 3, poly, [],
                    False, ""))
    # A line of 1400 carries no dash list without the flag.
    body = struct.pack(">HH", 0, 4) + struct.pack(">H", 12) + points(line)
    rows.append(row("line 1400", 1400, record(VISIBLE | 6, (8, 8, 56, 36), body), 6, 3, line, [], False, ""))
    # A line of 2000 keeps its arrow size.
    rows.append(row("line 2000", 2000, record(VISIBLE | 6, (8, 8, 56, 36), body), 6, 12, line, [], False, ""))
    # A labelled rectangle of 1300, its label native text.
    body = struct.pack(">HH", 0, 1) + cstring("Hi")
    rows.append(row("rectangle 1300", 1300, record(VISIBLE | HAS_LABEL | ANTIALIASED, (0, 0, 40, 20), body), 0, 3,
                    [], [], False, "Hi"))
    # Labels and the font's Unicode entry. A label beyond native text is UTF-16 exactly
    # when the graphic's font entry is a Unicode one; its bytes are as an older engine
    # writes them, so the engine reads them and writes them back the same.
    wide = "Gr\u00fc\u00dfe \u4e16\u754c"
    for version in (2000, 2400):
        body = struct.pack(">HH", 0, 1) + utf16_string(wide)
        rows.append(row("UTF-16 label %d" % version, version,
                        record(VISIBLE | HAS_LABEL, (0, 0, 40, 20), body, version, font=0), 0, 3, [], [], False,
                        wide, rewrites=True))
    # The same font's native entry: the label is native text.
    body = struct.pack(">HH", 0, 1) + cstring("Hi there")
    rows.append(row("native label 2000", 2000, record(VISIBLE | HAS_LABEL, (0, 0, 40, 20), body, 2000, font=1), 0,
                    3, [], [], False, "Hi there", rewrites=True))
    # Before 1301 the font is named in the record, with no Unicode entry: the label is native.
    body = struct.pack(">HH", 0, 1) + cstring("Old")
    rows.append(row("named font 1300", 1300, record(VISIBLE | HAS_LABEL, (0, 0, 40, 20), body, 1300, font=0), 0, 3,
                    [], [], False, "Old"))
    with open(path, "w") as out:
        out.write("// Made by graphic_old_records.py; do not edit.\n")
        out.write("const OldRecord kOldRecords[] = {\n%s\n};\n" % "\n".join(rows))


if __name__ == "__main__":
    main(sys.argv[1])
