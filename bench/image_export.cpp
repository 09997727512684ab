// The export command's core into a variable against libpng's simplified writer on the same
// pixels: QKInterfaceExportBitmapToData (PNG) of a 1024 x 768 RGBA bitmap, the work that
// "export image 1 to v as png" does once the image's frame is locked (a writable memory
// file, the encoder, the bytes taken as a data value), against png_image_write_to_memory
// at libpng's default zlib level, which the engine's writer uses too (goal: ratio at most
// 1.15). The two outputs are decoded once before timing and must hold the same pixels (transparent
// pixels compared by their alpha).
//
//   build/bench/bench/bench_image_export [--benchmark_repetitions=N]
#include "bench/bench_support.h"
#include "exec/interface_images.h"
#include "foundation/foundation.h"
#include "images/formats/image_export.h"
#include "images/image_bitmap.h"
#include "script/execution_context.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;

// Smooth areas, edges and a little noise, alpha varying over the right quarter (BGRA words).
const std::vector<uint32_t> &Picture() {
    static std::vector<uint32_t> s_pixels;
    if (s_pixels.empty()) {
        std::mt19937 random(11);
        s_pixels.resize(size_t(kWidth) * kHeight);
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++) {
                uint32_t noise = random() % 5;
                uint32_t r = (x * 255 / kWidth + noise) & 0xff, g = (y * 255 / kHeight) & 0xff;
                uint32_t b = ((x / 32 + y / 32) % 2) * 120 + noise;
                uint32_t a = x < kWidth * 3 / 4 ? 255 : 255 - (y * 255 / kHeight);
                s_pixels[size_t(y) * kWidth + x] = a << 24 | r << 16 | g << 8 | b;
            }
    }
    return s_pixels;
}

// The PNG's pixels as straight BGRA words, through libpng.
bool Decode(const void *bytes, size_t size, std::vector<uint32_t> &r_pixels) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size))
        return false;
    image.format = PNG_FORMAT_BGRA;
    r_pixels.assign(size_t(image.width) * image.height, 0);
    bool ok = png_image_finish_read(&image, nullptr, r_pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    // A transparent pixel's colour is not kept by every writer.
    for (uint32_t &p : r_pixels)
        if ((p >> 24) == 0)
            p = 0;
    return ok && image.width == kWidth && image.height == kHeight;
}

void ExportToData(benchmark::State &state) {
    QKImageBitmap bitmap = {kWidth, kHeight, kWidth * 4, const_cast<uint32_t *>(Picture().data()), true, true};
    QKExecutionContext ctx(nullptr);
    bool ok = true;
    size_t engine_size = 0, baseline_size = 0;
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 5);
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKDataRef data = nullptr;
            ok &= QKInterfaceExportBitmapToData(ctx, &bitmap, kQKImageExportPNG, nullptr, true, nullptr, data);
            engine_size = data != nullptr ? QKDataGetByteCount(data) : 0;
            QKValueRelease(data);
        }
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            png_image image = {};
            image.version = PNG_IMAGE_VERSION;
            image.width = kWidth;
            image.height = kHeight;
            image.format = PNG_FORMAT_BGRA;
            png_alloc_size_t size = buffer.size();
            ok &= png_image_write_to_memory(&image, buffer.data(), &size, 0, Picture().data(), 0, nullptr) != 0;
            baseline_size = size;
            benchmark::DoNotOptimize(buffer.data());
        }
    };
    // Both sides must write the picture before either is timed.
    QKDataRef first = nullptr;
    std::vector<uint32_t> ours, theirs;
    baseline(1);
    bool same = QKInterfaceExportBitmapToData(ctx, &bitmap, kQKImageExportPNG, nullptr, true, nullptr, first) &&
                Decode(QKDataGetBytePtr(first), QKDataGetByteCount(first), ours) &&
                Decode(buffer.data(), baseline_size, theirs) && ours == theirs;
    QKValueRelease(first);
    if (!same) {
        state.SkipWithError("the two exports do not hold the picture");
        return;
    }
    QKBenchPair(state,
                {"export image to a variable as PNG, 1024 x 768 RGBA",
                 "png_image_write_to_memory, BGRA (goal: ratio at most 1.15)", 1, double(kWidth) * kHeight * 4},
                engine, baseline);
    state.counters["engine_bytes"] = double(engine_size);
    state.counters["baseline_bytes"] = double(baseline_size);
    if (!ok)
        state.SkipWithError("an export failed");
}

bool Initialise() {
    return QKFoundationInitialize();
}

} // namespace

QK_BENCH_ROW(ExportToData, "ImageExport/png_to_variable_rgba");

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize);
}
