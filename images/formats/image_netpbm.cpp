// The NetPBM loader, the mask reader and the PPM and PBM-mask writers: see image_netpbm.h.
#include "images/formats/image_netpbm.h"

#include "foundation/foundation.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Tokens

namespace {

bool IsWhiteSpace(uint8_t c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

} // namespace

// Makes sure that at least one unread byte stands at m_position. The buffer is refilled only once
// it is used up, so no unread byte is overwritten; the end of the stream and a failed read both
// give false.
bool QKPNMTokenReader::ensure() {
    if (m_position < m_end)
        return true;
    uint32_t count = 0;
    if (QKSystemRead(m_buffer, kCapacity, m_stream, count) == kQKSystemStreamError || count == 0)
        return false;
    m_position = 0;
    m_end = count;
    return true;
}

bool QKPNMTokenReader::skipComment() {
    for (;;) {
        if (!ensure())
            return false;
        uint8_t c = m_buffer[m_position++];
        if (c == '\n' || c == '\r')
            return true;
    }
}

// Stops in front of the first byte that is neither white space nor part of a comment, without
// consuming it. Success therefore promises readToken at least one byte, and a token is never
// empty.
bool QKPNMTokenReader::skipWhiteSpace() {
    for (;;) {
        if (!ensure())
            return false;
        uint8_t c = m_buffer[m_position];
        if (c == '#') {
            m_position++;
            if (!skipComment())
                return false;
        } else if (IsWhiteSpace(c)) {
            m_position++;
        } else {
            return true;
        }
    }
}

// The token is not copied: r_token points into m_buffer and holds only until the next call that
// refills or moves the buffer.
bool QKPNMTokenReader::readToken(const uint8_t *&r_token, uint32_t &r_length) {
    if (!skipWhiteSpace())
        return false;
    uint32_t start = m_position, end = m_position;
    for (;;) {
        if (end == m_end) {
            // The token stays in the buffer: what is looked ahead moves to its start so
            // that the token can grow to the whole buffer.
            if (start > 0) {
                // The ranges can overlap, hence memmove. With start 8 and m_end 10, the two token
                // bytes move to 0 and 1, and m_end and end both become 2.
                memmove(m_buffer, m_buffer + start, m_end - start);
                m_end -= start;
                end -= start;
                start = 0;
            }
            // A token that fills the whole buffer is refused, as there is no room left to read
            // what follows it.
            if (m_end == kCapacity)
                return false;
            // The end of the stream ends the token; a failed read fails it, as what the
            // stream had left of it is not known.
            uint32_t count = 0;
            if (QKSystemRead(m_buffer + m_end, kCapacity - m_end, m_stream, count) == kQKSystemStreamError)
                return false;
            if (count == 0)
                break;
            m_end += count;
        }
        uint8_t c = m_buffer[end];
        if (IsWhiteSpace(c) || c == '#')
            break;
        end++;
    }
    // The byte that ended the token stays unread. In the binary kinds it is the separator before
    // the samples, which skipSeparator consumes.
    m_position = end;
    r_token = m_buffer + start;
    r_length = end - start;
    return true;
}

bool QKPNMTokenReader::readUnsigned(uint32_t &r_value) {
    const uint8_t *token = nullptr;
    uint32_t length = 0;
    if (!readToken(token, length))
        return false;
    uint64_t value = 0;
    for (uint32_t i = 0; i < length; i++) {
        if (token[i] < '0' || token[i] > '9')
            return false;
        // Testing after every digit keeps the 64-bit value from wrapping, however long the token
        // is: 4294967295 passes, 4294967296 fails.
        if ((value = value * 10 + uint32_t(token[i] - '0')) > 0xFFFFFFFFu)
            return false;
    }
    r_value = uint32_t(value);
    return true;
}

// Consumes a single byte, or a whole comment when that byte is '#'. skipWhiteSpace would not do
// here, because the first binary sample may have the value of a space or a line feed and would be
// swallowed.
bool QKPNMTokenReader::skipSeparator() {
    if (!ensure())
        return false;
    if (m_buffer[m_position++] == '#')
        return skipComment();
    return true;
}

// Takes the bytes already looked ahead first and only the rest straight from the stream, which
// keeps the file's order. When the stream is used, the buffer has been emptied, so later calls
// carry on at the right place.
bool QKPNMTokenReader::readBytes(void *buffer, uint32_t count) {
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint32_t buffered = std::min(count, m_end - m_position);
    memcpy(out, m_buffer + m_position, buffered);
    m_position += buffered;
    return buffered == count || QKSystemReadExactly(out + buffered, count - buffered, m_stream) == kQKSystemStreamOk;
}

// The stream's position is already past the buffered bytes, so these are added back. If a 100-byte
// file is wholly buffered and 15 bytes are consumed, the result is 85 + 0. The comparison keeps
// the unsigned difference from wrapping.
uint64_t QKPNMTokenReader::bytesLeft() {
    uint64_t size = QKSystemGetFileSize(m_stream), position = QKSystemTell(m_stream);
    return (m_end - m_position) + (size > position ? size - position : 0);
}

// ---------------------------------------------------------------------------------------
// The loader

namespace {

// Kinds 1 to 3 hold samples as decimal text, kinds 4 to 6 as binary; within each group come
// bitmap, grey and colour. Header and samples must go through the same m_tokens, because reading
// the header usually pulls the first samples into its buffer.
class QKNetPBMImageLoader : public QKImageLoader {
public:
    explicit QKNetPBMImageLoader(QKFileHandle *stream) : QKImageLoader(stream), m_tokens(stream) {}

    uint32_t getFormat() override { return kQKImageFormatNetPBM; }
    bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot, QKStringRef &r_name,
                    uint32_t &r_frame_count) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) override;

private:
    bool readBinary(QKImageBitmap *bitmap);
    bool readPlain(QKImageBitmap *bitmap);
    uint32_t samplesPerPixel() const { return m_kind == 3 || m_kind == 6 ? 3 : 1; }
    bool isBitmap() const { return m_kind == 1 || m_kind == 4; }
    // One sample of the file as 0-255.
    uint32_t scale(uint32_t sample) const { return isBitmap() ? (1 - sample) * 255 : sample * 255 / m_maximum; }
    // Builds an opaque pixel with red in bits 16 to 23. A single grey channel is spread over all
    // three: 0x80 * 0x010101 gives 0x808080.
    static uint32_t pixel(const uint32_t *channels, uint32_t samples) {
        return samples == 3 ? 0xFF000000u | channels[0] << 16 | channels[1] << 8 | channels[2]
                            : 0xFF000000u | channels[0] * 0x010101u;
    }

    QKPNMTokenReader m_tokens;
    uint32_t m_kind = 0;
    // Stays 1 for the bitmap kinds, whose header has no maximum, so their samples can only be 0 or
    // 1.
    uint32_t m_maximum = 1;
};

bool QKNetPBMImageLoader::loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot,
                                     QKStringRef &, uint32_t &r_frame_count) {
    // The kind: exactly "P" and a digit 1-6.
    const uint8_t *magic = nullptr;
    uint32_t length = 0;
    if (!m_tokens.readToken(magic, length) || length != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        return false;
    m_kind = uint32_t(magic[1] - '0');
    uint32_t width = 0, height = 0;
    if (!m_tokens.readUnsigned(width) || !m_tokens.readUnsigned(height))
        return false;
    if (!isBitmap() && !m_tokens.readUnsigned(m_maximum))
        return false;
    // A maximum of 0 would make scale divide by zero. Below 65536 a sample fits two bytes, and
    // sample * 255 stays within 32 bits (65535 * 255 = 16711425).
    if (width == 0 || height == 0 || m_maximum == 0 || m_maximum >= 65536)
        return false;
    r_width = width;
    r_height = height;
    // The format has neither hot spot nor name; the name parameter is left alone, so the base
    // keeps its empty string.
    r_xhot = r_yhot = 0;
    r_frame_count = 1;
    return true;
}

bool QKNetPBMImageLoader::readBinary(QKImageBitmap *bitmap) {
    uint32_t samples = samplesPerPixel();
    // A maximum up to 255 means one byte for each sample, a larger one two bytes.
    uint32_t bits = m_kind == 4 ? 1 : m_maximum < 256 ? 8 : 16;
    // Rows start on a whole byte, so the bits are rounded up: a bitmap row of 10 pixels takes (10
    // + 7) / 8 = 2 bytes.
    uint32_t row_bytes = uint32_t((uint64_t(bits) * m_width * samples + 7) / 8);
    uint8_t *row = nullptr;
    if (!QKMemoryAllocate(row_bytes, row))
        return false;
    bool ok = true;
    for (uint32_t y = 0; ok && y < m_height; y++) {
        if (!m_tokens.readBytes(row, row_bytes)) {
            ok = false;
            break;
        }
        // The stride counts bytes while pixels points to 32-bit words, hence the division by 4.
        uint32_t *out = bitmap->pixels + size_t(y) * (bitmap->stride / 4);
        const uint8_t *in = row;
        for (uint32_t x = 0; x < m_width; x++) {
            uint32_t channels[3];
            if (m_kind == 4) {
                // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted
                // right by 5. A set bit is black, which scale turns into 0.
                channels[0] = scale(row[x / 8] >> (7 - x % 8) & 1);
            } else {
                for (uint32_t s = 0; s < samples; s++) {
                    // Two-byte samples have the high byte first: 0x01 0x2C is 300.
                    uint32_t sample = bits == 8 ? in[0] : uint32_t(in[0]) << 8 | in[1];
                    in += bits / 8;
                    // A binary sample has no token to refuse: above the maximum it counts
                    // as the maximum.
                    channels[s] = scale(sample > m_maximum ? m_maximum : sample);
                }
            }
            out[x] = pixel(channels, samples);
        }
    }
    QKMemoryDeallocate(row);
    return ok;
}

bool QKNetPBMImageLoader::readPlain(QKImageBitmap *bitmap) {
    uint32_t samples = samplesPerPixel();
    for (uint32_t y = 0; y < m_height; y++) {
        uint32_t *out = bitmap->pixels + size_t(y) * (bitmap->stride / 4);
        for (uint32_t x = 0; x < m_width; x++) {
            uint32_t channels[3];
            for (uint32_t s = 0; s < samples; s++) {
                uint32_t sample = 0;
                // Unlike in readBinary, a sample above the maximum fails the picture instead of
                // being lowered to it.
                if (!m_tokens.readUnsigned(sample) || sample > m_maximum)
                    return false;
                channels[s] = scale(sample);
            }
            out[x] = pixel(channels, samples);
        }
    }
    return true;
}

bool QKNetPBMImageLoader::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    bool binary = m_kind >= 4;
    // What the header promises must be there before the bitmap is made: every row of a
    // binary kind, and a byte at least for every sample of a plain one.
    uint64_t needed;
    if (binary) {
        uint32_t bits = m_kind == 4 ? 1 : m_maximum < 256 ? 8 : 16;
        uint64_t row_bytes = (uint64_t(bits) * m_width * samplesPerPixel() + 7) / 8;
        // The separator must go before bytesLeft is asked, or it would be counted as a byte of the
        // picture.
        if (!m_tokens.skipSeparator())
            return false;
        needed = row_bytes * m_height;
    } else {
        needed = uint64_t(m_width) * m_height * samplesPerPixel();
    }
    // A header that promises more than the stream holds fails before any pixel memory is
    // allocated. A colour picture of 3 by 2 with maximum 255 needs rows of 9 bytes, 18 in all.
    if (needed > m_tokens.bytesLeft())
        return false;
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(m_width, m_height, bitmap))
        return false;
    if (!(binary ? readBinary(bitmap) : readPlain(bitmap))) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    // From here the bitmap belongs to the callee, which destroys it if the frame array cannot be
    // made.
    return QKImageFramesFromBitmap(bitmap, r_frames, r_count);
}

} // namespace

bool QKNetPBMImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    return QKImageLoaderMake<QKNetPBMImageLoader>(stream, r_loader);
}

bool QKNetPBMReadMask(QKFileHandle *stream, QKImageBitmap *&r_bitmap) {
    QKImageLoader *loader = nullptr;
    if (!QKNetPBMImageLoaderCreate(stream, loader))
        return false;
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    // takeFrames runs the header and frame steps itself and moves the frames out of the loader, so
    // they outlive the delete below.
    bool ok = loader->takeFrames(frames, count) && count > 0;
    delete loader;
    if (!ok) {
        QKImageFrameListDestroy(frames, count);
        return false;
    }
    r_bitmap = frames[0].bitmap;
    // The bitmap is now the caller's; clearing the entry keeps the list's destruction from taking
    // it along.
    frames[0].bitmap = nullptr;
    QKImageFrameListDestroy(frames, count);
    return true;
}

// ---------------------------------------------------------------------------------------
// Writers

namespace {

bool WriteAll(QKFileHandle *stream, const void *bytes, uint32_t count) {
    return QKSystemWrite(bytes, 1, count, stream) == kQKSystemStreamOk;
}

} // namespace

bool QKImageExportPPM(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t &r_written) {
    char header[48];
    // Two 10-digit sizes give at most 29 characters and the terminator, so the header always fits.
    int header_length = snprintf(header, sizeof header, "P6\n%u %u\n255\n", bitmap->width, bitmap->height);
    uint32_t row_bytes = bitmap->width * 3;
    uint8_t *row = nullptr;
    if (!QKMemoryAllocate(row_bytes, row))
        return false;
    bool ok = WriteAll(stream, header, uint32_t(header_length));
    for (uint32_t y = 0; ok && y < bitmap->height; y++) {
        const uint32_t *in = bitmap->pixels + size_t(y) * (bitmap->stride / 4);
        for (uint32_t x = 0; x < bitmap->width; x++) {
            // Samples go out as red, green, blue and alpha is dropped: 0xFF102030 becomes 10 20 30
            // in hexadecimal.
            row[x * 3] = uint8_t(in[x] >> 16);
            row[x * 3 + 1] = uint8_t(in[x] >> 8);
            row[x * 3 + 2] = uint8_t(in[x]);
        }
        ok = WriteAll(stream, row, row_bytes);
    }
    QKMemoryDeallocate(row);
    if (!ok)
        return false;
    // Set only after every write succeeded. A 2 by 2 picture counts 11 header bytes and 2 rows of
    // 6, so 23.
    r_written = uint32_t(header_length) + row_bytes * bitmap->height;
    return true;
}

// A set bit (black) marks a pixel of alpha 0, so that the mask reads back through the
// NetPBM mask import (where only white keeps a pixel) as the same transparency.
bool QKImageExportPBMMask(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t &r_written) {
    char header[48];
    int header_length = snprintf(header, sizeof header, "P4\n%u %u\n", bitmap->width, bitmap->height);
    uint32_t row_bytes = (bitmap->width + 7) / 8;
    uint8_t *row = nullptr;
    // A bitmap of width 0 still asks for one byte, so the allocation is never of size zero.
    if (!QKMemoryAllocate(row_bytes != 0 ? row_bytes : 1, row))
        return false;
    bool ok = WriteAll(stream, header, uint32_t(header_length));
    for (uint32_t y = 0; ok && y < bitmap->height; y++) {
        const uint32_t *in = bitmap->pixels + size_t(y) * (bitmap->stride / 4);
        // The loop below only sets bits, so those of the previous row must be cleared first; this
        // also leaves the padding bits at the row's end 0.
        memset(row, 0, row_bytes);
        // Only alpha 0 is marked, and any partly transparent pixel counts as kept. For x = 10 the
        // bit is 0x80 >> 2 = 0x20 in byte 1, the order readBinary expects.
        for (uint32_t x = 0; x < bitmap->width; x++)
            if ((in[x] >> 24) == 0)
                row[x / 8] |= uint8_t(0x80u >> (x % 8));
        ok = WriteAll(stream, row, row_bytes);
    }
    QKMemoryDeallocate(row);
    if (!ok)
        return false;
    // For 10 by 3 pixels this is 8 header bytes and 3 rows of 2, so 14.
    r_written = uint32_t(header_length) + row_bytes * bitmap->height;
    return true;
}
