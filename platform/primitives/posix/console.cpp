/*
 * Turns UTF-16 into UTF-8 with one loop for both measuring and writing, so the two passes over the
 * same text count the same bytes.
 */
#include "platform/primitives/console.h"

// The host's consoles speak UTF-8; lone surrogates are written as their own three bytes.
bool QKPlatformConsoleEncode(const char16_t *wstring, char *buffer, uint32_t capacity, uint32_t &r_size) {
    bool measuring = buffer == nullptr || capacity == 0;
    uint32_t n = 0;
    auto put = [&](uint32_t byte) {
        if (!measuring && n < capacity)
            buffer[n] = static_cast<char>(byte);
        n++;
    };
    for (const char16_t *p = wstring;; p++) {
        uint32_t cp = *p;
        // p[1] is read only after a high surrogate, never after the terminator. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, written F0 9F 98 80.
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            p++;
        }
        if (cp < 0x80) {
            put(cp);
        } else if (cp < 0x800) {
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        }
        if (cp == 0)
            break;
    }
    // When the buffer is too small it holds a cut text without terminator, and r_size is left as
    // it was.
    if (!measuring && n > capacity)
        return false;
    r_size = n;
    return true;
}

bool QKPlatformStandardStreamIsConsole(int) {
    return false;
}
