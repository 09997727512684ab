/*
 * Clears, masks and inspects 32-bit pixels in place or between caller-owned buffers, allocating
 * nothing. The two raster operations check the format and stride first, then clip in 64-bit
 * arithmetic, so that their row loops index only pixels inside the raster. The other functions
 * take bare pointers and check none of them, so counts and strides must match the buffers.
 */
#include "graphics/compositing/raster_pixels.h"

#include <cstring>

namespace {

bool Is32Bit(const QKGfxRaster &raster) {
    return raster.format != kQKGfxRasterFormatAlpha && raster.pixels != nullptr &&
           uint64_t(raster.stride) >= uint64_t(raster.width) * 4;
}

uint8_t *Row(const QKGfxRaster &raster, uint32_t y) {
    return static_cast<uint8_t *>(raster.pixels) + size_t(y) * raster.stride;
}

// [low, high) of [start, start + length) inside [0, limit), empty as low = high.
void Clip(int64_t start, int64_t length, uint32_t limit, uint32_t &r_low, uint32_t &r_high) {
    // Working in 64 bits keeps start + length from overflowing. Start -3, length 10, limit 5 gives
    // [0, 5); start 8, length 4, limit 5 gives high 5 below low 8, hence the empty [0, 0).
    int64_t low = start < 0 ? 0 : start;
    int64_t high = start + length;
    if (high > int64_t(limit))
        high = limit;
    if (high < low)
        high = low = 0;
    r_low = uint32_t(low);
    r_high = uint32_t(high);
}

} // namespace

void QKRasterClearRect(const QKGfxRaster &raster, const QKGfxIntegerRectangle &rect) {
    if (!Is32Bit(raster) || rect.width <= 0 || rect.height <= 0)
        return;
    uint32_t left, right, top, bottom;
    Clip(rect.x, rect.width, raster.width, left, right);
    Clip(rect.y, rect.height, raster.height, top, bottom);
    if (left == right)
        return;
    for (uint32_t y = top; y < bottom; y++)
        memset(Row(raster, y) + size_t(left) * 4, 0, size_t(right - left) * 4);
}

bool QKRasterApplyMask(QKGfxRaster &x_raster, const QKGfxRaster &mask, int32_t origin_x, int32_t origin_y) {
    // Rows are accessed as 32-bit words, hence the multiple-of-4 stride. A null mask is accepted
    // only when it has no area.
    if (!Is32Bit(x_raster) || x_raster.stride % 4 != 0 || mask.format != kQKGfxRasterFormatAlpha ||
        (mask.pixels == nullptr && mask.width != 0 && mask.height != 0) || mask.stride < mask.width)
        return false;
    uint32_t left, right, top, bottom;
    Clip(origin_x, mask.width, x_raster.width, left, right);
    Clip(origin_y, mask.height, x_raster.height, top, bottom);
    for (uint32_t y = 0; y < x_raster.height; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(Row(x_raster, y));
        // Testing for an empty column range here also keeps the mask pointer below from being
        // formed for a mask of zero width.
        if (y < top || y >= bottom || left == right) {
            memset(row, 0, size_t(x_raster.width) * 4);
            continue;
        }
        const uint8_t *m = static_cast<const uint8_t *>(mask.pixels) + size_t(int64_t(y) - origin_y) * mask.stride;
        memset(row, 0, size_t(left) * 4);
        for (uint32_t x = left; x < right; x++) {
            uint32_t a = m[int64_t(x) - origin_x];
            // The scale also multiplies the old alpha, which is then replaced by the mask byte.
            // Colour 200 under mask 128 becomes 100, with alpha 128.
            row[x] = QKPixelSetAlpha(QKPixelScale(row[x], a), a);
        }
        memset(row + right, 0, size_t(x_raster.width - right) * 4);
    }
    x_raster.format = kQKGfxRasterFormatPremultiplied;
    return true;
}

// The flags are only ever set, so the caller initialises them and may accumulate over several
// calls.
void QKPixelsRecoverAlpha(const uint32_t *over_black, const uint32_t *over_white, uint32_t *out, uint32_t count,
                          bool &x_has_transparency, bool &x_has_alpha) {
    for (uint32_t i = 0; i < count; i++) {
        uint32_t b = over_black[i], c = over_white[i];
        uint32_t red_b = (b >> 16) & 0xFF, red_c = (c >> 16) & 0xFF;
        // Equal reds wrap to 255, opaque; 0 over black and 255 over white gives 0; 100 and 227
        // give 128.
        uint32_t alpha = (red_b - red_c - 1) & 0xFF;
        if (red_b != red_c) {
            x_has_transparency = true;
            if (alpha != 0)
                x_has_alpha = true;
        }
        out[i] = alpha << 24 | (b & 0x00FFFFFFu);
    }
}

void QKPixelsCompositeOverWhite(uint32_t *pixels, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        uint32_t p = pixels[i], a = p >> 24;
        if (a == 0)
            pixels[i] = 0xFFFFFFFFu;
        else if (a < 255)
            // Each premultiplied channel c <= a: subtracting a from every byte and 1 from the
            // lowest borrows once per byte, which is c + 255 - a.
            pixels[i] = (p - a * 0x010101u - 1) | 0xFF000000u;
    }
}

void QKPixelsScanTransparency(const uint32_t *pixels, uint32_t width, uint32_t height, uint32_t stride,
                              bool &r_has_transparency, bool &r_has_alpha) {
    r_has_transparency = r_has_alpha = false;
    if (width == 0 || height == 0)
        return;
    const uint8_t *row = reinterpret_cast<const uint8_t *>(pixels);
    for (uint32_t y = 0; y < height; y++, row += stride)
        for (uint32_t x = 0; x < width; x++) {
            // Alpha is the fourth byte of a little-endian word; byte addressing allows any stride.
            uint8_t a = row[4 * size_t(x) + 3];
            if (a == 255)
                continue;
            r_has_transparency = true;
            if (a != 0) {
                r_has_alpha = true;
                // Both flags are now true, so no later pixel can change the result.
                return;
            }
        }
}
