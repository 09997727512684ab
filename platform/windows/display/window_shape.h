// A stack window's shape, made from an image: an 8-bit alpha mask for a layered window when
// the image has partial alpha, else a region of its visible pixels when it has transparency;
// an opaque image gives no shape. Beside it the raster work that masked painting does.
#pragma once

#include <windows.h>

#include <cstdint>

#include "graphics/compositing/raster_pixels.h"

struct QKImageBitmap;
class QKImage;

constexpr uint8_t kQKWindowShapeIsRegion = 1;

struct QKWindowsWindowShape {
    uint32_t width;
    uint32_t height;
    uint8_t flags;     // kQKWindowShapeIsRegion: region set, no mask; clear: mask set
    uint32_t stride;   // mask bytes a row: width + 3 rounded down to a multiple of 4
    uint8_t *mask;     // alpha, one byte a pixel
    HRGN region;
};

// The shape of the frame of the image control, or none.
QKWindowsWindowShape *QKWindowsWindowShapeFromImage(QKImage *image, uint32_t frame);
// The shape of the (straight or premultiplied) bitmap by its flags, or none: for an opaque
// bitmap, and when memory or the region cannot be made.
QKWindowsWindowShape *QKWindowsWindowShapeFromBitmap(const QKImageBitmap &bitmap);
// Frees the mask, deletes the region, then the record; none is allowed.
void QKWindowsWindowShapeDestroy(QKWindowsWindowShape *shape);

// Zeroes the part of the rectangle inside the raster.
inline void QKWindowsRasterClearRect(const QKGfxRaster &raster, const QKGfxIntegerRectangle &rect) {
    QKRasterClearRect(raster, rect);
}
// Outside the mask placed at the origin every pixel becomes 0; inside each takes the mask's
// byte as its alpha, its colour scaled likewise; the raster is then premultiplied.
inline bool QKWindowsRasterApplyMask(QKGfxRaster &x_raster, const QKGfxRaster &mask, int32_t origin_x,
                                     int32_t origin_y) {
    return QKRasterApplyMask(x_raster, mask, origin_x, origin_y);
}
