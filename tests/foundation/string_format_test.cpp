// The library's formatter: C conversions with their real argument types, "%@" and "%*@",
// and the descriptions of values.
#include "string_test_support.h"

#include <cstdarg>
#include <string>

namespace {
// Runs the variadic arguments through QKStringFormatV and returns the result as UTF-8, so the
// tests can compare it with plain literals. The library string is released here. A failed format
// records a test failure and returns "<failed>" without ending the test.
std::string Format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    QKStringRef s = nullptr;
    bool ok = QKStringFormatV(s, format, args);
    // The list is closed before the result is checked, so the early return below also leaves it
    // ended.
    va_end(args);
    EXPECT_TRUE(ok);
    if (!ok)
        return "<failed>";
    std::string out = Utf8(s);
    QKValueRelease(s);
    return out;
}
} // namespace

TEST(StringFormat, LibraryDirectives) {
    QKNumberRef five = nullptr, half = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(5, five));
    ASSERT_TRUE(QKNumberCreateWithReal(2.5, half));
    QKStringRef abcd = Native("abcd");
    QKNameRef name = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("nm", 2, name));
    QKStringRange range{1, 2};
    // This range runs past the four units of "abcd": start 3 with count 100 is cut to the one unit
    // left, "d".
    QKStringRange past{3, 100};
    EXPECT_EQ(Format("%d", 3), "3");
    EXPECT_EQ(Format("%@", five), "5");
    EXPECT_EQ(Format("%@", half), "2.500000");
    EXPECT_EQ(Format("[%@]", name), "[nm]");
    // "%*@" takes two arguments, the address of a range and then the string. Start 1 and count 2
    // of "abcd" give "bc".
    EXPECT_EQ(Format("%*@", &range, abcd), "bc");
    EXPECT_EQ(Format("%*@|", &past, abcd), "d|");
    EXPECT_EQ(Format("100%%"), "100%");
    // "%@" inserts a string without quotes; the quotes here come from the format itself.
    EXPECT_EQ(Format("\"%@\"", abcd), "\"abcd\"");
    // Only strings, names and numbers are values of "%@".
    QKStringRef out = nullptr;
    EXPECT_FALSE(QKStringFormat(out, "%@", kQKTrue));
    QKValueRelease(five);
    QKValueRelease(half);
    QKValueRelease(abcd);
    QKValueRelease(name);
}

// Every C conversion takes its argument with its real type, so what follows it still
// reads the right argument.
TEST(StringFormat, ConversionsConsumeTheirRealArgumentTypes) {
    QKStringRef tail = Native("T");
    int marker = 0;
    // The star takes the int 2 as the precision before the double is read, hence "3.14".
    EXPECT_EQ(Format("%.*f %@", 2, 3.14159, tail), "3.14 T");
    EXPECT_EQ(Format("%e|%@", 1.5, tail), "1.500000e+00|T");
    EXPECT_EQ(Format("%g|%@", 0.25, tail), "0.25|T");
    // Only the start is compared, because C libraries differ in the digits they print after it.
    EXPECT_EQ(Format("%a|%@", 1.0, tail).substr(0, 3), "0x1");
    EXPECT_EQ(Format("%ld|%@", 123456L, tail), "123456|T");
    EXPECT_EQ(Format("%lld|%@", -9000000000LL, tail), "-9000000000|T");
    // 1 << 40 does not fit in 32 bits, so reading the argument as an int would lose the value.
    EXPECT_EQ(Format("%I64d|%@", static_cast<long long>(1) << 40, tail), "1099511627776|T");
    EXPECT_EQ(Format("%llu|%d", 18446744073709551615ULL, 7), "18446744073709551615|7");
    EXPECT_EQ(Format("%zu|%@", static_cast<size_t>(42), tail), "42|T");
    EXPECT_EQ(Format("%hhd|%hd", 0x1FF, 0x18000), "-1|-32768");
    // The width of 8 counts the sign and the point, and the zeros go after the sign.
    EXPECT_EQ(Format("%08.3f|%@", -1.5, tail), "-001.500|T");
    EXPECT_EQ(Format("%*d|%-4s|%c", 5, 42, "ab", 'z'), "   42|ab  |z");
    EXPECT_EQ(Format("%x %X %o", 255u, 255u, 8u), "ff FF 10");
    // The text of a pointer depends on the platform, so only the two characters after it are
    // compared.
    std::string pointer = Format("%p|%@", static_cast<void *>(&marker), tail);
    EXPECT_EQ(pointer.substr(pointer.size() - 2), "|T");
    // "%n" is consumed but never written through.
    EXPECT_EQ(Format("ab%n|%@", &marker, tail), "ab|T");
    EXPECT_EQ(marker, 0);
    QKValueRelease(tail);
}

TEST(StringFormat, DescriptionsOfValues) {
    struct Case {
        QKValueRef value;
        const char *text;
    };
    QKNumberRef i = nullptr, r = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(-7, i));
    ASSERT_TRUE(QKNumberCreateWithReal(0.5, r));
    QKStringRef abc = Native("abc");
    // A description puts a string in quotes, unlike "%@", which adds the bare text of the same abc
    // further down.
    Case cases[] = {{i, "-7"}, {r, "0.500000"}, {abc, "\"abc\""}, {kQKFalse, "<false>"}};
    for (const Case &c : cases) {
        QKStringRef d = nullptr;
        ASSERT_TRUE(QKValueCopyDescription(c.value, d));
        EXPECT_EQ(Utf8(d), c.text);
        QKValueRelease(d);
    }
    QKStringRef m = nullptr;
    ASSERT_TRUE(QKStringCreateMutable(0, m));
    ASSERT_TRUE(QKStringAppendFormat(m, "%s=%d", "n", 4));
    // Each append continues after the text already there: "n=4", then ";abc".
    ASSERT_TRUE(QKStringAppendFormat(m, ";%@", abc));
    EXPECT_EQ(Utf8(m), "n=4;abc");
    QKValueRelease(m);
    QKValueRelease(i);
    QKValueRelease(r);
    QKValueRelease(abc);
}
