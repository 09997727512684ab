#include "images/formats/image_formats.h"

// Minimal form (images): PNG is not decoded or written yet.
bool QKPNGImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKImageExportPNG(const QKImageBitmap *, const QKImageExportOptions *, QKFileHandle *, uint32_t &) { return false; }
bool QKImageExportPNGIndexed(const QKImageIndexedBitmap *, const QKImageExportOptions *, QKFileHandle *, uint32_t &) {
    return false;
}
