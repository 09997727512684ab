#include "util/filters.h"

#include "platform/primitives/primitives.h"
#include "util/byte_buffer.h"
#include "util/digest.h"
#include "util/number_conversion.h"

#include <zlib.h>

#include <cstring>
#include <initializer_list>

// Mac OS Roman exchange tables: characters without a counterpart trade places with control
// codes, so that text survives a round trip.
const uint8_t QKNativeToMacRomanTable[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0xAD, 0xB0,
    0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5, 0x1A, 0xC6, 0xD7, 0xDA, 0xDE, 0xDF,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0xF0, 0xF5, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0x01, 0xDC, 0xCE, 0xF9, 0xFA, 0xFB,
    0xFD, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, 0xF7, 0xAA, 0x02, 0xDD, 0xCF, 0xFE, 0xFF, 0xD9,
    0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0x03, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0x04, 0xA8, 0xF8,
    0xA1, 0xB1, 0x05, 0x06, 0xAB, 0xB5, 0xA6, 0xE1, 0xFC, 0x07, 0xBC, 0xC8, 0x0B, 0x0C, 0x0E, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0x0F, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0x10, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0x11, 0x12, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0x13, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0x14, 0x15, 0xD8,
};

const uint8_t QKMacRomanToNativeTable[256] = {
    0x00, 0x8A, 0x9A, 0xA6, 0xAD, 0xB2, 0xB3, 0xB9, 0x08, 0x09, 0x0A, 0xBC, 0xBD, 0x0D, 0xBE, 0xD0,
    0xD7, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x0E, 0xC6, 0xD8,
    0x0F, 0xB1, 0x10, 0x11, 0xA5, 0xB5, 0x12, 0x13, 0x14, 0x15, 0x16, 0xAA, 0xBA, 0x17, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x18, 0x83, 0x19, 0x1B, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x1C, 0xFF, 0x9F, 0x1D, 0xA4, 0x8B, 0x9B, 0x1E, 0x1F,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0x80, 0xD2, 0xDA, 0xDB, 0xD9, 0x81, 0x88, 0x98, 0xAF, 0x8D, 0x8E, 0x8F, 0xB8, 0x90, 0x9D, 0x9E,
};

const char *const QKUrlEncodingTable[256] = {
    "%00", "%01", "%02", "%03", "%04", "%05", "%06", "%07", "%08", "%09", "%0D%0A", "%0B", "%0C", "%0D", "%0E", "%0F",
    "%10", "%11", "%12", "%13", "%14", "%15", "%16", "%17", "%18", "%19", "%1A", "%1B", "%1C", "%1D", "%1E", "%1F",
    "+",   "%21", "%22", "%23", "%24", "%25", "%26", "%27", "%28", "%29", "*",   "%2B", "%2C", "-",   ".",   "%2F",
    "0",   "1",   "2",   "3",   "4",   "5",   "6",   "7",   "8",   "9",   "%3A", "%3B", "%3C", "%3D", "%3E", "%3F",
    "%40", "A",   "B",   "C",   "D",   "E",   "F",   "G",   "H",   "I",   "J",   "K",   "L",   "M",   "N",   "O",
    "P",   "Q",   "R",   "S",   "T",   "U",   "V",   "W",   "X",   "Y",   "Z",   "%5B", "%5C", "%5D", "%5E", "_",
    "%60", "a",   "b",   "c",   "d",   "e",   "f",   "g",   "h",   "i",   "j",   "k",   "l",   "m",   "n",   "o",
    "p",   "q",   "r",   "s",   "t",   "u",   "v",   "w",   "x",   "y",   "z",   "%7B", "%7C", "%7D", "%7E", "%7F",
    "%80", "%81", "%82", "%83", "%84", "%85", "%86", "%87", "%88", "%89", "%8A", "%8B", "%8C", "%8D", "%8E", "%8F",
    "%90", "%91", "%92", "%93", "%94", "%95", "%96", "%97", "%98", "%99", "%9A", "%9B", "%9C", "%9D", "%9E", "%9F",
    "%A0", "%A1", "%A2", "%A3", "%A4", "%A5", "%A6", "%A7", "%A8", "%A9", "%AA", "%AB", "%AC", "%AD", "%AE", "%AF",
    "%B0", "%B1", "%B2", "%B3", "%B4", "%B5", "%B6", "%B7", "%B8", "%B9", "%BA", "%BB", "%BC", "%BD", "%BE", "%BF",
    "%C0", "%C1", "%C2", "%C3", "%C4", "%C5", "%C6", "%C7", "%C8", "%C9", "%CA", "%CB", "%CC", "%CD", "%CE", "%CF",
    "%D0", "%D1", "%D2", "%D3", "%D4", "%D5", "%D6", "%D7", "%D8", "%D9", "%DA", "%DB", "%DC", "%DD", "%DE", "%DF",
    "%E0", "%E1", "%E2", "%E3", "%E4", "%E5", "%E6", "%E7", "%E8", "%E9", "%EA", "%EB", "%EC", "%ED", "%EE", "%EF",
    "%F0", "%F1", "%F2", "%F3", "%F4", "%F5", "%F6", "%F7", "%F8", "%F9", "%FA", "%FB", "%FC", "%FD", "%FE", "%FF",
};

namespace {

constexpr uint8_t kFlagHeaderCrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;

// Deflate expands nothing by more than about 1032 times; a size field that claims more is
// only trusted that far, and never beyond this as a first allocation.
constexpr uint32_t kInflateHintCap = 64u << 20;

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's value in the alphabet, -1 for bytes outside it.
struct Base64Values {
    int8_t v[256];
};
constexpr Base64Values kBase64Values = [] {
    Base64Values t{};
    for (int i = 0; i < 256; i++)
        t.v[i] = -1;
    for (int i = 0; i < 64; i++)
        t.v[uint8_t(kBase64Alphabet[i])] = int8_t(i);
    return t;
}();

inline void StoreLE32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint32_t LoadLE32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Crc32(uint32_t crc, const uint8_t *bytes, uint32_t count) {
    // zlib's length is a uInt: feed it in pieces that always fit.
    while (count > 0) {
        uInt n = count > 0x40000000u ? 0x40000000u : uInt(count);
        crc = uint32_t(crc32(crc, bytes, n));
        bytes += n;
        count -= n;
    }
    return crc;
}

// The native characters of a string, read in place or through a converted copy.
struct NativeText {
    const char *chars = nullptr;
    uint32_t length = 0;
    char *copy = nullptr;

    ~NativeText() { QKMemoryDeallocate(copy); }
    bool assign(QKStringRef string) {
        if (QKStringIsNative(string)) {
            chars = QKStringGetNativeCharsAndLength(string, length);
            return true;
        }
        if (!QKStringConvertToNative(string, copy, length))
            return false;
        chars = copy;
        return true;
    }
};

bool MapBytes(QKDataRef data, const uint8_t table[256], QKDataRef &r_data) {
    uint32_t n = QKDataGetByteCount(data);
    const uint8_t *in = QKDataGetBytePtr(data);
    QKByteBuffer out;
    if (!out.setLength(n))
        return false;
    for (uint32_t i = 0; i < n; i++)
        out.bytes[i] = table[in[i]];
    return out.toData(r_data);
}

// Skips the optional header fields of a member, each checked against the data. Answers the
// offset of the deflate stream.
bool SkipGzipHeader(const uint8_t *bytes, uint32_t count, uint32_t &r_offset) {
    uint8_t flags = bytes[3];
    uint32_t p = kQKGzipHeaderSize;
    if ((flags & kFlagExtra) != 0) {
        if (count - p < 2)
            return false;
        uint32_t xlen = uint32_t(bytes[p]) | uint32_t(bytes[p + 1]) << 8;
        p += 2;
        if (count - p < xlen)
            return false;
        p += xlen;
    }
    for (uint8_t field : {kFlagName, kFlagComment}) {
        if ((flags & field) == 0)
            continue;
        const void *nul = p < count ? memchr(bytes + p, 0, count - p) : nullptr;
        if (nul == nullptr)
            return false;
        p = uint32_t(static_cast<const uint8_t *>(nul) - bytes) + 1;
    }
    if ((flags & kFlagHeaderCrc) != 0) {
        if (count - p < 2)
            return false;
        p += 2;
    }
    r_offset = p;
    return true;
}

// Inflates one raw deflate stream onto the end of out; r_used counts the input it took.
bool InflateMember(const uint8_t *input, uint32_t available, uint32_t sizeHint, QKByteBuffer &out,
                   uint32_t &r_used) {
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, -15) != Z_OK)
        return false;
    uint64_t plausible = uint64_t(available) * 1032 + 1024;
    uint64_t hint = sizeHint < plausible ? sizeHint : plausible;
    if (hint > kInflateHintCap)
        hint = kInflateHintCap;
    bool ok = out.reserve(uint32_t(uint64_t(out.length) + hint > UINT32_MAX ? UINT32_MAX : out.length + hint));
    stream.next_in = const_cast<Bytef *>(input);
    stream.avail_in = available;
    int result = Z_OK;
    while (ok) {
        if (out.capacity == out.length) {
            if (out.length == UINT32_MAX || !out.reserve(out.length + 1)) {
                ok = false;
                break;
            }
        }
        stream.next_out = out.bytes + out.length;
        stream.avail_out = out.capacity - out.length;
        uint32_t before = stream.avail_out;
        result = inflate(&stream, Z_NO_FLUSH);
        out.length += before - stream.avail_out;
        if (result == Z_STREAM_END)
            break;
        // Progress stalls only when the input ran out before the stream's end.
        if (result == Z_BUF_ERROR && stream.avail_out != 0)
            ok = false;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            ok = false;
    }
    r_used = available - stream.avail_in;
    if (inflateEnd(&stream) != Z_OK)
        ok = false;
    return ok && result == Z_STREAM_END;
}

} // namespace

bool QKFiltersIsGzipBytes(const uint8_t *bytes, uint32_t count) {
    return count >= kQKGzipHeaderSize && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 0x08 && bytes[3] < 32;
}

bool QKFiltersIsGzip(QKDataRef data) {
    return QKFiltersIsGzipBytes(QKDataGetBytePtr(data), QKDataGetByteCount(data));
}

bool QKGzipCompress(QKDataRef data, QKDataRef &r_data) {
    uint32_t n = QKDataGetByteCount(data);
    const uint8_t *input = QKDataGetBytePtr(data);
    uint64_t size = uint64_t(n) + (uint64_t(n) + 30) / 999 + 30;
    if (size > UINT32_MAX)
        return QKErrorThrow(kQKErrorOutOfMemory);
    QKByteBuffer out;
    if (!out.setLength(uint32_t(size)))
        return false;
    static const uint8_t header[kQKGzipHeaderSize] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 3};
    memcpy(out.bytes, header, sizeof header);

    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef *>(input);
    stream.avail_in = n;
    stream.next_out = out.bytes + kQKGzipHeaderSize;
    stream.avail_out = uint32_t(size) - kQKGzipHeaderSize - kQKGzipTrailerSize;
    int result = deflate(&stream, Z_FINISH);
    uint32_t compressed = uint32_t(stream.total_out);
    if (deflateEnd(&stream) != Z_OK || result != Z_STREAM_END)
        return false;

    uint8_t *trailer = out.bytes + kQKGzipHeaderSize + compressed;
    StoreLE32(trailer, Crc32(uint32_t(crc32(0, nullptr, 0)), input, n));
    StoreLE32(trailer + 4, n);
    out.setLength(kQKGzipHeaderSize + compressed + kQKGzipTrailerSize);
    return out.toData(r_data);
}

bool QKGzipDecompress(QKDataRef data, QKDataRef &r_data) {
    const uint8_t *bytes = QKDataGetBytePtr(data);
    uint32_t count = QKDataGetByteCount(data);
    QKByteBuffer out;
    // A gzip file is a series of members; each is checked whole before the next is read.
    uint32_t at = 0;
    do {
        const uint8_t *member = bytes + at;
        uint32_t left = count - at;
        uint32_t start;
        if (!QKFiltersIsGzipBytes(member, left) || !SkipGzipHeader(member, left, start))
            return false;
        if (left - start < kQKGzipTrailerSize)
            return false;
        uint32_t memberStart = out.length;
        uint32_t used;
        // The last four bytes are the size field of a lone member: a hint, never trusted.
        if (!InflateMember(member + start, left - start, LoadLE32(bytes + count - 4), out, used))
            return false;
        uint32_t end = start + used;
        if (left - end < kQKGzipTrailerSize)
            return false;
        uint32_t produced = out.length - memberStart;
        uint32_t crc = Crc32(uint32_t(crc32(0, nullptr, 0)), out.bytes + memberStart, produced);
        if (LoadLE32(member + end) != crc || LoadLE32(member + end + 4) != produced)
            return false;
        at += end + kQKGzipTrailerSize;
    } while (at < count);
    return out.toData(r_data);
}

bool QKBase64Encode(QKDataRef data, QKStringRef &r_string) {
    uint32_t n = QKDataGetByteCount(data);
    const uint8_t *in = QKDataGetBytePtr(data);
    uint64_t size = uint64_t(n) * 4 / 3 + n / 54 + 5;
    if (size > UINT32_MAX)
        return QKErrorThrow(kQKErrorOutOfMemory);
    QKByteBuffer out;
    if (!out.setLength(uint32_t(size)))
        return false;
    char *o = reinterpret_cast<char *>(out.bytes);
    uint32_t written = 0, line = 0;
    for (uint32_t i = 0; i < n; i += 3) {
        uint32_t left = n - i;
        uint32_t group = uint32_t(in[i]) << 16 | (left > 1 ? uint32_t(in[i + 1]) << 8 : 0) | (left > 2 ? in[i + 2] : 0);
        o[written++] = kBase64Alphabet[(group >> 18) & 63];
        o[written++] = kBase64Alphabet[(group >> 12) & 63];
        o[written++] = left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        o[written++] = left > 2 ? kBase64Alphabet[group & 63] : '=';
        line += 4;
        if (line == 72) {
            o[written++] = '\n';
            line = 0;
        }
    }
    out.setLength(written);
    return out.takeAsString(r_string);
}

bool QKBase64Decode(QKStringRef string, QKDataRef &r_data) {
    NativeText text;
    if (!text.assign(string))
        return false;
    const char *p = text.chars;
    uint32_t left = text.length;
    QKByteBuffer out;
    if (!out.reserve(left))
        return false;
    while (left > 0) {
        uint32_t values[4] = {0, 0, 0, 0};
        uint32_t filled = 0;
        bool padded = false;
        while (filled < 4) {
            if (left == 0) {
                padded = true; // completed with '='
                break;
            }
            uint8_t c = uint8_t(*p++);
            left--;
            if (c == '=' || c == '\0') {
                padded = true;
                break;
            }
            if (kBase64Values.v[c] >= 0)
                values[filled++] = uint32_t(kBase64Values.v[c]);
        }
        uint32_t group = values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3];
        uint8_t decoded[3] = {uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group)};
        // Four characters give three bytes, three give two, two give one.
        uint32_t produce = filled >= 2 ? filled - 1 : 0;
        if (!out.append(decoded, produce))
            return false;
        if (padded)
            break;
    }
    return out.toData(r_data);
}

bool QKUrlEncode(QKStringRef string, bool asUTF8, QKStringRef &r_string) {
    char *bytes;
    uint32_t n;
    if (!(asUTF8 ? QKStringConvertToUTF8(string, bytes, n) : QKStringConvertToNative(string, bytes, n)))
        return false;
    QKByteBuffer out;
    bool ok = out.reserve(n + (n + 1) / 4 + 1);
    for (uint32_t i = 0; ok && i < n; i++) {
        const char *code = QKUrlEncodingTable[uint8_t(bytes[i])];
        ok = out.append(code, uint32_t(strlen(code)));
    }
    QKMemoryDeallocate(bytes);
    return ok && out.takeAsString(r_string);
}

bool QKUrlDecode(QKStringRef string, bool asUTF8, QKStringRef &r_string) {
    NativeText text;
    if (!text.assign(string))
        return false;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(text.chars);
    uint32_t n = text.length;
    QKByteBuffer out;
    if (!out.reserve(n))
        return false;
    for (uint32_t i = 0; i < n;) {
        uint8_t c = p[i++];
        if (c == '%') {
            // Two digits when there are two; a non-digit counts as 0 in its place.
            uint32_t v = 0;
            for (int k = 0; k < 2 && i < n; k++) {
                int d = QKCharHexValue(char(p[i++]));
                v = v * 16 + uint32_t(d < 0 ? 0 : d);
            }
            if (v == 13)
                continue;
            c = uint8_t(v);
        } else if (c == '+') {
            c = ' ';
        } else if (c == '\r') {
            c = '\n';
            if (i < n && p[i] == '\n')
                i++;
        }
        out.bytes[out.length++] = c;
    }
    if (asUTF8) {
        bool ok = QKStringCreateWithBytes(out.bytes, out.length, kQKStringEncodingUTF8, false, r_string);
        return ok;
    }
    return out.takeAsString(r_string);
}

bool QKNativeToMacRoman(QKDataRef data, QKDataRef &r_data) {
    return MapBytes(data, QKNativeToMacRomanTable, r_data);
}

bool QKMacRomanToNative(QKDataRef data, QKDataRef &r_data) {
    return MapBytes(data, QKMacRomanToNativeTable, r_data);
}

bool QKMD5DigestData(QKDataRef data, QKDataRef &r_data) {
    uint8_t digest[16];
    QKMD5Digest(QKDataGetBytePtr(data), QKDataGetByteCount(data), digest);
    return QKDataCreateWithBytes(digest, sizeof digest, r_data);
}

bool QKSHA1DigestData(QKDataRef data, QKDataRef &r_data) {
    uint8_t digest[20];
    QKSHA1Digest(QKDataGetBytePtr(data), QKDataGetByteCount(data), digest);
    return QKDataCreateWithBytes(digest, sizeof digest, r_data);
}

bool QKRandomBytesFromSystem(uint32_t count, QKDataRef &r_data) {
    QKByteBuffer out;
    if (!out.setLength(count))
        return false;
    if (!QKPlatformRandomBytes(out.bytes, count))
        return false;
    return out.toData(r_data);
}

bool QKFiltersBase64Encode(QKDataRef data, QKStringRef &r_string) {
    return QKBase64Encode(data, r_string);
}

bool QKFiltersBase64Decode(QKStringRef string, QKDataRef &r_data) {
    return QKBase64Decode(string, r_data);
}

bool QKFiltersUrlEncode(QKStringRef string, bool asUTF8, QKStringRef &r_string) {
    return QKUrlEncode(string, asUTF8, r_string);
}

bool QKFiltersUrlDecode(QKStringRef string, bool asUTF8, QKStringRef &r_string) {
    return QKUrlDecode(string, asUTF8, r_string);
}

bool QKRandomBytes(uint32_t count, QKDataRef &r_data) {
    return QKRandomBytesFromSystem(count, r_data);
}
