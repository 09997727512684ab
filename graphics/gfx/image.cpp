/*
 * Turns plain raster descriptions into reference-counted images, and keeps the pattern and dash
 * records that become kit shaders and path effects. The raster-based creators pass through one
 * conversion, which picks the bitmap's format and decides whether pixels are wrapped or copied, so
 * unpremultiplied input is premultiplied before an image holds it. A pattern holds a reference on
 * its image, so the image lasts at least as long as the pattern. Creators write their result only
 * on success, leaving the caller's variable untouched on failure.
 */
#include "graphics/gfx/image.h"

#include "foundation/value.h"

#include <cstring>
#include <new>

bool QKGfxRasterToKitBitmap(const QKGfxRaster &raster, QKGfxRasterMode mode, QKRasterBitmap &r_bitmap) {
    bool mask = raster.format == kQKGfxRasterFormatAlpha;
    bool premultiply = raster.format == kQKGfxRasterFormatUnpremultiplied;
    if (raster.pixels == nullptr ||
        !r_bitmap.configure(mask ? kQKRasterFormatAlpha8 : kQKRasterFormat32,
                            raster.format == kQKGfxRasterFormatOpaque ? kQKRasterAlphaOpaque
                                                                      : kQKRasterAlphaPremultiplied,
                            raster.width, raster.height, raster.stride)) {
        r_bitmap.reset();
        return false;
    }
    // Premultiplying rewrites pixels, so wrapping would alter the caller's memory; such a raster
    // gets its own allocation instead. The data copy is already private and keeps its mode.
    if (premultiply && mode != kQKGfxRasterCopyIntoData)
        mode = kQKGfxRasterAllocate;
    switch (mode) {
    case kQKGfxRasterWrap:
        r_bitmap.wrapPixels(raster.pixels);
        return true;
    case kQKGfxRasterCopyIntoData:
        if (!r_bitmap.copyPixelsIntoData(raster.pixels))
            return false;
        // The copy is premultiplied in place, row by row so that padding between rows is left
        // alone. For example 0x80FF0000 becomes 0x80800000: red 255 at alpha 128 gives 128.
        if (premultiply)
            for (uint32_t y = 0; y < raster.height; y++) {
                QKGfxColor *row = reinterpret_cast<QKGfxColor *>(r_bitmap.row(y));
                QKGfxPremultiplyPixels(row, row, raster.width);
            }
        return true;
    case kQKGfxRasterAllocate:
        if (!r_bitmap.allocatePixels())
            return false;
        if (!premultiply) {
            // One block copy carries the row padding too, so the source must hold the bitmap's
            // full byte count, laid out with the same stride.
            memcpy(r_bitmap.pixels(), raster.pixels, r_bitmap.byteCount());
            return true;
        }
        // Source rows are found by stepping stride bytes, hence the byte pointer, while
        // destination rows come from the bitmap. Going straight from one to the other leaves the
        // caller's pixels unchanged.
        for (uint32_t y = 0; y < raster.height; y++)
            QKGfxPremultiplyPixels(
                reinterpret_cast<const QKGfxColor *>(static_cast<const uint8_t *>(raster.pixels) + size_t(raster.stride) * y),
                reinterpret_cast<QKGfxColor *>(r_bitmap.row(y)), raster.width);
        return true;
    }
    return false;
}

// The block is raw memory, so placement new has to construct the bitmap and the atomic count
// before either is used. The image starts with one reference, which belongs to the caller; the
// store can be relaxed because no other thread has the pointer yet.
static bool NewImage(QKGfxImageRef &r_image) {
    void *block = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxImage), block))
        return false;
    QKGfxImage *image = new (block) QKGfxImage;
    image->valid = 1;
    image->references.store(1, std::memory_order_relaxed);
    r_image = image;
    return true;
}

// Counterpart of the placement new: the destructor must run by hand, before the block is freed, or
// the bitmap would never let go of its pixels.
static void DeleteImage(QKGfxImageRef image) {
    image->~QKGfxImage();
    QKMemoryDelete(image);
}

static bool CreateWithRaster(const QKGfxRaster &raster, QKGfxRasterMode mode, QKGfxImageRef &r_image) {
    QKGfxImageRef image = nullptr;
    if (!NewImage(image))
        return false;
    if (!QKGfxRasterToKitBitmap(raster, mode, image->bitmap)) {
        DeleteImage(image);
        return false;
    }
    r_image = image;
    return true;
}

bool QKGfxImageCreateWithRaster(const QKGfxRaster &raster, QKGfxImageRef &r_image) {
    return CreateWithRaster(raster, kQKGfxRasterCopyIntoData, r_image);
}

bool QKGfxImageCreateWithRasterNoCopy(const QKGfxRaster &raster, QKGfxImageRef &r_image) {
    return CreateWithRaster(raster, kQKGfxRasterWrap, r_image);
}

bool QKGfxImageCreateMutableWithRaster(const QKGfxRaster &raster, QKGfxImageRef &r_image) {
    return CreateWithRaster(raster, kQKGfxRasterAllocate, r_image);
}

// The assignment needs the bitmap that NewImage has already constructed; no conversion or
// premultiplication happens on this path.
bool QKGfxImageCreateWithKitBitmap(const QKRasterBitmap &bitmap, QKGfxImageRef &r_image) {
    QKGfxImageRef image = nullptr;
    if (!NewImage(image))
        return false;
    image->bitmap = bitmap;
    r_image = image;
    return true;
}

// Relaxed order is enough because the caller must already hold a reference, so the count cannot
// reach zero meanwhile.
QKGfxImageRef QKGfxImageRetain(QKGfxImageRef image) {
    if (image != nullptr)
        image->references.fetch_add(1, std::memory_order_relaxed);
    return image;
}

// fetch_sub returns the count before the decrement, so of two threads releasing a count of 2, one
// sees 2 and the other sees 1 and deletes. Acquire-release order makes the other threads' earlier
// writes visible before the destructor runs.
void QKGfxImageRelease(QKGfxImageRef image) {
    if (image != nullptr && image->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteImage(image);
}

bool QKGfxImageIsValid(QKGfxImageRef image) { return image != nullptr && image->valid != 0; }

uint32_t QKGfxImageGetWidth(QKGfxImageRef image) { return image->bitmap.width(); }

uint32_t QKGfxImageGetHeight(QKGfxImageRef image) { return image->bitmap.height(); }

QKGfxSize QKGfxImageGetSize(QKGfxImageRef image) {
    if (!QKGfxImageIsValid(image))
        return {0, 0};
    return {float(image->bitmap.width()), float(image->bitmap.height())};
}

bool QKGfxImageIsOpaque(QKGfxImageRef image) { return image != nullptr && image->bitmap.isOpaque(); }

// Answers true at the first pixel whose alpha lies between 1 and 254, so a fully opaque or cut-out
// picture costs a complete scan. Masks answer true without being scanned.
bool QKGfxImageHasPartialAlpha(QKGfxImageRef image) {
    if (image == nullptr || image->bitmap.isOpaque())
        return false;
    const QKRasterBitmap &b = image->bitmap;
    if (b.format() != kQKRasterFormat32)
        return true;
    for (uint32_t y = 0; y < b.height(); y++) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(b.row(y));
        for (uint32_t x = 0; x < b.width(); x++) {
            uint32_t alpha = row[x] >> 24;
            if (alpha != 0 && alpha != 255)
                return true;
        }
    }
    return false;
}

// The raster borrows the image's pixels and takes no reference, so it must not be used after the
// image is released. For an opaque image the call also writes to those pixels, which may be the
// caller's own if they were wrapped.
bool QKGfxImageGetRaster(QKGfxImageRef image, QKGfxRaster &r_raster) {
    if (!QKGfxImageIsValid(image))
        return false;
    const QKRasterBitmap &b = image->bitmap;
    if (b.format() != kQKRasterFormat32)
        r_raster.format = kQKGfxRasterFormatAlpha;
    else if (b.isOpaque()) {
        b.forceOpaqueAlpha();
        r_raster.format = kQKGfxRasterFormatOpaque;
    } else
        r_raster.format = kQKGfxRasterFormatPremultiplied;
    r_raster.width = b.width();
    r_raster.height = b.height();
    r_raster.stride = uint32_t(b.rowBytes());
    r_raster.pixels = b.pixels();
    return true;
}

// Validity is tested first because the later tests dereference the image. Coordinates are
// unsigned, so a negative value converted by the caller becomes huge and fails the range test. A
// 32-bit result is the stored word, with colour already premultiplied.
bool QKGfxImageGetPixel(QKGfxImageRef image, uint32_t x, uint32_t y, uint32_t &r_value) {
    if (!QKGfxImageIsValid(image) || !image->bitmap.hasPixels() || x >= image->bitmap.width() ||
        y >= image->bitmap.height())
        return false;
    r_value = image->bitmap.format() == kQKRasterFormat32 ? image->bitmap.getPixel32(x, y)
                                                           : image->bitmap.getPixel8(x, y);
    return true;
}

// The product is checked before allocating, so an overflowing size cannot yield a short buffer.
// With no row padding, pixel (x, y) is byte y × width + x: in a 100 × 50 raster, (3, 2) is byte
// 203.
bool QKBitmapCreate8(uint32_t width, uint32_t height, QKGfxRaster &r_raster) {
    size_t size = 0;
    void *pixels = nullptr;
    if (!QKRasterSizeMultiply(width, height, size) || !QKMemoryAllocate(size, pixels))
        return false;
    memset(pixels, 0, size);
    r_raster.format = kQKGfxRasterFormatAlpha;
    r_raster.width = width;
    r_raster.height = height;
    r_raster.stride = width;
    r_raster.pixels = pixels;
    return true;
}

void QKBitmapDestroy8(QKGfxRaster &x_raster) {
    QKMemoryDeallocate(x_raster.pixels);
    x_raster.pixels = nullptr;
}

bool QKGfxPatternCreate(QKGfxImageRef image, QKGfxAffineTransform transform, int32_t filter,
                        QKGfxPatternRef &r_pattern) {
    QKGfxPattern *p = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxPattern), p))
        return false;
    p->image = QKGfxImageRetain(image);
    p->transform = transform;
    p->filter = filter;
    p->references = 1;
    r_pattern = p;
    return true;
}

QKGfxPatternRef QKGfxPatternRetain(QKGfxPatternRef pattern) {
    if (pattern != nullptr)
        pattern->references++;
    return pattern;
}

// The image reference taken at creation is dropped only with the pattern's last reference, and
// before the record holding the pointer is freed.
void QKGfxPatternRelease(QKGfxPatternRef pattern) {
    if (pattern == nullptr || --pattern->references != 0)
        return;
    QKGfxImageRelease(pattern->image);
    QKMemoryDelete(pattern);
}

// Creation accepts a null image, so this is where such a pattern is turned down.
bool QKGfxPatternToKitShader(QKGfxPatternRef pattern, QKRasterShader *&r_shader) {
    if (pattern == nullptr || !QKGfxImageIsValid(pattern->image))
        return false;
    return QKRasterBitmapShader::create(pattern->image->bitmap, pattern->filter,
                                        QKGfxAffineTransformToKitMatrix(pattern->transform), r_shader);
}

bool QKGfxDashesCreate(float phase, const float *lengths, uint32_t count, QKGfxDashesRef &r_dashes) {
    QKGfxDashes *d = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxDashes), d))
        return false;
    if (!QKMemoryNewArray(count, sizeof(float), d->lengths)) {
        // The record is deleted directly, as its count is not set yet: QKGfxDashesRelease
        // decrements without testing for zero first.
        QKMemoryDelete(d);
        return false;
    }
    if (count != 0)
        memcpy(d->lengths, lengths, count * sizeof(float));
    d->phase = phase;
    d->count = count;
    d->references = 1;
    r_dashes = d;
    return true;
}

QKGfxDashesRef QKGfxDashesRetain(QKGfxDashesRef dashes) {
    if (dashes != nullptr)
        dashes->references++;
    return dashes;
}

void QKGfxDashesRelease(QKGfxDashesRef dashes) {
    if (dashes == nullptr || --dashes->references != 0)
        return;
    QKMemoryDeleteArray(dashes->lengths);
    QKMemoryDelete(dashes);
}

bool QKGfxDashesToKitPathEffect(QKGfxDashesRef dashes, QKRasterDashEffect *&r_effect) {
    // A null effect with a true result means solid lines, so callers must tell failure by the
    // return value and not by the pointer.
    if (dashes == nullptr || dashes->count == 0) {
        r_effect = nullptr;
        return true;
    }
    return QKRasterDashEffect::create(dashes->lengths, dashes->count, dashes->phase, r_effect);
}
