/*
 * Turns a bitmap into rows of premultiplied colour words by letting cairo paint it as a pattern.
 * Creation checks and stores the bitmap, filter and tile mode; each set-up then inverts the
 * combined matrix and builds a fresh pattern with its device matrix. Spans asked for afterwards
 * are copied out of a cached band of painted rows or painted straight into the caller's memory.
 * Without a successful set-up there is no pattern, and a span request writes nothing.
 */
#include "platform/raster/shader.h"

#include "platform/raster/cairo_surface.h"

#include "foundation/value.h"

#include <algorithm>
#include <cstring>
#include <new>

QKRasterShader::QKRasterShader() : m_setup{nullptr, {}, 255, {0, 0, 0, 0}} {
    QKRasterMatrixSetIdentity(m_local);
    QKRasterMatrixSetIdentity(m_setup.matrix);
    QKRasterMatrixSetIdentity(m_inverse);
}

QKRasterShader::~QKRasterShader() = default;

bool QKRasterShader::setUp(const QKRasterShaderSetUp &setup) {
    QKRasterMatrix total;
    // A point goes through the local matrix first, then to device pixels. The set-up is stored
    // only once this product has proved invertible.
    QKRasterMatrixConcat(setup.matrix, m_local, total);
    if (!QKRasterMatrixInvert(total, m_inverse))
        return false;
    m_setup = setup;
    return true;
}

// ---------------------------------------------------------------------------------------
// The bitmap shader's spans come from cairo itself painting the pattern: a band of rows
// across the set-up bounds at a time (kept for the spans that follow in it), or, for a span
// outside the bounds, a one-row surface over the span.

static const int32_t kQKRasterShaderBand = 32;

// State of one set-up, replaced whole by the next. The destructor body runs before the members are
// destroyed, so the pattern is released before its source surface.
struct QKRasterBitmapShader::Spans {
    QKRasterCairoSurface source;
    cairo_pattern_t *pattern = nullptr;
    cairo_matrix_t device = {};
    QKRasterIRect bounds = {0, 0, 0, 0};
    uint32_t *band = nullptr;
    // With zero rows no y falls inside the band, so the first span in bounds has to paint it.
    int32_t band_top = 0, band_rows = 0;
    ~Spans() {
        if (pattern != nullptr)
            cairo_pattern_destroy(pattern);
        QKMemoryDeleteArray(band);
    }
};

// Paints the pattern into width x height words at device (x, y).
static void QKRasterPaintPattern(const cairo_matrix_t &device, cairo_pattern_t *pattern, uint32_t *words, int32_t x,
                                 int32_t y, int32_t width, int32_t height) {
    cairo_surface_t *surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(words),
                                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t *cr = cairo_create(surface);
    // cairo applies the latest transform first: points go through the device matrix, then shift so
    // that device pixel (x, y) lands on word 0.
    cairo_translate(cr, -x, -y);
    cairo_transform(cr, &device);
    // cairo fixes the pattern to the transform in force at this call, so both transforms must come
    // before it.
    cairo_set_source(cr, pattern);
    // SOURCE overwrites the words; blending would mix in whatever the reused band or the caller's
    // span held before.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

static cairo_filter_t QKRasterCairoFilter(QKRasterFilter filter) {
    switch (filter) {
    case kQKRasterFilterNearest:
        return CAIRO_FILTER_NEAREST;
    case kQKRasterFilterBilinear:
        return CAIRO_FILTER_BILINEAR;
    case kQKRasterFilterGood:
        return CAIRO_FILTER_GOOD;
    case kQKRasterFilterBest:
        return CAIRO_FILTER_BEST;
    }
    return CAIRO_FILTER_NEAREST;
}

QKRasterBitmapShader::~QKRasterBitmapShader() { delete m_spans; }

bool QKRasterBitmapShader::create(const QKRasterBitmap &bitmap, int32_t filter, const QKRasterMatrix &local,
                                  QKRasterShader *&r_shader, QKRasterTileMode tile) {
    if (filter < 0 || filter > 3 || !bitmap.hasPixels() || bitmap.width() == 0 || bitmap.height() == 0)
        return false;
    QKRasterBitmapShader *shader = new QKRasterBitmapShader;
    if (shader == nullptr)
        return false;
    shader->m_bitmap = bitmap;
    shader->m_filter = QKRasterFilter(filter);
    shader->m_tile = tile;
    shader->setLocalMatrix(local);
    r_shader = shader;
    return true;
}

// Hands the caller a pattern reference to destroy; r_pattern is written only on success.
bool QKRasterBitmapShaderMakePattern(const QKRasterBitmapShader &shader, QKRasterCairoSurface &r_source,
                                     cairo_pattern_t *&r_pattern) {
    const QKRasterBitmap &bitmap = shader.bitmap();
    if (!r_source.open(bitmap, {0, 0, int32_t(bitmap.width()), int32_t(bitmap.height())}, false))
        return false;
    cairo_matrix_t local;
    // Inverted because the local matrix runs from bitmap to user space: with a scale of 2, user x
    // = 10 samples bitmap x = 5.
    if (!QKRasterMatrixToCairo(shader.localMatrix(), local) || cairo_matrix_invert(&local) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(r_source.surface());
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return false;
    }
    cairo_pattern_set_extend(pattern, shader.tileMode() == kQKRasterTilePad ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, QKRasterCairoFilter(shader.filter()));
    // cairo's pattern matrix maps user space into the pattern.
    cairo_pattern_set_matrix(pattern, &local);
    r_pattern = pattern;
    return true;
}

bool QKRasterBitmapShader::setUp(const QKRasterShaderSetUp &setup) {
    if (!QKRasterShader::setUp(setup))
        return false;
    delete m_spans;
    m_spans = new (std::nothrow) Spans;
    if (m_spans == nullptr)
        return false;
    m_spans->bounds = setup.bounds;
    // The device matrix leaves out the local one, which the pattern already carries; including it
    // here would apply it twice.
    if (!QKRasterMatrixToCairo(setup.matrix, m_spans->device) ||
        !QKRasterBitmapShaderMakePattern(*this, m_spans->source, m_spans->pattern)) {
        delete m_spans;
        m_spans = nullptr;
        return false;
    }
    return true;
}

void QKRasterBitmapShader::shadeSpan(int32_t x, int32_t y, uint32_t *span, int32_t count) {
    if (m_spans == nullptr || count <= 0)
        return;
    Spans &s = *m_spans;
    const QKRasterIRect &b = s.bounds;
    int32_t width = b.right - b.left;
    // Comparing count with b.right - x avoids overflow in x + count. With right = 100 and x = 90,
    // 10 pixels fit and 11 take the one-row path.
    bool in_bounds = y >= b.top && y < b.bottom && x >= b.left && count <= b.right - x;
    if (in_bounds && s.band == nullptr && width <= 32767)
        QKMemoryNewArray(size_t(width) * kQKRasterShaderBand, sizeof(uint32_t), s.band);
    if (in_bounds && s.band != nullptr) {
        // The band starts at the requested row: for bounds 10 to 60, y = 10 paints rows 10-41,
        // then y = 42 paints the remaining 18. A row above the band also repaints from there.
        if (y < s.band_top || y >= s.band_top + s.band_rows) {
            s.band_top = y;
            s.band_rows = std::min(kQKRasterShaderBand, b.bottom - y);
            QKRasterPaintPattern(s.device, s.pattern, s.band, b.left, y, width, s.band_rows);
        }
        // Rows are packed at the bounds' width: with left 10, width 100 and band top 42, pixel
        // (15, 44) is word 2 * 100 + 5 = 205.
        std::memcpy(span, s.band + size_t(y - s.band_top) * size_t(width) + (x - b.left), size_t(count) * 4);
    } else {
        QKRasterPaintPattern(s.device, s.pattern, span, x, y, count, 1);
    }
    // An opaque bitmap's words come out of cairo with alpha undefined.
    if (m_bitmap.isOpaque())
        for (int32_t i = 0; i < count; i++)
            span[i] |= 0xFF000000;
}
