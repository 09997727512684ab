// The readers and writers of image bytes, one file a format: the loaders that the factory
// of image_loader.h creates and the writers that the export dispatch of image_export.h
// calls. Writers answer false on an allocation failure or a failing stream and then hand
// out no byte count; r_written is the number of bytes that went to the stream.
#pragma once

#include "images/formats/image_loader.h"
#include "images/image_bitmap.h"
#include "platform/services/file_handle.h"

#include <cstdint>

// Export options: only JPEG and PNG use them.
constexpr uint32_t kQKImageExportHasDensity = 1u << 0;
struct QKImageExportOptions {
    uint32_t flags;
    double density; // pixels per inch, with kQKImageExportHasDensity
};

// Loader creation: false only when the loader cannot be allocated. The stream stays the
// caller's and must outlive the loader.
bool QKGIFImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);
bool QKPNGImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);
bool QKJPEGImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);
bool QKBMPImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);
// A BITMAPINFO with its pixels, without the file header (clipboard bitmaps).
bool QKDIBImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);
bool QKXBMImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);
bool QKXPMImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);
bool QKNetPBMImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);
bool QKXWDImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);

// GIF: a bitmap through its palette conversion (dither passed on), or a palette bitmap.
bool QKImageExportGIF(const QKImageBitmap *bitmap, QKFileHandle *stream, bool dither, uint32_t &r_written);
bool QKImageExportGIFIndexed(const QKImageIndexedBitmap *indexed, QKFileHandle *stream, uint32_t &r_written);
// PNG: options may be null.
bool QKImageExportPNG(const QKImageBitmap *bitmap, const QKImageExportOptions *options, QKFileHandle *stream,
                      uint32_t &r_written);
bool QKImageExportPNGIndexed(const QKImageIndexedBitmap *indexed, const QKImageExportOptions *options,
                             QKFileHandle *stream, uint32_t &r_written);
// JPEG: options may be null.
bool QKImageExportJPEG(const QKImageBitmap *bitmap, const QKImageExportOptions *options, QKFileHandle *stream,
                       uint32_t &r_written);
// Mirrors, flips and transposes the bitmap in place for EXIF orientations 1-8 (others do
// nothing); false only when the transposed pixels cannot be allocated.
bool QKImageApplyOrientation(uint32_t orientation, QKImageBitmap *bitmap);
// BMP, binary PPM and the PBM mask (a bit a pixel, set where alpha is 0).
bool QKImageExportBMP(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t &r_written);
bool QKImageExportPPM(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t &r_written);
bool QKImageExportPBMMask(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t &r_written);
// A NetPBM image read as a mask file: its bitmap, the caller's.
bool QKNetPBMReadMask(QKFileHandle *stream, QKImageBitmap *&r_bitmap);
