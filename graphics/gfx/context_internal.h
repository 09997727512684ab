// Inside the graphics layer: what the layer code (context_layers.cpp) needs of a context
// beyond its public operations: its current canvas, state and layer, the state and layer
// chains, and the validity flag. Callers have checked that the context is valid.
#pragma once

#include "graphics/gfx/context.h"
#include "platform/raster/geometry.h"

#include <cstdint>

class QKRasterPaint;

// The current layer's canvas (not retained).
QKRasterCanvas *QKGfxContextGetCanvas(QKGfxContextRef context);
QKGfxContextState *QKGfxContextGetState(QKGfxContextRef context);
QKGfxContextLayer *QKGfxContextGetLayer(QKGfxContextRef context);
// The current canvas's device clip bounds, in its own device pixels.
QKRasterIRect QKGfxContextGetDeviceClipIRect(QKGfxContextRef context);

// Pushes a copy of the current state (references retained, layer mark cleared); false, and
// the context invalid, when memory runs out.
bool QKGfxContextPushState(QKGfxContextRef context);
// Frees the current state and makes its parent current; the base state is never popped.
void QKGfxContextPopState(QKGfxContextRef context);

// A layer record over the canvas (one reference taken), nesting 0, no flags or effects, no
// parent; false when memory runs out.
bool QKGfxContextLayerCreate(QKRasterCanvas *canvas, int32_t x, int32_t y, QKGfxContextLayer *&r_layer);
// Releases the canvas and frees the record (null accepted).
void QKGfxContextLayerDestroy(QKGfxContextLayer *layer);
// Links the layer on top (its parent becomes the current layer).
void QKGfxContextPushLayer(QKGfxContextRef context, QKGfxContextLayer *layer);
// Unlinks the current layer and answers it; null (nothing unlinked) for the base layer.
QKGfxContextLayer *QKGfxContextPopLayer(QKGfxContextRef context);

void QKGfxContextInvalidate(QKGfxContextRef context);

// The transfer mode of a blend-mode number on a paint (none for source over and the
// numbers without a mode).
void QKGfxPaintSetBlendMode(QKRasterPaint &x_paint, uint32_t blend_mode);
