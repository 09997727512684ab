// The chunk and property nodes as the expression parser builds them: which shape a property
// takes, what it counts, and where a chunk or property parse ends.

#include "script/exec_test_support.h"
#include "script/script_test_support.h"
#include "test_support.h"

#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/tokenizer.h"
#include "syntax/chunk.h"
#include "syntax/property.h"
#include "syntax/statement_helpers.h"

#include <string>

namespace {

// start() loads a text and parse(), or a direct parser call, reads it. following() then takes one
// more token, so it shows where the parse ended only when called straight after.
class ChunkParseTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QKparseerrors->clear()); }
    ~ChunkParseTest() override { delete root; }

    // The list is cleared after the tokenizer is set up, so errors() reports only what the parse
    // that follows adds. A failing ASSERT leaves this function but not its caller, which goes on.
    void start(const char *text) {
        script.out() = Str(text);
        EXPECT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
        ASSERT_TRUE(QKparseerrors->clear());
    }
    // The earlier tree goes first and root is reset, so a loop over cases keeps one tree at a time
    // and a parse that fails without setting root leaves null, not a dangling pointer.
    int parse(const char *text) {
        start(text);
        delete root;
        root = nullptr;
        return tokenizer.parseExpression(false, true, root);
    }
    std::string errors() {
        QKStringRef text = nullptr;
        EXPECT_TRUE(QKparseerrors->copyText(text));
        std::string out = Native(text);
        QKValueRelease(text);
        // The error numbers, innermost first.
        std::string codes;
        // Takes the text before the comma of each line: "114,1,3" and "392,1,3" give "114 392". A
        // last line without a newline ends at the text's size, which puts at past it and stops the
        // loop.
        for (size_t at = 0; at < out.size();) {
            size_t end = out.find('\n', at);
            if (end == std::string::npos)
                end = out.size();
            codes += (codes.empty() ? "" : " ") + out.substr(at, out.find(',', at) - at);
            at = end + 1;
        }
        return codes;
    }
    // Takes the token, so a second call gives the one after. An empty answer means next() gave
    // anything but a token; the tables write the end of the text that way.
    std::string following() {
        int32_t kind;
        if (tokenizer.next(kind) != kQKParseToken)
            return "";
        return Native(tokenizer.getTokenText());
    }

    Held<QKString> script;
    QKHandlerList list;
    QKScriptTokenizer tokenizer;
    QKExpression *root = nullptr;
};

// The counting rows all have 224 in which; what they count is in count_type, with a word such as
// "card" in count_qualifier: "card fields" is 58 with 45, while "marked cards" is the single type
// 46.
TEST_F(ChunkParseTest, PropertyShapes) {
    const struct {
        const char *text;
        uint32_t which;
        int32_t count_type;
        int32_t count_qualifier;
        bool target;
        const char *following;
    } cases[] = {
        {"the itemDelimiter of button 1", 13, 0, 0, false, "of"}, // global only: ends after the word
        {"the itemDelimiter", 13, 0, 0, false, ""},
        {"the number of lines of t", 224, 59, 0, true, ""},
        {"the number of card fields", 224, 58, 45, true, ""},
        {"the number of marked cards", 224, 46, 0, true, ""},
        {"the number of items of line 2 of t to", 224, 62, 0, true, "to"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(1, parse(c.text)) << c.text;
        auto *property = dynamic_cast<QKProperty *>(root);
        ASSERT_NE(nullptr, property) << c.text;
        EXPECT_EQ(c.which, property->which) << c.text;
        EXPECT_EQ(c.count_type, property->count_type) << c.text;
        EXPECT_EQ(c.count_qualifier, property->count_qualifier) << c.text;
        EXPECT_EQ(c.target, property->target != nullptr) << c.text;
        EXPECT_EQ(c.following, following()) << c.text;
    }
}

TEST_F(ChunkParseTest, ChunkEnds) {
    const struct {
        const char *text;
        const char *following;
    } cases[] = {
        {"button 1 of group 2 of group 3", ""}, // groups chain
        {"field x to y", "to"},                // "to" after an object level ends the chunk
        {"line 1 to 3 of v into", "into"},
        {"word 2 of line 3 of v & x", ""},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(1, parse(c.text)) << c.text;
        EXPECT_EQ(c.following, following()) << c.text;
    }
}

// The keys are bits joined together: shiftkey alone leaves 1 and cmdkey 2, so "shiftkey,
// commandkey" gives 3. A failing list keeps the bits read before the fault, as "shiftkey," does
// with 1.
TEST_F(ChunkParseTest, ModifierKeys) {
    const struct {
        const char *text;
        int result;
        uint8_t keys;
        const char *error;
        const char *following;
    } cases[] = {
        {"shiftkey, commandkey", 1, 3, "", ""},
        {"optionkey, ctrlkey, altkey", 1, 6, "", ""},
        {"cmdkey else", 1, 2, "", "else"},
        {"", 0, 0, "397", ""},
        {"shiftkey,", 0, 1, "393", ""},
        {"shiftkey commandkey", 0, 1, "396", ""},
        {"mouse", 0, 0, "393", ""},
    };
    for (const auto &c : cases) {
        start(c.text);
        uint8_t keys = 0;
        EXPECT_EQ(c.result, QKParseModifierKeys(tokenizer, keys)) << c.text;
        EXPECT_EQ(c.keys, keys) << c.text;
        EXPECT_EQ(c.error, errors()) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(c.following, following()) << c.text;
        }
    }
}

// The amount is a whole expression, so in "1 + 1 ticks" the unit comes after the sum. The delay is
// optional: "with x" succeeds with a null delay and its word unread, and even then the unit is
// 236.
TEST_F(ChunkParseTest, Delays) {
    const struct {
        const char *text;
        int result;
        bool delay;
        uint16_t unit;
        const char *following;
    } cases[] = {
        {"in 5", 1, true, 236, ""}, // no unit: ticks
        {"in 2 seconds", 1, true, 191, ""},
        {"in 1 second with x", 1, true, 191, "with"},
        {"in 3 millisecs", 1, true, 129, ""},
        {"in 1 + 1 ticks", 1, true, 236, ""},
        {"with x", 1, false, 236, "with"},
        {"in", 0, false, 236, ""},
    };
    for (const auto &c : cases) {
        start(c.text);
        QKExpression *delay = nullptr;
        uint16_t unit = 0;
        EXPECT_EQ(c.result, QKParseDelay(tokenizer, delay, unit)) << c.text;
        EXPECT_EQ(c.delay, delay != nullptr) << c.text;
        EXPECT_EQ(c.unit, unit) << c.text;
        EXPECT_EQ(c.result == 0 ? "114 392" : "", errors()) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(c.following, following()) << c.text;
        }
        delete delay;
    }
}

// No chunk at all is a valid list, as "else" shows with 1 and a count of 0. A fault after the
// first chunk gives 0 but leaves that chunk in the list.
TEST_F(ChunkParseTest, ChunkLists) {
    const struct {
        const char *text;
        int result;
        int count;
        const char *error;
        const char *following;
    } cases[] = {
        {"line 1 of v and word 2 of w to x", 1, 2, "", "to"}, // the command reads "to" itself
        {"line 1 of v", 1, 1, "", ""},
        {"line 1 of v else", 1, 1, "", "else"},
        {"else", 1, 0, "", "else"},
        {"line 1 of v and", 0, 1, "391", ""},
        {"line 1 of v or w", 0, 1, "398", ""},
    };
    for (const auto &c : cases) {
        start(c.text);
        QKChunk *first = nullptr;
        EXPECT_EQ(c.result, QKChunk::parseList(tokenizer, first, true)) << c.text;
        int count = 0;
        for (QKChunk *chunk = first; chunk != nullptr; chunk = chunk->next)
            count++;
        EXPECT_EQ(c.count, count) << c.text;
        EXPECT_EQ(c.error, errors()) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(c.following, following()) << c.text;
        }
        // Needed for the failing rows too, whose first chunk is still held here.
        QKChunk::destroyList(first);
    }
}

} // namespace
