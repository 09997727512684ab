// Palettes for indexed images: the web palette, a median-cut palette of a bitmap's colours,
// a palette from a colour list, the nearest entry of a colour, mapping a bitmap onto a
// palette (with Floyd-Steinberg error diffusion when dithering) and 1-bit alpha dithering.
//
// Palette entries are colour records: pixel 0xff000000 | red << 16 | green << 8 | blue and
// 16-bit channels (each byte * 257); distances use the channels' high bytes.
#pragma once

#include "foundation/foundation.h"
#include "images/image_bitmap.h"

#include <cstdint>

constexpr uint32_t kQKPaletteWebCount = 216;

// The 216-colour web palette: levels 255 down to 0 in steps of 51, red slowest. An empty
// holder gets a new array (the caller frees it with QKMemoryDeleteArray).
bool QKPaletteCreateWeb(QKColor *&x_palette, uint32_t &r_count);
// A palette of max_colors entries from the colours of the bitmap's pixels whose alpha is not
// 0: the colours themselves when there are few enough, else the means of median-cut boxes;
// entries beyond those are black. An empty holder gets a new array of max_colors entries.
bool QKPaletteCreateOptimised(const QKImageBitmap *bitmap, uint32_t max_colors, QKColor *&x_palette);
// One entry per line of the text, each parsed as the display parses a colour; false for an
// empty text, an empty or malformed line, or more lines than an indexed bitmap holds.
bool QKPaletteParseColorList(QKStringRef text, uint32_t &r_count, QKColor *&r_palette);
// The first entry of the smallest squared distance to the pixel's red, green and blue.
uint32_t QKPaletteFindNearest(uint32_t pixel, const QKColor *palette, uint32_t count);

// Each pixel mapped to its nearest entry of the count-entry palette (with error diffusion when
// dithering); with the transparency flag, pixels of alpha 0 take the transparent index. False
// for a count of 0 or above 256, or when the indexed bitmap cannot be made.
bool QKImageBitmapMapToPalette(const QKImageBitmap *bitmap, const QKColor *palette, uint32_t count, bool dither,
                               bool transparency, QKImageIndexedBitmap *&r_indexed);
// Alpha reduced to 0 or 255 by error diffusion, colours untouched; has-alpha cleared.
bool QKImageBitmapDitherAlpha(QKImageBitmap *bitmap);
