// The Logic module and the number type tests over a real context: equality with the
// tolerance, arrays, empty values and data; the order of numbers and texts.
#include "exec/logic.h"

#include "exec_test_support.h"

#include <string>
#include <vector>

namespace {

// Checks comparisons, type tests and boolean operators, using tables whose rows carry the operands
// and the expected answers. S, N, I, D and A build the operands and pass them through Hold, so
// rows and loops release nothing and TearDown gives up everything at the end. ctx is shared by all
// steps of one test, so a setting such as caseSensitive acts on every comparison after it.
class LogicTest : public ExecTest {
protected:
    void TearDown() override {
        for (QKValueRef v : held)
            QKValueRelease(v);
    }
    QKValueRef Hold(QKValueRef v) {
        held.push_back(v);
        return v;
    }
    QKValueRef S(const char *text) { return Hold(Str(text)); }
    QKValueRef N(double x) {
        QKNumberRef n = nullptr;
        EXPECT_TRUE(QKNumberCreateWithReal(x, n));
        return Hold(n);
    }
    QKValueRef I(int32_t x) {
        QKNumberRef n = nullptr;
        EXPECT_TRUE(QKNumberCreateWithInteger(x, n));
        return Hold(n);
    }
    // The count is passed separately because the bytes may contain zeros: "a\0b" is 3 bytes, but
    // would end after 1 as a C string.
    QKValueRef D(const char *bytes, uint32_t count) {
        QKDataRef d = nullptr;
        EXPECT_TRUE(QKDataCreateWithBytes(bytes, count, d));
        return Hold(d);
    }
    QKValueRef A(std::vector<std::pair<const char *, QKValueRef>> entries) {
        QKArrayRef array = nullptr;
        EXPECT_TRUE(QKArrayCreateMutable(array));
        for (auto &e : entries) {
            QKNameRef key = Name(e.first);
            // The values belong to held already, so only the key made here is released after the
            // store.
            EXPECT_TRUE(QKArrayStoreValue(array, false, key, e.second));
            QKValueRelease(key);
        }
        return Hold(array);
    }
    QKExecutionContext ctx;
    std::vector<QKValueRef> held;
};

TEST_F(LogicTest, Equality) {
    struct Case {
        const char *what;
        QKValueRef a, b;
        bool equal;
    };
    // Kept in a variable because the "same object" row needs one array on both sides, not two with
    // equal contents.
    QKValueRef inner = A({{"x", S("1")}});
    // The number rows mark both sides of the tolerance. A relative gap of 1e-15 at 1e6 is equal,
    // but 1e-14 at 1 is not. Near zero the gap itself counts: 1e-20 and 2e-20 are equal though one
    // is twice the other, while 1e-14 and 2e-14 are not. Arrays need the same count and keys, and
    // their elements follow the same rules at each depth: "1" equals "1.0", and the inner key "x"
    // finds "X".
    std::vector<Case> cases = {
        {"0.1+0.2 = 0.3", N(0.1 + 0.2), N(0.3), true},
        {"relative tolerance", N(1e6), N(1e6 * (1 + 1e-15)), true},
        {"beyond the tolerance", N(1), N(1 + 1e-14), false},
        {"1e-20 = 2e-20 absolutely", N(1e-20), N(2e-20), true},
        {"1e-14 and 2e-14 are apart", N(1e-14), N(2e-14), false},
        {"text and number", S("3.0"), I(3), true},
        {"empty text is not 0", S(""), I(0), false},
        {"null is 0", kQKNull, I(0), true},
        {"null is the empty text", kQKNull, S(""), true},
        {"null is not a word", kQKNull, S("x"), false},
        {"empty array equals empty text", kQKEmptyArray, S(""), true},
        {"texts caselessly", S("ABC"), S("abc"), true},
        {"different texts", S("abc"), S("abd"), false},
        {"data byte by byte", D("a\0b", 3), D("a\0b", 3), true},
        {"data differs", D("a\0b", 3), D("a\0c", 3), false},
        {"arrays", A({{"1", S("1")}, {"k", inner}}), A({{"1", S("1.0")}, {"k", A({{"X", N(1)}})}}), true},
        {"array nested differs", A({{"k", inner}}), A({{"k", A({{"x", S("2")}})}}), false},
        {"array counts", A({{"1", S("1")}}), A({{"1", S("1")}, {"2", S("2")}}), false},
        {"array missing key", A({{"1", S("1")}}), A({{"2", S("1")}}), false},
        {"array and text", A({{"1", S("1")}}), S("1"), false},
        {"same object", inner, inner, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both start as the wrong answer, so an evaluation that leaves its result unwritten fails
        // the row.
        bool equal = !c.equal, unequal = c.equal;
        QKLogicEvalIsEqualTo(ctx, c.a, c.b, equal);
        QKLogicEvalIsNotEqualTo(ctx, c.a, c.b, unequal);
        EXPECT_EQ(equal, c.equal);
        EXPECT_EQ(unequal, !c.equal);
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    }
    // Set only after the table, whose rows expect caseless answers; the pair "ABC" and "abc",
    // equal there, must now differ.
    ctx.caseSensitive = true;
    bool equal = true;
    QKLogicEvalIsEqualTo(ctx, S("ABC"), S("abc"), equal);
    EXPECT_FALSE(equal);
}

TEST_F(LogicTest, Order) {
    // Two operands that read as numbers are ordered as numbers, so "10" comes after "9". The empty
    // text is not a number, so it is compared with 1 as text and comes first. The tolerance holds
    // here too: 0.3 and 0.1 + 0.2 give 0.
    struct Case {
        QKValueRef a, b;
        int32_t order;
    } cases[] = {
        {S("10"), S("9"), 1},  {S("abc"), S("abd"), -1}, {N(0.3), N(0.1 + 0.2), 0},
        {S("b"), S("A"), 1},   {N(-1), N(1), -1},          {S(""), N(1), -1},
        {S("x"), S("X"), 0},
    };
    for (const Case &c : cases) {
        // 99 is no possible order, so a comparison that does not write its result shows up.
        int32_t order = 99;
        EXPECT_TRUE(QKLogicCompare(ctx, c.a, c.b, order));
        EXPECT_EQ(order, c.order) << Native(static_cast<QKStringRef>(c.a));
    }
    bool r[4];
    // By characters "10" would come before "9" and this would be true; the numeric order makes it
    // false.
    QKLogicEvalIsLessThan(ctx, S("10"), S("9"), r[0]);
    QKLogicEvalIsLessThanOrEqualTo(ctx, N(2), N(2), r[1]);
    QKLogicEvalIsGreaterThan(ctx, S("abd"), S("abc"), r[2]);
    QKLogicEvalIsGreaterThanOrEqualTo(ctx, N(1), N(2), r[3]);
    EXPECT_FALSE(r[0]);
    EXPECT_TRUE(r[1]);
    EXPECT_TRUE(r[2]);
    EXPECT_FALSE(r[3]);
}

TEST_F(LogicTest, TypeTests) {
    struct Case {
        const char *what;
        QKValueRef value;
        // An integer is judged by value and not by type, so "3.0" and the real 2 both pass. Null
        // counts as the integer 0, but the empty text is no number at all. A boolean is a boolean
        // value or the words true and false in either case.
        bool number, integer, boolean;
    };
    std::vector<Case> cases = {
        {"3.0", S("3.0"), true, true, false},     {"3.5", S("3.5"), true, false, false},
        {"empty", S(""), false, false, false},     {"word", S("abc"), false, false, false},
        {"integer", I(7), true, true, false},      {"real 2", N(2), true, true, false},
        {"true", S("true"), false, false, true},   {"FALSE", S("FALSE"), false, false, true},
        {"boolean", kQKTrue, false, false, true},  {"null", kQKNull, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool number, not_number, integer, not_integer, boolean, not_boolean;
        QKMathEvalIsANumber(ctx, c.value, number);
        QKMathEvalIsNotANumber(ctx, c.value, not_number);
        QKMathEvalIsAnInteger(ctx, c.value, integer);
        QKMathEvalIsNotAnInteger(ctx, c.value, not_integer);
        QKLogicEvalIsABoolean(ctx, c.value, boolean);
        QKLogicEvalIsNotABoolean(ctx, c.value, not_boolean);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(not_number, !c.number);
        EXPECT_EQ(integer, c.integer);
        EXPECT_EQ(not_integer, !c.integer);
        EXPECT_EQ(boolean, c.boolean);
        EXPECT_EQ(not_boolean, !c.boolean);
    }
    // A value that does not convert is an answer of false to these tests, not an error, so even
    // the word rows leave the status normal.
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(LogicTest, AndOrNot) {
    // The loops cover all four pairs of operands, with the C++ operators giving the expected
    // answers.
    for (int a = 0; a < 2; a++)
        for (int b = 0; b < 2; b++) {
            bool r1, r2, r3;
            QKLogicEvalAnd(ctx, a, b, r1);
            QKLogicEvalOr(ctx, a, b, r2);
            QKLogicEvalNot(ctx, a, r3);
            EXPECT_EQ(r1, a && b);
            EXPECT_EQ(r2, a || b);
            EXPECT_EQ(r3, !a);
        }
}

} // namespace
