#include "platform/raster/draw.h"

#include "platform/raster/cairo_surface.h"
#include "platform/raster/clip_stack.h"
#include "platform/raster/draw_route.h"
#include "platform/raster/mask.h"
#include "platform/raster/pixel.h"

#include "foundation/value.h"

#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

QKRasterPaint::QKRasterPaint(const QKRasterPaint &other)
    : color(other.color), antialias(other.antialias), style(other.style), strokeWidth(other.strokeWidth),
      miterLimit(other.miterLimit), cap(other.cap), join(other.join), filter(other.filter),
      maskFilter(other.maskFilter) {
    setShader(other.m_shader);
    setMode(other.m_mode);
    setDash(other.m_dash);
}

QKRasterPaint &QKRasterPaint::operator=(const QKRasterPaint &other) {
    color = other.color;
    antialias = other.antialias;
    style = other.style;
    strokeWidth = other.strokeWidth;
    miterLimit = other.miterLimit;
    cap = other.cap;
    join = other.join;
    filter = other.filter;
    maskFilter = other.maskFilter;
    setShader(other.m_shader);
    setMode(other.m_mode);
    setDash(other.m_dash);
    return *this;
}

QKRasterPaint::~QKRasterPaint() {
    QKRasterRelease(m_shader);
    QKRasterRelease(m_mode);
    QKRasterRelease(m_dash);
}

void QKRasterPaint::setShader(QKRasterShader *shader) { QKRasterAssign(m_shader, shader); }
void QKRasterPaint::setMode(QKRasterTransferMode *mode) { QKRasterAssign(m_mode, mode); }
void QKRasterPaint::setDash(QKRasterDashEffect *dash) { QKRasterAssign(m_dash, dash); }

namespace {

// One draw: the device rectangle it may change (inside the clip and the bitmap) and the
// matrix from user space to that rectangle's surface. The shape is the path filled or
// stroked, or a coverage surface at a device position, or the path filled with its coverage
// scaled by a coverage pattern; a clip stack that is more than a rectangle is replayed into
// every cairo context that draws the shape.
struct QKRasterJob {
    const QKRasterBitmap &target;
    const QKRasterPath &path;
    const QKRasterPaint &paint;
    QKRasterMatrix matrix;
    QKRasterIRect area;
    cairo_matrix_t device;
    const QKRasterDrawClip *clip = nullptr;
    cairo_surface_t *coverage = nullptr;
    int32_t coverage_x = 0, coverage_y = 0;
    cairo_pattern_t *coverage_pattern = nullptr;
    int32_t width() const { return area.right - area.left; }
    int32_t height() const { return area.bottom - area.top; }
};

// Where the source comes from: a solid colour, the kit's bitmap shader (a cairo pattern in
// user space, scaled by alpha through a group when alpha is below 255), or spans already
// rendered into an image over the job's area.
struct QKRasterSource {
    uint32_t color = 0;
    cairo_pattern_t *pattern = nullptr;
    uint8_t alpha = 255;
    cairo_surface_t *image = nullptr;
};

} // namespace

// cairo rounds colour channels to 16 bits and then takes the top 8; handing it p / a with
// alpha a / 255 makes those 8 bits exactly the kit's premultiplied channel p.
static void QKRasterSetSolid(cairo_t *cr, uint32_t color) {
    uint32_t a = color >> 24;
    if (a == 0) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        return;
    }
    uint32_t p = QKRasterPremultiply(color);
    double da = a;
    cairo_set_source_rgba(cr, ((p >> 16) & 0xFF) / da, ((p >> 8) & 0xFF) / da, (p & 0xFF) / da, a / 255.0);
}

static void QKRasterApplySource(cairo_t *cr, const QKRasterJob &job, const QKRasterSource &source) {
    if (source.image != nullptr) {
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, source.image, 0, 0);
        return;
    }
    if (source.pattern == nullptr) {
        QKRasterSetSolid(cr, source.color);
        return;
    }
    cairo_set_matrix(cr, &job.device);
    if (source.alpha == 255) {
        cairo_set_source(cr, source.pattern);
        return;
    }
    cairo_push_group(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source(cr, source.pattern);
    cairo_paint_with_alpha(cr, source.alpha / 255.0);
    cairo_pop_group_to_source(cr);
}

static cairo_line_cap_t QKRasterCairoCap(QKRasterStrokeCap cap) {
    return cap == kQKRasterCapRound    ? CAIRO_LINE_CAP_ROUND
           : cap == kQKRasterCapSquare ? CAIRO_LINE_CAP_SQUARE
                                       : CAIRO_LINE_CAP_BUTT;
}

static cairo_line_join_t QKRasterCairoJoin(QKRasterStrokeJoin join) {
    return join == kQKRasterJoinRound   ? CAIRO_LINE_JOIN_ROUND
           : join == kQKRasterJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                        : CAIRO_LINE_JOIN_MITER;
}

// The part of the segment from (x0, y0) along (dx, dy) inside the box (left, top, right,
// bottom), as parameters along it (Liang-Barsky); false when none is.
static bool QKRasterClipSegment(const double box[4], double x0, double y0, double dx, double dy, double &r_t0,
                                double &r_t1) {
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box[0], box[2] - x0, y0 - box[1], box[3] - y0};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = t > t0 ? t : t0;
        else
            t1 = t < t1 ? t : t1;
    }
    r_t0 = t0, r_t1 = t1;
    return t0 <= t1;
}

// A dashed stroke makes polygon edges for every dash of its length, also for dashes far
// outside what it may change: a straight segment of the 16-bit range under a wide pen asks
// the stroker for megabytes. When the path is separate straight segments (the segment and
// line draws), each is cut to the part whose stroke can reach the area: points farther than
// the pen's reach (half the width, times the square cap's diagonal) from the area cannot
// touch it. The start moves by whole dash periods, so that the dashes left keep their phase;
// the ends that the cuts make lie beyond the pen's reach. False when the path has another
// shape or the matrix cannot be inverted: it is stroked as it is.
static bool QKRasterEmitReachableDashes(cairo_t *cr, const QKRasterJob &job, const QKRasterDashEffect &dash) {
    const QKRasterPath &path = job.path;
    uint32_t verbs = path.verbCount();
    if (verbs == 0 || verbs % 2 != 0)
        return false;
    for (uint32_t i = 0; i < verbs; i += 2)
        if (path.verbs()[i] != kQKRasterPathMove || path.verbs()[i + 1] != kQKRasterPathLine)
            return false;
    double period = 0;
    for (uint32_t i = 0; i < dash.count(); i++)
        period += dash.lengths()[i];
    cairo_matrix_t inverse = job.device;
    if (!(period > 0) || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return false;
    // The area's corners in user space, their bounds grown by the pen's reach.
    const double corners[4][2] = {{0, 0}, {double(job.width()), 0}, {0, double(job.height())},
                                  {double(job.width()), double(job.height())}};
    double box[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; i++) {
        double x = corners[i][0], y = corners[i][1];
        cairo_matrix_transform_point(&inverse, &x, &y);
        box[0] = i == 0 || x < box[0] ? x : box[0];
        box[1] = i == 0 || y < box[1] ? y : box[1];
        box[2] = i == 0 || x > box[2] ? x : box[2];
        box[3] = i == 0 || y > box[3] ? y : box[3];
    }
    double reach = double(job.paint.strokeWidth) * 0.7072 + 2;
    box[0] -= reach, box[1] -= reach, box[2] += reach, box[3] += reach;

    cairo_new_path(cr);
    const QKRasterPoint *p = path.points();
    for (uint32_t i = 0; i < verbs; i += 2, p += 2) {
        double x0 = p[0].x, y0 = p[0].y, dx = double(p[1].x) - x0, dy = double(p[1].y) - y0;
        double length = std::sqrt(dx * dx + dy * dy), t0, t1;
        if (!QKRasterClipSegment(box, x0, y0, dx, dy, t0, t1))
            continue;
        double skip = length > 0 ? std::floor(t0 * length / period) * period / length : 0;
        cairo_move_to(cr, x0 + dx * skip, y0 + dy * skip);
        cairo_line_to(cr, x0 + dx * t1, y0 + dy * t1);
    }
    return true;
}

// The job's shape as cr's path, with its fill rule, antialiasing and stroke settings, then
// filled or stroked.
static void QKRasterDrawShape(cairo_t *cr, const QKRasterJob &job) {
    const QKRasterPaint &paint = job.paint;
    if (job.coverage != nullptr) {
        cairo_identity_matrix(cr);
        cairo_mask_surface(cr, job.coverage, double(job.coverage_x) - job.area.left,
                           double(job.coverage_y) - job.area.top);
        return;
    }
    cairo_set_matrix(cr, &job.device);
    QKRasterPathEmitToCairo(job.path, cr);
    cairo_set_antialias(cr, paint.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (job.coverage_pattern != nullptr) {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_mask(cr, job.coverage_pattern);
        cairo_restore(cr);
        return;
    }
    if (paint.style == kQKRasterPaintFill) {
        cairo_fill(cr);
        return;
    }
    cairo_set_line_width(cr, paint.strokeWidth);
    cairo_set_line_cap(cr, QKRasterCairoCap(paint.cap));
    cairo_set_line_join(cr, QKRasterCairoJoin(paint.join));
    cairo_set_miter_limit(cr, paint.miterLimit);
    if (paint.dash() != nullptr) {
        paint.dash()->applyToCairo(cr);
        QKRasterEmitReachableDashes(cr, job, *paint.dash());
    }
    cairo_stroke(cr);
}

// The clip stack's clip in force on a context over the job's area.
static void QKRasterApplyClip(cairo_t *cr, const QKRasterJob &job) {
    const QKRasterDrawClip *clip = job.clip;
    if (clip != nullptr && clip->stack != nullptr && !clip->stack->isRect())
        clip->stack->replay(cr, clip->dx - job.area.left, clip->dy - job.area.top);
}

// A bitmap of the area's size in the given form, rows as cairo lays them out.
static bool QKRasterAllocateScratch(const QKRasterJob &job, QKRasterFormat format, QKRasterAlphaType alpha,
                                    QKRasterBitmap &r_bitmap) {
    cairo_format_t cf = format == kQKRasterFormatAlpha8 ? CAIRO_FORMAT_A8
                        : alpha == kQKRasterAlphaOpaque ? CAIRO_FORMAT_RGB24
                                                        : CAIRO_FORMAT_ARGB32;
    int stride = cairo_format_stride_for_width(cf, job.width());
    return stride > 0 &&
           r_bitmap.configure(format, alpha, uint32_t(job.width()), uint32_t(job.height()), size_t(stride)) &&
           r_bitmap.allocatePixels();
}

static QKRasterIRect QKRasterWhole(const QKRasterBitmap &bitmap) {
    return {0, 0, int32_t(bitmap.width()), int32_t(bitmap.height())};
}

// The shape's coverage over the job's area: 255 inside, 0 outside, antialiased edges between.
static bool QKRasterRenderCoverage(const QKRasterJob &job, QKRasterBitmap &r_mask, QKRasterCairoSurface &r_surface) {
    if (!QKRasterAllocateScratch(job, kQKRasterFormatAlpha8, kQKRasterAlphaPremultiplied, r_mask) ||
        !r_surface.open(r_mask, QKRasterWhole(r_mask), false))
        return false;
    cairo_t *cr = cairo_create(r_surface.surface());
    QKRasterApplyClip(cr, job);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    QKRasterDrawShape(cr, job);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(r_surface.surface());
    return ok;
}

// The native route: cairo draws the source through the operator into the open surface.
// Bounded operators fill or stroke directly; the four unbounded ones are carried out in a
// copy of the area, which then replaces the destination through the shape's coverage.
static bool QKRasterCompositeNative(const QKRasterJob &job, cairo_surface_t *target, const QKRasterSource &source,
                                    QKRasterOperator op) {
    cairo_t *cr = cairo_create(target);
    bool ok = true;
    if (!QKRasterOperatorIsUnbounded(op)) {
        QKRasterApplyClip(cr, job);
        QKRasterApplySource(cr, job, source);
        cairo_set_operator(cr, cairo_operator_t(QKRasterOperatorToCairo(op)));
        QKRasterDrawShape(cr, job);
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        return ok;
    }
    QKRasterBitmap mask, copy;
    QKRasterCairoSurface mask_surface, copy_surface;
    ok = QKRasterRenderCoverage(job, mask, mask_surface) &&
         QKRasterAllocateScratch(job, kQKRasterFormat32, job.target.alphaType(), copy) &&
         copy_surface.open(copy, QKRasterWhole(copy), false);
    if (ok) {
        cairo_t *cc = cairo_create(copy_surface.surface());
        cairo_set_operator(cc, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cc, target, 0, 0);
        cairo_paint(cc);
        QKRasterApplySource(cc, job, source);
        cairo_set_operator(cc, cairo_operator_t(QKRasterOperatorToCairo(op)));
        cairo_paint(cc);
        ok = cairo_status(cc) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cc);
        cairo_surface_flush(copy_surface.surface());
    }
    if (ok) {
        cairo_set_source_surface(cr, copy_surface.surface(), 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_mask_surface(cr, mask_surface.surface(), 0, 0);
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    }
    cairo_destroy(cr);
    return ok;
}

// A 32-bit span of the source for row y of the area: the shader's words scaled by the
// paint's alpha, or the premultiplied colour.
static void QKRasterShadeRow(const QKRasterJob &job, QKRasterShader *shader, int32_t y, uint32_t *span) {
    int32_t w = job.width();
    if (shader == nullptr) {
        std::fill(span, span + w, QKRasterPremultiply(job.paint.color));
        return;
    }
    shader->shadeSpan(job.area.left, y, span, w);
    uint32_t alpha = job.paint.color >> 24;
    if (alpha != 255)
        for (int32_t i = 0; i < w; i++)
            span[i] = QKRasterScale(span[i], alpha);
}

static bool QKRasterSetUpShader(const QKRasterJob &job, QKRasterShader *shader) {
    QKRasterShaderSetUp setup = {&job.target, job.matrix, uint8_t(job.paint.color >> 24), job.area};
    return shader->setUp(setup);
}

// A custom shader under a cairo operator: its spans are rendered into an image of the area,
// which cairo then draws natively.
static bool QKRasterDrawShaded(const QKRasterJob &job, cairo_surface_t *target, QKRasterOperator op) {
    QKRasterShader *shader = job.paint.shader();
    QKRasterBitmap image;
    QKRasterCairoSurface image_surface;
    if (!QKRasterSetUpShader(job, shader) ||
        !QKRasterAllocateScratch(job, kQKRasterFormat32, kQKRasterAlphaPremultiplied, image))
        return false;
    for (int32_t y = 0; y < job.height(); y++)
        QKRasterShadeRow(job, shader, job.area.top + y, reinterpret_cast<uint32_t *>(image.row(uint32_t(y))));
    if (!image_surface.open(image, QKRasterWhole(image), false))
        return false;
    cairo_surface_mark_dirty(image_surface.surface());
    QKRasterSource source;
    source.image = image_surface.surface();
    return QKRasterCompositeNative(job, target, source, op);
}

// The general route with a per-pixel combine: coverage from cairo, source a row at a time,
// the mode's span transfer mixing by coverage. Destination rows go through a word buffer
// (8-bit destinations as alpha-only words; opaque ones with alpha forced to 0xFF).
static bool QKRasterDrawGeneral(const QKRasterJob &job, const QKRasterTransferMode &mode) {
    QKRasterShader *shader = job.paint.shader();
    if (shader != nullptr && !QKRasterSetUpShader(job, shader))
        return false;
    QKRasterBitmap mask;
    QKRasterCairoSurface mask_surface;
    if (!QKRasterRenderCoverage(job, mask, mask_surface))
        return false;
    mask_surface.close();
    int32_t w = job.width();
    uint32_t *buffer = nullptr;
    if (!QKMemoryNewArray(size_t(w) * 2, sizeof(uint32_t), buffer))
        return false;
    uint32_t *span = buffer, *row = buffer + w;
    const QKRasterBitmap &target = job.target;
    bool eight = target.format() == kQKRasterFormatAlpha8, opaque = target.isOpaque();
    if (shader == nullptr)
        QKRasterShadeRow(job, nullptr, 0, span);
    for (int32_t y = 0; y < job.height(); y++) {
        const uint8_t *coverage = mask.row(uint32_t(y));
        int32_t first = 0, end = w;
        while (first < end && coverage[first] == 0)
            first++;
        while (end > first && coverage[end - 1] == 0)
            end--;
        if (first == end)
            continue;
        uint32_t device_y = uint32_t(job.area.top + y);
        uint8_t *d = target.row(device_y) + size_t(job.area.left) * target.bytesPerPixel();
        if (shader != nullptr)
            QKRasterShadeRow(job, shader, int32_t(device_y), span);
        // Premultiplied words on a word boundary are transferred in place.
        if (!eight && !opaque && reinterpret_cast<uintptr_t>(d) % alignof(uint32_t) == 0) {
            mode.transferSpan(reinterpret_cast<uint32_t *>(d) + first, span + first, coverage + first, end - first);
            continue;
        }
        if (eight)
            for (int32_t i = first; i < end; i++)
                row[i] = uint32_t(d[i]) << 24;
        else
            std::memcpy(row + first, d + size_t(first) * 4, size_t(end - first) * 4);
        if (opaque)
            for (int32_t i = first; i < end; i++)
                row[i] |= 0xFF000000;
        mode.transferSpan(row + first, span + first, coverage + first, end - first);
        if (eight) {
            for (int32_t i = first; i < end; i++)
                d[i] = uint8_t(row[i] >> 24);
            continue;
        }
        if (opaque)
            for (int32_t i = first; i < end; i++)
                row[i] |= 0xFF000000;
        std::memcpy(d + size_t(first) * 4, row + first, size_t(end - first) * 4);
    }
    QKMemoryDeleteArray(buffer);
    return true;
}

static bool QKRasterPathIsFinite(const QKRasterPath &path) {
    for (uint32_t i = 0; i < path.pointCount(); i++)
        if (!std::isfinite(path.points()[i].x) || !std::isfinite(path.points()[i].y))
            return false;
    return true;
}

static QKRasterIRect QKRasterBitmapBounds(const QKRasterBitmap &bitmap) {
    return {0, 0, int32_t(std::min<uint32_t>(bitmap.width(), INT32_MAX)),
            int32_t(std::min<uint32_t>(bitmap.height(), INT32_MAX))};
}

static std::atomic<bool> s_direct_routes{true};

void QKRasterSetDirectRoutes(bool enabled) { s_direct_routes.store(enabled, std::memory_order_relaxed); }
bool QKRasterDirectRoutes() { return s_direct_routes.load(std::memory_order_relaxed); }

// The device box of a path that is one axis-aligned rectangle (as addRect makes it) whose
// corners land exactly on whole pixels under a matrix without skew.
static bool QKRasterPixelBox(const QKRasterPath &path, const QKRasterMatrix &matrix, QKRasterIRect &r_box) {
    static const QKRasterPathVerb kRect[5] = {kQKRasterPathMove, kQKRasterPathLine, kQKRasterPathLine,
                                              kQKRasterPathLine, kQKRasterPathClose};
    if (path.verbCount() != 5 || path.pointCount() != 4 || std::memcmp(path.verbs(), kRect, sizeof kRect) != 0)
        return false;
    const float *m = matrix.values;
    if (m[kQKRasterSkewX] != 0 || m[kQKRasterSkewY] != 0)
        return false;
    const QKRasterPoint *p = path.points();
    bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!across && !down)
        return false;
    // Far inside cairo's fixed-point range, so that its coordinates are these exactly.
    const double kLimit = 1 << 22;
    double xs[2] = {double(m[kQKRasterScaleX]) * p[0].x + m[kQKRasterTransX],
                    double(m[kQKRasterScaleX]) * p[2].x + m[kQKRasterTransX]};
    double ys[2] = {double(m[kQKRasterScaleY]) * p[0].y + m[kQKRasterTransY],
                    double(m[kQKRasterScaleY]) * p[2].y + m[kQKRasterTransY]};
    for (double v : {xs[0], xs[1], ys[0], ys[1]})
        if (!(std::fabs(v) < kLimit) || v != std::floor(v))
            return false;
    r_box = {int32_t(std::min(xs[0], xs[1])), int32_t(std::min(ys[0], ys[1])), int32_t(std::max(xs[0], xs[1])),
             int32_t(std::max(ys[0], ys[1]))};
    return true;
}

// A solid fill of a box on whole pixels under source over, straight through pixman:
// what cairo's image back end does for such a box, without a surface or context made for
// it. False when the draw is not of that kind (nothing is then touched).
static bool QKRasterTryDirectFill(const QKRasterJob &job, QKRasterOperator op) {
    const QKRasterPaint &paint = job.paint;
    const QKRasterBitmap &target = job.target;
    if (!QKRasterDirectRoutes() || job.coverage != nullptr || job.coverage_pattern != nullptr ||
        paint.style != kQKRasterPaintFill || paint.maskFilter != kQKRasterMaskFilterNone || paint.shader() != nullptr ||
        op != kQKRasterOperatorSourceOver)
        return false;
    if (job.clip != nullptr && job.clip->stack != nullptr && !job.clip->stack->isRect())
        return false;
    // Rows as cairo would take them in place, at a size it takes.
    size_t stride = target.rowBytes();
    bool eight = target.format() == kQKRasterFormatAlpha8;
    if ((!eight && target.format() != kQKRasterFormat32) || stride % 4 != 0 || stride > INT32_MAX ||
        reinterpret_cast<uintptr_t>(target.pixels()) % 4 != 0 || job.width() > 32767 || job.height() > 32767)
        return false;
    QKRasterIRect box;
    if (!QKRasterPixelBox(job.path, job.matrix, box))
        return false;
    QKRasterIRect area = QKRasterIRectIntersect(box, job.area);
    if (!QKRasterIRectIsEmpty(area)) {
        uint32_t word = QKRasterPremultiply(paint.color);
        uint32_t alpha = paint.color >> 24;
        int32_t w = area.right - area.left, h = area.bottom - area.top;
        if (alpha == 255) {
            if (!pixman_fill(reinterpret_cast<uint32_t *>(target.pixels()), int(stride / 4), eight ? 8 : 32, area.left,
                             area.top, w, h, eight ? alpha : word))
                return false;
            // The opaque word carries its alpha byte already: nothing else was touched.
            return true;
        } else if (alpha != 0) {
            pixman_format_code_t format = eight ? PIXMAN_a8 : target.isOpaque() ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8;
            uint8_t *first = target.row(uint32_t(area.top)) + size_t(area.left) * target.bytesPerPixel();
            // The colour's 16-bit channels whose top bytes are the premultiplied word's.
            pixman_color_t color = {uint16_t(((word >> 16) & 0xFF) * 257), uint16_t(((word >> 8) & 0xFF) * 257),
                                    uint16_t((word & 0xFF) * 257), uint16_t(alpha * 257)};
            pixman_image_t *dst =
                pixman_image_create_bits(format, w, h, reinterpret_cast<uint32_t *>(first), int(stride));
            pixman_image_t *src = pixman_image_create_solid_fill(&color);
            bool ok = dst != nullptr && src != nullptr;
            if (ok)
                pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
            for (pixman_image_t *image : {src, dst})
                if (image != nullptr)
                    pixman_image_unref(image);
            if (!ok)
                return false;
        }
    }
    target.forceOpaqueAlpha(job.area);
    return true;
}

// The job drawn by its route: the general one for a per-pixel combine, else cairo natively
// (a custom shader's spans rendered first).
static bool QKRasterRunJob(const QKRasterJob &job) {
    const QKRasterPaint &paint = job.paint;
    QKRasterOperator op = kQKRasterOperatorSourceOver;
    QKRasterTransferMode *mode = paint.mode();
    bool native_mode = mode == nullptr || mode->asOperator(op);
    QKRasterShader *shader = paint.shader();
    const QKRasterBitmapShader *bitmap_shader = shader != nullptr ? shader->asBitmapShader() : nullptr;
    if (!native_mode)
        return QKRasterDrawGeneral(job, *mode);
    if (QKRasterTryDirectFill(job, op))
        return true;

    QKRasterCairoSurface surface;
    if (!surface.open(job.target, job.area, true))
        return false;
    bool ok;
    if (shader != nullptr && bitmap_shader == nullptr) {
        ok = QKRasterDrawShaded(job, surface.surface(), op);
    } else {
        QKRasterSource source;
        source.color = paint.color;
        QKRasterCairoSurface pattern_source;
        ok = true;
        if (bitmap_shader != nullptr) {
            ok = QKRasterBitmapShaderMakePattern(*bitmap_shader, pattern_source, source.pattern);
            source.alpha = uint8_t(paint.color >> 24);
        }
        if (ok)
            ok = QKRasterCompositeNative(job, surface.surface(), source, op);
        if (source.pattern != nullptr)
            cairo_pattern_destroy(source.pattern);
    }
    surface.close();
    job.target.forceOpaqueAlpha(job.area);
    return ok;
}

// The device pixel from which a stipple counts rows and columns: the top left of the
// shape's device bounds (a stroke's grown by half its width under the matrix).
static void QKRasterStippleOrigin(const QKRasterJob &job, int32_t &r_x, int32_t &r_y) {
    if (job.coverage != nullptr) {
        r_x = job.coverage_x;
        r_y = job.coverage_y;
        return;
    }
    QKRasterRect b = QKRasterMatrixMapRect(job.matrix, job.path.bounds());
    if (job.coverage_pattern == nullptr && job.paint.style == kQKRasterPaintStroke) {
        const float *v = job.matrix.values;
        double scale = std::max(std::fabs(v[kQKRasterScaleX]) + std::fabs(v[kQKRasterSkewX]),
                                std::fabs(v[kQKRasterSkewY]) + std::fabs(v[kQKRasterScaleY]));
        double grow = std::ceil(double(job.paint.strokeWidth) * 0.5 * scale);
        b = {float(b.left - grow), float(b.top - grow), float(b.right + grow), float(b.bottom + grow)};
    }
    QKRasterIRect r = QKRasterRectRoundOut(b);
    r_x = r.left;
    r_y = r.top;
}

// A stippled shape: its coverage (under the clip) rendered, stippled and then drawn as a
// coverage surface with the rest of the paint.
static bool QKRasterRunStippled(const QKRasterJob &job) {
    QKRasterBitmap mask;
    QKRasterCairoSurface mask_surface;
    if (!QKRasterRenderCoverage(job, mask, mask_surface))
        return false;
    mask_surface.close();
    int32_t ox = 0, oy = 0;
    QKRasterStippleOrigin(job, ox, oy);
    QKRasterMask record = {static_cast<uint8_t *>(mask.pixels()), job.area, uint32_t(mask.rowBytes())};
    QKRasterMaskStipple(record, ox, oy);
    if (!mask_surface.open(mask, QKRasterWhole(mask), false))
        return false;
    cairo_surface_mark_dirty(mask_surface.surface());
    QKRasterPaint plain = job.paint;
    plain.maskFilter = kQKRasterMaskFilterNone;
    QKRasterJob stippled = {job.target, job.path, plain, job.matrix, job.area, job.device};
    stippled.coverage = mask_surface.surface();
    stippled.coverage_x = job.area.left;
    stippled.coverage_y = job.area.top;
    return QKRasterRunJob(stippled);
}

// The common start of a draw: checks, the area it may change (the clip's rectangle within
// the target, and within shape_bounds when given), the device matrix of that area.
static bool QKRasterPrepareJob(const QKRasterBitmap &target, const QKRasterMatrix &matrix, const QKRasterIRect &clip,
                               const QKRasterIRect *shape_bounds, QKRasterIRect &r_area, cairo_matrix_t &r_device,
                               bool &r_nothing) {
    r_nothing = false;
    if (!target.hasPixels() || target.format() == kQKRasterFormatNone)
        return false;
    cairo_matrix_t user;
    if (!QKRasterMatrixToCairo(matrix, user))
        return false;
    QKRasterIRect area = QKRasterIRectIntersect(clip, QKRasterBitmapBounds(target));
    if (shape_bounds != nullptr)
        area = QKRasterIRectIntersect(area, *shape_bounds);
    if (QKRasterIRectIsEmpty(area)) {
        r_nothing = true;
        return true;
    }
    cairo_matrix_init_translate(&r_device, -area.left, -area.top);
    cairo_matrix_multiply(&r_device, &user, &r_device);
    r_area = area;
    return true;
}

static bool QKRasterDrawPathIn(const QKRasterBitmap &target, const QKRasterPath &path, const QKRasterMatrix &matrix,
                               const QKRasterDrawClip &clip, const QKRasterPaint &paint,
                               cairo_pattern_t *coverage_pattern) {
    if (!target.hasPixels() || target.format() == kQKRasterFormatNone)
        return false;
    cairo_matrix_t user;
    if (!QKRasterMatrixToCairo(matrix, user) || !QKRasterPathIsFinite(path))
        return false;
    bool stroke = coverage_pattern == nullptr && paint.style == kQKRasterPaintStroke;
    if (stroke && (!std::isfinite(paint.strokeWidth) || paint.strokeWidth < 0 || !std::isfinite(paint.miterLimit)))
        return false;
    // A matrix that flattens everything draws nothing.
    cairo_matrix_t check = user;
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS || path.isEmpty())
        return true;
    // A fill touches no pixel outside its rounded-out device bounds (controls included), so
    // spans and scratch buffers stay within them; a stroke may reach anywhere in the clip.
    QKRasterRect reach = QKRasterMatrixMapRect(matrix, path.bounds());
    QKRasterIRect bounds = QKRasterRectRoundOut(reach);
    QKRasterIRect area;
    cairo_matrix_t device;
    bool nothing;
    if (!QKRasterPrepareJob(target, matrix, clip.rect, stroke ? nullptr : &bounds, area, device, nothing))
        return false;
    if (nothing)
        return true;
    // A shape that would draw but reaches beyond cairo's fixed point (a stroke's width
    // included) is refused: cairo's results there are undefined, under a path clip a crash.
    double margin = stroke ? double(paint.strokeWidth) * std::max(1.0f, paint.miterLimit) + 1 : 0;
    if (!QKRasterWithinCairoReach(reach, margin)) {
        QKRasterRect grown = {float(reach.left - margin), float(reach.top - margin), float(reach.right + margin),
                              float(reach.bottom + margin)};
        if (QKRasterIRectIsEmpty(QKRasterIRectIntersect(area, QKRasterRectRoundOut(grown))))
            return true;
        return false;
    }
    QKRasterJob job = {target, path, paint, matrix, area, device};
    job.clip = &clip;
    job.coverage_pattern = coverage_pattern;
    if (paint.maskFilter == kQKRasterMaskFilterStipple)
        return QKRasterRunStippled(job);
    return QKRasterRunJob(job);
}

bool QKRasterDrawPathClipped(const QKRasterBitmap &target, const QKRasterPath &path, const QKRasterMatrix &matrix,
                             const QKRasterDrawClip &clip, const QKRasterPaint &paint) {
    return QKRasterDrawPathIn(target, path, matrix, clip, paint, nullptr);
}

bool QKRasterDrawPath(const QKRasterBitmap &target, const QKRasterPath &path, const QKRasterMatrix &matrix,
                      const QKRasterIRect &clip, const QKRasterPaint &paint) {
    QKRasterDrawClip rect = {clip, nullptr, 0, 0};
    return QKRasterDrawPathIn(target, path, matrix, rect, paint, nullptr);
}

bool QKRasterDrawPathMasked(const QKRasterBitmap &target, const QKRasterPath &path, const QKRasterMatrix &matrix,
                            const QKRasterDrawClip &clip, const QKRasterBitmapShader &coverage,
                            const QKRasterPaint &paint) {
    QKRasterCairoSurface source;
    cairo_pattern_t *pattern = nullptr;
    if (!QKRasterBitmapShaderMakePattern(coverage, source, pattern))
        return false;
    QKRasterPaint fill = paint;
    fill.style = kQKRasterPaintFill;
    bool ok = QKRasterDrawPathIn(target, path, matrix, clip, fill, pattern);
    cairo_pattern_destroy(pattern);
    return ok;
}

bool QKRasterDrawCoverage(const QKRasterBitmap &target, const QKRasterBitmap &coverage, int32_t x, int32_t y,
                          const QKRasterMatrix &matrix, const QKRasterDrawClip &clip, const QKRasterPaint &paint) {
    if (coverage.format() != kQKRasterFormatAlpha8 || !coverage.hasPixels())
        return false;
    if (coverage.width() == 0 || coverage.height() == 0)
        return true;
    int64_t right = int64_t(x) + coverage.width(), bottom = int64_t(y) + coverage.height();
    QKRasterIRect bounds = {x, y, int32_t(std::min<int64_t>(right, INT32_MAX)),
                            int32_t(std::min<int64_t>(bottom, INT32_MAX))};
    QKRasterIRect area;
    cairo_matrix_t device;
    bool nothing;
    if (!QKRasterPrepareJob(target, matrix, clip.rect, &bounds, area, device, nothing))
        return false;
    if (nothing)
        return true;
    // Only the part of the coverage over the area is handed to cairo (rows padded there).
    QKRasterCairoSurface surface;
    QKRasterIRect part = {area.left - x, area.top - y, area.right - x, area.bottom - y};
    if (!surface.open(coverage, part, false))
        return false;
    QKRasterPath none;
    QKRasterJob job = {target, none, paint, matrix, area, device};
    job.clip = &clip;
    job.coverage = surface.surface();
    job.coverage_x = area.left;
    job.coverage_y = area.top;
    if (paint.maskFilter == kQKRasterMaskFilterStipple) {
        // Counted from the coverage's own top left, not the part drawn.
        QKRasterBitmap copy;
        if (!copy.configure(kQKRasterFormatAlpha8, kQKRasterAlphaPremultiplied, uint32_t(area.right - area.left),
                            uint32_t(area.bottom - area.top)) ||
            !copy.allocatePixels())
            return false;
        for (int32_t row = area.top; row < area.bottom; row++)
            std::memcpy(copy.row(uint32_t(row - area.top)), coverage.row(uint32_t(row - y)) + (area.left - x),
                        size_t(area.right - area.left));
        QKRasterMask record = {static_cast<uint8_t *>(copy.pixels()), area, uint32_t(copy.rowBytes())};
        QKRasterMaskStipple(record, x, y);
        if (!surface.open(copy, QKRasterWhole(copy), false))
            return false;
        QKRasterPaint plain = paint;
        plain.maskFilter = kQKRasterMaskFilterNone;
        QKRasterJob stippled = {target, none, plain, matrix, area, device};
        stippled.clip = &clip;
        stippled.coverage = surface.surface();
        stippled.coverage_x = area.left;
        stippled.coverage_y = area.top;
        return QKRasterRunJob(stippled);
    }
    return QKRasterRunJob(job);
}

bool QKRasterDrawPaint(const QKRasterBitmap &target, const QKRasterIRect &clip, const QKRasterPaint &paint) {
    QKRasterIRect area = QKRasterIRectIntersect(clip, {0, 0, int32_t(std::min<uint32_t>(target.width(), INT32_MAX)),
                                                       int32_t(std::min<uint32_t>(target.height(), INT32_MAX))});
    if (QKRasterIRectIsEmpty(area))
        return target.hasPixels();
    QKRasterPath path;
    if (!path.addRect(float(area.left), float(area.top), float(area.right - area.left), float(area.bottom - area.top)))
        return false;
    QKRasterMatrix identity;
    QKRasterMatrixSetIdentity(identity);
    QKRasterPaint fill = paint;
    fill.style = kQKRasterPaintFill;
    return QKRasterDrawPath(target, path, identity, area, fill);
}
