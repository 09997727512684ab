#!/usr/bin/python3
"""Models of the image control, written from its rules rather than its code, and the tables
of cases they answer (written as a C++ include).

Transform: a picture of natural size w x h in a control rectangle, turned by an angle and
flipped. With an angle, or lock location and another size, or a flip: the rotated bounds
W = ceil(w|cos| + h|sin|), H likewise (noise below 1e-6 of a whole number ignored); the
transform takes the picture's centre to the origin, rotates by -angle, flips, and moves the
centre to (W/2, H/2); with lock location it is then scaled into the control, else the
control takes W x H about its centre (x grows by (old - new) >> 1, plus 1 when the old
width is odd and the new one even; likewise y). Without an angle: the flips about the centre
and the scale from w x h to the control's size; none when nothing asks for one.

Animation: from frame f with r repeats left, a step moves one frame in the current direction;
past either end one repeat is used (when r > 0); at 0 the animation stops on the frame it
showed; otherwise a palindrome turns (to the last but one going back, or frame 1 going
forward) and any other animation wraps to the first frame (the last going back).
"""
import math
import sys

import numpy as np


def snap(v):
    w = round(v)
    return float(w) if abs(v - w) < 1e-6 else v


def translate(x, y):
    return np.array([[1.0, 0, x], [0, 1.0, y], [0, 0, 1.0]])


def scale(x, y):
    return np.array([[x, 0, 0], [0, y, 0], [0, 0, 1.0]])


def rotate(degrees):
    t = math.radians(degrees)
    return np.array([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1.0]])


def transform_case(w, h, rect, angle, flips, lock):
    x, y, cw, ch = rect
    fx = -1.0 if flips & 1 else 1.0
    fy = -1.0 if flips & 2 else 1.0
    m = None
    tw, th = w, h
    if angle != 0:
        t = math.radians(angle)
        W = math.ceil(snap(w * abs(math.cos(t)) + h * abs(math.sin(t))))
        H = math.ceil(snap(w * abs(math.sin(t)) + h * abs(math.cos(t))))
        m = translate(W / 2, H / 2) @ scale(fx, fy) @ rotate(-angle) @ translate(-w / 2, -h / 2)
        if lock:
            m = scale(cw / W, ch / H) @ m
            tw, th = cw, ch
        else:
            tw, th = W, H
        nx, ny = x, y
        if (tw, th) != (cw, ch):
            dx = (cw - tw) >> 1
            if cw % 2 == 1 and tw % 2 == 0:
                dx += 1
            dy = (ch - th) >> 1
            if ch % 2 == 1 and th % 2 == 0:
                dy += 1
            nx, ny = x + dx, y + dy
        rect = (nx, ny, tw, th)
    elif (cw, ch) != (w, h):
        m = scale(cw / w, ch / h) @ translate(w / 2, h / 2) @ scale(fx, fy) @ translate(-w / 2, -h / 2)
    elif flips:
        m = translate(w / 2, h / 2) @ scale(fx, fy) @ translate(-w / 2, -h / 2)
    has = m is not None
    if m is None:
        m = np.identity(3)
    return has, m, rect


def transform_cases():
    out = []
    sizes = [(10, 20), (7, 5), (13, 8), (1, 1), (6, 6)]
    for (w, h) in sizes:
        for angle in range(0, 360, 15):
            for flips in range(4):
                for lock in (False, True):
                    # Locked controls keep another size than the picture's.
                    rect = (100, 50, w + 5, h + 3) if lock else (100, 50, w, h)
                    has, m, new_rect = transform_case(w, h, rect, angle, flips, lock)
                    out.append((w, h, rect, angle, flips, lock, has, m, new_rect))
    # A control scaled without an angle, with and without flips.
    for flips in range(4):
        has, m, new_rect = transform_case(8, 4, (0, 0, 16, 12), 0, flips, False)
        out.append((8, 4, (0, 0, 16, 12), 0, flips, False, has, m, new_rect))
    return out


def animation(frames, repeat, palindrome, steps):
    """The frames shown after each of the steps, and whether a step is still due after it."""
    frame, left, backward = 0, repeat, False
    shown = []
    for _ in range(steps):
        if left == 0:
            break
        nxt = frame + (-1 if backward else 1)
        if nxt < 0 or nxt >= frames:
            if left > 0:
                left -= 1
            if left == 0:
                shown.append((frame, False))
                break
            if palindrome:
                backward = not backward
                nxt = frames - 2 if backward else 1
            else:
                nxt = frames - 1 if backward else 0
        frame = nxt
        shown.append((frame, left != 0))
    return shown


def main(path):
    lines = ["// Written by tests/images/model/image_control_model.py; do not edit.", "#pragma once", "",
             "#include <cstdint>", "", "struct ModelImageTransform {",
             "    uint32_t w, h;", "    int16_t x, y;", "    uint16_t cw, ch;", "    uint16_t angle;",
             "    uint8_t flips;", "    bool lock;", "    bool has_transform;", "    double m[6];",
             "    int16_t nx, ny;", "    uint16_t nw, nh;", "};", "",
             "const ModelImageTransform kModelImageTransforms[] = {"]
    for (w, h, rect, angle, flips, lock, has, m, new_rect) in transform_cases():
        a, c, tx = m[0]
        b, d, ty = m[1]
        vals = ", ".join("%.9g" % v for v in (a, b, c, d, tx, ty))
        lines.append("    {%d, %d, %d, %d, %d, %d, %d, %d, %s, %s, {%s}, %d, %d, %d, %d}," % (
            w, h, rect[0], rect[1], rect[2], rect[3], angle, flips, "true" if lock else "false",
            "true" if has else "false", vals, new_rect[0], new_rect[1], new_rect[2], new_rect[3]))
    lines += ["};", "", "struct ModelAnimationStep {", "    int16_t frame;", "    bool due;", "};", "",
              "struct ModelAnimation {", "    uint32_t frames;", "    int16_t repeat;", "    bool palindrome;",
              "    uint32_t count;", "    ModelAnimationStep steps[40];", "};", "",
              "const ModelAnimation kModelAnimations[] = {"]
    for frames in (2, 3, 4):
        for repeat in (-1, 0, 1, 2, 3):
            for palindrome in (False, True):
                steps = animation(frames, repeat, palindrome, 40)
                body = ", ".join("{%d, %s}" % (f, "true" if due else "false") for f, due in steps) or "{0, false}"
                lines.append("    {%d, %d, %s, %d, {%s}}," % (frames, repeat, "true" if palindrome else "false",
                                                            len(steps), body))
    lines += ["};", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1])
