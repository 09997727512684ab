#include "test_support.h"

#include "foundation/foundation.h"
#include "foundation/text_filter.h"

#include <string>

namespace {
QKStringRef Native(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, s));
    return s;
}

uint32_t Length16(const char16_t *text) {
    uint32_t n = 0;
    while (text[n] != 0)
        n++;
    return n;
}

// UTF-16 storage whatever the text; unscanned.
QKStringRef Wide(const char16_t *text) {
    QKStringRef m = nullptr;
    EXPECT_TRUE(QKStringCreateMutableUnicode(0, m));
    EXPECT_TRUE(QKStringAppendChars(m, text, Length16(text)));
    EXPECT_TRUE(QKStringUnicodify(m));
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCopyAndRelease(m, s));
    return s;
}

QKStringRef Mutable(const char *text) {
    QKStringRef m = nullptr;
    EXPECT_TRUE(QKStringCreateMutable(0, m));
    EXPECT_TRUE(QKStringAppendNativeChars(m, text, static_cast<uint32_t>(std::char_traits<char>::length(text))));
    return m;
}

QKStringRef MutableWide(const char16_t *text) {
    QKStringRef m = nullptr;
    EXPECT_TRUE(QKStringCreateMutableUnicode(0, m));
    EXPECT_TRUE(QKStringAppendChars(m, text, Length16(text)));
    EXPECT_TRUE(QKStringUnicodify(m));
    return m;
}

std::u16string Units(QKStringRef s) {
    std::u16string out;
    for (uint32_t i = 0; i < QKStringGetLength(s); i++)
        out += QKStringGetCharAtIndex(s, i);
    return out;
}

bool Is(QKStringRef s, const char16_t *text) { return Units(s) == std::u16string(text); }
} // namespace

TEST(StringOps, HashIsTheSameInBothStorageForms) {
    QKStringRef native = Native("abc"), wide = Wide(u"abc"), upper = Native("ABC");
    EXPECT_EQ(QKStringHash(native, kQKStringOptionExact), 0xAE1E997Du);
    EXPECT_EQ(QKStringHash(wide, kQKStringOptionExact), 0xAE1E997Du);
    EXPECT_EQ(QKValueHash(native), 0xAE1E997Du);
    EXPECT_EQ(QKStringHash(upper, kQKStringOptionCaseless), QKStringHash(native, kQKStringOptionCaseless));
    for (QKStringOptions o = 0; o < 4; o++)
        EXPECT_EQ(QKStringHash(native, o), QKStringHash(wide, o)) << o;
    // Under the normalising options, decomposed UTF-16 text hashes like its NFC form.
    QKStringRef composed = Native("caf\xE9"), decomposed = Wide(u"cafe\u0301");
    EXPECT_EQ(QKStringHash(composed, kQKStringOptionNormalized), QKStringHash(decomposed, kQKStringOptionNormalized));
    EXPECT_NE(QKStringHash(composed, kQKStringOptionExact), QKStringHash(decomposed, kQKStringOptionExact));
    for (QKStringRef s : {native, wide, upper, composed, decomposed})
        QKValueRelease(s);
}

TEST(StringOps, EqualityUnderTheFourOptions) {
    struct Case {
        QKStringRef a, b;
        bool equal[4];
    };
    QKStringRef e_native = Native("\xE9"), e_decomposed = Wide(u"e\u0301"), e_upper = Wide(u"E\u0301");
    QKStringRef strasse = Native("Stra\xDF" "e"), upper = Native("STRASSE");
    QKStringRef han = Wide(u"\u4E2D"), x = Native("x");
    QKStringRef abc = Native("abc"), ABC = Wide(u"ABC");
    Case cases[] = {
        {e_native, e_decomposed, {false, true, true, false}},
        {e_native, e_upper, {false, false, true, false}},
        {strasse, upper, {false, false, false, false}},
        {han, x, {false, false, false, false}},
        {abc, ABC, {false, false, true, true}},
        {abc, abc, {true, true, true, true}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        for (QKStringOptions o = 0; o < 4; o++) {
            SCOPED_TRACE(std::to_string(i) + " option " + std::to_string(o));
            EXPECT_EQ(QKStringIsEqualTo(cases[i].a, cases[i].b, o), cases[i].equal[o]);
            EXPECT_EQ(QKStringIsEqualTo(cases[i].b, cases[i].a, o), cases[i].equal[o]);
            EXPECT_EQ(QKStringCompareTo(cases[i].a, cases[i].b, o) == 0, cases[i].equal[o]);
        }
    }
    EXPECT_TRUE(QKStringCannotMatchNative(han, kQKStringOptionExact));
    EXPECT_FALSE(QKStringCannotMatchNative(e_decomposed, kQKStringOptionNormalized)); // unscanned
    EXPECT_TRUE(QKStringIsEqualToCString(e_decomposed, "\xE9", kQKStringOptionCaseless));
    EXPECT_FALSE(QKStringIsEqualToCString(e_decomposed, "\xE9", kQKStringOptionExact));
    EXPECT_LT(QKStringCompareTo(abc, x, kQKStringOptionExact), 0);
    EXPECT_EQ(QKStringCompareTo(abc, ABC, kQKStringOptionFolded), 0);
    for (QKStringRef s : {e_native, e_decomposed, e_upper, strasse, upper, han, x, abc, ABC})
        QKValueRelease(s);
}

TEST(StringOps, PrefixSuffixAndSubstringEquality) {
    QKStringRef s = Native("Hello World"), hello = Native("hello"), world = Wide(u"WORLD");
    EXPECT_FALSE(QKStringBeginsWith(s, hello, kQKStringOptionExact));
    EXPECT_TRUE(QKStringBeginsWith(s, hello, kQKStringOptionFolded));
    EXPECT_TRUE(QKStringEndsWith(s, world, kQKStringOptionCaseless));
    EXPECT_FALSE(QKStringEndsWith(s, world, kQKStringOptionNormalized));
    EXPECT_TRUE(QKStringBeginsWithCString(s, "Hell", kQKStringOptionExact));
    EXPECT_TRUE(QKStringEndsWithCString(world, "rld", kQKStringOptionFolded));
    EXPECT_TRUE(QKStringBeginsWith(s, kQKEmptyString, kQKStringOptionExact));
    EXPECT_TRUE(QKStringSubstringIsEqualTo(s, 6, 5, world, kQKStringOptionCaseless));
    EXPECT_FALSE(QKStringSubstringIsEqualTo(s, 6, 4, world, kQKStringOptionCaseless));
    EXPECT_TRUE(QKStringSubstringIsEqualToSubstring(s, 0, 4, hello, 0, 4, kQKStringOptionFolded));
    // The matched length counts units of the string: e + U+0301 against U+00E9 is two.
    QKStringRef d = Wide(u"e\u0301tude"), e = Native("\xE9t");
    uint32_t matched = 0;
    EXPECT_TRUE(QKStringSubstringBeginsWith(d, 0, 10, e, kQKStringOptionNormalized, matched));
    EXPECT_EQ(matched, 3u);
    EXPECT_FALSE(QKStringSubstringBeginsWith(d, 0, 10, e, kQKStringOptionExact, matched));
    QKStringRef native = Native("abcabc"), bc = Native("bc");
    ASSERT_TRUE(QKStringSubstringEndsWith(native, 0, 3, bc, kQKStringOptionExact, matched));
    EXPECT_EQ(matched, 2u);
    for (QKStringRef x : {s, hello, world, d, e, native, bc})
        QKValueRelease(x);
}

TEST(StringOps, SearchAndCount) {
    QKStringRef abcd = Native("abcd"), bc = Native("bc");
    EXPECT_FALSE(QKStringSubstringContains(abcd, 0, 2, bc, kQKStringOptionExact));
    EXPECT_TRUE(QKStringSubstringContains(abcd, 0, 3, bc, kQKStringOptionExact));
    for (QKStringOptions o = 0; o < 4; o++) {
        EXPECT_FALSE(QKStringContains(abcd, kQKEmptyString, o));
        EXPECT_FALSE(QKStringContains(abcd, nullptr, o));
    }
    uint32_t index = 0;
    EXPECT_FALSE(QKStringFirstIndexOf(abcd, kQKEmptyString, 0, kQKStringOptionExact, index));
    EXPECT_EQ(QKStringCountInRangeOfString(abcd, 0, 4, kQKEmptyString, kQKStringOptionExact), 0u);

    QKStringRef aaaa = Native("aaaa"), aa = Native("aa");
    EXPECT_EQ(QKStringCountInRangeOfString(aaaa, 0, 4, aa, kQKStringOptionExact), 2u);
    QKStringRef waaaa = Wide(u"aaaa\u4E2D");
    EXPECT_EQ(QKStringCountInRangeOfString(waaaa, 0, 5, aa, kQKStringOptionCaseless), 2u);
    EXPECT_EQ(QKStringCountCharInRange(waaaa, 1, 10, u'A', kQKStringOptionFolded), 3u);
    EXPECT_EQ(QKStringCountCharInRange(waaaa, 0, 10, u'a', kQKStringOptionExact), 4u);

    // Native text holds U+20AC as the byte 0x80, and U+0080 not at all.
    QKStringRef euro = Native("x\x80y");
    EXPECT_TRUE(QKStringFirstIndexOfChar(euro, 0x20AC, 0, kQKStringOptionExact, index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(QKStringFirstIndexOfChar(euro, 0x0080, 0, kQKStringOptionExact, index));

    QKStringRef text = Wide(u"xAyA\u4E2D");
    EXPECT_TRUE(QKStringFirstIndexOfChar(text, u'a', 2, kQKStringOptionFolded, index));
    EXPECT_EQ(index, 3u);
    EXPECT_TRUE(QKStringLastIndexOfChar(text, u'A', 3, kQKStringOptionExact, index));
    EXPECT_EQ(index, 1u);
    QKStringRef a = Native("A");
    EXPECT_TRUE(QKStringFirstIndexOf(text, a, 2, kQKStringOptionExact, index));
    EXPECT_EQ(index, 3u);
    EXPECT_FALSE(QKStringFirstIndexOf(text, a, 6, kQKStringOptionExact, index));
    EXPECT_TRUE(QKStringLastIndexOf(text, a, 10, kQKStringOptionExact, index));
    EXPECT_EQ(index, 3u);
    QKStringRef abcabc = Native("abcABC"), abc = Native("abc");
    EXPECT_TRUE(QKStringLastIndexOf(abcabc, abc, 6, kQKStringOptionCaseless, index));
    EXPECT_EQ(index, 3u);
    EXPECT_TRUE(QKStringLastIndexOf(abcabc, abc, 6, kQKStringOptionExact, index));
    EXPECT_EQ(index, 0u);

    // A comma needle is sought exactly under option 2 too; the out range reports the match.
    QKStringRef list = Wide(u"a\u00E9,b"), comma = Native(",");
    QKStringRange found{};
    ASSERT_TRUE(QKStringFirstIndexOfStringInRange(list, 0, 10, comma, kQKStringOptionCaseless, &found));
    EXPECT_EQ(found.start, 2u);
    EXPECT_EQ(found.count, 1u);
    QKStringRef e_acute = Native("\xE9");
    QKStringRef decomposed = Wide(u"xe\u0301y");
    ASSERT_TRUE(QKStringFirstIndexOfStringInRange(decomposed, 0, 4, e_acute, kQKStringOptionNormalized, &found));
    EXPECT_EQ(found.start, 1u);
    EXPECT_EQ(found.count, 2u);
    for (QKStringRef s : {abcd, bc, aaaa, aa, waaaa, euro, text, a, abcabc, abc, list, comma, e_acute, decomposed})
        QKValueRelease(s);
}

TEST(StringOps, WildcardsClampTheRange) {
    QKStringRef name = Native("notes.txt"), pattern = Native("*.txt"), star = Native("*"), q = Native("n?tes*");
    EXPECT_TRUE(QKStringMatchesWildcardInRange(name, 0, 9, pattern, kQKStringOptionExact));
    EXPECT_FALSE(QKStringMatchesWildcardInRange(name, 0, 8, pattern, kQKStringOptionExact));
    // A range past the end is clamped, never read beyond the text.
    EXPECT_TRUE(QKStringMatchesWildcardInRange(name, 0, 1000, pattern, kQKStringOptionExact));
    EXPECT_TRUE(QKStringMatchesWildcardInRange(name, 50, 10, star, kQKStringOptionExact));
    EXPECT_TRUE(QKStringMatchesWildcardInRange(name, 0, UINT32_MAX, q, kQKStringOptionExact));
    QKStringRef upper = Wide(u"NOTES.TXT\u4E2D");
    EXPECT_TRUE(QKStringMatchesWildcardInRange(upper, 0, 9, pattern, kQKStringOptionFolded));
    EXPECT_FALSE(QKStringMatchesWildcardInRange(upper, 0, 9, pattern, kQKStringOptionExact));
    EXPECT_EQ(QKTextFilterGetLiveCount(), 0u);
    for (QKStringRef s : {name, pattern, star, q, upper})
        QKValueRelease(s);
}

TEST(StringOps, Direction) {
    QKStringRef native = Native("abc"), hebrew = Wide(u"  \u05D0\u05D1 abc"), mixed = Wide(u"x\u05D0");
    EXPECT_TRUE(QKStringIsLeftToRight(native));
    EXPECT_FALSE(QKStringIsLeftToRight(hebrew));
    EXPECT_TRUE(QKStringIsLeftToRight(mixed));
    for (QKStringRef s : {native, hebrew, mixed})
        QKValueRelease(s);
}

TEST(StringOps, ReplaceAllAdvancesByEachMatchsLength) {
    struct Case {
        const char16_t *text, *pattern, *replacement;
        QKStringOptions option;
        bool wide;
        const char16_t *expected;
    } cases[] = {
        {u"aaa", u"aa", u"b", 0, false, u"ba"},
        {u"aaa", u"aa", u"b", 0, true, u"ba"},
        {u"banana", u"AN", u"_", 3, false, u"b__a"},
        {u"abcabc", u"", u"x", 0, false, u"abcabc"},
        {u"abc", u"zz", u"\u4E2D", 0, false, u"abc"},
        // Under option 1 the pattern U+00E9 matches e + U+0301: both units go.
        {u"e\u0301x\u00E9", u"\u00E9", u"E", 1, true, u"ExE"},
        {u"ae\u0301e\u0301b", u"\u00E9", u"", 1, true, u"ab"},
        // And under option 2 a match can be shorter than the pattern.
        {u"\u00E9\u00C9", u"E\u0301", u"-", 2, true, u"--"},
        {u"x\u4E2Dy\u4E2D", u"\u4E2D", u"ab", 0, true, u"xabyab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("option ") + std::to_string(c.option));
        QKStringRef s = nullptr;
        if (c.wide) {
            s = MutableWide(c.text);
        } else {
            std::string n;
            for (const char16_t *p = c.text; *p != 0; p++)
                n += static_cast<char>(*p);
            s = Mutable(n.c_str());
        }
        QKStringRef p = nullptr, r = nullptr;
        ASSERT_TRUE(QKStringCreateWithChars(c.pattern, Length16(c.pattern), p));
        ASSERT_TRUE(QKStringCreateWithChars(c.replacement, Length16(c.replacement), r));
        ASSERT_TRUE(QKStringFindAndReplace(s, p, r, c.option));
        EXPECT_TRUE(Is(s, c.expected)) << std::string(Units(s).begin(), Units(s).end());
        QKValueRelease(s);
        QKValueRelease(p);
        QKValueRelease(r);
    }
}

TEST(StringOps, ReplaceAllLeavesTheNativeFactTrue) {
    // Once its only non-native character is replaced, UTF-16 text must again say that it
    // can match native text.
    QKStringRef s = MutableWide(u"a\u4E2D");
    QKStringRef p = Wide(u"\u4E2D"), r = Native("b"), ab = Native("ab");
    ASSERT_TRUE(QKStringFindAndReplace(s, p, r, kQKStringOptionExact));
    EXPECT_TRUE(QKStringIsEqualTo(s, ab, kQKStringOptionFolded));
    QKStringRef t = MutableWide(u"a\u4E2D");
    ASSERT_TRUE(QKStringRemove(t, 1, 1));
    QKStringRef a = Native("A");
    EXPECT_TRUE(QKStringIsEqualTo(t, a, kQKStringOptionFolded));
    for (QKStringRef x : {s, p, r, ab, t, a})
        QKValueRelease(x);
}

TEST(StringOps, ReplaceChar) {
    QKStringRef s = Mutable("banana");
    ASSERT_TRUE(QKStringFindAndReplaceChar(s, u'a', 0x20AC, kQKStringOptionExact));
    EXPECT_TRUE(QKStringIsNative(s));
    EXPECT_TRUE(Is(s, u"b\u20ACn\u20ACn\u20AC"));
    ASSERT_TRUE(QKStringFindAndReplaceChar(s, 0x20AC, 0x4E2D, kQKStringOptionExact));
    EXPECT_FALSE(QKStringIsNative(s));
    EXPECT_TRUE(Is(s, u"b\u4E2Dn\u4E2Dn\u4E2D"));
    ASSERT_TRUE(QKStringFindAndReplaceChar(s, 0x4E2D, 0x1F600, kQKStringOptionExact));
    EXPECT_TRUE(Is(s, u"b\U0001F600n\U0001F600n\U0001F600"));
    ASSERT_TRUE(QKStringFindAndReplaceChar(s, u'N', u'm', kQKStringOptionFolded));
    EXPECT_TRUE(Is(s, u"b\U0001F600m\U0001F600m\U0001F600"));
    QKValueRelease(s);
}

TEST(StringOps, InsertRemoveTrimAndReplaceRanges) {
    QKStringRef s = Mutable("ab");
    const char16_t e_acute = 0x00E9, han = 0x4E2D;
    ASSERT_TRUE(QKStringAppendChars(s, &e_acute, 1));
    EXPECT_TRUE(QKStringIsNative(s));
    ASSERT_TRUE(QKStringAppendChars(s, &han, 1));
    EXPECT_FALSE(QKStringIsNative(s));
    EXPECT_EQ(QKStringGetLength(s), 4u);
    EXPECT_EQ(QKStringFollow(s)->flags & kQKStringFlagCanBeNative, 0u);
    QKValueRelease(s);

    s = Mutable("abcdef");
    ASSERT_TRUE(QKStringRemove(s, 2, 100));
    EXPECT_TRUE(Is(s, u"ab"));
    QKValueRelease(s);

    s = Mutable("abcdef");
    ASSERT_TRUE(QKStringTrimToRange(s, 1, 2));
    EXPECT_TRUE(Is(s, u"bc"));
    ASSERT_TRUE(QKStringReplace(s, 1, 1, s)); // the string itself as replacement
    EXPECT_TRUE(Is(s, u"bbc"));
    QKStringRef wide = Wide(u"\u4E2D\u6587");
    ASSERT_TRUE(QKStringReplace(s, 0, 2, wide));
    EXPECT_TRUE(Is(s, u"\u4E2D\u6587c"));
    ASSERT_TRUE(QKStringReplaceWithNativeChars(s, 1, 10, "xyz", 3));
    EXPECT_TRUE(Is(s, u"\u4E2Dxyz"));
    ASSERT_TRUE(QKStringInsertSubstring(s, 1, s, 1, 2)); // a range of itself
    EXPECT_TRUE(Is(s, u"\u4E2Dxyxyz"));
    ASSERT_TRUE(QKStringPrependSubstring(s, wide, 1, 5));
    EXPECT_TRUE(Is(s, u"\u6587\u4E2Dxyxyz"));
    ASSERT_TRUE(QKStringAppend(s, s)); // appending a string to itself doubles it
    EXPECT_TRUE(Is(s, u"\u6587\u4E2Dxyxyz\u6587\u4E2Dxyxyz"));
    ASSERT_TRUE(QKStringInsertRepeated(s, 0, 3, u"-+", 2));
    EXPECT_TRUE(Is(s, u"-+-+-+\u6587\u4E2Dxyxyz\u6587\u4E2Dxyxyz"));
    QKValueRelease(wide);
    QKValueRelease(s);

    // An immutable copy taken before an edit keeps its text.
    s = Mutable("keep");
    QKStringRef copy = nullptr;
    ASSERT_TRUE(QKStringCopy(s, copy));
    ASSERT_TRUE(QKStringRemove(s, 0, 2));
    EXPECT_TRUE(Is(copy, u"keep"));
    EXPECT_TRUE(Is(s, u"ep"));
    QKValueRelease(copy);
    QKValueRelease(s);
}

TEST(StringOps, CaseAndNormalisation) {
    QKStringRef s = Mutable("\xC0" "B");
    ASSERT_TRUE(QKStringFoldCase(s, kQKStringOptionCaseless));
    EXPECT_TRUE(Is(s, u"\u00E0b"));
    QKValueRelease(s);
    s = MutableWide(u"ab\u4E2D");
    ASSERT_TRUE(QKStringFoldCase(s, kQKStringOptionExact));
    EXPECT_TRUE(Is(s, u"ab\u4E2D"));
    ASSERT_TRUE(QKStringFoldCase(s, kQKStringOptionCaseless));
    EXPECT_TRUE(Is(s, u"AB\u4E2D"));
    QKValueRelease(s);

    s = MutableWide(u"stra\u00DFe \u4E2D");
    ASSERT_TRUE(QKStringUppercase(s, kQKDefaultLocale));
    EXPECT_TRUE(Is(s, u"STRASSE \u4E2D"));
    ASSERT_TRUE(QKStringLowercase(s, kQKDefaultLocale));
    EXPECT_TRUE(Is(s, u"strasse \u4E2D"));
    QKValueRelease(s);
    s = Mutable("Mixed \xC9");
    ASSERT_TRUE(QKStringUppercase(s, kQKDefaultLocale));
    EXPECT_TRUE(Is(s, u"MIXED \u00C9"));
    EXPECT_TRUE(QKStringIsNative(s));
    QKValueRelease(s);

    QKStringRef native = Native("abc"), out = nullptr;
    ASSERT_TRUE(QKStringNormalizedToNFC(native, out));
    EXPECT_EQ(out, native);
    QKValueRelease(out);
    QKStringRef half = Native("\xBD");
    ASSERT_TRUE(QKStringNormalizedToNFKC(half, out));
    EXPECT_TRUE(Is(out, u"1\u20442"));
    QKValueRelease(out);
    QKStringRef d = Wide(u"e\u0301");
    ASSERT_TRUE(QKStringNormalizedToNFC(d, out));
    EXPECT_TRUE(QKStringIsNative(out));
    EXPECT_TRUE(Is(out, u"\u00E9"));
    QKValueRelease(out);
    QKStringRef e = Native("\xE9");
    ASSERT_TRUE(QKStringNormalizedToNFD(e, out));
    EXPECT_TRUE(Is(out, u"e\u0301"));
    QKValueRelease(out);
    ASSERT_TRUE(QKStringNormalizedToNFKD(half, out));
    EXPECT_TRUE(Is(out, u"1\u20442"));
    QKValueRelease(out);
    for (QKStringRef x : {native, half, d, e})
        QKValueRelease(x);
}

TEST(StringOps, NativizeWalksGraphemesOfTheNFCForm) {
    QKStringRef s = MutableWide(u"e\u0301\u4E2D\r\n");
    EXPECT_EQ(QKStringNativize(s), 4u);
    char bytes[5] = {};
    QKStringGetNativeChars(s, 0, 4, bytes);
    EXPECT_EQ(std::string(bytes, 4), std::string("\xE9?\r\n"));
    QKValueRelease(s);
}
