// The run-length record: see image_compressed.h for the layout and the coding.
#include "images/formats/image_compressed.h"

#include "foundation/foundation.h"
#include "graphics/compositing/alpha_planes.h"

#include <cstring>

namespace {

// The low seven bits of a count byte hold the count, so one packet carries at most 127 values; a
// run of 300 equal values is coded as packets of 127, 127 and 46.
constexpr uint32_t kMaxCount = 127;
// Set, the count byte is followed by one value to repeat; clear, it is followed by that many
// literal values.
constexpr uint8_t kRunBit = 0x80;

// Output for a coder sized for the worst case (every value its own literal: one count byte
// per value), shrunk to what was used at the end.
bool AllocateWorstCase(uint64_t worst, uint8_t *&r_block) {
    // Stream sizes are 32-bit throughout. Refusing a larger worst case here also means the
    // encoders' 32-bit output counter cannot wrap.
    if (worst > UINT32_MAX)
        return false;
    return QKMemoryAllocate(size_t(worst), r_block);
}

// Takes over block: it is either resized into r_data or freed, so an encoder returns this result
// directly and cleans up nothing. No output at all counts as success, with null data and size 0,
// and such a stream decodes to no values.
bool Shrink(uint8_t *block, uint32_t used, uint8_t *&r_data, uint32_t &r_size) {
    if (used == 0) {
        QKMemoryDeallocate(block);
        r_data = nullptr;
        r_size = 0;
        return true;
    }
    uint8_t *shrunk = nullptr;
    if (!QKMemoryReallocateTyped(block, used, shrunk)) {
        // After a failed reallocation the old block is still held, and the encoders keep no other
        // way to free it.
        QKMemoryDeallocate(block);
        return false;
    }
    r_data = shrunk;
    r_size = used;
    return true;
}

// Stored top byte first by shifting, so 0xff102030 becomes ff 10 20 30 whatever the machine's byte
// order. GetPixel must stay the exact reverse.
void PutPixel(uint8_t *out, uint32_t pixel) {
    out[0] = uint8_t(pixel >> 24);
    out[1] = uint8_t(pixel >> 16);
    out[2] = uint8_t(pixel >> 8);
    out[3] = uint8_t(pixel);
}

uint32_t GetPixel(const uint8_t *in) {
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]);
}

// Both decoders: value_size bytes a value, written through put.
template <typename Put>
bool DecodePackets(const uint8_t *data, uint32_t size, uint32_t value_size, uint32_t capacity, Put put) {
    // Both count bytes, not values, in 64 bits so that the sums in the bounds test cannot wrap.
    uint64_t at = 0, written = 0;
    while (at < size) {
        // With one-byte values, 83 41 02 42 43 reads as a run of three 41s and then the two
        // literals 42 43, five values in all. A zero count writes nothing, though with the run bit
        // set its value is still skipped.
        uint8_t count_byte = data[at++];
        uint32_t n = count_byte & 0x7f;
        bool run = (count_byte & kRunBit) != 0;
        uint64_t payload = run ? value_size : uint64_t(n) * value_size;
        // at has passed the count byte but is at most size, so the subtraction cannot wrap. Both
        // the input and the output are tested before the packet is written; packets before a bad
        // one have already reached the output. A stream that ends short of capacity is accepted,
        // and the rest of the output keeps what it held.
        if (payload > size - at || written + uint64_t(n) * value_size > capacity)
            return false;
        for (uint32_t i = 0; i < n; i++)
            put(written / value_size + i, data + at + (run ? 0 : uint64_t(i) * value_size));
        written += uint64_t(n) * value_size;
        at += payload;
    }
    return true;
}

// Used for a record without a mask: the alpha byte is forced to ff whatever the decoder left
// there, and the flags are set to agree with the pixels.
void SetOpaque(QKImageBitmap *bitmap) {
    for (uint32_t y = 0; y < bitmap->height; y++) {
        // The stride is in bytes while pixels points to 32-bit words, hence the division by 4.
        uint32_t *row = bitmap->pixels + size_t(bitmap->stride / 4) * y;
        for (uint32_t x = 0; x < bitmap->width; x++)
            row[x] |= 0xff000000u;
    }
    bitmap->has_transparency = bitmap->has_alpha = false;
}

uint32_t PixelOfColor(const QKColor &color) {
    // Each channel loses its low byte: a red of 0x1234 gives 0x12 in bits 16-23. The result is
    // opaque, so transparency has to come from the mask afterwards.
    return 0xff000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
}

// A 1-bit stream of the rows form decoded into a new block of height x row bytes.
bool DecodeBitRows(const uint8_t *data, uint32_t size, uint32_t width, uint32_t height, uint8_t *&r_rows) {
    uint64_t bytes = uint64_t(QKImageRowBytes1(width)) * height;
    uint8_t *rows = nullptr;
    // An empty bitmap still gets a one-byte block, so success gives the caller a block to release
    // with QKMemoryDelete.
    if (bytes > UINT32_MAX || !QKMemoryNew(size_t(bytes == 0 ? 1 : bytes), rows))
        return false;
    if (!QKImageRLEDecodeRows8(data, size, QKImageRowBytes1(width), height, rows, uint32_t(bytes))) {
        QKMemoryDelete(rows);
        return false;
    }
    r_rows = rows;
    return true;
}

bool DecodePixels(const QKImageCompressed *record, QKImageBitmap *bitmap) {
    // QKImageCompress codes whole rows including any stride padding, so the stream fills the pixel
    // block in one pass with no step between rows. The capacity is in bytes.
    return QKImageRLEDecode32(record->data, record->data_size, bitmap->pixels,
                              bitmap->stride * bitmap->height);
}

bool DecodeIndexes(const QKImageCompressed *record, QKImageBitmap *bitmap) {
    uint32_t width = bitmap->width, height = bitmap->height;
    uint64_t total = uint64_t(width) * height;
    uint8_t *indexes = nullptr;
    if (record->colors == nullptr || !QKMemoryNew(size_t(total == 0 ? 1 : total), indexes))
        return false;
    // The same limit of 16 as in CompressIndexBytes, applied to the stored count. If the two
    // differed, nibbles would be read as bytes or the reverse.
    bool packed = record->color_count <= 16;
    // An odd width leaves the last high nibble of a row unused: a row of 3 pixels takes 2 bytes.
    // Packed rows are never longer than unpacked ones, so the block sized for one byte a pixel
    // holds either form.
    uint64_t row_bytes = packed ? (uint64_t(width) + 1) / 2 : width;
    if (!QKImageRLEDecode8(record->data, record->data_size, indexes, uint32_t(row_bytes * height))) {
        QKMemoryDelete(indexes);
        return false;
    }
    // Unpacked in place from the end: a pixel's nibble never lies after its own byte, so
    // nothing is overwritten before it is read.
    if (packed)
        for (uint32_t y = height; y-- > 0;)
            for (uint32_t x = width; x-- > 0;) {
                // The even pixel is in the low nibble: byte 0x21 gives index 1 at x = 0 and index
                // 2 at x = 1.
                uint8_t byte = indexes[y * row_bytes + x / 2];
                indexes[size_t(y) * width + x] = (x & 1) ? byte >> 4 : byte & 0x0f;
            }
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *row = bitmap->pixels + size_t(bitmap->stride / 4) * y;
        const uint8_t *in = indexes + size_t(y) * width;
        // An index at or beyond the stored count gives a clear pixel instead of reading past the
        // colours the record counts.
        for (uint32_t x = 0; x < width; x++)
            row[x] = in[x] < record->color_count ? PixelOfColor(record->colors[in[x]]) : 0;
    }
    QKMemoryDelete(indexes);
    return true;
}

bool DecodePlanes(const QKImageCompressed *record, QKImageBitmap *bitmap) {
    if (record->colors == nullptr || record->planes == nullptr || record->plane_sizes == nullptr)
        return false;
    // Each plane paints its colour where its bits are set and leaves other pixels alone, so the
    // bitmap must be cleared beforehand; where planes overlap, the later one wins. A failure part
    // way leaves a partly painted bitmap, which QKImageDecompress destroys.
    for (uint32_t i = 0; i < record->color_count; i++) {
        uint8_t *rows = nullptr;
        if (!DecodeBitRows(record->planes[i], record->plane_sizes[i], bitmap->width, bitmap->height, rows))
            return false;
        QKImageBitmapApplyMaskValue(bitmap, rows, QKImageRowBytes1(bitmap->width), PixelOfColor(record->colors[i]));
        QKMemoryDelete(rows);
    }
    return true;
}

// Sets bits from..to-1 of a 1-bit row, the first pixel in a byte's top bit.
void SetBitRun(uint8_t *row, uint32_t from, uint32_t to) {
    // Needs from < to: with an empty range, to - 1 would name a bit before the run, or wrap when
    // to is 0.
    uint32_t first = from / 8, last = (to - 1) / 8;
    // For bits 3..9 (from 3, to 10) head is 0x1F and tail is 0xC0, in bytes 0 and 1. Within one
    // byte the two are intersected: from 2, to 5 gives 0x3F & 0xF8 = 0x38.
    uint8_t head = uint8_t(0xFF >> (from & 7)), tail = uint8_t(0xFF << (7 - ((to - 1) & 7)));
    if (first == last) {
        row[first] |= uint8_t(head & tail);
        return;
    }
    row[first] |= head;
    // Whole bytes between the two ends; the length is 0 when they are neighbours.
    std::memset(row + first + 1, 0xFF, last - first - 1);
    row[last] |= tail;
}

// Record assembly for the palette cases; every block goes into the record at once so that
// destroying the record frees whatever was made.
bool CodeBitRows(const uint8_t *rows, uint32_t row_bytes, uint32_t height, uint8_t *&r_data, uint32_t &r_size) {
    return QKImageRLEEncodeRows8(rows, row_bytes, height, r_data, r_size);
}

// Turns "pixels of the transparent index" into "pixels to keep", the sense of a mask. Unused bits
// at the end of a row flip too, so with a width of 3 a byte 0xE0 becomes 0x1F; readers must stop
// at the width.
void InvertPlane(uint8_t *plane, size_t bytes) {
    for (size_t i = 0; i < bytes; i++)
        plane[i] = uint8_t(~plane[i]);
}

bool AllocatePlaneArrays(QKImageCompressed *record, uint32_t count) {
    // If the second array fails, the first stays in the record for its destruction to free. The
    // callers have not set color_count by then, so no plane entries are walked.
    return QKMemoryNewArray(count, sizeof(uint8_t *), record->planes) &&
           QKMemoryNewArray(count, sizeof(uint32_t), record->plane_sizes);
}

// Only transparent pixels: an all-clear mask and one plane, its copy.
bool CompressAllTransparent(const QKImageIndexedBitmap *indexed, QKImageCompressed *record) {
    uint32_t row_bytes = QKImageRowBytes1(indexed->width);
    uint64_t bytes = uint64_t(row_bytes) * indexed->height;
    uint8_t *zeros = nullptr;
    if (bytes > UINT32_MAX || !QKMemoryNew(size_t(bytes == 0 ? 1 : bytes), zeros))
        return false;
    // The block is used as allocated: this relies on QKMemoryNew returning zeroed memory.
    bool coded = CodeBitRows(zeros, row_bytes, indexed->height, record->mask, record->mask_size);
    QKMemoryDelete(zeros);
    if (!coded || !AllocatePlaneArrays(record, 1))
        return false;
    // One colour sends QKImageDecompress to the plane decoder. The count is set once the array
    // exists and before its plane is made, so the record can be destroyed at either point.
    record->color_count = 1;
    if (record->mask_size != 0 &&
        !QKMemoryAllocateCopy(record->mask, record->mask_size, record->planes[0]))
        return false;
    // The plane is a byte copy of the coded mask, so the size is the same. It is a separate block
    // because the record frees the mask and the planes individually.
    record->plane_sizes[0] = record->mask_size;
    return true;
}

// More than 8 opaque colours: index bytes (nibbles up to 16), the pixels of the last entry
// moved to the transparent index when there is one.
bool CompressIndexBytes(const QKImageIndexedBitmap *indexed, bool transparent, uint32_t opaque,
                        QKImageCompressed *record) {
    uint32_t width = indexed->width, height = indexed->height, t = indexed->transparent_index;
    // opaque leaves out the transparent entry, so 17 colours with one transparent still fit in
    // nibbles.
    bool packed = opaque <= 16;
    uint64_t row_bytes = packed ? (uint64_t(width) + 1) / 2 : width;
    uint64_t bytes = row_bytes * height;
    uint8_t *indexes = nullptr;
    // The nibbles below are merged with |=, which needs a block that starts zeroed.
    if (bytes > UINT32_MAX || !QKMemoryNew(size_t(bytes == 0 ? 1 : bytes), indexes))
        return false;
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t *in = indexed->pixels + size_t(indexed->stride) * y;
        uint8_t *out = indexes + row_bytes * y;
        for (uint32_t x = 0; x < width; x++) {
            // With 20 colours and transparent index 3, opaque is 19 and pixels of index 19 are
            // stored as 3; the palette swap in QKImageCompressIndexed then puts their colour at 3.
            // Transparent pixels may share that index because the mask hides them. When the
            // transparent entry is itself the last, its pixels are out of range and become 0.
            uint32_t index = in[x];
            if (transparent && index == opaque)
                index = t == opaque ? 0 : t;
            if (!packed)
                out[x] = uint8_t(index);
            else
                out[x / 2] |= uint8_t((x & 1) ? index << 4 : index);
        }
    }
    bool coded = QKImageRLEEncode8(indexes, uint32_t(bytes), record->data, record->data_size);
    QKMemoryDelete(indexes);
    if (!coded)
        return false;
    record->color_count = opaque;
    if (!transparent)
        return true;
    uint8_t *plane = nullptr;
    uint32_t plane_row_bytes = 0;
    // The mask is taken from the source pixels, not from the rewritten indexes, where moved opaque
    // pixels share the transparent index and would be masked out as well.
    if (!QKImageIndexedToPlanes(indexed, t, 1, plane, plane_row_bytes))
        return false;
    InvertPlane(plane, size_t(plane_row_bytes) * height);
    coded = CodeBitRows(plane, plane_row_bytes, height, record->mask, record->mask_size);
    QKMemoryDelete(plane);
    return coded;
}

// 1-8 opaque colours: a plane each; with a transparent index its inverted plane is the mask
// and the last entry's plane takes its place.
bool CompressPlanes(const QKImageIndexedBitmap *indexed, bool transparent, uint32_t opaque,
                    QKImageCompressed *record) {
    uint32_t colors = indexed->colors_used, t = indexed->transparent_index, height = indexed->height;
    uint8_t *planes = nullptr;
    uint32_t row_bytes = 0;
    // One plane for each colour, the transparent one included, lie one after another in a single
    // block.
    if (!QKImageIndexedToPlanes(indexed, 0, colors, planes, row_bytes))
        return false;
    size_t plane_bytes = size_t(row_bytes) * height;
    uint8_t *coded[kQKImageIndexedColorCount] = {};
    uint32_t sizes[kQKImageIndexedColorCount] = {};
    bool ok = AllocatePlaneArrays(record, opaque);
    // This has to precede the coding loop, as the coded form of this plane becomes the mask.
    if (ok && transparent)
        InvertPlane(planes + plane_bytes * t, plane_bytes);
    for (uint32_t i = 0; ok && i < colors; i++)
        ok = CodeBitRows(planes + plane_bytes * i, row_bytes, height, coded[i], sizes[i]);
    QKMemoryDelete(planes);
    // The coded blocks are not in the record yet, so they are freed here; the record itself is
    // left to the caller.
    if (!ok) {
        for (uint32_t i = 0; i < colors; i++)
            QKMemoryDeallocate(coded[i]);
        return false;
    }
    // With 4 colours and transparent index 1, plane 1 becomes the mask and plane 3 moves to slot
    // 1, leaving planes 0-2. If the transparent index is the last, the move changes nothing and
    // the loop below stops before that slot, so the mask block still has a single owner.
    if (transparent) {
        record->mask = coded[t];
        record->mask_size = sizes[t];
        coded[t] = coded[opaque];
        sizes[t] = sizes[opaque];
    }
    for (uint32_t i = 0; i < opaque; i++) {
        record->planes[i] = coded[i];
        record->plane_sizes[i] = sizes[i];
    }
    // Set after the planes are in place, because destruction walks the array by this count.
    record->color_count = opaque;
    return true;
}

} // namespace

bool QKImageCompressedCreate(uint32_t kind, QKImageCompressed *&r_record) {
    QKImageCompressed *record = nullptr;
    if (!QKMemoryNew(sizeof(QKImageCompressed), record))
        return false;
    *record = {};
    record->kind = kind;
    r_record = record;
    return true;
}

template <typename T> static bool CopyBlock(const T *block, uint32_t size, T *&r_copy) {
    r_copy = nullptr;
    // Nothing to copy is a success with a null result, so optional blocks need no test by the
    // caller.
    if (block == nullptr || size == 0)
        return true;
    if (!QKMemoryAllocate(size, r_copy))
        return false;
    std::memcpy(r_copy, block, size);
    return true;
}

bool QKImageCompressedCopy(const QKImageCompressed *record, QKImageCompressed *&r_copy) {
    QKImageCompressed *copy = nullptr;
    if (record == nullptr || !QKImageCompressedCreate(record->kind, copy))
        return false;
    *copy = *record;
    // The assignment above made the copy share the source's blocks. They must be dropped before
    // anything can fail, or destroying the copy would free memory the source still owns.
    copy->data = nullptr, copy->colors = nullptr, copy->mask = nullptr;
    copy->planes = nullptr, copy->plane_sizes = nullptr;
    // The planes array is walked by the colour count when freed: it is made whole (zeroed)
    // before any plane is copied, so that a failure part way frees what was made.
    bool ok = CopyBlock(record->data, record->data_size, copy->data) &&
              CopyBlock(record->mask, record->mask_size, copy->mask);
    // Copies color_count entries; a transparent entry kept beyond that count is not carried over.
    if (ok && record->colors != nullptr && record->color_count != 0)
        ok = CopyBlock(record->colors, uint32_t(sizeof(QKColor) * record->color_count), copy->colors);
    if (ok && record->planes != nullptr) {
        ok = QKMemoryNewArray(record->color_count, sizeof(uint8_t *), copy->planes) &&
             QKMemoryNewArray(record->color_count, sizeof(uint32_t), copy->plane_sizes);
        for (uint32_t i = 0; ok && i < record->color_count; i++) {
            // Without a size array the length of a plane is unknown, so the copy gets an empty
            // plane.
            uint32_t size = record->plane_sizes != nullptr ? record->plane_sizes[i] : 0;
            ok = CopyBlock(record->planes[i], size, copy->planes[i]);
            if (ok)
                copy->plane_sizes[i] = size;
        }
    }
    if (!ok) {
        if (copy->planes == nullptr)
            copy->color_count = 0;
        QKImageCompressedDestroy(copy);
        return false;
    }
    r_copy = copy;
    return true;
}

void QKImageCompressedDestroy(QKImageCompressed *record) {
    if (record == nullptr)
        return;
    QKMemoryDeallocate(record->data);
    // The planes go before the array that points to them. color_count must match the array's
    // length at this point.
    if (record->planes != nullptr)
        for (uint32_t i = 0; i < record->color_count; i++)
            QKMemoryDeallocate(record->planes[i]);
    QKMemoryDeallocate(record->planes);
    QKMemoryDeallocate(record->plane_sizes);
    QKMemoryDeallocate(record->colors);
    QKMemoryDeallocate(record->mask);
    QKMemoryDeallocate(record);
}

bool QKImageRLEEncode32(const uint32_t *pixels, uint32_t length, uint8_t *&r_data, uint32_t &r_size) {
    // length is in bytes, and a remainder under 4 bytes is ignored.
    uint32_t n = length / 4;
    uint8_t *out = nullptr;
    if (n == 0)
        return Shrink(nullptr, 0, r_data, r_size);
    if (!AllocateWorstCase(uint64_t(n) * 5, out))
        return false;
    uint32_t used = 0, p = 0;
    while (p < n) {
        uint32_t count = 1;
        // Pixels A A A B C C give 83 A, 01 B, 82 C: 15 bytes for 24. A pair is already worth a
        // run, 5 bytes against 8. A packet of count pixels costs at most 5 bytes a pixel, which is
        // the bound allocated above.
        if (p + 1 < n && pixels[p + 1] == pixels[p]) {
            while (count < kMaxCount && p + count < n && pixels[p + count] == pixels[p])
                count++;
            out[used++] = uint8_t(kRunBit | count);
            PutPixel(out + used, pixels[p]);
            used += 4;
        } else {
            // The last pixel goes alone unless it ends a run: a literal stops before a
            // pixel that is last or equals its successor.
            while (count < kMaxCount && p + count + 1 < n && pixels[p + count] != pixels[p + count + 1])
                count++;
            out[used++] = uint8_t(count);
            for (uint32_t i = 0; i < count; i++, used += 4)
                PutPixel(out + used, pixels[p + i]);
        }
        p += count;
    }
    return Shrink(out, used, r_data, r_size);
}

bool QKImageRLEEncode8(const uint8_t *bytes, uint32_t length, uint8_t *&r_data, uint32_t &r_size) {
    uint8_t *out = nullptr;
    if (length == 0)
        return Shrink(nullptr, 0, r_data, r_size);
    if (!AllocateWorstCase(uint64_t(length) * 2, out))
        return false;
    uint32_t used = 0, p = 0;
    while (p < length) {
        uint32_t count = 1;
        // Bytes 1 2 3 3 give 02 01 02, 82 03. The literal looks one byte ahead and stops before
        // the pair, so that the pair starts a run of its own. A run takes 2 bytes for two or more
        // values and a literal at most 2 a value, within the block.
        if (p + 1 < length && bytes[p + 1] == bytes[p]) {
            while (count < kMaxCount && p + count < length && bytes[p + count] == bytes[p])
                count++;
            out[used++] = uint8_t(kRunBit | count);
            out[used++] = bytes[p];
        } else {
            // Here the last byte joins the literal.
            while (count < kMaxCount && p + count < length &&
                   !(p + count + 1 < length && bytes[p + count] == bytes[p + count + 1]))
                count++;
            out[used++] = uint8_t(count);
            memcpy(out + used, bytes + p, count);
            used += count;
        }
        p += count;
    }
    return Shrink(out, used, r_data, r_size);
}

bool QKImageRLEDecode32(const uint8_t *data, uint32_t size, uint32_t *r_pixels, uint32_t capacity) {
    // capacity is in bytes, but the index passed to the callback counts pixels.
    return DecodePackets(data, size, 4, capacity,
                         [r_pixels](uint64_t index, const uint8_t *value) { r_pixels[index] = GetPixel(value); });
}

bool QKImageRLEDecode8(const uint8_t *data, uint32_t size, uint8_t *r_bytes, uint32_t capacity) {
    return DecodePackets(data, size, 1, capacity,
                         [r_bytes](uint64_t index, const uint8_t *value) { r_bytes[index] = *value; });
}

bool QKImageRLEEncodeRows8(const uint8_t *rows, uint32_t row_length, uint32_t row_count, uint8_t *&r_data,
                           uint32_t &r_size) {
    // Rows are coded padded to a multiple of 4 bytes: a 5-byte row takes 8. The rows then form one
    // sequence, so a run may cross from one row into the next.
    uint64_t padded = (uint64_t(row_length) + 3) & ~uint64_t(3);
    if (padded == row_length)
        return QKImageRLEEncode8(rows, uint32_t(uint64_t(row_length) * row_count), r_data, r_size);
    uint64_t bytes = padded * row_count;
    uint8_t *block = nullptr;
    if (bytes > UINT32_MAX || !QKMemoryNew(size_t(bytes == 0 ? 1 : bytes), block))
        return false;
    for (uint32_t y = 0; y < row_count; y++)
        memcpy(block + padded * y, rows + uint64_t(row_length) * y, row_length);
    bool coded = QKImageRLEEncode8(block, uint32_t(bytes), r_data, r_size);
    QKMemoryDelete(block);
    return coded;
}

bool QKImageRLEDecodeRows8(const uint8_t *data, uint32_t size, uint32_t row_length, uint32_t row_count,
                           uint8_t *r_rows, uint32_t capacity) {
    uint64_t padded = (uint64_t(row_length) + 3) & ~uint64_t(3);
    // capacity concerns the unpadded rows the caller receives; the padded size is checked
    // separately for the scratch block.
    if (uint64_t(row_length) * row_count > capacity)
        return false;
    if (padded == row_length)
        return QKImageRLEDecode8(data, size, r_rows, uint32_t(padded * row_count));
    uint64_t bytes = padded * row_count;
    uint8_t *block = nullptr;
    if (bytes > UINT32_MAX || !QKMemoryNew(size_t(bytes == 0 ? 1 : bytes), block))
        return false;
    // Decoded into a scratch block because the padding would not fit in r_rows; on this path
    // r_rows is untouched when decoding fails.
    bool decoded = QKImageRLEDecode8(data, size, block, uint32_t(bytes));
    if (decoded)
        for (uint32_t y = 0; y < row_count; y++)
            memcpy(r_rows + uint64_t(row_length) * y, block + padded * y, row_length);
    QKMemoryDelete(block);
    return decoded;
}

bool QKImageIndexedToPlanes(const QKImageIndexedBitmap *indexed, uint32_t first, uint32_t count,
                            uint8_t *&r_planes, uint32_t &r_row_bytes) {
    uint32_t row_bytes = QKImageRowBytes1(indexed->width);
    uint64_t plane_bytes = uint64_t(row_bytes) * indexed->height;
    // Plane i holds the pixels of index first + i. Passing the transparent index with a count of 1
    // thus makes just the plane needed for a mask.
    uint64_t bytes = plane_bytes * count;
    uint8_t *planes = nullptr;
    if (bytes > UINT32_MAX || !QKMemoryNew(size_t(bytes == 0 ? 1 : bytes), planes))
        return false;
    // A row of the same indexes as one of the two above it copies that row's bits; a run of
    // one index sets its bits a byte at a time.
    size_t stride = indexed->stride;
    for (uint32_t y = 0; y < indexed->height; y++) {
        const uint8_t *in = indexed->pixels + stride * y;
        uint32_t up = 0;
        // The row directly above is tried first, then the one before it, which catches patterns
        // that alternate by row. k <= y keeps the comparison inside the bitmap.
        for (uint32_t k = 1; k <= 2 && k <= y && up == 0; k++)
            if (std::memcmp(in, in - stride * k, indexed->width) == 0)
                up = k;
        if (up != 0) {
            for (uint32_t plane = 0; plane < count; plane++) {
                uint8_t *row = planes + plane_bytes * plane + uint64_t(row_bytes) * y;
                std::memcpy(row, row - uint64_t(row_bytes) * up, row_bytes);
            }
            continue;
        }
        for (uint32_t x = 0, end = 0; x < indexed->width; x = end) {
            // end starts one past x, so a run is never empty, as SetBitRun requires, and the outer
            // loop moves on each time. Indexes 2 2 0 set 0xC0 in plane 2 and 0x20 in plane 0.
            for (end = x + 1; end < indexed->width && in[end] == in[x];)
                end++;
            uint32_t plane = uint32_t(in[x]) - first; // wraps for indexes below first
            if (plane < count)
                SetBitRun(planes + plane_bytes * plane + uint64_t(row_bytes) * y, x, end);
        }
    }
    r_planes = planes;
    r_row_bytes = row_bytes;
    return true;
}

void QKImageBitmapApplyMaskValue(QKImageBitmap *bitmap, const uint8_t *rows, uint32_t row_bytes, uint32_t value) {
    // Pixels whose bit is clear keep their value, which lets DecodePlanes apply its planes in turn
    // to one bitmap.
    for (uint32_t y = 0; y < bitmap->height; y++) {
        uint32_t *row = bitmap->pixels + size_t(bitmap->stride / 4) * y;
        const uint8_t *bits = rows + size_t(row_bytes) * y;
        for (uint32_t x = 0; x < bitmap->width; x++)
            if (bits[x / 8] & (0x80 >> (x & 7)))
                row[x] = value;
    }
}

bool QKImageCompressIndexed(const QKImageIndexedBitmap *indexed, QKImageCompressed *&r_record) {
    uint32_t colors = indexed->colors_used;
    bool transparent = QKImageIndexedBitmapHasTransparentIndex(indexed);
    uint32_t opaque = transparent ? colors - 1 : colors;
    // CompressPlanes has coded-plane arrays of exactly this size, and the stored indexes must fit
    // in a byte.
    if (colors > kQKImageIndexedColorCount)
        return false;
    QKImageCompressed *record = nullptr;
    if (!QKImageCompressedCreate(0, record))
        return false;
    record->width = indexed->width;
    record->height = indexed->height;
    record->depth = 8;
    bool ok;
    // The cases must agree with QKImageDecompress, which picks its decoder by the stored colour
    // count: 0 for pixels, 1-8 for planes, more for indexes. An all-transparent bitmap has no
    // opaque colours but is stored with a count of 1.
    if (transparent && opaque == 0)
        ok = CompressAllTransparent(indexed, record);
    else if (opaque > 8)
        ok = CompressIndexBytes(indexed, transparent, opaque, record);
    else if (opaque > 0)
        ok = CompressPlanes(indexed, transparent, opaque, record);
    else {
        // An empty bitmap has no colours: it is stored as (no) 32-bit pixels.
        record->depth = 32;
        ok = true;
    }
    if (ok && colors != 0) {
        ok = QKMemoryAllocateCopy(indexed->colors, sizeof(QKColor) * colors, record->colors);
        // The entry whose pixels were moved to the transparent index takes its place; the
        // transparent entry goes beyond the stored count.
        if (ok && transparent && opaque != 0 && indexed->transparent_index != opaque) {
            // Matches the pixel move made by both palette coders: with 4 colours and transparent
            // index 1, entries 1 and 3 change places and a count of 3 hides the transparent one.
            QKColor swap = record->colors[indexed->transparent_index];
            record->colors[indexed->transparent_index] = record->colors[colors - 1];
            record->colors[colors - 1] = swap;
        }
    }
    if (!ok) {
        QKImageCompressedDestroy(record);
        return false;
    }
    r_record = record;
    return true;
}

bool QKImageCompress(const QKImageBitmap *bitmap, QKImageCompressed *&r_record) {
    QKImageIndexedBitmap *indexed = nullptr;
    // The palette form is preferred; when the conversion returns false, the bitmap is stored as
    // 32-bit pixels instead.
    if (QKImageBitmapToIndexedExact(bitmap, indexed)) {
        bool compressed = QKImageCompressIndexed(indexed, r_record);
        QKImageIndexedBitmapDestroy(indexed);
        return compressed;
    }
    QKImageCompressed *record = nullptr;
    if (!QKImageCompressedCreate(0, record))
        return false;
    record->width = bitmap->width;
    record->height = bitmap->height;
    record->depth = 32;
    uint64_t bytes = uint64_t(bitmap->stride) * bitmap->height;
    bool ok = bytes <= UINT32_MAX &&
              QKImageRLEEncode32(bitmap->pixels, uint32_t(bytes), record->data, record->data_size);
    // An opaque bitmap gets no mask, and the missing mask is what makes QKImageDecompress set full
    // alpha.
    if (ok && bitmap->has_transparency) {
        uint32_t row_bytes = QKImageRowBytes1(bitmap->width);
        uint64_t mask_bytes = uint64_t(row_bytes) * bitmap->height;
        uint8_t *mask = nullptr;
        ok = mask_bytes <= UINT32_MAX && QKMemoryNew(size_t(mask_bytes == 0 ? 1 : mask_bytes), mask);
        if (ok) {
            QKImageBitmapMakeMask(bitmap, mask, row_bytes, 0);
            ok = CodeBitRows(mask, row_bytes, bitmap->height, record->mask, record->mask_size);
            QKMemoryDelete(mask);
        }
    }
    if (!ok) {
        QKImageCompressedDestroy(record);
        return false;
    }
    r_record = record;
    return true;
}

bool QKImageDecompress(const QKImageCompressed *record, QKImageFrame &r_frame) {
    if (record == nullptr || record->kind != 0)
        return false;
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(record->width, record->height, bitmap))
        return false;
    // Needed by the plane decoder, which writes just the pixels its planes cover, and by pixel
    // streams that end early.
    QKImageBitmapClear(bitmap);
    bool ok;
    if (record->color_count == 0)
        ok = DecodePixels(record, bitmap);
    else if (record->color_count > 8)
        ok = DecodeIndexes(record, bitmap);
    else
        ok = DecodePlanes(record, bitmap);
    // The mask comes after the colours because the palette decoders paint transparent pixels with
    // a stored colour or leave them clear. The transparency flags are then worked out again from
    // the masked pixels.
    if (ok && record->mask != nullptr) {
        uint8_t *mask = nullptr;
        ok = DecodeBitRows(record->mask, record->mask_size, bitmap->width, bitmap->height, mask);
        if (ok) {
            QKImageBitmapApplyMask(bitmap->pixels, bitmap->stride, mask, QKImageRowBytes1(bitmap->width), 0,
                                   bitmap->width, bitmap->height);
            QKMemoryDelete(mask);
            QKImageBitmapCheckTransparency(bitmap);
        }
    } else if (ok)
        SetOpaque(bitmap);
    if (!ok) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    // The frame is written only once decoding has succeeded, so a failure leaves it as it was. The
    // bitmap now belongs to the frame.
    r_frame = {};
    r_frame.bitmap = bitmap;
    r_frame.duration = 0;
    r_frame.x_scale = r_frame.y_scale = 1.0f;
    return true;
}
