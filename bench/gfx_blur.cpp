// The mask blur of shadows and glows over a 512 x 512 coverage mask (a disc and a bar with
// soft edges): QKGfxBlurMaskWithSpread at sizes 4 and 24 against a plain three-pass box
// blur giving the same bytes (running sums one sample at a time, the vertical passes
// striding down the columns, the same two buffers), checked equal before timing; the same
// masks through pixman's separable convolution with box kernels of the same reach (not the
// same numbers); and spread 0.5, the dilation included, against the same request at
// spread 0.
//
//   build/bench/bench/bench_gfx_blur [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include "foundation/foundation.h"
#include "graphics/gfx/blur.h"

#include <pixman.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kSize = 512;

const std::vector<uint8_t> &Coverage() {
    static std::vector<uint8_t> mask = [] {
        std::vector<uint8_t> m(size_t(kSize) * kSize, 0);
        for (int32_t y = 0; y < kSize; y++)
            for (int32_t x = 0; x < kSize; x++) {
                double d = std::hypot(x - 200.5, y - 230.5);
                double disc = 160.0 - d;
                double bar = (x >= 300 && x < 480 && y >= 60 && y < 470) ? 1.0 : 0.0;
                double v = std::fmax(std::fmin(std::fmax(disc, 0.0), 1.0), bar);
                m[size_t(y) * kSize + x] = uint8_t(std::lround(v * 255.0));
            }
        return m;
    }();
    return mask;
}

QKRasterMask Source() {
    return {const_cast<uint8_t *>(Coverage().data()), {0, 0, kSize, kSize}, uint32_t(kSize)};
}

bool EngineBlur(float size, float spread, QKRasterMask &r_out) {
    QKRasterMask source = Source();
    QKGfxBlurRequest request = {&source, size, size, spread, spread, &r_out};
    return QKGfxBlurMaskWithSpread(request);
}

// One box pass of radius r by the definition: rows, or columns stepping down by the stride.
void PlainPass(const uint8_t *in, size_t in_step, size_t in_next, uint8_t *out, size_t out_step, size_t out_next,
               uint32_t length, uint32_t lines, uint32_t r) {
    uint32_t d = 2 * r, scale = uint32_t((uint64_t(1) << 24) / (d + 1));
    for (uint32_t line = 0; line < lines; line++) {
        const uint8_t *src = in + line * in_next;
        uint8_t *dst = out + line * out_next;
        uint32_t sum = 0;
        for (uint32_t i = 0; i < length + d; i++) {
            if (i < length)
                sum += src[i * in_step];
            if (i >= d + 1)
                sum -= src[(i - d - 1) * in_step];
            dst[i * out_step] = uint8_t((sum * scale) >> 24);
        }
    }
}

// The plain three-pass blur of an integer size at spread 0 into a width x height mask.
uint8_t *PlainBlur(uint32_t size, uint32_t &r_width, uint32_t &r_height) {
    uint32_t r1 = (size + 2) / 3, r2 = (size - r1 + 1) / 2, r3 = size - r1 - r2;
    uint32_t w = kSize + 2 * size, h = kSize + 2 * size;
    uint8_t *a = QKRasterMaskAllocImage(size_t(w) * h), *b = QKRasterMaskAllocImage(size_t(w) * h);
    uint32_t len = kSize;
    // Rows: source -> a -> b -> a, each wider.
    PlainPass(Coverage().data(), 1, kSize, a, 1, w, len, kSize, r1);
    len += 2 * r1;
    PlainPass(a, 1, w, b, 1, w, len, kSize, r2);
    len += 2 * r2;
    PlainPass(b, 1, w, a, 1, w, len, kSize, r3);
    len = kSize;
    // Columns: a -> b -> a -> b, each taller.
    PlainPass(a, w, 1, b, w, 1, len, w, r1);
    len += 2 * r1;
    PlainPass(b, w, 1, a, w, 1, len, w, r2);
    len += 2 * r2;
    PlainPass(a, w, 1, b, w, 1, len, w, r3);
    QKRasterMaskFreeImage(a);
    r_width = w;
    r_height = h;
    return b;
}

void BlurAgainstPlain(benchmark::State &state, uint32_t size, const char *row) {
    QKRasterMask out;
    uint32_t w = 0, h = 0;
    uint8_t *plain = PlainBlur(size, w, h);
    bool same = EngineBlur(float(size), 0, out) && out.rowBytes == w &&
                uint32_t(out.bounds.bottom - out.bounds.top) == h && std::memcmp(out.image, plain, size_t(w) * h) == 0;
    QKRasterMaskRelease(out);
    QKRasterMaskFreeImage(plain);
    if (!same) {
        state.SkipWithError("the plain blur's bytes differ");
        return;
    }
    QKBenchPair(
        state, {row, "plain three-pass box blur, columns strided", 1, double(kSize) * kSize},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKRasterMask m;
                EngineBlur(float(size), 0, m);
                benchmark::DoNotOptimize(m.image);
                QKRasterMaskRelease(m);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                uint32_t pw, ph;
                uint8_t *p = PlainBlur(size, pw, ph);
                benchmark::DoNotOptimize(p);
                QKRasterMaskFreeImage(p);
            }
        });
}

void Blur4(benchmark::State &state) { BlurAgainstPlain(state, 4, "512x512 mask, size 4, spread 0"); }
void Blur24(benchmark::State &state) { BlurAgainstPlain(state, 24, "512x512 mask, size 24, spread 0"); }

// pixman's separable convolution with box kernels reaching size pixels on each side,
// composited (SRC) into a mask of the grown size.
void BlurAgainstPixman(benchmark::State &state, uint32_t size, const char *row) {
    int n_values = 0;
    pixman_fixed_t *params = pixman_filter_create_separable_convolution(
        &n_values, pixman_int_to_fixed(int(2 * size)), pixman_int_to_fixed(int(2 * size)), PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8, kSize, kSize,
                                                   reinterpret_cast<uint32_t *>(const_cast<uint8_t *>(Coverage().data())),
                                                   kSize);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n_values);
    pixman_transform_t t;
    pixman_transform_init_translate(&t, -pixman_int_to_fixed(int(size)), -pixman_int_to_fixed(int(size)));
    pixman_image_set_transform(src, &t);
    int32_t w = kSize + 2 * int32_t(size), stride = (w + 3) & ~3;
    QKBenchPair(
        state, {row, "pixman separable convolution, PIXMAN_KERNEL_BOX", 1, double(kSize) * kSize},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKRasterMask m;
                EngineBlur(float(size), 0, m);
                benchmark::DoNotOptimize(m.image);
                QKRasterMaskRelease(m);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                uint8_t *bits = QKRasterMaskAllocImage(size_t(stride) * w);
                pixman_image_t *dst =
                    pixman_image_create_bits(PIXMAN_a8, w, w, reinterpret_cast<uint32_t *>(bits), stride);
                pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, w);
                benchmark::DoNotOptimize(bits);
                pixman_image_unref(dst);
                QKRasterMaskFreeImage(bits);
            }
        });
    pixman_image_unref(src);
    free(params);
}

void Pixman4(benchmark::State &state) { BlurAgainstPixman(state, 4, "512x512 mask, size 4, spread 0 (pixman)"); }
void Pixman24(benchmark::State &state) { BlurAgainstPixman(state, 24, "512x512 mask, size 24, spread 0 (pixman)"); }

void SpreadAgainstNone(benchmark::State &state, float size, const char *row) {
    QKBenchPair(
        state, {row, "the same blur at spread 0", 1, double(kSize) * kSize},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKRasterMask m;
                EngineBlur(size, 0.5f, m);
                benchmark::DoNotOptimize(m.image);
                QKRasterMaskRelease(m);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKRasterMask m;
                EngineBlur(size, 0, m);
                benchmark::DoNotOptimize(m.image);
                QKRasterMaskRelease(m);
            }
        });
}

void Spread4(benchmark::State &state) { SpreadAgainstNone(state, 4, "512x512 mask, size 4, spread 0.5"); }
void Spread24(benchmark::State &state) { SpreadAgainstNone(state, 24, "512x512 mask, size 24, spread 0.5"); }

} // namespace

QK_BENCH_ROW(Blur4, "Blur_size4/plain");
QK_BENCH_ROW(Blur24, "Blur_size24/plain");
QK_BENCH_ROW(Pixman4, "Blur_size4/pixman");
QK_BENCH_ROW(Pixman24, "Blur_size24/pixman");
QK_BENCH_ROW(Spread4, "Blur_size4_spread/spread0");
QK_BENCH_ROW(Spread24, "Blur_size24_spread/spread0");

int main(int argc, char **argv) { return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize); }
