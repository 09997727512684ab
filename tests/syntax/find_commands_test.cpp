// The date-format language of convert: the form codes of each word, the english and system
// offsets, the second form after "and", and the parse error of each faulty format; and the
// rest of the line after a format that ends early.
#include "test_support.h"

#include "script/error_list.h"
#include "script/tokenizer.h"
#include "syntax/find_commands.h"

#include <string>

namespace {

struct Parsed {
    int ok;
    uint32_t first, second;
    std::string error; // the first line of the parse error list: "code,line,column"
    std::string rest;  // the next token left on the line
};

Parsed ParseFormat(const char *text) {
    QKparseerrors->clear();
    QKScriptTokenizer tokenizer;
    QKStringRef script = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, script));
    EXPECT_TRUE(tokenizer.initFromScript(script));
    QKValueRelease(script);
    Parsed p{};
    p.ok = QKConvertParseFormat(tokenizer, p.first, p.second);
    QKStringRef errors = nullptr;
    if (QKparseerrors->copyText(errors)) {
        std::string all = QKStringIsEmpty(errors) ? "" : std::string(QKStringGetCString(errors));
        p.error = all.substr(0, all.find_first_of(",\n"));
        QKValueRelease(errors);
    }
    int32_t kind;
    if (tokenizer.next(kind) == kQKParseToken)
        p.rest = QKStringGetCString(tokenizer.getTokenText());
    tokenizer.destroy();
    return p;
}

TEST(ConvertFormat, WordsGiveTheirFormCodes) {
    const struct {
        const char *text;
        uint32_t first, second;
        const char *rest;
    } cases[] = {
        {"time", 8, 0, ""},
        {"short time", 8, 0, ""},
        {"abbrev time", 9, 0, ""},
        {"long time", 10, 0, ""},
        {"internet time", 11, 0, ""},
        {"date", 12, 0, ""},
        {"abbreviated date", 13, 0, ""},
        {"detailed date", 14, 0, ""},
        {"internet date", 15, 0, ""},
        {"seconds", 5, 0, ""},
        {"secs and", 5, 0, "and"}, // a whole format stops at once
        {"dateitems", 6, 0, ""},
        {"long date and long time", 14, 10, ""},
        {"date and time", 12, 8, ""},
        {"english date", 1012, 0, ""},
        {"system long date", 2014, 0, ""},
        {"english long date and time", 1014, 1008, ""},
        {"long date into", 14, 0, "into"},
    };
    for (const auto &c : cases) {
        Parsed p = ParseFormat(c.text);
        EXPECT_EQ(p.ok, 1) << c.text;
        EXPECT_EQ(p.first, c.first) << c.text;
        EXPECT_EQ(p.second, c.second) << c.text;
        EXPECT_EQ(p.rest, c.rest) << c.text;
        EXPECT_EQ(p.error, "") << c.text;
    }
}

TEST(ConvertFormat, FaultyFormatsHaveTheirErrors) {
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"", "60"},        {"long", "60"},          {"short and date", "58"}, {"zork", "61"},
        {"long zork", "61"}, {"date and", "60"},    {"english and", "58"},    {"date and zork", "61"},
    };
    for (const auto &c : cases) {
        Parsed p = ParseFormat(c.text);
        EXPECT_EQ(p.ok, 0) << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
    }
}

} // namespace
