/*
 * Checks how an execution context records errors, converts values and sets the result. Errors
 * thrown through a context go to a list that is read through free functions, and the result is
 * read the same way, so both outlive a single call on the context. The error test clears the list
 * before and after its work, because entries from elsewhere would shift the counts and positions
 * it checks.
 */
#include "util/execution_context.h"

#include "util_test_support.h"

namespace {

// Gives a null string a text of its own, so it cannot be mistaken for an empty one.
std::string Text(QKStringRef s) {
    return s != nullptr ? QKTestNative(s) : "<null>";
}

TEST(ExecutionContext, EveryErrorIsKeptWithItsPositionAndHint) {
    QKExecutionErrorsClear();
    QKExecutionContext context;
    QKTestRef<QKString> hint(QKTestMakeString("bad value"));
    // Far more than any fixed table would hold: none may be dropped or overwritten.
    for (uint16_t i = 0; i < 40; i++) {
        context.line = uint16_t(i + 1);
        context.column = uint16_t(2 * i);
        if (i % 2 == 0)
            context.legacyThrow(100 + i, hint);
        else
            context.legacyThrowWithNumber(100 + i, 7u * i);
    }
    EXPECT_EQ(kQKExecutionStatusError, context.status);
    ASSERT_EQ(40u, QKExecutionErrorsGetCount());
    for (uint32_t i = 0; i < 40; i++) {
        const QKExecutionError &e = QKExecutionErrorsGet(i);
        EXPECT_EQ(100 + i, e.code);
        EXPECT_EQ(i + 1, e.line);
        EXPECT_EQ(2 * i, e.column);
        EXPECT_EQ(i % 2 == 0 ? std::string("bad value") : std::to_string(7 * i), Text(e.hint)) << i;
    }
    // This is the 41st error, at index 40. Thrown without a hint, it must report null and not the
    // hint of an earlier error.
    context.legacyThrow(5);
    EXPECT_EQ(nullptr, QKExecutionErrorsGet(40).hint);
    QKExecutionErrorsClear();
    EXPECT_EQ(0u, QKExecutionErrorsGetCount());
}

TEST(ExecutionContext, ValuesConvertToText) {
    QKExecutionContext context;
    // Returns a new reference, which the loop below releases.
    auto number = [](double d) {
        QKNumberRef n = nullptr;
        EXPECT_TRUE(QKNumberCreateWithReal(d, n));
        return n;
    };
    // Reals keep at most six decimals and lose trailing zeros: a third gives 0.333333, while
    // 2250000.125 keeps its three. Null converts to empty text and still counts as success.
    struct Case {
        QKValueRef value;
        const char *text;
    } cases[] = {
        {nullptr, ""},
        {kQKTrue, "true"},
        {kQKFalse, "false"},
        {number(42), "42"},
        {number(-7), "-7"},
        {number(0.5), "0.5"},
        {number(1.0 / 3.0), "0.333333"},
        {number(2.25e6 + 0.125), "2250000.125"},
        // Rounded to nothing: no minus sign is left in front of the zero.
        {number(-0.0000001), "0"},
        {QKTestMakeData(std::string("ab\x01")), "ab\x01"},
        {QKTestMakeString("text"), "text"},
    };
    for (const Case &c : cases) {
        QKStringRef s = nullptr;
        ASSERT_TRUE(context.convertToString(c.value, s));
        EXPECT_EQ(c.text, Text(s));
        QKValueRelease(s);
        // Null and the two boolean constants were not created by this table, so they are not
        // released.
        if (c.value != nullptr && c.value != kQKTrue && c.value != kQKFalse)
            QKValueRelease(c.value);
    }
}

TEST(ExecutionContext, NumbersAndNumericTextConvertToReals) {
    QKExecutionContext context;
    QKTestRef<QKString> text(QKTestMakeString("12.5")), empty(QKTestMakeString("")), word(QKTestMakeString("ten"));
    QKTestRef<QKData> digits(QKTestMakeData(std::string("3")));
    double real = -1;
    EXPECT_TRUE(context.convertToReal(text, real));
    EXPECT_EQ(12.5, real);
    EXPECT_TRUE(context.convertToReal(digits, real));
    EXPECT_EQ(3.0, real);
    // Null, empty text, a word and a boolean are not numbers here. The casts give the list a
    // single element type.
    for (QKValueRef v : {static_cast<QKValueRef>(nullptr), static_cast<QKValueRef>(empty.get()),
                         static_cast<QKValueRef>(word.get()), kQKTrue}) {
        // The value -1 is set again before each call, so a write by a failed conversion would be
        // seen.
        real = -1;
        EXPECT_FALSE(context.convertToReal(v, real));
        EXPECT_EQ(-1, real) << "a failed conversion leaves the out-parameter alone";
    }
}

TEST(ExecutionContext, TheResultHoldsOneValue) {
    QKExecutionContext context;
    ASSERT_TRUE(context.assignTheResultCString("done"));
    EXPECT_EQ("done", Text(static_cast<QKStringRef>(QKExecutionResultGet())));
    QKTestRef<QKString> other(QKTestMakeString("other"));
    EXPECT_TRUE(context.setTheResultToValue(other));
    // The pointers are compared: the result is the very value that was set, and it has replaced
    // "done".
    EXPECT_EQ(other.get(), QKExecutionResultGet());
    context.setTheResultToEmpty();
    // An emptied result reads as null, not as an empty string.
    EXPECT_EQ(nullptr, QKExecutionResultGet());
    EXPECT_EQ(kQKExecutionStatusNormal, context.status);
}

} // namespace
