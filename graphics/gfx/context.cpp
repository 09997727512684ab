#include "graphics/gfx/context.h"

#include "foundation/value.h"
#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/context_internal.h"
#include "graphics/gfx/legacy_gradient_shader.h"
#include "graphics/gfx/text.h"
#include "platform/raster/canvas.h"
#include "platform/raster/draw.h"

#include <cmath>
#include <new>

// Values from outside are clamped before they reach a paint: NaN counts as 0.
static float Clamp01(float value) {
    if (!(value > 0))
        return 0;
    return value > 1 ? 1 : value;
}

static QKRasterMatrix KitMatrix(QKGfxAffineTransform t) { return QKGfxAffineTransformToKitMatrix(t); }

// States.

static const QKGfxContextState kBaseState = {
    .opacity = 1,
    .blend_mode = 2,
    .flatness = 0,
    .antialias = 0,
    .fill_color = 0xFF000000,
    .fill_opacity = 0,
    .fill_rule = kQKGfxFillRuleWinding,
    .fill_pattern = nullptr,
    .fill_gradient = nullptr,
    .fill_paint_style = kQKGfxPaintStyleSolid,
    .stroke_color = 0xFF000000,
    .stroke_opacity = 0,
    .stroke_width = 0,
    .join_style = kQKGfxJoinStyleBevel,
    .cap_style = kQKGfxCapStyleButt,
    .miter_limit = 0,
    .dashes = nullptr,
    .stroke_pattern = nullptr,
    .stroke_gradient = nullptr,
    .stroke_paint_style = kQKGfxPaintStyleSolid,
    .is_layer_mark = 0,
    .parent = nullptr,
};

static void DropPaints(QKGfxPatternRef &x_pattern, QKGfxGradientRef &x_gradient) {
    QKGfxPatternRelease(x_pattern);
    QKGfxGradientRelease(x_gradient);
    x_pattern = nullptr;
    x_gradient = nullptr;
}

static void FreeState(QKGfxContextState *state) {
    DropPaints(state->fill_pattern, state->fill_gradient);
    DropPaints(state->stroke_pattern, state->stroke_gradient);
    QKGfxDashesRelease(state->dashes);
    QKMemoryDelete(state);
}

// A copy of source (references retained, mark cleared) over parent.
static bool CopyState(const QKGfxContextState &source, QKGfxContextState *parent, QKGfxContextState *&r_state) {
    QKGfxContextState *state = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxContextState), state))
        return false;
    *state = source;
    QKGfxPatternRetain(state->fill_pattern);
    QKGfxGradientRetain(state->fill_gradient);
    QKGfxPatternRetain(state->stroke_pattern);
    QKGfxGradientRetain(state->stroke_gradient);
    QKGfxDashesRetain(state->dashes);
    state->is_layer_mark = 0;
    state->parent = parent;
    r_state = state;
    return true;
}

bool QKGfxContextPushState(QKGfxContextRef context) {
    QKGfxContextState *state = nullptr;
    if (!CopyState(*context->state, context->state, state)) {
        context->valid = 0;
        return false;
    }
    context->state = state;
    return true;
}

void QKGfxContextPopState(QKGfxContextRef context) {
    QKGfxContextState *state = context->state;
    if (state->parent == nullptr)
        return;
    context->state = state->parent;
    FreeState(state);
}

// Layers.

bool QKGfxContextLayerCreate(QKRasterCanvas *canvas, int32_t x, int32_t y, QKGfxContextLayer *&r_layer) {
    QKGfxContextLayer *layer = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxContextLayer), layer))
        return false;
    QKRasterRetain(canvas);
    layer->canvas = canvas;
    layer->x = x;
    layer->y = y;
    r_layer = layer;
    return true;
}

void QKGfxContextLayerDestroy(QKGfxContextLayer *layer) {
    if (layer == nullptr)
        return;
    QKRasterRelease(layer->canvas);
    QKMemoryDelete(layer);
}

void QKGfxContextPushLayer(QKGfxContextRef context, QKGfxContextLayer *layer) {
    layer->parent = context->layer;
    context->layer = layer;
}

QKGfxContextLayer *QKGfxContextPopLayer(QKGfxContextRef context) {
    QKGfxContextLayer *layer = context->layer;
    if (layer->parent == nullptr)
        return nullptr;
    context->layer = layer->parent;
    layer->parent = nullptr;
    return layer;
}

QKRasterCanvas *QKGfxContextGetCanvas(QKGfxContextRef context) { return context->layer->canvas; }
QKGfxContextState *QKGfxContextGetState(QKGfxContextRef context) { return context->state; }
QKGfxContextLayer *QKGfxContextGetLayer(QKGfxContextRef context) { return context->layer; }
QKRasterIRect QKGfxContextGetDeviceClipIRect(QKGfxContextRef context) {
    return context->layer->canvas->deviceClipBounds();
}
void QKGfxContextInvalidate(QKGfxContextRef context) { context->valid = 0; }

void QKGfxPaintSetBlendMode(QKRasterPaint &x_paint, uint32_t blend_mode) {
    QKRasterTransferMode *mode = QKGfxGetBlendModeTransfer(blend_mode);
    x_paint.setMode(mode);
    QKRasterRelease(mode);
}

// Creation and ownership.

static void FreeContext(QKGfxContextRef context) {
    QKGfxTextForgetContext(context);
    while (context->state != nullptr) {
        QKGfxContextState *state = context->state;
        context->state = state->parent;
        FreeState(state);
    }
    while (context->layer != nullptr) {
        QKGfxContextLayer *layer = context->layer;
        context->layer = layer->parent;
        QKGfxContextLayerDestroy(layer);
    }
    QKGfxPathRelease(context->path);
    QKMemoryDelete(context);
}

bool QKGfxContextCreateWithKitBitmap(const QKRasterBitmap &bitmap, QKGfxContextRef &r_context) {
    QKGfxContext *context = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxContext), context))
        return false;
    QKRasterCanvas *canvas = nullptr;
    bool made = QKRasterCanvas::create(bitmap, canvas);
    if (made) {
        made = QKGfxContextLayerCreate(canvas, 0, 0, context->layer);
        QKRasterRelease(canvas);
    }
    if (!made || !CopyState(kBaseState, nullptr, context->state)) {
        FreeContext(context);
        return false;
    }
    context->valid = 1;
    context->references = 1;
    r_context = context;
    return true;
}

bool QKGfxContextCreate(uint32_t width, uint32_t height, bool has_alpha, QKGfxContextRef &r_context) {
    QKRasterBitmap bitmap;
    if (!bitmap.configure(kQKRasterFormat32, has_alpha ? kQKRasterAlphaPremultiplied : kQKRasterAlphaOpaque, width,
                          height) ||
        !bitmap.allocatePixels())
        return false;
    return QKGfxContextCreateWithKitBitmap(bitmap, r_context);
}

bool QKGfxContextCreateWithPixels(uint32_t width, uint32_t height, uint32_t stride, void *pixels, bool has_alpha,
                                  QKGfxContextRef &r_context) {
    QKRasterBitmap bitmap;
    if (pixels == nullptr ||
        !bitmap.configure(kQKRasterFormat32, has_alpha ? kQKRasterAlphaPremultiplied : kQKRasterAlphaOpaque, width,
                          height, stride))
        return false;
    bitmap.wrapPixels(pixels);
    return QKGfxContextCreateWithKitBitmap(bitmap, r_context);
}

bool QKGfxContextCreateWithRaster(const QKGfxRaster &raster, QKGfxContextRef &r_context) {
    // A context draws 32-bit words; an 8-bit mask is no target.
    if (raster.format == kQKGfxRasterFormatAlpha)
        return false;
    QKRasterBitmap bitmap;
    if (!QKGfxRasterToKitBitmap(raster, kQKGfxRasterWrap, bitmap))
        return false;
    return QKGfxContextCreateWithKitBitmap(bitmap, r_context);
}

QKGfxContextRef QKGfxContextRetain(QKGfxContextRef context) {
    if (context != nullptr)
        context->references++;
    return context;
}

void QKGfxContextRelease(QKGfxContextRef context) {
    if (context != nullptr && --context->references == 0)
        FreeContext(context);
}

bool QKGfxContextIsValid(QKGfxContextRef context) { return context != nullptr && context->valid != 0; }

// States.

void QKGfxContextSave(QKGfxContextRef context) {
    if (!QKGfxContextIsValid(context))
        return;
    if (!context->layer->canvas->save()) {
        context->valid = 0;
        return;
    }
    QKGfxContextPushState(context);
}

void QKGfxContextRestore(QKGfxContextRef context) {
    if (!QKGfxContextIsValid(context))
        return;
    QKGfxContextState *state = context->state;
    if (state->parent == nullptr) {
        context->valid = 0;
        return;
    }
    // The state a layer pushed stays until the layer ends.
    if (!state->parent->is_layer_mark)
        QKGfxContextPopState(context);
    context->layer->canvas->restore();
}

// The current state of a valid context, else null.
static QKGfxContextState *State(QKGfxContextRef context) {
    return QKGfxContextIsValid(context) ? context->state : nullptr;
}

void QKGfxContextSetOpacity(QKGfxContextRef context, float opacity) {
    if (QKGfxContextState *s = State(context))
        s->opacity = Clamp01(opacity);
}

void QKGfxContextSetFillOpacity(QKGfxContextRef context, float opacity) {
    if (QKGfxContextState *s = State(context))
        s->fill_opacity = Clamp01(opacity);
}

void QKGfxContextSetStrokeOpacity(QKGfxContextRef context, float opacity) {
    if (QKGfxContextState *s = State(context))
        s->stroke_opacity = Clamp01(opacity);
}

void QKGfxContextSetBlendMode(QKGfxContextRef context, uint32_t mode) {
    if (QKGfxContextState *s = State(context))
        s->blend_mode = mode;
}

void QKGfxContextSetFlatness(QKGfxContextRef context, float flatness) {
    if (QKGfxContextState *s = State(context))
        s->flatness = flatness;
}

void QKGfxContextSetShouldAntialias(QKGfxContextRef context, bool antialias) {
    if (QKGfxContextState *s = State(context))
        s->antialias = antialias ? 1 : 0;
}

void QKGfxContextSetFillRule(QKGfxContextRef context, uint32_t rule) {
    if (QKGfxContextState *s = State(context))
        s->fill_rule = rule;
}

static QKGfxColor ClampedColor(float red, float green, float blue, float alpha) {
    return QKGfxColorMakeRGBA(Clamp01(red), Clamp01(green), Clamp01(blue), Clamp01(alpha));
}

void QKGfxContextSetFillRGBAColor(QKGfxContextRef context, float red, float green, float blue, float alpha) {
    if (QKGfxContextState *s = State(context)) {
        DropPaints(s->fill_pattern, s->fill_gradient);
        s->fill_color = ClampedColor(red, green, blue, alpha);
    }
}

void QKGfxContextSetStrokeRGBAColor(QKGfxContextRef context, float red, float green, float blue, float alpha) {
    if (QKGfxContextState *s = State(context)) {
        DropPaints(s->stroke_pattern, s->stroke_gradient);
        s->stroke_color = ClampedColor(red, green, blue, alpha);
    }
}

static void SetPattern(QKGfxContextRef context, QKGfxPatternRef &x_pattern, QKGfxGradientRef &x_gradient,
                       QKGfxImageRef image, QKGfxAffineTransform transform, uint32_t filter) {
    DropPaints(x_pattern, x_gradient);
    if (QKGfxImageIsValid(image) && !QKGfxPatternCreate(image, transform, int32_t(filter), x_pattern))
        context->valid = 0;
}

void QKGfxContextSetFillPattern(QKGfxContextRef context, QKGfxImageRef image, QKGfxAffineTransform transform,
                                uint32_t filter) {
    if (QKGfxContextState *s = State(context))
        SetPattern(context, s->fill_pattern, s->fill_gradient, image, transform, filter);
}

void QKGfxContextSetStrokePattern(QKGfxContextRef context, QKGfxImageRef image, QKGfxAffineTransform transform,
                                  uint32_t filter) {
    if (QKGfxContextState *s = State(context))
        SetPattern(context, s->stroke_pattern, s->stroke_gradient, image, transform, filter);
}

static void SetGradient(QKGfxContextRef context, QKGfxPatternRef &x_pattern, QKGfxGradientRef &x_gradient,
                        int32_t function, const float *offsets, const QKGfxColor *colors, uint32_t count,
                        bool mirror, bool wrap, uint32_t repeats, QKGfxAffineTransform transform, uint32_t filter) {
    DropPaints(x_pattern, x_gradient);
    if (offsets != nullptr && colors != nullptr &&
        !QKGfxGradientCreate(function, offsets, colors, count, mirror, wrap, repeats, transform, int32_t(filter),
                             x_gradient))
        context->valid = 0;
}

void QKGfxContextSetFillGradient(QKGfxContextRef context, int32_t function, const float *offsets,
                                 const QKGfxColor *colors, uint32_t count, bool mirror, bool wrap, uint32_t repeats,
                                 QKGfxAffineTransform transform, uint32_t filter) {
    if (QKGfxContextState *s = State(context))
        SetGradient(context, s->fill_pattern, s->fill_gradient, function, offsets, colors, count, mirror, wrap,
                    repeats, transform, filter);
}

void QKGfxContextSetStrokeGradient(QKGfxContextRef context, int32_t function, const float *offsets,
                                   const QKGfxColor *colors, uint32_t count, bool mirror, bool wrap,
                                   uint32_t repeats, QKGfxAffineTransform transform, uint32_t filter) {
    if (QKGfxContextState *s = State(context))
        SetGradient(context, s->stroke_pattern, s->stroke_gradient, function, offsets, colors, count, mirror, wrap,
                    repeats, transform, filter);
}

void QKGfxContextSetFillPaintStyle(QKGfxContextRef context, uint32_t style) {
    if (QKGfxContextState *s = State(context)) {
        DropPaints(s->fill_pattern, s->fill_gradient);
        s->fill_paint_style = style;
    }
}

void QKGfxContextSetStrokePaintStyle(QKGfxContextRef context, uint32_t style) {
    if (QKGfxContextState *s = State(context)) {
        DropPaints(s->stroke_pattern, s->stroke_gradient);
        s->stroke_paint_style = style;
    }
}

void QKGfxContextSetStrokeWidth(QKGfxContextRef context, float width) {
    if (QKGfxContextState *s = State(context))
        s->stroke_width = width;
}

void QKGfxContextSetStrokeMiterLimit(QKGfxContextRef context, float limit) {
    if (QKGfxContextState *s = State(context))
        s->miter_limit = limit;
}

void QKGfxContextSetStrokeJoinStyle(QKGfxContextRef context, uint32_t style) {
    if (QKGfxContextState *s = State(context))
        s->join_style = style;
}

void QKGfxContextSetStrokeCapStyle(QKGfxContextRef context, uint32_t style) {
    if (QKGfxContextState *s = State(context))
        s->cap_style = style;
}

void QKGfxContextSetStrokeDashes(QKGfxContextRef context, float phase, const float *lengths, uint32_t count) {
    QKGfxContextState *s = State(context);
    if (s == nullptr)
        return;
    QKGfxDashesRelease(s->dashes);
    s->dashes = nullptr;
    if (count == 0)
        return;
    if (lengths == nullptr || !QKGfxDashesCreate(phase, lengths, count, s->dashes))
        context->valid = 0;
}

// Transform.

static QKRasterCanvas *Canvas(QKGfxContextRef context) {
    return QKGfxContextIsValid(context) ? context->layer->canvas : nullptr;
}

void QKGfxContextConcatTransform(QKGfxContextRef context, QKGfxAffineTransform transform) {
    if (QKRasterCanvas *canvas = Canvas(context))
        canvas->concat(KitMatrix(transform));
}

void QKGfxContextTranslate(QKGfxContextRef context, float dx, float dy) {
    QKGfxContextConcatTransform(context, QKGfxAffineTransformMakeTranslation(dx, dy));
}

void QKGfxContextScale(QKGfxContextRef context, float sx, float sy) {
    QKGfxContextConcatTransform(context, QKGfxAffineTransformMakeScale(sx, sy));
}

void QKGfxContextRotate(QKGfxContextRef context, float degrees) {
    QKGfxContextConcatTransform(context, QKGfxAffineTransformMakeRotation(degrees));
}

// A layer's canvas draws into its own buffer, whose pixel (0, 0) is at the sum of the
// layers' origins in the target's pixels; a transform given whole maps onto the target, so
// that offset is taken off again.
void QKGfxContextSetTransform(QKGfxContextRef context, QKGfxAffineTransform transform) {
    QKRasterCanvas *canvas = Canvas(context);
    if (canvas == nullptr)
        return;
    double dx = 0, dy = 0;
    for (const QKGfxContextLayer *layer = context->layer; layer->parent != nullptr; layer = layer->parent) {
        dx += layer->x;
        dy += layer->y;
    }
    transform.tx = float(double(transform.tx) - dx);
    transform.ty = float(double(transform.ty) - dy);
    canvas->setMatrix(KitMatrix(transform));
}

void QKGfxContextResetTransform(QKGfxContextRef context) {
    QKGfxContextSetTransform(context, QKGfxAffineTransformMakeIdentity());
}

QKGfxAffineTransform QKGfxContextGetDeviceTransform(QKGfxContextRef context) {
    QKRasterCanvas *canvas = Canvas(context);
    if (canvas == nullptr)
        return QKGfxAffineTransformMakeIdentity();
    return QKGfxAffineTransformFromKitMatrix(canvas->totalMatrix());
}

// Clip.

static void ClipRect(QKGfxContextRef context, QKGfxRectangle rect, QKRasterClipOp op) {
    if (QKRasterCanvas *canvas = Canvas(context))
        canvas->clipRect({rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}, op,
                         context->state->antialias != 0);
}

void QKGfxContextSetClipToRect(QKGfxContextRef context, QKGfxRectangle rect) {
    ClipRect(context, rect, kQKRasterClipReplace);
}

void QKGfxContextClipToRect(QKGfxContextRef context, QKGfxRectangle rect) {
    ClipRect(context, rect, kQKRasterClipIntersect);
}

static void ClipDeviceRegion(QKGfxContextRef context, QKGfxRegionRef region, QKRasterClipOp op) {
    QKRasterCanvas *canvas = Canvas(context);
    if (canvas == nullptr || region == nullptr)
        return;
    if (!canvas->clipDeviceRegion(*QKGfxRegionGetKitRegion(region), op))
        context->valid = 0;
}

void QKGfxContextClipToRegion(QKGfxContextRef context, QKGfxRegionRef region) {
    QKRasterCanvas *canvas = Canvas(context);
    if (canvas == nullptr || region == nullptr)
        return;
    QKGfxAffineTransform transform = QKGfxAffineTransformFromKitMatrix(canvas->totalMatrix());
    if (QKGfxAffineTransformIsIdentity(transform)) {
        ClipDeviceRegion(context, region, kQKRasterClipIntersect);
        return;
    }
    // Only what the clip keeps is mapped: the mapping's time follows the clip, not the region.
    QKGfxRegionRef mapped = nullptr;
    if (!QKGfxRegionCopyWithTransformInside(region, transform, canvas->deviceClipBounds(), mapped)) {
        context->valid = 0;
        return;
    }
    ClipDeviceRegion(context, mapped, kQKRasterClipIntersect);
    QKGfxRegionDestroy(mapped);
}

void QKGfxContextSetClipToDeviceRegion(QKGfxContextRef context, QKGfxRegionRef region) {
    ClipDeviceRegion(context, region, kQKRasterClipReplace);
}

void QKGfxContextClipToDeviceRegion(QKGfxContextRef context, QKGfxRegionRef region) {
    ClipDeviceRegion(context, region, kQKRasterClipIntersect);
}

static QKRasterFillType FillType(const QKGfxContextState &state) {
    return state.fill_rule == kQKGfxFillRuleEvenOdd ? kQKRasterFillEvenOdd : kQKRasterFillWinding;
}

void QKGfxContextClipToPath(QKGfxContextRef context) {
    QKRasterCanvas *canvas = Canvas(context);
    if (canvas == nullptr || context->path == nullptr)
        return;
    context->path->path.setFillType(FillType(*context->state));
    bool clipped = canvas->clipPath(context->path->path, kQKRasterClipIntersect, context->state->antialias != 0);
    QKGfxPathRelease(context->path);
    context->path = nullptr;
    if (!clipped)
        context->valid = 0;
}

static QKGfxRectangle FromIRect(const QKRasterIRect &r) {
    return {float(r.left), float(r.top), float(r.right) - float(r.left), float(r.bottom) - float(r.top)};
}

QKGfxRectangle QKGfxContextGetDeviceClipBounds(QKGfxContextRef context) {
    QKRasterCanvas *canvas = Canvas(context);
    if (canvas == nullptr)
        return {0, 0, 0, 0};
    return FromIRect(canvas->deviceClipBounds());
}

QKGfxRectangle QKGfxContextGetClipBounds(QKGfxContextRef context) {
    QKRasterCanvas *canvas = Canvas(context);
    if (canvas == nullptr)
        return {0, 0, 0, 0};
    QKRasterMatrix inverse;
    if (!QKRasterMatrixInvert(canvas->totalMatrix(), inverse))
        return {0, 0, 0, 0};
    QKRasterIRect device = canvas->deviceClipBounds();
    QKRasterRect user = QKRasterMatrixMapRect(
        inverse, {float(device.left), float(device.top), float(device.right), float(device.bottom)});
    return {user.left, user.top, user.right - user.left, user.bottom - user.top};
}

// The current path.

// The current path of a valid context, made when there is none; null when the context is
// invalid or the path cannot be made (the context then invalid).
static QKGfxPathRef CurrentPath(QKGfxContextRef context) {
    if (!QKGfxContextIsValid(context))
        return nullptr;
    if (context->path == nullptr && !QKGfxPathCreate(context->path)) {
        context->valid = 0;
        return nullptr;
    }
    return context->path;
}

// The context's validity follows its path's after each step.
static void Settle(QKGfxContextRef context) {
    if (!QKGfxPathIsValid(context->path))
        context->valid = 0;
}

void QKGfxContextBeginPath(QKGfxContextRef context) {
    if (!QKGfxContextIsValid(context))
        return;
    if (context->path != nullptr) {
        context->valid = 0;
        return;
    }
    if (CurrentPath(context) != nullptr)
        Settle(context);
}

#define QK_PATH_STEP(call)                                                                                           \
    do {                                                                                                             \
        QKGfxPathRef path = CurrentPath(context);                                                                    \
        if (path == nullptr)                                                                                         \
            return;                                                                                                  \
        call;                                                                                                        \
        Settle(context);                                                                                             \
    } while (0)

void QKGfxContextMoveTo(QKGfxContextRef context, QKGfxPoint p) { QK_PATH_STEP(QKGfxPathMoveTo(path, p.x, p.y)); }

void QKGfxContextLineTo(QKGfxContextRef context, QKGfxPoint p) { QK_PATH_STEP(QKGfxPathLineTo(path, p.x, p.y)); }

void QKGfxContextQuadraticTo(QKGfxContextRef context, QKGfxPoint control, QKGfxPoint end) {
    QK_PATH_STEP(QKGfxPathQuadraticTo(path, control.x, control.y, end.x, end.y));
}

void QKGfxContextCubicTo(QKGfxContextRef context, QKGfxPoint control_1, QKGfxPoint control_2, QKGfxPoint end) {
    QK_PATH_STEP(QKGfxPathCubicTo(path, control_1.x, control_1.y, control_2.x, control_2.y, end.x, end.y));
}

void QKGfxContextCloseSubpath(QKGfxContextRef context) { QK_PATH_STEP(QKGfxPathCloseSubpath(path)); }

void QKGfxContextArcTo(QKGfxContextRef context, QKGfxSize radii, float rotation, bool large_arc, bool sweep,
                       QKGfxPoint end) {
    QK_PATH_STEP(QKGfxPathArcTo(path, radii.width, radii.height, rotation, large_arc, sweep, end.x, end.y));
}

void QKGfxContextAddRectangle(QKGfxContextRef context, QKGfxRectangle r) {
    QK_PATH_STEP(QKGfxPathAddRectangle(path, r.x, r.y, r.width, r.height));
}

void QKGfxContextAddRoundedRectangle(QKGfxContextRef context, QKGfxRectangle r, float rx, float ry) {
    QK_PATH_STEP(QKGfxPathAddRoundedRectangle(path, r.x, r.y, r.width, r.height, rx, ry));
}

void QKGfxContextAddEllipse(QKGfxContextRef context, QKGfxPoint center, QKGfxSize size) {
    QK_PATH_STEP(QKGfxPathAddEllipse(path, center.x, center.y, size.width, size.height));
}

void QKGfxContextAddArc(QKGfxContextRef context, QKGfxPoint center, QKGfxSize size, float rotation, float start,
                        float end) {
    QK_PATH_STEP(QKGfxPathAddArc(path, center.x, center.y, size.width, size.height, rotation, start, end));
}

void QKGfxContextAddSegment(QKGfxContextRef context, QKGfxPoint center, QKGfxSize size, float rotation, float start,
                            float end) {
    QK_PATH_STEP(QKGfxPathAddSegment(path, center.x, center.y, size.width, size.height, rotation, start, end));
}

void QKGfxContextAddSector(QKGfxContextRef context, QKGfxPoint center, QKGfxSize size, float rotation, float start,
                           float end) {
    QK_PATH_STEP(QKGfxPathAddSector(path, center.x, center.y, size.width, size.height, rotation, start, end));
}

void QKGfxContextAddLine(QKGfxContextRef context, QKGfxPoint from, QKGfxPoint to) {
    QK_PATH_STEP(QKGfxPathAddLine(path, from.x, from.y, to.x, to.y));
}

void QKGfxContextAddPolygon(QKGfxContextRef context, const QKGfxPoint *points, uint32_t count) {
    QK_PATH_STEP(QKGfxPathAddPolygon(path, points, count));
}

void QKGfxContextAddPolyline(QKGfxContextRef context, const QKGfxPoint *points, uint32_t count) {
    QK_PATH_STEP(QKGfxPathAddPolyline(path, points, count));
}

void QKGfxContextAddPath(QKGfxContextRef context, QKGfxPathRef other) {
    QK_PATH_STEP(QKGfxPathAddPath(path, other));
}

void QKGfxContextAddDot(QKGfxContextRef context, QKGfxPoint p) {
    QK_PATH_STEP(QKGfxPathAddRectangle(path, p.x, p.y, 0.25f, 0.25f));
}

#undef QK_PATH_STEP

bool QKGfxContextCopyPath(QKGfxContextRef context, QKGfxPathRef &r_path) {
    if (!QKGfxContextIsValid(context) || context->path == nullptr)
        return false;
    return QKGfxPathCopy(context->path, r_path);
}

// Replaces the current path by an operation's result; the operations give none, so the
// context ends invalid.
template <typename Operation> static void ReplacePath(QKGfxContextRef context, Operation operation) {
    QKGfxPathRef path = CurrentPath(context);
    if (path == nullptr)
        return;
    QKGfxPathRef result = nullptr;
    if (!operation(path, result)) {
        context->valid = 0;
        return;
    }
    QKGfxPathRelease(context->path);
    context->path = result;
    Settle(context);
}

void QKGfxContextThickenPath(QKGfxContextRef context) {
    ReplacePath(context, [context](QKGfxPathRef path, QKGfxPathRef &r_result) {
        return QKGfxPathThicken(path, context->state, r_result);
    });
}

void QKGfxContextFlattenPath(QKGfxContextRef context) {
    ReplacePath(context, [context](QKGfxPathRef path, QKGfxPathRef &r_result) {
        return QKGfxPathFlatten(path, context->state->flatness, r_result);
    });
}

void QKGfxContextSimplifyPath(QKGfxContextRef context) {
    ReplacePath(context, [](QKGfxPathRef path, QKGfxPathRef &r_result) { return QKGfxPathSimplify(path, r_result); });
}

// Paints.

// True when the matrix does no more than translate.
static bool OnlyTranslates(const QKRasterMatrix &matrix) {
    return (QKRasterMatrixComputeType(matrix) & ~kQKRasterMatrixTranslate) == 0;
}

// The common set-up of a fill or stroke paint from one of the state's paints.
static bool SetUpPaint(QKGfxContextRef context, QKGfxColor color, QKGfxPatternRef pattern, QKGfxGradientRef gradient,
                       uint32_t style, QKRasterPaint &r_paint) {
    QKRasterCanvas *canvas = context->layer->canvas;
    QKRasterShader *shader = nullptr;
    int32_t filter = 0;
    if (gradient != nullptr) {
        if (!QKGfxGradientCreateShader(gradient, QKGfxContextGetClipBounds(context), shader))
            return false;
    } else if (pattern != nullptr) {
        QKRasterMatrix local = KitMatrix(pattern->transform), combined;
        QKRasterMatrixConcat(canvas->totalMatrix(), local, combined);
        // Filtering only where the pattern's pixels do not land on the device grid.
        filter = OnlyTranslates(combined) ? 0 : pattern->filter;
        if (!QKGfxImageIsValid(pattern->image) ||
            !QKRasterBitmapShader::create(pattern->image->bitmap, filter, local, shader))
            return false;
    } else if (style == kQKGfxPaintStyleStippled) {
        r_paint.maskFilter = kQKRasterMaskFilterStipple;
    }
    r_paint.color = color;
    r_paint.setShader(shader);
    QKRasterRelease(shader);
    r_paint.filter = QKRasterFilter(filter);
    r_paint.antialias = context->state->antialias != 0;
    QKGfxPaintSetBlendMode(r_paint, context->state->blend_mode);
    return true;
}

static bool SetUpFillPaint(QKGfxContextRef context, QKRasterPaint &r_paint) {
    const QKGfxContextState &s = *context->state;
    if (!SetUpPaint(context, s.fill_color, s.fill_pattern, s.fill_gradient, s.fill_paint_style, r_paint))
        return false;
    r_paint.style = kQKRasterPaintFill;
    return true;
}

static QKRasterStrokeJoin KitJoin(uint32_t style) {
    switch (style) {
    case kQKGfxJoinStyleRound:
        return kQKRasterJoinRound;
    case kQKGfxJoinStyleMiter:
        return kQKRasterJoinMiter;
    default:
        return kQKRasterJoinBevel;
    }
}

static QKRasterStrokeCap KitCap(uint32_t style) {
    switch (style) {
    case kQKGfxCapStyleRound:
        return kQKRasterCapRound;
    case kQKGfxCapStyleSquare:
        return kQKRasterCapSquare;
    default:
        return kQKRasterCapButt;
    }
}

static bool SetUpStrokePaint(QKGfxContextRef context, QKRasterPaint &r_paint) {
    const QKGfxContextState &s = *context->state;
    if (!SetUpPaint(context, s.stroke_color, s.stroke_pattern, s.stroke_gradient, s.stroke_paint_style, r_paint))
        return false;
    QKRasterDashEffect *dash = nullptr;
    if (!QKGfxDashesToKitPathEffect(s.dashes, dash))
        return false;
    r_paint.setDash(dash);
    QKRasterRelease(dash);
    r_paint.style = kQKRasterPaintStroke;
    r_paint.miterLimit = s.miter_limit;
    r_paint.join = KitJoin(s.join_style);
    r_paint.cap = KitCap(s.cap_style);
    // An antialiased hairline of exactly 1 would straddle pixel edges as two half-covered
    // rows; the slight widening keeps it looking like one line.
    r_paint.strokeWidth = s.stroke_width == 1 && s.antialias ? 1.01f : s.stroke_width;
    return true;
}

// Drawing.

static bool DrawPath(QKGfxContextRef context, bool fill) {
    QKRasterPaint paint;
    bool ok = fill ? SetUpFillPaint(context, paint) : SetUpStrokePaint(context, paint);
    if (ok) {
        if (fill)
            context->path->path.setFillType(FillType(*context->state));
        ok = context->layer->canvas->drawPath(context->path->path, paint);
    }
    if (!ok)
        context->valid = 0;
    return ok;
}

static void DiscardPath(QKGfxContextRef context) {
    QKGfxPathRelease(context->path);
    context->path = nullptr;
}

bool QKGfxContextFill(QKGfxContextRef context) {
    if (!QKGfxContextIsValid(context) || context->path == nullptr)
        return false;
    if (!DrawPath(context, true))
        return false;
    DiscardPath(context);
    return true;
}

bool QKGfxContextStroke(QKGfxContextRef context) {
    if (!QKGfxContextIsValid(context) || context->path == nullptr)
        return false;
    if (!DrawPath(context, false))
        return false;
    DiscardPath(context);
    return true;
}

bool QKGfxContextFillAndStroke(QKGfxContextRef context) {
    if (!QKGfxContextIsValid(context) || context->path == nullptr)
        return false;
    if (!DrawPath(context, true) || !DrawPath(context, false))
        return false;
    DiscardPath(context);
    return true;
}

// Image drawing.

static QKRasterRect KitRect(QKGfxRectangle r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

static float RoundHalfUp(float v) { return std::floor(v + 0.5f); }

// Whether the source, mapped by the combined matrix, lands on the device grid at its own
// size, so that filtering would change nothing.
static bool LandsOnGrid(const QKRasterMatrix &combined, QKGfxRectangle source) {
    if (OnlyTranslates(combined))
        return true;
    if ((QKRasterMatrixComputeType(combined) & ~(kQKRasterMatrixTranslate | kQKRasterMatrixScale)) != 0)
        return false;
    QKRasterRect mapped = QKRasterMatrixMapRect(combined, KitRect(source));
    return RoundHalfUp(mapped.right) - RoundHalfUp(mapped.left) == source.width &&
           RoundHalfUp(mapped.bottom) - RoundHalfUp(mapped.top) == source.height;
}

static bool DrawBitmap(QKGfxContextRef context, const QKRasterBitmap &bitmap, const QKGfxRectangle *source_rect,
                       const QKGfxRectangle *center, QKGfxRectangle destination, uint32_t filter) {
    QKRasterCanvas *canvas = context->layer->canvas;
    QKRasterPaint paint;
    if (bitmap.format() == kQKRasterFormatAlpha8) {
        // Coverage of the full fill paint.
        if (!SetUpFillPaint(context, paint))
            return false;
    } else {
        uint32_t alpha = uint32_t(context->state->opacity * 255.0f);
        paint.color = alpha << 24 | 0x00FFFFFF;
        QKGfxPaintSetBlendMode(paint, context->state->blend_mode);
    }
    QKGfxRectangle source =
        source_rect != nullptr ? *source_rect : QKGfxRectangle{0, 0, float(bitmap.width()), float(bitmap.height())};
    QKRasterMatrix mapping = KitMatrix(QKGfxAffineTransformFromRectangles(source, destination)), combined;
    QKRasterMatrixConcat(canvas->totalMatrix(), mapping, combined);
    if (LandsOnGrid(combined, source)) {
        paint.filter = kQKRasterFilterNearest;
        paint.antialias = false;
    } else {
        paint.filter = QKRasterFilter(filter > kQKGfxFilterHigh ? kQKGfxFilterHigh : filter);
        paint.antialias = filter >= kQKGfxFilterMedium;
    }
    if (center != nullptr && source_rect == nullptr) {
        QKRasterIRect inner = {QKGfxFloatToInt32(std::ceil(center->x)), QKGfxFloatToInt32(std::ceil(center->y)),
                               QKGfxFloatToInt32(std::floor(center->x + center->width)),
                               QKGfxFloatToInt32(std::floor(center->y + center->height))};
        return canvas->drawBitmapNine(bitmap, inner, KitRect(destination), &paint);
    }
    QKRasterRect kit_source = KitRect(source);
    return canvas->drawBitmapRect(bitmap, &kit_source, KitRect(destination), &paint);
}

static void DrawImage(QKGfxContextRef context, QKGfxImageRef image, const QKGfxRectangle *source,
                      const QKGfxRectangle *center, QKGfxRectangle destination, uint32_t filter) {
    if (!QKGfxContextIsValid(context) || !QKGfxImageIsValid(image))
        return;
    if (!DrawBitmap(context, image->bitmap, source, center, destination, filter))
        context->valid = 0;
}

void QKGfxContextDrawImage(QKGfxContextRef context, QKGfxImageRef image, QKGfxRectangle destination,
                           uint32_t filter) {
    DrawImage(context, image, nullptr, nullptr, destination, filter);
}

void QKGfxContextDrawImageSourceRect(QKGfxContextRef context, QKGfxImageRef image, QKGfxRectangle source,
                                     QKGfxRectangle destination, uint32_t filter) {
    DrawImage(context, image, &source, nullptr, destination, filter);
}

void QKGfxContextDrawImageWithCenterRect(QKGfxContextRef context, QKGfxImageRef image, QKGfxRectangle center,
                                         QKGfxRectangle destination, uint32_t filter) {
    DrawImage(context, image, nullptr, &center, destination, filter);
}

void QKGfxContextDrawPixels(QKGfxContextRef context, const QKGfxRaster &raster, QKGfxRectangle destination,
                            uint32_t filter) {
    if (!QKGfxContextIsValid(context))
        return;
    QKRasterBitmap bitmap;
    if (!QKGfxRasterToKitBitmap(raster, kQKGfxRasterWrap, bitmap) ||
        !DrawBitmap(context, bitmap, nullptr, nullptr, destination, filter))
        context->valid = 0;
}

bool QKGfxContextCopyImage(QKGfxContextRef context, QKGfxImageRef &r_image) {
    QKRasterCanvas *canvas = Canvas(context);
    if (canvas == nullptr)
        return false;
    return QKGfxImageCreateWithKitBitmap(canvas->bitmap(), r_image);
}
