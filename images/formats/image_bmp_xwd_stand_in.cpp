#include "images/formats/image_formats.h"

// Minimal form (images): BMP, DIB and XWD are not decoded, nor BMP written, yet.
bool QKBMPImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKDIBImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKXWDImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKImageExportBMP(const QKImageBitmap *, QKFileHandle *, uint32_t &) { return false; }
