#!/usr/bin/env python3
"""Makes the HTML of one small document as another program writes it, and what Python's
html.parser reads in it, for html_peer_documents_test.cpp. Run by hand when the document
changes; the outputs are committed:

    python3 tests/text/formats/peer_documents.py

The document (bold, italic, underline, a font change, a colour, both list kinds, a link, a
table row, accented, Greek and Japanese words) goes through pandoc (`pandoc -t html`, a
fragment: the standalone page adds a style sheet whose text an HTML-text reader takes as
text) into pandoc.html, and pandoc's fragment through LibreOffice Writer (`soffice --headless
--convert-to html`, a private profile; it takes the fragment as UTF-8) into libreoffice.html.
HTML rather than pandoc's .docx or .odt as LibreOffice's input because pandoc carries the
spans' font and colour into HTML only. Opened as a web page (not through the Writer filter,
whose page gains a style sheet), LibreOffice writes no style sheet, so html.parser's data is
the document's text there too. Each <name>.html gets a <name>.expect beside it: the text (white space normalised),
the bold words, the italic words, the texts of the bullet and of the numbered items, and
the links, colours and faces (a href, font color, font face: "value => text"; pandoc's spans
carry theirs in style sheets, which HTML text does not read), one "key: value" a line,
values joined by "|".
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(os.path.dirname(HERE)), "data", "text_formats")

DOCUMENT = """# Peer document

Plain words with **bold words** and *italic words* and [underlined]{.underline} text,
a [font change]{style="font-family: Courier New"} and [red words]{style="color: red"}.

- first bullet
- second bullet

1. first number
2. second number

A [link here](http://example.com/a?b=1&c=2) ends it.

| cell one | cell two |
|----------|----------|
| row a    | row b    |

Accents: café naïve, Greek: αβγ λόγος, Japanese: 日本語.
"""


def normal(text):
    return re.sub(r"\s+", " ", text).strip()


class Expectations(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text, self.open = [], []
        self.bold, self.italic, self.items = [], [], []
        # The attributed spans: [key, value, text] for each a href, font color and font face.
        self.spans, self.open_spans = [], []

    def handle_starttag(self, tag, attrs):
        self.open.append(tag)
        attributes = dict(attrs)
        opened = []
        for element, attribute, key in (("a", "href", "link"), ("font", "color", "color"), ("font", "face", "face")):
            if tag == element and attribute in attributes:
                value = attributes[attribute]
                if key == "color":
                    value = value.lstrip("#").lower()
                self.spans.append([key, value, ""])
                opened.append(self.spans[-1])
        self.open_spans.append(opened)
        if tag in ("strong", "b", "em", "i"):
            (self.bold if tag in ("strong", "b") else self.italic).append("")
        if tag == "li":
            kind = "ul" if [t for t in self.open if t in ("ul", "ol")][-1] == "ul" else "ol"
            self.items.append([kind, ""])

    def handle_endtag(self, tag):
        while self.open and self.open.pop() != tag:
            self.open_spans.pop()
        if self.open_spans:
            self.open_spans.pop()

    def handle_data(self, data):
        self.text.append(data)
        for opened in self.open_spans:
            for span in opened:
                span[2] += data
        if any(t in ("strong", "b") for t in self.open):
            self.bold[-1] += data
        if any(t in ("em", "i") for t in self.open):
            self.italic[-1] += data
        if "li" in self.open:
            self.items[-1][1] += data


def expect(html_text):
    e = Expectations()
    e.feed(html_text)
    e.close()
    lines = ["text: " + normal("".join(e.text)),
             "bold: " + "|".join(normal(b) for b in e.bold),
             "italic: " + "|".join(normal(i) for i in e.italic),
             "bullets: " + "|".join(normal(t) for k, t in e.items if k == "ul"),
             "numbers: " + "|".join(normal(t) for k, t in e.items if k == "ol")]
    for key in ("link", "color", "face"):
        lines.append(key + "s: " + "|".join(v + " => " + normal(t) for k, v, t in e.spans if k == key))
    return "\n".join(lines) + "\n"


def libreoffice_html(fragment):
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "in", "document.html")
        os.makedirs(os.path.dirname(source))
        with open(source, "wb") as f:
            f.write(fragment)
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(scratch, "profile"), "--headless",
                        "--convert-to", "html:HTML (StarWriter)", "--outdir", scratch, source],
                       capture_output=True, check=True, timeout=300)
        with open(os.path.join(scratch, "document.html"), "rb") as f:
            return f.read()


def main():
    if shutil.which("pandoc") is None:
        print("pandoc is not installed: nothing made")
        return 1
    os.makedirs(OUT, exist_ok=True)
    html_bytes = subprocess.run(["pandoc", "-f", "markdown", "-t", "html"], input=DOCUMENT.encode("utf-8"),
                                stdout=subprocess.PIPE, check=True).stdout
    pages = {"pandoc": html_bytes}
    if shutil.which("soffice") is None:
        print("soffice is not installed: no libreoffice.html")
    else:
        pages["libreoffice"] = libreoffice_html(html_bytes)
    for name, page in pages.items():
        with open(os.path.join(OUT, name + ".html"), "wb") as f:
            f.write(page)
        with open(os.path.join(OUT, name + ".expect"), "w", encoding="utf-8") as f:
            f.write(expect(page.decode("utf-8")))
        print("wrote", os.path.join(OUT, name + ".html"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
