/*
 * Builds a window shape from an image and frees it again. An image control goes through its locked
 * bitmap to the bitmap route, which picks an alpha mask or a region by the bitmap's flags. The
 * caller owns the record returned and gives it back to the destroy function. A null result means
 * there is no shape to apply, after an opaque image and after a failure alike.
 */
#include "platform/windows/display/window_shape.h"

#include "foundation/foundation.h"
#include "graphics/compositing/alpha_planes.h"
#include "images/image.h"
#include "platform/windows/display/regions.h"
#include "runtime/image_bitmap.h"

// The frame is shown for the call and put back after it.
QKWindowsWindowShape *QKWindowsWindowShapeFromImage(QKImage *image, uint32_t frame) {
    if (image == nullptr)
        return nullptr;
    uint32_t shown = image->getCurrentFrame();
    if (frame != shown)
        image->setCurrentFrame(frame);
    QKWindowsWindowShape *shape = nullptr;
    QKImageBitmap *bitmap = nullptr;
    if (image->lockBitmap(bitmap, false)) {
        shape = QKWindowsWindowShapeFromBitmap(*bitmap);
        image->unlockBitmap(bitmap);
    }
    // Runs even when the lock failed, so the control ends on its earlier frame either way.
    if (frame != shown)
        image->setCurrentFrame(shown);
    return shape;
}

QKWindowsWindowShape *QKWindowsWindowShapeFromBitmap(const QKImageBitmap &bitmap) {
    bool has_alpha = bitmap.has_alpha;
    if (!has_alpha && !bitmap.has_transparency)
        return nullptr;
    // The product is taken in 64 bits so that a huge width cannot wrap past the test; the width
    // limit keeps the later width + 3 from overflowing.
    if (bitmap.pixels == nullptr || uint64_t(bitmap.stride) < uint64_t(bitmap.width) * 4 ||
        bitmap.width > 0x7FFFFFF0u)
        return nullptr;
    QKWindowsWindowShape *shape = nullptr;
    if (!QKMemoryNew(sizeof(QKWindowsWindowShape), shape))
        return nullptr;
    shape->width = bitmap.width;
    shape->height = bitmap.height;
    shape->flags = 0;
    shape->stride = 0;
    shape->mask = nullptr;
    shape->region = nullptr;
    bool made;
    if (has_alpha) {
        // A width of 5 gives (5 + 3) & ~3 = 8 bytes a row; a width of 8 stays 8.
        shape->stride = (bitmap.width + 3) & ~3u;
        made = uint64_t(shape->stride) * bitmap.height <= SIZE_MAX &&
               QKMemoryAllocate(size_t(shape->stride) * bitmap.height, shape->mask);
        if (made)
            QKImageBitmapAlphaToBytes(bitmap.pixels, bitmap.stride, shape->mask, shape->stride, bitmap.width,
                                      bitmap.height);
    } else {
        shape->flags = kQKWindowShapeIsRegion;
        made = QKWindowsRegionFromAlpha(bitmap, shape->region);
    }
    if (!made) {
        QKWindowsWindowShapeDestroy(shape);
        return nullptr;
    }
    return shape;
}

void QKWindowsWindowShapeDestroy(QKWindowsWindowShape *shape) {
    if (shape == nullptr)
        return;
    QKMemoryDeallocate(shape->mask);
    QKWindowsRegionDestroy(shape->region);
    QKMemoryDelete(shape);
}
