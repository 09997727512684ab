#!/usr/bin/python3
"""A numpy model of a group's plain labelled frame and its background, written from the
frame's definition: the frame rectangle F is the group's rectangle with its top moved down by
half the label font's ascent; border width w gives n = max(1, w // 2) outlines; outline i
covers the one-pixel edges of {F.x + i, F.y + i, F.w - 2i, F.h - 2i} in the border colour,
or with threeD {F.x + i, F.y + i, F.w - 2i - 1, F.h - 2i - 1} in the top colour and the same
moved one pixel right and down in the bottom colour; every top edge leaves out the label
gap, the columns from left + w + 6 for the label's width plus 4. An opaque group first fills
its rectangle with the background colour. The label's font here measures nothing (ascent 0,
width 0), so the gap is 4 columns wide.

Writes the cases and their expected pixels (0xAARRGGBB words, rows in order) as a C++
include (argument: the output file); group_drawing_test.cpp draws the same cases.
"""

import sys

import numpy as np

W, H = 64, 48
BACK = 0xFF2040A0
BORDER = 0xFF102030
TOP = 0xFFF0E0D0
BOTTOM = 0xFF405060

# x, y, width, height, border width, threeD, opaque
CASES = [
    (4, 4, 50, 36, 1, False, False),
    (4, 4, 50, 36, 2, False, False),
    (6, 5, 40, 30, 4, False, True),
    (4, 4, 50, 36, 2, True, False),
    (3, 6, 56, 38, 6, True, True),
    (10, 10, 12, 9, 2, False, False),
]


def outline(pixels, x, y, w, h, gap_x, gap_w, colour):
    if w <= 0 or h <= 0:
        return
    top = np.zeros(W, dtype=bool)
    top[max(x, 0):max(x + w, 0)] = True
    top[max(gap_x, 0):max(gap_x + gap_w, 0)] = False
    pixels[y, top] = colour
    if h > 1:
        pixels[y + h - 1, x:x + w] = colour
    if h > 2:
        pixels[y + 1:y + h - 1, x] = colour
        if w > 1:
            pixels[y + 1:y + h - 1, x + w - 1] = colour


def model(x, y, w, h, border, three_d, opaque):
    pixels = np.zeros((H, W), dtype=np.uint32)
    if opaque:
        pixels[y:y + h, x:x + w] = BACK
    ascent, label_width = 0, 0
    fx, fy, fw, fh = x, y + ascent // 2, w, h - ascent // 2
    gap_x, gap_w = x + border + 6, label_width + 4
    n = 1 if border < 2 else border // 2
    for i in range(n):
        if three_d:
            outline(pixels, fx + i, fy + i, fw - 2 * i - 1, fh - 2 * i - 1, gap_x, gap_w, TOP)
        else:
            outline(pixels, fx + i, fy + i, fw - 2 * i, fh - 2 * i, gap_x, gap_w, BORDER)
    if three_d:
        for i in range(n):
            outline(pixels, fx + i + 1, fy + i + 1, fw - 2 * i - 1, fh - 2 * i - 1, gap_x, gap_w, BOTTOM)
    return pixels


def main():
    out = ['// Made by group_frame_model.py; do not edit.',
           'static const uint32_t kFrameModelWidth = %d, kFrameModelHeight = %d;' % (W, H),
           'static const uint32_t kFrameBack = 0x%08X, kFrameBorder = 0x%08X, kFrameTop = 0x%08X, '
           'kFrameBottom = 0x%08X;' % (BACK, BORDER, TOP, BOTTOM),
           'struct FrameModelCase { int16_t x, y; uint16_t width, height, border; bool three_d, opaque; '
           'uint32_t pixels[%d]; };' % (W * H),
           'static const FrameModelCase kFrameModelCases[] = {']
    for case in CASES:
        pixels = model(*case).reshape(-1)
        words = ','.join('0x%Xu' % int(p) for p in pixels)
        out.append('    {%d, %d, %d, %d, %d, %s, %s, {%s}},' % (
            case[0], case[1], case[2], case[3], case[4], 'true' if case[5] else 'false',
            'true' if case[6] else 'false', words))
    out.append('};')
    with open(sys.argv[1], 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
