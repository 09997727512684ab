#!/usr/bin/env python3
"""Makes the RTF fixtures of other programs, run by hand (the fixtures are committed):

    python3 tests/text/formats/make_rtf_fixtures.py

One small document (bold, italic, underline, a font change, a colour, both list kinds, a link,
a table row, accented, Greek and Japanese words) written as RTF by three programs, each into
tests/data/rtf/<program>_document.rtf:
  - pandoc, from the markdown source (`pandoc -s -t rtf`; its writer drops the font and the
    colour of spans, so those words are plain there);
  - AbiWord (`abiword --to=rtf`) and LibreOffice Writer (`soffice --headless --convert-to rtf`),
    both from pandoc's standalone HTML of the same source. HTML rather than .docx or .odt
    because pandoc carries the spans' font and colour into HTML only; standalone because its
    meta charset is what makes AbiWord read the bytes as UTF-8 (it takes a bare fragment as
    Latin-1). LibreOffice runs headless with a private profile, the HTML read through its
    Writer filter (the Writer/Web one it would pick has no RTF export).

Beside each, <program>_document.txt holds what the document says as pandoc itself reads the
source (its JSON tree): the words in order, the bold, italic and underlined words, and the
text of each list item with its kind, and the link, the colour and the font each span of
words has, where the program carries them. All three come from that one source, so the readings
are one but for what a program adds of its own (LibreOffice's bold table head, below).

unrtf is no oracle for these files: it drops the character after each \\uN? escape, writes
"hyperlink" for a link's text in pandoc's file and nothing for it in AbiWord's, and garbles
AbiWord's \\uc0 runs of Greek and Japanese, so the words come from pandoc's tree instead.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

DOCUMENT = """Plain **bold** *italic* [underlined]{.underline} and `mono` words,
a [font change]{style="font-family: Courier New"} and [red words]{style="color: red"}.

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


def blocks(nodes, out, items, marks=frozenset(), head_marks=frozenset()):
    """Appends the words of the blocks to out and their list items to items; head_marks are
    the marks the table's head row gets besides its own."""
    for node in nodes:
        kind, content = node["t"], node.get("c")
        if kind in ("Para", "Plain"):
            pieces = []
            inline_text(content, set(marks), pieces)
            out.extend(words_of(pieces))
        elif kind in ("BulletList", "OrderedList"):
            for item in content if kind == "BulletList" else content[1]:
                before = len(out)
                blocks(item, out, items, marks, head_marks)
                items.append(("bullet" if kind == "BulletList" else "number",
                              " ".join(w for w, _ in out[before:])))
        elif kind == "Table":
            # [attr, caption, colspecs, head, bodies, foot]: every cell's blocks in order.
            head, bodies = content[3], content[4]
            rows = [(r, marks | head_marks) for r in head[1]]
            rows += [(r, marks) for body in bodies for r in body[2] + body[3]]
            for row, row_marks in rows:
                for cell in row[1]:
                    blocks(cell[4], out, items, row_marks, head_marks)
        else:
            raise SystemExit("unexpected block %s" % kind)


CSS_COLORS = {"red": "ff0000"}


def spans(node, found):
    """Appends (kind, value, text) for each link and each span with a colour or a font,
    anywhere in the tree: ("link", URL), ("color", 0xRRGGBB in hex), ("font", the face)."""
    if isinstance(node, list):
        for n in node:
            spans(n, found)
        return
    if not isinstance(node, dict):
        return
    kind, content = node.get("t"), node.get("c")
    if kind in ("Link", "Span"):
        pieces = []
        inline_text(content[1], set(), pieces)
        text = " ".join(w for w, _ in words_of(pieces))
        if kind == "Link":
            found.append(("link", content[2][0], text))
        for key, value in content[0][2]:
            for rule in value.split(";") if key == "style" else []:
                name, _, setting = (part.strip() for part in rule.partition(":"))
                if name == "color":
                    found.append(("color", CSS_COLORS[setting], text))
                elif name == "font-family":
                    found.append(("font", setting, text))
    spans(content, found)


def peer_rtf(html, program, scratch):
    """The RTF AbiWord or LibreOffice writes of pandoc's standalone HTML."""
    source = os.path.join(scratch, "document.html")
    with open(source, "wb") as f:
        f.write(html)
    if program == "abiword":
        target = os.path.join(scratch, "abiword.rtf")
        subprocess.run(["abiword", "--import-extension=html", "--to=rtf", "-o", target, source],
                       capture_output=True, check=True, timeout=300)
    else:
        profile = "file://" + os.path.join(scratch, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                        "--infilter=HTML (StarWriter)", "--convert-to", "rtf", "--outdir", scratch, source],
                       capture_output=True, check=True, timeout=300)
        target = os.path.join(scratch, "document.rtf")
    with open(target, "rb") as f:
        return f.read()


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    folder = os.path.join(root, "tests", "data", "rtf")
    os.makedirs(folder, exist_ok=True)
    source = DOCUMENT.encode("utf-8")
    rtf = subprocess.run(["pandoc", "-f", "markdown", "-s", "-t", "rtf"], input=source,
                         capture_output=True, check=True).stdout
    with open(os.path.join(folder, "pandoc_document.rtf"), "wb") as f:
        f.write(rtf)
    # pagetitle names the page without the title block a "title" would add to its body.
    html = subprocess.run(["pandoc", "-f", "markdown", "-s", "-t", "html", "--metadata", "pagetitle=document"],
                          input=source, capture_output=True, check=True).stdout
    for program, name in (("abiword", "abiword"), ("soffice", "libreoffice")):
        if shutil.which(program) is None:
            print(program, "is not installed: no", name + "_document.rtf")
            continue
        with tempfile.TemporaryDirectory() as scratch:
            written = peer_rtf(html, program, scratch)
        with open(os.path.join(folder, name + "_document.rtf"), "wb") as f:
            f.write(written)
        print("wrote", name + "_document.rtf")
    tree = json.loads(subprocess.run(["pandoc", "-f", "markdown", "-t", "json"], input=source,
                                     capture_output=True, check=True).stdout)
    # LibreOffice gives the head row of a table (th cells in the HTML it read) its bold
    # "Table Heading" paragraph style, and writes that \b into the cells' text: those words
    # are bold in its file (unrtf's HTML output shows them so too).
    # What each writer carries of the spans: pandoc's RTF writer drops their colour and font,
    # AbiWord's HTML reader their font (no run of its file uses the face in its font table).
    found = []
    spans(tree["blocks"], found)
    for name, head_marks, carried in (("pandoc", frozenset(), {"link"}),
                                      ("abiword", frozenset(), {"link", "color"}),
                                      ("libreoffice", frozenset({"bold"}), {"link", "color", "font"})):
        words, items = [], []
        blocks(tree["blocks"], words, items, head_marks=head_marks)
        lines = ["words " + " ".join(w for w, _ in words)]
        for mark in ("bold", "italic", "underline"):
            lines.append(mark + " " + " ".join(w for w, m in words if mark in m))
        lines += ["%s %s" % item for item in items]
        lines += ["%s %s|%s" % span for span in found if span[0] in carried]
        with open(os.path.join(folder, name + "_document.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    print("wrote pandoc_document.rtf and each program's <program>_document.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
