// The tile cache of a stack window, as the layer bookkeeping of controls and cards uses it:
// the cache keeps the rendered tiles of each layer (scenery layers composited in order,
// sprites moved over them) and re-renders only what was invalidated. Rectangles are device
// rectangles (window pixels); a sprite's are relative to its own origin.
//
// The stack's view makes one (QKTileCacheCreate) for accelerated rendering or a compositor
// type, and drives its settings, frames and composites; a stack without one draws its
// window directly.
#pragma once

#include "graphics/gfx/path.h"
#include "util/geometry.h"

#include <cstdint>

class QKDrawingContext;
class QKStackSurface;
struct QKGfxImage;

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

    // The view's side. Settings are kept as given; the viewport is in device pixels.
    virtual void setCompositorType(uint32_t type) { m_compositor_type = type; }
    virtual void setCacheLimit(uint32_t bytes) { m_cache_limit = bytes; }
    virtual void setTileSize(uint32_t size) { m_tile_size = size; }
    virtual void setViewport(const QKRectangle &viewport) { m_viewport = viewport; }
    uint32_t getCompositorType() const { return m_compositor_type; }
    uint32_t getCacheLimit() const { return m_cache_limit; }
    uint32_t getTileSize() const { return m_tile_size; }
    QKRectangle getViewport() const { return m_viewport; }
    // Drops every tile; stops using the compositor's resources until the next frame.
    virtual void flush() {}
    virtual void deactivate() {}
    // Whether the tiles show the current frame, so that composite may stand for drawing.
    virtual bool isValid() { return false; }
    // A frame: layers handed over between begin and end.
    virtual bool beginFrame() { return false; }
    virtual void endFrame() {}
    // The region (device pixels) of the last frame onto the surface; false when nothing
    // was composited.
    virtual bool composite(QKStackSurface &surface, QKGfxRegionRef region) { return false; }
    // The area (device pixels) of the last frame into a new image.
    virtual bool snapshot(const QKRectangle &area, QKGfxImage *&r_image) { return false; }

protected:
    uint32_t m_compositor_type = 0;
    uint32_t m_cache_limit = 0;
    uint32_t m_tile_size = 32;
    QKRectangle m_viewport = {0, 0, 0, 0};
};

bool QKTileCacheCreate(uint32_t tile_size, uint32_t cache_limit, QKTileCache *&r_cache);
void QKTileCacheDestroy(QKTileCache *cache);
// 0 (none) and 1 (the built-in software compositor) on this platform.
bool QKTileCacheIsCompositorTypeSupported(uint32_t type);
