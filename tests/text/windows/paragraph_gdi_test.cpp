// Paragraphs over real GDI fonts: "QK Test Mono" (tests/data/fonts/qk_test_mono.ttf, loaded
// privately; at 12 every unit is 9 pixels wide) for exact layout numbers, "Tahoma" against
// GetTextExtentPoint32W as the peer: line ranges and widths, tab stops, x -> index -> x round
// trips, style lines through the call log, and the pixels of a drawn paragraph against the
// same text drawn with QKFontDrawText where GDI's extents put it.
#include "test_support.h"
#include "support/call_log_context.h"
#include "../field/field_on_card.h"
#include "../field/incremental_layout_cases.h"

#include "engine/engine.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/text.h"
#include "graphics/graphics_context.h"
#include "objects/deletion_pool.h"
#include "objects/object_colors.h"
#include "platform/windows/display/gdi_text.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_fonts.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/variable.h"
#include "stacks/dispatcher.h"
#include "stacks/logical_font_table.h"
#include "stacks/platform_fonts.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/block.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"
#include "text/text_style.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

QKColor ColorOf(uint32_t rgb) {
    return QKColor{rgb, uint16_t(((rgb >> 16) & 0xFF) * 0x101), uint16_t(((rgb >> 8) & 0xFF) * 0x101),
                   uint16_t((rgb & 0xFF) * 0x101), 0};
}

std::string Narrow(const std::u16string &text) {
    std::string out;
    for (char16_t unit : text)
        out += unit < 0x80 ? char(unit) : '?';
    return out;
}

class GdiParagraphs : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKEngineResetGlobals());
        QKNamesInitialize();
        ASSERT_TRUE(QKScriptErrorListsCreate());
        ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
        QKEngineStateUseResultVariable();
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        ASSERT_TRUE(QKFontCacheInit());
        QKLogicalFontTableInit();
        saved_noui = QKnoui;
        QKnoui = false;
        display = QKWindowsDisplayCreate();
        ASSERT_NE(display, nullptr);
        QKdisplay = display;
        ASSERT_TRUE(display->open());
        QKWindowsInstallFontProvider();
        QKWindowsInstallGdiTextProvider();
        QKGfxInitialize();
        QKdispatcher = new QKDispatcher;
        QKstacktop = __builtin_frame_address(0);
        ASSERT_TRUE(QKStringCreateWithCString(("Z:" + QKTestDataPath("fonts/qk_test_mono.ttf")).c_str(), font_path));
        ASSERT_TRUE(display->loadFontFile(font_path, false, font_file));
        mono = makeFont("QK Test Mono");
        tahoma = makeFont("Tahoma");
        ASSERT_NE(mono, nullptr);
        ASSERT_NE(tahoma, nullptr);
        dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        // The test font's one advance, seen by GDI itself: without it nothing below holds.
        ASSERT_EQ(extent(mono, u"iiMM"), 36);
    }
    void TearDown() override {
        for (QKParagraph *paragraph : made)
            delete paragraph;
        dropField();
        if (dc != nullptr)
            DeleteDC(dc);
        QKFont::release(mono);
        QKFont::release(tahoma);
        delete QKdispatcher;
        QKdispatcher = nullptr;
        if (font_path != nullptr) {
            display->unloadFontFile(font_path, false, font_file);
            QKValueRelease(font_path);
        }
        QKGfxFinalize();
        QKGfxTextSetProvider(nullptr);
        QKPlatformFontsSetProvider(nullptr);
        if (display != nullptr) {
            display->close(true);
            delete display;
        }
        QKdisplay = nullptr;
        QKnoui = saved_noui;
        QKLogicalFontTableFinalize();
        QKDeletionPoolDestroyRoot();
        QKEngineStateUseResultSlot();
        QKVariable::destroy(QKresult);
        QKresult = nullptr;
        QKScriptErrorListsDestroy();
        QKNamesFinalize();
        QKEngineReleaseGlobalStrings();
    }

    QKFont *makeFont(const char *face) {
        QKNameRef name = nullptr;
        QKFont *font = nullptr;
        if (!QKNameCreateWithNativeChars(face, uint32_t(std::strlen(face)), name))
            return nullptr;
        bool made_font = QKFontCreate(name, 0, 12, font) && QKFontGetHandle(font) != nullptr;
        QKValueRelease(name);
        return made_font ? font : nullptr;
    }
    // A field over the font whose text is as wide as asked, no margins, no border.
    void useField(QKFont *font, uint16_t width) {
        dropField();
        field = new QKField;
        field->setParent(QKdispatcher);
        field->recomputeFonts(font);
        ASSERT_EQ(field->getFont(), font);
        field->leftMargin = field->rightMargin = 0;
        field->setFlag(false, kQKObjectFlagShowBorder);
        field->setRect(QKRectangle{0, 0, width, 400});
        ASSERT_EQ(field->getLayoutWidth(), width);
    }
    void dropField() {
        if (field == nullptr)
            return;
        field->releaseFont();
        delete field;
        field = nullptr;
    }
    QKParagraph *make(const std::u16string &text) {
        QKParagraph *paragraph = new QKParagraph(field);
        QKStringRef string = nullptr;
        EXPECT_TRUE(QKStringCreateWithChars(text.data(), uint32_t(text.size()), string));
        paragraph->setText(string);
        QKValueRelease(string);
        paragraph->open(field->getFont());
        paragraph->layoutIfNeeded(true);
        made.push_back(paragraph);
        return paragraph;
    }
    // GDI's own width of the units in the font.
    int32_t extent(QKFont *font, const std::u16string &units) {
        HGDIOBJ previous = SelectObject(dc, static_cast<HFONT>(QKFontGetHandle(font)->handle));
        SIZE size = {};
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t *>(units.data()), int(units.size()), &size);
        SelectObject(dc, previous);
        return size.cx;
    }
    static std::u16string textOf(const QKParagraph *paragraph, int32_t start, int32_t end) {
        std::u16string out(size_t(end - start), u'\0');
        QKStringGetChars(paragraph->getText(), uint32_t(start), uint32_t(end - start), out.data());
        return out;
    }
    static std::vector<QKLine *> linesOf(QKParagraph *paragraph) {
        std::vector<QKLine *> out;
        QKLine *line = paragraph->getLines();
        do {
            out.push_back(line);
            line = line->nextLine();
        } while (line != paragraph->getLines());
        return out;
    }
    static std::pair<int32_t, int32_t> rangeOf(const QKLine *line) {
        int32_t start = 0, length = 0;
        line->getRange(start, length);
        return {start, length};
    }

    QKDisplay *display = nullptr;
    bool saved_noui = false;
    QKStringRef font_path = nullptr;
    void *font_file = nullptr;
    QKFont *mono = nullptr;
    QKFont *tahoma = nullptr;
    QKField *field = nullptr;
    std::vector<QKParagraph *> made;
    HDC dc = nullptr;
};

// Every unit 9 wide: lines break after spaces that hang, at vertical tabs, and take GDI's
// width of their own text; a line is 4/3 of the font's ascent high (block ascent + descent).
TEST_F(GdiParagraphs, MonoLinesHaveExactRangesWidthsAndHeights) {
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        std::u16string text;
        uint16_t width;
        Ranges lines;
    } cases[] = {
        {u"aaa bbb ccc", 55, {{0, 4}, {4, 4}, {8, 3}}},
        {u"aaa bbb ccc", 70, {{0, 8}, {8, 3}}},
        {u"aaa bbb ccc", 99, {{0, 11}}},
        {u"aaaaaaaaaa bb", 40, {{0, 11}, {11, 2}}},
        {u"aaa     bbb", 40, {{0, 8}, {8, 3}}},
        {u"ab\vcd", 1000, {{0, 3}, {3, 2}}},
    };
    EXPECT_EQ(mono->getAscent(), MulDiv(12, 15, 16)) << "the test font's cell of 15 is 12 above the base line";
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " at " + std::to_string(c.width));
        useField(mono, c.width);
        QKParagraph *paragraph = make(c.text);
        Ranges got;
        for (QKLine *line : linesOf(paragraph)) {
            std::pair<int32_t, int32_t> range = rangeOf(line);
            got.push_back(range);
            std::u16string units = textOf(paragraph, range.first, range.first + range.second);
            if (!units.empty() && units.back() == u'\v')
                units.pop_back();
            EXPECT_EQ(line->getWidth(), float(9 * units.size()));
            EXPECT_EQ(line->getWidth(), float(extent(mono, units)));
            EXPECT_EQ(line->getHeight(), 4 * mono->getAscent() / 3);
        }
        EXPECT_EQ(got, c.lines);
    }
}

TEST_F(GdiParagraphs, MonoTabStops) {
    struct Case {
        std::u16string text;
        std::vector<uint16_t> stops;
        bool grid;
        std::vector<int32_t> lefts;
    } cases[] = {
        {u"a\tb\tc\td\te", {50, 80}, false, {0, 50, 80, 110, 140}},
        {u"abc\tz", {100}, false, {0, 100}},
        // Eleven units end exactly at the stop of 99: the next cell starts one further.
        {u"abcdefghijk\tz", {99}, false, {0, 100}},
        {u"a\tb\tc\td", {40, 100}, true, {0, 40, 100, 160}},
        // Without stops of their own a closed field's are every 64 pixels.
        {u"a\tb\tc", {}, false, {0, 64, 128}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        useField(mono, 1000);
        QKParagraph *paragraph = make(c.text);
        if (!c.stops.empty()) {
            ASSERT_TRUE(QKParagraphSetTabStops(*paragraph, true, c.stops.data(), uint16_t(c.stops.size())));
        }
        if (c.grid) {
            ASSERT_TRUE(QKParagraphSetVGrid(*paragraph, true, true));
        }
        paragraph->layoutIfNeeded(true);
        std::vector<int32_t> lefts;
        QKTabSegment *first = paragraph->getFirstSegment(), *segment = first;
        do {
            lefts.push_back(segment->getLeft());
            segment = segment->nextSegment();
        } while (segment != first);
        EXPECT_EQ(lefts, c.lefts);
    }
}

// x -> index -> x over every cluster of Latin, Hebrew and Arabic text, in both fonts and
// both paragraph directions; in left-to-right text the x of an index is GDI's extent of the
// text before it, and a point left of a character's middle answers that character.
TEST_F(GdiParagraphs, HitTestingRoundTripsThroughGdiWidths) {
    const std::u16string texts[] = {
        u"Install the files",
        u"abc \u05e9\u05dc\u05d5\u05dd def",
        u"\u0639\u0631\u0628\u064a xy \u05d0\u05d1",
    };
    for (QKFont *font : {mono, tahoma}) {
        for (bool rtl : {false, true}) {
            useField(font, 1000);
            field->setTextDirection(rtl ? 1 : 0);
            for (const std::u16string &text : texts) {
                SCOPED_TRACE(Narrow(text) + (font == mono ? " mono" : " tahoma") + (rtl ? " rtl" : ""));
                QKParagraph *paragraph = make(text);
                QKLine *line = paragraph->getLines();
                for (int32_t i = 0;; i = paragraph->nextCluster(i)) {
                    float x = line->xOfIndex(i, false);
                    int32_t back = line->indexAtX(x, false, false);
                    float later = line->xOfIndex(back, false), earlier = line->xOfIndex(back, true);
                    EXPECT_TRUE(std::fabs(later - x) < 0.5f || std::fabs(earlier - x) < 0.5f)
                        << "index " << i << " at " << x << " gives " << back;
                    if (i >= int32_t(text.size()))
                        break;
                }
                if (text == texts[0] && !rtl) {
                    for (int32_t i = 0; i < int32_t(text.size()); i++) {
                        float left = float(extent(font, text.substr(0, size_t(i))));
                        float right = float(extent(font, text.substr(0, size_t(i) + 1)));
                        EXPECT_EQ(line->xOfIndex(i, false), left) << "index " << i;
                        float middle = (left + right) / 2;
                        EXPECT_EQ(line->indexAtX(std::floor(middle - 0.5f), false, false), i) << "left half of " << i;
                        EXPECT_EQ(line->indexAtX(std::ceil(middle + 0.5f), false, false), i + 1)
                            << "right half of " << i;
                    }
                }
            }
        }
    }
}

// A long paragraph in Tahoma wrapped at 400: every line is as wide as GDI makes its text,
// fits unless it is one word, and the next line's first word would not have fitted on it.
TEST_F(GdiParagraphs, TahomaWrapsWhereGdiWidthsSay) {
    useField(tahoma, 400);
    std::u16string text;
    const char16_t *words[] = {u"Install", u"the", u"files", u"into", u"the", u"chosen", u"folder", u"and",
                               u"agree", u"to", u"the", u"licence", u"before", u"you", u"Finish", u"setup"};
    for (int i = 0; text.size() < 300; i++) {
        text += words[i % 16];
        text += u' ';
    }
    QKParagraph *paragraph = make(text);
    std::vector<QKLine *> lines = linesOf(paragraph);
    ASSERT_GE(lines.size(), 3u);
    for (size_t n = 0; n < lines.size(); n++) {
        std::pair<int32_t, int32_t> range = rangeOf(lines[n]);
        std::u16string units = textOf(paragraph, range.first, range.first + range.second);
        SCOPED_TRACE("line " + std::to_string(n) + ": " + Narrow(units));
        EXPECT_EQ(lines[n]->getWidth(), float(extent(tahoma, units)));
        std::u16string trimmed = units.substr(0, units.find_last_not_of(u' ') + 1);
        EXPECT_LE(extent(tahoma, trimmed), 400);
        if (n + 1 < lines.size()) {
            std::pair<int32_t, int32_t> next = rangeOf(lines[n + 1]);
            std::u16string following = textOf(paragraph, next.first, next.first + next.second);
            std::u16string word = following.substr(0, following.find(u' '));
            EXPECT_GT(extent(tahoma, units + word), 400) << "the next word was left out though it fitted";
        }
    }
}

// Underline, strikeout and box in the test font: the underline 1 below the baseline, the
// strikeout half the ascent above it, the box 1 left of the run and the font's height tall.
TEST_F(GdiParagraphs, StyleLinesSitAtTheFontsMetrics) {
    useField(mono, 1000);
    QKParagraph *paragraph = make(u"abcd");
    QKBlock *block = paragraph->getBlocks();
    ASSERT_TRUE(block->setTextStyle(kQKTextStyleUnderline | kQKTextStyleStrikeout | kQKTextStyleBox | 0x55));
    block->refont(field->getFont());
    QKFont *font = block->getFont();
    ASSERT_NE(font, nullptr);
    int32_t ascent = font->getAscent(), descent = font->getDescent();
    int32_t width = extent(font, u"abcd");
    QKCallLogContext log;
    block->draw(log, 10, 50, 30, 20, 0, 0, 0x55);
    std::vector<std::string> got;
    for (const std::string &call : log.calls)
        if (call.rfind("line", 0) == 0 || call.rfind("rect", 0) == 0)
            got.push_back(call);
    std::ostringstream underline, strikeout, box;
    underline << "line #000000 w0 10,51 " << 10 + width << ",51";
    strikeout << "line #000000 w0 10," << 50 - ascent / 2 << " " << 10 + width << "," << 50 - ascent / 2;
    box << "rect 9 " << 50 - ascent << " " << width + 3 << " " << ascent + descent << " #000000 w0 solid outside";
    EXPECT_EQ(got, (std::vector<std::string>{underline.str(), strikeout.str(), box.str()}));
}

// The pixels of a Tahoma line with a coloured run and a selection inside the first run,
// against the reference: the selection filled between GDI's extents of the text before its
// ends, then each run drawn with QKFontDrawText at GDI's extent of the text before it.
TEST_F(GdiParagraphs, DrawnTextMatchesQKFontDrawTextAtGdiPositions) {
    useField(tahoma, 300);
    field->setColorSlot(kQKColorSlotFore, ColorOf(0x000080), nullptr);
    field->setColorSlot(kQKColorSlotHilite, ColorOf(0xFFFF00), nullptr);
    const std::u16string text = u"Install the files";
    QKParagraph *paragraph = make(text);
    QKBlock *second = paragraph->getBlocks()->split(8);
    ASSERT_NE(second, nullptr);
    QKColor red = ColorOf(0xC00000);
    ASSERT_TRUE(second->setForeColor(&red));
    paragraph->setSelection(2, 5, false, false);
    paragraph->layoutIfNeeded(true);
    ASSERT_EQ(linesOf(paragraph).size(), 1u);
    uint16_t height = paragraph->getHeight(0);
    int32_t line_ascent = 4 * tahoma->getAscent() / 3 - tahoma->getDescent();
    ASSERT_EQ(height, line_ascent + tahoma->getDescent());
    const uint32_t width = 300;
    auto canvas = [&](std::vector<uint32_t> &words, QKGfxContextRef &gfx) {
        words.assign(size_t(width) * height, 0xFFFFFFFFu);
        EXPECT_TRUE(QKGfxContextCreateWithPixels(width, height, width * 4, words.data(), true, gfx));
    };
    std::vector<uint32_t> got_words, want_words;
    QKGfxContextRef got_gfx = nullptr, want_gfx = nullptr;
    canvas(got_words, got_gfx);
    canvas(want_words, want_gfx);
    {
        QKGraphicsContext context(got_gfx);
        context.setForeground(ColorOf(0x000080));
        paragraph->draw(&context, 0, 0, 0, 0, 0, 0, 0, 0, 0, width, height, 0);
    }
    int32_t x2 = extent(tahoma, text.substr(0, 2)), x5 = extent(tahoma, text.substr(0, 5));
    int32_t x8 = extent(tahoma, text.substr(0, 8));
    for (uint32_t y = 0; y < height; y++)
        for (int32_t x = x2; x < x5; x++)
            want_words[size_t(y) * width + size_t(x)] = 0xFFFFFF00u;
    int16_t baseline = int16_t(line_ascent - 1);
    QKGfxContextSetFillRGBAColor(want_gfx, 0, 0, float(0x80) / 255, 1);
    QKFontDrawText(want_gfx, 0, baseline, paragraph->getText(), 0, 8, tahoma, false, true);
    QKGfxContextSetFillRGBAColor(want_gfx, float(0xC0) / 255, 0, 0, 1);
    QKFontDrawText(want_gfx, float(x8), baseline, paragraph->getText(), 8, uint32_t(text.size()) - 8, tahoma, false,
                   true);
    int differ = 0, inked = 0;
    for (size_t i = 0; i < got_words.size(); i++) {
        differ += got_words[i] != want_words[i];
        inked += want_words[i] != 0xFFFFFFFFu;
    }
    EXPECT_GT(inked, 200) << "the reference holds the text";
    EXPECT_EQ(differ, 0);
    QKGfxContextRelease(got_gfx);
    QKGfxContextRelease(want_gfx);
}

// Edits of an open field on a card in real GDI fonts, laid out by difference: each leaves the
// geometry and totals of a whole relayout of the same text.
TEST_F(GdiParagraphs, FieldEditsLayOutAsTheWholeTextDoes) {
    for (QKFont *font : {tahoma, mono}) {
        SCOPED_TRACE(font == tahoma ? "Tahoma" : "QK Test Mono");
        QKStack *stack = nullptr;
        QKCard *card = nullptr;
        QKField *edited = new QKField;
        PutFieldOnNewCard(edited, stack, card);
        edited->setFlag(false, kQKObjectFlagShowBorder);
        edited->setRect(QKRectangle{0, 0, 220, 160});
        edited->open();
        edited->recomputeFonts(font);
        ASSERT_EQ(edited->getFont(), font);
        incremental_layout::RunEdits(*edited);
        TakeFieldOffCard(edited, stack, card);
        edited->releaseFont();
        delete edited;
    }
}

} // namespace
