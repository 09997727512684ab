#!/usr/bin/env python3
"""Python's html.parser reads the engine's HTML exports.

Runs the text tests' table of styled fields (HTMLPeerExports), which writes each export and
its field's text into the work folder, then parses every export: elements close in the order
they opened, every attribute value is double-quoted, every named reference is one of
HTML 4.01, every numeric one names a character a text can hold, the bytes are ASCII (all else
is a reference), and the text inside the p elements (with each image's char attribute),
decoded, is the field's text, paragraphs joined by line feeds.
"""

import argparse
import html.entities
import os
import re
import shutil
import subprocess
import sys
from html.parser import HTMLParser

VOID = {"img", "br"}
START_TAG = re.compile(r'^<[a-z]+(?: [a-z]+(?:="[^"]*")?)*>$')


class ExportReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.stack = []
        self.errors = []
        self.paragraphs = []
        self.current = None

    def add(self, text):
        if self.current is not None:
            self.current.append(text)

    def handle_starttag(self, tag, attrs):
        raw = self.get_starttag_text()
        if not START_TAG.match(raw):
            self.errors.append("attributes not quoted: %r" % raw)
        if tag == "p":
            if self.current is not None:
                self.errors.append("p inside p")
            self.current = []
        if tag == "img":
            self.add(dict(attrs).get("char", ""))
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.errors.append("self-closing tag %s" % tag)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("closing %s, open %s" % (tag, self.stack))
            return
        self.stack.pop()
        if tag == "p":
            self.paragraphs.append("".join(self.current))
            self.current = None

    def handle_data(self, data):
        if self.current is None:
            if data.strip("\n"):
                self.errors.append("text outside p: %r" % data)
            return
        self.add(data)

    def handle_entityref(self, name):
        if name not in html.entities.name2codepoint:
            self.errors.append("unknown reference &%s;" % name)
            return
        self.add(chr(html.entities.name2codepoint[name]))

    def handle_charref(self, name):
        value = int(name[1:], 16) if name[:1] in "xX" else int(name)
        if value > 0x10FFFF or 0xD800 <= value < 0xE000:
            self.errors.append("reference to no character &#%s;" % name)
            return
        self.add(chr(value))


def check(path):
    with open(path, "rb") as f:
        data = f.read()
    with open(path[:-5] + ".txt", "rb") as f:
        expected = f.read().decode("utf-8")
    problems = []
    if any(b >= 128 for b in data):
        problems.append("bytes outside ASCII")
    reader = ExportReader()
    reader.feed(data.decode("latin-1"))
    reader.close()
    problems += reader.errors
    if reader.stack:
        problems.append("left open: %s" % reader.stack)
    text = "\n".join(reader.paragraphs)
    if text != expected:
        problems.append("text %r, field %r" % (text, expected))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="the text tests' program")
    parser.add_argument("--emulator", default="", help="a wrapper that runs it (Wine)")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    command = ([args.emulator] if args.emulator else []) + [args.exe, "--gtest_filter=HTMLPeerExports.*"]
    env = dict(os.environ, QK_HTML_PEER_DIR=args.work)
    run = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    if run.returncode != 0:
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        print("the exporting test failed")
        return 1
    exports = sorted(name for name in os.listdir(args.work) if name.endswith(".html"))
    if len(exports) < 2:
        print("no exports written")
        return 1
    failed = 0
    for name in exports:
        problems = check(os.path.join(args.work, name))
        for problem in problems:
            print("%s: %s" % (name, problem))
        failed += bool(problems)
    print("%d exports read, %d with problems" % (len(exports), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
