// Mapping engine bitmaps onto palettes.
#pragma once

#include "images/image_bitmap.h"

#include <cstdint>

// Each pixel mapped to its nearest entry of the count-entry palette (with error diffusion when
// dithering); with the transparency flag, pixels of alpha 0 take the transparent index. False
// when the indexed bitmap cannot be made.
bool QKImageBitmapMapToPalette(const QKImageBitmap *bitmap, const QKColor *palette, uint32_t count, bool dither,
                               bool transparency, QKImageIndexedBitmap *&r_indexed);
