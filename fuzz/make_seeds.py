#!/usr/bin/env python3
"""Writes the generated seeds of fuzz/corpus/ (files named gen-*; the others were made by
hand or by other tools and are kept as they are).

    python3 fuzz/make_seeds.py

Archives come from Python's zipfile and a few hand-laid records around it, gzip members
from zlib with every header field, patches in the reader's own layout. Each seed covers a
path the short seeds did not: record kinds, flags, methods, damaged fields.
"""
import io
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "gen-" + name), "wb") as f:
        f.write(data)


# --- payload_archive ----------------------------------------------------------------------

def zip_of(entries, comment=b"", **options):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", **options) as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
            info.compress_type = method
            z.writestr(info, data)
        z.comment = comment
    return out.getvalue()


TEXT = b"set the installFolder to specialFolderPath(\"programs\")\n" * 6
STORED, DEFLATED = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED


def end_record(data):
    return data.rindex(b"PK\x05\x06")


def patch(data, offset, fmt, *values):
    data = bytearray(data)
    struct.pack_into(fmt, data, offset, *values)
    return bytes(data)


def archive_seeds():
    many = zip_of([("dir/", b"", STORED), ("dir/a.txt", TEXT, DEFLATED), ("dir/B.TXT", b"b", STORED),
                   ("empty", b"", DEFLATED), ("dir/a.TXT", b"second of the same name", STORED),
                   ("caf\u00e9.txt", b"utf-8 name", DEFLATED)], comment=b"archive comment")
    write("payload_archive", "mixed.zip", many)

    # A writer that cannot seek: sizes and CRC follow the data in descriptors (PK\7\8).
    stream = io.BytesIO()

    class Unseekable(io.RawIOBase):
        def writable(self):
            return True

        def write(self, b):
            return stream.write(b)

    with zipfile.ZipFile(Unseekable(), "w", compression=DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("described.txt", date_time=(2020, 1, 2, 3, 4, 6)), TEXT)
        with z.open(zipfile.ZipInfo("streamed.bin", date_time=(2020, 1, 2, 3, 4, 6)), "w") as f:
            f.write(bytes(range(256)) * 2)
    write("payload_archive", "descriptors.zip", stream.getvalue())

    # Zip64 extra fields on a small entry, and the Zip64 end records.
    z64 = io.BytesIO()
    with zipfile.ZipFile(z64, "w", compression=DEFLATED, allowZip64=True) as z:
        with z.open(zipfile.ZipInfo("large.txt", date_time=(2020, 1, 2, 3, 4, 6)), "w", force_zip64=True) as f:
            f.write(TEXT)
    write("payload_archive", "zip64-extra.zip", z64.getvalue())

    one = zip_of([("a.txt", TEXT, DEFLATED)])
    e = end_record(one)
    write("payload_archive", "zip64-markers.zip", patch(one, e + 8, "<HHII", 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF))
    # Zip64 end record and locator laid in front of the classic end record.
    directory_size, directory_offset = struct.unpack_from("<II", one, e + 12)
    z64_end = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 1, 1, directory_size, directory_offset)
    locator = struct.pack("<IIQI", 0x07064B50, 0, e, 1)
    write("payload_archive", "zip64-records.zip", one[:e] + z64_end + locator + one[e:])

    # Methods other than stored and deflated, and the encryption flag.
    bz = zip_of([("b.txt", TEXT, zipfile.ZIP_BZIP2)])
    write("payload_archive", "bzip2.zip", bz)
    lz = zip_of([("l.txt", TEXT, zipfile.ZIP_LZMA)])
    write("payload_archive", "lzma.zip", lz)
    enc = zip_of([("e.txt", b"secret", STORED)])
    central = enc.index(b"PK\x01\x02")
    write("payload_archive", "encrypted-flag.zip", patch(patch(enc, 6, "<H", 1), central + 8, "<H", 1))

    # Damaged records: the CRC, the sizes, the local offset, the local signature.
    stored = zip_of([("s.txt", TEXT, STORED), ("t.txt", TEXT, DEFLATED)])
    central = stored.index(b"PK\x01\x02")
    write("payload_archive", "bad-crc.zip", patch(stored, central + 16, "<I", 0x12345678))
    write("payload_archive", "bad-size.zip", patch(stored, central + 24, "<I", len(TEXT) + 1))
    write("payload_archive", "bad-compressed-size.zip", patch(stored, central + 20, "<I", 0x7FFFFFFF))
    write("payload_archive", "bad-local-offset.zip", patch(stored, central + 42, "<I", 3))
    write("payload_archive", "bad-local-signature.zip", b"PK\x03\x05" + stored[4:])
    second = stored.index(b"PK\x01\x02", central + 4)
    write("payload_archive", "bad-directory-signature.zip", stored[:second] + b"PK\x01\x03" + stored[second + 4:])
    e = end_record(stored)
    write("payload_archive", "count-too-high.zip", patch(stored, e + 8, "<HH", 3, 3))
    write("payload_archive", "disk-count-differs.zip", patch(stored, e + 8, "<HH", 1, 2))
    # A deflated entry whose stream is cut short, and one with bytes after the stream's end.
    deflated = zip_of([("d.txt", TEXT * 4, DEFLATED)])
    local_data = 30 + len("d.txt")
    cut = bytearray(deflated)
    cut[local_data + 10:local_data + 14] = b"\xff\xff\xff\xff"
    write("payload_archive", "damaged-stream.zip", bytes(cut))
    # An archive inside leading bytes (as in the installer's section) and an end-record
    # comment that itself holds an end signature.
    write("payload_archive", "prefixed.zip", b"MZ" + b"\0" * 62 + zip_of([("p.txt", TEXT, DEFLATED)]))
    write("payload_archive", "comment-signature.zip",
          zip_of([("c.txt", b"c", STORED)], comment=b"PK\x05\x06 inside the comment"))


# --- filters: first byte odd = gzip member, even = text for base64 and URL decoding --------

def gzip_member(data, flags=0, extra=b"", name=b"", comment=b"", level=6, mtime=0, header_crc=False):
    header = struct.pack("<BBBBIBB", 0x1F, 0x8B, 8, flags, mtime, 0, 3)
    if flags & 4:
        header += struct.pack("<H", len(extra)) + extra
    if flags & 8:
        header += name + b"\0"
    if flags & 16:
        header += comment + b"\0"
    if flags & 2:
        header += struct.pack("<H", zlib.crc32(header) & 0xFFFF if header_crc else 0)
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    body = c.compress(data) + c.flush()
    return header + body + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)


def filter_seeds():
    text = b"the quick brown fox jumps over the lazy dog 0123456789\n" * 8
    write("filters", "gzip-all-fields", b"\x01" + gzip_member(text, 4 | 8 | 16 | 2, b"AB\x02\x00hi", b"name.txt",
                                                               b"a comment", header_crc=True))
    write("filters", "gzip-stored", b"\x01" + gzip_member(text, level=0))
    write("filters", "gzip-fixed", b"\x01" + gzip_member(b"abcabcabc", level=1))
    write("filters", "gzip-dynamic", b"\x01" + gzip_member(bytes(range(256)) + text, level=9))
    write("filters", "gzip-two-members", b"\x01" + gzip_member(b"first member\n") + gzip_member(b"second\n", 8, name=b"x"))
    write("filters", "gzip-bad-crc", b"\x01" + gzip_member(text)[:-8] + b"\0\0\0\0" + struct.pack("<I", len(text)))
    write("filters", "gzip-bad-size", b"\x01" + gzip_member(text)[:-4] + b"\xff\xff\xff\x7f")
    write("filters", "gzip-truncated", b"\x01" + gzip_member(text)[:-12])
    write("filters", "gzip-trailing", b"\x01" + gzip_member(text) + b"garbage after")
    write("filters", "gzip-reserved-flag", b"\x01" + gzip_member(text)[:3] + b"\x20" + gzip_member(text)[4:])
    write("filters", "base64-lines", b"\x00" + b"VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZy4g\r\n"
                                               b"MDEyMzQ1Njc4OQ==\n")
    write("filters", "base64-odd", b"\x00" + b"YW J=j\tZA=*+/-_==")
    write("filters", "url-utf8", b"\x00" + b"caf%C3%A9+na%c3%afve%2B%25%E2%82%AC%F0%9F%98%80%ff%4")
    write("filters", "url-plain", b"\x00" + b"a+b%20c%3D%26d=e&f%0D%0Ag%")


# --- binary_patch: mode byte, 16-bit length L, L old bytes, then a patch (mode even) or the
# new file (mode odd) --------------------------------------------------------------------

def patch_bytes(control, diff=b"", extra=b"", new_length=None, lengths=None):
    c, d, e = lengths if lengths else (4 * len(control), len(diff), len(extra))
    if new_length is None:
        new_length = sum(x + y for x, y, _ in zip(control[0::3], control[1::3], control[2::3]))
    words = struct.pack(">iiii", c, d, e, new_length) + b"".join(struct.pack(">i", w) for w in control)
    return words + diff + extra


def patch_seeds():
    old = b"The old file, version one.\n" * 4

    def seed(mode, old_bytes, rest):
        return bytes([mode]) + struct.pack("<H", len(old_bytes)) + old_bytes + rest

    # Copy with additions, then extra bytes, then a seek back and a second copy.
    diff = bytes((b"The new file" [i % 12] - old[i]) % 256 for i in range(12))
    write("binary_patch", "three-triples.bin",
          seed(0, old, patch_bytes([12, 5, 0, 4, 0, -8, 6, 3, 20], diff + b"\0" * 10, b"EXTRAabc")))
    write("binary_patch", "seek-before-start.bin", seed(0, old, patch_bytes([4, 0, -100, 4, 0, 0], b"\0" * 8)))
    write("binary_patch", "seek-past-end.bin", seed(0, old, patch_bytes([2, 0, 1000, 4, 0, 0], b"\1" * 6)))
    write("binary_patch", "negative-lengths.bin", seed(0, old, patch_bytes([-1, 2, 0], b"", b"ab")))
    write("binary_patch", "lying-header.bin",
          seed(0, old, patch_bytes([4, 0, 0], b"abcd", lengths=(12, 100, 0), new_length=4)))
    write("binary_patch", "control-not-triples.bin", seed(0, old, patch_bytes([4, 0], b"abcd", lengths=(8, 4, 0), new_length=4)))
    write("binary_patch", "new-length-short.bin", seed(0, old, patch_bytes([8, 0, 0], b"\0" * 8, new_length=4)))
    write("binary_patch", "new-length-long.bin", seed(0, old, patch_bytes([8, 0, 0], b"\0" * 8, new_length=1 << 20)))
    write("binary_patch", "extra-only.bin", seed(0, b"", patch_bytes([0, 6, 0], b"", b"fresh\n")))
    write("binary_patch", "empty-old-diff.bin", seed(0, b"", patch_bytes([5, 0, 0], b"hello")))
    write("binary_patch", "header-only.bin", seed(0, old, struct.pack(">iiii", 0, 0, 0, 0)))
    write("binary_patch", "roundtrip-grow.bin", seed(3, b"short old", b"a much longer new file, longer than the old"))
    write("binary_patch", "roundtrip-shrink.bin", seed(7, old, b"tiny"))
    write("binary_patch", "roundtrip-binary.bin", seed(41, bytes(range(200)), bytes(range(255, 0, -1))))


# --- script_tokenizer: UTF-16LE script text ---------------------------------------------

SCRIPTS = {
    "statements.txt": (
        "on openCard pEvent\r\n"
        "  global gCount; local tList = \"a,b\"\r\n"
        "  repeat with i = 1 to 10 step 2\r\n"
        "    add i * 2.5e+3 to gCount -- count\r\n"
        "    if i mod 3 is 0 and not (i div 2 > 1) then next repeat\r\n"
        "  end repeat\r\n"
        "  repeat for each line tLine in field \"list\" of card 1 of stack \"Main\"\r\n"
        "    put char 1 to -1 of word 2 of item 3 of tLine after tOut\r\n"
        "  end repeat\r\n"
        "  switch pEvent\r\n  case \"a\"\r\n    break\r\n  default\r\n    pass openCard\r\n  end switch\r\n"
        "  try\r\n    throw \"oops\"\r\n  catch tError\r\n    answer error tError with \"OK\" titled \"T\"\r\n"
        "  finally\r\n    exit to top\r\n  end try\r\n"
        "end openCard\r"),
    "properties.txt": (
        "command doIt\n"
        "  set the textFont of button \"b\" to \"Arial\"\n"
        "  set the loc of the mouseControl to the screenLoc\n"
        "  put the long date into tDate; put the short time into tTime\n"
        "  sort lines of tList descending numeric by item 2 of each\n"
        "  open file tPath for binary read\n"
        "  read from file tPath until EOF\n"
        "  accept datagram connections on port 8080 with message \"got\"\n"
        "  visual effect dissolve very fast to black\n"
        "  go to next card of this stack in a new window\n"
        "  ask password clear \"Who?\"\n"
        "  put quote & empty & cr & tab & space & comma & lf & crlf & return into t\n"
        "  put true or false into b; put pi + infinity into n\n"
        "  put $PATH & $# into tEnv\n"
        "end doIt\n"),
    "operators.txt": (
        "put a<=b and c>=d or e<>f into g\n"
        "put a \u2264 b, c \u2265 d, e \u2260 f\n"
        "put x^2 && y & z into w[\"key\"][1]\n"
        "put -1 - -2 into n -- comment\n"
        "put 0x1F + 0XfF + 1.5E-2 + .5 + 1. + 1.2.3 + 12abc into m\n"
        "put ((1+2)*3)/4 into k // line comment\n"
        "put a/*inline*/b into c /* block\nover lines */ put d\n"
        "put 1 + \\\n 2 into n \\ continued\n"
        "put \"unclosed\n"
        "put ?what into x; get the number of cards\n"),
    "unicode-words.txt": (
        "put \u00e9t\u00e9 into \u00e7a\n"
        "put \u65e5\u672c\u8a9e into \u5909\u6570\n"
        "put \u0394\u03b5\u03bb\u03c4\u03b1 into \u03c0\n"
        "put \u201cquoted\u201d \u2026 \u20ac \u2122 into t\n"
        "put \U0001D400\U0001D401 into \U00020000\n"
        "put \ud800 lone high \udc00 lone low\n"
        "put \u0301\u0308 combining \ufb01 ligature \uf8ff\n"
        "put \u00a0nbsp\u2028line sep\x00 nul\n"),
    "unclosed-comment.txt": "put 1 into x\n/* never closed\nput 2 into y\n",
    "handlers.txt": (
        "private function f pA, @pB\n  return pA + pB\nend f\n"
        "setProp cColor pValue\n  pass cColor\nend cColor\n"
        "getProp cColor\n  return the cColor of me\nend cColor\n"
        "before mouseUp\nend mouseUp\nafter mouseUp\nend mouseUp\n"
        "on mouseUp pButton\n  send \"doIt\" to me in 10 milliseconds\n"
        "  dispatch function \"f\" with 1, 2\n  wait 1 second with messages\nend mouseUp\n"),
}


def tokenizer_seeds():
    for name, text in SCRIPTS.items():
        write("script_tokenizer", name, text.encode("utf-16-le", "surrogatepass"))


# --- graphics -----------------------------------------------------------------------------

def f32(*values):
    return b"".join(struct.pack("<f", v) for v in values)


def i16(*values):
    return b"".join(struct.pack("<I", v & 0xFFFF) for v in values)


def transform(a, b, c, d, tx, ty):
    return f32(a, b, c, d, tx, ty)


def build(slot, op, *values, extra=b""):
    return bytes([slot << 4, op]) + f32(*(list(values) + [0.0] * (8 - len(values)))) + extra


# kind: 1 antialiased, 2 stroke (stroke: width, cap, join), 4 gradient shader (tail: its
# bounds), 8 pattern of the last image (tail: transform, filter), 16 dashes (tail).
def fill(slot, kind, color, mode, matrix, tail=b"", stroke=b""):
    head = bytes([6, slot, kind]) + struct.pack("<I", color) + stroke
    return head + bytes([mode]) + transform(*matrix) + tail + i16(0, 0, 48, 48)


IDENTITY = (1, 0, 0, 1, 0, 0)


def graphics_seeds():
    # The unit tests' sequences: an oval, a pie, a frozen copy refused a line, the turned
    # square region, a legacy-mode fill at antialiased edges, a black-to-white gradient.
    write("graphics", "ellipse", build(0, 7, 10, 10, 4, 2) + fill(0, 1, 0xFF102030, 2, IDENTITY))
    write("graphics", "sector", build(1, 10, 10, 10, 20, 20, 45, 0, 90) + fill(1, 1, 0x80FF2000, 44, IDENTITY))
    write("graphics", "frozen",
          build(0, 13, 1, 2, 3, 4) + bytes([3, 0, 0, 2]) + build(2, 1, 10, 10) + fill(2, 0, 0xFFFFFFFF, 2, IDENTITY))
    write("graphics", "region-turned",
          bytes([4, 0, 0, 0]) + i16(-10, -10, 20, 20) + bytes([4, 7, 1, 0]) + transform(0.7071, 0.7071, -0.7071, 0.7071, 0, 0)
          + bytes([4, 6, 1, 1]))
    write("graphics", "region-mirror",
          bytes([4, 0, 0, 0]) + i16(0, 0, 10, 10) + bytes([4, 0, 0, 0]) + i16(20, 0, 5, 5)
          + bytes([4, 7, 1, 0]) + transform(-1, 0, 0, 1, 0, 0))
    write("graphics", "legacy-edge",
          build(0, 5, 2.25, 1.5, 9.6, 7.3) + fill(0, 1, 0xC0102030, 44, IDENTITY) + fill(0, 3, 0xFF00FF00, 13, IDENTITY, stroke=f32(2) + bytes([1, 1])))
    gradient = bytes([5, 1, 2]) + f32(0) + struct.pack("<I", 0xFF000000) + f32(1) + struct.pack("<I", 0xFFFFFFFF) \
        + bytes([0, 1]) + transform(100, 0, 0, 100, 0, 0) + bytes([1])
    write("graphics", "gradient",
          gradient + build(0, 5, 0, 0, 48, 1) + fill(0, 5, 0xFFFFFFFF, 2, IDENTITY, f32(0, 0, 200, 1)))
    write("graphics", "pattern",
          build(0, 5, 0, 0, 8, 8) + fill(0, 1, 0xFF00FF00, 2, IDENTITY) + bytes([7, 4, 8, 8])
          + build(1, 7, 24, 24, 40, 30) + fill(1, 9, 0xFFFFFFFF, 2, IDENTITY, transform(1, 0, 0, 1, 3, 3) + bytes([1])))
    nan, inf = float("nan"), float("inf")
    write("graphics", "awkward",
          build(0, 3, nan, 1e30, -0.0, inf, 5, 5) + build(0, 6, 0, 0, 1e30, 1e30, -inf, nan)
          + fill(0, 19, 0x80808080, 53, (1e30, 0, 0, -1, nan, 0), f32(1, 0, 2, 0.5) + bytes([3]),
               stroke=f32(nan) + bytes([0, 0])))

    # Drawing contexts: a plain layer at opacity 0.5, a layer with every effect, the same
    # under a mirroring transform, a blur of a small mask.
    u32 = lambda *values: b"".join(struct.pack("<I", v) for v in values)
    context_fill = bytes([15, 9]) + u32(0xFFFF0000) + f32(10, 10, 10, 10)
    write("graphics", "context-layer",
          bytes([15, 5]) + f32(0.5) + bytes([23, 0]) + context_fill + bytes([15, 0]) + bytes([23, 2]))
    effects = (bytes([0x1F]) + u32(0x800000FF) + bytes([2])
               + u32(0xFFFFFF00) + bytes([2]) + f32(4, 0.5) + bytes([1])
               + u32(0xC0000000) + bytes([2]) + f32(3, 0, 2, 2) + bytes([0])
               + u32(0xFF00FF00) + bytes([12]) + f32(5, 0.25) + bytes([0])
               + u32(0xFF000000) + bytes([2]) + f32(2.5, 0, 5, 5) + bytes([1]))
    shadow_layer = bytes([23, 1]) + f32(10, 10, 10, 10) + effects + context_fill + bytes([23, 2])
    write("graphics", "context-effects", bytes([15, 5]) + f32(0.75) + shadow_layer)
    write("graphics", "context-mirror", bytes([15, 7]) + transform(-1, 0, 0, 1, 48, 0) + shadow_layer)
    mask = b"".join(bytes([0x80, v]) for v in (0, 255, 128, 255, 255, 64, 0, 255, 255))
    write("graphics", "blur", bytes([31, 3, 3]) + i16(5, 6) + mask + bytes([0]) + f32(2.5, 4, 0.5, 0))


# --- drawing_context: a snapshot byte, two images, a pattern and a text, then calls --------
# (an operation byte in the interface's slot order and its arguments, little-endian)

def dc_h(*values):
    return b"".join(struct.pack("<H", v & 0xFFFF) for v in values)


def dc_w(*values):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)


def dc_rect(x, y, w, h):
    return dc_h(x, y, w, h)


def dc_prologue(snapshot=0, text=b"Hello"):
    # 4 x 3 image of opaque pixels, 2 x 2 image of raw words, a 2 x 2 pattern at scale 1.
    image0 = bytes([3, 2]) + b"\x00" * 12
    image1 = bytes([1, 1]) + b"".join(b"\x01" + dc_w(v) for v in (0x80402010, 0xFF00FF00, 0x00000000, 0xFFFFFFFF))
    pattern = bytes([1, 1]) + dc_w(0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF) + bytes([1, 0])
    return bytes([snapshot]) + image0 + image1 + pattern + bytes([len(text)]) + text


def dc_call(op, *parts):
    return bytes([op]) + b"".join(parts)


def drawing_context_seeds():
    red = dc_call(19, dc_w(0xFF0000), dc_h(0xFFFF, 0, 0))
    # Rectangles, inks and opacity: every ink byte region, extremes of the 16-bit fields.
    inks = b"".join(dc_call(15, bytes([ink])) + dc_call(35, dc_rect(ink % 60, 2, 5, 5), b"\x00")
                    for ink in (0, 3, 16, 17, 18, 26, 29, 39, 47, 49, 50, 255))
    write("drawing_context", "inks", dc_prologue() + red + dc_call(17, b"\x80") + inks + dc_call(16) + dc_call(18))
    extremes = (dc_call(35, dc_rect(-32768, -32768, 65535, 65535), b"\x01")
                + dc_call(34, dc_rect(32767, 32767, 65535, 65535), b"\x00")
                + dc_call(24, b"\x01", dc_h(65535), b"\x01", dc_h(3), b"\x01") + dc_call(25)
                + dc_call(34, dc_rect(-10, -10, 80, 80), b"\x01")
                + dc_call(38, dc_rect(-32768, 0, 65535, 40), dc_h(65535), b"\x01")
                + dc_call(42, dc_rect(0, 0, 64, 64), dc_h(65535, 65535), b"\x00"))
    write("drawing_context", "extremes", dc_prologue(1) + red + extremes)
    # Paths: commands wanting more points than the path holds, fixed-point points.
    commands = bytes([1, 2, 3, 4, 5, 0x80, 3, 3, 2, 0])
    points = b"".join(b"\x00" + dc_h(x, y) for x, y in ((2, 2), (60, 4), (30, 60), (4, 40), (50, 50)))
    path = bytes([len(commands), 5]) + commands + points
    wide = b"\x01" + dc_w(0x7FFFFFFF, 0x80000000)
    write("drawing_context", "paths",
          dc_prologue() + red + dc_call(43, path) + dc_call(44, path, b"\x01")
          + dc_call(44, bytes([3, 1]) + bytes([1, 3, 2]) + wide, b"\x00"))
    # Gradients with no stops, two stops and the largest count; a fill after each.
    def gradient(header, stops):
        body = b"".join(b"\x00" + dc_h(off) + dc_w(color) for off, color in stops)
        return dc_call(28, dc_w(header), b"\x00", body, dc_h(0, 0, 64, 0, 0, 64), b"\x00")
    many = [(i * 257, 0xFF000000 | i * 0x010101) for i in range(255)]
    write("drawing_context", "gradients",
          dc_prologue() + gradient(0x00000003, []) + dc_call(35, dc_rect(0, 0, 64, 64), b"\x00")
          + gradient(0x00020013, [(0, 0xFFFF0000), (65535, 0xFF0000FF)]) + dc_call(35, dc_rect(0, 0, 64, 32), b"\x00")
          + gradient(0x00FF0054, many) + dc_call(39, dc_rect(4, 4, 56, 56), dc_h(12), b"\x00"))
    # Dashes: short, the largest count, none; a dashed stroke after each.
    dashed = dc_call(24, b"\x00", b"\x03", b"\x01", dc_h(2), b"\x00")
    stroke = dc_call(40, dc_rect(2, 2, 60, 60), dc_h(0, 360), b"\x01")
    write("drawing_context", "dashes",
          dc_prologue() + dashed + dc_call(21, dc_h(1), b"\x00", b"\x03", b"\x02", bytes([0, 4]), b"\x00") + stroke
          + dc_call(21, dc_h(0), b"\x01", dc_h(65535), b"\x03", bytes([1, 2, 3, 4]), b"\x00") + stroke
          + dc_call(21, dc_h(0), b"\x00", b"\x00", b"\x00", b"\x00", b"\x00") + stroke)
    # Nine-part images at plain scales, a transformed image, clips inside saves and layers.
    def image(flags, center, which, dest):
        return dc_call(47, bytes([flags | 0xC0]), dc_w(0) * 6, bytes([2, 2]), dc_w(0) * 4, bytes(center),
                       b"\x00", b"\x00", b"\x00", b"\x02", b"\x00", b"\x02", bytes([which]),
                       dc_h(0, 0, 16, 16), dc_h(*dest))
    write("drawing_context", "nine-part",
          dc_prologue() + image(2, [1, 1, 1, 1], 0, (4, 4)) + image(3, [0, 0, 2, 1], 1, (20, 30))
          + image(1, [0, 0, 0, 0], 0, (40, 40)))
    nested = (dc_call(6) + dc_call(8, dc_rect(4, 4, 40, 40)) + dc_call(12, dc_h(-3, -5))
              + dc_call(0, b"\x01") + dc_call(9, dc_rect(10, 10, 20, 20)) + dc_call(10) + red
              + dc_call(35, dc_rect(0, 0, 64, 64), b"\x00") + dc_call(2)
              + dc_call(1, b"".join(b"\x01" + dc_w(0x80FF0000, 0x0040_0380 | i, 5) for i in range(5)),
                        dc_rect(8, 8, 30, 30))
              + dc_call(17, b"\x40") + dc_call(39, dc_rect(8, 8, 30, 30), dc_h(6), b"\x01") + dc_call(2)
              + dc_call(7) + dc_call(10) + dc_call(51, b"\x05\x06"))
    write("drawing_context", "clips-layers", dc_prologue() + nested)
    # Text runs with the image box, lines, segments, polygons and the getters.
    text = (dc_call(20, dc_w(0xFF), dc_h(0, 0, 0xFFFF)) + dc_call(32, b"\x00", dc_h(40), dc_h(20), b"\x00", b"\x00",
                                                              b"\x01", b"\x01", b"\x02")
            + dc_call(33, b"\x01", dc_w(0x7FC00000), dc_h(10), b"\x00", b"\x00", b"\x01", b"\x00", b"\x00",
                      dc_w(2, 0xFFFFFFFF)))
    shapes = (dc_call(29, dc_h(0, 0, 63, 63)) + dc_call(30, b"\x01", b"\x00", bytes([10, 10]), b"\x00")
              + dc_call(30, b"\x04", b"".join(b"\x00" + bytes([x, y]) for x, y in ((8, 8), (70, 8), (40, 70), (0, 0))),
                        b"\x01")
              + dc_call(37, b"\x03", b"".join(b"\x00" + bytes([x, y]) for x, y in ((8, 50), (30, 70), (60, 50))))
              + dc_call(31, b"\x02", dc_h(0, 32, 64, 32, 32, 0, 32, 64))
              + dc_call(36, b"\x02", dc_rect(1, 1, 3, 3), dc_rect(-32768, 5, 65535, 2))
              + dc_call(22, b"\x01", b"\x01", dc_h(1, 0)) + dc_call(35, dc_rect(0, 0, 16, 16), b"\x00") + dc_call(23)
              + dc_call(26, b"\x00", b"\x07") + dc_call(27) + dc_call(3) + dc_call(50, dc_w(1))
              + dc_call(53) + dc_call(55) + dc_call(56) + dc_call(59))
    write("drawing_context", "text-shapes", dc_prologue(0, b"caf\xe9 text") + text + shapes)


# --- styled_text: the version byte, then a holder (tag 25) and its paragraph records --------
# The paragraphs come from the field card-data seeds of text_records: each record's
# paragraphs (after its tag 11 and card id) become a holder's, at the same version bits.
def styled_text_seeds():
    source = os.path.join(HERE, "corpus", "text_records")
    for name in sorted(os.listdir(source)):
        with open(os.path.join(source, name), "rb") as f:
            data = f.read()
        if len(data) < 6 or data[1] != 0x0B or data[2] & 0x80:
            continue
        write("styled_text", "from-" + name.removeprefix("gen-"), bytes([data[0] & 0x0F, 0x19]) + data[6:])
    # The same paragraphs as a holder in a pickle (charset, an empty font table, the holder,
    # the terminator), for the pickle reader.
    with open(os.path.join(source, "gen-styled-7000"), "rb") as f:
        data = f.read()
    body = b"\x00" + struct.pack(">H", 0) + b"\x19" + data[6:-1] + b"\x00"
    write("object_pickle", "holder-7000", b"SFLN7000" + struct.pack(">I", len(body)) + body)
    # An empty holder followed by the caller's byte, and a tag that is no holder.
    write("styled_text", "empty", b"\x04\x19\x00")
    write("styled_text", "not-a-holder", b"\x04\x0a\x0c")


# --- object_scripts: the scripts of the script-level cases (first byte odd), and grammar
# inputs (first byte even) of fixed pseudo-random bytes. Cases that need runner options,
# further stacks, a fixture stack or parameters are left out: the target sends "test" alone.
# The sections of a script-level case: "--- name" lines and the lines under each.
def case_sections(path):
    with open(path, encoding="utf-8") as f:
        sections, current = {}, None
        for line in f.read().split("\n"):
            if line.startswith("--- "):
                current = line[4:].strip()
                sections[current] = []
            elif current is not None:
                sections[current].append(line)
    return sections


def object_scripts_seeds():
    import random
    cases = os.path.join(HERE, "..", "tests", "scripts")
    for folder, _, files in sorted(os.walk(cases)):
        for name in sorted(files):
            if not name.endswith(".case"):
                continue
            sections = case_sections(os.path.join(folder, name))
            if "script" not in sections or any(k in sections for k in ("options", "message")) or \
                    any(k.startswith("stack") for k in sections):
                continue
            script = "\n".join(sections["script"]).encode()
            write("object_scripts", "case-" + name.removesuffix(".case"), b"\x01" + script)
    for n in range(16):
        rng = random.Random(n)
        write("object_scripts", f"grammar-{n}", bytes([0]) + bytes(rng.randrange(256) for _ in range(40 + 12 * n)))


# --- installer_scripts: a first byte 0, then bytes that each pick from the grammar's
# tables, so that pseudo-random bytes of many lengths reach its forms (payloads, command
# lines, layouts, handlers) at once; a first byte 1, then the script of a script-level case
# that needs real files or runs the installer's built-ins, whose "test" handler startUp calls.

def installer_scripts_seeds():
    import random
    rng = random.Random(7454)
    for n in range(48):
        length = 48 + n * 83
        write("installer_scripts", "random-%02d" % n, b"\0" + bytes(rng.randrange(256) for _ in range(length)))
    cases = os.path.join(HERE, "..", "tests", "scripts")
    for folder, _, files in sorted(os.walk(cases)):
        for name in sorted(files):
            if not name.endswith(".case"):
                continue
            path = os.path.join(folder, name)
            sections = case_sections(path)
            options = "\n".join(sections.get("options", []))
            script = "\n".join(sections.get("script", []))
            if not script or any(k.startswith("stack") for k in sections):
                continue
            if "system-services" in options or "_internal" in script:
                write("installer_scripts", "case-" + name.removesuffix(".case"), b"\1" + script.encode())


if __name__ == "__main__":
    archive_seeds()
    filter_seeds()
    patch_seeds()
    tokenizer_seeds()
    graphics_seeds()
    drawing_context_seeds()
    styled_text_seeds()
    object_scripts_seeds()
    installer_scripts_seeds()
