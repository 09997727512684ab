// The engine's own number reader and writer for native (8-bit) text: the integer scanner
// every text-to-number conversion goes through, the real scanner over it, whole-text
// converters (16- and 32-bit integers, points, rectangles, pairs, booleans), the
// fixed-point formatter under a numberFormat, and numberFormat parse and make; with a few
// small text and number helpers beside them.
//
// "Space" below is the white-space class of the engine's character table: space, tab,
// line feed, vertical tab, form feed and carriage return (never the no-break space).
#pragma once

#include "foundation/string.h"
#include "util/cstring.h"

#include <cstddef>
#include <cstdint>

// The numberFormat of a handler: field width and the fraction digits shown at most and at
// least.
struct QKNumberFormat {
    uint16_t width;
    uint16_t maxFraction;
    uint16_t minFraction;
};

inline bool QKCharIsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool QKCharIsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool QKCharIsHexDigit(char c);
// 0-15 for a hexadecimal digit of either case, -1 for any other character.
int QKCharHexValue(char c);
char QKCharToLower(char c);

// ---------------------------------------------------------------------------------------
// Scanners. A cursor is the pair (chars, length) that a scanner advances.

// Decimal, "0x" hexadecimal or (when allowed) octal; a space or the delimiter ends the
// number; a fraction is rounded on its first digit or must be all zeros. r_done tells
// success; the cursor is left after what was consumed.
int32_t QKScanInteger(const char *&x_chars, uint32_t &x_length, char delimiter, bool &r_done, bool roundFraction,
                      bool allowOctal);
double QKScanReal(const char *&x_chars, uint32_t &x_length, char delimiter, bool &r_done, bool allowOctal);
void QKCharCursorSkipSpace(const char *&x_chars, uint32_t &x_length);

// Whole-span converters: true only when the whole span is the number(s).
bool QKCharSpanToReal(QKCharSpan span, double &r_value, bool allowOctal);
bool QKCharSpanToInt16(QKCharSpan span, int16_t &r_value);   // fraction rounded
bool QKCharSpanToUInt16(QKCharSpan span, uint16_t &r_value); // fraction rounded
bool QKCharSpanToInteger(QKCharSpan span, int32_t &r_value); // fraction must be zeros
bool QKCharSpanToUInt32(QKCharSpan span, uint32_t &r_value); // fraction must be zeros
bool QKCharSpanToPoint(QKCharSpan span, int16_t &r_x, int16_t &r_y);
bool QKCharSpanToRectangle(QKCharSpan span, int32_t &r_a, int32_t &r_b, int32_t &r_c, int32_t &r_d);
bool QKCharSpanToRectangle16(QKCharSpan span, int16_t &r_a, int16_t &r_b, int16_t &r_c, int16_t &r_d);
// "a,b," followed by more text.
bool QKCharSpanToLeadingPair(QKCharSpan span, int32_t &r_a, int32_t &r_b);
// "true" or "false", caselessly, nothing else.
bool QKCharSpanToBoolean(QKCharSpan span, bool &r_value);

// The native text of a string for the time of a scan: a native string is read in place, a
// UTF-16 one through a converted copy ('?' for unmappable characters).
struct QKNativeCharsHolder {
    QKStringRef string = nullptr;
    char *chars = nullptr;

    bool assign(QKStringRef value);
    void release();
    // The C-string text held (up to its first NUL).
    QKCharSpan span() const;
};

bool QKStringScanInteger(QKStringRef string, int32_t &r_value); // text may follow after a space
bool QKStringToInteger(QKStringRef string, int32_t &r_value);
bool QKStringToUInt32(QKStringRef string, uint32_t &r_value);
bool QKStringToInt16(QKStringRef string, int16_t &r_value);
bool QKStringToUInt16(QKStringRef string, uint16_t &r_value);
bool QKStringToReal(QKStringRef string, double &r_value, bool allowOctal);
bool QKStringToPoint(QKStringRef string, int16_t &r_x, int16_t &r_y);
bool QKStringToRectangle(QKStringRef string, int16_t &r_left, int16_t &r_top, int16_t &r_right, int16_t &r_bottom);
bool QKStringToIntegerRectangle(QKStringRef string, int32_t &r_a, int32_t &r_b, int32_t &r_c, int32_t &r_d);
bool QKStringToIntegerPair(QKStringRef string, int32_t &r_a, int32_t &r_b);
bool QKStringScanPoint(QKStringRef string, uint16_t &r_a, uint16_t &r_b); // text may remain
bool QKStringToBoolean(QKStringRef string, bool &r_value);

// ---------------------------------------------------------------------------------------
// Formatting.

// A caller-owned buffer of the value library's allocator.
struct QKFormatBuffer {
    char *chars = nullptr;
    uint32_t capacity = 0;
};

constexpr uint32_t kQKFormatBufferMinimum = 384;

// "%0*.*f" of x with the fraction trimmed to the numberFormat; a negative value that prints
// as zero loses its sign. The buffer grows to hold the whole text (at least 384 bytes).
// Returns the length, or 0 (buffer unchanged) when memory runs out.
uint32_t QKRealFormatIntoBuffer(QKFormatBuffer &x_buffer, double x, uint16_t width, uint16_t maxFraction,
                                uint16_t minFraction);
bool QKRealFormat(double x, uint16_t width, uint16_t maxFraction, uint16_t minFraction, QKStringRef &r_string);
// Trims trailing fraction zeros (and a bare point) in place; returns the new length.
uint32_t QKTrimFractionZeros(char *text, uint16_t precision, uint16_t minFraction);

bool QKNumberFormatParseChars(const char *chars, uint32_t length, uint16_t &r_width, uint16_t &r_maxFraction,
                              uint16_t &r_minFraction);
bool QKNumberFormatParse(QKStringRef format, uint16_t &r_width, uint16_t &r_maxFraction, uint16_t &r_minFraction);
bool QKNumberFormatMake(uint16_t width, uint16_t maxFraction, uint16_t minFraction, QKStringRef &r_string);

// ---------------------------------------------------------------------------------------
// Helpers.

// Big-endian 80-bit IEEE extended to double (sample rates of sound files).
double QKExtendedToDouble(const uint8_t bytes[10]);
double QKColorChannelToFraction(uint16_t channel);
uint16_t QKColorFractionToChannel(double fraction);
// The script function "wrap".
double QKMathWrap(double a, double b);

// The buffer holds at least span.length characters.
void QKCharSpanLowercase(char *buffer, QKCharSpan span);
bool QKCharSpanFind(QKCharSpan needle, QKCharSpan haystack, uint32_t &r_offset, bool caseSensitive);
void QKCharSpanSplitAt(QKCharSpan span, char c, QKCharSpan &r_head, QKCharSpan &r_rest);

// A tokenizer with one remembered continuation (like strtok, but leading delimiters are not
// skipped, so empty pieces occur). Cuts the text in place.
char *QKCStringNextToken(char *text, const char *delimiters);
// Continuing without a remembered position sets error number 22 through the handler: the
// system services' error number, which the kernel installs (none: the C run time's errno).
void QKCStringSetErrnoHandler(void (*handler)(int32_t value));
// Replace the held C string (value library's allocator) by old text, ',' or a line feed
// unless noSeparator, then the text.
bool QKCStringAppendItem(char *&x_s, const char *text, bool noSeparator);
bool QKCStringAppendLine(char *&x_s, const char *text, bool noSeparator);

struct QKLineSpan {
    const char *start;
    uint16_t length; // code units
};
// Splits at line feeds; a final line feed starts no further line. UTF-16 text is given as
// bytes (an odd last byte is dropped). At most 65535 lines of at most 65535 units are kept.
// The array is a value-library block; an empty span gives none.
bool QKCharSpanSplitLines(QKCharSpan span, QKLineSpan *&r_lines, uint16_t &r_count, bool unicode);

const char *QKCStringFindChar(const char *s, char c);
uint32_t QKSwapUInt32(uint32_t value);
double QKTimeNow();
