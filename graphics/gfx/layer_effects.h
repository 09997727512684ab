// Bitmap effects of layers (the record is the context's): the device rectangle a layer with
// effects captures, and the arithmetic that turns a layer's coverage mask and its blur into
// the mask of a shadow or glow.
#pragma once

#include "graphics/gfx/context.h"
#include "graphics/gfx/geometry.h"
#include "platform/raster/geometry.h"

#include <cstddef>
#include <cstdint>

// An effect size (s, s) mapped through the transform's linear part, as the magnitude per
// axis: a mirroring or rotating transform must not give the blur negative radii. NaN (an
// infinite size meets a zero in the matrix) is 0.
QKGfxSize QKGfxLayerEffectDeviceSize(float size, QKGfxAffineTransform transform);
// Shadows and glows are drawn through masks of their reach on every side of the layer;
// cairo draws nothing wider or taller than 32767, so a reach of half that or more is never
// drawn and captures nothing.
constexpr double kQKGfxLayerEffectMaxMaskSide = 32767;
bool QKGfxLayerEffectReachIsDrawable(QKGfxSize size);
// An offset mapped as a vector (no translation); it keeps its sign.
QKGfxPoint QKGfxLayerEffectDeviceOffset(float x, float y, QKGfxAffineTransform transform);

// The device pixels a layer with effects must capture: the shape's device bounds S and the
// device clip bounds C (both rounded outward), with each enabled effect adding the part of
// S whose shadow or glow can reach C (none for an effect whose reach is not drawable). Empty
// when nothing can show. Every float-to-integer rounding saturates.
QKRasterIRect QKGfxLayerEffectsDeviceRect(const QKGfxLayerEffects &effects, QKGfxAffineTransform transform,
                                          QKGfxRectangle shape, QKGfxRectangle device_clip);

// How a blurred mask B meets the layer's coverage M.
enum QKGfxEffectMaskMode : uint8_t {
    kQKGfxEffectMaskOuter,    // B everywhere
    kQKGfxEffectMaskCentre,   // B inside M, cropped to where both are
    kQKGfxEffectMaskInner,    // M less B, over M's bounds
    kQKGfxEffectMaskKnockout, // B less M, over B's bounds
};

// 8-bit coverage over device bounds; bytes outside the bounds do not exist.
struct QKGfxEffectMaskView {
    const uint8_t *pixels;
    size_t row_bytes;
    QKRasterIRect bounds;
};

// A blurred mask's bounds moved by a device offset truncated toward zero to whole pixels.
QKRasterIRect QKGfxEffectMaskMove(const QKRasterIRect &bounds, QKGfxPoint offset);
// The mode actually drawn (knockout with no overlap is outer) and its output bounds; an
// empty rectangle means nothing is drawn.
QKGfxEffectMaskMode QKGfxEffectMaskResolveMode(QKGfxEffectMaskMode mode, const QKRasterIRect &coverage,
                                               const QKRasterIRect &blurred);
QKRasterIRect QKGfxEffectMaskBounds(QKGfxEffectMaskMode mode, const QKRasterIRect &coverage,
                                    const QKRasterIRect &blurred);
// Writes the resolved mode's mask over its bounds into output (row bytes output_row_bytes),
// with strength k = alpha + 1 and every product shifted right by 8.
void QKGfxEffectMaskCombine(QKGfxEffectMaskMode mode, uint8_t alpha, const QKGfxEffectMaskView &coverage,
                            const QKGfxEffectMaskView &blurred, uint8_t *output, size_t output_row_bytes);
// Each coverage value scaled by (alpha + 1) / 256 in place (the colour overlay).
void QKGfxEffectMaskScale(uint8_t *pixels, size_t row_bytes, uint32_t width, uint32_t height, uint8_t alpha);
