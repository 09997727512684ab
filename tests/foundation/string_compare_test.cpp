// String equality, ordering and hashing under the four comparison options, over native and
// UTF-16 storage alike.
#include "string_test_support.h"

#include <string>

namespace {

QKStringRef NativeOfByte(uint8_t byte) {
    char c = char(byte);
    QKStringRef s = nullptr;
    // The length is passed as 1, so the lone character needs no terminator. The caller releases
    // the string.
    EXPECT_TRUE(QKStringCreateWithNativeChars(&c, 1, s));
    return s;
}

// The same one character, stored as UTF-16.
QKStringRef WideOfByte(uint8_t byte) {
    char c = char(byte);
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateMutable(0, s));
    EXPECT_TRUE(QKStringAppendNativeChars(s, &c, 1));
    // This step gives the string its UTF-16 storage. Without it the tests below could end up
    // comparing native text with native text.
    EXPECT_TRUE(QKStringUnicodify(s));
    return s;
}

// Whatever compares equal must hash alike, whichever storage form each side has: arrays
// and the uniquing table find keys by hash first.
TEST(StringHashConsistency, EqualStringsHashAlikeInEveryStorageForm) {
    // Every pair of non-zero bytes is tried under each option, 255 * 255 = 65025 pairs at a time.
    // That finds letter pairs nobody thought to list, such as accented ones.
    for (QKStringOptions option : {kQKStringOptionExact, kQKStringOptionNormalized, kQKStringOptionCaseless,
                                   kQKStringOptionFolded}) {
        for (int a = 1; a < 256; a++) {
            for (int b = 1; b < 256; b++) {
                QKStringRef na = NativeOfByte(uint8_t(a)), wb = WideOfByte(uint8_t(b)), nb = NativeOfByte(uint8_t(b));
                // The rule runs one way only: equal strings must share a hash, while unequal ones
                // may collide, so nothing is checked for them.
                if (QKStringIsEqualTo(na, wb, option)) {
                    SCOPED_TRACE(testing::Message() << "option " << option << " bytes " << a << ", " << b);
                    EXPECT_EQ(QKStringHash(na, option), QKStringHash(wb, option));
                }
                // Two native strings are checked as well, since the mixed pair above says nothing
                // about equality within one storage form.
                if (QKStringIsEqualTo(na, nb, option)) {
                    SCOPED_TRACE(testing::Message() << "native, option " << option << " bytes " << a << ", " << b);
                    EXPECT_EQ(QKStringHash(na, option), QKStringHash(nb, option));
                }
                QKValueRelease(na);
                QKValueRelease(wb);
                QKValueRelease(nb);
            }
        }
    }
}

TEST(StringOps, HashIsTheSameInBothStorageForms) {
    QKStringRef native = Native("abc"), wide = Wide(u"abc"), upper = Native("ABC");
    // A fixed value pins the hash function itself. Comparing the two forms with each other would
    // not notice a change that altered both alike.
    EXPECT_EQ(QKStringHash(native, kQKStringOptionExact), 0xAE1E997Du);
    EXPECT_EQ(QKStringHash(wide, kQKStringOptionExact), 0xAE1E997Du);
    // The generic value hash is the exact one, so it keeps "abc" and "ABC" apart in the way exact
    // equality does.
    EXPECT_EQ(QKValueHash(native), 0xAE1E997Du);
    EXPECT_EQ(QKStringHash(upper, kQKStringOptionCaseless), QKStringHash(native, kQKStringOptionCaseless));
    // The four options are the numbers 0 to 3, which lets loops run over them and tables use them
    // as an index.
    for (QKStringOptions o = 0; o < 4; o++)
        EXPECT_EQ(QKStringHash(native, o), QKStringHash(wide, o)) << o;
    // Under the normalising options, decomposed UTF-16 text hashes like its NFC form.
    QKStringRef composed = Native("caf\xE9"), decomposed = Wide(u"cafe\u0301");
    EXPECT_EQ(QKStringHash(composed, kQKStringOptionNormalized), QKStringHash(decomposed, kQKStringOptionNormalized));
    // Exact hashing sees the stored units, U+00E9 on one side and e followed by U+0301 on the
    // other, so the two differ.
    EXPECT_NE(QKStringHash(composed, kQKStringOptionExact), QKStringHash(decomposed, kQKStringOptionExact));
    for (QKStringRef s : {native, wide, upper, composed, decomposed})
        QKValueRelease(s);
}

TEST(StringOps, EqualityUnderTheFourOptions) {
    // The array is indexed by the option number: exact, normalized, caseless, folded.
    struct Case {
        QKStringRef a, b;
        bool equal[4];
    };
    // Normalized and caseless comparison join e and U+0301 into one character, folded comparison
    // does not. That is why the first row ends in false, and why the capital form matches under
    // caseless alone, which both joins and ignores case.
    QKStringRef e_native = Native("\xE9"), e_decomposed = Wide(u"e\u0301"), e_upper = Wide(u"E\u0301");
    // The literal is split because a hex escape takes in every hex digit that follows, and the e
    // would become part of it. The sharp s is not expanded to SS under any option, so this pair
    // stays unequal throughout.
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
            // Equality is asked both ways round, and the ordering must give 0 for exactly the same
            // pairs, or sorting and lookup would disagree.
            EXPECT_EQ(QKStringIsEqualTo(cases[i].b, cases[i].a, o), cases[i].equal[o]);
            EXPECT_EQ(QKStringCompareTo(cases[i].a, cases[i].b, o) == 0, cases[i].equal[o]);
        }
    }
    EXPECT_TRUE(QKStringCannotMatchNative(han, kQKStringOptionExact));
    // U+0301 has no native byte of its own, yet with e it composes to a character that has one.
    // Answering true here would rule out a match that normalized comparison does find.
    EXPECT_FALSE(QKStringCannotMatchNative(e_decomposed, kQKStringOptionNormalized)); // unscanned
    EXPECT_TRUE(QKStringIsEqualToCString(e_decomposed, "\xE9", kQKStringOptionCaseless));
    EXPECT_FALSE(QKStringIsEqualToCString(e_decomposed, "\xE9", kQKStringOptionExact));
    EXPECT_LT(QKStringCompareTo(abc, x, kQKStringOptionExact), 0);
    EXPECT_EQ(QKStringCompareTo(abc, ABC, kQKStringOptionFolded), 0);
    // The rows share strings, abc among them, so each is released once here and not row by row.
    for (QKStringRef s : {e_native, e_decomposed, e_upper, strasse, upper, han, x, abc, ABC})
        QKValueRelease(s);
}

TEST(StringCompare, HashIsTheSameInBothStorageForms) {
    QKStringRef native = Native("abc"), wide = MutableWide(u"abc"), upper = Native("ABC");
    EXPECT_EQ(0xAE1E997Du, QKStringHash(native, kQKStringOptionExact));
    EXPECT_EQ(0xAE1E997Du, QKStringHash(wide, kQKStringOptionExact));
    EXPECT_EQ(0xAE1E997Du, QKValueHash(wide));
    // The caseless and folded hashes of "ABC" equal the exact hash of "abc", so letters are hashed
    // in their lower case form. The same value is expected from UTF-16 storage below.
    EXPECT_EQ(0xAE1E997Du, QKStringHash(upper, kQKStringOptionCaseless));
    EXPECT_EQ(0xAE1E997Du, QKStringHash(upper, kQKStringOptionFolded));
    QKStringRef wide_upper = MutableWide(u"ABC");
    EXPECT_EQ(0xAE1E997Du, QKStringHash(wide_upper, kQKStringOptionCaseless));
    // The native byte 0x80 stands for U+20AC. Both forms give one hash, so the native side must
    // hash the character and not the raw byte.
    QKStringRef euro = MutableWide(u"\u20AC"), native_euro = Native("\x80");
    EXPECT_EQ(0x8892CC71u, QKStringHash(euro, kQKStringOptionExact));
    EXPECT_EQ(0x8892CC71u, QKStringHash(native_euro, kQKStringOptionExact));
    QKStringRef decomposed = MutableWide(u"e\u0301"), composed = Native("\xE9");
    EXPECT_EQ(QKStringHash(composed, kQKStringOptionNormalized), QKStringHash(decomposed, kQKStringOptionNormalized));
    EXPECT_NE(QKStringHash(composed, kQKStringOptionExact), QKStringHash(decomposed, kQKStringOptionExact));
    for (QKStringRef s : {native, wide, upper, wide_upper, euro, native_euro, decomposed, composed})
        QKValueRelease(s);
}

// The two sides are functions and not strings, so the table owns nothing: each run of the loop
// makes a fresh pair and releases it.
struct EqualityCase {
    const char *name;
    QKStringRef (*a)();
    QKStringRef (*b)();
    bool equal[4]; // under options 0, 1, 2, 3
};

TEST(StringCompare, EqualityUnderEachOption) {
    // "?" must not match the Han character, which has no native byte and could be mistaken for a
    // replacement mark. In the wide case row that character appears on both sides, so only the
    // letters differ. The high letters \x8A\xC0 and \x9A\xE0 differ by case alone, which shows
    // that folding reaches beyond ASCII.
    const EqualityCase cases[] = {
        {"same letters", [] { return Native("abc"); }, [] { return MutableWide(u"abc"); }, {true, true, true, true}},
        {"case", [] { return Native("ABC"); }, [] { return Native("abc"); }, {false, false, true, true}},
        {"case, wide", [] { return MutableWide(u"ABC\u4E2D"); }, [] { return MutableWide(u"abc\u4E2D"); }, {false, false, true, true}},
        {"sharp s", [] { return Native("Stra\xDF" "e"); }, [] { return Native("STRASSE"); },
         {false, false, false, false}},
        {"han against native", [] { return FromUnits(u"\u4E2D"); }, [] { return Native("?"); },
         {false, false, false, false}},
        {"decomposed against native", [] { return MutableWide(u"e\u0301"); }, [] { return Native("\xE9"); },
         {false, true, true, false}},
        {"decomposed capital", [] { return MutableWide(u"E\u0301"); }, [] { return Native("\xE9"); },
         {false, false, true, false}},
        {"empty", [] { return Native(""); }, [] { return Mutable(""); }, {true, true, true, true}},
        {"one empty", [] { return Native(""); }, [] { return Native("a"); }, {false, false, false, false}},
        {"native high letters", [] { return Native("\x8A\xC0"); }, [] { return Native("\x9A\xE0"); },
         {false, false, true, true}},
    };
    for (const EqualityCase &c : cases) {
        SCOPED_TRACE(c.name);
        QKStringRef a = c.a(), b = c.b();
        for (QKStringOptions o = 0; o < 4; o++) {
            EXPECT_EQ(c.equal[o], QKStringIsEqualTo(a, b, o)) << "option " << o;
            EXPECT_EQ(c.equal[o], QKStringIsEqualTo(b, a, o)) << "option " << o;
            // Only equal pairs have to share a hash, in keeping with the rule tested for single
            // bytes above.
            if (c.equal[o]) {
                EXPECT_EQ(QKStringHash(a, o), QKStringHash(b, o)) << "option " << o;
            }
        }
        QKValueRelease(a);
        QKValueRelease(b);
    }
}

// UTF-16 strings whose units all have native bytes, made by paths that keep UTF-16
// storage, still equal the native form of their text under every option.
TEST(StringCompare, UnicodeStoredTextThatCouldBeNativeMatchesNativeText) {
    QKDataRef d = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes("ab", 2, d));
    // Three ways lead to "ab" in UTF-16 storage: Latin-1 data, a substring that leaves out the Han
    // character, and joining such a part with the empty string.
    QKStringRef latin = nullptr, part = nullptr, joined = nullptr, from_han = FromUnits(u"\u4E2Dab");
    ASSERT_TRUE(QKStringCreateWithDataAsLatin1(d, false, latin));
    ASSERT_TRUE(QKStringMutableCopySubstring(from_han, 1, 2, part));
    ASSERT_TRUE(QKStringCreateByConcatenating(joined, part, kQKEmptyString));
    QKStringRef native = Native("ab");
    for (QKStringRef s : {latin, part, joined}) {
        // Storage form and content are separate facts: these strings are not native, but they
        // could be. Comparison has to go by the second, or it would turn down native text that is
        // equal.
        EXPECT_FALSE(QKStringIsNative(s));
        EXPECT_TRUE(QKStringCanBeNative(s));
        for (QKStringOptions o = 0; o < 4; o++) {
            EXPECT_TRUE(QKStringIsEqualTo(s, native, o)) << o;
            EXPECT_TRUE(QKStringIsEqualToCString(s, "ab", o)) << o;
        }
    }
    for (QKStringRef s : {latin, part, joined, from_han, native})
        QKValueRelease(s);
    QKValueRelease(d);
}

TEST(StringCompare, EqualityToNativeCharacters) {
    QKStringRef name = Native("Manifest.TXT");
    EXPECT_TRUE(QKStringIsEqualToCString(name, "manifest.txt", kQKStringOptionCaseless));
    EXPECT_TRUE(QKStringIsEqualToCString(name, "MANIFEST.txt", kQKStringOptionFolded));
    EXPECT_FALSE(QKStringIsEqualToCString(name, "manifest.txt", kQKStringOptionExact));
    EXPECT_TRUE(QKStringIsEqualToCString(name, "Manifest.TXT", kQKStringOptionExact));
    // The argument is one character shorter, so a matching prefix is not enough.
    EXPECT_FALSE(QKStringIsEqualToCString(name, "Manifest.TX", kQKStringOptionCaseless));
    // The count of 12 ends just before the exclamation mark, so the character beyond the range
    // must not be read as part of the text.
    EXPECT_TRUE(QKStringIsEqualToNativeChars(name, "manifest.txt!", 12, kQKStringOptionCaseless));
    QKValueRelease(name);

    QKStringRef wide = MutableWide(u"Caf\u00C9");
    EXPECT_TRUE(QKStringIsEqualToCString(wide, "caf\xE9", kQKStringOptionCaseless));
    EXPECT_FALSE(QKStringIsEqualToCString(wide, "caf\xE9", kQKStringOptionExact));
    EXPECT_TRUE(QKStringIsEqualToCString(wide, "Caf\xC9", kQKStringOptionExact));
    QKValueRelease(wide);
    QKStringRef han = FromUnits(u"\u4E2D");
    EXPECT_FALSE(QKStringIsEqualToCString(han, "?", kQKStringOptionCaseless));
    QKValueRelease(han);
}

// Only the sign is compared here. Byte 0x80 sorts after 0x81 because it stands for U+20AC: the
// order follows characters, not native bytes. "ABC" and "abc" give 0 under option 3 but -1 under
// option 0, where 'A' (65) comes before 'a' (97).
TEST(StringCompare, Ordering) {
    struct Case {
        const char *a, *b;
        QKStringOptions option;
        int sign;
    } cases[] = {
        {"abc", "abd", 0, -1}, {"ab", "abc", 0, -1}, {"abc", "ab", 0, 1}, {"ABC", "abc", 3, 0},
        {"ABC", "abc", 0, -1}, {"abc", "abc", 0, 0}, {"", "a", 0, -1},    {"\x80", "\x81", 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        QKStringRef a = Native(c.a), b = Native(c.b);
        int32_t r = QKStringCompareTo(a, b, c.option);
        // This reduces any difference to -1, 0 or 1 so that it can be matched against the table.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0));
        QKValueRelease(a);
        QKValueRelease(b);
    }
    QKStringRef ab = Native("ab"), abc = MutableWide(u"abc"), abd = Native("abd"), pair = MutableWide(u"\U00010000"),
                e000 = MutableWide(u"\uE000");
    // A string that is a prefix of the other comes first, with -1. Otherwise the result is the
    // difference of the first unequal characters, as the next line expects.
    EXPECT_EQ(-1, QKStringCompareTo(ab, abc, kQKStringOptionExact));
    EXPECT_EQ(int32_t('c') - int32_t('d'), QKStringCompareTo(abc, abd, kQKStringOptionExact));
    // U+10000 is stored as D800 DC00. Compared unit by unit, D800 would come before E000, although
    // 0x10000 is the larger code point.
    EXPECT_GT(QKStringCompareTo(pair, e000, kQKStringOptionExact), 0); // by code point, not unit
    // The first unequal unit is the second of a pair in one text: the pair decides.
    QKStringRef with_pair = MutableWide(u"x\U00010000"), lone_high = MutableWide(u"x\xD800\xE000");
    EXPECT_EQ(0x10000 - 0xD800, QKStringCompareTo(with_pair, lone_high, kQKStringOptionExact));
    EXPECT_EQ(0xD800 - 0x10000, QKStringCompareTo(lone_high, with_pair, kQKStringOptionExact));
    for (QKStringRef s : {ab, abc, abd, pair, e000, with_pair, lone_high})
        QKValueRelease(s);
}

// Native text is hashed in blocks of eight bytes, an ASCII block folded at once: every
// length, every position of a non-ASCII byte in its block and every letter at either end
// of its case range must hash as the same text stored as UTF-16 (hashed by its own loop).
TEST(StringHashConsistency, NativeBlocksHashAsTheirUtf16Form) {
    // The first 14 entries are ASCII and the order matters, because the pick below limits itself
    // to them by count. '@', '[', '`' and '{' are the direct neighbours of the letter ranges,
    // where a case test that is off by one would show.
    const char alphabet[] = {'A', 'Z', 'a', 'z', '@', '[', '`', '{', '0', '9', ' ', '~', '\x7F', '\x01',
                             char(0x80), char(0x8A), char(0x9F), char(0xB5), char(0xC0), char(0xDE), char(0xFF)};
    // A fixed seed makes the same texts on every run, so a failure can be repeated from its traced
    // length and round.
    uint32_t seed = 12345;
    // Lengths 0 to 40 cover the empty text, up to five full blocks of eight and every remainder
    // from 0 to 7.
    for (uint32_t length = 0; length <= 40; length++) {
        for (uint32_t round = 0; round < 24; round++) {
            std::string text;
            for (uint32_t i = 0; i < length; i++) {
                // Unsigned arithmetic wraps by definition, which this generator relies on. The
                // pick uses the upper bits because the low bits of such a sequence repeat quickly.
                seed = seed * 1103515245u + 12345u;
                // Most rounds are ASCII only; the others hold one byte of any kind.
                uint32_t pick = (seed >> 16) % (round < 16 ? 14 : sizeof alphabet);
                text += alphabet[pick];
            }
            QKStringRef wide = nullptr;
            ASSERT_TRUE(QKStringCreateMutable(0, wide));
            ASSERT_TRUE(QKStringAppendNativeChars(wide, text.data(), uint32_t(text.size())));
            ASSERT_TRUE(QKStringUnicodify(wide));
            for (QKStringOptions option : {kQKStringOptionExact, kQKStringOptionNormalized, kQKStringOptionCaseless,
                                           kQKStringOptionFolded}) {
                SCOPED_TRACE(testing::Message() << "length " << length << " round " << round << " option " << option);
                // The left side hashes the raw bytes directly, the right side the UTF-16 string,
                // so the two only agree if blocks and leftover bytes are folded exactly as single
                // units are.
                EXPECT_EQ(QKNativeCharsHash(text.data(), uint32_t(text.size()), option), QKStringHash(wide, option));
            }
            QKValueRelease(wide);
        }
    }
}

} // namespace
