// Patterns and the pattern list (see pattern_list.h).
#include "objects/pattern_list.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/foundation.h"
#include "objects/object.h"

// ---------------------------------------------------------------------------------------
// The graphics-layer image's least form: a counted copy of the raster.

struct QKGfxImage {
    uint32_t references;
    QKImageBitmap *bitmap;
};

bool QKGfxImageCreateWithRaster(const QKImageBitmap &raster, QKGfxImage *&r_image) {
    r_image = nullptr;
    QKImageBitmap *copy = nullptr;
    if (!QKImageBitmapCreate(raster.width, raster.height, copy))
        return false;
    for (uint32_t y = 0; y < raster.height; y++)
        std::memcpy(reinterpret_cast<uint8_t *>(copy->pixels) + size_t(y) * copy->stride,
                    reinterpret_cast<const uint8_t *>(raster.pixels) + size_t(y) * raster.stride, size_t(raster.width) * 4);
    copy->has_transparency = raster.has_transparency;
    copy->has_alpha = raster.has_alpha;
    QKGfxImage *image = new (std::nothrow) QKGfxImage{1, copy};
    if (image == nullptr) {
        QKImageBitmapDestroy(copy);
        return false;
    }
    r_image = image;
    return true;
}

QKGfxImage *QKGfxImageRetain(QKGfxImage *image) {
    if (image != nullptr)
        image->references++;
    return image;
}

void QKGfxImageRelease(QKGfxImage *image) {
    if (image == nullptr || --image->references != 0)
        return;
    QKImageBitmapDestroy(image->bitmap);
    delete image;
}

bool QKGfxImageIsOpaque(const QKGfxImage *image) {
    return image != nullptr && !image->bitmap->has_transparency && !image->bitmap->has_alpha;
}

uint32_t QKGfxImageGetWidth(const QKGfxImage *image) {
    return image != nullptr ? image->bitmap->width : 0;
}

uint32_t QKGfxImageGetHeight(const QKGfxImage *image) {
    return image != nullptr ? image->bitmap->height : 0;
}

// ---------------------------------------------------------------------------------------
// Patterns.

static QKPattern *NewPattern(QKImageRep *rep, QKGfxImage *source, const QKPatternTransform &transform, uint32_t filter) {
    return new (std::nothrow) QKPattern{rep, transform, filter, source, nullptr, {1, 0, 0, 1, 0, 0}, 0, 0, 1};
}

bool QKPattern::create(const QKImageBitmap &raster, float scale, uint32_t filter, QKPattern *&r_pattern) {
    r_pattern = nullptr;
    QKGfxImage *source = nullptr;
    if (!QKGfxImageCreateWithRaster(raster, source))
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
