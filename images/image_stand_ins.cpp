#include "images/formats/image_compressed.h"
#include "images/formats/image_loader.h"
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

// Minimal form (images): no format is recognised yet; every stream is of unknown format.
bool QKImageDetectFormat(QKFileHandle *, uint32_t &r_format) {
    r_format = kQKImageFormatUnknown;
    return true;
}

// Minimal form (images): no format has a compressed-data kind yet.
bool QKImageCompressionForFormat(uint32_t, uint32_t &) { return false; }

// Minimal form (images): no picture header is read yet, so nothing measures as a picture.
bool QKImageMeasurePicture(QKFileHandle *, uint32_t &, uint32_t &) { return false; }

// Minimal form (images): no format loader is built yet, so no stream is decoded.
bool QKImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }

// Minimal form (images): the run-length form is not decoded yet.
bool QKImageDecompress(const QKImageCompressed *, QKImageFrame &) { return false; }
