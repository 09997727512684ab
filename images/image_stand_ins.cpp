#include "images/image_palette.h"
#include "images/image_scale.h"

// Minimal form (images): no resampling method is built yet, so no scaled bitmap is made.
bool QKImageBitmapScale(const QKImageBitmap *, uint32_t, uint32_t, uint32_t, QKImageBitmap *&) { return false; }

// Minimal form (images): flips are not built yet; the bitmap is left as it is.
void QKImageBitmapFlip(QKImageBitmap *, bool, bool) {}

// Minimal form (images): the nearest-colour mapping is not built yet, so no indexed bitmap is made.
bool QKImageBitmapMapToPalette(const QKImageBitmap *, const QKColor *, uint32_t, bool, bool,
                               QKImageIndexedBitmap *&) {
    return false;
}
