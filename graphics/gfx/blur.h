// Blur and spread of 8-bit coverage masks, behind the shadows and glows of layers.
//
// A blur first dilates the mask all-or-nothing by the solid part of its size (an ellipse of
// the two solid radii), then runs three box passes per axis over the rest, which together
// approximate a Gaussian. Every pass runs along rows: the third pass of each axis writes its
// output transposed, so the vertical passes read the columns as rows and the last one turns
// them back.
#pragma once

#include "platform/raster/mask.h"

#include <cstdint>

struct QKGfxBlurRequest {
    // The mask to blur; with no image only the destination bounds are computed.
    const QKRasterMask *source;
    // Reach in device pixels per axis; a negative size counts by its magnitude, NaN as 0.
    float xSize, ySize;
    // The solid part of each size, 0..1 (values outside are clamped, NaN is 0).
    float xSpread, ySpread;
    // Receives the bounds, the row bytes (the width) and an image made with the kit's
    // mask-image allocator (free it with QKRasterMaskRelease).
    QKRasterMask *destination;
};

// Fills the destination: the source bounds grown by solid plus blur radius on every side
// and, when the source has an image, the blurred coverage. False when the sizes overflow
// the bounds or the buffers, or memory runs out; the destination image is then null.
bool QKGfxBlurMaskWithSpread(const QKGfxBlurRequest &request);

// One box pass over height rows of width samples (rows source_row_bytes apart). Output
// sample i of a row is the mean of the source samples i - d .. i (d = left + right; absent
// samples count 0), in 24-bit fixed point; unequal radii lead with right - left zero
// samples or trail with left - right. Rows follow each other at the output width, or with
// transpose sample i of row y goes to row i, column y (rows height bytes long). Answers the
// output width, width + 2 x max(left, right); 0 (nothing written) when that overflows.
uint32_t QKGfxBoxBlurPass(uint32_t right_radius, uint32_t left_radius, const uint8_t *source,
                          uint32_t source_row_bytes, uint8_t *destination, uint32_t width, uint32_t height,
                          bool transpose);

// One pass of fractional reach: the box of diameter 2 x radius + 1 weighted by
// outer_weight / 255 blended with the box two samples narrower; outer_weight 255 is the
// plain box pass, and radius 0 copies. Layout as for QKGfxBoxBlurPass; answers
// width + 2 x radius, or 0 (nothing written) when that overflows.
uint32_t QKGfxBoxBlurInterpolatedPass(uint8_t outer_weight, uint32_t radius, const uint8_t *source,
                                      uint32_t source_row_bytes, uint8_t *destination, uint32_t width,
                                      uint32_t height, bool transpose);

// The all-or-nothing dilation: destination pixels (a buffer of (width + 2 x x_radius) x
// (height + 2 x y_radius), rows contiguous) are 255 where a covered source pixel lies
// strictly inside the ellipse of radii (x_radius, y_radius) around them, else 0. A radius of
// 0 on one axis only is the limit of that ellipse: the pixel's own column (row) within the
// other radius. Radii above 254 are refused. Hands back the output width and height. False
// when a radius is too large, the sizes overflow or memory runs out (nothing written).
bool QKGfxMaskSpread(const uint8_t *source, uint32_t source_row_bytes, uint8_t *destination, uint32_t x_radius,
                     uint32_t y_radius, uint32_t width, uint32_t height, uint32_t &r_width, uint32_t &r_height);
