// Operations on engine bitmaps (the record with create, clear and destroy is in the run-time
// layer), palette bitmaps, and lists of bitmap and image frames.
//
// Pixels are straight 0xAARRGGBB unless an operation says otherwise. Every operation that can
// fail answers false and leaves nothing allocated; a size that does not fit its word fails as
// an exhausted heap would.
#pragma once

#include "graphics/gfx/image.h"
#include "images/image_frame.h"
#include "runtime/image_bitmap.h"
#include "util/color.h"
#include "util/geometry.h"

#include <cstdint>

// A copy of width x height pixels read from rows of the source stride.
bool QKImageBitmapCreateWithPixels(const void *pixels, uint32_t stride, uint32_t width, uint32_t height,
                                   QKImageBitmap *&r_bitmap);
// Same size, pixels and flags; false for a null bitmap.
bool QKImageBitmapCopy(const QKImageBitmap *bitmap, QKImageBitmap *&r_copy);
// Copies the source rectangle (sx, sy, width, height) to (dx, dy). A negative source origin
// cuts the rectangle at 0 without shortening it; a negative destination origin is raised to
// 0; the copy is then limited by both bitmaps. The destination's flags are recomputed when
// either bitmap has transparency. The two may be the same bitmap.
void QKImageBitmapCopyRect(const QKImageBitmap *source, QKImageBitmap *destination, int32_t sx, int32_t sy,
                           int32_t dx, int32_t dy, int32_t width, int32_t height);
// A new bitmap of the rectangle's size holding that part of the bitmap; what lies outside the
// bitmap is transparent.
bool QKImageBitmapCopySubBitmap(const QKImageBitmap *bitmap, const QKRectangle &rectangle,
                                QKImageBitmap *&r_bitmap);
// The rectangle's pixels, clipped to the bitmap, set to 0; has-transparency set when any was.
void QKImageBitmapClearRect(QKImageBitmap *bitmap, const QKRectangle &rectangle);
// Every pixel set to the value; the flags are left as they are.
void QKImageBitmapFill(QKImageBitmap *bitmap, uint32_t pixel);
// The pixel; 0 for a null bitmap or a point outside.
uint32_t QKImageBitmapGetPixel(const QKImageBitmap *bitmap, int32_t x, int32_t y);
// The caller keeps the point inside.
void QKImageBitmapSetPixel(QKImageBitmap *bitmap, uint32_t x, uint32_t y, uint32_t pixel);

// Recomputes both flags from the alpha bytes; null is allowed. Answers the bitmap.
QKImageBitmap *QKImageBitmapCheckTransparency(QKImageBitmap *bitmap);
// False for null.
bool QKImageBitmapHasTransparency(const QKImageBitmap *bitmap);
// has-transparency, with has-alpha through r_has_alpha; false (r_has_alpha untouched) for null.
bool QKImageBitmapGetTransparency(const QKImageBitmap *bitmap, bool &r_has_alpha);

// Straight to premultiplied and back, in place, only when the bitmap has transparency. Alpha
// 0 gives the pixel 0 both ways; unpremultiplying saturates a channel above its alpha.
void QKImageBitmapPremultiply(QKImageBitmap *bitmap);
void QKImageBitmapUnpremultiply(QKImageBitmap *bitmap);
// One premultiplied pixel made straight.
uint32_t QKImageBitmapUnpremultiplyPixel(uint32_t pixel);

// The whole bitmap's alpha as 1-bit rows of row_bytes each into the caller's rows: a bit set
// where alpha is above the threshold, most significant bit leftmost.
void QKImageBitmapMakeMask(const QKImageBitmap *bitmap, uint8_t *r_rows, uint32_t row_bytes, uint32_t threshold);
// A raster sharing the bitmap's pixels: opaque without transparency, else premultiplied or
// straight as the caller says its pixels are.
void QKImageBitmapGetRaster(QKGfxRaster &r_raster, const QKImageBitmap *bitmap, bool premultiplied);
// Describes the raster's pixels in the caller's record (no copy, never destroyed); both flags
// set unless the raster is opaque.
void QKImageBitmapWrapRaster(QKImageBitmap &r_bitmap, const QKGfxRaster &raster);

// A palette bitmap: one index byte a pixel into a table of 256 colours, of which colors_used
// are in use. transparent_index stands for pixels of alpha 0 while it is below colors_used.
constexpr uint32_t kQKImageIndexedColorCount = 256;
constexpr uint32_t kQKImageIndexedNoTransparentIndex = 256;
struct QKImageIndexedBitmap {
    uint32_t width;
    uint32_t height;
    uint32_t stride; // equal to width
    uint8_t *pixels;
    uint32_t colors_used;
    uint32_t transparent_index;
    QKColor *colors; // always kQKImageIndexedColorCount entries
};

// Zeroed pixels and table, no colours used, no transparent index.
bool QKImageIndexedBitmapCreate(uint32_t width, uint32_t height, QKImageIndexedBitmap *&r_indexed);
// Null is allowed.
void QKImageIndexedBitmapDestroy(QKImageIndexedBitmap *indexed);
bool QKImageIndexedBitmapHasTransparentIndex(const QKImageIndexedBitmap *indexed);
// Takes the next free entry as the transparent index (white, pixel 0x00ffffff) unless there is
// one already; false when the table is full.
bool QKImageIndexedBitmapAddTransparentIndex(QKImageIndexedBitmap *indexed);
// The palette bitmap of the same pixels; false when some alpha lies strictly between 0 and
// 255 or more than 256 entries (the transparent one included) would be needed.
bool QKImageBitmapToIndexedExact(const QKImageBitmap *bitmap, QKImageIndexedBitmap *&r_indexed);
// The exact conversion, else a mapping onto the first 255 colours of the display's palette.
bool QKImageBitmapToIndexed(const QKImageBitmap *bitmap, bool dither, QKImageIndexedBitmap *&r_indexed);
// The opaque colours of the table, the transparent index 0 (setting has-transparency where
// it is used), and 0 for an index beyond the colours used.
bool QKImageIndexedBitmapToBitmap(const QKImageIndexedBitmap *indexed, QKImageBitmap *&r_bitmap);

// Bitmap frames copied (straight) from count image frames; durations and scales kept.
bool QKImageFrameListFromImages(const QKImageFrame *images, uint32_t count, QKImageFrame *&r_frames);
// Turns a bitmap frame into an image frame: on success the bitmap is destroyed and the frame
// holds an immutable image; on failure the frame is left as it was.
bool QKImageFrameToImageFrame(QKImageFrame &x_frame, bool premultiplied);
// Destroys each frame's bitmap, then the list; null is allowed.
void QKImageFrameListDestroy(QKImageFrame *frames, uint32_t count);
// Releases each frame's image, then the list; null is allowed.
void QKImageFrameListRelease(QKImageFrame *frames, uint32_t count);
