#include "text/model/paragraph.h"

#include "foundation/unicode/unicode.h"
#include "text/model/line.h"

uint16_t QKcaretwidth = 1;

bool QKTextIsWhiteSpace(uint32_t codepoint) {
    return QKUnicodeIsWhitespace(codepoint);
}

bool QKTextIsPunctuation(uint32_t codepoint) {
    return QKUnicodeIsPunctuation(codepoint);
}

bool QKTextIsLineSeparator(uint32_t codepoint) {
    return codepoint == 11 || codepoint == 0x2028;
}
