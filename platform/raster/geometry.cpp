/*
 * Integer and float rectangle arithmetic, and a 3 x 3 row-major matrix that maps column vectors,
 * so x' = m0 x + m1 y + m2. Arithmetic runs in double or 64-bit integers and is narrowed at the
 * end, with integer results clamped rather than wrapped. The matrix setters leave the type
 * unknown, and QKRasterMatrixGetType works it out on first request and keeps it in the matrix.
 * Code that writes the values directly must therefore reset the type too.
 */
#include "platform/raster/geometry.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

QKRasterIRect QKRasterIRectIntersect(const QKRasterIRect &a, const QKRasterIRect &b) {
    QKRasterIRect r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    // Disjoint inputs give crossed edges, which are collapsed to a zero-size rectangle: {0, 0, 10,
    // 10} with {20, 5, 30, 8} gives {20, 5, 10, 8}, returned as {20, 5, 20, 5}.
    if (QKRasterIRectIsEmpty(r))
        return {r.left, r.top, r.left, r.top};
    return r;
}

// Saturating float to 32-bit conversion; NaN gives 0.
static int32_t QKRasterSaturate(double v) {
    // Only NaN differs from itself. It has to be caught here because it would fail both range
    // tests and reach the cast, which is undefined for it.
    if (!(v == v))
        return 0;
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

QKRasterIRect QKRasterIRectOffset(const QKRasterIRect &r, int32_t dx, int32_t dy) {
    if (QKRasterIRectIsEmpty(r))
        return {0, 0, 0, 0};
    // The sums are made in 64 bits because signed 32-bit overflow is undefined. A rectangle pushed
    // past the limit loses width, since its edges clamp separately.
    auto clamp = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    return {clamp(int64_t(r.left) + dx), clamp(int64_t(r.top) + dy), clamp(int64_t(r.right) + dx),
            clamp(int64_t(r.bottom) + dy)};
}

// The smallest whole-pixel rectangle that contains r: edges 1.2 and 3.1 become 1 and 4, and a left
// edge of -0.5 becomes -1. Infinite edges end at the 32-bit limits.
QKRasterIRect QKRasterRectRoundOut(const QKRasterRect &r) {
    return {QKRasterSaturate(std::floor(r.left)), QKRasterSaturate(std::floor(r.top)),
            QKRasterSaturate(std::ceil(r.right)), QKRasterSaturate(std::ceil(r.bottom))};
}

void QKRasterMatrixSetIdentity(QKRasterMatrix &r_matrix) {
    r_matrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, kQKRasterMatrixIdentity};
}

void QKRasterMatrixSetAll(QKRasterMatrix &r_matrix, const float values[9]) {
    for (int i = 0; i < 9; i++)
        r_matrix.values[i] = values[i];
    r_matrix.type = kQKRasterMatrixUnknown;
}

void QKRasterMatrixSetAffine(QKRasterMatrix &r_matrix, float scale_x, float skew_x, float trans_x, float skew_y,
                             float scale_y, float trans_y) {
    r_matrix = {{scale_x, skew_x, trans_x, skew_y, scale_y, trans_y, 0, 0, 1}, kQKRasterMatrixUnknown};
}

uint8_t QKRasterMatrixComputeType(const QKRasterMatrix &matrix) {
    const float *m = matrix.values;
    // Any last row other than 0 0 1 counts as perspective and sets all four bits, whatever the
    // other values are.
    if (m[kQKRasterPersp0] != 0 || m[kQKRasterPersp1] != 0 || m[kQKRasterPersp2] != 1)
        return kQKRasterMatrixPerspective | kQKRasterMatrixAffine | kQKRasterMatrixScale | kQKRasterMatrixTranslate;
    uint8_t type = 0;
    if (m[kQKRasterTransX] != 0 || m[kQKRasterTransY] != 0)
        type |= kQKRasterMatrixTranslate;
    if (m[kQKRasterScaleX] != 1 || m[kQKRasterScaleY] != 1)
        type |= kQKRasterMatrixScale;
    // Skew also sets the scale bit, even when both scale values are 1.
    if (m[kQKRasterSkewX] != 0 || m[kQKRasterSkewY] != 0)
        type |= kQKRasterMatrixAffine | kQKRasterMatrixScale;
    return type;
}

uint8_t QKRasterMatrixGetType(QKRasterMatrix &x_matrix) {
    if (x_matrix.type == kQKRasterMatrixUnknown)
        x_matrix.type = QKRasterMatrixComputeType(x_matrix);
    return x_matrix.type;
}

void QKRasterMatrixConcat(const QKRasterMatrix &left, const QKRasterMatrix &right, QKRasterMatrix &r_matrix) {
    // Row-major 3 x 3 product in double, rounded once to float.
    float out[9];
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) {
            double sum = 0;
            for (int k = 0; k < 3; k++)
                sum += static_cast<double>(left.values[row * 3 + k]) * right.values[k * 3 + col];
            out[row * 3 + col] = static_cast<float>(sum);
        }
    // Storing from the local array lets r_matrix be the same object as left or right. The product
    // applies right first: a scale by 2 on the left and a translation by 5 on the right map x to
    // 2x + 10.
    QKRasterMatrixSetAll(r_matrix, out);
}

// Divides the adjugate by the determinant. Scale 2 with translation 10 has determinant 2 and
// inverts to scale 0.5 with translation -5. On false r_inverse is untouched; on success it may be
// the input matrix itself.
bool QKRasterMatrixInvert(const QKRasterMatrix &matrix, QKRasterMatrix &r_inverse) {
    const float *m = matrix.values;
    double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    double c00 = e * i - f * h, c01 = c * h - b * i, c02 = b * f - c * e;
    double det = a * c00 + d * c01 + g * c02;
    if (det == 0 || !std::isfinite(det))
        return false;
    double s = 1 / det;
    double inv[9] = {c00,           c01,           c02,           f * g - d * i, a * i - c * g,
                     c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
    float out[9];
    for (int k = 0; k < 9; k++) {
        out[k] = static_cast<float>(inv[k] * s);
        // A tiny determinant can pass the test above and still give entries too large for a float.
        if (!std::isfinite(out[k]))
            return false;
    }
    QKRasterMatrixSetAll(r_inverse, out);
    return true;
}

void QKRasterMatrixMapPoint(const QKRasterMatrix &matrix, double x, double y, double &r_x, double &r_y) {
    const float *m = matrix.values;
    double px = m[0] * x + m[1] * y + m[2];
    double py = m[3] * x + m[4] * y + m[5];
    if (m[6] != 0 || m[7] != 0 || m[8] != 1) {
        double w = m[6] * x + m[7] * y + m[8];
        px /= w;
        py /= w;
    }
    r_x = px;
    r_y = py;
}

// The bounds of all four mapped corners, since rotation or mirroring can make any corner the
// extreme one. Under an x scale of -1, edges 1 and 3 become -3 and -1, still in order.
QKRasterRect QKRasterMatrixMapRect(const QKRasterMatrix &matrix, const QKRasterRect &rect) {
    double xs[4], ys[4];
    QKRasterMatrixMapPoint(matrix, rect.left, rect.top, xs[0], ys[0]);
    QKRasterMatrixMapPoint(matrix, rect.right, rect.top, xs[1], ys[1]);
    QKRasterMatrixMapPoint(matrix, rect.right, rect.bottom, xs[2], ys[2]);
    QKRasterMatrixMapPoint(matrix, rect.left, rect.bottom, xs[3], ys[3]);
    QKRasterRect r = {static_cast<float>(xs[0]), static_cast<float>(ys[0]), static_cast<float>(xs[0]),
                      static_cast<float>(ys[0])};
    for (int k = 1; k < 4; k++) {
        r.left = std::min(r.left, static_cast<float>(xs[k]));
        r.right = std::max(r.right, static_cast<float>(xs[k]));
        r.top = std::min(r.top, static_cast<float>(ys[k]));
        r.bottom = std::max(r.bottom, static_cast<float>(ys[k]));
    }
    return r;
}

bool QKRasterMatrixToCairo(const QKRasterMatrix &matrix, cairo_matrix_t &r_cairo) {
    const float *m = matrix.values;
    if (m[kQKRasterPersp0] != 0 || m[kQKRasterPersp1] != 0 || m[kQKRasterPersp2] != 1)
        return false;
    // Six values are enough, as the last row is already known to be 0 0 1. On false r_cairo is not
    // written.
    for (int k = 0; k < 6; k++)
        if (!std::isfinite(m[k]))
            return false;
    // cairo's order: xx, yx, xy, yy, x0, y0 (x' = xx x + xy y + x0).
    cairo_matrix_init(&r_cairo, m[kQKRasterScaleX], m[kQKRasterSkewY], m[kQKRasterSkewX], m[kQKRasterScaleY],
                      m[kQKRasterTransX], m[kQKRasterTransY]);
    return true;
}
