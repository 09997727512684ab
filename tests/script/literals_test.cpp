// Literal nodes: a quoted literal answers its value, a number answers its text unless a
// number is wanted, a built-in constant answers its number in every context; and the
// constant nodes that the tokenizer's constant lookup builds.

#include "script/literals.h"

#include "exec_test_support.h"
#include "script/tokenizer.h"
#include "util/number_conversion.h"

namespace {

using LiteralTest = ExecTest;

// Evaluates with the numeric-evaluation flag as given.
QKExecValue Evaluate(QKExpression &node, bool numeric) {
    QKExecutionContext context;
    context.numericEvaluation = numeric;
    QKExecValue value = kQKExecValueNone;
    node.eval(context, value);
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
    return value;
}

TEST_F(LiteralTest, NumberKeepsItsTextUnlessANumberIsWanted) {
    Held<QKName> text(Name("1.50"));
    QKNumberLiteral *node = new QKNumberLiteral(text.get(), 1.5);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->rank, kQKExpressionRankFactor);

    QKExecValue value = Evaluate(*node, false);
    ASSERT_EQ(value.kind, kQKExecValueKindValue);
    EXPECT_EQ(value.valueref, text.get());
    QKExecValueClear(value);

    value = Evaluate(*node, true);
    ASSERT_EQ(value.kind, kQKExecValueKindDouble);
    EXPECT_EQ(value.double_value, 1.5);
    delete node;

    // Typed evaluation as text and as a number.
    QKExecutionContext context;
    QKNumberLiteral literal(text.get(), 1.5);
    Held<QKString> s;
    ASSERT_TRUE(context.evalExprAsString(&literal, 1, s.out()));
    EXPECT_EQ(Native(s.get()), "1.50");
    double d = 0;
    ASSERT_TRUE(context.evalNumericExprAsDouble(&literal, 1, d));
    EXPECT_EQ(d, 1.5);
    EXPECT_FALSE(context.numericEvaluation);
}

TEST_F(LiteralTest, NumberOfTheNoNumberMarkIsText) {
    // A token whose text reads as exactly the largest double: the node cannot tell it from
    // a node without a number, so it answers its text everywhere.
    Held<QKName> text(Name("1.7976931348623157e308"));
    double number = 0;
    ASSERT_TRUE(QKStringToReal(QKNameGetString(text.get()), number, false));
    ASSERT_EQ(number, kQKConstantNoNumber);
    QKNumberLiteral node(text.get(), number);
    QKExecValue value = Evaluate(node, true);
    EXPECT_EQ(value.kind, kQKExecValueKindValue);
    QKExecValueClear(value);
}

TEST_F(LiteralTest, QuotedLiteralStaysAValue) {
    Held<QKString> text(Str("42"));
    QKLiteral node(text.get());
    QKExecValue value = Evaluate(node, true);
    ASSERT_EQ(value.kind, kQKExecValueKindValue);
    EXPECT_EQ(value.valueref, text.get());
    QKExecValueClear(value);
}

TEST_F(LiteralTest, LiteralsReleaseWhatTheyHold) {
    Held<QKString> text(Str("held"));
    int32_t before = text.get()->references;
    QKExpression *a = new QKLiteral(text.get());
    QKExpression *b = new QKConstantLiteral(text.get(), kQKConstantNoNumber);
    EXPECT_EQ(text.get()->references, before + 2);
    delete a;
    delete b;
    EXPECT_EQ(text.get()->references, before);
}

// The node the constant lookup builds for a word.
QKExpression *Constant(const char16_t *word) {
    Held<QKString> s(MakeString(word));
    QKScriptTokenizer tokenizer;
    EXPECT_TRUE(tokenizer.initFromScript(s.get()));
    int32_t kind;
    EXPECT_EQ(tokenizer.next(kind), kQKParseToken);
    QKExpression *node = nullptr;
    int found = tokenizer.parseConstant(node);
    if (found != kQKParseFound) {
        EXPECT_EQ(node, nullptr);
        return nullptr;
    }
    return node;
}

TEST_F(LiteralTest, ConstantsAnswerTheirNumberOrTheirText) {
    QKExpression *pi = Constant(u"PI");
    ASSERT_NE(pi, nullptr);
    for (bool numeric : {false, true}) {
        QKExecValue value = Evaluate(*pi, numeric);
        ASSERT_EQ(value.kind, kQKExecValueKindDouble);
        EXPECT_EQ(value.double_value, 3.141592653589793);
    }
    delete pi;

    struct Case {
        const char16_t *word;
        std::string text;
    } cases[] = {{u"comma", ","}, {u"quote", "\""}, {u"empty", ""}, {u"null", std::string(1, '\0')}};
    for (const Case &c : cases) {
        QKExpression *node = Constant(c.word);
        ASSERT_NE(node, nullptr);
        QKExecValue value = Evaluate(*node, true);
        ASSERT_EQ(value.kind, kQKExecValueKindValue);
        EXPECT_EQ(Native(static_cast<QKStringRef>(value.valueref)), c.text);
        QKExecValueClear(value);
        delete node;
    }
    EXPECT_EQ(Constant(u"notaconstant"), nullptr);
    EXPECT_EQ(Constant(u"\"pi\""), nullptr);
}

} // namespace
