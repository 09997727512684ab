// Paragraphs drawn into offscreen pixels through the engine's graphics context, compared
// pixel for pixel with a reference picture the test paints itself: rectangles written
// straight into the words, lines through a graphics context of its own at the places the
// test works out, and text with QKFontDrawText at the x it measures and the baseline of the
// line (top + ascent - 1). The "Box" face is 10 pixels a unit, ascent 10, descent 3, so a
// line is 13 high, its baseline at 9, and a glyph's ink fills rows 1-8 of its cell.
#include "paragraph_world.h"

#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/object_colors.h"
#include "runtime/globals.h"
#include "text/text_style.h"

#include <functional>
#include <sstream>

namespace {

// Premultiplied words, opaque white at first, with an engine context over them.
struct Canvas {
    uint32_t width, height;
    std::vector<uint32_t> words;
    QKGfxContextRef gfx = nullptr;
    QKGraphicsContext *dc = nullptr;
    Canvas(uint32_t w, uint32_t h) : width(w), height(h), words(size_t(w) * h, 0xFFFFFFFFu) {
        EXPECT_TRUE(QKGfxContextCreateWithPixels(w, h, w * 4, words.data(), true, gfx));
        dc = new QKGraphicsContext(gfx);
    }
    ~Canvas() {
        delete dc;
        QKGfxContextRelease(gfx);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;
    uint32_t at(uint32_t x, uint32_t y) const { return words[size_t(y) * width + x]; }
};

QKColor ColorOf(uint32_t rgb) {
    return QKColor{rgb, uint16_t(((rgb >> 16) & 0xFF) * 0x101), uint16_t(((rgb >> 8) & 0xFF) * 0x101),
                   uint16_t((rgb & 0xFF) * 0x101), 0};
}

constexpr uint32_t kFore = 0x000080;    // the field's text
constexpr uint32_t kHilite = 0xFFFF00;  // its selection
constexpr uint32_t kBorder = 0x00A000;  // its borders and grid
constexpr uint32_t kBack = 0xFF0000;    // paragraph backgrounds
constexpr uint32_t kOwnBorder = 0x0000FF;

// The reference: fills written into the words, lines and boxes through its own context,
// text through QKFontDrawText.
struct Reference : Canvas {
    using Canvas::Canvas;
    void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb) {
        for (int32_t row = std::max(y, 0); row < std::min<int32_t>(y + h, int32_t(height)); row++)
            for (int32_t column = std::max(x, 0); column < std::min<int32_t>(x + w, int32_t(width)); column++)
                words[size_t(row) * width + size_t(column)] = 0xFF000000u | rgb;
    }
    // Lines and boxes in the context's own line width unless one is given.
    void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t rgb, uint16_t line_width = 0xFFFF) {
        dc->setForeground(ColorOf(rgb));
        if (line_width != 0xFFFF)
            dc->setLineAttributes(line_width, kQKLineSolid, kQKCapButt, kQKJoinMiter);
        dc->drawLine(x1, y1, x2, y2);
    }
    void box(QKRectangle rect, uint32_t rgb) {
        dc->setForeground(ColorOf(rgb));
        dc->drawRect(rect, false);
    }
    // Units start..start+count of the text at x on the baseline, clipped to [left, right)
    // across the whole height when asked.
    void text(QKStringRef string, uint32_t start, uint32_t count, QKFont *font, float x, int16_t baseline,
              uint32_t rgb, int32_t clip_left = INT16_MIN, int32_t clip_right = INT16_MAX) {
        QKGfxContextSave(gfx);
        QKGfxContextClipToRect(gfx, {float(clip_left), 0, float(clip_right) - float(clip_left), float(height)});
        QKGfxContextSetFillRGBAColor(gfx, float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255,
                                     float(rgb & 0xFF) / 255, 1);
        QKFontDrawText(gfx, x, baseline, string, start, count, font, false, true);
        QKGfxContextRestore(gfx);
    }
};

// The pixels that differ, as a picture ('.' same, '#' differs), and how many.
std::string Differences(const Canvas &got, const Canvas &want) {
    std::ostringstream out;
    int count = 0;
    for (uint32_t y = 0; y < got.height; y++) {
        for (uint32_t x = 0; x < got.width; x++) {
            bool same = got.at(x, y) == want.at(x, y);
            count += !same;
            out << (same ? '.' : '#');
        }
        out << '\n';
    }
    if (count == 0)
        return "";
    for (uint32_t y = 0; y < got.height; y++)
        for (uint32_t x = 0; x < got.width; x++)
            if (got.at(x, y) != want.at(x, y)) {
                char first[96];
                std::snprintf(first, sizeof first, "first at %u,%u: %08X, wanted %08X\n", x, y, got.at(x, y),
                              want.at(x, y));
                return std::to_string(count) + " pixels differ; " + first + out.str();
            }
    return "";
}

class ParagraphPixels : public ParagraphWorld {
protected:
    void SetUp() override {
        ParagraphWorld::SetUp();
        QKGfxBlendModesInitialize();
        field->setColorSlot(kQKColorSlotFore, ColorOf(kFore), nullptr);
        field->setColorSlot(kQKColorSlotHilite, ColorOf(kHilite), nullptr);
        field->setColorSlot(kQKColorSlotBorder, ColorOf(kBorder), nullptr);
        saved_underline = QKunderlinelinks;
        saved_link = QKlinkcolor;
        QKunderlinelinks = false;
        QKlinkcolor = ColorOf(0xC00000);
    }
    void TearDown() override {
        QKunderlinelinks = saved_underline;
        QKlinkcolor = saved_link;
        QKGfxBlendModesFinalize();
        ParagraphWorld::TearDown();
    }
    // Draws the paragraph at y as the field would, with the field's colour set first.
    void draw(Canvas &canvas, QKParagraph *paragraph, int16_t y = 0, int32_t found_start = 0, int32_t found_end = 0,
              int32_t composition_start = 0, int32_t composition_end = 0, int32_t clause_start = 0,
              int32_t clause_end = 0) {
        canvas.dc->setForeground(ColorOf(kFore));
        paragraph->draw(canvas.dc, 0, y, 0, found_start, found_end, composition_start, composition_end, clause_start,
                        clause_end, field->getLayoutWidth(), paragraph->getHeight(0), 0);
    }
    // The x of a text index on a single-line paragraph, from the font's own measure.
    float xAt(QKParagraph *paragraph, uint32_t index) {
        return font->measureTextRangeExact(paragraph->getText(), 0, index, QKGfxAffineTransformMakeIdentity());
    }
    bool saved_underline = false;
    QKColor saved_link = {};
};

// Backgrounds, borders and grid lines of a paragraph of spaces (spaces have no ink), 100
// wide: the padding box in the background, the border strips around it, grid lines.
TEST_F(ParagraphPixels, BackgroundsBordersAndGridLines) {
    setTextWidth(100);
    const uint16_t stops[] = {30, 60};
    struct Case {
        const char *why;
        std::function<void(QKParagraph &)> style;
        std::function<void(Reference &)> picture;
    } cases[] = {
        {"a background fills the line",
         [](QKParagraph &p) { ASSERT_TRUE(QKParagraphSetBackgroundColor(p, true, kBack)); },
         [](Reference &r) { r.fill(0, 0, 100, 13, kBack); }},
        {"a border of 2 goes around the background in its own colour",
         [](QKParagraph &p) {
             ASSERT_TRUE(QKParagraphSetBackgroundColor(p, true, kBack));
             ASSERT_TRUE(QKParagraphSetBorderWidth(p, true, 2));
             ASSERT_TRUE(QKParagraphSetBorderColor(p, true, kOwnBorder));
         },
         [](Reference &r) {
             r.fill(2, 2, 96, 13, kBack);
             r.fill(0, 0, 100, 2, kOwnBorder);
             r.fill(0, 0, 2, 17, kOwnBorder);
             r.fill(98, 0, 2, 17, kOwnBorder);
             r.fill(0, 15, 100, 2, kOwnBorder);
         }},
        {"a border without a colour of its own takes the field's",
         [](QKParagraph &p) { ASSERT_TRUE(QKParagraphSetBorderWidth(p, true, 1)); },
         [](Reference &r) {
             r.fill(0, 0, 100, 1, kBorder);
             r.fill(0, 0, 1, 15, kBorder);
             r.fill(99, 0, 1, 15, kBorder);
             r.fill(0, 14, 100, 1, kBorder);
         }},
        {"vertical grid lines one pixel left of each stop, the last interval repeating to the edge",
         [&](QKParagraph &p) {
             ASSERT_TRUE(QKParagraphSetTabStops(p, true, stops, 2));
             ASSERT_TRUE(QKParagraphSetVGrid(p, true, true));
         },
         [](Reference &r) {
             for (int16_t x : {29, 59, 89})
                 r.line(x, 0, x, 12, kBorder);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QKParagraph *paragraph = make(u"  ");
        c.style(*paragraph);
        paragraph->layoutIfNeeded(true);
        Canvas got(110, 20);
        Reference want(110, 20);
        draw(got, paragraph);
        c.picture(want);
        EXPECT_EQ(Differences(got, want), "");
    }
}

// Two hGrid paragraphs in a field without hGrid: each draws its top grid line; between them
// they share one line, the second's top.
TEST_F(ParagraphPixels, HorizontalGridLinesBetweenParagraphs) {
    setTextWidth(60);
    QKParagraph *first = make(u" ");
    QKParagraph *second = new QKParagraph(field);
    QKStringRef space = Str(" ");
    second->setText(space);
    QKValueRelease(space);
    second->open(font);
    first->append(second);
    field->setCurrentParagraphs(first);
    for (QKParagraph *p : {first, second})
        ASSERT_TRUE(QKParagraphSetHGrid(*p, true, true));
    Canvas got(60, 40);
    Reference want(60, 40);
    draw(got, first, 0);
    draw(got, second, int16_t(first->getHeight(0)));
    int32_t h1 = first->getHeight(0), h2 = second->getHeight(0);
    // Each paragraph its top line; the first's bottom is the second's top, and the second's
    // bottom, shared with nothing, is a line below its padding box.
    want.fill(0, 0, 60, 1, kBorder);
    want.fill(0, h1, 60, 1, kBorder);
    want.fill(0, h1 + h2, 60, 1, kBorder);
    EXPECT_EQ(Differences(got, want), "") << "heights " << h1 << ", " << h2;
    field->setCurrentParagraphs(nullptr);
}

// Selection fills and the selected text: a block partly selected is drawn in three passes,
// each clipped to its own cells; a link block's selected part takes the field's colour.
TEST_F(ParagraphPixels, APartlySelectedLinkIsDrawnInThreeClippedPasses) {
    setTextWidth(100);
    QKParagraph *paragraph = make(u"abcdef");
    cutBlocks(paragraph, {1, 5});
    QKBlock *link = paragraph->getBlocks()->nextBlock();
    ASSERT_TRUE(link->setTextStyle(kQKTextStyleLink));
    paragraph->setSelection(2, 4, false, false);
    Canvas got(100, 13);
    draw(got, paragraph);
    Reference want(100, 13);
    int32_t x2 = int32_t(xAt(paragraph, 2)), x4 = int32_t(xAt(paragraph, 4));
    want.fill(x2, 0, x4 - x2, 13, kHilite);
    const int16_t baseline = 9;
    QKStringRef text = paragraph->getText();
    want.text(text, 0, 1, font, xAt(paragraph, 0), baseline, kFore);
    // The link block [1, 5): before the selection and after it in the link colour, the
    // selected part in the field's.
    float x1 = xAt(paragraph, 1), x5 = xAt(paragraph, 5);
    want.text(text, 1, 4, font, x1, baseline, 0xC00000, int32_t(x1), x2);
    want.text(text, 1, 4, font, x1, baseline, 0xC00000, x4, int32_t(x5));
    want.text(text, 1, 4, font, x1, baseline, kFore, x2, x4);
    want.text(text, 5, 1, font, x5, baseline, kFore);
    EXPECT_EQ(Differences(got, want), "");
}

// Selections across lines and paragraphs: marks 1 and 2 reach the edges; only the rows
// without ink are compared with the fills, the text itself elsewhere.
TEST_F(ParagraphPixels, SelectionAcrossLinesAndParagraphsWithMarks) {
    setTextWidth(55);
    QKParagraph *first = make(u"aaa bbb");
    QKParagraph *second = new QKParagraph(field);
    QKStringRef cc = Str("ccc ddd");
    second->setText(cc);
    QKValueRelease(cc);
    second->open(font);
    first->append(second);
    QKParagraph *third = new QKParagraph(field);
    QKStringRef ee = Str("ee");
    third->setText(ee);
    QKValueRelease(ee);
    third->open(font);
    second->append(third);
    field->setCurrentParagraphs(first);
    // From index 2 of the first paragraph (its lines "aaa " and "bbb") on through the second
    // (mark 1 and mark 2: selected whole) to index 1 of the third (mark 1).
    first->setSelection(2, 7, false, true);
    second->setSelection(0, 7, true, true);
    third->setSelection(0, 1, true, false);
    Canvas got(55, 65);
    int16_t y = 0;
    for (QKParagraph *p : {first, second, third}) {
        draw(got, p, y);
        y = int16_t(y + p->getHeight(0));
    }
    ASSERT_EQ(y, 65) << "five lines of 13";
    Reference want(55, 65);
    // Line 1 "aaa ": from x 20 across the segment to the line's right edge (the segment is
    // the whole line wide), line 2 "bbb": whole, then on to the right edge (mark 2).
    want.fill(20, 0, 35, 13, kHilite);
    want.fill(0, 13, 55, 13, kHilite);
    // The second paragraph, "ccc " and "ddd": both lines whole and to both edges.
    want.fill(0, 26, 55, 26, kHilite);
    // The third: from the left edge through "e" (mark 1 adds nothing left of x 0).
    want.fill(0, 52, 10, 13, kHilite);
    struct Line {
        QKParagraph *paragraph;
        uint32_t start, end;
        int16_t baseline;
        float x_of_start;
    } lines[] = {
        {first, 0, 3, 9, 0}, {first, 4, 7, 22, 0}, {second, 0, 3, 35, 0}, {second, 4, 7, 48, 0}, {third, 0, 2, 61, 0},
    };
    for (const Line &l : lines)
        want.text(l.paragraph->getText(), l.start, l.end - l.start, font, l.x_of_start, l.baseline, kFore);
    EXPECT_EQ(Differences(got, want), "");
    field->setCurrentParagraphs(nullptr);
}

// The found box in the field's colour: a rectangle on one line; across lines an open box,
// its left edge where the range starts and its right edge where it ends.
TEST_F(ParagraphPixels, FoundBoxesOverOneAndSeveralLines) {
    setTextWidth(55);
    struct Case {
        int32_t start, end;
        std::function<void(Reference &)> box;
    } cases[] = {
        {1, 3, [](Reference &r) { r.box({10, 0, 20, 13}, kFore); }},
        {2, 6,
         [](Reference &r) {
             // "aaa " from x 20 to its end (40), then "bbb " to x 20.
             r.line(20, 0, 39, 0, kFore);
             r.line(20, 12, 39, 12, kFore);
             r.line(20, 0, 20, 12, kFore);
             r.line(0, 13, 19, 13, kFore);
             r.line(0, 25, 19, 25, kFore);
             r.line(19, 13, 19, 25, kFore);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        QKParagraph *paragraph = make(u"aaa bbb ccc");
        Canvas got(55, 39);
        draw(got, paragraph, 0, c.start, c.end);
        Reference want(55, 39);
        QKStringRef text = paragraph->getText();
        want.text(text, 0, 3, font, 0, 9, kFore);
        want.text(text, 4, 3, font, 0, 22, kFore);
        want.text(text, 8, 3, font, 0, 35, kFore);
        c.box(want);
        EXPECT_EQ(Differences(got, want), "");
    }
}

// Composition marks at the line's bottom - 1: the composed text in the context's grey, one
// pixel, then the clause again in its black, two pixels; on each line it touches.
TEST_F(ParagraphPixels, CompositionUnderlinesOnEveryLineTheyTouch) {
    setTextWidth(55);
    QKParagraph *paragraph = make(u"aaa bbb");
    Canvas got(55, 26);
    draw(got, paragraph, 0, 0, 0, 1, 6, 2, 5);
    Reference want(55, 26);
    QKStringRef text = paragraph->getText();
    want.text(text, 0, 3, font, 0, 9, kFore);
    want.text(text, 4, 3, font, 0, 22, kFore);
    QKColor g = got.dc->getGray(), b = got.dc->getBlack();
    uint32_t grey = uint32_t(g.red >> 8) << 16 | uint32_t(g.green >> 8) << 8 | uint32_t(g.blue >> 8);
    uint32_t black = uint32_t(b.red >> 8) << 16 | uint32_t(b.green >> 8) << 8 | uint32_t(b.blue >> 8);
    // Line 1: composition from x 10 to the line's end after "aaa " (40), the clause from 20.
    want.line(10, 12, 40, 12, grey, 1);
    want.line(20, 12, 40, 12, black, 2);
    // Line 2: both to x 20 ("bb").
    want.line(0, 25, 20, 25, grey, 1);
    want.line(0, 25, 10, 25, black, 2);
    EXPECT_EQ(Differences(got, want), "");
}

} // namespace
