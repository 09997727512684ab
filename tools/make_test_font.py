#!/usr/bin/python3
"""Writes the tests' TrueType font: family "QK Test Mono", every glyph one advance.

Printable ASCII other than the space is a filled box, the space and .notdef are empty;
the metrics are round numbers of a 1000-unit em so that tests can work out pixels:

    advance 600, box x 100..500, y 0..700, ascent 800, descent 200, no line gap

The file is the same bytes on every run (fixed timestamps, no modification date from the
clock), so that the committed copy can be checked against a fresh one.

    /usr/bin/python3 tools/make_test_font.py tests/data/fonts/qk_test_mono.ttf
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "QK Test Mono"
UNITS_PER_EM = 1000
ADVANCE = 600
BOX = (100, 0, 500, 700)  # x min, y min, x max, y max
ASCENT, DESCENT = 800, 200
# 2001-01-01 00:00:00 in seconds since 1904-01-01, the head table's epoch.
TIMESTAMP = 3061152000


def box_glyph():
    x0, y0, x1, y1 = BOX
    pen = TTGlyphPen(None)
    # Clockwise: TrueType's filled direction.
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def build():
    codes = range(0x20, 0x7F)
    names = [".notdef"] + ["uni%04X" % c for c in codes]
    glyphs = {".notdef": empty_glyph()}
    for c in codes:
        glyphs["uni%04X" % c] = empty_glyph() if c == 0x20 else box_glyph()

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: "uni%04X" % c for c in codes})
    fb.setupGlyf(glyphs)
    boxes = {"uni%04X" % c for c in codes if c != 0x20}
    fb.setupHorizontalMetrics({n: (ADVANCE, BOX[0] if n in boxes else 0) for n in names})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupNameTable({
        "copyright": "Test data of the engine's own tests",
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": FAMILY + " Regular",
        "fullName": FAMILY,
        "psName": "QKTestMono-Regular",
        "version": "Version 1.000",
    })
    fb.setupOS2(
        sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
        usWinAscent=ASCENT, usWinDescent=DESCENT,
        xAvgCharWidth=ADVANCE, usWeightClass=400, fsType=0,
        fsSelection=0x40,  # regular
        # Latin 1 code page, so that GDI offers the face under ANSI_CHARSET.
        ulCodePageRange1=1,
        ulUnicodeRange1=1,
        # Monospaced (proportion 9) in the classification GDI reads.
        panose=_panose(),
        achVendID="QKTE",
        sxHeight=700, sCapHeight=700,
    )
    fb.setupPost(isFixedPitch=1, underlinePosition=-100, underlineThickness=50)
    fb.setupMaxp()
    fb.setupHead(unitsPerEm=UNITS_PER_EM, created=TIMESTAMP, modified=TIMESTAMP, fontRevision=1.0)
    font = fb.font
    # The builder stamps the clock into head on compile unless told not to.
    font.recalcTimestamp = False
    return font


def _panose():
    from fontTools.ttLib.tables.O_S_2f_2 import Panose

    p = Panose()
    p.bFamilyType = 2      # text and display
    p.bSerifStyle = 11     # normal sans
    p.bWeight = 5          # book
    p.bProportion = 9      # monospaced
    p.bContrast = 2
    p.bStrokeVariation = 2
    p.bArmStyle = 2
    p.bLetterForm = 2
    p.bMidline = 2
    p.bXHeight = 4
    return p


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_test_font.py OUTPUT.ttf")
    build().save(sys.argv[1])


if __name__ == "__main__":
    main()
