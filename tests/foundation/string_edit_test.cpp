// String edits: appending, inserting, removing and replacing ranges, find and replace,
// case mapping and normalisation.
#include "string_test_support.h"

#include <string>

// The search goes on behind each match, so "aaa" loses one "aa" and keeps the last a, giving "ba".
// An empty pattern matches nothing and leaves the text alone, where it could otherwise match at
// every position without end.
TEST(StringOps, ReplaceAllAdvancesByEachMatchsLength) {
    struct Case {
        const char16_t *text, *pattern, *replacement;
        QKStringOptions option;
        // Selects UTF-16 storage for the text, so the same replacement is tried on both storage
        // forms.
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
            // The cast keeps one byte of each unit, so rows that are not wide must hold ASCII text
            // only.
            for (const char16_t *p = c.text; *p != 0; p++)
                n += static_cast<char>(*p);
            s = Mutable(n.c_str());
        }
        QKStringRef p = nullptr, r = nullptr;
        ASSERT_TRUE(QKStringCreateWithChars(c.pattern, Length16(c.pattern), p));
        ASSERT_TRUE(QKStringCreateWithChars(c.replacement, Length16(c.replacement), r));
        ASSERT_TRUE(QKStringFindAndReplace(s, p, r, c.option));
        EXPECT_TRUE(Is(s, c.expected)) << std::string(UnitsOf(s).begin(), UnitsOf(s).end());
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
    // Folded comparison with native text gives the right answer only if the string no longer
    // counts as impossible to match.
    EXPECT_TRUE(QKStringIsEqualTo(s, ab, kQKStringOptionFolded));
    QKStringRef t = MutableWide(u"a\u4E2D");
    // Removing is the other way to lose the last non-native character. What is left, "a", must
    // match "A" when folded.
    ASSERT_TRUE(QKStringRemove(t, 1, 1));
    QKStringRef a = Native("A");
    EXPECT_TRUE(QKStringIsEqualTo(t, a, kQKStringOptionFolded));
    for (QKStringRef x : {s, p, r, ab, t, a})
        QKValueRelease(x);
}

TEST(StringOps, ReplaceChar) {
    QKStringRef s = Mutable("banana");
    // U+20AC has a native byte, so the string stays native. U+4E2D has none, and the next
    // replacement forces UTF-16 storage.
    ASSERT_TRUE(QKStringFindAndReplaceChar(s, u'a', 0x20AC, kQKStringOptionExact));
    EXPECT_TRUE(QKStringIsNative(s));
    EXPECT_TRUE(Is(s, u"b\u20ACn\u20ACn\u20AC"));
    ASSERT_TRUE(QKStringFindAndReplaceChar(s, 0x20AC, 0x4E2D, kQKStringOptionExact));
    EXPECT_FALSE(QKStringIsNative(s));
    EXPECT_TRUE(Is(s, u"b\u4E2Dn\u4E2Dn\u4E2D"));
    // U+1F600 takes two units, so each match grows the text by one, from 6 units to 9, and later
    // matches shift along.
    ASSERT_TRUE(QKStringFindAndReplaceChar(s, 0x4E2D, 0x1F600, kQKStringOptionExact));
    EXPECT_TRUE(Is(s, u"b\U0001F600n\U0001F600n\U0001F600"));
    // The capital N finds the small n because the folded option ignores case.
    ASSERT_TRUE(QKStringFindAndReplaceChar(s, u'N', u'm', kQKStringOptionFolded));
    EXPECT_TRUE(Is(s, u"b\U0001F600m\U0001F600m\U0001F600"));
    QKValueRelease(s);
}

TEST(StringOps, InsertRemoveTrimAndReplaceRanges) {
    QKStringRef s = Mutable("ab");
    const char16_t e_acute = 0x00E9, han = 0x4E2D;
    // Appending UTF-16 units does not by itself change the storage: U+00E9 fits a native byte, and
    // only the Han character after it forces the conversion.
    ASSERT_TRUE(QKStringAppendChars(s, &e_acute, 1));
    EXPECT_TRUE(QKStringIsNative(s));
    ASSERT_TRUE(QKStringAppendChars(s, &han, 1));
    EXPECT_FALSE(QKStringIsNative(s));
    EXPECT_EQ(QKStringGetLength(s), 4u);
    EXPECT_EQ(QKStringFollow(s)->flags & kQKStringFlagCanBeNative, 0u);
    QKValueRelease(s);

    s = Mutable("abcdef");
    // A count past the end is clipped, so 100 removes just the four characters from index 2 on.
    ASSERT_TRUE(QKStringRemove(s, 2, 100));
    EXPECT_TRUE(Is(s, u"ab"));
    QKValueRelease(s);

    s = Mutable("abcdef");
    ASSERT_TRUE(QKStringTrimToRange(s, 1, 2));
    EXPECT_TRUE(Is(s, u"bc"));
    // The source is also the string being edited: the c of "bc" gives way to the whole old text,
    // "bc", making "bbc". Reading the source after the edit had begun would give something else.
    ASSERT_TRUE(QKStringReplace(s, 1, 1, s)); // the string itself as replacement
    EXPECT_TRUE(Is(s, u"bbc"));
    QKStringRef wide = Wide(u"\u4E2D\u6587");
    ASSERT_TRUE(QKStringReplace(s, 0, 2, wide));
    EXPECT_TRUE(Is(s, u"\u4E2D\u6587c"));
    // Only two units follow index 1, so the count of 10 is clipped to them. Native characters go
    // into a string that stays UTF-16.
    ASSERT_TRUE(QKStringReplaceWithNativeChars(s, 1, 10, "xyz", 3));
    EXPECT_TRUE(Is(s, u"\u4E2Dxyz"));
    // The range "xy" is taken from the text as it was before the insertion opened a gap at index
    // 1.
    ASSERT_TRUE(QKStringInsertSubstring(s, 1, s, 1, 2)); // a range of itself
    EXPECT_TRUE(Is(s, u"\u4E2Dxyxyz"));
    // From index 1 the source has one character left, so the count of 5 copies only that one.
    ASSERT_TRUE(QKStringPrependSubstring(s, wide, 1, 5));
    EXPECT_TRUE(Is(s, u"\u6587\u4E2Dxyxyz"));
    ASSERT_TRUE(QKStringAppend(s, s)); // appending a string to itself doubles it
    EXPECT_TRUE(Is(s, u"\u6587\u4E2Dxyxyz\u6587\u4E2Dxyxyz"));
    // The 3 counts repetitions and the final 2 is the length of the pattern, so six units are
    // inserted.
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
    // The literal is split because B is a hex digit and would be read as part of the escape.
    QKStringRef s = Mutable("\xC0" "B");
    ASSERT_TRUE(QKStringFoldCase(s, kQKStringOptionCaseless));
    EXPECT_TRUE(Is(s, u"\u00E0b"));
    QKValueRelease(s);
    s = MutableWide(u"ab\u4E2D");
    ASSERT_TRUE(QKStringFoldCase(s, kQKStringOptionExact));
    EXPECT_TRUE(Is(s, u"ab\u4E2D"));
    // The option that turned the native text above into lower case gives capitals here, while the
    // exact option changed nothing. Callers cannot count on one direction from the result.
    ASSERT_TRUE(QKStringFoldCase(s, kQKStringOptionCaseless));
    EXPECT_TRUE(Is(s, u"AB\u4E2D"));
    QKValueRelease(s);

    s = MutableWide(u"stra\u00DFe \u4E2D");
    // The sharp s becomes SS, so the text grows by one unit. Lower case then gives "ss": the round
    // trip does not restore the original.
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
    // Text that is already in NFC comes back as the same object with a reference of its own, so
    // both out and native are released.
    EXPECT_EQ(out, native);
    QKValueRelease(out);
    QKStringRef half = Native("\xBD");
    ASSERT_TRUE(QKStringNormalizedToNFKC(half, out));
    // The compatibility form splits the single character into three: 1, U+2044 and 2. NFKD gives
    // the same below, since composing does not join them again.
    EXPECT_TRUE(Is(out, u"1\u20442"));
    QKValueRelease(out);
    QKStringRef d = Wide(u"e\u0301");
    ASSERT_TRUE(QKStringNormalizedToNFC(d, out));
    // Composing leaves a single character with a native byte, and the result is stored as native
    // although its source was UTF-16.
    EXPECT_TRUE(QKStringIsNative(out));
    EXPECT_TRUE(Is(out, u"\u00E9"));
    QKValueRelease(out);
    QKStringRef e = Native("\xE9");
    ASSERT_TRUE(QKStringNormalizedToNFD(e, out));
    EXPECT_TRUE(Is(out, u"e\u0301"));
    // Each call hands over a new reference through out, so the previous one is released before out
    // is used again.
    QKValueRelease(out);
    ASSERT_TRUE(QKStringNormalizedToNFKD(half, out));
    EXPECT_TRUE(Is(out, u"1\u20442"));
    QKValueRelease(out);
    for (QKStringRef x : {native, half, d, e})
        QKValueRelease(x);
}
