// The native character set (Windows-1252, with its five unassigned bytes 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D standing for the code points of the same value), its case tables, and the
// UTF-8 and surrogate codecs over plain buffers.
#include "foundation/string.h"
#include "foundation/string_internal.h"
#include "foundation/unicode/unicode.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Code points of the bytes 0x80-0x9F.
static constexpr uint16_t kQKWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

namespace {
// Both tables start as the identity, and each pair then overrides one entry in each direction. A
// byte without a partner, such as 0xDF, therefore maps to itself in both tables.
struct QKCaseTables {
    uint8_t lower[256];
    uint8_t upper[256];
    constexpr QKCaseTables() : lower(), upper() {
        // This must run before the pairs are entered, since it overwrites every entry.
        for (int i = 0; i < 256; i++)
            lower[i] = upper[i] = static_cast<uint8_t>(i);
        auto pair = [this](int up, int low) {
            lower[up] = static_cast<uint8_t>(low);
            upper[low] = static_cast<uint8_t>(up);
        };
        for (int c = 'A'; c <= 'Z'; c++)
            pair(c, c + 0x20);
        // 0xD7 is the multiplication sign and 0xF7, 0x20 above it, the division sign; without the
        // exclusion they would become a case pair.
        for (int c = 0xC0; c <= 0xDE; c++)
            if (c != 0xD7)
                pair(c, c + 0x20);
        pair(0x8A, 0x9A); // S caron
        pair(0x8C, 0x9C); // OE
        pair(0x8E, 0x9E); // Z caron
        // The lowercase letter sits in the Latin-1 range and its capital among the high bytes, so
        // no fixed offset links them.
        pair(0x9F, 0xFF); // Y diaeresis
    }
};
constexpr QKCaseTables kQKCaseTables;
} // namespace

// Copied out so that the tables have the plain array type the header promises.
#define QK_TABLE_ROW(t, r)                                                                               \
    t[r + 0], t[r + 1], t[r + 2], t[r + 3], t[r + 4], t[r + 5], t[r + 6], t[r + 7], t[r + 8], t[r + 9],     \
        t[r + 10], t[r + 11], t[r + 12], t[r + 13], t[r + 14], t[r + 15]
#define QK_TABLE(t)                                                                                      \
    QK_TABLE_ROW(t, 0), QK_TABLE_ROW(t, 16), QK_TABLE_ROW(t, 32), QK_TABLE_ROW(t, 48), QK_TABLE_ROW(t, 64), \
        QK_TABLE_ROW(t, 80), QK_TABLE_ROW(t, 96), QK_TABLE_ROW(t, 112), QK_TABLE_ROW(t, 128),             \
        QK_TABLE_ROW(t, 144), QK_TABLE_ROW(t, 160), QK_TABLE_ROW(t, 176), QK_TABLE_ROW(t, 192),           \
        QK_TABLE_ROW(t, 208), QK_TABLE_ROW(t, 224), QK_TABLE_ROW(t, 240)

// The expansion yields 256 constant expressions, so the array is filled before any run-time
// initializer can read it.
const uint8_t kQKNativeLowercaseTable[256] = {QK_TABLE(kQKCaseTables.lower)};
const uint8_t kQKNativeUppercaseTable[256] = {QK_TABLE(kQKCaseTables.upper)};

// Every byte's UTF-16 unit, for loops that map whole runs.
namespace {
struct QKNativeUnits {
    uint16_t units[256];
    constexpr QKNativeUnits() : units() {
        // Byte 0x80 takes entry 0 and becomes 0x20AC, while 0xE9 lies outside the special range
        // and stays 0x00E9.
        for (int i = 0; i < 256; i++)
            units[i] = (i >= 0x80 && i <= 0x9F) ? kQKWindows1252High[i - 0x80] : static_cast<uint16_t>(i);
    }
};
constexpr QKNativeUnits kQKNativeUnits;
} // namespace
const uint16_t *const kQKNativeToUnicodeTable = kQKNativeUnits.units;

// A byte outside 0x80-0x9F is answered unchanged, so callers need not test the range first.
uint32_t QKUnicodeWindows1252HighToCodepoint(uint8_t byte) {
    return (byte >= 0x80 && byte <= 0x9F) ? kQKWindows1252High[byte - 0x80] : byte;
}

// Units of 0x80-0x9F and above 0xFF: the code page's own table, then the five unassigned
// bytes. Out of line, so that the Latin-1 path of the caller needs no stack frame.
[[gnu::noinline]] static bool QKUnicodeCharToNativeHigh(char16_t unit, char &r_byte) {
    uint8_t byte = 0;
    if (QKUnicodeCodepointToWindows1252(unit, byte)) {
        r_byte = static_cast<char>(byte);
        return true;
    }
    // The caller has already taken the units below 0x80, so the subtraction cannot go negative;
    // the upper bound is tested before the table is indexed. Only an unassigned byte equals its
    // own entry: 0x81 matches entry 1, but 0x80 finds 0x20AC and is refused.
    if (unit <= 0x9F && kQKWindows1252High[unit - 0x80] == unit) {
        r_byte = static_cast<char>(unit);
        return true;
    }
    return false;
}

// ASCII and 0xA0-0xFF have equal values in both sets and need no lookup. On false r_byte is left
// as it was.
bool QKUnicodeCharToNative(char16_t unit, char &r_byte) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        r_byte = static_cast<char>(unit);
        return true;
    }
    return QKUnicodeCharToNativeHigh(unit, r_byte);
}

// A '?' in the result may be a real question mark or a failed mapping; use QKUnicodeCharToNative
// where the difference matters.
char QKUnicodeCharToNativeLossy(char16_t unit) {
    char b = 0;
    return QKUnicodeCharToNative(unit, b) ? b : '?';
}

char16_t QKNativeCharToUnicode(char byte) {
    // Where char is signed, byte 0x80 would be -128 and miss the range test below, hence the cast.
    uint8_t b = static_cast<uint8_t>(byte);
    return (b >= 0x80 && b <= 0x9F) ? kQKWindows1252High[b - 0x80] : b;
}

// Each unit yields exactly one byte, so r_bytes needs room for count bytes and surrogate pairs are
// not joined. A unit that cannot be mapped does not stop the loop; it only turns the answer to
// false.
bool QKUnicodeCharsToNative(const char16_t *units, uint32_t count, char *r_bytes, uint32_t &r_count,
                            char replacement) {
    bool all = true;
    for (uint32_t i = 0; i < count; i++) {
        if (!QKUnicodeCharToNative(units[i], r_bytes[i])) {
            r_bytes[i] = replacement;
            all = false;
        }
    }
    r_count = count;
    return all;
}

uint32_t QKNativeCharsToUnicode(const char *bytes, uint32_t count, char16_t *r_units) {
    // Sixteen bytes of ASCII at a time widen unit for unit (most text is ASCII), from the
    // block as it was loaded for the test; the other bytes go through the table.
    uint32_t i = 0;
    while (i < count) {
        // Subtracting, rather than testing i + 16 <= count, cannot wrap for counts near the 32-bit
        // limit.
        if (count - i >= 16) {
#if defined(__SSE2__)
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
            // The mask gathers the top bit of each of the sixteen bytes, so zero means that all
            // are below 0x80.
            if (_mm_movemask_epi8(block) == 0) {
                __m128i zero = _mm_setzero_si128();
                // Interleaving with zero bytes puts a zero high byte after each character: 0x41
                // becomes the little-endian unit 0x0041. The low eight bytes go first, the high
                // eight follow at i + 8.
                _mm_storeu_si128(reinterpret_cast<__m128i *>(r_units + i), _mm_unpacklo_epi8(block, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(r_units + i + 8), _mm_unpackhi_epi8(block, zero));
                i += 16;
                continue;
            }
#else
            uint64_t block[2];
            std::memcpy(block, bytes + i, sizeof block);
            // Or-ing the two halves lets one test see the top bits of all sixteen bytes.
            if (((block[0] | block[1]) & 0x8080808080808080u) == 0) {
                for (uint32_t k = 0; k < 16; k++)
                    r_units[i + k] = static_cast<uint8_t>(bytes[i + k]);
                i += 16;
                continue;
            }
#endif
        }
        // Only one byte is consumed here before the block test is tried again. With a lone high
        // byte at offset 15 of a block, sixteen bytes go through the table before the fast path
        // resumes.
        r_units[i] = kQKNativeToUnicodeTable[static_cast<uint8_t>(bytes[i])];
        i++;
    }
    return count;
}

// The units are not checked; the caller must pass a real pair. The 64 becomes 0x10000 after the
// shift, the offset that UTF-16 subtracts. For D83D DE00: 0x3D + 0x40 = 0x7D, shifted 0x1F400,
// with 0x200 gives 0x1F600.
uint32_t QKUnicodeSurrogatesToCodepoint(char16_t high, char16_t low) {
    return (((high & 0x3FFu) + 64u) << 10) | (low & 0x3FFu);
}

// r_units needs room for two units; the answer tells how many were written.
uint32_t QKUnicodeCodepointToSurrogates(uint32_t codepoint, char16_t *r_units) {
    // Nothing above U+10FFFF has a UTF-16 form: it stands as the replacement character
    // rather than as a broken pair.
    if (codepoint > 0x10FFFF)
        codepoint = 0xFFFD;
    if (codepoint <= 0xFFFF) {
        r_units[0] = static_cast<char16_t>(codepoint);
        return 1;
    }
    // 0xD7C0 is 0xD800 less 0x40, which removes the 0x10000 offset in the same addition: 0x1F600
    // >> 10 is 0x7D, and the sum is 0xD83D.
    r_units[0] = static_cast<char16_t>((codepoint >> 10) + 0xD7C0);
    r_units[1] = static_cast<char16_t>((codepoint & 0x3FF) | 0xDC00);
    return 2;
}

// ---------------------------------------------------------------------------------------
// UTF-8.

static bool QKUTF8IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Capacity and answer are in bytes, not units, and an odd capacity is rounded down. Without an
// output or with zero capacity nothing is written and the answer is the size needed. No terminator
// is added.
uint32_t QKUTF8Decode(const char *bytes, uint32_t count, char16_t *output, uint32_t capacity_bytes) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(bytes);
    bool counting = output == nullptr || capacity_bytes == 0;
    uint32_t capacity_units = capacity_bytes / 2;
    uint32_t produced = 0; // units
    uint32_t i = 0;
    while (i < count) {
        uint8_t b = p[i];
        uint32_t cp = 0;
        uint32_t length = 0;
        if (b < 0x80) {
            cp = b;
            length = 1;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            cp = b & 0x07;
        } else {
            i++; // not a lead byte: dropped
            continue;
        }
        if (length > 1) {
            // The length is tested first, and the loop does not run when it fails, so nothing past
            // count is read.
            bool complete = count - i >= length;
            for (uint32_t k = 1; complete && k < length; k++) {
                if (!QKUTF8IsContinuation(p[i + k]))
                    complete = false;
                else
                    cp = (cp << 6) | (p[i + k] & 0x3F);
            }
            if (!complete) {
                // The bytes after the lead are scanned afresh, so a valid character among them
                // survives: in E2 82 41 the first two bytes are dropped and 41 still gives 'A'.
                i++; // a cut-short sequence drops its lead byte only
                continue;
            }
        }
        char16_t units[2];
        // Four-byte forms can carry values above U+10FFFF; these come back as the single unit
        // 0xFFFD.
        uint32_t n = QKUnicodeCodepointToSurrogates(cp, units);
        if (!counting) {
            // Output stops before a character that does not fit whole, so a surrogate pair is
            // never split.
            if (produced + n > capacity_units)
                break;
            output[produced] = units[0];
            if (n == 2)
                output[produced + 1] = units[1];
        }
        produced += n;
        i += length;
    }
    return produced * 2;
}

uint32_t QKUTF8DecodeToChars(const char *bytes, uint32_t count, char16_t *output, uint32_t capacity_units) {
    // Doubling a larger capacity would wrap, so it is held at 0xFFFFFFFE, the largest even 32-bit
    // value.
    uint32_t capacity_bytes = capacity_units > 0x7FFFFFFFu ? 0xFFFFFFFEu : capacity_units * 2;
    return QKUTF8Decode(bytes, count, output, capacity_bytes) / 2;
}

// The input size is in bytes, and an odd last byte is ignored. Counting works as in QKUTF8Decode.
uint32_t QKUTF8Encode(char *output, const char16_t *units, uint32_t input_bytes, uint32_t capacity) {
    uint8_t *out = reinterpret_cast<uint8_t *>(output);
    bool counting = output == nullptr || capacity == 0;
    uint32_t count = input_bytes / 2;
    uint32_t produced = 0;
    uint32_t i = 0;
    while (i < count) {
        uint32_t cp = units[i];
        uint32_t used = 1;
        // The bound is tested before units[i + 1] is read, so a high surrogate at the very end is
        // taken as a single unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cp = QKUnicodeSurrogatesToCodepoint(units[i], units[i + 1]);
            used = 2;
        }
        uint8_t seq[4];
        uint32_t n = 0;
        if (cp < 0x80) {
            seq[0] = static_cast<uint8_t>(cp);
            n = 1;
        } else if (cp < 0x800) {
            seq[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
            seq[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            // For U+20AC the three parts are 0x2, 0x02 and 0x2C, giving E2 82 AC.
            seq[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
            seq[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            seq[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            seq[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
            seq[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            seq[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            seq[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            n = 4;
        }
        if (!counting) {
            // A sequence is written whole or not at all, so a full buffer still ends on a
            // character boundary.
            if (produced + n > capacity)
                break;
            for (uint32_t k = 0; k < n; k++)
                out[produced + k] = seq[k];
        }
        produced += n;
        i += used;
    }
    return produced;
}

uint32_t QKUTF8EncodeChars(const char16_t *units, uint32_t count, char *output, uint32_t capacity) {
    // UTF-16 strings hold at most 0x7FFFFFFE bytes of units, so the byte size fits.
    if (count > 0x7FFFFFFFu)
        count = 0x7FFFFFFFu;
    return QKUTF8Encode(output, units, count * 2, capacity);
}
