// The export command's core into a variable against libpng's simplified writer on the same
// pixels: QKInterfaceExportBitmapToData (PNG) of a 1024 x 768 RGBA bitmap, the work that
// "export image 1 to v as png" does once the image's frame is locked (a writable memory
// file, the encoder, the bytes taken as a data value), against png_image_write_to_memory
// at libpng's default zlib level, which the engine's writer uses too (goal: ratio at most
// 1.15). The two outputs are decoded once before timing and must hold the same pixels (transparent
// pixels compared by their alpha).
//
// A second row: "import paint from file" of a 1024 x 768 PNG (opaque, written once before
// timing) and the new image's first draw into an offscreen context, the image then deleted,
// against png_image_finish_read of the file into a fresh buffer plus one
// pixman_image_composite32 OVER of it (goal: ratio at most 1.2). The drawn pixels are
// checked to equal pixman's. The engine decodes when the new image opens on the card, not
// at the draw; what it does beyond the baseline is copying the decoded frame into the
// graphics image of the frame cache (a fresh 3 MiB block, its page faults, a premultiply
// pass over the opaque pixels).
//
//   build/bench/bench/bench_image_export [--benchmark_repetitions=N]
#include "bench/bench_support.h"
#include "bench/open_stack.h"
#include "exec/interface_images.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "images/image.h"
#include "tests/file_services.h"
#include "foundation/foundation.h"
#include "images/formats/image_export.h"
#include "images/image_bitmap.h"
#include "script/execution_context.h"

#include <png.h>
#include <pixman.h>
#include <unistd.h>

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

// Files opened through the C library, native (backslash) paths made real.
class BenchFiles : public QKTestFileServices {
public:
    QKFileHandle *openFile(QKStringRef native_path, uint32_t mode) override {
        std::string path = Path(native_path).string();
        for (char &c : path)
            if (c == '\\')
                c = '/';
        FILE *file = std::fopen(path.c_str(), mode == kQKFileModeRead ? "rb" : "wb");
        return file != nullptr ? new QKTestStdioFileHandle(file) : nullptr;
    }
    // Paths are kept in the engine's form, absolute as given.
    bool resolvePath(QKStringRef native, QKStringRef &r_native) override { return Unslashed(native, r_native); }
    bool pathFromNative(QKStringRef native, QKStringRef &r_path) override { return Unslashed(native, r_path); }
    bool pathToNative(QKStringRef path, QKStringRef &r_native) override { return Unslashed(path, r_native); }
    static bool Unslashed(QKStringRef path, QKStringRef &r_path) {
        std::string text = Path(path).string();
        for (char &c : text)
            if (c == '\\')
                c = '/';
        return QKStringCreateWithCString(text.c_str(), r_path);
    }
};

struct ImportWorld : QKBenchOpenStack {
    BenchFiles files;
    std::string path;
    ImportWorld() : QKBenchOpenStack(true) {
        QKSystemSetServices(&files);
        QKnoui = true;
        ok = ok && QKImageCreateTemplate();
        QKdefaultstack = stack;
        path = "/tmp/qk_bench_import_" + std::to_string(getpid()) + ".png";
        // The picture made opaque: the baseline's composite takes its pixels as they decode.
        std::vector<uint32_t> opaque = Picture();
        for (uint32_t &p : opaque)
            p |= 0xFF000000u;
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = kWidth;
        image.height = kHeight;
        image.format = PNG_FORMAT_BGRA;
        ok = ok && png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
    }
    ~ImportWorld() { std::remove(path.c_str()); }
};

// Premultiplied pixels cleared, with the engine's drawing context over them.
struct Offscreen {
    std::vector<uint32_t> pixels;
    QKGfxContextRef gfx = nullptr;
    QKGraphicsContext *dc = nullptr;
    Offscreen(uint32_t width, uint32_t height) : pixels(size_t(width) * height, 0) {
        if (QKGfxContextCreateWithPixels(width, height, width * 4, pixels.data(), true, gfx))
            dc = new QKGraphicsContext(gfx);
    }
    ~Offscreen() {
        delete dc;
        QKGfxContextRelease(gfx);
    }
};

void ImportAndDraw(benchmark::State &state) {
    ImportWorld world;
    QKStringRef file = nullptr;
    if (!world.ok || !QKStringCreateWithCString(world.path.c_str(), file)) {
        state.SkipWithError("no open stack or no PNG file");
        return;
    }
    // The new image is centred on the 1024 x 1024 card: the offscreen covers the card.
    Offscreen ours(1024, 1024);
    std::vector<uint32_t> theirs(size_t(1024) * 1024, 0);
    pixman_image_t *to = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 1024, theirs.data(), 1024 * 4);
    bool ok = ours.dc != nullptr;
    QKRectangle drawn = {};
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKExecutionContext ctx(world.card);
            QKListNode *last = world.stack->getControls() != nullptr ? world.stack->getControls()->prev() : nullptr;
            QKInterfaceExecImportImage(ctx, file, nullptr, nullptr);
            QKControl *control = world.stack->getControls() != nullptr
                                     ? static_cast<QKControl *>(world.stack->getControls()->prev())
                                     : nullptr;
            if (control == nullptr || control == last || control->getType() != kQKObjectTypeImage) {
                ok = false;
                return;
            }
            drawn = control->getRect();
            control->draw(*ours.dc, drawn);
            ok &= control->deleteObject();
            QKDeletionPoolFlush();
        }
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            png_image image = {};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_file(&image, world.path.c_str())) {
                ok = false;
                return;
            }
            image.format = PNG_FORMAT_BGRA;
            std::vector<uint32_t> pixels(size_t(image.width) * image.height);
            ok &= png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
            pixman_image_t *from = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(image.width), int(image.height),
                                                            pixels.data(), int(image.width * 4));
            pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, to, 0, 0, 0, 0, drawn.x, drawn.y,
                                     int32_t(image.width), int32_t(image.height));
            pixman_image_unref(from);
            png_image_free(&image);
        }
    };
    // One of each first: the image lands where pixman draws, with the same pixels.
    engine(1);
    baseline(1);
    bool same = ok && drawn.width == kWidth && drawn.height == kHeight && ours.pixels == theirs;
    if (!same) {
        state.SkipWithError("the imported image is not drawn as pixman draws the decoded file");
    } else {
        QKBenchPair(state,
                    {"import paint from file of a 1024 x 768 PNG and its first draw offscreen",
                     "png_image_finish_read of the file plus one pixman composite (goal: ratio at most 1.2)", 1,
                     double(kWidth) * kHeight * 4},
                    engine, baseline);
        if (!ok)
            state.SkipWithError("an import or a read failed");
    }
    pixman_image_unref(to);
    QKValueRelease(file);
    QKdefaultstack = nullptr;
    QKSystemSetServices(nullptr);
}

bool Initialise() {
    return QKFoundationInitialize();
}

} // namespace

QK_BENCH_ROW(ExportToData, "ImageExport/png_to_variable_rgba");
QK_BENCH_ROW(ImportAndDraw, "ImageExport/import_png_and_draw");

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize);
}
