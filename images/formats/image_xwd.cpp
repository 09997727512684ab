// X window dumps: see image_xwd.h. The layout:
//
//   header      25 big-endian 32-bit words (QKXWDImageLoader::Word), the first its size
//   name        header size - 100 bytes, the window's name ending with a 0 byte
//   colour map  colour-count entries of 12 bytes: pixel:32, red:16, green:16, blue:16,
//               flags:8, pad:8 (big-endian)
//   pixels      bytes-per-line x height bytes, one plane after another for 1-bit pixels
//
// Pixels of 16, 24 and 32 bits are bits-per-pixel / 8 bytes in the header's byte order (0
// least significant first) taken apart through the header's masks: a dump of a 24-bit
// screen on a little-endian server holds 0x00RRGGBB as blue, green, red, 0.
#include "images/formats/image_xwd.h"

#include "foundation/foundation.h"
#include "formats/stream_primitives.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"

namespace {

constexpr uint32_t kXWDVersion = 7;
constexpr uint32_t kHeaderBytes = QKXWDImageLoader::kWordCount * 4;
constexpr uint32_t kMaxColors = 256;
constexpr uint32_t kMaxNameBytes = 256;

uint32_t Big32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool ReadExactly(QKFileHandle *stream, void *buffer, uint32_t count) {
    return count == 0 || QKStreamReadBytes(buffer, count, stream) == kQKStreamOk;
}

// A channel's value moved to 8 bits by shifting: the top bits of a wide channel, a narrow
// one raised into the high bits.
uint32_t ChannelFromMask(uint32_t value, uint32_t mask) {
    if (mask == 0)
        return 0;
    uint32_t shift = uint32_t(__builtin_ctz(mask));
    uint32_t bits = uint32_t(__builtin_popcount(mask));
    uint32_t channel = (value & mask) >> shift;
    return bits <= 8 ? (channel << (8 - bits)) & 0xFF : (channel >> (bits - 8)) & 0xFF;
}

} // namespace

bool QKXWDImageLoader::loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot,
                                  QKStringRef &r_name, uint32_t &r_frame_count) {
    uint8_t header[kHeaderBytes];
    if (!ReadExactly(m_stream, header, sizeof(header)))
        return false;
    for (uint32_t i = 0; i < kWordCount; i++)
        m_words[i] = Big32(header + 4 * i);
    uint32_t name_bytes = m_words[kHeaderSize] - kHeaderBytes; // below 100 wraps and fails
    if (m_words[kFileVersion] != kXWDVersion || m_words[kColorCount] > kMaxColors || name_bytes > kMaxNameBytes)
        return false;
    uint32_t width = m_words[kPixmapWidth], height = m_words[kPixmapHeight], bits = m_words[kBitsPerPixel];
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // Rows that do not cover the width would be read past their end.
    if (width == 0 || height == 0 || uint64_t(m_words[kBytesPerLine]) * 8 < uint64_t(width) * bits)
        return false;
    if (m_words[kPixmapDepth] == 24)
        m_words[kPixmapDepth] = 32;
    if (m_words[kPixmapDepth] == 1)
        m_words[kPixmapFormat] = 0;

    char name[kMaxNameBytes];
    if (!ReadExactly(m_stream, name, name_bytes))
        return false;
    uint32_t length = 0;
    while (length < name_bytes && name[length] != 0)
        length++;
    QKStringRef string = nullptr;
    if (!QKStringCreateWithNativeChars(name, length, string))
        return false;
    r_width = width;
    r_height = height;
    r_xhot = r_yhot = 0;
    r_name = string;
    r_frame_count = 1;
    return true;
}

void QKXWDImageLoader::decodeRow(const uint8_t *row, uint32_t *out) const {
    uint32_t width = m_words[kPixmapWidth], count = m_words[kColorCount];
    switch (m_words[kBitsPerPixel]) {
    case 1:
        for (uint32_t x = 0; x < width; x++)
            out[x] = (row[x >> 3] >> (7 - (x & 7)) & 1) != 0 ? 0xFFFFFFFFu : 0xFF000000u;
        break;
    case 4:
    case 8:
        for (uint32_t x = 0; x < width; x++) {
            uint32_t index = m_words[kBitsPerPixel] == 8 ? row[x]
                             : (x & 1) == 0                 ? row[x >> 1] & 0x0F
                                                            : row[x >> 1] >> 4;
            // Indexes past the colour map give transparent black.
            out[x] = index < count ? m_colors[index] : 0;
        }
        break;
    default: {
        uint32_t size = m_words[kBitsPerPixel] / 8;
        bool lsb_first = m_words[kByteOrder] == 0;
        uint32_t red = m_words[kRedMask], green = m_words[kGreenMask], blue = m_words[kBlueMask];
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t *p = row + size_t(x) * size;
            uint32_t value = 0;
            for (uint32_t i = 0; i < size; i++)
                value |= uint32_t(p[i]) << (8 * (lsb_first ? i : size - 1 - i));
            out[x] = 0xFF000000u | ChannelFromMask(value, red) << 16 | ChannelFromMask(value, green) << 8 |
                     ChannelFromMask(value, blue);
        }
        break;
    }
    }
}

bool QKXWDImageLoader::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    uint8_t map[kMaxColors * 12];
    uint32_t count = m_words[kColorCount];
    if (!ReadExactly(m_stream, map, count * 12))
        return false;
    for (uint32_t k = 0; k < count; k++) {
        const uint8_t *e = map + 12 * k;
        m_colors[k] = 0xFF000000u | uint32_t(e[4]) << 16 | uint32_t(e[6]) << 8 | e[8];
    }

    // Every plane must be there before anything is allocated for it.
    uint32_t width = m_words[kPixmapWidth], height = m_words[kPixmapHeight];
    uint32_t row_bytes = m_words[kBytesPerLine];
    uint64_t planes = m_words[kBitsPerPixel] == 1 && m_words[kPixmapDepth] > 1 ? m_words[kPixmapDepth] : 1;
    uint64_t left = QKStreamGetBytesLeft(m_stream);
    if (left != UINT64_MAX && uint64_t(row_bytes) * height * planes > left)
        return false;

    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(width, height, bitmap))
        return false;
    uint8_t *row = nullptr;
    if (!QKMemoryAllocate(row_bytes, row)) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; y++) {
        ok = ReadExactly(m_stream, row, row_bytes);
        if (ok)
            decodeRow(row, reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) +
                                                        size_t(bitmap->stride) * y));
    }
    QKMemoryDeallocate(row);
    if (!ok) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    QKImageBitmapCheckTransparency(bitmap);
    return QKImageFramesFromBitmap(bitmap, r_frames, r_count);
}

bool QKXWDImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    return QKImageLoaderMake<QKXWDImageLoader>(stream, r_loader);
}
