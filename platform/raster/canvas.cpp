#include "platform/raster/canvas.h"

#include "foundation/operator_new.h"

#include <cmath>

struct QKRasterCanvas::Level {
    QKRasterMatrix matrix;
    Level *below = nullptr;
    // A save-layer's buffer, its device position, and how it goes back on restore.
    bool layer = false;
    QKRasterBitmap buffer;
    int32_t x = 0, y = 0;
    uint8_t alpha = 255;
    QKRasterTransferMode *mode = nullptr;

    ~Level() { QKRasterRelease(mode); }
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
    QKRasterMatrixConcat(shift, parent.m_matrix, layer->m_matrix);
    if (with_clip && !parent.m_clip.copyInto(layer->m_clip, -bounds.left, -bounds.top)) {
        layer->release();
        return false;
    }
    r_layer = layer;
    return true;
}

QKRasterCanvas::~QKRasterCanvas() {
    while (m_levels != nullptr) {
        Level *level = m_levels;
        m_levels = level->below;
        delete level;
    }
}

const QKRasterBitmap &QKRasterCanvas::target(int32_t &r_x, int32_t &r_y) const {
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
    m_levels = level->below;
    m_level_count--;
    m_matrix = level->matrix;
    m_clip.restore();
    bool ok = true;
    if (level->layer && level->buffer.hasPixels()) {
        // The clip and matrix are the ones the save-layer was made under again.
        ok = false;
    }
    delete level;
    return ok;
}

uint32_t QKRasterCanvas::saveCount() const { return m_level_count; }

void QKRasterCanvas::restoreToCount(uint32_t count) {
    while (m_level_count > count)
        restore();
}

bool QKRasterCanvas::saveLayer(uint8_t alpha, QKRasterTransferMode *mode) {
    (void)alpha;
    (void)mode;
    return false;
}

void QKRasterCanvas::concat(const QKRasterMatrix &matrix) {
    QKRasterMatrix result;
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
    QKRasterMatrixSetAffine(m, c, -s, 0, s, c, 0);
    concat(m);
}

void QKRasterCanvas::setMatrix(const QKRasterMatrix &matrix) { m_matrix = matrix; }

void QKRasterCanvas::resetMatrix() { QKRasterMatrixSetIdentity(m_matrix); }

bool QKRasterCanvas::clipRect(const QKRasterRect &rect, QKRasterClipOp op, bool antialias) {
    QKRasterPath path;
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

bool QKRasterCanvas::drawPath(const QKRasterPath &path, const QKRasterPaint &paint) {
    int32_t x, y;
    const QKRasterBitmap &t = target(x, y);
    (void)t;
    (void)path;
    (void)paint;
    return false;
}

bool QKRasterCanvas::drawPaint(const QKRasterPaint &paint) {
    (void)paint;
    return false;
}

bool QKRasterCanvas::drawBitmapRect(const QKRasterBitmap &bitmap, const QKRasterRect *source,
                                    const QKRasterRect &destination, const QKRasterPaint *paint) {
    (void)bitmap;
    (void)source;
    (void)destination;
    (void)paint;
    return false;
}

bool QKRasterCanvas::drawBitmapNine(const QKRasterBitmap &bitmap, const QKRasterIRect &center,
                                    const QKRasterRect &destination, const QKRasterPaint *paint) {
    (void)bitmap;
    (void)center;
    (void)destination;
    (void)paint;
    return false;
}

bool QKRasterCanvas::drawDeviceBitmap(const QKRasterBitmap &bitmap, int32_t x, int32_t y, const QKRasterPaint *paint) {
    (void)bitmap;
    (void)x;
    (void)y;
    (void)paint;
    return false;
}

bool QKRasterCanvas::drawLayer(const QKRasterCanvas &layer, uint8_t alpha, QKRasterTransferMode *mode) {
    (void)layer;
    (void)alpha;
    (void)mode;
    return false;
}

bool QKRasterCanvas::drawMask(const QKRasterMask &mask, const QKRasterPaint &paint) {
    (void)mask;
    (void)paint;
    return false;
}
