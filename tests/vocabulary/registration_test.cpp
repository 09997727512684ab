// The vocabulary is in place in a program that links it and calls no installer: its
// scripts have the vocabulary's statements, functions, operators, chunks
// and properties. Without a vocabulary the core knows no word and says so.

#include "script/expression_test_support.h"

#include "script/vocabulary.h"

namespace {

class VocabularyRegistrationTest : public ExpressionTest {
protected:
    // Compiles the script into a fresh list: 1 or 0, with the parse error codes.
    uint32_t compile(const char *text, std::string &r_errors) {
        Held<QKString> source(Str(text));
        QKHandlerList handlers;
        uint32_t result = handlers.parse(nullptr, source.get());
        r_errors = ParseErrorCodes();
        return result;
    }
};

TEST_F(VocabularyRegistrationTest, ExpressionsOfEachKindOfNodeParseAndEvaluate) {
    struct {
        const char *text;
        const char *answer;
    } cases[] = {
        {"the length of \"abc\" + 2", "5"},       // a function template and an operator
        {"abs(-7) * 2", "14"},                    // a one-parameter template
        {"average(1, 2, 6)", "3"},                // a statistics template
        {"char 2 of \"xyz\"", "y"},               // a chunk
        {"word 2 of (\"a b\" & \"c\")", "bc"},    // a chunk over a grouped concatenation
        {"the itemDelimiter", ","},               // a global property
        {"the number of words of \"a b c\"", "3"}, // a count, read as a property node
    };
    for (const auto &c : cases) {
        uint32_t status = 0;
        EXPECT_EQ(c.answer, evalText(c.text, status)) << c.text;
        EXPECT_EQ(uint32_t(kQKExecutionStatusNormal), status) << c.text;
        EXPECT_EQ("", ParseErrorCodes()) << c.text;
    }
}

TEST_F(VocabularyRegistrationTest, HandlersWithStatementsCompile) {
    std::string errors;
    EXPECT_EQ(1u, compile("on mouseUp\n"
                          "  put the length of char 1 to 2 of \"abc\" into x\n"
                          "  if x > 1 then set the itemDelimiter to \";\"\n"
                          "end mouseUp\n",
                          errors));
    EXPECT_EQ("", errors);
}

// Puts the registered vocabulary back when the test ends, however it ends.
struct VocabularyRestorer {
    const QKScriptVocabulary *saved = QKscriptvocabulary;
    ~VocabularyRestorer() { QKScriptSetVocabulary(saved); }
};

TEST_F(VocabularyRegistrationTest, WithoutAVocabularyNoWordBuildsANode) {
    VocabularyRestorer restorer;
    QKScriptSetVocabulary(nullptr);
    for (const char *text : {"the length of \"abc\"", "char 2 of \"xyz\"", "1 + 2"}) {
        ASSERT_TRUE(QKparseerrors->clear());
        start(text);
        QKExpression *root = nullptr;
        EXPECT_EQ(0, tokenizer.parseExpression(false, true, root)) << text;
        EXPECT_EQ(nullptr, root) << text;
        delete root;
    }
    std::string errors;
    EXPECT_EQ(0u, compile("on mouseUp\n  put 1 into x\nend mouseUp\n", errors));
    EXPECT_NE("", errors);
    // Registering again restores every word.
    QKScriptSetVocabulary(restorer.saved);
    uint32_t status = 0;
    EXPECT_EQ("3", evalText("1 + 2", status));
}

} // namespace
