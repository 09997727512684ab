// Drawing contexts of the graphics layer: a reference-counted handle that draws into 32-bit
// pixels through a kit canvas, with a chain of drawing states, a chain of layers, a current
// path under construction and a validity flag.
//
// Validity: the first operation that fails (memory, kit drawing, a restore with nothing
// saved, a second begin path, a path operation that is not provided) clears the flag, and
// nothing sets it again. Every operation on a null or invalid context does nothing (queries
// answer zero), so a drawing sequence is checked once, at its end, by QKGfxContextIsValid.
//
// Counts are plain: a context, its states and its layers belong to the engine thread.
#pragma once

#include "graphics/gfx/geometry.h"
#include "graphics/gfx/gradient.h"
#include "graphics/gfx/image.h"
#include "graphics/gfx/path.h"

#include <cstdint>

class QKRasterCanvas;

// Bitmap effects of a layer, copied whole into its record. Only an effect colour's alpha
// sets its strength; the colour is drawn opaque.
enum : uint8_t {
    kQKGfxLayerEffectColorOverlay = 1 << 0,
    kQKGfxLayerEffectInnerGlow = 1 << 1,
    kQKGfxLayerEffectInnerShadow = 1 << 2,
    kQKGfxLayerEffectOuterGlow = 1 << 3,
    kQKGfxLayerEffectDropShadow = 1 << 4,
};

struct QKGfxLayerColorOverlayEffect {
    QKGfxColor color;
    uint32_t blend_mode;
};

struct QKGfxLayerInnerGlowEffect {
    QKGfxColor color;
    uint32_t blend_mode;
    float size;
    float spread;
    uint8_t source; // 1 from the edges, 0 from the centre
};

struct QKGfxLayerShadowEffect {
    QKGfxColor color;
    uint32_t blend_mode;
    float size;
    float spread;
    float x_offset, y_offset; // user space
    uint8_t knockout;         // drop shadow: not shown under the layer's own pixels
};

struct QKGfxLayerOuterGlowEffect {
    QKGfxColor color;
    uint32_t blend_mode;
    float size;
    float spread;
    uint8_t source; // not used
};

struct QKGfxLayerEffects {
    uint8_t flags;
    QKGfxLayerColorOverlayEffect color_overlay;
    QKGfxLayerInnerGlowEffect inner_glow;
    QKGfxLayerShadowEffect inner_shadow;
    QKGfxLayerOuterGlowEffect outer_glow;
    QKGfxLayerShadowEffect drop_shadow;
};

enum : uint8_t {
    kQKGfxContextLayerHasEffects = 1 << 0,
};

// One layer of drawing. The base layer is made with the context over the target pixels and
// has no parent; the others are offscreen buffers at (x, y) in their parent's device pixels.
struct QKGfxContextLayer {
    QKRasterCanvas *canvas; // one reference held
    uint32_t nesting;       // layers begun on this one that needed no buffer
    int32_t x, y;
    uint8_t flags;
    QKGfxLayerEffects effects;
    QKGfxContextLayer *parent;
};

// Fill rules.
constexpr uint32_t kQKGfxFillRuleWinding = 0;
constexpr uint32_t kQKGfxFillRuleEvenOdd = 1;
// Paint styles.
constexpr uint32_t kQKGfxPaintStyleSolid = 0;
constexpr uint32_t kQKGfxPaintStyleStippled = 1;
// Join styles.
constexpr uint32_t kQKGfxJoinStyleBevel = 0;
constexpr uint32_t kQKGfxJoinStyleRound = 1;
constexpr uint32_t kQKGfxJoinStyleMiter = 2;
// Cap styles.
constexpr uint32_t kQKGfxCapStyleButt = 0;
constexpr uint32_t kQKGfxCapStyleRound = 1;
constexpr uint32_t kQKGfxCapStyleSquare = 2;
// Filter levels of images and patterns (the kit's four).
constexpr uint32_t kQKGfxFilterNone = 0;
constexpr uint32_t kQKGfxFilterLow = 1;
constexpr uint32_t kQKGfxFilterMedium = 2;
constexpr uint32_t kQKGfxFilterHigh = 3;

// One saved level of drawing attributes; the base state's values are in the comments. At
// most one of colour, pattern and gradient is in force per paint: setting any of them (or
// the paint style) drops the pattern and the gradient.
struct QKGfxContextState {
    float opacity;              // 1
    uint32_t blend_mode;        // 2, source over
    float flatness;             // 0: read only by the flatten operation
    uint8_t antialias;          // false
    QKGfxColor fill_color;      // 0xFF000000
    float fill_opacity;         // 0: kept, read by no drawing
    uint32_t fill_rule;         // 0
    QKGfxPatternRef fill_pattern;
    QKGfxGradientRef fill_gradient;
    uint32_t fill_paint_style;  // 0
    QKGfxColor stroke_color;    // 0xFF000000
    float stroke_opacity;       // 0: kept, read by no drawing
    float stroke_width;         // 0
    uint32_t join_style;        // 0, bevel
    uint32_t cap_style;         // 0, butt
    float miter_limit;          // 0
    QKGfxDashesRef dashes;
    QKGfxPatternRef stroke_pattern;
    QKGfxGradientRef stroke_gradient;
    uint32_t stroke_paint_style; // 0
    // Set on the state that was current when a layer began: it holds that layer's opacity
    // and blend mode, and a restore never pops the state above it.
    uint8_t is_layer_mark;
    QKGfxContextState *parent;
};

struct QKGfxContext {
    QKGfxContextState *state;
    QKGfxContextLayer *layer;
    QKGfxPathRef path;
    uint8_t valid;
    uint32_t references;
};
typedef QKGfxContext *QKGfxContextRef;

// Creation. Each answers false (having freed what it made) when memory runs out or the
// pixels cannot be described.
//
// A width × height bitmap of its own (premultiplied with alpha, else opaque); its pixels are
// not cleared.
bool QKGfxContextCreate(uint32_t width, uint32_t height, bool has_alpha, QKGfxContextRef &r_context);
// The caller's pixels, which must outlive the context.
bool QKGfxContextCreateWithPixels(uint32_t width, uint32_t height, uint32_t stride, void *pixels, bool has_alpha,
                                  QKGfxContextRef &r_context);
// The raster's pixels in place; an unpremultiplied raster is copied, so drawing never
// reaches it.
bool QKGfxContextCreateWithRaster(const QKGfxRaster &raster, QKGfxContextRef &r_context);
// The common core: a canvas over the bitmap (pixels shared) as the base layer.
bool QKGfxContextCreateWithKitBitmap(const QKRasterBitmap &bitmap, QKGfxContextRef &r_context);
// Null is accepted by both.
QKGfxContextRef QKGfxContextRetain(QKGfxContextRef context);
void QKGfxContextRelease(QKGfxContextRef context);
bool QKGfxContextIsValid(QKGfxContextRef context);

// States.
void QKGfxContextSave(QKGfxContextRef context);
// Pops the state pushed by the last save and restores the canvas's matrix and clip; with
// only the base state left the context becomes invalid.
void QKGfxContextRestore(QKGfxContextRef context);
// Opacities are clamped to 0..1.
void QKGfxContextSetOpacity(QKGfxContextRef context, float opacity);
void QKGfxContextSetFillOpacity(QKGfxContextRef context, float opacity);
void QKGfxContextSetStrokeOpacity(QKGfxContextRef context, float opacity);
void QKGfxContextSetBlendMode(QKGfxContextRef context, uint32_t mode);
void QKGfxContextSetFlatness(QKGfxContextRef context, float flatness);
void QKGfxContextSetShouldAntialias(QKGfxContextRef context, bool antialias);
void QKGfxContextSetFillRule(QKGfxContextRef context, uint32_t rule);
// Components clamped to 0..1.
void QKGfxContextSetFillRGBAColor(QKGfxContextRef context, float red, float green, float blue, float alpha);
void QKGfxContextSetStrokeRGBAColor(QKGfxContextRef context, float red, float green, float blue, float alpha);
// An invalid image leaves no pattern (the colour paints).
void QKGfxContextSetFillPattern(QKGfxContextRef context, QKGfxImageRef image, QKGfxAffineTransform transform,
                                uint32_t filter);
void QKGfxContextSetStrokePattern(QKGfxContextRef context, QKGfxImageRef image, QKGfxAffineTransform transform,
                                  uint32_t filter);
// Without both arrays no gradient is left (the colour paints).
void QKGfxContextSetFillGradient(QKGfxContextRef context, int32_t function, const float *offsets,
                                 const QKGfxColor *colors, uint32_t count, bool mirror, bool wrap, uint32_t repeats,
                                 QKGfxAffineTransform transform, uint32_t filter);
void QKGfxContextSetStrokeGradient(QKGfxContextRef context, int32_t function, const float *offsets,
                                   const QKGfxColor *colors, uint32_t count, bool mirror, bool wrap,
                                   uint32_t repeats, QKGfxAffineTransform transform, uint32_t filter);
void QKGfxContextSetFillPaintStyle(QKGfxContextRef context, uint32_t style);
void QKGfxContextSetStrokePaintStyle(QKGfxContextRef context, uint32_t style);
void QKGfxContextSetStrokeWidth(QKGfxContextRef context, float width);
void QKGfxContextSetStrokeMiterLimit(QKGfxContextRef context, float limit);
void QKGfxContextSetStrokeJoinStyle(QKGfxContextRef context, uint32_t style);
void QKGfxContextSetStrokeCapStyle(QKGfxContextRef context, uint32_t style);
// Count 0 leaves no dashes.
void QKGfxContextSetStrokeDashes(QKGfxContextRef context, float phase, const float *lengths, uint32_t count);

// Transform: each concatenation applies first to drawn coordinates.
void QKGfxContextConcatTransform(QKGfxContextRef context, QKGfxAffineTransform transform);
void QKGfxContextTranslate(QKGfxContextRef context, float dx, float dy);
void QKGfxContextScale(QKGfxContextRef context, float sx, float sy);
void QKGfxContextRotate(QKGfxContextRef context, float degrees);
// The transform from user space to the target's pixels, inside layers too.
void QKGfxContextSetTransform(QKGfxContextRef context, QKGfxAffineTransform transform);
void QKGfxContextResetTransform(QKGfxContextRef context);
// The current canvas's total matrix (identity for a null or invalid context): inside a
// layer, onto the layer's own pixels, like the device clip bounds.
QKGfxAffineTransform QKGfxContextGetDeviceTransform(QKGfxContextRef context);

// Clip. Rectangles are user space, antialiased when the state says so.
void QKGfxContextSetClipToRect(QKGfxContextRef context, QKGfxRectangle rect);
void QKGfxContextClipToRect(QKGfxContextRef context, QKGfxRectangle rect);
// A region in user space, mapped through the total matrix unless that is the identity.
void QKGfxContextClipToRegion(QKGfxContextRef context, QKGfxRegionRef region);
// Regions in device pixels; nothing for a null region.
void QKGfxContextSetClipToDeviceRegion(QKGfxContextRef context, QKGfxRegionRef region);
void QKGfxContextClipToDeviceRegion(QKGfxContextRef context, QKGfxRegionRef region);
// Intersects with the current path (the state's fill rule and antialias) and discards it.
void QKGfxContextClipToPath(QKGfxContextRef context);
QKGfxRectangle QKGfxContextGetDeviceClipBounds(QKGfxContextRef context);
// The device clip bounds mapped back to user space (bounding box); {0, 0, 0, 0} when the
// matrix has no inverse.
QKGfxRectangle QKGfxContextGetClipBounds(QKGfxContextRef context);

// The current path: each step creates it when there is none, and the context's validity
// afterwards is the path's.
// A second begin while a path is open invalidates the context.
void QKGfxContextBeginPath(QKGfxContextRef context);
void QKGfxContextMoveTo(QKGfxContextRef context, QKGfxPoint point);
void QKGfxContextLineTo(QKGfxContextRef context, QKGfxPoint point);
void QKGfxContextQuadraticTo(QKGfxContextRef context, QKGfxPoint control, QKGfxPoint end);
void QKGfxContextCubicTo(QKGfxContextRef context, QKGfxPoint control_1, QKGfxPoint control_2, QKGfxPoint end);
void QKGfxContextCloseSubpath(QKGfxContextRef context);
// Accepted; adds nothing.
void QKGfxContextArcTo(QKGfxContextRef context, QKGfxSize radii, float rotation, bool large_arc, bool sweep,
                       QKGfxPoint end);
void QKGfxContextAddRectangle(QKGfxContextRef context, QKGfxRectangle rect);
void QKGfxContextAddRoundedRectangle(QKGfxContextRef context, QKGfxRectangle rect, float rx, float ry);
// Ovals and arcs by centre and full size; angles in degrees clockwise from the x axis.
void QKGfxContextAddEllipse(QKGfxContextRef context, QKGfxPoint center, QKGfxSize size);
void QKGfxContextAddArc(QKGfxContextRef context, QKGfxPoint center, QKGfxSize size, float rotation, float start,
                        float end);
void QKGfxContextAddSegment(QKGfxContextRef context, QKGfxPoint center, QKGfxSize size, float rotation, float start,
                            float end);
void QKGfxContextAddSector(QKGfxContextRef context, QKGfxPoint center, QKGfxSize size, float rotation, float start,
                           float end);
void QKGfxContextAddLine(QKGfxContextRef context, QKGfxPoint from, QKGfxPoint to);
void QKGfxContextAddPolygon(QKGfxContextRef context, const QKGfxPoint *points, uint32_t count);
void QKGfxContextAddPolyline(QKGfxContextRef context, const QKGfxPoint *points, uint32_t count);
void QKGfxContextAddPath(QKGfxContextRef context, QKGfxPathRef path);
// A 0.25 × 0.25 rectangle whose top-left corner is the point.
void QKGfxContextAddDot(QKGfxContextRef context, QKGfxPoint point);
// An immutable copy of the current path; false when there is none.
bool QKGfxContextCopyPath(QKGfxContextRef context, QKGfxPathRef &r_path);
// The path operations give no result, so each of these leaves the context invalid.
void QKGfxContextThickenPath(QKGfxContextRef context);
void QKGfxContextFlattenPath(QKGfxContextRef context);
void QKGfxContextSimplifyPath(QKGfxContextRef context);

// Drawing of the current path, which is discarded when drawn. False (and nothing changed)
// without a current path; a failed drawing keeps the path and invalidates the context.
bool QKGfxContextFill(QKGfxContextRef context);
bool QKGfxContextStroke(QKGfxContextRef context);
// Strokes only when the fill succeeded; discards the path only when both did.
bool QKGfxContextFillAndStroke(QKGfxContextRef context);

// Images: nothing for an invalid image; the drawing's success becomes the validity.
void QKGfxContextDrawImage(QKGfxContextRef context, QKGfxImageRef image, QKGfxRectangle destination,
                           uint32_t filter);
void QKGfxContextDrawImageSourceRect(QKGfxContextRef context, QKGfxImageRef image, QKGfxRectangle source,
                                     QKGfxRectangle destination, uint32_t filter);
// Nine parts: the image stretched around the centre rectangle (rounded inwards).
void QKGfxContextDrawImageWithCenterRect(QKGfxContextRef context, QKGfxImageRef image, QKGfxRectangle center,
                                         QKGfxRectangle destination, uint32_t filter);
// The raster wrapped, not copied.
void QKGfxContextDrawPixels(QKGfxContextRef context, const QKGfxRaster &raster, QKGfxRectangle destination,
                            uint32_t filter);
// An image sharing the current layer's pixels.
bool QKGfxContextCopyImage(QKGfxContextRef context, QKGfxImageRef &r_image);

// Layers (graphics/gfx/context_layers.cpp).
void QKGfxContextBeginLayer(QKGfxContextRef context, bool force);
void QKGfxContextBeginLayerWithEffects(QKGfxContextRef context, QKGfxRectangle shape,
                                       const QKGfxLayerEffects &effects);
void QKGfxContextEndLayer(QKGfxContextRef context);
