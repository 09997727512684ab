#include "images/formats/image_formats.h"

// Minimal form (images): JPEG is not decoded or written yet.
bool QKJPEGImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKImageExportJPEG(const QKImageBitmap *, const QKImageExportOptions *, QKFileHandle *, uint32_t &) { return false; }
bool QKImageApplyOrientation(uint32_t, QKImageBitmap *) { return false; }
