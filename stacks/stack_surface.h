// The stack surface: what a stack (through its tile cache, or a compositor) draws a region
// of its window into. Three surfaces: the window surface of a paint (a kept 32-bit bitmap
// under the update region, copied to the window afterwards), the layered surface of a
// mask-shaped window (its layered bitmap, masked by the shape), and a memory surface over
// pixels the caller owns.
//
// Rectangles are window pixels (the client area's origin at 0, 0).
#pragma once

#include <cstdint>

#include "graphics/gfx/context.h"
#include "graphics/gfx/geometry.h"
#include "graphics/gfx/image.h"
#include "graphics/gfx/path.h"
#include "graphics/tile_cache.h"
#include "stacks/stack_window_provider.h"

class QKStackSurface {
public:
    virtual ~QKStackSurface() = default;
    // The operations in their table order.
    //
    // A graphics context over the rectangle's pixels (window coordinates, clipped to what
    // may be drawn) and the raster behind it; false when nothing of it may be drawn.
    virtual bool lockGraphics(QKGfxIntegerRectangle rect, QKGfxContextRef &r_context, QKGfxRaster &r_raster);
    virtual void unlockGraphics(QKGfxIntegerRectangle rect, QKGfxContextRef context, QKGfxRaster &x_raster);
    // The pixels of the part of the rectangle that may be drawn (r_area, window
    // coordinates); the raster carries the surface's stride.
    virtual bool lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) = 0;
    virtual void unlockPixels(QKGfxIntegerRectangle area, QKGfxRaster &x_raster);
    // No native target is offered.
    virtual bool lockTarget(uint32_t kind, void *&r_target);
    virtual void unlockTarget(void *target);
    // Draws the image's source rectangle at the destination with the opacity (0-255) and
    // blend mode; false when nothing was drawn.
    virtual bool composite(QKGfxIntegerRectangle destination, QKGfxImageRef source, QKGfxIntegerRectangle source_rect,
                           uint8_t opacity, uint32_t blend_mode);
    // Begin and end of a use; the window surfaces copy their pixels out at the end.
    virtual bool lock() = 0;
    virtual void unlock() = 0;
    // A number for the state of the pixels, for a surface whose pixels stay from one use to
    // the next: every lock of pixels and every other change (a new bitmap, a mask pass)
    // gives a new one, unique among all surfaces; 0 unknown (the default, and after a lock
    // that gave less than was asked). A tile cache skips the cells it would write as they
    // are while the number is still the one it saw after its last composite.
    virtual uint64_t getContentGeneration() { return 0; }

protected:
    // The region the context is clipped to besides the area (none: the area alone).
    virtual QKGfxRegionRef getClipRegion() { return nullptr; }
};

// A stack surface's pixels as the tile cache's compositor locks them.
class QKStackSurfacePixels : public QKTileCacheSurface {
public:
    explicit QKStackSurfacePixels(QKStackSurface &surface) : m_surface(surface) {}
    bool lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) override {
        return m_surface.lockPixels(rect, r_raster, r_area);
    }
    void unlockPixels(QKGfxIntegerRectangle area, QKGfxRaster &x_raster) override {
        m_surface.unlockPixels(area, x_raster);
    }
    uint64_t getContentGeneration() override { return m_surface.getContentGeneration(); }

private:
    QKStackSurface &m_surface;
};

// Pixels the caller owns (32-bit, premultiplied when has_alpha): the whole rectangle
// (0, 0, width, height) may be drawn. Records what was locked.
class QKStackMemorySurface : public QKStackSurface {
public:
    QKStackMemorySurface(void *pixels, uint32_t width, uint32_t height, uint32_t stride, bool has_alpha);
    ~QKStackMemorySurface() override;
    bool lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) override;
    bool lock() override;
    void unlock() override;
    // The union of the areas locked since lock (none before the first).
    QKGfxRegionRef getDrawnRegion() const { return m_drawn; }

private:
    uint8_t *m_pixels;
    uint32_t m_width, m_height, m_stride;
    bool m_has_alpha;
    QKGfxRegionRef m_drawn = nullptr;
};

// A paint of a window: the update region, the paint device context, an optional shape
// (its mask forced into the drawn pixels' alpha), and the bitmap the stack keeps between
// paints (made again, larger, when the client area outgrows it). Lock fails when the
// region is empty or the bitmap cannot be made; unlock copies what was drawn to the
// window, clipped to the drawn region.
class QKStackWindowSurface : public QKStackSurface {
public:
    QKStackWindowSurface(QKGfxRegionRef region, void *paint, QKStackPaintBuffer &x_buffer,
                         QKGfxIntegerRectangle client);
    ~QKStackWindowSurface() override;
    void setShape(const QKStackWindowShape *shape) { m_shape = shape; }
    bool lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) override;
    bool lock() override;
    void unlock() override;
    QKGfxIntegerRectangle getBounds() const { return m_bounds; }
    uint64_t getContentGeneration() override { return m_buffer.generation; }

protected:
    QKGfxRegionRef getClipRegion() override { return m_region; }

private:
    QKGfxRegionRef m_region;
    void *m_paint;
    QKStackPaintBuffer &m_buffer;
    QKGfxIntegerRectangle m_client;
    QKGfxIntegerRectangle m_bounds = {0, 0, 0, 0};
    const QKStackWindowShape *m_shape = nullptr;
    QKGfxRegionRef m_drawn = nullptr;
    bool m_locked = false;
};

// A mask-shaped window's layered bitmap over an area of the shape: lock pixels covers the
// area; unlock forces the shape's mask into the drawn pixels (premultiplied).
class QKStackLayeredSurface : public QKStackSurface {
public:
    QKStackLayeredSurface(QKStackWindowShape &x_shape, QKGfxIntegerRectangle area);
    ~QKStackLayeredSurface() override;
    bool lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) override;
    bool lock() override;
    void unlock() override;

private:
    QKStackWindowShape &m_shape;
    QKGfxIntegerRectangle m_area;
    QKGfxRegionRef m_dirty = nullptr;
};
