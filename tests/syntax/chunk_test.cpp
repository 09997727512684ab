// The chunk and property nodes as the expression parser builds them: which shape a property
// takes, what it counts, and where a chunk or property parse ends.

#include "script/exec_test_support.h"
#include "script/script_test_support.h"
#include "test_support.h"

#include "kernel/globals.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/tokenizer.h"
#include "syntax/chunk.h"
#include "syntax/property.h"

#include <string>

namespace {

class ChunkParseTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QKparseerrors->clear()); }
    ~ChunkParseTest() override { delete root; }

    int parse(const char *text) {
        script.out() = Str(text);
        EXPECT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
        delete root;
        root = nullptr;
        return tokenizer.parseExpression(false, true, root);
    }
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

} // namespace
