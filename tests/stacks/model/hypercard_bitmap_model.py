#!/usr/bin/python3
"""A model of the older stack format's picture decoder, and the cases it writes.

    hypercard_bitmap_model.py OUT.inc

Random opcode streams (seeded, so the file is the same on every build) over every opcode
and row filter are decoded here, row by row as the format describes them, and written as a
C++ table {width, height, stream, the pattern table before, the decoded image bytes, the
pattern table after, the log} that the C++ decoder must reproduce byte for byte. Rows above
the first row read as white; a read past the stream or a write past the image and its 64
spare rows ends the decode with the overrun message.
"""
import random
import sys


def d1(x):
    r = x
    for s in range(1, 8):
        r ^= x >> s
    return r & 0xFF


def d2(x):
    return (x ^ x >> 2 ^ x >> 4 ^ x >> 6) & 0xFF


class Stop(Exception):
    pass


def decode(width, height, stream, patterns):
    rb = (width + 31) // 32 * 4
    end = rb * height
    cap = rb * (height + 64)
    out = bytearray(cap)
    st = {"pos": 0, "inp": 0, "repeat": 1, "filter": 0x89, "pi": 0}
    log = []

    def overrun():
        log.append("Error: ran off end of image at offset %d line %d" % (st["inp"], st["pos"] // rb))
        raise Stop()

    def byte():
        if st["inp"] >= len(stream):
            overrun()
        b = stream[st["inp"]]
        st["inp"] += 1
        return b

    def room(n):
        if st["pos"] + n > cap:
            overrun()

    def put(data):
        room(len(data))
        out[st["pos"]:st["pos"] + len(data)] = data
        st["pos"] += len(data)

    def copy(n):
        left = len(stream) - st["inp"]
        if left < n:
            put(stream[st["inp"]:])
            st["inp"] = len(stream)
            overrun()
        put(stream[st["inp"]:st["inp"] + n])
        st["inp"] += n

    def row_at(r):
        return out[r * rb:(r + 1) * rb] if r >= 0 else bytearray(rb)

    def filt():
        pos = st["pos"]
        if pos == 0 or pos % rb:
            return
        r = pos // rb - 1
        row = bytearray(out[r * rb:(r + 1) * rb])
        f = st["filter"]
        if f == 0x88 and r:
            for i in range(2, rb):
                row[i] ^= row[i - 2]
        elif f in (0x8A, 0x8B) and r:
            above = row_at(r - (1 if f == 0x8A else 2))
            row = bytearray(a ^ b for a, b in zip(row, above))
        elif f in (0x8C, 0x8D, 0x8E):
            prev = 0
            for i in range(rb):
                if f == 0x8E:
                    row[i] = d2(row[i] ^ ((prev << 6) & 0xFF))
                else:
                    row[i] = d1(row[i] ^ ((prev << 7) & 0xFF))
                prev = row[i]
            if f != 0x8C and r:
                above = row_at(r - (1 if f == 0x8D else 2))
                row = bytearray(a ^ b for a, b in zip(row, above))
        elif f == 0x8F and r:
            for i in range(1, rb):
                row[i] ^= row[i - 1]
        out[r * rb:(r + 1) * rb] = row

    def rows(count, kind):
        for _ in range(count):
            room(rb)
            r = st["pos"] // rb
            if kind == "white":
                data = bytes(rb)
            elif kind == "black":
                data = b"\xff" * rb
            elif kind == "pattern":
                data = bytes([patterns[st["pi"]]]) * rb
                st["pi"] = (st["pi"] + 1) % 8
            else:
                up = 1 if kind == "up1" else 2
                data = bytes(row_at(r - up)) if st["pos"] >= up * rb else bytes(rb)
            put(data)

    try:
        while st["pos"] < end:
            op = byte()
            if op == 0:
                op = byte()
            if 0x01 <= op <= 0x7F:
                put(bytes(op & 0x0F))
                copy(op >> 4)
                filt()
            elif 0xC0 <= op <= 0xDF:
                copy((op & 0x1F) * 8)
                filt()
            elif op >= 0xE0:
                put(bytes((op & 0x1F) * 16))
                filt()
            elif 0xA0 <= op <= 0xBF:
                st["repeat"] = op & 0x1F
            elif op == 0x87 or 0x90 <= op <= 0x9F:
                log.append("Unknown BMAP opcode %x at offset %d, line %d" % (op, st["inp"], st["pos"] // rb))
                break
            else:
                count = st["repeat"]
                st["repeat"] = 1
                if op == 0x80:
                    copy(rb)
                elif op == 0x81:
                    rows(count, "white")
                elif op == 0x82:
                    rows(count, "black")
                elif op == 0x83:
                    patterns[st["pi"]] = byte()
                    rows(count, "pattern")
                elif op == 0x84:
                    rows(count, "pattern")
                elif op == 0x85:
                    rows(count, "up1")
                elif op == 0x86:
                    rows(count, "up2")
                else:
                    st["filter"] = op
        else:
            if st["pos"] > end:
                log.append("Error: ran off end of image at offset %d line %d" % (st["inp"], st["pos"] // rb))
    except Stop:
        pass
    return bytes(out[:end]), log


def stream_for(rng, width, height):
    rb = (width + 31) // 32 * 4
    ops = []
    # Mostly whole rows so that the filters run; now and then anything.
    for _ in range(rng.randint(1, 3 * height)):
        kind = rng.random()
        if kind < 0.15:
            ops.append(rng.choice([0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F]))
        elif kind < 0.3:
            ops += [rng.choice(range(0xA0, 0xA6)), rng.choice([0x81, 0x82, 0x84, 0x85, 0x86])]
        elif kind < 0.38:
            ops += [0x83, rng.randrange(256)]
        elif kind < 0.5:
            ops += [0x80] + [rng.randrange(256) for _ in range(rb)]
        elif kind < 0.8:
            left = rb
            while left > 0:
                d = min(rng.randint(0, 7), left)
                z = min(rng.randint(0, 7), left - d)
                if d + z == 0:
                    d = 1
                ops += [d << 4 | z] + [rng.randrange(256) for _ in range(d)]
                left -= d + z
        elif kind < 0.9:
            n = rng.randint(1, 3)
            ops += [0xC0 | n] + [rng.randrange(256) for _ in range(8 * n)]
        elif kind < 0.97:
            ops.append(0xE0 | rng.randint(1, 2))
        else:
            ops.append(rng.choice([0x00, 0x87, 0x93, 0xFF, 0xBF]))
    return bytes(ops)


def main():
    rng = random.Random(4135)
    patterns = [0xAA, 0x55] * 4
    lines = ["// Written by tests/stacks/model/hypercard_bitmap_model.py; do not edit.", "const ModelCase kModelCases[] = {"]
    for _ in range(120):
        width = rng.choice([1, 8, 32, 33, 64, 96, 100])
        height = rng.randint(1, 12)
        stream = stream_for(rng, width, height)
        before = list(patterns)
        bits, log = decode(width, height, stream, patterns)

        def arr(b):
            return "{" + ",".join(str(x) for x in b) + "}"

        lines.append("    {%d, %d, %s, %s, %s, %s, \"%s\"}," % (width, height, arr(stream), arr(before), arr(bits),
                                                           arr(patterns), "\\n".join(log)))
    lines.append("};")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
