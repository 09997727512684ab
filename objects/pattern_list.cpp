// Patterns and the pattern list (see pattern_list.h).
#include "objects/pattern_list.h"

#include "images/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "images/image_bitmap.h"
#include "images/image_rep.h"
#include "objects/object.h"

// A pattern's source: an immutable graphics-layer image copied from the raster, opaque
// unless the raster has transparency or alpha (its pixels are premultiplied then).
static bool ImageFromBitmap(const QKImageBitmap &raster, QKGfxImage *&r_image) {
    r_image = nullptr;
    // Either flag alone is enough to have the pixels read as premultiplied.
    bool opaque = !raster.has_transparency && !raster.has_alpha;
    QKGfxRaster source = {opaque ? kQKGfxRasterFormatOpaque : kQKGfxRasterFormatPremultiplied, raster.width,
                          raster.height, raster.stride, raster.pixels};
    return QKGfxImageCreateWithRaster(source, r_image);
}

// ---------------------------------------------------------------------------------------
// Patterns.

static QKPattern *NewPattern(QKImageRep *rep, QKGfxImage *source, const QKPatternTransform &transform, uint32_t filter) {
    // The count starts at 1, which belongs to the caller. The cached densities start at 0 and mean
    // nothing while cached_image is null.
    return new (std::nothrow) QKPattern{rep, transform, filter, source, nullptr, {1, 0, 0, 1, 0, 0}, 0, 0, 1};
}

bool QKPattern::create(const QKImageBitmap &raster, float scale, uint32_t filter, QKPattern *&r_pattern) {
    r_pattern = nullptr;
    QKGfxImage *source = nullptr;
    if (!ImageFromBitmap(raster, source))
        return false;
    // The scale goes into the transform and the pixels keep their size: a 200 pixel wide raster
    // with scale 0.5 gives a pattern 100 wide. On success the pattern owns the source; if the
    // record cannot be made, the source is released here.
    r_pattern = NewPattern(nullptr, source, QKPatternTransform{scale, 0, 0, scale, 0, 0}, filter);
    if (r_pattern == nullptr)
        QKGfxImageRelease(source);
    return r_pattern != nullptr;
}

bool QKPattern::createWithRep(QKImageRep *rep, const QKPatternTransform &transform, uint32_t filter,
                              QKPattern *&r_pattern) {
    r_pattern = rep != nullptr ? NewPattern(rep, nullptr, transform, filter) : nullptr;
    if (r_pattern == nullptr)
        return false;
    // Retained only after the record exists, so the failure path has nothing to give back.
    rep->retain();
    return true;
}

QKPattern *QKPatternRetain(QKPattern *pattern) {
    if (pattern != nullptr)
        pattern->references++;
    return pattern;
}

void QKPatternRelease(QKPattern *pattern) {
    // Only the call that brings the count to 0 goes on to free the images and the representation.
    if (pattern == nullptr || --pattern->references != 0)
        return;
    QKGfxImageRelease(pattern->source);
    QKGfxImageRelease(pattern->cached_image);
    if (pattern->image_rep != nullptr)
        pattern->image_rep->release();
    delete pattern;
}

bool QKPatternIsOpaque(const QKPattern *pattern) {
    // A pattern over a representation has no source and so is never reported opaque, whatever its
    // frames hold. The transform is not considered.
    return pattern != nullptr && pattern->source != nullptr && QKGfxImageIsOpaque(pattern->source);
}

// The bounds of the w by h rectangle through the transform's linear part, rounded up.
static void MappedSize(const QKPatternTransform &t, float w, float h, uint32_t &r_width, uint32_t &r_height) {
    // The absolute values make rotation and mirroring count as extent; the translation is left
    // out. A 100 by 50 source under the quarter turn {0, 1, -1, 0} gives 50 by 100, and a width of
    // 25 at scale 0.5 gives 12.5, rounded up to 13.
    float width = std::fabs(t.a * w) + std::fabs(t.c * h);
    float height = std::fabs(t.b * w) + std::fabs(t.d * h);
    r_width = uint32_t(std::ceil(width));
    r_height = uint32_t(std::ceil(height));
}

bool QKPatternGetSize(const QKPattern *pattern, uint32_t &r_width, uint32_t &r_height) {
    // The results are 0 on every failure, so a caller that ignores the return value sees an empty
    // size.
    r_width = r_height = 0;
    if (pattern == nullptr)
        return false;
    uint32_t width = 0, height = 0;
    if (pattern->source != nullptr) {
        width = QKGfxImageGetWidth(pattern->source);
        height = QKGfxImageGetHeight(pattern->source);
    } else if (pattern->image_rep == nullptr || !pattern->image_rep->getGeometry(width, height)) {
        return false;
    }
    MappedSize(pattern->transform, float(width), float(height), r_width, r_height);
    return true;
}

uint32_t QKPatternGetFilter(const QKPattern *pattern) {
    return pattern != nullptr ? pattern->filter : 0;
}

static QKGfxAffineTransform ToGfx(const QKPatternTransform &t) {
    return QKGfxAffineTransformMake(t.a, t.b, t.c, t.d, t.tx, t.ty);
}
static QKPatternTransform FromGfx(const QKGfxAffineTransform &t) {
    return QKPatternTransform{t.a, t.b, t.c, t.d, t.tx, t.ty};
}

// The frame image rendered through the transform into an image of its bounds, and the
// translation R that draws that image in place.
static bool RenderTransformed(QKGfxImage *frame, const QKGfxAffineTransform &transform, uint32_t filter,
                              QKGfxImage *&r_image, QKGfxAffineTransform &r_place) {
    QKGfxRectangle source = {0, 0, float(QKGfxImageGetWidth(frame)), float(QKGfxImageGetHeight(frame))};
    QKGfxRectangle bounds = QKGfxRectangleApplyAffineTransform(source, transform);
    // The edges are rounded outwards, each on its own: bounds from 0.5 to 10.5 become 0 to 11, a
    // width of 11, where rounding the width alone would give 10 and cut the last column.
    float left = std::floor(bounds.x), top = std::floor(bounds.y);
    float width = std::ceil(bounds.x + bounds.width) - left, height = std::ceil(bounds.y + bounds.height) - top;
    // Written as a negated condition so that a NaN from the transform, for which each comparison
    // is false, is refused too. It also keeps the conversions to uint32_t below in range.
    if (!(width >= 1 && height >= 1 && width <= 32767 && height <= 32767))
        return false;
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(uint32_t(width), uint32_t(height), bitmap))
        return false;
    // A turned image leaves the corners of its bounds undrawn, so they have to start out
    // transparent.
    QKImageBitmapClear(bitmap);
    QKGfxContextRef context = nullptr;
    bool made = false;
    r_place = QKGfxAffineTransformMakeTranslation(left, top);
    if (QKGfxContextCreateWithPixels(bitmap->width, bitmap->height, bitmap->stride, bitmap->pixels, true, context)) {
        // The transform applies first, then the inverse of the placement, which moves the top left
        // of the bounds to pixel 0, 0. With bounds starting at (-20, 5) the drawing shifts by (20,
        // -5), and r_place shifts it back when the result is drawn.
        QKGfxContextConcatTransform(context, QKGfxAffineTransformConcat(QKGfxAffineTransformInvert(r_place), transform));
        QKGfxContextDrawImage(context, frame, source, filter);
        QKGfxContextRelease(context);
        // The image takes its own copy of the pixels, so the bitmap can be destroyed on each path
        // below.
        QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, bitmap->width, bitmap->height, bitmap->stride,
                              bitmap->pixels};
        made = QKGfxImageCreateWithRaster(raster, r_image);
    }
    QKImageBitmapDestroy(bitmap);
    return made;
}

// A representation's frame for the drawing: directly when the pattern transform keeps the
// axes, else through the cached rendering made at the frame's density.
static bool LockRepFrame(QKPattern *pattern, const QKPatternTransform &drawing, QKGfxImage *&r_image,
                         QKPatternTransform &r_transform) {
    QKGfxAffineTransform transform = ToGfx(pattern->transform);
    QKGfxAffineTransform m = QKGfxAffineTransformConcat(ToGfx(drawing), transform);
    // The larger extent of a unit square under both transforms, so the frame has enough pixels in
    // either direction. A drawing scale of 2 over a pattern scale of 0.5 asks for density 1; a
    // plain 45 degree turn asks for about 1.41.
    float density = std::max(std::fabs(m.a) + std::fabs(m.c), std::fabs(m.b) + std::fabs(m.d));
    QKImageFrame frame;
    if (!pattern->image_rep->lockImageFrame(0, density, frame))
        return false;
    // A frame may come at another density than asked, and its own scales decide from here on. A
    // scale of 0 is taken as 1 to avoid the division by zero below.
    float dx = frame.x_scale != 0 ? frame.x_scale : 1.0f, dy = frame.y_scale != 0 ? frame.y_scale : 1.0f;
    // Frame pixels are first brought back to the representation's units, then put through the
    // pattern transform: a frame with x_scale 2 is halved in width before anything else.
    QKGfxAffineTransform a = QKGfxAffineTransformConcat(transform, QKGfxAffineTransformMakeScale(1 / dx, 1 / dy));
    bool locked = true;
    // The test is for zero b and c, so a quarter turn, whose a and d are zero, takes the cached
    // way as well.
    if (pattern->transform.b == 0 && pattern->transform.c == 0) {
        r_image = QKGfxImageRetain(frame.image);
        r_transform = FromGfx(a);
    } else {
        // The cache holds one rendering. A frame at another density replaces it; drawing again at
        // the same density reuses it.
        if (pattern->cached_image != nullptr && (pattern->cached_density_x != dx || pattern->cached_density_y != dy)) {
            QKGfxImageRelease(pattern->cached_image);
            pattern->cached_image = nullptr;
        }
        if (pattern->cached_image == nullptr) {
            QKGfxAffineTransform place;
            locked = RenderTransformed(frame.image, a, pattern->filter, pattern->cached_image, place);
            // The transform and densities are stored only for a rendering that was made. After a
            // failure the pattern has nothing recorded as current and the next lock tries again.
            if (locked) {
                pattern->cached_transform = FromGfx(place);
                pattern->cached_density_x = dx;
                pattern->cached_density_y = dy;
            }
        }
        if (locked) {
            r_image = QKGfxImageRetain(pattern->cached_image);
            r_transform = pattern->cached_transform;
        }
    }
    // The caller's own reference was taken above, before the frame goes back. The frame goes back
    // on failure too.
    pattern->image_rep->unlockImageFrame(0, frame);
    return locked;
}

bool QKPatternLock(QKPattern *pattern, const QKPatternTransform &drawing, QKGfxImage *&r_image,
                   QKPatternTransform &r_transform, bool &r_locked) {
    r_image = nullptr;
    r_locked = false;
    if (pattern == nullptr)
        return false;
    // A source image needs no frame, so the drawing transform plays no part. Both ways hand out a
    // retained image, which QKPatternUnlock releases; on failure r_transform is left unwritten.
    if (pattern->source != nullptr) {
        r_image = QKGfxImageRetain(pattern->source);
        r_transform = pattern->transform;
    } else if (pattern->image_rep == nullptr || !LockRepFrame(pattern, drawing, r_image, r_transform)) {
        return false;
    }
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
    // The key of the node, compared by address and not retained.
    QKObject *image;
    // The node holds one reference, however high uses is.
    QKPattern *pattern;
    uint32_t uses;
};

// Null until QKPatternListCreate has run, and again after QKPatternListDestroy.
QKPatternList *QKpatterns;
QKPattern *QKbrushpatternobject = nullptr;
QKPattern *QKpenpatternobject = nullptr;

QKPatternList::~QKPatternList() {
    while (m_head != nullptr) {
        QKPatternListNode *node = m_head;
        m_head = node->next;
        // One release per node whatever its use count. A pattern that someone else retained
        // outlives the list.
        QKPatternRelease(node->pattern);
        delete node;
    }
}

static QKPattern *CreateImagePattern(QKObject *image) {
    QKPattern *pattern = nullptr;
    // The type is tested first because the cast is only valid for an image object.
    if (image->getType() != kQKObjectTypeImage || !static_cast<QKImage *>(image)->createPattern(pattern))
        return nullptr;
    return pattern;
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
    // Only a node made just now has no uses, since release removes a node when its count reaches
    // 0. Later callers share the pattern made here.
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
    // Cleared before the search, so the caller's pointer is null even when the pattern is not in
    // the list; in that case nothing is released.
    x_pattern = nullptr;
    if (pattern == nullptr)
        return;
    for (QKPatternListNode **link = &m_head; *link != nullptr; link = &(*link)->next) {
        QKPatternListNode *node = *link;
        if (node->pattern != pattern)
            continue;
        if (--node->uses == 0) {
            *link = node->next;
            // Gives back the node's own reference. Holders that called QKPatternRetain, such as a
            // recorded fill, keep the pattern alive after the node is gone.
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
