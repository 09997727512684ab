// HTML text's shared pieces: the character references of HTML 4.01, the escaper the export
// writes text and attribute values through, and the byte buffer both directions grow.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

struct QKHTMLEntity {
    const char *name;
    uint32_t codepoint;
};

// The code point of a reference name (case-sensitive, exact length): the 252 names of
// HTML 4.01 and "apos".
bool QKHTMLLookupEntity(const char *name, uint32_t length, uint32_t &r_codepoint);
// The HTML 4.01 name of a character from U+00A0 up, or null.
const char *QKHTMLEntityName(uint32_t codepoint);

// A growing byte buffer over the library's allocator. After a failed growth nothing more
// is added and `failed` stays set, so that a writer checks once at its end.
struct QKHTMLBuffer {
    char *bytes = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;
    uint32_t step = 0; // 0: doubling; else grown in steps of this many bytes
    bool failed = false;
};
bool QKHTMLBufferReserve(QKHTMLBuffer &x_buffer, uint32_t more);
bool QKHTMLBufferAppend(QKHTMLBuffer &x_buffer, const char *bytes, uint32_t count);
bool QKHTMLBufferAppendCString(QKHTMLBuffer &x_buffer, const char *cstring);
bool QKHTMLBufferAppendByte(QKHTMLBuffer &x_buffer, char byte);
bool QKHTMLBufferAppendDecimal(QKHTMLBuffer &x_buffer, int64_t value);
void QKHTMLBufferFree(QKHTMLBuffer &x_buffer);

// Escaping modes: attribute values ('"' as "&quot;") and element text ('&', '<', '>').
constexpr uint32_t kQKHTMLEscapeAttribute = 1;
constexpr uint32_t kQKHTMLEscapeText = 2;
// The units [start, start + count) of the text, walked by characters: the mode's specials
// as named references, other controls (below 32, 127-159) as "&#N;", 160 and above by
// name when HTML 4.01 has one, else "&#N;" of the code point (a surrogate pair is one
// reference); printable ASCII as it is.
bool QKHTMLAppendEscaped(QKHTMLBuffer &x_buffer, QKStringRef text, uint32_t start, uint32_t count, uint32_t mode);
