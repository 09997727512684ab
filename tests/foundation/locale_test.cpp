// Locales and break iterators. These run in the product under Wine as well: a break
// iterator that works there proves that ICU's data is linked into the program.
#include "test_support.h"

#include "foundation/locale.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "platform/primitives/locale.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

namespace {

// Owns one string reference.
struct Str {
    QKStringRef s = nullptr;
    Str() = default;
    explicit Str(QKStringRef v) : s(v) {}
    ~Str() { QKValueRelease(s); }
    Str(const Str &) = delete;
    Str &operator=(const Str &) = delete;
};

QKStringRef MakeNative(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, s));
    return s;
}

QKStringRef MakeUnits(const std::u16string &units) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithChars(units.data(), static_cast<uint32_t>(units.size()), s));
    return s;
}

// A string stored as UTF-16 even when every character has a native byte.
QKStringRef MakeWide(const std::u16string &units) {
    QKStringRef s = MakeUnits(units);
    EXPECT_NE(QKStringGetCharPtr(s), nullptr);
    EXPECT_FALSE(QKStringIsNative(s));
    return s;
}

std::string Narrow(QKStringRef s) {
    std::string out;
    for (uint32_t i = 0; i < QKStringGetLength(s); i++)
        out += static_cast<char>(QKStringGetCharAtIndex(s, i));
    return out;
}

struct Locale {
    QKLocaleRef l = nullptr;
    ~Locale() { QKLocaleRelease(l); }
};

std::vector<int32_t> Boundaries(QKBreakIteratorRef it) {
    std::vector<int32_t> out;
    for (int32_t b = QKBreakIteratorNext(it); b != kQKBreakIteratorDone; b = QKBreakIteratorNext(it))
        out.push_back(b);
    return out;
}

} // namespace

TEST(Locale, NamePartsAndDisplayNames) {
    Str en(MakeNative("en_US")), fr(MakeNative("fr_CA")), zh(MakeNative("zh_Hant_TW"));
    Locale l_en, l_fr, l_zh;
    ASSERT_TRUE(QKLocaleCreateWithName(en.s, l_en.l));
    ASSERT_TRUE(QKLocaleCreateWithName(fr.s, l_fr.l));
    ASSERT_TRUE(QKLocaleCreateWithName(zh.s, l_zh.l));
    EXPECT_EQ(l_en.l->references, 1);

    EXPECT_EQ(Narrow(QKLocaleGetName(l_en.l)), "en_US");
    EXPECT_EQ(Narrow(QKLocaleGetCountry(l_en.l)), "US");
    EXPECT_EQ(Narrow(QKLocaleGetCountry(l_fr.l)), "CA");
    EXPECT_EQ(Narrow(QKLocaleGetLanguage(l_fr.l)), "fr");
    EXPECT_EQ(Narrow(QKLocaleGetScript(l_zh.l)), "Hant");
    // A part the locale does not have is the empty string, asked again every time.
    EXPECT_TRUE(QKStringIsEmpty(QKLocaleGetScript(l_en.l)));
    EXPECT_TRUE(QKStringIsEmpty(QKLocaleGetScript(l_en.l)));
    // The cache hands out the same string on the second request.
    EXPECT_EQ(QKLocaleGetCountry(l_fr.l), QKLocaleGetCountry(l_fr.l));

    QKStringRef name = nullptr, language = nullptr, country = nullptr;
    ASSERT_TRUE(QKLocaleCopyDisplayName(l_fr.l, l_en.l, name));
    ASSERT_TRUE(QKLocaleCopyDisplayLanguage(l_fr.l, l_en.l, language));
    ASSERT_TRUE(QKLocaleCopyDisplayCountry(l_fr.l, l_en.l, country));
    Str hold_name(name), hold_language(language), hold_country(country);
    EXPECT_EQ(Narrow(name), "French (Canada)");
    EXPECT_EQ(Narrow(language), "French");
    EXPECT_EQ(Narrow(country), "Canada");

    // In French, the language of the second locale.
    QKStringRef french = nullptr;
    ASSERT_TRUE(QKLocaleCopyDisplayCountry(l_en.l, l_fr.l, french));
    Str hold_french(french);
    EXPECT_EQ(Narrow(french), "\xC9tats-Unis");

    QKStringRef script = nullptr;
    ASSERT_TRUE(QKLocaleCopyDisplayScript(l_zh.l, l_en.l, script));
    Str hold_script(script);
    EXPECT_EQ(Narrow(script), "Traditional Han");
}

TEST(Locale, NameInEitherStorageFormNamesTheSameLocale) {
    // ASCII held as UTF-16 is the same identifier; anything else is ICU's default locale.
    Str wide(MakeWide(u"fr_CA")), odd(MakeUnits(u"fr_\u4E2D"));
    Locale l_wide, l_odd;
    ASSERT_TRUE(QKLocaleCreateWithName(wide.s, l_wide.l));
    EXPECT_EQ(Narrow(QKLocaleGetName(l_wide.l)), "fr_CA");
    ASSERT_TRUE(QKLocaleCreateWithName(odd.s, l_odd.l));
    EXPECT_STREQ(QKLocaleGetICULocale(l_odd.l).getName(), icu::Locale::getDefault().getName());
}

TEST(Locale, FromWindowsLocaleIdentifiers) {
    struct Case {
        uint32_t lcid;
        const char *name;
        int32_t characters;
    } cases[] = {
        {0x0409, "en_US", kQKLocaleOrientationLeftToRight},
        {0x0C0C, "fr_CA", kQKLocaleOrientationLeftToRight},
        {0x0407, "de_DE", kQKLocaleOrientationLeftToRight},
        {0x0401, "ar_SA", kQKLocaleOrientationRightToLeft},
        {0x040D, "he_IL", kQKLocaleOrientationRightToLeft},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Locale l;
        ASSERT_TRUE(QKLocaleCreateWithLCID(c.lcid, l.l));
        EXPECT_EQ(Narrow(QKLocaleGetName(l.l)), c.name);
        EXPECT_EQ(QKLocaleGetCharacterOrientation(l.l), c.characters);
        EXPECT_EQ(QKLocaleGetLineOrientation(l.l), kQKLocaleOrientationTopToBottom);
    }
    // ICU knows no locale for this identifier.
    Locale none;
    EXPECT_FALSE(QKLocaleCreateWithLCID(0x12345, none.l));
    EXPECT_EQ(none.l, nullptr);
}

TEST(Locale, UserLocaleAndDefaultLocale) {
    // The user's locale is the one of the system's user default locale identifier.
    Locale user, by_id;
    ASSERT_TRUE(QKLocaleCreateForUser(user.l));
    EXPECT_FALSE(QKStringIsEmpty(QKLocaleGetLanguage(user.l)));
    ASSERT_TRUE(QKLocaleCreateWithLCID(QKPlatformGetUserDefaultLocaleId(), by_id.l));
    EXPECT_EQ(Narrow(QKLocaleGetName(user.l)), Narrow(QKLocaleGetName(by_id.l)));

    ASSERT_NE(kQKDefaultLocale, nullptr);
    EXPECT_EQ(Narrow(QKLocaleGetName(kQKDefaultLocale)), "en_US");
}

TEST(Locale, RetainAndRelease) {
    Str en(MakeNative("en_US"));
    QKLocaleRef l = nullptr;
    ASSERT_TRUE(QKLocaleCreateWithName(en.s, l));
    EXPECT_EQ(QKLocaleRetain(l), l);
    EXPECT_EQ(l->references, 2);
    QKLocaleRelease(l);
    EXPECT_EQ(l->references, 1);
    QKLocaleRelease(l); // frees it; the sanitizers watch for leaks and double frees
    QKLocaleRelease(nullptr);
}

// Break rules, dictionaries and collation live in ICU's data: a program linked with a stub
// data library builds fine and fails here.
TEST(BreakIterator, ICUDataIsLinkedIn) {
    Str de(MakeNative("de_CH"));
    Locale l;
    ASSERT_TRUE(QKLocaleCreateWithName(de.s, l.l));
    for (uint32_t kind = 0; kind < kQKBreakIteratorTypeCount; kind++) {
        QKBreakIteratorRef it = nullptr;
        ASSERT_TRUE(QKLocaleBreakIteratorCreate(l.l, kind, it)) << "no break rules for kind " << kind
                                                                << ": ICU's data is missing from the program";
        QKBreakIteratorDestroy(it);
    }
}

TEST(BreakIterator, KindsOverTheirTexts) {
    struct Case {
        uint32_t kind;
        std::u16string text;
        std::vector<int32_t> boundaries;
    } cases[] = {
        // Graphemes: e with a combining acute is one; so is a surrogate pair.
        {kQKBreakIteratorTypeCharacter, u"e\u0301x\U0001F600", {2, 3, 5}},
        {kQKBreakIteratorTypeWord, u"hello, world", {5, 6, 7, 12}},
        {kQKBreakIteratorTypeLine, u"ab cd ef", {3, 6, 8}},
        {kQKBreakIteratorTypeSentence, u"Hi there. Bye now.", {10, 18}},
        // Title-case boundaries are where a word begins (and the end).
        {kQKBreakIteratorTypeTitle, u"one two", {4, 7}},
        // Thai has no spaces: its words come from ICU's dictionary data.
        {kQKBreakIteratorTypeWord, u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22", {4, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        QKBreakIteratorRef it = nullptr;
        ASSERT_TRUE(QKLocaleBreakIteratorCreate(kQKDefaultLocale, c.kind, it));
        Str text(MakeUnits(c.text));
        ASSERT_TRUE(QKBreakIteratorSetText(it, text.s));
        EXPECT_EQ(Boundaries(it), c.boundaries);
        // After the last boundary there are no more.
        EXPECT_EQ(QKBreakIteratorNext(it), kQKBreakIteratorDone);
        QKBreakIteratorDestroy(it);
    }
}

TEST(BreakIterator, PositionQueries) {
    QKBreakIteratorRef it = nullptr;
    ASSERT_TRUE(QKLocaleBreakIteratorCreate(kQKDefaultLocale, kQKBreakIteratorTypeWord, it));
    Str text(MakeNative("one two three"));
    ASSERT_TRUE(QKBreakIteratorSetText(it, text.s));
    // Setting the text widened the string to UTF-16 in place.
    EXPECT_FALSE(QKStringIsNative(text.s));

    EXPECT_EQ(QKBreakIteratorFollowing(it, 1), 3);
    EXPECT_EQ(QKBreakIteratorFollowing(it, 8), 13);
    EXPECT_EQ(QKBreakIteratorFollowing(it, 13), kQKBreakIteratorDone);
    EXPECT_EQ(QKBreakIteratorPreceding(it, 5), 4);
    EXPECT_EQ(QKBreakIteratorPreceding(it, 0), kQKBreakIteratorDone);
    EXPECT_TRUE(QKBreakIteratorIsBoundary(it, 4));
    EXPECT_FALSE(QKBreakIteratorIsBoundary(it, 5));
    // Boundaries 3, 4, 7, 8, 13: two on from 3 is 7.
    EXPECT_EQ(QKBreakIteratorFollowing(it, 0), 3);
    EXPECT_EQ(QKBreakIteratorAdvance(it, 2), 7);
    QKBreakIteratorDestroy(it);
    QKBreakIteratorDestroy(nullptr);
}

TEST(BreakIterator, HandlesOfOneKindShareTheIterator) {
    QKBreakIteratorRef first = nullptr, second = nullptr, other_kind = nullptr;
    ASSERT_TRUE(QKLocaleBreakIteratorCreate(kQKDefaultLocale, kQKBreakIteratorTypeWord, first));
    ASSERT_TRUE(QKLocaleBreakIteratorCreate(kQKDefaultLocale, kQKBreakIteratorTypeWord, second));
    ASSERT_TRUE(QKLocaleBreakIteratorCreate(kQKDefaultLocale, kQKBreakIteratorTypeLine, other_kind));
    EXPECT_EQ(first->iterator, second->iterator);
    EXPECT_NE(first->iterator, other_kind->iterator);

    Str a(MakeNative("aaaa bbbb")), b(MakeNative("cc dd")), c(MakeNative("x y"));
    ASSERT_TRUE(QKBreakIteratorSetText(first, a.s));
    ASSERT_TRUE(QKBreakIteratorSetText(other_kind, c.s));
    EXPECT_EQ(QKBreakIteratorNext(first), 4);
    ASSERT_TRUE(QKBreakIteratorSetText(second, b.s));
    // The first handle now walks the second's text; the line iterator is untouched.
    EXPECT_EQ(Boundaries(first), (std::vector<int32_t>{2, 3, 5}));
    EXPECT_EQ(Boundaries(other_kind), (std::vector<int32_t>{2, 3}));

    // The shared iterator is left on the destroyed handle's text no longer: a handle that
    // has set no text of its own then walks an empty text.
    QKBreakIteratorDestroy(second);
    EXPECT_EQ(QKBreakIteratorFollowing(first, 0), kQKBreakIteratorDone);
    QKBreakIteratorDestroy(first);
    QKBreakIteratorDestroy(other_kind);
}

TEST(BreakIterator, HandleKeepsItsLocaleAlive) {
    Str fr(MakeNative("fr_FR"));
    QKLocaleRef l = nullptr;
    ASSERT_TRUE(QKLocaleCreateWithName(fr.s, l));
    QKBreakIteratorRef it = nullptr;
    ASSERT_TRUE(QKLocaleBreakIteratorCreate(l, kQKBreakIteratorTypeCharacter, it));
    QKLocaleRelease(l);
    Str text(MakeNative("abc"));
    ASSERT_TRUE(QKBreakIteratorSetText(it, text.s));
    EXPECT_EQ(Boundaries(it), (std::vector<int32_t>{1, 2, 3}));
    QKBreakIteratorDestroy(it);
}

TEST(BreakIterator, KindOutsideTheFiveFails) {
    QKBreakIteratorRef it = nullptr;
    EXPECT_FALSE(QKLocaleBreakIteratorCreate(kQKDefaultLocale, 5, it));
    EXPECT_EQ(it, nullptr);
}

TEST(BreakIterator, NextWordRangeSkipsSegmentsWithoutLettersOrDigits) {
    struct Case {
        std::u16string text;
        std::vector<QKStringRange> words;
    } cases[] = {
        {u"  hello, world", {{2, 5}, {9, 5}}},
        {u"42 is 6\u00D77", {{0, 2}, {3, 2}, {6, 1}, {8, 1}}},
        {u"... ,,, !", {}},
        // A letter outside the Basic Multilingual Plane counts: the walk steps over pairs.
        {u"- \U0001D400x -", {{2, 3}}},
        {u"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        QKBreakIteratorRef it = nullptr;
        ASSERT_TRUE(QKLocaleBreakIteratorCreate(kQKDefaultLocale, kQKBreakIteratorTypeWord, it));
        Str text(MakeUnits(c.text));
        ASSERT_TRUE(QKBreakIteratorSetText(it, text.s));
        QKStringRange range = {0, 0};
        std::vector<QKStringRange> found;
        while (QKBreakIteratorNextWordRange(text.s, it, range))
            found.push_back(range);
        ASSERT_EQ(found.size(), c.words.size());
        for (size_t i = 0; i < found.size(); i++) {
            EXPECT_EQ(found[i].start, c.words[i].start) << i;
            EXPECT_EQ(found[i].count, c.words[i].count) << i;
        }
        QKBreakIteratorDestroy(it);
    }
}

TEST(BreakIterator, NextWordRangeRejectsARangePastTheText) {
    QKBreakIteratorRef it = nullptr;
    ASSERT_TRUE(QKLocaleBreakIteratorCreate(kQKDefaultLocale, kQKBreakIteratorTypeWord, it));
    Str text(MakeNative("ab cd"));
    ASSERT_TRUE(QKBreakIteratorSetText(it, text.s));
    QKStringRange range = {4, 9};
    EXPECT_FALSE(QKBreakIteratorNextWordRange(text.s, it, range));
    QKBreakIteratorDestroy(it);
}

TEST(Locale, ICUStringGlue) {
    icu::UnicodeString source(u"caf\u00E9 \u4E2D");
    QKStringRef s = nullptr;
    ASSERT_TRUE(QKStringCreateWithICUString(source, s));
    Str hold(s);
    EXPECT_EQ(QKStringGetLength(s), 6u);
    EXPECT_EQ(QKStringGetCharAtIndex(s, 5), u'\u4E2D');

    // A native string goes over as its UTF-16 units (0x80 is the euro sign).
    Str native(MakeNative("a\x80"));
    icu::UnicodeString target(u"old");
    ASSERT_TRUE(QKStringAssignToICUString(native.s, target));
    EXPECT_TRUE(target == icu::UnicodeString(u"a\u20AC"));
}
