#!/usr/bin/env python3
"""Writes field records (tag 10) as a stack file holds them, sound and damaged, laid out
with struct from the record formats (big-endian):

    python3 tests/text/field/field_records.py

Each case goes to tests/data/field_records/<name>.rec, listed in manifest.txt with what a
reader must make of it, and to fuzz/corpus/field_record/gen-<name> as a seed. A file's first
byte chooses the version (bits 0-2: 1300, 2000, 5500, 6000, 7000); the field record follows
(its tag included), then the byte 0x2A, which a reader of a sound record leaves unread.

Manifest columns (tab-separated): name, ok or fail, the rectangle "x,y,w,h", the tab stops
"a,b", the text direction, the alignment count, the scrollbar count, the flags word in hex,
and the card records "id=text|text;id=text".
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "text", "model"))
from card_data_records import VERSIONS, block, field_record, paragraph, string_value  # noqa: E402

DATA = os.path.join(ROOT, "tests", "data", "field_records")
SEEDS = os.path.join(ROOT, "fuzz", "corpus", "field_record")

# Object and field flags.
VISIBLE, TRAVERSAL = 0x800, 0x2000
VGRID, DONT_WRAP, SHARED, LIST = 0x1, 0x10000, 0x100000, 0x200000
HSCROLL, VSCROLL, TABS = 0x400000, 0x800000, 0x4000000
TRAILER = b"\x2A"


def tag_header(tag, length):
    return struct.pack(">I", (length << 8) | tag)


def object_record(version, ident, name, flags, rect, blocks=None):
    """The object record with no font, script, colours or patterns; blocks (7000 only) are
    the tagged blocks of the extended data."""
    out = struct.pack(">I", ident) + string_value(name, version) + struct.pack(">I", flags)
    out += struct.pack(">HH", 0, 0)
    opt = 0x10 if blocks is not None else 0
    out += struct.pack(">H", opt) + struct.pack(">hhHH", *rect)
    if blocks is not None:
        out += struct.pack(">I", len(blocks)) + blocks
    if version >= 2700:
        out += b"\x00"  # the check byte, ignored by readers
    return out


def field_block(direction=None, alignments=None, length=None):
    bits, body = 0, b""
    if direction is not None:
        bits |= 1
        body += struct.pack(">B", direction)
    if alignments is not None:
        bits |= 2
        count = alignments[0] if isinstance(alignments, tuple) else len(alignments)
        codes = alignments[1] if isinstance(alignments, tuple) else alignments
        body += struct.pack(">H", count) + bytes(codes)
    return tag_header(bits, len(body) if length is None else length) + body


def scrollbar(version, ident, rect):
    return b"\x0F" + object_record(version, ident, "", VISIBLE, rect)


def field(version, flags=VISIBLE | TRAVERSAL, rect=(10, 10, 100, 50), margins=(8, 8, 8, 8, 0), tabs=None,
          blocks=None, records=(), bars=(), tail=b"", name="f"):
    out = b"\x0A" + object_record(version, 1001, name, flags | (TABS if tabs is not None else 0), rect, blocks)
    out += struct.pack(">hhhhh", *margins)
    if tabs is not None:
        count = tabs[0] if isinstance(tabs, tuple) else len(tabs)
        stops = tabs[1] if isinstance(tabs, tuple) else tabs
        out += struct.pack(">H", count) + b"".join(struct.pack(">H", t) for t in stops)
    return out + b"".join(records) + b"".join(bars) + tail


def text_record(card, texts, version):
    return field_record(card, [paragraph(t, version, blocks=[block(0, len(t) * 2 if version >= 7000 else len(t),
                                                                        flags=0)]) for t in texts])


def case(name, version, data, status, rect="", tabs="", direction=-1, alignments=0, bars=0, flags=0, cards=()):
    cards_text = ";".join("%d=%s" % (c, "|".join(t)) for c, t in cards)
    return (name, bytes([VERSIONS[version]]) + data + TRAILER, status,
            [rect, tabs, str(direction), str(alignments), str(bars), "%x" % flags, cards_text])


def cases():
    out = []
    # Sound records.
    flags = VISIBLE | TRAVERSAL | VSCROLL
    out.append(case("per-card-7000", 7000,
                    field(7000, flags=flags, tabs=[20, 30], blocks=field_block(1, [1, 2, 3]),
                          records=[text_record(4, ["a", "b"], 7000), text_record(5, ["c"], 7000)],
                          bars=[scrollbar(7000, 1002, (91, 10, 20, 50))]),
                    "ok", "10,10,100,50", "20,30", 1, 3, 1, flags, [(4, ["a", "b"]), (5, ["c"])]))
    out.append(case("per-card-5500", 5500,
                    field(5500, tabs=[40], records=[text_record(4, ["one"], 5500), text_record(6, ["", "two"], 5500)]),
                    "ok", "10,10,100,50", "40", -1, 0, 0, VISIBLE | TRAVERSAL, [(4, ["one"]), (6, ["", "two"])]))
    out.append(case("list-2000", 2000, field(2000, flags=VISIBLE | LIST, records=[text_record(4, ["x"], 2000)]),
                    "ok", "12,12,96,46", "", -1, 0, 0, VISIBLE | LIST | TRAVERSAL, [(4, ["x"])]))
    out.append(case("vgrid-7000", 7000, field(7000, flags=VISIBLE | VGRID),
                    "ok", "10,10,100,50", "", -1, 0, 0, VISIBLE | VGRID | DONT_WRAP))
    out.append(case("shared-both-bars-7000", 7000,
                    field(7000, flags=VISIBLE | SHARED | VSCROLL | HSCROLL, records=[text_record(0, ["s"], 7000)],
                          bars=[scrollbar(7000, 1002, (91, 10, 20, 50)), scrollbar(7000, 1003, (10, 41, 100, 16))]),
                    "ok", "10,10,100,50", "", -1, 0, 2, VISIBLE | SHARED | VSCROLL | HSCROLL, [(0, ["s"])]))
    out.append(case("empty-alignment-list", 7000, field(7000, tabs=[10], blocks=field_block(None, [])),
                    "ok", "10,10,100,50", "10", -1, 0, 0, VISIBLE | TRAVERSAL))
    # A block longer than its bits: the reader skips to its end.
    out.append(case("block-with-more", 7000, field(7000, blocks=field_block(0, None, length=3) + b"\x00\xEE"),
                    "ok", "10,10,100,50", "", 0, 0, 0, VISIBLE | TRAVERSAL))
    # Damaged records: each fails with status 2.
    out.append(case("margins-cut", 7000, b"\x0A" + object_record(7000, 1001, "f", VISIBLE, (0, 0, 9, 9)) + b"\x00\x08",
                    "fail"))
    out.append(case("tab-count-past-record", 7000, field(7000, tabs=(0xFFFF, [10])), "fail"))
    out.append(case("block-shorter-than-bits", 7000, field(7000, blocks=field_block(1, [1, 2], length=1)), "fail"))
    out.append(case("alignments-past-block", 7000, field(7000, blocks=field_block(None, (200, [1])) + b"\x00" * 4),
                    "fail"))
    out.append(case("card-record-damaged", 7000,
                    field(7000, records=[field_record(4, [paragraph("", 7000, raw=b"\x3F\xFFab")])]), "fail"))
    out.append(case("scrollbar-cut", 7000, field(7000, flags=VISIBLE | VSCROLL, bars=[b"\x0F\x00\x00\x03"]),
                    "fail"))
    return out


def main():
    os.makedirs(DATA, exist_ok=True)
    os.makedirs(SEEDS, exist_ok=True)
    lines = []
    for name, data, status, columns in cases():
        with open(os.path.join(DATA, name + ".rec"), "wb") as f:
            f.write(data)
        with open(os.path.join(SEEDS, "gen-" + name), "wb") as f:
            f.write(data)
        lines.append("\t".join([name, status] + columns))
    with open(os.path.join(DATA, "manifest.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
