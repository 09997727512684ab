/*
 * Creates, copies, clears, scans and converts 32-bit engine bitmaps, and moves pictures between
 * three forms: straight bitmaps, palette bitmaps and graphics-library images. Pixel access goes
 * through a byte stride, and results are handed to the caller's reference once they are complete,
 * so a failed call leaves that reference alone. The two flags on a bitmap steer much of the work:
 * premultiplying, unpremultiplying and raster formats go by has_transparency without looking at
 * the pixels, so code that changes alpha has to keep the flags in step. Palette conversion first
 * tries for an exact table and falls back to the display's colours when that fails.
 */
#include "images/image_bitmap.h"

#include "foundation/foundation.h"
#include "graphics/compositing/alpha_planes.h"
#include "graphics/gfx/geometry.h"
#include "images/image_palette.h"
#include "runtime/display.h"

#include <algorithm>
#include <cstring>

namespace {

// The stride counts bytes, not pixels, so the address is worked out on a byte pointer and cast
// back afterwards. The multiplication is done in size_t so that stride times y does not wrap at 32
// bits where size_t is wider. Nothing checks y against the height.
inline uint32_t *Row(QKImageBitmap *bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) + size_t(bitmap->stride) * y);
}
inline const uint32_t *Row(const QKImageBitmap *bitmap, uint32_t y) {
    return reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) +
                                              size_t(bitmap->stride) * y);
}

// A table entry made from an 8-bit colour.
void SetOpaqueEntry(QKColor &r_color, uint32_t pixel) {
    r_color.pixel = 0xff000000u | pixel;
    // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so the full range
    // is kept: 0xff becomes 0xffff and 0x80 becomes 0x8080. Shifting right by 8 gives the byte
    // back, which QKImageIndexedBitmapToBitmap relies on.
    r_color.red = uint16_t(((pixel >> 16) & 0xff) * 257);
    r_color.green = uint16_t(((pixel >> 8) & 0xff) * 257);
    r_color.blue = uint16_t((pixel & 0xff) * 257);
    r_color.flags = 0;
}

} // namespace

bool QKImageBitmapCreateWithPixels(const void *pixels, uint32_t stride, uint32_t width, uint32_t height,
                                   QKImageBitmap *&r_bitmap) {
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(width, height, bitmap))
        return false;
    const uint8_t *source = static_cast<const uint8_t *>(pixels);
    // A bitmap without pixels (a side of 0) has nothing to copy.
    if (bitmap->stride == 0 || height == 0) {
    } else if (stride == bitmap->stride) {
        // With equal strides the rows lie the same way in both blocks, so one copy does for all of
        // them.
        memcpy(bitmap->pixels, source, size_t(stride) * height);
    } else {
        // Each row takes the new bitmap's stride in bytes from the source, so the source rows must
        // hold at least that many. The source pointer moves on by its own stride, which skips any
        // padding.
        for (uint32_t y = 0; y < height; y++)
            memcpy(Row(bitmap, y), source + size_t(stride) * y, bitmap->stride);
    }
    // The alpha bytes have not been looked at, so the flags are still as creation left them.
    r_bitmap = bitmap;
    return true;
}

bool QKImageBitmapCopy(const QKImageBitmap *bitmap, QKImageBitmap *&r_copy) {
    if (bitmap == nullptr)
        return false;
    QKImageBitmap *copy = nullptr;
    if (!QKImageBitmapCreateWithPixels(bitmap->pixels, bitmap->stride, bitmap->width, bitmap->height, copy))
        return false;
    // The flags are carried over by hand because QKImageBitmapCreateWithPixels does not derive
    // them from the pixels.
    copy->has_transparency = bitmap->has_transparency;
    copy->has_alpha = bitmap->has_alpha;
    r_copy = copy;
    return true;
}

void QKImageBitmapCopyRect(const QKImageBitmap *source, QKImageBitmap *destination, int32_t sx, int32_t sy,
                           int32_t dx, int32_t dy, int32_t width, int32_t height) {
    // 64-bit so that no origin or size near the 32-bit limits wraps.
    int64_t x0 = std::max<int64_t>(sx, 0), y0 = std::max<int64_t>(sy, 0);
    // The width is limited from the raised origin. With sx -5, width 10 and a source 100 wide, x0
    // is 0 and w stays 10, so columns 0 to 9 are copied.
    int64_t w = std::min<int64_t>(width, int64_t(source->width) - x0);
    int64_t h = std::min<int64_t>(height, int64_t(source->height) - y0);
    int64_t x1 = std::max<int64_t>(dx, 0), y1 = std::max<int64_t>(dy, 0);
    w = std::min<int64_t>(std::max<int64_t>(w, 0), int64_t(destination->width) - x1);
    h = std::min<int64_t>(std::max<int64_t>(h, 0), int64_t(destination->height) - y1);
    // Nothing is left when either rectangle misses its bitmap. This also returns before the flags
    // are recomputed.
    if (w <= 0 || h <= 0)
        return;
    // Rows of one bitmap copied onto itself go bottom up when they move down.
    bool upward = source == destination && y1 > y0;
    // Moving rows 0 to 2 down by one within a bitmap must write row 3 first; going top down, row 1
    // would be overwritten before it was read. Sideways overlap within a row is left to memmove.
    for (int64_t i = 0; i < h; i++) {
        int64_t r = upward ? h - 1 - i : i;
        memmove(Row(destination, uint32_t(y1 + r)) + x1, Row(source, uint32_t(y0 + r)) + x0, size_t(w) * 4);
    }
    // When neither bitmap is flagged the pixels are taken to be opaque before and after, and the
    // full scan is spared. A flagged destination is scanned even for an opaque source, since the
    // copy may have covered its last transparent pixel.
    if (source->has_transparency || destination->has_transparency)
        QKImageBitmapCheckTransparency(destination);
}

bool QKImageBitmapCopySubBitmap(const QKImageBitmap *bitmap, const QKRectangle &rectangle,
                                QKImageBitmap *&r_bitmap) {
    // The whole bitmap goes through the plain copy, which takes the flags over instead of scanning
    // for them.
    if (rectangle.x == 0 && rectangle.y == 0 && rectangle.width == bitmap->width &&
        rectangle.height == bitmap->height)
        return QKImageBitmapCopy(bitmap, r_bitmap);
    QKImageBitmap *part = nullptr;
    if (!QKImageBitmapCreate(rectangle.width, rectangle.height, part))
        return false;
    // Pixels the source does not cover would stay uninitialised.
    bool inside = rectangle.x >= 0 && rectangle.y >= 0 && rectangle.x + rectangle.width <= int64_t(bitmap->width) &&
                  rectangle.y + rectangle.height <= int64_t(bitmap->height);
    // The clearing must come before the copy, which then overwrites the part the source does
    // cover.
    if (!inside)
        QKImageBitmapClear(part);
    QKImageBitmapCopyRect(bitmap, part, rectangle.x, rectangle.y, 0, 0, rectangle.width, rectangle.height);
    // QKImageBitmapCopyRect returns before its own scan when nothing overlaps, so a rectangle
    // wholly outside the bitmap gets its flags from this one.
    if (bitmap->has_transparency || !inside)
        QKImageBitmapCheckTransparency(part);
    r_bitmap = part;
    return true;
}

void QKImageBitmapClearRect(QKImageBitmap *bitmap, const QKRectangle &rectangle) {
    int64_t x0 = std::max<int64_t>(rectangle.x, 0), y0 = std::max<int64_t>(rectangle.y, 0);
    // The far edges are summed in 64 bits, so a large origin plus a large width cannot wrap. A
    // negative or zero size gives x0 >= x1 or y0 >= y1 and clears nothing.
    int64_t x1 = std::min<int64_t>(int64_t(rectangle.x) + rectangle.width, bitmap->width);
    int64_t y1 = std::min<int64_t>(int64_t(rectangle.y) + rectangle.height, bitmap->height);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int64_t y = y0; y < y1; y++)
        memset(Row(bitmap, uint32_t(y)) + x0, 0, size_t(x1 - x0) * 4);
    // At least one pixel now has alpha 0, so no scan is needed. has_alpha is left alone: clearing
    // adds no partial alpha.
    bitmap->has_transparency = true;
}

void QKImageBitmapFill(QKImageBitmap *bitmap, uint32_t pixel) {
    for (uint32_t y = 0; y < bitmap->height; y++)
        std::fill_n(Row(bitmap, y), bitmap->width, pixel);
}

uint32_t QKImageBitmapGetPixel(const QKImageBitmap *bitmap, int32_t x, int32_t y) {
    if (bitmap == nullptr || x < 0 || y < 0 || uint32_t(x) >= bitmap->width || uint32_t(y) >= bitmap->height)
        return 0;
    return Row(bitmap, uint32_t(y))[x];
}

// The flags do not follow the write. After storing an alpha below 255 in a bitmap flagged opaque,
// QKImageBitmapCheckTransparency has to run before anything that goes by the flags, such as
// QKImageBitmapPremultiply or QKImageBitmapGetRaster.
void QKImageBitmapSetPixel(QKImageBitmap *bitmap, uint32_t x, uint32_t y, uint32_t pixel) {
    Row(bitmap, y)[x] = pixel;
}

QKImageBitmap *QKImageBitmapCheckTransparency(QKImageBitmap *bitmap) {
    if (bitmap == nullptr)
        return nullptr;
    // has_transparency means some alpha is below 255; has_alpha means some alpha lies strictly
    // between 0 and 255. Both start false, so a stale flag is dropped when the pixels have become
    // opaque.
    bitmap->has_transparency = bitmap->has_alpha = false;
    for (uint32_t y = 0; y < bitmap->height; y++) {
        const uint32_t *row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; x++) {
            uint32_t alpha = row[x] >> 24;
            if (alpha == 255)
                continue;
            bitmap->has_transparency = true;
            // A partial alpha settles both flags, so the scan can stop. A pixel of alpha 0 settles
            // just the first, and the search goes on.
            if (alpha != 0) {
                bitmap->has_alpha = true;
                return bitmap;
            }
        }
    }
    return bitmap;
}

bool QKImageBitmapHasTransparency(const QKImageBitmap *bitmap) {
    return bitmap != nullptr && bitmap->has_transparency;
}

bool QKImageBitmapGetTransparency(const QKImageBitmap *bitmap, bool &r_has_alpha) {
    if (bitmap == nullptr)
        return false;
    r_has_alpha = bitmap->has_alpha;
    return bitmap->has_transparency;
}

// The bitmap does not record which form its pixels are in. The caller keeps track of it and passes
// it to QKImageBitmapGetRaster; premultiplying a second time would scale the colours by alpha
// again.
void QKImageBitmapPremultiply(QKImageBitmap *bitmap) {
    if (!bitmap->has_transparency)
        return;
    for (uint32_t y = 0; y < bitmap->height; y++)
        QKGfxPremultiplyPixels(Row(bitmap, y), Row(bitmap, y), bitmap->width);
}

uint32_t QKImageBitmapUnpremultiplyPixel(uint32_t pixel) {
    uint32_t alpha = pixel >> 24;
    if (alpha == 0)
        return 0;
    if (alpha == 255)
        return pixel;
    uint32_t result = alpha << 24;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        // The division rounds down: 0x80400000 has alpha 128 and red 64, and 64 * 255 / 128 gives
        // 127, so the result is 0x807f0000. A channel above its alpha, say 200 with alpha 100,
        // would give 510 and spill into the next channel without the limit of 255.
        uint32_t channel = std::min<uint32_t>(((pixel >> shift) & 0xff) * 255 / alpha, 255);
        result |= channel << shift;
    }
    return result;
}

void QKImageBitmapUnpremultiply(QKImageBitmap *bitmap) {
    if (!bitmap->has_transparency)
        return;
    for (uint32_t y = 0; y < bitmap->height; y++) {
        uint32_t *row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; x++)
            row[x] = QKImageBitmapUnpremultiplyPixel(row[x]);
    }
}

void QKImageBitmapMakeMask(const QKImageBitmap *bitmap, uint8_t *r_rows, uint32_t row_bytes, uint32_t threshold) {
    QKImageBitmapToMask(bitmap->pixels, bitmap->stride, r_rows, row_bytes, bitmap->width, bitmap->height, threshold);
}

// The raster borrows the pixels, so the bitmap must outlive its use. Without transparency the
// premultiplied argument has no effect, as both forms of an opaque pixel are the same.
void QKImageBitmapGetRaster(QKGfxRaster &r_raster, const QKImageBitmap *bitmap, bool premultiplied) {
    r_raster.format = !bitmap->has_transparency ? kQKGfxRasterFormatOpaque
                      : premultiplied           ? kQKGfxRasterFormatPremultiplied
                                                : kQKGfxRasterFormatUnpremultiplied;
    r_raster.width = bitmap->width;
    r_raster.height = bitmap->height;
    r_raster.stride = bitmap->stride;
    r_raster.pixels = bitmap->pixels;
}

// Writes through the record land in the raster's own memory. The flags come from the format alone,
// so they may claim transparency that no pixel has.
void QKImageBitmapWrapRaster(QKImageBitmap &r_bitmap, const QKGfxRaster &raster) {
    r_bitmap.width = raster.width;
    r_bitmap.height = raster.height;
    r_bitmap.stride = raster.stride;
    r_bitmap.pixels = static_cast<uint32_t *>(raster.pixels);
    r_bitmap.has_transparency = r_bitmap.has_alpha = raster.format != kQKGfxRasterFormatOpaque;
}

bool QKImageIndexedBitmapCreate(uint32_t width, uint32_t height, QKImageIndexedBitmap *&r_indexed) {
    // Sizes whose pixel count does not fit 32 bits are refused: for 65536 x 65536 the quotient is
    // 65535, which the height exceeds. The test for width 0 avoids dividing by zero.
    if (width != 0 && height > UINT32_MAX / width)
        return QKErrorThrow(kQKErrorOutOfMemory);
    QKImageIndexedBitmap *indexed = nullptr;
    if (!QKMemoryNew(sizeof(QKImageIndexedBitmap), indexed))
        return false;
    if (!QKMemoryNewArray(size_t(width) * height, 1, indexed->pixels) ||
        !QKMemoryNewArray(kQKImageIndexedColorCount, sizeof(QKColor), indexed->colors)) {
        QKImageIndexedBitmapDestroy(indexed);
        return false;
    }
    indexed->width = indexed->stride = width;
    indexed->height = height;
    indexed->colors_used = 0;
    indexed->transparent_index = kQKImageIndexedNoTransparentIndex;
    r_indexed = indexed;
    return true;
}

void QKImageIndexedBitmapDestroy(QKImageIndexedBitmap *indexed) {
    if (indexed == nullptr)
        return;
    QKMemoryDeleteArray(indexed->colors);
    QKMemoryDeleteArray(indexed->pixels);
    QKMemoryDelete(indexed);
}

bool QKImageIndexedBitmapHasTransparentIndex(const QKImageIndexedBitmap *indexed) {
    // The value for no transparent index is 256, and colors_used stops at 256, so this one
    // comparison also covers a table without one.
    return indexed->transparent_index < indexed->colors_used;
}

bool QKImageIndexedBitmapAddTransparentIndex(QKImageIndexedBitmap *indexed) {
    if (QKImageIndexedBitmapHasTransparentIndex(indexed))
        return true;
    if (indexed->colors_used >= kQKImageIndexedColorCount)
        return false;
    // The index is taken and the count raised together: with 3 colours used, the transparent index
    // becomes 3 and colors_used 4, which makes the test above true from then on.
    indexed->transparent_index = indexed->colors_used++;
    QKColor &entry = indexed->colors[indexed->transparent_index];
    entry.pixel = 0x00ffffffu;
    entry.red = entry.green = entry.blue = 0xffff;
    entry.flags = 0;
    return true;
}

// 1 or 2 when row y holds the same pixels as the row that many above it, else 0.
static uint32_t RepeatedRow(const QKImageBitmap *bitmap, uint32_t y) {
    size_t bytes = size_t(bitmap->width) * 4;
    // A bitmap without pixels has no rows to compare (nor to copy).
    if (bytes == 0 || bitmap->pixels == nullptr)
        return 0;
    // The bound up <= y keeps the search inside the bitmap: row 0 has nothing to compare with, and
    // row 1 has just row 0.
    for (uint32_t up = 1; up <= 2 && up <= y; up++)
        if (std::memcmp(Row(bitmap, y), Row(bitmap, y - up), bytes) == 0)
            return up;
    return 0;
}

bool QKImageBitmapToIndexedExact(const QKImageBitmap *bitmap, QKImageIndexedBitmap *&r_indexed) {
    QKImageIndexedBitmap *indexed = nullptr;
    if (!QKImageIndexedBitmapCreate(bitmap->width, bitmap->height, indexed))
        return false;
    // The colours entered, chained from 719 buckets by pixel modulo 719. At most 256 entries
    // exist, so the chains live in a fixed pool; 0xffff ends a chain.
    constexpr uint32_t kBuckets = 719;
    constexpr uint16_t kEnd = 0xffff;
    // The palette index is stored apart from the pool position because the transparent index takes
    // a table entry but no pool entry. For red, transparent, blue, blue sits at pool position 1
    // but has palette index 2.
    struct Entry {
        uint32_t pixel;
        uint16_t next;
        uint8_t index;
    };
    uint16_t heads[kBuckets];
    std::fill_n(heads, kBuckets, kEnd);
    Entry entries[kQKImageIndexedColorCount];
    uint32_t entry_count = 0;
    // Pictures are mostly runs of a pixel, and patterns alternate two: each run is looked up
    // once, and the two pixels looked up last are remembered.
    uint32_t recent_pixel[2] = {0, 0};
    // An index of -1 marks a slot not filled yet.
    int32_t recent_index[2] = {-1, -1};
    for (uint32_t y = 0; y < bitmap->height; y++) {
        const uint32_t *row = Row(bitmap, y);
        uint8_t *out = indexed->pixels + size_t(indexed->stride) * y;
        // A row like one of the two above it (blank space, a pattern's two phases) has only
        // colours already entered: it takes that row's indexes.
        if (uint32_t up = RepeatedRow(bitmap, y); up != 0) {
            // Rows are converted top down, so the indexes of the row above are already written.
            std::memcpy(out, out - size_t(indexed->stride) * up, bitmap->width);
            continue;
        }
        for (uint32_t x = 0, end = 0; x < bitmap->width; x = end) {
            uint32_t pixel = row[x], alpha = pixel >> 24;
            for (end = x + 1; end < bitmap->width && row[end] == pixel;)
                end++;
            int32_t index;
            // Pixels of alpha 0 share one index whatever their colour bits are, so those bits are
            // lost in the conversion.
            if (alpha == 0) {
                if (!QKImageIndexedBitmapAddTransparentIndex(indexed))
                    goto fail;
                index = int32_t(indexed->transparent_index);
            } else if (alpha != 255) {
                goto fail;
            } else if (recent_index[0] >= 0 && recent_pixel[0] == pixel) {
                index = recent_index[0];
            } else if (recent_index[1] >= 0 && recent_pixel[1] == pixel) {
                index = recent_index[1];
                // The pixel found moves to the front, so a new colour pushes out the one used
                // longer ago. In a pattern A B A B both stay remembered and the chains are not
                // searched.
                std::swap(recent_pixel[0], recent_pixel[1]), std::swap(recent_index[0], recent_index[1]);
            } else {
                uint16_t &head = heads[pixel % kBuckets];
                uint16_t e = head;
                while (e != kEnd && entries[e].pixel != pixel)
                    e = entries[e].next;
                if (e == kEnd) {
                    // This limit also bounds the pool, since every pool entry has a table entry of
                    // its own.
                    if (indexed->colors_used >= kQKImageIndexedColorCount)
                        goto fail;
                    e = uint16_t(entry_count++);
                    // The new entry links to the old head before it becomes the head itself. Its
                    // index is read before colors_used goes up on the line that fills the table.
                    entries[e] = Entry{pixel, head, uint8_t(indexed->colors_used)};
                    head = e;
                    SetOpaqueEntry(indexed->colors[indexed->colors_used++], pixel & 0x00ffffffu);
                }
                index = entries[e].index;
                recent_pixel[1] = recent_pixel[0], recent_index[1] = recent_index[0];
                recent_pixel[0] = pixel, recent_index[0] = index;
            }
            // The index is at most 255 here, so it fits the byte that memset writes along the run.
            std::memset(out + x, index, end - x);
        }
    }
    // The table keeps all 256 entries: a transparent index added later writes entry colours used.
    r_indexed = indexed;
    return true;
fail:
    QKImageIndexedBitmapDestroy(indexed);
    return false;
}

bool QKImageBitmapToIndexed(const QKImageBitmap *bitmap, bool dither, QKImageIndexedBitmap *&r_indexed) {
    if (QKImageBitmapToIndexedExact(bitmap, r_indexed))
        return true;
    // With 255 colours, one of the 256 table entries stays free beside the palette.
    constexpr uint32_t kPaletteCount = 255;
    QKColor palette[kPaletteCount];
    for (uint32_t i = 0; i < kPaletteCount; i++)
        QKDisplay::colorFromPaletteIndex(i, palette[i]);
    return QKImageBitmapMapToPalette(bitmap, palette, kPaletteCount, dither, true, r_indexed);
}

bool QKImageIndexedBitmapToBitmap(const QKImageIndexedBitmap *indexed, QKImageBitmap *&r_bitmap) {
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(indexed->width, indexed->height, bitmap))
        return false;
    // Entries not filled stay 0, and the table covers every value a byte can hold, so a pixel
    // index needs no range check.
    uint32_t lookup[kQKImageIndexedColorCount] = {};
    uint32_t used = std::min(indexed->colors_used, kQKImageIndexedColorCount);
    for (uint32_t i = 0; i < used; i++) {
        const QKColor &c = indexed->colors[i];
        lookup[i] = 0xff000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
    }
    // This comes after the colours are filled in, because the transparent entry was given an
    // opaque white by the loop.
    if (QKImageIndexedBitmapHasTransparentIndex(indexed))
        lookup[indexed->transparent_index] = 0;
    for (uint32_t y = 0; y < indexed->height; y++) {
        const uint8_t *in = indexed->pixels + size_t(indexed->stride) * y;
        uint32_t *row = Row(bitmap, y);
        for (uint32_t x = 0; x < indexed->width; x++) {
            // Table colours carry alpha 0xff, even black, so a value of 0 can only mean a
            // transparent pixel.
            row[x] = lookup[in[x]];
            // The transparent index, and an index past the table, give a transparent pixel.
            if (row[x] == 0)
                bitmap->has_transparency = true;
        }
    }
    r_bitmap = bitmap;
    return true;
}

bool QKImageFrameListFromImages(const QKImageFrame *images, uint32_t count, QKImageFrame *&r_frames) {
    QKImageFrame *frames = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKImageFrame), frames))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        QKGfxRaster raster;
        // Only 32-bit rasters make engine bitmaps.
        if (!QKGfxImageGetRaster(images[i].image, raster) || raster.format == kQKGfxRasterFormatAlpha ||
            !QKImageBitmapCreateWithPixels(raster.pixels, raster.stride, raster.width, raster.height,
                                           frames[i].bitmap)) {
            // Frame i has no bitmap yet, so just the i frames before it are destroyed along with
            // the list.
            QKImageFrameListDestroy(frames, i);
            return false;
        }
        if (raster.format == kQKGfxRasterFormatPremultiplied) {
            // The flags must be set first: QKImageBitmapUnpremultiply returns at once for a bitmap
            // without has_transparency, which would leave the pixels premultiplied.
            frames[i].bitmap->has_transparency = frames[i].bitmap->has_alpha = true;
            QKImageBitmapUnpremultiply(frames[i].bitmap);
        }
        frames[i].duration = images[i].duration;
        frames[i].x_scale = images[i].x_scale;
        frames[i].y_scale = images[i].y_scale;
    }
    r_frames = frames;
    return true;
}

bool QKImageFrameToImageFrame(QKImageFrame &x_frame, bool premultiplied) {
    QKGfxRaster raster;
    QKImageBitmapGetRaster(raster, x_frame.bitmap, premultiplied);
    QKGfxImageRef image = nullptr;
    if (!QKGfxImageCreateWithRaster(raster, image))
        return false;
    // The raster points into the bitmap's pixels, so the bitmap has to last until the image has
    // been made.
    QKImageBitmapDestroy(x_frame.bitmap);
    x_frame.image = image;
    return true;
}

void QKImageFrameListDestroy(QKImageFrame *frames, uint32_t count) {
    if (frames == nullptr)
        return;
    // The count may be smaller than the list's length, as when QKImageFrameListFromImages gives up
    // partway. The frames must hold bitmaps; a list of images goes to QKImageFrameListRelease.
    for (uint32_t i = 0; i < count; i++)
        QKImageBitmapDestroy(frames[i].bitmap);
    QKMemoryDeleteArray(frames);
}

void QKImageFrameListRelease(QKImageFrame *frames, uint32_t count) {
    if (frames == nullptr)
        return;
    for (uint32_t i = 0; i < count; i++)
        QKGfxImageRelease(frames[i].image);
    QKMemoryDeleteArray(frames);
}
