// The stored form of an image: the bytes of a GIF, JPEG, PNG or picture file, or the
// engine's run-length form of the pixels (32-bit pixels, index bytes, or one 1-bit plane
// per colour for up to 8 colours) with an optional run-length 1-bit opacity mask.
#pragma once

#include "images/image_frame.h"
#include "util/color.h"

#include <cstdint>

// Allocated zeroed; every block is the record's own.
struct QKImageCompressed {
    uint32_t kind; // 0 run-length, else a data type of images/formats/image_loader.h
    uint8_t *data;
    uint32_t data_size;
    uint32_t width;
    uint32_t height;
    uint32_t depth; // 8 for the palette forms, 32 for pixels
    QKColor *colors;
    uint32_t color_count; // 0: 32-bit pixel data
    uint8_t *mask;
    uint32_t mask_size;
    uint8_t **planes;     // color_count entries, for 1-8 colours
    uint32_t *plane_sizes;
};

// Frees the data, each plane, the plane arrays, the colour table, the mask and the record;
// null is allowed.
void QKImageCompressedDestroy(QKImageCompressed *record);
// One bitmap frame (scales 1.0) decoded from the record; false when it cannot be.
bool QKImageDecompress(const QKImageCompressed *record, QKImageFrame &r_frame);
