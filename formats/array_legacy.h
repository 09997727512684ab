// The older stack-file form of an array, which holds only elements that are not arrays
// (custom property sets store their plain elements in it):
//
//   offset size  field
//   0      4     header: bits 0-29 the element count; bit 30: value lengths are 4 bytes
//                (else 2); bit 31: the Unicode flag, which this engine never sets
//   4      ...   per element: the key as a C string of width 1 with terminator (its
//                native text, 254 bytes at most); the value's native text as a C string
//                of width 2 or 4 without terminator
#pragma once

#include "foundation/foundation.h"
#include "formats/stream_primitives.h"

constexpr uint32_t kQKArrayLegacyCountMask = 0x3FFFFFFFu;
constexpr uint32_t kQKArrayLegacyLongValues = 1u << 30;
constexpr uint32_t kQKArrayLegacyUnicode = 1u << 31;

// Array-valued elements are skipped. 0, or 2 when a write or a conversion fails.
QKStreamStatus QKArrayWriteLegacy(QKArrayRef array, QKFileHandle *stream);
// Stores each element, a native string, under its key matched exactly. A failure stops the
// read with its status and leaves the elements read so far in the array.
QKStreamStatus QKArrayReadLegacy(QKArrayRef array, QKFileHandle *stream);

// The text the legacy form stores for a value: null and arrays empty, booleans "true" and
// "false", numbers as the default number format gives them (width 8, at most 6 fraction
// digits), names their string, strings an immutable copy, data its bytes as native text;
// lists, sets and custom values, which engine arrays never hold, the empty text.
bool QKValueCopyAsString(QKValueRef value, QKStringRef &r_string);
