// Regions: sets of integer pixel rectangles over pixman's 32-bit regions (y-x banded: rows of
// rectangles of equal top and bottom, left to right within a band, bands top to bottom).
// Every operation that may allocate answers false when memory runs out; the region is then
// empty.
#pragma once

#include "platform/raster/geometry.h"

#include <pixman.h>

enum QKRasterRegionOp : uint8_t {
    kQKRasterRegionUnion,
    kQKRasterRegionIntersect,
    kQKRasterRegionDifference, // this minus other
};

class QKRasterRegion {
public:
    QKRasterRegion();
    QKRasterRegion(const QKRasterRegion &) = delete;
    QKRasterRegion &operator=(const QKRasterRegion &) = delete;
    ~QKRasterRegion();

    void setEmpty();
    // An empty rectangle gives an empty region.
    bool setRect(const QKRasterIRect &rect);
    bool setRegion(const QKRasterRegion &other);
    bool op(const QKRasterIRect &rect, QKRasterRegionOp op);
    bool op(const QKRasterRegion &other, QKRasterRegionOp op);
    // Fails, leaving the region unchanged, when an edge would leave 32-bit coordinates
    // (pixman would wrap it).
    bool offset(int32_t dx, int32_t dy);

    bool isEmpty() const;
    bool isRect() const;
    bool contains(int32_t x, int32_t y) const;
    // {0, 0, 0, 0} when empty.
    QKRasterIRect bounds() const;
    bool equals(const QKRasterRegion &other) const;

    // Calls visit(context, rect) for each rectangle in banded order until it answers
    // false; answers the last answer (true for an empty region).
    bool iterate(bool (*visit)(void *context, const QKRasterIRect &rect), void *context) const;
    // The rectangles in place, in banded order.
    const pixman_box32_t *rectangles(int &r_count) const;

    pixman_region32_t *pixman() { return &m_region; }
    const pixman_region32_t *pixman() const { return &m_region; }

private:
    bool settle(bool done);
    pixman_region32_t m_region;
};

// The pixels whose centres lie inside one of the region's rectangles mapped by the matrix
// (affine part), rasterised without antialiasing a band of rows at a time, so that memory
// follows the result and not the mapped bounds. False when memory runs out, the matrix is
// not finite or the mapped bounds leave 32-bit coordinates; r_result is then empty.
bool QKRasterRegionMap(const QKRasterRegion &region, const QKRasterMatrix &matrix, QKRasterRegion &r_result);
// The same limited to bounds (the destination's clip or device): only the rows and columns
// inside them are rasterised, so the time follows what is kept. Fails as the mapping of the
// whole region would.
bool QKRasterRegionMapInside(const QKRasterRegion &region, const QKRasterMatrix &matrix, const QKRasterIRect &bounds,
                             QKRasterRegion &r_result);
