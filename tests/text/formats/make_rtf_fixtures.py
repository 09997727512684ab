#!/usr/bin/env python3
"""Makes the RTF fixtures of other programs, run by hand (the fixtures are committed).

One small document (bold, italic, underline, a font change, both list kinds, a link, a table
row, accented, Greek and Japanese words) written as RTF by pandoc (`pandoc -s -t rtf`) into
tests/data/rtf/pandoc_document.rtf. Beside it, pandoc_document.txt holds what the document
says as pandoc itself reads its source (its JSON tree): the words in order, the bold, italic
and underlined words, and the text of each list item with its kind. AbiWord and LibreOffice
are not installed on the machines this runs on, so they write no fixtures.

unrtf is no oracle for this file: it drops the character after each \\uN? escape and writes
"hyperlink" for a link's text, so the words come from pandoc's tree instead.
"""
import json
import os
import subprocess
import sys

DOCUMENT = """Plain **bold** *italic* [underlined]{.underline} and `mono` words.

A link to [the site](http://example.com/a?b=c) here.

- first bullet
- second **bullet**

1. numbered one
2. numbered *two*

| left | right |
|------|-------|
| cell a | cell b |

Accented café déjà, Greek αβγ λόγος, Japanese 日本語 テキスト.
"""


def inline_text(inlines, marks, out):
    """Appends (word piece, marks) for each piece of text; spaces as None."""
    for node in inlines:
        kind, content = node["t"], node.get("c")
        if kind == "Str":
            out.append((content, frozenset(marks)))
        elif kind in ("Space", "SoftBreak", "LineBreak"):
            out.append((None, frozenset()))
        elif kind == "Strong":
            inline_text(content, marks | {"bold"}, out)
        elif kind == "Emph":
            inline_text(content, marks | {"italic"}, out)
        elif kind == "Underline":
            inline_text(content, marks | {"underline"}, out)
        elif kind == "Span":
            classes = content[0][1]
            inline_text(content[1], marks | ({"underline"} if "underline" in classes else set()), out)
        elif kind == "Link":
            inline_text(content[1], marks, out)
        elif kind == "Code":
            out.append((content[1], frozenset(marks)))
        else:
            raise SystemExit("unexpected inline %s" % kind)


def words_of(pieces):
    """Whole words with the marks every piece of them has."""
    words, word, marks = [], "", None
    for text, m in pieces + [(None, frozenset())]:
        if text is None:
            if word:
                words.append((word, marks))
            word, marks = "", None
        else:
            word += text
            marks = m if marks is None else marks & m
    return words


def blocks(nodes, out, items):
    for node in nodes:
        kind, content = node["t"], node.get("c")
        if kind in ("Para", "Plain"):
            pieces = []
            inline_text(content, set(), pieces)
            out.extend(words_of(pieces))
        elif kind in ("BulletList", "OrderedList"):
            for item in content if kind == "BulletList" else content[1]:
                before = len(out)
                blocks(item, out, items)
                items.append(("bullet" if kind == "BulletList" else "number",
                              " ".join(w for w, _ in out[before:])))
        elif kind == "Table":
            # [attr, caption, colspecs, head, bodies, foot]: every cell's blocks in order.
            head, bodies = content[3], content[4]
            rows = head[1] + [r for body in bodies for r in body[2] + body[3]]
            for row in rows:
                for cell in row[1]:
                    blocks(cell[4], out, items)
        else:
            raise SystemExit("unexpected block %s" % kind)


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    folder = os.path.join(root, "tests", "data", "rtf")
    os.makedirs(folder, exist_ok=True)
    rtf = subprocess.run(["pandoc", "-f", "markdown", "-s", "-t", "rtf"], input=DOCUMENT.encode("utf-8"),
                         capture_output=True, check=True).stdout
    with open(os.path.join(folder, "pandoc_document.rtf"), "wb") as f:
        f.write(rtf)
    tree = json.loads(subprocess.run(["pandoc", "-f", "markdown", "-t", "json"], input=DOCUMENT.encode("utf-8"),
                                     capture_output=True, check=True).stdout)
    words, items = [], []
    blocks(tree["blocks"], words, items)
    lines = ["words " + " ".join(w for w, _ in words)]
    for mark in ("bold", "italic", "underline"):
        lines.append(mark + " " + " ".join(w for w, m in words if mark in m))
    lines += ["%s %s" % item for item in items]
    with open(os.path.join(folder, "pandoc_document.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote pandoc_document.rtf and pandoc_document.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
