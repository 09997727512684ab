// Immutable numbers: a signed 32-bit integer or a double, type code 2. Numbers are never
// uniqued: two equal numbers are two records.
#pragma once

#include "foundation/value.h"

constexpr uint32_t kQKNumberFlagReal = 1u << 0;

struct QKNumber : QKValue {
    union {
        int32_t integer;
        double real;
    };
};
typedef QKNumber *QKNumberRef;

bool QKNumberCreateWithInteger(int32_t value, QKNumberRef &r_number);
bool QKNumberCreateWithReal(double value, QKNumberRef &r_number);
// Values up to 0x7fffffff are integers, larger ones the equal real.
bool QKNumberCreateWithUnsignedInteger(uint32_t value, QKNumberRef &r_number);

inline bool QKNumberIsInteger(QKNumberRef number) { return (number->flags & kQKNumberFlagReal) == 0; }
inline bool QKNumberIsReal(QKNumberRef number) { return (number->flags & kQKNumberFlagReal) != 0; }
inline double QKNumberFetchAsReal(QKNumberRef number) {
    return QKNumberIsReal(number) ? number->real : static_cast<double>(number->integer);
}
// Reals are rounded half away from zero; the low 32 bits of the 64-bit result are kept.
int32_t QKNumberFetchAsInteger(QKNumberRef number);
uint32_t QKNumberFetchAsUnsignedInteger(QKNumberRef number);

// The decimal digits of magnitude, written backwards so that they end just before end, two
// at a time from a table of pairs; answers where they start (at most 20 bytes before end).
extern const char kQKDecimalDigitPairs[201];
inline char *QKWriteDecimalDigits(uint64_t magnitude, char *end) {
    char *p = end;
    while (magnitude >= 100) {
        uint64_t rest = magnitude / 100;
        const char *pair = kQKDecimalDigitPairs + 2 * (magnitude - rest * 100);
        p -= 2;
        p[0] = pair[0];
        p[1] = pair[1];
        magnitude = rest;
    }
    if (magnitude >= 10) {
        p -= 2;
        p[0] = kQKDecimalDigitPairs[2 * magnitude];
        p[1] = kQKDecimalDigitPairs[2 * magnitude + 1];
    } else {
        *--p = char('0' + magnitude);
    }
    return p;
}

int32_t QKNumberCompareTo(QKNumberRef number, QKNumberRef other);
bool QKNumberIsEqualTo(QKNumberRef number, QKNumberRef other);
uint32_t QKNumberHash(QKNumberRef number);
// "%d" of an integer, "%lf" of a real.
bool QKNumberCopyDescription(QKNumberRef number, QKStringRef &r_description);

// Scans native characters as an unsigned 32-bit integer (base 16 after "0x"), else as a
// double. In whole-string mode the scan must end exactly at the end of the range.
bool QKNumberParseNativeChars(const char *chars, uint32_t count, bool whole_string, uint32_t &r_consumed,
                              QKNumberRef &r_number);
bool QKNumberParseChars(const char16_t *chars, uint32_t count, QKNumberRef &r_number);
bool QKNumberParseSubstring(QKStringRef string, uint32_t start, uint32_t count, QKNumberRef &r_number);
bool QKNumberParse(QKStringRef string, QKNumberRef &r_number);

// The generic value operations of numbers.
extern const QKValueTypeOperations kQKNumberTypeOperations;
