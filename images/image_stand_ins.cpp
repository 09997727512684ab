#include "images/formats/image_compressed.h"
#include "images/formats/image_loader.h"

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
