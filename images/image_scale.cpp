// Resampling engine bitmaps: nearest neighbour (through pixman where its 16.16 coordinates
// reach), bilinear in 8.8 fixed point, and a two-pass natural cubic spline. Every method
// treats the four bytes of a pixel alike, alpha included, and never reads outside the source.
#include "images/image_scale.h"

#include "foundation/foundation.h"

#include <pixman.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t *Row(const QKImageBitmap *bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) + size_t(y) * bitmap->stride);
}

// ---------------------------------------------------------------------------------------
// Nearest neighbour. Destination (i, j) copies source ((i * xs) >> 16, (j * ys) >> 16), with
// xs = sw * 65536 / dw in 64 bits (it passes 32 bits from 65,536 source pixels).

void ScaleNearestLoop(const QKImageBitmap *source, QKImageBitmap *destination, uint64_t xs, uint64_t ys) {
    uint64_t y_position = 0;
    for (uint32_t j = 0; j < destination->height; j++, y_position += ys) {
        const uint32_t *in = Row(source, uint32_t(y_position >> 16));
        uint32_t *out = Row(destination, j);
        uint64_t x_position = 0;
        for (uint32_t i = 0; i < destination->width; i++, x_position += xs)
            out[i] = in[x_position >> 16];
    }
}

// Pixman samples a destination pixel at its centre, (i + 1/2) * xs + tx after rounding, less
// one unit before flooring; tx = 1 - floor((xs + 1) / 2) lands that on exactly i * xs.
bool ScaleNearestPixman(const QKImageBitmap *source, QKImageBitmap *destination, uint64_t xs, uint64_t ys) {
    pixman_image_t *from = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(source->width), int(source->height),
                                                    source->pixels, int(source->stride));
    pixman_image_t *to = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(destination->width),
                                                  int(destination->height), destination->pixels,
                                                  int(destination->stride));
    bool done = false;
    if (from != nullptr && to != nullptr) {
        pixman_fixed_t x = pixman_fixed_t(xs), y = pixman_fixed_t(ys);
        pixman_transform_t transform = {{{x, 0, pixman_fixed_t(1 - (xs + 1) / 2)},
                                         {0, y, pixman_fixed_t(1 - (ys + 1) / 2)},
                                         {0, 0, pixman_fixed_1}}};
        done = pixman_image_set_transform(from, &transform) &&
               pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
        if (done)
            pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0,
                                     int32_t(destination->width), int32_t(destination->height));
    }
    if (from != nullptr)
        pixman_image_unref(from);
    if (to != nullptr)
        pixman_image_unref(to);
    return done;
}

constexpr uint32_t kPixmanLargestSide = 32767;

void ScaleNearest(const QKImageBitmap *source, QKImageBitmap *destination) {
    uint64_t xs = (uint64_t(source->width) << 16) / destination->width;
    uint64_t ys = (uint64_t(source->height) << 16) / destination->height;
    bool in_range = std::max({source->width, source->height, destination->width, destination->height}) <=
                        kPixmanLargestSide &&
                    xs < (uint64_t(1) << 31) && ys < (uint64_t(1) << 31);
    if (!in_range || !ScaleNearestPixman(source, destination, xs, ys))
        ScaleNearestLoop(source, destination, xs, ys);
}

// ---------------------------------------------------------------------------------------
// Bilinear. Positions u = floor(i * 256 * sw / dw) are stepped by quotient and remainder;
// the weights of the four neighbours add up to 255 and each channel sum is divided by 255
// with rounding, red and blue in one word, alpha and green in another.

struct Stepper {
    uint64_t quotient, remainder, divisor;
    uint64_t position = 0, carry = 0;
    Stepper(uint32_t source_size, uint32_t destination_size)
        : quotient((uint64_t(source_size) << 8) / destination_size),
          remainder((uint64_t(source_size) << 8) % destination_size), divisor(destination_size) {}
    // Without a branch: the carry follows the ratio, not a pattern a predictor learns.
    void advance() {
        carry += remainder;
        uint64_t over = carry >= divisor ? 1 : 0;
        position += quotient + over;
        carry -= divisor & (0 - over);
    }
};

inline uint32_t Divide255Lanes(uint32_t sums) {
    uint32_t t = sums + 0x00800080u;
    return ((t + ((t >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

inline uint32_t BlendBilinear(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t fx, uint32_t fy) {
    uint32_t p = fx * fy + 128;
    uint32_t e = ((p + (p >> 8)) >> 8) & 255;
    uint32_t w_tr = (fx - e) & 255, w_bl = (fy - e) & 255, w_tl = (255 - fx - fy + e) & 255;
    constexpr uint32_t kLanes = 0x00ff00ffu;
    uint32_t even = (tl & kLanes) * w_tl + (tr & kLanes) * w_tr + (bl & kLanes) * w_bl + (br & kLanes) * e;
    uint32_t odd = ((tl >> 8) & kLanes) * w_tl + ((tr >> 8) & kLanes) * w_tr + ((bl >> 8) & kLanes) * w_bl +
                   ((br >> 8) & kLanes) * e;
    return Divide255Lanes(even) | Divide255Lanes(odd) << 8;
}

// The source columns of the destination columns, worked out once and shared by every row:
// the left neighbour and the fraction (the right neighbour is left + 1, or the left itself
// in the last column). `paired` counts the leading columns whose right neighbour is left + 1;
// the left neighbours only grow, so the others are a tail.
struct BilinearColumns {
    uint32_t *left, *fraction;
    uint32_t paired;
    bool whole; // every fraction 0: rows with fy 0 copy their left neighbours
};

// One destination row, one pixel at a time: the reference that the SSE2 rows must match.
void BilinearRow(const uint32_t *top, const uint32_t *bottom, uint32_t *out, uint32_t from, uint32_t to,
                 const BilinearColumns &columns, uint32_t last_x, uint32_t fy) {
    for (uint32_t i = from; i < to; i++) {
        uint32_t left = columns.left[i], right = std::min(left + 1, last_x);
        out[i] = BlendBilinear(top[left], top[right], bottom[left], bottom[right], columns.fraction[i], fy);
    }
}

#if defined(__SSE2__)
// One pixel's four channel sums in 32-bit lanes: the top and bottom neighbours interleaved
// so that one multiply-add weighs a left pair (w_tl, w_bl) and another a right pair (w_tr, e).
inline __m128i PixelSums(const uint32_t *top, const uint32_t *bottom, uint32_t x, __m128i left_weights,
                         __m128i right_weights) {
    __m128i both = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(top + x)),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bottom + x)));
    __m128i left = _mm_unpacklo_epi8(both, _mm_setzero_si128());
    __m128i right = _mm_unpackhi_epi8(both, _mm_setzero_si128());
    return _mm_add_epi32(_mm_madd_epi16(left, left_weights), _mm_madd_epi16(right, right_weights));
}

// Two pixels' sums, s + 128 in unsigned 16-bit lanes: the sums reach 65,025, past a signed
// pack, so they are packed less 32,768 and the bias flipped back.
inline __m128i PackSums(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi32(128 - 32768);
    __m128i t = _mm_packs_epi32(_mm_add_epi32(a, bias), _mm_add_epi32(b, bias));
    return _mm_xor_si128(t, _mm_set1_epi16(int16_t(0x8000)));
}

inline __m128i Divide255(__m128i t) { return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8); }

// Four destination pixels at a time, up to the first column whose right neighbour is not
// left + 1. The weights are those of BlendBilinear (none of them wraps below 0 or past 255,
// so the masks there change nothing); the fractions, loaded as 32-bit words, are already fx
// in the even 16-bit lanes and 0 in the odd ones. Answers the number of pixels done.
uint32_t BilinearRowSSE2(const uint32_t *top, const uint32_t *bottom, uint32_t *out,
                         const BilinearColumns &columns, uint32_t fy) {
    const __m128i half = _mm_set1_epi16(128), fy_lanes = _mm_set1_epi16(int16_t(fy));
    const __m128i odd = _mm_set1_epi32(int32_t(0xffff0000u)), even = _mm_set1_epi32(0x0000ffff);
    // Even lanes 255 - fy, odd lanes fy + 1: with (e ^ odd) that is w_tl and fy - e.
    const __m128i left_base = _mm_set1_epi32(int32_t((fy + 1) << 16 | (255 - fy)));
    uint32_t i = 0;
    for (; i + 4 <= columns.paired; i += 4) {
        __m128i fx = _mm_loadu_si128(reinterpret_cast<const __m128i *>(columns.fraction + i));
        __m128i p = _mm_add_epi16(_mm_mullo_epi16(fx, fy_lanes), half);
        __m128i e = Divide255(p); // odd lanes: p = 128, e = 0
        e = _mm_or_si128(e, _mm_slli_epi32(e, 16));
        // (w_tl, w_bl) and (w_tr, e) in each 32-bit lane, one lane a pixel.
        __m128i left_weights = _mm_add_epi16(_mm_sub_epi16(left_base, fx), _mm_xor_si128(e, odd));
        __m128i right_weights = _mm_add_epi16(_mm_sub_epi16(fx, even), _mm_xor_si128(e, even));
        const uint32_t *x = columns.left + i;
        __m128i s0 = PixelSums(top, bottom, x[0], _mm_shuffle_epi32(left_weights, 0x00),
                               _mm_shuffle_epi32(right_weights, 0x00));
        __m128i s1 = PixelSums(top, bottom, x[1], _mm_shuffle_epi32(left_weights, 0x55),
                               _mm_shuffle_epi32(right_weights, 0x55));
        __m128i s2 = PixelSums(top, bottom, x[2], _mm_shuffle_epi32(left_weights, 0xaa),
                               _mm_shuffle_epi32(right_weights, 0xaa));
        __m128i s3 = PixelSums(top, bottom, x[3], _mm_shuffle_epi32(left_weights, 0xff),
                               _mm_shuffle_epi32(right_weights, 0xff));
        __m128i pixels = _mm_packus_epi16(Divide255(PackSums(s0, s1)), Divide255(PackSums(s2, s3)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), pixels);
    }
    return i;
}
#endif

bool ScaleBilinear(const QKImageBitmap *source, QKImageBitmap *destination) {
    uint32_t last_x = source->width - 1, last_y = source->height - 1, width = destination->width;
    uint32_t *table = nullptr;
    if (!QKMemoryNewArray(size_t(width) * 2, sizeof(uint32_t), table))
        return false;
    BilinearColumns columns = {table, table + width, width, true};
    Stepper across(source->width, width);
    for (uint32_t i = 0; i < width; i++, across.advance()) {
        columns.left[i] = uint32_t(across.position >> 8);
        columns.fraction[i] = uint32_t(across.position & 255);
        if (columns.left[i] >= last_x && columns.paired == width)
            columns.paired = i;
        columns.whole = columns.whole && columns.fraction[i] == 0;
    }
    Stepper rows(source->height, destination->height);
    for (uint32_t j = 0; j < destination->height; j++, rows.advance()) {
        uint32_t y = uint32_t(rows.position >> 8), fy = uint32_t(rows.position & 255);
        const uint32_t *top = Row(source, y);
        uint32_t *out = Row(destination, j);
        if (fy == 0 && columns.whole) {
            // Weights 255, 0, 0, 0: the division gives the top-left neighbour back.
            for (uint32_t i = 0; i < width; i++)
                out[i] = top[columns.left[i]];
            continue;
        }
        // With fy 0 the bottom row has weight 0: the top row stands in, already in cache.
        const uint32_t *bottom = fy == 0 ? top : Row(source, std::min(y + 1, last_y));
        uint32_t done = 0;
#if defined(__SSE2__)
        done = BilinearRowSSE2(top, bottom, out, columns, fy);
#endif
        BilinearRow(top, bottom, out, done, width, columns, last_x, fy);
    }
    QKMemoryDeleteArray(table);
    return true;
}

// ---------------------------------------------------------------------------------------
// Cubic spline: rows from sw to dw samples into a work image of dw x sh, then its columns
// from sh to dh samples into the destination, one channel at a time.

// byte / 255 for every byte, as the division gives it.
constexpr std::array<double, 256> kByteValues = [] {
    std::array<double, 256> values{};
    for (uint32_t i = 0; i < 256; i++)
        values[i] = double(i) / 255.0;
    return values;
}();

// One channel of a line of words: sample k is the byte at bit shift of words[k * step],
// addressed as a byte (the pixel words are little-endian on every target). Each result byte
// is written once into its cleared place.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "channel bytes are addressed in place");
struct Line {
    uint8_t *bytes;
    size_t step; // in bytes
    Line(uint32_t *words, size_t word_step, uint32_t shift)
        : bytes(reinterpret_cast<uint8_t *>(words) + shift / 8), step(word_step * 4) {}
    double value(uint32_t k) const { return kByteValues[bytes[k * step]]; }
    void put(uint32_t k, double v) const { bytes[k * step] = uint8_t(uint32_t(v * 255.0 + 0.5)); }
    uint8_t byte(uint32_t k) const { return bytes[k * step]; }
};

// The spline's coefficients on the interval from sample k: p(t) = a + b t + c t^2 + d t^3.
struct Cubic {
    double a, b, c, d;
    Cubic(const Line &in, const double *slopes, uint32_t k) {
        double v0 = in.value(k), v1 = in.value(k + 1);
        a = v0;
        b = slopes[k];
        c = 3.0 * (v1 - v0) - 2.0 * slopes[k] - slopes[k + 1];
        d = 2.0 * (v0 - v1) + slopes[k] + slopes[k + 1];
    }
    double at(double t) const { return a + b * t + c * t * t + d * t * t * t; }
    // The integral from 0 to x.
    double integral(double x) const {
        return a * x + b * x * x / 2.0 + c * x * x * x / 3.0 + d * x * x * x * x / 4.0;
    }
};

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// The pivots of the natural spline's system over n samples, eliminated from the last row
// upwards; they depend on n alone.
void MakePivots(uint32_t n, double *r_pivots) {
    r_pivots[n - 1] = 2.0;
    for (uint32_t k = n - 2; k > 0; k--)
        r_pivots[k] = 4.0 - 1.0 / r_pivots[k + 1];
    r_pivots[0] = 2.0 - 1.0 / r_pivots[1];
}

// The slopes into r_slopes: the right-hand sides eliminated upwards with the pivots, then
// solved forwards from D[0].
void SolveSlopes(const Line &in, uint32_t n, const double *pivots, double *r_slopes) {
    r_slopes[n - 1] = 3.0 * (in.value(n - 1) - in.value(n - 2));
    for (uint32_t k = n - 2; k > 0; k--)
        r_slopes[k] = 3.0 * (in.value(k + 1) - in.value(k - 1)) - r_slopes[k + 1] / pivots[k + 1];
    r_slopes[0] = 3.0 * (in.value(1) - in.value(0)) - r_slopes[1] / pivots[1];
    r_slopes[0] /= pivots[0];
    for (uint32_t k = 0; k + 1 < n; k++)
        r_slopes[k + 1] = (r_slopes[k + 1] - r_slopes[k]) / pivots[k + 1];
}

constexpr double kSplineTolerance = 1e-8;

void SplineEnlarge(const Line &in, uint32_t n, const Line &out, uint32_t m, const double *slopes) {
    double step = double(n - 1) / double(m);
    for (uint32_t j = 0; j < m; j++) {
        double position = double(j) * step;
        uint32_t k = uint32_t(position);
        double t = position - double(k);
        if (t >= 1.0 - kSplineTolerance) {
            k++;
            t = 0.0;
        }
        if (k > n - 2) {
            k = n - 2;
            t = 1.0;
        }
        out.put(j, Clamp01(Cubic(in, slopes, k).at(t)));
    }
}

// Each destination sample is the spline's mean over its span of s = (n - 1) / m source
// intervals (s >= 1 since n > m); k and used carry the position from one span to the next.
void SplineReduce(const Line &in, uint32_t n, const Line &out, uint32_t m, const double *slopes) {
    double span = double(n - 1) / double(m);
    uint32_t k = 0, last = n - 2;
    double used = 0.0;
    for (uint32_t j = 0; j < m; j++) {
        double left = span, sum = 0.0;
        if (used > kSplineTolerance) {
            Cubic p(in, slopes, k);
            sum += p.integral(1.0) - p.integral(used);
            left -= 1.0 - used;
            k = std::min(k + 1, last);
        }
        used = 0.0;
        while (left >= 1.0 - kSplineTolerance) {
            sum += Cubic(in, slopes, k).integral(1.0);
            left -= 1.0;
            k = std::min(k + 1, last);
        }
        if (left > 0.0) {
            sum += Cubic(in, slopes, k).integral(left);
            used = left;
        }
        out.put(j, Clamp01(sum / span));
    }
}

void ResampleLine(const Line &in, uint32_t n, const Line &out, uint32_t m, const double *pivots,
                  double *slopes) {
    if (n == m) {
        for (uint32_t k = 0; k < n; k++)
            out.bytes[k * out.step] = in.byte(k);
    } else if (n == 1) {
        for (uint32_t k = 0; k < m; k++)
            out.put(k, in.value(0));
    } else if (m == 1) {
        double sum = 0.0;
        for (uint32_t k = 0; k < n; k++)
            sum += in.value(k);
        out.put(0, sum / double(n));
    } else if (n == 2) {
        double v0 = in.value(0), v1 = in.value(1);
        for (uint32_t k = 0; k < m; k++)
            out.put(k, v0 + double(k) * (v1 - v0) / double(m - 1));
    } else {
        SolveSlopes(in, n, pivots, slopes);
        if (n < m)
            SplineEnlarge(in, n, out, m, slopes);
        else
            SplineReduce(in, n, out, m, slopes);
    }
}

// Red, green, blue, then alpha.
constexpr uint32_t kChannelShifts[4] = {16, 8, 0, 24};

bool ScaleSpline(const QKImageBitmap *source, QKImageBitmap *destination) {
    uint32_t sw = source->width, sh = source->height, dw = destination->width, dh = destination->height;
    QKImageBitmap *work = nullptr;
    if (!QKImageBitmapCreate(dw, sh, work))
        return false;
    double *scratch = nullptr;
    if (!QKMemoryNewArray(size_t(std::max(sw, sh)) * 2, sizeof(double), scratch)) {
        QKImageBitmapDestroy(work);
        return false;
    }
    double *pivots = scratch, *slopes = scratch + std::max(sw, sh);
    QKImageBitmapClear(work);
    QKImageBitmapClear(destination);
    if (sw > 2)
        MakePivots(sw, pivots);
    for (uint32_t shift : kChannelShifts)
        for (uint32_t y = 0; y < sh; y++)
            ResampleLine({Row(source, y), 1, shift}, sw, {Row(work, y), 1, shift}, dw, pivots, slopes);
    size_t work_step = work->stride / 4, destination_step = destination->stride / 4;
    if (sh > 2)
        MakePivots(sh, pivots);
    for (uint32_t shift : kChannelShifts)
        for (uint32_t x = 0; x < dw; x++)
            ResampleLine({work->pixels + x, work_step, shift}, sh, {destination->pixels + x, destination_step, shift},
                         dh, pivots, slopes);
    QKMemoryDeleteArray(scratch);
    QKImageBitmapDestroy(work);
    return true;
}

} // namespace

bool QKImageBitmapScale(const QKImageBitmap *source, uint32_t new_width, uint32_t new_height, uint32_t method,
                        QKImageBitmap *&r_bitmap) {
    QKImageBitmap *destination = nullptr;
    if (!QKImageBitmapCreate(new_width, new_height, destination))
        return false;
    bool done = true;
    if (new_width == 0 || new_height == 0) {
        // Nothing to sample.
    } else if (source->width == 0 || source->height == 0) {
        // Nothing to sample from: the destination is transparent.
        QKImageBitmapClear(destination);
        r_bitmap = destination;
        return true;
    } else if (method == 1) {
        done = ScaleBilinear(source, destination);
    } else if (method == 2) {
        done = ScaleSpline(source, destination);
    } else {
        ScaleNearest(source, destination);
    }
    if (!done) {
        QKImageBitmapDestroy(destination);
        return false;
    }
    // Smoothing turns transparent edges into partial alpha.
    bool smoothing = method == 1 || method == 2;
    destination->has_transparency = source->has_transparency;
    destination->has_alpha = smoothing ? source->has_transparency : source->has_alpha;
    r_bitmap = destination;
    return true;
}

void QKImageBitmapFlip(QKImageBitmap *bitmap, bool horizontal, bool vertical) {
    if (bitmap == nullptr || bitmap->width == 0 || bitmap->height == 0)
        return;
    uint32_t w = bitmap->width, h = bitmap->height;
    if (horizontal)
        for (uint32_t y = 0; y < h; y++)
            std::reverse(Row(bitmap, y), Row(bitmap, y) + w);
    if (vertical)
        for (uint32_t top = 0, bottom = h - 1; top < bottom; top++, bottom--)
            std::swap_ranges(Row(bitmap, top), Row(bitmap, top) + w, Row(bitmap, bottom));
}
