// JPEG, 1024 x 768 at quality 90 (4:2:0, a gradient under noise): the loader from a memory
// stream to its bitmap frame against a plain jpeg_read_scanlines loop over jpeg_mem_src that
// packs the same 0xFFRRGGBB pixels into a buffer of its own; the writer into a memory stream
// against a plain jpeg_write_scanlines loop into jpeg_mem_dest from the same pixels. Both
// sides allocate and free what they make. The decode row checks that both sides' pixels agree.
//
//   build/bench/bench/bench_image_jpeg [--benchmark_repetitions=N]
//
// With QK_BENCH_JPEG_FILE set the encoded picture is also written there, for timing another
// decoder (PIL) on the same bytes.
#include "bench/bench_support.h"

#include "foundation/foundation.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

// Both rows start from one fixed picture, built on first use and kept. The decode row has
// PlainEncode turn it into JPEG bytes once, then hands those bytes to EngineDecode and
// PlainDecode, which must agree byte for byte before timing begins. The export row feeds the
// bitmap itself to the engine's writer and to PlainEncode. These sizes also fix the length of the
// pixel comparison, so a picture of other dimensions needs both constants changed.
constexpr uint32_t kWidth = 1024, kHeight = 768;

// The bitmap is shared by all callers and kept for the life of the process, so a caller must not
// destroy it. The fixed seed gives the same pixels on every run.
QKImageBitmap *Picture() {
    static QKImageBitmap *s_picture = nullptr;
    if (s_picture == nullptr && QKImageBitmapCreate(kWidth, kHeight, s_picture)) {
        std::mt19937 random(1);
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++) {
                // One noise value from 0 to 23 goes into both red and green. At x = 1023 with
                // noise 23, red is 255 + 23 = 278, which the mask wraps to 22, giving hard edges
                // at the bright end. Blue has no noise and peaks at (1023 + 767) / 7 = 255, so it
                // does not wrap.
                uint32_t noise = random() % 24;
                s_picture->pixels[y * kWidth + x] = 0xFF000000u | ((x / 4 + noise) & 0xFF) << 16 |
                                                    ((y / 3 + noise) & 0xFF) << 8 | (((x + y) / 7) & 0xFF);
            }
    }
    return s_picture;
}

// The baseline writer: RGB rows from the bitmap, quality 90, into a block of libjpeg's.
void PlainEncode(const QKImageBitmap *bitmap, unsigned char *&r_bytes, unsigned long &r_size) {
    jpeg_compress_struct compress;
    jpeg_error_mgr error;
    compress.err = jpeg_std_error(&error);
    jpeg_create_compress(&compress);
    // A null pointer and zero size make jpeg_mem_dest allocate the block itself and grow it as
    // needed. The caller owns the result and releases it with free.
    r_bytes = nullptr;
    r_size = 0;
    jpeg_mem_dest(&compress, &r_bytes, &r_size);
    compress.image_width = bitmap->width;
    compress.image_height = bitmap->height;
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also reset the quality, so
    // jpeg_set_quality has to follow.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 90, TRUE);
    jpeg_start_compress(&compress, TRUE);
    std::vector<JSAMPLE> row(size_t(bitmap->width) * 3);
    // jpeg_write_scanlines advances next_scanline, which is why the loop has no increment of its
    // own.
    while (compress.next_scanline < compress.image_height) {
        const uint32_t *in = bitmap->pixels + size_t(compress.next_scanline) * bitmap->width;
        for (uint32_t x = 0; x < bitmap->width; x++) {
            // The cast keeps the low 8 bits, so no mask is needed: 0xFF102030 >> 16 is 0xFF10,
            // stored as 0x10. Alpha is dropped.
            row[x * 3] = JSAMPLE(in[x] >> 16);
            row[x * 3 + 1] = JSAMPLE(in[x] >> 8);
            row[x * 3 + 2] = JSAMPLE(in[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    // Flushes the last bytes and sets r_bytes and r_size to their final values; they are not to be
    // read before this.
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
}

const std::vector<uint8_t> &Encoded() {
    static std::vector<uint8_t> s_bytes;
    if (s_bytes.empty()) {
        unsigned char *bytes = nullptr;
        unsigned long size = 0;
        PlainEncode(Picture(), bytes, size);
        s_bytes.assign(bytes, bytes + size);
        free(bytes);
        // Runs only when the bytes are first made, and only the decode row asks for them, so a run
        // filtered to the export row writes no file.
        if (const char *path = getenv("QK_BENCH_JPEG_FILE")) {
            if (FILE *file = fopen(path, "wb")) {
                fwrite(s_bytes.data(), 1, s_bytes.size(), file);
                fclose(file);
            }
        }
    }
    return s_bytes;
}

// The baseline reader: RGB rows packed into 0xFFRRGGBB pixels.
uint32_t *PlainDecode(const std::vector<uint8_t> &bytes) {
    jpeg_decompress_struct decompress;
    jpeg_error_mgr error;
    decompress.err = jpeg_std_error(&error);
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, bytes.data(), bytes.size());
    jpeg_read_header(&decompress, TRUE);
    // Must come after jpeg_read_header, which picks a default output space, and before
    // jpeg_start_decompress, which fixes it and computes output_width and output_height.
    decompress.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompress);
    uint32_t width = decompress.output_width;
    uint32_t *pixels = static_cast<uint32_t *>(malloc(size_t(width) * decompress.output_height * 4));
    std::vector<JSAMPLE> row(size_t(width) * 3);
    while (decompress.output_scanline < decompress.output_height) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on to the next
        // row.
        uint32_t *out = pixels + size_t(decompress.output_scanline) * width;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&decompress, rows, 1);
        for (uint32_t x = 0; x < width; x++)
            out[x] = 0xFF000000u | uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return pixels;
}

// Returns a bitmap the caller must destroy, or null when the loader cannot be made or yields no
// frames.
QKImageBitmap *EngineDecode(const std::vector<uint8_t> &bytes) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKImageLoader *loader = nullptr;
    QKImageBitmap *bitmap = nullptr;
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    if (QKJPEGImageLoaderCreate(stream, loader) && loader->takeFrames(frames, count)) {
        bitmap = frames[0].bitmap;
        // Frees the array alone; the bitmap taken from it lives on and passes to the caller.
        QKMemoryDeleteArray(frames);
    }
    // The loader was created over the stream, so it goes first and the stream is closed after it.
    delete loader;
    QKSystemCloseFile(stream);
    return bitmap;
}

void Decode(benchmark::State &state) {
    const std::vector<uint8_t> &bytes = Encoded();
    QKImageBitmap *engine = EngineDecode(bytes);
    uint32_t *plain = PlainDecode(bytes);
    // Compares 1024 x 768 x 4 = 3,145,728 bytes as one block, alpha included, so rows must be
    // packed without padding. A single differing bit skips the row.
    bool same = engine != nullptr && memcmp(engine->pixels, plain, size_t(kWidth) * kHeight * 4) == 0;
    QKImageBitmapDestroy(engine);
    free(plain);
    if (!same) {
        state.SkipWithError("the loader's pixels differ from the plain loop's");
        return;
    }
    QKBenchPair(
        state, {"JPEG decode, 1024 x 768 quality 90", "plain jpeg_read_scanlines loop (goal: ratio at most 1.15)"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                QKImageBitmapDestroy(EngineDecode(bytes));
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                free(PlainDecode(bytes));
        });
}

void Encode(benchmark::State &state) {
    // Matches the 90 that PlainEncode passes to jpeg_set_quality; change both together or the two
    // sides do different work.
    QKjpegquality = 90;
    // Fetched before timing, so building the picture is not counted against the engine, which runs
    // on the same pixels as the plain loop.
    const QKImageBitmap *picture = Picture();
    QKBenchPair(
        state, {"JPEG export, 1024 x 768 quality 90", "plain jpeg_write_scanlines loop into jpeg_mem_dest"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // A new stream for each export starts from nothing, as the plain side does with
                // its null block.
                QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
                uint32_t written = 0;
                QKImageExportJPEG(picture, nullptr, stream, written);
                QKSystemCloseFile(stream);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                unsigned char *bytes = nullptr;
                unsigned long size = 0;
                PlainEncode(picture, bytes, size);
                free(bytes);
            }
        });
}

QK_BENCH_ROW(Decode, "ImageJPEG/decode");
QK_BENCH_ROW(Encode, "ImageJPEG/export");

bool Initialise() { return QKFoundationInitialize(); }

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize);
}
