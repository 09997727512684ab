// The stack surfaces (see stack_surface.h).
#include "stacks/stack_surface.h"

#include "graphics/compositing/raster_pixels.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

bool IsEmpty(const QKGfxIntegerRectangle &r) {
    return r.width <= 0 || r.height <= 0;
}

// Adds the area to the region, making the region first; false when memory runs out.
bool AddArea(QKGfxRegionRef &x_region, QKGfxIntegerRectangle area) {
    if (x_region == nullptr && !QKGfxRegionCreate(x_region))
        return false;
    return QKGfxRegionAddRect(x_region, area);
}

// Generations of surface pixels, never repeated within the process.
uint64_t NextGeneration() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

QKGfxRaster RasterAt(void *pixels, uint32_t stride, uint32_t format, QKGfxIntegerRectangle area) {
    uint8_t *base = static_cast<uint8_t *>(pixels) + size_t(area.y) * stride + size_t(area.x) * 4;
    return QKGfxRaster{format, uint32_t(area.width), uint32_t(area.height), stride, base};
}

struct MaskPass {
    uint8_t *pixels;   // the surface's pixel (0, 0)
    uint32_t stride;
    const QKStackWindowShape *shape;
};

// Pixels under a mask byte of 255 only take alpha 255 and those under 0 become 0 (what
// the mask rule gives them); runs of other bytes go through the rule itself.
void MaskRow(uint32_t *pixels, const uint8_t *mask, int32_t count) {
    int32_t x = 0;
    while (x < count) {
        uint8_t m = mask[x];
        int32_t end = x + 1;
        while (end < count && (mask[end] == m || (m != 0 && m != 255 && mask[end] != 0 && mask[end] != 255)))
            end++;
        if (m == 255) {
            for (int32_t i = x; i < end; i++)
                pixels[i] |= 0xFF000000u;
        } else if (m == 0) {
            std::memset(pixels + x, 0, size_t(end - x) * 4);
        } else {
            QKGfxRaster run = {kQKGfxRasterFormatPremultiplied, uint32_t(end - x), 1, uint32_t(end - x) * 4, pixels + x};
            QKGfxRaster bytes = {kQKGfxRasterFormatAlpha, uint32_t(end - x), 1, uint32_t(end - x),
                                 const_cast<uint8_t *>(mask + x)};
            QKRasterApplyMask(run, bytes, 0, 0);
        }
        x = end;
    }
}

bool MaskRect(void *context, const QKGfxIntegerRectangle &rect) {
    const MaskPass &pass = *static_cast<const MaskPass *>(context);
    const QKStackWindowShape &shape = *pass.shape;
    int32_t inside = std::min(rect.x + rect.width, int32_t(shape.width)) - rect.x;
    for (int32_t y = rect.y; y < rect.y + rect.height; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(pass.pixels + size_t(y) * pass.stride + size_t(rect.x) * 4);
        if (y < 0 || uint32_t(y) >= shape.height || shape.mask == nullptr || rect.x < 0 || inside <= 0) {
            std::memset(row, 0, size_t(rect.width) * 4);
            continue;
        }
        MaskRow(row, shape.mask + size_t(y) * shape.stride + size_t(rect.x), inside);
        if (inside < rect.width)
            std::memset(row + inside, 0, size_t(rect.width - inside) * 4);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The operations every surface shares.

bool QKStackSurface::lockGraphics(QKGfxIntegerRectangle rect, QKGfxContextRef &r_context, QKGfxRaster &r_raster) {
    r_context = nullptr;
    QKGfxIntegerRectangle area;
    if (!lockPixels(rect, r_raster, area))
        return false;
    if (!QKGfxContextCreateWithRaster(r_raster, r_context)) {
        unlockPixels(area, r_raster);
        r_context = nullptr;
        return false;
    }
    QKGfxContextTranslate(r_context, float(-area.x), float(-area.y));
    if (QKGfxRegionRef clip = getClipRegion())
        QKGfxContextClipToRegion(r_context, clip);
    QKGfxContextClipToRect(r_context,
                           QKGfxRectangle{float(area.x), float(area.y), float(area.width), float(area.height)});
    return true;
}

void QKStackSurface::unlockGraphics(QKGfxIntegerRectangle rect, QKGfxContextRef context, QKGfxRaster &x_raster) {
    QKGfxContextRelease(context);
    unlockPixels(rect, x_raster);
}

void QKStackSurface::unlockPixels(QKGfxIntegerRectangle, QKGfxRaster &) {}

bool QKStackSurface::lockTarget(uint32_t, void *&r_target) {
    r_target = nullptr;
    return false;
}

void QKStackSurface::unlockTarget(void *) {}

bool QKStackSurface::composite(QKGfxIntegerRectangle destination, QKGfxImageRef source,
                               QKGfxIntegerRectangle source_rect, uint8_t opacity, uint32_t blend_mode) {
    QKGfxContextRef context = nullptr;
    QKGfxRaster raster = {};
    if (source == nullptr || !lockGraphics(destination, context, raster))
        return false;
    QKGfxContextSetBlendMode(context, blend_mode);
    QKGfxContextSetOpacity(context, float(opacity) / 255.0f);
    QKGfxContextDrawImageSourceRect(
        context, source,
        QKGfxRectangle{float(source_rect.x), float(source_rect.y), float(source_rect.width), float(source_rect.height)},
        QKGfxRectangle{float(destination.x), float(destination.y), float(destination.width), float(destination.height)},
        0);
    unlockGraphics(destination, context, raster);
    return true;
}

// ---------------------------------------------------------------------------------------
// The memory surface.

QKStackMemorySurface::QKStackMemorySurface(void *pixels, uint32_t width, uint32_t height, uint32_t stride,
                                           bool has_alpha)
    : m_pixels(static_cast<uint8_t *>(pixels)), m_width(width), m_height(height), m_stride(stride),
      m_has_alpha(has_alpha) {}

QKStackMemorySurface::~QKStackMemorySurface() {
    QKGfxRegionDestroy(m_drawn);
}

bool QKStackMemorySurface::lock() {
    QKGfxRegionDestroy(m_drawn);
    m_drawn = nullptr;
    return m_pixels != nullptr && m_width != 0 && m_height != 0;
}

void QKStackMemorySurface::unlock() {}

bool QKStackMemorySurface::lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) {
    r_area = QKGfxIntegerRectangleIntersect(rect, QKGfxIntegerRectangle{0, 0, int32_t(m_width), int32_t(m_height)});
    if (IsEmpty(r_area) || m_pixels == nullptr || !AddArea(m_drawn, r_area))
        return false;
    r_raster = RasterAt(m_pixels, m_stride, m_has_alpha ? 1 : 0, r_area);
    return true;
}

// ---------------------------------------------------------------------------------------
// The window surface.

QKStackWindowSurface::QKStackWindowSurface(QKGfxRegionRef region, void *paint, QKStackPaintBuffer &x_buffer,
                                           QKGfxIntegerRectangle client)
    : m_region(region), m_paint(paint), m_buffer(x_buffer), m_client(client) {}

QKStackWindowSurface::~QKStackWindowSurface() {
    QKGfxRegionDestroy(m_drawn);
}

bool QKStackWindowSurface::lock() {
    if (m_region == nullptr)
        return false;
    QKGfxIntegerRectangle limit = IsEmpty(m_client) ? QKGfxIntegerRectangle{0, 0, 0x7FFF, 0x7FFF} : m_client;
    m_bounds = QKGfxIntegerRectangleIntersect(QKGfxRegionGetBounds(m_region), limit);
    if (IsEmpty(m_bounds))
        return false;
    // The bitmap covers the client area from its origin; it is made again, larger, only
    // when the client area outgrows it.
    uint32_t need_width = uint32_t(std::max(m_bounds.x + m_bounds.width, m_client.width));
    uint32_t need_height = uint32_t(std::max(m_bounds.y + m_bounds.height, m_client.height));
    if (m_buffer.pixels == nullptr || m_buffer.width < need_width || m_buffer.height < need_height) {
        need_width = std::max(need_width, m_buffer.width);
        need_height = std::max(need_height, m_buffer.height);
        const QKStackWindowProvider &provider = QKStackGetWindowProvider();
        if (m_buffer.pixels != nullptr)
            provider.freeBuffer(m_buffer);
        m_buffer = QKStackPaintBuffer{};
        if (!provider.createBuffer(need_width, need_height, m_buffer) || m_buffer.pixels == nullptr) {
            m_buffer = QKStackPaintBuffer{};
            return false;
        }
        m_buffer.generation = 0; // pixels nobody has drawn
    }
    QKGfxRegionDestroy(m_drawn);
    m_drawn = nullptr;
    m_locked = true;
    return true;
}

bool QKStackWindowSurface::lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) {
    if (!m_locked)
        return false;
    r_area = QKGfxIntegerRectangleIntersect(rect, m_bounds);
    if (IsEmpty(r_area) || !AddArea(m_drawn, r_area))
        return false;
    r_raster = RasterAt(m_buffer.pixels, m_buffer.stride, 0, r_area);
    // Whoever locks may write: the pixels are a new state (unknown when part of what was
    // asked for lies outside the paint, since that part keeps whatever it held).
    bool whole = r_area.x == rect.x && r_area.y == rect.y && r_area.width == rect.width && r_area.height == rect.height;
    m_buffer.generation = whole ? NextGeneration() : 0;
    return true;
}

void QKStackWindowSurface::unlock() {
    if (!m_locked)
        return;
    m_locked = false;
    if (m_drawn == nullptr)
        return;
    if (m_shape != nullptr) {
        MaskPass pass = {static_cast<uint8_t *>(m_buffer.pixels), m_buffer.stride, m_shape};
        QKGfxRegionIterateRects(m_drawn, MaskRect, &pass);
        m_buffer.generation = NextGeneration(); // the mask changed what was drawn
    }
    QKStackGetWindowProvider().copyBuffer(m_paint, m_buffer, m_bounds, m_drawn);
}

// ---------------------------------------------------------------------------------------
// The layered surface.

QKStackLayeredSurface::QKStackLayeredSurface(QKStackWindowShape &x_shape, QKGfxIntegerRectangle area)
    : m_shape(x_shape),
      m_area(QKGfxIntegerRectangleIntersect(
          area, QKGfxIntegerRectangle{0, 0, int32_t(x_shape.width), int32_t(x_shape.height)})) {}

QKStackLayeredSurface::~QKStackLayeredSurface() {
    QKGfxRegionDestroy(m_dirty);
}

bool QKStackLayeredSurface::lock() {
    QKGfxRegionDestroy(m_dirty);
    m_dirty = nullptr;
    return m_shape.pixels != nullptr && !IsEmpty(m_area);
}

bool QKStackLayeredSurface::lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) {
    r_area = QKGfxIntegerRectangleIntersect(rect, m_area);
    if (IsEmpty(r_area) || m_shape.pixels == nullptr || !AddArea(m_dirty, r_area))
        return false;
    r_raster = RasterAt(m_shape.pixels, m_shape.width * 4, 1, r_area);
    return true;
}

void QKStackLayeredSurface::unlock() {
    if (m_dirty == nullptr)
        return;
    MaskPass pass = {static_cast<uint8_t *>(m_shape.pixels), m_shape.width * 4, &m_shape};
    QKGfxRegionIterateRects(m_dirty, MaskRect, &pass);
    QKGfxRegionDestroy(m_dirty);
    m_dirty = nullptr;
}
