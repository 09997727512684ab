#include "util/number_conversion.h"

#include "foundation/number.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The real scanner hands strtod at most this many characters of a cursor.
constexpr uint32_t kRealScanLimit = 383;

inline void Advance(const char *&x_chars, uint32_t &x_length, uint32_t n = 1) {
    x_chars += n;
    x_length -= n;
}

// strtod over a copy of n characters; r_used counts the characters it took.
bool ParseReal(const char *chars, uint32_t n, double &r_value, uint32_t &r_used) {
    char local[kRealScanLimit + 1];
    char *copy = local;
    if (n > kRealScanLimit && !QKMemoryAllocate(size_t(n) + 1, copy))
        return false;
    memcpy(copy, chars, n);
    copy[n] = '\0';
    char *end;
    double v = strtod(copy, &end);
    uint32_t used = uint32_t(end - copy);
    if (copy != local)
        QKMemoryDeallocate(copy);
    if (used == 0)
        return false;
    r_value = v;
    r_used = used;
    return true;
}

// Texts that strtod would take but the engine does not: "0x" without a hex digit after it,
// and a sign in second place ("5+3", "-+1").
bool RejectRealPrefix(const char *p, uint32_t n) {
    if (n < 2)
        return false;
    if (QKCharToLower(p[1]) == 'x' && (n == 2 || !QKCharIsHexDigit(p[2])))
        return true;
    return p[1] == '+' || p[1] == '-';
}

// Runs the integer scanner once per number over one cursor: every number but the last
// with ',' and text left after it, the last with nothing left (or, for a leading pair,
// with ',' and text left too).
bool ScanNumbers(QKCharSpan span, int32_t *r_values, int count, bool round, bool lastNeedsText) {
    const char *p = span.chars;
    uint32_t n = span.length;
    for (int i = 0; i < count; i++) {
        bool last = i == count - 1;
        bool done;
        char delimiter = (last && !lastNeedsText) ? '\0' : ',';
        r_values[i] = QKScanInteger(p, n, delimiter, done, round, false);
        if (!done)
            return false;
        if (last && !lastNeedsText)
            return n == 0;
        if (n == 0)
            return false;
    }
    return true;
}

bool CopyNativeText(QKStringRef string, QKNativeCharsHolder &holder, QKCharSpan &r_span) {
    if (!holder.assign(string))
        return false;
    r_span = holder.span();
    return true;
}

} // namespace

int QKCharHexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool QKCharIsHexDigit(char c) {
    return QKCharIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char QKCharToLower(char c) {
    return QKCharLowered(c);
}

void QKCharCursorSkipSpace(const char *&x_chars, uint32_t &x_length) {
    while (x_length != 0 && QKCharIsSpace(*x_chars))
        Advance(x_chars, x_length);
}

int32_t QKScanInteger(const char *&x_chars, uint32_t &x_length, char delimiter, bool &r_done, bool roundFraction,
                      bool allowOctal) {
    r_done = false;
    if (x_length == 0)
        return 0;
    QKCharCursorSkipSpace(x_chars, x_length);
    if (x_length == 0)
        return 0;
    bool negative = false;
    if (*x_chars == '-' || *x_chars == '+') {
        negative = *x_chars == '-';
        Advance(x_chars, x_length);
        if (x_length == 0)
            return 0;
    }
    uint32_t startLength = x_length;
    uint32_t base = 10;
    if (*x_chars == '0') {
        if (startLength >= 3 && QKCharToLower(x_chars[1]) == 'x') {
            Advance(x_chars, x_length, 2);
            base = 16;
        } else if (allowOctal) {
            Advance(x_chars, x_length);
            base = 8;
        }
    }
    // Base 16 wraps modulo 2^32; bases 8 and 10 refuse a step past the limit.
    uint32_t v = 0;
    while (x_length != 0) {
        char c = *x_chars;
        if (QKCharIsDigit(c)) {
            uint32_t digit = uint32_t(c - '0');
            if (base != 16 && v > 2147483647u / base - digit)
                return 0;
            v = v * base + digit;
            Advance(x_chars, x_length);
        } else if (QKCharIsSpace(c)) {
            // A space may stand in for the delimiter.
            QKCharCursorSkipSpace(x_chars, x_length);
            if (x_length != 0 && *x_chars == delimiter)
                Advance(x_chars, x_length);
            break;
        } else if (c == delimiter && delimiter != '\0') {
            Advance(x_chars, x_length);
            break;
        } else if (c == '.') {
            if (startLength < 2)
                return 0;
            Advance(x_chars, x_length);
            if (roundFraction) {
                // Only the first fraction digit rounds.
                if (x_length != 0 && static_cast<signed char>(*x_chars) > '4')
                    v++;
                while (x_length != 0 && QKCharIsDigit(*x_chars))
                    Advance(x_chars, x_length);
            } else {
                while (x_length != 0 && *x_chars == '0')
                    Advance(x_chars, x_length);
            }
            if (x_length == 0)
                break;
            if (*x_chars != delimiter && !QKCharIsSpace(*x_chars))
                return 0;
            Advance(x_chars, x_length);
            break;
        } else {
            c = QKCharToLower(c);
            if (base != 16 || c < 'a' || c > 'f')
                return 0;
            v = v * 16 + uint32_t(c - 'a' + 10);
            Advance(x_chars, x_length);
        }
    }
    if (negative)
        v = 0u - v;
    QKCharCursorSkipSpace(x_chars, x_length);
    r_done = true;
    return int32_t(v);
}

double QKScanReal(const char *&x_chars, uint32_t &x_length, char delimiter, bool &r_done, bool allowOctal) {
    const char *p = x_chars;
    uint32_t n = x_length;
    bool done;
    int32_t integer = QKScanInteger(p, n, delimiter, done, false, allowOctal);
    if (done) {
        x_chars = p;
        x_length = n;
        r_done = true;
        return integer;
    }
    r_done = false;
    QKCharCursorSkipSpace(x_chars, x_length);
    if (x_length == 0)
        return 0;
    uint32_t limit = x_length < kRealScanLimit ? x_length : kRealScanLimit;
    if (RejectRealPrefix(x_chars, limit))
        return 0;
    double value;
    uint32_t used;
    if (!ParseReal(x_chars, limit, value, used))
        return 0;
    Advance(x_chars, x_length, used);
    QKCharCursorSkipSpace(x_chars, x_length);
    if (x_length != 0 && *x_chars == delimiter)
        Advance(x_chars, x_length);
    r_done = true;
    return value;
}

bool QKCharSpanToReal(QKCharSpan span, double &r_value, bool allowOctal) {
    const char *p = span.chars;
    uint32_t n = span.length;
    bool done;
    int32_t integer = QKScanInteger(p, n, '\0', done, false, allowOctal);
    if (done) {
        r_value = integer;
        return n == 0;
    }
    // The whole span goes to strtod, so that text after a long number is never overlooked.
    p = span.chars;
    n = span.length;
    QKCharCursorSkipSpace(p, n);
    if (n == 0)
        return false;
    if (RejectRealPrefix(p, n))
        return false;
    double value;
    uint32_t used;
    if (!ParseReal(p, n, value, used))
        return false;
    r_value = value;
    Advance(p, n, used);
    QKCharCursorSkipSpace(p, n);
    return n == 0;
}

bool QKCharSpanToInt16(QKCharSpan span, int16_t &r_value) {
    int32_t v = 0;
    bool ok = ScanNumbers(span, &v, 1, true, false);
    r_value = int16_t(v);
    return ok;
}

bool QKCharSpanToUInt16(QKCharSpan span, uint16_t &r_value) {
    int32_t v = 0;
    bool ok = ScanNumbers(span, &v, 1, true, false);
    r_value = uint16_t(v);
    return ok;
}

bool QKCharSpanToInteger(QKCharSpan span, int32_t &r_value) {
    int32_t v = 0;
    bool ok = ScanNumbers(span, &v, 1, false, false);
    r_value = v;
    return ok;
}

bool QKCharSpanToUInt32(QKCharSpan span, uint32_t &r_value) {
    int32_t v = 0;
    bool ok = ScanNumbers(span, &v, 1, false, false);
    r_value = uint32_t(v);
    return ok;
}

bool QKCharSpanToPoint(QKCharSpan span, int16_t &r_x, int16_t &r_y) {
    int32_t v[2];
    if (!ScanNumbers(span, v, 2, true, false))
        return false;
    r_x = int16_t(v[0]);
    r_y = int16_t(v[1]);
    return true;
}

bool QKCharSpanToRectangle(QKCharSpan span, int32_t &r_a, int32_t &r_b, int32_t &r_c, int32_t &r_d) {
    int32_t v[4];
    if (!ScanNumbers(span, v, 4, true, false))
        return false;
    r_a = v[0];
    r_b = v[1];
    r_c = v[2];
    r_d = v[3];
    return true;
}

bool QKCharSpanToRectangle16(QKCharSpan span, int16_t &r_a, int16_t &r_b, int16_t &r_c, int16_t &r_d) {
    int32_t a, b, c, d;
    if (!QKCharSpanToRectangle(span, a, b, c, d))
        return false;
    r_a = int16_t(a);
    r_b = int16_t(b);
    r_c = int16_t(c);
    r_d = int16_t(d);
    return true;
}

bool QKCharSpanToLeadingPair(QKCharSpan span, int32_t &r_a, int32_t &r_b) {
    int32_t v[2];
    if (!ScanNumbers(span, v, 2, true, true))
        return false;
    r_a = v[0];
    r_b = v[1];
    return true;
}

bool QKCharSpanToBoolean(QKCharSpan span, bool &r_value) {
    if (span.length == 4 && QKCharsCompareCaseless(span.chars, "true", 4) == 0) {
        r_value = true;
        return true;
    }
    if (span.length == 5 && QKCharsCompareCaseless(span.chars, "false", 5) == 0) {
        r_value = false;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// String forms

bool QKNativeCharsHolder::assign(QKStringRef value) {
    release();
    if (QKStringIsNative(value)) {
        string = QKValueRetain(value);
        return true;
    }
    return QKStringConvertToCString(value, chars);
}

void QKNativeCharsHolder::release() {
    if (string != nullptr)
        QKValueRelease(string);
    QKMemoryDeallocate(chars);
    string = nullptr;
    chars = nullptr;
}

QKCharSpan QKNativeCharsHolder::span() const {
    QKCharSpan s;
    if (string != nullptr) {
        uint32_t length;
        s.chars = QKStringGetNativeCharsAndLength(string, length);
        // The scanners read the C-string text: up to the first NUL.
        const void *nul = length != 0 ? memchr(s.chars, 0, length) : nullptr;
        s.length = nul != nullptr ? uint32_t(static_cast<const char *>(nul) - s.chars) : length;
    } else if (chars != nullptr) {
        s.assignCString(chars);
    }
    return s;
}

namespace {

template <typename Convert> bool WithNativeText(QKStringRef string, Convert convert) {
    QKNativeCharsHolder holder;
    QKCharSpan span;
    if (!CopyNativeText(string, holder, span))
        return false;
    bool ok = convert(span);
    holder.release();
    return ok;
}

} // namespace

bool QKStringScanInteger(QKStringRef string, int32_t &r_value) {
    return WithNativeText(string, [&](QKCharSpan span) {
        const char *p = span.chars;
        uint32_t n = span.length;
        bool done;
        int32_t v = QKScanInteger(p, n, '\0', done, false, false);
        if (done)
            r_value = v;
        return done;
    });
}

bool QKStringToInteger(QKStringRef string, int32_t &r_value) {
    return WithNativeText(string, [&](QKCharSpan span) { return QKCharSpanToInteger(span, r_value); });
}

bool QKStringToUInt32(QKStringRef string, uint32_t &r_value) {
    return WithNativeText(string, [&](QKCharSpan span) { return QKCharSpanToUInt32(span, r_value); });
}

bool QKStringToInt16(QKStringRef string, int16_t &r_value) {
    return WithNativeText(string, [&](QKCharSpan span) { return QKCharSpanToInt16(span, r_value); });
}

bool QKStringToUInt16(QKStringRef string, uint16_t &r_value) {
    return WithNativeText(string, [&](QKCharSpan span) { return QKCharSpanToUInt16(span, r_value); });
}

bool QKStringToReal(QKStringRef string, double &r_value, bool allowOctal) {
    return WithNativeText(string, [&](QKCharSpan span) { return QKCharSpanToReal(span, r_value, allowOctal); });
}

bool QKStringToPoint(QKStringRef string, int16_t &r_x, int16_t &r_y) {
    return WithNativeText(string, [&](QKCharSpan span) { return QKCharSpanToPoint(span, r_x, r_y); });
}

bool QKStringToRectangle(QKStringRef string, int16_t &r_left, int16_t &r_top, int16_t &r_right, int16_t &r_bottom) {
    return WithNativeText(string,
                          [&](QKCharSpan span) { return QKCharSpanToRectangle16(span, r_left, r_top, r_right, r_bottom); });
}

bool QKStringToIntegerRectangle(QKStringRef string, int32_t &r_a, int32_t &r_b, int32_t &r_c, int32_t &r_d) {
    return WithNativeText(string, [&](QKCharSpan span) { return QKCharSpanToRectangle(span, r_a, r_b, r_c, r_d); });
}

bool QKStringToIntegerPair(QKStringRef string, int32_t &r_a, int32_t &r_b) {
    return WithNativeText(string, [&](QKCharSpan span) {
        int32_t v[2];
        if (!ScanNumbers(span, v, 2, true, false))
            return false;
        r_a = v[0];
        r_b = v[1];
        return true;
    });
}

bool QKStringScanPoint(QKStringRef string, uint16_t &r_a, uint16_t &r_b) {
    return WithNativeText(string, [&](QKCharSpan span) {
        const char *p = span.chars;
        uint32_t n = span.length;
        bool done;
        int32_t a = QKScanInteger(p, n, ',', done, true, false);
        if (!done)
            return false;
        int32_t b = QKScanInteger(p, n, ',', done, true, false);
        if (!done)
            return false;
        r_a = uint16_t(a);
        r_b = uint16_t(b);
        return true;
    });
}

bool QKStringToBoolean(QKStringRef string, bool &r_value) {
    return WithNativeText(string, [&](QKCharSpan span) { return QKCharSpanToBoolean(span, r_value); });
}

// ---------------------------------------------------------------------------------------
// Formatting

uint32_t QKTrimFractionZeros(char *text, uint16_t precision, uint16_t minFraction) {
    uint32_t length = uint32_t(strlen(text));
    if (precision == 0)
        return length;
    char *point = strchr(text, '.');
    if (point == nullptr)
        return length;
    uint32_t pointAt = uint32_t(point - text);
    while (length > pointAt + 1 && text[length - 1] == '0' && length - pointAt - 1 > minFraction) {
        length--;
        if (length - 1 == pointAt) {
            length--; // a bare point goes too
            break;
        }
    }
    text[length] = '\0';
    return length;
}

// "%0*.*f" of a whole number below 10^15 in magnitude with the fraction trimmed as
// QKTrimFractionZeros trims it and minus zero's sign dropped, into a buffer of at least
// width + maxFraction + 24 bytes; returns the length. Every fraction digit is a zero, so
// only minFraction of them (at most maxFraction) are written; the zero padding is still
// counted over the whole untrimmed text, as the C library pads it.
static uint32_t QKWriteWholeNumber(char *out, double x, uint16_t width, uint16_t maxFraction, uint16_t minFraction) {
    bool negative = std::signbit(x);
    uint64_t magnitude = uint64_t(negative ? -x : x);
    char digits[20];
    char *end = digits + sizeof digits;
    char *start = QKWriteDecimalDigits(magnitude, end);
    uint32_t count = uint32_t(end - start);
    uint32_t body = (negative ? 1 : 0) + count + (maxFraction > 0 ? 1u + maxFraction : 0u);
    uint32_t k = 0;
    // Minus zero prints as "-0..." and then loses its sign.
    if (negative && magnitude != 0)
        out[k++] = '-';
    if (body < width) {
        memset(out + k, '0', width - body);
        k += width - body;
    }
    memcpy(out + k, start, count);
    k += count;
    uint32_t kept = minFraction < maxFraction ? minFraction : maxFraction;
    if (kept > 0) {
        out[k++] = '.';
        memset(out + k, '0', kept);
        k += kept;
    }
    out[k] = '\0';
    return k;
}

uint32_t QKRealFormatIntoBuffer(QKFormatBuffer &x_buffer, double x, uint16_t width, uint16_t maxFraction,
                                uint16_t minFraction) {
    // Rounding noise just below zero prints as zero.
    if (x >= -2.220446049250313e-15 && x < 0)
        x = 0;
    // The buffer is sized to what is printed: wide fields and large magnitudes with many
    // fraction digits run far past the usual 384 bytes.
    auto ensure = [&](uint32_t size) {
        if (x_buffer.chars != nullptr && x_buffer.capacity >= size)
            return true;
        char *block;
        if (!QKMemoryAllocate(size, block))
            return false;
        QKMemoryDeallocate(x_buffer.chars);
        x_buffer.chars = block;
        x_buffer.capacity = size;
        return true;
    };
    if (!ensure(kQKFormatBufferMinimum))
        return 0;
    // Whole numbers (array indexes, loop counters) are written here: below 10^15 every one
    // is exact and any C library prints the same digits.
    if (x > -1e15 && x < 1e15 && x == double(int64_t(x)) &&
        uint32_t(width) + uint32_t(maxFraction) + 24 <= x_buffer.capacity) {
        return QKWriteWholeNumber(x_buffer.chars, x, width, maxFraction, minFraction);
    }
    {
        int printed = snprintf(x_buffer.chars, x_buffer.capacity, "%0*.*f", int(width), int(maxFraction), x);
        if (printed < 0)
            return 0;
        if (uint32_t(printed) >= x_buffer.capacity) {
            if (!ensure(uint32_t(printed) + 1))
                return 0;
            snprintf(x_buffer.chars, x_buffer.capacity, "%0*.*f", int(width), int(maxFraction), x);
        }
    }
    char *text = x_buffer.chars;
    uint32_t length = QKTrimFractionZeros(text, maxFraction, minFraction);
    // "-0.00" and "-0" lose the sign.
    if (text[0] == '-') {
        uint32_t i = 1;
        while (i < length && text[i] != 'e' && (text[i] == '0' || text[i] == '.'))
            i++;
        if (i == length || text[i] == 'e') {
            memmove(text, text + 1, length);
            length--;
        }
    }
    return length;
}

bool QKRealFormat(double x, uint16_t width, uint16_t maxFraction, uint16_t minFraction, QKStringRef &r_string) {
    QKFormatBuffer buffer;
    uint32_t length = QKRealFormatIntoBuffer(buffer, x, width, maxFraction, minFraction);
    if (length == 0) {
        QKMemoryDeallocate(buffer.chars);
        return false;
    }
    // The string takes the buffer over, shrunk to the text; on failure it stays ours.
    if (QKStringCreateWithNativeCharsBuffer(buffer.chars, length, r_string))
        return true;
    QKMemoryDeallocate(buffer.chars);
    return false;
}

bool QKNumberFormatParseChars(const char *chars, uint32_t length, uint16_t &r_width, uint16_t &r_maxFraction,
                              uint16_t &r_minFraction) {
    uint32_t width = length;
    uint32_t minFraction = 0, maxFraction = 0;
    const void *found = length != 0 ? memchr(chars, '.', length) : nullptr;
    if (found != nullptr) {
        uint32_t point = uint32_t(static_cast<const char *>(found) - chars);
        if (point == length - 1)
            width = length - 1;
        uint32_t i = point + 1;
        while (i < length && chars[i] != '#')
            i++;
        minFraction = i - point - 1;
        maxFraction = minFraction;
        while (i < length && chars[i] == '#') {
            i++;
            maxFraction++;
        }
    }
    auto clamp = [](uint32_t v) { return uint16_t(v > 0xFFFF ? 0xFFFF : v); };
    r_width = clamp(width);
    r_maxFraction = clamp(maxFraction);
    r_minFraction = clamp(minFraction);
    return true;
}

bool QKNumberFormatParse(QKStringRef format, uint16_t &r_width, uint16_t &r_maxFraction, uint16_t &r_minFraction) {
    return WithNativeText(format, [&](QKCharSpan span) {
        return QKNumberFormatParseChars(span.chars, span.length, r_width, r_maxFraction, r_minFraction);
    });
}

bool QKNumberFormatMake(uint16_t width, uint16_t maxFraction, uint16_t minFraction, QKStringRef &r_string) {
    uint32_t zeros, hashes = 0, fraction = 0;
    bool point = maxFraction != 0;
    if (!point) {
        zeros = width;
    } else {
        int32_t lead = int32_t(width) - maxFraction - 1;
        zeros = lead > 0 ? uint32_t(lead) : 0;
        fraction = minFraction;
        hashes = maxFraction > minFraction ? uint32_t(maxFraction - minFraction) : 0;
    }
    uint32_t length = zeros + (point ? 1 : 0) + fraction + hashes;
    char *text;
    if (!QKMemoryAllocate(size_t(length) + 1, text))
        return false;
    char *o = text;
    memset(o, '0', zeros);
    o += zeros;
    if (point)
        *o++ = '.';
    memset(o, '0', fraction);
    o += fraction;
    memset(o, '#', hashes);
    o += hashes;
    *o = '\0';
    if (QKStringCreateWithNativeCharsAndRelease(text, length, r_string))
        return true;
    QKMemoryDeallocate(text);
    return false;
}

// ---------------------------------------------------------------------------------------
// Helpers

double QKExtendedToDouble(const uint8_t bytes[10]) {
    int32_t exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    bool negative = (bytes[0] & 0x80) != 0;
    uint32_t high = uint32_t(bytes[2]) << 24 | uint32_t(bytes[3]) << 16 | uint32_t(bytes[4]) << 8 | bytes[5];
    uint32_t low = uint32_t(bytes[6]) << 24 | uint32_t(bytes[7]) << 16 | uint32_t(bytes[8]) << 8 | bytes[9];
    double value;
    if (exponent == 0x7FFF)
        value = HUGE_VAL;
    else if (exponent == 0 && high == 0 && low == 0)
        value = 0;
    else
        value = std::ldexp(double(high), exponent - 16414) + std::ldexp(double(low), exponent - 16446);
    return negative ? -value : value;
}

double QKColorChannelToFraction(uint16_t channel) {
    return channel / 65535.0;
}

uint16_t QKColorFractionToChannel(double fraction) {
    return uint16_t(int32_t(fraction * 65535));
}

double QKMathWrap(double a, double b) {
    double m = std::fabs(b);
    if (a >= 0)
        return std::fmod(a - 1, m) + 1;
    return -(std::fmod(-a - 1, m) + 1);
}

void QKCharSpanLowercase(char *buffer, QKCharSpan span) {
    for (uint32_t i = 0; i < span.length; i++)
        buffer[i] = QKCharToLower(span.chars[i]);
}

bool QKCharSpanFind(QKCharSpan needle, QKCharSpan haystack, uint32_t &r_offset, bool caseSensitive) {
    if (needle.length == 0 || haystack.length == 0 || needle.length > haystack.length)
        return false;
    uint32_t last = haystack.length - needle.length;
    if (caseSensitive) {
        for (uint32_t i = 0; i <= last; i++) {
            if (haystack.chars[i] == needle.chars[0] && memcmp(haystack.chars + i, needle.chars, needle.length) == 0) {
                r_offset = i;
                return true;
            }
        }
        return false;
    }
    char first = QKCharToLower(needle.chars[0]);
    for (uint32_t i = 0; i <= last; i++) {
        if (QKCharToLower(haystack.chars[i]) == first &&
            QKCharsCompareCaseless(haystack.chars + i + 1, needle.chars + 1, needle.length - 1) == 0) {
            r_offset = i;
            return true;
        }
    }
    return false;
}

void QKCharSpanSplitAt(QKCharSpan span, char c, QKCharSpan &r_head, QKCharSpan &r_rest) {
    const void *hit = span.length != 0 ? memchr(span.chars, uint8_t(c), span.length) : nullptr;
    if (hit == nullptr) {
        r_head = span;
        r_rest.chars = span.chars + span.length;
        r_rest.length = 0;
        return;
    }
    uint32_t at = uint32_t(static_cast<const char *>(hit) - span.chars);
    r_head.chars = span.chars;
    r_head.length = at;
    r_rest.chars = span.chars + at + 1;
    r_rest.length = span.length - at - 1;
}

static void (*s_set_errno)(int32_t value) = nullptr;

void QKCStringSetErrnoHandler(void (*handler)(int32_t value)) {
    s_set_errno = handler;
}

char *QKCStringNextToken(char *text, const char *delimiters) {
    static char *s_continuation = nullptr;
    if (text == nullptr) {
        if (s_continuation == nullptr) {
            // The engine hands in the system services' setter; without one (the utilities
            // on their own, as in their tests) the C run time's errno is set.
            if (s_set_errno != nullptr)
                s_set_errno(22);
            else
                errno = 22;
            return nullptr;
        }
        text = s_continuation;
    }
    if (*text == '\0') {
        s_continuation = nullptr;
        return nullptr;
    }
    char *cut = strpbrk(text, delimiters);
    if (cut == nullptr) {
        s_continuation = text + strlen(text);
    } else {
        *cut = '\0';
        s_continuation = cut + 1;
    }
    return text;
}

namespace {

bool AppendWithSeparator(char *&x_s, const char *text, bool noSeparator, char separator) {
    size_t old = x_s != nullptr ? strlen(x_s) : 0;
    size_t add = text != nullptr ? strlen(text) : 0;
    char *block;
    if (!QKMemoryAllocate(old + add + 2, block))
        return false;
    size_t o = 0;
    if (old != 0)
        memcpy(block, x_s, old);
    o = old;
    if (!noSeparator)
        block[o++] = separator;
    if (add != 0)
        memcpy(block + o, text, add);
    o += add;
    block[o] = '\0';
    QKMemoryDeallocate(x_s);
    x_s = block;
    return true;
}

} // namespace

bool QKCStringAppendItem(char *&x_s, const char *text, bool noSeparator) {
    return AppendWithSeparator(x_s, text, noSeparator, ',');
}

bool QKCStringAppendLine(char *&x_s, const char *text, bool noSeparator) {
    return AppendWithSeparator(x_s, text, noSeparator, '\n');
}

bool QKCharSpanSplitLines(QKCharSpan span, QKLineSpan *&r_lines, uint16_t &r_count, bool unicode) {
    r_lines = nullptr;
    r_count = 0;
    uint32_t unitSize = unicode ? 2 : 1;
    uint32_t units = span.length / unitSize;
    if (units == 0)
        return true;
    auto unitAt = [&](uint32_t i) -> uint32_t {
        if (!unicode)
            return uint8_t(span.chars[i]);
        char16_t u;
        memcpy(&u, span.chars + 2 * i, 2);
        return u;
    };
    uint32_t lines = 1;
    for (uint32_t i = 0; i < units; i++)
        if (unitAt(i) == '\n' && i + 1 < units)
            lines++;
    if (lines > 0xFFFF)
        lines = 0xFFFF;
    QKLineSpan *array;
    if (!QKMemoryAllocate(sizeof(QKLineSpan) * lines, array))
        return false;
    uint32_t count = 0, start = 0;
    for (uint32_t i = 0; i <= units && count < lines; i++) {
        if (i == units || unitAt(i) == '\n') {
            uint32_t n = i - start;
            array[count].start = span.chars + start * unitSize;
            array[count].length = uint16_t(n > 0xFFFF ? 0xFFFF : n);
            count++;
            start = i + 1;
            if (start >= units)
                break; // a final line feed starts no further line
        }
    }
    r_lines = array;
    r_count = uint16_t(count);
    return true;
}

const char *QKCStringFindChar(const char *s, char c) {
    return strchr(s, c);
}

uint32_t QKSwapUInt32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

double QKTimeNow() {
    return double(time(nullptr));
}
