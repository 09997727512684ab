// One frame of an image: a graphics-layer image in image frames, an engine bitmap in bitmap
// frames (which of the two a list holds is known from where it came), with its display time
// and density.
#pragma once

#include "graphics/gfx/image.h"
#include "runtime/image_bitmap.h"

#include <cstdint>

struct QKImageFrame {
    union {
        QKGfxImageRef image;
        QKImageBitmap *bitmap;
    };
    uint32_t duration; // milliseconds, 0 for a still image
    float x_scale;     // pixels per logical point
    float y_scale;
};
