#!/usr/bin/env python3
"""Lists the product's "Minimal form (<key>): <what is missing>" comments by key.

A marker that waits for more than one issue names their keys with commas: "(fonts, images)".
The keys and their issues' titles are tools/marker_keys.txt. A marker runs on over the
comment lines that follow it. Prints each key that has markers, its title and its markers
(file:line: text); with --key, only that key's. Fails (exit 1), listing them first, on a
marker whose key is not in the list and on any other mention of a minimal form (the old
forms "Minimal form:" and "Minimal forms of ..."), so that every one can be found by key.
"""

import argparse
import collections
import os
import re
import sys

SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inc", ".def", ".ipp"}
SKIP_TOP = {"tests", "fuzz", "bench", "build", "deps", "cmake", "examples"}
MENTION = re.compile(r"minimal\s+forms?\b", re.IGNORECASE)
MARKER = re.compile(r"Minimal form \(([^()\s,]+(?:, [^()\s,]+)*)\): (\S.*)")
COMMENT = re.compile(r"^\s*(//+|/?\*+|#)\s?(.*?)\s*(\*/)?\s*$")
KEY = re.compile(r"^[a-z][a-z0-9-]*$")


class KeysError(Exception):
    pass


def read_keys(path):
    keys = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            key, _, title = line.partition(" ")
            where = f"{path}:{number}"
            if not KEY.match(key):
                raise KeysError(f"{where}: '{key}' is not a key (lower-case letters, digits, '-')")
            if not title.strip():
                raise KeysError(f"{where}: the key '{key}' needs its issue's title")
            if key in keys:
                raise KeysError(f"{where}: the key '{key}' is listed twice")
            keys[key] = title.strip()
    return keys


def source_files(root):
    for directory, subdirs, files in os.walk(root):
        relative = os.path.relpath(directory, root).replace(os.sep, "/")
        if relative == ".":
            subdirs[:] = [d for d in subdirs if d not in SKIP_TOP]
        subdirs[:] = sorted(d for d in subdirs if not d.startswith("."))
        for name in sorted(files):
            if os.path.splitext(name)[1] in SOURCE_SUFFIXES:
                yield os.path.normpath(os.path.join(relative, name)).replace(os.sep, "/")


def continuation(lines, start):
    """The text of the comment lines after a marker that starts its own comment line."""
    words = []
    for line in lines[start:]:
        match = COMMENT.match(line)
        if not match or not match.group(2) or MENTION.search(line):
            break
        words.append(match.group(2))
        if match.group(3):
            break
    return words


def scan(root):
    """(markers by key, faults) over the product's sources."""
    markers = collections.defaultdict(list)
    faults = []
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for index, line in enumerate(lines):
            for mention in MENTION.finditer(line):
                where = f"{path}:{index + 1}"
                match = MARKER.match(line, mention.start())
                if not match:
                    faults.append(f"{where}: old form, write 'Minimal form (<key>): <what is missing>': "
                                  f"{line[mention.start():].strip()}")
                    continue
                own, closed, _ = match.group(2).partition("*/")
                text = [own.strip()]
                if line.lstrip().startswith(("//", "/*", "*", "#")) and not closed:
                    text += continuation(lines, index + 1)
                for key in match.group(1).split(", "):
                    markers[key].append((where, " ".join(text)))
    return markers, faults


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree (default: this one)")
    parser.add_argument("--keys", help="the key list (default: ROOT/tools/marker_keys.txt)")
    parser.add_argument("--key", help="list only this key's markers")
    options = parser.parse_args(argv)
    try:
        keys = read_keys(options.keys or os.path.join(options.root, "tools", "marker_keys.txt"))
    except (KeysError, OSError) as error:
        print(f"list_markers: {error}", file=sys.stderr)
        return 2
    if options.key is not None and options.key not in keys:
        print(f"list_markers: '{options.key}' is not in the key list", file=sys.stderr)
        return 2
    markers, faults = scan(options.root)
    for key in sorted(k for k in markers if k not in keys):
        faults += [f"{where}: unknown key '{key}'" for where, _ in markers[key]]
    for fault in faults:
        print(fault)
    for key, title in keys.items():
        if key in markers and options.key in (None, key):
            print(f"\n{key}: {title} ({len(markers[key])})")
            for where, text in markers[key]:
                print(f"  {where}: {text}")
    if faults:
        print(f"\nlist_markers: {len(faults)} markers without a known key", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
