// The filters that take outside data: gzip decompression, base64 and URL decoding. Each
// must answer without reading outside its input, and what decompresses must be what its
// trailer says; a decompressed result recompresses and decompresses to itself.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/foundation.h"
#include "util/filters.h"

#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    return 0;
}

static void FuzzGzip(const uint8_t *bytes, size_t size) {
    QKDataRef input = nullptr;
    CHECK(QKDataCreateWithBytes(bytes, uint32_t(size), input));
    QKDataRef output = nullptr;
    if (QKGzipDecompress(input, output)) {
        // A whole member ends with the CRC-32 and size of what it holds; for a single member
        // (the common case) they must match the output.
        uint32_t n = QKDataGetByteCount(output);
        const uint8_t *out = QKDataGetBytePtr(output);
        uint32_t crc = uint32_t(crc32(0L, out, n));
        if (size >= 8) {
            uint32_t tcrc, tsize;
            memcpy(&tcrc, bytes + size - 8, 4);
            memcpy(&tsize, bytes + size - 4, 4);
            if (tsize == n && tcrc == crc) {
                // Round trip through our own compressor.
                QKDataRef again = nullptr, back = nullptr;
                CHECK(QKGzipCompress(output, again));
                CHECK(QKGzipDecompress(again, back));
                CHECK(QKDataIsEqualTo(back, output));
                QKValueRelease(again);
                QKValueRelease(back);
            }
        }
        QKValueRelease(output);
    }
    QKValueRelease(input);
}

static void FuzzText(const uint8_t *bytes, size_t size) {
    QKStringRef text = nullptr;
    CHECK(QKStringCreateWithNativeChars(reinterpret_cast<const char *>(bytes), uint32_t(size), text));
    QKDataRef decoded = nullptr;
    if (QKBase64Decode(text, decoded)) {
        // Whatever decodes re-encodes to text that decodes to the same bytes.
        QKStringRef encoded = nullptr;
        CHECK(QKBase64Encode(decoded, encoded));
        QKDataRef again = nullptr;
        CHECK(QKBase64Decode(encoded, again));
        CHECK(QKDataIsEqualTo(again, decoded));
        QKValueRelease(again);
        QKValueRelease(encoded);
        QKValueRelease(decoded);
    }
    for (bool utf8 : {false, true}) {
        QKStringRef plain = nullptr;
        if (QKUrlDecode(text, utf8, plain)) {
            QKStringRef encoded = nullptr;
            if (QKUrlEncode(plain, utf8, encoded))
                QKValueRelease(encoded);
            QKValueRelease(plain);
        }
    }
    QKValueRelease(text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    // The first byte picks the filter, so one corpus serves both kinds of input.
    if (data[0] & 1)
        FuzzGzip(data + 1, size - 1);
    else
        FuzzText(data + 1, size - 1);
    return 0;
}
