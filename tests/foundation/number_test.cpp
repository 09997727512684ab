// Numbers: creation, reading back, comparison, hashing, description and the scanner.
#include "test_support.h"

#include "foundation/foundation.h"

#include <cmath>
#include <string>

namespace {

// Copying the text into a std::string first lets the result outlive d, whose reference is released
// before returning.
std::string Describe(QKNumberRef n) {
    QKStringRef d = nullptr;
    EXPECT_TRUE(QKNumberCopyDescription(n, d));
    std::string r = QKStringGetCString(d);
    QKValueRelease(d);
    return r;
}

// The caller owns the reference and must release it. EXPECT_TRUE records a failed creation but
// does not stop, so n would then come back null.
QKNumberRef Real(double v) {
    QKNumberRef n = nullptr;
    EXPECT_TRUE(QKNumberCreateWithReal(v, n));
    return n;
}

// Hands over a reference in the same way as Real, but makes the integer form, so tests can set the
// two forms side by side.
QKNumberRef Integer(int32_t v) {
    QKNumberRef n = nullptr;
    EXPECT_TRUE(QKNumberCreateWithInteger(v, n));
    return n;
}

// Signed reads round first and then keep the low 32 bits: 4294967295.4 rounds to 4294967295, whose
// bits are -1 as an int32_t, and 2147483648.0 becomes INT32_MIN. Unsigned reads keep such values
// whole but turn negative ones into 0, as -2.5 shows. NaN reads as 0 both ways.
TEST(Numbers, RealsReadAsIntegersRoundHalfAwayFromZero) {
    struct Case {
        double real;
        int32_t integer;
        uint32_t unsigned_integer;
    } cases[] = {
        {2.5, 3, 3},
        {-2.5, -3, 0},
        {0.49, 0, 0},
        {-0.49, 0, 0},
        {4294967295.0, -1, 4294967295u},
        {4294967295.4, -1, 4294967295u},
        {2147483648.0, INT32_MIN, 2147483648u},
        {NAN, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.real);
        QKNumberRef n = Real(c.real);
        EXPECT_TRUE(QKNumberIsReal(n));
        EXPECT_EQ(c.integer, QKNumberFetchAsInteger(n));
        EXPECT_EQ(c.unsigned_integer, QKNumberFetchAsUnsignedInteger(n));
        QKValueRelease(n);
    }
}

TEST(Numbers, IntegersReadBack) {
    QKNumberRef n = Integer(-1);
    EXPECT_TRUE(QKNumberIsInteger(n));
    EXPECT_EQ(-1, QKNumberFetchAsInteger(n));
    // A negative integer reads as 0 when unsigned, not as its bit pattern 4294967295. This agrees
    // with the negative reals above.
    EXPECT_EQ(0u, QKNumberFetchAsUnsignedInteger(n));
    EXPECT_EQ(-1.0, QKNumberFetchAsReal(n));
    QKValueRelease(n);
}

// 0x7FFFFFFF is the last value that fits an int32_t, so one more switches to the real form. A
// double holds every 32-bit value exactly, so nothing is lost on reading back.
TEST(Numbers, UnsignedValuesAboveTheSignedRangeBecomeReals) {
    QKNumberRef small = nullptr, big = nullptr;
    ASSERT_TRUE(QKNumberCreateWithUnsignedInteger(0x7FFFFFFF, small));
    ASSERT_TRUE(QKNumberCreateWithUnsignedInteger(0x80000000u, big));
    EXPECT_TRUE(QKNumberIsInteger(small));
    EXPECT_TRUE(QKNumberIsReal(big));
    EXPECT_EQ(2147483648.0, QKNumberFetchAsReal(big));
    EXPECT_EQ(0x80000000u, QKNumberFetchAsUnsignedInteger(big));
    QKValueRelease(small);
    QKValueRelease(big);
}

TEST(Numbers, IntegerOneAndRealOneAreEqualAndHashAlike) {
    QKNumberRef i = Integer(1), r = Real(1.0), h = Real(1.5);
    EXPECT_TRUE(QKNumberIsEqualTo(i, r));
    // Equal numbers need equal hashes whichever form holds them, so a real with an integral value
    // must hash as that integer does.
    EXPECT_EQ(QKNumberHash(i), QKNumberHash(r));
    EXPECT_EQ(QKHashInteger(1), QKNumberHash(i));
    EXPECT_FALSE(QKNumberIsEqualTo(i, h));
    // The gap of 0.5 must not be truncated to 0, or 1 and 1.5 would compare as equal.
    EXPECT_EQ(-1, QKNumberCompareTo(i, h));
    EXPECT_EQ(1, QKNumberCompareTo(h, i));
    EXPECT_EQ("1", Describe(i));
    // Equality does not extend to the text: the real form prints six decimals, so two equal
    // numbers can have different descriptions.
    EXPECT_EQ("1.000000", Describe(r));
    EXPECT_EQ("1.500000", Describe(h));
    QKValueRelease(i);
    QKValueRelease(r);
    QKValueRelease(h);
}

// INT32_MIN - 1 is -2147483649, which wraps to 2147483647. The result is positive although min is
// the smaller number, so its sign cannot be used to sort integers this far apart.
TEST(Numbers, ComparisonOfIntegersWrapsAndNaNIsEqualToAll) {
    QKNumberRef min = Integer(INT32_MIN), one = Integer(1), nan = Real(NAN);
    // The 32-bit difference wraps: it is only used for equality.
    EXPECT_EQ(INT32_MAX, QKNumberCompareTo(min, one));
    // NaN is neither below nor above 1, and that comes out as 0, unlike == on doubles, which is
    // false for NaN.
    EXPECT_EQ(0, QKNumberCompareTo(nan, one));
    QKValueRelease(min);
    QKValueRelease(one);
    QKValueRelease(nan);
}

TEST(Numbers, DescriptionOfHugeRealsKeepsEveryDigit) {
    QKNumberRef n = Real(1e300);
    std::string d = Describe(n);
    // 1e300 has 301 digits before the point, and the point with six decimals adds 7, which makes
    // 308. Only the first ten digits are checked, because the nearest double is not exactly a
    // power of ten.
    EXPECT_EQ(308u, d.size());
    EXPECT_EQ("1000000000", d.substr(0, 10));
    EXPECT_EQ(".000000", d.substr(d.size() - 7));
    QKValueRelease(n);
}

// The value is a double for both forms, since integers are read back through QKNumberFetchAsReal
// too. The fields real and value are looked at only when a number came out.
struct ParseCase {
    const char *text;
    bool ok;
    bool real;
    double value;
};

// The whole text has to be used up: leading blanks are skipped, but the trailing one in "12 "
// makes the parse fail. Decimal text that does not fit an int32_t becomes a real, as 3000000000
// does beside 2147483647. "-5" comes out as the real 4294967291, which is 2^32 - 5.
TEST(Numbers, ParseOfWholeStrings) {
    const ParseCase cases[] = {
        {"0x1F", true, false, 31},
        {"0X1f", true, false, 31},
        {"0x", false, false, 0},
        {"0xG", false, false, 0},
        {"12", true, false, 12},
        {" 12", true, false, 12},
        {"12 ", false, false, 0},
        {"1.5", true, true, 1.5},
        {"4294967296", true, true, 4294967296.0},
        {"3000000000", true, true, 3000000000.0},
        {"2147483647", true, false, 2147483647.0},
        {"-5", true, true, 4294967291.0},
        {"+7", true, false, 7},
        {"1e3", true, true, 1000.0},
        {"1e999", false, false, 0},
        {"", true, false, 0}, // nothing scanned ends exactly at the end of an empty range
        {"abc", false, false, 0},
        {"- 5", false, false, 0},
        {"0x10000000000", false, false, 0}, // too big for 32 bits, and base 16 has no real form
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        QKStringRef s = nullptr;
        ASSERT_TRUE(QKStringCreateWithCString(c.text, s));
        // Starting from null lets the check below tell whether the parse delivered a number that
        // has to be released.
        QKNumberRef n = nullptr;
        EXPECT_EQ(c.ok, QKNumberParse(s, n));
        if (n != nullptr) {
            EXPECT_EQ(c.real, QKNumberIsReal(n));
            EXPECT_EQ(c.value, QKNumberFetchAsReal(n));
            QKValueRelease(n);
        }
        // A failed parse is an ordinary answer here, given by the return value alone, with no
        // error left pending.
        EXPECT_FALSE(QKErrorIsPending());
        QKValueRelease(s);
    }
}

TEST(Numbers, MinusFiveReadsBackAsMinusFive) {
    QKStringRef s = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("-5", s));
    QKNumberRef n = nullptr;
    ASSERT_TRUE(QKNumberParse(s, n));
    // The parse yields the real 4294967291, and the signed read keeps its low 32 bits: 4294967291
    // - 4294967296 = -5. The sign survives only for callers that read an integer.
    EXPECT_EQ(-5, QKNumberFetchAsInteger(n));
    QKValueRelease(n);
    QKValueRelease(s);
}

// A prefix scan accepts text after the number and reports where it stopped. Skipped blanks count
// as consumed: "  7;" gives two blanks and one digit, so 3.
TEST(Numbers, PrefixScanReportsWhatItConsumed) {
    struct Case {
        const char *text;
        uint32_t count;
        bool ok;
        uint32_t consumed;
        double value;
    } cases[] = {
        {"12abc", 5, true, 2, 12},
        {"  7;", 4, true, 3, 7},
        {"2.5e1x", 6, true, 1, 2}, // the integer scan comes first and accepts "2"
        {"x12", 3, false, 0, 0},
        {"123456", 3, true, 3, 123}, // the range ends the scan, not the text beyond it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t consumed = 0;
        QKNumberRef n = nullptr;
        EXPECT_EQ(c.ok, QKNumberParseNativeChars(c.text, c.count, false, consumed, n));
        // The consumed count and the number are checked only after a success.
        if (c.ok) {
            EXPECT_EQ(c.consumed, consumed);
            EXPECT_EQ(c.value, QKNumberFetchAsReal(n));
            QKValueRelease(n);
        }
    }
}

TEST(Numbers, ParseOfUnicodeTextAndSubstrings) {
    // The third unit is no digit, so the count passed decides the outcome: two units parse as 42,
    // three fail.
    const char16_t units[] = {u'4', u'2', 0x4E2D};
    QKNumberRef n = nullptr;
    EXPECT_TRUE(QKNumberParseChars(units, 2, n));
    EXPECT_EQ(42, QKNumberFetchAsInteger(n));
    QKValueRelease(n);
    n = nullptr;
    EXPECT_FALSE(QKNumberParseChars(units, 3, n)); // U+4E2D reads as "?"

    QKStringRef s = nullptr;
    ASSERT_TRUE(QKStringCreateWithChars(units, 3, s));
    // The range stops before the character that made the full text fail, so only "42" is scanned.
    ASSERT_TRUE(QKNumberParseSubstring(s, 0, 2, n));
    EXPECT_EQ(42, QKNumberFetchAsInteger(n));
    QKValueRelease(n);
    QKValueRelease(s);

    ASSERT_TRUE(QKStringCreateWithCString("x315y", s));
    ASSERT_TRUE(QKNumberParseSubstring(s, 1, 3, n));
    EXPECT_EQ(315, QKNumberFetchAsInteger(n));
    QKValueRelease(n);
    // Start 9 lies past the five characters of "x315y". The empty range gives the integer 0, just
    // as the empty string does in the table above.
    ASSERT_TRUE(QKNumberParseSubstring(s, 9, 3, n)); // clamped to an empty range: 0
    EXPECT_TRUE(QKNumberIsInteger(n));
    EXPECT_EQ(0, QKNumberFetchAsInteger(n));
    QKValueRelease(n);
    QKValueRelease(s);
}

} // namespace
