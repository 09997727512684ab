// Mask records: an 8-bit coverage image placed at device bounds, with its row bytes. Rows
// need not be padded; the kit pads them when cairo draws the mask. The image is allocated
// and released through the two functions here, so that whoever frees a mask need not know
// who made it.
#pragma once

#include "platform/raster/bitmap.h"
#include "platform/raster/geometry.h"

#include <cstddef>
#include <cstdint>

struct QKRasterMask {
    uint8_t *image;
    QKRasterIRect bounds;
    uint32_t rowBytes;
};

// rowBytes x height of the bounds; false when the bounds are empty or inverted, row bytes
// are fewer than the width, or the product overflows.
bool QKRasterMaskComputeImageSize(const QKRasterMask &mask, size_t &r_size);
// Bytes for a mask image, set to 0; null when memory runs out or size is 0.
uint8_t *QKRasterMaskAllocImage(size_t size);
void QKRasterMaskFreeImage(uint8_t *image);
// Sets the mask's image to a new zeroed one of its computed size (row bytes 0 means the
// width); false (image null) when the size overflows or memory runs out.
bool QKRasterMaskAllocate(QKRasterMask &x_mask);
// Frees the image and empties the record.
void QKRasterMaskRelease(QKRasterMask &x_mask);
// The mask's image as an 8-bit bitmap (wrapped, not copied); false for an empty mask.
bool QKRasterMaskToBitmap(const QKRasterMask &mask, QKRasterBitmap &r_bitmap);

// The stipple mask filter: keeps 255 where row plus column, counted from (origin_x,
// origin_y), is odd and the coverage is not 0; every other value becomes 0. The mask's own
// bounds give its pixels' device positions.
void QKRasterMaskStipple(const QKRasterMask &mask, int32_t origin_x, int32_t origin_y);
