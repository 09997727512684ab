// Object shapes as pixels: the intersection test of two objects and snapshots of one (the
// operations are QKObject's, declared in objects/object.h), with the alpha-to-bits sampler
// and the float-rectangle helpers they share.
#pragma once

#include "graphics/gfx/geometry.h"
#include "runtime/image_bitmap.h"
#include "util/geometry.h"

#include <cstdint>

// The thresholds that the words of "intersect" stand for; any other number counts pixels
// whose alpha is at least that number.
constexpr uint32_t kQKIntersectBounds = 0;
constexpr uint32_t kQKIntersectPixels = 1;
constexpr uint32_t kQKIntersectOpaquePixels = 255;
constexpr uint32_t kQKIntersectNever = 256;

// Samples count pixels of one bitmap row at x = first_x + i × step (rounded down) into bits,
// most significant bit first, (count + 7) / 8 bytes: a bit is set when its pixel's alpha is
// at least the threshold. Rows and columns outside the bitmap give clear bits.
void QKImageAlphaToMaskRow(uint32_t threshold, const QKImageBitmap *bitmap, int32_t row, double first_x, double step,
                           uint32_t count, uint8_t *r_bits);

QKGfxRectangle QKRectangleToFloat(const QKRectangle &rect);
// The largest whole rectangle inside: the ceiling of the origin, the floor of the far edges
// (empty when they cross), held to 16 bits.
QKRectangle QKFloatRectangleInterior(const QKGfxRectangle &rect);
// The smallest whole rectangle around it, held to 16 bits.
QKRectangle QKFloatRectangleBounds(const QKGfxRectangle &rect);
// x and width times sx, y and height times sy.
QKGfxRectangle QKFloatRectangleScale(const QKGfxRectangle &rect, float sx, float sy);
float QKCeilFloat(float value);
