// Pixel work of the Windows shapes and GDI helpers that needs no system: clearing and
// masking 32-bit rasters, alpha recovered from a drawing over black and over white, the
// composite over white of a colour DIB, the transparency scan, and the few single-pixel
// operations, all on the packed-pixel primitives (one division-by-255 rule).
#pragma once

#include <cstdint>

#include "graphics/compositing/pixel_ops.h"
#include "graphics/gfx/geometry.h"
#include "graphics/gfx/image.h"

// The colour multiplied by the alpha, the alpha kept.
inline uint32_t QKPixelPremultiply(uint32_t p) {
    uint32_t a = p >> 24;
    return (QKPixelScale(p, a) & 0x00FFFFFFu) | a << 24;
}
inline uint32_t QKPixelSetAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFFu) | (a & 0xFF) << 24; }
// x in the low 16 bits, y in the high.
inline uint32_t QKPixelPackPoint(int16_t x, int16_t y) { return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }

// Zeroes the part of the rectangle inside the 32-bit raster.
void QKRasterClearRect(const QKGfxRaster &raster, const QKGfxIntegerRectangle &rect);
// The mask (format 3) placed at the origin: pixels outside it become 0, inside each takes
// the mask byte m as its alpha and its colour × m / 255; the raster becomes premultiplied.
// False (nothing changed) for rasters of the wrong formats or strides.
bool QKRasterApplyMask(QKGfxRaster &x_raster, const QKGfxRaster &mask, int32_t origin_x, int32_t origin_y);

// From the same drawing over black (b) and over white (c): alpha := red(b) - red(c) - 1
// (mod 256), colour := b's. A pixel whose red differs sets the transparency flag, and also
// the alpha flag when its alpha is not 0. The output may be either input.
void QKPixelsRecoverAlpha(const uint32_t *over_black, const uint32_t *over_white, uint32_t *out, uint32_t count,
                          bool &x_has_transparency, bool &x_has_alpha);

// Premultiplied pixels over white, opaque: alpha 0 gives white, alpha 255 stays, others
// each colour + 255 - alpha.
void QKPixelsCompositeOverWhite(uint32_t *pixels, uint32_t count);

// Whether some pixel's alpha is below 255 and whether some lies strictly between 0 and 255;
// rows start stride bytes apart.
void QKPixelsScanTransparency(const uint32_t *pixels, uint32_t width, uint32_t height, uint32_t stride,
                              bool &r_has_transparency, bool &r_has_alpha);
