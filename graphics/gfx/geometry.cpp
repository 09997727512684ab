// The layer's geometry. Arithmetic is in 32-bit floats as the types are; only the
// conversions to integers go through QKGfxFloatToInt32, so that a huge or NaN coordinate
// gives a defined result instead of undefined behaviour.
#include "graphics/gfx/geometry.h"

#include <cmath>

QKGfxAffineTransform QKGfxAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return {a, b, c, d, tx, ty};
}

QKGfxAffineTransform QKGfxAffineTransformMakeIdentity() {
    return {1, 0, 0, 1, 0, 0};
}

QKGfxAffineTransform QKGfxAffineTransformMakeTranslation(float tx, float ty) {
    return {1, 0, 0, 1, tx, ty};
}

QKGfxAffineTransform QKGfxAffineTransformMakeScale(float sx, float sy) {
    return {sx, 0, 0, sy, 0, 0};
}

// Positive angles turn the x axis towards the y axis: 90 takes (1, 0) to about (0, 1). The cosine
// of a quarter turn comes out tiny rather than exactly 0, so results are not exact.
QKGfxAffineTransform QKGfxAffineTransformMakeRotation(float degrees) {
    float theta = float(double(degrees) * 3.14159265358979323846 / 180.0);
    float c = cosf(theta), s = sinf(theta);
    return {c, s, -s, c, 0, 0};
}

// The product l × r: a point goes through r first, then l. The linear part of l therefore also
// acts on r's translation, while l's own translation is added unchanged.
QKGfxAffineTransform QKGfxAffineTransformConcat(QKGfxAffineTransform l, QKGfxAffineTransform r) {
    return {l.a * r.a + l.c * r.b,           l.b * r.a + l.d * r.b,           l.a * r.c + l.c * r.d,
            l.b * r.c + l.d * r.d,           l.a * r.tx + l.c * r.ty + l.tx, l.b * r.tx + l.d * r.ty + l.ty};
}

// The rotation is the left operand, so it acts after t and turns t's translation too, about the
// origin of t's output space.
QKGfxAffineTransform QKGfxAffineTransformRotate(QKGfxAffineTransform t, float degrees) {
    return QKGfxAffineTransformConcat(QKGfxAffineTransformMakeRotation(degrees), t);
}

// Added after t, so the shift is not scaled by it: with t scaling by 2 and dx 10, x = 3 goes to
// 16, not 26.
QKGfxAffineTransform QKGfxAffineTransformTranslate(QKGfxAffineTransform t, float dx, float dy) {
    return QKGfxAffineTransformConcat(QKGfxAffineTransformMakeTranslation(dx, dy), t);
}

QKGfxAffineTransform QKGfxAffineTransformScale(QKGfxAffineTransform t, float sx, float sy) {
    return QKGfxAffineTransformConcat(QKGfxAffineTransformMakeScale(sx, sy), t);
}

// The determinant must not be 0, since nothing here tests for it and the divisions would give
// infinities or NaNs. The translation is the old one taken back through the inverted linear part:
// scale 2 with tx 10 inverts to scale 0.5 with tx -5, which returns 16 to 3.
QKGfxAffineTransform QKGfxAffineTransformInvert(QKGfxAffineTransform t) {
    float det = t.a * t.d - t.b * t.c;
    float a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    return {a, b, c, d, -(a * t.tx + c * t.ty), -(b * t.tx + d * t.ty)};
}

// Exact comparison: a matrix that rounding has left slightly off is not the identity, nor is one
// holding a NaN.
bool QKGfxAffineTransformIsIdentity(QKGfxAffineTransform t) {
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
}

// Needs a source of nonzero width and height. From x 10, width 20 to x 0, width 40: sx is 2 and tx
// is -20, so 10 goes to 0 and 30 to 40.
QKGfxAffineTransform QKGfxAffineTransformFromRectangles(QKGfxRectangle from, QKGfxRectangle to) {
    float sx = to.width / from.width, sy = to.height / from.height;
    return {sx, 0, 0, sy, to.x - sx * from.x, to.y - sy * from.y};
}

QKGfxPoint QKGfxPointApplyAffineTransform(QKGfxPoint p, QKGfxAffineTransform t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

QKGfxPoint QKGfxVectorApplyAffineTransform(QKGfxPoint v, QKGfxAffineTransform t) {
    return {t.a * v.x + t.c * v.y, t.b * v.x + t.d * v.y};
}

QKGfxRectangle QKGfxRectangleApplyAffineTransform(QKGfxRectangle r, QKGfxAffineTransform t) {
    // Without skew the edges stay parallel to the axes and two products suffice. A negative scale
    // gives a negative width or height here, whereas the corner path below answers a box with
    // ordered edges.
    if (t.b == 0 && t.c == 0)
        return {t.a * r.x + t.tx, t.d * r.y + t.ty, t.a * r.width, t.d * r.height};
    QKGfxPoint corners[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
    QKGfxPoint p = QKGfxPointApplyAffineTransform(corners[0], t);
    float left = p.x, right = p.x, top = p.y, bottom = p.y;
    // Any corner may become an extreme, so all four count. A quarter turn {0, 1, -1, 0} of {0, 0,
    // 10, 20} gives {-20, 0, 20, 10}.
    for (int i = 1; i < 4; i++) {
        p = QKGfxPointApplyAffineTransform(corners[i], t);
        left = fminf(left, p.x);
        right = fmaxf(right, p.x);
        top = fminf(top, p.y);
        bottom = fmaxf(bottom, p.y);
    }
    return {left, top, right - left, bottom - top};
}

QKGfxIntegerRectangle QKGfxIntegerRectangleApplyAffineTransform(QKGfxIntegerRectangle r, QKGfxAffineTransform t) {
    // Sizes are read as unsigned, so -1 becomes about 4.29e9. Integers beyond 2^24 may be rounded
    // by the float.
    QKGfxRectangle f = {float(r.x), float(r.y), float(uint32_t(r.width)), float(uint32_t(r.height))};
    return QKGfxRectangleGetIntegerBounds(QKGfxRectangleApplyAffineTransform(f, t));
}

QKGfxRectangle QKGfxRectangleIntersect(QKGfxRectangle r1, QKGfxRectangle r2) {
    float x = fmaxf(r1.x, r2.x), y = fmaxf(r1.y, r2.y);
    float right = fminf(r1.x + r1.width, r2.x + r2.width), bottom = fminf(r1.y + r1.height, r2.y + r2.height);
    // Disjoint rectangles give a zero extent at the larger origin: {0, 0, 10, 10} with {20, 0, 5,
    // 5} is {20, 0, 0, 5}.
    return {x, y, fmaxf(right - x, 0), fmaxf(bottom - y, 0)};
}

// Edges in 64 bits, so that the sums of large rectangles do not overflow.
QKGfxIntegerRectangle QKGfxIntegerRectangleIntersect(QKGfxIntegerRectangle r1, QKGfxIntegerRectangle r2) {
    int64_t x = r1.x > r2.x ? r1.x : r2.x, y = r1.y > r2.y ? r1.y : r2.y;
    int64_t right1 = int64_t(r1.x) + r1.width, right2 = int64_t(r2.x) + r2.width;
    int64_t bottom1 = int64_t(r1.y) + r1.height, bottom2 = int64_t(r2.y) + r2.height;
    int64_t width = (right1 < right2 ? right1 : right2) - x, height = (bottom1 < bottom2 ? bottom1 : bottom2) - y;
    return {int32_t(x), int32_t(y), QKGfxFloatToInt32(double(width > 0 ? width : 0)),
            QKGfxFloatToInt32(double(height > 0 ? height : 0))};
}

QKRasterMatrix QKGfxAffineTransformToKitMatrix(QKGfxAffineTransform t) {
    QKRasterMatrix m;
    // The kit takes the matrix row by row, so c, the x skew, comes before b.
    QKRasterMatrixSetAffine(m, t.a, t.c, t.tx, t.b, t.d, t.ty);
    return m;
}

// Only the six affine values are read; whatever else the matrix holds is dropped.
QKGfxAffineTransform QKGfxAffineTransformFromKitMatrix(const QKRasterMatrix &m) {
    const float *v = m.values;
    return {v[kQKRasterScaleX], v[kQKRasterSkewY], v[kQKRasterSkewX],
            v[kQKRasterScaleY], v[kQKRasterTransX], v[kQKRasterTransY]};
}

QKRasterIRect QKGfxRectangleToKitIRect(QKGfxRectangle r) {
    return QKRasterRectRoundOut({r.x, r.y, r.x + r.width, r.y + r.height});
}

QKGfxIntegerRectangle QKGfxKitIRectToIntegerRectangle(QKRasterIRect r) {
    // Subtracted as doubles because edges far apart can differ by more than an int32_t holds; such
    // a size becomes INT32_MAX.
    return {r.left, r.top, QKGfxFloatToInt32(double(r.right) - r.left), QKGfxFloatToInt32(double(r.bottom) - r.top)};
}

// Empty rectangles are not skipped: {0, 0, 0, 0} with {10, 10, 20, 20} gives {0, 0, 20, 20}.
QKRasterIRect QKGfxKitIRectUnion(QKRasterIRect a, QKRasterIRect b) {
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
            a.bottom > b.bottom ? a.bottom : b.bottom};
}

static int32_t QKGfxEdgeAdd(int32_t edge, int32_t delta) {
    return QKGfxFloatToInt32(double(edge) + double(delta));
}

// Each edge saturates on its own, so a rectangle pushed against the integer limit shrinks,
// possibly to nothing, instead of wrapping round.
QKRasterIRect QKGfxKitIRectOffset(QKRasterIRect r, int32_t dx, int32_t dy) {
    return {QKGfxEdgeAdd(r.left, dx), QKGfxEdgeAdd(r.top, dy), QKGfxEdgeAdd(r.right, dx), QKGfxEdgeAdd(r.bottom, dy)};
}

QKRasterIRect QKGfxKitIRectOutset(QKRasterIRect r, int32_t dx, int32_t dy) {
    // The near edges subtract in double, as negating a delta of INT32_MIN would overflow. Negative
    // deltas inset and can cross the edges: 0..4 with -3 becomes 3..1.
    return {QKGfxFloatToInt32(double(r.left) - dx), QKGfxFloatToInt32(double(r.top) - dy), QKGfxEdgeAdd(r.right, dx),
            QKGfxEdgeAdd(r.bottom, dy)};
}

int32_t QKGfxFloatToInt32(double value) {
    // Only a NaN differs from itself. It has to be caught first, because it would fail both range
    // tests and reach the cast.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    // Now in range, the cast is defined and truncates towards zero: -1.5 gives -1. Callers wanting
    // floor or ceiling round beforehand.
    return int32_t(value);
}

int16_t QKGfxFloatToInt16(double value) {
    if (!(value == value))
        return 0;
    if (value >= 32767.0)
        return INT16_MAX;
    if (value <= -32768.0)
        return INT16_MIN;
    return int16_t(value);
}

static int32_t QKGfxSpan(float origin, float extent) {
    // Both edges round outwards, not the extent alone: origin 0.5 with extent 1 covers 0 to 2, a
    // span of 2. Each edge is clamped before the subtraction, and the difference again after it.
    double far_edge = ceilf(origin + extent), near_edge = floorf(origin);
    return QKGfxFloatToInt32(double(QKGfxFloatToInt32(far_edge)) - double(QKGfxFloatToInt32(near_edge)));
}

QKGfxIntegerRectangle QKGfxRectangleGetIntegerBounds(QKGfxRectangle r) {
    QKGfxIntegerRectangle b = {QKGfxFloatToInt32(floorf(r.x)), QKGfxFloatToInt32(floorf(r.y)), 0, 0};
    // Tested before rounding, since a zero extent at 0.5 would otherwise span 1. One zero side
    // empties both: {0.5, 0.5, 0, 3} gives {0, 0, 0, 0}.
    if (r.width == 0 || r.height == 0)
        return b;
    b.width = QKGfxSpan(r.x, r.width);
    b.height = QKGfxSpan(r.y, r.height);
    return b;
}

// Here a zero side leaves the other alone: {0.5, 0.5, 0, 3} gives {0, 0, 0, 4}.
QKGfxIntegerRectangle QKGfxRectangleGetIntegerBoundsPerAxis(QKGfxRectangle r) {
    QKGfxIntegerRectangle b = {QKGfxFloatToInt32(floorf(r.x)), QKGfxFloatToInt32(floorf(r.y)), 0, 0};
    if (r.width != 0)
        b.width = QKGfxSpan(r.x, r.width);
    if (r.height != 0)
        b.height = QKGfxSpan(r.y, r.height);
    return b;
}

static uint32_t QKGfxChannelFromFloat(float value) {
    // Truncates, so 0.5 gives 127. Values outside 0..1 wrap instead of clamping (2.0 gives 510,
    // masked to 254); the mask keeps them out of the neighbouring channels.
    return uint32_t(QKGfxFloatToInt32(double(value * 255.0f))) & 0xffu;
}

QKGfxColor QKGfxColorMakeRGBA(float red, float green, float blue, float alpha) {
    // Alpha is the top byte and blue the lowest: (1, 0.5, 0, 1) packs to 0xFFFF7F00.
    return QKGfxChannelFromFloat(alpha) << 24 | QKGfxChannelFromFloat(red) << 16 | QKGfxChannelFromFloat(green) << 8 |
           QKGfxChannelFromFloat(blue);
}

void QKGfxPremultiplyPixels(const QKGfxColor *source, QKGfxColor *destination, uint32_t count) {
    // Each pixel is read before its own slot is written, so source and destination may be the same
    // array.
    for (uint32_t i = 0; i < count; i++)
        destination[i] = QKGfxColorPremultiply(source[i]);
}
