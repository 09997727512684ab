// The date-format language of convert: the form codes of each word, the english and system
// offsets, the second form after "and", and the parse error of each faulty format; and the
// rest of the line after a format that ends early.
#include "test_support.h"

#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/tokenizer.h"
#include "syntax/find_commands.h"

#include <memory>
#include <string>

namespace {

// Holds plain copies, so a test can read them after the tokenizer and the error list's text are
// gone.
struct Parsed {
    int ok;
    // A second of 0 means that no form followed an "and".
    uint32_t first, second;
    std::string error; // the first line of the parse error list: "code,line,column"
    std::string rest;  // the next token left on the line
};

Parsed ParseFormat(const char *text) {
    // The list is global, so errors of an earlier parse would be taken for this one's.
    QKparseerrors->clear();
    QKScriptTokenizer tokenizer;
    QKStringRef script = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, script));
    EXPECT_TRUE(tokenizer.initFromScript(script));
    QKValueRelease(script);
    Parsed p{};
    p.ok = QKConvertParseFormat(tokenizer, p.first, p.second);
    // The errors are copied before the next token is read, so nothing that next() may report gets
    // into error.
    QKStringRef errors = nullptr;
    if (QKparseerrors->copyText(errors)) {
        std::string all = QKStringIsEmpty(errors) ? "" : std::string(QKStringGetCString(errors));
        // Cuts at the first comma: "60,1,1" gives "60", and an empty list gives an empty string.
        p.error = all.substr(0, all.find_first_of(",\n"));
        QKValueRelease(errors);
    }
    int32_t kind;
    if (tokenizer.next(kind) == kQKParseToken)
        p.rest = QKStringGetCString(tokenizer.getTokenText());
    tokenizer.destroy();
    return p;
}

// Time starts at 8 and date at 12; abbreviated adds 1, long 2 and internet 3, so "long date" is
// 14. English adds 1000 and system 2000, and the offset holds for the form after "and" as well:
// "english long date and time" is 1014 and 1008.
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

// 60 is left where the text ends before the format is complete, 61 for a word that is no part of a
// format, and 58 where "and" comes before date or time, as in "short and date".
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

// A command's node parsed from the text after its word.
template <typename T> T *Parse(T *node, const char *text, int &r_ok) {
    QKparseerrors->clear();
    QKScriptTokenizer tokenizer;
    QKStringRef script = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, script));
    EXPECT_TRUE(tokenizer.initFromScript(script));
    QKValueRelease(script);
    r_ok = node->parse(tokenizer);
    // The node is checked and run after the tokenizer is gone, so the tests see only what parse()
    // stored in it. The caller still owns the node, whatever r_ok says.
    tokenizer.destroy();
    return node;
}

// Words left out have defaults: direction 12, form 7 and, with neither a chunk word nor a
// container, chunk type 45. The order of "marked" and "cards" does not matter, and "field 1" may
// be the container without "items of" before it.
TEST(FindCommandNodes, SortWordsSetTheNodeFields) {
    const struct {
        const char *text;
        uint32_t chunk_type, direction, form;
        bool container, key;
    } cases[] = {
        {"marked cards", 46, 12, 7, false, false},
        {"cards marked", 46, 12, 7, false, false},
        {"cds descending numeric", 45, 13, 9, false, false},
        {"by the number of this card", 45, 12, 7, false, true},
        {"items of field 1 datetime", 62, 12, 11, true, false},
        {"field 1 international by 1", 58, 12, 10, true, true},
        {"lines binary", 59, 12, 8, false, false},
    };
    for (const auto &c : cases) {
        int ok = 0;
        QKSort *node = Parse(new QKSort, c.text, ok);
        EXPECT_EQ(ok, 1) << c.text;
        EXPECT_EQ(node->chunkType, c.chunk_type) << c.text;
        EXPECT_EQ(node->direction, c.direction) << c.text;
        EXPECT_EQ(node->form, c.form) << c.text;
        EXPECT_EQ(node->container != nullptr, c.container) << c.text;
        EXPECT_EQ(node->key != nullptr, c.key) << c.text;
        delete node;
    }
}

// Null pointers tell the forms of mark apart: finding fills findText and field, while "all cds"
// leaves text, condition and card null. For convert, the english offset of the source, 1012, does
// not carry over to the target's 14 and 10.
TEST(FindCommandNodes, FindAndMarkFormsAndConvertTargets) {
    int ok = 0;
    QKMark *mark = Parse(new QKMark(true), "cards by finding words \"x\" in field 2", ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(mark->findForm, 3u);
    EXPECT_TRUE(mark->findText != nullptr && mark->field != nullptr && mark->card == nullptr);
    delete mark;
    QKMark *all = Parse(new QKMark(false), "all cds", ok);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(all->findText == nullptr && all->condition == nullptr && all->card == nullptr);
    EXPECT_EQ(all->mark, 0);
    delete all;
    QKFind *find = Parse(new QKFind, "chars \"ab\"", ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(find->form, 4u);
    EXPECT_EQ(find->field, nullptr);
    delete find;
    QKConvert *convert = Parse(new QKConvert, "\"3/5/15\" from english date to long date and long time", ok);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(convert->container == nullptr && convert->value != nullptr) << "a literal is no container";
    EXPECT_EQ(convert->sourceForm, 1012u);
    EXPECT_EQ(convert->targetForm, 14u);
    EXPECT_EQ(convert->targetSecond, 10u);
    delete convert;
}

// Without a container the default stack is the target; with no default stack at all the
// sort has nothing to sort or to store into, and fails with the sort's error.
TEST(FindCommandNodes, SortWithoutContainerOrDefaultStackFails) {
    // A default stack left open by another test would give these sorts a target.
    ASSERT_EQ(QKdefaultstack, nullptr);
    for (const char *text : {"lines", "items descending", "lines by 1", "by 1", "marked cards"}) {
        int ok = 0;
        // Owned by a unique_ptr because an ASSERT below may leave the test in the middle of the
        // loop.
        std::unique_ptr<QKSort> node(Parse(new QKSort, text, ok));
        ASSERT_EQ(ok, 1) << text;
        // Cleared after the parse, so the first code read below comes from exec().
        ASSERT_TRUE(QKexecutionerrors->clear());
        QKExecutionContext ctx;
        node->exec(ctx);
        EXPECT_TRUE(QKExecutionStatusIsFailure(ctx.status)) << text;
        QKStringRef errors = nullptr;
        ASSERT_TRUE(QKexecutionerrors->copyText(errors));
        std::string list = QKStringGetCString(errors);
        QKValueRelease(errors);
        EXPECT_EQ(list.substr(0, list.find(',')), "551") << text;
    }
}

} // namespace
