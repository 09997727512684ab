// The tile cache of a stack window, as the layer bookkeeping of controls and cards uses it:
// the cache keeps the rendered tiles of each layer (scenery layers composited in order,
// sprites moved over them) and re-renders only what was invalidated. Rectangles are device
// rectangles (window pixels); a sprite's are relative to its own origin.
//
// Only the interface lives here; the cache itself is the compositor's. A stack without
// one (every stack until the compositor exists) dirties its window and nothing else.
#pragma once

#include "util/geometry.h"

#include <cstdint>

class QKDrawingContext;

// Draws a layer's content over a device rectangle; false when nothing could be drawn.
// Seam: the compositor renders into a graphics-layer context and hands it on wrapped as
// an engine drawing context (with the device transform concatenated); until then the
// renderers take the drawing context as given.
using QKTileCacheRenderer = bool (*)(void *context, QKDrawingContext &dc, const QKRectangle &device_rect);

// One layer handed to the cache for a frame.
struct QKTileCacheLayer {
    uint32_t id;       // 0: new; the cache answers the id it gives the layer
    QKRectangle rect;  // the layer's area
    bool opaque;
    QKRectangle clip;
    uint8_t opacity;   // 0-255
    uint32_t ink;
    QKTileCacheRenderer renderer;
    void *context;
};

struct QKTileCache {
    virtual ~QKTileCache() = default;
    // Drops every tile of the sprite.
    virtual void flushSprite(uint32_t id) = 0;
    // A scenery layer comes in below the layer id (nothing for id 1).
    virtual void insertScenery(uint32_t id, const QKRectangle &rect) = 0;
    // The cache was flushed: every layer must be rendered anew.
    virtual bool isFlushed() = 0;
    // Add a layer to the frame; x_layer.id receives its id.
    virtual void renderScenery(QKTileCacheLayer &x_layer) = 0;
    virtual void renderSprite(QKTileCacheLayer &x_layer) = 0;
    // Drops the layer's tiles under both rectangles.
    virtual void reshapeScenery(uint32_t id, const QKRectangle &old_rect, const QKRectangle &new_rect) = 0;
    // Moves the sprite's content by (dx, dy) device pixels.
    virtual void scrollSprite(uint32_t id, int32_t dx, int32_t dy) = 0;
    virtual void updateScenery(uint32_t id, const QKRectangle &rect) = 0;
    virtual void updateSprite(uint32_t id, const QKRectangle &rect) = 0;
};
