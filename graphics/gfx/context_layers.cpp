// Layers of a drawing context: offscreen buffers composited back into the layer below when
// they end, with the opacity and blend mode that were current when they began, and the
// bitmap effects rendered from a buffer's alpha.
//
// A layer that would change nothing, or whose visible area is empty, costs only a nesting
// count on the current layer. Any other begin marks the current state (which keeps the
// layer's opacity and blend mode) and pushes a plain copy of it, so that drawing inside the
// layer is source over at full opacity; its end pops back to the marked state, whatever
// saves were left open inside.
#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/blur.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/context_internal.h"
#include "graphics/gfx/layer_effects.h"
#include "platform/raster/canvas.h"
#include "platform/raster/mask.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kSourceOver = 2;

bool IsPlain(const QKGfxContextState &state) { return state.opacity == 1 && state.blend_mode == kSourceOver; }

// The opacity as a paint alpha, truncated.
uint8_t PaintAlpha(float opacity) {
    if (!(opacity > 0))
        return 0;
    return opacity >= 1 ? 255 : uint8_t(opacity * 255);
}

void Nest(QKGfxContextRef context) { QKGfxContextGetLayer(context)->nesting++; }

// Steps shared by both kinds of layer once a buffer is needed: the buffer's canvas (the
// parent's clip only for plain layers), the mark and the plain state, the record.
void BeginBuffered(QKGfxContextRef context, const QKRasterIRect &bounds, const QKGfxLayerEffects *effects) {
    QKRasterCanvas *canvas = nullptr;
    if (!QKRasterCanvas::createLayer(*QKGfxContextGetCanvas(context), bounds, effects == nullptr, canvas)) {
        QKGfxContextInvalidate(context);
        return;
    }
    if (!canvas->save()) {
        canvas->release();
        QKGfxContextInvalidate(context);
        return;
    }
    QKGfxContextGetState(context)->is_layer_mark = 1;
    if (!QKGfxContextPushState(context)) {
        canvas->release();
        return;
    }
    QKGfxContextState *inside = QKGfxContextGetState(context);
    inside->opacity = 1;
    inside->blend_mode = kSourceOver;
    QKGfxContextLayer *layer = nullptr;
    bool made = QKGfxContextLayerCreate(canvas, bounds.left, bounds.top, layer);
    canvas->release();
    if (!made) {
        QKGfxContextInvalidate(context);
        return;
    }
    if (effects != nullptr) {
        layer->flags |= kQKGfxContextLayerHasEffects;
        layer->effects = *effects;
    }
    QKGfxContextPushLayer(context, layer);
}

} // namespace

void QKGfxContextBeginLayer(QKGfxContextRef context, bool force) {
    if (!QKGfxContextIsValid(context))
        return;
    QKRasterCanvas *canvas = QKGfxContextGetCanvas(context);
    if ((!force && IsPlain(*QKGfxContextGetState(context))) || canvas->isClipEmpty()) {
        Nest(context);
        return;
    }
    BeginBuffered(context, canvas->deviceClipBounds(), nullptr);
}

void QKGfxContextBeginLayerWithEffects(QKGfxContextRef context, QKGfxRectangle shape,
                                       const QKGfxLayerEffects &effects) {
    if (!QKGfxContextIsValid(context))
        return;
    QKRasterIRect bounds = QKGfxLayerEffectsDeviceRect(effects, QKGfxContextGetDeviceTransform(context), shape,
                                                       QKGfxContextGetDeviceClipBounds(context));
    if (QKRasterIRectIsEmpty(bounds)) {
        Nest(context);
        return;
    }
    BeginBuffered(context, bounds, &effects);
}

namespace {

// Masks freed when they go out of scope.
struct OwnedMask {
    QKRasterMask mask = {nullptr, {0, 0, 0, 0}, 0};
    ~OwnedMask() { QKRasterMaskRelease(mask); }
};

// The layer's coverage: the alpha byte of every pixel of its buffer, at its device bounds.
bool BuildCoverage(const QKRasterCanvas &layer, QKRasterMask &r_mask) {
    const QKRasterBitmap &bitmap = layer.bitmap();
    r_mask.bounds = {layer.originX(), layer.originY(), QKGfxFloatToInt32(double(layer.originX()) + bitmap.width()),
                     QKGfxFloatToInt32(double(layer.originY()) + bitmap.height())};
    r_mask.rowBytes = 0;
    if (!QKRasterMaskAllocate(r_mask))
        return false;
    for (uint32_t y = 0; y < bitmap.height(); y++) {
        const uint32_t *words = reinterpret_cast<const uint32_t *>(bitmap.row(y));
        uint8_t *row = r_mask.image + size_t(y) * r_mask.rowBytes;
        for (uint32_t x = 0; x < bitmap.width(); x++)
            row[x] = uint8_t(words[x] >> 24);
    }
    return true;
}

// The mask drawn with the colour made opaque and the blend mode; false when the kit could
// not draw it.
bool DrawMask(QKRasterCanvas &canvas, const QKRasterMask &mask, QKGfxColor color, uint32_t blend_mode) {
    QKRasterPaint paint;
    paint.color = color | 0xFF000000u;
    QKGfxPaintSetBlendMode(paint, blend_mode);
    return canvas.drawMask(mask, paint);
}

// No effect mask is made larger than the kit can draw.
bool MaskFits(const QKRasterIRect &coverage, QKGfxSize size) {
    double width = double(coverage.right) - coverage.left + 2 * std::ceil(double(size.width));
    double height = double(coverage.bottom) - coverage.top + 2 * std::ceil(double(size.height));
    return width <= kQKGfxLayerEffectMaxMaskSide && height <= kQKGfxLayerEffectMaxMaskSide;
}

struct Effect {
    float size, spread;
    QKGfxPoint offset; // device pixels
    QKGfxColor color;
    uint32_t blend_mode;
    QKGfxEffectMaskMode mode;
};

// One shadow or glow from the coverage: blurred, moved, combined with the coverage by the
// mode and drawn. An effect whose masks cannot be made is left undrawn (true); false only
// when the kit fails to draw a mask it was given.
bool DrawEffect(QKRasterCanvas &canvas, const QKRasterMask &coverage, const Effect &e, QKGfxAffineTransform device) {
    QKGfxSize size = QKGfxLayerEffectDeviceSize(e.size, device);
    if (!MaskFits(coverage.bounds, size))
        return true;
    OwnedMask blurred;
    QKGfxBlurRequest request = {&coverage, size.width, size.height, e.spread, e.spread, &blurred.mask};
    if (!QKGfxBlurMaskWithSpread(request))
        return true;
    QKGfxEffectMaskView m = {coverage.image, coverage.rowBytes, coverage.bounds};
    QKGfxEffectMaskView b = {blurred.mask.image, blurred.mask.rowBytes,
                             QKGfxEffectMaskMove(blurred.mask.bounds, e.offset)};
    OwnedMask out;
    out.mask.bounds = QKGfxEffectMaskBounds(e.mode, m.bounds, b.bounds);
    if (QKRasterIRectIsEmpty(out.mask.bounds) || !QKRasterMaskAllocate(out.mask))
        return true;
    QKGfxEffectMaskCombine(e.mode, uint8_t(e.color >> 24), m, b, out.mask.image, out.mask.rowBytes);
    return DrawMask(canvas, out.mask, e.color, e.blend_mode);
}

// The coverage scaled by the overlay's alpha, in the overlay colour.
bool DrawColorOverlay(QKRasterCanvas &canvas, const QKRasterMask &coverage, QKGfxColor color, uint32_t blend_mode) {
    OwnedMask overlay;
    overlay.mask.bounds = coverage.bounds;
    overlay.mask.rowBytes = coverage.rowBytes;
    size_t bytes = 0;
    if (!QKRasterMaskComputeImageSize(coverage, bytes) || !QKRasterMaskAllocate(overlay.mask))
        return true;
    memcpy(overlay.mask.image, coverage.image, bytes);
    uint32_t width = uint32_t(coverage.bounds.right - coverage.bounds.left);
    uint32_t height = uint32_t(coverage.bounds.bottom - coverage.bounds.top);
    QKGfxEffectMaskScale(overlay.mask.image, overlay.mask.rowBytes, width, height, uint8_t(color >> 24));
    return DrawMask(canvas, overlay.mask, color, blend_mode);
}

// The effects and the layer's own pixels, in their order, into the parent canvas.
bool DrawEffects(QKRasterCanvas &parent, const QKGfxContextLayer &layer, QKGfxAffineTransform device) {
    const QKGfxLayerEffects &fx = layer.effects;
    OwnedMask coverage;
    if (!BuildCoverage(*layer.canvas, coverage.mask))
        return parent.drawLayer(*layer.canvas, 255, nullptr);
    const QKRasterMask &m = coverage.mask;
    bool drawn = true;
    if (fx.flags & kQKGfxLayerEffectDropShadow) {
        const auto &e = fx.drop_shadow;
        drawn &= DrawEffect(parent, m,
                            {e.size, e.spread, QKGfxLayerEffectDeviceOffset(e.x_offset, e.y_offset, device), e.color,
                             e.blend_mode, e.knockout ? kQKGfxEffectMaskKnockout : kQKGfxEffectMaskOuter},
                            device);
    }
    if (fx.flags & kQKGfxLayerEffectOuterGlow) {
        const auto &e = fx.outer_glow;
        drawn &= DrawEffect(parent, m, {e.size, e.spread, {0, 0}, e.color, e.blend_mode, kQKGfxEffectMaskOuter},
                            device);
    }
    drawn &= parent.drawLayer(*layer.canvas, 255, nullptr);
    if (fx.flags & kQKGfxLayerEffectInnerShadow) {
        const auto &e = fx.inner_shadow;
        drawn &= DrawEffect(parent, m,
                            {e.size, e.spread, QKGfxLayerEffectDeviceOffset(e.x_offset, e.y_offset, device), e.color,
                             e.blend_mode, kQKGfxEffectMaskInner},
                            device);
    }
    if (fx.flags & kQKGfxLayerEffectInnerGlow) {
        const auto &e = fx.inner_glow;
        drawn &= DrawEffect(parent, m,
                            {e.size, e.spread, {0, 0}, e.color, e.blend_mode,
                             e.source ? kQKGfxEffectMaskInner : kQKGfxEffectMaskCentre},
                            device);
    }
    if (fx.flags & kQKGfxLayerEffectColorOverlay)
        drawn &= DrawColorOverlay(parent, m, fx.color_overlay.color, fx.color_overlay.blend_mode);
    return drawn;
}

// Composites an unlinked layer into the current (parent) canvas with the marked state's
// opacity and blend mode.
bool Composite(QKGfxContextRef context, const QKGfxContextLayer &layer, const QKGfxContextState &marked) {
    QKRasterCanvas &parent = *QKGfxContextGetCanvas(context);
    uint8_t alpha = PaintAlpha(marked.opacity);
    QKRasterTransferMode *mode = QKGfxGetBlendModeTransfer(marked.blend_mode);
    bool drawn;
    if (!(layer.flags & kQKGfxContextLayerHasEffects)) {
        drawn = parent.drawLayer(*layer.canvas, alpha, mode);
    } else if (IsPlain(marked)) {
        drawn = DrawEffects(parent, layer, QKGfxContextGetDeviceTransform(context));
    } else {
        // Effects and pixels are composited together, as one picture.
        drawn = parent.saveLayer(alpha, mode);
        if (drawn) {
            drawn = DrawEffects(parent, layer, QKGfxContextGetDeviceTransform(context));
            drawn &= parent.restore();
        }
    }
    QKRasterRelease(mode);
    return drawn;
}

} // namespace

void QKGfxContextEndLayer(QKGfxContextRef context) {
    if (!QKGfxContextIsValid(context))
        return;
    QKGfxContextLayer *layer = QKGfxContextGetLayer(context);
    if (layer->nesting != 0) {
        layer->nesting--;
        return;
    }
    if (layer->parent == nullptr)
        return;
    QKGfxContextState *state = QKGfxContextGetState(context);
    while (!state->is_layer_mark && state->parent != nullptr) {
        QKGfxContextPopState(context);
        state = QKGfxContextGetState(context);
    }
    state->is_layer_mark = 0;
    QKGfxContextPopLayer(context);
    if (!Composite(context, *layer, *state))
        QKGfxContextInvalidate(context);
    QKGfxContextLayerDestroy(layer);
}
