// A table of styled fields whose HTML exports Python's html.parser reads
// (html_parser_check.py): with QK_HTML_PEER_DIR set, each case's export and its field's text
// (UTF-8, paragraphs joined by line feeds) are written there. Here every export must read
// back as the field it came from.
#include "html_world.h"

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

// Each case fills a fresh field, styles it, exports it in the plain and the effective form, and
// imports the result as data. The plain form must give back the same description of runs and
// paragraphs, while the effective form is held to the text alone. When a directory is set, the
// same export and text are also written out as a pair of files.
class HTMLPeerExports : public StyledFormatsWorld {
public:
    // The paragraphs form a ring, so the loop tests for the start only after taking a step. The
    // line feed goes before every paragraph but the first, which leaves none at the end. The
    // converted bytes belong to the caller and are freed once appended.
    static std::string UTF8(QKParagraph *ring) {
        std::string out;
        QKParagraph *p = ring;
        do {
            if (p != ring)
                out += '\n';
            QKStringRef text = p->getText();
            char *bytes = nullptr;
            uint32_t count = 0;
            EXPECT_TRUE(QKStringConvertToUTF8(text, bytes, count));
            out.append(bytes, count);
            QKMemoryDeallocate(bytes);
            p = p->nextParagraph();
        } while (p != ring);
        return out;
    }
    // Styles the units from start up to, but not including, end in the first paragraph. A failed
    // assertion here leaves only this helper, and the test goes on.
    void Style(int32_t start, int32_t end, uint16_t style) { ASSERT_TRUE(Run(First(), start, end)->setTextStyle(style)); }
};

TEST_F(HTMLPeerExports, EveryStyleListAndCharacterReadsBack) {
    struct Case {
        const char *name;
        std::u16string text;
        std::function<void(HTMLPeerExports &)> style;
    };
    const Case cases[] = {
        {"styles", u"bold italic under strike box three cond exp",
         [](HTMLPeerExports &t) {
             // One style for each of the eight words, in order. The lowest hex digit is the weight
             // and the next the width, so 0x57 is bold, while 0x35 and 0x75 change only the width.
             // The digits above hold flags such as italic in 0x155.
             const uint16_t styles[] = {0x57, 0x155, 0x1055, 0x2055, 0x455, 0x855, 0x35, 0x75};
             int32_t at = 0;
             std::u16string text = u"bold italic under strike box three cond exp";
             for (uint16_t s : styles) {
                 int32_t end = int32_t(text.find(u' ', size_t(at)));
                 // No space follows the last word, so find gives npos, which turns negative as
                 // int32_t, and the word ends with the text.
                 if (end < 0)
                     end = int32_t(text.size());
                 t.Style(at, end, s);
                 at = end + 1;
             }
         }},
        {"nested", u"abcdefgh",
         [](HTMLPeerExports &t) {
             // The three runs share some styles and not others: italic, bold and underline, then
             // underline and strikeout, then bold alone. Tags must therefore close and reopen in a
             // valid nesting between them.
             t.Style(0, 4, 0x1157);
             t.Style(4, 6, 0x3055);
             t.Style(6, 8, 0x57);
         }},
        {"links and metadata", u"link name meta",
         [](HTMLPeerExports &t) {
             QKBlock *a = Run(t.First(), 0, 4), *b = Run(t.First(), 5, 9), *c = Run(t.First(), 10, 14);
             QKStringRef href = Str("http://h/?a=1&b=<2>\"q\""), name = Str16(u"n\u00e9"), meta = Str("m&m");
             ASSERT_TRUE(a->setTextStyle(0x4055) && a->setLinkText(href) && b->setLinkText(name) &&
                         c->setMetadata(meta));
             QKValueRelease(href);
             QKValueRelease(name);
             QKValueRelease(meta);
         }},
        {"fonts and shifts", u"face sup sub",
         [](HTMLPeerExports &t) {
             QKBlock *a = Run(t.First(), 0, 4), *b = Run(t.First(), 5, 8), *c = Run(t.First(), 9, 12);
             QKNameRef face = Name("Times New Roman");
             // The pixel and the three 16-bit channels describe one colour: byte 0x33 becomes
             // 0x3333, 0x66 becomes 0x6666.
             QKColor color = {0x3366cc, 0x3333, 0x6666, 0xcccc, 0};
             ASSERT_TRUE(a->setTextFont(face) && a->setTextSize(24) && a->setForeColor(&color) &&
                         a->setBackColor(&color) && b->setShift(-4) && c->setShift(6));
             QKValueRelease(face);
         }},
        {"image", u"a*b",
         [](HTMLPeerExports &t) {
             QKStringRef src = Str("images/x y.png");
             ASSERT_TRUE(Run(t.First(), 1, 2)->setImageSource(src));
             QKValueRelease(src);
         }},
        {"characters", u"<&>\"' \u00e9\u00ff\u0152\u20ac\u263a\u4e2d\U0001F600\U00010400 \u0001\t\u007f", nullptr},
        {"lists", u"d1\nc2\ns3\nn1\nl2\nu2\nr3\nR1\nskip\nplain\nagain",
         [](HTMLPeerExports &t) {
             // Each row is a list style and a depth counted from 1, one row for each of the eleven
             // paragraphs. The setter counts depth from 0, hence the subtraction below. Style 0
             // leaves the paragraph outside any list.
             const uint32_t styles[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 1}, {5, 2}, {6, 2}, {7, 3}, {8, 1}, {9, 1},
                                           {0, 0}, {4, 1}};
             for (uint32_t i = 0; i < 11; i++) {
                 if (styles[i][0] == 0)
                     continue;
                 QKParagraph *p = t.Nth(i);
                 ASSERT_TRUE(QKParagraphSetListStyle(*p, styles[i][0]) && QKParagraphSetListDepth(*p, styles[i][1] - 1));
             }
             ASSERT_TRUE(QKParagraphSetListIndex(*t.Nth(10), 7));
         }},
        {"paragraphs", u"one\ntwo\nthree",
         [](HTMLPeerExports &t) {
             QKParagraph *p = t.Nth(1);
             const uint16_t tabs[] = {5, 90};
             QKStringRef meta = Str("<m>");
             ASSERT_TRUE(QKParagraphSetTextAlign(*p, true, kQKTextAlignCenter) && QKParagraphSetMetadata(*p, meta) &&
                         QKParagraphSetTabStops(*p, true, tabs, 2) && QKParagraphSetBorderWidth(*p, true, 1) &&
                         QKParagraphSetHGrid(*p, true, true) && QKParagraphSetHidden(*p, true) &&
                         QKParagraphSetBackgroundColor(*p, true, 0xabcdef));
             QKValueRelease(meta);
         }},
    };
    const char *dir = std::getenv("QK_HTML_PEER_DIR");
    for (const Case &c : cases) {
        for (bool effective : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (effective ? " effective" : ""));
            // The field is opened again for each form, so the styling function always starts from
            // unstyled text.
            Open(c.text, 0);
            if (c.style)
                c.style(*this);
            std::string before = Describe(First());
            std::string html = ExportHTML(effective);
            QKDataRef data = nullptr;
            ASSERT_TRUE(QKDataCreateWithBytes(html.data(), uint32_t(html.size()), data));
            QKParagraph *ring = nullptr;
            ASSERT_TRUE(field->importHTML(data, ring));
            QKValueRelease(data);
            // The effective export writes the field's own settings as attributes, so the imported
            // runs carry values the originals never set and the descriptions would differ.
            if (!effective) {
                EXPECT_EQ(Describe(ring), before) << html;
            }
            EXPECT_EQ(UTF8(ring), UTF8(First())) << html;
            DeleteRing(ring);
            if (dir == nullptr)
                continue;
            // The case "links and metadata" gives links_and_metadata.html and, for the effective
            // form, links_and_metadata-effective.html, each with a .txt beside it.
            std::string file = std::string(c.name) + (effective ? "-effective" : "");
            for (char &ch : file)
                if (ch == ' ')
                    ch = '_';
            std::string base = std::string(dir) + "/" + file;
            std::ofstream(base + ".html", std::ios::binary) << html;
            std::ofstream(base + ".txt", std::ios::binary) << UTF8(First());
        }
    }
}

} // namespace
