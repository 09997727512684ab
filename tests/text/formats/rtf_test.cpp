// RTF both ways: the writer's exact output for small styled fields, the reader's records for
// small documents (and its errors), fields written and read back compared as runs and
// paragraphs, and code pages through the system's conversion (ICU converters here).
#include "text/formats/rtf.h"

#include "../field/field_keys_world.h"

#include "support/code_page_services.h"
#include "text/field/field_export.h"
#include "text/text_style.h"
#include "util/color.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Checks the RTF writer and reader against each other and against literal documents. Writing tests
// build rings of paragraphs, style them through Span and the Set helpers and compare the text from
// Export. Reading tests run Records, which has RecordSink print what the reader sends as one
// string. Round trips pass an export to Import and compare both rings through CarriedOf, which
// prints only what RTF can carry. Rings made by a test go through Keep, so that TearDown deletes
// them while the field still exists. The last tests write files for another program to read and
// read documents made by other programs.
std::string Show(const char16_t *units, uint32_t count) {
    std::string out;
    for (uint32_t i = 0; i < count; i++) {
        char16_t c = units[i];
        if (c >= 32 && c < 127) {
            out += char(c);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "<%X>", unsigned(c));
            out += buffer;
        }
    }
    return out;
}

// Copies the units out first, so both overloads print in the same notation.
std::string Show(QKStringRef s) {
    std::u16string units(QKStringGetLength(s), u'\0');
    QKStringGetChars(s, 0, uint32_t(units.size()), units.data());
    return Show(units.data(), uint32_t(units.size()));
}

// Each unit is narrowed to one byte, so the result is faithful only for text whose units all fit
// in eight bits, such as the ASCII documents expected here.
std::string Native(QKStringRef s) {
    std::string out;
    for (uint32_t i = 0; i < QKStringGetLength(s); i++)
        out += char(QKStringGetCharAtIndex(s, i));
    return out;
}

// The records a reading hands to its sink: "P" and the paragraph's attributes, "R" and the
// run's, a colon and its text; each ends with "|".
bool RecordSink(void *context, const QKImportParagraphStyle *p, const QKImportRunStyle *r) {
    std::string &out = *static_cast<std::string *>(context);
    char buffer[64];
    // The buffer holds one short attribute at a time. Texts, font names, links and metadata may be
    // longer than it and are appended to out directly.
    auto add = [&](const char *format, auto... values) {
        std::snprintf(buffer, sizeof buffer, format, values...);
        out += buffer;
    };
    // A null run marks a paragraph record. For a run record only r is read here. Attributes at
    // their zero or none value are left out, so a plain paragraph is just "P|".
    if (r == nullptr) {
        out += "P";
        if (p->text_align)
            add(" a%u", p->text_align);
        if (p->list_style)
            add(" l%u/%u", p->list_style, p->list_depth);
        // The labels follow RTF's control words, where sb is the space before a paragraph and sa
        // the space after it.
        const int32_t measures[] = {p->first_indent, p->left_indent, p->right_indent, p->space_above, p->space_below};
        const char *names[] = {"fi", "li", "ri", "sb", "sa"};
        for (int i = 0; i < 5; i++)
            if (measures[i] != 0)
                add(" %s%d", names[i], measures[i]);
        if (p->border_width)
            add(" bw%u", p->border_width);
        if (p->padding)
            add(" pad%u", p->padding);
        if (p->back_color != kQKImportColorNone)
            add(" bg%06x", p->back_color);
        if (p->border_color != kQKImportColorNone)
            add(" bc%06x", p->border_color);
        if (p->metadata != nullptr)
            out += " m=" + Show(p->metadata);
        out += "|";
        return true;
    }
    add("R s%x", r->text_style);
    if (r->text_size)
        add(" z%u", r->text_size);
    if (r->font_name != nullptr)
        out += std::string(" f=") + r->font_name;
    if (r->fore_color != kQKImportColorNone)
        add(" c%06x", r->fore_color);
    if (r->back_color != kQKImportColorNone)
        add(" b%06x", r->back_color);
    // The cast brings back the sign, so a raised run prints as sh-4 and a lowered one as sh4.
    if (r->shift)
        add(" sh%d", int(int16_t(r->shift)));
    if (r->link_text != nullptr)
        out += " link=" + Show(QKNameGetString(r->link_text));
    if (r->metadata != nullptr)
        out += " m=" + Show(r->metadata);
    // The cast to char16_t below is right only for 16-bit text, so each run is checked not to be
    // flagged as native bytes.
    EXPECT_FALSE(r->native);
    out += ":" + Show(static_cast<const char16_t *>(r->text), r->length) + "|";
    return true;
}

std::string Records(const std::string &rtf, uint32_t *r_error = nullptr) {
    std::string out;
    // Starts at a value that is not zero, so a reader that succeeds without setting its error
    // fails the check below. Success and error 0 have to go together.
    uint32_t error = 99;
    bool ok = QKRTFRead(rtf.data(), uint32_t(rtf.size()), RecordSink, &out, &error);
    EXPECT_EQ(ok, error == 0) << rtf;
    if (r_error != nullptr)
        *r_error = error;
    // After an error this still holds the records sent before it, which the error tests compare.
    return out;
}

class RTF : public FieldKeysWorld {
protected:
    void TearDown() override {
        // The rings go before the base class tears down, because their paragraphs were made for
        // the field that it owns.
        for (QKParagraph *ring : rings)
            DeleteRing(ring);
        FieldKeysWorld::TearDown();
    }
    // The block over [start, end) of the paragraph, split out of the one holding it.
    static QKBlock *Span(QKParagraph *p, int32_t start, int32_t end) {
        // Only the block at start is looked up, so the range must not cross into another block.
        // The second split changes b in place and its returned tail is dropped.
        QKBlock *b = p->blockAt(start);
        if (b->getIndex() != start)
            b = b->split(start);
        if (b->getEnd() != end)
            b->split(end);
        return b;
    }
    QKParagraph *Keep(QKParagraph *ring) {
        // Returns its argument so that a ring can be registered in the expression that makes it. A
        // ring must be registered once only, or TearDown would delete it twice.
        rings.push_back(ring);
        return ring;
    }
    std::string Export(QKParagraph *ring, int32_t start = 0, int32_t end = kQKFieldTextEnd) {
        QKStringRef text = nullptr;
        EXPECT_TRUE(field->exportRTF(ring, start, end, text));
        // Without any text the result is empty, and the failed expectation above has already been
        // recorded.
        std::string out = text != nullptr ? Native(text) : "";
        QKValueRelease(text);
        // The clipboard's bytes are the text's native bytes.
        QKDataRef data = nullptr;
        EXPECT_TRUE(field->exportRTFData(ring, start, end, data));
        if (data != nullptr) {
            // Both exports get the same ring and range, so each writing test also checks that the
            // data form agrees with the text form byte for byte.
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data)),
                      out);
        }
        QKValueRelease(data);
        return out;
    }
    QKParagraph *Import(const std::string &rtf) {
        QKDataRef data = nullptr;
        EXPECT_TRUE(QKDataCreateWithBytes(rtf.data(), uint32_t(rtf.size()), data));
        QKParagraph *ring = nullptr;
        // Success is expected for malformed input too: a document that breaks off inside an escape
        // still imports the paragraphs read before the error.
        EXPECT_TRUE(field->importRTF(data, ring));
        QKValueRelease(data);
        return Keep(ring);
    }
    // ASSERT needs a function returning void. A failure here leaves this helper but not the
    // calling test, which goes on with the block unstyled.
    static void SetStyle(QKBlock *b, uint16_t style) { ASSERT_TRUE(b->setTextStyle(style)); }
    static void SetString(QKBlock *b, bool link, const char *text) {
        QKStringRef s = Str(text);
        // The flag picks the target: true sets the link text, false the metadata. Neither touches
        // the link style bit, which a test sets on its own with SetStyle.
        ASSERT_TRUE(link ? b->setLinkText(s) : b->setMetadata(s));
        QKValueRelease(s);
    }
    static void SetColor(QKBlock *b, bool fore, uint32_t pixel) {
        // Each 8-bit channel is widened to 16 bits by 257, which maps 0xff to 0xffff and 0x66 to
        // 0x6666. The shifts bind tighter than the masks, so each channel is moved down before it
        // is cut out.
        QKColor c = {pixel, uint16_t((pixel >> 16 & 0xff) * 257), uint16_t((pixel >> 8 & 0xff) * 257),
                     uint16_t((pixel & 0xff) * 257), 0};
        ASSERT_TRUE(fore ? b->setForeColor(&c) : b->setBackColor(&c));
    }
    static void SetFont(QKBlock *b, const char *name) {
        QKNameRef n = Name(name);
        ASSERT_TRUE(b->setTextFont(n));
        QKValueRelease(n);
    }

    std::vector<QKParagraph *> rings;
};

// ---------------------------------------------------------------------------------------
// Writing.

TEST_F(RTF, OnePlainParagraphIsTheHeaderTheRunAndTheClose) {
    // The default size of 12 is written as \fs18, in half points. The colour table opens with an
    // empty entry, RTF's automatic colour, so the first real colour, black, is number 1.
    EXPECT_EQ(Export(Keep(Ring({u"Hi"}))), "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 Prop;}}\n"
                                          "{\\colortbl;\\red0\\green0\\blue0;}\n"
                                          "\\pard \\f0 \\fs18 \\cf1 Hi\n}");
}

TEST_F(RTF, ParagraphsRunsAndEscapesAsWritten) {
    struct Case {
        const char *name;
        std::function<QKParagraph *()> make;
        const char *body; // after the header
    };
    // No case here sets a font or a colour, so they all share this header and differ only after
    // it.
    const std::string header = "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 Prop;}}\n"
                               "{\\colortbl;\\red0\\green0\\blue0;}\n";
    const Case cases[] = {
        {"two paragraphs", [&] { return Ring({u"a", u"b"}); }, "\\pard \\f0 \\fs18 \\cf1 a\n\\par \\pard b\n}"},
        {"braces, backslash and controls as hex", [&] { return Ring({u"{x}\\\t\u00e9"}); },
         "\\pard \\f0 \\fs18 \\cf1 \\'7Bx\\'7D\\'5C\\'09\\'E9\n}"},
        {"a vertical tab is a line", [&] { return Ring({u"a\vb"}); }, "\\pard \\f0 \\fs18 \\cf1 a\\line b\n}"},
        {"composed, Windows-1252 and unmapped characters",
         [&] { return Ring({u"e\u0301\u20ac\u263a\U0001F600q\u0301"}); },
         "\\pard \\f0 \\fs18 \\cf1 \\'E9\\'80\\u9786?\\u55357?\\u56832?\\u113?\\u769?\n}"},
        {"raised, lowered, then neither",
         [&] {
             // A negative shift raises and a positive one lowers. The third run has no shift, so
             // the writer has to cancel the earlier one with \nosupersub.
             QKParagraph *p = Ring({u"abc"});
             EXPECT_TRUE(Span(p, 0, 1)->setShift(-3));
             EXPECT_TRUE(Span(p, 1, 2)->setShift(3));
             return p;
         },
         "\\pard \\super \\f0 \\fs18 \\cf1 a\\sub b\\nosupersub c\n}"},
        {"styles switch on and off in their order",
         [&] {
             // 0x57 writes as bold and 0x55 as regular weight. At the second run, the styles that
             // end are switched off before the new ones are switched on.
             QKParagraph *p = Ring({u"abc"});
             SetStyle(Span(p, 0, 1), 0x57 | kQKTextStyleItalic);
             SetStyle(Span(p, 1, 2), 0x55 | kQKTextStyleUnderline | kQKTextStyleStrikeout);
             return p;
         },
         "\\pard \\i \\b \\f0 \\fs18 \\cf1 a\\i0 \\b0 \\strike \\ul b\\strike0 \\ul0 c\n}"},
        {"a link group closes before the next run and at the paragraph end",
         [&] {
             // The same link text makes HYPERLINK with the link style and TSANCHOR without it.
             // Formatting set inside a group ends with the group, so \f0 \fs18 \cf1 is written
             // again after the first field closes. The second field opens where those settings are
             // in force and needs none. Two spaces follow \cf1 there: one ends the control word,
             // the other is the text's own.
             QKParagraph *p = Ring({u"go here", u"x"});
             QKBlock *b = Span(p, 3, 7);
             SetString(b, true, "http://a/");
             SetStyle(b, 0x55 | kQKTextStyleLink);
             SetString(Span(p, 0, 2), true, "t");
             return p;
         },
         "\\pard {\\field{\\*\\fldinst TSANCHOR \"t\"}{\\fldrslt \\f0 \\fs18 \\cf1 go}}\\f0 \\fs18 \\cf1  "
         "{\\field{\\*\\fldinst HYPERLINK \"http://a/\"}{\\fldrslt here}}\n\\par \\pard x\n}"},
        {"a change of the link style alone reopens the field",
         [&] {
             // Both runs have the link text "u", so only the style bit separates them. It decides
             // the field's keyword, and one field cannot serve both.
             QKParagraph *p = Ring({u"ab"});
             QKBlock *b = Span(p, 0, 1);
             SetString(b, true, "u");
             SetStyle(b, 0x55 | kQKTextStyleLink);
             SetString(Span(p, 1, 2), true, "u");
             return p;
         },
         "\\pard {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt \\f0 \\fs18 \\cf1 a}}"
         "{\\field{\\*\\fldinst TSANCHOR \"u\"}{\\fldrslt \\f0 \\fs18 \\cf1 b}}\n}"},
        {"link text, metadata and the backslashes and braces in them",
         [&] {
             // The metadata field is nested inside the link's result, and both groups close before
             // the next run. The path's braces and backslashes each get a backslash in front, as
             // they would otherwise open groups or start control words.
             QKParagraph *p = Ring({u"ab"});
             QKBlock *b = Span(p, 0, 1);
             SetString(b, true, "C:\\dir\\{x}");
             SetString(b, false, "m\"}");
             return p;
         },
         "\\pard {\\field{\\*\\fldinst TSANCHOR \"C:\\\\dir\\\\\\{x\\}\"}{\\fldrslt "
         "{\\field{\\*\\fldinst TSMETADATA \"m\"\\}\"}{\\fldrslt \\f0 \\fs18 \\cf1 a}}}}\\f0 \\fs18 \\cf1 b\n}"},
    };
    // The ring is made inside the loop, so a failure in a case's own setup is reported under that
    // case's name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Export(Keep(c.make())), header + c.body);
    }
}

// A brace or backslash in a font name would end the font table's group early.
TEST_F(RTF, FontNamesAreWrittenEscapedAndReadBack) {
    QKParagraph *ring = Keep(Ring({u"ab"}));
    SetFont(Span(ring, 0, 1), "We{ird}\\Font");
    std::string rtf = Export(ring);
    // Only the first line, the font table, is compared here. Fonts are numbered as the text meets
    // them, so the changed font on the first character is f0 and the field's own font f1.
    EXPECT_EQ(rtf.substr(0, rtf.find('\n')),
              "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 We\\{ird\\}\\\\Font;}{\\f1\\fnil \\fcharset0 Prop;}}");
    // The reader has to undo the escapes and give back the exact name. \fs18 returns as size 12.
    EXPECT_EQ(Records(rtf), "P|R s55 z12 f=We{ird}\\Font c000000:a|R s55 z12 f=Prop c000000:b|");
}

TEST_F(RTF, ColoursBackgroundsAndParagraphMeasures) {
    QKParagraph *ring = Keep(Ring({u"red on blue", u"p"}));
    // Only "red" is coloured, so the rest of the paragraph shows that both colours end with their
    // run.
    QKBlock *b = Span(ring, 0, 3);
    SetColor(b, true, 0xff0000);
    SetColor(b, false, 0x0000ff);
    QKParagraph *p = ring->nextParagraph();
    ASSERT_TRUE(QKParagraphSetTextAlign(*p, true, kQKTextAlignRight) && QKParagraphSetFirstIndent(*p, true, 3) &&
                QKParagraphSetLeftIndent(*p, true, 4) && QKParagraphSetRightIndent(*p, true, 5) &&
                QKParagraphSetSpaceAbove(*p, true, 6) && QKParagraphSetSpaceBelow(*p, true, 7) &&
                QKParagraphSetBackgroundColor(*p, true, 0x00ff00) && QKParagraphSetBorderWidth(*p, true, 2) &&
                QKParagraphSetPadding(*p, true, 1));
    // Black is colour 1, then red, blue and green follow as 2, 3 and 4. The run with a background
    // has a group of its own, so the background ends at its brace and the next run states its
    // settings again. Measures are multiplied by 20: a first indent of 3 gives \fi60 and a border
    // of 2 gives \brdrw40. No border colour was set, and the border is written with black.
    EXPECT_EQ(Export(ring), "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 Prop;}}\n"
                            "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;"
                            "\\red0\\green255\\blue0;}\n"
                            "\\pard {\\f0 \\fs18 \\cf2 \\cb3\\chcbpat3 red}\\f0 \\fs18 \\cf1  on blue\n"
                            "\\par \\pard \\cbpat4 \\box\\brdrw40\\brdrcf1\\brdsp20 \\fi60 \\li80 \\ri100 \\qr "
                            "\\sb120 \\sa140 p\n}");
}

TEST_F(RTF, ListsWriteOneDefinitionASetAndTheirLabels) {
    // Two bulleted items, a plain paragraph that ends their list, then a numbered list with a
    // nested level. That makes two separate sets of levels.
    QKParagraph *ring = Keep(Ring({u"one", u"two", u"plain", u"i", u"ii", u"more"}));
    QKParagraph *p = ring;
    const uint32_t styles[] = {kQKListStyleDisc, kQKListStyleDisc, 0, kQKListStyleDecimal, kQKListStyleLowerRoman,
                               kQKListStyleSkip};
    // Depth counts from zero. The last two paragraphs share depth 1, one with a label and one that
    // continues its item without any.
    const uint32_t depths[] = {0, 0, 0, 0, 1, 1};
    for (int i = 0; i < 6; i++, p = p->nextParagraph()) {
        if (styles[i] == 0)
            continue;
        ASSERT_TRUE(QKParagraphSetListStyle(*p, styles[i]) && QKParagraphSetListDepth(*p, depths[i]));
    }
    std::string rtf = Export(ring);
    EXPECT_NE(rtf.find("{\\*\\listtable{\\list\n{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1\\levelfollow0"
                       "{\\*\\levelmarker \\{disc\\}}{\\leveltext\\'01\\u8226.;}{\\levelnumbers;}\\f0 \\fs18 \\cf1 }\n"
                       "\\listid1}\n{\\list\n"
                       "{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}"
                       "{\\levelnumbers\\'01;}\\f0 \\fs18 \\cf1 }\n"
                       "{\\listlevel\\levelnfc2\\leveljc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'01.;}"
                       "{\\levelnumbers\\'01;}\\f0 \\fs18 \\cf1 }\n\\listid2}\n}\n"
                       "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}\n"
                       "{\\listoverride\\listid2\\listoverridecount0\\ls2}\n}\n"),
              std::string::npos)
        << rtf;
    // The first label sets the character formatting inside its own group, so the text after it has
    // to set it again. The second item's label and text rely on what is then in force. The \tx0
    // comes before each list reference, \ilvl counts from zero, and the continued item keeps its
    // list and level with only tabs for a label.
    EXPECT_NE(rtf.find("\\pard \\tx0\\ls1\\ilvl0{\\listtext\\tab\\f0 \\fs18 \\cf1 \\u8226.\\tab}\\f0 \\fs18 \\cf1 one\n"
                       "\\par \\pard \\tx0\\ls1\\ilvl0{\\listtext\\tab\\u8226.\\tab}two\n\\par \\pard plain\n"
                       "\\par \\pard \\tx0\\ls2\\ilvl0{\\listtext\\tab 1.\\tab}i\n"
                       "\\par \\pard \\tx0\\ls2\\ilvl1{\\listtext\\tab i.\\tab}ii\n"
                       "\\par \\pard \\tx0\\ls2\\ilvl1{\\listtext\\tab\\tab}more\n}"),
              std::string::npos)
        << rtf;
}

// A list whose second item changes its level's style belongs to a second definition, and a
// set equal to an earlier one names that one.
TEST_F(RTF, ListIdsNameTheDefinitionTheirParagraphBelongsTo) {
    QKParagraph *ring = Keep(Ring({u"a", u"b", u"-", u"c"}));
    // The first two paragraphs touch and share a depth but not a style, which one definition
    // cannot describe. The last repeats the first one's style after a plain paragraph.
    const uint32_t styles[] = {kQKListStyleDisc, kQKListStyleDecimal, 0, kQKListStyleDisc};
    QKParagraph *p = ring;
    for (int i = 0; i < 4; i++, p = p->nextParagraph()) {
        if (styles[i] != 0) {
            ASSERT_TRUE(QKParagraphSetListStyle(*p, styles[i]));
        }
    }
    std::string rtf = Export(ring);
    EXPECT_NE(rtf.find("\\ls1\\ilvl0{\\listtext\\tab\\f0 \\fs18 \\cf1 \\u8226.\\tab}\\f0 \\fs18 \\cf1 a"), std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\ls2\\ilvl0{\\listtext\\tab 1.\\tab}b"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\ls1\\ilvl0{\\listtext\\tab\\u8226.\\tab}c"), std::string::npos) << rtf;
    // The third list has to reuse the first definition, so no third id may appear anywhere.
    EXPECT_EQ(rtf.find("\\ls3"), std::string::npos) << rtf;
    // Read back, each keeps its own style.
    std::string records = Records(rtf);
    // In the records the list depth counts from one, so \ilvl0 reads as l1/1 for the disc and l4/1
    // for the decimal style.
    EXPECT_NE(records.find("P l1/1|R s55 z12 f=Prop c000000:a|P l4/1|R s55 z12 f=Prop c000000:b|P|"
                           "R s55 z12 f=Prop c000000:-|P l1/1|"),
              std::string::npos)
        << records;
}

TEST_F(RTF, RangesAndEmptyWalksStillMakeDocuments) {
    QKParagraph *ring = Keep(Ring({u"abc", u"def"}));
    // The end is exclusive, so [1, 2) takes just "b". The second paragraph lies outside the range
    // and leaves no \par.
    EXPECT_EQ(Export(ring, 1, 2), "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 Prop;}}\n"
                                  "{\\colortbl;\\red0\\green0\\blue0;}\n\\pard \\f0 \\fs18 \\cf1 b\n}");
    QKStringRef text = nullptr;
    // With no ring there are no fonts or colours to list, and both tables are left out.
    ASSERT_TRUE(field->exportRTF(nullptr, 0, kQKFieldTextEnd, text));
    EXPECT_EQ(Native(text), "{\\rtf1\\ansi \n}");
    QKValueRelease(text);
    // The line feed is not text in RTF. With nothing else in the document, the reader does not
    // send even a paragraph record.
    EXPECT_EQ(Records("{\\rtf1\\ansi \n}"), "");
}

// ---------------------------------------------------------------------------------------
// Reading.

TEST_F(RTF, ReadingGivesParagraphAndRunRecords) {
    // The nested panose group must not leak into the second font's name. Text in that font, of
    // charset 2, is dropped, so in the cases below "a" under \f1 gives no run. A number missing
    // from the table, such as \f9, keeps the text but names no font.
    const std::string fonts = "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1{\\*\\panose 02020603}\\fcharset2 Symbol;}}";
    // The leading semicolon is entry 0, so \cf1 is the first colour spelled out. A number past the
    // table, as in \cbpat9, gives no colour.
    const std::string colors = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    // \ls3 finds its definition through the override table, by way of list id 7. Its first level
    // gives l3/1 and \ilvl1 gives l5/2. A label group holding just a tab reads as a continued
    // item, l9/2, and \ls4, which has no override, leaves an ordinary paragraph.
    const std::string lists = "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u9642 ?;}}"
                              "{\\listlevel\\levelnfc4}\\listid7}}"
                              "{\\*\\listoverridetable{\\listoverride\\listid7\\ls3}}";
    struct Case {
        std::string rtf;
        const char *records;
    };
    const Case cases[] = {
        {"{\\rtf1 a}", "P|R s55:a|"},
        {"{\\rtf1 a\\par}", "P|R s55:a|"},
        {"{\\rtf1 a\\par\\par}", "P|R s55:a|P|"},
        {"{\\rtf1 a\\line b\\\nc}", "P|R s55:a|P|R s55:b|P|R s55:c|"},
        {"{\\rtf1 a\\b b\\b0 c}", "P|R s55:a|R s57:b|R s55:c|"},
        {"{\\rtf1 \\i\\ul\\strike a\\ulnone\\i0 b\\plain c}", "P|R s3155:a|R s2055:b|R s55:c|"},
        {"{\\rtf1 \\super a\\nosupersub b}", "P|R s55 sh-4:a|R s55:b|"},
        {"{\\rtf1 \\super a\\sub b\\up c}", "P|R s55 sh-4:a|R s55 sh4:b|R s55 sh-4:c|"},
        {"{\\rtf1 \\u8364?x\\uc0\\u8364 ?{\\uc2\\u8364 ab}c}", "P|R s55:<20AC>x<20AC>?<20AC>c|"},
        {"{\\rtf1 {\\u8364}x}", "P|R s55:<20AC>x|"},
        {"{\\rtf1 a\\u8232?b\\tab c\\bullet\\lquote\\rdblquote}", "P|R s55:a|P|R s55:b<9>c<2022><2018><201D>|"},
        {"{\\rtf1 \\'e9\\'80\\'7b}", "P|R s55:<E9><20AC>{|"},
        {"{\\rtf1 a\\bin3 {}\\b}", "P|R s55:a{}\\b|"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://a\"}{\\fldrslt go}} x}",
         "P|R s4055 link=http://a:go|R s55: x|"},
        {"{\\rtf1 {\\field{\\*\\fldinst {TSANCHOR  \"C:\\\\d\\{x\\}\"}}{\\fldrslt go}}}", "P|R s55 link=C:\\d{x}:go|"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\\\l \"x\"}{\\fldrslt go}}}", "P|R s55:go|"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK {\\*\\datafield 00ab}\"u\"}{\\fldrslt go}}}",
         "P|R s4055 link=u:go|"},
        {"{\\rtf1 {\\field{\\*\\fldinst TSANCHOR \"\\u945?\\'e9\"}{\\fldrslt go}}}", "P|R s55 link=<3B1><E9>:go|"},
        // A starred result is still the field's text; a starred group around it is not.
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\*\\fldrslt{\\b go}}} x}", "P|R s4057 link=u:go|R s55: x|"},
        {"{\\rtf1 {\\*\\x{\\*\\fldrslt go}}{\\*\\x\\b{\\fldrslt on}}{\\fldrslt a}}", "P|R s55:a|"},
        {"{\\rtf1 {\\field{\\*\\fldinst TSMETADATA \"m\"}{\\fldrslt a}}"
         "{\\field{\\*\\fldinst TSLINEMETADATA \"line\"}{\\fldrslt b}}\\par}",
         "P m=line|R s55 m=m:a|R s55:b|"},
        {"{\\rtf1 \\trowd a\\cell b\\cell\\row c}", "P|R s55:a<9>b|P|R s55:c|"},
        {"{\\rtf1 " + fonts + colors + "\\f0\\fs24\\cf1\\cb2 a\\f1 b\\f9 c}",
         "P|R s55 z16 f=Arial c0000ff bff0000:a|R s55 z16 c0000ff bff0000:c|"},
        {"{\\rtf1 " + fonts + "\\f1 a\\plain b}", "P|R s55:b|"},
        {"{\\rtf1 \\fs19 a}", "P|R s55 z12:a|"},
        {"{\\rtf1 " + colors + "\\cbpat1\\brdrw40\\brdrcf2\\brdsp20\\qc\\fi-200\\li400\\ri60\\sb20\\sa40 a\\par "
         "\\pard\\cbpat9 b}",
         "P a1 fi-10 li20 ri3 sb1 sa2 bw2 pad1 bgff0000 bc0000ff|R s55:a|P|R s55:b|"},
        {"{\\rtf1 {\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}a\\par\\pard{\\*\\pn\\pnlvl3\\pnucrm}b}",
         "P l1/1|R s55:a|P l8/3|R s55:b|"},
        {"{\\rtf1 " + lists + "\\ls3 a\\par\\ilvl1 b\\par{\\listtext\\tab}c\\par\\pard\\ls4 d}",
         "P l3/1|R s55:a|P l5/2|R s55:b|P l9/2|R s55:c|P|R s55:d|"},
        {"{\\rtf1{\\stylesheet{\\s1 Heading;}}{\\info{\\title T}}{\\*\\unknown x}{\\pict 0102}{\\header h}a}",
         "P|R s55:a|"},
    };
    // The document is the failure message, because a case has no name of its own.
    for (const Case &c : cases)
        EXPECT_EQ(Records(c.rtf), c.records) << c.rtf;
}

TEST_F(RTF, TheFirstErrorEndsTheReadingKeepingWhatWasSent) {
    struct Case {
        std::string rtf;
        uint32_t error;
        const char *records;
    };
    // In the cases that fail after \par, the "b" is still being gathered when the error strikes
    // and so does not reach the sink. The limits are met from both sides: a control word of 31
    // letters passes and 32 fail, and a parameter may have 19 characters, with a minus sign
    // counted among them.
    const Case cases[] = {
        {"{\\rtf1 a\\par}}b", kQKRTFErrorUnmatchedClose, "P|R s55:a|"},
        {"{\\rtf1 a\\par b\\'4", kQKRTFErrorBadHex, "P|R s55:a|"},
        {"{\\rtf1 a\\par b\\'", kQKRTFErrorBadHex, "P|R s55:a|"},
        {"{\\rtf1 a\\par b\\'4g}", kQKRTFErrorBadHex, "P|R s55:a|"},
        {"{\\rtf1 a\\par b\\", kQKRTFErrorEndOfInput, "P|R s55:a|"},
        {"{\\rtf1 a\\par b\\bin5 xy", kQKRTFErrorEndOfInput, "P|R s55:a|"},
        {"{\\rtf1 \\u8364\\bin9 a", kQKRTFErrorEndOfInput, ""},
        {"{\\rtf1 a\\par \\" + std::string(32, 'x') + " b}", kQKRTFErrorWordTooLong, "P|R s55:a|"},
        {"{\\rtf1 \\" + std::string(31, 'x') + " b}", kQKRTFErrorNone, "P|R s55:b|"},
        {"{\\rtf1 a\\par \\fs" + std::string(20, '9') + " b}", kQKRTFErrorParameterTooLong, "P|R s55:a|"},
        {"{\\rtf1 a\\par \\fs-" + std::string(19, '9') + " b}", kQKRTFErrorParameterTooLong, "P|R s55:a|"},
        // Nineteen characters saturate at the 32-bit range.
        {"{\\rtf1 \\fs" + std::string(19, '9') + " a\\fs-" + std::string(18, '9') + " b}", kQKRTFErrorNone,
         "P|R s55 z1431655764:a|R s55:b|"},
        {"{\\rtf1 \\fs4294967344 a}", kQKRTFErrorNone, "P|R s55 z1431655764:a|"},
    };
    // \fs4294967344 is 2^32 + 48. Wrapping to 32 bits would turn it into 48 and a size of 32.
    // Saturating gives 2147483647, and two thirds of that, rounded down, is 1431655764. The
    // negative size in the case before it leaves the second run with no size at all.
    for (const Case &c : cases) {
        uint32_t error = 99;
        EXPECT_EQ(Records(c.rtf, &error), c.records) << c.rtf;
        EXPECT_EQ(error, c.error) << c.rtf;
    }
}

TEST_F(RTF, CodePagesGoThroughTheSystemConversion) {
    QKCodePageTestServices services;
    QKSystemServices *saved = QKSystemGetServices();
    // The services are global and this object lives on the stack, so the saved pointer has to be
    // put back before the test returns. The checks in between use EXPECT, which does not leave the
    // function early.
    QKSystemSetServices(&services);
    struct Case {
        std::string rtf;
        const char *records;
    };
    // The two bytes of a Shift-JIS character arrive as separate \' escapes and have to be joined
    // before conversion. Charset 1 names no code page of its own, so the second font falls back to
    // the document's \ansicpg1253, where E1 is alpha. The other cases take the code page from
    // \mac, from \pca and from a font of charset 204.
    const Case cases[] = {
        // Shift-JIS "日本" in a font of charset 128, then Greek alpha under the document's 1253.
        {"{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f0\\fcharset128 MS Mincho;}{\\f1\\fcharset1 G;}}"
         "\\f0 \\'93\\'fa\\'96\\'7b\\f1 \\'e1}",
         "P|R s55 f=MS Mincho:<65E5><672C>|R s55 f=G:<3B1>|"},
        {"{\\rtf1\\mac \\'8e}", "P|R s55:<E9>|"},
        {"{\\rtf1\\pca \\'82}", "P|R s55:<E9>|"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset204 C;}}\\f0 \\'c0}", "P|R s55 f=C:<410>|"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Records(c.rtf), c.records) << c.rtf;
    // Shows that the results came through the installed services and not from some table built
    // into the reader.
    EXPECT_GT(services.calls, 0);
    QKSystemSetServices(saved);
}

TEST_F(RTF, WithoutTheSystemConversionOtherCodePagesFailButNativeTextReads) {
    QKSystemServices *saved = QKSystemGetServices();
    QKSystemSetServices(nullptr);
    uint32_t error = 0;
    // The E9 byte needs no conversion and its run is sent at \par. The byte after \mac does need
    // one, and without services that ends the reading.
    EXPECT_EQ(Records("{\\rtf1 \\'e9\\par\\mac \\'8e}", &error), "P|R s55:<E9>|");
    EXPECT_EQ(error, kQKRTFErrorConversion);
    QKSystemSetServices(saved);
}

// ---------------------------------------------------------------------------------------
// The field's import.

TEST_F(RTF, ImportRemovesItsFirstParagraphOnlyWhenTheReaderAddedOne) {
    struct Case {
        const char *rtf;
        std::u16string text;
        uint32_t paragraphs;
    };
    // Input with no text still gives one empty paragraph. A single closing \par ends "a" without
    // adding another, while a second one makes an empty paragraph. In the last case the broken
    // escape costs the unfinished "b" but not the paragraph before it.
    const Case cases[] = {
        {"{\\rtf1 }", u"", 1},
        {"", u"", 1},
        {"{\\rtf1 a\\par}", u"a", 1},
        {"{\\rtf1 a\\par\\par}", u"a\n", 2},
        {"{\\rtf1 a\\par b\\'", u"a", 1},
    };
    for (const Case &c : cases) {
        QKParagraph *ring = Import(c.rtf);
        ASSERT_NE(ring, nullptr);
        QKStringRef text = nullptr;
        ASSERT_TRUE(field->exportParagraphsAsText(ring, 0, kQKFieldTextEnd, text));
        EXPECT_EQ(Show(text), Show(c.text.data(), uint32_t(c.text.size()))) << c.rtf;
        QKValueRelease(text);
        uint32_t count = 0;
        QKParagraph *p = ring;
        // Counted by walking the ring, so that a leftover empty paragraph shows even where the
        // exported text might hide it.
        do {
            count++;
            p = p->nextParagraph();
        } while (p != ring);
        EXPECT_EQ(count, c.paragraphs) << c.rtf;
    }
    QKParagraph *none = nullptr;
    // A value that is not RTF data is refused, and the caller's pointer stays null.
    EXPECT_FALSE(field->importRTF(kQKNull, none));
    EXPECT_EQ(none, nullptr);
}

// ---------------------------------------------------------------------------------------
// Round trips.

// What RTF carries of a ring, as the walker sees it with the field's settings under the
// paragraphs' and runs' own: per paragraph its text, alignment (justify reads as left),
// measures, border, background and list; per run (neighbours with the same description
// merged) the weight, italic, underline, strikeout and link bits, the shift's sign, the font,
// the size, the colours, the link text and the metadata.
struct Carried {
    // out collects finished output. run and text describe the run still being gathered, and an
    // empty run means that none is pending.
    std::string out, run, text;
};

void EndRun(Carried &c) {
    // Does nothing when no run is pending, so it can be called at the first run of a paragraph and
    // at the end of an empty one.
    if (!c.run.empty())
        c.out += "(" + c.run + ":" + c.text + ")";
    c.run.clear();
    c.text.clear();
}

bool CarriedCallback(void *context, uint32_t event, const QKTextExportEvent &data) {
    Carried &c = *static_cast<Carried *>(context);
    char buffer[200];
    if (event == kQKExportParagraphBegin) {
        const QKParagraphStyleRecord &p = data.paragraph_style;
        // The low two bits hold the alignment, the next four the list style and the four after
        // that the depth from zero. A packed value of 0x44 is therefore style 1 at depth 1 and
        // prints as l1/2. Without a list the depth prints as 0.
        uint32_t align = p.packed & 3;
        uint32_t style = (p.packed >> 2) & 0xf;
        std::snprintf(buffer, sizeof buffer, "[a%u l%u/%u fi%d li%d ri%d sb%d sa%d bw%u", align == 3 ? 0 : align, style,
                      style != 0 ? ((p.packed >> 6) & 0xf) + 1 : 0, p.first_indent, p.left_indent, p.right_indent,
                      p.space_above, p.space_below, p.border_width);
        c.out += buffer;
        // Padding and border colour are compared only where there is a border.
        if (p.border_width != 0) {
            std::snprintf(buffer, sizeof buffer, " pad%u bc%06x", p.padding, p.border_pixel);
            c.out += buffer;
        }
        if (p.presence & kQKParagraphStyleBackgroundColor) {
            std::snprintf(buffer, sizeof buffer, " bg%06x", p.background_pixel);
            c.out += buffer;
        }
        c.out += "]";
    } else if (event == kQKExportParagraphEnd) {
        EndRun(c);
        c.out += "\n";
    } else if (event == kQKExportNativeRun || event == kQKExportUnicodeRun) {
        const QKRunStyleRecord &r = data.character_style;
        // The shift is reduced to its sign, since its amount does not survive the trip. The string
        // made by Show is a temporary that lives until the end of this whole call, so its c_str()
        // is still valid while the buffer is being filled.
        std::snprintf(buffer, sizeof buffer, "w%u i%d u%d s%d k%d sh%d f=%s z%u c%06x", QKTextStyleGetWeight(r.text_style),
                      (r.text_style & (kQKTextStyleItalic | kQKTextStyleOblique)) != 0,
                      (r.text_style & kQKTextStyleUnderline) != 0, (r.text_style & kQKTextStyleStrikeout) != 0,
                      (r.text_style & kQKTextStyleLink) != 0, r.text_shift > 0 ? 1 : r.text_shift < 0 ? -1 : 0,
                      r.text_font != nullptr ? Show(QKNameGetString(r.text_font)).c_str() : "", r.text_size,
                      r.fore_pixel);
        std::string run = buffer;
        // The weight RTF carries is bold or not.
        run[1] = QKTextStyleGetWeight(r.text_style) == kQKTextStyleWeightBold ? 'B' : '-';
        if (r.presence & kQKRunStyleBackColor) {
            std::snprintf(buffer, sizeof buffer, " b%06x", r.back_pixel);
            run += buffer;
        }
        if ((r.presence & kQKRunStyleLinkText) && !QKStringIsEmpty(r.link_text))
            run += " link=" + Show(r.link_text);
        if ((r.presence & kQKRunStyleMetadata) && !QKStringIsEmpty(r.metadata))
            run += " m=" + Show(r.metadata);
        // Only a change of description ends the pending run. Runs that differ in something not
        // printed here, or that were merely split into blocks, grow together into one.
        if (run != c.run)
            EndRun(c);
        c.run = run;
        // The event points into a longer string, so only its own stretch of units is copied.
        std::u16string units(size_t(data.length), u'\0');
        QKStringGetChars(data.text, uint32_t(data.start), uint32_t(data.length), units.data());
        c.text += Show(units.data(), uint32_t(units.size()));
    }
    return true;
}

std::string CarriedOf(QKField *field, QKParagraph *ring) {
    Carried c;
    // The original ring and the one read back are both walked with the same field, so settings
    // that come from the field fall out of the comparison.
    EXPECT_TRUE(field->exportParagraphs(0x75, ring, 0, kQKFieldTextEnd, CarriedCallback, &c));
    return c.out;
}

TEST_F(RTF, AFieldReadBackKeepsWhatRTFCarries) {
    QKParagraph *ring = Keep(Ring({u"plain bold italic under struck", u"up down link anchor meta",
                                   u"red on blue in Mono 20 \u00e9\u263a\U0001F600", u"centred", u"justified",
                                   u"bullet", u"deeper", u"cont", u"number", u"framed"}));
    // The offsets below are those of the words themselves: "bold" is [6, 10) and "italic" is [11,
    // 17). The spaces between stay plain, which exercises switching off as well as on.
    QKParagraph *p = ring;
    SetStyle(Span(p, 6, 10), 0x57);
    SetStyle(Span(p, 11, 17), 0x55 | kQKTextStyleItalic);
    SetStyle(Span(p, 18, 23), 0x55 | kQKTextStyleUnderline);
    // This run is italic as well as struck out, to have two styles start and end together.
    SetStyle(Span(p, 24, 30), 0x155 | kQKTextStyleStrikeout);
    p = p->nextParagraph();
    // The amounts 2 and 5 differ from the 4 that the reader gives for \super and \sub. Comparing
    // only the sign is what lets these match.
    ASSERT_TRUE(Span(p, 0, 2)->setShift(-2) && Span(p, 3, 7)->setShift(5));
    QKBlock *link = Span(p, 8, 12);
    // The braces and the backslash have to be escaped inside the field instruction and restored on
    // reading.
    SetString(link, true, "http://x/?a={b}\\c");
    SetStyle(link, 0x55 | kQKTextStyleLink);
    QKStringRef anchor = Str16(u"anchor \u03b1");
    ASSERT_TRUE(Span(p, 13, 19)->setLinkText(anchor));
    QKValueRelease(anchor);
    SetString(Span(p, 20, 24), false, "data \\ {}");
    p = p->nextParagraph();
    SetColor(Span(p, 0, 3), true, 0xff0000);
    SetColor(Span(p, 7, 11), false, 0x0000ff);
    QKBlock *mono = Span(p, 12, 22);
    SetFont(mono, "Mono");
    // The size has to be even to come back exactly: 20 is written as \fs30 and read as 20 again.
    ASSERT_TRUE(mono->setTextSize(20));
    p = p->nextParagraph();
    // The negative first indent makes a hanging paragraph and checks that the sign survives.
    ASSERT_TRUE(QKParagraphSetTextAlign(*p, true, kQKTextAlignCenter) && QKParagraphSetSpaceAbove(*p, true, 4) &&
                QKParagraphSetSpaceBelow(*p, true, 2) && QKParagraphSetLeftIndent(*p, true, 10) &&
                QKParagraphSetRightIndent(*p, true, 8) && QKParagraphSetFirstIndent(*p, true, -6));
    p = p->nextParagraph();
    ASSERT_TRUE(QKParagraphSetTextAlign(*p, true, kQKTextAlignJustify));
    const uint32_t styles[] = {kQKListStyleDisc, kQKListStyleSquare, kQKListStyleSkip, kQKListStyleUpperLatin};
    const uint32_t depths[] = {0, 1, 1, 0};
    // The pointer still stands on "justified", so each turn moves on before setting anything and
    // the loop covers "bullet" to "number". It ends on "number", which the next statement also
    // indents.
    for (int i = 0; i < 4; i++) {
        p = p->nextParagraph();
        ASSERT_TRUE(QKParagraphSetListStyle(*p, styles[i]) && QKParagraphSetListDepth(*p, depths[i]));
    }
    ASSERT_TRUE(QKParagraphSetFirstIndent(*p, true, -7));
    p = p->nextParagraph();
    ASSERT_TRUE(QKParagraphSetBorderWidth(*p, true, 3) && QKParagraphSetPadding(*p, true, 2) &&
                QKParagraphSetBorderColor(*p, true, 0x336699) && QKParagraphSetBackgroundColor(*p, true, 0xffee00));

    // Taken before the export, so a writer that altered the ring would show up as a difference.
    std::string before = CarriedOf(field, ring);
    std::string rtf = Export(ring);
    QKParagraph *back = Import(rtf);
    // Equal descriptions show that nothing RTF carries was lost. The second export below is
    // stricter, as it compares the whole text, tables and order of control words included.
    EXPECT_EQ(CarriedOf(field, back), before) << rtf;
    // Written again, the document is the same.
    EXPECT_EQ(Export(back), rtf);
}

// A reader takes a final paragraph mark as the end of the last paragraph, so an empty last
// paragraph is written with a mark of its own, and its attributes come back with it.
TEST_F(RTF, AnEmptyLastParagraphReadsBack) {
    // The three rings cover an empty paragraph after text, one standing alone with an alignment,
    // and one at each end of the ring.
    QKParagraph *two = Keep(Ring({u"a", u""}));
    QKParagraph *centred = Keep(Ring({u""}));
    ASSERT_TRUE(QKParagraphSetTextAlign(*centred, true, kQKTextAlignCenter));
    QKParagraph *three = Keep(Ring({u"", u"b", u""}));
    for (QKParagraph *ring : {two, centred, three}) {
        std::string rtf = Export(ring);
        QKParagraph *back = Import(rtf);
        EXPECT_EQ(CarriedOf(field, back), CarriedOf(field, ring)) << rtf;
        EXPECT_EQ(Export(back), rtf);
    }
    // With no run written there is no font table, and the paragraph's alignment comes before its
    // own \par.
    EXPECT_EQ(Export(centred), "{\\rtf1\\ansi {\\colortbl;\\red0\\green0\\blue0;}\n\\pard \\qc \\par \n}");
}

TEST_F(RTF, SizesReadBackWhereTheHalfPointsAreExact) {
    const struct {
        // The writer turns a size into half points as size * 3 / 2, rounded down, and the reader
        // takes two thirds of that, also rounded down. So 13 becomes 19 and then 12, and 9 becomes
        // 13 and then 8, while even sizes such as 10 and 72 come back unchanged.
        uint16_t size, back;
    } cases[] = {{12, 12}, {13, 12}, {9, 8}, {10, 10}, {72, 72}};
    for (const auto &c : cases) {
        QKParagraph *ring = Keep(Ring({u"x"}));
        ASSERT_TRUE(ring->getBlocks()->setTextSize(c.size));
        QKParagraph *back = Import(Export(ring));
        QKRunStyleRecord run;
        back->getBlocks()->exportStyle(run);
        EXPECT_EQ(run.text_size, c.back) << c.size;
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------
// The peers' table: fields whose exports unrtf reads (rtf_unrtf_check.py runs this test
// with QK_RTF_PEER_DIR set, then unrtf over each NAME.rtf against NAME.json).

struct PeerRun {
    std::u16string text;
    uint16_t style; // 0: none of its own
    // Set without the link style bit in style, it makes an anchor instead of a hyperlink.
    const char *link = nullptr;
};

struct PeerParagraph {
    std::vector<PeerRun> runs;
    // A list style of 0 means no list. The depth counts from zero and is written as one more in
    // the peers' item lines.
    uint32_t list_style = 0, list_depth = 0;
};

struct PeerCase {
    // Also the base name of the two files written for the case.
    const char *name;
    std::vector<PeerParagraph> paragraphs;
};

constexpr uint16_t kB = 0x57, kI = 0x155, kU = 0x55 | kQKTextStyleUnderline;

std::string ToUtf8(const std::u16string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        uint32_t c = s[i];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is 1F600.
        // The extra step of i skips the second unit, which would otherwise be encoded again on its
        // own.
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.size()) {
            c = 0x10000 + ((c - 0xd800) << 10) + (s[i + 1] - 0xdc00);
            i++;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | c >> 6), out += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += char(0xe0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3f)), out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xf0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3f)), out += char(0x80 | (c >> 6 & 0x3f)),
                out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

const std::vector<PeerCase> &PeerCases() {
    static const std::vector<PeerCase> cases = {
        {"styles",
         {{{{u"plain ", 0}, {u"bold", kB}, {u" and ", 0}, {u"italic", kI}, {u" and ", 0}, {u"under", kU}, {u" ", 0},
            {u"all", uint16_t(0x157 | kQKTextStyleUnderline)}}},
          {{{u"second ", 0}, {u"paragraph", kB}}}}},
        {"characters",
         {{{{u"caf\u00e9 d\u00e9j\u00e0 {braces} back\\slash", 0}}},
          // pandoc drops a space straight after a \uN? escape, so none follows one here.
          {{{u"\u03b1\u03b2\u03b3", kI}, {u" \u65e5\u672c\u8a9e", 0}, {u" \u20ac \u263a", kB}, {u" end", 0}}}}},
        {"lists",
         {{{{u"first ", 0}, {u"bullet", kB}}, kQKListStyleDisc, 0},
          {{{u"inner", kI}}, kQKListStyleCircle, 1},
          {{{u"numbered", kU}}, kQKListStyleDecimal, 0},
          {{{u"after", 0}}}}},
        {"links",
         {{{{u"see ", 0}, {u"here", uint16_t(0x55 | kQKTextStyleLink), "C:\\dir\\{a}.txt"}, {u" now", kB}}},
          {{{u"anchor", 0, "name"}, {u" end", 0}}}}},
    };
    return cases;
}

TEST_F(RTF, ThePeersTableReadsBackAndIsWrittenForThePeers) {
    // When the variable is unset, the test makes only the round trip and writes no files.
    const char *dir = std::getenv("QK_RTF_PEER_DIR");
    for (const PeerCase &c : PeerCases()) {
        SCOPED_TRACE(c.name);
        QKParagraph *ring = nullptr;
        std::u16string all;
        // words gathers the bold, italic and underlined texts, in that order, from the same table
        // that styles the ring. The expected values therefore do not depend on the writer under
        // test.
        std::string words[3], links, items;
        for (const PeerParagraph &pp : c.paragraphs) {
            std::u16string text;
            for (const PeerRun &r : pp.runs)
                text += r.text;
            QKParagraph *p = new QKParagraph(field);
            QKStringRef s = Str16(text);
            p->setText(s);
            QKValueRelease(s);
            p->appendTo(ring);
            // The runs lie end to end and fill the paragraph, so each range falls inside the block
            // left over from the previous split. Even unstyled runs have to move the offset on.
            int32_t at = 0;
            for (const PeerRun &r : pp.runs) {
                int32_t end = at + int32_t(r.text.size());
                if (r.style != 0 || r.link != nullptr) {
                    QKBlock *b = Span(p, at, end);
                    if (r.style != 0)
                        SetStyle(b, r.style);
                    if (r.link != nullptr)
                        SetString(b, true, r.link);
                }
                const bool marks[3] = {QKTextStyleGetWeight(r.style) == kQKTextStyleWeightBold,
                                       r.style != 0 && (r.style & kQKTextStyleItalic) != 0,
                                       (r.style & kQKTextStyleUnderline) != 0};
                for (int k = 0; k < 3; k++)
                    if (marks[k])
                        words[k] += ToUtf8(r.text) + " ";
                if (r.link != nullptr)
                    links += ToUtf8(r.text) + " ";
                at = end;
            }
            if (pp.list_style != 0) {
                ASSERT_TRUE(QKParagraphSetListStyle(*p, pp.list_style) && QKParagraphSetListDepth(*p, pp.list_depth));
            }
            // The line feed goes between paragraphs only, so the joined text has none at its end.
            all += (all.empty() ? u"" : u"\n") + text;
            // List styles up to the square count as bullets and later ones as numbers. A line
            // reads "bullet 1 first bullet", with the depth counted from one.
            if (pp.list_style != 0)
                items += std::string(pp.list_style <= kQKListStyleSquare ? "bullet " : "number ") +
                         std::to_string(pp.list_depth + 1) + " " + ToUtf8(text) + "\n";
        }
        Keep(ring);
        std::string rtf = Export(ring);
        EXPECT_EQ(CarriedOf(field, Import(rtf)), CarriedOf(field, ring)) << rtf;
        if (dir == nullptr)
            continue;
        std::string base = std::string(dir) + "/" + c.name;
        // Binary mode keeps the line feeds as they are, so the peer reads exactly the bytes that
        // were exported.
        FILE *f = std::fopen((base + ".rtf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(rtf.data(), 1, rtf.size(), f);
        std::fclose(f);
        f = std::fopen((base + ".json").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Escapes just the quote, the backslash and the line feed, which is enough for the strings
        // of the table above. Other control characters would pass through and make the JSON
        // invalid.
        auto quoted = [](const std::string &t) {
            std::string q = "\"";
            for (char ch : t) {
                if (ch == '"' || ch == '\\')
                    q += '\\';
                if (ch == '\n')
                    q += "\\n";
                else
                    q += ch;
            }
            return q + "\"";
        };
        std::string expect = "{\"text\": " + quoted(ToUtf8(all)) + ", \"bold\": " + quoted(words[0]) +
                             ", \"italic\": " + quoted(words[1]) + ", \"underline\": " + quoted(words[2]) + ", \"links\": " + quoted(links) +
                             ", \"items\": " + quoted(items) + "}\n";
        std::fwrite(expect.data(), 1, expect.size(), f);
        std::fclose(f);
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Files of other programs (tests/text/formats/make_rtf_fixtures.py).

bool ReadFile(const std::string &name, std::string &into) {
    // The content is appended to the string passed in, so callers hand over an empty one. A file
    // that cannot be opened returns false and leaves the string alone.
    FILE *f = std::fopen(QKTestDataPath(name).c_str(), "rb");
    if (f == nullptr)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        into.append(buffer, n);
    std::fclose(f);
    return true;
}

std::vector<std::string> Split(const std::string &line) {
    std::vector<std::string> out;
    std::string word;
    // The added space ends the last word. Several separators in a row make no empty words, so
    // comparing split texts ignores differences in spacing.
    for (char c : line + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// Each program's RTF of one document (pandoc's straight from the markdown, AbiWord's and
// LibreOffice's from pandoc's HTML of it) against pandoc's own reading of the source: the
// words, the bold and italic ones, the list items, and the link, colour and font of spans.
TEST_F(RTF, PeerProgramsDocumentsReadWithTheirWordsStylesAndListItems) {
    for (const char *program : {"pandoc", "abiword", "libreoffice"}) {
        SCOPED_TRACE(program);
        std::string expect;
        ASSERT_TRUE(ReadFile(std::string("rtf/") + program + "_document.txt", expect));
        std::string want_words, want_bold, want_italic, want_items;
        // Hides the fixture's Span helper for the rest of this loop body.
        struct Span {
            std::string kind, value, words;
        };
        std::vector<Span> spans;
        size_t from = 0;
        while (from < expect.size()) {
            // Every line of the file must end with a line feed. At a missing one, find returns
            // npos, and npos + 1 wraps to 0, which would start the loop over from the top.
            size_t end = expect.find('\n', from);
            std::string line = expect.substr(from, end - from);
            from = end + 1;
            // A line is a key, a space and the rest. For link, color and font lines the rest is
            // split at its first bar into the value and the words it covers.
            std::string key = line.substr(0, line.find(' ')), rest = line.substr(line.find(' ') + 1);
            if (key == "words")
                want_words = rest;
            else if (key == "bold")
                want_bold = rest;
            else if (key == "italic")
                want_italic = rest;
            else if (key == "bullet" || key == "number")
                want_items += key + ":" + rest + "|";
            else if (key == "link" || key == "color" || key == "font")
                spans.push_back({key, rest.substr(0, rest.find('|')), rest.substr(rest.find('|') + 1)});
        }
        std::string rtf;
        ASSERT_TRUE(ReadFile(std::string("rtf/") + program + "_document.rtf", rtf));
        uint32_t error = 99;
        // This reading supplies the error and the records shown on failure. The comparisons below
        // work on the ring of a separate import.
        std::string records = Records(rtf, &error);
        EXPECT_EQ(error, 0u);
        QKParagraph *ring = Import(rtf);
        std::string words, bold, italic, items;
        QKParagraph *p = ring;
        do {
            std::u16string text(p->getLength(), u'\0');
            QKStringGetChars(p->getText(), 0, uint32_t(text.size()), text.data());
            // pandoc puts list labels into the text (a bullet or a number, then a tab); the
            // others write list tables, which make list paragraphs.
            size_t tab = text.find(u'\t');
            std::string label = tab == std::u16string::npos ? "" : ToUtf8(text.substr(0, tab));
            // A label counts as a number when it starts with a digit and ends with a dot, like
            // "1.". Other text before a tab stays part of the paragraph.
            bool bullet = label == "\u2022", number = !label.empty() && label.back() == '.' && isdigit(uint8_t(label[0]));
            size_t start = bullet || number ? tab + 1 : 0;
            // The list style is consulted only when the text held no label, so no paragraph is
            // listed twice. List styles other than disc and decimal do not count as items here.
            if (!bullet && !number) {
                bullet = p->getListStyle() == kQKListStyleDisc;
                number = p->getListStyle() == kQKListStyleDecimal;
            }
            if (bullet || number) {
                std::string item;
                // Joins the words with single spaces, so an item compares equal whatever spacing
                // its program wrote.
                for (const std::string &w : Split(ToUtf8(text.substr(start))))
                    item += (item.empty() ? "" : " ") + w;
                items += std::string(bullet ? "bullet:" : "number:") + item + "|";
            }
            words += ToUtf8(text.substr(start)) + " ";
            // A word is bold (italic) when every character of it is.
            std::string word;
            bool all_bold = true, all_italic = true;
            // Runs one step past the end, which closes a word that reaches the end of the
            // paragraph. The size test comes first in the condition, so text is not read at that
            // index.
            for (size_t i = start; i <= text.size(); i++) {
                if (i == text.size() || text[i] == u' ' || text[i] == u'\t') {
                    // The flags are still true between two separators, so the check for an empty
                    // word keeps stretches of spaces out of the lists.
                    if (!word.empty() && all_bold)
                        bold += word + " ";
                    if (!word.empty() && all_italic)
                        italic += word + " ";
                    word.clear();
                    all_bold = all_italic = true;
                    continue;
                }
                QKRunStyleRecord run;
                // The style is fetched for each character, because a word may be spread over
                // several blocks. A word that is only partly bold then fails, since a single plain
                // character clears the flag.
                p->blockAt(int32_t(i))->exportStyle(run);
                all_bold = all_bold && QKTextStyleGetWeight(run.text_style) == kQKTextStyleWeightBold;
                all_italic = all_italic && (run.text_style & kQKTextStyleItalic) != 0;
                word += ToUtf8(text.substr(i, 1));
            }
            p = p->nextParagraph();
        } while (p != ring);
        // Each link, colour and font the file carries covers its words, and only those.
        for (const Span &span : spans) {
            SCOPED_TRACE(span.kind + " " + span.words);
            std::u16string want(span.words.begin(), span.words.end()); // the spans' words are ASCII
            QKParagraph *in = ring;
            size_t at = std::u16string::npos;
            std::u16string text;
            do {
                text.assign(in->getLength(), u'\0');
                QKStringGetChars(in->getText(), 0, uint32_t(text.size()), text.data());
                // Takes the first paragraph that contains the words and the first place in it. The
                // break keeps in, at and text together for the checks that follow.
                if ((at = text.find(want)) != std::u16string::npos)
                    break;
                in = in->nextParagraph();
            } while (in != ring);
            // Leaving the test here loses no ring, since Import has already registered it for
            // TearDown.
            ASSERT_NE(at, std::u16string::npos);
            // Looks one character beyond the words on each side, cut off at the ends of the
            // paragraph. Words of length 4 found at 5 are checked from 4 to 9, where 5 to 8 must
            // have the value and 4 and 9 must not.
            for (size_t i = at == 0 ? 0 : at - 1; i < std::min(at + want.size() + 1, text.size()); i++) {
                bool inside = i >= at && i < at + want.size();
                QKRunStyleRecord run;
                in->blockAt(int32_t(i))->exportStyle(run);
                // Stays empty when the character lacks the attribute, which fails inside the words
                // and passes outside them.
                std::string has;
                // The link bit is required as well, so a plain anchor with the same text does not
                // pass for a hyperlink.
                if (span.kind == "link" && run.link_text != nullptr && (run.text_style & kQKTextStyleLink) != 0)
                    has = Show(run.link_text);
                if (span.kind == "color" && (run.presence & kQKRunStyleForeColor) != 0) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "%06x", unsigned(run.fore_pixel));
                    has = hex;
                }
                if (span.kind == "font" && run.text_font != nullptr)
                    has = Show(QKNameGetString(run.text_font));
                if (inside)
                    EXPECT_EQ(has, span.value) << "at " << i;
                else
                    EXPECT_NE(has, span.value) << "at " << i;
            }
        }
        // Compared word by word, because the programs differ in their spacing. The records go with
        // this check, the broadest one, to show what the reader sent.
        EXPECT_EQ(Split(words), Split(want_words)) << records;
        EXPECT_EQ(Split(bold), Split(want_bold));
        EXPECT_EQ(Split(italic), Split(want_italic));
        EXPECT_EQ(items, want_items);
    }
}

} // namespace
