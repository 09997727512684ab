// Fill patterns: a pattern is an image (or an image representation) with a transform and a
// resize quality, reference counted; the pattern list shares one pattern per image among
// the objects that use it, counting the uses. An image makes its pattern with
// QKImage::createPattern.
#pragma once

#include <cstdint>

#include "graphics/gfx/image.h"
#include "runtime/image_bitmap.h"

class QKObject;

class QKImageRep;

// {a, b, c, d, tx, ty}: a point maps to (a x + c y + tx, b x + d y + ty).
struct QKPatternTransform {
    float a, b, c, d, tx, ty;
};

struct QKPattern {
    QKImageRep *image_rep;
    QKPatternTransform transform;
    uint32_t filter;
    QKGfxImage *source;
    QKGfxImage *cached_image;
    QKPatternTransform cached_transform;
    float cached_density_x, cached_density_y;
    uint32_t references;

    // A pattern over a copy of the raster, scaled by the scale; false when the copy or the
    // record cannot be made.
    static bool create(const QKImageBitmap &raster, float scale, uint32_t filter, QKPattern *&r_pattern);
    // A pattern over the representation, which it retains.
    static bool createWithRep(QKImageRep *rep, const QKPatternTransform &transform, uint32_t filter,
                              QKPattern *&r_pattern);
};

QKPattern *QKPatternRetain(QKPattern *pattern);
void QKPatternRelease(QKPattern *pattern);
bool QKPatternIsOpaque(const QKPattern *pattern);
// The source size (the image's, or the representation's geometry) through the pattern
// transform, each rounded up; false when the representation gives no geometry.
bool QKPatternGetSize(const QKPattern *pattern, uint32_t &r_width, uint32_t &r_height);
uint32_t QKPatternGetFilter(const QKPattern *pattern);
// The image and image transform to draw the pattern under the drawing transform; r_locked
// says whether the image must go back through QKPatternUnlock. A representation's frame is
// locked at the density the drawing scales it to; false when no frame can be locked.
bool QKPatternLock(QKPattern *pattern, const QKPatternTransform &drawing, QKGfxImage *&r_image,
                   QKPatternTransform &r_transform, bool &r_locked);
void QKPatternUnlock(bool locked, QKGfxImage *image);

struct QKPatternListNode;

class QKPatternList {
public:
    QKPatternList() = default;
    QKPatternList(const QKPatternList &) = delete;
    QKPatternList &operator=(const QKPatternList &) = delete;
    ~QKPatternList();

    // The shared pattern of the image the id names for the object, one use more; null when
    // there is no such image or no pattern can be made of it.
    QKPattern *acquire(uint32_t image_id, QKObject *object);
    // One use less of the pattern; the caller's reference is cleared. At no use the node
    // and its pattern go.
    void release(QKPattern *&x_pattern);

private:
    QKPatternListNode *m_head = nullptr;
};

extern QKPatternList *QKpatterns;
// The brush's and the pen's patterns while one is in use instead of their colour, each one use
// of the list's (the Interface module sets them; the paint tools fill with the brush's).
extern QKPattern *QKbrushpatternobject;
extern QKPattern *QKpenpatternobject;
bool QKPatternListCreate();
void QKPatternListDestroy();
