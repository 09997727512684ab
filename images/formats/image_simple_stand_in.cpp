/*
 * Answers each loader, export and mask-reading call with false, without reading the stream or
 * setting any out parameter. A caller must therefore test the result before it looks at the
 * loader, the bitmap or the count; nothing is allocated, so nothing needs freeing.
 */
#include "images/formats/image_formats.h"

// Minimal form (images): BMP, XBM, XPM, NetPBM and XWD are not decoded or written yet.
bool QKBMPImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKDIBImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKXBMImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKXPMImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKNetPBMImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKXWDImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKImageExportBMP(const QKImageBitmap *, QKFileHandle *, uint32_t &) { return false; }
bool QKImageExportPPM(const QKImageBitmap *, QKFileHandle *, uint32_t &) { return false; }
bool QKImageExportPBMMask(const QKImageBitmap *, QKFileHandle *, uint32_t &) { return false; }
bool QKNetPBMReadMask(QKFileHandle *, QKImageBitmap *&) { return false; }
