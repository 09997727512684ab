// The command and function classes: the codes that differ only in a flag build one class
// with their own defaults, every code is a command class or none, and until their issues
// come no class parses.

#include "test_support.h"

#include "script/keywords.h"
#include "script/syntax_node.h"
#include "script/tokenizer.h"
#include "syntax/command_classes.h"
#include "syntax/find_commands.h"
#include "syntax/function_classes.h"
#include "syntax/navigation_commands.h"
#include "syntax/object_commands.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <typeinfo>

namespace {

// A word missing from the table records a failure but does not stop the test. The result is then
// 0, a code for which QKNewCommandClass returns null, so callers still have to check the node they
// build.
uint16_t CodeOf(uint32_t table, const char *word) {
    const QKKeywordEntry *entry = nullptr;
    EXPECT_TRUE(QKKeywordTableFind(table, word, uint32_t(std::strlen(word)), entry)) << word;
    return entry != nullptr ? entry->which : 0;
}

// The caller owns the returned node and deletes it. A node of another class is deleted here and
// null comes back, and since the failed check is not fatal, callers assert on the pointer before
// they read its fields.
template <typename T> T *ObjectCommand(const char *word) {
    QKStatement *node = QKNewObjectCommand(CodeOf(kQKKeywordTableStatements, word));
    T *typed = dynamic_cast<T *>(node);
    EXPECT_NE(typed, nullptr) << word;
    if (typed == nullptr)
        delete node;
    return typed;
}

template <typename T> T *Command(const char *word) {
    QKStatement *node = QKNewCommandClass(CodeOf(kQKKeywordTableStatements, word));
    T *typed = dynamic_cast<T *>(node);
    EXPECT_NE(typed, nullptr) << word;
    if (typed == nullptr)
        delete node;
    return typed;
}

TEST(SyntaxClasses, FlagPairsShareAClassWithTheirDefaults) {
    const struct {
        const char *word;
        uint32_t property;
        // Three words share property 464: "hilite" sets it, while "unhilite" and "dehilite" both
        // clear it, so those two must build nodes with equal contents.
        bool value;
    } booleans[] = {{"disable", 259, true}, {"enable", 259, false}, {"hilite", 464, true},
                    {"unhilite", 464, false}, {"dehilite", 464, false}};
    for (const auto &c : booleans) {
        auto *node = ObjectCommand<QKEnable>(c.word);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->property, c.property) << c.word;
        // Comparing with 0 first lets any non-zero stored value count as true.
        EXPECT_EQ(node->value != 0, c.value) << c.word;
        delete node;
    }
    const struct {
        const char *word;
        int32_t mode;
    } modes[] = {{"toplevel", 1}, {"modeless", 3}, {"palette", 4}, {"modal", 5}, {"sheet", 6},
                 {"pulldown", 7}, {"popup", 8},    {"option", 9},  {"drawer", 13}};
    for (const auto &c : modes) {
        auto *node = Command<QKSubwindow>(c.word);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->mode, c.mode) << c.word;
        delete node;
    }
    auto *include = Command<QKIncludeCommand>("include");
    auto *require = Command<QKIncludeCommand>("require");
    ASSERT_TRUE(include != nullptr && require != nullptr);
    EXPECT_FALSE(include->require);
    EXPECT_TRUE(require->require);
    delete include;
    delete require;
    auto *call = Command<QKSendCommand>("call");
    auto *send = Command<QKSendCommand>("send");
    ASSERT_TRUE(call != nullptr && send != nullptr);
    // Both commands start out expecting a reply, so the send flag is what tells the two apart.
    EXPECT_TRUE(call->replyExpected && send->replyExpected);
    EXPECT_FALSE(call->send);
    EXPECT_TRUE(send->send);
    delete call;
    delete send;
    // "sort" comes from the find-command factory, which neither helper above calls, so the cast is
    // written out here.
    auto *sort = dynamic_cast<QKSort *>(QKNewFindCommand(CodeOf(kQKKeywordTableStatements, "sort")));
    ASSERT_NE(sort, nullptr);
    // Nothing has been parsed yet, so these are the values a sort keeps when its script text names
    // no other choice.
    EXPECT_EQ(sort->chunkType, 58u);
    EXPECT_EQ(sort->direction, 12u);
    EXPECT_EQ(sort->form, 7u);
    delete sort;
    auto *mark = dynamic_cast<QKMark *>(QKNewFindCommand(CodeOf(kQKKeywordTableStatements, "mark")));
    auto *unmark = dynamic_cast<QKMark *>(QKNewFindCommand(CodeOf(kQKKeywordTableStatements, "unmark")));
    ASSERT_TRUE(mark != nullptr && unmark != nullptr);
    EXPECT_EQ(mark->mark, 1);
    EXPECT_EQ(unmark->mark, 0);
    EXPECT_EQ(mark->findForm, 1u);
    delete mark;
    delete unmark;
    // "copy" and "cut" are one class that answers whether it cuts.
    QKCopy *copy = ObjectCommand<QKCopy>("copy");
    QKCopy *cut = ObjectCommand<QKCopy>("cut");
    ASSERT_TRUE(copy != nullptr && cut != nullptr);
    EXPECT_FALSE(copy->isCut());
    EXPECT_TRUE(cut->isCut());
    delete copy;
    delete cut;
}

TEST(SyntaxClasses, EveryCommandCodeHasItsOwnClassOrNone) {
    // These are the codes between 1 and 133 that build nothing. The search below is linear, so
    // their order does not matter, but a code that gains a class must leave the list.
    const uint32_t no_command[] = {7, 17, 34, 38, 45, 51, 55, 60, 68, 72, 89, 92, 101, 104, 117, 118, 120, 121};
    // The loop runs one past the last code: 0 and 134 check both outer edges, where the factory
    // must return null and not a node.
    for (uint32_t code = 0; code <= 134; code++) {
        QKStatement *node = QKNewCommandClass(code);
        bool none = code == 0 || code > 133 || std::find(std::begin(no_command), std::end(no_command), code) !=
                                                   std::end(no_command);
        EXPECT_EQ(node == nullptr, none) << code;
        if (node != nullptr) {
            // A new tokenizer for each node keeps one parse from leaving its position or state to
            // the next.
            QKScriptTokenizer tokenizer;
            ASSERT_TRUE(tokenizer.initFromScript(kQKEmptyString));
            EXPECT_EQ(node->parse(tokenizer), 0) << code;
        }
        // Deleting null does nothing, so the codes without a class need no branch of their own.
        delete node;
    }
    // Distinct commands build distinct classes, even where both hold nothing but zeros.
    QKStatement *beep = QKNewCommandClass(CodeOf(kQKKeywordTableStatements, "beep"));
    QKStatement *wait = QKNewCommandClass(CodeOf(kQKKeywordTableStatements, "wait"));
    ASSERT_TRUE(beep != nullptr && wait != nullptr);
    // typeid looks through the pointer at the object's real class. On a null pointer it would
    // throw, which is why both nodes are asserted first.
    EXPECT_NE(typeid(*beep), typeid(*wait));
    delete beep;
    delete wait;
}

TEST(SyntaxClasses, EveryStatementCountsOneButReturn) {
    for (const char *word : {"put", "get", "return", "quit", "add", "beep"}) {
        QKStatement *node = QKNewStatement(CodeOf(kQKKeywordTableStatements, word));
        ASSERT_NE(node, nullptr) << word;
        // "return" is the one word in the list expected to count 0; the other five count 1.
        EXPECT_EQ(node->count(), std::strcmp(word, "return") == 0 ? 0u : 1u) << word;
        delete node;
    }
}

TEST(SyntaxClasses, FunctionClassesTakeTheirArgument) {
    // Eleven words map to ten chunk types, because "wordoffset" and "segmentoffset" both give 63.
    const struct {
        const char *word;
        uint32_t chunk_type;
    } offsets[] = {{"byteoffset", 69},      {"codepointoffset", 67}, {"codeunitoffset", 68}, {"itemoffset", 62},
                   {"lineoffset", 59},      {"offset", 66},          {"paragraphoffset", 60}, {"sentenceoffset", 61},
                   {"truewordoffset", 64},  {"wordoffset", 63},      {"segmentoffset", 63}};
    for (const auto &c : offsets) {
        // The word is looked up in the factors table here, not the statements table. The table and
        // the factory have to match, as a code means something only within its own table.
        QKExpression *node = QKNewFunctionClass(CodeOf(kQKKeywordTableFactors, c.word));
        auto *offset = dynamic_cast<QKOffsetFunction *>(node);
        ASSERT_NE(offset, nullptr) << c.word;
        EXPECT_EQ(offset->chunkType, c.chunk_type) << c.word;
        // node and offset point to the same object, so it is deleted once, through the base
        // pointer.
        delete node;
    }
    QKExpression *one = QKNewFunctionClass(CodeOf(kQKKeywordTableFactors, "screenrect"));
    QKExpression *every = QKNewFunctionClass(CodeOf(kQKKeywordTableFactors, "screenrects"));
    // These checked casts prove the class of both nodes, and the unchecked static_casts below rely
    // on that.
    ASSERT_TRUE(dynamic_cast<QKScreenRectFunction *>(one) && dynamic_cast<QKScreenRectFunction *>(every));
    EXPECT_FALSE(static_cast<QKScreenRectFunction *>(one)->plural);
    EXPECT_TRUE(static_cast<QKScreenRectFunction *>(every)->plural);
    delete one;
    delete every;
    QKExpression *text = QKNewFunctionClass(CodeOf(kQKKeywordTableFactors, "measuretext"));
    QKExpression *unicode = QKNewFunctionClass(CodeOf(kQKKeywordTableFactors, "measureunicodetext"));
    ASSERT_TRUE(dynamic_cast<QKMeasureTextFunction *>(text) && dynamic_cast<QKMeasureTextFunction *>(unicode));
    EXPECT_FALSE(static_cast<QKMeasureTextFunction *>(text)->unicode);
    EXPECT_TRUE(static_cast<QKMeasureTextFunction *>(unicode)->unicode);
    delete text;
    delete unicode;
    // A template's code is no function class.
    EXPECT_EQ(QKNewFunctionClass(CodeOf(kQKKeywordTableFactors, "abs")), nullptr);
}

} // namespace
