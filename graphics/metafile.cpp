/*
 * Tells which kind of metafile a memory block holds by testing its signatures, placeable first,
 * and fills a record whose bits pointer refers into the caller's block, which must therefore
 * outlive the record.
 */
#include "graphics/metafile.h"

namespace {

uint16_t Word(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Long(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

int32_t QKMetafileExtent(int32_t length, uint16_t units_per_inch) {
    // length is the difference of two 16-bit values: the product with 2540 may pass 32 bits,
    // the result never does.
    int64_t units = units_per_inch;
    // The first division yields 1/72 inch steps, rounded up for a positive length: length 1 at
    // 1440 units gives 1511 / 1440 = 1, then 2540 / 96 = 26.
    return int32_t((units + int64_t(length) * 72 - 1) / units * 2540 / 96);
}

QKMetafileInfo QKMetafileRead(const void *data, size_t size) {
    QKMetafileInfo info = {};
    info.kind = kQKMetafileNone;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    if (bytes == nullptr)
        return info;
    // The size test runs first, so a shorter block is never read.
    if (size >= 4 && Long(bytes) == kQKPlaceableMetafileKey) {
        if (size <= kQKPlaceableMetafileHeaderSize)
            return info;
        uint16_t units = Word(bytes + 14);
        // Zero would be the divisor in QKMetafileExtent.
        if (units == 0)
            return info;
        // The cast restores the sign: 0xFFFF becomes -1.
        info.left = int16_t(Word(bytes + 6));
        info.top = int16_t(Word(bytes + 8));
        info.right = int16_t(Word(bytes + 10));
        info.bottom = int16_t(Word(bytes + 12));
        info.units_per_inch = units;
        info.x_extent = QKMetafileExtent(int32_t(info.right) - info.left, units);
        info.y_extent = QKMetafileExtent(int32_t(info.bottom) - info.top, units);
        info.bits = bytes + kQKPlaceableMetafileHeaderSize;
        info.bits_size = size - kQKPlaceableMetafileHeaderSize;
        info.kind = kQKMetafilePlaceable;
        return info;
    }
    if (size >= kQKEnhancedMetafileSignatureOffset + 4 &&
        Long(bytes + kQKEnhancedMetafileSignatureOffset) == kQKEnhancedMetafileSignature) {
        info.bits = bytes;
        info.bits_size = size;
        info.kind = kQKMetafileEnhanced;
    }
    return info;
}
