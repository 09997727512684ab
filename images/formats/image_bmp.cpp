// Windows bitmaps: see image_bmp.h. The layout, every number little-endian:
//
//   file header (BMP only, 14 bytes)
//     0 "BM"   2 file size   6 reserved (hot spot x)   8 reserved (hot spot y)   10 data offset
//   info header, at its own offset 0 its size:
//     12 (core)  4 width:16  6 height:16 (always bottom-up)  8 planes:16  10 bit count:16
//     40 and up  4 width  8 height (negative: top-down)  12 planes:16  14 bit count:16
//                16 compression  20 image size  24, 28 resolutions  32 colours used
//                36 colours important  40, 44, 48 red, green, blue masks (52 and up)
//                52 alpha mask (56 and up); 108 and 124 carry colour-space fields after
//   masks (compression 3 with a 40-byte header): red, green, blue
//   palette: 3-byte entries after a core header, 4-byte ones otherwise (blue, green, red, 0)
//   pixels: rows bottom-up unless top-down, each padded to 4 bytes; or run-length pairs
//
// A data offset past the palette is honoured: writers leave gaps there (colour profiles of
// the 124-byte header, alignment), and reading on from the palette would take the gap for
// pixels.
#include "images/formats/image_bmp.h"

#include "foundation/foundation.h"
#include "formats/stream_primitives.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRLE8 = 1;
constexpr uint32_t kCompressionRLE4 = 2;
constexpr uint32_t kCompressionBitFields = 3;

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

uint16_t Little16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Little32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLittle16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutLittle32(uint8_t *p, uint32_t v) {
    PutLittle16(p, v);
    PutLittle16(p + 2, v >> 16);
}

bool ReadExactly(QKFileHandle *stream, void *buffer, uint32_t count) {
    // A count of 0 succeeds without touching the stream, so empty palettes need no special case.
    return count == 0 || QKStreamReadBytes(buffer, count, stream) == kQKStreamOk;
}

// Skips count bytes that the stream must hold.
bool SkipBytes(QKFileHandle *stream, uint64_t count) {
    if (count == 0)
        return true;
    // UINT64_MAX stands for a stream that cannot tell its length. Such a stream is read through to
    // discard the bytes, and a short one then fails in the read; otherwise the length is checked
    // before seeking.
    uint64_t left = QKStreamGetBytesLeft(stream);
    if (left != UINT64_MAX)
        return count <= left && stream->seek(int64_t(count), kQKFileSeekCurrent);
    uint8_t scratch[256];
    while (count != 0) {
        uint32_t n = count < sizeof(scratch) ? uint32_t(count) : uint32_t(sizeof(scratch));
        if (!ReadExactly(stream, scratch, n))
            return false;
        count -= n;
    }
    return true;
}

// One channel through its mask: scaled to 0-255 by the mask's own maximum, so that a
// 5-bit or a 10-bit channel at full strength gives 255; no mask gives 255.
struct QKBMPChannel {
    uint32_t mask;
    uint32_t shift;
    uint32_t maximum;
};

// Splits a mask into the shift that brings its lowest bit to bit 0 and the largest value left
// after it: 0x7C00 gives shift 10 and maximum 31. A mask of 0 is kept away from __builtin_ctz,
// whose result is undefined for it, and leaves a maximum of 0 that ChannelValue must not divide
// by.
QKBMPChannel ChannelForMask(uint32_t mask) {
    QKBMPChannel channel = {mask, 0, 0};
    if (mask != 0) {
        channel.shift = uint32_t(__builtin_ctz(mask));
        channel.maximum = mask >> channel.shift;
    }
    return channel;
}

uint32_t ChannelValue(const QKBMPChannel &channel, uint32_t pixel) {
    if (channel.mask == 0)
        return 255;
    // The product needs 64 bits because a mask may be up to 32 bits wide. A 5-bit value of 16
    // gives 16 * 255 / 31 = 131, truncated.
    return uint32_t(uint64_t((pixel & channel.mask) >> channel.shift) * 255 / channel.maximum);
}

// Run-length data comes a byte at a time from a block read ahead.
struct QKBMPByteSource {
    QKFileHandle *stream;
    uint8_t buffer[4096];
    uint32_t position = 0;
    uint32_t end = 0;

    // Refills the buffer once it is used up; position and end both start at 0, so the first call
    // reads. A short block is fine, and only a failed or empty read ends the data. Reading ahead
    // leaves the stream after the last block fetched, not after the last byte used.
    bool next(uint8_t &r_byte) {
        if (position == end) {
            uint32_t count = 0;
            if (!stream->read(buffer, sizeof(buffer), count) || count == 0)
                return false;
            position = 0;
            end = count;
        }
        r_byte = buffer[position++];
        return true;
    }
};

// Refusing other counts here also keeps the divisions and shifts by the bit count in the later
// steps valid.
bool BitCountIsValid(uint32_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

bool QKBMPImageLoaderBase::loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot,
                                      QKStringRef &r_name, uint32_t &r_frame_count) {
    // The data offset in the file header counts from here, so an image that starts in the middle
    // of a stream is still found by loadFrames.
    m_start = m_stream->tell();
    uint32_t xhot = 0, yhot = 0;
    if (m_file_header) {
        uint8_t header[kFileHeaderSize];
        if (!ReadExactly(m_stream, header, sizeof(header)))
            return false;
        xhot = Little16(header + 6);
        yhot = Little16(header + 8);
        m_data_offset = Little32(header + 10);
    }
    // On success both dimensions are positive, a negative height having been turned round, so the
    // casts below lose nothing.
    if (!readInfoHeader())
        return false;
    r_width = uint32_t(m_info_width);
    r_height = uint32_t(m_info_height);
    r_xhot = xhot;
    r_yhot = yhot;
    r_name = nullptr;
    r_frame_count = 1;
    return true;
}

// Reads the header and its masks, checks that the fields fit together and leaves the stream at the
// palette. Everything loadFrames relies on is settled here: the bit count, the compression,
// positive dimensions and a palette size that fits the table.
bool QKBMPImageLoaderBase::readInfoHeader() {
    // Room for everything up to the alpha mask, the last field used; what the 108- and 124-byte
    // headers hold after it is skipped.
    uint8_t header[56];
    if (!ReadExactly(m_stream, header, 4))
        return false;
    m_header_size = Little32(header);
    if (m_header_size == 12) {
        if (!ReadExactly(m_stream, header + 4, 8))
            return false;
        m_core_header = true;
        m_info_width = Little16(header + 4);
        m_info_height = Little16(header + 6);
        m_planes = Little16(header + 8);
        m_bit_count = Little16(header + 10);
        m_compression = kCompressionNone;
        m_colors_used = 0;
        m_image_size = uint32_t(((uint64_t(m_info_width) * 3 + 3) & ~uint64_t(3)) * uint64_t(m_info_height));
    } else if (m_header_size == 40 || m_header_size == 52 || m_header_size == 56 || m_header_size == 108 ||
               m_header_size == 124) {
        uint32_t held = m_header_size < 56 ? m_header_size : 56;
        if (!ReadExactly(m_stream, header + 4, held - 4))
            return false;
        m_info_width = int32_t(Little32(header + 4));
        m_info_height = int32_t(Little32(header + 8));
        m_planes = Little16(header + 12);
        m_bit_count = Little16(header + 14);
        m_compression = Little32(header + 16);
        m_image_size = Little32(header + 20);
        m_colors_used = Little32(header + 32);
        // From 52 bytes on the masks are part of the header; with a 40-byte one they follow it and
        // are read further down.
        if (held >= 52)
            for (uint32_t i = 0; i < 3; i++)
                m_masks[i] = Little32(header + 40 + 4 * i);
        if (held >= 56)
            m_masks[3] = Little32(header + 52);
        if (!SkipBytes(m_stream, m_header_size - held))
            return false;
    } else {
        return false;
    }
    if (m_planes != 1 || !BitCountIsValid(m_bit_count))
        return false;
    // Each run-length scheme goes with one bit count, and masks apply only to 16- and 32-bit
    // pixels. The row readers depend on these pairs and do not check them again.
    switch (m_compression) {
    case kCompressionNone:
        break;
    case kCompressionRLE8:
        if (m_bit_count != 8)
            return false;
        break;
    case kCompressionRLE4:
        if (m_bit_count != 4)
            return false;
        break;
    case kCompressionBitFields:
        if (m_bit_count != 16 && m_bit_count != 32)
            return false;
        break;
    default:
        return false;
    }
    if (m_compression == kCompressionBitFields && m_header_size == kInfoHeaderSize) {
        uint8_t masks[12];
        if (!ReadExactly(m_stream, masks, sizeof(masks)))
            return false;
        for (uint32_t i = 0; i < 3; i++)
            m_masks[i] = Little32(masks + 4 * i);
    }
    // Uncompressed 16-bit pixels have five bits each of red, green and blue. These values replace
    // masks that a longer header may have carried, and the alpha mask of 0 makes the pixels
    // opaque.
    if (m_compression == kCompressionNone && m_bit_count == 16) {
        m_masks[0] = 0x7C00;
        m_masks[1] = 0x03E0;
        m_masks[2] = 0x001F;
        m_masks[3] = 0;
    }
    if (!m_core_header && m_info_height < 0) {
        // INT32_MIN has no positive counterpart, so negating it would overflow.
        if (m_info_height == INT32_MIN)
            return false;
        m_info_height = -m_info_height;
        m_top_down = true;
    }
    if (m_info_width <= 0 || m_info_height == 0)
        return false;
    if (m_bit_count <= 8) {
        // A count of 0 means the full table, 16 entries at 4 bits for example. The limit of 256
        // keeps the table read by readPalette within its buffer.
        m_palette_size = m_colors_used != 0 ? m_colors_used : 1u << m_bit_count;
        if (m_palette_size > 256)
            return false;
    }
    return true;
}

// Must run straight after the header and masks, since it reads from wherever the stream stands.
bool QKBMPImageLoaderBase::readPalette() {
    if (m_bit_count > 8) {
        // A DIB may carry a colour table for displays of few colours after its masks; a BMP's
        // data offset steps over it.
        if (!m_file_header && m_colors_used != 0)
            return SkipBytes(m_stream, uint64_t(m_colors_used) * 4);
        return true;
    }
    uint32_t entry = m_core_header ? 3 : 4;
    uint8_t table[256 * 4];
    if (!ReadExactly(m_stream, table, m_palette_size * entry))
        return false;
    // Entries are stored blue, green, red and become opaque 0xAARRGGBB words; the fourth byte of a
    // long entry is ignored.
    for (uint32_t i = 0; i < m_palette_size; i++) {
        const uint8_t *e = table + i * entry;
        m_palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    return true;
}

// Here y counts rows in file order, and the result is where that row lies in the bitmap. In a
// bottom-up image of height 3, file row 0 goes to bitmap row 2.
uint32_t *QKBMPImageLoaderBase::rowPointer(QKImageBitmap *bitmap, uint32_t y) const {
    uint32_t row = m_top_down ? y : bitmap->height - 1 - y;
    return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) + size_t(bitmap->stride) * row);
}

bool QKBMPImageLoaderBase::readPlainRows(QKImageBitmap *bitmap) {
    uint32_t width = bitmap->width, bits = m_bit_count;
    // Rounds the row's bits up to whole 32-bit units: 33 pixels of 1 bit give (33 + 31) >> 3 = 8
    // bytes, and 3 pixels of 24 bits give 103 >> 3 = 12.
    size_t row_bytes = size_t(((uint64_t(bits) * width + 31) >> 3) & ~uint64_t(3));
    uint8_t *row = nullptr;
    if (!QKMemoryAllocate(row_bytes, row))
        return false;
    // Uncompressed 16-bit rows use the masks set in readInfoHeader. Uncompressed 32-bit rows are
    // not masked and take the last branch below.
    bool masked = m_compression == kCompressionBitFields || bits == 16;
    QKBMPChannel channels[4];
    for (uint32_t i = 0; i < 4; i++)
        channels[i] = ChannelForMask(m_masks[i]);
    bool ok = true;
    for (uint32_t y = 0; y < bitmap->height && ok; y++) {
        if (!ReadExactly(m_stream, row, uint32_t(row_bytes))) {
            ok = false;
            break;
        }
        uint32_t *out = rowPointer(bitmap, y);
        if (bits <= 8) {
            uint32_t per_byte = 8 / bits, mask = (1u << bits) - 1;
            for (uint32_t x = 0; x < width; x++) {
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                uint32_t shift = 8 - bits * (x % per_byte + 1);
                uint32_t index = (row[x / per_byte] >> shift) & mask;
                // Indexes past the palette stay transparent black.
                if (index < m_palette_size)
                    out[x] = m_palette[index];
            }
        } else if (masked) {
            uint32_t size = bits / 8;
            for (uint32_t x = 0; x < width; x++) {
                const uint8_t *p = row + size_t(x) * size;
                uint32_t pixel = size == 2 ? Little16(p) : Little32(p);
                // m_masks is in the order red, green, blue, alpha, so alpha comes from index 3.
                out[x] = ChannelValue(channels[3], pixel) << 24 | ChannelValue(channels[0], pixel) << 16 |
                         ChannelValue(channels[1], pixel) << 8 | ChannelValue(channels[2], pixel);
            }
        } else {
            uint32_t size = bits / 8;
            for (uint32_t x = 0; x < width; x++) {
                const uint8_t *p = row + size_t(x) * size;
                // The size is 3 or 4 bytes here; the fourth byte of a 32-bit pixel is not taken as
                // alpha.
                out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
    }
    QKMemoryDeallocate(row);
    return ok;
}

bool QKBMPImageLoaderBase::readRunLengthRows(QKImageBitmap *bitmap) {
    // The source holds a 4 KiB block; it lives on the heap so that the countdown sees it.
    QKBMPByteSource *source = nullptr;
    if (!QKMemoryNew(sizeof(QKBMPByteSource), source))
        return false;
    // The placement new runs the member initialisers, so that position and end start equal and the
    // first next() fills the buffer.
    new (source) QKBMPByteSource();
    source->stream = m_stream;
    bool rle8 = m_compression == kCompressionRLE8;
    // The position is kept in 64 bits, so moves far beyond the bitmap cannot wrap round into it.
    uint64_t x = 0, y = 0;
    uint64_t width = bitmap->width, height = bitmap->height;
    // Writes one pixel and steps right. A pixel outside the bitmap or an index past the palette is
    // dropped, but x still advances so that the following pixels keep their places.
    auto put = [&](uint32_t index) {
        if (x < width && y < height && index < m_palette_size)
            rowPointer(bitmap, uint32_t(y))[x] = m_palette[index];
        x++;
    };
    bool ok = true;
    // Rows past the last end the data as its end-of-bitmap escape would.
    while (y < height) {
        uint8_t count, value;
        if (!source->next(count) || !source->next(value)) {
            ok = false;
            break;
        }
        // A count other than 0 repeats the value. With 4 bits its two halves alternate, high one
        // first: count 5 and value 0x12 give 1, 2, 1, 2, 1.
        if (count != 0) {
            for (uint32_t i = 0; i < count; i++)
                put(rle8 ? value : (i & 1) != 0 ? value & 0x0F : value >> 4);
            continue;
        }
        // After a count of 0 the value is an escape: 0 ends the row, 1 ends the bitmap, 2 moves
        // the position, and 3 or more is the length of a literal run.
        if (value == 0) {
            x = 0;
            y++;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            uint8_t dx, dy;
            if (!source->next(dx) || !source->next(dy)) {
                ok = false;
                break;
            }
            // The move goes right and forward in file order; the pixels passed over keep what
            // QKImageBitmapClear gave them.
            x += dx;
            y += dy;
        } else {
            // Literal runs are padded to a 16-bit boundary.
            uint32_t bytes = rle8 ? (value + 1u) & ~1u : ((value + 1u) / 2 + 1) & ~1u;
            // The longest run, 255 pixels of 8 bits, pads to exactly 256 bytes. With 4 bits, 5
            // pixels take 3 bytes and are padded to 4.
            uint8_t literal[256];
            for (uint32_t i = 0; i < bytes && ok; i++)
                ok = source->next(literal[i]);
            // This and the other failures leave by break, so that the source is released below.
            if (!ok)
                break;
            for (uint32_t i = 0; i < value; i++)
                put(rle8 ? literal[i] : (i & 1) != 0 ? literal[i / 2] & 0x0F : literal[i / 2] >> 4);
        }
    }
    QKMemoryDelete(source);
    return ok;
}

// Needs loadHeader to have succeeded on the same stream first. The order is fixed: palette, gap up
// to the data offset, then pixels. The bitmap is made only after the checks that can refuse the
// data early.
bool QKBMPImageLoaderBase::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    if (!readPalette())
        return false;
    if (m_file_header) {
        uint64_t here = m_stream->tell() - m_start;
        uint64_t left = QKStreamGetBytesLeft(m_stream);
        // An offset that points back into the headers or palette, or past the end of a stream of
        // known length, is ignored and the pixels are taken from here. With a 40-byte header and
        // 16 palette entries this is 14 + 40 + 64 = 118, so an offset of 128 skips 10 bytes.
        if (m_data_offset > here && (left == UINT64_MAX || m_data_offset - here <= left) &&
            !SkipBytes(m_stream, m_data_offset - here))
            return false;
    }
    uint32_t width = uint32_t(m_info_width), height = uint32_t(m_info_height);
    if (m_compression == kCompressionNone || m_compression == kCompressionBitFields) {
        // The rows must all be there before their bitmap is made.
        uint64_t row_bytes = ((uint64_t(m_bit_count) * width + 31) >> 3) & ~uint64_t(3);
        uint64_t left = QKStreamGetBytesLeft(m_stream);
        // The product cannot overflow: its largest value, 4 * (2^31 - 1)^2, is just under 2^64.
        // Run-length data has no size known in advance and is not checked here.
        if (left != UINT64_MAX && row_bytes * height > left)
            return false;
    }
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(width, height, bitmap))
        return false;
    // The readers do not write every pixel: indexes past the palette and parts skipped by
    // run-length moves show what is set here.
    QKImageBitmapClear(bitmap);
    bool ok = m_compression == kCompressionRLE8 || m_compression == kCompressionRLE4 ? readRunLengthRows(bitmap)
                                                                                     : readPlainRows(bitmap);
    if (!ok) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    QKImageBitmapCheckTransparency(bitmap);
    return QKImageFramesFromBitmap(bitmap, r_frames, r_count);
}

bool QKBMPImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    return QKImageLoaderMake<QKBMPImageLoader>(stream, r_loader);
}

bool QKDIBImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    return QKImageLoaderMake<QKDIBImageLoader>(stream, r_loader);
}

// ---------------------------------------------------------------------------------------
// Writing: a palette of the exact colours when there are at most 256 (1, 4 or 8 bits), else
// 24-bit rows; a 40-byte info header, no compression, rows bottom-up.

bool QKImageExportBMP(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t &r_written) {
    // Takes any error left from before, so that the pending check below speaks only of the
    // conversion.
    QKErrorFetch();
    QKImageIndexedBitmap *indexed = nullptr;
    if (!QKImageBitmapToIndexedExact(bitmap, indexed)) {
        // Too many colours or partial alpha: 24 bits. A failed allocation fails the export.
        if (QKErrorIsPending())
            return false;
        indexed = nullptr;
    }
    uint32_t entries = indexed != nullptr ? indexed->colors_used : 0;
    // The smallest size that holds the entries: 2 need 1 bit, 3 to 16 need 4, more need 8. Two-bit
    // rows can be read but are not written.
    uint32_t bits = indexed == nullptr ? 24 : entries <= 2 ? 1 : entries <= 16 ? 4 : 8;
    uint32_t width = bitmap->width, height = bitmap->height;
    uint64_t row_bytes = ((uint64_t(width) * bits + 31) >> 3) & ~uint64_t(3);
    // With two colours the pixels start at 8 + 14 + 40 = 62.
    uint64_t offset = uint64_t(entries) * 4 + kFileHeaderSize + kInfoHeaderSize;
    uint64_t file_size = offset + row_bytes * height;
    uint8_t *row = nullptr;
    // The header holds the file size in 32 bits, so a larger file is refused before anything is
    // written. A row of 0 bytes still allocates 1.
    if (file_size > UINT32_MAX || !QKMemoryAllocate(size_t(row_bytes != 0 ? row_bytes : 1), row)) {
        QKImageIndexedBitmapDestroy(indexed);
        return file_size > UINT32_MAX ? QKErrorThrow(kQKErrorOutOfMemory) : false;
    }

    // Fields not set below stay 0, among them the compression, which means none, and the
    // resolutions.
    uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutLittle32(header + 2, uint32_t(file_size));
    PutLittle32(header + 10, uint32_t(offset));
    uint8_t *info = header + kFileHeaderSize;
    PutLittle32(info, kInfoHeaderSize);
    PutLittle32(info + 4, width);
    // A positive height marks the rows as bottom-up, which the row loop below must match.
    PutLittle32(info + 8, height);
    PutLittle16(info + 12, 1);
    PutLittle16(info + 14, bits);
    PutLittle32(info + 20, uint32_t(row_bytes * height));
    PutLittle32(info + 32, entries);
    bool ok = QKStreamWriteBytes(header, 1, sizeof(header), stream) == kQKStreamOk;

    // The transparent entry is written with the colour the table holds for it (white).
    uint8_t palette[256 * 4] = {};
    for (uint32_t i = 0; i < entries; i++) {
        const QKColor &c = indexed->colors[i];
        // The colour channels have 16 bits and the file takes the high byte; the fourth byte of
        // each entry stays 0.
        palette[4 * i] = uint8_t(c.blue >> 8);
        palette[4 * i + 1] = uint8_t(c.green >> 8);
        palette[4 * i + 2] = uint8_t(c.red >> 8);
    }
    if (ok && entries != 0)
        ok = QKStreamWriteBytes(palette, 1, entries * 4, stream) == kQKStreamOk;

    for (uint32_t k = 0; k < height && ok; k++) {
        // The last row goes out first.
        uint32_t y = height - 1 - k;
        // Packed pixels are combined with OR, so bits of the previous row must be gone; this also
        // zeroes the padding.
        memset(row, 0, size_t(row_bytes));
        if (indexed != nullptr) {
            const uint8_t *in = indexed->pixels + size_t(indexed->stride) * y;
            // Only 1, 4 or 8 bits reach this branch, so the division is exact and never gives 0.
            uint32_t per_byte = 8 / bits;
            for (uint32_t x = 0; x < width; x++)
                row[x / per_byte] |= uint8_t(in[x] << (8 - bits * (x % per_byte + 1)));
        } else {
            const uint32_t *in =
                reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) +
                                                   size_t(bitmap->stride) * y);
            // Alpha is dropped and the bytes go out as blue, green, red.
            for (uint32_t x = 0; x < width; x++) {
                row[3 * x] = uint8_t(in[x]);
                row[3 * x + 1] = uint8_t(in[x] >> 8);
                row[3 * x + 2] = uint8_t(in[x] >> 16);
            }
        }
        ok = QKStreamWriteBytes(row, 1, uint32_t(row_bytes), stream) == kQKStreamOk;
    }
    QKMemoryDeallocate(row);
    QKImageIndexedBitmapDestroy(indexed);
    if (!ok)
        return false;
    // Set only on success; a failed export leaves r_written alone, though part of the file may
    // already be in the stream.
    r_written = uint32_t(file_size);
    return true;
}
