// The function and operator templates at node level: their parse errors, the instance
// tables against the keyword tables, operations without a module failing cleanly, the
// statistics' numbers, and "&" without a text of an operand.

#include "script/function_templates.h"
#include "syntax/function_classes.h"

#include "script/expression_test_support.h"
#include "script/handler_list.h"
#include "script/keywords.h"
#include "vocabulary/operators.h"
#include "script/parameter.h"
#include "script/tokenizer.h"

#include <cstring>
#include <set>
#include <sstream>
#include <typeinfo>

namespace {

// parseFunction calls the parse of one function's node directly, so the result and the error codes
// come from that node, while parseText goes through the whole expression parser. Error codes pile
// up in QKparseerrors, so a test that has already caused an error clears the list before it
// compares codes again.
class FunctionTemplateTest : public ExpressionTest {
protected:
    // A function word's node parsed over the text that follows the word.
    QKExpression *parseFunction(const char *word, const char *rest, bool after_the, int &r_result) {
        // The word must be in the factor table, because the entry found supplies the code that the
        // node is made from. The word itself is not in the tokenizer's text: for "abs" with "(-3)"
        // the tokenizer starts at the parenthesis.
        const QKKeywordEntry *entry = nullptr;
        EXPECT_TRUE(QKKeywordTableFind(kQKKeywordTableFactors, word, uint32_t(strlen(word)), entry)) << word;
        start(rest);
        QKExpression *node = QKNewFunction(entry->which);
        EXPECT_NE(node, nullptr) << word;
        r_result = node->parse(tokenizer, after_the);
        // The node is returned after a failed parse too, and the caller deletes it in either case.
        return node;
    }
    int parseText(const char *text) {
        start(text);
        // Starts as null so that the delete below is harmless if the parser makes no tree. Only
        // the result is of interest; the tree is dropped.
        QKExpression *root = nullptr;
        int result = tokenizer.parseExpression(false, true, root);
        delete root;
        return result;
    }
};

TEST_F(FunctionTemplateTest, OneParameterParseErrors) {
    // The errors are the codes in the order they were reported: "124,3" means that 124 was
    // recorded first and 3 after it.
    const struct {
        const char *rest;
        bool after_the;
        int result;
        const char *errors;
    } cases[] = {
        {"()", false, 0, "3"},        // no parameter: the class's error alone
        {"(1, 2)", false, 0, "3"},    // two parameters: the same
        {"3", false, 0, "124,3"},     // no parentheses: the list's error first
        {"(-3)", false, 1, ""},
        {"of -3", true, 1, ""},
        {"-3", true, 0, "123,3"},     // after "the" without "of"
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKparseerrors->clear());
        int result = -1;
        QKExpression *node = parseFunction("abs", c.rest, c.after_the, result);
        EXPECT_EQ(result, c.result) << c.rest;
        EXPECT_EQ(ParseErrorCodes(), c.errors) << c.rest;
        // Holds for the failing rows too, since the class is chosen by the function's code before
        // anything is parsed.
        EXPECT_EQ(typeid(*node), typeid(QKUnaryFunction));
        delete node;
    }
}

TEST_F(FunctionTemplateTest, StatisticsTakeOnlyAParenthesisedList) {
    int result = -1;
    // The "of" form that abs accepts is refused here, even with a single number after it.
    QKExpression *node = parseFunction("sum", "of 1", true, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ParseErrorCodes(), "124,408");
    delete node;

    // The list still holds 124 and 408; left there, they would break the comparison with an empty
    // text below.
    ASSERT_TRUE(QKparseerrors->clear());
    node = parseFunction("sum", "(1, 2, 3.5)", false, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ParseErrorCodes(), "");
    delete node;
}

TEST_F(FunctionTemplateTest, NoParameterParses) {
    int result = -1;
    QKExpression *node = parseFunction("paramcount", "", true, result);
    EXPECT_EQ(result, 1);
    delete node;
    // The list is not cleared before this parse, so the lone "141" also shows that the successful
    // parse above recorded nothing.
    node = parseFunction("paramcount", "(1)", false, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ParseErrorCodes(), "141");
    delete node;
    // "me" needs no parentheses and refuses "the".
    ASSERT_TRUE(QKparseerrors->clear());
    node = parseFunction("me", "", false, result);
    EXPECT_EQ(result, 1);
    delete node;
    node = parseFunction("me", "", true, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ParseErrorCodes(), "242");
    delete node;
    // "drives" keeps one ignored parameter.
    ASSERT_TRUE(QKparseerrors->clear());
    node = parseFunction("drives", "(1)", false, result);
    EXPECT_EQ(result, 1);
    delete node;
    // One parameter is tolerated, so it is the second that brings error 92.
    node = parseFunction("drives", "(1, 2)", false, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ParseErrorCodes(), "92");
    delete node;
}

// Every record's words are function words of its code, and the factory builds the record's
// template for that code.
TEST_F(FunctionTemplateTest, InstanceTablesMatchTheKeywordTable) {
    struct Table {
        const QKFunctionTemplateInfo *records;
        uint32_t count;
    } tables[] = {{kQKNullaryFunctions, kQKNullaryFunctionCount}, {kQKUnaryFunctions, kQKUnaryFunctionCount}};
    // Shared by all three tables, so a code that stands in two of them fails as well as one
    // repeated within a table.
    std::set<uint32_t> seen;
    for (const Table &table : tables) {
        for (uint32_t i = 0; i < table.count; i++) {
            const QKFunctionTemplateInfo &info = table.records[i];
            EXPECT_TRUE(seen.insert(info.code).second) << info.code;
            // A record can list several words separated by blanks, and each of them must lead to
            // the record's code.
            std::istringstream words(info.words);
            std::string word;
            while (words >> word) {
                const QKKeywordEntry *entry = nullptr;
                ASSERT_TRUE(QKKeywordTableFind(kQKKeywordTableFactors, word.c_str(), uint32_t(word.size()), entry))
                    << word;
                EXPECT_EQ(entry->type, kQKTokenTypeFunction) << word;
                EXPECT_EQ(entry->which, info.code) << word;
            }
            QKExpression *node = QKNewFunction(info.code);
            ASSERT_NE(node, nullptr);
            auto *nullary = dynamic_cast<QKNullaryFunction *>(node);
            auto *unary = dynamic_cast<QKUnaryFunction *>(node);
            // Addresses are compared, not contents: the node must refer to this very record, and
            // an equal copy would fail. A node of neither class makes the expression false.
            EXPECT_TRUE(nullary != nullptr ? &nullary->info() == &info : unary != nullptr && &unary->info() == &info)
                << info.words;
            delete node;
        }
    }
    // For the statistics only the factory and the codes are checked; their words serve as the
    // failure message.
    for (uint32_t i = 0; i < kQKStatisticsFunctionCount; i++) {
        const QKStatisticsFunctionInfo &info = kQKStatisticsFunctions[i];
        EXPECT_TRUE(seen.insert(info.code).second) << info.code;
        QKExpression *node = QKNewFunction(info.code);
        auto *statistics = dynamic_cast<QKStatisticsFunction *>(node);
        ASSERT_NE(statistics, nullptr) << info.words;
        EXPECT_EQ(&statistics->info(), &info);
        delete node;
    }
    // 187 different codes in all. A record added to or removed from a table must be matched by a
    // change here.
    EXPECT_EQ(seen.size(), 108u + 67u + 12u);
}

// An operation whose module is not built answers nothing and records nothing.
TEST_F(FunctionTemplateTest, MissingOperationsFailCleanly) {
    for (const char *text : {"the alternatelanguages"}) {
        ASSERT_TRUE(QKexecutionerrors->clear());
        uint32_t status = 99;
        EXPECT_EQ(evalText(text, status), "<none>") << text;
        EXPECT_EQ(status, kQKExecutionStatusError) << text;
        EXPECT_EQ(ExecErrorCodes(), "") << text;
    }
    // A failing operand still reports itself first.
    ASSERT_TRUE(QKexecutionerrors->clear());
    uint32_t status = 99;
    // The operand "x" is no number, and the error of that is the only one recorded.
    EXPECT_EQ(evalText("the sqrt of \"x\"", status), "<none>");
    EXPECT_EQ(ExecErrorCodes(), "554");
}

TEST_F(FunctionTemplateTest, StatisticsGatherTheirNumbers) {
    // A single text argument is split at its commas: "4,9,2" gives 9 as its maximum, and "1,,2"
    // adds up as 1 + 0 + 2 = 3. An item that is no number leaves two codes, first 220 and then one
    // that differs by function, 584 for sum and 309 for median.
    const struct {
        const char *text;
        const char *answer;
        const char *errors;
    } cases[] = {
        {"sum(1, 2, 3.5)", "6.5", ""},
        {"sum(\"1,,2\")", "3", ""}, // an empty item counts as 0
        {"sum()", "0", ""},
        {"max(\"4,9,2\")", "9", ""},
        {"sum(1, \"x\")", "<none>", "220,584"},
        {"median(\"1,a\")", "<none>", "220,309"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKexecutionerrors->clear());
        uint32_t status = 0;
        EXPECT_EQ(evalText(c.text, status), c.answer) << c.text;
        EXPECT_EQ(ExecErrorCodes(), c.errors) << c.text;
    }
}

TEST_F(FunctionTemplateTest, IsAndThereIsRefuseWhatTheyCannotTest) {
    const struct {
        const char *text;
        const char *errors;
    } cases[] = {
        {"1 is a a", "204"},
        {"1 is an among", "204"},
        {"1 is a ascii", "204"},
        {"1 is a", "206"},
        {"1 is among the buttons of 2", "203"},
        {"1 is among", "206"},
        {"there is a", "418"},
        {"there 1", "417"},
        {"\"a\" begins \"b\"", "473"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKparseerrors->clear());
        EXPECT_EQ(parseText(c.text), 0) << c.text;
        std::string codes = ParseErrorCodes();
        // Only the first code is compared, as further ones may follow it. With a single code find
        // returns npos, and substr then takes the whole text.
        EXPECT_EQ(codes.substr(0, codes.find(',')), c.errors) << c.text << ": " << codes;
    }
    ASSERT_TRUE(QKparseerrors->clear());
    // The accepted counterpart of "1 is a ascii": with "string" after it the word parses, so the
    // word alone is not what is refused above.
    EXPECT_EQ(parseText("\"a\" is a ascii string"), 1) << ParseErrorCodes();
}

// A value with no text form: a set.
FixedExpression *SetNode() {
    QKSetRef set = nullptr;
    EXPECT_TRUE(QKSetCreateWithIndex(1, set));
    FixedExpression *node = ValueNode(reinterpret_cast<QKValueRef>(set));
    // Gives up the reference made here once the node has been built; the node itself goes to the
    // caller.
    QKValueRelease(set);
    return node;
}

TEST_F(FunctionTemplateTest, ConcatenateFailsWithoutATextOfAnOperand) {
    // The set is tried on both sides, because a check of one operand alone would pass with the set
    // on the other.
    for (bool set_on_left : {true, false}) {
        QKExpression *node = QKNewOperator(12);
        ASSERT_NE(node, nullptr);
        node->left = set_on_left ? SetNode() : TextNode("a");
        node->right = set_on_left ? TextNode("b") : SetNode();
        QKExecutionContext context;
        QKExecValue value = kQKExecValueNone;
        node->eval(context, value);
        EXPECT_EQ(context.status, kQKExecutionStatusError);
        // A failed evaluation must leave no answer behind, not even the text of the operand that
        // could be read.
        EXPECT_EQ(value.kind, kQKExecValueKindNone);
        EXPECT_EQ(ExecErrors(), ""); // the enclosing statement reports it
        delete node;
    }
}

TEST_F(FunctionTemplateTest, ArithmeticRestoresTheNumericFlagAndClearsAFailedAnswer) {
    // 1 / 0 is the failing case: both operands are good numbers, so both get evaluated and the
    // error comes from the division itself.
    QKExpression *node = QKNewOperator(7); // "/"
    auto *left = TextNode("1");
    auto *right = TextNode("0");
    node->left = left;
    node->right = right;
    QKExecutionContext context;
    QKExecValue value = kQKExecValueNone;
    node->eval(context, value);
    EXPECT_EQ(context.status, kQKExecutionStatusError);
    EXPECT_EQ(value.kind, kQKExecValueKindNone);
    // The flag is on while the operands are evaluated, as the next check shows, and must be off
    // again even though the operation failed. Left on, it would affect whatever is evaluated next
    // with this context.
    EXPECT_FALSE(context.numericEvaluation);
    // Read before the node is deleted: the operands were handed to the node, and the test does not
    // free them itself.
    EXPECT_TRUE(left->saw_numeric && right->saw_numeric);
    delete node;

    // The left operand's error, then nothing of the right.
    ASSERT_TRUE(QKexecutionerrors->clear());
    node = QKNewOperator(10);
    auto *failing_left = TextNode("x");
    auto *unused = TextNode("1");
    node->left = failing_left;
    node->right = unused;
    // The context is used again and still holds the error status of the division, so it is set
    // back before the second evaluation.
    context.status = kQKExecutionStatusNormal;
    node->eval(context, value);
    EXPECT_EQ(ExecErrorCodes(), "394");
    // "x" fails as the left operand, so the right one must not be evaluated at all; a count of 1
    // would mean that its side effects or errors could follow a failure.
    EXPECT_EQ(unused->evaluations, 0);
    // The early way out after the left operand must restore the flag too, not just the path that
    // evaluates both.
    EXPECT_FALSE(context.numericEvaluation);
    delete node;
}

} // namespace
