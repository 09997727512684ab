#!/usr/bin/python3
"""Writes small stacks of the older card-stack format from the byte tables of its blocks.

    make_stacks.py OUTDIR
    make_stacks.py --check-binhex

writes, for format 2 and format 1, a raw stack ("small-v2.stack", "small-v1.stack") of one
background and two cards in a PAGE order that differs from their block order, with buttons,
fields, per-card contents, a card picture and a stack script; the format-2 stack wrapped
in MacBinary ("small-v2.bin") and in BinHex 4.0 ("small-v2.hqx") with a resource fork
holding an "ICON", a "CURS", a "snd " and a "vers" resource; and damaged forms of each
record ("damaged-*.stack"), each of which the converter must refuse.
"""
import struct
import sys
from pathlib import Path


def u16(v):
    return struct.pack(">H", v & 0xFFFF)


def u32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def block(kind, body, size=None):
    data = bytearray(u32(0) + kind + body)
    data[0:4] = u32(len(data) if size is None else size)
    return bytes(data)


def at(buffer, offset, data):
    buffer[offset:offset + len(data)] = data


def stak(fmt, width, height, script):
    body = bytearray(1536 + len(script) + 1 - 8)
    at(body, 108 - 8, bytes([fmt]))
    at(body, 440 - 8, u16(height) + u16(width))
    at(body, 1536 - 8, script + b"\0")
    return block(b"STAK", bytes(body))


def part(pid, kind, flags, rect, flags2, style, name, script, icon=0, title=0, align=0, font=0, size=12,
         text_style=0, line_height=16):
    top, left, bottom, right = rect
    fixed = (u16(pid) + bytes([kind, flags]) + u16(top) + u16(left) + u16(bottom) + u16(right) +
             bytes([flags2, style]) + u16(title) + u16(icon) + u16(align) + u16(font) + u16(size) +
             u16(text_style) + u16(line_height))
    rest = name + b"\0\0" + script + b"\0"
    data = u16(0) + fixed + rest
    if len(data) % 2:
        data += b"\0"
    return u16(len(data)) + data[2:]


def content(fmt, pid, text):
    if fmt == 1:
        return u16(pid) + text + b"\0"
    body = b"\0" + text
    record = u16(pid) + u16(len(body)) + body
    if len(record) % 2:
        record += b"\0"
    return record


def card_block(fmt, cid, bkgd, bitmap, flags, parts, contents, name, script, background=False):
    head = bytearray(50 if fmt == 1 else 54)
    if background:
        head = bytearray(46 if fmt == 1 else 50)
    at(head, 8, u32(cid))
    at(head, 12 if fmt == 1 else 16, u32(bitmap))
    at(head, 18 if fmt == 1 else 20, bytes([flags]))
    if background:
        at(head, 32 if fmt == 1 else 36, u16(len(parts)))
        at(head, 40 if fmt == 1 else 44, u16(len(contents)))
    else:
        at(head, 32 if fmt == 1 else 36, u32(bkgd))
        at(head, 36 if fmt == 1 else 40, u16(len(parts)))
        at(head, 44 if fmt == 1 else 48, u16(len(contents)))
    data = bytes(head[8:]) + b"".join(parts) + b"".join(contents) + name + b"\0" + script + b"\0"
    return block(b"BKGD" if background else b"CARD", data)


def bmap(fmt, bid, rect, stream):
    head = bytearray((60 if fmt == 1 else 64) - 8)
    top, left, bottom, right = rect
    base = 36 if fmt == 1 else 40
    at(head, 8 - 8, u32(bid))
    at(head, base - 8, u16(top) + u16(left) + u16(bottom) + u16(right))
    at(head, (52 if fmt == 1 else 56) - 8, u32(0))
    return block(b"BMAP", bytes(head) + stream)


def small_stack(fmt):
    entry = 8
    # Card 3001 is stored first but listed second.
    button = part(7, 1, 0x00, (10, 20, 30, 120), 0x80 | 0x20, 8, b"Go", b"on mouseUp\rgo next\rend mouseUp")
    field = part(8, 2, 0x00, (40, 20, 100, 220), 0x10, 7, b"Notes", b"")
    hidden = part(9, 1, 0x80, (110, 20, 130, 60), 0x00, 5, b"Check", b"")
    bg_field = part(2, 2, 0x08, (200, 20, 240, 300), 0x00, 2, b"Title", b"")
    bg_body = part(3, 2, 0x00, (250, 20, 290, 300), 0x00, 1, b"Body", b"")
    bg = card_block(fmt, 2000, 0, 0, 0, [bg_field, bg_body], [content(fmt, 2, b"Shared text")], b"Main", b"",
                    background=True)
    picture = bmap(fmt, 4000, (0, 0, 8, 32), bytes([0xA8, 0x82]))
    first = card_block(fmt, 3000, 2000, 4000, 0x00, [button, field],
                       [content(fmt, 0x10000 - 8, b"line one\rline two"), content(fmt, 3, b"Per card")], b"First",
                       b"on openCard\r  if x \xad y then put \xc2\r  1\rend openCard")
    second = card_block(fmt, 3001, 2000, 0, 0x40, [hidden], [], b"Second", b"")
    list_body = bytearray(40)
    at(list_body, 8, u32(1))
    at(list_body, (24 if fmt == 1 else 28) - 8, u16(entry))
    list_body += u32(5000) + u16(2)
    page_body = bytearray(16)
    at(page_body, 0, u32(5000))
    for cid, flags in ((3000, 0x10), (3001, 0)):
        page_body += u32(cid) + bytes([flags]) + bytes(entry - 5)
    page_body += u32(0) + bytes(entry - 4)
    blocks = [stak(fmt, 400, 300, b"on openStack\rbeep\rend openStack"), block(b"MAST", bytes(24)),
              block(b"LIST", bytes(list_body)), bg, second, first, picture, block(b"PAGE", bytes(page_body)),
              block(b"FREE", bytes(8)), block(b"TAIL", bytes(8))]
    return b"".join(blocks)


def large_picture_stack(fmt, width, height):
    """One card whose picture is width x height pixels in a few hundred bytes: bands of 31
    black rows, 31 white rows and 31 rows of a grey pattern, each one repeated fill."""
    ops = bytearray()
    rows = 0
    kinds = (0x82, 0x81, 0x84)
    while rows < height:
        ops += bytes([0xBF, kinds[(rows // 31) % 3]])
        rows += 31
    picture = bmap(fmt, 4000, (0, 0, height, width), bytes(ops))
    bg = card_block(fmt, 2000, 0, 0, 0, [], [], b"", b"", background=True)
    card = card_block(fmt, 3000, 2000, 4000, 0x00, [], [], b"Large", b"")
    entry = 8
    list_body = bytearray(40)
    at(list_body, 8, u32(1))
    at(list_body, (24 if fmt == 1 else 28) - 8, u16(entry))
    list_body += u32(5000) + u16(1)
    page_body = bytearray(16)
    at(page_body, 0, u32(5000))
    page_body += u32(3000) + bytes([0]) + bytes(entry - 5)
    page_body += u32(0) + bytes(entry - 4)
    blocks = [stak(fmt, min(width, 32767), min(height, 32767), b""), block(b"MAST", bytes(24)),
              block(b"LIST", bytes(list_body)), bg, card, picture, block(b"PAGE", bytes(page_body)),
              block(b"TAIL", bytes(8))]
    return b"".join(blocks)


def menu_stack(fmt):
    """One card with a pop-up button (style 11) whose text is its menu, the second item
    chosen, a scrolling field (style 7), and a block of an unknown type, which the import
    logs and passes over. Its gzip in base64 is the stack that the import script cases write."""
    popup = part(7, 1, 0x00, (10, 20, 30, 160), 0x80, 11, b"Pick", b"", icon=2, title=40)
    field = part(8, 2, 0x00, (40, 20, 100, 220), 0x10, 7, b"Notes", b"")
    bg = card_block(fmt, 2000, 0, 0, 0, [], [], b"Main", b"", background=True)
    card = card_block(fmt, 3000, 2000, 0, 0x00, [popup, field],
                      [content(fmt, 0x10000 - 7, b"One\rTwo\rThree"), content(fmt, 0x10000 - 8, b"a\rb")], b"Only",
                      b"")
    entry = 8
    list_body = bytearray(40)
    at(list_body, 8, u32(1))
    at(list_body, (24 if fmt == 1 else 28) - 8, u16(entry))
    list_body += u32(5000) + u16(1)
    page_body = bytearray(16)
    at(page_body, 0, u32(5000))
    page_body += u32(3000) + bytes([0]) + bytes(entry - 5)
    page_body += u32(0) + bytes(entry - 4)
    blocks = [stak(fmt, 400, 300, b""), block(b"MAST", bytes(24)), block(b"LIST", bytes(list_body)), bg, card,
              block(b"XTRA", bytes(8)), block(b"PAGE", bytes(page_body)), block(b"TAIL", bytes(8))]
    return b"".join(blocks)


def resource_fork():
    icon = bytes([0xFF, 0, 0, 0xFF] * 32)
    cursor = bytes([0xF0, 0x0F] * 16) + bytes([0xFF, 0xFF] * 16) + u16(3) + u16(5)
    samples = bytes([128, 255, 0, 128])
    header = bytearray(22)
    at(header, 4, u32(len(samples)))
    at(header, 8, u16(22254))
    header[21] = 60
    sound = u16(1) + bytes(16) + u16(0) + bytes(header) + samples
    sound = bytearray(sound)
    at(sound, 18, u16(20))  # the samples follow the header: 20 + 22
    version = b"\x01\x00\x80\x00\x00\x00\x031.0\x031.0"
    resources = [(b"ICON", [(128, b"Smile", icon)]), (b"CURS", [(129, b"Arrow", cursor)]),
                 (b"snd ", [(130, b"Beep", bytes(sound))]), (b"vers", [(1, None, version)])]
    data = b""
    names = b""
    refs = b""
    types = b""
    ref_offset = 2 + 8 * len(resources)
    for kind, items in resources:
        types += kind + u16(len(items) - 1) + u16(ref_offset)
        for rid, name, payload in items:
            name_offset = 0xFFFF
            if name is not None:
                name_offset = len(names)
                names += bytes([len(name)]) + name
            refs += u16(rid) + u16(name_offset) + u32(len(data)) + u32(0)
            data += u32(len(payload)) + payload
            ref_offset += 12
    data_offset = 256
    map_body = bytearray(30)
    at(map_body, 24, u16(28))
    at(map_body, 26, u16(30 + len(types) + len(refs)))
    at(map_body, 28, u16(len(resources) - 1))
    resource_map = bytes(map_body) + types + refs + names
    head = bytearray(256)
    at(head, 0, u32(data_offset) + u32(data_offset + len(data)) + u32(len(data)) + u32(len(resource_map)))
    return bytes(head) + data + resource_map


def macbinary(name, data, resources):
    head = bytearray(128)
    head[1] = len(name)
    at(head, 2, name)
    at(head, 65, b"STAKWILD")
    at(head, 83, u32(len(data)) + u32(len(resources)))

    def pad(b):
        return b + bytes(-len(b) % 128)

    return bytes(head) + pad(data) + pad(resources)


ALPHABET = b"!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr"


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return u16(crc)


def binhex(name, data, resources):
    header = bytes([len(name)]) + name + b"\0" + b"STAKWILD" + u16(0) + u32(len(data)) + u32(len(resources))
    stream = header + crc16(header) + data + crc16(data) + resources + crc16(resources)
    packed = bytearray()
    i = 0
    while i < len(stream):
        byte = stream[i]
        run = 1
        while i + run < len(stream) and stream[i + run] == byte and run < 255:
            run += 1
        if byte == 0x90:
            packed += b"\x90\x00"
            run = 1
        elif run > 2:
            packed += bytes([byte, 0x90, run])
        else:
            packed += bytes([byte]) * run
        i += run
    bits = 0
    count = 0
    text = bytearray()
    for byte in packed:
        bits = bits << 8 | byte
        count += 8
        while count >= 6:
            count -= 6
            text.append(ALPHABET[(bits >> count) & 0x3F])
    if count:
        text.append(ALPHABET[(bits << (6 - count)) & 0x3F])
    # Lines of 64 characters, the opening colon counted in the first.
    text = b":" + bytes(text) + b":"
    lines = [text[k:k + 64] for k in range(0, len(text), 64)]
    return b"(This file must be converted with BinHex 4.0)\r\r" + b"\r".join(lines) + b"\r"


def damaged(stack):
    """Damaged forms: each must be refused."""
    out = {}
    out["size-below-8"] = stack[:4] + u32(1)[0:0] + stack[4:]
    first = bytearray(stack)
    at(first, 0, u32(4))
    out["size-below-8"] = bytes(first)
    past = bytearray(stack)
    at(past, 0, u32(len(stack) + 100))
    out["size-past-file"] = bytes(past)
    future = bytearray(stack)
    future[108] = 3
    out["format-3"] = bytes(future)
    out["no-tail"] = stack[:-8]
    # A part whose size word is 0 would never advance.
    index = stack.find(b"CARD")
    zero = bytearray(stack)
    at(zero, index - 4 + 54, u16(0))
    out["part-size-0"] = bytes(zero)
    # A content record running past its block.
    long_content = bytearray(stack)
    bkgd = stack.find(b"BKGD") - 4
    size = struct.unpack(">I", stack[bkgd:bkgd + 4])[0]
    first_content = bkgd + 50
    for _ in range(2):  # past the background's two parts
        first_content += struct.unpack(">H", stack[first_content:first_content + 2])[0]
    at(long_content, first_content + 2, u16(0x7FFF))
    out["content-past-block"] = bytes(long_content)
    assert size > 0
    # A card id that leaves no room for the new ids of the parts.
    ids = bytearray(stack)
    card = stack.find(b"CARD") - 4
    at(ids, card + 8, u32(0xFFFFFFFF))
    out["ids-exhausted"] = bytes(ids)
    return out


def check_binhex():
    """macutils' hexbin turns the BinHex stream back into the same two forks (77: no hexbin)."""
    import shutil
    import subprocess
    import tempfile
    if shutil.which("hexbin") is None:
        return 77
    v2 = small_stack(2)
    fork = resource_fork()
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "in.hqx").write_bytes(binhex(b"Small", v2, fork))
        subprocess.run(["hexbin", "-3", "in.hqx"], cwd=folder, check=True)
        same = (Path(folder, "Small.data").read_bytes() == v2 and Path(folder, "Small.rsrc").read_bytes() == fork)
    print("hexbin gives the same forks" if same else "hexbin gives other forks")
    return 0 if same else 1


def main():
    if sys.argv[1] == "--check-binhex":
        sys.exit(check_binhex())
    if sys.argv[1] == "--menu-stack-base64":
        # The stack of the import script cases, gzipped, in base64 lines of 72.
        import base64
        import gzip
        text = base64.b64encode(gzip.compress(menu_stack(2), mtime=0)).decode()
        print("\n".join(text[k:k + 72] for k in range(0, len(text), 72)))
        return
    if sys.argv[1] == "--large-picture":
        # --large-picture FILE WIDTH HEIGHT: a stack for timing the import of a huge picture.
        Path(sys.argv[2]).write_bytes(large_picture_stack(2, int(sys.argv[3]), int(sys.argv[4])))
        return
    target = Path(sys.argv[1])
    target.mkdir(parents=True, exist_ok=True)
    v2 = small_stack(2)
    (target / "small-v2.stack").write_bytes(v2)
    (target / "small-v1.stack").write_bytes(small_stack(1))
    (target / "menu-v2.stack").write_bytes(menu_stack(2))
    fork = resource_fork()
    (target / "small-v2.rsrc").write_bytes(fork)
    (target / "small-v2.bin").write_bytes(macbinary(b"Small", v2, fork))
    (target / "small-v2.hqx").write_bytes(binhex(b"Small", v2, fork))
    for name, data in damaged(v2).items():
        (target / ("damaged-" + name + ".stack")).write_bytes(data)


if __name__ == "__main__":
    main()
