// Paths and regions of the graphics layer.
//
// A path is built while mutable (one owner) and then shared as an immutable snapshot. A
// building step on a null or invalid path does nothing; on an immutable one it is refused and
// the path becomes invalid for good, so a sequence of steps can be checked once at the end.
// Angles are degrees clockwise from the positive x axis (y down); ovals and arcs are given by
// their centre and full width and height.
//
// A region is a set of integer pixel rectangles.
#pragma once
#include "graphics/gfx/geometry.h"
#include "platform/raster/path.h"
#include "platform/raster/region.h"
#include <cstdint>

struct QKGfxPath {
    QKRasterPath path;
    uint8_t valid;
    uint8_t is_mutable;
    uint32_t references;
};
typedef QKGfxPath *QKGfxPathRef;

bool QKGfxPathCreate(QKGfxPathRef &r_path);
QKGfxPathRef QKGfxPathRetain(QKGfxPathRef path);
void QKGfxPathRelease(QKGfxPathRef path);
bool QKGfxPathIsValid(QKGfxPathRef path);
bool QKGfxPathIsMutable(QKGfxPathRef path);
// An immutable path retained, or a mutable one snapshotted into a new immutable path.
bool QKGfxPathCopy(QKGfxPathRef path, QKGfxPathRef &r_copy);
// As copy, but a mutable path with one owner is frozen in place and handed over; otherwise
// the given path is released after the snapshot.
bool QKGfxPathCopyAndRelease(QKGfxPathRef path, QKGfxPathRef &r_copy);
bool QKGfxPathMutableCopy(QKGfxPathRef path, QKGfxPathRef &r_copy);
// The given path is released only when the copy was made.
bool QKGfxPathMutableCopyAndRelease(QKGfxPathRef path, QKGfxPathRef &r_copy);

void QKGfxPathMoveTo(QKGfxPathRef path, float x, float y);
void QKGfxPathLineTo(QKGfxPathRef path, float x, float y);
void QKGfxPathQuadraticTo(QKGfxPathRef path, float cx, float cy, float x, float y);
void QKGfxPathCubicTo(QKGfxPathRef path, float c1x, float c1y, float c2x, float c2y, float x, float y);
void QKGfxPathCloseSubpath(QKGfxPathRef path);
// Elliptical arcs by end point are not drawn: the step is accepted and adds nothing.
void QKGfxPathArcTo(QKGfxPathRef path, float rx, float ry, float rotation, bool large_arc, bool sweep, float x,
                    float y);
void QKGfxPathAddLine(QKGfxPathRef path, float x1, float y1, float x2, float y2);
void QKGfxPathAddRectangle(QKGfxPathRef path, float x, float y, float width, float height);
void QKGfxPathAddRoundedRectangle(QKGfxPathRef path, float x, float y, float width, float height, float rx,
                                  float ry);
void QKGfxPathAddEllipse(QKGfxPathRef path, float cx, float cy, float width, float height);
// The rotation is ignored.
void QKGfxPathAddArc(QKGfxPathRef path, float cx, float cy, float width, float height, float rotation, float start,
                     float end);
void QKGfxPathAddSegment(QKGfxPathRef path, float cx, float cy, float width, float height, float rotation,
                         float start, float end);
void QKGfxPathAddSector(QKGfxPathRef path, float cx, float cy, float width, float height, float rotation,
                        float start, float end);
void QKGfxPathAddPolygon(QKGfxPathRef path, const QKGfxPoint *points, uint32_t count);
void QKGfxPathAddPolyline(QKGfxPathRef path, const QKGfxPoint *points, uint32_t count);
// False (the target made invalid) for an immutable target or an invalid other; true and
// nothing changed for an invalid target.
bool QKGfxPathAddPath(QKGfxPathRef path, QKGfxPathRef other);
// Not provided: no result, false.
bool QKGfxPathThicken(QKGfxPathRef path, const void *stroke_attributes, QKGfxPathRef &r_result);
bool QKGfxPathFlatten(QKGfxPathRef path, float flatness, QKGfxPathRef &r_result);
bool QKGfxPathSimplify(QKGfxPathRef path, QKGfxPathRef &r_result);

struct QKGfxRegion;
typedef QKGfxRegion *QKGfxRegionRef;

bool QKGfxRegionCreate(QKGfxRegionRef &r_region);
void QKGfxRegionDestroy(QKGfxRegionRef region);
bool QKGfxRegionCopy(QKGfxRegionRef region, QKGfxRegionRef &r_copy);
// With rotation or skew: the pixels covered by the mapped region (false for a transform that
// is not finite); otherwise each rectangle mapped by its integer bounds and unioned, a
// mirrored one covering the pixels on the other side of the axis.
bool QKGfxRegionCopyWithTransform(QKGfxRegionRef region, QKGfxAffineTransform transform, QKGfxRegionRef &r_copy);
// The same limited to device bounds (a destination's clip): only what falls inside them is
// mapped.
bool QKGfxRegionCopyWithTransformInside(QKGfxRegionRef region, QKGfxAffineTransform transform,
                                        const QKRasterIRect &device_bounds, QKGfxRegionRef &r_copy);
bool QKGfxRegionIsEmpty(QKGfxRegionRef region);
QKGfxIntegerRectangle QKGfxRegionGetBounds(QKGfxRegionRef region);
bool QKGfxRegionSetEmpty(QKGfxRegionRef region);
bool QKGfxRegionSetRect(QKGfxRegionRef region, QKGfxIntegerRectangle rect);
bool QKGfxRegionSetRegion(QKGfxRegionRef region, QKGfxRegionRef other);
bool QKGfxRegionAddRect(QKGfxRegionRef region, QKGfxIntegerRectangle rect);
bool QKGfxRegionAddRegion(QKGfxRegionRef region, QKGfxRegionRef other);
bool QKGfxRegionIntersectRect(QKGfxRegionRef region, QKGfxIntegerRectangle rect);
bool QKGfxRegionIntersectRegion(QKGfxRegionRef region, QKGfxRegionRef other);
bool QKGfxRegionOffset(QKGfxRegionRef region, int32_t dx, int32_t dy);
typedef bool (*QKGfxRegionIterateCallback)(void *context, const QKGfxIntegerRectangle &rect);
// Top to bottom, left to right within a band, until the callback answers false; answers the
// last answer (true for an empty region).
bool QKGfxRegionIterateRects(QKGfxRegionRef region, QKGfxRegionIterateCallback callback, void *context);
// The kit region inside (null for null).
const QKRasterRegion *QKGfxRegionGetKitRegion(QKGfxRegionRef region);
