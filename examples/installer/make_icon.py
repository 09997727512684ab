#!/usr/bin/env python3
"""Draws the demo product's icon, a white arrow going down into a tray on a blue rounded
square, and writes it as an icon file of 16, 24, 32, 48 and 256 pixels (32-bit images with
alpha and the AND mask, the 256-pixel one too, as Windows reads icons). Each pixel is the
coverage of 4 x 4 samples. With a folder, it also writes the pictures of the installer's
pages as PNG files there: header.png, the icon at 48 pixels for the inner pages' header
band, and side.png, the 164 x 300 picture of the welcome and finish pages (a blue band
darkening downwards with the icon's glyph).
Usage: make_icon.py OUTPUT.ico [PICTURES_FOLDER]"""
import os, struct, sys, zlib

def inside(x, y):
    """The shape at (x, y) in the unit square: 0 outside, 1 the blue square, 2 the white glyph."""
    r = 0.18
    # The rounded square with a margin of 1/32.
    m = 1 / 32
    if not (m <= x <= 1 - m and m <= y <= 1 - m):
        return 0
    cx = min(max(x, m + r), 1 - m - r)
    cy = min(max(y, m + r), 1 - m - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return 0
    # The arrow: a shaft and a head, pointing down.
    if 0.43 <= x <= 0.57 and 0.16 <= y <= 0.50:
        return 2
    if 0.40 <= y <= 0.64 and abs(x - 0.5) <= (0.64 - y) * 1.0:
        return 2
    # The tray: a U under the arrow.
    if 0.70 <= y <= 0.80 and 0.22 <= x <= 0.78:
        return 2
    if 0.56 <= y <= 0.80 and (0.22 <= x <= 0.30 or 0.70 <= x <= 0.78):
        return 2
    return 1

def image(size):
    """BGRA rows, bottom row first, and the AND mask (1 bit a pixel, rows on 4 bytes)."""
    n = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            blue = white = 0
            for sy in range(n):
                for sx in range(n):
                    k = inside((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    blue += k == 1
                    white += k == 2
            cover = (blue + white) / (n * n)
            if cover == 0:
                row.append((0, 0, 0, 0))
                continue
            # Blue darkening downwards, white where the glyph is; premultiplied then straight.
            shade = py / max(size - 1, 1)
            b, g, r = 200 - 60 * shade, 110 - 50 * shade, 30 - 10 * shade
            wb = white / (blue + white)
            colour = [b * (1 - wb) + 255 * wb, g * (1 - wb) + 255 * wb, r * (1 - wb) + 255 * wb]
            row.append(tuple(int(round(c)) for c in colour) + (int(round(255 * cover)),))
        rows.append(row)
    pixels = b''.join(bytes(p) for row in reversed(rows) for p in row)
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + bytes(mask)

def png(path, width, height, pixel):
    """A PNG of 8-bit RGBA pixels, pixel(x, y) giving each."""
    raw = b''.join(b'\0' + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

def pictures(folder):
    size = 48
    dib = image(size)
    # The icon's rows are bottom first, BGRA: back to top first, RGBA.
    pixels = dib[40:40 + size * size * 4]
    rows = [pixels[(size - 1 - y) * size * 4:(size - y) * size * 4] for y in range(size)]
    png(os.path.join(folder, 'header.png'), size, size,
        lambda x, y: (rows[y][4 * x + 2], rows[y][4 * x + 1], rows[y][4 * x], rows[y][4 * x + 3]))
    width, height, glyph = 164, 300, 96
    left, top = (width - glyph) // 2, 60
    def side(x, y):
        shade = y / (height - 1)
        base = (int(30 - 10 * shade), int(110 - 50 * shade), int(200 - 60 * shade), 255)
        gx, gy = (x - left + 0.5) / glyph, (y - top + 0.5) / glyph
        if 0 <= gx < 1 and 0 <= gy < 1 and inside(gx, gy) == 2:
            return (255, 255, 255, 255)
        return base
    png(os.path.join(folder, 'side.png'), width, height, side)

def main():
    if len(sys.argv) > 2:
        pictures(sys.argv[2])
    sizes = [16, 24, 32, 48, 256]
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(sys.argv[1], 'wb') as f:
        f.write(out)

if __name__ == '__main__':
    main()
