/*
 * Checks how text becomes numbers, points, rectangles and booleans, and how numbers become text
 * again. The scan functions work on a cursor, a pointer and a count that they advance, while the
 * span conversions mostly demand that the whole text be used up. Formatting pads with zeros to a
 * width first and trims the fraction afterwards, and that order explains many expected strings.
 * Most tests are tables whose rows fix one rule each. The last group covers small helpers for
 * binary numbers, colours, spans, tokens and lines.
 */
#include "util/number_conversion.h"

#include "util_test_support.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// Used here with literals and table text, which outlive the span made from them.
QKCharSpan Span(const char *s) {
    QKCharSpan span;
    span.assignCString(s);
    return span;
}

// Keeps what one scan reported together with the text its cursor had not consumed. The rest is
// recorded for failed scans too, since where the scan stopped is part of the behaviour under test.
struct ScanResult {
    bool done;
    int32_t value;
    std::string rest;
};

ScanResult Scan(const std::string &text, char delimiter, bool round, bool octal) {
    const char *p = text.data();
    uint32_t n = uint32_t(text.size());
    ScanResult r;
    // The scan changes p and n in place, so the rest can only be taken after this call.
    r.value = QKScanInteger(p, n, delimiter, r.done, round, octal);
    r.rest.assign(p, n);
    return r;
}

TEST(ScanInteger, Table) {
    // Decimal input is refused once a digit would pass 2147483640: for "2147483641" the scan stops
    // before the last digit and leaves "1". Hexadecimal has no such limit and keeps the low 32
    // bits, so 0x100000001 gives 1. With octal on, a leading zero selects base 8 but the digit 9
    // is still taken: "019" is 1 * 8 + 9 = 17.
    struct Case {
        const char *text;
        char delimiter;
        // Without round, a fraction may hold only zeros: "3.000" gives 3 while "3.5" stops at the
        // 5. With it, halves move away from zero, so -1.5 becomes -2.
        bool round, octal;
        bool done;
        int32_t value;
        // The delimiter and the spaces around it are consumed on success, so "10 , 20" leaves
        // "20", ready for the next scan.
        const char *rest;
    } cases[] = {
        {" -12 ", 0, false, false, true, -12, ""},
        {"+7", 0, false, false, true, 7, ""},
        {"-", 0, false, false, false, 0, ""},
        {"", 0, false, false, false, 0, ""},
        {"   ", 0, false, false, false, 0, ""},
        {"0x1F", 0, false, false, true, 31, ""},
        {"0X1f", 0, false, false, true, 31, ""},
        {"0x", 0, false, false, false, 0, "x"},
        {"010", 0, false, false, true, 10, ""},
        {"010", 0, false, true, true, 8, ""},
        {"019", 0, false, true, true, 17, ""},
        {"2147483640", 0, false, false, true, 2147483640, ""},
        {"2147483641", 0, false, false, false, 0, "1"},
        {"0xFFFFFFFF", 0, false, false, true, -1, ""},
        {"0x100000001", 0, false, false, true, 1, ""}, // wraps
        {"1.49", 0, true, false, true, 1, ""},
        {"1.5", 0, true, false, true, 2, ""},
        {"-1.5", 0, true, false, true, -2, ""},
        {"3.000", 0, false, false, true, 3, ""},
        {"3.5", 0, false, false, false, 0, "5"},
        {".", 0, true, false, false, 0, "."},
        {"5.", 0, false, false, true, 5, ""},
        {"10,20", ',', false, false, true, 10, "20"},
        {"10 , 20", ',', false, false, true, 10, "20"},
        {"10 20", ',', false, false, true, 10, "20"}, // a space stands in for the delimiter
        {"1.5,2", ',', true, false, true, 2, "2"},
        {"1.5x", ',', true, false, false, 0, "x"},
        {"12abc", 0, false, false, false, 0, "abc"},
        {"1e3", 0, false, false, false, 0, "e3"},
        {"ff", 0, false, false, false, 0, "ff"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        ScanResult r = Scan(c.text, c.delimiter, c.round, c.octal);
        EXPECT_EQ(r.done, c.done);
        // The value column is only a filler in rows that fail; what a refused scan returns is not
        // fixed here.
        if (c.done) {
            EXPECT_EQ(r.value, c.value);
        }
        EXPECT_EQ(r.rest, c.rest);
    }
}

TEST(ScanReal, CursorForm) {
    // Unlike the integer scan, a refused real leaves its text unread: "5+3" stays whole, where
    // "12abc" above stops after the digits. Leading spaces are still consumed, so a text of
    // nothing but spaces ends with an empty rest.
    struct Case {
        const char *text;
        char delimiter;
        bool done;
        double value;
        const char *rest;
    } cases[] = {
        {"12,3.5", ',', true, 12, "3.5"},
        {"3.5 , 7", ',', true, 3.5, " 7"}, // no spaces skipped after the delimiter
        {"  -2.25e1;", ';', true, -22.5, ""},
        {"0x", 0, false, 0, "0x"},
        {"5+3", 0, false, 0, "5+3"},
        {"abc", 0, false, 0, "abc"},
        {"   ", 0, false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const char *p = c.text;
        uint32_t n = uint32_t(strlen(p));
        bool done;
        // Passes p and n by reference, so the comparison of the rest below sees the advanced
        // cursor.
        double v = QKScanReal(p, n, c.delimiter, done, false);
        EXPECT_EQ(done, c.done);
        if (c.done) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
        EXPECT_EQ(std::string(p, n), c.rest);
    }
}

TEST(Conversion, WholeSpanReals) {
    // Spaces around the number are allowed, but anything else left over refuses the text,
    // including a second number as in "12 34". Hexadecimal reals work: 0x1.8p1 is 1.5 * 2 = 3,
    // while a bare "0x" is refused.
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"1e3", true, 1000},     {"  2.5  ", true, 2.5}, {"-0.125", true, -0.125}, {"42", true, 42},
        {"5+3", false, 0},       {" 12 x", false, 0},    {"0x", false, 0},         {"", false, 0},
        {"0x1.8p1", true, 3},    {"1.5.5", false, 0},    {"--1", false, 0},        {"12 34", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double v = -99;
        EXPECT_EQ(QKCharSpanToReal(Span(c.text), v, false), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
    double v;
    // The last argument turns on octal for a leading zero: 1 * 8 + 7 = 15.
    EXPECT_TRUE(QKCharSpanToReal(Span("017"), v, true));
    EXPECT_EQ(v, 15);
}

TEST(Conversion, LongSpansAreReadWhole) {
    // Text beyond the first 383 characters still counts: trailing junk is refused and a
    // long number is read in full.
    std::string spaced = "1.5" + std::string(400, ' ') + "x";
    // The 'x' sits at index 403, after "1.5" and 400 spaces, so a reader that kept only the first
    // 383 characters would see a valid number.
    double v;
    EXPECT_FALSE(QKCharSpanToReal(QKCharSpan{spaced.data(), uint32_t(spaced.size())}, v, false));
    // The digit 1 is in decimal place 501, so the text means 1e-501 * 1e501 = 1. Cut short, it
    // would read as zero because both the digit and the exponent lie past the cut.
    std::string digits = "0." + std::string(500, '0') + "1e501";
    ASSERT_TRUE(QKCharSpanToReal(QKCharSpan{digits.data(), uint32_t(digits.size())}, v, false));
    EXPECT_NEAR(v, 1.0, 1e-12);
}

TEST(Conversion, IntegersPointsRectangles) {
    int32_t i;
    uint32_t u;
    int16_t s;
    uint16_t us;
    // The same decimal ceiling as in the scan applies: 2147483640 passes and 2147483641 does not,
    // although it would fit the type. Hexadecimal reaches the full 32 bits.
    EXPECT_TRUE(QKCharSpanToInteger(Span("2147483640"), i));
    EXPECT_EQ(i, 2147483640);
    EXPECT_FALSE(QKCharSpanToInteger(Span("2147483641"), i));
    EXPECT_TRUE(QKCharSpanToUInt32(Span("0xFFFFFFFF"), u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_FALSE(QKCharSpanToInteger(Span("3.5"), i)) << "fractions must be zeros";
    EXPECT_TRUE(QKCharSpanToInteger(Span("3.00"), i));
    EXPECT_FALSE(QKCharSpanToInteger(Span("1 2"), i));
    // The 16-bit conversions round a fraction, whereas the 32-bit one above refuses it.
    EXPECT_TRUE(QKCharSpanToInt16(Span("-3.5"), s));
    EXPECT_EQ(s, -4);
    EXPECT_TRUE(QKCharSpanToUInt16(Span("7.4"), us));
    EXPECT_EQ(us, 7);

    int16_t x, y;
    // Both halves go up, 1.5 to 2 and 2.5 to 3; rounding to even would give 2 for the second.
    EXPECT_TRUE(QKCharSpanToPoint(Span("1.5,2.5"), x, y));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    EXPECT_FALSE(QKCharSpanToPoint(Span("1,2,3"), x, y));
    EXPECT_FALSE(QKCharSpanToPoint(Span("1"), x, y));

    int32_t a, b, c, d;
    // Commas, spaces or a mix may separate the four numbers. The sum of 100 shows that the four
    // were read, though not their order.
    for (const char *ok : {"10,20,30,40", "10 20 30 40", " 10, 20 ,30,40 "}) {
        EXPECT_TRUE(QKCharSpanToRectangle(Span(ok), a, b, c, d)) << ok;
        EXPECT_EQ(a + b + c + d, 100) << ok;
    }
    EXPECT_FALSE(QKCharSpanToRectangle(Span("10,20,30"), a, b, c, d));
    EXPECT_FALSE(QKCharSpanToRectangle(Span("10,20,30,40,50"), a, b, c, d));
    int16_t a16, b16, c16, d16;
    // A value too big for 16 bits is cut to its low bits and not refused: 70000 - 65536 = 4464.
    EXPECT_TRUE(QKCharSpanToRectangle16(Span("1,2,70000,4"), a16, b16, c16, d16));
    EXPECT_EQ(c16, int16_t(70000 & 0xFFFF));

    // This conversion needs a delimiter after the second number, so "3,4" alone fails while
    // "3,4,rest" gives the pair and ignores what follows.
    EXPECT_TRUE(QKCharSpanToLeadingPair(Span("3,4,rest"), a, b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_FALSE(QKCharSpanToLeadingPair(Span("3,4"), a, b));
}

TEST(Conversion, Booleans) {
    // Only the words true and false count, in either case, and unlike the number conversions no
    // surrounding space is skipped.
    struct Case {
        const char *text;
        bool ok, value;
    } cases[] = {{"true", true, true},  {"TRUE", true, true},   {"False", true, false},
                 {" true", false, false}, {"truex", false, false}, {"", false, false}, {"yes", false, false}};
    for (const Case &c : cases) {
        // Starts as the opposite of the expected value, so a conversion that reports success
        // without writing its result fails the check.
        bool v = !c.value;
        EXPECT_EQ(QKCharSpanToBoolean(Span(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Conversion, StringForms) {
    QKTestRef<QKString> rect(QKTestMakeString("1,2,3,4"));
    int16_t l, t, r, b;
    ASSERT_TRUE(QKStringToRectangle(rect, l, t, r, b));
    EXPECT_EQ(l + t + r + b, 10);
    // A UTF-16 string is read through its native form.
    QKTestRef<QKString> wide(QKTestMakeUnicodeString(u"12\u20AC"));
    int32_t i;
    // The euro sign is left over after 12, so the whole-string conversion refuses the text instead
    // of returning 12.
    EXPECT_FALSE(QKStringToInteger(wide, i));
    QKTestRef<QKString> wideNumber(QKTestMakeUnicodeString(u" 0x10 "));
    ASSERT_TRUE(QKStringToInteger(wideNumber, i));
    EXPECT_EQ(i, 16);
    // The scanning form takes the leading number and ignores the rest, where the converting form
    // would refuse "17 and more".
    QKTestRef<QKString> lead(QKTestMakeString("17 and more"));
    ASSERT_TRUE(QKStringScanInteger(lead, i));
    EXPECT_EQ(i, 17);
    QKTestRef<QKString> pair(QKTestMakeString("5,6"));
    int32_t a, c;
    ASSERT_TRUE(QKStringToIntegerPair(pair, a, c));
    // Weighting the first number by ten checks the order as well as the values: a swapped pair
    // would give 65.
    EXPECT_EQ(a * 10 + c, 56);
    QKTestRef<QKString> scan(QKTestMakeString("7,8 and text"));
    uint16_t ua, ub;
    // Text after the second number is allowed here, as in the integer scan above.
    ASSERT_TRUE(QKStringScanPoint(scan, ua, ub));
    EXPECT_EQ(ua * 10 + ub, 78);
    QKTestRef<QKString> real(QKTestMakeString("1e3"));
    double d;
    ASSERT_TRUE(QKStringToReal(real, d, false));
    EXPECT_EQ(d, 1000);
    QKTestRef<QKString> yes(QKTestMakeString("TRUE"));
    bool flag = false;
    ASSERT_TRUE(QKStringToBoolean(yes, flag));
    EXPECT_TRUE(flag);
}

// Turns one number into a std::string so that tables can compare plain text. The characters are
// copied before the library string is released. EXPECT_TRUE is used because the ASSERT macros need
// a function that returns void.
std::string Format(double x, uint16_t width, uint16_t maxFraction, uint16_t minFraction) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKRealFormat(x, width, maxFraction, minFraction, s));
    std::string text = QKTestNative(s);
    QKValueRelease(s);
    return text;
}

TEST(Format, NumberFormatRules) {
    // The width applies before trimming, so a result can be shorter than its field: 2.5 with width
    // 5 and two places is first "02.50" and then "02.5". A number that rounds to zero loses its
    // minus sign, as -0.4 with no places does, while -0.6 rounds to "-1".
    struct Case {
        double x;
        uint16_t width, maxFraction, minFraction;
        const char *text;
    } cases[] = {
        {-1e-16, 4, 2, 2, "0.00"},  {-0.001, 4, 2, 2, "0.00"},  {3.14159, 8, 6, 0, "3.14159"},
        {2.5, 8, 6, 0, "2.5"},      {2, 8, 6, 0, "2"},          {-2, 8, 6, 0, "-2"},
        {2.5, 5, 2, 0, "02.5"},    {1234.5678, 0, 2, 2, "1234.57"}, {-0.0, 0, 0, 0, "0"},
        {-0.4, 0, 0, 0, "0"},       {-0.6, 0, 0, 0, "-1"},       {0.1, 8, 6, 3, "0.100"},
        {10, 0, 3, 1, "10.0"},      {-2.220446049250313e-15, 0, 20, 0, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(c.x, c.width, c.maxFraction, c.minFraction), c.text)
            << c.x << " " << c.width << "." << c.maxFraction << "/" << c.minFraction;
}

// Whole numbers: the zero padding counts the full fraction before it is trimmed, a minus
// sign stays inside the field, minus zero loses its sign, and magnitudes beyond 32 and 53
// bits print every digit.
TEST(Format, WholeNumbers) {
    // For 100 with width 10 and 3 to 1 places the padded text is "000100.000", which is trimmed to
    // "000100.0". The literal 9007199254740993 is 2^53 + 1, which a double cannot hold, so the
    // value passed in is already the even neighbour that gets printed.
    struct Case {
        double x;
        uint16_t width, maxFraction, minFraction;
        const char *text;
    } cases[] = {
        {0, 8, 6, 0, "0"},
        {-0.0, 8, 6, 0, "0"},
        {-0.0, 4, 2, 2, "0.00"},
        {1, 0, 0, 0, "1"},
        {42, 5, 0, 0, "00042"},
        {-42, 5, 0, 0, "-0042"},
        {-42, 8, 6, 0, "-42"},
        {7, 8, 6, 2, "7.00"},
        {100, 10, 3, 1, "000100.0"},
        {-5, 6, 2, 0, "-05"},
        {123456789, 8, 6, 0, "123456789"},
        {2147483647, 8, 6, 0, "2147483647"},
        {2147483648.0, 8, 6, 0, "2147483648"},
        {-2147483649.0, 8, 6, 0, "-2147483649"},
        {4294967296.0, 0, 0, 0, "4294967296"},
        {1e15, 8, 6, 0, "1000000000000000"},
        {9007199254740993.0, 0, 0, 0, "9007199254740992"},
        {1e20, 0, 0, 0, "100000000000000000000"},
        {-1e22, 0, 1, 1, "-10000000000000000000000.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(c.x, c.width, c.maxFraction, c.minFraction), c.text)
            << c.x << " " << c.width << "." << c.maxFraction << "/" << c.minFraction;
}

// Whole numbers under many formats against the C library's fixed-point text, trimmed by
// the same rules written out here.
TEST(Format, WholeNumbersMatchFixedPointText) {
    // The values sit around changes in digit count and around the 32-bit limits, where a separate
    // path for whole numbers could differ from the general one.
    const double values[] = {0, -0.0, 1, -1, 9, 10, -10, 99, 100, 65535, 65536, 999999, 1000000, -123456, 2147483647,
                             -2147483648.0, 4294967295.0, 12345678901234.0, -99999999999999.0, 1e17, 3e25};
    for (double x : values) {
        for (uint16_t width : {0, 1, 3, 8, 12, 30}) {
            for (uint16_t maxFraction : {0, 1, 2, 6, 9}) {
                for (uint16_t minFraction : {0, 1, 2, 6}) {
                    // A minimum above the maximum would ask to keep digits that were never
                    // printed.
                    if (minFraction > maxFraction)
                        continue;
                    // The longest text comes from 3e25 with nine places: 26 digits, the point and
                    // 9 zeros make 36 characters.
                    char text[128];
                    snprintf(text, sizeof text, "%0*.*f", int(width), int(maxFraction), x);
                    std::string expected = text;
                    size_t point = expected.find('.');
                    if (point != std::string::npos) {
                        size_t keep = expected.size();
                        // Drops trailing zeros but keeps minFraction places. For "10.00" with a
                        // minimum of 1, point is 2 and keep stops at 4, giving "10.0".
                        while (keep > point + 1 + minFraction && expected[keep - 1] == '0')
                            keep--;
                        // With no fraction digit left the point goes too, so "10.00" with a
                        // minimum of 0 becomes "10" and not "10.".
                        if (keep == point + 1)
                            keep = point;
                        expected.resize(keep);
                    }
                    // A text of only signs, zeros and points is a zero, so its minus is removed.
                    // The field is not padded again: "-00" becomes "00".
                    if (expected.find_first_not_of("-0.") == std::string::npos && expected[0] == '-')
                        expected.erase(0, 1);
                    EXPECT_EQ(Format(x, width, maxFraction, minFraction), expected)
                        << x << " " << width << "." << maxFraction << "/" << minFraction;
                }
            }
        }
    }
}

TEST(Format, BufferGrowsToTheText) {
    // Far past 384 bytes: a huge magnitude with many digits, and a wide field.
    std::string big = Format(1e300, 0, 400, 400);
    // 1e300 has 301 digits before the point, then come the point itself and 400 places.
    EXPECT_EQ(big.size(), 301u + 1 + 400);
    EXPECT_EQ(big.substr(0, 4), "1000");
    std::string wide = Format(7, 5000, 0, 0);
    EXPECT_EQ(wide.size(), 5000u);
    EXPECT_EQ(wide.back(), '7');
    // The first character that is not a zero is the last one, so the padding fills the other 4999
    // places.
    EXPECT_EQ(wide.find_first_not_of('0'), 4999u);

    // One buffer serves both calls, which shows that it is first allocated at the minimum size and
    // then grown when 1000 characters plus the terminator no longer fit.
    QKFormatBuffer buffer;
    EXPECT_EQ(QKRealFormatIntoBuffer(buffer, 1.5, 0, 2, 0), 3u);
    EXPECT_EQ(buffer.capacity, kQKFormatBufferMinimum);
    EXPECT_STREQ(buffer.chars, "1.5");
    EXPECT_EQ(QKRealFormatIntoBuffer(buffer, 2, 1000, 0, 0), 1000u);
    EXPECT_GE(buffer.capacity, 1001u);
    // The caller owns the characters and frees them once, after the last use of the buffer.
    QKMemoryDeallocate(buffer.chars);
}

TEST(Format, TrimFractionZeros) {
    // A precision of 0 means the text has no printed fraction to trim, so "100" keeps its zeros
    // and even "100.0" is left as it is. Text without a point, such as "inf", also passes through
    // unchanged.
    struct Case {
        const char *text;
        uint16_t precision, minFraction;
        const char *trimmed;
    } cases[] = {{"2.500000", 6, 0, "2.5"}, {"2.000000", 6, 0, "2"}, {"2.000000", 6, 2, "2.00"},
                 {"100", 0, 0, "100"},      {"100.0", 0, 0, "100.0"}, {"inf", 6, 0, "inf"}};
    for (const Case &c : cases) {
        char buffer[32];
        // Trimming shortens the text in place, so it needs a writable copy and not the literal.
        strcpy(buffer, c.text);
        uint32_t length = QKTrimFractionZeros(buffer, c.precision, c.minFraction);
        EXPECT_STREQ(buffer, c.trimmed) << c.text;
        EXPECT_EQ(length, strlen(c.trimmed));
    }
}

TEST(NumberFormat, ParseAndMake) {
    // The width counts the characters of the format including the point, except that a point with
    // nothing after it is dropped: "0." has width 1. Digits stop counting as fraction at a foreign
    // character, so "0.0#x#" has two places but still width 6, and making a format from those
    // numbers pads the front to "000.0#".
    struct Case {
        const char *format;
        uint16_t width, maxFraction, minFraction;
        const char *made;
    } cases[] = {
        {"0.######", 8, 6, 0, "0.######"}, {"0.00", 4, 2, 2, "0.00"}, {"00.##", 5, 2, 0, "00.##"},
        {"0.", 1, 0, 0, "0"},              {"000", 3, 0, 0, "000"},    {"0.0#x#", 6, 2, 1, "000.0#"},
        {".##", 3, 2, 0, ".##"},           {"", 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        QKTestRef<QKString> format(QKTestMakeString(c.format));
        // Starting at 99 shows that the outputs are written even for the empty format, where they
        // must become 0.
        uint16_t w = 99, mx = 99, mn = 99;
        ASSERT_TRUE(QKNumberFormatParse(format, w, mx, mn));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(mx, c.maxFraction);
        EXPECT_EQ(mn, c.minFraction);
        QKTestRef<QKString> made;
        ASSERT_TRUE(QKNumberFormatMake(w, mx, mn, made.out()));
        EXPECT_EQ(QKTestNative(made), c.made);
    }
}

TEST(Helpers, Numbers) {
    // 44100 as an 80-bit extended: exponent 16398, mantissa 0xAC44 << 48.
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // The bias is 16383, so exponent 16398 means 2^15, which is the weight of the top bit of
    // 0xAC44; the mantissa therefore reads directly as 44100.
    EXPECT_EQ(QKExtendedToDouble(rate), 44100.0);
    // The first bit is the sign, the exponent 0x4000 is one above the bias and the mantissa is
    // exactly 1, giving -1 * 2.
    const uint8_t negative[10] = {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(QKExtendedToDouble(negative), -2.0);
    const uint8_t zero[10] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Minus zero compares equal to zero, so the sign needs its own check.
    EXPECT_TRUE(QKExtendedToDouble(zero) == 0 && std::signbit(QKExtendedToDouble(zero)));
    const uint8_t infinity[10] = {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isinf(QKExtendedToDouble(infinity)));

    EXPECT_EQ(QKColorChannelToFraction(65535), 1.0);
    // 0.5 * 65535 is 32767.5, and the result is cut off, not rounded up.
    EXPECT_EQ(QKColorFractionToChannel(0.5), 32767);
    EXPECT_EQ(QKColorFractionToChannel(1.0), 65535);

    // Wrapping counts from 1 and not from 0: a multiple of the limit gives the limit itself, so 3
    // in 3 stays 3. The sign follows the first argument, and a negative limit acts like its
    // magnitude.
    EXPECT_EQ(QKMathWrap(5, 3), 2);
    EXPECT_EQ(QKMathWrap(3, 3), 3);
    EXPECT_EQ(QKMathWrap(-5, 3), -2);
    EXPECT_EQ(QKMathWrap(4, -3), 1);

    EXPECT_EQ(QKSwapUInt32(0x11223344), 0x44332211u);

    // Whole seconds since 1970, as the system clock counts them (within a second: the C
    // run time may read a coarser clock).
    auto clock_seconds = [] {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        return double(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    };
    // Reading the clock on both sides of the call bounds the result however long the test is held
    // up in between.
    double before = clock_seconds();
    double now = QKTimeNow();
    double after = clock_seconds();
    EXPECT_EQ(now, std::floor(now));
    EXPECT_GE(now, before - 1);
    EXPECT_LE(now, after + 1);
}

TEST(Helpers, Spans) {
    uint32_t at = 99;
    EXPECT_TRUE(QKCharSpanFind(Span("lo"), Span("Hello"), at, true));
    EXPECT_EQ(at, 3u);
    EXPECT_FALSE(QKCharSpanFind(Span("LO"), Span("Hello"), at, true));
    EXPECT_TRUE(QKCharSpanFind(Span("LO"), Span("Hello"), at, false));
    EXPECT_EQ(at, 3u);
    EXPECT_TRUE(QKCharSpanFind(Span("\xC4"), Span("a\xE4"), at, false)) << "Windows-1252 letters fold too";
    // An empty needle is never found, unlike in the standard string search, which finds it at
    // position 0.
    EXPECT_FALSE(QKCharSpanFind(Span(""), Span("abc"), at, true));
    EXPECT_FALSE(QKCharSpanFind(Span("abcd"), Span("abc"), at, true));

    QKCharSpan head, rest;
    // The split is at the first separator, so a later one stays in the rest. Without a separator
    // the whole text is the head and the rest is empty.
    QKCharSpanSplitAt(Span("key=value=x"), '=', head, rest);
    EXPECT_EQ(std::string(head.chars, head.length), "key");
    EXPECT_EQ(std::string(rest.chars, rest.length), "value=x");
    QKCharSpanSplitAt(Span("none"), '=', head, rest);
    EXPECT_EQ(head.length, 4u);
    EXPECT_EQ(rest.length, 0u);

    char lowered[8];
    QKCharSpanLowercase(lowered, Span("AbC\xC9"));
    // Compares exactly four characters, so the check does not depend on a terminator being
    // written.
    EXPECT_EQ(std::string(lowered, 4), "abc\xE9");
    EXPECT_EQ(QKCharToLower('Q'), 'q');
    EXPECT_EQ(QKCharToLower('1'), '1');

    const char *p = " \t\r\n x";
    uint32_t n = 6;
    QKCharCursorSkipSpace(p, n);
    EXPECT_EQ(n, 1u);
    const char *nbsp = "\xA0";
    n = 1;
    QKCharCursorSkipSpace(nbsp, n);
    EXPECT_EQ(n, 1u) << "the no-break space is no space";
}

TEST(Helpers, NextTokenKeepsEmptyPieces) {
    // The pieces are used as C strings, so the text must be a writable array in which separators
    // can become terminators. Later calls pass null to continue where the last one stopped.
    // Neighbouring separators give an empty piece, where strtok would skip them.
    char text[] = "a,,b;c";
    std::vector<std::string> pieces;
    for (char *t = QKCStringNextToken(text, ",;"); t != nullptr; t = QKCStringNextToken(nullptr, ",;"))
        pieces.push_back(t);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "", "b", "c"}));
    // Cleared first so that the value checked below can only come from the next call.
    errno = 0;
    EXPECT_EQ(QKCStringNextToken(nullptr, ","), nullptr);
    EXPECT_EQ(errno, 22) << "no continuation left";
}

TEST(Helpers, AppendItemAndLine) {
    // The string starts out null and grows through the reference with each call. The flag true
    // marks the first item, which gets no comma; the null item adds just a comma, and the line
    // call puts a line break before "c" instead.
    char *s = nullptr;
    ASSERT_TRUE(QKCStringAppendItem(s, "a", true));
    ASSERT_TRUE(QKCStringAppendItem(s, "b", false));
    ASSERT_TRUE(QKCStringAppendItem(s, nullptr, false));
    ASSERT_TRUE(QKCStringAppendLine(s, "c", false));
    EXPECT_STREQ(s, "a,b,\nc");
    QKMemoryDeallocate(s);
}

TEST(Helpers, SplitLines) {
    // A line break ends a line and does not start a new one, so "a\nbc\n" has two lines, a lone
    // break has one empty line and empty text has none.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nbc\n", {"a", "bc"}}, {"a\n\nb", {"a", "", "b"}}, {"\n", {""}}, {"x", {"x"}}, {"", {}},
    };
    for (const Case &c : cases) {
        QKLineSpan *lines = nullptr;
        uint16_t count = 99;
        ASSERT_TRUE(QKCharSpanSplitLines(QKCharSpan{c.text.data(), uint32_t(c.text.size())}, lines, count, false));
        std::vector<std::string> got;
        for (uint16_t i = 0; i < count; i++)
            got.emplace_back(lines[i].start, lines[i].length);
        EXPECT_EQ(got, c.lines) << c.text;
        QKMemoryDeallocate(lines);
    }
    // UTF-16, given as bytes with an odd extra byte that is dropped.
    std::u16string wide = u"ab\ncd";
    std::string bytes(reinterpret_cast<const char *>(wide.data()), wide.size() * 2);
    // Five units make 10 bytes, and this one makes the count odd.
    bytes += 'Z';
    QKLineSpan *lines = nullptr;
    uint16_t count = 0;
    ASSERT_TRUE(QKCharSpanSplitLines(QKCharSpan{bytes.data(), uint32_t(bytes.size())}, lines, count, true));
    ASSERT_EQ(count, 2);
    // Lengths are counted in UTF-16 units, not bytes. The start points into the caller's own
    // bytes: "cd" begins after three units, hence at byte 6.
    EXPECT_EQ(lines[1].length, 2);
    EXPECT_EQ(lines[1].start, bytes.data() + 6);
    QKMemoryDeallocate(lines);
}

} // namespace
