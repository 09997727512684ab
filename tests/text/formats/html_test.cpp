// HTML text: exact exports of styled fields, imports of markup described as runs and
// paragraph attributes, and round trips compared as those descriptions.
#include "html_world.h"

#include "text/formats/html_entities.h"

#include <functional>

namespace {

// In a style value the lowest hex digit is the weight and the next one the width, with flags
// above. Plain text is 0x55, and 0x100 is the italic flag, so 0x157 is italic and bold together.
constexpr uint16_t kBold = 0x57;       // weight 7, width 5
constexpr uint16_t kItalicBold = 0x157;
constexpr uint16_t kItalic = 0x155;

// The tests share one field: Open fills it, Run picks a stretch of a paragraph as a block, and the
// helpers here style that block. ExportHTML turns the field into markup, and ImportHTML turns
// markup into a textual description of runs and paragraphs, which is what the expected strings
// hold. Describe gives the same form for the field itself, so a round trip comes down to comparing
// two strings.
class HTMLText : public StyledFormatsWorld {
public:
    static void SetStyle(QKBlock *b, uint16_t style) { ASSERT_TRUE(b->setTextStyle(style)); }
    static void SetLink(QKBlock *b, const char *text) {
        QKStringRef s = Str(text);
        ASSERT_TRUE(b->setLinkText(s));
        // The reference made here is dropped at once, so the block has to keep the link text by
        // itself for the later export.
        QKValueRelease(s);
    }
    static void SetFont(QKBlock *b, const char *face) {
        QKNameRef n = Name(face);
        ASSERT_TRUE(b->setTextFont(n));
        QKValueRelease(n);
    }
    static void SetColor(QKBlock *b, uint32_t pixel, bool back) {
        // Multiplying a byte by 257 repeats it in both halves of a 16-bit channel: 0xa0 becomes
        // 0xa0a0 and 0xff becomes 0xffff, so full intensity stays full.
        QKColor c = {pixel, uint16_t((pixel >> 16 & 0xff) * 257), uint16_t((pixel >> 8 & 0xff) * 257),
                     uint16_t((pixel & 0xff) * 257), 0};
        ASSERT_TRUE(back ? b->setBackColor(&c) : b->setForeColor(&c));
    }
};

// ---------------------------------------------------------------------------------------
// Export.

TEST_F(HTMLText, ExportsWriteTheTagsOfEachStyle) {
    struct Case {
        const char *name;
        std::u16string text;
        std::function<void(HTMLText &)> style;
        const char *html;
    };
    const Case cases[] = {
        {"escaped text", u"a<b & c>\"d\"", nullptr, "<p>a&lt;b &amp; c&gt;\"d\"</p>"},
        {"two paragraphs", u"a\nb", nullptr, "<p>a</p>\n<p>b</p>"},
        {"bold inside italic, then bold alone", u"xy",
         [](HTMLText &t) {
             // Italic is the outer tag when both start together. Going on to bold alone must close
             // the italic, and so the bold inside it, before bold opens again.
             SetStyle(Run(t.First(), 0, 1), kItalicBold);
             SetStyle(Run(t.First(), 1, 2), kBold);
         },
         "<p><i><b>x</b></i><b>y</b></p>"},
        {"a newly wanted outer slot nests inside one that stays", u"xy",
         [](HTMLText &t) {
             // Here bold is already open and stays wanted, so it is not closed just to restore the
             // usual order, and italic opens inside it.
             SetStyle(Run(t.First(), 0, 1), kBold);
             SetStyle(Run(t.First(), 1, 2), kItalicBold);
         },
         "<p><b>x<i>y</i></b></p>"},
        {"link style with link text", u"go",
         [](HTMLText &t) {
             QKBlock *b = Run(t.First(), 0, 2);
             // The link flag decides the attribute: with it the link text is written as href,
             // without it, as in the next case, as name.
             SetStyle(b, kQKTextStylePlain | kQKTextStyleLink);
             SetLink(b, "t\"q");
         },
         "<p><a href=\"t&quot;q\">go</a></p>"},
        {"link text alone", u"go", [](HTMLText &t) { SetLink(Run(t.First(), 0, 2), "t"); },
         "<p><a name=\"t\">go</a></p>"},
        {"a change of link closes every tag", u"ab",
         [](HTMLText &t) {
             // Both blocks are bold, yet the bold tag is not carried across, because a link
             // encloses all other tags and each link needs its own.
             QKBlock *a = Run(t.First(), 0, 1), *b = Run(t.First(), 1, 2);
             SetLink(a, "1");
             SetLink(b, "2");
             SetStyle(a, kBold);
             SetStyle(b, kBold);
         },
         "<p><a name=\"1\"><b>a</b></a><a name=\"2\"><b>b</b></a></p>"},
        {"font face with a quote, size and colours", u"f",
         [](HTMLText &t) {
             QKBlock *b = Run(t.First(), 0, 1);
             SetFont(b, "A\"B C");
             ASSERT_TRUE(b->setTextSize(20));
             // Colours are written as six upper case hex digits. The background 0x000102 shows
             // that leading zeros are kept.
             SetColor(b, 0x10a0ff, false);
             SetColor(b, 0x000102, true);
         },
         "<p><font face=\"A&quot;B C\" size=\"20\" color=\"#10A0FF\" bgcolor=\"#000102\">f</font></p>"},
        {"shift, strike, underline, widths and boxes", u"abc",
         [](HTMLText &t) {
             QKBlock *a = Run(t.First(), 0, 1), *b = Run(t.First(), 1, 2), *c = Run(t.First(), 2, 3);
             // The sign of the shift picks the tag, negative for sup and positive for sub, and the
             // signed amount is still written so that it can be read back exactly.
             ASSERT_TRUE(a->setShift(-3));
             ASSERT_TRUE(b->setShift(2));
             // Width 3 in 0x35 gives the condensed tag and width 7 in 0x75 the expanded one. The
             // weight is 5 in both, so no bold tag appears.
             SetStyle(b, 0x35 | kQKTextStyleStrikeout | kQKTextStyleUnderline);
             SetStyle(c, 0x75 | kQKTextStyleBox | kQKTextStyleThreeDBox);
         },
         "<p><sup shift=\"-3\">a</sup><strike><u><sub shift=\"2\"><condensed>b</condensed></sub></u></strike>"
         "<expanded><threedbox><box>c</box></threedbox></expanded></p>"},
        {"oblique is written as italic", u"o", [](HTMLText &t) { SetStyle(Run(t.First(), 0, 1), 0x255); },
         "<p><i>o</i></p>"},
        {"image", u"xy",
         [](HTMLText &t) {
             // The image takes over one character of the text. Its char attribute keeps that
             // character, here x, so an import can put it back.
             QKStringRef s = Str("pic.png");
             ASSERT_TRUE(Run(t.First(), 0, 1)->setImageSource(s));
             QKValueRelease(s);
         },
         "<p><img src=\"pic.png\" char=\"x\">y</p>"},
        {"characters beyond ASCII", u"\u00e9\u20ac\u263a\U0001F600\u0007\u0085\u00a0", nullptr,
         "<p>&eacute;&euro;&#9786;&#128512;&#7;&#133;&nbsp;</p>"},
        {"metadata of a run", u"m",
         [](HTMLText &t) {
             // Inside an attribute only the double quote is escaped, so the angle brackets of this
             // value are written as they are.
             QKStringRef s = Str("k<1>");
             ASSERT_TRUE(Run(t.First(), 0, 1)->setMetadata(s));
             QKValueRelease(s);
         },
         "<p><span metadata=\"k<1>\">m</span></p>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.text, 0);
        if (c.style)
            c.style(*this);
        std::string before = Describe(First());
        EXPECT_EQ(ExportHTML(false), c.html);
        EXPECT_EQ(Describe(First()), before) << "an export leaves the runs as they were";
    }
}

TEST_F(HTMLText, ParagraphAttributesAreWrittenInTheirOrder) {
    Open(u"p", 0);
    QKParagraph *p = First();
    const uint16_t tabs[] = {20, 50};
    QKStringRef meta = Str("m\"1");
    // Most setters take a flag for whether the attribute is set, then its value. The vertical grid
    // is set to false and still written, as novgrid; a paragraph where it was not set at all
    // writes nothing for it.
    ASSERT_TRUE(QKParagraphSetMetadata(*p, meta) && QKParagraphSetTextAlign(*p, true, kQKTextAlignRight) &&
                QKParagraphSetFirstIndent(*p, true, -5) && QKParagraphSetLeftIndent(*p, true, 3) &&
                QKParagraphSetRightIndent(*p, true, 4) && QKParagraphSetSpaceAbove(*p, true, 6) &&
                QKParagraphSetSpaceBelow(*p, true, 7) && QKParagraphSetTabStops(*p, true, tabs, 2) &&
                QKParagraphSetBackgroundColor(*p, true, 0xff8000) && QKParagraphSetBorderWidth(*p, true, 2) &&
                QKParagraphSetBorderColor(*p, true, 0x0000ff) && QKParagraphSetPadding(*p, true, 9) &&
                QKParagraphSetHGrid(*p, true, true) && QKParagraphSetVGrid(*p, true, false) &&
                QKParagraphSetDontWrap(*p, true, true) && QKParagraphSetHidden(*p, true));
    QKValueRelease(meta);
    EXPECT_EQ(ExportHTML(false),
              "<p metadata=\"m&quot;1\" align=\"right\" firstindent=\"-5\" leftindent=\"3\" rightindent=\"4\" "
              "spaceabove=\"6\" spacebelow=\"7\" tabstops=\"20,50\" bgcolor=\"#FF8000\" borderwidth=\"2\" "
              "bordercolor=\"#0000FF\" padding=\"9\" hgrid novgrid nowrap hidden>p</p>");
    // A list indent takes the first indent's place.
    ASSERT_TRUE(QKParagraphSetListStyle(*p, kQKListStyleDisc) && QKParagraphSetListIndent(*p, true, 12));
    // The first indent of -5 is still set on the paragraph, but only the list indent is written.
    // The paragraph now sits inside list markup, so a part of the output is searched for rather
    // than the whole compared.
    std::string html = ExportHTML(false);
    EXPECT_NE(html.find("align=\"right\" listindent=\"12\" leftindent"), std::string::npos) << html;
}

TEST_F(HTMLText, ListsOpenLevelsAndItems) {
    struct Item {
        // Depth counts from 1 here and is lowered by one for the setter. Style 0 means no list,
        // and index 0 means no explicit number.
        uint32_t style, depth, index;
    };
    struct Case {
        const char *name;
        std::u16string text;
        std::vector<Item> items; // one a paragraph
        const char *html;
    };
    // Styles 1 to 3 become ul types and 4 to 8 ol types, while 9 continues the item before it. A
    // deeper level opens after the closing tag of the item above it, not inside that item, and the
    // outer list goes on once it has closed.
    const Case cases[] = {
        {"two numbered items", u"a\nb", {{4, 1, 0}, {4, 1, 0}},
         "<ol type=\"1\">\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ol>"},
        {"a list then a plain paragraph", u"a\nb", {{1, 1, 0}, {0, 0, 0}},
         "<ul type=\"disc\">\n<li>\n<p>a</p>\n</li>\n</ul><p>b</p>"},
        {"a deeper level and back", u"a\nb\nc", {{7, 1, 0}, {6, 2, 0}, {7, 1, 0}},
         "<ol type=\"i\">\n<li>\n<p>a</p>\n</li>\n<ol type=\"A\">\n<li>\n<p>b</p>\n</li>\n</ol><li>\n<p>c</p>\n</li>\n</ol>"},
        {"a continuation stays in its item", u"a\nb", {{3, 1, 0}, {9, 1, 0}},
         "<ul type=\"square\">\n<li>\n<p>a</p>\n<p>b</p>\n</li>\n</ul>"},
        {"a style change at one depth reopens the level", u"a\nb", {{2, 1, 0}, {8, 1, 0}},
         "<ul type=\"circle\">\n<li>\n<p>a</p>\n</li>\n</ul><ol type=\"I\">\n<li>\n<p>b</p>\n</li>\n</ol>"},
        {"an explicit number", u"a", {{5, 1, 5}}, "<ol type=\"a\">\n<li value=\"5\"><p>a</p>\n</li>\n</ol>"},
        {"a level opened for a continuation has no type", u"a", {{9, 1, 0}}, "<ul>\n<p>a</p>\n</ul>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.text, 0);
        for (size_t i = 0; i < c.items.size(); i++) {
            QKParagraph *p = Nth(uint32_t(i));
            if (c.items[i].style == 0)
                continue;
            ASSERT_TRUE(QKParagraphSetListStyle(*p, c.items[i].style) &&
                        QKParagraphSetListDepth(*p, c.items[i].depth - 1));
            if (c.items[i].index != 0) {
                ASSERT_TRUE(QKParagraphSetListIndex(*p, uint16_t(c.items[i].index)));
            }
        }
        std::string html = ExportHTML(false);
        EXPECT_EQ(html, c.html);
        // The levels and items come back as they were (a continuation with no item before
        // it has none to join: its text is outside every item and dropped).
        std::string before = Describe(First());
        if (c.items[0].style != kQKListStyleSkip) {
            EXPECT_EQ(ImportHTML(html), before);
        }
    }
}

TEST_F(HTMLText, AnEffectiveExportStartsFromTheFieldsSettings) {
    Open(u"a", 0);
    // Nothing was set on this text, so every value comes from the field: the face Prop at size 12,
    // black, and even a shift of 0, which is written as a sub tag.
    EXPECT_EQ(ExportHTML(true),
              "<p align=\"left\" firstindent=\"0\" leftindent=\"0\" rightindent=\"0\" spaceabove=\"0\" "
              "spacebelow=\"0\" tabstops=\"\" borderwidth=\"0\" bordercolor=\"#000000\" padding=\"0\" nohgrid "
              "novgrid wrap><sub shift=\"0\"><font face=\"Prop\" size=\"12\" color=\"#000000\">a</font></sub></p>");
}

TEST_F(HTMLText, ARangeExportsItsPart) {
    Open(u"one\ntwo", 0);
    SetStyle(Run(First(), 1, 3), kBold);
    // Offsets run through the whole field, and a paragraph break counts as one unit. From 2 to 5
    // covers the e, the break at 3 and the t at 4, so the bold run is cut and both paragraphs get
    // their own tags.
    EXPECT_EQ(ExportHTML(false, 2, 5), "<p><b>e</b></p>\n<p>t</p>");
    // An empty range writes nothing, not even an empty paragraph.
    EXPECT_EQ(ExportHTML(false, 1, 1), "");
}

TEST_F(HTMLText, TheEscaperWritesEachCharacterOnce) {
    struct Case {
        std::u16string text;
        uint32_t mode;
        const char *out;
    };
    // A surrogate pair is one character and becomes one number, 128512 for U+1F600, while a lone
    // surrogate is written with its own value, 55296. Characters with an entity name use it, and
    // others such as U+0100 fall back to the decimal number. A tab is written as a number too.
    const Case cases[] = {
        {u"\"&<>", kQKHTMLEscapeAttribute, "&quot;&<>"},
        {u"\"&<>", kQKHTMLEscapeText, "\"&amp;&lt;&gt;"},
        {u"\U0001F600x", kQKHTMLEscapeText, "&#128512;x"},
        {std::u16string(1, char16_t(0xd800)) + u"x", kQKHTMLEscapeText, "&#55296;x"}, // a lone surrogate
        {u"\u0152\u2666\u03a9\u0100", kQKHTMLEscapeText, "&OElig;&diams;&Omega;&#256;"},
        {u"\t\u007f", kQKHTMLEscapeText, "&#9;&#127;"},
    };
    for (const Case &c : cases) {
        QKStringRef s = Str16(c.text);
        QKHTMLBuffer out;
        EXPECT_TRUE(QKHTMLAppendEscaped(out, s, 0, QKStringGetLength(s), c.mode));
        // The bytes can be null when nothing was appended, and a std::string must not be built
        // from a null pointer.
        EXPECT_EQ(std::string(out.bytes == nullptr ? "" : out.bytes, out.length), c.out);
        QKHTMLBufferFree(out);
        QKValueRelease(s);
    }
    // A native text's bytes 128-159 are Windows-1252 characters.
    QKStringRef native = nullptr;
    // Byte 0x80 is the euro sign and 0x93 the left double quotation mark in that code page, not
    // the control characters that Unicode has at those numbers.
    ASSERT_TRUE(QKStringCreateWithNativeChars("\x80\x93x", 3, native));
    QKHTMLBuffer out;
    EXPECT_TRUE(QKHTMLAppendEscaped(out, native, 0, 3, kQKHTMLEscapeText));
    EXPECT_EQ(std::string(out.bytes, out.length), "&euro;&ldquo;x");
    QKHTMLBufferFree(out);
    QKValueRelease(native);
}

// ---------------------------------------------------------------------------------------
// Import.

TEST_F(HTMLText, ImportsBuildRunsAndParagraphs) {
    struct Case {
        // A line feed outside pre reads as a space. Inside pre it ends the paragraph, except
        // straight after the opening tag, where it is dropped. A less-than sign followed by a
        // space is text, but a tag that never ends is dropped.
        const char *html;
        // Square brackets hold a paragraph's text and attributes, and the round ones after them
        // its runs. Run styles are decimal: 87 is 0x57, bold; 341 is 0x155, italic; 343 is both;
        // 16469 is 0x4055, the link flag on plain text. In the hexadecimal k value the list style
        // counts in fours, so disc is 4, decimal 10 and a continuation 24, and 40 is added for the
        // second level.
        const char *paragraphs;
    };
    // An unknown name, a missing semicolon, a surrogate number or one above 1114111 leaves the
    // entity as plain text, while 1114111 itself becomes the pair DBFF DFFF. Number 150 is read as
    // Windows-1252 and gives U+2013.
    const Case cases[] = {
        {"", "[]"},
        {"a\nb", "[a b](a b)"},
        {"<p>a</p>\n<p>b</p>", "[a](a)[b](b)"},
        {"<pre>one\ntwo</pre>", "[one](one)[two](two)"},
        {"<pre>\na\n\nb\n</pre>", "[a](a)[][b](b)"},
        {"<font size=\"+1\">a</font><font size=\"9\">b</font><font size=\"-4\">c</font><font size=\"-9\">d</font>"
         "<font size=\"+6\">e</font><font size=\"0\">f</font>",
         "[abcdef](a size=17)(b size=9)(c size=14)(d size=8)(e size=10)(f)"},
        {"&copy;&#9786;&nosuch;&#x263A;&#150;&amp", "[<A9><263A>&nosuch;<263A><2013>&amp](<A9><263A>&nosuch;<263A><2013>&amp)"},
        {"&#x110000;&#xD800;&#1114111;&#99999999999;", "[&#x110000;&#xD800;<DBFF><DFFF>&#99999999999;]"
                                                        "(&#x110000;&#xD800;<DBFF><DFFF>&#99999999999;)"},
        {"a<br/>b<br />c<br>d", "[ab](ab)[c](c)[d](d)"},
        {"<title>T</title><table><tr><td>x</td><td>y</td></tr></table>", "[Txy](Txy)"},
        {"<condensed><b>w</b></condensed>", "[w](w style=55)"},
        {"<b><i>x</i></b>y", "[xy](x style=343)(y)"},
        {"<i>x</b>y</i>z", "[xyz](xy style=341)(z)"},
        {"<h1>H</h1><h5>h</h5>t", "[H](H style=87 size=34)[h](h style=343 size=12)[t](t)"},
        {"<blockquote><b>q</b></blockquote>r<dt>t</dt><dd>d</dd>", "[q](q style=87)[r](r)[t](t)[d](d)"},
        {"<p align=right>a<hr>b</p>c", "[a|p1 k2](a)[b|p1 k2](b)[c](c)"},
        {"<li>x</li>", "[x](x)"},
        {"<ol><ol><li>a</ol>b</ol><li>c", "[a|p2 k50](a)[c](c)"},
        {"<a href=\"u\">l</a><a name=\"n\">m</a><a>k</a><a href=\"1\" name=\"2\">j</a>",
         "[lmkj](l style=16469 link=u)(m link=n)(k style=16469)(j link=2)"},
        {"<font face=\"F\" color=\"red\" bgcolor=\"#00FF00\">c</font><font color=\"nocolour\">d</font>",
         "[cd](c font=F fore=ff0000 back=00ff00)(d)"},
        {"<sub>a</sub><sup>b</sup><sub shift=\"7\">c</sub>", "[abc](a shift=4)(b shift=-4)(c shift=7)"},
        {"<span metadata=\"k\">s</span><img src=\"i.png\" char=\"x\"><img src=\"j\">",
         "[sx ](s meta=k)(x image=i.png)(  image=j)"},
        {"<b>unterminated", "[unterminated](unterminated style=87)"},
        {"a<b", "[a](a)"},
        {"a< b & c", "[a< b & c](a< b & c)"},
        {"<ul><li>a</li>dropped<li>b</li></ul>c", "[a|p2 k4](a)[b|p2 k4](b)[c](c)"},
        {"<ol start=\"3\"><li>a<li>b<li value=\"9\">c</ol>",
         "[a|p20002 k10 index=3](a)[b|p2 k10](b)[c|p20002 k10 index=9](c)"},
        {"<ol type=\"a\"><li><p>a</p><p>b</p></li></ol>", "[a|p2 k14](a)[b|p2 k24](b)"},
        {"<ul type=\"circle\"><li>a<ul><li>b</li></ul></li></ul>", "[a|p2 k8](a)[b|p2 k44](b)"},
        {"<ol><li>a<br>b</li></ol>", "[a|p2 k10](a)[b|p2 k24](b)"},
        {"<p align=\"CENTER\" firstindent=\"-4\" leftindent=\"99999\" spaceabove=\"x\" tabstops=\"10,30\" "
         "borderwidth=\"300\" padding=\"-1\" bgcolor=\"blue\" hgrid novgrid nowrap hidden metadata=\"m\">p</p>",
         "[p|p1db8d k1 first=-4 left=32767 border=255 pad=0 bg=255 tab10 tab30 sw14 m=m](p)"},
    };
    // The last case shows the limits: a left indent of 99999 becomes 32767, a border of 300
    // becomes 255, a padding of -1 becomes 0, and a space above that is no number is ignored. In
    // lists, text between items is dropped, and a br or a second paragraph in an item becomes a
    // continuation.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(ImportHTML(c.html), c.paragraphs);
    }
}

TEST_F(HTMLText, TheThreeInputForms) {
    // UTF-16 text is read as UTF-8, whatever a meta tag says.
    QKStringRef unicode = Str16(u"<meta charset=\"latin1\"><a href=\"\u00e9\">\u263a\u00e9</a>");
    // Had the meta tag been followed, each accented letter would have come back as the two
    // characters C3 and A9, as in the first case below.
    EXPECT_EQ(ImportHTMLValue(unicode), "[<263A><E9>](<263A><E9> style=16469 link=<E9>)");
    QKValueRelease(unicode);
    // Data is native unless a meta tag declares UTF-8; a later meta without a charset keeps it.
    struct Case {
        std::string bytes;
        const char *paragraphs;
    };
    // Without a declaration the two bytes of an accented letter stay two characters. With one they
    // are decoded, and the byte FF, which UTF-8 never uses, comes through as U+00FF instead of
    // stopping the import.
    const Case cases[] = {
        {"\xc3\xa9", "[<C3><A9>](<C3><A9>)"},
        {"<meta charset=\"UTF-8\"><meta name=\"generator\" content=\"x\">\xc3\xa9\xe2\x98\xba\xff",
         "[<E9><263A><FF>](<E9><263A><FF>)"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\xe2\x82\xac",
         "[<20AC>](<20AC>)"},
    };
    for (const Case &c : cases) {
        QKDataRef data = nullptr;
        ASSERT_TRUE(QKDataCreateWithBytes(c.bytes.data(), uint32_t(c.bytes.size()), data));
        EXPECT_EQ(ImportHTMLValue(data), c.paragraphs) << c.bytes;
        QKValueRelease(data);
    }
    // Anything else is empty input: one empty paragraph.
    EXPECT_EQ(ImportHTMLValue(kQKTrue), "[]");
    EXPECT_EQ(ImportHTMLValue(nullptr), "[]");
}

// ---------------------------------------------------------------------------------------
// Round trips.

TEST_F(HTMLText, EveryStyleAndParagraphAttributeSurvivesARoundTrip) {
    Open(u"plain bold ital\u263a\U0001F600\nsecond & <third>\nlist\nmore\u00e9", 0);
    // The word offsets below count UTF-16 units within each paragraph: bold is 6 to 10 and ital 11
    // to 15. The two characters after ital stay unstyled, so the run has to end in front of a
    // character that is exported as a number.
    QKParagraph *p0 = First(), *p1 = Nth(1), *p2 = Nth(2), *p3 = Nth(3);
    SetStyle(Run(p0, 6, 10), kBold);
    QKBlock *ital = Run(p0, 11, 15);
    SetStyle(ital, kItalic | kQKTextStyleUnderline);
    SetColor(ital, 0x123456, false);
    SetColor(ital, 0xfedcba, true);
    SetFont(ital, "Mono");
    ASSERT_TRUE(ital->setTextSize(18) && ital->setShift(-2));
    QKBlock *link = Run(p1, 0, 6);
    SetStyle(link, kQKTextStylePlain | kQKTextStyleLink);
    SetLink(link, "http://x/?a=1&b=\"2\"");
    QKStringRef meta = Str("meta");
    ASSERT_TRUE(Run(p1, 7, 9)->setMetadata(meta));
    ASSERT_TRUE(QKParagraphSetTextAlign(*p1, true, kQKTextAlignJustify) && QKParagraphSetMetadata(*p1, meta) &&
                QKParagraphSetSpaceBelow(*p1, true, 4) && QKParagraphSetBackgroundColor(*p1, true, 0x00ff00));
    QKValueRelease(meta);
    ASSERT_TRUE(QKParagraphSetListStyle(*p2, kQKListStyleLowerRoman) && QKParagraphSetListIndex(*p2, 4));
    // Depth 1 is the second level, so this paragraph opens a list below the numbered roman item
    // before it, and both levels must come back.
    ASSERT_TRUE(QKParagraphSetListStyle(*p3, kQKListStyleDecimal) && QKParagraphSetListDepth(*p3, 1));
    QKStringRef src = Str("img.png");
    ASSERT_TRUE(Run(p3, 2, 3)->setImageSource(src));
    QKValueRelease(src);
    std::string before = Describe(First());
    std::string html = ExportHTML(false);
    // The export goes in as data without a charset declaration. That works because characters
    // beyond ASCII in the text were written as entities.
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes(html.data(), uint32_t(html.size()), data));
    EXPECT_EQ(ImportHTMLValue(data), before) << html;
    // And the effective form carries the same runs, with the field's settings made explicit.
    QKParagraph *ring = nullptr;
    ASSERT_TRUE(field->importHTML(data, ring));
    QKValueRelease(data);
    // Install hands the ring to the field, so no DeleteRing follows. Exporting it again must give
    // the same markup byte for byte, which shows that a second trip neither adds nor loses
    // anything.
    Install(ring);
    EXPECT_EQ(ExportHTML(false), html);
}

} // namespace

namespace {

// Names match case-sensitively and by their whole length, a zero byte included.
TEST(HTMLEntities, NamesMatchExactly) {
    struct Case {
        // Names with a zero byte need the constructor that takes a length; a bare literal would be
        // cut at the zero and test a different name.
        std::string name;
        bool found;
        uint32_t codepoint;
    };
    // The misses lie close to real names: another case, one letter short, one letter over, and a
    // zero byte inside or after the name, where a comparison that stops at zero would wrongly
    // match lt.
    const Case cases[] = {
        {"amp", true, 38},    {"apos", true, 39},         {"AElig", true, 198}, {"aelig", true, 230},
        {"zwnj", true, 8204}, {"yuml", true, 255},        {"Amp", false, 0},    {"am", false, 0},
        {"ampx", false, 0},   {std::string("am\0p", 4), false, 0}, {std::string("lt\0x", 4), false, 0}, {std::string("\0", 1), false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        uint32_t codepoint = 0;
        EXPECT_EQ(QKHTMLLookupEntity(c.name.data(), uint32_t(c.name.size()), codepoint), c.found) << c.name;
        // The code point is compared only after a hit; a miss promises nothing about it here.
        if (c.found) {
            EXPECT_EQ(codepoint, c.codepoint) << c.name;
        }
    }
    EXPECT_STREQ(QKHTMLEntityName(160), "nbsp");
    EXPECT_STREQ(QKHTMLEntityName(9830), "diams");
    // 159 and 9831 are the neighbours of the two named code points above, so a lookup that is off
    // by one would return a name here instead of null.
    EXPECT_EQ(QKHTMLEntityName(159), nullptr);
    EXPECT_EQ(QKHTMLEntityName(9831), nullptr);
}

} // namespace

namespace {

// The style stack grows past its first 16 entries while the top entry is being pushed again.
TEST_F(HTMLText, DeepNestingGrowsTheStyleStack) {
    // Forty pre tags inside the b go well past the first 16 entries. The bold set at the bottom
    // must be copied through every push, so x has style 87, and y after all the closing tags has
    // none, which shows that the pushes and pops balance.
    std::string html = "<b>";
    for (int i = 0; i < 40; i++)
        html += "<pre>";
    html += "x";
    for (int i = 0; i < 40; i++)
        html += "</pre>";
    html += "</b>y";
    EXPECT_EQ(ImportHTML(html), "[xy](x style=87)(y)");
}

} // namespace
