// Syntax node bases and the three factories: every code goes through its factory, synonyms
// build the same class, the handler words' node never parses, operators get their ranks,
// the codes without a function class build nothing, and the bases' own operations.

#include "script/syntax_node.h"

#include "exec_test_support.h"
#include "script/keywords.h"
#include "script/tokenizer.h"

#include <cstring>
#include <set>
#include <typeinfo>

namespace {

using SyntaxNodeTest = ExecTest;

// The which code of a word in a keyword table.
uint16_t CodeOf(uint32_t table, const char *word) {
    const QKKeywordEntry *entry = nullptr;
    EXPECT_TRUE(QKKeywordTableFind(table, word, uint32_t(std::strlen(word)), entry)) << word;
    return entry != nullptr ? entry->which : 0;
}

// A tokenizer over a text, standing on its first token.
struct Tokens {
    explicit Tokens(const char16_t *text) {
        Held<QKString> s(MakeString(text));
        EXPECT_TRUE(tokenizer.initFromScript(s.get()));
        int32_t kind;
        EXPECT_EQ(tokenizer.next(kind), kQKParseToken);
    }
    QKScriptTokenizer tokenizer;
};

TEST_F(SyntaxNodeTest, EveryStatementCodeBuildsANode) {
    for (uint32_t code = 1; code <= 133; code++) {
        QKStatement *node = QKNewStatement(code);
        ASSERT_NE(node, nullptr) << code;
        EXPECT_EQ(node->line, 0);
        EXPECT_EQ(node->next, nullptr);
        delete node;
    }
    // A code beyond the table goes to the mode's hook, which has no node: a node that never
    // parses stands in, so that the handler reports the statement.
    QKStatement *node = QKNewStatement(500);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(typeid(*node), typeid(QKStatement));
    Tokens tokens(u"x");
    EXPECT_EQ(node->parse(tokens.tokenizer), 0);
    delete node;
}

TEST_F(SyntaxNodeTest, SynonymsBuildTheSameClass) {
    const char *pairs[][2] = {{"create", "new"}, {"clear", "delete"}, {"release", "stop"}, {"dehilite", "unhilite"}};
    for (auto &pair : pairs) {
        uint16_t a = CodeOf(kQKKeywordTableStatements, pair[0]), b = CodeOf(kQKKeywordTableStatements, pair[1]);
        EXPECT_EQ(a, b) << pair[0];
        QKStatement *x = QKNewStatement(a), *y = QKNewStatement(b);
        ASSERT_TRUE(x != nullptr && y != nullptr);
        EXPECT_EQ(typeid(*x), typeid(*y)) << pair[0];
        delete x;
        delete y;
    }
    const char *functions[][2] = {{"average", "avg"}, {"ceil", "ceiling"}, {"len", "length"}, {"sec", "seconds"}};
    for (auto &pair : functions) {
        uint16_t a = CodeOf(kQKKeywordTableFactors, pair[0]), b = CodeOf(kQKKeywordTableFactors, pair[1]);
        EXPECT_EQ(a, b) << pair[0];
        QKExpression *x = QKNewFunction(a), *y = QKNewFunction(b);
        ASSERT_TRUE(x != nullptr && y != nullptr);
        EXPECT_EQ(typeid(*x), typeid(*y)) << pair[0];
        delete x;
        delete y;
    }
}

TEST_F(SyntaxNodeTest, HandlerWordWhereAStatementIsExpectedNeverParses) {
    for (const char *word : {"on", "command", "function", "getprop", "setprop", "private"}) {
        uint16_t code = CodeOf(kQKKeywordTableStatements, word);
        EXPECT_EQ(code, 104) << word;
    }
    Tokens tokens(u"on mouseUp");
    QKStatement *node = QKNewStatement(104);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parse(tokens.tokenizer), 0);
    delete node;

    // A code with no class of its own fails its parse rather than running as a bare node.
    Tokens other(u"  print card 1");
    QKStatement *unbuilt = QKNewStatement(0xFFFF);
    ASSERT_NE(unbuilt, nullptr);
    EXPECT_NE(typeid(*unbuilt), typeid(QKStatement));
    EXPECT_EQ(unbuilt->parse(other.tokenizer), 0);
    delete unbuilt;
}

TEST_F(SyntaxNodeTest, OperatorsGetTheirRanks) {
    const int32_t ranks[30] = {0, 1, 13, 13, 12, 13, 11, 11, 11, 11, 10, 10, 9, 9, 8,
                               8, 8,  8,  8,  7,  7,  7,  6,  5,  4,  3,  2,  11, 8, 8};
    for (uint32_t code = 1; code <= 29; code++) {
        QKExpression *node = QKNewOperator(code);
        ASSERT_NE(node, nullptr) << code;
        EXPECT_EQ(node->rank, ranks[code]) << code;
        delete node;
    }
    EXPECT_EQ(QKNewOperator(0), nullptr); // ")" is the parser's own
    EXPECT_EQ(QKNewOperator(30), nullptr);
    // The words of one code build one class.
    EXPECT_EQ(CodeOf(kQKKeywordTableFactors, "not"), CodeOf(kQKKeywordTableFactors, "no"));
    EXPECT_EQ(CodeOf(kQKKeywordTableFactors, "<>"), CodeOf(kQKKeywordTableFactors, "\xAD"));
}

TEST_F(SyntaxNodeTest, FunctionCodesWithoutAClassBuildNothing) {
    std::set<uint32_t> none = {106, 181, 190, 255};
    for (uint32_t code = 221; code <= 232; code++)
        none.insert(code);
    for (uint32_t code = 1; code <= 271; code++) {
        QKExpression *node = QKNewFunction(code);
        if (none.count(code) != 0) {
            EXPECT_EQ(node, nullptr) << code;
        } else {
            ASSERT_NE(node, nullptr) << code;
            EXPECT_EQ(node->rank, kQKExpressionRankFactor);
        }
        delete node;
    }
    for (const char *word : {"templatebutton", "templatecard", "templatestack", "templatevideoclip"}) {
        uint16_t code = CodeOf(kQKKeywordTableFactors, word);
        EXPECT_EQ(QKNewFunction(code), nullptr) << word;
    }
    EXPECT_EQ(QKNewFunction(0), nullptr);
    EXPECT_EQ(QKNewFunction(272), nullptr);
}

class CountedExpression : public QKExpression {
public:
    explicit CountedExpression(std::string *log, char tag) : m_log(log), m_tag(tag) {}
    ~CountedExpression() override { m_log->push_back(m_tag); }

private:
    std::string *m_log;
    char m_tag;
};

TEST_F(SyntaxNodeTest, ExpressionDestroysLeftThenRight) {
    std::string log;
    QKExpression *root = new CountedExpression(&log, 'r');
    ASSERT_NE(root, nullptr);
    root->left = new CountedExpression(&log, 'a');
    root->right = new CountedExpression(&log, 'b');
    root->left->left = new CountedExpression(&log, 'c');
    delete root;
    EXPECT_EQ(log, "racb"); // each node before its operands, left before right
}

TEST_F(SyntaxNodeTest, BaseOperationsOfBareNodes) {
    QKExecutionContext context;
    QKStatement statement;
    testing::internal::CaptureStderr();
    statement.exec(context);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: exec method for statement not implemented properly\n");
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);

    // A bare expression has no answer: it fails rather than hand out an empty record.
    QKExpression expression;
    QKExecValue value = kQKExecValueNone;
    testing::internal::CaptureStderr();
    expression.eval(context, value);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(context.status, kQKExecutionStatusError);
    EXPECT_EQ(value.kind, kQKExecValueKindNone);
    EXPECT_EQ(expression.getVarref(), nullptr);
    EXPECT_EQ(expression.evalVariable(context), nullptr);
    EXPECT_EQ(ExecErrors(), "");
}

TEST_F(SyntaxNodeTest, EvalAsKindConvertsOnlyAfterSuccess) {
    QKExecutionContext context;
    FixedExpression *node = TextNode("12");
    double d = -1;
    node->evalAsKind(context, kQKExecValueKindDouble, &d);
    EXPECT_EQ(d, 12);
    delete node;

    for (uint32_t status : {kQKExecutionStatusError, kQKExecutionStatusNotHandled, kQKExecutionStatusNotFound}) {
        context.status = kQKExecutionStatusNormal;
        FixedExpression *failing = FailingNode(status);
        QKStringRef text = nullptr;
        failing->evalAsKind(context, kQKExecValueKindString, &text);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(context.status, status);
        delete failing;
    }
}

} // namespace
