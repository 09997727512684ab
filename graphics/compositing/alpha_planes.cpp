/*
 * Moves transparency between 32-bit pixels and a separate 1-bit mask or 8-bit plane, in both
 * directions. Each routine stands alone and recomputes its row pointers from y, so no position
 * carries over between rows.
 */
#include "graphics/compositing/alpha_planes.h"

#include "graphics/compositing/pixel_ops.h"

#include <cstring>

namespace {
// Rows that advance by a stride that need not be a multiple of 4 are read a word at a time
// through memcpy.
inline uint32_t Load(const uint8_t *row, uint32_t x) {
    uint32_t word;
    std::memcpy(&word, row + size_t(x) * 4, 4);
    return word;
}
} // namespace

void QKImageBitmapApplyMask(uint32_t *pixels, uint32_t pixel_stride, const uint8_t *mask, uint32_t mask_stride,
                            uint32_t start_bit, uint32_t width, uint32_t height) {
    // A start bit past 7 would shift the bit out before the first pixel.
    const uint32_t first_bit = 0x80u >> (start_bit & 7);
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *row = pixels + size_t(y) * (pixel_stride / 4);
        const uint8_t *bytes = mask + size_t(y) * mask_stride;
        // A zero width must not touch the mask, hence the guarded first read.
        uint32_t bit = first_bit, byte = width != 0 ? *bytes : 0;
        for (uint32_t x = 0; x < width; x++) {
            row[x] = (byte & bit) != 0 ? row[x] | 0xff000000u : 0;
            bit >>= 1;
            // The next byte is fetched only if a pixel still needs it. With start bit 6, pixels 0
            // and 1 use the last two bits of byte 0 and pixel 2 starts byte 1 at 0x80.
            if (bit == 0 && x + 1 < width) {
                byte = *++bytes;
                bit = 0x80;
            }
        }
    }
}

void QKImageBitmapToMask(const uint32_t *pixels, uint32_t pixel_stride, uint8_t *mask, uint32_t mask_stride,
                         uint32_t width, uint32_t height, uint32_t threshold) {
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t *row = reinterpret_cast<const uint8_t *>(pixels) + size_t(y) * pixel_stride;
        uint8_t *out = mask + size_t(y) * mask_stride;
        uint32_t bit = 0x80, byte = 0;
        for (uint32_t x = 0; x < width; x++) {
            // The comparison is strict: threshold 0 marks any non-zero alpha, 255 marks none.
            if ((Load(row, x) >> 24) > threshold)
                byte |= bit;
            bit >>= 1;
            if (bit == 0) {
                *out++ = uint8_t(byte);
                byte = 0;
                bit = 0x80;
            }
        }
        // Ten marked pixels write 0xFF in the loop and 0xC0 here; a width divisible by 8 leaves
        // bit at 0x80, so no extra byte is written.
        if (bit != 0x80)
            *out = uint8_t(byte);
    }
}

void QKImageBitmapApplyAlphaBytes(uint32_t *pixels, uint32_t pixel_stride, const uint8_t *plane,
                                  uint32_t plane_stride, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *row = pixels + size_t(y) * (pixel_stride / 4);
        const uint8_t *alpha = plane + size_t(y) * plane_stride;
        // The pixel's old alpha is discarded. Colour is scaled by the plane byte, so 200 with
        // alpha 128 becomes about 100; colour that was already premultiplied would be scaled
        // twice.
        for (uint32_t x = 0; x < width; x++) {
            uint32_t a = alpha[x];
            if (a == 0)
                row[x] = 0;
            else if (a == 255)
                row[x] |= 0xff000000u;
            else
                row[x] = (QKPixelScale(row[x], a) & 0x00ffffffu) | a << 24;
        }
    }
}

void QKImageBitmapAlphaToBytes(const uint32_t *pixels, uint32_t pixel_stride, uint8_t *plane, uint32_t plane_stride,
                               uint32_t width, uint32_t height) {
    // Only width bytes of each plane row are written, leaving any padding up to the stride as it
    // was.
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t *row = reinterpret_cast<const uint8_t *>(pixels) + size_t(y) * pixel_stride;
        uint8_t *out = plane + size_t(y) * plane_stride;
        for (uint32_t x = 0; x < width; x++)
            out[x] = uint8_t(Load(row, x) >> 24);
    }
}
