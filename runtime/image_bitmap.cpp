/*
 * Makes, clears and frees the engine's 32-bit pixel bitmaps, each a record with a separately
 * allocated pixel block.
 */
#include "runtime/image_bitmap.h"

#include "foundation/foundation.h"

#include <cstring>

bool QKImageBitmapCreate(uint32_t width, uint32_t height, QKImageBitmap *&r_bitmap) {
    // The stride and the whole size must fit their words; a size that does not fails as an
    // exhausted heap would.
    if (width > 0x3FFFFFFFu || (width != 0 && height > 0xFFFFFFFFu / (width * 4u)))
        return QKErrorThrow(kQKErrorOutOfMemory);
    QKImageBitmap *bitmap = nullptr;
    if (!QKMemoryNew(sizeof(QKImageBitmap), bitmap))
        return false;
    bitmap->width = width;
    bitmap->height = height;
    // Cannot wrap after the check above: the largest width let through, 0x3FFFFFFF, gives
    // 0xFFFFFFFC.
    bitmap->stride = width * 4;
    bitmap->pixels = nullptr;
    bitmap->has_transparency = bitmap->has_alpha = false;
    size_t bytes = size_t(bitmap->stride) * height;
    // A width or height of 0 still succeeds, with pixels left null; clearing tests for that.
    if (bytes != 0 && !QKMemoryAllocate(bytes, bitmap->pixels)) {
        // The record goes too when its pixels cannot be had, and r_bitmap stays untouched.
        QKMemoryDelete(bitmap);
        return false;
    }
    r_bitmap = bitmap;
    return true;
}

void QKImageBitmapClear(QKImageBitmap *bitmap) {
    if (bitmap->pixels != nullptr)
        memset(bitmap->pixels, 0, size_t(bitmap->stride) * bitmap->height);
    bitmap->has_transparency = true;
}

void QKImageBitmapDestroy(QKImageBitmap *bitmap) {
    if (bitmap == nullptr)
        return;
    QKMemoryDeallocate(bitmap->pixels);
    QKMemoryDelete(bitmap);
}
