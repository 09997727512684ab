// Operations on 32-bit pixel words (alpha in bits 24-31) and on 16-bit scaled values, the
// one set of definitions and rounding that all pixel code is written with. Two components
// are evaluated per 32-bit operation: a lane word holds components 0 and 2 (low lanes) or 1
// and 3 (high lanes) as 16-bit values.
#pragma once

#include <cstdint>

// x / 255 rounded to the nearest integer, exact for 0 <= x <= 65025.
constexpr uint32_t QKDiv255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

inline uint32_t QKPixelLanesLow(uint32_t p) { return p & 0x00ff00ffu; }
inline uint32_t QKPixelLanesHigh(uint32_t p) { return (p >> 8) & 0x00ff00ffu; }

inline uint32_t QKPixelMulLanesLow(uint32_t p, uint32_t q) {
    return ((p & 0xff) * (q & 0xff)) | (((p >> 16) & 0xff) * ((q >> 16) & 0xff)) << 16;
}
inline uint32_t QKPixelMulLanesHigh(uint32_t p, uint32_t q) {
    return (((p >> 8) & 0xff) * ((q >> 8) & 0xff)) | ((p >> 24) * (q >> 24)) << 16;
}

// Each lane of both words (0-65025) divided by 255 with rounding, reassembled.
inline uint32_t QKPixelPackDiv255(uint32_t low, uint32_t high) {
    low += 0x00800080u;
    high += 0x00800080u;
    low = ((low + ((low >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    high = (high + ((high >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return low | high;
}

inline uint32_t QKPixelScale(uint32_t p, uint32_t a) {
    return QKPixelPackDiv255(QKPixelLanesLow(p) * a, QKPixelLanesHigh(p) * a);
}

inline uint32_t QKPixelMul(uint32_t p, uint32_t q) {
    return QKPixelPackDiv255(QKPixelMulLanesLow(p, q), QKPixelMulLanesHigh(p, q));
}

// div255(p × a + q × b) per component; no lane overflows while a + b <= 255, nor for
// premultiplied terms whose sums stay within 65025.
inline uint32_t QKPixelMix(uint32_t p, uint32_t q, uint32_t a, uint32_t b) {
    return QKPixelPackDiv255(QKPixelLanesLow(p) * a + QKPixelLanesLow(q) * b,
                             QKPixelLanesHigh(p) * a + QKPixelLanesHigh(q) * b);
}

inline uint32_t QKPixelScaleAdd(uint32_t p, uint32_t a, uint32_t q) { return QKPixelScale(p, a) + q; }

inline uint32_t QKPixelAdd(uint32_t p, uint32_t q) { return p + q; }

inline uint32_t QKPixelAddSaturate(uint32_t p, uint32_t q) {
    uint32_t low = QKPixelLanesLow(p) + QKPixelLanesLow(q);
    uint32_t high = QKPixelLanesHigh(p) + QKPixelLanesHigh(q);
    // A lane that reached 256 has bit 8 set: spread it over the lane's low byte.
    low |= 0x01000100u - ((low >> 8) & 0x00010001u);
    high |= 0x01000100u - ((high >> 8) & 0x00010001u);
    return (low & 0x00ff00ffu) | (high & 0x00ff00ffu) << 8;
}

// Colour components become floor(c × 255 / a) (low 8 bits kept), the alpha byte 0. a != 0.
inline uint32_t QKPixelUnpremultiply(uint32_t p, uint32_t a) {
    uint32_t c0 = ((p & 0xff) * 255 / a) & 0xff;
    uint32_t c1 = (((p >> 8) & 0xff) * 255 / a) & 0xff;
    uint32_t c2 = (((p >> 16) & 0xff) * 255 / a) & 0xff;
    return c0 | c1 << 8 | c2 << 16;
}

inline uint32_t QKPixelNot(uint32_t p) { return ~p; }
inline uint32_t QKPixelAlpha(uint32_t p) { return p >> 24; }
inline uint32_t QKPixelInverseAlpha(uint32_t p) { return 255 - (p >> 24); }

inline uint32_t QKByteTimes255(uint8_t x) { return uint32_t(x) * 255; }
inline uint32_t QKWordTimes255(uint16_t x) { return uint32_t(x) * 255; }
inline uint16_t QKWordDiv255(uint16_t x) { return uint16_t(QKDiv255(x)); }

inline uint16_t QKWordMulDiv(uint16_t x, uint8_t y, uint8_t z) {
    return z == 0 ? 0 : uint16_t(uint32_t(x) * y / z);
}
inline uint16_t QKByteMulDivWord(uint8_t a, uint32_t b, uint16_t z) {
    return z == 0 ? 0 : uint16_t(uint32_t(a * b) / z);
}

namespace qk_pixel_detail {
// floor(sqrt(n)) for n below 2^32.
constexpr uint32_t IntegerRoot(uint64_t n) {
    uint64_t low = 0, high = 65536;
    while (high - low > 1) {
        uint64_t mid = (low + high) / 2;
        if (mid * mid <= n)
            low = mid;
        else
            high = mid;
    }
    return uint32_t(low);
}
struct SqrtTable {
    uint16_t entries[1024];
    constexpr SqrtTable() : entries() {
        // 2048 × √i to the nearest integer: √(i × 2048²), rounded up when the remainder
        // passes the root (never a tie for an integer radicand).
        for (uint32_t i = 0; i < 1024; i++) {
            uint64_t n = uint64_t(i) << 22, r = IntegerRoot(n);
            entries[i] = uint16_t(n - r * r > r ? r + 1 : r);
        }
    }
};
} // namespace qk_pixel_detail

// Entry i is 2048 × √i to the nearest integer.
inline constexpr qk_pixel_detail::SqrtTable kQKSqrtTableData{};
inline constexpr const uint16_t *QKSqrtTable = kQKSqrtTableData.entries;

// Integer square root through the table: inputs of 1024 and more drop low bits first.
inline uint32_t QKSqrtWord(uint32_t x) {
    if (x == 0)
        return 0;
    if (x < 1024)
        return QKSqrtTable[x] >> 11;
    uint32_t n = 31 - uint32_t(__builtin_clz(x));
    uint32_t k = (n - 9 + 1) / 2;
    return QKSqrtTable[x >> (2 * k)] >> (11 - k);
}

// The surface combiner's signature: destination, its signed stride in bytes, source, its
// stride in bytes, width, height, opacity 0-255.
typedef void (*QKSurfaceCombiner)(uint32_t *destination, int32_t destination_stride, const uint32_t *source,
                                  uint32_t source_stride, uint32_t width, uint32_t height, uint32_t opacity);

// Row walk shared by the combiners: each row starts stride / 4 words (rounded down) after
// the previous, a negative destination stride walking upwards.
template <typename Row>
inline void QKWalkRows(uint32_t *destination, int32_t destination_stride, const uint32_t *source,
                       uint32_t source_stride, uint32_t width, uint32_t height, Row row) {
    // Floor division of a negative stride by 4.
    intptr_t dst_step = destination_stride >= 0 ? intptr_t(destination_stride / 4)
                                                : -intptr_t((uint32_t(-int64_t(destination_stride)) + 3) / 4);
    intptr_t src_step = intptr_t(source_stride / 4);
    for (uint32_t y = 0; y < height; y++) {
        row(destination, source, width);
        destination += dst_step;
        source += src_step;
    }
}

// The source's words with alpha 255, laid over the destination at the opacity.
inline void QKBitmapCompositeOpaqueSource(uint32_t *destination, int32_t destination_stride,
                                          const uint32_t *source, uint32_t source_stride, uint32_t width,
                                          uint32_t height, uint32_t opacity) {
    if (opacity == 0)
        return;
    QKWalkRows(destination, destination_stride, source, source_stride, width, height,
               [opacity](uint32_t *d, const uint32_t *s, uint32_t n) {
                   if (opacity == 255) {
                       for (uint32_t i = 0; i < n; i++)
                           d[i] = s[i] | 0xff000000u;
                   } else {
                       for (uint32_t i = 0; i < n; i++)
                           d[i] = QKPixelScale(s[i] | 0xff000000u, opacity) + QKPixelScale(d[i], 255 - opacity);
                   }
               });
}
