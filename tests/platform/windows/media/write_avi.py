#!/usr/bin/env python3
"""Writes a small uncompressed AVI: no sound track, 24-bit frames, one colour per frame.

    write_avi.py OUT [--width W] [--height H] [--frames N] [--fps F]
"""

import argparse
import struct


def chunk(tag, data):
    pad = b"\0" if len(data) & 1 else b""
    return tag + struct.pack("<I", len(data)) + data + pad


def riff_list(kind, tag, body):
    return kind + struct.pack("<I", len(body) + 4) + tag + body


def avi(width, height, frames, fps):
    row = (width * 3 + 3) & ~3
    size = row * height
    us = 1000000 // fps
    avih = struct.pack("<IIIIIIIIII4I", us, size * fps, 0, 0x10, frames, 0, 1, size, width, height, 0, 0, 0, 0)
    strh = b"vids" + b"DIB " + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, 1, fps, 0, frames, size, 0xFFFFFFFF, 0,
                                           0, 0, width, height)
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, size, 0, 0, 0, 0)
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih) +
                     riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_body = b""
    index = b""
    offset = 4
    for i in range(frames):
        pixel = bytes(((i * 25) & 255, 255 - (i * 25) & 255, 128))
        frame = (pixel * width + b"\0" * (row - width * 3)) * height
        index += b"00db" + struct.pack("<III", 0x10, offset, len(frame))
        c = chunk(b"00db", frame)
        movi_body += c
        offset += len(c)
    movi = riff_list(b"LIST", b"movi", movi_body)
    return riff_list(b"RIFF", b"AVI ", hdrl + movi + chunk(b"idx1", index))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--width", type=int, default=32)
    parser.add_argument("--height", type=int, default=24)
    parser.add_argument("--frames", type=int, default=10)
    parser.add_argument("--fps", type=int, default=10)
    args = parser.parse_args()
    with open(args.out, "wb") as f:
        f.write(avi(args.width, args.height, args.frames, args.fps))


if __name__ == "__main__":
    main()
