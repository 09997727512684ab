#!/usr/bin/env python3
"""Writes the Strings tests' peer tables (a C++ include) from real peers, run at build time:

  - coreutils printf (/usr/bin/printf, not the shell's builtin) for the d, i, o, u, x, X,
    c, e, E, f, g and G conversions over every flag set, width and precision below;
  - Python's fnmatch.fnmatchcase for generated wildcard patterns (*, ?, sets, ranges, "!")
    over generated ASCII texts;
  - Python's stable sorted() with the sorter's key rules for text (caseless), binary and
    numeric sorts of generated lists, both directions.

Both targets' tests include the same file, so the win32 build is held to the same texts.

usage: strings_peer_cases.py OUTPUT
"""

import fnmatch
import random
import re
import subprocess
import sys

INTEGER_CONVERSIONS = "dioxXu"
REAL_CONVERSIONS = "eEfgG"
FLAGS = ["", "-", "0", "+", " ", "#", "-+", "0 ", "#0", "-#"]
WIDTHS = ["", "1", "8"]
PRECISIONS = ["", ".0", ".3"]
INTEGERS = ["0", "7", "42", "-42", "255", "65535", "2147483647", "-2147483648"]
REALS = ["0", "1", "3.14159", "-1234.5678", "0.00001", "1e20", "-0.5", "123456789"]
CHARS = [65, 48, 122]


def format_cases():
    cases = []  # (format, argument as the script gives it, argument as printf takes it)
    for conversion in INTEGER_CONVERSIONS + REAL_CONVERSIONS:
        values = REALS if conversion in REAL_CONVERSIONS else INTEGERS
        if conversion in "ouxX":
            values = [v for v in values if not v.startswith("-")]  # printf's are 64 bits wide
        for flags in FLAGS:
            if "#" in flags and conversion in "diu":
                continue  # undefined in C; printf refuses it
            for width in WIDTHS:
                for precision in PRECISIONS:
                    for value in values:
                        cases.append(("%" + flags + width + precision + conversion, value, value))
    for flags in ["", "-"]:
        for width in WIDTHS:
            for code in CHARS:
                cases.append(("%" + flags + width + "c", str(code), chr(code)))
    # One printf run: the formats one a line, the arguments in order.
    joined = "\n".join(c[0] for c in cases) + "\n"
    run = subprocess.run(["/usr/bin/printf", joined] + [c[2] for c in cases], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("printf failed: " + run.stderr[:200])
    out = run.stdout
    lines = out.split("\n")[:-1]
    assert len(lines) == len(cases), (len(lines), len(cases))
    return [(f, a, e) for (f, a, _), e in zip(cases, lines)]


def random_pattern(rng):
    pieces = []
    for _ in range(rng.randint(0, 4)):
        kind = rng.random()
        if kind < 0.35:
            pieces.append(rng.choice("abc-"))
        elif kind < 0.55:
            pieces.append("?")
        elif kind < 0.75:
            pieces.append("*")
        else:
            items = []
            for _ in range(rng.randint(1, 2)):
                lo, hi = sorted(rng.sample("abcd", 2))
                items.append(lo + "-" + hi if rng.random() < 0.5 else lo)
            pieces.append("[" + ("!" if rng.random() < 0.4 else "") + "".join(items) + "]")
    return "".join(pieces)


def wildcard_cases():
    rng = random.Random(24)
    patterns = sorted({random_pattern(rng) for _ in range(120)})
    texts = sorted({"".join(rng.choice("abcd-") for _ in range(rng.randint(0, 4))) for _ in range(40)})
    return [(p, t, fnmatch.fnmatchcase(t, p)) for p in patterns for t in texts]


LOWEST = -1.7976931348623157e308


def numeric_key(item):
    # Leading White_Space, then the run of digits, "+", "-" and "."; no number: the lowest.
    run = re.match(r"\s*([0-9+\-.]*)", item).group(1)
    try:
        return float(run) if run else LOWEST
    except ValueError:
        return LOWEST


def random_item(rng, numeric):
    if numeric:
        shape = rng.random()
        if shape < 0.15:
            return rng.choice(["", "x", "abc", " ", "-", "."])
        text = (" " * rng.randint(0, 2)) + ("-" if rng.random() < 0.3 else "") + str(rng.randint(0, 30))
        if rng.random() < 0.3:
            text += "." + str(rng.randint(0, 9))
        if rng.random() < 0.2:
            text += rng.choice([" apples", "x", "-1"])
        return text
    return "".join(rng.choice("aAbB1 _") for _ in range(rng.randint(0, 3)))


SORT_TEXT, SORT_BINARY, SORT_NUMERIC = 7, 8, 9
ASCENDING, DESCENDING = 12, 13


def sort_cases():
    rng = random.Random(171)
    keys = {SORT_TEXT: str.lower, SORT_BINARY: lambda s: s.encode(), SORT_NUMERIC: numeric_key}
    cases = []
    for kind, key in keys.items():
        for _ in range(6):
            items = [random_item(rng, kind == SORT_NUMERIC) for _ in range(rng.randint(1, 60))]
            for direction in (ASCENDING, DESCENDING):
                expected = sorted(items, key=key, reverse=direction == DESCENDING)
                cases.append((kind, direction, items, expected))
    return cases


def c_string(text):
    return '"' + "".join(c if c.isalnum() or c in " %-+#.,_!*[]" else "\\x%02x\"\"" % ord(c) for c in text) + '"'


def main():
    lines = ["// Generated by tests/exec/strings_peer_cases.py from coreutils printf and Python's fnmatch",
             "// and sorted: do not edit.", "", "static const QKPeerFormatCase kQKPeerFormatCases[] = {"]
    lines += ["    {%s, %s, %s}," % (c_string(f), c_string(a), c_string(e)) for f, a, e in format_cases()]
    lines += ["};", "", "static const QKPeerWildcardCase kQKPeerWildcardCases[] = {"]
    lines += ["    {%s, %s, %s}," % (c_string(p), c_string(t), "true" if m else "false") for p, t, m in wildcard_cases()]
    lines += ["};", "", "// Items and expected order joined by line feeds.",
              "static const QKPeerSortCase kQKPeerSortCases[] = {"]
    lines += ["    {%d, %d, %s, %s}," % (k, d, c_string("\n".join(i)), c_string("\n".join(e)))
              for k, d, i, e in sort_cases()]
    lines += ["};", ""]
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
