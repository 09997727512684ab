/*
 * Converts ranges between UTF-16 or native code units and larger text units (code points,
 * graphemes, sentences, words), and checks both directions. Mapping takes an index and count of
 * larger units and yields code units; unmapping goes back and can refuse a range. One result
 * variable is reused from call to call, so an expectation always belongs to the call just before
 * it. The scan flags are filled in by the first mapping, so the flag checks depend on the order of
 * calls.
 */
#include "string_test_support.h"

namespace {
void ExpectRange(const QKStringRange &r, uint32_t start, uint32_t count) {
    EXPECT_EQ(r.start, start);
    EXPECT_EQ(r.count, count);
}
} // namespace

TEST(StringUnits, CodepointsAroundASurrogatePair) {
    // The code points start at units 0, 1 and 3, since the pair takes units 1 and 2; the text ends
    // at 4.
    const char16_t text[] = {u'a', 0xD83D, 0xDE00, u'b'};
    QKStringRef s = Wide(text, 4);
    // Must come before the first mapping, which scans the text and sets this flag.
    EXPECT_EQ(s->flags & kQKStringFlagScanned, 0u);
    QKStringRange r{};
    ASSERT_TRUE(QKStringMapCodepointIndices(s, 2, 1, r));
    ExpectRange(r, 3, 1);
    EXPECT_NE(s->flags & kQKStringFlagScanned, 0u);
    EXPECT_EQ(s->flags & kQKStringFlagNoSurrogates, 0u);
    ASSERT_TRUE(QKStringMapCodepointIndices(s, 1, 1, r)); // the pair is one code point
    ExpectRange(r, 1, 2);
    ASSERT_TRUE(QKStringMapCodepointIndices(s, 1, 100, r)); // never past the end
    ExpectRange(r, 1, 3);
    ASSERT_TRUE(QKStringUnmapCodepointIndices(s, 3, 1, r));
    ExpectRange(r, 2, 1);
    ASSERT_TRUE(QKStringUnmapCodepointIndices(s, 1, 2, r));
    ExpectRange(r, 1, 1);
    EXPECT_FALSE(QKStringUnmapCodepointIndices(s, 3, 2, r)); // runs past the end
    ASSERT_TRUE(QKStringMapIndices(s, kQKCharUnitCodepoint, 2, 1, r));
    ExpectRange(r, 3, 1);
    // No clamping here: 7 and 9 come back although the string has only 4 units.
    ASSERT_TRUE(QKStringMapIndices(s, kQKCharUnitCodeunit, 7, 9, r)); // units are handed back
    ExpectRange(r, 7, 9);
    EXPECT_FALSE(QKStringMapIndices(s, 3, 0, 1, r));
    EXPECT_FALSE(QKStringUnmapIndices(s, 9, 0, 1, r));
    QKValueRelease(s);
}

TEST(StringUnits, GraphemesOfNativeAndCombiningText) {
    QKStringRef native = Native("hello");
    QKStringRange r{};
    ASSERT_TRUE(QKStringMapIndices(native, kQKCharUnitGrapheme, 1, 3, r));
    ExpectRange(r, 1, 3);
    // Only one grapheme is left from index 4, so the count of 9 is cut to 1.
    ASSERT_TRUE(QKStringMapIndices(native, kQKCharUnitGrapheme, 4, 9, r));
    ExpectRange(r, 4, 1);
    QKValueRelease(native);

    const char16_t text[] = {u'e', 0x0301, u'x'};
    QKStringRef s = Wide(text, 3);
    ASSERT_TRUE(QKStringMapIndices(s, kQKCharUnitGrapheme, 0, 1, r));
    ExpectRange(r, 0, 2);
    EXPECT_EQ(s->flags & kQKStringFlagNoCombining, 0u);
    ASSERT_TRUE(QKStringMapIndices(s, kQKCharUnitGrapheme, 1, 1, r));
    ExpectRange(r, 2, 1);
    // A start beyond the last grapheme still succeeds, with an empty range at the text's end.
    ASSERT_TRUE(QKStringMapIndices(s, kQKCharUnitGrapheme, 5, 1, r));
    ExpectRange(r, 3, 0);
    ASSERT_TRUE(QKStringUnmapIndices(s, kQKCharUnitGrapheme, 2, 1, r));
    ExpectRange(r, 1, 1);
    ASSERT_TRUE(QKStringUnmapIndices(s, kQKCharUnitGrapheme, 3, 0, r)); // at the end
    ExpectRange(r, 2, 0);
    EXPECT_FALSE(QKStringUnmapBoundaryIndices(s, kQKBreakIteratorTypeCharacter, kQKDefaultLocale, 2, 2, r));
    QKValueRelease(s);

    // UTF-16 text without pairs or marks has one grapheme per unit, with no iterator.
    const char16_t plain[] = {0x4E2D, 0x6587, u'!'};
    QKStringRef p = Wide(plain, 3);
    ASSERT_TRUE(QKStringMapIndices(p, kQKCharUnitGrapheme, 1, 1, r));
    ExpectRange(r, 1, 1);
    EXPECT_NE(p->flags & kQKStringFlagScanned, 0u);
    EXPECT_NE(p->flags & kQKStringFlagNoCombining, 0u);
    QKValueRelease(p);
}

TEST(StringUnits, Sentences) {
    QKStringRef s = Native("One. Two. Three.");
    QKStringRange r{};
    ASSERT_TRUE(QKStringMapSentenceIndices(s, kQKDefaultLocale, 1, 1, r));
    // A sentence keeps its trailing space: "One. " covers units 0 to 4, so "Two. " is 5 to 9.
    ExpectRange(r, 5, 5);
    ASSERT_TRUE(QKStringMapSentenceIndices(s, kQKDefaultLocale, 7, 1, r));
    ExpectRange(r, 16, 0);
    ASSERT_TRUE(QKStringUnmapSentenceIndices(s, kQKDefaultLocale, 5, 5, r));
    ExpectRange(r, 1, 1);
    ASSERT_TRUE(QKStringUnmapSentenceIndices(s, kQKDefaultLocale, 16, 0, r));
    ExpectRange(r, 3, 0);
    QKValueRelease(s);
}

TEST(StringUnits, Words) {
    QKStringRef s = Native("  hello, world");
    struct Case {
        uint32_t first, count, start, length;
    } cases[] = {{1, 1, 9, 5}, {0, 0, 2, 12}, {0, 1, 2, 5}, {2, 1, 14, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first * 10 + c.count);
        QKStringRange r{};
        ASSERT_TRUE(QKStringFindWordRange(s, kQKDefaultLocale, c.first, c.count, r));
        ExpectRange(r, c.start, c.length);
    }
    QKStringRange r{};
    ASSERT_TRUE(QKStringUnmapWordIndices(s, kQKDefaultLocale, 9, 5, r));
    ExpectRange(r, 1, 1);
    ASSERT_TRUE(QKStringUnmapWordIndices(s, kQKDefaultLocale, 14, 0, r));
    ExpectRange(r, 2, 0);
    // 10 + 5 is 15, one more than the 14 units.
    EXPECT_FALSE(QKStringUnmapWordIndices(s, kQKDefaultLocale, 10, 5, r));
    EXPECT_TRUE(QKUnicodeIsLetterOrDigit(u'7'));
    EXPECT_TRUE(QKUnicodeIsLetterOrDigit(0x4E2D));
    EXPECT_FALSE(QKUnicodeIsLetterOrDigit(u','));
    EXPECT_FALSE(QKUnicodeIsLetterOrDigit(0x00BD)); // a number, but no decimal digit
    QKValueRelease(s);
}
