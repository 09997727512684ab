#!/usr/bin/python3
"""Every premultiplied pixel pair through the dodge, burn, soft-light and difference inks of
both combiner tables, against the numpy model of tests/graphics/model/ink_model.py. Each
colour channel is independent, so the pairs (source colour, source alpha, destination colour,
destination alpha) with colour <= alpha are packed three to a pixel, one source alpha at a
time. Not part of the tests: it runs for many minutes.

usage: ink_exhaustive.py --outputs INK_OUTPUTS [--emulator WINE] --work DIR [--alphas A,B,...]
"""

import argparse
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "graphics", "model"))
import ink_model as model  # noqa: E402

INKS = (44, 45, 47, 48)


def pairs_for(sa):
    """Every (sc, dc, da) with sc <= sa, dc <= da, packed three channels a pixel."""
    da = np.concatenate([np.full(a + 1, a, np.int64) for a in range(256)])
    dc = np.concatenate([np.arange(a + 1, dtype=np.int64) for a in range(256)])
    sc = np.repeat(np.arange(sa + 1, dtype=np.int64), len(da))
    da, dc = np.tile(da, sa + 1), np.tile(dc, sa + 1)
    # Three channels a pixel share one destination alpha: keep the triples within one da by
    # sorting on it and padding each alpha's run to a multiple of 3.
    order = np.argsort(da, kind="stable")
    sc, dc, da = sc[order], dc[order], da[order]
    out_s, out_d = [], []
    bounds = np.searchsorted(da, np.arange(257))
    for a in range(256):
        lo, hi = bounds[a], bounds[a + 1]
        pad = (-(hi - lo)) % 3
        c_s = np.concatenate([sc[lo:hi], np.zeros(pad, np.int64)]).reshape(-1, 3)
        c_d = np.concatenate([dc[lo:hi], np.zeros(pad, np.int64)]).reshape(-1, 3)
        out_s.append(np.concatenate([c_s, np.full((len(c_s), 1), sa, np.int64)], axis=1))
        out_d.append(np.concatenate([c_d, np.full((len(c_d), 1), a, np.int64)], axis=1))
    s, d = np.concatenate(out_s), np.concatenate(out_d)
    pad = (-len(s)) % model.WIDTH
    return (np.concatenate([s, np.zeros((pad, 4), np.int64)]),
            np.concatenate([d, np.full((pad, 4), 255, np.int64)]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--outputs", required=True)
    ap.add_argument("--emulator", default="")
    ap.add_argument("--work", required=True)
    ap.add_argument("--alphas", default=",".join(str(a) for a in range(256)))
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    path = os.path.join(args.work, "exhaustive.bin")
    failures, channels, start = 0, 0, time.time()
    for sa in (int(a) for a in args.alphas.split(",")):
        s, d = pairs_for(sa)
        with open(path, "wb") as f:
            f.write(np.uint32(len(s)).tobytes() + model.join(s).tobytes() + model.join(d).tobytes())
        for table in ("alpha", "opaque"):
            command = ([args.emulator] if args.emulator else []) + [
                args.outputs, table, path, ",".join(str(i) for i in INKS) + ":255"]
            got = subprocess.run(command, stdout=subprocess.PIPE, check=True).stdout
            offset = 0
            for ink in INKS:
                want = model.join(model.combiner(table, ink, d, s)[-1]).tobytes()
                part = got[offset:offset + len(want)]
                offset += len(want)
                if part != want:
                    bad = np.nonzero(np.frombuffer(part, np.uint32) != np.frombuffer(want, np.uint32))[0]
                    failures += len(bad)
                    print("sa %d %s ink %d: %d pixels differ, first %d" % (sa, table, ink, len(bad), bad[0]))
        channels += 3 * len(s)
        if sa % 32 == 0:
            print("sa %d done, %.0f s" % (sa, time.time() - start), flush=True)
    os.remove(path)
    print("%d channel pairs a table and ink, %d pixels differ, %.0f s" % (channels, failures, time.time() - start))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
