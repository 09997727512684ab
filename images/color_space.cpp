/*
 * Turns a white point, three primaries and a file gamma into fixed-point end points and a decoding
 * gamma. QKColorCalibratedSpaceFromInfo drives the path: it has the primaries inverted as a
 * matrix, finds how much of each makes up the white, and converts the scaled columns and the gamma
 * to integers. The functions share no state, and a false from an inner step is passed straight up.
 */
#include "images/color_space.h"

void QKColorVectorScale(QKColorVector &x_vector, float factor) {
    x_vector.x *= factor;
    x_vector.y *= factor;
    x_vector.z *= factor;
}

void QKColorMatrixSet(QKColorMatrix &r_matrix, float c0r0, float c0r1, float c0r2, float c1r0, float c1r1,
                      float c1r2, float c2r0, float c2r1, float c2r2) {
    r_matrix = {{c0r0, c1r0, c2r0, c0r1, c1r1, c2r1, c0r2, c1r2, c2r2}};
}

void QKColorMatrixCopy(const QKColorMatrix &matrix, QKColorMatrix &r_copy) {
    r_copy = matrix;
}

bool QKColorMatrixInvert(const QKColorMatrix &matrix, QKColorMatrix &r_inverse) {
    const float *m = matrix.m;
    // Cofactors of the first row, then the determinant along it.
    float c00 = m[4] * m[8] - m[5] * m[7];
    float c01 = m[5] * m[6] - m[3] * m[8];
    float c02 = m[3] * m[7] - m[4] * m[6];
    float determinant = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (determinant == 0.0f)
        return false;
    float s = 1.0f / determinant;
    // The first-row cofactors run down the first column, because the adjugate is the transposed
    // cofactor matrix. The result is complete before it is assigned, so r_inverse may be the same
    // object as matrix.
    r_inverse = {{c00 * s, (m[2] * m[7] - m[1] * m[8]) * s, (m[1] * m[5] - m[2] * m[4]) * s,
                  c01 * s, (m[0] * m[8] - m[2] * m[6]) * s, (m[2] * m[3] - m[0] * m[5]) * s,
                  c02 * s, (m[1] * m[6] - m[0] * m[7]) * s, (m[0] * m[4] - m[1] * m[3]) * s}};
    return true;
}

void QKColorMatrixApply(const QKColorMatrix &matrix, QKColorVector &x_vector) {
    const float *m = matrix.m;
    QKColorVector v = x_vector;
    x_vector = {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

QKColorVector QKColorXYZFromChromaticity(QKColorChromaticity chromaticity) {
    return {chromaticity.x, chromaticity.y, 1.0f - chromaticity.x - chromaticity.y};
}

bool QKColorRGBToXYZMatrix(QKColorChromaticity white, QKColorChromaticity red, QKColorChromaticity green,
                           QKColorChromaticity blue, QKColorVector &r_white, QKColorMatrix &r_matrix) {
    if (white.y == 0.0f)
        return false;
    QKColorVector r = QKColorXYZFromChromaticity(red), g = QKColorXYZFromChromaticity(green),
                  b = QKColorXYZFromChromaticity(blue);
    QKColorMatrix primaries, inverse;
    QKColorMatrixSet(primaries, r.x, r.y, r.z, g.x, g.y, g.z, b.x, b.y, b.z);
    if (!QKColorMatrixInvert(primaries, inverse))
        return false;
    QKColorVector w = QKColorXYZFromChromaticity(white);
    // Scales Y to 1: a white of (0.3127, 0.3290) becomes about (0.950, 1, 1.089).
    QKColorVectorScale(w, 1.0f / white.y);
    QKColorVector s = w;
    // Solves primaries x s = w, so s holds the amounts of red, green and blue that add up to the
    // white.
    QKColorMatrixApply(inverse, s);
    QKColorVectorScale(r, s.x);
    QKColorVectorScale(g, s.y);
    QKColorVectorScale(b, s.z);
    QKColorMatrixSet(r_matrix, r.x, r.y, r.z, g.x, g.y, g.z, b.x, b.y, b.z);
    r_white = w;
    return true;
}

uint32_t QKColorGammaFixed(double gamma) {
    double decoding = 256.0 / gamma;
    // The negated test also sends NaN and negative values to 1, while a gamma of 0 divides to
    // infinity and gives 65535. For 1 / 2.2 the quotient 563.2 becomes 563, and the result 144128
    // is about 2.199 in 16.16.
    uint32_t value = !(decoding >= 1.0) ? 1 : decoding >= 65535.0 ? 65535 : uint32_t(decoding);
    return value << 8;
}

bool QKColorToFixed2Dot30(float value, int32_t &r_fixed) {
    double scaled = double(value) * 1073741824.0;
    // Exactly -2.0 fits and 2.0 does not; NaN fails both comparisons and is refused.
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0))
        return false;
    r_fixed = int32_t(scaled);
    return true;
}

bool QKColorCalibratedSpaceFromInfo(const QKColorSpaceInfo &info, QKColorCalibratedSpace &r_space) {
    // info.type is not looked at, so the caller must pass a calibrated description.
    const auto &c = info.calibrated;
    QKColorVector white;
    QKColorMatrix matrix;
    if (!QKColorRGBToXYZMatrix({float(c.white_x), float(c.white_y)}, {float(c.red_x), float(c.red_y)},
                               {float(c.green_x), float(c.green_y)}, {float(c.blue_x), float(c.blue_y)}, white,
                               matrix))
        return false;
    // A false return from the loop can leave some end points already written.
    int32_t *columns[3] = {r_space.red, r_space.green, r_space.blue};
    for (int column = 0; column < 3; column++)
        for (int row = 0; row < 3; row++)
            if (!QKColorToFixed2Dot30(matrix.m[row * 3 + column], columns[column][row]))
                return false;
    r_space.gamma = QKColorGammaFixed(c.gamma);
    return true;
}
