// The canvas's clip: a stack of elements per save level, kept by the kit because cairo's own
// clip only intersects and cannot be listed. An element is a device rectangle, a device
// region, or a path with its matrix, fill rule and antialias flag; each either replaces the
// clip in force or intersects it. The clip in force is the last replace (or the whole device)
// intersected with every element after it. Device bounds are tracked from the elements
// (rounded out), so they never ask cairo.
#pragma once

#include "platform/raster/geometry.h"
#include "platform/raster/path.h"
#include "platform/raster/region.h"

#include <cstdint>

typedef struct _cairo cairo_t;

enum QKRasterClipOp : uint8_t {
    kQKRasterClipIntersect,
    kQKRasterClipReplace,
};

class QKRasterClipStack {
public:
    QKRasterClipStack() = default;
    QKRasterClipStack(const QKRasterClipStack &) = delete;
    QKRasterClipStack &operator=(const QKRasterClipStack &) = delete;
    ~QKRasterClipStack();

    // Drops every element and level; the clip becomes the whole device.
    void reset(const QKRasterIRect &device);
    const QKRasterIRect &device() const { return m_device; }

    // A new level; false when memory runs out (nothing changes then).
    bool save();
    // Drops the top level's elements; false (nothing changes) at the base level.
    bool restore();
    uint32_t depth() const { return m_depth; }

    // Each false only when memory runs out (the clip is then unchanged).
    bool clipDeviceRect(const QKRasterIRect &rect, QKRasterClipOp op);
    bool clipDeviceRegion(const QKRasterRegion &region, QKRasterClipOp op);
    // The path (user space) under the matrix, filled with the fill rule. A path whose
    // matrix maps it onto whole device pixels as a rectangle is kept as a device rectangle.
    bool clipPath(const QKRasterPath &path, const QKRasterMatrix &matrix, QKRasterFillType fill, bool antialias,
                  QKRasterClipOp op);

    // The device clip bounds (inside the device); empty when nothing can be drawn.
    QKRasterIRect bounds() const;
    bool isEmpty() const { return QKRasterIRectIsEmpty(bounds()); }
    // True when the clip in force is exactly its bounds (only device rectangles in force).
    bool isRect() const;

    // Sets cr's clip to the clip in force, shifted by (dx, dy) device pixels (cr's matrix
    // is left as the identity). antialias false draws every path element without
    // antialiasing.
    void replay(cairo_t *cr, int32_t dx, int32_t dy, bool antialias = true) const;
    // Makes other's clip the clip in force here shifted by (dx, dy), as intersect elements
    // over other's device, with paths no longer antialiased. False when memory runs out.
    bool copyInto(QKRasterClipStack &other, int32_t dx, int32_t dy) const;

    struct Element;

private:
    bool push(Element *element, QKRasterClipOp op);
    uint32_t firstInForce() const;

    Element **m_elements = nullptr;
    uint32_t m_count = 0, m_capacity = 0;
    uint32_t m_depth = 0;
    QKRasterIRect m_device = {0, 0, 0, 0};
};
