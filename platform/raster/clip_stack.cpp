/*
 * Keeps clips as a stack of elements and plays the clip in force into a cairo context or another
 * stack. Each clip call reduces its shape to a rectangle, region or path and ends in push, which
 * stores in the element the bounds and rectangle-only flag of the clip so far. The queries
 * therefore read just the top element, and popping brings back the earlier answer. Elements carry
 * the depth at which they were pushed, which restore uses to find them. The device starts empty
 * and cuts every element, so reset has to come before the first clip.
 */
#include "platform/raster/clip_stack.h"
#include "platform/raster/cairo_surface.h"

#include "foundation/operator_new.h"
#include "foundation/value.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

struct QKRasterClipStack::Element {
    enum Kind : uint8_t { kRect, kRegion, kPath };
    Kind kind = kRect;
    QKRasterClipOp op = kQKRasterClipIntersect;
    bool antialias = false;
    // The clip in force after this element is only device rectangles.
    bool rect_only = true;
    QKRasterFillType fill = kQKRasterFillWinding;
    // The save depth at the push. Levels never fall from bottom to top, because restore removes a
    // level's elements before the depth drops.
    uint32_t level = 0;
    // The element's own device bounds (for a rectangle, the rectangle) and the bounds of the
    // clip in force after it, both inside the device.
    QKRasterIRect rect = {0, 0, 0, 0};
    QKRasterIRect bounds = {0, 0, 0, 0};
    QKRasterRegion region;
    QKRasterPath path;
    QKRasterMatrix matrix;

    // Being noexcept, a null return makes the new expression yield null without running the
    // constructor, which is why callers test the result of new.
    static void *operator new(size_t size) noexcept { return QKOperatorNew(size); }
    static void operator delete(void *block) noexcept { QKOperatorDelete(block); }
};

QKRasterClipStack::~QKRasterClipStack() {
    for (uint32_t i = 0; i < m_count; i++)
        delete m_elements[i];
    QKMemoryDeleteArray(m_elements);
}

void QKRasterClipStack::reset(const QKRasterIRect &device) {
    for (uint32_t i = 0; i < m_count; i++)
        delete m_elements[i];
    // The array and its capacity stay for reuse; only the elements are gone.
    m_count = 0;
    m_depth = 0;
    m_device = device;
}

bool QKRasterClipStack::save() {
    if (m_depth == UINT32_MAX)
        return false;
    m_depth++;
    return true;
}

bool QKRasterClipStack::restore() {
    if (m_depth == 0)
        return false;
    // With levels 0, 1, 2, 2 at depth 2, the top two go and the depth becomes 1. A level without
    // elements removes nothing.
    while (m_count > 0 && m_elements[m_count - 1]->level == m_depth)
        delete m_elements[--m_count];
    m_depth--;
    return true;
}

// Searches down from the top for the latest replace. Elements below it have no effect now but are
// kept, since a restore may bring them back. Without a replace the walk starts at element 0.
uint32_t QKRasterClipStack::firstInForce() const {
    for (uint32_t i = m_count; i > 0; i--)
        if (m_elements[i - 1]->op == kQKRasterClipReplace)
            return i - 1;
    return 0;
}

QKRasterIRect QKRasterClipStack::bounds() const {
    return m_count == 0 ? m_device : m_elements[m_count - 1]->bounds;
}

bool QKRasterClipStack::isRect() const { return m_count == 0 || m_elements[m_count - 1]->rect_only; }

// Takes ownership of the element: it is stored, or deleted on failure. Null is accepted so that a
// caller can pass on a failed new.
bool QKRasterClipStack::push(Element *element, QKRasterClipOp op) {
    if (element == nullptr)
        return false;
    if (m_count == m_capacity) {
        uint32_t capacity = m_capacity == 0 ? 8 : m_capacity * 2;
        Element **grown = nullptr;
        // Doubling 2147483648 wraps to 0, which the first test catches. The old array is freed
        // only once the new one exists, so a failure leaves the stack as it was.
        if (capacity < m_capacity || !QKMemoryNewArray(capacity, sizeof(Element *), grown)) {
            delete element;
            return false;
        }
        for (uint32_t i = 0; i < m_count; i++)
            grown[i] = m_elements[i];
        QKMemoryDeleteArray(m_elements);
        m_elements = grown;
        m_capacity = capacity;
    }
    element->op = op;
    element->level = m_depth;
    // Cut before the branch below, so that a replace cannot reach outside the device either.
    element->rect = QKRasterIRectIntersect(element->rect, m_device);
    bool rect = element->kind == Element::kRect;
    // The first element has only the device beneath it, and its rectangle is already cut to that,
    // so it is handled like a replace.
    if (op == kQKRasterClipReplace || m_count == 0) {
        element->bounds = element->rect;
        element->rect_only = rect;
    } else {
        const Element &last = *m_elements[m_count - 1];
        // Bounds {0, 0, 50, 50} and a new {30, 10, 80, 40} give {30, 10, 50, 40}. Once rect_only
        // is false, it stays false for later intersects until a replace by a rectangle or a
        // restore.
        element->bounds = QKRasterIRectIntersect(last.bounds, element->rect);
        element->rect_only = rect && last.rect_only;
    }
    m_elements[m_count++] = element;
    return true;
}

bool QKRasterClipStack::clipDeviceRect(const QKRasterIRect &rect, QKRasterClipOp op) {
    Element *element = new Element;
    if (element != nullptr)
        element->rect = QKRasterIRectIsEmpty(rect) ? QKRasterIRect{0, 0, 0, 0} : rect;
    return push(element, op);
}

bool QKRasterClipStack::clipDeviceRegion(const QKRasterRegion &region, QKRasterClipOp op) {
    // Stored as a plain rectangle so that isRect() can stay true and replay can take its short
    // way.
    if (region.isRect() || region.isEmpty())
        return clipDeviceRect(region.bounds(), op);
    Element *element = new Element;
    if (element == nullptr)
        return false;
    if (!element->region.setRegion(region)) {
        delete element;
        return false;
    }
    element->kind = Element::kRegion;
    element->rect = region.bounds();
    return push(element, op);
}

// The device rectangle that a path fills when it is one axis-aligned rectangle under a
// matrix that only scales and translates, landing on whole pixels.
static bool QKRasterPathAsDeviceRect(const QKRasterPath &path, const QKRasterMatrix &matrix, QKRasterIRect &r_rect) {
    uint32_t n = path.verbCount();
    const QKRasterPathVerb *v = path.verbs();
    // A move and three lines make four verbs and four points; a line back to the start and a close
    // are each optional, giving at most six verbs and five points.
    if (n < 4 || n > 6 || v[0] != kQKRasterPathMove || path.pointCount() < 4 || path.pointCount() > 5)
        return false;
    for (uint32_t i = 1; i < n; i++)
        if (v[i] != kQKRasterPathLine && !(i == n - 1 && v[i] == kQKRasterPathClose))
            return false;
    if ((QKRasterMatrixComputeType(matrix) & ~(kQKRasterMatrixTranslate | kQKRasterMatrixScale)) != 0)
        return false;
    const QKRasterPoint *p = path.points();
    if (path.pointCount() == 5 && (p[4].x != p[0].x || p[4].y != p[0].y))
        return false;
    // Four corners, each edge along an axis.
    for (int i = 0; i < 4; i++) {
        const QKRasterPoint &a = p[i], &b = p[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y)
            return false;
    }
    QKRasterRect r = QKRasterMatrixMapRect(matrix, path.bounds());
    // The 1e9 limit keeps the edges within int32_t, whose maximum is about 2.147e9, for the
    // conversion below.
    if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) || !std::isfinite(r.bottom) ||
        std::fabs(r.left) > 1e9f || std::fabs(r.top) > 1e9f || std::fabs(r.right) > 1e9f || std::fabs(r.bottom) > 1e9f)
        return false;
    // Edges 10 and 20 scaled by 1.5 become 15 and 30 and pass; scaled by 1.25 the first is 12.5,
    // and rounding it out would widen the clip, so the shape stays a path.
    if (r.left != std::floor(r.left) || r.top != std::floor(r.top) || r.right != std::floor(r.right) ||
        r.bottom != std::floor(r.bottom))
        return false;
    // A degenerate rectangle (two corners equal) covers nothing.
    QKRasterRect b = path.bounds();
    if (b.left == b.right || b.top == b.bottom)
        r_rect = {0, 0, 0, 0};
    else
        r_rect = QKRasterRectRoundOut(r);
    return true;
}

// Tested before a path is stored, because a matrix without an inverse would put the cairo context
// into an error state that stops all later drawing on it.
static bool QKRasterPathIsUsable(const QKRasterPath &path, const QKRasterMatrix &matrix) {
    cairo_matrix_t m;
    if (!QKRasterMatrixToCairo(matrix, m))
        return false;
    for (uint32_t i = 0; i < path.pointCount(); i++)
        if (!std::isfinite(path.points()[i].x) || !std::isfinite(path.points()[i].y))
            return false;
    // A path beyond cairo's reach cannot be replayed as a clip; like an unusable one it
    // clips everything away.
    return cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS &&
           QKRasterWithinCairoReach(QKRasterMatrixMapRect(matrix, path.bounds()), 0);
}

bool QKRasterClipStack::clipPath(const QKRasterPath &path, const QKRasterMatrix &matrix, QKRasterFillType fill,
                                 bool antialias, QKRasterClipOp op) {
    QKRasterIRect rect;
    // The empty rectangle is still pushed, so the clip becomes empty and the call succeeds;
    // skipping it would leave the old clip in force.
    if (path.isEmpty() || !QKRasterPathIsUsable(path, matrix))
        return clipDeviceRect({0, 0, 0, 0}, op);
    if (QKRasterPathAsDeviceRect(path, matrix, rect))
        return clipDeviceRect(rect, op);
    Element *element = new Element;
    if (element == nullptr)
        return false;
    if (!element->path.assign(path)) {
        delete element;
        return false;
    }
    // replay hands the emitter only the path, so the fill type must travel in it; the element's
    // own copy is what copyInto passes on.
    element->path.setFillType(fill);
    element->kind = Element::kPath;
    element->matrix = matrix;
    element->fill = fill;
    element->antialias = antialias;
    // Rounded out so that partly covered edge pixels stay inside the bounds: 10.2 to 19.5 becomes
    // 10 to 20.
    element->rect = QKRasterRectRoundOut(QKRasterMatrixMapRect(matrix, path.bounds()));
    return push(element, op);
}

// A device rectangle shifted into the surface, its edges held within cairo's fixed-point
// reach; the surfaces are far smaller, so the clipped pixels are the same.
static void QKRasterAddDeviceRect(cairo_t *cr, double left, double top, double right, double bottom) {
    const double limit = 4194304.0;
    left = std::clamp(left, -limit, limit);
    top = std::clamp(top, -limit, limit);
    right = std::clamp(right, -limit, limit);
    bottom = std::clamp(bottom, -limit, limit);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
}

// Narrows the clip by one shifted rectangle, since cairo_clip intersects with what is there. Edges
// and shift are added as doubles, so the sum cannot overflow int32_t.
static void QKRasterClipToRect(cairo_t *cr, const QKRasterIRect &r, int32_t dx, int32_t dy) {
    // A path element replayed earlier leaves its own matrix set, which would distort device
    // coordinates.
    cairo_identity_matrix(cr);
    if (QKRasterIRectIsEmpty(r))
        cairo_rectangle(cr, 0, 0, 0, 0);
    else
        QKRasterAddDeviceRect(cr, double(r.left) + dx, double(r.top) + dy, double(r.right) + dx,
                              double(r.bottom) + dy);
    cairo_clip(cr);
}

void QKRasterClipStack::replay(cairo_t *cr, int32_t dx, int32_t dy, bool antialias) const {
    cairo_reset_clip(cr);
    // Rectangles alone: their bounds are the clip.
    if (isRect()) {
        QKRasterClipToRect(cr, bounds(), dx, dy);
        return;
    }
    QKRasterClipToRect(cr, bounds(), dx, dy);
    for (uint32_t i = firstInForce(); i < m_count; i++) {
        const Element &e = *m_elements[i];
        switch (e.kind) {
        case Element::kRect:
            QKRasterClipToRect(cr, e.rect, dx, dy);
            break;
        case Element::kRegion: {
            int count = 0;
            const pixman_box32_t *boxes = e.region.rectangles(count);
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            // All boxes go into one path and are clipped once; clipping to 0..10 and then to
            // 20..30 would leave nothing.
            for (int k = 0; k < count; k++)
                QKRasterAddDeviceRect(cr, double(boxes[k].x1) + dx, double(boxes[k].y1) + dy,
                                      double(boxes[k].x2) + dx, double(boxes[k].y2) + dy);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
            break;
        }
        case Element::kPath: {
            cairo_matrix_t m, shift;
            // The result needs no test: clipPath stores a path only after this same conversion has
            // succeeded.
            QKRasterMatrixToCairo(e.matrix, m);
            cairo_matrix_init_translate(&shift, dx, dy);
            // The element's matrix applies first, then the shift: x = 3 under a scale of 2 with dx
            // = -5 lands on 1, where the other order would give -4.
            cairo_matrix_multiply(&m, &m, &shift);
            cairo_set_matrix(cr, &m);
            QKRasterPathEmitToCairo(e.path, cr);
            cairo_set_antialias(cr, antialias && e.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            cairo_clip(cr);
            // Put back so that drawing after the replay does not inherit the clip's setting.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
            break;
        }
        }
    }
    cairo_identity_matrix(cr);
}

// Everything is added with intersect, so a clip that other already holds stays in force too.
// Elements added before a failure remain in other.
bool QKRasterClipStack::copyInto(QKRasterClipStack &other, int32_t dx, int32_t dy) const {
    if (!other.clipDeviceRect(QKRasterIRectOffset(bounds(), dx, dy), kQKRasterClipIntersect))
        return false;
    if (isRect())
        return true;
    for (uint32_t i = firstInForce(); i < m_count; i++) {
        const Element &e = *m_elements[i];
        bool ok = true;
        switch (e.kind) {
        case Element::kRect:
            ok = other.clipDeviceRect(QKRasterIRectOffset(e.rect, dx, dy), kQKRasterClipIntersect);
            break;
        case Element::kRegion: {
            QKRasterRegion shifted;
            ok = shifted.setRegion(e.region) && shifted.offset(dx, dy) &&
                 other.clipDeviceRegion(shifted, kQKRasterClipIntersect);
            break;
        }
        case Element::kPath: {
            QKRasterMatrix shift, m;
            QKRasterMatrixSetAffine(shift, 1, 0, float(dx), 0, 1, float(dy));
            QKRasterMatrixConcat(shift, e.matrix, m);
            // clipPath tests the path again under the shifted matrix, so one moved out of cairo's
            // reach becomes an empty clip.
            ok = other.clipPath(e.path, m, e.fill, false, kQKRasterClipIntersect);
            break;
        }
        }
        if (!ok)
            return false;
    }
    return true;
}
