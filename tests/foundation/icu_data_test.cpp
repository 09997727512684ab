// The ICU data that the win32 programs carry is trimmed to deps/icu-data.list. These run
// under Wine as on the host and show that each kind of data the engine reads is still
// there; on win32 they also show that what the list leaves out has gone.
#include "test_support.h"

#include "foundation/locale.h"
#include "foundation/string.h"
#include "foundation/unicode/unicode.h"
#include "foundation/value.h"

#include <unicode/ucnv.h>
#include <unicode/udat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using LocaleHolder = std::unique_ptr<QKLocale, void (*)(QKLocaleRef)>;

LocaleHolder MakeLocale(const char *name) {
    QKTestString s(std::u16string(name, name + strlen(name)));
    QKLocaleRef l = nullptr;
    EXPECT_TRUE(QKLocaleCreateWithName(s.get(), l)) << name;
    return LocaleHolder(l, QKLocaleRelease);
}

std::vector<int32_t> Boundaries(uint32_t kind, const std::u16string &text) {
    std::vector<int32_t> out;
    QKBreakIteratorRef it = nullptr;
    if (!QKLocaleBreakIteratorCreate(kQKDefaultLocale, kind, it))
        return out;
    QKTestString s(text);
    if (QKBreakIteratorSetText(it, s.get()))
        for (int32_t b = QKBreakIteratorNext(it); b != kQKBreakIteratorDone; b = QKBreakIteratorNext(it))
            out.push_back(b);
    QKBreakIteratorDestroy(it);
    return out;
}

int32_t Compare(QKLocaleRef locale, uint32_t options, const std::u16string &a, const std::u16string &b) {
    return QKLocaleCompareChars(locale, options, a.data(), static_cast<uint32_t>(a.size()), b.data(),
                                static_cast<uint32_t>(b.size()));
}

} // namespace

// Without its dictionary ICU takes a whole run of these scripts for one word; the splits
// below come from the Thai, Lao, Khmer, Burmese and CJK dictionaries.
TEST(ICUData, DictionaryBreakEngines) {
    struct Case {
        const char *what;
        uint32_t kind;
        std::u16string text;
        std::vector<int32_t> boundaries;
    } cases[] = {
        // "Thai is quite easy", broken into lines.
        {"Thai", kQKBreakIteratorTypeLine,
         u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E07\u0E48\u0E32\u0E22\u0E19\u0E34\u0E14\u0E40\u0E14\u0E35"
         u"\u0E22\u0E27",
         {4, 7, 11, 14, 19}},
        // "Lao language".
        {"Lao", kQKBreakIteratorTypeWord, u"\u0E9E\u0EB2\u0EAA\u0EB2\u0EA5\u0EB2\u0EA7", {4, 7}},
        // "I love you".
        {"Khmer", kQKBreakIteratorTypeWord,
         u"\u1781\u17D2\u1789\u17BB\u17C6\u179F\u17D2\u179A\u179B\u17B6\u1789\u17CB\u17A2\u17D2\u1793\u1780",
         {5, 12, 16}},
        // "I go to school".
        {"Burmese", kQKBreakIteratorTypeWord,
         u"\u1000\u103B\u103D\u1014\u103A\u1010\u1031\u102C\u103A\u1000\u103B\u1031\u102C\u1004\u103A\u1038\u101E"
         u"\u103D\u102C\u1038\u1010\u101A\u103A",
         {9, 16, 20, 23}},
        // "I like Beijing".
        {"Chinese", kQKBreakIteratorTypeWord, u"\u6211\u559C\u6B22\u5317\u4EAC", {1, 3, 5}},
        // "(I) speak Japanese".
        {"Japanese", kQKBreakIteratorTypeWord, u"\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u307E\u3059",
         {3, 4, 5, 6, 8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Boundaries(c.kind, c.text), c.boundaries);
    }
}

// NFC and NFD are built into ICU's code; NFKC, NFKD and the NFKC case-folding property
// come from data files.
TEST(ICUData, CompatibilityNormalisationAndFolding) {
    struct Case {
        const char *what;
        bool (*normalize)(const char16_t *, uint32_t, char16_t *&, uint32_t &);
        std::u16string in, out;
    } cases[] = {
        {"NFKC ligature", QKUnicodeNormalizeNFKC, u"\uFB01ne", u"fine"},
        {"NFKC full width", QKUnicodeNormalizeNFKC, u"\uFF21\uFF11", u"A1"},
        {"NFKC keeps composition", QKUnicodeNormalizeNFKC, u"e\u0301\u2075", u"\u00E95"},
        {"NFKD circled digit", QKUnicodeNormalizeNFKD, u"\u2460\u00E9", u"1e\u0301"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char16_t *units = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(c.normalize(c.in.data(), static_cast<uint32_t>(c.in.size()), units, count));
        EXPECT_EQ(std::u16string(units, count), c.out);
        QKMemoryDeallocate(units);
    }
    EXPECT_FALSE(QKUnicodeIsNormalizedNFKC(u"\u00BD", 1));
    EXPECT_TRUE(QKUnicodeIsNormalizedNFKC(u"1\u20442", 3));

    const uint32_t kChangesWhenNFKCCasefolded = 56;
    EXPECT_TRUE(QKUnicodeGetBinaryProperty(U'A', kChangesWhenNFKCCasefolded));
    EXPECT_TRUE(QKUnicodeGetBinaryProperty(0x00AD, kChangesWhenNFKCCasefolded)); // soft hyphen goes
    EXPECT_FALSE(QKUnicodeGetBinaryProperty(U'a', kChangesWhenNFKCCasefolded));

    // Full case folding, one character to two.
    EXPECT_EQ(std::u16string(QKUnicodeGetStringProperty(0x1E9E, kQKUnicodePropertyCaseFolding)), u"ss");
    EXPECT_EQ(std::u16string(QKUnicodeGetStringProperty(0x0130, kQKUnicodePropertyCaseFolding)), u"i\u0307");
}

// Code-point order would put "B" before "a" and "\u00E4" after "b": these orders need the
// collation data.
TEST(ICUData, RootAndEnglishCollation) {
    LocaleHolder root = MakeLocale(""), en = MakeLocale("en_US");
    struct Case {
        uint32_t options;
        std::u16string a, b;
        int32_t expected;
    } cases[] = {
        {kQKCollateTertiary, u"a", u"B", -1},
        {kQKCollateTertiary, u"a", u"\u00E4", -1},
        {kQKCollateTertiary, u"\u00E4", u"b", -1},
        {kQKCollatePrimary, u"\u00C4", u"a", 0},
        {kQKCollateTertiary, u"\u00C6", u"af", -1}, // AE ligature sorts as a and e
        {kQKCollateTertiary, u"\u03B1", u"a", 1},   // Greek after Latin
    };
    for (QKLocaleRef l : {root.get(), en.get()}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(l == root.get() ? "root " : "en ") + std::to_string(&c - cases));
            EXPECT_EQ(Compare(l, c.options, c.a, c.b), c.expected);
        }
    }
}

// The locale layer asks for names in any locale, not only English.
TEST(ICUData, LocaleNamesInEveryLocale) {
    LocaleHolder de = MakeLocale("de_AT"), ja = MakeLocale("ja_JP"), ar = MakeLocale("ar"),
                 ar_eg = MakeLocale("ar_EG"), sr = MakeLocale("sr_Cyrl_RS"), de_de = MakeLocale("de_DE");
    struct Case {
        const char *what;
        bool (*copy)(QKLocaleRef, QKLocaleRef, QKStringRef &);
        QKLocaleRef locale, display;
        std::u16string name;
    } cases[] = {
        {"language in Japanese", QKLocaleCopyDisplayLanguage, de.get(), ja.get(), u"\u30C9\u30A4\u30C4\u8A9E"},
        {"country in Japanese", QKLocaleCopyDisplayCountry, de.get(), ja.get(), u"\u30AA\u30FC\u30B9\u30C8\u30EA\u30A2"},
        {"name in Arabic", QKLocaleCopyDisplayName, ar_eg.get(), ar.get(),
         u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 (\u0645\u0635\u0631)"},
        {"script in German", QKLocaleCopyDisplayScript, sr.get(), de_de.get(), u"Kyrillisch"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKTestString name;
        ASSERT_TRUE(c.copy(c.locale, c.display, name.out()));
        EXPECT_EQ(name.units(), c.name);
    }
    EXPECT_EQ(QKLocaleGetCharacterOrientation(ar_eg.get()), kQKLocaleOrientationRightToLeft);
}

// The default date table reads the default locale's day names and patterns through ICU's
// date formats, which need the calendar, number and zone data besides the locale's own.
TEST(ICUData, DateFormatsOfAnyLocale) {
    struct Case {
        const char *locale;
        UDateFormatStyle time, date;
        std::u16string pattern;
    } cases[] = {
        {"en_US", UDAT_NONE, UDAT_SHORT, u"M/d/yy"},
        {"en_US", UDAT_NONE, UDAT_FULL, u"EEEE, MMMM d, y"},
        {"fr_FR", UDAT_SHORT, UDAT_SHORT, u"dd/MM/y HH:mm"},
        {"de_DE", UDAT_MEDIUM, UDAT_NONE, u"HH:mm:ss"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat *format = udat_open(c.time, c.date, c.locale, u"UTC", -1, nullptr, 0, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        UChar pattern[64];
        int32_t n = udat_toPattern(format, false, pattern, 64, &status);
        udat_close(format);
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(pattern), size_t(n)), c.pattern);
    }
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *format = udat_open(UDAT_NONE, UDAT_SHORT, nullptr, u"UTC", -1, nullptr, 0, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << "the default locale: " << u_errorName(status);
    UChar month[32];
    int32_t n = udat_getSymbols(format, UDAT_MONTHS, 0, month, 32, &status);
    udat_close(format);
    EXPECT_TRUE(U_SUCCESS(status) && n > 0) << u_errorName(status);
}

TEST(ICUData, ConverterAliases) {
    UErrorCode status = U_ZERO_ERROR;
    const char *name = ucnv_getStandardName("latin1", "IANA", &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    EXPECT_STREQ(name, "ISO_8859-1:1987");
    status = U_ZERO_ERROR;
    EXPECT_GT(ucnv_countAliases("utf8", &status), 1);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
}

#ifdef _WIN32
// The host links Debian's full data; the product carries only the list's items.
TEST(ICUData, WhatTheListLeavesOutHasGone) {
    // Swedish collation would put a with diaeresis after z; here Swedish collates as root.
    LocaleHolder sv = MakeLocale("sv_SE");
    EXPECT_EQ(Compare(sv.get(), kQKCollateTertiary, u"\u00E4", u"z"), -1);
    // Conversion tables are not carried, only the converters built into ICU's code.
    UErrorCode status = U_ZERO_ERROR;
    UConverter *ebcdic = ucnv_open("ibm-37", &status);
    EXPECT_EQ(ebcdic, nullptr);
    EXPECT_EQ(status, U_FILE_ACCESS_ERROR) << u_errorName(status);
    ucnv_close(ebcdic);
    status = U_ZERO_ERROR;
    UConverter *utf8 = ucnv_open("utf-8", &status);
    EXPECT_NE(utf8, nullptr) << u_errorName(status);
    ucnv_close(utf8);
}
#endif
