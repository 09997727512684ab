// Scaling a 1024 x 768 bitmap with alpha to 1280 x 960 and to 512 x 384 by each method (and
// bilinear also to 600 x 450), against pixman_image_composite32 (PIXMAN_OP_SRC, a8r8g8b8
// both ways) with the same transform on the same pixels: nearest against
// PIXMAN_FILTER_NEAREST, bilinear against PIXMAN_FILTER_BILINEAR, the spline against a
// separable cubic convolution. Both sides allocate and free their destination. The nearest
// row's result is checked to equal pixman's.
//
//   build/bench/bench/bench_image_scale [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include "foundation/foundation.h"
#include "images/image_bitmap.h"
#include "images/image_scale.h"

#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Times the engine's bitmap scaling against pixman doing the same scale, one benchmark for each
// entry of kRows. Static initialisation registers the entries, and each later calls ScaleRow,
// which scales the shared bitmap from Source through QKImageBitmapScale on one side and
// PixmanScale on the other. For method 0 the two results are compared before timing. The flag same
// carries that result, and the outcome of each timed engine scale, to the end of the row, where
// false turns the row into an error.
constexpr uint32_t kWidth = 1024, kHeight = 768;

QKImageBitmap *Source() {
    static QKImageBitmap *s_source = nullptr;
    if (s_source == nullptr && QKImageBitmapCreate(kWidth, kHeight, s_source)) {
        std::mt19937 random(1);
        // The fixed seed gives every run the same pixels. The loop fills them as one block, so it
        // counts on rows without padding.
        for (uint32_t i = 0; i < kWidth * kHeight; i++)
            s_source->pixels[i] = random();
        s_source->has_transparency = s_source->has_alpha = true;
    }
    return s_source;
}

// pixman's side: a new destination, the transform of the engine's nearest sampling, the
// filter, the composite.
uint32_t *PixmanScale(const QKImageBitmap *source, uint32_t width, uint32_t height, pixman_filter_t filter) {
    uint32_t *pixels = static_cast<uint32_t *>(malloc(size_t(width) * height * 4));
    pixman_image_t *from = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(source->width), int(source->height),
                                                    source->pixels, int(source->stride));
    // pixman does not own memory handed to it, so the unref calls below leave pixels alive for the
    // caller, who must free it.
    pixman_image_t *to = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(width), int(height), pixels, int(width * 4));
    // Source step for one destination pixel in 16.16, rounded down: 1024 to 1280 gives 52428, 1024
    // to 512 gives 131072. pixman samples at pixel centres, so the offsets below take half a step
    // back; their 1 makes up for the smallest unit pixman subtracts before rounding down for
    // nearest. With 52428 the offset is -26213: pixel 0 lands on 26214 - 26213 = 1, and less that
    // unit reads source column 0.
    int64_t xs = (int64_t(source->width) << 16) / width, ys = (int64_t(source->height) << 16) / height;
    pixman_transform_t transform = {{{pixman_fixed_t(xs), 0, pixman_fixed_t(1 - (xs + 1) / 2)},
                                     {0, pixman_fixed_t(ys), pixman_fixed_t(1 - (ys + 1) / 2)},
                                     {0, 0, pixman_fixed_1}}};
    pixman_image_set_transform(from, &transform);
    if (filter == PIXMAN_FILTER_SEPARABLE_CONVOLUTION) {
        int count = 0;
        // The horizontal step picks the sampling kernel for both axes, which fits rows that scale
        // width and height by the same ratio.
        pixman_kernel_t sample = xs > 65536 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
        pixman_fixed_t *parameters = pixman_filter_create_separable_convolution(
            &count, pixman_fixed_t(xs), pixman_fixed_t(ys), PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, sample, sample,
            4, 4);
        // pixman copies the parameters, so the array can be freed at once.
        pixman_image_set_filter(from, filter, parameters, count);
        free(parameters);
    } else {
        pixman_image_set_filter(from, filter, nullptr, 0);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, int32_t(width), int32_t(height));
    pixman_image_unref(from);
    pixman_image_unref(to);
    return pixels;
}

void ScaleRow(benchmark::State &state, const QKBenchRowInfo &info, uint32_t method, pixman_filter_t filter,
              uint32_t width, uint32_t height) {
    const QKImageBitmap *source = Source();
    bool same = true;
    if (method == 0) {
        QKImageBitmap *ours = nullptr;
        uint32_t *theirs = PixmanScale(source, width, height, filter);
        // The order of the && matters: ours->pixels is read only after the scale has succeeded.
        // One memcmp over the image needs rows of exactly width * 4 bytes on both sides.
        same = QKImageBitmapScale(source, width, height, method, ours) &&
               memcmp(ours->pixels, theirs, size_t(width) * height * 4) == 0;
        QKImageBitmapDestroy(ours);
        free(theirs);
    }
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKImageBitmap *scaled = nullptr;
            // &= makes the call even when same is already false, so an earlier mismatch does not
            // shorten the timed work.
            same &= QKImageBitmapScale(source, width, height, method, scaled);
            benchmark::DoNotOptimize(scaled->pixels);
            QKImageBitmapDestroy(scaled);
        }
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            uint32_t *pixels = PixmanScale(source, width, height, filter);
            benchmark::DoNotOptimize(pixels);
            free(pixels);
        }
    };
    QKBenchPair(state, info, engine, baseline);
    if (!same)
        state.SkipWithError("the engine's scale failed or differs from pixman's nearest");
}

struct ScaleRowSpec {
    const char *name, *row, *baseline;
    uint32_t method;
    pixman_filter_t filter;
    uint32_t width, height;
};

const ScaleRowSpec kRows[] = {
    {"ImageScale/nearest_up", "nearest, 1024 x 768 to 1280 x 960",
     "pixman nearest, same transform (goal: ratio at most 1.05)", 0, PIXMAN_FILTER_NEAREST, 1280, 960},
    {"ImageScale/nearest_down", "nearest, 1024 x 768 to 512 x 384",
     "pixman nearest, same transform (goal: ratio at most 1.05)", 0, PIXMAN_FILTER_NEAREST, 512, 384},
    {"ImageScale/bilinear_up", "bilinear, 1024 x 768 to 1280 x 960",
     "pixman bilinear, same transform (goal: ratio at most 1.5)", 1, PIXMAN_FILTER_BILINEAR, 1280, 960},
    {"ImageScale/bilinear_down", "bilinear, 1024 x 768 to 512 x 384",
     "pixman bilinear, same transform (goal: ratio at most 1.5)", 1, PIXMAN_FILTER_BILINEAR, 512, 384},
    // Halving leaves every fraction 0; this reduction weighs four neighbours in every pixel.
    {"ImageScale/bilinear_down_uneven", "bilinear, 1024 x 768 to 600 x 450",
     "pixman bilinear, same transform (no goal: fractions not all 0)", 1, PIXMAN_FILTER_BILINEAR, 600, 450},
    {"ImageScale/spline_up", "cubic spline, 1024 x 768 to 1280 x 960",
     "pixman separable cubic convolution (goal: ratio at most 3)", 2, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, 1280,
     960},
    {"ImageScale/spline_down", "cubic spline, 1024 x 768 to 512 x 384",
     "pixman separable cubic convolution (goal: ratio at most 3)", 2, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, 512,
     384},
};

// Each lambda keeps a reference to its entry, still valid when the benchmark runs because kRows
// has static storage.
const bool s_registered = [] {
    for (const ScaleRowSpec &spec : kRows)
        benchmark::RegisterBenchmark(spec.name,
                                     [&spec](benchmark::State &state) {
                                         ScaleRow(state, {spec.row, spec.baseline, 1}, spec.method, spec.filter,
                                                  spec.width, spec.height);
                                     })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

bool Initialise() { return QKFoundationInitialize(); }

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize);
}
