// Strings: the library's text value, type code 4. Characters are stored native (one
// Windows-1252 byte each) whenever every character has a byte, else as UTF-16 units.
// Lengths, indexes and ranges count code units; every range {start, count} is clamped to
// the text. Native characters are `char` (read as unsigned bytes), UTF-16 units `char16_t`.
#pragma once

#include "foundation/value.h"

#include <cstdarg>

struct QKData;
struct QKArray;
struct QKLocale;
typedef QKLocale *QKLocaleRef;

// String flags (bits 0-7 of the flags word).
constexpr uint32_t kQKStringFlagIndirect = 0x01;     // shares the characters of an immutable target
constexpr uint32_t kQKStringFlagMutable = 0x02;
constexpr uint32_t kQKStringFlagUnicode = 0x04;      // UTF-16 storage
constexpr uint32_t kQKStringFlagNoSurrogates = 0x08; // every unit is a whole character
constexpr uint32_t kQKStringFlagScanned = 0x10;      // bits 3 and 5 computed from the whole text
constexpr uint32_t kQKStringFlagNoCombining = 0x20;  // no non-zero canonical combining class
constexpr uint32_t kQKStringFlagNumberCached = 0x40;
constexpr uint32_t kQKStringFlagCanBeNative = 0x80;  // every UTF-16 unit has a native byte

struct QKString : QKValue {
    union {
        uint32_t length;
        QKString *target; // indirect strings
    };
    union {
        char *native;
        char16_t *chars;
        void *buffer;
    };
    // Mutable strings: units the buffer holds before it must grow, not counting the
    // terminating zero unit. 0 means no spare room (every immutable string).
    uint32_t capacity;
    // Short text lives here, in the record's own block (buffer then points at it), so that
    // such a string is one allocation. A string whose text must grow moves it out first.
    // (The fields before it keep the places of a data record's count, bytes and capacity.)
    union {
        char inline_units[28];
        char16_t inline_chars[14];
    };
    double number; // valid while kQKStringFlagNumberCached is set
};

struct QKStringRange {
    uint32_t start;
    uint32_t count;
};

// Text encodings of the encode and decode operations.
typedef uint32_t QKStringEncoding;
constexpr QKStringEncoding kQKStringEncodingASCII = 0;
constexpr QKStringEncoding kQKStringEncodingNative = 1;
constexpr QKStringEncoding kQKStringEncodingMacRoman = 2;  // not handled: fails
constexpr QKStringEncoding kQKStringEncodingISO8859_1 = 3; // not handled: fails
constexpr QKStringEncoding kQKStringEncodingUTF8 = 4;
constexpr QKStringEncoding kQKStringEncodingUTF16LE = 5;
constexpr QKStringEncoding kQKStringEncodingUTF16BE = 6;
constexpr QKStringEncoding kQKStringEncodingUTF32LE = 7;
constexpr QKStringEncoding kQKStringEncodingUTF32BE = 8;
constexpr QKStringEncoding kQKStringEncodingUTF16 = 9;  // host order
constexpr QKStringEncoding kQKStringEncodingUTF32 = 10; // host order

// Comparison options, used by every text comparison, search, hash and wildcard match.
// Native text is never normalised.
typedef uint32_t QKStringOptions;
constexpr QKStringOptions kQKStringOptionExact = 0;      // case and form sensitive
constexpr QKStringOptions kQKStringOptionNormalized = 1; // exact after NFC
constexpr QKStringOptions kQKStringOptionCaseless = 2;   // simple case folding, then NFC
constexpr QKStringOptions kQKStringOptionFolded = 3;     // simple case folding, no NFC

// Constant strings, alive between initialise and finalise.
extern QKStringRef kQKEmptyString;
extern QKStringRef kQKTrueString;
extern QKStringRef kQKFalseString;
extern QKStringRef kQKMixedString;
extern QKStringRef kQKCommaString;
extern QKStringRef kQKNewlineString;
extern QKStringRef kQKTabString;

// ---------------------------------------------------------------------------------------
// Creation. Each hands out a new reference; an empty result is kQKEmptyString. Buffers
// taken over ("AndRelease", "Buffer") come from the C heap (QKMemoryAllocate or malloc).

bool QKStringCreateWithChars(const char16_t *chars, uint32_t count, QKStringRef &r_string);
bool QKStringCreateWithCharsAndRelease(char16_t *chars, uint32_t count, QKStringRef &r_string);
bool QKStringCreateWithWString(const char16_t *wstring, QKStringRef &r_string);
bool QKStringCreateWithWStringAndRelease(char16_t *wstring, QKStringRef &r_string);
bool QKStringCreateWithNativeChars(const char *chars, uint32_t count, QKStringRef &r_string);
bool QKStringCreateWithNativeCharsAndRelease(char *chars, uint32_t count, QKStringRef &r_string);
bool QKStringCreateWithNativeCharsBuffer(char *chars, uint32_t count, uint32_t allocated_size,
                                         QKStringRef &r_string);
// The buffer's size is unknown: it is resized to count + 1 bytes.
bool QKStringCreateWithNativeCharsBuffer(char *chars, uint32_t count, QKStringRef &r_string);
bool QKStringCreateWithCString(const char *cstring, QKStringRef &r_string);
bool QKStringCreateWithCStringAndRelease(char *cstring, QKStringRef &r_string);
// The interned string of a literal, with a reference that is never released; null only
// when memory runs out.
QKStringRef QKStringMakeConstant(const char *cstring);
bool QKStringCreateWithDataAsLatin1(QKData *data, bool ignored, QKStringRef &r_string);
bool QKStringCreateWithBytes(const void *bytes, uint32_t count, QKStringEncoding encoding, bool flag,
                             QKStringRef &r_string);
bool QKStringCreateWithBytesAndRelease(void *bytes, uint32_t count, QKStringEncoding encoding, bool flag,
                                       QKStringRef &r_string);
bool QKStringDecode(QKData *data, QKStringEncoding encoding, bool flag, QKStringRef &r_string);
bool QKStringDecodeAndRelease(QKData *data, QKStringEncoding encoding, bool flag, QKStringRef &r_string);
bool QKStringCreateByConcatenating(QKStringRef &r_string, QKStringRef first, QKStringRef second);
bool QKStringCreateByConcatenatingWithSeparator(QKStringRef &r_string, char16_t separator, QKStringRef first,
                                                QKStringRef second);
bool QKStringCreateMutable(uint32_t capacity, QKStringRef &r_string);
bool QKStringCreateMutableUnicode(uint32_t capacity, QKStringRef &r_string);

// ---------------------------------------------------------------------------------------
// Copies and mutability.

bool QKStringCopy(QKStringRef string, QKStringRef &r_copy);
bool QKStringCopyAndRelease(QKStringRef string, QKStringRef &r_copy);
bool QKStringCopyWithRelease(QKStringRef string, bool release, QKStringRef &r_copy);
bool QKStringMutableCopy(QKStringRef string, QKStringRef &r_copy);
bool QKStringMutableCopyAndRelease(QKStringRef string, QKStringRef &r_copy);
bool QKStringCopySubstring(QKStringRef string, uint32_t start, uint32_t count, QKStringRef &r_copy);
bool QKStringCopySubstringAndRelease(QKStringRef string, uint32_t start, uint32_t count, QKStringRef &r_copy);
bool QKStringMutableCopySubstring(QKStringRef string, uint32_t start, uint32_t count, QKStringRef &r_copy);
bool QKStringMutableCopySubstringAndRelease(QKStringRef string, uint32_t start, uint32_t count,
                                            QKStringRef &r_copy);
bool QKStringCopyAsNative(QKStringRef string, QKStringRef &r_copy);
bool QKStringIsMutable(QKStringRef string);

// ---------------------------------------------------------------------------------------
// Accessors (an indirect string is followed to its target).

uint32_t QKStringGetLength(QKStringRef string);
bool QKStringIsEmpty(QKStringRef string); // true for null too
bool QKStringIsNative(QKStringRef string);
bool QKStringCanBeNative(QKStringRef string);
char16_t QKStringGetCharAtIndex(QKStringRef string, uint32_t index);
char QKStringGetNativeCharAtIndex(QKStringRef string, uint32_t index);
// The code point at a code-point index (a surrogate pair counts as one).
uint32_t QKStringGetCodepointAtIndex(QKStringRef string, uint32_t index);
uint32_t QKStringGetChars(QKStringRef string, uint32_t start, uint32_t count, char16_t *buffer);
uint32_t QKStringGetNativeChars(QKStringRef string, uint32_t start, uint32_t count, char *buffer);
bool QKStringIsValidSurrogatePair(QKStringRef string, uint32_t index);
bool QKStringGetNoSurrogatesFlag(QKStringRef string);
bool QKStringGetNoCombiningFlag(QKStringRef string);
bool QKStringSetNumericValue(QKStringRef string, double value);
bool QKStringGetNumericValue(QKStringRef string, double &r_value);

// ---------------------------------------------------------------------------------------
// Storage-form changes, in place (also on shared strings: the text stays the same).

char *QKStringGetNativeCharPtr(QKStringRef string); // null when UTF-16
char16_t *QKStringGetCharPtr(QKStringRef string);   // widens first; null when memory runs out
bool QKStringUnicodify(QKStringRef string);
uint32_t QKStringNativize(QKStringRef string); // lossy; returns the length
uint32_t QKStringMakeNative(QKStringRef string);
const char *QKStringGetNativeCharsAndLength(QKStringRef string, uint32_t &r_length);
const char *QKStringGetCString(QKStringRef string);

// ---------------------------------------------------------------------------------------
// Conversions to new buffers. The caller frees the buffer (QKMemoryDeallocate or free);
// each buffer is zero-filled one unit beyond the count.

bool QKStringConvertToChars(QKStringRef string, char16_t *&r_chars, uint32_t &r_count);
bool QKStringConvertToWString(QKStringRef string, char16_t *&r_wstring);
bool QKStringConvertToNative(QKStringRef string, char *&r_chars, uint32_t &r_count);
bool QKStringConvertToCString(QKStringRef string, char *&r_cstring);
bool QKStringConvertToASCII(QKStringRef string, char *&r_chars, uint32_t &r_count);
bool QKStringConvertToUTF8(QKStringRef string, char *&r_chars, uint32_t &r_count);
bool QKStringConvertToUTF8String(QKStringRef string, char *&r_cstring);
bool QKStringConvertToUTF32(QKStringRef string, uint32_t *&r_codepoints, uint32_t &r_count);
bool QKStringConvertToConsoleChars(QKStringRef string, char *&r_chars, uint32_t &r_count);
bool QKStringConvertToBytes(QKStringRef string, QKStringEncoding encoding, bool flag, void *&r_bytes,
                            uint32_t &r_count);
bool QKStringEncode(QKStringRef string, QKStringEncoding encoding, bool flag, QKData *&r_data);
bool QKStringEncodeAndRelease(QKStringRef string, QKStringEncoding encoding, bool flag, QKData *&r_data);
bool QKStringNormalizeAndConvertToNative(QKStringRef string, char *&r_chars, uint32_t &r_count);
bool QKStringNormalizeAndConvertToCString(QKStringRef string, char *&r_cstring);

// ---------------------------------------------------------------------------------------
// Codecs and character mapping over plain buffers.

// Decodes UTF-8 into UTF-16; the capacity is in bytes (0: count only). Returns the bytes
// of UTF-16 produced.
uint32_t QKUTF8Decode(const char *bytes, uint32_t count, char16_t *output, uint32_t capacity_bytes);
uint32_t QKUTF8DecodeToChars(const char *bytes, uint32_t count, char16_t *output, uint32_t capacity_units);
// Encodes UTF-16 (input size in bytes) into UTF-8; capacity 0 only counts.
uint32_t QKUTF8Encode(char *output, const char16_t *units, uint32_t input_bytes, uint32_t capacity);
uint32_t QKUTF8EncodeChars(const char16_t *units, uint32_t count, char *output, uint32_t capacity);
bool QKUnicodeCharToNative(char16_t unit, char &r_byte);
char QKUnicodeCharToNativeLossy(char16_t unit);
char16_t QKNativeCharToUnicode(char byte);
bool QKUnicodeCharsToNative(const char16_t *units, uint32_t count, char *r_bytes, uint32_t &r_count,
                            char replacement);
uint32_t QKNativeCharsToUnicode(const char *bytes, uint32_t count, char16_t *r_units);
uint32_t QKUnicodeSurrogatesToCodepoint(char16_t high, char16_t low);
uint32_t QKUnicodeCodepointToSurrogates(uint32_t codepoint, char16_t *r_units);
// The Windows-1252 code point of a byte 0x80-0x9F.
uint32_t QKUnicodeWindows1252HighToCodepoint(uint8_t byte);

// The native case tables (Windows-1252 simple case mappings).
extern const uint8_t kQKNativeLowercaseTable[256];
extern const uint8_t kQKNativeUppercaseTable[256];

// ---------------------------------------------------------------------------------------
// Comparison and hashing.

bool QKStringIsEqualTo(QKStringRef string, QKStringRef other, QKStringOptions options);
bool QKStringIsEqualToNativeChars(QKStringRef string, const char *chars, uint32_t count, QKStringOptions options);
bool QKStringIsEqualToCString(QKStringRef string, const char *cstring, QKStringOptions options);
bool QKStringValueIsEqual(QKStringRef string, QKStringRef other);
int32_t QKStringCompareTo(QKStringRef string, QKStringRef other, QKStringOptions options);
uint32_t QKStringHash(QKStringRef string, QKStringOptions options);
uint32_t QKStringValueHash(QKStringRef string);
bool QKStringCannotMatchNative(QKStringRef string, QKStringOptions options);

// Native byte helpers.
int32_t QKNativeCharsCompare(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
bool QKNativeCharsEqual(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
uint32_t QKNativeCharsCommonPrefix(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
uint32_t QKNativeCharsCommonSuffix(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
int32_t QKNativeCharsCompareCaseless(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
bool QKNativeCharsEqualCaseless(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
uint32_t QKNativeCharsCommonPrefixCaseless(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
uint32_t QKNativeCharsCommonSuffixCaseless(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
char QKNativeCharFold(char byte);
char QKNativeCharUppercase(char byte);
void QKNativeCharsLowercase(char *chars, uint32_t count);
void QKNativeCharsUppercase(char *chars, uint32_t count);
uint32_t QKNativeCharsHash(const char *chars, uint32_t count, QKStringOptions options);

// ---------------------------------------------------------------------------------------
// Edits of mutable strings (each returns success; on failure the text is unchanged).

bool QKStringAppend(QKStringRef string, QKStringRef other);
bool QKStringAppendChars(QKStringRef string, const char16_t *chars, uint32_t count);
bool QKStringAppendChar(QKStringRef string, char16_t unit);
bool QKStringAppendNativeChars(QKStringRef string, const char *chars, uint32_t count);
bool QKStringAppendNativeChar(QKStringRef string, char byte);
bool QKStringPrepend(QKStringRef string, QKStringRef other);
bool QKStringPrependChars(QKStringRef string, const char16_t *chars, uint32_t count);
bool QKStringPrependChar(QKStringRef string, char16_t unit);
bool QKStringPrependNativeChars(QKStringRef string, const char *chars, uint32_t count);
bool QKStringPrependNativeChar(QKStringRef string, char byte);
bool QKStringInsert(QKStringRef string, uint32_t index, QKStringRef other);
bool QKStringInsertChars(QKStringRef string, uint32_t index, const char16_t *chars, uint32_t count);
bool QKStringInsertChar(QKStringRef string, uint32_t index, char16_t unit);
bool QKStringInsertNativeChars(QKStringRef string, uint32_t index, const char *chars, uint32_t count);
bool QKStringInsertNativeChar(QKStringRef string, uint32_t index, char byte);

bool QKStringAppendSubstring(QKStringRef string, QKStringRef other, uint32_t start, uint32_t count);
bool QKStringPrependSubstring(QKStringRef string, QKStringRef other, uint32_t start, uint32_t count);
bool QKStringInsertSubstring(QKStringRef string, uint32_t index, QKStringRef other, uint32_t start,
                             uint32_t count);
// Opens count x pattern length units (count units without a pattern, for the caller to
// write) at the index of a UTF-16 string and fills them with copies of the pattern.
bool QKStringInsertRepeated(QKStringRef string, uint32_t index, uint32_t count, const char16_t *pattern,
                            uint32_t pattern_length);
bool QKStringRemove(QKStringRef string, uint32_t start, uint32_t count);
bool QKStringTrimToRange(QKStringRef string, uint32_t start, uint32_t count);
bool QKStringReplace(QKStringRef string, uint32_t start, uint32_t count, QKStringRef replacement);
bool QKStringReplaceWithChars(QKStringRef string, uint32_t start, uint32_t count, const char16_t *chars,
                              uint32_t n);
bool QKStringReplaceWithNativeChars(QKStringRef string, uint32_t start, uint32_t count, const char *chars,
                                    uint32_t n);
// Replaces every non-overlapping occurrence; each occurrence replaces the units it matched
// (under options 1 and 2 a match can be longer or shorter than the pattern).
bool QKStringFindAndReplace(QKStringRef string, QKStringRef pattern, QKStringRef replacement,
                            QKStringOptions options);
bool QKStringFindAndReplaceChar(QKStringRef string, uint32_t pattern, uint32_t replacement,
                                QKStringOptions options);
bool QKStringFindAndReplaceNative(QKStringRef string, QKStringRef pattern, QKStringRef replacement,
                                  QKStringOptions options);
bool QKStringReplaceNativeChar(QKStringRef string, char pattern, char replacement, QKStringOptions options);
// Case folding for options 2 and 3 (nothing for 0 and 1).
bool QKStringFoldCase(QKStringRef string, QKStringOptions options);
bool QKStringLowercase(QKStringRef string, QKLocaleRef locale);
bool QKStringUppercase(QKStringRef string, QKLocaleRef locale);

bool QKStringNormalizedToNFC(QKStringRef string, QKStringRef &r_string);
bool QKStringNormalizedToNFD(QKStringRef string, QKStringRef &r_string);
bool QKStringNormalizedToNFKC(QKStringRef string, QKStringRef &r_string);
bool QKStringNormalizedToNFKD(QKStringRef string, QKStringRef &r_string);

// ---------------------------------------------------------------------------------------
// Substring comparison, prefix, suffix, search and count.

bool QKStringSubstringIsEqualTo(QKStringRef string, uint32_t start, uint32_t count, QKStringRef other,
                                QKStringOptions options);
bool QKStringSubstringIsEqualToSubstring(QKStringRef string, uint32_t start, uint32_t count, QKStringRef other,
                                         uint32_t other_start, uint32_t other_count, QKStringOptions options);
bool QKStringBeginsWith(QKStringRef string, QKStringRef other, QKStringOptions options);
bool QKStringEndsWith(QKStringRef string, QKStringRef other, QKStringOptions options);
bool QKStringBeginsWithCString(QKStringRef string, const char *cstring, QKStringOptions options);
bool QKStringEndsWithCString(QKStringRef string, const char *cstring, QKStringOptions options);
// r_matched counts the units of the string that the match consumed.
bool QKStringSubstringBeginsWith(QKStringRef string, uint32_t start, uint32_t count, QKStringRef other,
                                 QKStringOptions options, uint32_t &r_matched);
bool QKStringSubstringEndsWith(QKStringRef string, uint32_t start, uint32_t count, QKStringRef other,
                               QKStringOptions options, uint32_t &r_matched);
// An empty (or null) needle is never found and counts no occurrence.
bool QKStringContains(QKStringRef string, QKStringRef needle, QKStringOptions options);
bool QKStringSubstringContains(QKStringRef string, uint32_t start, uint32_t count, QKStringRef needle,
                               QKStringOptions options);
bool QKStringFirstIndexOf(QKStringRef string, QKStringRef needle, uint32_t from, QKStringOptions options,
                          uint32_t &r_index);
// r_range (may be null) receives {index, matched length}, only on success.
bool QKStringFirstIndexOfStringInRange(QKStringRef string, uint32_t start, uint32_t count, QKStringRef needle,
                                       QKStringOptions options, QKStringRange *r_range);
bool QKStringFirstIndexOfNativeInRange(QKStringRef string, QKStringRef needle, uint32_t start, uint32_t count,
                                       QKStringOptions options, QKStringRange *r_range);
bool QKStringLastIndexOf(QKStringRef string, QKStringRef needle, uint32_t before, QKStringOptions options,
                         uint32_t &r_index);
bool QKStringFirstIndexOfChar(QKStringRef string, char16_t unit, uint32_t from, QKStringOptions options,
                              uint32_t &r_index);
bool QKStringFirstIndexOfCharInRange(QKStringRef string, char16_t unit, uint32_t start, uint32_t count,
                                     QKStringOptions options, uint32_t &r_index);
bool QKStringLastIndexOfChar(QKStringRef string, char16_t unit, uint32_t before, QKStringOptions options,
                             uint32_t &r_index);
uint32_t QKStringCountInRangeOfString(QKStringRef string, uint32_t start, uint32_t count, QKStringRef needle,
                                      QKStringOptions options);
uint32_t QKStringCountCharInRange(QKStringRef string, uint32_t start, uint32_t count, char16_t unit,
                                  QKStringOptions options);
uint32_t QKStringCountInRange(QKStringRef string, uint32_t start, uint32_t count, const void *needle,
                              uint32_t needle_length, bool needle_native, QKStringOptions options);
uint32_t QKStringCountNativeInRange(QKStringRef string, uint32_t start, uint32_t count, const char *needle,
                                    uint32_t needle_length, QKStringOptions options);
// "*" any run, "?" any one character, "[...]" a set; the range is clamped to the text.
bool QKStringMatchesWildcardInRange(QKStringRef string, uint32_t start, uint32_t count, QKStringRef pattern,
                                    QKStringOptions options);
bool QKStringIsLeftToRight(QKStringRef string);
// Alphabetic or a decimal digit (general category Nd).
bool QKUnicodeIsLetterOrDigit(uint32_t codepoint);

// ---------------------------------------------------------------------------------------
// Formatting: the C library's conversions plus "%@" (a string, name or number as text) and
// "%*@" (a pointer to a QKStringRange, then a value: that range of its text).

bool QKStringFormat(QKStringRef &r_string, const char *format, ...);
bool QKStringFormatV(QKStringRef &r_string, const char *format, va_list args);
bool QKStringAppendFormat(QKStringRef string, const char *format, ...);
bool QKStringAppendFormatV(QKStringRef string, const char *format, va_list args);
bool QKStringDescribe(QKStringRef string, QKStringRef &r_string);
// One C-library formatting into a new buffer (QKMemoryDeallocate frees it).
bool QKFormatAllocV(char *&r_buffer, uint32_t &r_length, const char *format, va_list args);

// ---------------------------------------------------------------------------------------
// Splitting and dividing.

// Elements under the index keys 1, 2, ...; with a key delimiter, values under the names of
// their keys (case-sensitive). An empty string gives kQKEmptyArray.
bool QKStringSplit(QKStringRef string, QKStringRef delimiter, QKStringRef key_delimiter, QKStringOptions options,
                   QKArray *&r_array);
bool QKStringSplitNative(QKStringRef string, QKStringRef delimiter, QKStringRef key_delimiter,
                         QKStringOptions options, QKArray *&r_array);
// The ranges between occurrences of the character (QKMemoryDeallocate frees them).
bool QKStringSplitByCharIntoRanges(QKStringRef string, char16_t unit, QKStringOptions options,
                                   QKStringRange *&r_ranges, uint32_t &r_count);
bool QKStringDivideAtIndex(QKStringRef string, uint32_t index, QKStringRef &r_head, QKStringRef &r_tail);
bool QKStringDivideAtChar(QKStringRef string, char16_t unit, QKStringOptions options, QKStringRef &r_head,
                          QKStringRef &r_tail);

// ---------------------------------------------------------------------------------------
// Index units.

typedef uint32_t QKCharUnit;
constexpr QKCharUnit kQKCharUnitCodeunit = 0;
constexpr QKCharUnit kQKCharUnitCodepoint = 1; // a surrogate pair counts as one
constexpr QKCharUnit kQKCharUnitGrapheme = 2;  // the character break iterator's segments

bool QKStringMapIndices(QKStringRef string, QKCharUnit unit, uint32_t start, uint32_t count,
                        QKStringRange &r_range);
bool QKStringUnmapIndices(QKStringRef string, QKCharUnit unit, uint32_t start, uint32_t count,
                          QKStringRange &r_range);
bool QKStringMapCodepointIndices(QKStringRef string, uint32_t start, uint32_t count, QKStringRange &r_range);
bool QKStringUnmapCodepointIndices(QKStringRef string, uint32_t start, uint32_t count, QKStringRange &r_range);
bool QKStringMapGraphemeIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                                QKStringRange &r_range);
bool QKStringUnmapGraphemeIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                                  QKStringRange &r_range);
bool QKStringMapBoundaryIndices(QKStringRef string, uint32_t kind, QKLocaleRef locale, uint32_t start,
                                uint32_t count, QKStringRange &r_range);
bool QKStringUnmapBoundaryIndices(QKStringRef string, uint32_t kind, QKLocaleRef locale, uint32_t start,
                                  uint32_t count, QKStringRange &r_range);
bool QKStringMapSentenceIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                                QKStringRange &r_range);
bool QKStringUnmapSentenceIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                                  QKStringRange &r_range);
bool QKStringFindWordRange(QKStringRef string, QKLocaleRef locale, uint32_t first, uint32_t count,
                           QKStringRange &r_range);
bool QKStringUnmapWordIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                              QKStringRange &r_range);

// ---------------------------------------------------------------------------------------
// Internals shared by the string sources.

// Opens count units at index of a mutable string that owns its characters; the tail (with
// its terminator) moves up and the length grows. The gap's contents are the caller's.
bool QKStringInsertGap(QKStringRef string, uint32_t index, uint32_t count);
// Closes count units at index (the range must lie inside the text).
void QKStringCloseGap(QKStringRef string, uint32_t index, uint32_t count);
bool QKStringResolveIndirect(QKStringRef string);
bool QKStringMakeIndirect(QKStringRef string);
bool QKStringSnapshot(QKStringRef string, QKStringRef &r_copy);
bool QKStringCreateMutableIndirect(QKStringRef target, QKStringRef &r_string);
bool QKStringShrinkToFit(QKStringRef string);
QKStringRange QKStringClampRange(QKStringRef string, uint32_t start, uint32_t count);
// Copies units; when asked, reports whether every unit has a native byte.
bool QKStringCopyCharsCheckingNative(uint32_t count, char16_t *destination, const char16_t *source, bool check);
void QKStringDestroy(QKStringRef string);
// Copies the stored units or bytes, unmapped, into a new zero-terminated buffer.
bool QKStringCopyStoredChars(QKStringRef string, char16_t *&r_chars, uint32_t &r_count);
bool QKStringCopyStoredNativeChars(QKStringRef string, char *&r_chars, uint32_t &r_count);
// The first i in [from, end) at which the needle lies wholly before end (bytes compared
// through the lower-case table when caseless); end when there is none.
uint32_t QKNativeCharsFind(const char *text, uint32_t from, uint32_t end, const char *needle, uint32_t n,
                           bool caseless);
// The record that holds a string's characters (itself, or the target of an indirect one).
inline QKStringRef QKStringFollow(QKStringRef string) {
    return (string->flags & kQKStringFlagIndirect) != 0 ? string->target : string;
}

// The generic value operations of strings.
extern const QKValueTypeOperations kQKStringTypeOperations;

bool QKStringsInitialize();
void QKStringsFinalize();
