// The older stack format's picture decoder on fuzz-chosen sizes and data: the first four
// bytes give the width and height (each 0 to 511), the rest is the opcode stream. The
// decode gives exactly R x height bytes (R the row bytes), and decoding the same input again
// from the same pattern table gives the same bytes; the picture made of the bits has one
// opaque black pixel for each set bit.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "stacks/hypercard/hypercard_import.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4 || size > (1u << 16))
        return 0;
    uint32_t width = (uint32_t(data[0]) << 8 | data[1]) & 511, height = (uint32_t(data[2]) << 8 | data[3]) & 511;
    uint8_t patterns[8];
    memcpy(patterns, QKhypercard.patterns, 8);
    std::vector<uint8_t> bits, again;
    QKhypercard.log.clear();
    bool decoded = QKHyperCardDecodeBitmap(width, height, data + 4, size - 4, bits);
    CHECK(decoded == (width != 0 && height != 0));
    if (!decoded)
        return 0;
    uint64_t row = (uint64_t(width) + 31) / 32 * 4;
    CHECK(bits.size() == row * height);
    memcpy(QKhypercard.patterns, patterns, 8);
    CHECK(QKHyperCardDecodeBitmap(width, height, data + 4, size - 4, again) && again == bits);
    QKHyperCardBitmap record;
    record.has_image = true;
    record.image_rect = {0, 0, int32_t(row * 8), int32_t(height)};
    record.image_bits = bits;
    QKHyperCardRect rect;
    std::vector<uint32_t> pixels;
    CHECK(QKHyperCardBitmapPixels(record, rect, pixels));
    uint64_t black = 0, set = 0;
    for (uint32_t p : pixels)
        black += p == 0xFF000000u;
    for (uint8_t b : bits)
        set += uint64_t(__builtin_popcount(b));
    CHECK(black == set);
    return 0;
}
