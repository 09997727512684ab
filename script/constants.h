// The built-in constants of the script language ("empty", "quote", "pi", "cr", ...): a
// table of 48 records sorted by name and searched by the same caseless binary search as the
// keyword tables.
#pragma once

#include "foundation/string.h"

#include <cstdint>

// The number of a constant that has none: the largest finite double. A constant with a
// number evaluates to it; one without evaluates to its text.
constexpr double kQKConstantNoNumber = 1.7976931348623157e308;

struct QKBuiltinConstant {
    const char *name;     // lower case
    const char *text;     // native bytes, text_length of them (the text of "null" is one NUL)
    uint8_t text_length;
    double number;        // kQKConstantNoNumber when the constant has no number
};

extern const QKBuiltinConstant kQKBuiltinConstants[];
extern const uint16_t kQKBuiltinConstantCount;

// Finds a constant by name (native bytes, length), caselessly.
bool QKBuiltinConstantFind(const char *name, uint32_t length, const QKBuiltinConstant *&r_constant);

// The constant's text as a new string (one reference).
bool QKBuiltinConstantCopyText(const QKBuiltinConstant *constant, QKStringRef &r_text);
