// The kit's rectangles and its 3 x 3 matrix.
//
// A matrix is nine floats in row order: scaleX, skewX, transX / skewY, scaleY, transY /
// persp0, persp1, persp2; a point (x, y) maps to (scaleX x + skewX y + transX, skewY x +
// scaleY y + transY) divided by (persp0 x + persp1 y + persp2). The type is a cache of what
// the matrix does; a matrix whose values were set from outside carries kQKRasterMatrixUnknown
// until the type is asked for.
#pragma once

#include <cstdint>

struct _cairo_matrix;

struct QKRasterRect {
    float left, top, right, bottom;
};

// Integer rectangles cover [left, right) x [top, bottom).
struct QKRasterIRect {
    int32_t left, top, right, bottom;
};

inline bool QKRasterIRectIsEmpty(const QKRasterIRect &r) { return r.left >= r.right || r.top >= r.bottom; }
// Empty when the two do not meet.
QKRasterIRect QKRasterIRectIntersect(const QKRasterIRect &a, const QKRasterIRect &b);
// Moved by (dx, dy), saturated to 32 bits; an empty rectangle gives {0, 0, 0, 0}.
QKRasterIRect QKRasterIRectOffset(const QKRasterIRect &r, int32_t dx, int32_t dy);
// Floor of left and top, ceiling of right and bottom, saturated to 32 bits (NaN gives an
// empty rectangle at 0).
QKRasterIRect QKRasterRectRoundOut(const QKRasterRect &r);

enum : uint8_t {
    kQKRasterMatrixIdentity = 0,
    kQKRasterMatrixTranslate = 1,
    kQKRasterMatrixScale = 2,
    kQKRasterMatrixAffine = 4,
    kQKRasterMatrixPerspective = 8,
    kQKRasterMatrixUnknown = 0x80,
};

enum : int {
    kQKRasterScaleX,
    kQKRasterSkewX,
    kQKRasterTransX,
    kQKRasterSkewY,
    kQKRasterScaleY,
    kQKRasterTransY,
    kQKRasterPersp0,
    kQKRasterPersp1,
    kQKRasterPersp2,
};

struct QKRasterMatrix {
    float values[9];
    uint8_t type;
};

void QKRasterMatrixSetIdentity(QKRasterMatrix &r_matrix);
// The nine values in row order; the type becomes unknown.
void QKRasterMatrixSetAll(QKRasterMatrix &r_matrix, const float values[9]);
// The affine matrix {scaleX, skewX, transX, skewY, scaleY, transY, 0, 0, 1}; type unknown.
void QKRasterMatrixSetAffine(QKRasterMatrix &r_matrix, float scale_x, float skew_x, float trans_x, float skew_y,
                             float scale_y, float trans_y);
// Computes and caches the type: an or of the flags above (identity is 0).
uint8_t QKRasterMatrixGetType(QKRasterMatrix &x_matrix);
uint8_t QKRasterMatrixComputeType(const QKRasterMatrix &matrix);
// left x right: applies right first, then left.
void QKRasterMatrixConcat(const QKRasterMatrix &left, const QKRasterMatrix &right, QKRasterMatrix &r_matrix);
// False (and r_inverse untouched) when the matrix cannot be inverted.
bool QKRasterMatrixInvert(const QKRasterMatrix &matrix, QKRasterMatrix &r_inverse);
void QKRasterMatrixMapPoint(const QKRasterMatrix &matrix, double x, double y, double &r_x, double &r_y);
// Bounds of the four mapped corners.
QKRasterRect QKRasterMatrixMapRect(const QKRasterMatrix &matrix, const QKRasterRect &rect);
// cairo holds affine matrices only: false for a matrix with perspective or non-finite values.
bool QKRasterMatrixToCairo(const QKRasterMatrix &matrix, _cairo_matrix &r_cairo);
