/*
 * Implements a canvas that draws paths, images and masks into a 32-bit bitmap under a current
 * matrix and clip. Each draw first asks which bitmap is the target, the base one or the buffer of
 * the nearest save-layer, then shifts matrix and clip from device pixels onto it and hands over to
 * the drawing core. Image calls meet in drawImage, which copies pixels directly when the mapping
 * is a whole-pixel shift and otherwise fills the destination with a bitmap shader. Saved levels
 * form a linked list that must stay in step with the clip stack's own saves. Restoring a
 * save-layer draws its buffer back through the same image route.
 */
#include "platform/raster/canvas.h"

#include "foundation/operator_new.h"

#include "platform/raster/pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

struct QKRasterCanvas::Level {
    QKRasterMatrix matrix;
    Level *below = nullptr;
    // A save-layer's buffer, its device position, and how it goes back on restore.
    bool layer = false;
    QKRasterBitmap buffer;
    int32_t x = 0, y = 0;
    uint8_t alpha = 255;
    QKRasterTransferMode *mode = nullptr;

    // Drops the reference that saveLayer took with QKRasterAssign; a plain save leaves the mode
    // null.
    ~Level() { QKRasterRelease(mode); }
    // Being noexcept, a null result makes the new expression yield null without running the
    // constructor, which is what the null test in save() relies on.
    static void *operator new(size_t size) noexcept { return QKOperatorNew(size); }
    static void operator delete(void *block) noexcept { QKOperatorDelete(block); }
};

static const uint32_t kQKRasterCanvasMaxSize = 32767;

bool QKRasterCanvas::init(const QKRasterBitmap &bitmap) {
    if (bitmap.format() != kQKRasterFormat32 || !bitmap.hasPixels() || bitmap.width() > kQKRasterCanvasMaxSize ||
        bitmap.height() > kQKRasterCanvasMaxSize)
        return false;
    m_bitmap = bitmap;
    QKRasterMatrixSetIdentity(m_matrix);
    // The size limit checked above keeps these casts within int32_t.
    m_clip.reset({0, 0, int32_t(bitmap.width()), int32_t(bitmap.height())});
    return true;
}

bool QKRasterCanvas::create(const QKRasterBitmap &bitmap, QKRasterCanvas *&r_canvas) {
    QKRasterCanvas *canvas = new QKRasterCanvas;
    if (canvas == nullptr)
        return false;
    if (!canvas->init(bitmap)) {
        canvas->release();
        return false;
    }
    r_canvas = canvas;
    return true;
}

bool QKRasterCanvas::createLayer(const QKRasterCanvas &parent, const QKRasterIRect &bounds, bool with_clip,
                                 QKRasterCanvas *&r_layer) {
    if (QKRasterIRectIsEmpty(bounds))
        return false;
    // Taken in 64 bits because the difference of two int32_t edges can overflow: from -2000000000
    // to 2000000000 is 4000000000. The limit test below then rejects it.
    int64_t width = int64_t(bounds.right) - bounds.left, height = int64_t(bounds.bottom) - bounds.top;
    size_t bytes = 0;
    if (width > kQKRasterCanvasMaxSize || height > kQKRasterCanvasMaxSize ||
        !QKRasterSizeMultiply(size_t(width) * 4, size_t(height), bytes))
        return false;
    QKRasterBitmap bitmap;
    if (!bitmap.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, uint32_t(width), uint32_t(height)) ||
        !bitmap.allocatePixels())
        return false;
    QKRasterCanvas *layer = nullptr;
    if (!create(bitmap, layer))
        return false;
    layer->m_origin_x = bounds.left;
    layer->m_origin_y = bounds.top;
    QKRasterMatrix shift;
    QKRasterMatrixSetAffine(shift, 1, 0, -float(bounds.left), 0, 1, -float(bounds.top));
    // The shift is applied after the parent's matrix. With bounds.left at 100, a point the parent
    // puts at device x = 130 lands at x = 30 in the layer.
    QKRasterMatrixConcat(shift, parent.m_matrix, layer->m_matrix);
    // The clip moves by the same offset as the matrix. Without with_clip, the layer keeps the
    // whole-bitmap clip that init gave it.
    if (with_clip && !parent.m_clip.copyInto(layer->m_clip, -bounds.left, -bounds.top)) {
        layer->release();
        return false;
    }
    r_layer = layer;
    return true;
}

QKRasterCanvas::~QKRasterCanvas() {
    // Levels still open are only freed, not restored, so the contents of an unfinished save-layer
    // are not composited.
    while (m_levels != nullptr) {
        Level *level = m_levels;
        m_levels = level->below;
        delete level;
    }
}

const QKRasterBitmap &QKRasterCanvas::target(int32_t &r_x, int32_t &r_y) const {
    // Levels without a buffer, from a plain save or a save-layer under an empty clip, are passed
    // over. After saveLayer and then save, drawing therefore still goes to the layer's buffer.
    for (Level *level = m_levels; level != nullptr; level = level->below)
        if (level->layer && level->buffer.hasPixels()) {
            r_x = level->x;
            r_y = level->y;
            return level->buffer;
        }
    r_x = 0;
    r_y = 0;
    return m_bitmap;
}

bool QKRasterCanvas::save() {
    Level *level = new Level;
    if (level == nullptr)
        return false;
    // The level is allocated before the clip is saved, so a failure of either leaves both stacks
    // at the same depth. In the other order, a failed allocation would need the clip save undone.
    if (!m_clip.save()) {
        delete level;
        return false;
    }
    level->matrix = m_matrix;
    level->below = m_levels;
    m_levels = level;
    m_level_count++;
    return true;
}

bool QKRasterCanvas::restore() {
    Level *level = m_levels;
    if (level == nullptr)
        return false;
    // The level leaves the list before anything is drawn, so that target() finds what lies beneath
    // it and not the buffer being composited. Matrix and clip are put back first as well, so the
    // buffer is drawn under the outer clip.
    m_levels = level->below;
    m_level_count--;
    m_matrix = level->matrix;
    m_clip.restore();
    bool ok = true;
    // A save-layer goes back under the clip and into the target it was made over.
    if (level->layer && level->buffer.hasPixels()) {
        QKRasterPaint paint;
        // Only the alpha matters for a 32-bit bitmap: 128 gives 0x80000000, and drawImage fills in
        // the colour bits itself.
        paint.color = uint32_t(level->alpha) << 24;
        paint.antialias = false;
        paint.setMode(level->mode);
        ok = drawDeviceBitmap(level->buffer, level->x, level->y, &paint);
    }
    // Freed last, since the draw above reads the level's buffer and mode.
    delete level;
    return ok;
}

uint32_t QKRasterCanvas::saveCount() const { return m_level_count; }

void QKRasterCanvas::restoreToCount(uint32_t count) {
    // A count at or above the current depth does nothing. Otherwise each restore lowers the depth
    // by one, as a level is certain to exist while the depth is above count.
    while (m_level_count > count)
        restore();
}

bool QKRasterCanvas::saveLayer(uint8_t alpha, QKRasterTransferMode *mode) {
    // The buffer is made before save(), so running out of memory here leaves nothing pushed. With
    // an empty clip it stays without pixels, but the level is still pushed so that the matching
    // restore has something to pop.
    QKRasterIRect bounds = m_clip.bounds();
    QKRasterBitmap buffer;
    if (!QKRasterIRectIsEmpty(bounds)) {
        size_t width = size_t(int64_t(bounds.right) - bounds.left), height = size_t(int64_t(bounds.bottom) - bounds.top);
        size_t bytes = 0;
        if (!QKRasterSizeMultiply(width * 4, height, bytes) ||
            !buffer.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, uint32_t(width), uint32_t(height)) ||
            !buffer.allocatePixels())
            return false;
    }
    if (!save())
        return false;
    Level &level = *m_levels;
    level.layer = true;
    level.buffer = buffer;
    // The buffer's pixel (0, 0) stands for this device position; target() reports it while drawing
    // and restore() uses it to put the buffer back.
    level.x = bounds.left;
    level.y = bounds.top;
    level.alpha = alpha;
    QKRasterAssign(level.mode, mode);
    return true;
}

void QKRasterCanvas::concat(const QKRasterMatrix &matrix) {
    QKRasterMatrix result;
    // Built in a local because m_matrix is also an input. After scale(2, 2) and translate(10, 0),
    // a point at x = 1 is first moved to 11 and then scaled to 22.
    QKRasterMatrixConcat(m_matrix, matrix, result);
    m_matrix = result;
}

void QKRasterCanvas::translate(float dx, float dy) {
    QKRasterMatrix m;
    QKRasterMatrixSetAffine(m, 1, 0, dx, 0, 1, dy);
    concat(m);
}

void QKRasterCanvas::scale(float sx, float sy) {
    QKRasterMatrix m;
    QKRasterMatrixSetAffine(m, sx, 0, 0, 0, sy, 0);
    concat(m);
}

void QKRasterCanvas::rotate(float degrees) {
    double radians = double(degrees) * 3.14159265358979323846 / 180.0;
    float c = float(std::cos(radians)), s = float(std::sin(radians));
    QKRasterMatrix m;
    // At 90 degrees c is about 0 and s is 1, so (1, 0) goes to (0, 1). As y grows downwards,
    // positive angles turn clockwise on the screen.
    QKRasterMatrixSetAffine(m, c, -s, 0, s, c, 0);
    concat(m);
}

void QKRasterCanvas::setMatrix(const QKRasterMatrix &matrix) { m_matrix = matrix; }

void QKRasterCanvas::resetMatrix() { QKRasterMatrixSetIdentity(m_matrix); }

bool QKRasterCanvas::clipRect(const QKRasterRect &rect, QKRasterClipOp op, bool antialias) {
    QKRasterPath path;
    // Made into a path because under a rotation or skew the rectangle is no longer upright in
    // device pixels.
    if (!path.addRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top))
        return false;
    return m_clip.clipPath(path, m_matrix, kQKRasterFillWinding, antialias, op);
}

bool QKRasterCanvas::clipPath(const QKRasterPath &path, QKRasterClipOp op, bool antialias) {
    return m_clip.clipPath(path, m_matrix, path.fillType(), antialias, op);
}

bool QKRasterCanvas::clipDeviceRect(const QKRasterIRect &rect, QKRasterClipOp op) {
    return m_clip.clipDeviceRect(rect, op);
}

bool QKRasterCanvas::clipDeviceRegion(const QKRasterRegion &region, QKRasterClipOp op) {
    return m_clip.clipDeviceRegion(region, op);
}

// ---------------------------------------------------------------------------------------
// Drawing: every call goes to the current target (the base bitmap or a save-layer's
// buffer at (tx, ty) in device pixels), under the matrix and clip shifted onto it.

namespace {

// Everything a draw needs in the target bitmap's own pixels. It only points at the bitmap and the
// clip stack, so it must not outlive the call that filled it.
struct QKRasterCanvasTarget {
    const QKRasterBitmap *bitmap;
    int32_t x, y;
    QKRasterMatrix matrix;
    QKRasterDrawClip clip;
};

} // namespace

// Moves a rectangle with 64-bit sums and clamps each edge, so an edge near the int32_t limits
// sticks there and does not wrap to the other side. Empty input gives the zero rectangle.
static QKRasterIRect QKRasterShiftRect(const QKRasterIRect &r, int32_t dx, int32_t dy) {
    if (QKRasterIRectIsEmpty(r))
        return {0, 0, 0, 0};
    auto clamp = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    return {clamp(int64_t(r.left) + dx), clamp(int64_t(r.top) + dy), clamp(int64_t(r.right) + dx),
            clamp(int64_t(r.bottom) + dy)};
}

static void QKRasterCanvasAim(const QKRasterBitmap &bitmap, int32_t x, int32_t y, const QKRasterMatrix &matrix,
                              const QKRasterClipStack &clip, QKRasterCanvasTarget &r_target) {
    r_target.bitmap = &bitmap;
    r_target.x = x;
    r_target.y = y;
    // At the origin the matrix is taken unchanged, with no multiplication needed.
    if (x == 0 && y == 0) {
        r_target.matrix = matrix;
    } else {
        QKRasterMatrix shift;
        QKRasterMatrixSetAffine(shift, 1, 0, -float(x), 0, 1, -float(y));
        QKRasterMatrixConcat(shift, matrix, r_target.matrix);
    }
    // The bounds are shifted here, while the stack itself stays in device pixels and travels with
    // the offset to apply. For a buffer at (100, 50), a clip edge at device x = 120 becomes 20.
    r_target.clip = {QKRasterShiftRect(clip.bounds(), -x, -y), &clip, -x, -y};
}

bool QKRasterCanvas::drawPath(const QKRasterPath &path, const QKRasterPaint &paint) {
    if (m_clip.isEmpty())
        return true;
    QKRasterCanvasTarget t;
    int32_t x, y;
    const QKRasterBitmap &bitmap = target(x, y);
    QKRasterCanvasAim(bitmap, x, y, m_matrix, m_clip, t);
    return QKRasterDrawPathClipped(bitmap, path, t.matrix, t.clip, paint);
}

bool QKRasterCanvas::drawPaint(const QKRasterPaint &paint) {
    if (m_clip.isEmpty())
        return true;
    // The clip bounds taken back into user space, so that a shader keeps the matrix.
    QKRasterMatrix inverse;
    // A matrix without an inverse flattens the plane to a line or a point, so there is no area to
    // fill and the call counts as done.
    if (!QKRasterMatrixInvert(m_matrix, inverse))
        return true;
    QKRasterIRect b = m_clip.bounds();
    // All four corners are mapped, since under a rotation the clip bounds become a tilted
    // quadrilateral in user space. With a scale of 2, bounds of 0 to 200 become 0 to 100, and
    // drawPath's matrix brings them back to 200.
    double corners[4][2] = {{double(b.left), double(b.top)},
                            {double(b.right), double(b.top)},
                            {double(b.right), double(b.bottom)},
                            {double(b.left), double(b.bottom)}};
    QKRasterPath path;
    for (int i = 0; i < 4; i++) {
        double ux, uy;
        QKRasterMatrixMapPoint(inverse, corners[i][0], corners[i][1], ux, uy);
        if (!(i == 0 ? path.moveTo(float(ux), float(uy)) : path.lineTo(float(ux), float(uy))))
            return false;
    }
    if (!path.close())
        return false;
    QKRasterPaint fill = paint;
    // A stroke style would draw only the outline of the bounds.
    fill.style = kQKRasterPaintFill;
    return drawPath(path, fill);
}

// The pixels of a 32-bit bitmap's rectangle at device (x, y) of the target, source over
// with an alpha, taken as they are: no resampling, clip a rectangle.
static void QKRasterPlainCopy(const QKRasterBitmap &target, const QKRasterIRect &clip, const QKRasterBitmap &bitmap,
                              const QKRasterIRect &source, int32_t x, int32_t y, uint8_t alpha) {
    QKRasterIRect place = {x, y, int32_t(int64_t(x) + source.right - source.left),
                           int32_t(int64_t(y) + source.bottom - source.top)};
    // Intersecting with the target's size as well as the clip keeps the row pointers below inside
    // its pixels.
    QKRasterIRect area = QKRasterIRectIntersect(
        QKRasterIRectIntersect(place, clip), {0, 0, int32_t(target.width()), int32_t(target.height())});
    if (QKRasterIRectIsEmpty(area))
        return;
    bool opaque = bitmap.isOpaque();
    bool opaque_target = target.isOpaque();
    for (int32_t row = area.top; row < area.bottom; row++) {
        uint32_t *d = reinterpret_cast<uint32_t *>(target.row(uint32_t(row))) + area.left;
        // Goes back from target to source pixels: with y = 20 and source.top = 5, target row 23
        // reads bitmap row 8.
        const uint8_t *srow = bitmap.row(uint32_t(row - y + source.top)) + size_t(area.left - x + source.left) * 4;
        int32_t count = area.right - area.left;
        // Nothing shows through an opaque source at full alpha, so whole rows are copied. The top
        // byte is then forced to 255, as an opaque bitmap's own top byte is not relied on.
        if (opaque && alpha == 255) {
            std::memcpy(d, srow, size_t(count) * 4);
            for (int32_t i = 0; i < count; i++)
                d[i] |= 0xFF000000;
            continue;
        }
        for (int32_t i = 0; i < count; i++) {
            uint32_t s;
            // Read through memcpy, which puts no alignment demand on the source rows.
            std::memcpy(&s, srow + size_t(i) * 4, 4);
            if (opaque)
                s |= 0xFF000000;
            if (alpha != 255)
                s = QKRasterScale(s, alpha);
            d[i] = QKRasterSourceOver(d[i], s);
            if (opaque_target)
                d[i] |= 0xFF000000;
        }
    }
}

// The part of the bitmap inside source, for cairo to pad at its edges: the pixels are
// wrapped, as the part lives only for the draw while the bitmap holds them.
static bool QKRasterSubBitmap(const QKRasterBitmap &bitmap, const QKRasterIRect &source, QKRasterBitmap &r_part) {
    if (source.left == 0 && source.top == 0 && uint32_t(source.right) == bitmap.width() &&
        uint32_t(source.bottom) == bitmap.height()) {
        r_part = bitmap;
        return true;
    }
    // The part keeps the full bitmap's row bytes, so stepping down a row still lands in the same
    // column. In a 32-bit bitmap with 400-byte rows, a part at left 10 starts 40 bytes in and
    // moves 400 bytes per row.
    if (!r_part.configure(bitmap.format(), bitmap.alphaType(), uint32_t(source.right - source.left),
                          uint32_t(source.bottom - source.top), bitmap.rowBytes()))
        return false;
    r_part.wrapPixels(bitmap.row(uint32_t(source.top)) + size_t(source.left) * bitmap.bytesPerPixel());
    return true;
}

static bool QKRasterIsPlainOver(const QKRasterPaint &paint) {
    QKRasterOperator op;
    // A mode that cannot be expressed as an operator counts as not plain, which sends the image
    // down the general route.
    return paint.mode() == nullptr || (paint.mode()->asOperator(op) && op == kQKRasterOperatorSourceOver);
}

bool QKRasterCanvas::drawImage(const QKRasterBitmap &bitmap, const QKRasterRect &source,
                               const QKRasterRect &destination, const QKRasterPaint &paint) {
    // Written as negated comparisons so that NaN edges also end here, before the divisions below.
    if (m_clip.isEmpty() || !(source.right > source.left) || !(source.bottom > source.top))
        return true;
    QKRasterCanvasTarget t;
    int32_t tx, ty;
    const QKRasterBitmap &into = target(tx, ty);
    QKRasterCanvasAim(into, tx, ty, m_matrix, m_clip, t);
    // The source mapped onto the destination, then by the total matrix.
    double sx = (double(destination.right) - destination.left) / (double(source.right) - source.left);
    double sy = (double(destination.bottom) - destination.top) / (double(source.bottom) - source.top);
    // The shader needs whole pixels, so a fractional source is widened to the pixels it touches
    // and the offset in local makes up for the difference.
    QKRasterIRect part = QKRasterRectRoundOut(source);
    part = QKRasterIRectIntersect(part, {0, 0, int32_t(bitmap.width()), int32_t(bitmap.height())});
    if (QKRasterIRectIsEmpty(part))
        return true;
    QKRasterMatrix local, combined;
    // For source 10.5 to 20.5 drawn into 100 to 140, sx is 4 and part.left is 10, so the part's
    // origin goes to 100 - 0.5 * 4 = 98. Source x = 10.5 then falls exactly on 100.
    QKRasterMatrixSetAffine(local, float(sx), 0, float(destination.left + (part.left - source.left) * sx), 0,
                            float(sy), float(destination.top + (part.top - source.top) * sy));
    QKRasterMatrixConcat(t.matrix, local, combined);
    // Whole pixels without scaling: taken as they are.
    const float *v = combined.values;
    uint8_t type = QKRasterMatrixComputeType(combined);
    // Each condition rules out a case where copying would differ from the general route: scaling,
    // a fractional position, a clip that is not a rectangle, another mode, a mask filter or a
    // partly covered source pixel. The 1e9 bound keeps the casts to int32_t in range.
    if (bitmap.format() == kQKRasterFormat32 && (type & ~kQKRasterMatrixTranslate) == 0 &&
        v[kQKRasterTransX] == std::floor(v[kQKRasterTransX]) && v[kQKRasterTransY] == std::floor(v[kQKRasterTransY]) &&
        std::fabs(v[kQKRasterTransX]) < 1e9f && std::fabs(v[kQKRasterTransY]) < 1e9f && m_clip.isRect() &&
        QKRasterIsPlainOver(paint) && paint.maskFilter == kQKRasterMaskFilterNone && source.left == part.left &&
        source.top == part.top && source.right == part.right && source.bottom == part.bottom &&
        into.format() == kQKRasterFormat32) {
        // The translation is already in the target's pixels, because t.matrix includes the shift
        // onto it.
        QKRasterPlainCopy(into, t.clip.rect, bitmap, part, int32_t(v[kQKRasterTransX]), int32_t(v[kQKRasterTransY]),
                          uint8_t(paint.color >> 24));
        return true;
    }
    QKRasterBitmap sub;
    QKRasterShader *shader = nullptr;
    // Cutting the bitmap down to the part first makes pad tiling repeat the part's own edge
    // pixels, so filtering does not draw in neighbours from outside it.
    if (!QKRasterSubBitmap(bitmap, part, sub) ||
        !QKRasterBitmapShader::create(sub, paint.filter, local, shader, kQKRasterTilePad))
        return false;
    QKRasterPath path;
    bool ok = path.addRect(destination.left, destination.top, destination.right - destination.left,
                           destination.bottom - destination.top);
    if (ok && bitmap.format() == kQKRasterFormatAlpha8) {
        // An 8-bit bitmap supplies only coverage, so the caller's paint goes in whole and gives
        // the colour. In the other branch the bitmap becomes the paint's shader and supplies the
        // colour itself.
        ok = QKRasterDrawPathMasked(into, path, t.matrix, t.clip, *static_cast<QKRasterBitmapShader *>(shader), paint);
    } else if (ok) {
        QKRasterPaint image = paint;
        image.style = kQKRasterPaintFill;
        image.maskFilter = kQKRasterMaskFilterNone;
        // Keeps the paint's alpha and makes the rest white: 0x80FF0000 becomes 0x80FFFFFF.
        image.color = paint.color | 0x00FFFFFF;
        image.setShader(shader);
        ok = QKRasterDrawPathClipped(into, path, t.matrix, t.clip, image);
    }
    // Both branches and a failed addRect arrive here, so the reference from create is dropped once
    // on each of those ways.
    shader->release();
    return ok;
}

static QKRasterPaint QKRasterPlainPaint() {
    QKRasterPaint paint;
    paint.antialias = false;
    return paint;
}

bool QKRasterCanvas::drawBitmapRect(const QKRasterBitmap &bitmap, const QKRasterRect *source,
                                    const QKRasterRect &destination, const QKRasterPaint *paint) {
    if (!bitmap.hasPixels() || bitmap.format() == kQKRasterFormatNone)
        return false;
    QKRasterRect whole = {0, 0, float(bitmap.width()), float(bitmap.height())};
    QKRasterRect src = source != nullptr ? *source : whole;
    // Tested before the clamping below, which would turn an infinite edge into an ordinary bitmap
    // edge and hide it.
    if (!std::isfinite(src.left) || !std::isfinite(src.top) || !std::isfinite(src.right) ||
        !std::isfinite(src.bottom))
        return false;
    src = {std::max(src.left, 0.0f), std::max(src.top, 0.0f), std::min(src.right, whole.right),
           std::min(src.bottom, whole.bottom)};
    if (!(destination.right > destination.left) || !(destination.bottom > destination.top))
        return true;
    return drawImage(bitmap, src, destination, paint != nullptr ? *paint : QKRasterPlainPaint());
}

bool QKRasterCanvas::drawBitmapNine(const QKRasterBitmap &bitmap, const QKRasterIRect &center,
                                    const QKRasterRect &destination, const QKRasterPaint *paint) {
    if (!bitmap.hasPixels() || bitmap.format() == kQKRasterFormatNone)
        return false;
    if (!(destination.right > destination.left) || !(destination.bottom > destination.top))
        return true;
    int32_t w = int32_t(bitmap.width()), h = int32_t(bitmap.height());
    QKRasterIRect c = QKRasterIRectIntersect(center, {0, 0, w, h});
    // An empty centre shrinks to a point inside the bitmap. For a width of 10 and a centre at 4,
    // the columns are 0 to 4, 4 to 4 and 4 to 10; the middle one is skipped and the corners meet.
    if (QKRasterIRectIsEmpty(c))
        c = {std::clamp(center.left, 0, w), std::clamp(center.top, 0, h), std::clamp(center.left, 0, w),
             std::clamp(center.top, 0, h)};
    // Source edges and destination edges per axis; corners keep their size unless the
    // destination is too small for both, when they shrink in proportion.
    auto edges = [](int32_t size, int32_t c0, int32_t c1, float d0, float d1, float src[4], float dst[4]) {
        src[0] = 0;
        src[1] = float(c0);
        src[2] = float(c1);
        src[3] = float(size);
        float fixed = float(c0) + float(size - c1), span = d1 - d0;
        // With size 30 and centre 10 to 20, the fixed parts take 20. A destination of 0 to 100
        // leaves k at 1 and gives edges 0, 10, 90, 100; one of 0 to 10 gives k = 0.5 and edges 0,
        // 5, 5, 10.
        float k = fixed > span && fixed > 0 ? span / fixed : 1;
        dst[0] = d0;
        dst[1] = d0 + float(c0) * k;
        dst[2] = d1 - float(size - c1) * k;
        dst[3] = d1;
        // When the corners shrink, the two inner edges should coincide, and rounding could put the
        // second slightly before the first.
        if (dst[2] < dst[1])
            dst[2] = dst[1];
    };
    float sx[4], dx[4], sy[4], dy[4];
    edges(w, c.left, c.right, destination.left, destination.right, sx, dx);
    edges(h, c.top, c.bottom, destination.top, destination.bottom, sy, dy);
    // Parts meet on shared edges, so they are drawn without antialiasing: no seam.
    QKRasterPaint part = paint != nullptr ? *paint : QKRasterPlainPaint();
    part.antialias = false;
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) {
            QKRasterRect src = {sx[col], sy[row], sx[col + 1], sy[row + 1]};
            QKRasterRect dst = {dx[col], dy[row], dx[col + 1], dy[row + 1]};
            // Skips parts without area, such as the middle column when the corners take up the
            // whole width.
            if (!(src.right > src.left) || !(src.bottom > src.top) || !(dst.right > dst.left) ||
                !(dst.bottom > dst.top))
                continue;
            // Stops at the first failure; parts already drawn stay in the target.
            if (!drawImage(bitmap, src, dst, part))
                return false;
        }
    return true;
}

bool QKRasterCanvas::drawDeviceBitmap(const QKRasterBitmap &bitmap, int32_t x, int32_t y, const QKRasterPaint *paint) {
    if (!bitmap.hasPixels() || bitmap.format() == kQKRasterFormatNone)
        return false;
    if (m_clip.isEmpty() || bitmap.width() == 0 || bitmap.height() == 0)
        return true;
    QKRasterCanvasTarget t;
    int32_t tx, ty;
    const QKRasterBitmap &into = target(tx, ty);
    QKRasterMatrix identity;
    QKRasterMatrixSetIdentity(identity);
    QKRasterPaint plain = paint != nullptr ? *paint : QKRasterPlainPaint();
    if (bitmap.format() == kQKRasterFormatAlpha8) {
        // Coverage keeps the canvas's matrix, which the paint's shader still needs, and the bitmap
        // is placed by the offsets alone.
        QKRasterCanvasAim(into, tx, ty, m_matrix, m_clip, t);
        return QKRasterDrawCoverage(into, bitmap, int32_t(int64_t(x) - tx), int32_t(int64_t(y) - ty), t.matrix, t.clip,
                                    plain);
    }
    // Device pixels: the canvas's matrix set aside for the draw.
    QKRasterMatrix held = m_matrix;
    // drawImage reads m_matrix, so the identity stands in for it during the call. There must be no
    // return between here and the line that puts the held matrix back.
    m_matrix = identity;
    plain.antialias = false;
    plain.filter = kQKRasterFilterNearest;
    QKRasterRect whole = {0, 0, float(bitmap.width()), float(bitmap.height())};
    // Source and destination have the same size, so the scale is 1: a bitmap 10 wide at x = 5
    // covers 5 to 15. That lets drawImage take its direct copy when the clip and paint allow it.
    QKRasterRect at = {float(x), float(y), float(int64_t(x) + bitmap.width()), float(int64_t(y) + bitmap.height())};
    bool ok = drawImage(bitmap, whole, at, plain);
    m_matrix = held;
    return ok;
}

bool QKRasterCanvas::drawLayer(const QKRasterCanvas &layer, uint8_t alpha, QKRasterTransferMode *mode) {
    QKRasterPaint paint = QKRasterPlainPaint();
    paint.color = uint32_t(alpha) << 24;
    paint.setMode(mode);
    // The layer's origin is in this canvas's device pixels, so the matrix in force now does not
    // move it, and the layer's own matrix and clip play no part.
    return drawDeviceBitmap(layer.bitmap(), layer.originX(), layer.originY(), &paint);
}

bool QKRasterCanvas::drawMask(const QKRasterMask &mask, const QKRasterPaint &paint) {
    if (QKRasterIRectIsEmpty(mask.bounds))
        return true;
    QKRasterBitmap bitmap;
    if (!QKRasterMaskToBitmap(mask, bitmap))
        return false;
    // The temporary bitmap only has to last for this call, and the mask's bounds place it in
    // device pixels.
    return drawDeviceBitmap(bitmap, mask.bounds.left, mask.bounds.top, &paint);
}
