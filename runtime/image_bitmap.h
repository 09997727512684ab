// The engine bitmap: 32-bit pixels 0xAARRGGBB, rows of stride bytes, owned by whoever made
// it. The display's snapshots hand one out; images and the graphics layer exchange them.
#pragma once

#include <cstdint>

struct QKImageBitmap {
    uint32_t width;
    uint32_t height;
    uint32_t stride; // bytes a row
    uint32_t *pixels;
    bool has_transparency;
    bool has_alpha;
};

// A bitmap of the size, stride width * 4, pixels uninitialised and flags clear; false when
// memory runs out or the size does not fit 32 bits (nothing is handed out then).
bool QKImageBitmapCreate(uint32_t width, uint32_t height, QKImageBitmap *&r_bitmap);
// Every pixel 0 (transparent black), marked as having transparency.
void QKImageBitmapClear(QKImageBitmap *bitmap);
// Frees the pixels, then the record; none is allowed.
void QKImageBitmapDestroy(QKImageBitmap *bitmap);
