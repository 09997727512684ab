// The canvas: drawing into a bitmap under a matrix and a clip that are saved and restored
// together. Paths go through the drawing core (draw.h); images, nine-part images, device
// bitmaps and masks go through the same core, so that every transfer mode, shader and the
// stipple mask filter reach them too.
//
// Offscreen layers are canvases of their own over a transparent bitmap (createLayer), drawn
// back into their parent with drawLayer. A save-layer (saveLayer) redirects this canvas's
// drawing into a transparent buffer of the device clip bounds until the matching restore,
// which composites it back with the layer's alpha and transfer mode, as cairo's
// push_group / pop_group_to_source / paint_with_alpha would, the general modes included.
#pragma once

#include "platform/raster/bitmap.h"
#include "platform/raster/clip_stack.h"
#include "platform/raster/draw.h"
#include "platform/raster/geometry.h"
#include "platform/raster/mask.h"
#include "platform/raster/object.h"
#include "platform/raster/path.h"
#include "platform/raster/region.h"

#include <cstdint>

class QKRasterCanvas : public QKRasterObject {
public:
    // A canvas over the bitmap's pixels (shared, not copied): identity matrix, clip the whole
    // bitmap. False when the bitmap is not 32-bit with pixels, is wider or taller than
    // cairo's 32767, or memory runs out.
    static bool create(const QKRasterBitmap &bitmap, QKRasterCanvas *&r_canvas);
    // An offscreen layer of the parent: a transparent premultiplied 32-bit bitmap over the
    // device rectangle bounds (parent device pixels, clipped to nothing else), whose canvas
    // is translated by minus the bounds' origin and carries the parent's total matrix and,
    // when with_clip, the parent's clip in force (paths replayed without antialiasing).
    // False when bounds are empty, width x height x 4 overflows, or memory runs out.
    static bool createLayer(const QKRasterCanvas &parent, const QKRasterIRect &bounds, bool with_clip,
                            QKRasterCanvas *&r_layer);

    // The bitmap drawn into (the base one, not a save-layer's buffer).
    const QKRasterBitmap &bitmap() const { return m_bitmap; }
    // For a layer: its device position in the parent; (0, 0) otherwise.
    int32_t originX() const { return m_origin_x; }
    int32_t originY() const { return m_origin_y; }

    // Save pushes matrix and clip; false when memory runs out (nothing pushed). Restore
    // pops them (and ends a save-layer made at that level); false at the base level.
    bool save();
    bool restore();
    // Levels above the base (0 for a fresh canvas).
    uint32_t saveCount() const;
    void restoreToCount(uint32_t count);
    // Saves, then sends drawing into a transparent buffer of the device clip bounds until
    // the matching restore composites it back with alpha (0-255) and the mode (null: source
    // over). False when memory runs out or the sizes overflow (nothing saved then). An
    // empty clip saves without a buffer.
    bool saveLayer(uint8_t alpha, QKRasterTransferMode *mode);

    // The matrix operations apply the new transform first to drawn coordinates.
    void concat(const QKRasterMatrix &matrix);
    void translate(float dx, float dy);
    void scale(float sx, float sy);
    void rotate(float degrees);
    void setMatrix(const QKRasterMatrix &matrix);
    void resetMatrix();
    // User space to this canvas's device pixels (for a layer, the layer bitmap's pixels).
    const QKRasterMatrix &totalMatrix() const { return m_matrix; }

    // The clip. A user-space rectangle or path goes through the total matrix; device
    // rectangles and regions are in device pixels. False only when memory runs out.
    bool clipRect(const QKRasterRect &rect, QKRasterClipOp op, bool antialias);
    bool clipPath(const QKRasterPath &path, QKRasterClipOp op, bool antialias);
    bool clipDeviceRect(const QKRasterIRect &rect, QKRasterClipOp op);
    bool clipDeviceRegion(const QKRasterRegion &region, QKRasterClipOp op);
    QKRasterIRect deviceClipBounds() const { return m_clip.bounds(); }
    bool isClipEmpty() const { return m_clip.isEmpty(); }
    const QKRasterClipStack &clipStack() const { return m_clip; }

    // Drawing. Each answers true when drawn or when nothing needed drawing, false when the
    // drawing failed (memory, sizes cairo cannot take, a failed shader set-up); see
    // QKRasterDrawPath.
    bool drawPath(const QKRasterPath &path, const QKRasterPaint &paint);
    bool drawPaint(const QKRasterPaint &paint);
    // The source rectangle of the bitmap (null: all of it) into the destination rectangle
    // (user space). A 32-bit bitmap is drawn with the paint's alpha, mode, filter level and
    // antialias (null paint: opaque, source over, nearest, aliased); an 8-bit one is the
    // coverage of the whole paint (colour, shader, stipple, mode). When the mapping lands
    // on whole device pixels without scaling and no filter or antialias is asked, pixels
    // are taken as they are.
    bool drawBitmapRect(const QKRasterBitmap &bitmap, const QKRasterRect *source, const QKRasterRect &destination,
                        const QKRasterPaint *paint);
    // Nine-part: the centre (bitmap pixels) stays in the middle, the corners keep their size
    // and the edges stretch one way, into the destination. A centre outside the bitmap is
    // clipped to it.
    bool drawBitmapNine(const QKRasterBitmap &bitmap, const QKRasterIRect &center, const QKRasterRect &destination,
                        const QKRasterPaint *paint);
    // The bitmap at device position (x, y), untransformed (the matrix is ignored), clipped.
    bool drawDeviceBitmap(const QKRasterBitmap &bitmap, int32_t x, int32_t y, const QKRasterPaint *paint);
    // A layer's bitmap at its origin, with the alpha and mode (null: source over); legacy
    // modes go through the general route. A mode that cairo would apply unbounded changes
    // only the layer's own rectangle.
    bool drawLayer(const QKRasterCanvas &layer, uint8_t alpha, QKRasterTransferMode *mode);
    // The mask at its device bounds, each coverage value scaling the paint (its shader
    // under the total matrix).
    bool drawMask(const QKRasterMask &mask, const QKRasterPaint &paint);

    struct Level;

private:
    QKRasterCanvas() = default;
    ~QKRasterCanvas() override;
    bool init(const QKRasterBitmap &bitmap);
    // The source rectangle (inside the bitmap) into the destination with a paint.
    bool drawImage(const QKRasterBitmap &bitmap, const QKRasterRect &source, const QKRasterRect &destination,
                   const QKRasterPaint &paint);
    // Where drawing goes now: the base bitmap or the top save-layer's buffer, and that
    // buffer's device position.
    const QKRasterBitmap &target(int32_t &r_x, int32_t &r_y) const;

    QKRasterBitmap m_bitmap;
    QKRasterMatrix m_matrix;
    QKRasterClipStack m_clip;
    // The saved levels, most recent first.
    Level *m_levels = nullptr;
    uint32_t m_level_count = 0;
    int32_t m_origin_x = 0, m_origin_y = 0;
};
