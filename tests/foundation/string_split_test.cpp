#include "test_support.h"

#include "foundation/foundation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
QKStringRef Native(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, s));
    return s;
}

// UTF-16 storage whatever the text (a character without a native byte is appended and
// removed again).
QKStringRef Wide(const char16_t *text) {
    QKStringRef m = nullptr;
    EXPECT_TRUE(QKStringCreateMutableUnicode(0, m));
    uint32_t n = 0;
    while (text[n] != 0)
        n++;
    EXPECT_TRUE(QKStringAppendChars(m, text, n));
    EXPECT_TRUE(QKStringUnicodify(m));
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCopyAndRelease(m, s));
    return s;
}

std::string Utf8(QKStringRef s) {
    char *bytes = nullptr;
    uint32_t n = 0;
    EXPECT_TRUE(QKStringConvertToUTF8(s, bytes, n));
    std::string out(bytes, n);
    QKMemoryDeallocate(bytes);
    return out;
}

// The elements under the index keys 1..count, as UTF-8.
std::vector<std::string> Elements(QKArrayRef a) {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= static_cast<int32_t>(QKArrayGetCount(a)); i++) {
        QKValueRef v = nullptr;
        EXPECT_TRUE(QKArrayFetchValueAtIndex(a, i, v)) << i;
        out.push_back(v != nullptr ? Utf8(static_cast<QKStringRef>(v)) : "<missing>");
    }
    return out;
}

std::string Keyed(QKArrayRef a, const char *key) {
    QKNameRef k = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(key, static_cast<uint32_t>(std::char_traits<char>::length(key)), k));
    QKValueRef v = nullptr;
    bool found = QKArrayFetchValue(a, true, k, v);
    QKValueRelease(k);
    return found ? Utf8(static_cast<QKStringRef>(v)) : "<missing>";
}

std::string Format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    QKStringRef s = nullptr;
    bool ok = QKStringFormatV(s, format, args);
    va_end(args);
    EXPECT_TRUE(ok);
    if (!ok)
        return "<failed>";
    std::string out = Utf8(s);
    QKValueRelease(s);
    return out;
}
} // namespace

TEST(StringSplit, ElementsUnderIndexKeysInBothStorageForms) {
    struct Case {
        const char16_t *text;
        std::vector<std::string> elements;
    } cases[] = {
        {u"a,b,", {"a", "b"}},
        {u",a", {"", "a"}},
        {u"a,,b", {"a", "", "b"}},
        {u"abc", {"abc"}},
        {u",", {""}},
    };
    QKStringRef comma = Native(",");
    for (const Case &c : cases) {
        for (bool wide : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "utf-16 " : "native ") + std::to_string(c.elements.size()));
            QKStringRef s = nullptr;
            if (wide) {
                s = Wide(c.text);
            } else {
                std::string n;
                for (const char16_t *p = c.text; *p != 0; p++)
                    n += static_cast<char>(*p);
                s = Native(n.c_str());
            }
            QKArrayRef a = nullptr;
            ASSERT_TRUE(QKStringSplit(s, comma, nullptr, kQKStringOptionExact, a));
            EXPECT_FALSE(QKArrayIsMutable(a));
            EXPECT_EQ(Elements(a), c.elements);
            QKValueRelease(a);
            QKValueRelease(s);
        }
    }
    QKArrayRef empty = nullptr;
    ASSERT_TRUE(QKStringSplit(kQKEmptyString, comma, nullptr, kQKStringOptionExact, empty));
    EXPECT_EQ(empty, kQKEmptyArray);
    QKValueRelease(empty);
    QKValueRelease(comma);
}

TEST(StringSplit, KeyedElementsAreCaseSensitive) {
    QKStringRef comma = Native(","), equals = Native("=");
    QKStringRef s = Native("x=1,y=2,z");
    QKArrayRef a = nullptr;
    ASSERT_TRUE(QKStringSplit(s, comma, equals, kQKStringOptionExact, a));
    EXPECT_EQ(QKArrayGetCount(a), 3u);
    EXPECT_EQ(Keyed(a, "x"), "1");
    EXPECT_EQ(Keyed(a, "y"), "2");
    EXPECT_EQ(Keyed(a, "z"), "");
    QKValueRelease(a);
    QKValueRelease(s);

    s = Native("a=1,A=2");
    ASSERT_TRUE(QKStringSplit(s, comma, equals, kQKStringOptionExact, a));
    EXPECT_EQ(QKArrayGetCount(a), 2u);
    QKValueRelease(a);
    QKValueRelease(s);

    s = Native("a=1,a=2");
    ASSERT_TRUE(QKStringSplit(s, comma, equals, kQKStringOptionExact, a));
    EXPECT_EQ(QKArrayGetCount(a), 1u);
    EXPECT_EQ(Keyed(a, "a"), "2");
    QKValueRelease(a);
    QKValueRelease(s);

    // The general path: a key delimiter past the element's end does not count.
    s = Wide(u"k\u4E2D=v,nokey,x=y");
    ASSERT_TRUE(QKStringSplit(s, comma, equals, kQKStringOptionExact, a));
    EXPECT_EQ(QKArrayGetCount(a), 3u);
    EXPECT_EQ(Keyed(a, "nokey"), "");
    EXPECT_EQ(Keyed(a, "x"), "y");
    QKValueRelease(a);
    QKValueRelease(s);
    QKValueRelease(comma);
    QKValueRelease(equals);
}

TEST(StringSplit, CaselessDelimitersAndMatchedLengths) {
    QKStringRef s = Native("oneXtwoxthree");
    QKStringRef x = Native("x");
    QKArrayRef a = nullptr;
    ASSERT_TRUE(QKStringSplit(s, x, nullptr, kQKStringOptionCaseless, a));
    EXPECT_EQ(Elements(a), (std::vector<std::string>{"one", "two", "three"}));
    QKValueRelease(a);
    ASSERT_TRUE(QKStringSplit(s, x, nullptr, kQKStringOptionExact, a));
    EXPECT_EQ(Elements(a), (std::vector<std::string>{"oneXtwo", "three"}));
    QKValueRelease(a);
    // Under option 1 the delimiter U+00E9 matches e + U+0301, two units long.
    QKStringRef wide = Wide(u"ae\u0301b\u00E9c");
    QKStringRef e_acute = Native("\xE9");
    ASSERT_TRUE(QKStringSplit(wide, e_acute, nullptr, kQKStringOptionNormalized, a));
    EXPECT_EQ(Elements(a), (std::vector<std::string>{"a", "b", "c"}));
    QKValueRelease(a);
    for (QKStringRef v : {s, x, wide, e_acute})
        QKValueRelease(v);
}

TEST(StringSplit, RangesAtACharacter) {
    struct Case {
        const char *text;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    } cases[] = {
        {"a\nb\n", {{0, 1}, {2, 1}}},
        {"a\n\nb", {{0, 1}, {2, 0}, {3, 1}}},
        {"", {{0, 0}}},
        {"\n", {{0, 0}}},
        {"abc", {{0, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKStringRef s = Native(c.text);
        QKStringRange *ranges = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(QKStringSplitByCharIntoRanges(s, u'\n', kQKStringOptionExact, ranges, count));
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (uint32_t i = 0; i < count; i++)
            got.push_back({ranges[i].start, ranges[i].count});
        EXPECT_EQ(got, c.ranges);
        QKMemoryDeallocate(ranges);
        QKValueRelease(s);
    }
}

TEST(StringSplit, Divide) {
    QKStringRef s = Native("abc"), head = nullptr, tail = nullptr;
    ASSERT_TRUE(QKStringDivideAtIndex(s, 1, head, tail));
    EXPECT_EQ(Utf8(head), "a");
    EXPECT_EQ(Utf8(tail), "c");
    QKValueRelease(head);
    QKValueRelease(tail);
    // An index at or past the end leaves an empty tail (and must not wrap around).
    ASSERT_TRUE(QKStringDivideAtIndex(s, UINT32_MAX, head, tail));
    EXPECT_EQ(Utf8(head), "abc");
    EXPECT_EQ(Utf8(tail), "");
    QKValueRelease(head);
    QKValueRelease(tail);
    QKValueRelease(s);

    s = Native("key=value");
    ASSERT_TRUE(QKStringDivideAtChar(s, u'=', kQKStringOptionExact, head, tail));
    EXPECT_EQ(Utf8(head), "key");
    EXPECT_EQ(Utf8(tail), "value");
    QKValueRelease(head);
    QKValueRelease(tail);
    ASSERT_TRUE(QKStringDivideAtChar(s, u'#', kQKStringOptionExact, head, tail));
    EXPECT_EQ(Utf8(head), "key=value");
    EXPECT_EQ(tail, kQKEmptyString);
    QKValueRelease(head);
    QKValueRelease(tail);
    QKValueRelease(s);
}

TEST(StringFormat, LibraryDirectives) {
    QKNumberRef five = nullptr, half = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(5, five));
    ASSERT_TRUE(QKNumberCreateWithReal(2.5, half));
    QKStringRef abcd = Native("abcd");
    QKNameRef name = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("nm", 2, name));
    QKStringRange range{1, 2};
    QKStringRange past{3, 100};
    EXPECT_EQ(Format("%d", 3), "3");
    EXPECT_EQ(Format("%@", five), "5");
    EXPECT_EQ(Format("%@", half), "2.500000");
    EXPECT_EQ(Format("[%@]", name), "[nm]");
    EXPECT_EQ(Format("%*@", &range, abcd), "bc");
    EXPECT_EQ(Format("%*@|", &past, abcd), "d|");
    EXPECT_EQ(Format("100%%"), "100%");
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
    EXPECT_EQ(Format("%.*f %@", 2, 3.14159, tail), "3.14 T");
    EXPECT_EQ(Format("%e|%@", 1.5, tail), "1.500000e+00|T");
    EXPECT_EQ(Format("%g|%@", 0.25, tail), "0.25|T");
    EXPECT_EQ(Format("%a|%@", 1.0, tail).substr(0, 3), "0x1");
    EXPECT_EQ(Format("%ld|%@", 123456L, tail), "123456|T");
    EXPECT_EQ(Format("%lld|%@", -9000000000LL, tail), "-9000000000|T");
    EXPECT_EQ(Format("%I64d|%@", static_cast<long long>(1) << 40, tail), "1099511627776|T");
    EXPECT_EQ(Format("%llu|%d", 18446744073709551615ULL, 7), "18446744073709551615|7");
    EXPECT_EQ(Format("%zu|%@", static_cast<size_t>(42), tail), "42|T");
    EXPECT_EQ(Format("%hhd|%hd", 0x1FF, 0x18000), "-1|-32768");
    EXPECT_EQ(Format("%08.3f|%@", -1.5, tail), "-001.500|T");
    EXPECT_EQ(Format("%*d|%-4s|%c", 5, 42, "ab", 'z'), "   42|ab  |z");
    EXPECT_EQ(Format("%x %X %o", 255u, 255u, 8u), "ff FF 10");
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
    ASSERT_TRUE(QKStringAppendFormat(m, ";%@", abc));
    EXPECT_EQ(Utf8(m), "n=4;abc");
    QKValueRelease(m);
    QKValueRelease(i);
    QKValueRelease(r);
    QKValueRelease(abc);
}
