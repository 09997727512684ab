/*
 * Sizes, allocates, frees, wraps and stipples 8-bit coverage images. Allocation, wrapping and
 * stippling go through the same size check first, so the code after it may rely on non-empty
 * bounds and on rows at least as long as the bounds are wide. A record holds its image from
 * allocation until release, and a bitmap made from it borrows those bytes.
 */
#include "platform/raster/mask.h"

#include "foundation/value.h"

#include <cstring>

bool QKRasterMaskComputeImageSize(const QKRasterMask &mask, size_t &r_size) {
    if (QKRasterIRectIsEmpty(mask.bounds))
        return false;
    // Subtracted in 64 bits: bounds from -2^31 to 2^31 - 1 are 4294967295 wide, which a signed
    // 32-bit difference cannot hold.
    int64_t width = int64_t(mask.bounds.right) - mask.bounds.left, height = int64_t(mask.bounds.bottom) - mask.bounds.top;
    if (int64_t(mask.rowBytes) < width)
        return false;
    return QKRasterSizeMultiply(size_t(mask.rowBytes), size_t(height), r_size) && size_t(height) == uint64_t(height);
}

uint8_t *QKRasterMaskAllocImage(size_t size) {
    void *block = nullptr;
    if (size == 0 || !QKMemoryAllocate(size, block))
        return nullptr;
    std::memset(block, 0, size);
    return static_cast<uint8_t *>(block);
}

void QKRasterMaskFreeImage(uint8_t *image) {
    if (image != nullptr)
        QKMemoryDeallocate(image);
}

bool QKRasterMaskAllocate(QKRasterMask &x_mask) {
    // The old pointer is dropped without being freed, so a record that still owns an image needs
    // QKRasterMaskRelease first.
    x_mask.image = nullptr;
    if (x_mask.rowBytes == 0 && !QKRasterIRectIsEmpty(x_mask.bounds)) {
        int64_t width = int64_t(x_mask.bounds.right) - x_mask.bounds.left;
        if (width > int64_t(UINT32_MAX))
            return false;
        x_mask.rowBytes = uint32_t(width);
    }
    size_t size = 0;
    if (!QKRasterMaskComputeImageSize(x_mask, size))
        return false;
    x_mask.image = QKRasterMaskAllocImage(size);
    return x_mask.image != nullptr;
}

void QKRasterMaskRelease(QKRasterMask &x_mask) {
    QKRasterMaskFreeImage(x_mask.image);
    x_mask = {nullptr, {0, 0, 0, 0}, 0};
}

bool QKRasterMaskToBitmap(const QKRasterMask &mask, QKRasterBitmap &r_bitmap) {
    size_t size = 0;
    if (mask.image == nullptr || !QKRasterMaskComputeImageSize(mask, size))
        return false;
    uint32_t width = uint32_t(int64_t(mask.bounds.right) - mask.bounds.left);
    uint32_t height = uint32_t(int64_t(mask.bounds.bottom) - mask.bounds.top);
    if (!r_bitmap.configure(kQKRasterFormatAlpha8, kQKRasterAlphaPremultiplied, width, height, mask.rowBytes))
        return false;
    r_bitmap.wrapPixels(mask.image);
    return true;
}

void QKRasterMaskStipple(const QKRasterMask &mask, int32_t origin_x, int32_t origin_y) {
    size_t size = 0;
    if (mask.image == nullptr || !QKRasterMaskComputeImageSize(mask, size))
        return;
    int64_t width = int64_t(mask.bounds.right) - mask.bounds.left;
    int64_t height = int64_t(mask.bounds.bottom) - mask.bounds.top;
    for (int64_t y = 0; y < height; y++) {
        uint8_t *row = mask.image + size_t(y) * mask.rowBytes;
        // Parity of (row + column) from the origin; the low bit of a difference does not
        // depend on overflow.
        uint32_t parity = uint32_t(uint64_t(int64_t(mask.bounds.top) + y - origin_y) +
                                   uint64_t(int64_t(mask.bounds.left) - origin_x)) & 1;
        // With bounds starting at (3, 5) and origin (0, 0), row 0 has parity 0: column 0 (3 + 5 =
        // 8) is cleared, and column 1 (4 + 5 = 9) becomes 255 if it had any coverage, even 1.
        // Bytes past the width are left alone.
        for (int64_t x = 0; x < width; x++)
            row[x] = row[x] != 0 && ((uint32_t(x) + parity) & 1) != 0 ? 255 : 0;
    }
}
