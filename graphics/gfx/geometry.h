// The graphics layer's value types: affine transforms, float and integer rectangles, points
// and sizes, the packed colour word, and the exact premultiplication of 32-bit pixels.
//
// A transform {a, b, c, d, tx, ty} maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty). A float
// rectangle covers [x, x + width) × [y, y + height); a mapped rectangle keeps the sign of a
// mirroring scale in its width or height, so readers that size buffers from one take the
// absolute extent.
#pragma once

#include "platform/raster/geometry.h"

#include <cstdint>

struct QKGfxAffineTransform {
    float a, b, c, d, tx, ty;
};

struct QKGfxPoint {
    float x, y;
};

struct QKGfxSize {
    float width, height;
};

struct QKGfxRectangle {
    float x, y, width, height;
};

struct QKGfxIntegerRectangle {
    int32_t x, y, width, height;
};

// Alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
typedef uint32_t QKGfxColor;

QKGfxAffineTransform QKGfxAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
QKGfxAffineTransform QKGfxAffineTransformMakeIdentity();
QKGfxAffineTransform QKGfxAffineTransformMakeTranslation(float tx, float ty);
QKGfxAffineTransform QKGfxAffineTransformMakeScale(float sx, float sy);
QKGfxAffineTransform QKGfxAffineTransformMakeRotation(float degrees);
// left × right: right applies first, then left.
QKGfxAffineTransform QKGfxAffineTransformConcat(QKGfxAffineTransform left, QKGfxAffineTransform right);
QKGfxAffineTransform QKGfxAffineTransformRotate(QKGfxAffineTransform t, float degrees);
QKGfxAffineTransform QKGfxAffineTransformTranslate(QKGfxAffineTransform t, float dx, float dy);
QKGfxAffineTransform QKGfxAffineTransformScale(QKGfxAffineTransform t, float sx, float sy);
// Callers never pass a singular transform.
QKGfxAffineTransform QKGfxAffineTransformInvert(QKGfxAffineTransform t);
bool QKGfxAffineTransformIsIdentity(QKGfxAffineTransform t);
QKGfxAffineTransform QKGfxAffineTransformFromRectangles(QKGfxRectangle from, QKGfxRectangle to);

QKGfxPoint QKGfxPointApplyAffineTransform(QKGfxPoint p, QKGfxAffineTransform t);
QKGfxPoint QKGfxVectorApplyAffineTransform(QKGfxPoint v, QKGfxAffineTransform t);
// Axis-aligned transforms map the origin and scale the size (a negative scale leaves a
// negative size); any other maps the four corners and answers their bounding box.
QKGfxRectangle QKGfxRectangleApplyAffineTransform(QKGfxRectangle r, QKGfxAffineTransform t);
// r's width and height are taken as unsigned.
QKGfxIntegerRectangle QKGfxIntegerRectangleApplyAffineTransform(QKGfxIntegerRectangle r, QKGfxAffineTransform t);
QKGfxRectangle QKGfxRectangleIntersect(QKGfxRectangle r1, QKGfxRectangle r2);
QKGfxIntegerRectangle QKGfxIntegerRectangleIntersect(QKGfxIntegerRectangle r1, QKGfxIntegerRectangle r2);

// Floor of the origin, ceiling of the far edges; a zero float width or height empties both.
QKGfxIntegerRectangle QKGfxRectangleGetIntegerBounds(QKGfxRectangle r);
// The same rounding with each axis on its own: only a zero width empties the width, only a
// zero height the height (text drawing).
QKGfxIntegerRectangle QKGfxRectangleGetIntegerBoundsPerAxis(QKGfxRectangle r);

// The kit's 3 × 3 matrix in its row order (scaleX a, skewX c, transX tx / skewY b, scaleY d,
// transY ty / 0, 0, 1), its type cache unknown; back, the perspective row is ignored.
QKRasterMatrix QKGfxAffineTransformToKitMatrix(QKGfxAffineTransform t);
QKGfxAffineTransform QKGfxAffineTransformFromKitMatrix(const QKRasterMatrix &m);

// Kit integer rectangles {left, top, right, bottom}, used inside the layer: from a float
// rectangle by floor of left and top and ceiling of right and bottom; union takes the
// smaller left and top and the larger right and bottom; offset moves all four edges, outset
// moves left and top out by dx, dy and right and bottom by the same. Edges saturate.
QKRasterIRect QKGfxRectangleToKitIRect(QKGfxRectangle r);
QKGfxIntegerRectangle QKGfxKitIRectToIntegerRectangle(QKRasterIRect r);
QKRasterIRect QKGfxKitIRectUnion(QKRasterIRect a, QKRasterIRect b);
QKRasterIRect QKGfxKitIRectOffset(QKRasterIRect r, int32_t dx, int32_t dy);
QKRasterIRect QKGfxKitIRectOutset(QKRasterIRect r, int32_t dx, int32_t dy);

// Float to integer conversions of the layer: NaN gives 0, values beyond the range give its
// ends, others truncate toward zero.
int32_t QKGfxFloatToInt32(double value);
int16_t QKGfxFloatToInt16(double value);

// Each channel truncated from value × 255; callers clamp first.
QKGfxColor QKGfxColorMakeRGBA(float red, float green, float blue, float alpha);

// round(c · alpha / 255) for each colour channel, exactly; alpha kept.
inline QKGfxColor QKGfxColorPremultiply(QKGfxColor pixel) {
    uint32_t alpha = pixel >> 24;
    uint32_t rb = (pixel & 0x00ff00ffu) * alpha + 0x00800080u;
    uint32_t g = ((pixel >> 8) & 0x000000ffu) * alpha + 0x00000080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    g = ((g + (g >> 8)) >> 8) & 0x000000ffu;
    return (alpha << 24) | rb | (g << 8);
}

// Premultiplies count pixels from source into destination (which may be the source).
void QKGfxPremultiplyPixels(const QKGfxColor *source, QKGfxColor *destination, uint32_t count);
