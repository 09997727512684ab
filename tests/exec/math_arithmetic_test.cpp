// The Math module's arithmetic over a real context: the number operations with their zero
// checks and fault errors, and the array forms stopping at the first failing element.
#include "exec/math_arithmetic.h"

#include "exec_test_support.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs the arithmetic on numbers and arrays and checks the result, the recorded error number and
// the context status. Array builds an operand from pairs of texts and keeps it until TearDown,
// while Describe turns a result into sorted text, so that one comparison covers its keys and
// values. An array received in out belongs to the test, which releases it before the next call.
// Errors and status outlast a call, so the loops reset both before each operation.
class MathArithmeticTest : public ExecTest {
protected:
    void TearDown() override {
        for (QKValueRef v : held)
            QKValueRelease(v);
    }
    // An array of keys and texts, held until the end of the test.
    QKArrayRef Array(std::vector<std::pair<const char *, const char *>> entries) {
        QKArrayRef array = nullptr;
        EXPECT_TRUE(QKArrayCreateMutable(array));
        for (auto &e : entries) {
            QKNameRef key = Name(e.first);
            QKStringRef value = Str(e.second);
            EXPECT_TRUE(QKArrayStoreValue(array, false, key, value));
            // Key and value are given up here while the array lives until TearDown, so the array
            // must keep what it stores alive by itself.
            QKValueRelease(key);
            QKValueRelease(value);
        }
        held.push_back(array);
        return array;
    }
    // "key=number" pairs in key order, or "none".
    std::string Describe(QKArrayRef array) {
        // A failed operation gives a null array, which must not reach the iteration.
        if (array == nullptr)
            return "none";
        std::vector<std::string> items;
        // The iteration's state: it starts at 0 and QKArrayIterate moves it on, so the loop must
        // not change it.
        uint32_t position = 0;
        QKNameRef key;
        QKValueRef value;
        while (QKArrayIterate(array, position, key, value)) {
            double real = 0;
            // Elements can be texts, as Array stores them, or numbers; the conversion makes "10"
            // and 10 print alike.
            EXPECT_TRUE(ctx.convertToReal(value, real));
            char text[64];
            // %g prints 15.0 as "15" and 7.5 as "7.5", but keeps only six significant digits, so
            // expected values should stay short.
            std::snprintf(text, sizeof text, "=%g", real);
            items.push_back(Native(QKNameGetString(key)) + text);
        }
        // Makes the output independent of the order of iteration. The items sort as texts, so a
        // key "10" would come before "2".
        std::sort(items.begin(), items.end());
        std::string out;
        for (auto &i : items)
            out += (out.empty() ? "" : " ") + i;
        return out;
    }
    QKExecutionContext ctx;
    std::vector<QKValueRef> held;
};

TEST_F(MathArithmeticTest, NumberOperations) {
    // Div cuts towards zero: -7 div 2 is -3, not -4. Mod takes the dividend's sign: -7 mod 2 is -1
    // and 9 mod -4 is 1. Wrap counts from 1 up to the divisor, so 7 wrap 3 is 1 but 6 wrap 3 is 3,
    // not 0. A zero divisor has a separate error for each operation: 379, 159, 322 and 647. The
    // literal 9007199254740993 is 2^53 + 1, which a double rounds to 2^53, so both sides work on
    // that value.
    struct Case {
        QKMathOperation kind;
        double a, b;
        // 0 means the operation succeeds and result is checked; otherwise result is ignored.
        uint32_t error;
        double result;
    } cases[] = {
        {kQKMathOperationAdd, 0.1, 0.2, 0, 0.1 + 0.2},
        {kQKMathOperationSubtract, 10, 4, 0, 6},
        {kQKMathOperationMultiply, 6, 7, 0, 42},
        {kQKMathOperationMultiply, DBL_MAX, 2, 396, 0},   // to positive infinity
        {kQKMathOperationMultiply, DBL_MAX, -2, 0, -HUGE_VAL}, // negative infinity passes
        {kQKMathOperationDivide, 1, 4, 0, 0.25},
        {kQKMathOperationDivide, 1, 0, 379, 0},
        {kQKMathOperationDiv, 7, 2, 0, 3},
        {kQKMathOperationDiv, -7, 2, 0, -3},
        {kQKMathOperationDiv, 1, 0, 159, 0},
        {kQKMathOperationDiv, DBL_MAX, 0.5, 158, 0},
        {kQKMathOperationMod, -7, 2, 0, -1},
        {kQKMathOperationMod, 7.5, 2, 0, 1.5},
        {kQKMathOperationMod, 1, 0, 322, 0},
        // Integral operands take the integer remainder: the same numbers as fmod.
        {kQKMathOperationMod, 999999999999937.0, 1000003, 0, std::fmod(999999999999937.0, 1000003)},
        {kQKMathOperationMod, -999999999999937.0, 1000003, 0, std::fmod(-999999999999937.0, 1000003)},
        {kQKMathOperationMod, 9, -4, 0, 1},
        {kQKMathOperationMod, -9, 3, 0, -0.0}, // the dividend's sign, as fmod
        {kQKMathOperationMod, 9007199254740993.0, 10, 0, std::fmod(9007199254740993.0, 10)},
        {kQKMathOperationWrap, 7, 3, 0, 1},
        {kQKMathOperationWrap, 6, 3, 0, 3},
        {kQKMathOperationWrap, -7, 3, 0, -1},
        {kQKMathOperationWrap, 1, 0, 647, 0},
        {kQKMathOperationPower, 2, 10, 0, 1024},
        {kQKMathOperationPower, 10, 400, 402, 0},
        {kQKMathOperationPower, -8, 1.0 / 3, 402, 0}, // a domain fault
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ": " << c.a << ", " << c.b);
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        double r = -12345;
        bool ok = QKMathApplyNumberOperation(ctx, c.kind, c.a, c.b, r);
        EXPECT_EQ(ok, c.error == 0);
        EXPECT_EQ(QKTestLastExecutionError(), c.error);
        if (c.error == 0) {
            EXPECT_EQ(r, c.result);
            // 0.0 and -0.0 compare equal, so the check above cannot tell them apart: -9 mod 3 has
            // to give -0.0.
            EXPECT_EQ(std::signbit(r), std::signbit(c.result));
            EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
        } else {
            EXPECT_EQ(ctx.status, kQKExecutionStatusError);
        }
        if (c.kind != kQKMathOperationMod)
            continue;
        // The operator's own path for mod gives the same answers and errors.
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        double m = -12345;
        QKMathEvalMod(ctx, c.a, c.b, m);
        EXPECT_EQ(QKTestLastExecutionError(), c.error);
        if (c.error == 0) {
            EXPECT_EQ(m, c.result);
            EXPECT_EQ(std::signbit(m), std::signbit(c.result));
            EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
        } else {
            // On an error the operator leaves its result untouched, so m still has its starting
            // value.
            EXPECT_EQ(m, -12345);
            EXPECT_EQ(ctx.status, kQKExecutionStatusError);
        }
    }
}

TEST_F(MathArithmeticTest, PublicOperationsUseTheirKind) {
    double r = 0;
    // The first operand is the one reduced: 3 - 10 = -7.
    QKMathExecSubtractNumberFromNumber(ctx, 3, 10, r);
    EXPECT_EQ(r, -7);
    // Zero stays 0, although other multiples of the divisor wrap to the divisor itself, as 6 wrap
    // 3 gives 3.
    QKMathEvalWrap(ctx, 0, 3, r);
    EXPECT_EQ(r, 0);
    QKMathEvalMod(ctx, 1, 0, r);
    EXPECT_EQ(QKTestLastExecutionError(), 322u);
}

TEST_F(MathArithmeticTest, ArrayWithNumber) {
    QKArrayRef a = Array({{"1", "10"}, {"2", "-4"}, {"x", "2.5"}}), out = nullptr;
    QKMathExecAddNumberToArray(ctx, a, 5, out);
    EXPECT_EQ(Describe(out), "1=15 2=1 x=7.5");
    QKValueRelease(out);
    QKMathExecSubtractNumberFromArray(ctx, a, 1, out);
    EXPECT_EQ(Describe(out), "1=9 2=-5 x=1.5");
    QKValueRelease(out);
    // Each element is cut towards zero: 10 / 3 gives 3, -4 / 3 gives -1 and 2.5 / 3 gives 0.
    QKMathEvalDivArrayByNumber(ctx, a, 3, out);
    EXPECT_EQ(Describe(out), "1=3 2=-1 x=0");
    QKValueRelease(out);
    // out still has the address of the array released above, so the failing call must set it to
    // null itself.
    QKMathExecDivideArrayByNumber(ctx, a, 0, out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(QKTestLastExecutionError(), 379u);

    ctx.status = kQKExecutionStatusNormal;
    QKMathExecAddNumberToArray(ctx, kQKEmptyArray, 5, out);
    // The result is the shared empty array itself, but the reference is released like that of any
    // other result.
    EXPECT_EQ(out, kQKEmptyArray);
    QKValueRelease(out);

    // An element that is a word: the context fails, no error is recorded, no result.
    QKTestClearExecutionErrors();
    QKMathExecMultiplyArrayByNumber(ctx, Array({{"1", "3"}, {"2", "word"}}), 2, out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    // The array with array forms differ here: for a word they record the error number of their
    // operation.
    EXPECT_EQ(QKTestLastExecutionError(), 0u);
}

TEST_F(MathArithmeticTest, ArrayWithArray) {
    QKArrayRef a = Array({{"1", "10"}, {"2", "20"}, {"3", "30"}});
    QKArrayRef b = Array({{"1", "1"}, {"2", "2"}});
    QKArrayRef out = nullptr;
    QKMathExecAddArrayToArray(ctx, a, b, out);
    EXPECT_EQ(Describe(out), "1=11 2=22 3=30"); // keys only A has stay
    QKValueRelease(out);
    // 30 mod 7 is 2; keys 1 and 2 are missing from the second array and keep their values.
    QKMathEvalModArrayByArray(ctx, a, Array({{"3", "7"}}), out);
    EXPECT_EQ(Describe(out), "1=10 2=20 3=2");
    QKValueRelease(out);

    struct Case {
        void (*operation)(QKExecutionContext &, QKArrayRef, QKArrayRef, QKArrayRef &);
        // The number this operation records when an element of the source cannot be applied to the
        // target.
        uint32_t error;
    } cases[] = {
        {QKMathExecAddArrayToArray, 8},      {QKMathExecSubtractArrayFromArray, 311},
        {QKMathExecMultiplyArrayByArray, 332}, {QKMathExecDivideArrayByArray, 374},
        {QKMathEvalDivArrayByArray, 147},     {QKMathEvalModArrayByArray, 593},
        {QKMathEvalWrapArrayByArray, 642},
    };
    // Key 1 matches, but 9 is not in the target. A key only the source has is an error, whereas
    // one only the target has is kept. In word the key matches and the value is no number; both
    // sources must give the same error.
    QKArrayRef extra_key = Array({{"1", "1"}, {"9", "1"}});
    QKArrayRef word = Array({{"2", "word"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        for (QKArrayRef source : {extra_key, word}) {
            QKTestClearExecutionErrors();
            ctx.status = kQKExecutionStatusNormal;
            // Starts as a non-null array, so the null below proves that the failing operation
            // wrote it.
            out = kQKEmptyArray;
            c.operation(ctx, a, source, out);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(QKTestLastExecutionError(), c.error);
        }
    }
    EXPECT_EQ(Describe(a), "1=10 2=20 3=30"); // the target is never changed

    // The element's own operation error wins over the kind's.
    QKTestClearExecutionErrors();
    ctx.status = kQKExecutionStatusNormal;
    // The key matches and both values are numbers, so the division itself fails on 10 / 0: 379 is
    // recorded and not the 374 of the table.
    QKMathExecDivideArrayByArray(ctx, a, Array({{"1", "0"}}), out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(QKTestLastExecutionError(), 379u);
}

} // namespace
