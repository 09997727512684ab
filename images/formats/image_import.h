// Import of image bytes: the loader factory over a detected format, the tests that
// recognise image data on the clipboard, and the import of a stream into either a stored
// record (GIF, PNG, JPEG and picture data stay encoded) or a decoded bitmap. Detection and
// picture measurement are declared with the loader base in image_loader.h.
#pragma once

#include "foundation/foundation.h"
#include "images/formats/image_compressed.h"
#include "images/formats/image_loader.h"
#include "images/image_bitmap.h"
#include "platform/services/file_handle.h"
#include "util/geometry.h"

#include <cstdint>

// The loader of a format: 1 GIF, 2 PNG, 3 JPEG, 5 BMP, 6 XBM, 7 XPM, 8 NetPBM, and the XWD
// loader for 0 and 9 (so unrecognised data is tried as a window dump); false for pictures
// (4) and anything else.
bool QKImageLoaderCreateForFormat(QKFileHandle *stream, uint32_t format, QKImageLoader *&r_loader);
// The frames of the image in the bytes (the caller's, bitmap frames); false when it does not
// decode.
bool QKImageLoaderLoadFramesFromData(const void *data, uint32_t length, QKImageFrame *&r_frames, uint32_t &r_count);

// At least 6 bytes "GIF87a" or "GIF89a".
bool QKImageDataIsGIF(QKDataRef data);
// At least the 8 bytes of the PNG signature.
bool QKImageDataIsPNG(QKDataRef data);
// An APP0 segment at the very start: FF E0, "JFIF" at 4, 0 at 8. A whole JPEG file (FF D8
// first) does not pass.
bool QKImageDataIsJFIF(QKDataRef data);

// The bytes from the position to the end in a new block (QKMemoryDeallocate); false when
// they do not fit a 32-bit size, cannot be allocated or cannot be read.
bool QKImageReadRemainingData(QKFileHandle *stream, uint8_t *&r_data, uint32_t &r_length);

// Every image pixel whose mask pixel is not opaque white gets alpha 0, its colour kept; the
// flags are recomputed. False when the two sizes differ.
bool QKImageApplyPBMMask(QKImageBitmap *bitmap, const QKImageBitmap *mask);

// An image stream as either a record (GIF, PNG, JPEG, picture data: the rest of the stream,
// a GIF, PNG or JPEG only once its header reads) or the first frame's bitmap of any other
// format, with its hot spot and name. A mask stream applies to NetPBM images only. One of
// r_record and r_bitmap is set on success (the caller's); the hot spot and the name
// (retained) are written for decoded formats, and the name is the empty string on failure.
bool QKImageImportFromStream(QKFileHandle *stream, QKFileHandle *mask_stream, QKPoint &r_hot_spot,
                             QKStringRef &r_name, QKImageCompressed *&r_record, QKImageBitmap *&r_bitmap);
