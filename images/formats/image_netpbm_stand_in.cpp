#include "images/formats/image_formats.h"

// Minimal form (images): XBM, XPM and NetPBM are not decoded, nor PPM and masks written, yet.
bool QKXBMImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKXPMImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKNetPBMImageLoaderCreate(QKFileHandle *, QKImageLoader *&) { return false; }
bool QKImageExportPPM(const QKImageBitmap *, QKFileHandle *, uint32_t &) { return false; }
bool QKImageExportPBMMask(const QKImageBitmap *, QKFileHandle *, uint32_t &) { return false; }
bool QKNetPBMReadMask(QKFileHandle *, QKImageBitmap *&) { return false; }
