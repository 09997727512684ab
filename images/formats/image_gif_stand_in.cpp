#include "images/formats/image_formats.h"

// Minimal form (images): GIF is not decoded or written yet.
bool QKGIFImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKImageExportGIF(const QKImageBitmap *, QKFileHandle *, bool, uint32_t &) { return false; }
bool QKImageExportGIFIndexed(const QKImageIndexedBitmap *, QKFileHandle *, uint32_t &) { return false; }
