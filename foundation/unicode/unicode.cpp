// Unicode services over ICU and the lookups over the engine's own tables.
#include "foundation/unicode/unicode.h"

#include "foundation/locale.h"
#include "foundation/unicode/unicode_tables.h"
#include "foundation/value.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

// ---------------------------------------------------------------------------------------
// Property index -> ICU property number. ICU numbers its binary properties from 0 and its
// enumerated ones from 0x1000 in the same order as the engine's indexes 0-56 and 57-78
// (checked against ICU's property names by the tests); the rest are listed one by one.

static const int32_t kQKUnicodePropertyTail[] = {
    /* 79 */ UCHAR_GENERAL_CATEGORY_MASK,
    /* 80 */ UCHAR_NUMERIC_VALUE,
    /* 81 */ UCHAR_BIDI_MIRRORING_GLYPH,
    /* 82 */ UCHAR_SIMPLE_CASE_FOLDING,
    /* 83 */ UCHAR_SIMPLE_LOWERCASE_MAPPING,
    /* 84 */ UCHAR_SIMPLE_TITLECASE_MAPPING,
    /* 85 */ UCHAR_SIMPLE_UPPERCASE_MAPPING,
    /* 86 */ UCHAR_BIDI_PAIRED_BRACKET,
    /* 87 */ UCHAR_AGE,
    /* 88 */ UCHAR_CASE_FOLDING,
    /* 89 */ UCHAR_ISO_COMMENT,
    /* 90 */ UCHAR_LOWERCASE_MAPPING,
    /* 91 */ UCHAR_NAME,
    /* 92 */ UCHAR_TITLECASE_MAPPING,
    /* 93 */ UCHAR_UNICODE_1_NAME,
    /* 94 */ UCHAR_UPPERCASE_MAPPING,
};
// Rows are found by position, so a missing one would shift those after it. The sum is 78 + 1 + 16
// = 95; this checks the number of rows, not their order.
static_assert(kQKUnicodePropertyLastEnumerated + 1 + sizeof(kQKUnicodePropertyTail) / sizeof(int32_t) ==
              kQKUnicodePropertyCount);

// Translates in three bands. Index 60 is the fourth enumerated property and gives UCHAR_INT_START
// + 3; index 80 reads tail entry 80 - 78 - 1 = 1, the numeric value. An index past the end gives
// UCHAR_INVALID_CODE, which ICU's property getters answer with false or 0.
int32_t QKUnicodeGetICUProperty(uint32_t index) {
    if (index <= kQKUnicodePropertyLastBinary)
        return static_cast<int32_t>(UCHAR_BINARY_START + index);
    if (index <= kQKUnicodePropertyLastEnumerated)
        return static_cast<int32_t>(UCHAR_INT_START + (index - kQKUnicodePropertyBidiClass));
    if (index < kQKUnicodePropertyCount)
        return kQKUnicodePropertyTail[index - kQKUnicodePropertyLastEnumerated - 1];
    return UCHAR_INVALID_CODE;
}

// The buffer of QKUnicodeGetStringProperty: library-owned, replaced by each call.
static char16_t *s_string_property = nullptr;

bool QKUnicodeInitialize() { return true; }

// A pointer obtained from QKUnicodeGetStringProperty is dead after this. Resetting to null keeps a
// later call from freeing the same buffer again.
void QKUnicodeFinalize() {
    QKMemoryDeallocate(s_string_property);
    s_string_property = nullptr;
}

// ---------------------------------------------------------------------------------------
// Code points and properties.

uint32_t QKUnicodeSurrogatesToCodepointInternal(char16_t high, char16_t low) {
    // Adding 64 before the shift adds 0x10000, the start of the supplementary planes. For D83D
    // DE00: (0x3D + 0x40) << 10 is 0x1F400, and the low bits 0x200 make it 0x1F600. The units are
    // not checked, so the caller must already know that they form a pair.
    return (((high & 0x3FFu) + 64u) << 10) | (low & 0x3FFu);
}

// Answers whether two units were written. For a code point below 0x10000 the second unit is left
// untouched, so callers must not read it.
bool QKUnicodeCodepointToSurrogatesInternal(uint32_t codepoint, char16_t r_units[2]) {
    if (codepoint < 0x10000) {
        r_units[0] = static_cast<char16_t>(codepoint);
        return false;
    }
    // For 0x1F600 the offset 0xF600 shifted right by 10 is 0x3D, giving D83D. The low unit needs
    // no subtraction, because 0x10000 has no bits among the lowest ten: 0x200 gives DE00.
    r_units[0] = static_cast<char16_t>(0xD800 + ((codepoint - 0x10000) >> 10));
    r_units[1] = static_cast<char16_t>(0xDC00 + (codepoint & 0x3FF));
    return true;
}

bool QKUnicodeGetBinaryProperty(uint32_t codepoint, uint32_t index) {
    return u_hasBinaryProperty(static_cast<UChar32>(codepoint),
                               static_cast<UProperty>(QKUnicodeGetICUProperty(index))) != 0;
}

// ICU accepts binary properties here too and answers 0 or 1 for them, so this getter also works
// for the binary indexes.
int32_t QKUnicodeGetIntegerProperty(uint32_t codepoint, uint32_t index) {
    return u_getIntPropertyValue(static_cast<UChar32>(codepoint),
                                 static_cast<UProperty>(QKUnicodeGetICUProperty(index)));
}

double QKUnicodeGetNumericProperty(uint32_t codepoint, uint32_t index) {
    // NaN means that the index is not the numeric value property. A code point that merely has no
    // number gets ICU's U_NO_NUMERIC_VALUE instead, so callers have two results to tell apart;
    // U+00BD gives 0.5.
    if (index != kQKUnicodePropertyNumericValue)
        return std::numeric_limits<double>::quiet_NaN();
    return u_getNumericValue(static_cast<UChar32>(codepoint));
}

// ICU's mapping functions return the code point itself when it has no mapping.
// kQKUnicodeNoCodepoint therefore signals an index that is not handled here, not an unmapped
// character.
uint32_t QKUnicodeMapCodepoint(uint32_t codepoint, uint32_t index) {
    UChar32 c = static_cast<UChar32>(codepoint);
    switch (index) {
    case kQKUnicodePropertyBidiMirroringGlyph:
        return static_cast<uint32_t>(u_charMirror(c));
    case kQKUnicodePropertySimpleCaseFolding:
        return static_cast<uint32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
    case kQKUnicodePropertySimpleLowercaseMapping:
        return static_cast<uint32_t>(u_tolower(c));
    case kQKUnicodePropertySimpleTitlecaseMapping:
        return static_cast<uint32_t>(u_totitle(c));
    case kQKUnicodePropertySimpleUppercaseMapping:
        return static_cast<uint32_t>(u_toupper(c));
    case kQKUnicodePropertyBidiPairedBracket:
        return static_cast<uint32_t>(u_getBidiPairedBracket(c));
    default:
        return kQKUnicodeNoCodepoint;
    }
}

const char16_t *QKUnicodeGetStringProperty(uint32_t codepoint, uint32_t index) {
    // The previous result dies on entry, even if this call then returns null. A caller that needs
    // two properties at once must copy the first string before asking for the second.
    QKMemoryDeallocate(s_string_property);
    s_string_property = nullptr;

    UChar32 c = static_cast<UChar32>(codepoint);
    switch (index) {
    case kQKUnicodePropertyCaseFolding:
    case kQKUnicodePropertyLowercaseMapping:
    case kQKUnicodePropertyUppercaseMapping: {
        // The mapping runs on a string because a full mapping can grow: U+00DF uppercases to "SS",
        // which a function from one code point to one code point could not express. Lower and
        // upper case follow ICU's default locale, while folding does not depend on a locale.
        icu::UnicodeString s(c);
        if (index == kQKUnicodePropertyCaseFolding)
            s.foldCase(U_FOLD_CASE_DEFAULT);
        else if (index == kQKUnicodePropertyLowercaseMapping)
            s.toLower(icu::Locale::getDefault());
        else
            s.toUpper(icu::Locale::getDefault());
        // A full mapping is at most three code points; 16 units hold any of them.
        constexpr int32_t kCapacity = 16;
        // A length equal to the capacity is refused as well, since the terminator needs the last
        // unit; at most 15 units of text pass.
        if (s.isBogus() || s.length() >= kCapacity)
            return nullptr;
        char16_t *buffer;
        if (!QKMemoryNew(kCapacity * sizeof(char16_t), buffer))
            return nullptr;
        s.extract(0, s.length(), buffer);
        buffer[s.length()] = 0;
        s_string_property = buffer;
        return buffer;
    }
    case kQKUnicodePropertyName:
    case kQKUnicodePropertyUnicode1Name: {
        constexpr int32_t kCapacity = 256;
        char name[kCapacity];
        UErrorCode status = U_ZERO_ERROR;
        // For a code point without such a name ICU succeeds with length 0, so the caller gets an
        // empty string rather than null.
        int32_t length = u_charName(c, index == kQKUnicodePropertyName ? U_UNICODE_CHAR_NAME : U_UNICODE_10_CHAR_NAME,
                                    name, kCapacity, &status);
        // A name that exactly fills the buffer is only a warning to ICU, not a failure. The length
        // test catches that case and keeps room for the terminator written below.
        if (U_FAILURE(status) || length >= kCapacity)
            return nullptr;
        char16_t *buffer;
        if (!QKMemoryNew(kCapacity * sizeof(char16_t), buffer))
            return nullptr;
        // Character names are plain ASCII: each byte widens to one unit.
        for (int32_t i = 0; i < length; i++)
            buffer[i] = static_cast<unsigned char>(name[i]);
        buffer[length] = 0;
        s_string_property = buffer;
        return buffer;
    }
    default:
        return nullptr;
    }
}

// The name belongs to ICU's static data and must not be freed. It is null when the property has no
// such value.
const char *QKUnicodeGetPropertyValueName(uint32_t index, int32_t value) {
    return u_getPropertyValueName(static_cast<UProperty>(QKUnicodeGetICUProperty(index)), value,
                                  U_LONG_PROPERTY_NAME);
}

// Fills one result per UTF-16 unit, not per code point, so results line up with the text and both
// halves of a pair get the same value. The caller's array needs count elements of the type that
// result_kind selects. When a value does not fit, the call fails with the earlier elements already
// written.
bool QKUnicodeGetPropertyOfChars(const char16_t *units, uint32_t count, uint32_t index, uint32_t result_kind,
                                 void *r_results) {
    // Unknown kinds are refused before the loop, which is why the switch below has no default. A
    // new kind must keep the codepoint kind last or change this bound.
    if (result_kind > kQKUnicodePropertyResultCodepoint)
        return false;
    UProperty property = static_cast<UProperty>(QKUnicodeGetICUProperty(index));
    uint32_t i = 0;
    while (i < count) {
        // A valid pair is one code point; a lone surrogate is taken as it is.
        uint32_t c = units[i];
        uint32_t width = 1;
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // counts as a lone one.
        if (U16_IS_LEAD(c) && i + 1 < count && U16_IS_TRAIL(units[i + 1])) {
            c = QKUnicodeSurrogatesToCodepointInternal(units[i], units[i + 1]);
            width = 2;
        }
        // For D83D DE00 0041 the first round writes elements 0 and 1 from U+1F600, and the next
        // starts at element 2 with U+0041.
        for (uint32_t k = i; k < i + width; k++) {
            switch (result_kind) {
            case kQKUnicodePropertyResultBool:
                static_cast<uint8_t *>(r_results)[k] = u_hasBinaryProperty(static_cast<UChar32>(c), property) ? 1 : 0;
                break;
            case kQKUnicodePropertyResultUInt8: {
                int32_t v = u_getIntPropertyValue(static_cast<UChar32>(c), property);
                // The general category mask shows why the width matters: a decimal digit has
                // category 9, so its mask is 1 << 9 = 512, which fails here but fits the 16-bit
                // kind.
                if (v < 0 || v > 0xFF)
                    return false;
                static_cast<uint8_t *>(r_results)[k] = static_cast<uint8_t>(v);
                break;
            }
            case kQKUnicodePropertyResultUInt16: {
                int32_t v = u_getIntPropertyValue(static_cast<UChar32>(c), property);
                if (v < 0 || v > 0xFFFF)
                    return false;
                static_cast<uint16_t *>(r_results)[k] = static_cast<uint16_t>(v);
                break;
            }
            case kQKUnicodePropertyResultInt32:
                static_cast<int32_t *>(r_results)[k] = u_getIntPropertyValue(static_cast<UChar32>(c), property);
                break;
            case kQKUnicodePropertyResultFloat:
                // The helper takes the engine's index, not the ICU property computed above. With
                // an index other than the numeric value it fills the results with NaN.
                static_cast<float *>(r_results)[k] = static_cast<float>(QKUnicodeGetNumericProperty(c, index));
                break;
            case kQKUnicodePropertyResultDouble:
                static_cast<double *>(r_results)[k] = QKUnicodeGetNumericProperty(c, index);
                break;
            case kQKUnicodePropertyResultCodepoint:
                static_cast<int32_t *>(r_results)[k] = static_cast<int32_t>(QKUnicodeMapCodepoint(c, index));
                break;
            }
        }
        i += width;
    }
    return true;
}

bool QKUnicodeIsAlphabetic(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool QKUnicodeIsLowercase(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }
bool QKUnicodeIsUppercase(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
// The White_Space property includes line breaks and the no-break space U+00A0; QKUnicodeIsBlank is
// the narrower test, without line breaks.
bool QKUnicodeIsWhitespace(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }
// The underscore is not an identifier start under this property, though QKUnicodeIsIdentifierPart
// accepts it. Callers whose syntax allows a leading underscore must test for it themselves.
bool QKUnicodeIsIdentifierStart(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START); }
bool QKUnicodeIsIdentifierPart(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE); }
// ICU counts decimal digits of other scripts here too, such as U+0663, so a match does not mean
// that subtracting '0' gives the digit's value.
bool QKUnicodeIsHexDigit(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_POSIX_XDIGIT); }
bool QKUnicodeIsAlphanumeric(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_POSIX_ALNUM); }
bool QKUnicodeIsBlank(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_POSIX_BLANK); }
bool QKUnicodeIsGraphic(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_POSIX_GRAPH); }
bool QKUnicodeIsPrintable(uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_POSIX_PRINT); }
// This is the category of the few combined letters such as U+01C5; an ordinary capital like 'A' is
// uppercase, not titlecase.
bool QKUnicodeIsTitlecase(uint32_t c) { return u_charType(static_cast<UChar32>(c)) == U_TITLECASE_LETTER; }
// Takes decimal digits of any script, but not other numerals such as superscript two, U+00B2.
bool QKUnicodeIsDigit(uint32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }
bool QKUnicodeIsControl(uint32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }
bool QKUnicodeIsPunctuation(uint32_t c) {
    // The category number becomes a single bit, so one AND covers the whole punctuation group.
    // Symbols such as '$' and '+' have other categories and give false.
    return (U_MASK(u_charType(static_cast<UChar32>(c))) & U_GC_P_MASK) != 0;
}

// ---------------------------------------------------------------------------------------
// Normalisation.

enum QKUnicodeForm { kQKFormNFC, kQKFormNFKC, kQKFormNFD, kQKFormNFKD };

// ICU owns these shared instances, so callers must not close them. Null stands for a failure to
// load the data, and both users check for it.
static const UNormalizer2 *QKUnicodeGetNormalizer(QKUnicodeForm form) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *n = nullptr;
    switch (form) {
    case kQKFormNFC:
        n = unorm2_getNFCInstance(&status);
        break;
    case kQKFormNFKC:
        n = unorm2_getNFKCInstance(&status);
        break;
    case kQKFormNFD:
        n = unorm2_getNFDInstance(&status);
        break;
    case kQKFormNFKD:
        n = unorm2_getNFKDInstance(&status);
        break;
    }
    return U_FAILURE(status) ? nullptr : n;
}

static bool QKUnicodeIsNormalized(QKUnicodeForm form, const char16_t *units, uint32_t count) {
    const UNormalizer2 *n = QKUnicodeGetNormalizer(form);
    // ICU takes signed 32-bit lengths, and a count past INT32_MAX would turn negative in the cast.
    // False therefore means "not known to be normalised": it also covers failures.
    if (n == nullptr || count > INT32_MAX)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UBool yes = unorm2_isNormalized(n, units, static_cast<int32_t>(count), &status);
    return U_SUCCESS(status) && yes;
}

bool QKUnicodeIsNormalizedNFC(const char16_t *u, uint32_t n) { return QKUnicodeIsNormalized(kQKFormNFC, u, n); }
bool QKUnicodeIsNormalizedNFKC(const char16_t *u, uint32_t n) { return QKUnicodeIsNormalized(kQKFormNFKC, u, n); }
bool QKUnicodeIsNormalizedNFD(const char16_t *u, uint32_t n) { return QKUnicodeIsNormalized(kQKFormNFD, u, n); }
bool QKUnicodeIsNormalizedNFKD(const char16_t *u, uint32_t n) { return QKUnicodeIsNormalized(kQKFormNFKD, u, n); }

static bool QKUnicodeNormalize(QKUnicodeForm form, const char16_t *units, uint32_t count, char16_t *&r_units,
                               uint32_t &r_count) {
    const UNormalizer2 *n = QKUnicodeGetNormalizer(form);
    // Dividing the limit by four keeps count + 16, and the extra unit for the terminator, well
    // inside the signed range.
    if (n == nullptr || count > INT32_MAX / 4)
        return false;
    // Most text keeps its length; a little slack avoids a second pass for small growth.
    int32_t capacity = static_cast<int32_t>(count) + 16;
    // The second pass runs only after an overflow, when ICU has reported the exact length it
    // needs. For example, 100 units of U+00E9 under NFD become 200: the first capacity of 116
    // overflows, and the retry with 200 fits.
    for (int attempt = 0; attempt < 2; attempt++) {
        char16_t *buffer;
        // The extra unit is not part of the capacity told to ICU, so there is always room for the
        // terminator. When the text fills the capacity exactly, ICU only warns that it wrote none.
        if (!QKMemoryAllocate((static_cast<size_t>(capacity) + 1) * sizeof(char16_t), buffer))
            return false;
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = unorm2_normalize(n, units, static_cast<int32_t>(count), buffer, capacity, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            QKMemoryDeallocate(buffer);
            capacity = length;
            continue;
        }
        if (U_FAILURE(status)) {
            QKMemoryDeallocate(buffer);
            return false;
        }
        buffer[length] = 0;
        // The outputs are set only here, on success; from now on the caller owns the buffer.
        r_units = buffer;
        r_count = static_cast<uint32_t>(length);
        return true;
    }
    return false;
}

bool QKUnicodeNormalizeNFC(const char16_t *u, uint32_t n, char16_t *&r_u, uint32_t &r_n) {
    return QKUnicodeNormalize(kQKFormNFC, u, n, r_u, r_n);
}
// The compatibility forms lose distinctions that the canonical ones keep: the ligature U+FB01
// becomes the two letters "fi". They suit matching better than storing text.
bool QKUnicodeNormalizeNFKC(const char16_t *u, uint32_t n, char16_t *&r_u, uint32_t &r_n) {
    return QKUnicodeNormalize(kQKFormNFKC, u, n, r_u, r_n);
}
bool QKUnicodeNormalizeNFD(const char16_t *u, uint32_t n, char16_t *&r_u, uint32_t &r_n) {
    return QKUnicodeNormalize(kQKFormNFD, u, n, r_u, r_n);
}
bool QKUnicodeNormalizeNFKD(const char16_t *u, uint32_t n, char16_t *&r_u, uint32_t &r_n) {
    return QKUnicodeNormalize(kQKFormNFKD, u, n, r_u, r_n);
}

// ---------------------------------------------------------------------------------------
// Case mapping.

// Copies an ICU string into a new zero-terminated buffer of the library's allocator.
static bool QKUnicodeCopyICUString(const icu::UnicodeString &s, char16_t *&r_units, uint32_t &r_count) {
    // ICU marks a string bogus when it runs out of memory, so this is where a failed case mapping
    // shows up.
    if (s.isBogus())
        return false;
    int32_t length = s.length();
    char16_t *buffer;
    if (!QKMemoryAllocate((static_cast<size_t>(length) + 1) * sizeof(char16_t), buffer))
        return false;
    // Empty text still gets a buffer holding just the terminator, so success with a count of 0
    // also leaves the caller something to free.
    if (length > 0)
        memcpy(buffer, s.getBuffer(), static_cast<size_t>(length) * sizeof(char16_t));
    buffer[length] = 0;
    r_units = buffer;
    r_count = static_cast<uint32_t>(length);
    return true;
}

static const icu::Locale &QKUnicodeLocaleOrDefault(QKLocaleRef locale) {
    return locale != nullptr ? QKLocaleGetICULocale(locale) : icu::Locale::getDefault();
}

bool QKUnicodeLowercase(QKLocaleRef locale, const char16_t *units, uint32_t count, char16_t *&r_units,
                        uint32_t &r_count) {
    // Checked before the cast: ICU reads a length of -1 as zero-terminated text, which these units
    // need not be.
    if (count > INT32_MAX)
        return false;
    icu::UnicodeString s(units, static_cast<int32_t>(count));
    // The whole text is mapped at once because lowercasing looks at neighbours: a Greek capital
    // sigma becomes a different letter at the end of a word. The locale matters too; Turkish maps
    // 'I' to a dotless i.
    s.toLower(QKUnicodeLocaleOrDefault(locale));
    return QKUnicodeCopyICUString(s, r_units, r_count);
}

bool QKUnicodeUppercase(QKLocaleRef locale, const char16_t *units, uint32_t count, char16_t *&r_units,
                        uint32_t &r_count) {
    if (count > INT32_MAX)
        return false;
    icu::UnicodeString s(units, static_cast<int32_t>(count));
    s.toUpper(QKUnicodeLocaleOrDefault(locale));
    return QKUnicodeCopyICUString(s, r_units, r_count);
}

bool QKUnicodeTitlecase(QKLocaleRef locale, const char16_t *units, uint32_t count, char16_t *&r_units,
                        uint32_t &r_count) {
    if (count > INT32_MAX)
        return false;
    icu::UnicodeString s(units, static_cast<int32_t>(count));
    // With no break iterator given, ICU finds the words with one for the locale. It also
    // lowercases the rest of each word, so "hELLO wORLD" becomes "Hello World".
    s.toTitle(nullptr, QKUnicodeLocaleOrDefault(locale));
    return QKUnicodeCopyICUString(s, r_units, r_count);
}

// Maps code point by code point without a locale, so unlike QKUnicodeUppercase it leaves U+00DF as
// it is and keeps the number of code points.
bool QKUnicodeSimpleUppercase(const char16_t *units, uint32_t count, char16_t *&r_units, uint32_t &r_count) {
    // A simple mapping may move a character between the planes in principle, so the output
    // is measured first.
    uint32_t length = 0;
    // The header has no increment because U16_NEXT moves i itself, by one unit or by two for a
    // pair. A lone surrogate comes out as itself and is counted as one unit.
    for (uint32_t i = 0; i < count;) {
        UChar32 c;
        U16_NEXT(units, i, count, c);
        length += U16_LENGTH(u_toupper(c));
    }
    char16_t *buffer;
    if (!QKMemoryAllocate((static_cast<size_t>(length) + 1) * sizeof(char16_t), buffer))
        return false;
    uint32_t o = 0;
    // This pass must decode and map exactly as the measuring pass did, since the buffer has room
    // for just the units counted there.
    for (uint32_t i = 0; i < count;) {
        UChar32 c;
        U16_NEXT(units, i, count, c);
        UChar32 u = u_toupper(c);
        if (U_IS_BMP(u))
            buffer[o++] = static_cast<char16_t>(u);
        else {
            buffer[o++] = U16_LEAD(u);
            buffer[o++] = U16_TRAIL(u);
        }
    }
    buffer[o] = 0;
    r_units = buffer;
    r_count = o;
    return true;
}

// ---------------------------------------------------------------------------------------
// Collation.

uint32_t QKUnicodeModeForOptions(uint32_t options) {
    switch (options) {
    case 0:
        return kQKCollateIdentical;
    case 1:
        return kQKCollateIdentical | kQKCollateNormalize;
    case 3:
        return kQKCollateTertiary;
    default:
        // Secondary strength ignores case but still separates accents, which suits caseless
        // comparison. Option 2 lands here, and so does any number without a case of its own.
        return kQKCollateSecondary | kQKCollateNormalize;
    }
}

// The options here are collation flags, a strength field plus separate bits, and not string
// options; QKUnicodeModeForOptions translates between the two. On success the caller owns the
// collator and ends it with QKCollatorDestroy.
bool QKLocaleCreateCollator(QKLocaleRef locale, uint32_t options, QKCollatorRef &r_collator) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Collator *collator = icu::Collator::createInstance(QKUnicodeLocaleOrDefault(locale), status);
    if (collator == nullptr || U_FAILURE(status)) {
        delete collator;
        // ICU calls do nothing when handed a status that already holds a failure, so it must be
        // cleared before the attempt with the default locale.
        status = U_ZERO_ERROR;
        collator = icu::Collator::createInstance(icu::Locale::getDefault(), status);
        if (collator == nullptr || U_FAILURE(status)) {
            delete collator;
            return false;
        }
    }

    // A strength outside the five cases leaves the collator at the strength its locale came with.
    switch (options & kQKCollateStrengthMask) {
    case kQKCollatePrimary:
        collator->setStrength(icu::Collator::PRIMARY);
        break;
    case kQKCollateSecondary:
        collator->setStrength(icu::Collator::SECONDARY);
        break;
    case kQKCollateTertiary:
        collator->setStrength(icu::Collator::TERTIARY);
        break;
    case kQKCollateQuaternary:
        collator->setStrength(icu::Collator::QUATERNARY);
        break;
    case kQKCollateIdentical:
        collator->setStrength(icu::Collator::IDENTICAL);
        break;
    default:
        break;
    }
    // The three settings share one status: after a failure the later calls do nothing, so the
    // single check below covers them. A flag that is not set leaves the locale's own setting in
    // place.
    if ((options & kQKCollateNormalize) != 0)
        collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    if ((options & kQKCollateNumeric) != 0)
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if ((options & kQKCollateIgnorePunctuation) != 0)
        collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, status);
    if (U_FAILURE(status)) {
        delete collator;
        return false;
    }
    r_collator = collator;
    return true;
}

void QKCollatorDestroy(QKCollatorRef collator) { delete collator; }

int32_t QKCollatorCompareChars(QKCollatorRef collator, const char16_t *units, uint32_t count,
                               const char16_t *other_units, uint32_t other_count) {
    // The result 0 also stands for text that is too long or a comparison that failed, so it does
    // not by itself prove equality.
    if (count > INT32_MAX || other_count > INT32_MAX)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = collator->compare(units, static_cast<int32_t>(count), other_units,
                                           static_cast<int32_t>(other_count), status);
    if (U_FAILURE(status))
        return 0;
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Builds and destroys a collator for every call. Code that compares many strings, such as a sort,
// does better to create one collator and call QKCollatorCompareChars.
int32_t QKLocaleCompareChars(QKLocaleRef locale, uint32_t options, const char16_t *units, uint32_t count,
                             const char16_t *other_units, uint32_t other_count) {
    QKCollatorRef collator;
    if (!QKLocaleCreateCollator(locale, options, collator))
        return 0;
    int32_t r = QKCollatorCompareChars(collator, units, count, other_units, other_count);
    QKCollatorDestroy(collator);
    return r;
}

// Comparing two keys byte by byte gives the collator's order, so the cost is paid once per string.
// This holds only between keys made with the same locale and options.
bool QKCollatorCreateSortKey(QKCollatorRef collator, const char16_t *units, uint32_t count, uint8_t *&r_key,
                             uint32_t &r_length) {
    if (count > INT32_MAX)
        return false;
    // Without a buffer ICU only measures. The size includes the key's closing zero byte, and so
    // does the length reported to the caller.
    int32_t size = collator->getSortKey(units, static_cast<int32_t>(count), nullptr, 0);
    if (size <= 0)
        return false;
    uint8_t *key;
    if (!QKMemoryNew(static_cast<size_t>(size), key))
        return false;
    int32_t written = collator->getSortKey(units, static_cast<int32_t>(count), key, size);
    if (written <= 0 || written > size) {
        QKMemoryDelete(key);
        return false;
    }
    r_key = key;
    r_length = static_cast<uint32_t>(written);
    return true;
}

bool QKLocaleCreateSortKey(QKLocaleRef locale, uint32_t options, const char16_t *units, uint32_t count,
                           uint8_t *&r_key, uint32_t &r_length) {
    QKCollatorRef collator;
    if (!QKLocaleCreateCollator(locale, options, collator))
        return false;
    bool ok = QKCollatorCreateSortKey(collator, units, count, r_key, r_length);
    // The key is an independent block of bytes, so the collator can go before the caller uses it.
    QKCollatorDestroy(collator);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Table lookups. Each table is sorted by its key; the searches are plain binary searches.

template <typename T, size_t N, typename Key>
static const T *QKUnicodeSearch(const T (&table)[N], uint32_t key, Key key_of) {
    // The candidates are the entries from low up to but not including high. Each miss drops mid
    // from them, so the loop ends; with duplicate keys, whichever is probed first would win.
    size_t low = 0, high = N;
    while (low < high) {
        size_t mid = (low + high) / 2;
        uint32_t k = key_of(table[mid]);
        if (k == key)
            return &table[mid];
        if (k < key)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

static bool QKUnicodeLookupByte(const QKUnicodeByteMapping *found, uint8_t &r_byte) {
    if (found == nullptr)
        return false;
    r_byte = static_cast<uint8_t>(found->byte);
    return true;
}

template <size_t N>
static bool QKUnicodeCompose(const QKUnicodeComposition (&table)[N], uint32_t base, uint32_t mark,
                             uint8_t &r_byte) {
    // Every base of the tables is below 0x100 and every mark below 0x10000.
    if (base > 0xFF || mark > 0xFFFF)
        return false;
    // Base and mark share one 32-bit key, so the table must be sorted by base first: 'e' with
    // U+0301 is 0x00650301. The range check above keeps a larger mark out of the base's bits;
    // U+10301 after 'e' would otherwise give that same key.
    const QKUnicodeComposition *found =
        QKUnicodeSearch(table, (base << 16) | mark, [](const QKUnicodeComposition &e) { return uint32_t(e.pair); });
    if (found == nullptr)
        return false;
    r_byte = static_cast<uint8_t>(found->byte);
    return true;
}

static uint32_t QKUnicodeMappingKey(const QKUnicodeByteMapping &e) { return e.codepoint; }

// There is no shortcut for ASCII as in the other two encoders, so the table alone decides. On
// failure r_byte keeps its old value.
bool QKUnicodeCodepointToWindows1252(uint32_t codepoint, uint8_t &r_byte) {
    return QKUnicodeLookupByte(QKUnicodeSearch(kQKUnicodeWindows1252Mappings, codepoint, QKUnicodeMappingKey),
                               r_byte);
}

// QKUnicodeWindows1252HighToCodepoint lives with the native character set of the strings.

bool QKUnicodeComposeToWindows1252(uint32_t base, uint32_t mark, uint8_t &r_byte) {
    return QKUnicodeCompose(kQKUnicodeWindows1252Compositions, base, mark, r_byte);
}

bool QKUnicodeCodepointToMacRoman(uint32_t codepoint, uint8_t &r_byte) {
    if (codepoint < 0x80) {
        r_byte = static_cast<uint8_t>(codepoint);
        return true;
    }
    return QKUnicodeLookupByte(QKUnicodeSearch(kQKUnicodeMacRomanMappings, codepoint, QKUnicodeMappingKey), r_byte);
}

uint32_t QKUnicodeMacRomanToCodepoint(uint8_t byte) {
    // The table starts at byte 0x80, so 0x8E reads entry 14. It needs 128 entries to cover every
    // high byte.
    return byte < 0x80 ? byte : kQKUnicodeMacRomanHigh[byte - 0x80];
}

bool QKUnicodeComposeToMacRoman(uint32_t base, uint32_t mark, uint8_t &r_byte) {
    return QKUnicodeCompose(kQKUnicodeMacRomanCompositions, base, mark, r_byte);
}

bool QKUnicodeCodepointToISO8859_15(uint32_t codepoint, uint8_t &r_byte) {
    // Outside U+00A4-U+00BE the code page is Latin-1; inside it the table decides, and the
    // eight added characters lie above U+00FF.
    if (codepoint < 0xA4 || (codepoint > 0xBE && codepoint <= 0xFF)) {
        r_byte = static_cast<uint8_t>(codepoint);
        return true;
    }
    // Reached for U+00A4 to U+00BE and for code points above U+00FF. The euro sign U+20AC is found
    // here, while U+00A4 must be absent because its byte now means the euro. Characters of that
    // span which kept their Latin-1 byte need a table entry too.
    return QKUnicodeLookupByte(QKUnicodeSearch(kQKUnicodeISO8859_15Mappings, codepoint, QKUnicodeMappingKey),
                               r_byte);
}

bool QKUnicodeComposeToISO8859_15(uint32_t base, uint32_t mark, uint8_t &r_byte) {
    return QKUnicodeCompose(kQKUnicodeISO8859_15Compositions, base, mark, r_byte);
}

// ---------------------------------------------------------------------------------------
// Marks, line breaking and word classes: searches for the range that holds a code point.

// The index of the last entry whose first code point is at most c, or -1.
template <typename T, typename First>
static ptrdiff_t QKUnicodeFloorSearch(const T *table, size_t count, uint32_t c, First first_of) {
    // Entries before low start at or below c, and those from high on start above it, so low ends
    // as the number of starts not above c. With starts 10, 20, 30, the value 25 ends with low = 2
    // and gives index 1, and 5 gives -1. Only starts are compared: the caller must still check
    // that c lies before the range's end.
    size_t low = 0, high = count;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (first_of(table[mid]) <= c)
            low = mid + 1;
        else
            high = mid;
    }
    return static_cast<ptrdiff_t>(low) - 1;
}

bool QKUnicodeIsCombiningMark(uint32_t codepoint) {
    ptrdiff_t i = QKUnicodeFloorSearch(kQKUnicodeCombiningMarks, 84, codepoint,
                                       [](const QKUnicodeMarkRange &r) { return uint32_t(r.first); });
    // This table stores a count, so the end is exclusive: first 0x300 with count 3 would cover
    // 0x300 to 0x302. The break tables store an inclusive last or an extra instead, so the
    // comparisons are not interchangeable.
    return i >= 0 && codepoint < uint32_t(kQKUnicodeCombiningMarks[i].first) + kQKUnicodeCombiningMarks[i].count;
}

bool QKUnicodeIsBreakAnywhereChar(uint32_t codepoint) {
    if (codepoint > 0xFFFF)
        return false;
    ptrdiff_t i = QKUnicodeFloorSearch(kQKUnicodeBreakAnywhereRanges, 106, codepoint,
                                       [](const QKUnicodeCharRange &r) { return uint32_t(r.first); });
    return i >= 0 && codepoint <= kQKUnicodeBreakAnywhereRanges[i].last;
}

uint32_t QKUnicodeGetBreakClass(uint32_t codepoint) {
    if (codepoint > 0xFFFF)
        return kQKUnicodeBreakClassNone;
    ptrdiff_t i = QKUnicodeFloorSearch(kQKUnicodeBreakClasses, kQKUnicodeBreakClassCount, codepoint,
                                       [](const QKUnicodeBreakClassRange &r) { return uint32_t(r.first); });
    // The extra is the number of code points after the first, so the end is inclusive and 0
    // describes a single character. A code point in a gap between ranges gets the none class.
    if (i < 0 || codepoint > uint32_t(kQKUnicodeBreakClasses[i].first) + kQKUnicodeBreakClasses[i].extra)
        return kQKUnicodeBreakClassNone;
    return kQKUnicodeBreakClasses[i].klass;
}

uint32_t QKUnicodeGetWordBreakClass(uint32_t codepoint) {
    if (codepoint > 0xFFFF)
        return kQKUnicodeWordClassOther;
    ptrdiff_t i = QKUnicodeFloorSearch(kQKUnicodeWordClasses, kQKUnicodeWordClassCount, codepoint,
                                       [](const QKUnicodeWordClassRange &r) { return uint32_t(r.first); });
    // The same inclusive check as for the break classes. Code points in gaps or above 0xFFFF fall
    // to the other class, which no joining rule of QKUnicodeIsWordBoundary names.
    if (i < 0 || codepoint > uint32_t(kQKUnicodeWordClasses[i].first) + kQKUnicodeWordClasses[i].extra)
        return kQKUnicodeWordClassOther;
    return kQKUnicodeWordClasses[i].klass;
}

// Judges the gap between previous and next; the outer two code points matter only when a middle
// character stands beside the gap. Each rule can only forbid a boundary, so their order does not
// affect the answer.
bool QKUnicodeIsWordBoundary(uint32_t before_previous, uint32_t previous, uint32_t next, uint32_t after_next) {
    const uint32_t p = QKUnicodeGetWordBreakClass(previous);
    const uint32_t n = QKUnicodeGetWordBreakClass(next);
    constexpr uint32_t K = kQKUnicodeWordClassKatakana, L = kQKUnicodeWordClassLetter,
                       ML = kQKUnicodeWordClassMidLetter, MN = kQKUnicodeWordClassMidNumber,
                       MNL = kQKUnicodeWordClassMidNumberOrLetter, N = kQKUnicodeWordClassNumeric,
                       J = kQKUnicodeWordClassJoiner;

    if (p == L && (n == L || n == N || n == J))
        return false;
    if (p == N && (n == L || n == N || n == J))
        return false;
    // Katakana joins itself and joiners but not letters or digits, so a change between those
    // scripts is a boundary.
    if (p == K && (n == K || n == J))
        return false;
    if (p == J && (n == L || n == N || n == K || n == J))
        return false;
    // Letters and digits joined across a middle character ("can't", "3.14").
    if (p == L && (n == ML || n == MNL) && QKUnicodeGetWordBreakClass(after_next) == L)
        return false;
    // In "3.14" this rule holds the gap between '3' and '.', by looking ahead to '1'. In "3."
    // followed by a space the lookahead finds no digit, so the full stop is split off.
    if (p == N && (n == MN || n == MNL) && QKUnicodeGetWordBreakClass(after_next) == N)
        return false;
    // The other half of the middle-character rules: for the gap after the middle character they
    // look back instead. In "can't" the gap before 't' is joined because 'n' precedes the
    // apostrophe. Without both halves the word would still split on one side.
    if ((p == ML || p == MNL) && n == L && QKUnicodeGetWordBreakClass(before_previous) == L)
        return false;
    if ((p == MN || p == MNL) && n == N && QKUnicodeGetWordBreakClass(before_previous) == N)
        return false;
    // Whatever no rule joins is a boundary, including two middle characters in a row, as between
    // the dots of "a..b".
    return true;
}
