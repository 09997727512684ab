// Patterns and the pattern list (see pattern_list.h).
#include "objects/pattern_list.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/foundation.h"
#include "objects/object.h"

// A pattern's source: an immutable graphics-layer image copied from the raster, opaque
// unless the raster has transparency or alpha (its pixels are premultiplied then).
static bool ImageFromBitmap(const QKImageBitmap &raster, QKGfxImage *&r_image) {
    r_image = nullptr;
    bool opaque = !raster.has_transparency && !raster.has_alpha;
    QKGfxRaster source = {opaque ? kQKGfxRasterFormatOpaque : kQKGfxRasterFormatPremultiplied, raster.width,
                          raster.height, raster.stride, raster.pixels};
    return QKGfxImageCreateWithRaster(source, r_image);
}

// ---------------------------------------------------------------------------------------
// Patterns.

static QKPattern *NewPattern(QKImageRep *rep, QKGfxImage *source, const QKPatternTransform &transform, uint32_t filter) {
    return new (std::nothrow) QKPattern{rep, transform, filter, source, nullptr, {1, 0, 0, 1, 0, 0}, 0, 0, 1};
}

bool QKPattern::create(const QKImageBitmap &raster, float scale, uint32_t filter, QKPattern *&r_pattern) {
    r_pattern = nullptr;
    QKGfxImage *source = nullptr;
    if (!ImageFromBitmap(raster, source))
        return false;
    r_pattern = NewPattern(nullptr, source, QKPatternTransform{scale, 0, 0, scale, 0, 0}, filter);
    if (r_pattern == nullptr)
        QKGfxImageRelease(source);
    return r_pattern != nullptr;
}

// Representations are not built: none can be retained, so the pattern only refers to it.
bool QKPattern::createWithRep(QKImageRep *rep, const QKPatternTransform &transform, uint32_t filter,
                              QKPattern *&r_pattern) {
    r_pattern = rep != nullptr ? NewPattern(rep, nullptr, transform, filter) : nullptr;
    return r_pattern != nullptr;
}

QKPattern *QKPatternRetain(QKPattern *pattern) {
    if (pattern != nullptr)
        pattern->references++;
    return pattern;
}

void QKPatternRelease(QKPattern *pattern) {
    if (pattern == nullptr || --pattern->references != 0)
        return;
    QKGfxImageRelease(pattern->source);
    QKGfxImageRelease(pattern->cached_image);
    delete pattern;
}

bool QKPatternIsOpaque(const QKPattern *pattern) {
    return pattern != nullptr && pattern->source != nullptr && QKGfxImageIsOpaque(pattern->source);
}

// The bounds of the w by h rectangle through the transform's linear part, rounded up.
static void MappedSize(const QKPatternTransform &t, float w, float h, uint32_t &r_width, uint32_t &r_height) {
    float width = std::fabs(t.a * w) + std::fabs(t.c * h);
    float height = std::fabs(t.b * w) + std::fabs(t.d * h);
    r_width = uint32_t(std::ceil(width));
    r_height = uint32_t(std::ceil(height));
}

bool QKPatternGetSize(const QKPattern *pattern, uint32_t &r_width, uint32_t &r_height) {
    r_width = r_height = 0;
    if (pattern == nullptr || pattern->source == nullptr)
        return false; // a representation cannot give its geometry yet
    MappedSize(pattern->transform, float(QKGfxImageGetWidth(pattern->source)), float(QKGfxImageGetHeight(pattern->source)),
               r_width, r_height);
    return true;
}

uint32_t QKPatternGetFilter(const QKPattern *pattern) {
    return pattern != nullptr ? pattern->filter : 0;
}

bool QKPatternLock(QKPattern *pattern, const QKPatternTransform &drawing, QKGfxImage *&r_image,
                   QKPatternTransform &r_transform, bool &r_locked) {
    r_image = nullptr;
    r_locked = false;
    if (pattern == nullptr || pattern->source == nullptr)
        return false; // no representation can lock a frame yet
    r_image = QKGfxImageRetain(pattern->source);
    r_transform = pattern->transform;
    r_locked = true;
    return true;
}

void QKPatternUnlock(bool locked, QKGfxImage *image) {
    if (locked)
        QKGfxImageRelease(image);
}

// ---------------------------------------------------------------------------------------
// The pattern list.

struct QKPatternListNode {
    QKPatternListNode *next;
    QKObject *image;
    QKPattern *pattern;
    uint32_t uses;
};

QKPatternList *QKpatterns;

QKPatternList::~QKPatternList() {
    while (m_head != nullptr) {
        QKPatternListNode *node = m_head;
        m_head = node->next;
        QKPatternRelease(node->pattern);
        delete node;
    }
}

// Images are not built: no image makes a pattern yet.
static QKPattern *CreateImagePattern(QKObject *image) {
    return nullptr;
}

QKPattern *QKPatternList::acquire(uint32_t image_id, QKObject *object) {
    QKObject *image = object != nullptr ? object->resolveImageById(image_id) : nullptr;
    if (image == nullptr)
        return nullptr;
    QKPatternListNode *node = m_head;
    while (node != nullptr && node->image != image)
        node = node->next;
    if (node == nullptr) {
        node = new (std::nothrow) QKPatternListNode{nullptr, image, nullptr, 0};
        if (node == nullptr)
            return nullptr;
        QKPatternListNode **tail = &m_head;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = node;
    }
    if (node->uses == 0)
        node->pattern = CreateImagePattern(image);
    if (node->pattern == nullptr) {
        // Unused, the node goes again.
        for (QKPatternListNode **link = &m_head; *link != nullptr; link = &(*link)->next)
            if (*link == node) {
                *link = node->next;
                break;
            }
        delete node;
        return nullptr;
    }
    node->uses++;
    return node->pattern;
}

void QKPatternList::release(QKPattern *&x_pattern) {
    QKPattern *pattern = x_pattern;
    x_pattern = nullptr;
    if (pattern == nullptr)
        return;
    for (QKPatternListNode **link = &m_head; *link != nullptr; link = &(*link)->next) {
        QKPatternListNode *node = *link;
        if (node->pattern != pattern)
            continue;
        if (--node->uses == 0) {
            *link = node->next;
            QKPatternRelease(node->pattern);
            delete node;
        }
        return;
    }
}

bool QKPatternListCreate() {
    QKpatterns = new (std::nothrow) QKPatternList;
    return QKpatterns != nullptr;
}

void QKPatternListDestroy() {
    delete QKpatterns;
    QKpatterns = nullptr;
}
