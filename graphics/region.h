// The engine's regions (dirty areas, window shapes, printer clips, effect areas): graphics-layer
// regions handled in the engine's 16-bit rectangles. Rectangles widen to 32 bits on the way
// in and keep their low 16 bits on the way out. None (null) is accepted everywhere and is
// empty; the functions that change a region do nothing to none.
#pragma once

#include "graphics/gfx/geometry.h"
#include "graphics/gfx/path.h"
#include "util/geometry.h"

typedef QKGfxRegionRef QKRegion;

bool QKRegionCreate(QKRegion &r_region);
void QKRegionDestroy(QKRegion region);
QKRectangle QKRegionGetBounds(QKRegion region);
bool QKRegionIsEmpty(QKRegion region);
bool QKRegionSetEmpty(QKRegion region);
void QKRegionSetRect(QKRegion region, const QKRectangle &rect);
void QKRegionAddRect(QKRegion region, const QKRectangle &rect);
bool QKRegionAddRegion(QKRegion region, QKRegion other);
// target = a ∪ b, built in a copy of a.
bool QKRegionSetToUnion(QKRegion target, QKRegion a, QKRegion b);
// Without rotation or skew, the union of each rectangle's mapped bounds; otherwise the one
// rectangle covering the mapped outline, its edges rounded outwards.
bool QKRegionCopyWithTransform(QKRegion region, const QKGfxAffineTransform &transform, QKRegion &r_copy);
typedef bool (*QKRegionIterateCallback)(void *context, const QKRectangle &rect);
void QKRegionIterateRects(QKRegion region, QKRegionIterateCallback callback, void *context);
