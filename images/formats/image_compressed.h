// The stored form of an image: the bytes of a GIF, JPEG, PNG or picture file, or the
// engine's run-length form of the pixels (32-bit pixels, index bytes, or one 1-bit plane
// per colour for up to 8 colours) with an optional run-length 1-bit opacity mask.
//
// Which run-length data a record holds depends only on its colour count:
//   0      data: 32-bit pixels, each coded as alpha, red, green, blue (big-endian ARGB)
//   1-8    planes[i]: the 1-bit rows of the pixels of colour i (set: that colour)
//   9-16   data: index rows of (width + 1) / 2 bytes, first pixel of a pair in the low nibble
//   17-    data: index rows of width bytes
// 1-bit rows (planes and mask) are QKImageRowBytes1(width) bytes, most significant bit
// leftmost; a set mask bit is opaque. Index rows are not padded.
//
// The count-byte coding: packets, each a count byte then values (4 bytes or 1 byte).
//   count bit 7 set:   a run, the one value that follows repeated count & 0x7f times
//   count bit 7 clear: a literal, count values follow
// A count of 0 gives nothing. A run packet of 32-bit values is therefore 5 bytes.
#pragma once

#include "images/image_bitmap.h"
#include "images/image_frame.h"
#include "util/color.h"

#include <cstdint>

// Allocated zeroed; every block is the record's own.
struct QKImageCompressed {
    uint32_t kind; // 0 run-length, else a data type of images/formats/image_loader.h
    uint8_t *data;
    uint32_t data_size;
    uint32_t width;
    uint32_t height;
    uint32_t depth; // 8 for the palette forms, 32 for pixels
    QKColor *colors;
    uint32_t color_count; // 0: 32-bit pixel data
    uint8_t *mask;
    uint32_t mask_size;
    uint8_t **planes;     // color_count entries, for 1-8 colours
    uint32_t *plane_sizes;
};

// Bytes of a 1-bit row: whole bytes, rounded up to a multiple of 4.
inline uint32_t QKImageRowBytes1(uint32_t width) {
    return ((width + 7) / 8 + 3) & ~3u;
}

// A new zeroed record; false when memory runs out.
bool QKImageCompressedCreate(uint32_t kind, QKImageCompressed *&r_record);
// A deep copy: every block the record's own; false with nothing made when memory runs out.
bool QKImageCompressedCopy(const QKImageCompressed *record, QKImageCompressed *&r_copy);
// Frees the data, each plane, the plane arrays, the colour table, the mask and the record;
// null is allowed.
void QKImageCompressedDestroy(QKImageCompressed *record);

// The coders hand out a new block (freed with QKMemoryDeallocate; null for empty input)
// holding the coded bytes; false only when memory runs out or the input is too large for
// a 32-bit size. The 32-bit coder takes a byte length (a multiple of 4 is used).
bool QKImageRLEEncode32(const uint32_t *pixels, uint32_t length, uint8_t *&r_data, uint32_t &r_size);
bool QKImageRLEEncode8(const uint8_t *bytes, uint32_t length, uint8_t *&r_data, uint32_t &r_size);
// Decode into the caller's buffer of capacity bytes; false when a packet would write past
// the capacity or its values run past the data.
bool QKImageRLEDecode32(const uint8_t *data, uint32_t size, uint32_t *r_pixels, uint32_t capacity);
bool QKImageRLEDecode8(const uint8_t *data, uint32_t size, uint8_t *r_bytes, uint32_t capacity);
// Rows of row_length bytes (contiguous) are each padded with zeros to a multiple of 4 bytes
// and coded as one byte stream; decoding keeps row_length bytes of each padded row.
bool QKImageRLEEncodeRows8(const uint8_t *rows, uint32_t row_length, uint32_t row_count, uint8_t *&r_data,
                           uint32_t &r_size);
bool QKImageRLEDecodeRows8(const uint8_t *data, uint32_t size, uint32_t row_length, uint32_t row_count,
                           uint8_t *r_rows, uint32_t capacity);

// One 1-bit plane per index in [first, first + count): a bit is set where the pixel is that
// index. The planes follow one another in one new block, each height x row bytes.
bool QKImageIndexedToPlanes(const QKImageIndexedBitmap *indexed, uint32_t first, uint32_t count,
                            uint8_t *&r_planes, uint32_t &r_row_bytes);
// Every pixel whose bit is set (most significant bit leftmost) becomes the value.
void QKImageBitmapApplyMaskValue(QKImageBitmap *bitmap, const uint8_t *rows, uint32_t row_bytes, uint32_t value);

// The run-length record of a palette bitmap: planes for up to 8 opaque colours, index data
// above, a mask when it has a transparent index.
bool QKImageCompressIndexed(const QKImageIndexedBitmap *indexed, QKImageCompressed *&r_record);
// The palette form when the bitmap converts exactly, else 32-bit pixels with a mask of the
// pixels whose alpha is above 0 when it has transparency (partial alpha is not kept).
bool QKImageCompress(const QKImageBitmap *bitmap, QKImageCompressed *&r_record);
// One bitmap frame (scales 1.0) decoded from a run-length record; false when it cannot be
// (a malformed stream, a record whose tables it lacks, or memory running out).
bool QKImageDecompress(const QKImageCompressed *record, QKImageFrame &r_frame);
