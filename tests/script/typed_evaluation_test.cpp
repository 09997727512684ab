// Typed evaluation: the caller's error recorded once at the context's position on every kind
// of failure, the optional and defaulted forms, the numeric forms with the flag restored,
// the non-empty forms, the boolean form's reading of text, the unchecked array form, the
// string holder form and the debuggable forms with the debugger off.

#include "exec_test_support.h"
#include "script/literals.h"
#include "script/script_state.h"

namespace {

class TypedEvaluationTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        context.line = 7;
        context.column = 4;
    }
    QKExecutionContext context;
};

TEST_F(TypedEvaluationTest, FailureRecordsTheCallersNumberOnce) {
    // The node's own error stays below the caller's; not handled and not found fail too.
    struct Case {
        uint32_t status;
    } cases[] = {{kQKExecutionStatusError}, {kQKExecutionStatusNotHandled}, {kQKExecutionStatusNotFound}};
    for (const Case &c : cases) {
        // Errors gather in a shared list, so it is emptied each round; an exact match with a
        // single entry then proves that nothing was recorded twice. The status is reset too,
        // because the previous round leaves it at error.
        ASSERT_TRUE(QKexecutionerrors->clear());
        context.status = kQKExecutionStatusNormal;
        FixedExpression *node = FailingNode(c.status);
        QKStringRef text = nullptr;
        EXPECT_FALSE(context.evalExprAsString(node, 321, text));
        // The result must still be null after a failure, so there is nothing for the caller to
        // release.
        EXPECT_EQ(text, nullptr);
        // Not handled and not found are turned into a plain error here, so code after a typed
        // evaluation has one failure status to test.
        EXPECT_EQ(context.status, kQKExecutionStatusError);
        EXPECT_EQ(ExecErrors(), "321,7,4");
        delete node;
    }

    // A conversion that fails records the same way.
    ASSERT_TRUE(QKexecutionerrors->clear());
    context.status = kQKExecutionStatusNormal;
    FixedExpression *word = TextNode("abc");
    double d = 0;
    EXPECT_FALSE(context.evalExprAsDouble(word, 55, d));
    QKPoint point;
    // The status goes back to normal between the two conversions, but the list is not cleared, so
    // the final check sees 55 and then 56 in the order they happened.
    context.status = kQKExecutionStatusNormal;
    EXPECT_FALSE(context.evalExprAsPoint(word, 56, point));
    EXPECT_EQ(ExecErrors(), "55,7,4\n56,7,4");
    delete word;
}

TEST_F(TypedEvaluationTest, BasicFormsConvert) {
    FixedExpression *node = TextNode("3,4");
    // One node serves all three forms: "3,4" splits into x 3 and y 4 as a point, and keeps its
    // spelling as a name and as a value.
    QKPoint point{};
    ASSERT_TRUE(context.evalExprAsPoint(node, 1, point));
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(point.y, 4);
    Held<QKName> name;
    ASSERT_TRUE(context.evalExprAsName(node, 1, name.out()));
    EXPECT_EQ(Native(QKNameGetString(name.get())), "3,4");
    QKExecValue record;
    ASSERT_TRUE(context.evalExprAsExecValue(node, 1, record));
    EXPECT_EQ(record.kind, kQKExecValueKindValue);
    // The filled record belongs to the caller, who must clear it.
    QKExecValueClear(record);
    delete node;
    EXPECT_EQ(ExecErrors(), "");
}

TEST_F(TypedEvaluationTest, BoolReadsTrueCaselesslyAndAnyOtherTextAsFalse) {
    struct Case {
        const char *text;
        bool answer;
    } cases[] = {{"yes", false}, {"TRUE", true}, {"true", true}, {"1", false}, {"", false}};
    for (const Case &c : cases) {
        FixedExpression *node = TextNode(c.text);
        // Starts as the opposite of the expected answer, so a form that returned true without
        // storing anything would be caught.
        bool b = !c.answer;
        ASSERT_TRUE(context.evalExprAsBool(node, 9, b)) << c.text;
        EXPECT_EQ(b, c.answer) << c.text;
        delete node;
    }
    EXPECT_EQ(ExecErrors(), "");
    // The strict boolean form refuses "yes".
    FixedExpression *yes = TextNode("yes");
    bool b;
    EXPECT_FALSE(context.evalExprAsBoolean(yes, 10, b));
    EXPECT_EQ(ExecErrors(), "10,7,4");
    delete yes;
}

TEST_F(TypedEvaluationTest, NumericFormsSetTheFlagOnlyDuringTheEvaluation) {
    FixedExpression *empty = TextNode("");
    // Starts at -1 so that the 0 read from empty text is seen to have been stored.
    int32_t i = -1;
    ASSERT_TRUE(context.evalNumericExprAsInteger(empty, 20, i));
    EXPECT_EQ(i, 0);
    // The node notes whether the numeric flag was on while it was evaluated. True here and false
    // in the context afterwards shows that the flag covers just the evaluation.
    EXPECT_TRUE(empty->saw_numeric);
    EXPECT_FALSE(context.numericEvaluation);

    // The non-empty form fails on the same operand with the caller's number, once.
    EXPECT_FALSE(context.evalNonEmptyExprAsInteger(empty, 21, i));
    EXPECT_FALSE(context.numericEvaluation);
    EXPECT_EQ(ExecErrors(), "21,7,4");
    context.status = kQKExecutionStatusNormal;
    // The non-empty forms refuse a node with no value at all as well as one that gives empty text.
    FixedExpression *none = new FixedExpression(kQKExecValueNone);
    uint32_t u = 0;
    EXPECT_FALSE(context.evalNonEmptyExprAsUnsignedInteger(none, 22, u));
    delete none;
    delete empty;

    // The flag comes back as it was, also after a failure and when it was already set.
    for (bool before : {false, true}) {
        context.status = kQKExecutionStatusNormal;
        // Both starting values are needed: a form that simply cleared the flag on its way out
        // would pass with false and fail with true.
        context.numericEvaluation = before;
        FixedExpression *failing = FailingNode(kQKExecutionStatusError);
        double d;
        EXPECT_FALSE(context.evalNumericExprAsDouble(failing, 23, d));
        EXPECT_TRUE(failing->saw_numeric);
        EXPECT_EQ(context.numericEvaluation, before);
        delete failing;
    }
    // The last round leaves the flag on, so it is turned off before the numeric forms are tried
    // again.
    context.numericEvaluation = false;

    // A literal gives its number; 010 reads as ten with octal reading off.
    context.status = kQKExecutionStatusNormal;
    Held<QKName> octal(Name("010"));
    // The literal carries both its spelling and its number, while the text node further down has
    // only the spelling. Both must give 10, where octal reading would give 8.
    QKNumberLiteral literal(octal.get(), 10);
    ASSERT_TRUE(context.evalNumericExprAsInteger(&literal, 24, i));
    EXPECT_EQ(i, 10);
    FixedExpression *text = TextNode("010");
    ASSERT_TRUE(context.evalNumericExprAsInteger(text, 25, i));
    EXPECT_EQ(i, 10);
    delete text;
}

TEST_F(TypedEvaluationTest, OptionalFormsGiveTheirDefaults) {
    Held<QKString> fallback(Str("fallback"));
    // A deliberately wrong, non-null pointer: the form has to overwrite it with null, and must not
    // follow or release it.
    QKStringRef s = reinterpret_cast<QKStringRef>(&context);
    ASSERT_TRUE(context.evalOptionalExprAsString(nullptr, 1, s));
    EXPECT_EQ(s, nullptr);
    // The default comes back with a reference of its own, so the count rises by one and the caller
    // releases the result just as it would an evaluated string.
    int32_t before = fallback.get()->references;
    ASSERT_TRUE(context.evalOptionalExprAsStringWithDefault(nullptr, fallback.get(), 1, s));
    EXPECT_EQ(s, fallback.get());
    EXPECT_EQ(fallback.get()->references, before + 1);
    QKValueRelease(s);
    double d = 0;
    ASSERT_TRUE(context.evalOptionalExprAsDoubleWithDefault(nullptr, 2.5, 1, d));
    EXPECT_EQ(d, 2.5);

    // Point: absent leaves the pointer at the default; present fills the caller's storage.
    QKPoint fallback_point{1, 1}, mine{0, 0};
    // The pointer works both ways: going in it names the storage to fill, and coming out it names
    // the point to use, either that storage or the default.
    QKPoint *result = &mine;
    ASSERT_TRUE(context.evalOptionalExprAsPointWithDefault(nullptr, &fallback_point, 1, result));
    EXPECT_EQ(result, &fallback_point);
    result = &mine;
    FixedExpression *node = TextNode("8,9");
    ASSERT_TRUE(context.evalOptionalExprAsPointWithDefault(node, &fallback_point, 1, result));
    EXPECT_EQ(result, &mine);
    EXPECT_EQ(mine.x, 8);
    EXPECT_EQ(fallback_point.x, 1);
    delete node;
    // Starts non-null so that the null default is seen to arrive; a null default is allowed and
    // means no colour.
    QKColor *no_colour = reinterpret_cast<QKColor *>(&mine);
    ASSERT_TRUE(context.evalOptionalExprAsColorWithDefault(nullptr, nullptr, 1, no_colour));
    EXPECT_EQ(no_colour, nullptr);
    EXPECT_EQ(ExecErrors(), "");
}

TEST_F(TypedEvaluationTest, ClearingColourFormGoesOnWithoutAColour) {
    QKColor storage{}, fallback{};
    QKColor *colour = &storage;
    FixedExpression *bad = TextNode("not a colour");
    context.evalOptionalExprAsColorWithDefaultClearing(bad, &fallback, 77, colour);
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
    // A failed conversion gives no colour at all rather than the fallback. The error stays
    // recorded under 77 although the status is normal again.
    EXPECT_EQ(colour, nullptr);
    EXPECT_EQ(ExecErrors(), "77,7,4");
    delete bad;

    colour = &storage;
    FixedExpression *good = TextNode("0,0,255");
    context.evalOptionalExprAsColorWithDefaultClearing(good, &fallback, 77, colour);
    EXPECT_EQ(colour, &storage);
    // Components are widened from 8 to 16 bits, so 255 becomes 0xFFFF.
    EXPECT_EQ(storage.blue, 0xFFFF);
    delete good;
}

TEST_F(TypedEvaluationTest, UncheckedArrayAndStringInto) {
    FixedExpression *failing = FailingNode(kQKExecutionStatusError);
    QKArrayRef array = nullptr;
    // This form takes no error number: a failing node counts as success with the empty array, the
    // status is put back to normal and nothing is recorded.
    ASSERT_TRUE(context.evalExprAsArrayUnchecked(failing, array));
    EXPECT_EQ(array, kQKEmptyArray);
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
    EXPECT_EQ(ExecErrors(), "");
    // Even the shared empty array is handed over with a reference that the caller releases.
    QKValueRelease(array);
    delete failing;

    FixedExpression *node = TextNode("text");
    // The holder goes in with a string and comes out with a mutable one reading "text". The single
    // release at the end is for whatever it holds by then.
    QKStringRef holder = Str("old");
    ASSERT_TRUE(context.evalExprAsStringInto(node, 1, holder));
    EXPECT_TRUE(QKStringIsMutable(holder));
    EXPECT_EQ(Native(holder), "text");
    QKValueRelease(holder);
    delete node;
}

TEST_F(TypedEvaluationTest, DebuggableFormsWithTheDebuggerOff) {
    ASSERT_FALSE(QKDebuggerIsActive());
    FixedExpression *failing = FailingNode(kQKExecutionStatusError);
    bool b;
    EXPECT_FALSE(context.evalExprAsBoolDebuggable(failing, 3, 1, 88, b));
    // A single evaluation shows that the failure led to no second try.
    EXPECT_EQ(failing->evaluations, 1);
    EXPECT_EQ(context.status, kQKExecutionStatusError);
    EXPECT_EQ(ExecErrors(), "88,7,4");
    delete failing;

    // Inside a try the failure is not offered to the debugger either.
    QKtrydepth = 1;
    context.status = kQKExecutionStatusNormal;
    FixedExpression *word = TextNode("w");
    double d;
    EXPECT_FALSE(context.evalExprAsDoubleDebuggable(word, 3, 1, 89, d));
    EXPECT_EQ(word->evaluations, 1);
    // The debuggable double form also turns the numeric flag on for the evaluation and off again,
    // though "w" is no number and the conversion fails.
    EXPECT_TRUE(word->saw_numeric);
    EXPECT_FALSE(context.numericEvaluation);
    QKtrydepth = 0;
    delete word;
    EXPECT_EQ(ExecErrors(), "88,7,4\n89,7,4");

    context.status = kQKExecutionStatusNormal;
    FixedExpression *value = TextNode("v");
    QKValueRef v = nullptr;
    ASSERT_TRUE(context.evalExprAsValueDebuggable(value, 3, 1, 90, v));
    EXPECT_EQ(Native(static_cast<QKStringRef>(v)), "v");
    // The value form hands over a reference.
    QKValueRelease(v);
    delete value;
}

// The free functions take the context first and then the same arguments as the members. One sample
// each of the required, defaulted and optional forms is tried, and then a failure.
TEST_F(TypedEvaluationTest, FreeTwinsBehaveAsTheMembers) {
    FixedExpression *node = TextNode("12");
    int32_t i = 0;
    ASSERT_TRUE(QKExecEvalExprAsInteger(context, node, 1, i));
    EXPECT_EQ(i, 12);
    uint32_t u = 0;
    ASSERT_TRUE(QKExecEvalOptionalExprAsUnsignedIntegerWithDefault(context, nullptr, 5, 1, u));
    EXPECT_EQ(u, 5u);
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKExecEvalOptionalExprAsData(context, nullptr, 1, data));
    EXPECT_EQ(data, nullptr);
    delete node;
    FixedExpression *failing = FailingNode(kQKExecutionStatusNotFound);
    QKValueRef v = nullptr;
    EXPECT_FALSE(QKExecEvalExprAsValue(context, failing, 44, v));
    EXPECT_EQ(ExecErrors(), "44,7,4");
    delete failing;
}

} // namespace
