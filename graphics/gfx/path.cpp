/*
 * Wraps the raster kit's paths and regions in heap-allocated handles that callers pass around as
 * pointers. A path is reference counted: a drawing step first passes Editable, then makes its kit
 * call and hands the answer to Settle, so an error ends up in the path's valid flag instead of a
 * return value. The copying functions either share or freeze the object or go through Snapshot. A
 * region has no count and belongs to one owner, who must destroy it; its edits return the kit's
 * own success. Out parameters are written only on success.
 */
#include "graphics/gfx/path.h"

#include "foundation/value.h"

#include <cmath>
#include <new>

// Paths.

static bool NewPath(bool is_mutable, QKGfxPathRef &r_path) {
    void *block = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxPath), block))
        return false;
    // Placement new runs the kit path's constructor but leaves the plain integer fields unset, so
    // the three assignments that follow are required. The caller starts with the one reference.
    QKGfxPath *path = new (block) QKGfxPath;
    path->valid = 1;
    path->is_mutable = is_mutable ? 1 : 0;
    path->references = 1;
    r_path = path;
    return true;
}

// Undoes NewPath in reverse order: the destructor is called by hand because the memory came from
// QKMemoryNew, not from plain new.
static void DeletePath(QKGfxPathRef path) {
    path->~QKGfxPath();
    QKMemoryDelete(path);
}

bool QKGfxPathCreate(QKGfxPathRef &r_path) { return NewPath(true, r_path); }

QKGfxPathRef QKGfxPathRetain(QKGfxPathRef path) {
    if (path != nullptr)
        path->references++;
    return path;
}

// Null is accepted, so a failure path can release a handle that was never created.
void QKGfxPathRelease(QKGfxPathRef path) {
    if (path != nullptr && --path->references == 0)
        DeletePath(path);
}

bool QKGfxPathIsValid(QKGfxPathRef path) { return path != nullptr && path->valid != 0; }

bool QKGfxPathIsMutable(QKGfxPathRef path) { return path != nullptr && path->is_mutable != 0; }

// A new path holding path's contours (appended under the identity).
static bool Snapshot(QKGfxPathRef path, bool is_mutable, QKGfxPathRef &r_copy) {
    QKGfxPathRef copy = nullptr;
    // Created mutable only for now; the requested flag is set at the end. The contours go straight
    // into the kit path, so Editable is not involved.
    if (!NewPath(true, copy))
        return false;
    QKRasterMatrix identity;
    QKRasterMatrixSetIdentity(identity);
    if (!copy->path.addPath(path->path, identity)) {
        // No one else has seen this copy, so it is deleted outright without going through the
        // count.
        DeletePath(copy);
        return false;
    }
    // The fill type is carried over separately from the contours, as it decides which areas count
    // as inside.
    copy->path.setFillType(path->path.fillType());
    // A copy of an invalid path is invalid too, so an earlier failed step still shows when only
    // the copy is checked.
    copy->valid = path->valid;
    copy->is_mutable = is_mutable ? 1 : 0;
    r_copy = copy;
    return true;
}

bool QKGfxPathCopy(QKGfxPathRef path, QKGfxPathRef &r_copy) {
    if (path == nullptr)
        return false;
    // An immutable path is shared instead of duplicated. Either way the caller ends up with one
    // reference of its own to release, besides the one it had.
    if (!path->is_mutable) {
        r_copy = QKGfxPathRetain(path);
        return true;
    }
    return Snapshot(path, false, r_copy);
}

bool QKGfxPathCopyAndRelease(QKGfxPathRef path, QKGfxPathRef &r_copy) {
    if (path == nullptr)
        return false;
    // The caller's reference itself becomes the result here, so the count does not change. A
    // mutable path with two references is snapshotted instead: the snapshot starts at 1, the
    // original drops from 2 to 1 and stays mutable for its other holder.
    if (!path->is_mutable || path->references == 1) {
        path->is_mutable = 0;
        r_copy = path;
        return true;
    }
    // On failure the caller still owns its reference to the given path.
    if (!Snapshot(path, false, r_copy))
        return false;
    QKGfxPathRelease(path);
    return true;
}

// Contours are duplicated even from an immutable path, since edits to the result must not reach
// the holders of the original.
bool QKGfxPathMutableCopy(QKGfxPathRef path, QKGfxPathRef &r_copy) {
    return path != nullptr && Snapshot(path, true, r_copy);
}

bool QKGfxPathMutableCopyAndRelease(QKGfxPathRef path, QKGfxPathRef &r_copy) {
    if (!QKGfxPathMutableCopy(path, r_copy))
        return false;
    QKGfxPathRelease(path);
    return true;
}

// Whether a building step may change the path; a refused one invalidates it.
static bool Editable(QKGfxPathRef path) {
    if (path == nullptr || !path->valid)
        return false;
    // The flag sits in the shared object, so each holder of this path sees it turn invalid.
    if (!path->is_mutable) {
        path->valid = 0;
        return false;
    }
    return true;
}

// A step that ran out of memory leaves the path as it was; the sequence is then marked
// invalid like any refused step.
static void Settle(QKGfxPathRef path, bool done) {
    // The flag is only ever cleared here, so a later successful step cannot hide an earlier
    // failure.
    if (!done)
        path->valid = 0;
}

void QKGfxPathMoveTo(QKGfxPathRef path, float x, float y) {
    if (Editable(path))
        Settle(path, path->path.moveTo(x, y));
}

void QKGfxPathLineTo(QKGfxPathRef path, float x, float y) {
    if (Editable(path))
        Settle(path, path->path.lineTo(x, y));
}

void QKGfxPathQuadraticTo(QKGfxPathRef path, float cx, float cy, float x, float y) {
    if (Editable(path))
        Settle(path, path->path.quadTo(cx, cy, x, y));
}

void QKGfxPathCubicTo(QKGfxPathRef path, float c1x, float c1y, float c2x, float c2y, float x, float y) {
    if (Editable(path))
        Settle(path, path->path.cubicTo(c1x, c1y, c2x, c2y, x, y));
}

void QKGfxPathCloseSubpath(QKGfxPathRef path) {
    if (Editable(path))
        Settle(path, path->path.close());
}

// Editable is called for its side effect alone: an immutable path still becomes invalid, as with
// the other steps.
void QKGfxPathArcTo(QKGfxPathRef path, float, float, float, bool, bool, float, float) { Editable(path); }

void QKGfxPathAddLine(QKGfxPathRef path, float x1, float y1, float x2, float y2) {
    if (Editable(path))
        Settle(path, path->path.moveTo(x1, y1) && path->path.lineTo(x2, y2));
}

void QKGfxPathAddRectangle(QKGfxPathRef path, float x, float y, float width, float height) {
    if (Editable(path))
        Settle(path, path->path.addRect(x, y, width, height));
}

void QKGfxPathAddRoundedRectangle(QKGfxPathRef path, float x, float y, float width, float height, float rx,
                                  float ry) {
    if (Editable(path))
        Settle(path, path->path.addRoundRect(x, y, width, height, rx, ry));
}

void QKGfxPathAddEllipse(QKGfxPathRef path, float cx, float cy, float width, float height) {
    // The kit wants the top left corner: a centre x of 10 and a width of 4 give a left edge of 8.
    if (Editable(path))
        Settle(path, path->path.addOval(cx - width / 2, cy - height / 2, width, height));
}

void QKGfxPathAddArc(QKGfxPathRef path, float cx, float cy, float width, float height, float, float start,
                     float end) {
    // The kit takes a start and a sweep, not two angles: 30 to 90 becomes a sweep of 60, and an
    // end below the start gives a negative sweep.
    if (Editable(path))
        Settle(path, path->path.addArc(cx - width / 2, cy - height / 2, width, height, start, end - start));
}

void QKGfxPathAddSegment(QKGfxPathRef path, float cx, float cy, float width, float height, float, float start,
                         float end) {
    // Unlike the sector, no move to the centre comes first.
    if (Editable(path))
        Settle(path, path->path.arcTo(cx - width / 2, cy - height / 2, width, height, start, end - start) &&
                         path->path.close());
}

void QKGfxPathAddSector(QKGfxPathRef path, float cx, float cy, float width, float height, float, float start,
                        float end) {
    // The contour begins at the centre before the arc is added, which makes the closed shape a
    // wedge.
    if (Editable(path))
        Settle(path, path->path.moveTo(cx, cy) &&
                         path->path.arcTo(cx - width / 2, cy - height / 2, width, height, start, end - start) &&
                         path->path.close());
}

// The points go into a path of their own first, so that a failure leaves the target as it was.
static void AddPoints(QKGfxPathRef path, const QKGfxPoint *points, uint32_t count, bool close) {
    // Editable is asked before the count, so adding no points to an immutable path still
    // invalidates it, while a mutable one is left valid. The points are not read when the count is
    // 0.
    if (!Editable(path) || count == 0)
        return;
    QKRasterPath contour;
    bool ok = contour.moveTo(points[0].x, points[0].y);
    for (uint32_t i = 1; ok && i < count; i++)
        ok = contour.lineTo(points[i].x, points[i].y);
    if (ok && close)
        ok = contour.close();
    Settle(path, ok && path->path.addPath(contour));
}

void QKGfxPathAddPolygon(QKGfxPathRef path, const QKGfxPoint *points, uint32_t count) {
    AddPoints(path, points, count, true);
}

void QKGfxPathAddPolyline(QKGfxPathRef path, const QKGfxPoint *points, uint32_t count) {
    AddPoints(path, points, count, false);
}

bool QKGfxPathAddPath(QKGfxPathRef path, QKGfxPathRef other) {
    // A null target also answers true. The earlier failure is already recorded in the flag, so it
    // is not reported again here.
    if (!QKGfxPathIsValid(path))
        return true;
    if (!path->is_mutable || !QKGfxPathIsValid(other)) {
        path->valid = 0;
        return false;
    }
    bool ok = path->path.addPath(other->path);
    Settle(path, ok);
    return ok;
}

bool QKGfxPathThicken(QKGfxPathRef, const void *, QKGfxPathRef &) { return false; }

bool QKGfxPathFlatten(QKGfxPathRef, float, QKGfxPathRef &) { return false; }

bool QKGfxPathSimplify(QKGfxPathRef, QKGfxPathRef &) { return false; }

// Regions.

struct QKGfxRegion {
    QKRasterRegion region;
};

// Edges from x + width and y + height, which may pass 32 bits: saturated.
static QKRasterIRect ToKit(QKGfxIntegerRectangle r) {
    // The sums are made in 64 bits before clamping: x 2147483000 with width 1000 gives 2147484000,
    // which is cut to 2147483647 instead of wrapping to a negative edge.
    auto clamp = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    return {r.x, r.y, clamp(int64_t(r.x) + r.width), clamp(int64_t(r.y) + r.height)};
}

bool QKGfxRegionCreate(QKGfxRegionRef &r_region) {
    void *block = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxRegion), block))
        return false;
    r_region = new (block) QKGfxRegion;
    return true;
}

void QKGfxRegionDestroy(QKGfxRegionRef region) {
    if (region == nullptr)
        return;
    region->~QKGfxRegion();
    QKMemoryDelete(region);
}

bool QKGfxRegionCopy(QKGfxRegionRef region, QKGfxRegionRef &r_copy) {
    QKGfxRegionRef copy = nullptr;
    // The null test must come first: were the copy created before it, a null region would leak it.
    if (region == nullptr || !QKGfxRegionCreate(copy))
        return false;
    if (!copy->region.setRegion(region->region)) {
        QKGfxRegionDestroy(copy);
        return false;
    }
    r_copy = copy;
    return true;
}

// A NaN in b or c compares unequal to 0, so it also takes the rotation branch below and is caught
// here.
static bool Finite(const QKGfxAffineTransform &t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

// Shared by both public forms; null bounds mean no limit. The result is built in a new region, so
// the source is never changed.
static bool CopyWithTransform(QKGfxRegionRef region, QKGfxAffineTransform transform, const QKRasterIRect *bounds,
                              QKGfxRegionRef &r_copy) {
    QKGfxRegionRef copy = nullptr;
    if (region == nullptr || !QKGfxRegionCreate(copy))
        return false;
    bool ok = true;
    // A transform that is not finite maps the corners to no place at all; the kit's
    // rasterisation is not asked to cover them.
    if (transform.b != 0 || transform.c != 0)
        ok = Finite(transform) &&
             (bounds != nullptr
                  ? QKRasterRegionMapInside(region->region, QKGfxAffineTransformToKitMatrix(transform), *bounds,
                                            copy->region)
                  : QKRasterRegionMap(region->region, QKGfxAffineTransformToKitMatrix(transform), copy->region));
    else {
        int count = 0;
        const pixman_box32_t *boxes = region->region.rectangles(count);
        for (int i = 0; ok && i < count; i++) {
            // A box of two joined rectangles may be wider than 2^31: the extents are taken
            // in 64 bits and handed on as the unsigned sizes they are.
            int64_t width = int64_t(boxes[i].x2) - boxes[i].x1, height = int64_t(boxes[i].y2) - boxes[i].y1;
            // Edges -2000000000 and 1000000000 give a width of 3000000000, whose 32 bits read as
            // -1294967296 in the signed field.
            QKGfxIntegerRectangle r = {boxes[i].x1, boxes[i].y1, int32_t(uint32_t(width)), int32_t(uint32_t(height))};
            r = QKGfxIntegerRectangleApplyAffineTransform(r, transform);
            // A mirroring scale leaves a negative extent, which covers the pixels on the
            // other side of the origin.
            if (r.width < 0) {
                // The origin must move before the extent changes sign: x 0 with width -10 becomes
                // x -10, then width 10. Doubles hold these values exactly, including 2147483648,
                // the negation of the lowest width, which a 32-bit integer cannot.
                r.x = QKGfxFloatToInt32(double(r.x) + r.width);
                r.width = QKGfxFloatToInt32(-double(r.width));
            }
            if (r.height < 0) {
                r.y = QKGfxFloatToInt32(double(r.y) + r.height);
                r.height = QKGfxFloatToInt32(-double(r.height));
            }
            // Mapped boxes may overlap once rounded to whole pixels; the union merges them. A
            // failed union ends the loop through ok.
            ok = copy->region.op(ToKit(r), kQKRasterRegionUnion);
        }
        // In this branch the limit is applied after mapping, in one step over the finished union.
        if (ok && bounds != nullptr)
            ok = copy->region.op(*bounds, kQKRasterRegionIntersect);
    }
    // A partly built result is thrown away, so the caller gets the whole mapped region or nothing.
    if (!ok) {
        QKGfxRegionDestroy(copy);
        return false;
    }
    r_copy = copy;
    return true;
}

bool QKGfxRegionCopyWithTransform(QKGfxRegionRef region, QKGfxAffineTransform transform, QKGfxRegionRef &r_copy) {
    return CopyWithTransform(region, transform, nullptr, r_copy);
}

bool QKGfxRegionCopyWithTransformInside(QKGfxRegionRef region, QKGfxAffineTransform transform,
                                        const QKRasterIRect &device_bounds, QKGfxRegionRef &r_copy) {
    return CopyWithTransform(region, transform, &device_bounds, r_copy);
}

bool QKGfxRegionIsEmpty(QKGfxRegionRef region) { return region == nullptr || region->region.isEmpty(); }

QKGfxIntegerRectangle QKGfxRegionGetBounds(QKGfxRegionRef region) {
    if (region == nullptr)
        return {0, 0, 0, 0};
    return QKGfxKitIRectToIntegerRectangle(region->region.bounds());
}

bool QKGfxRegionSetEmpty(QKGfxRegionRef region) {
    if (region == nullptr)
        return false;
    region->region.setEmpty();
    return true;
}

bool QKGfxRegionSetRect(QKGfxRegionRef region, QKGfxIntegerRectangle rect) {
    return region != nullptr && region->region.setRect(ToKit(rect));
}

bool QKGfxRegionSetRegion(QKGfxRegionRef region, QKGfxRegionRef other) {
    return region != nullptr && other != nullptr && region->region.setRegion(other->region);
}

bool QKGfxRegionAddRect(QKGfxRegionRef region, QKGfxIntegerRectangle rect) {
    return region != nullptr && region->region.op(ToKit(rect), kQKRasterRegionUnion);
}

bool QKGfxRegionAddRegion(QKGfxRegionRef region, QKGfxRegionRef other) {
    return region != nullptr && other != nullptr && region->region.op(other->region, kQKRasterRegionUnion);
}

bool QKGfxRegionIntersectRect(QKGfxRegionRef region, QKGfxIntegerRectangle rect) {
    return region != nullptr && region->region.op(ToKit(rect), kQKRasterRegionIntersect);
}

// A null other is an error that leaves the region as it was; it is not treated as an empty region,
// which would clear it.
bool QKGfxRegionIntersectRegion(QKGfxRegionRef region, QKGfxRegionRef other) {
    return region != nullptr && other != nullptr && region->region.op(other->region, kQKRasterRegionIntersect);
}

bool QKGfxRegionOffset(QKGfxRegionRef region, int32_t dx, int32_t dy) {
    return region != nullptr && region->region.offset(dx, dy);
}

namespace {
// Carries the caller's callback and context through the single context pointer that the kit's
// iteration offers.
struct IterateState {
    QKGfxRegionIterateCallback callback;
    void *context;
};
} // namespace

// Adapts the kit's edge-based rectangle to the layer's origin and size; the callback's answer is
// passed back and decides whether the walk goes on.
static bool VisitRect(void *context, const QKRasterIRect &rect) {
    IterateState *state = static_cast<IterateState *>(context);
    return state->callback(state->context, QKGfxKitIRectToIntegerRectangle(rect));
}

bool QKGfxRegionIterateRects(QKGfxRegionRef region, QKGfxRegionIterateCallback callback, void *context) {
    // Null answers false, unlike an empty region, although QKGfxRegionIsEmpty treats the two
    // alike.
    if (region == nullptr)
        return false;
    IterateState state = {callback, context};
    return region->region.iterate(VisitRect, &state);
}

// The pointer is borrowed: it ends with the region's destruction, and later edits to the region
// show through it.
const QKRasterRegion *QKGfxRegionGetKitRegion(QKGfxRegionRef region) {
    return region == nullptr ? nullptr : &region->region;
}
