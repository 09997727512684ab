// Rasters and images of the graphics layer, the scratch 8-bit rasters of the paint tools, and
// the pattern and dash records with their kit conversions.
//
// A raster is a plain description of pixels owned by whoever made it. An image is a handle
// over a kit bitmap whose pixels stay locked for its life; its count is atomic, so images may
// be retained and released from any thread. Everything else here runs on the engine thread.
#pragma once
#include "graphics/gfx/geometry.h"
#include "platform/raster/bitmap.h"
#include "platform/raster/dash.h"
#include "platform/raster/shader.h"
#include <atomic>
#include <cstdint>

// Raster formats.
constexpr uint32_t kQKGfxRasterFormatOpaque = 0;          // 32-bit, alpha byte ignored
constexpr uint32_t kQKGfxRasterFormatPremultiplied = 1;   // 32-bit
constexpr uint32_t kQKGfxRasterFormatUnpremultiplied = 2; // 32-bit
constexpr uint32_t kQKGfxRasterFormatAlpha = 3;           // 8-bit mask

struct QKGfxRaster {
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    void *pixels;
};

struct QKGfxImage {
    QKRasterBitmap bitmap;
    uint8_t valid;
    std::atomic<uint32_t> references;
};
typedef QKGfxImage *QKGfxImageRef;

// How a raster gives a kit bitmap its pixels.
enum QKGfxRasterMode : uint8_t {
    kQKGfxRasterWrap,
    kQKGfxRasterCopyIntoData,
    kQKGfxRasterAllocate,
};
// The common step of every raster-based creation: configures r_bitmap from the raster and
// gives it pixels by the mode (format 2 premultiplied exactly; with any mode but the data
// copy it is allocated and copied). False when the raster cannot be described (sizes
// overflow, stride too small, no pixels) or memory runs out; r_bitmap is then reset.
bool QKGfxRasterToKitBitmap(const QKGfxRaster &raster, QKGfxRasterMode mode, QKRasterBitmap &r_bitmap);

// An immutable copy (format 2 premultiplied in the copy).
bool QKGfxImageCreateWithRaster(const QKGfxRaster &raster, QKGfxImageRef &r_image);
// The caller's pixels, which must outlive the image; a format 2 raster is copied instead.
bool QKGfxImageCreateWithRasterNoCopy(const QKGfxRaster &raster, QKGfxImageRef &r_image);
// The image's own pixels, copied (format 2: premultiplied) from the raster.
bool QKGfxImageCreateMutableWithRaster(const QKGfxRaster &raster, QKGfxImageRef &r_image);
// Shares the bitmap's pixels.
bool QKGfxImageCreateWithKitBitmap(const QKRasterBitmap &bitmap, QKGfxImageRef &r_image);
// Null is accepted by both.
QKGfxImageRef QKGfxImageRetain(QKGfxImageRef image);
void QKGfxImageRelease(QKGfxImageRef image);
bool QKGfxImageIsValid(QKGfxImageRef image);
// The image must be valid.
uint32_t QKGfxImageGetWidth(QKGfxImageRef image);
uint32_t QKGfxImageGetHeight(QKGfxImageRef image);
// {0, 0} for a null or invalid image.
QKGfxSize QKGfxImageGetSize(QKGfxImageRef image);
bool QKGfxImageIsOpaque(QKGfxImageRef image);
bool QKGfxImageHasPartialAlpha(QKGfxImageRef image);
// The pixels in place: format 3 for a mask, 1 premultiplied, 0 opaque (whose alpha bytes
// are set to 0xFF first, as cairo leaves them undefined).
bool QKGfxImageGetRaster(QKGfxImageRef image, QKGfxRaster &r_raster);
// The byte or the word at (x, y); false outside the image.
bool QKGfxImageGetPixel(QKGfxImageRef image, uint32_t x, uint32_t y, uint32_t &r_value);

// Format 3, stride = width, width × height bytes set to 0; false when the size overflows or
// memory runs out.
bool QKBitmapCreate8(uint32_t width, uint32_t height, QKGfxRaster &r_raster);
// Frees the pixels and clears the pointer; the record stays the caller's.
void QKBitmapDestroy8(QKGfxRaster &x_raster);

struct QKGfxPattern {
    QKGfxImageRef image;
    QKGfxAffineTransform transform;
    int32_t filter;
    uint32_t references;
};
typedef QKGfxPattern *QKGfxPatternRef;
// Retains the image (unchecked); count 1.
bool QKGfxPatternCreate(QKGfxImageRef image, QKGfxAffineTransform transform, int32_t filter,
                        QKGfxPatternRef &r_pattern);
QKGfxPatternRef QKGfxPatternRetain(QKGfxPatternRef pattern);
void QKGfxPatternRelease(QKGfxPatternRef pattern);
// A bitmap shader repeating both ways, the pattern transform as its local matrix, the
// pattern's filter level.
bool QKGfxPatternToKitShader(QKGfxPatternRef pattern, QKRasterShader *&r_shader);

struct QKGfxDashes {
    float phase;
    float *lengths;
    uint32_t count;
    uint32_t references;
};
typedef QKGfxDashes *QKGfxDashesRef;
bool QKGfxDashesCreate(float phase, const float *lengths, uint32_t count, QKGfxDashesRef &r_dashes);
QKGfxDashesRef QKGfxDashesRetain(QKGfxDashesRef dashes);
void QKGfxDashesRelease(QKGfxDashesRef dashes);
// No effect (null, true) for count 0; else the kit dash effect over the lengths and phase.
bool QKGfxDashesToKitPathEffect(QKGfxDashesRef dashes, QKRasterDashEffect *&r_effect);
