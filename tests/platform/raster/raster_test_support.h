// Helpers of the raster kit's tests: bitmaps filled with a word, exact comparison of two
// bitmaps, and on a mismatch the actual and expected pictures written as PNG files into the
// test folder (QK_TEST_TMP), named after the test.
#pragma once

#include "platform/raster/bitmap.h"
#include "platform/raster/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline QKRasterMatrix RasterIdentity() {
    QKRasterMatrix m;
    QKRasterMatrixSetIdentity(m);
    return m;
}

inline QKRasterMatrix RasterAffine(float sx, float kx, float tx, float ky, float sy, float ty) {
    QKRasterMatrix m;
    QKRasterMatrixSetAffine(m, sx, kx, tx, ky, sy, ty);
    return m;
}

// A 32-bit bitmap of its own pixels, every word set to fill.
QKRasterBitmap RasterMakeBitmap(uint32_t width, uint32_t height, uint32_t fill,
                                QKRasterAlphaType alpha = kQKRasterAlphaPremultiplied, size_t row_bytes = 0);
// An 8-bit bitmap of its own pixels, every byte set to fill.
QKRasterBitmap RasterMakeMask(uint32_t width, uint32_t height, uint8_t fill, size_t row_bytes = 0);

inline uint32_t &RasterWord(const QKRasterBitmap &b, uint32_t x, uint32_t y) {
    return reinterpret_cast<uint32_t *>(b.row(y))[x];
}

// Every pixel equal (32-bit words as stored, or bytes). On a mismatch writes
// <test>-actual.png and <test>-expected.png and describes the first few differences.
::testing::AssertionResult RasterSame(const QKRasterBitmap &actual, const QKRasterBitmap &expected,
                                      uint32_t tolerance = 0);
// Each channel of each pixel within tolerance (for pixman's filtered fetches, whose paths
// round differently from one another).
inline ::testing::AssertionResult RasterNear(const QKRasterBitmap &actual, const QKRasterBitmap &expected,
                                             uint32_t tolerance) {
    return RasterSame(actual, expected, tolerance);
}

// Some pixel differs by more than tolerance in a channel (no pictures written).
bool RasterDiffer(const QKRasterBitmap &a, const QKRasterBitmap &b, uint32_t tolerance);

// Writes 8-bit RGBA (from premultiplied words, unpremultiplied for viewing) or grey.
bool RasterWritePng(const QKRasterBitmap &bitmap, const std::string &path);

constexpr double kRasterPi = 3.14159265358979323846;
