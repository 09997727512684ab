/*
 * Gives cairo a surface over a rectangle of a bitmap, directly on the bitmap's memory when its
 * rows suit cairo and through a padded copy otherwise. open sets up the state and close undoes it,
 * writing the copy back when asked. Only the bitmap's address is kept, so the bitmap must outlive
 * the open surface.
 */
#include "platform/raster/cairo_surface.h"

#include "foundation/value.h"

#include <cmath>
#include <cstring>

cairo_format_t QKRasterCairoFormat(const QKRasterBitmap &bitmap) {
    if (bitmap.format() == kQKRasterFormatAlpha8)
        return CAIRO_FORMAT_A8;
    return bitmap.isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
}

static const int32_t kQKRasterCairoMaxSize = 32767;

bool QKRasterCairoSurface::open(const QKRasterBitmap &bitmap, const QKRasterIRect &area, bool write_back) {
    close();
    int32_t width = area.right - area.left, height = area.bottom - area.top;
    if (!bitmap.hasPixels() || width <= 0 || height <= 0 || width > kQKRasterCairoMaxSize ||
        height > kQKRasterCairoMaxSize)
        return false;
    cairo_format_t format = QKRasterCairoFormat(bitmap);
    size_t bpp = bitmap.bytesPerPixel();
    uint8_t *first = bitmap.row(uint32_t(area.top)) + size_t(area.left) * bpp;
    size_t stride = bitmap.rowBytes();
    // The start is tested as well as the stride: in an 8-bit bitmap with 8-byte rows, an area
    // starting at x = 1 is misaligned although the stride is fine.
    if (stride % 4 != 0 || reinterpret_cast<uintptr_t>(first) % 4 != 0 || stride > INT32_MAX) {
        size_t padded = size_t(cairo_format_stride_for_width(format, width)), total = 0;
        if (!QKRasterSizeMultiply(padded, size_t(height), total) || !QKMemoryAllocate(total, m_padded))
            return false;
        for (int32_t y = 0; y < height; y++)
            std::memcpy(m_padded + padded * y, first + stride * y, size_t(width) * bpp);
        m_padded_stride = padded;
        first = m_padded;
        stride = padded;
    }
    m_surface = cairo_image_surface_create_for_data(first, format, width, height, int(stride));
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        close();
        return false;
    }
    // Set only on success, so the close() of a failed open frees the padded rows without copying
    // them back.
    m_bitmap = &bitmap;
    m_area = area;
    m_write_back = write_back;
    return true;
}

void QKRasterCairoSurface::close() {
    if (m_surface != nullptr) {
        // Pending drawing must reach the memory before the padded rows are read below.
        cairo_surface_flush(m_surface);
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    if (m_padded != nullptr) {
        if (m_write_back && m_bitmap != nullptr) {
            size_t bpp = m_bitmap->bytesPerPixel(), width = size_t(m_area.right - m_area.left);
            for (int32_t y = m_area.top; y < m_area.bottom; y++)
                std::memcpy(m_bitmap->row(uint32_t(y)) + size_t(m_area.left) * bpp,
                            m_padded + m_padded_stride * size_t(y - m_area.top), width * bpp);
        }
        QKMemoryDeallocate(m_padded);
        m_padded = nullptr;
    }
    m_bitmap = nullptr;
    m_write_back = false;
}

bool QKRasterWithinCairoReach(const QKRasterRect &r, double margin) {
    const double limit = 4194304.0;
    // A NaN edge fails its comparison, so such a rectangle is out of reach too.
    return std::isfinite(margin) && r.left - margin >= -limit && r.top - margin >= -limit &&
           r.right + margin <= limit && r.bottom + margin <= limit;
}
