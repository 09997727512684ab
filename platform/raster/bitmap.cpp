/*
 * Holds pixel memory in reference-counted blocks and lets bitmaps describe and share it. A bitmap
 * is configured first, which fixes its format and sizes; pixels are then wrapped, copied,
 * allocated or taken from a block. m_pixels is the address that reads and writes use, while m_data
 * is set only when a block backs it. Copies of a bitmap share both, so a change to the pixels
 * through one shows in the others.
 */
#include "platform/raster/bitmap.h"

#include "foundation/value.h"

#include <algorithm>
#include <cstring>

QKRasterData::~QKRasterData() { QKMemoryDeallocate(m_bytes); }

bool QKRasterData::create(size_t size, QKRasterData *&r_data) {
    QKRasterData *data = new QKRasterData;
    if (data == nullptr)
        return false;
    // On failure, release drops the new object's only reference. r_data is written only on
    // success, and the caller then owns that reference.
    if (!QKMemoryAllocate(size, data->m_bytes)) {
        data->release();
        return false;
    }
    std::memset(data->m_bytes, 0, size);
    data->m_size = size;
    r_data = data;
    return true;
}

bool QKRasterData::createWithCopy(const void *source, size_t size, QKRasterData *&r_data) {
    QKRasterData *data = new QKRasterData;
    if (data == nullptr)
        return false;
    if (!QKMemoryAllocateCopy(source, size, data->m_bytes)) {
        data->release();
        return false;
    }
    data->m_size = size;
    r_data = data;
    return true;
}

QKRasterBitmap::QKRasterBitmap(const QKRasterBitmap &other)
    : m_data(other.m_data), m_pixels(other.m_pixels), m_row_bytes(other.m_row_bytes), m_width(other.m_width),
      m_height(other.m_height), m_format(other.m_format), m_alpha(other.m_alpha) {
    QKRasterRetain(m_data);
}

// Only the reference and the description change hands; no pixel is copied.
QKRasterBitmap &QKRasterBitmap::operator=(const QKRasterBitmap &other) {
    QKRasterAssign(m_data, other.m_data);
    m_pixels = other.m_pixels;
    m_row_bytes = other.m_row_bytes;
    m_width = other.m_width;
    m_height = other.m_height;
    m_format = other.m_format;
    m_alpha = other.m_alpha;
    return *this;
}

QKRasterBitmap::~QKRasterBitmap() { QKRasterRelease(m_data); }

void QKRasterBitmap::reset() {
    QKRasterRelease(m_data);
    m_data = nullptr;
    m_pixels = nullptr;
    m_row_bytes = 0;
    m_width = m_height = 0;
    m_format = kQKRasterFormatNone;
    m_alpha = kQKRasterAlphaPremultiplied;
}

bool QKRasterBitmap::configure(QKRasterFormat format, QKRasterAlphaType alpha, uint32_t width, uint32_t height,
                               size_t row_bytes) {
    // The reset comes before the checks, so a refused configuration leaves an empty bitmap and not
    // the former one.
    reset();
    if (format == kQKRasterFormatNone)
        return false;
    size_t least = 0, total = 0;
    // A 32-bit bitmap 3 pixels wide needs at least 12 bytes a row: row_bytes 0 becomes 12, 16 is
    // accepted and 8 is refused.
    if (!QKRasterSizeMultiply(width, format == kQKRasterFormat32 ? 4 : 1, least))
        return false;
    if (row_bytes == 0)
        row_bytes = least;
    // total is not kept. Computing it proves that rowBytes x height fits in size_t, which
    // byteCount() later relies on when it multiplies without a check.
    if (row_bytes < least || !QKRasterSizeMultiply(row_bytes, height, total))
        return false;
    m_format = format;
    // 8-bit bitmaps have no colour to be opaque about.
    m_alpha = format == kQKRasterFormat32 ? alpha : kQKRasterAlphaPremultiplied;
    m_width = width;
    m_height = height;
    m_row_bytes = row_bytes;
    return true;
}

// Takes no ownership of the pixels, and gives up a block held before. With null it leaves the
// bitmap configured but without pixels, which is how the copying and allocating methods start.
void QKRasterBitmap::wrapPixels(void *pixels) {
    QKRasterRelease(m_data);
    m_data = nullptr;
    m_pixels = pixels;
}

bool QKRasterBitmap::setData(QKRasterData *data, size_t offset) {
    // Subtracting the offset, once it is known to be within the block, avoids an overflow in
    // offset + byteCount(). With 100 bytes and offset 40, 60 remain: 15 rows of 4 bytes fit, 16 do
    // not. A refusal leaves the present pixels in place.
    if (data == nullptr || offset > data->size() || data->size() - offset < byteCount())
        return false;
    QKRasterAssign(m_data, data);
    m_pixels = static_cast<uint8_t *>(data->bytes()) + offset;
    return true;
}

bool QKRasterBitmap::copyPixelsIntoData(const void *source) {
    wrapPixels(nullptr);
    if (m_format == kQKRasterFormatNone)
        return false;
    QKRasterData *data = nullptr;
    if (!QKRasterData::createWithCopy(source, byteCount(), data))
        return false;
    // The block has exactly byteCount() bytes, so setData accepts it and takes its own reference.
    // The release that follows gives up the creator's reference and leaves the bitmap's.
    setData(data);
    data->release();
    return true;
}

bool QKRasterBitmap::allocatePixels() {
    wrapPixels(nullptr);
    if (m_format == kQKRasterFormatNone)
        return false;
    QKRasterData *data = nullptr;
    if (!QKRasterData::create(byteCount(), data))
        return false;
    setData(data);
    data->release();
    return true;
}

uint32_t QKRasterBitmap::getPixel32(uint32_t x, uint32_t y) const {
    uint32_t word;
    // Row bytes need not be a multiple of 4, so the word may be unaligned; memcpy reads it without
    // requiring alignment.
    std::memcpy(&word, row(y) + size_t(x) * 4, 4);
    return isOpaque() ? word | 0xFF000000 : word;
}

void QKRasterBitmap::forceOpaqueAlpha(const QKRasterIRect &area) const {
    // isOpaque() also implies the 32-bit format, which the 4-byte steps below depend on.
    if (!isOpaque() || m_pixels == nullptr)
        return;
    // The 64-bit type holds both signed edges and unsigned sizes without wrapping. On a bitmap 10
    // wide, edges -5 and 20 become 0 and 10; a rectangle wholly outside leaves the loops with
    // nothing to do.
    int64_t left = std::max<int64_t>(area.left, 0), top = std::max<int64_t>(area.top, 0);
    int64_t right = std::min<int64_t>(area.right, m_width), bottom = std::min<int64_t>(area.bottom, m_height);
    for (int64_t y = top; y < bottom; y++) {
        // The alpha byte is the word's top byte: the last in memory on a little-endian
        // machine, which both targets are.
        uint8_t *p = row(uint32_t(y)) + left * 4 + 3;
        for (int64_t x = left; x < right; x++, p += 4)
            *p = 0xFF;
    }
}

void QKRasterBitmap::forceOpaqueAlpha() const {
    // The sizes are held to INT32_MAX because the rectangle's edges are signed 32-bit numbers.
    forceOpaqueAlpha(
        {0, 0, int32_t(std::min<uint32_t>(m_width, INT32_MAX)), int32_t(std::min<uint32_t>(m_height, INT32_MAX))});
}
