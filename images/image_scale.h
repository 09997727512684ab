// Resizing and flipping engine bitmaps.
#pragma once

#include "runtime/image_bitmap.h"

#include <cstdint>

// A new_width x new_height bitmap resampled from the source by the method; false when it
// cannot be made.
bool QKImageBitmapScale(const QKImageBitmap *source, uint32_t new_width, uint32_t new_height, uint32_t method,
                        QKImageBitmap *&r_bitmap);
// Mirrors the rows (horizontal), swaps them top to bottom (vertical), or both; null is allowed.
void QKImageBitmapFlip(QKImageBitmap *bitmap, bool horizontal, bool vertical);
