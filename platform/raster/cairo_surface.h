// Inside the kit: a cairo image surface over a rectangle of a bitmap. cairo and pixman need
// rows that start on 4-byte boundaries, so a bitmap whose rows do not (row bytes not a
// multiple of 4, or pixels not aligned) is copied into padded rows first and, for a
// destination, copied back when the surface is closed.
#pragma once

#include "platform/raster/bitmap.h"

#include <cairo.h>

class QKRasterCairoSurface {
public:
    QKRasterCairoSurface() = default;
    QKRasterCairoSurface(const QKRasterCairoSurface &) = delete;
    QKRasterCairoSurface &operator=(const QKRasterCairoSurface &) = delete;
    ~QKRasterCairoSurface() { close(); }

    // area lies inside the bitmap. False when cairo cannot take the size (above 32767
    // either way) or memory runs out. write_back: copy padded rows back on close.
    bool open(const QKRasterBitmap &bitmap, const QKRasterIRect &area, bool write_back);
    void close();
    cairo_surface_t *surface() const { return m_surface; }

private:
    cairo_surface_t *m_surface = nullptr;
    uint8_t *m_padded = nullptr;
    size_t m_padded_stride = 0;
    const QKRasterBitmap *m_bitmap = nullptr;
    QKRasterIRect m_area = {0, 0, 0, 0};
    bool m_write_back = false;
};

cairo_format_t QKRasterCairoFormat(const QKRasterBitmap &bitmap);

// cairo keeps device coordinates in 24.8 fixed point and misbehaves (even crashes) beyond
// it: whether r (device pixels), grown by margin on every side, stays within 2^22 pixels,
// which leaves room for the offset of a drawn area.
bool QKRasterWithinCairoReach(const QKRasterRect &r, double margin);

class QKRasterBitmapShader;
// A repeating surface pattern over the shader's bitmap, with its filter and the inverse of
// its local matrix; the source surface must outlive the pattern.
bool QKRasterBitmapShaderMakePattern(const QKRasterBitmapShader &shader, QKRasterCairoSurface &r_source,
                                     cairo_pattern_t *&r_pattern);
