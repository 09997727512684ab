#!/usr/bin/env python3
"""unrtf and pandoc read the engine's RTF exports.

Runs the text tests' peers table with QK_RTF_PEER_DIR set, so that each field's export lands
in NAME.rtf beside NAME.json (the field's text and its bold, italic and underlined words),
then reads every export with unrtf: the text output holds each paragraph's text, and in the
HTML output (decoded by Python's html.parser) the text is the field's and the words inside
b, i and u elements are exactly the field's bold, italic and underlined words. pandoc, when
installed, reads each export too (its JSON tree): the words in order, the bold, italic and
underlined words, and the list items with their kind and depth. pandoc keeps a field's result
only when the instruction and the result are groups of their own inside their destinations,
which the engine does not write, so link texts are left out of what pandoc must read.
"""
import argparse
import html.parser
import json
import os
import shutil
import subprocess
import sys
import unicodedata


def normal(text):
    return " ".join(unicodedata.normalize("NFC", text).replace("\u00a0", " ").split())


class Marks(html.parser.HTMLParser):
    """The decoded text, and the words of it under b, i and u."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = {"b": 0, "i": 0, "u": 0}
        self.in_body = False
        self.chars = []  # (character, frozenset of marks)

    def handle_starttag(self, tag, attrs):
        if tag == "body":
            self.in_body = True
        if tag in self.open:
            self.open[tag] += 1
        if tag == "br":
            self.chars.append(("\n", frozenset()))

    def handle_endtag(self, tag):
        if tag in self.open:
            self.open[tag] -= 1

    def handle_data(self, data):
        if not self.in_body:
            return
        marks = frozenset(t for t, n in self.open.items() if n > 0)
        for ch in data:
            self.chars.append((ch, marks))

    def words(self, mark):
        out, word, marked = [], "", True
        for ch, marks in self.chars + [(" ", frozenset())]:
            if ch.isspace() or ch == "\u00a0":
                if word and marked:
                    out.append(word)
                word, marked = "", True
            else:
                word += ch
                marked = marked and mark in marks
        return sorted(out)

    def text(self):
        return "".join(ch for ch, _ in self.chars)


def ascii_only(text):
    out = "".join(c if ord(c) < 128 else "?" for c in unicodedata.normalize("NFC", text))
    while "??" in out:
        out = out.replace("??", "?")
    return normal(out)


def holds_in_order(haystack, needles):
    at = 0
    for needle in needles:
        found = haystack.find(needle, at)
        if found < 0:
            return needle
        at = found + len(needle)
    return None


def check(name, rtf_path, expect, unrtf):
    problems = []
    text_out = subprocess.run([unrtf, "--text", rtf_path], capture_output=True, check=True).stdout
    # unrtf's text output is 8-bit with '?' for what it cannot map, and its header lines start
    # "###": it is compared in ASCII, every other character one '?' on both sides (the HTML
    # output below checks those characters themselves).
    body = ascii_only(text_out.decode("latin-1").split("-----------------\n", 1)[-1])
    paragraphs = [ascii_only(p) for p in expect["text"].split("\n")]
    missing = holds_in_order(body, [p for p in paragraphs if p])
    if missing is not None:
        problems.append("text output lacks %r: %r" % (missing, normal(body)))

    html_out = subprocess.run([unrtf, "--html", rtf_path], capture_output=True, check=True).stdout
    marks = Marks()
    marks.feed(html_out.decode("utf-8"))
    marks.close()
    decoded = normal(marks.text())
    missing = holds_in_order(decoded, [normal(p) for p in expect["text"].split("\n") if p.strip()])
    if missing is not None:
        problems.append("HTML text lacks %r: %r" % (missing, decoded))
    for mark, key in (("b", "bold"), ("i", "italic"), ("u", "underline")):
        want = sorted(normal(expect[key]).split())
        got = [w for w in marks.words(mark)]
        if got != want:
            problems.append("%s words %r, the field's %r" % (key, got, want))
    for p in problems:
        print("%s: %s" % (name, p))
    return not problems


def pandoc_words(inlines, marks, out):
    """(word piece or None for a space, marks) of an inline list of pandoc's tree."""
    for node in inlines:
        kind, content = node["t"], node.get("c")
        if kind == "Str":
            out.append((content, frozenset(marks)))
        elif kind in ("Space", "SoftBreak", "LineBreak"):
            out.append((None, frozenset()))
        elif kind == "Strong":
            pandoc_words(content, marks | {"bold"}, out)
        elif kind == "Emph":
            pandoc_words(content, marks | {"italic"}, out)
        elif kind == "Underline":
            pandoc_words(content, marks | {"underline"}, out)
        elif kind == "Span":
            underline = {"underline"} if "underline" in content[0][1] else set()
            pandoc_words(content[1], marks | underline, out)
        elif kind in ("Link", "Strikeout", "Superscript", "Subscript", "SmallCaps"):
            pandoc_words(content[1] if kind == "Link" else content, marks, out)


def pandoc_blocks(nodes, depth, words, items):
    for node in nodes:
        kind, content = node["t"], node.get("c")
        if kind in ("Para", "Plain"):
            pieces = []
            pandoc_words(content, set(), pieces)
            word, marks = "", None
            for text, m in pieces + [(None, frozenset())]:
                if text is None:
                    if word:
                        words.append((word, marks))
                    word, marks = "", None
                else:
                    word += text
                    marks = m if marks is None else marks & m
        elif kind in ("BulletList", "OrderedList"):
            for item in content if kind == "BulletList" else content[1]:
                before = len(words)
                pandoc_blocks(item[:1], depth + 1, words, items)
                items.append("%s %d %s" % ("bullet" if kind == "BulletList" else "number", depth + 1,
                                           " ".join(w for w, _ in words[before:])))
                pandoc_blocks(item[1:], depth + 1, words, items)


def check_pandoc(name, rtf_path, expect, pandoc):
    tree = json.loads(subprocess.run([pandoc, "-f", "rtf", "-t", "json", rtf_path], capture_output=True,
                                     check=True).stdout)
    words, items = [], []
    pandoc_blocks(tree["blocks"], 0, words, items)
    links = normal(expect["links"]).split()
    problems = []

    def without_links(ws):
        out = list(ws)
        for link in links:
            if link in out:
                out.remove(link)
        return out

    want = without_links(normal(expect["text"]).split())
    got = [unicodedata.normalize("NFC", w) for w, _ in words]
    if got != want:
        problems.append("pandoc's words %r, the field's %r" % (got, want))
    for key in ("bold", "italic", "underline"):
        want_marked = sorted(without_links(normal(expect[key]).split()))
        got_marked = sorted(unicodedata.normalize("NFC", w) for w, m in words if key in m)
        if got_marked != want_marked:
            problems.append("pandoc's %s words %r, the field's %r" % (key, got_marked, want_marked))
    want_items = [normal(i) for i in expect["items"].split("\n") if i.strip()]
    if [normal(i) for i in items] != want_items:
        problems.append("pandoc's list items %r, the field's %r" % (items, want_items))
    for p in problems:
        print("%s: %s" % (name, p))
    return not problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tests", required=True, help="the text tests' program")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    unrtf = shutil.which("unrtf")
    if unrtf is None:
        print("unrtf is not installed")
        return 77
    pandoc = shutil.which("pandoc")
    if os.path.isdir(args.work):
        shutil.rmtree(args.work)
    os.makedirs(args.work)
    env = dict(os.environ, QK_RTF_PEER_DIR=args.work)
    run = subprocess.run([args.tests, "--gtest_filter=RTF.ThePeersTableReadsBackAndIsWrittenForThePeers"], env=env)
    if run.returncode != 0:
        print("the peers table failed")
        return 1
    names = sorted(f[:-4] for f in os.listdir(args.work) if f.endswith(".rtf"))
    if not names:
        print("no exports were written")
        return 1
    ok = True
    for name in names:
        with open(os.path.join(args.work, name + ".json"), encoding="utf-8") as f:
            expect = json.load(f)
        ok = check(name, os.path.join(args.work, name + ".rtf"), expect, unrtf) and ok
        if pandoc is not None:
            ok = check_pandoc(name, os.path.join(args.work, name + ".rtf"), expect, pandoc) and ok
    print("%d exports read by unrtf%s%s" % (len(names), "" if pandoc is None else " and pandoc",
                                             "" if ok else ", with problems"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
