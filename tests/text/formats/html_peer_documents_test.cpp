// HTML another program wrote (peer_documents.py made the fixture and what Python's
// html.parser reads in it): imported, it has the document's text, its bold and italic words,
// its list paragraphs, and its links, font colours and faces over their words.
#include "html_world.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

class HTMLPeerDocuments : public StyledFormatsWorld {
public:
    static std::string UTF8(QKStringRef text) {
        char *bytes = nullptr;
        uint32_t count = 0;
        EXPECT_TRUE(QKStringConvertToUTF8(text, bytes, count));
        std::string out(bytes, count);
        QKMemoryDeallocate(bytes);
        return out;
    }
    static std::string Normal(const std::string &text) {
        std::string out = std::regex_replace(text, std::regex("\\s+"), " ");
        size_t a = out.find_first_not_of(' '), b = out.find_last_not_of(' ');
        return a == std::string::npos ? "" : out.substr(a, b - a + 1);
    }
    static std::string Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// pandoc's HTML of the document and LibreOffice's of pandoc's, each against what html.parser
// reads in it.
TEST_F(HTMLPeerDocuments, PeerProgramsHTMLKeepsTextStylesAndLists) {
    for (const char *program : {"pandoc", "libreoffice"}) {
        SCOPED_TRACE(program);
        std::string html = Read(QKTestDataPath(std::string("text_formats/") + program + ".html"));
        ASSERT_FALSE(html.empty());
        std::map<std::string, std::string> expect;
        std::istringstream lines(Read(QKTestDataPath(std::string("text_formats/") + program + ".expect")));
        for (std::string line; std::getline(lines, line);)
            expect[line.substr(0, line.find(':'))] = line.substr(line.find(':') + 2);
        // The fixtures are UTF-8 (pandoc's without a charset): a script would decode them into
        // text first.
        QKStringRef text = nullptr;
        ASSERT_TRUE(QKStringCreateWithBytes(html.data(), uint32_t(html.size()), kQKStringEncodingUTF8, false, text));
        QKParagraph *ring = nullptr;
        ASSERT_TRUE(field->importHTML(text, ring));
        QKValueRelease(text);
        std::string all;
        std::vector<std::string> bold, italic, bullets, numbers;
        bool in_bold = false, in_italic = false;
        // Stretches of blocks with one link, colour or face: "value => text" each.
        const char *keys[3] = {"links", "colors", "faces"};
        std::vector<std::string> spans[3];
        std::string span_value[3], span_text[3];
        auto end_span = [&](int k) {
            if (!span_value[k].empty())
                spans[k].push_back(span_value[k] + " => " + Normal(span_text[k]));
            span_value[k].clear();
            span_text[k].clear();
        };
        // The heading is the first paragraph with more than white space: LibreOffice indents
        // its markup with tabs, which are text where no tag ends the paragraph (its head's
        // indentation makes one before the heading).
        QKParagraph *heading = ring;
        while (Normal(UTF8(heading->getText())).empty() && heading->nextParagraph() != ring)
            heading = heading->nextParagraph();
        QKParagraph *p = ring;
        do {
            all += UTF8(p->getText()) + "\n";
            if (p->getListStyle() == kQKListStyleDisc)
                bullets.push_back(Normal(UTF8(p->getText())));
            if (p->getListStyle() == kQKListStyleDecimal)
                numbers.push_back(Normal(UTF8(p->getText())));
            QKBlock *b = p->getBlocks();
            do {
                uint16_t style = 0;
                bool has = b->getTextStyle(style);
                QKStringRef piece = nullptr;
                ASSERT_TRUE(QKStringCopySubstring(p->getText(), uint32_t(b->getIndex()), uint32_t(b->getLength()), piece));
                std::string t = UTF8(piece);
                QKValueRelease(piece);
                // The heading is bold too; the document's bold words are those outside it.
                bool is_bold = has && QKTextStyleGetWeight(style) == 7 && p != heading;
                bool is_italic = has && (style & kQKTextStyleItalic) != 0;
                if (is_bold && !in_bold)
                    bold.push_back("");
                if (is_italic && !in_italic)
                    italic.push_back("");
                if (is_bold)
                    bold.back() += t;
                if (is_italic)
                    italic.back() += t;
                in_bold = is_bold;
                in_italic = is_italic;
                QKRunStyleRecord run;
                b->exportStyle(run);
                std::string values[3];
                if (run.link_text != nullptr && (run.text_style & kQKTextStyleLink) != 0)
                    values[0] = UTF8(run.link_text);
                if (run.presence & kQKRunStyleForeColor) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "%06x", unsigned(run.fore_pixel));
                    values[1] = hex;
                }
                if (run.text_font != nullptr)
                    values[2] = UTF8(QKNameGetString(run.text_font));
                for (int k = 0; k < 3; k++) {
                    if (values[k] != span_value[k])
                        end_span(k);
                    span_value[k] = values[k];
                    span_text[k] += t;
                }
                b = b->nextBlock();
            } while (b != p->getBlocks());
            p = p->nextParagraph();
        } while (p != ring);
        auto join = [](const std::vector<std::string> &v) {
            std::string out;
            for (size_t i = 0; i < v.size(); i++)
                out += (i ? "|" : "") + Normal(v[i]);
            return out;
        };
        EXPECT_EQ(Normal(all), expect["text"]);
        EXPECT_EQ(join(bold), expect["bold"]);
        EXPECT_EQ(join(italic), expect["italic"]);
        EXPECT_EQ(join(bullets), expect["bullets"]);
        EXPECT_EQ(join(numbers), expect["numbers"]);
        for (int k = 0; k < 3; k++) {
            end_span(k);
            EXPECT_EQ(join(spans[k]), expect[keys[k]]) << keys[k];
        }
        DeleteRing(ring);
    }
}

} // namespace
