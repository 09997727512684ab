// Rendering a graphics image through a transform into a new engine bitmap, and where an
// image lands when another object draws it aligned in a rectangle.
#pragma once

#include "graphics/gfx/geometry.h"
#include "graphics/gfx/image.h"
#include "runtime/image_bitmap.h"
#include "util/geometry.h"

#include <cstdint>

// The image's rectangle mapped by the transform sets the size (each side rounded up, noise
// below 1/1024 ignored); with a target (its width and height), the transform is followed by
// the scale from the mapped extent to the target's and the bitmap is the target's size. The
// bitmap is cleared, the image drawn into it with the filter (0-3), and its transparency
// flags computed; pixels are premultiplied. False, with nothing handed out, for an invalid
// image, a size that is empty, not finite or past 32,767, or when the bitmap, its context or
// the drawing fail. (images/image.h declares the form with a point as the target size.)
bool QKImageBitmapCreateWithTransformedImage(QKGfxImageRef image, QKGfxAffineTransform transform,
                                             const QKGfxIntegerRectangle *target, uint32_t filter,
                                             QKImageBitmap *&r_bitmap);

// The gravity codes of "iconGravity" (Interface.ButtonGravity).
constexpr uint32_t kQKImageGravityLeft = 1;
constexpr uint32_t kQKImageGravityTop = 2;
constexpr uint32_t kQKImageGravityRight = 3;
constexpr uint32_t kQKImageGravityBottom = 4;
constexpr uint32_t kQKImageGravityTopLeft = 5;
constexpr uint32_t kQKImageGravityTopRight = 6;
constexpr uint32_t kQKImageGravityBottomLeft = 7;
constexpr uint32_t kQKImageGravityBottomRight = 8;
constexpr uint32_t kQKImageGravityCenter = 9;
constexpr uint32_t kQKImageGravityResize = 10;
constexpr uint32_t kQKImageGravityResizeAspect = 11;
constexpr uint32_t kQKImageGravityResizeAspectFill = 12;

// Where an image of width x height lands in the rectangle for the code: centred, at the far
// edge or at the near one on each axis, or stretched to the rectangle for the three resize
// codes (which keep no aspect). Halves truncate toward zero; codes outside 1-12 place the
// image at the top left at its own size. Computed in 32 bits and saturated to the
// rectangle's fields, so nothing wraps.
QKRectangle QKImageGravityPlace(const QKRectangle &rect, int32_t width, int32_t height, uint32_t code);
