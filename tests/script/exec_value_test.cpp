// Exec value records: clearing and copying with their references, the kind a value gives,
// the value a record gives, and the plain numeric conversions (with the doubles that do
// not fit the 32-bit kinds).

#include "script/exec_value.h"

#include "exec_test_support.h"

#include <cmath>
#include <limits>

namespace {

using ExecValueTest = ExecTest;

TEST_F(ExecValueTest, ClearReleasesTheReferenceAndCopyAddsOne) {
    Held<QKString> s(Str("abc"));
    int32_t before = s.get()->references;
    QKExecValue a = kQKExecValueNone;
    QKExecValueSetValue(a, s.get());
    QKExecValue b;
    QKExecValueCopy(a, b);
    EXPECT_EQ(s.get()->references, before + 2);
    QKExecValueClear(a);
    EXPECT_EQ(a.kind, kQKExecValueKindNone);
    EXPECT_EQ(a.valueref, nullptr);
    QKExecValueClear(b);
    EXPECT_EQ(s.get()->references, before);

    // Plain kinds copy their payload and own nothing.
    QKExecValue p = kQKExecValueNone;
    p.kind = kQKExecValueKindRectangle;
    p.rect_value = QKRectangle{1, 2, 3, 4};
    QKExecValue q;
    QKExecValueCopy(p, q);
    EXPECT_EQ(q.kind, kQKExecValueKindRectangle);
    EXPECT_EQ(q.rect_value.height, 4);
}

TEST_F(ExecValueTest, FromValueChoosesTheKindByType) {
    Held<QKString> s(Str("x"));
    Held<QKName> n(Name("x"));
    Held<QKNumber> number;
    ASSERT_TRUE(QKNumberCreateWithInteger(3, number.out()));
    QKTextListRef list;
    ASSERT_TRUE(QKTextListCreateMutable(',', list));
    Held<QKTextList> held_list(list);
    struct Case {
        QKValueRef value;
        uint32_t kind;
    } cases[] = {
        {kQKNull, kQKExecValueKindNone},       {kQKTrue, kQKExecValueKindBooleanValue},
        {number.get(), kQKExecValueKindNumber}, {n.get(), kQKExecValueKindName},
        {s.get(), kQKExecValueKindString},     {kQKEmptyData, kQKExecValueKindData},
        {kQKEmptyArray, kQKExecValueKindArray}, {list, kQKExecValueKindValue},
    };
    for (const Case &c : cases) {
        QKExecValue record;
        QKExecValueFromValue(record, QKValueRetain(c.value));
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.valueref, c.value);
        QKExecValueClear(record);
    }
}

// The text of a value, for checking ToValue's answers.
std::string TextOf(QKValueRef value) {
    QKExecutionContext context;
    QKStringRef text = nullptr;
    EXPECT_TRUE(context.convertToString(value, text));
    std::string out = Native(text);
    QKValueRelease(text);
    return out;
}

TEST_F(ExecValueTest, ToValueMakesValuesOfPlainKinds) {
    QKExecutionContext context;
    QKExecValue r = kQKExecValueNone;
    QKValueRef value = nullptr;

    r.kind = kQKExecValueKindUnsignedInteger;
    r.uint_value = 4294967295u;
    ASSERT_TRUE(QKExecValueToValue(context, r.kind, &r, value));
    ASSERT_EQ(QKValueGetTypeCode(value), kQKValueTypeCodeNumber);
    EXPECT_EQ(QKNumberFetchAsReal(static_cast<QKNumberRef>(value)), 4294967295.0);
    QKValueRelease(value);

    r = kQKExecValueNone;
    QKExecValueSetBool(r, true);
    ASSERT_TRUE(QKExecValueToValue(context, r.kind, &r, value));
    EXPECT_EQ(value, kQKTrue);
    QKValueRelease(value);

    struct Case {
        QKExecValue record;
        const char *text;
    } cases[] = {
        {{.char_value = 'q', .kind = kQKExecValueKindChar}, "q"},
        {{.point_value = {3, -4}, .kind = kQKExecValueKindPoint}, "3,-4"},
        {{.color_value = {0, 0xFFFF, 0x8080, 0, 0}, .kind = kQKExecValueKindColor}, "255,128,0"},
        {{.rect_value = {10, 20, 30, 40}, .kind = kQKExecValueKindRectangle}, "10,20,40,60"},
        {{.int_value = -7, .kind = kQKExecValueKindInteger}, "-7"},
        {{.float_value = 0.25f, .kind = kQKExecValueKindFloat}, "0.25"},
    };
    for (Case &c : cases) {
        ASSERT_TRUE(QKExecValueToValue(context, c.record.kind, &c.record, value));
        EXPECT_EQ(TextOf(value), c.text);
        QKValueRelease(value);
    }

    // Kind 0 gives the null value; a value kind hands its own reference over.
    r = kQKExecValueNone;
    ASSERT_TRUE(QKExecValueToValue(context, kQKExecValueKindNone, &r, value));
    EXPECT_EQ(value, kQKNull);
    QKValueRelease(value);
    Held<QKString> s(Str("mine"));
    int32_t before = s.get()->references;
    QKExecValueSetValue(r, s.get());
    ASSERT_TRUE(QKExecValueToValue(context, r.kind, &r, value));
    EXPECT_EQ(value, s.get());
    EXPECT_EQ(s.get()->references, before + 1);
    QKValueRelease(value);
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
}

// Converts one plain payload and answers the target payload's bits as a double.
template <typename From, typename To> To Convert(uint32_t from_kind, From from, uint32_t to_kind) {
    QKExecutionContext context;
    To to{};
    EXPECT_TRUE(QKExecValueConvertNumeric(context, from_kind, &from, to_kind, &to));
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
    return to;
}

TEST_F(ExecValueTest, NumericConversionTable) {
    constexpr uint32_t U = kQKExecValueKindUnsignedInteger, I = kQKExecValueKindInteger,
                       D = kQKExecValueKindDouble, F = kQKExecValueKindFloat;
    EXPECT_EQ((Convert<uint32_t, double>(U, 4294967295u, D)), 4294967295.0);
    EXPECT_EQ((Convert<uint32_t, int32_t>(U, 4294967295u, I)), -1);
    EXPECT_EQ((Convert<int32_t, uint32_t>(I, -2, U)), 4294967294u);
    EXPECT_EQ((Convert<int32_t, double>(I, -2, D)), -2.0);
    EXPECT_EQ((Convert<double, uint32_t>(D, -1.5, U)), 4294967295u);
    EXPECT_EQ((Convert<double, uint32_t>(D, 4294967296.0 + 7.9, U)), 7u); // low 32 bits
    EXPECT_EQ((Convert<double, int32_t>(D, -2.9, I)), -2);
    EXPECT_EQ((Convert<float, double>(F, 0.5f, D)), 0.5);
    EXPECT_EQ((Convert<float, int32_t>(F, 7.75f, I)), 7);
    EXPECT_EQ((Convert<double, float>(D, 0.1, F)), 0.1f);
}

TEST_F(ExecValueTest, DoublesOutsideThe32BitRangeHaveDefinedResults) {
    constexpr uint32_t U = kQKExecValueKindUnsignedInteger, I = kQKExecValueKindInteger,
                       F = kQKExecValueKindFloat, D = kQKExecValueKindDouble;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        int32_t integer;
        uint32_t unsigned_value;
    } cases[] = {
        {nan, 0, 0},
        {inf, INT32_MAX, 0},
        {-inf, INT32_MIN, 0},
        {3e9, INT32_MAX, 3000000000u},
        {-3e9, INT32_MIN, uint32_t(-3000000000LL)},
        {1e19, INT32_MAX, 0},  // beyond 64 bits: the indefinite integer's low word
        {-1e19, INT32_MIN, 0},
        {2147483647.9, INT32_MAX, 2147483647u},
        {-2147483648.9, INT32_MIN, 2147483648u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ((Convert<double, int32_t>(D, c.in, I)), c.integer);
        EXPECT_EQ((Convert<double, uint32_t>(D, c.in, U)), c.unsigned_value);
    }
    EXPECT_EQ((Convert<double, float>(D, 1e300, F)), std::numeric_limits<float>::infinity());
    EXPECT_EQ((Convert<double, float>(D, -1e300, F)), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Convert<double, float>(D, nan, F)));
    EXPECT_EQ((Convert<double, float>(D, 3.4028234e38, F)), std::numeric_limits<float>::max());
}

TEST_F(ExecValueTest, NumericConversionRefusesOtherKinds) {
    QKExecutionContext context;
    bool b = true;
    double d = 0;
    EXPECT_FALSE(QKExecValueConvertNumeric(context, kQKExecValueKindBool, &b, kQKExecValueKindDouble, &d));
    EXPECT_EQ(context.status, kQKExecutionStatusError);
    EXPECT_EQ(ExecErrors(), "");
}

TEST_F(ExecValueTest, IntegerTextCoversTheWholeRange) {
    const int32_t values[] = {0, 7, -7, 10, -10, 2147483647, INT32_MIN};
    const char *texts[] = {"0", "7", "-7", "10", "-10", "2147483647", "-2147483648"};
    for (int i = 0; i < 7; i++) {
        Held<QKString> s;
        ASSERT_TRUE(QKExecFormatInteger(values[i], s.out()));
        EXPECT_EQ(Native(s.get()), texts[i]);
    }
}

} // namespace
