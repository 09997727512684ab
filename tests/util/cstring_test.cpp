#include "util/cstring.h"

#include "util_test_support.h"

#include <cstring>
#include <string>

namespace {

TEST(CString, Tests) {
    EXPECT_EQ(QKCStringLength(nullptr), 0u);
    EXPECT_EQ(QKCStringLength("abc"), 3u);
    EXPECT_TRUE(QKCStringIsEmpty(nullptr));
    EXPECT_TRUE(QKCStringIsEmpty(""));
    EXPECT_FALSE(QKCStringIsEmpty("a"));
    EXPECT_TRUE(QKCStringEqual(nullptr, nullptr));
    EXPECT_FALSE(QKCStringEqual("a", nullptr));
    EXPECT_TRUE(QKCStringEqual("ab", "ab"));
    EXPECT_TRUE(QKCStringEqualCount(nullptr, nullptr, 3));
    EXPECT_FALSE(QKCStringEqualCount("abc", nullptr, 3));
    EXPECT_TRUE(QKCStringEqualCount("abcX", "abcY", 3));
    EXPECT_TRUE(QKCStringEqualCaseless("\xC4pfel", "\xE4PFEL")) << "Windows-1252 letters fold";
    EXPECT_FALSE(QKCStringEqualCaseless("a", nullptr));
    EXPECT_LT(QKCStringCompareCaseless("Apple", "banana"), 0);
    EXPECT_GT(QKCStringCompareCaseless("abc", "AB"), 0);
    EXPECT_EQ(QKCStringCompareCaseless("ABC", "abc"), 0);
    EXPECT_EQ(QKCharsCompareCaseless("ABCx", "abcy", 3), 0);
    EXPECT_TRUE(QKCStringIsEqualToCountCaseless("HELLO there", "hello world", 5));
    EXPECT_TRUE(QKCStringBeginsWithCaseless("Hello", "he"));
    EXPECT_FALSE(QKCStringBeginsWith("he", "hello"));
    EXPECT_TRUE(QKCStringEndsWith("file.txt", ".txt"));
    EXPECT_TRUE(QKCStringEndsWithCaseless("FILE.TXT", ".txt"));
    EXPECT_FALSE(QKCStringEndsWith("t", ".txt"));
    EXPECT_TRUE(QKCStringIsAllDigits("123"));
    EXPECT_FALSE(QKCStringIsAllDigits("12a"));
    EXPECT_TRUE(QKCStringIsAllDigits(""));
    EXPECT_FALSE(QKCStringIsAllDigits(nullptr));
}

TEST(CString, Searches) {
    uint32_t at = 99;
    EXPECT_TRUE(QKCStringIndexOfChar("a/b/c", '/', at));
    EXPECT_EQ(at, 1u);
    EXPECT_TRUE(QKCStringLastIndexOfChar("a/b/c", '/', at));
    EXPECT_EQ(at, 3u);
    EXPECT_FALSE(QKCStringIndexOfChar(nullptr, '/', at));
    EXPECT_TRUE(QKCStringFind("abcabcab", "ab", at));
    EXPECT_EQ(at, 0u);
    EXPECT_TRUE(QKCStringFindLast("abcabcab", "ab", at));
    EXPECT_EQ(at, 6u);
    EXPECT_TRUE(QKCStringFindLast("aaaa", "aa", at));
    EXPECT_EQ(at, 2u) << "overlapping hits count";
    EXPECT_TRUE(QKCStringFindLast("abc", "", at));
    EXPECT_EQ(at, 3u);
    EXPECT_FALSE(QKCStringFind("abc", "x", at));
    EXPECT_TRUE(QKCStringContains("haystack", "st"));
    EXPECT_FALSE(QKCStringContains(nullptr, "st"));
}

std::vector<std::string> Pieces(char **pieces, uint32_t count) {
    std::vector<std::string> v;
    for (uint32_t i = 0; i < count; i++)
        v.push_back(pieces[i]);
    QKCStringArrayDelete(pieces, count);
    return v;
}

TEST(CString, Building) {
    char *s = nullptr;
    ASSERT_TRUE(QKCStringAppend(s, "ab"));
    ASSERT_TRUE(QKCStringAppend(s, nullptr));
    ASSERT_TRUE(QKCStringAppendFormat(s, "-%d-%s", 42, "x"));
    EXPECT_STREQ(s, "ab-42-x");
    QKMemoryFreeBlock(s);
    // The block holds the whole text, however long.
    std::string many(5000, 'x');
    ASSERT_TRUE(QKCStringFormat(s, "%s|%u", many.c_str(), 7u));
    EXPECT_EQ(std::string(s), many + "|7");
    QKMemoryFreeBlock(s);

    char *engine = QKCStringClone("copy");
    EXPECT_STREQ(engine, "copy");
    delete[] engine;
    EXPECT_EQ(QKCStringClone(nullptr), nullptr);
    engine = QKCStringCloneWithLength("abcdef", 3);
    EXPECT_STREQ(engine, "abc");
    delete[] engine;
    void *c = QKBytesClone("xyz", 3);
    EXPECT_EQ(memcmp(c, "xyz", 3), 0);
    free(c);
    char *foundation = reinterpret_cast<char *>(1);
    ASSERT_TRUE(QKCStringCloneWithFoundation(nullptr, foundation));
    EXPECT_EQ(foundation, nullptr);
    ASSERT_TRUE(QKCStringCreateWithChars("hello", 4, foundation));
    EXPECT_STREQ(foundation, "hell");
    QKMemoryFreeBlock(foundation);
}

TEST(CString, SplitAndJoin) {
    char **pieces;
    uint32_t count;
    ASSERT_TRUE(QKCStringSplit("a,,b,", ',', pieces, count));
    EXPECT_EQ(Pieces(pieces, count), (std::vector<std::string>{"a", "", "b", ""}));
    ASSERT_TRUE(QKCStringSplit(nullptr, ',', pieces, count));
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(QKCStringSplit("", ',', pieces, count));
    EXPECT_EQ(Pieces(pieces, count), (std::vector<std::string>{""}));

    ASSERT_TRUE(QKCStringSplitArguments("  run \"C:/Program Files/x\" -v  \"open", pieces, count));
    EXPECT_EQ(Pieces(pieces, count), (std::vector<std::string>{"run", "\"C:/Program Files/x\"", "-v", "\"open"}));

    const char *parts[] = {"a", nullptr, "c"};
    char *joined;
    ASSERT_TRUE(QKCStringJoin(const_cast<char *const *>(parts), 3, ';', joined));
    EXPECT_STREQ(joined, "a;;c");
    QKMemoryFreeBlock(joined);
    ASSERT_TRUE(QKCStringJoin(nullptr, 0, ';', joined));
    EXPECT_STREQ(joined, "");
    QKMemoryFreeBlock(joined);
}

TEST(CharSpan, EqualityAndFind) {
    QKCharSpan a, b;
    a.assignCString("Hello");
    b.assignCString("hELLO");
    EXPECT_FALSE(a.isEqual(b));
    EXPECT_TRUE(a.isEqualCaseless(b));
    EXPECT_FALSE(a.isNotEqualCaseless(b));
    QKCharSpan empty;
    ASSERT_TRUE(QKCharSpanSetCString(empty, nullptr));
    EXPECT_EQ(empty.length, 0u);
    char *copy = a.cloneAsCString();
    EXPECT_STREQ(copy, "Hello");
    delete[] copy;

    const char *p = "abcdef";
    uint32_t n = 6;
    EXPECT_TRUE(QKCharSpanFindChar(p, n, 'd', false));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(*p, 'd');
    EXPECT_FALSE(QKCharSpanFindChar(p, n, 'a', false));
    EXPECT_EQ(n, 3u) << "a miss leaves the cursor";
    std::u16string wide = u"ab\u20ACc";
    const char *w = reinterpret_cast<const char *>(wide.data());
    uint32_t bytes = 8;
    EXPECT_TRUE(QKCharSpanFindChar(w, bytes, 0x20AC, true));
    EXPECT_EQ(bytes, 4u);
}

TEST(CharSpan, ValuesAndStrict) {
    QKTestRef<QKString> wide(QKTestMakeUnicodeString(u"caf\u00E9"));
    QKCharSpan span;
    ASSERT_TRUE(QKCharSpanFromString(span, wide));
    EXPECT_EQ(std::string(span.chars, span.length), "caf\xE9");
    EXPECT_TRUE(QKStringIsEqualToCharSpan(wide, span, kQKStringOptionExact));
    QKTestRef<QKString> made;
    ASSERT_TRUE(QKStringCreateWithCharSpan(span, made.out()));
    EXPECT_TRUE(QKStringIsEqualTo(made, wide, kQKStringOptionExact));
    QKTestRef<QKData> data(QKTestMakeData("bytes"));
    ASSERT_TRUE(QKCharSpanFromData(span, data));
    EXPECT_EQ(std::string(span.chars, span.length), "bytes");

    struct Case {
        const char *text;
        bool ok;
        int32_t value;
    } ints[] = {{"42", true, 42}, {" -7", true, -7}, {"42x", false, 0}, {"", false, 0}, {"99999999999", false, 0}};
    for (const Case &c : ints) {
        QKTestRef<QKString> s(QKTestMakeString(c.text));
        int32_t v = -1;
        EXPECT_EQ(QKStringToIntegerStrict(s, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    QKTestRef<QKString> real(QKTestMakeString("2.5e1"));
    double d;
    ASSERT_TRUE(QKStringToRealStrict(real, d));
    EXPECT_EQ(d, 25);
    QKTestRef<QKString> notReal(QKTestMakeString("2.5e1 "));
    EXPECT_FALSE(QKStringToRealStrict(notReal, d));
}

TEST(CharSpan, ValueHelpers) {
    QKTestRef<QKString> s(QKTestMakeString("x"));
    EXPECT_FALSE(QKValueIsArray(s));
    QKValueRef shared;
    ASSERT_TRUE(QKValueShare(s, shared));
    EXPECT_EQ(s.get()->references, 2);
    QKValueReleaseAny(shared);
    QKValueReleaseAny(nullptr);
    EXPECT_EQ(s.get()->references, 1);
    char16_t *units;
    ASSERT_TRUE(QKUnitsAllocate(5, units));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(units[i], 0);
    QKMemoryFreeBlock(units);
    // The stack's title string is tested with the stack (tests/objects/stack_test.cpp).
}

struct Node {
    Node *next;
    int id;
};

std::vector<int> Ids(Node *head) {
    std::vector<int> v;
    for (; head != nullptr; head = head->next)
        v.push_back(head->id);
    return v;
}

TEST(List, Nodes) {
    Node a{nullptr, 1}, b{nullptr, 2}, c{nullptr, 3};
    Node *head = nullptr;
    QKListAppendNode(head, &a);
    QKListAppendNode(head, &b);
    QKListPushNode(head, &c);
    EXPECT_EQ(Ids(head), (std::vector<int>{3, 1, 2}));
    QKListRemoveNode(head, &a);
    EXPECT_EQ(Ids(head), (std::vector<int>{3, 2}));
    Node stranger{nullptr, 9};
    QKListRemoveNode(head, &stranger);
    EXPECT_EQ(Ids(head), (std::vector<int>{3, 2}));
    EXPECT_EQ(QKListPopNode(head), &c);
    EXPECT_EQ(QKListPopNode(head), &b);
    EXPECT_EQ(head, nullptr);
}

TEST(Buffer, LengthPrefixedBlocksRoundTrip) {
    void *buffer = nullptr;
    uint32_t capacity = 0, offset = 0;
    ASSERT_TRUE(QKBufferAppendInt32(buffer, capacity, offset, 0xCAFEBABE));
    ASSERT_TRUE(QKBufferAppendBlock(buffer, capacity, offset, "hello", 5));
    ASSERT_TRUE(QKBufferAppendBlock(buffer, capacity, offset, nullptr, 0));
    ASSERT_TRUE(QKBufferAppendBytes(buffer, capacity, offset, "!", 1));
    EXPECT_EQ(offset, 4u + 4 + 5 + 4 + 1);
    EXPECT_EQ(capacity, offset) << "grows to exactly what it holds";
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    EXPECT_EQ(bytes[4], 5) << "lengths in machine order (little-endian)";

    uint32_t at = 0, value = 0;
    ASSERT_TRUE(QKBufferReadInt32(buffer, offset, at, value));
    EXPECT_EQ(value, 0xCAFEBABEu);
    void *block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(QKBufferReadBlock(buffer, offset, at, block, size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(memcmp(block, "hello", 5), 0);
    QKMemoryFreeBlock(block);
    void *untouched = reinterpret_cast<void *>(0x1234);
    size = 77;
    ASSERT_TRUE(QKBufferReadBlock(buffer, offset, at, untouched, size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(untouched, reinterpret_cast<void *>(0x1234));
    char last;
    ASSERT_TRUE(QKBufferReadBytes(buffer, offset, at, &last, 1));
    EXPECT_EQ(last, '!');
    EXPECT_FALSE(QKBufferReadBytes(buffer, offset, at, &last, 1));
    QKMemoryFreeBlock(buffer);
}

TEST(Buffer, ReadBlockRefusesShortDataAndSmallBlocks) {
    uint8_t data[12] = {9, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}; // claims 9, holds 8
    uint32_t at = 0;
    void *block = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(QKBufferReadBlock(data, sizeof data, at, block, size));
    EXPECT_EQ(at, 0u);
    data[0] = 8;
    char small[4];
    void *supplied = small;
    size = sizeof small;
    EXPECT_FALSE(QKBufferReadBlock(data, sizeof data, at, supplied, size));
    char large[16];
    supplied = large;
    size = sizeof large;
    ASSERT_TRUE(QKBufferReadBlock(data, sizeof data, at, supplied, size));
    EXPECT_EQ(size, 16u) << "a supplied block keeps its size";
    EXPECT_EQ(memcmp(large, "abcdefgh", 8), 0);
    uint32_t v;
    at = 10;
    EXPECT_FALSE(QKBufferReadInt32(data, sizeof data, at, v));
    at = 20;
    EXPECT_FALSE(QKBufferReadInt32(data, sizeof data, at, v)) << "an offset past the end";
}

TEST(LineEndings, NormaliseAndConvert) {
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"a\r\nb\rc\n\rd", u"a\nb\nc\nd"},
        {u"\r\n\r", u"\n\n"},
        {u"\n\r\n", u"\n\n"},
        {u"x\u2028y\u2029z", u"x\u000By\nz"},
        {u"plain", u"plain"},
    };
    for (const Case &c : cases) {
        QKTestRef<QKString> s(QKTestMakeUnicodeString(c.in));
        QKTestRef<QKString> out;
        ASSERT_TRUE(QKStringNormaliseLineEndings(s, out.out()));
        EXPECT_TRUE(QKTestUnits(out) == c.out);
        QKTestRef<QKString> native(QKTestMakeString(std::string(c.in.begin(), c.in.end())));
        if (QKStringIsNative(native) && c.in.find(u'\u2028') == std::u16string::npos) {
            ASSERT_TRUE(QKStringNormaliseLineEndings(native, out.out()));
            EXPECT_EQ(QKTestNative(out), std::string(c.out.begin(), c.out.end()));
        }
    }
    QKTestRef<QKString> s(QKTestMakeString("a\nb\n"));
    QKTestRef<QKString> crlf;
    ASSERT_TRUE(QKStringConvertLFToCRLF(s, crlf.out()));
    EXPECT_EQ(QKTestNative(crlf), "a\r\nb\r\n");
    EXPECT_FALSE(QKStringIsMutable(crlf));
    QKStringRef consumed = QKTestMakeString("x\r\ny");
    QKTestRef<QKString> normal;
    ASSERT_TRUE(QKStringNormaliseLineEndingsAndRelease(consumed, normal.out()));
    EXPECT_EQ(QKTestNative(normal), "x\ny");
}

std::u16string Decode(const std::string &bytes) {
    uint32_t need = QKUtf8DecodeToUtf16(bytes.data(), uint32_t(bytes.size()), nullptr, 0);
    std::u16string out(need / 2, u'\0');
    uint32_t got = QKUtf8DecodeToUtf16(bytes.data(), uint32_t(bytes.size()), out.data(), need);
    EXPECT_EQ(got, need);
    return out;
}

std::string Encode(const std::u16string &units) {
    uint32_t need = QKUtf16EncodeToUtf8(units.data(), uint32_t(units.size() * 2), nullptr, 0);
    std::string out(need, '\0');
    EXPECT_EQ(QKUtf16EncodeToUtf8(units.data(), uint32_t(units.size() * 2), out.data(), need), need);
    return out;
}

TEST(Utf8, DecodeSkipsBadBytes) {
    struct Case {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\x41\x80\x42", u"AB"},
        {"\xE2\x82", u""},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xFF\xFEx", u"x"},
        {"\xC3x", u"x"},
        {"\xC0\x80", std::u16string(1, u'\0')}, // overlong forms are not refused
    };
    for (const Case &c : cases)
        EXPECT_TRUE(Decode(c.bytes) == c.units) << QKTestHex(reinterpret_cast<const uint8_t *>(c.bytes.data()),
                                                            c.bytes.size());
    // A capacity stops before a unit that does not fit.
    char16_t out[2];
    EXPECT_EQ(QKUtf8DecodeToUtf16("a\xF0\x9F\x98\x80", 5, out, 4), 2u);
}

TEST(Utf8, EncodeJoinsPairsAndKeepsLoneSurrogates) {
    EXPECT_EQ(Encode(u"\xD800"), "\xED\xA0\x80");
    EXPECT_EQ(Encode(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Encode(u"A\u00E9\u20AC"), "A\xC3\xA9\xE2\x82\xAC");
    char out[4];
    EXPECT_EQ(QKUtf16EncodeToUtf8(u"ab\u20AC", 6, out, 4), 2u) << "stops before the three-byte sequence";
    char16_t odd[] = {u'a', u'b'};
    EXPECT_EQ(QKUtf16EncodeToUtf8(odd, 3, nullptr, 0), 1u) << "a lone last byte is no unit";
}

TEST(Utf8, CStringForms) {
    char16_t *units;
    uint32_t count = QKUtf8CStringToUtf16("caf\xC3\xA9", units);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(units[3], 0xE9);
    EXPECT_EQ(units[4], 0);
    char *utf8;
    ASSERT_TRUE(QKUtf16CStringToUtf8(units, utf8));
    EXPECT_STREQ(utf8, "caf\xC3\xA9");
    QKMemoryFreeBlock(utf8);
    ASSERT_TRUE(QKUtf16ToUtf8CString(units, 2, utf8));
    EXPECT_STREQ(utf8, "ca");
    QKMemoryFreeBlock(utf8);
    QKMemoryFreeBlock(units);

    char *native;
    ASSERT_TRUE(QKUtf8CStringToNative("\xE2\x82\xAC \xC3\xA9 \xE4\xB8\xAD", native));
    EXPECT_STREQ(native, "\x80 \xE9 ?") << "the euro is 0x80 in Windows-1252; CJK has no byte";
    ASSERT_TRUE(QKNativeCStringToUtf8(native, utf8));
    EXPECT_STREQ(utf8, "\xE2\x82\xAC \xC3\xA9 ?");
    QKMemoryFreeBlock(utf8);
    QKMemoryFreeBlock(native);
}

} // namespace
