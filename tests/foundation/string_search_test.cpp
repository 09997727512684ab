// Substring equality, prefixes and suffixes, searching and counting, wildcards and
// direction.
#include "string_test_support.h"

#include "foundation/text_filter.h"

#include <string>

TEST(StringOps, PrefixSuffixAndSubstringEquality) {
    QKStringRef s = Native("Hello World"), hello = Native("hello"), world = Wide(u"WORLD");
    EXPECT_FALSE(QKStringBeginsWith(s, hello, kQKStringOptionExact));
    EXPECT_TRUE(QKStringBeginsWith(s, hello, kQKStringOptionFolded));
    EXPECT_TRUE(QKStringEndsWith(s, world, kQKStringOptionCaseless));
    // Normalized matching unites composed and decomposed characters but keeps case, so "World"
    // does not end with "WORLD".
    EXPECT_FALSE(QKStringEndsWith(s, world, kQKStringOptionNormalized));
    EXPECT_TRUE(QKStringBeginsWithCString(s, "Hell", kQKStringOptionExact));
    EXPECT_TRUE(QKStringEndsWithCString(world, "rld", kQKStringOptionFolded));
    // The empty string is a prefix of any text here, yet searching for it finds nothing, as the
    // next test checks.
    EXPECT_TRUE(QKStringBeginsWith(s, kQKEmptyString, kQKStringOptionExact));
    EXPECT_TRUE(QKStringSubstringIsEqualTo(s, 6, 5, world, kQKStringOptionCaseless));
    // The range must equal the whole other string: four units from index 6 are "Worl", which is
    // too short for "WORLD".
    EXPECT_FALSE(QKStringSubstringIsEqualTo(s, 6, 4, world, kQKStringOptionCaseless));
    EXPECT_TRUE(QKStringSubstringIsEqualToSubstring(s, 0, 4, hello, 0, 4, kQKStringOptionFolded));
    // The matched length counts units of the string: e + U+0301 against U+00E9 is two.
    QKStringRef d = Wide(u"e\u0301tude"), e = Native("\xE9t");
    uint32_t matched = 0;
    // The count of 10 exceeds the six units of d and is cut to them. The needle has two
    // characters, but the match covers e, U+0301 and t, so matched is 3.
    EXPECT_TRUE(QKStringSubstringBeginsWith(d, 0, 10, e, kQKStringOptionNormalized, matched));
    EXPECT_EQ(matched, 3u);
    EXPECT_FALSE(QKStringSubstringBeginsWith(d, 0, 10, e, kQKStringOptionExact, matched));
    QKStringRef native = Native("abcabc"), bc = Native("bc");
    // The range ends after the first "abc", so the suffix is looked for there and not at the end
    // of the whole text.
    ASSERT_TRUE(QKStringSubstringEndsWith(native, 0, 3, bc, kQKStringOptionExact, matched));
    EXPECT_EQ(matched, 2u);
    for (QKStringRef x : {s, hello, world, d, e, native, bc})
        QKValueRelease(x);
}

TEST(StringOps, SearchAndCount) {
    QKStringRef abcd = Native("abcd"), bc = Native("bc");
    // A match must lie wholly inside the range: the first two units, "ab", hold only the start of
    // "bc", while three units hold all of it.
    EXPECT_FALSE(QKStringSubstringContains(abcd, 0, 2, bc, kQKStringOptionExact));
    EXPECT_TRUE(QKStringSubstringContains(abcd, 0, 3, bc, kQKStringOptionExact));
    // Neither an empty nor a null needle is found, whichever of the options 0 to 3 is given.
    for (QKStringOptions o = 0; o < 4; o++) {
        EXPECT_FALSE(QKStringContains(abcd, kQKEmptyString, o));
        EXPECT_FALSE(QKStringContains(abcd, nullptr, o));
    }
    uint32_t index = 0;
    EXPECT_FALSE(QKStringFirstIndexOf(abcd, kQKEmptyString, 0, kQKStringOptionExact, index));
    EXPECT_EQ(QKStringCountInRangeOfString(abcd, 0, 4, kQKEmptyString, kQKStringOptionExact), 0u);

    QKStringRef aaaa = Native("aaaa"), aa = Native("aa");
    // Matches do not overlap: "aa" is counted at 0 and 2, and the one at 1 is passed over.
    EXPECT_EQ(QKStringCountInRangeOfString(aaaa, 0, 4, aa, kQKStringOptionExact), 2u);
    QKStringRef waaaa = Wide(u"aaaa\u4E2D");
    EXPECT_EQ(QKStringCountInRangeOfString(waaaa, 0, 5, aa, kQKStringOptionCaseless), 2u);
    // Count 10 from index 1 is cut to the four units left, three of which are 'a'; the same count
    // from 0 sees all four.
    EXPECT_EQ(QKStringCountCharInRange(waaaa, 1, 10, u'A', kQKStringOptionFolded), 3u);
    EXPECT_EQ(QKStringCountCharInRange(waaaa, 0, 10, u'a', kQKStringOptionExact), 4u);

    // Native text holds U+20AC as the byte 0x80, and U+0080 not at all.
    QKStringRef euro = Native("x\x80y");
    EXPECT_TRUE(QKStringFirstIndexOfChar(euro, 0x20AC, 0, kQKStringOptionExact, index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(QKStringFirstIndexOfChar(euro, 0x0080, 0, kQKStringOptionExact, index));

    QKStringRef text = Wide(u"xAyA\u4E2D");
    // The search starts at index 2, so the 'A' at 1 is skipped and the one at 3 is found.
    EXPECT_TRUE(QKStringFirstIndexOfChar(text, u'a', 2, kQKStringOptionFolded, index));
    EXPECT_EQ(index, 3u);
    // For a backward search the given index is an exclusive end: the 'A' at 3 is not considered
    // and the one at 1 is reported.
    EXPECT_TRUE(QKStringLastIndexOfChar(text, u'A', 3, kQKStringOptionExact, index));
    EXPECT_EQ(index, 1u);
    QKStringRef a = Native("A");
    EXPECT_TRUE(QKStringFirstIndexOf(text, a, 2, kQKStringOptionExact, index));
    EXPECT_EQ(index, 3u);
    // A forward search starting past the end fails, whereas the backward search below cuts its
    // limit of 10 to the length.
    EXPECT_FALSE(QKStringFirstIndexOf(text, a, 6, kQKStringOptionExact, index));
    EXPECT_TRUE(QKStringLastIndexOf(text, a, 10, kQKStringOptionExact, index));
    EXPECT_EQ(index, 3u);
    QKStringRef abcabc = Native("abcABC"), abc = Native("abc");
    // Ignoring case, the last match is "ABC" at 3; the exact search has to go back to 0.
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
    // The needle is one unit long, but found.count is 2, for e and U+0301. Code that steps over a
    // match must use this count and not the needle's length.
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
    // A start past the end gives an empty range, which "*" still matches.
    EXPECT_TRUE(QKStringMatchesWildcardInRange(name, 50, 10, star, kQKStringOptionExact));
    EXPECT_TRUE(QKStringMatchesWildcardInRange(name, 0, UINT32_MAX, q, kQKStringOptionExact));
    QKStringRef upper = Wide(u"NOTES.TXT\u4E2D");
    // The range of 9 leaves out the final U+4E2D, which would otherwise follow ".TXT" and spoil
    // the match.
    EXPECT_TRUE(QKStringMatchesWildcardInRange(upper, 0, 9, pattern, kQKStringOptionFolded));
    EXPECT_FALSE(QKStringMatchesWildcardInRange(upper, 0, 9, pattern, kQKStringOptionExact));
    // No filter may stay alive after the calls above, whether they matched or not.
    EXPECT_EQ(QKTextFilterGetLiveCount(), 0u);
    for (QKStringRef s : {name, pattern, star, q, upper})
        QKValueRelease(s);
}

TEST(StringOps, Direction) {
    QKStringRef native = Native("abc"), hebrew = Wide(u"  \u05D0\u05D1 abc"), mixed = Wide(u"x\u05D0");
    EXPECT_TRUE(QKStringIsLeftToRight(native));
    // The leading spaces have no direction, so the first letter decides: Hebrew here, despite the
    // "abc" after it, and the Latin x in mixed.
    EXPECT_FALSE(QKStringIsLeftToRight(hebrew));
    EXPECT_TRUE(QKStringIsLeftToRight(mixed));
    for (QKStringRef s : {native, hebrew, mixed})
        QKValueRelease(s);
}
