// The image readers and the PNG writer against the libraries' own plain use on the same
// files, made here at start (and written to QK_BENCH_IMAGE_DIR, default
// build/bench/image_codecs, for bench/image_codecs_pil.py to time PIL on them):
// - PNG 1024 x 768 RGBA and 256-colour palette loads against libpng's simplified
//   png_image_finish_read into BGRA (goal: ratio at most 1.2);
// - the RGBA bitmap's PNG export against png_image_write_to_memory of the same pixels
//   (goal: at most 1.2);
// - JPEG 1024 x 768 at quality 90 against a plain jpeg_read_scanlines loop into BGRA
//   (goal: at most 1.15);
// - a 200-frame 320 x 240 GIF against DGifSlurp and a plain composition loop that copies
//   the canvas for every frame (goal: at most 1.3).
// A reader that is not built yet (its creation answers false) makes its row an error, never
// a figure. Every load's pixels are checked against the baseline's once before timing.
//
//   build/bench/bench/bench_image_codecs [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include "foundation/foundation.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Frames after the first are 160 x 120, so the GIF screen must stay larger than that in both
// directions: GIFFile takes remainders by the difference.
constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kGIFWidth = 320, kGIFHeight = 240, kGIFFrames = 200;

// A picture with smooth areas, edges and a little noise, as photographs and screenshots
// have, so that the compressed forms are of a usual size: BGRA bytes, alpha varying over
// the right quarter.
const std::vector<uint32_t> &Picture() {
    static std::vector<uint32_t> s_pixels;
    if (s_pixels.empty()) {
        // The fixed seed repeats the same noise in every run, so that file sizes and timings can
        // be compared between runs.
        std::mt19937 random(7);
        s_pixels.resize(size_t(kWidth) * kHeight);
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++) {
                double u = x / double(kWidth), v = y / double(kHeight);
                int noise = int(random() % 9) - 4;
                // The value is limited before the cast, since converting a negative double to an
                // unsigned integer is undefined.
                auto clamp = [](double c) { return uint32_t(c < 0 ? 0 : c > 255 ? 255 : c); };
                uint32_t r = clamp(128 + 100 * std::sin(u * 9 + v * 3) + noise);
                uint32_t g = clamp(255 * v + ((x / 64 + y / 64) % 2) * 30 + noise);
                uint32_t b = clamp(200 * u * (1 - v) + noise);
                // The left 768 columns are opaque. To the right of them alpha falls with the row:
                // 255 at the top, 127 at row 384.
                uint32_t a = x < kWidth * 3 / 4 ? 255 : clamp(255 * (1 - v));
                // Alpha sits in the top byte of the word, so on a little-endian machine the bytes
                // in memory run blue, green, red, alpha, which is what PNG_FORMAT_BGRA and
                // JCS_EXT_BGRX describe.
                s_pixels[size_t(y) * kWidth + x] = a << 24 | r << 16 | g << 8 | b;
            }
    }
    return s_pixels;
}

// The picture reduced to 256 colours (opaque): 8 levels of red and green, 4 of blue.
const std::vector<uint32_t> &PalettePicture() {
    static std::vector<uint32_t> s_pixels;
    // The masks keep the top 3, 3 and 2 bits, giving 8 x 8 x 4 = 256 possible colours, and alpha
    // is forced to 255. For example 0x80ABCDEF becomes 0xFFA0C0C0.
    if (s_pixels.empty())
        for (uint32_t p : Picture())
            s_pixels.push_back(0xFF000000u | (p & 0xE00000u) | (p & 0xE000u) | (p & 0xC0u));
    return s_pixels;
}

Bytes LibpngWrite(const uint32_t *pixels, uint32_t width, uint32_t height, uint32_t format) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size, and the second call fills a buffer of
    // that length. The picture is therefore compressed twice, which does not matter outside the
    // timing. A row stride of 0 means tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr);
    Bytes out(size);
    if (size == 0 || !png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr))
        out.clear();
    out.resize(size);
    return out;
}

Bytes RGBAFile() {
    static Bytes s_file = LibpngWrite(Picture().data(), kWidth, kHeight, PNG_FORMAT_BGRA);
    return s_file;
}

// The palette file: the engine's writer makes a palette PNG of a picture of 256 colours.
Bytes PaletteFile() {
    static Bytes s_file;
    if (s_file.empty()) {
        QKImageBitmap bitmap = {kWidth, kHeight, kWidth * 4, const_cast<uint32_t *>(PalettePicture().data()), false,
                                false};
        QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
        uint32_t written = 0;
        void *bytes = nullptr;
        uint32_t count = 0;
        // The export must finish before the stream is closed, because closing hands over the
        // buffer. The buffer is then this function's to free, after the copy. If either step fails
        // s_file stays empty, and LoadRow reports that instead of timing it.
        if (QKImageExportPNG(&bitmap, nullptr, stream, written) &&
            QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count) == 0) {
            s_file.assign(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + count);
            QKMemoryDeallocate(bytes);
        }
    }
    return s_file;
}

Bytes JPEGFile() {
    static Bytes s_file;
    if (s_file.empty()) {
        jpeg_compress_struct c;
        jpeg_error_mgr error;
        // The standard error manager ends the process on a fatal error, so the calls that follow
        // have no results to test.
        c.err = jpeg_std_error(&error);
        jpeg_create_compress(&c);
        unsigned char *out = nullptr;
        unsigned long size = 0;
        // Starting from a null pointer, libjpeg allocates the output itself and leaves it to the
        // caller, hence the free below once the bytes are copied.
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = kWidth;
        c.image_height = kHeight;
        c.input_components = 4;
        // The fourth byte of each pixel is skipped, so the picture's alpha does not reach the
        // JPEG. The colour space must be set before jpeg_set_defaults, which derives its settings
        // from it, and the quality after, or the defaults would replace it.
        c.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        // next_scanline is advanced by jpeg_write_scanlines, so the loop needs no counter of its
        // own.
        while (c.next_scanline < kHeight) {
            JSAMPROW row = (JSAMPROW)(Picture().data() + size_t(c.next_scanline) * kWidth);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        s_file.assign(out, out + size);
        jpeg_destroy_compress(&c);
        free(out);
    }
    return s_file;
}

// Called by giflib for each piece of output, with the vector that was given to EGifOpen. Returning
// less than count would be taken as a failed write.
int GIFWriteBytes(GifFileType *gif, const GifByteType *bytes, int count) {
    Bytes *out = static_cast<Bytes *>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

// 200 frames over one 256-colour map: a full first frame, then 160 x 120 rectangles that
// move over the screen, every third with a transparent index, disposals 1 and 2 in turn.
Bytes GIFFile() {
    static Bytes s_file;
    if (!s_file.empty())
        return s_file;
    int error = 0;
    Bytes out;
    GifFileType *gif = EGifOpen(&out, GIFWriteBytes, &error);
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    // The index is read as 3 bits of red, 3 of green and 2 of blue, scaled close to the full
    // range: index 255 gives 252, 252, 255.
    for (int i = 0; i < 256; i++)
        map->Colors[i] = {GifByteType((i >> 5) * 36), GifByteType(((i >> 2) & 7) * 36), GifByteType((i & 3) * 85)};
    // Selects GIF89a, the version that has graphics control extensions. It has to come before the
    // screen descriptor, when the header is written.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kGIFWidth, kGIFHeight, 8, 0, map);
    std::vector<GifByteType> line(kGIFWidth);
    for (uint32_t f = 0; f < kGIFFrames; f++) {
        uint32_t w = f == 0 ? kGIFWidth : 160, h = f == 0 ? kGIFHeight : 120;
        // The remainders keep each rectangle on the screen: left is at most 159 and top at most
        // 119, so the far edges stop at 319 and 239. Frame 30 lands at 210 % 160 = 50 and 150 %
        // 120 = 30.
        uint32_t left = f == 0 ? 0 : (f * 7) % (kGIFWidth - w), top = f == 0 ? 0 : (f * 5) % (kGIFHeight - h);
        GraphicsControlBlock control = {};
        // Even frames stay on the canvas and odd ones are cleared after being shown. Frame 0 is
        // even, so the full picture remains under the moving rectangles.
        control.DisposalMode = f % 2 == 0 ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND;
        control.DelayTime = 5;
        control.TransparentColor = f % 3 == 0 ? 0 : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // A graphics control extension applies to the image that follows it, so it must be written
        // before the image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, int(left), int(top), int(w), int(h), false, nullptr);
        for (uint32_t y = 0; y < h; y++) {
            // Draws diagonal bands of 8-pixel cells that shift by one index per frame. The mask
            // wraps indexes above 255: 39 + 29 + 199 = 267 becomes 11.
            for (uint32_t x = 0; x < w; x++)
                line[x] = GifByteType((x / 8 + y / 8 + f) & 0xFF);
            EGifPutLine(gif, line.data(), int(w));
        }
    }
    // Closing writes the end of the file into out, so the copy into s_file has to wait until after
    // it. The map made above is not freed by the close, because giflib keeps its own copy.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    s_file = out;
    return s_file;
}

// ---------------------------------------------------------------------------------------
// The engine's side: a loader over a memory stream, its frames taken and destroyed.

struct EngineLoad {
    bool (*create)(QKFileHandle *, QKImageLoader *&);
    // The frames of one load, or false (nothing kept) when the reader answers false.
    bool load(const Bytes &file, QKImageFrame *&r_frames, uint32_t &r_count) const {
        QKFileHandle *stream = QKSystemOpenMemoryFile(file.data(), uint32_t(file.size()));
        QKImageLoader *loader = nullptr;
        // The chain stops at the first failure, so takeFrames is never called on a loader that was
        // not created. On success the frames belong to the caller, who must pass them to
        // QKImageFrameListDestroy.
        bool ok = stream != nullptr && create(stream, loader) && loader->takeFrames(r_frames, r_count);
        // The loader goes before the stream it was created on. It is still null when creation
        // failed, and deleting null does nothing.
        delete loader;
        QKSystemCloseFile(stream);
        return ok;
    }
    // One timed pass: load, touch the pixels so that the work cannot be optimised away, and
    // destroy. Destruction is part of the figure, as freeing the vectors is on the baseline's
    // side. A successful load must hold at least one frame.
    bool once(const Bytes &file) const {
        QKImageFrame *frames = nullptr;
        uint32_t count = 0;
        if (!load(file, frames, count))
            return false;
        benchmark::DoNotOptimize(frames[0].bitmap->pixels);
        QKImageFrameListDestroy(frames, count);
        return true;
    }
};

// Compares row by row because the engine's stride, counted in bytes, may exceed width * 4, and
// such padding is not compared. The other buffer must be tightly packed and at least as large as
// the bitmap.
bool SamePixels(const QKImageBitmap *bitmap, const uint32_t *pixels) {
    for (uint32_t y = 0; y < bitmap->height; y++)
        if (memcmp(bitmap->pixels + size_t(y) * bitmap->stride / 4, pixels + size_t(y) * bitmap->width,
                   size_t(bitmap->width) * 4) != 0)
            return false;
    return true;
}

// The baselines.

bool LibpngRead(const Bytes &file, std::vector<uint32_t> &r_pixels) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    // Reading the header has set the format to the file's own. Overwriting it before
    // png_image_finish_read is what asks libpng to convert, palette files included, to BGRA.
    image.format = PNG_FORMAT_BGRA;
    r_pixels.resize(size_t(image.width) * image.height);
    bool ok = png_image_finish_read(&image, nullptr, r_pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool JPEGRead(const Bytes &file, std::vector<uint32_t> &r_pixels) {
    jpeg_decompress_struct d;
    jpeg_error_mgr error;
    d.err = jpeg_std_error(&error);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), file.size());
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header picks a default output colour space, so the choice must come after it and
    // before jpeg_start_decompress. The output size used for the resize is final only after the
    // start.
    d.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&d);
    r_pixels.resize(size_t(d.output_width) * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = (JSAMPROW)(r_pixels.data() + size_t(d.output_scanline) * d.output_width);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // There is no false result here: on a fatal error the standard error manager ends the process.
    return true;
}

// The cursor pairs the file with the offset already read. Near the end it returns fewer bytes than
// asked, or 0, which giflib treats as a failed read.
int GIFReadBytes(GifFileType *gif, GifByteType *bytes, int count) {
    auto *cursor = static_cast<std::pair<const Bytes *, size_t> *>(gif->UserData);
    size_t left = cursor->first->size() - cursor->second;
    size_t n = std::min(left, size_t(count));
    memcpy(bytes, cursor->first->data() + cursor->second, n);
    cursor->second += n;
    return int(n);
}

// DGifSlurp, then every frame composed onto the canvas through its colour map (transparent
// index skipped, disposal 2 clearing the rectangle afterwards) and the canvas copied out.
bool GIFRead(const Bytes &file, std::vector<std::vector<uint32_t>> &r_frames) {
    std::pair<const Bytes *, size_t> cursor(&file, 0);
    int error = 0;
    GifFileType *gif = DGifOpen(&cursor, GIFReadBytes, &error);
    if (gif == nullptr)
        return false;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return false;
    }
    uint32_t width = uint32_t(gif->SWidth), height = uint32_t(gif->SHeight);
    std::vector<uint32_t> canvas(size_t(width) * height, 0);
    r_frames.resize(size_t(gif->ImageCount));
    for (int i = 0; i < gif->ImageCount; i++) {
        const SavedImage &frame = gif->SavedImages[i];
        GraphicsControlBlock control = {};
        // A frame without a control extension leaves this structure as it is. Left at zero,
        // TransparentColor would make index 0 transparent in such frames.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        // A frame's own colour map takes precedence over the one for the whole file.
        const ColorMapObject *map = frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
        uint32_t table[256] = {};
        for (int c = 0; c < map->ColorCount; c++)
            table[c] = 0xFF000000u | uint32_t(map->Colors[c].Red) << 16 | uint32_t(map->Colors[c].Green) << 8 |
                       map->Colors[c].Blue;
        const GifImageDesc &d = frame.ImageDesc;
        for (int y = 0; y < d.Height; y++)
            for (int x = 0; x < d.Width; x++) {
                GifByteType index = frame.RasterBits[size_t(y) * d.Width + x];
                // NO_TRANSPARENT_COLOR is negative, so no byte index equals it and every pixel is
                // drawn.
                if (index != control.TransparentColor)
                    canvas[size_t(d.Top + y) * width + d.Left + x] = table[index];
            }
        // The copy is taken before the disposal, which only affects what the next frame is drawn
        // on. Frame 1 of the test file thus shows its rectangle, and frame 2 starts with that area
        // cleared.
        r_frames[size_t(i)] = canvas;
        if (control.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = 0; y < d.Height; y++)
                std::fill_n(canvas.begin() + ptrdiff_t(size_t(d.Top + y) * width + d.Left), d.Width, 0u);
    }
    DGifCloseFile(gif, &error);
    return true;
}

// ---------------------------------------------------------------------------------------
// Rows.

void LoadRow(benchmark::State &state, const QKBenchRowInfo &info, const Bytes &file, EngineLoad engine_load,
             bool (*baseline_read)(const Bytes &, std::vector<uint32_t> &), bool exact) {
    // The checks run once, before any timing, and each failure skips the row with its own message,
    // so that no ratio is printed for a reader that is absent or gives other pixels.
    if (file.empty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    if (!engine_load.load(file, frames, count)) {
        state.SkipWithError("the engine's reader is not built or failed (its loader answers false)");
        return;
    }
    std::vector<uint32_t> theirs;
    // The baseline must succeed first, or SamePixels would read an empty vector. With exact false,
    // its success is all that is asked.
    bool same = baseline_read(file, theirs) && (!exact || SamePixels(frames[0].bitmap, theirs.data()));
    QKImageFrameListDestroy(frames, count);
    if (!same) {
        state.SkipWithError("the engine's pixels differ from the baseline's");
        return;
    }
    // Written from inside the timed lambda and only ever turned off, so one failed pass out of
    // many is still reported after the timing.
    bool ok = true;
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++)
            ok &= engine_load.once(file);
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            // A new vector on each pass makes the baseline pay for its pixel memory each time, as
            // the engine does for its frames.
            std::vector<uint32_t> pixels;
            baseline_read(file, pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
    };
    QKBenchPair(state, info, engine, baseline);
    if (!ok)
        state.SkipWithError("a load failed while timing");
}

void PNGLoadRGBA(benchmark::State &state) {
    // The file is passed as a temporary, which lives until LoadRow returns, so the reference that
    // the lambdas capture stays valid throughout the timing.
    LoadRow(state,
            {"PNG 1024 x 768 RGBA load", "libpng png_image_finish_read, BGRA (goal: ratio at most 1.2)", 1,
             double(RGBAFile().size())},
            RGBAFile(), {QKPNGImageLoaderCreate}, LibpngRead, true);
}

void PNGLoadPalette(benchmark::State &state) {
    LoadRow(state,
            {"PNG 1024 x 768 palette load", "libpng png_image_finish_read, BGRA (goal: ratio at most 1.2)", 1,
             double(PaletteFile().size())},
            PaletteFile(), {QKPNGImageLoaderCreate}, LibpngRead, true);
}

void JPEGLoad(benchmark::State &state) {
    // The engine's colour conversion may round otherwise than libjpeg's: pixels not compared.
    LoadRow(state,
            {"JPEG 1024 x 768 q90 load", "jpeg_read_scanlines loop, BGRA (goal: ratio at most 1.15)", 1,
             double(JPEGFile().size())},
            JPEGFile(), {QKJPEGImageLoaderCreate}, JPEGRead, false);
}

// Does not go through LoadRow, because the baseline yields a canvas for each frame and the
// comparison is a count of equal frames rather than a condition.
void GIFLoad(benchmark::State &state) {
    const Bytes &file = GIFFile();
    EngineLoad engine_load = {QKGIFImageLoaderCreate};
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    if (!engine_load.load(file, frames, count)) {
        state.SkipWithError("the engine's GIF reader is not built or failed (its loader answers false)");
        return;
    }
    // The frame count must agree; the pixels are counted, not required, since the engine's
    // canvas rules (its background, the holes of disposal 0) are its own.
    std::vector<std::vector<uint32_t>> theirs;
    if (!GIFRead(file, theirs) || theirs.size() != count) {
        QKImageFrameListDestroy(frames, count);
        state.SkipWithError("the engine's frame count differs from the baseline's");
        return;
    }
    uint32_t equal_frames = 0;
    // Each comparison adds 0 or 1, so 200 would mean that every frame matches.
    for (uint32_t i = 0; i < count; i++)
        equal_frames += SamePixels(frames[i].bitmap, theirs[i].data());
    QKImageFrameListDestroy(frames, count);
    bool ok = true;
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++)
            ok &= engine_load.once(file);
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            std::vector<std::vector<uint32_t>> canvases;
            GIFRead(file, canvases);
            benchmark::DoNotOptimize(canvases.data());
        }
    };
    QKBenchPair(state,
                {"GIF 200 frames 320 x 240 load", "DGifSlurp and a composition loop (goal: ratio at most 1.3)", 1,
                 double(file.size())},
                engine, baseline);
    state.counters["equal_frames"] = equal_frames;
    if (!ok)
        state.SkipWithError("a load failed while timing");
}

void PNGExport(benchmark::State &state) {
    QKImageBitmap bitmap = {kWidth, kHeight, kWidth * 4, const_cast<uint32_t *>(Picture().data()), true, true};
    bool ok = true;
    size_t engine_size = 0, baseline_size = 0;
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            // Each pass writes to a new stream, so the growth of its buffer is part of the
            // engine's time.
            QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
            uint32_t written = 0;
            ok &= QKImageExportPNG(&bitmap, nullptr, stream, written);
            engine_size = written;
            QKSystemCloseFile(stream);
        }
    };
    // The baseline writes into a buffer large enough for any result, as the engine's stream
    // grows geometrically.
    Bytes buffer(size_t(kWidth) * kHeight * 5);
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            png_image image = {};
            image.version = PNG_IMAGE_VERSION;
            image.width = kWidth;
            image.height = kHeight;
            image.format = PNG_FORMAT_BGRA;
            // size goes in as the capacity, 1024 x 768 x 5 = 3,932,160 bytes, and comes back as
            // the length written. It must be reset on each pass, or the next one would be offered
            // only the previous length.
            png_alloc_size_t size = buffer.size();
            ok &= png_image_write_to_memory(&image, buffer.data(), &size, 0, Picture().data(), 0, nullptr) != 0;
            baseline_size = size;
            benchmark::DoNotOptimize(buffer.data());
        }
    };
    // The byte count given here is that of the raw pixels, 3,145,728, whereas the load rows give
    // the size of the compressed file.
    QKBenchPair(state,
                {"PNG 1024 x 768 RGBA export", "png_image_write_to_memory, BGRA (goal: ratio at most 1.2)", 1,
                 double(kWidth) * kHeight * 4},
                engine, baseline);
    // Both compressed sizes are reported, since a faster export may simply have compressed less.
    state.counters["engine_bytes"] = double(engine_size);
    state.counters["baseline_bytes"] = double(baseline_size);
    if (!ok)
        state.SkipWithError("an export failed");
}

// The files for the PIL script, beside the build.
void WriteFiles() {
    const char *dir = std::getenv("QK_BENCH_IMAGE_DIR");
    std::filesystem::path folder = dir != nullptr ? dir : "build/bench/image_codecs";
    std::error_code ec;
    // The overload with an error code does not throw. If the folder cannot be made, the opens
    // below fail and those files are passed over; the rows still run, as they read the files from
    // memory.
    std::filesystem::create_directories(folder, ec);
    // Filling this array makes all four files, so their cached copies exist before the first row
    // runs.
    struct File {
        const char *name;
        Bytes bytes;
    } files[] = {{"rgba.png", RGBAFile()}, {"palette.png", PaletteFile()}, {"q90.jpg", JPEGFile()},
                 {"frames.gif", GIFFile()}};
    for (const File &f : files) {
        FILE *out = std::fopen((folder / f.name).c_str(), "wb");
        if (out == nullptr)
            continue;
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        std::fclose(out);
    }
}

bool Initialise() {
    // The foundation must be up before WriteFiles, because the palette file is made with the
    // engine's own PNG writer and memory streams. The gamma is set before that too, ahead of the
    // first image written or loaded.
    if (!QKFoundationInitialize())
        return false;
    QKscreengamma = 2.2;
    WriteFiles();
    return true;
}

} // namespace

QK_BENCH_ROW(PNGLoadRGBA, "ImageCodecs/png_load_rgba");
QK_BENCH_ROW(PNGLoadPalette, "ImageCodecs/png_load_palette");
QK_BENCH_ROW(PNGExport, "ImageCodecs/png_export_rgba");
QK_BENCH_ROW(JPEGLoad, "ImageCodecs/jpeg_load_q90");
QK_BENCH_ROW(GIFLoad, "ImageCodecs/gif_load_200_frames");

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize);
}
