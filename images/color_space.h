// Colour spaces that images carry (chromaticities and gamma, an sRGB marker, or an embedded
// ICC profile), as the importers describe them to the display's colour transforms, and the
// small 3 x 3 matrix arithmetic that turns chromaticities into a calibrated space's
// RGB-to-XYZ matrix. Floats throughout, as the system's calibrated colour space takes them.
#pragma once

#include <cstdint>

constexpr uint32_t kQKColorSpaceTypeCalibrated = 1;
constexpr uint32_t kQKColorSpaceTypeSRGB = 2;
constexpr uint32_t kQKColorSpaceTypeICC = 3;

// A colour-space description: by type, the white point and primaries with the file gamma
// (the exponent that encoded the samples, 1 / 2.2 for most), a rendering intent, or the
// bytes of an ICC profile (borrowed for the call).
struct QKColorSpaceInfo {
    uint32_t type;
    union {
        struct {
            double white_x, white_y;
            double red_x, red_y;
            double green_x, green_y;
            double blue_x, blue_y;
            double gamma;
        } calibrated;
        struct {
            uint32_t intent;
        } srgb;
        struct {
            const void *data;
            uint32_t size;
        } icc;
    };
};

struct QKColorVector {
    float x, y, z;
};
// Element (row, column) at m[row * 3 + column].
struct QKColorMatrix {
    float m[9];
};
struct QKColorChromaticity {
    float x, y;
};

void QKColorVectorScale(QKColorVector &x_vector, float factor);
// The nine values fill the matrix column by column.
void QKColorMatrixSet(QKColorMatrix &r_matrix, float c0r0, float c0r1, float c0r2, float c1r0, float c1r1,
                      float c1r2, float c2r0, float c2r1, float c2r2);
void QKColorMatrixCopy(const QKColorMatrix &matrix, QKColorMatrix &r_copy);
// The adjugate over the determinant; false (r_inverse untouched) for a determinant of 0.
bool QKColorMatrixInvert(const QKColorMatrix &matrix, QKColorMatrix &r_inverse);
// x_vector := matrix x x_vector.
void QKColorMatrixApply(const QKColorMatrix &matrix, QKColorVector &x_vector);
// {x, y, 1 - x - y}.
QKColorVector QKColorXYZFromChromaticity(QKColorChromaticity chromaticity);
// The matrix whose columns are the primaries' XYZ scaled so that RGB (1, 1, 1) gives the
// white point's XYZ at Y = 1, and that white XYZ; false when the primaries are collinear or
// the white point's y is 0.
bool QKColorRGBToXYZMatrix(QKColorChromaticity white, QKColorChromaticity red, QKColorChromaticity green,
                           QKColorChromaticity blue, QKColorVector &r_white, QKColorMatrix &r_matrix);

// What a calibrated description gives the system: the red, green and blue end points (the
// matrix's columns, X, Y, Z each) in 2.30 fixed point and the decoding gamma 256 / gamma
// truncated to 16 bits, shifted to 16.16. The gamma is held to 1..65535 (a file may state a
// gamma of 0 or one too small for 16 bits); false when the matrix cannot be made or an end
// point lies outside what 2.30 holds.
struct QKColorCalibratedSpace {
    int32_t red[3], green[3], blue[3];
    uint32_t gamma;
};
bool QKColorCalibratedSpaceFromInfo(const QKColorSpaceInfo &info, QKColorCalibratedSpace &r_space);
// ((uint16) clamp(trunc(256 / gamma), 1, 65535)) << 8.
uint32_t QKColorGammaFixed(double gamma);
// trunc(value x 2^30); false when that does not fit 32 bits.
bool QKColorToFixed2Dot30(float value, int32_t &r_fixed);
