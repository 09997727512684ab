#!/usr/bin/python3
"""A model of the tile cache's pixels in numpy: scenery layers flattened per cell, back to
front over a clear tile, in the runs a sprite's cells split them into; sprite tiles of the
sprite's own grid; both composited back to front onto an opaque surface, scenery with the
source-over combiner, sprites with the opaque-destination combiner of their ink at their
opacity (the ink model's). Random scenes of translucent scenery and sprites over an opaque
background go to the tile_frames program, whose composited words must equal the model's.

usage: tile_cache_model.py --frames PROGRAM [--emulator WINE] --work DIR [--scenes N]
"""

import argparse
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ink_model as ink  # noqa: E402

TILE = 32
ORIGIN = TILE * 128  # a new sprite's grid anchor: its cells start on multiples of the tile


def words_to_pixels(words):
    return ink.split(np.asarray(words, dtype=np.uint32))


def combine(table_ink, opacity, d, s):
    """The opaque-destination combiner of an ink at one of the ink model's opacities."""
    outputs = ink.combiner("opaque", table_ink, d, s)
    return outputs[ink.OPACITIES.index(opacity)]


def touches_clear(table_ink, opacity):
    """Whether the layer's combiner changes a destination under a clear source."""
    if opacity == 0:
        return False
    d = ink.split(np.array([0xFF000000, 0xFFFFFFFF, 0xFF80C040, 0xFF123456], dtype=np.uint32))
    s = np.zeros_like(d)
    return any(not np.array_equal(combine(table_ink, o, d, s), d) for o in (255, 128))


def touched(x, y, w, h, columns, rows):
    if w <= 0 or h <= 0:
        return 0, 0, 0, 0
    return (max(x // TILE, 0), max(y // TILE, 0), min(-(-(x + w) // TILE), columns), min(-(-(y + h) // TILE), rows))


def intersect(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (x0, y0, x1 - x0, y1 - y0) if x1 > x0 and y1 > y0 else (0, 0, 0, 0)


def model(width, height, layers, premultiplied):
    columns, rows = -(-width // TILE), -(-height // TILE)
    view = (0, 0, width, height)
    # The command list's entries in the order the frame writes them (front to back): a
    # cell's pending scenery becomes a group when a sprite's area reaches the cell (before
    # the sprite's own entry) and at the opaque background.
    commands = []
    pending = [[[] for _ in range(columns)] for _ in range(rows)]

    def flush(cells):
        for r, c in cells:
            if pending[r][c]:
                commands.append(("scenery", pending[r][c], r, c))
                pending[r][c] = []

    for i, l in enumerate(layers):
        if l["kind"] == "scenery":
            c0, r0, c1, r1 = touched(*l["rect"], columns, rows)
            for r in range(r0, r1):
                for c in range(c0, c1):
                    pending[r][c].append(i)
            if l["opaque"]:  # only the background, which covers every cell
                flush([(r, c) for r in range(rows) for c in range(columns)])
        else:
            v = intersect(intersect(l["rect"], l["clip"]), view)
            if v[2] == 0:
                continue
            c0, r0, c1, r1 = touched(*v, columns, rows)
            flush([(r, c) for r in range(r0, r1) for c in range(c0, c1)])
            commands.append(("sprite", i, v, None))
    surface = np.full((height, width, 4), 0, dtype=np.int64)
    surface[:, :, 3] = 255
    for kind, what, r, c in reversed(commands):
        if kind == "scenery":
            x0, y0 = c * TILE, r * TILE
            tile = np.zeros((TILE, TILE, 4), dtype=np.int64)
            for index in reversed(what):
                rect = intersect(layers[index]["rect"], (x0, y0, TILE, TILE))
                if rect[2] == 0:
                    continue
                s = premultiplied[index]
                ys, xs = slice(rect[1] - y0, rect[1] - y0 + rect[3]), slice(rect[0] - x0, rect[0] - x0 + rect[2])
                block = tile[ys, xs].reshape(-1, 4)
                tile[ys, xs] = ink.source_over(block, np.tile(s, (len(block), 1)), 255).reshape(rect[3], rect[2], 4)
            if np.all(tile == 0):
                continue  # one clear colour: nothing is composited
            w, h = min(TILE, width - x0), min(TILE, height - y0)
            d = surface[y0:y0 + h, x0:x0 + w].reshape(-1, 4)
            surface[y0:y0 + h, x0:x0 + w] = ink.source_over(d, tile[:h, :w].reshape(-1, 4), 255).reshape(h, w, 4)
        else:
            l, v = layers[what], r
            lx, ly = l["rect"][0], l["rect"][1]
            k0, j0 = (v[0] - lx) // TILE, (v[1] - ly) // TILE
            k1, j1 = -(-(v[0] + v[2] - lx) // TILE), -(-(v[1] + v[3] - ly) // TILE)
            # The layer composites over its rectangle within its clip; a clear tile is left
            # out unless the ink changes a destination under a clear source.
            clip = intersect(intersect(l["clip"], l["rect"]), view)
            clear = np.all(premultiplied[what] == 0)
            for j in range(j0, j1):
                for k in range(k0, k1):
                    sq = (lx + k * TILE, ly + j * TILE, TILE, TILE)
                    if clear and not touches_clear(l["ink"], l["opacity"]):
                        continue
                    area = intersect(sq, clip)
                    if area[2] == 0:
                        continue
                    x, y, w, h = area
                    s = np.zeros((h, w, 4), dtype=np.int64)
                    part = intersect(area, l["rect"])
                    if part[2] > 0:
                        s[part[1] - y:part[1] - y + part[3], part[0] - x:part[0] - x + part[2]] = premultiplied[what]
                    d = surface[y:y + h, x:x + w].reshape(-1, 4)
                    out = combine(l["ink"], l["opacity"], d, s.reshape(-1, 4))
                    surface[y:y + h, x:x + w] = out.reshape(h, w, 4)
    return surface


def scene(rng):
    width, height = int(rng.integers(40, 200)), int(rng.integers(40, 160))
    layers = []
    for _ in range(int(rng.integers(1, 8))):
        x, y = int(rng.integers(-30, width)), int(rng.integers(-30, height))
        w, h = int(rng.integers(1, 120)), int(rng.integers(1, 120))
        alpha = int(rng.choice([255, 255, 128, 64, 1, 0]))
        color = alpha << 24 | int(rng.integers(0, 1 << 24))
        if rng.random() < 0.4:
            clip = (int(rng.integers(-10, width)), int(rng.integers(-10, height)), int(rng.integers(1, 150)),
                    int(rng.integers(1, 150))) if rng.random() < 0.5 else (x, y, w, h)
            layers.append({"kind": "sprite", "rect": (x, y, w, h), "color": color,
                           "opacity": int(rng.choice(ink.OPACITIES)), "ink": int(rng.integers(0, 50)), "clip": clip})
        else:
            layers.append({"kind": "scenery", "rect": (x, y, w, h), "color": color, "opaque": False})
    background = 0xFF000000 | int(rng.integers(0, 1 << 24))
    # As a stack's view ends every frame: an opaque layer over every cell.
    layers.append({"kind": "scenery", "rect": (0, 0, 8192, 8192), "color": background, "opaque": True})
    return width, height, layers


def describe(width, height, layers):
    lines = ["viewport %d %d" % (width, height)]
    for l in layers:
        x, y, w, h = l["rect"]
        if l["kind"] == "scenery":
            lines.append("scenery %d %d %d %d %08x%s" % (x, y, w, h, l["color"], " opaque" if l["opaque"] else ""))
        else:
            lines.append("sprite %d %d %d %d %08x %d %d %d %d %d %d" % (x, y, w, h, l["color"], l["opacity"],
                                                                       l["ink"], *l["clip"]))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--frames", required=True)
    ap.add_argument("--emulator", default="")
    ap.add_argument("--work", required=True)
    ap.add_argument("--scenes", type=int, default=60)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    rng = np.random.default_rng(102)
    failures = 0
    for n in range(args.scenes):
        width, height, layers = scene(rng)
        path = os.path.join(args.work, "scene-%d.txt" % n)
        with open(path, "w") as f:
            f.write(describe(width, height, layers))
        command = ([args.emulator] if args.emulator else []) + [args.frames, path]
        proc = subprocess.run(command, stdout=subprocess.PIPE)
        if proc.returncode != 0:
            print("scene %d: program exited with %d (%s)" % (n, proc.returncode, path))
            failures += 1
            continue
        got = np.frombuffer(proc.stdout, dtype=np.uint32)
        premultiplied = words_to_pixels(got[:len(layers)])
        pixels = got[len(layers):]
        want = ink.join(model(width, height, layers, premultiplied).reshape(-1, 4))
        if len(pixels) != len(want) or not np.array_equal(pixels, want):
            failures += 1
            bad = np.nonzero(pixels != want)[0] if len(pixels) == len(want) else []
            print("scene %d (%s): %d pixels differ" % (n, path, len(bad)))
            for i in bad[:5]:
                print("  %d,%d: got %08x want %08x" % (i % width, i // width, pixels[i], want[i]))
            continue
        os.remove(path)
    print("%d scenes, %s" % (args.scenes, "all equal" if failures == 0 else "%d differ" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
