#!/usr/bin/env python3
"""Writes a field's and a button's card-data records as a stack file holds them, sound,
damaged and foreign, laid out with struct from the record formats (big-endian):

    python3 tests/text/model/card_data_records.py

Each case goes to tests/data/text_records/<name>.rec, listed in manifest.txt with what a
reader must make of it (name, ok or fail, records, paragraphs, their texts joined by "|"), and to fuzz/corpus/text_records/gen-<name> as a seed. A file's
first byte chooses the version (bits 0-2: 1300, 2000, 5500, 6000, 7000), whether native
text comes from Mac Roman (bit 3) and whether the owner is a button (bit 4); the records
follow.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
DATA = os.path.join(ROOT, "tests", "data", "text_records")
SEEDS = os.path.join(ROOT, "fuzz", "corpus", "text_records")

VERSIONS = {1300: 0, 2000: 1, 5500: 2, 6000: 3, 7000: 4}
MAC, BUTTON = 0x8, 0x10

# Block flags.
FONT_INDEX, FORE, META, SHIFT, BACK, FORE_NAME = 0x8, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000
LINK, FONT_NAME, FONT_SIZE, FONT_STYLE, UNICODE = 0x200000, 0x1000000, 0x2000000, 0x4000000, 0x20000000


def compact(n):
    if n < 0x4000:
        return struct.pack(">H", n)
    return struct.pack(">HH", (n & 0x7FFF) | 0x8000, n >> 15)


def string_value(text, version):
    if version >= 7000:
        data = text.encode("utf-8")
        return compact(len(data)) + data
    data = text.encode("cp1252")
    return struct.pack(">H", len(data) + 1) + data + b"\0"


def attributes(flags=0, packed=None, indent=None, space_above=None, tabs=None, extended=None,
               metadata=None, version=7000, tail=b"", length=None):
    body = struct.pack(">H", flags)
    if packed is not None:
        body += struct.pack(">H", packed)
    if indent is not None:
        body += struct.pack(">h", indent)
    if space_above is not None:
        body += struct.pack(">h", space_above)
    if tabs is not None:
        count = tabs[0] if isinstance(tabs, tuple) else len(tabs)
        stops = tabs[1] if isinstance(tabs, tuple) else tabs
        body += struct.pack(">H", count) + b"".join(struct.pack(">H", t) for t in stops)
    if extended is not None:
        body += struct.pack(">H", extended)
        if metadata is not None:
            body += string_value(metadata, version)
    body += tail
    return compact(len(body) if length is None else length) + body


def block(index, length, flags=UNICODE | FONT_INDEX | 0x7000000, font=0, fore=None, back=None, shift=None,
          link=None, meta=None, version=7000, extended=False, tail=b"", declared=None, font_name=None):
    body = struct.pack(">I", flags)
    if flags & FONT_INDEX:
        if version <= 1300:
            name = font_name.encode("cp1252")
            body += struct.pack(">H", len(name) + 1) + name + b"\0" + struct.pack(">HH", 12, 0x55)
        else:
            body += struct.pack(">H", font)
    if flags & FORE:
        body += struct.pack(">HHH", *fore)
        if flags & FORE_NAME:
            body += struct.pack(">H", 4) + b"red\0"
    if flags & BACK:
        body += struct.pack(">HHH", *back)
        if version < 2000:
            body += struct.pack(">H", 0)
    if flags & SHIFT:
        body += struct.pack(">h", shift)
    if flags & LINK:
        body += string_value(link, version)
    if extended and flags & META:
        body += string_value(meta, version)
    body += tail
    if extended:
        size = len(body) if declared is None else declared
        return bytes([27]) + compact(size) + body + struct.pack(">HH", index, length)
    return bytes([13]) + body + struct.pack(">HH", index, length)


def paragraph(text, version=7000, attrs=None, blocks=(), utf16=False, raw=None):
    out = bytes([26 if attrs is not None else 12])
    if raw is not None:
        out += raw
    elif version >= 7000:
        out += string_value(text, version)
    else:
        data = text.encode("utf-16-be") if utf16 else text.encode("cp1252") if isinstance(text, str) else text
        out += struct.pack(">H", len(data) + 1) + data + b"\0"
    if attrs is not None:
        out += attrs
    return out + b"".join(blocks)


def field_record(card, paragraphs=(), plain=None):
    if plain is not None:
        data = plain.encode("cp1252")
        return bytes([11]) + struct.pack(">I", card | 0x80000000) + bytes([len(data) + 1]) + data + b"\0"
    return bytes([11]) + struct.pack(">I", card) + b"".join(paragraphs)


def button_record(card, hilite):
    return bytes([9]) + struct.pack(">IB", card, hilite)


def case(name, version, records, status, texts=(), count=None, flags=0):
    """One file: the reader's status (ok or fail), the record count and the paragraph texts.
    The records end at the owner's next tag (a scrollbar's, 15), as in a stack file."""
    return name, bytes([VERSIONS[version] | flags]) + b"".join(records) + b"\x0F", status, \
        len(records) if count is None else count, list(texts)


def cases():
    out = []
    # Sound records of every kind.
    styled = paragraph("hello world", 7000,
                       attrs=attributes(0x20, space_above=4, extended=2, metadata="para"),
                       blocks=[block(0, 10), block(10, 12, flags=UNICODE | FONT_INDEX | 0x7000000 | FORE | META,
                                                     fore=(0xFFFF, 0, 0), meta="m", extended=True, tail=b"\xEE\xEE")])
    out.append(case("styled-7000", 7000, [field_record(4, [styled, paragraph("second", 7000, blocks=[block(0, 12)])])],
                    "ok", ["hello world", "second"]))
    out.append(case("utf16-6000", 6000, [field_record(4, [paragraph("\u05e9\u05dc\u05d5\u05dd ab", 6000, utf16=True,
                                                                    blocks=[block(0, 8), block(8, 6)])])],
                    "ok", ["\u05e9\u05dc\u05d5\u05dd ab"]))
    out.append(case("mac-roman-2000", 2000, [field_record(4, [paragraph(b"caf\x8e", 2000,
                                                                        blocks=[block(0, 4, flags=0)])])],
                    "ok", ["caf\u00e9"], flags=MAC))
    out.append(case("font-name-1300", 1300, [field_record(4, [paragraph("abc", 1300,
                                                                        blocks=[block(0, 3, flags=FONT_INDEX,
                                                                                      version=1300,
                                                                                      font_name="Mono")])])],
                    "ok", ["abc"]))
    out.append(case("colour-names-1300", 1300, [field_record(4, [paragraph("ab", 1300, blocks=[
        block(0, 2, flags=FORE | FORE_NAME | BACK, fore=(1, 2, 3), back=(4, 5, 6), version=1300)])])],
                    "ok", ["ab"]))
    out.append(case("attributes-5500", 5500, [field_record(9, [paragraph("x", 5500,
                                                                         attrs=attributes(0x1, packed=2, version=5500),
                                                                         blocks=[block(0, 1, flags=LINK, link="go",
                                                                                       version=5500)])])],
                    "ok", ["x"]))
    out.append(case("buttons", 7000, [button_record(4, 1), button_record(5, 0)], "ok", flags=BUTTON))
    out.append(case("plain-text", 2000, [field_record(4, plain="a\n\nb")], "ok", ["a", "b"]))
    out.append(case("empty-record", 7000, [field_record(4), field_record(5, [paragraph("", 7000)])], "ok", [""]))
    # Foreign records: what the file says is made to fit the text.
    out.append(case("block-past-text", 7000, [field_record(4, [paragraph("hello", 7000,
                                                                         blocks=[block(0, 4), block(20, 8)])])],
                    "ok", ["hello"]))
    out.append(case("block-gap", 7000, [field_record(4, [paragraph("hello", 7000,
                                                                   blocks=[block(0, 2), block(6, 4)])])],
                    "ok", ["hello"]))
    out.append(case("no-blocks", 7000, [field_record(4, [paragraph("plain", 7000)])], "ok", ["plain"]))
    out.append(case("attributes-tail", 7000, [field_record(4, [paragraph("t", 7000, attrs=attributes(
        0x20, space_above=1, tail=b"\x00"), blocks=[block(0, 2)])])], "ok", ["t"]))
    # Damaged records: each fails with status 2.
    out.append(case("text-past-file", 7000, [field_record(4, [paragraph("", 7000, raw=b"\x3F\xFFab")])], "fail"))
    out.append(case("block-length-past-file", 7000, [field_record(4, [paragraph("ab", 7000, blocks=[
        block(0, 4, flags=META, meta="m", extended=True, declared=0x3FFF)])])], "fail"))
    out.append(case("attributes-short", 7000, [field_record(4, [paragraph("ab", 7000, attrs=attributes(
        0x80, tabs=[10, 20], length=2), blocks=[block(0, 4)])])], "fail"))
    out.append(case("tab-count-huge", 7000, [field_record(4, [paragraph("ab", 7000, attrs=attributes(
        0x80, tabs=(0xFFFF, [10])), blocks=[block(0, 4)])])], "fail"))
    out.append(case("id-cut", 7000, [b"\x0B\x00\x00"], "fail"))
    out.append(case("legacy-text-cut", 2000, [field_record(4, [b"\x0C\x40\x00abc"])], "fail"))
    return out


def main():
    os.makedirs(DATA, exist_ok=True)
    os.makedirs(SEEDS, exist_ok=True)
    lines = []
    for name, data, status, count, texts in cases():
        with open(os.path.join(DATA, name + ".rec"), "wb") as f:
            f.write(data)
        with open(os.path.join(SEEDS, "gen-" + name), "wb") as f:
            f.write(data)
        lines.append("\t".join([name, status, str(count), str(len(texts)), "|".join(texts)]))
    with open(os.path.join(DATA, "manifest.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
