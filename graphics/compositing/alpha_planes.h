// Conversions between 32-bit pixels (alpha in bits 24-31) and transparency held apart: a 1-bit
// mask (most significant bit leftmost) or an 8-bit alpha plane, a rectangle at a time. No
// routine reads or writes past the last byte a row needs.
#pragma once

#include <cstdint>

// Pixels whose mask bit is set become opaque, the others 0. The start bit (0-7) applies anew
// to each row; pixel rows advance by the stride rounded down to a multiple of 4.
void QKImageBitmapApplyMask(uint32_t *pixels, uint32_t pixel_stride, const uint8_t *mask, uint32_t mask_stride,
                            uint32_t start_bit, uint32_t width, uint32_t height);
// A bit for each pixel whose alpha exceeds the threshold; the bits of a last partial byte past
// the row are 0, later bytes untouched. Pixel rows advance by exactly the stride.
void QKImageBitmapToMask(const uint32_t *pixels, uint32_t pixel_stride, uint8_t *mask, uint32_t mask_stride,
                         uint32_t width, uint32_t height, uint32_t threshold);
// Plane byte 0 clears the pixel, 255 makes it opaque, others premultiply its colour by it.
// Pixel rows advance by the stride rounded down to a multiple of 4.
void QKImageBitmapApplyAlphaBytes(uint32_t *pixels, uint32_t pixel_stride, const uint8_t *plane,
                                  uint32_t plane_stride, uint32_t width, uint32_t height);
// The pixels' alpha bytes into the plane. Pixel rows advance by exactly the stride.
void QKImageBitmapAlphaToBytes(const uint32_t *pixels, uint32_t pixel_stride, uint8_t *plane, uint32_t plane_stride,
                               uint32_t width, uint32_t height);
