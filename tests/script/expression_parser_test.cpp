// The expression parser: the shapes of the trees it builds, where an expression ends, its
// parse errors, the parameter lists of the built-in functions, and the nesting limit.

#include "script/expression_parser.h"

#include "exec_test_support.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/handler_call.h"
#include "script/handler_list.h"
#include "script/literals.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"
#include "script_test_support.h"

#include <string>

namespace {

std::string ParseErrorText() {
    QKStringRef text = nullptr;
    EXPECT_TRUE(QKparseerrors->copyText(text));
    std::string out = Native(text);
    QKValueRelease(text);
    return out;
}

// A tree as text: literals as written (quoted ones in quotes), variables by name, calls as
// name(), the comma operator as ",", and any other node as (left rank right).
std::string Shape(const QKExpression *node) {
    if (node == nullptr)
        return "_";
    if (auto *number = dynamic_cast<const QKNumberLiteral *>(node))
        return Native(QKNameGetString(number->text));
    if (auto *literal = dynamic_cast<const QKLiteral *>(node)) {
        QKStringRef text = nullptr;
        QKExecutionContext context;
        EXPECT_TRUE(context.convertToString(literal->value, text));
        std::string out = "\"" + Native(text) + "\"";
        QKValueRelease(text);
        return out;
    }
    if (auto *constant = dynamic_cast<const QKConstantLiteral *>(node))
        return "\"" + Native(constant->text) + "\"";
    if (auto *reference = dynamic_cast<const QKVarref *>(node)) {
        std::string out = reference->variable != nullptr ? Native(QKNameGetString(reference->variable->getName()))
                                                         : "local" + std::to_string(reference->index);
        return reference->dimension_count != 0 ? out + "[" + std::to_string(reference->dimension_count) + "]" : out;
    }
    if (auto *call = dynamic_cast<const QKFunctionCall *>(node))
        return Native(QKNameGetString(call->name)) + "()";
    if (dynamic_cast<const QKCommaOperator *>(node) != nullptr)
        return "(" + Shape(node->left) + " , " + Shape(node->right) + ")";
    std::string out = "(";
    if (node->left != nullptr)
        out += Shape(node->left) + " ";
    out += std::to_string(node->rank);
    if (node->right != nullptr)
        out += " " + Shape(node->right);
    return out + ")";
}

class ExpressionParserTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKparseerrors->clear());
        QKexplicitvariables = false;
    }
    void TearDown() override {
        QKexplicitvariables = false;
        QKVariableDestroyGlobals();
    }

    // Parses one expression of the text as the script level of a list would: 1 or 0; the
    // tree goes to root.
    int parse(const char *text, bool factor_only = false, bool commas = true) {
        script.out() = Str(text);
        EXPECT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
        delete root;
        root = nullptr;
        return tokenizer.parseExpression(factor_only, commas, root);
    }
    // The token after the expression, or "" at the end of the line.
    std::string following() {
        int32_t kind;
        if (tokenizer.next(kind) != kQKParseToken)
            return "";
        return Native(tokenizer.getTokenText());
    }
    ~ExpressionParserTest() override { delete root; }

    Held<QKString> script;
    QKHandlerList list;
    QKScriptTokenizer tokenizer;
    QKExpression *root = nullptr;
};

TEST_F(ExpressionParserTest, TreeShapes) {
    const struct {
        const char *text;
        const char *shape;
    } cases[] = {
        {"1 + 2 * 3", "(1 10 (2 11 3))"},
        {"1 * 2 + 3", "((1 11 2) 10 3)"},
        {"1 - 2 - 3", "((1 10 2) 10 3)"},
        {"2 ^ 3 ^ 2", "(2 12 (3 12 2))"},
        {"-2 ^ 2", "((13 2) 12 2)"},
        {"a - - b", "(a 10 (13 b))"},
        {"(100, 200)", "(14 (100 , 200))"},
        {"1, 2 & 3", "((1 , 2) 9 3)"},
        {"(1 + 2) * 3", "((14 (1 10 2)) 11 3)"},
        {"2 * (1 + 2) + 3", "((2 11 (14 (1 10 2))) 10 3)"},
        {"not a or b and c", "((13 a) 2 (b 3 c))"},
        {"a = b & \"x\"", "(a 7 (b 9 \"x\"))"},
        {"\"quoted\"", "\"quoted\""},
        {"cr & tab", "(\"\n\" 9 \"\t\")"},
        {"x[1][2]", "x[2]"},
        {"f(1, 2)", "f()"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(1, parse(c.text)) << c.text << ": " << ParseErrorText();
        EXPECT_EQ(c.shape, Shape(root)) << c.text;
        EXPECT_EQ("", following()) << c.text;
    }
}

TEST_F(ExpressionParserTest, WhereAnExpressionEnds) {
    const struct {
        const char *text;
        bool factor_only;
        bool commas;
        const char *shape;
        const char *rest;
    } cases[] = {
        // In factor-only mode the operand before "&" is the whole factor.
        {"1 & 2", true, false, "1", "&"},
        {"-1 & 2", true, false, "(13 1)", "&"},
        {"(1 & 2) & 3", true, false, "(14 (1 9 2))", "&"},
        // Without concatenating commas a comma ends the expression, but not inside
        // parentheses; a missing operand before it is empty.
        {"1, 2", false, false, "1", ","},
        {"(1, 2), 3", false, false, "(14 (1 , 2))", ","},
        {", 2", false, false, "\"\"", ","},
        // A ")" without "(" belongs to the caller.
        {"1 + 2) x", false, true, "(1 10 2)", ")"},
        // A word that cannot continue the expression is left for the statement.
        {"x into y", false, true, "x", "into"},
        {"1 2", false, true, "1", "2"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(1, parse(c.text, c.factor_only, c.commas)) << c.text << ": " << ParseErrorText();
        EXPECT_EQ(c.shape, Shape(root)) << c.text;
        EXPECT_EQ(c.rest, following()) << c.text;
    }
}

TEST_F(ExpressionParserTest, ParseErrors) {
    const struct {
        const char *text;
        const char *errors;
    } cases[] = {
        {"", "114,1,1"},
        {"1 +", "114,1,1"},
        {"* 2", "112,1,1,*"},
        {"1 + * 2", "112,1,3,*"},
        {"(1", "116,1,1"},
        {"()", "114,1,1,)"},
        {"(1 2)", "119,1,2,2"},
        {", 2", "112,1,1,,"},
        {"12ab", "118,1,1,12ab"},
        {"[1]", "117,1,1,["},
        {"1 not 2", "113,1,1,not"},
        {"the into", "117,1,1,into"},
        {"line 1 of char 2 of x", "37,1,8,char"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKparseerrors->clear());
        EXPECT_EQ(0, parse(c.text)) << c.text;
        EXPECT_EQ(nullptr, root) << c.text;
        EXPECT_EQ(c.errors, ParseErrorText()) << c.text;
    }
}

TEST_F(ExpressionParserTest, WordsAndVariables) {
    // An unknown word is an implicit variable of the script, unset until assigned.
    ASSERT_EQ(1, parse("foo"));
    QKVarref *reference = root->getVarref();
    ASSERT_NE(nullptr, reference);
    ASSERT_NE(nullptr, reference->variable);
    EXPECT_TRUE(reference->variable->isUnset());
    EXPECT_EQ(1u, list.getScriptLocalCount());

    // A word followed by "(" calls the handler even though the variable exists.
    ASSERT_EQ(1, parse("foo()"));
    EXPECT_EQ("foo()", Shape(root));

    // With explicit variables an undeclared word is an error, a declared one is found.
    QKexplicitvariables = true;
    ASSERT_TRUE(QKparseerrors->clear());
    EXPECT_EQ(0, parse("bar"));
    EXPECT_EQ("118,1,1,bar", ParseErrorText());
    EXPECT_EQ(1, parse("foo"));

    // A function word that is no call is a variable of that name, or its own text.
    QKexplicitvariables = false;
    ASSERT_EQ(1, parse("\"x\" & abs"));
    EXPECT_EQ("(\"x\" 9 \"abs\")", Shape(root));
}

TEST_F(ExpressionParserTest, ExplicitVariablesRejectAnUndeclaredWordInAHandler) {
    QKexplicitvariables = true;
    Held<QKString> text(Str("on test\n  put foo into x\nend test\n"));
    QKHandlerList compiled;
    EXPECT_EQ(0u, compiled.parse(nullptr, text.get()));
    EXPECT_EQ("118,2,7,foo", ParseErrorText().substr(0, 11));

    QKexplicitvariables = false;
    EXPECT_EQ(1u, compiled.parse(nullptr, text.get())) << ParseErrorText();
}

// getParams and its fixed-count forms, over the text after a function word.
TEST_F(ExpressionParserTest, ParameterLists) {
    const struct {
        const char *text;
        int result;
        uint32_t count;
        const char *errors;
    } cases[] = {
        {"()", 1, 0, ""},
        {"(1)", 1, 1, ""},
        {"(1, 2 & 3, (4, 5))", 1, 3, ""},
        {"(, 2)", 1, 2, ""},
        {"(1, 2, 3, 4, 5, 6, 7)", 1, 7, ""},
        {"(1, 2, 3, 4, 5, 6, 7, 8)", 0, 0, "125,1,20,,"},
        {"1", 0, 0, "124,1,1,1"},
        {"(1", 0, 0, "125,1,1"},
        {"(1 2)", 0, 0, "126,1,2,2"},
        {"(1 +)", 0, 0, "114,1,4,)\n122,1,4,)"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKparseerrors->clear());
        script.out() = Str(c.text);
        ASSERT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
        QKExpression *params[kQKExpressionParamLimit] = {};
        uint32_t count = 99;
        EXPECT_EQ(c.result, QKExpression::getParams(tokenizer, params, count)) << c.text;
        EXPECT_EQ(c.count, count) << c.text;
        EXPECT_EQ(c.errors, ParseErrorText()) << c.text;
        for (uint32_t i = 0; i < count; i++)
            delete params[i];
    }

    // A count that does not fit fails without an error of its own and keeps nothing.
    ASSERT_TRUE(QKparseerrors->clear());
    script.out() = Str("(1, 2)");
    ASSERT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
    QKExpression *three[3] = {};
    EXPECT_EQ(0, QKExpression::getThreeParams(tokenizer, three));
    EXPECT_EQ("", ParseErrorText());

    // After "the": "of" and one factor.
    script.out() = Str("of 1 & 2");
    ASSERT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
    QKExpression *param = nullptr;
    ASSERT_EQ(1, QKExpression::getOneFactorParam(tokenizer, param, true));
    EXPECT_EQ("1", Shape(param));
    EXPECT_EQ("&", following());
    delete param;
    script.out() = Str("1");
    ASSERT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
    EXPECT_EQ(0, QKExpression::getOneFactorParam(tokenizer, param, true));
    EXPECT_EQ("123,1,1", ParseErrorText());
}

// The look-ahead after a word leaves the tokenizer as a read and a backup would, or as it
// was at the end of the line, whatever follows the word.
TEST_F(ExpressionParserTest, LookAheadIsAReadAndABackup) {
    const char *rests[] = {" (1)", "\t\t[2]", "(", "  -- comment\n(", " /* c */ (", " \\\n (", "", "   ",
                           " ;", " \"lit\"", " \"open", "  12", " word", " & x", " - 1", " /2", " #c"};
    for (const char *rest : rests) {
        std::string text = std::string("put x") + rest;
        script.out() = Str(text.c_str());
        QKScriptTokenizer peeked, read, before;
        ASSERT_TRUE(peeked.initForScript(nullptr, nullptr, script.get()));
        int32_t kind;
        ASSERT_EQ(kQKParseToken, peeked.next(kind));
        ASSERT_EQ(kQKParseToken, peeked.next(kind));
        read.copy(peeked);
        before.copy(peeked);
        int32_t peeked_kind = peeked.peekKind(), read_kind = 0;
        QKerrorsuppression++;
        if (read.next(read_kind) == kQKParseToken) {
            read.backup();
        } else {
            read_kind = 0;
            read.restore(before);
        }
        QKerrorsuppression--;
        EXPECT_EQ(read_kind, peeked_kind) << text;
        EXPECT_EQ(read.getCursor(), peeked.getCursor()) << text;
        EXPECT_EQ(read.getTokenStart(), peeked.getTokenStart()) << text;
        EXPECT_EQ(read.getPreviousTokenStart(), peeked.getPreviousTokenStart()) << text;
        EXPECT_EQ(read.getLine(), peeked.getLine()) << text;
        EXPECT_EQ(read.getColumn(), peeked.getColumn()) << text;
        EXPECT_EQ(read.getPositionColumn(), peeked.getPositionColumn()) << text;
    }
}

// Text nested beyond the limit fails to compile instead of running the stack out; just
// within it, it compiles and is deleted again.
TEST_F(ExpressionParserTest, NestingLimit) {
    auto nested = [](uint32_t levels, const char *open, const char *inner, const char *close) {
        std::string text;
        for (uint32_t i = 0; i < levels; i++)
            text += open;
        text += inner;
        for (uint32_t i = 0; i < levels; i++)
            text += close;
        return text;
    };
    auto chain = [](uint32_t operators) {
        std::string text = "1";
        for (uint32_t i = 0; i < operators; i++)
            text += "+1";
        return text;
    };
    const struct {
        std::string text;
        int result;
    } cases[] = {
        {nested(kQKExpressionDepthLimit - 1, "(", "1", ")"), 1},
        {nested(kQKExpressionDepthLimit, "(", "1", ")"), 0},
        {nested(70000, "(", "1", ")"), 0},
        {nested(kQKScriptNestingLimit - 1, "f(", "1", ")"), 1},
        {nested(kQKScriptNestingLimit, "f(", "1", ")"), 0},
        {nested(kQKScriptNestingLimit - 1, "x[", "1", "]"), 1},
        {nested(kQKScriptNestingLimit, "x[", "1", "]"), 0},
        {nested(kQKExpressionDepthLimit, "not ", "1", ""), 0},
        {chain(kQKExpressionDepthLimit - 1), 1},
        {chain(100000), 0},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKparseerrors->clear());
        EXPECT_EQ(c.result, parse(c.text.c_str())) << c.text.substr(0, 20) << "... " << c.text.size();
        if (c.result == 0) {
            EXPECT_EQ("117,", ParseErrorText().substr(0, 4));
        }
    }
}

} // namespace
