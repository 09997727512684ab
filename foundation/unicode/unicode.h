// Unicode services over ICU: character properties through the engine's own property
// index, case mapping, normalisation, collation, and the engine's own tables for the native
// code page (Windows-1252), combining marks, line breaking and word classes.
//
// Code points are uint32_t; UTF-16 units are char16_t. Buffers handed out come from the
// library's allocator (QKMemoryAllocate) and belong to the caller (QKMemoryDeallocate).
#pragma once

#include <cstddef>
#include <cstdint>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

struct QKLocale;
typedef QKLocale *QKLocaleRef;
typedef U_ICU_NAMESPACE::Collator *QKCollatorRef;

// The value library's Unicode step of initialisation; nothing to prepare. Finalise frees
// the string-property buffer.
bool QKUnicodeInitialize();
void QKUnicodeFinalize();

// ---------------------------------------------------------------------------------------
// Property index. Callers name a property by the engine's index (0-94); a fixed table
// turns it into ICU's property number: 0-56 the binary properties, 57-78 the enumerated
// ones, then the mask, numeric, code point and string properties.

constexpr uint32_t kQKUnicodePropertyCount = 95;

constexpr uint32_t kQKUnicodePropertyAlphabetic = 0;
constexpr uint32_t kQKUnicodePropertyGraphemeBase = 10;
constexpr uint32_t kQKUnicodePropertyWhiteSpace = 31;
constexpr uint32_t kQKUnicodePropertyLastBinary = 56;
constexpr uint32_t kQKUnicodePropertyBidiClass = 57;
constexpr uint32_t kQKUnicodePropertyCanonicalCombiningClass = 59;
constexpr uint32_t kQKUnicodePropertyGeneralCategory = 62;
constexpr uint32_t kQKUnicodePropertyLastEnumerated = 78;
constexpr uint32_t kQKUnicodePropertyGeneralCategoryMask = 79;
constexpr uint32_t kQKUnicodePropertyNumericValue = 80;
constexpr uint32_t kQKUnicodePropertyBidiMirroringGlyph = 81;
constexpr uint32_t kQKUnicodePropertySimpleCaseFolding = 82;
constexpr uint32_t kQKUnicodePropertySimpleLowercaseMapping = 83;
constexpr uint32_t kQKUnicodePropertySimpleTitlecaseMapping = 84;
constexpr uint32_t kQKUnicodePropertySimpleUppercaseMapping = 85;
constexpr uint32_t kQKUnicodePropertyBidiPairedBracket = 86;
constexpr uint32_t kQKUnicodePropertyAge = 87;
constexpr uint32_t kQKUnicodePropertyCaseFolding = 88;
constexpr uint32_t kQKUnicodePropertyISOComment = 89;
constexpr uint32_t kQKUnicodePropertyLowercaseMapping = 90;
constexpr uint32_t kQKUnicodePropertyName = 91;
constexpr uint32_t kQKUnicodePropertyTitlecaseMapping = 92;
constexpr uint32_t kQKUnicodePropertyUnicode1Name = 93;
constexpr uint32_t kQKUnicodePropertyUppercaseMapping = 94;

// "No code point": what QKUnicodeMapCodepoint answers for an index it does not map.
constexpr uint32_t kQKUnicodeNoCodepoint = 0xFFFFFFFFu;

// ICU's property number (a UProperty) of an engine index; -1 outside 0-94.
int32_t QKUnicodeGetICUProperty(uint32_t index);

// ---------------------------------------------------------------------------------------
// Code points and properties.

uint32_t QKUnicodeSurrogatesToCodepointInternal(char16_t high, char16_t low);
// Below 0x10000: r_units[0] is the code point and the answer false; otherwise the pair.
bool QKUnicodeCodepointToSurrogatesInternal(uint32_t codepoint, char16_t r_units[2]);

bool QKUnicodeGetBinaryProperty(uint32_t codepoint, uint32_t index);
int32_t QKUnicodeGetIntegerProperty(uint32_t codepoint, uint32_t index);
// Index 80 only; any other index gives a quiet NaN.
double QKUnicodeGetNumericProperty(uint32_t codepoint, uint32_t index);
// Indexes 81-86; any other index gives kQKUnicodeNoCodepoint.
uint32_t QKUnicodeMapCodepoint(uint32_t codepoint, uint32_t index);
// Indexes 88, 90, 91, 93 and 94: a zero-terminated text in one library-owned buffer that the
// next call frees and replaces; any other index frees the buffer and answers null.
const char16_t *QKUnicodeGetStringProperty(uint32_t codepoint, uint32_t index);
// ICU's long name of a property value (ICU-owned text), or null.
const char *QKUnicodeGetPropertyValueName(uint32_t index, int32_t value);

// Result kinds of QKUnicodeGetPropertyOfChars: the element type of the results array, one
// element per code unit (twice the same for a surrogate pair).
constexpr uint32_t kQKUnicodePropertyResultBool = 0;   // uint8_t 0 or 1, binary property
constexpr uint32_t kQKUnicodePropertyResultUInt8 = 1;  // fails when a value exceeds 255
constexpr uint32_t kQKUnicodePropertyResultUInt16 = 2; // fails when a value exceeds 0xFFFF
constexpr uint32_t kQKUnicodePropertyResultInt32 = 3;
constexpr uint32_t kQKUnicodePropertyResultFloat = 4;  // numeric value (index 80), else NaN
constexpr uint32_t kQKUnicodePropertyResultDouble = 5;
constexpr uint32_t kQKUnicodePropertyResultCodepoint = 6; // int32 QKUnicodeMapCodepoint
bool QKUnicodeGetPropertyOfChars(const char16_t *units, uint32_t count, uint32_t index, uint32_t result_kind,
                                 void *r_results);

bool QKUnicodeIsAlphabetic(uint32_t codepoint);
bool QKUnicodeIsLowercase(uint32_t codepoint);
bool QKUnicodeIsUppercase(uint32_t codepoint);
bool QKUnicodeIsWhitespace(uint32_t codepoint);
bool QKUnicodeIsIdentifierStart(uint32_t codepoint);
bool QKUnicodeIsIdentifierPart(uint32_t codepoint);
bool QKUnicodeIsHexDigit(uint32_t codepoint);
bool QKUnicodeIsAlphanumeric(uint32_t codepoint);
bool QKUnicodeIsBlank(uint32_t codepoint);
bool QKUnicodeIsGraphic(uint32_t codepoint);
bool QKUnicodeIsPrintable(uint32_t codepoint);
bool QKUnicodeIsTitlecase(uint32_t codepoint);
bool QKUnicodeIsDigit(uint32_t codepoint);
bool QKUnicodeIsControl(uint32_t codepoint);
bool QKUnicodeIsPunctuation(uint32_t codepoint);

bool QKUnicodeIsNormalizedNFC(const char16_t *units, uint32_t count);
bool QKUnicodeIsNormalizedNFKC(const char16_t *units, uint32_t count);
bool QKUnicodeIsNormalizedNFD(const char16_t *units, uint32_t count);
bool QKUnicodeIsNormalizedNFKD(const char16_t *units, uint32_t count);

// ---------------------------------------------------------------------------------------
// Case mapping and normalisation. Each hands out a new buffer (one terminating zero unit
// beyond the count) and its count; false when ICU fails or memory runs out. A null locale
// means ICU's default locale.

bool QKUnicodeLowercase(QKLocaleRef locale, const char16_t *units, uint32_t count, char16_t *&r_units,
                        uint32_t &r_count);
bool QKUnicodeUppercase(QKLocaleRef locale, const char16_t *units, uint32_t count, char16_t *&r_units,
                        uint32_t &r_count);
bool QKUnicodeTitlecase(QKLocaleRef locale, const char16_t *units, uint32_t count, char16_t *&r_units,
                        uint32_t &r_count);
// Every code point replaced by its simple uppercase mapping (u_toupper).
bool QKUnicodeSimpleUppercase(const char16_t *units, uint32_t count, char16_t *&r_units, uint32_t &r_count);
bool QKUnicodeNormalizeNFC(const char16_t *units, uint32_t count, char16_t *&r_units, uint32_t &r_count);
bool QKUnicodeNormalizeNFKC(const char16_t *units, uint32_t count, char16_t *&r_units, uint32_t &r_count);
bool QKUnicodeNormalizeNFD(const char16_t *units, uint32_t count, char16_t *&r_units, uint32_t &r_count);
bool QKUnicodeNormalizeNFKD(const char16_t *units, uint32_t count, char16_t *&r_units, uint32_t &r_count);

// ---------------------------------------------------------------------------------------
// Collation. Options: the low four bits give the strength (1 primary, 2 secondary,
// 3 tertiary, 4 quaternary, 15 identical; anything else keeps the default); 0x10 turns
// normalisation on, 0x20 numeric collation, 0x40 alternate handling "shifted".

constexpr uint32_t kQKCollateStrengthMask = 0x0F;
constexpr uint32_t kQKCollatePrimary = 1;
constexpr uint32_t kQKCollateSecondary = 2;
constexpr uint32_t kQKCollateTertiary = 3;
constexpr uint32_t kQKCollateQuaternary = 4;
constexpr uint32_t kQKCollateIdentical = 15;
constexpr uint32_t kQKCollateNormalize = 0x10;
constexpr uint32_t kQKCollateNumeric = 0x20;
constexpr uint32_t kQKCollateIgnorePunctuation = 0x40;

// The collation options of comparison options 0-3: 15, 31, 18, 3 (any other: 18).
uint32_t QKUnicodeModeForOptions(uint32_t options);

bool QKLocaleCreateCollator(QKLocaleRef locale, uint32_t options, QKCollatorRef &r_collator);
void QKCollatorDestroy(QKCollatorRef collator);
// -1, 0 or 1 (0 as well when ICU fails).
int32_t QKCollatorCompareChars(QKCollatorRef collator, const char16_t *units, uint32_t count,
                               const char16_t *other_units, uint32_t other_count);
int32_t QKLocaleCompareChars(QKLocaleRef locale, uint32_t options, const char16_t *units, uint32_t count,
                             const char16_t *other_units, uint32_t other_count);
// The key counts ICU's terminating zero byte; the caller frees it (QKMemoryDelete).
bool QKCollatorCreateSortKey(QKCollatorRef collator, const char16_t *units, uint32_t count, uint8_t *&r_key,
                             uint32_t &r_length);
bool QKLocaleCreateSortKey(QKLocaleRef locale, uint32_t options, const char16_t *units, uint32_t count,
                           uint8_t *&r_key, uint32_t &r_length);

// ---------------------------------------------------------------------------------------
// The native code page and its relatives.

// The 27 code points Windows-1252 places in 0x80-0x9F; false for every other code point
// (callers map 0-0x7F and 0xA0-0xFF by identity).
bool QKUnicodeCodepointToWindows1252(uint32_t codepoint, uint8_t &r_byte);
// 0x80-0x9F by the published mapping; the five unassigned bytes map to themselves.
uint32_t QKUnicodeWindows1252HighToCodepoint(uint8_t byte);
// The Windows-1252 character whose canonical decomposition is base + mark.
bool QKUnicodeComposeToWindows1252(uint32_t base, uint32_t mark, uint8_t &r_byte);

// Mac Roman and ISO 8859-15 counterparts (no engine caller). The code point lookups map
// the ASCII half (and for ISO 8859-15 every code point it shares with Latin-1) by identity.
bool QKUnicodeCodepointToMacRoman(uint32_t codepoint, uint8_t &r_byte);
uint32_t QKUnicodeMacRomanToCodepoint(uint8_t byte);
bool QKUnicodeComposeToMacRoman(uint32_t base, uint32_t mark, uint8_t &r_byte);
bool QKUnicodeCodepointToISO8859_15(uint32_t codepoint, uint8_t &r_byte);
bool QKUnicodeComposeToISO8859_15(uint32_t base, uint32_t mark, uint8_t &r_byte);

// ---------------------------------------------------------------------------------------
// Marks, line breaking and word classes (the engine's own tables).

bool QKUnicodeIsCombiningMark(uint32_t codepoint);
// Characters of scripts written without spaces, between which a line may break anywhere.
bool QKUnicodeIsBreakAnywhereChar(uint32_t codepoint);

// Break classes: whether a line may break beside the character.
constexpr uint32_t kQKUnicodeBreakClassNone = 0;
constexpr uint32_t kQKUnicodeBreakClassNoBreakBefore = 1;
constexpr uint32_t kQKUnicodeBreakClassNoBreakAfter = 2;
constexpr uint32_t kQKUnicodeBreakClassNoBreakEither = 3;
uint32_t QKUnicodeGetBreakClass(uint32_t codepoint);

// Word classes of the word-boundary test.
constexpr uint32_t kQKUnicodeWordClassOther = 0;
constexpr uint32_t kQKUnicodeWordClassKatakana = 1;
constexpr uint32_t kQKUnicodeWordClassLetter = 2;
constexpr uint32_t kQKUnicodeWordClassMidLetter = 3;
constexpr uint32_t kQKUnicodeWordClassMidNumber = 4;
constexpr uint32_t kQKUnicodeWordClassMidNumberOrLetter = 5;
constexpr uint32_t kQKUnicodeWordClassNumeric = 6;
constexpr uint32_t kQKUnicodeWordClassJoiner = 7;
uint32_t QKUnicodeGetWordBreakClass(uint32_t codepoint);
// Whether there is a word boundary between previous and next.
bool QKUnicodeIsWordBoundary(uint32_t before_previous, uint32_t previous, uint32_t next, uint32_t after_next);
