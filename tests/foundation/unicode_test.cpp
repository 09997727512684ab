// Character properties, case mapping, normalisation and collation.
#include "test_support.h"

#include "foundation/locale.h"
#include "foundation/string.h"
#include "foundation/unicode/unicode.h"
#include "foundation/unicode/unicode_tables.h"
#include "foundation/value.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Takes over a buffer that the normalising and case functions allocated: it copies the text and
// frees the units, so the caller must not use the pointer again. The count leaves out the
// terminating zero, which is why units[count] may be read. The check is an EXPECT because an
// ASSERT cannot be used in a function that returns a value.
std::u16string Take(char16_t *units, uint32_t count) {
    std::u16string s(units, count);
    EXPECT_EQ(units[count], 0) << "the buffer is zero-terminated";
    QKMemoryDeallocate(units);
    return s;
}

// Copies the text and leaves the source alone, since the property code keeps that buffer. A null
// pointer becomes a marker text, because building a string from null is undefined; a missing
// answer then shows up as an ordinary mismatch.
std::u16string FromWide(const char16_t *zero_terminated) {
    return zero_terminated == nullptr ? std::u16string(u"<null>") : std::u16string(zero_terminated);
}

// Holds one locale reference for as long as the object lives. The tests copy the bare reference
// into their case tables, so the object must outlive them. It must not be copied itself, as both
// copies would release the same reference.
struct Locale {
    QKLocaleRef l = nullptr;
    explicit Locale(const char *name) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(QKStringCreateWithCString(name, s));
        EXPECT_TRUE(QKLocaleCreateWithName(s, l));
        // The name was needed just to create the locale, so its reference is dropped here and the
        // destructor has one thing left to release.
        QKValueRelease(s);
    }
    ~Locale() { QKLocaleRelease(l); }
};

} // namespace

// The engine's property indexes follow ICU's numbering; ICU's own names of the mapped
// properties show that this ICU keeps the order.
TEST(UnicodeProperties, IndexesMapOntoICUInOrder) {
    // The position in this list is the engine's index, so a name left out or put in the wrong
    // place shifts all the names after it and makes them fail too.
    static const char *const kNames[kQKUnicodePropertyCount] = {
        "Alphabetic", "ASCII_Hex_Digit", "Bidi_Control", "Bidi_Mirrored", "Dash", "Default_Ignorable_Code_Point",
        "Deprecated", "Diacritic", "Extender", "Full_Composition_Exclusion", "Grapheme_Base", "Grapheme_Extend",
        "Grapheme_Link", "Hex_Digit", "Hyphen", "ID_Continue", "ID_Start", "Ideographic", "IDS_Binary_Operator",
        "IDS_Trinary_Operator", "Join_Control", "Logical_Order_Exception", "Lowercase", "Math",
        "Noncharacter_Code_Point", "Quotation_Mark", "Radical", "Soft_Dotted", "Terminal_Punctuation",
        "Unified_Ideograph", "Uppercase", "White_Space", "XID_Continue", "XID_Start", "Case_Sensitive",
        "Sentence_Terminal", "Variation_Selector", "NFD_Inert", "NFKD_Inert", "NFC_Inert", "NFKC_Inert",
        "Segment_Starter", "Pattern_Syntax", "Pattern_White_Space", "alnum", "blank", "graph", "print", "xdigit",
        "Cased", "Case_Ignorable", "Changes_When_Lowercased", "Changes_When_Uppercased",
        "Changes_When_Titlecased", "Changes_When_Casefolded", "Changes_When_Casemapped",
        "Changes_When_NFKC_Casefolded",
        // 57-78
        "Bidi_Class", "Block", "Canonical_Combining_Class", "Decomposition_Type", "East_Asian_Width",
        "General_Category", "Joining_Group", "Joining_Type", "Line_Break", "Numeric_Type", "Script",
        "Hangul_Syllable_Type", "NFD_Quick_Check", "NFKD_Quick_Check", "NFC_Quick_Check", "NFKC_Quick_Check",
        "Lead_Canonical_Combining_Class", "Trail_Canonical_Combining_Class", "Grapheme_Cluster_Break",
        "Sentence_Break", "Word_Break", "Bidi_Paired_Bracket_Type",
        // 79-94
        "General_Category_Mask", "Numeric_Value", "Bidi_Mirroring_Glyph", "Simple_Case_Folding",
        "Simple_Lowercase_Mapping", "Simple_Titlecase_Mapping", "Simple_Uppercase_Mapping", "Bidi_Paired_Bracket",
        "Age", "Case_Folding", "ISO_Comment", "Lowercase_Mapping", "Name", "Titlecase_Mapping", "Unicode_1_Name",
        "Uppercase_Mapping"};
    for (uint32_t i = 0; i < kQKUnicodePropertyCount; i++) {
        SCOPED_TRACE(i);
        // ICU numbers each kind of property from a base of its own, so the engine's index is not
        // simply ICU's number. Index 57, Bidi_Class, is the first of the enumerated properties and
        // must become 0x1000.
        EXPECT_EQ(QKUnicodeGetICUProperty(i), u_getPropertyEnum(kNames[i])) << kNames[i];
    }
    // One past the last index has to give the invalid code and not a value read from beyond the
    // end of a table.
    EXPECT_EQ(QKUnicodeGetICUProperty(kQKUnicodePropertyCount), UCHAR_INVALID_CODE);
}

TEST(UnicodeProperties, Surrogates) {
    char16_t units[2] = {0, 0};
    // True means that a pair was written. 0x1F600 less 0x10000 is 0xF600; its upper ten bits,
    // 0x3D, are added to 0xD800 and its lower ten, 0x200, to 0xDC00, which gives 0xD83D and
    // 0xDE00.
    EXPECT_TRUE(QKUnicodeCodepointToSurrogatesInternal(0x1F600, units));
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
    EXPECT_EQ(QKUnicodeSurrogatesToCodepointInternal(0xD83D, 0xDE00), 0x1F600u);
    // The highest pair must give the highest code point: ten set bits from each half make 0xFFFFF,
    // and adding 0x10000 gives 0x10FFFF.
    EXPECT_EQ(QKUnicodeSurrogatesToCodepointInternal(0xDBFF, 0xDFFF), 0x10FFFFu);
    // False is no failure here: the character fits one unit, which is stored in units[0].
    EXPECT_FALSE(QKUnicodeCodepointToSurrogatesInternal(0xFFFF, units));
    EXPECT_EQ(units[0], 0xFFFF);
}

// Each kind of property has its own getter, and the getters differ in what they answer for an
// index of another kind: the numeric one gives NaN, the mapping one kQKUnicodeNoCodepoint.
TEST(UnicodeProperties, ValuesByIndex) {
    EXPECT_TRUE(QKUnicodeGetBinaryProperty(U'a', kQKUnicodePropertyAlphabetic));
    EXPECT_FALSE(QKUnicodeGetBinaryProperty(U'1', kQKUnicodePropertyAlphabetic));
    EXPECT_TRUE(QKUnicodeGetBinaryProperty(U' ', kQKUnicodePropertyWhiteSpace));
    EXPECT_FALSE(QKUnicodeGetBinaryProperty(0x0301, kQKUnicodePropertyGraphemeBase));

    EXPECT_EQ(QKUnicodeGetIntegerProperty(0x05D0, kQKUnicodePropertyBidiClass), U_RIGHT_TO_LEFT);
    // For this property the integer is the combining class itself, 230 for a mark placed above its
    // base.
    EXPECT_EQ(QKUnicodeGetIntegerProperty(0x0301, kQKUnicodePropertyCanonicalCombiningClass), 230);
    EXPECT_EQ(QKUnicodeGetIntegerProperty(U'A', kQKUnicodePropertyGeneralCategory), U_UPPERCASE_LETTER);

    EXPECT_EQ(QKUnicodeGetNumericProperty(U'5', kQKUnicodePropertyNumericValue), 5.0);
    EXPECT_EQ(QKUnicodeGetNumericProperty(0x00BD, kQKUnicodePropertyNumericValue), 0.5);
    // The character 5 does have a numeric value, but Bidi_Class is not a numeric property, so the
    // index alone decides the answer. NaN is unequal even to itself, hence isnan and not
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(QKUnicodeGetNumericProperty(U'5', kQKUnicodePropertyBidiClass)));

    struct MapCase {
        uint32_t c, index, expected;
    } maps[] = {
        {U'a', kQKUnicodePropertySimpleUppercaseMapping, U'A'},
        {U'A', kQKUnicodePropertySimpleLowercaseMapping, U'a'},
        {0x01C6, kQKUnicodePropertySimpleTitlecaseMapping, 0x01C5}, // dz with caron
        {U'K', kQKUnicodePropertySimpleCaseFolding, U'k'},
        {0x00DF, kQKUnicodePropertySimpleCaseFolding, 0x00DF}, // no simple folding of sharp s
        {U'(', kQKUnicodePropertyBidiMirroringGlyph, U')'},
        {U'[', kQKUnicodePropertyBidiPairedBracket, U']'},
        {U'a', kQKUnicodePropertyNumericValue, kQKUnicodeNoCodepoint},
    };
    // Having no mapping shows in two ways. Sharp s has no simple folding and comes back as itself,
    // 0x00DF, whereas an index that is no character mapping at all, such as the numeric value,
    // gives kQKUnicodeNoCodepoint.
    for (const MapCase &m : maps)
        EXPECT_EQ(QKUnicodeMapCodepoint(m.c, m.index), m.expected) << m.c << " " << m.index;

    // The names are ICU's long ones, so a left-to-right character gives "Left_To_Right" and not
    // the short "L". They are compared by content, not by address.
    EXPECT_STREQ(QKUnicodeGetPropertyValueName(kQKUnicodePropertyBidiClass, U_LEFT_TO_RIGHT), "Left_To_Right");
    EXPECT_STREQ(QKUnicodeGetPropertyValueName(kQKUnicodePropertyGeneralCategory, U_UPPERCASE_LETTER),
                 "Uppercase_Letter");
}

TEST(UnicodeProperties, StringPropertiesShareOneBuffer) {
    // The returned pointer leads into the shared buffer, so FromWide copies the text before the
    // next call can replace it. These are the full mappings, which may be longer than their input:
    // sharp s folds to two letters.
    EXPECT_EQ(FromWide(QKUnicodeGetStringProperty(0x00DF, kQKUnicodePropertyCaseFolding)), u"ss");
    EXPECT_EQ(FromWide(QKUnicodeGetStringProperty(0x00DF, kQKUnicodePropertyUppercaseMapping)), u"SS");
    EXPECT_EQ(FromWide(QKUnicodeGetStringProperty(0x0130, kQKUnicodePropertyLowercaseMapping)), u"i\u0307");
    EXPECT_EQ(FromWide(QKUnicodeGetStringProperty(U'A', kQKUnicodePropertyName)), u"LATIN CAPITAL LETTER A");
    EXPECT_EQ(FromWide(QKUnicodeGetStringProperty(0x1F600, kQKUnicodePropertyName)), u"GRINNING FACE");
    // Other indexes free the buffer and answer nothing.
    EXPECT_EQ(QKUnicodeGetStringProperty(U'A', kQKUnicodePropertyISOComment), nullptr);
    EXPECT_EQ(QKUnicodeGetStringProperty(U'A', kQKUnicodePropertyAlphabetic), nullptr);
}

// The results run parallel to the code units and not to the characters, so a text of five units
// needs room for five results even when two of the units form one character.
TEST(UnicodeProperties, PropertyOfChars) {
    // 'A', a surrogate pair, a lone low surrogate and a digit.
    const char16_t text[] = {u'A', 0xD83D, 0xDE00, 0xDC00, u'7'};
    // The result kind fixes the size of an element, so the buffer's type has to agree with it: a
    // byte for a bool result, int32_t for an Int32 one. Too small an element type would let the
    // call write past the end.
    uint8_t alpha[5] = {};
    ASSERT_TRUE(QKUnicodeGetPropertyOfChars(text, 5, kQKUnicodePropertyAlphabetic, kQKUnicodePropertyResultBool,
                                            alpha));
    // Both strings are built with explicit lengths because they hold zero bytes, at which a C
    // string would stop.
    EXPECT_EQ(std::string(alpha, alpha + 5), std::string("\1\0\0\0\0", 5));

    int32_t categories[5] = {};
    ASSERT_TRUE(QKUnicodeGetPropertyOfChars(text, 5, kQKUnicodePropertyGeneralCategory,
                                            kQKUnicodePropertyResultInt32, categories));
    EXPECT_EQ(categories[0], U_UPPERCASE_LETTER);
    EXPECT_EQ(categories[1], U_OTHER_SYMBOL); // the pair is one character, stored twice
    EXPECT_EQ(categories[2], U_OTHER_SYMBOL);
    // A low surrogate with no high one before it is looked up as a character in its own right and
    // gets the surrogate category; it does not make the call fail.
    EXPECT_EQ(categories[3], U_SURROGATE);
    EXPECT_EQ(categories[4], U_DECIMAL_DIGIT_NUMBER);

    double numbers[5] = {};
    ASSERT_TRUE(QKUnicodeGetPropertyOfChars(text, 5, kQKUnicodePropertyNumericValue, kQKUnicodePropertyResultDouble,
                                            numbers));
    EXPECT_EQ(numbers[4], 7.0);
    float not_numbers[5] = {};
    ASSERT_TRUE(QKUnicodeGetPropertyOfChars(text, 5, kQKUnicodePropertyBidiClass, kQKUnicodePropertyResultFloat,
                                            not_numbers));
    // NaN, the answer for a property that is not numeric, also survives the narrowing from double
    // to float.
    EXPECT_TRUE(std::isnan(not_numbers[4]));

    int32_t upper[5] = {};
    const char16_t lower[] = {u'a', 0xD801, 0xDC28}; // Deseret small long I
    // Three units are passed, so the last two elements of the result stay zero. The pair 0xD801
    // 0xDC28 is 0x10428 and maps to 0x10400, which is stored for both of its units as a whole code
    // point.
    ASSERT_TRUE(QKUnicodeGetPropertyOfChars(lower, 3, kQKUnicodePropertySimpleUppercaseMapping,
                                            kQKUnicodePropertyResultCodepoint, upper));
    EXPECT_EQ(upper[0], 'A');
    EXPECT_EQ(upper[1], 0x10400);
    EXPECT_EQ(upper[2], 0x10400);

    // The general-category mask of a digit (1 << 9) does not fit a byte; of punctuation
    // (1 << 23) not 16 bits.
    uint8_t bytes[1];
    uint16_t words[1];
    const char16_t digit[] = {u'5'}, comma[] = {u','};
    // A value that does not fit must be refused and not cut short: the digit's mask is 512, whose
    // low byte is 0. The same mask fits 16 bits, so the next call succeeds.
    EXPECT_FALSE(QKUnicodeGetPropertyOfChars(digit, 1, kQKUnicodePropertyGeneralCategoryMask,
                                             kQKUnicodePropertyResultUInt8, bytes));
    ASSERT_TRUE(QKUnicodeGetPropertyOfChars(digit, 1, kQKUnicodePropertyGeneralCategoryMask,
                                            kQKUnicodePropertyResultUInt16, words));
    EXPECT_EQ(words[0], 1u << U_DECIMAL_DIGIT_NUMBER);
    EXPECT_FALSE(QKUnicodeGetPropertyOfChars(comma, 1, kQKUnicodePropertyGeneralCategoryMask,
                                             kQKUnicodePropertyResultUInt16, words));
    // Whether a digit is alphabetic fits a byte easily, so the refusal can come just from the
    // result kind 7.
    EXPECT_FALSE(QKUnicodeGetPropertyOfChars(digit, 1, kQKUnicodePropertyAlphabetic, 7, bytes));
}

TEST(UnicodeProperties, Predicates) {
    struct Case {
        const char *name;
        // One pointer type serves the whole table, so each predicate must have exactly this
        // signature.
        bool (*test)(uint32_t);
        uint32_t yes, no;
    } cases[] = {
        {"alphabetic", QKUnicodeIsAlphabetic, 0x00E9, U'1'},
        {"lowercase", QKUnicodeIsLowercase, U'a', U'A'},
        {"uppercase", QKUnicodeIsUppercase, U'A', U'a'},
        {"whitespace", QKUnicodeIsWhitespace, 0x00A0, U'x'},
        {"identifier start", QKUnicodeIsIdentifierStart, U'x', U'1'},
        {"identifier part", QKUnicodeIsIdentifierPart, U'1', U'-'},
        {"hex digit", QKUnicodeIsHexDigit, U'f', U'g'},
        {"alphanumeric", QKUnicodeIsAlphanumeric, U'7', U'.'},
        {"blank", QKUnicodeIsBlank, U'\t', U'\n'},
        {"graphic", QKUnicodeIsGraphic, U'!', U' '},
        {"printable", QKUnicodeIsPrintable, U' ', 0x0007},
        {"titlecase", QKUnicodeIsTitlecase, 0x01C5, U'A'},
        {"digit", QKUnicodeIsDigit, 0x0663, 0x00BD},
        {"control", QKUnicodeIsControl, 0x0085, 0x200B},
        {"punctuation", QKUnicodeIsPunctuation, 0x00BF, U'+'},
    };
    // The rejected characters are often near neighbours of the accepted ones. A newline is white
    // space but not blank, a space is printable but not graphic, 0x00BD has a numeric value
    // without being a digit, 0x200B is a format character and no control, and a plus sign is a
    // symbol and no punctuation.
    for (const Case &c : cases) {
        EXPECT_TRUE(c.test(c.yes)) << c.name;
        EXPECT_FALSE(c.test(c.no)) << c.name;
    }
}

// Each row tests a form in both directions: the conversion must give the expected text, and the
// matching test function must accept that text. In the reordering row the mark 0x0323, of class
// 220, has to move ahead of 0x0301, of class 230.
TEST(UnicodeNormalization, FormsAndTests) {
    struct Case {
        const char *form;
        bool (*normalize)(const char16_t *, uint32_t, char16_t *&, uint32_t &);
        bool (*is_normalized)(const char16_t *, uint32_t);
        std::u16string in, out;
    } cases[] = {
        {"NFC", QKUnicodeNormalizeNFC, QKUnicodeIsNormalizedNFC, u"e\u0301", u"\u00E9"},
        {"NFC", QKUnicodeNormalizeNFC, QKUnicodeIsNormalizedNFC, u"\u212B", u"\u00C5"},
        {"NFD", QKUnicodeNormalizeNFD, QKUnicodeIsNormalizedNFD, u"\u00E9", u"e\u0301"},
        {"NFKC", QKUnicodeNormalizeNFKC, QKUnicodeIsNormalizedNFKC, u"\u00BD", u"1\u20442"},
        {"NFKD", QKUnicodeNormalizeNFKD, QKUnicodeIsNormalizedNFKD, u"\uFB01", u"fi"},
        // Canonical reordering of marks.
        {"NFD", QKUnicodeNormalizeNFD, QKUnicodeIsNormalizedNFD, u"a\u0301\u0323", u"a\u0323\u0301"},
        {"NFC", QKUnicodeNormalizeNFC, QKUnicodeIsNormalizedNFC, u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        char16_t *units = nullptr;
        uint32_t count = 0;
        // The empty text needs a real buffer too: Take reads units[0] as the terminator and then
        // frees the block.
        ASSERT_TRUE(c.normalize(c.in.data(), static_cast<uint32_t>(c.in.size()), units, count));
        EXPECT_TRUE(Take(units, count) == c.out);
        EXPECT_TRUE(c.is_normalized(c.out.data(), static_cast<uint32_t>(c.out.size())));
        // A text that is already in its form, like the empty one, must not be expected to fail the
        // test.
        if (c.in != c.out) {
            EXPECT_FALSE(c.is_normalized(c.in.data(), static_cast<uint32_t>(c.in.size())));
        }
    }
    // A long text grows past the first guess at its size: each U+0958 becomes two units.
    std::u16string devanagari(400, u'\u0958');
    // 0x0958 is excluded from composition, so even the composed form splits it into 0x0915 and
    // 0x093C: 400 units become 800.
    char16_t *units = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QKUnicodeNormalizeNFC(devanagari.data(), 400, units, count));
    EXPECT_EQ(count, 800u);
    // Take is not used here because the count alone is checked, so the buffer has to be freed by
    // hand.
    QKMemoryDeallocate(units);
}

TEST(UnicodeCase, LocaleAwareAndSimpleMappings) {
    Locale en("en_US"), tr("tr_TR");
    struct Case {
        const char *what;
        bool (*map)(QKLocaleRef, const char16_t *, uint32_t, char16_t *&, uint32_t &);
        QKLocaleRef locale;
        std::u16string in, out;
    } cases[] = {
        {"lower en", QKUnicodeLowercase, en.l, u"TITLE I", u"title i"},
        {"lower tr", QKUnicodeLowercase, tr.l, u"TITLE I", u"tıtle ı"},
        {"upper tr", QKUnicodeUppercase, tr.l, u"i", u"\u0130"},
        {"upper full", QKUnicodeUppercase, en.l, u"stra\u00DFe", u"STRASSE"},
        {"title", QKUnicodeTitlecase, en.l, u"hello wORLD", u"Hello World"},
        {"default locale", QKUnicodeLowercase, nullptr, u"ABC", u"abc"},
    };
    // A null locale stands for the default one. That row's text holds no letter I, so it comes out
    // the same even where the default is Turkish.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char16_t *units = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(c.map(c.locale, c.in.data(), static_cast<uint32_t>(c.in.size()), units, count));
        EXPECT_TRUE(Take(units, count) == c.out);
    }

    // Simple mappings keep the length; a pair maps to a pair.
    const std::u16string in = u"stra\u00DFe \U00010428";
    char16_t *units = nullptr;
    uint32_t count = 0;
    // The full mapping above turns sharp s into SS and lengthens the word. The simple one maps one
    // character to one character, so sharp s stays, and the nine units going in give nine units
    // back.
    ASSERT_TRUE(QKUnicodeSimpleUppercase(in.data(), static_cast<uint32_t>(in.size()), units, count));
    EXPECT_TRUE(Take(units, count) == u"STRA\u00DFE \U00010400");
}

// These numbers are the mode that each comparison option selects when a collator is created.
// Option 7 gets the same mode as option 2, 18, and is not refused.
TEST(UnicodeCollation, ModesForComparisonOptions) {
    EXPECT_EQ(QKUnicodeModeForOptions(0), 15u);
    EXPECT_EQ(QKUnicodeModeForOptions(1), 31u);
    EXPECT_EQ(QKUnicodeModeForOptions(2), 18u);
    EXPECT_EQ(QKUnicodeModeForOptions(3), 3u);
    EXPECT_EQ(QKUnicodeModeForOptions(7), 18u);
}

// Two ways of ordering must agree for each row: the direct comparison, and a byte comparison of
// two sort keys made with the same options.
TEST(UnicodeCollation, OptionsChangeTheOrder) {
    Locale en("en_US");
    struct Case {
        uint32_t options;
        std::u16string a, b;
        int32_t expected;
    } cases[] = {
        {kQKCollateTertiary, u"a", u"A", -1},
        {kQKCollateSecondary, u"a", u"A", 0},
        {kQKCollateSecondary, u"a", u"\u00E1", -1},
        {kQKCollatePrimary, u"a", u"\u00E1", 0},
        {kQKCollateTertiary, u"a10", u"a9", -1},
        {kQKCollateTertiary | kQKCollateNumeric, u"a10", u"a9", 1},
        {kQKCollatePrimary, u"a-b", u"ab", -1}, // punctuation sorts before letters
        {kQKCollatePrimary | kQKCollateIgnorePunctuation, u"a-b", u"ab", 0},
        {kQKCollateIdentical | kQKCollateNormalize, u"e\u0301", u"\u00E9", 0},
        {kQKCollateIdentical, u"b", u"a", 1},
    };
    // The rows come in pairs that differ in one option. Compared character by character, a10 comes
    // before a9, as 1 is less than 9; with the numeric option 10 is greater than 9 and the result
    // turns from -1 to 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        uint32_t na = static_cast<uint32_t>(c.a.size()), nb = static_cast<uint32_t>(c.b.size());
        EXPECT_EQ(QKLocaleCompareChars(en.l, c.options, c.a.data(), na, c.b.data(), nb), c.expected);

        // Sort keys order like the comparison.
        uint8_t *ka = nullptr, *kb = nullptr;
        uint32_t la = 0, lb = 0;
        // Both keys must be made with the same locale and the same options, as keys made with
        // different settings cannot be compared with each other.
        ASSERT_TRUE(QKLocaleCreateSortKey(en.l, c.options, c.a.data(), na, ka, la));
        ASSERT_TRUE(QKLocaleCreateSortKey(en.l, c.options, c.b.data(), nb, kb, lb));
        EXPECT_EQ(ka[la - 1], 0) << "the length counts the terminating zero";
        // A sort key has no zero byte before its end, so strcmp sees the whole of it, and strcmp
        // compares bytes as unsigned, which is the order the keys are built for.
        int order = strcmp(reinterpret_cast<char *>(ka), reinterpret_cast<char *>(kb));
        // strcmp promises just a sign, so the result is reduced to -1, 0 or 1: for 5 this is 1 -
        // 0, for -3 it is 0 - 1.
        EXPECT_EQ((order > 0) - (order < 0), c.expected);
        // Sort keys go back through QKMemoryDelete, while the text buffers of the case and
        // normalising functions go back through QKMemoryDeallocate. The two pairs must not be
        // mixed.
        QKMemoryDelete(ka);
        QKMemoryDelete(kb);
    }

    // One collator for many comparisons, as the international sort uses it.
    QKCollatorRef collator = nullptr;
    // The collator takes a mode and not an option number, so option 2 is translated first. Under
    // it, letters that differ in case alone compare equal, and different letters still do not.
    ASSERT_TRUE(QKLocaleCreateCollator(en.l, QKUnicodeModeForOptions(2), collator));
    EXPECT_EQ(QKCollatorCompareChars(collator, u"ABC", 3, u"abc", 3), 0);
    EXPECT_EQ(QKCollatorCompareChars(collator, u"abc", 3, u"abd", 3), -1);
    QKCollatorDestroy(collator);
    // Destroying null has to be harmless, so that clean-up code need not test for it.
    QKCollatorDestroy(nullptr);
}
