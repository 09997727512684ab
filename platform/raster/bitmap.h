// Bitmaps: 8-bit alpha or 32-bit pixel words (alpha in bits 24-31, then red, green, blue),
// premultiplied or opaque. A bitmap is a small value: its pixels are either the caller's
// (wrapped; they must outlive every copy) or a reference-counted data block, and copies of
// the bitmap share the pixels. Pixels stay addressable for the bitmap's whole life.
//
// cairo leaves the top byte of its opaque format undefined, so every read of an opaque
// bitmap through the kit forces alpha to 0xFF, and the kit's drawing sets it after cairo
// has drawn. Rows whose byte count is not a multiple of 4 are legal here; the kit copies
// them into padded rows before cairo or pixman touch them.
#pragma once

#include "platform/raster/geometry.h"
#include "platform/raster/object.h"

#include <cstddef>
#include <cstdint>

// A block of pixel bytes, owned (freed with the last reference).
class QKRasterData : public QKRasterObject {
public:
    void *bytes() const { return m_bytes; }
    size_t size() const { return m_size; }

    // size bytes set to 0; false when memory runs out.
    static bool create(size_t size, QKRasterData *&r_data);
    static bool createWithCopy(const void *source, size_t size, QKRasterData *&r_data);

private:
    QKRasterData() = default;
    ~QKRasterData() override;
    void *m_bytes = nullptr;
    size_t m_size = 0;
};

enum QKRasterFormat : uint8_t {
    kQKRasterFormatNone,
    kQKRasterFormatAlpha8,
    kQKRasterFormat32,
};

enum QKRasterAlphaType : uint8_t {
    kQKRasterAlphaPremultiplied,
    kQKRasterAlphaOpaque,
};

class QKRasterBitmap {
public:
    QKRasterBitmap() = default;
    QKRasterBitmap(const QKRasterBitmap &other);
    QKRasterBitmap &operator=(const QKRasterBitmap &other);
    ~QKRasterBitmap();

    // Describes the pixels and drops any held ones. Row bytes 0 means the least for the
    // width. False (and the bitmap reset) when row bytes are too few for the width or
    // the sizes overflow.
    bool configure(QKRasterFormat format, QKRasterAlphaType alpha, uint32_t width, uint32_t height,
                   size_t row_bytes = 0);
    // The three ways to give a configured bitmap its pixels. Copy and allocate use a data
    // block of rowBytes x height bytes (allocate sets them to 0); all fail cleanly when
    // memory runs out or the size overflows, leaving the bitmap without pixels.
    void wrapPixels(void *pixels);
    bool copyPixelsIntoData(const void *source);
    bool allocatePixels();
    // Uses the given block (one reference taken) from the given byte offset on.
    bool setData(QKRasterData *data, size_t offset = 0);
    void reset();

    QKRasterFormat format() const { return m_format; }
    QKRasterAlphaType alphaType() const { return m_alpha; }
    bool isOpaque() const { return m_format == kQKRasterFormat32 && m_alpha == kQKRasterAlphaOpaque; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    size_t rowBytes() const { return m_row_bytes; }
    uint32_t bytesPerPixel() const { return m_format == kQKRasterFormat32 ? 4 : 1; }
    void *pixels() const { return m_pixels; }
    QKRasterData *data() const { return m_data; }
    bool hasPixels() const { return m_pixels != nullptr; }
    size_t byteCount() const { return m_row_bytes * m_height; }

    uint8_t *row(uint32_t y) const { return static_cast<uint8_t *>(m_pixels) + m_row_bytes * y; }
    // The 32-bit word at (x, y) (alpha forced to 0xFF when opaque) or the 8-bit value; the
    // caller keeps x and y inside the bitmap.
    uint32_t getPixel32(uint32_t x, uint32_t y) const;
    uint8_t getPixel8(uint32_t x, uint32_t y) const { return row(y)[x]; }
    // An opaque bitmap's alpha bytes set to 0xFF over the rectangle (clipped to the bitmap),
    // so that the pixels may be handed out as they are.
    void forceOpaqueAlpha(const QKRasterIRect &area) const;
    void forceOpaqueAlpha() const;

private:
    QKRasterData *m_data = nullptr;
    void *m_pixels = nullptr;
    size_t m_row_bytes = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    QKRasterFormat m_format = kQKRasterFormatNone;
    QKRasterAlphaType m_alpha = kQKRasterAlphaPremultiplied;
};

// a x b (and x c) without overflow of size_t; false when it would overflow. Every size of
// the kit that multiplies goes through these before allocating.
inline bool QKRasterSizeMultiply(size_t a, size_t b, size_t &r_product) {
    return !__builtin_mul_overflow(a, b, &r_product);
}
