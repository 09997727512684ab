// The PNG loader on whole files: what loads is written again by the PNG writer and read
// back, and must give the same pixels (transparent ones by their alpha alone, since the
// palette form keeps one colour for them). Headers of more than 16 M pixels are skipped;
// every other allocation is bounded by the input's size above a floor that covers the
// declared bitmap and libpng's own chunk limit.
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "foundation/foundation.h"
#include "images/formats/image_png.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kMaximumPixels = 16u << 20;
// libpng allocates a chunk's declared length (up to 8000000 bytes) before reading it.
constexpr size_t kChunkAllowance = 8u << 20;

QKImageBitmap *Load(const void *bytes, size_t size) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes, uint32_t(size));
    QKImageLoader *loader = nullptr;
    QKImageBitmap *bitmap = nullptr;
    if (stream != nullptr && QKPNGImageLoaderCreate(stream, loader)) {
        QKImageFrame *frames = nullptr;
        uint32_t count = 0;
        if (loader->takeFrames(frames, count)) {
            CHECK(count == 1 && frames[0].bitmap != nullptr);
            bitmap = frames[0].bitmap;
            frames[0].bitmap = nullptr;
            QKImageFrameListDestroy(frames, count);
        }
        delete loader;
    }
    QKSystemCloseFile(stream);
    return bitmap;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool initialised = [] {
        QKFoundationInitialize();
        QKscreengamma = 2.2;
        QKFuzzInstallAllocationBound();
        return true;
    }();
    (void)initialised;
    if (size > UINT32_MAX)
        return 0;
    uint64_t pixels = 0;
    if (size >= 24) {
        uint32_t width = uint32_t(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19];
        uint32_t height = uint32_t(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23];
        pixels = uint64_t(width) * height;
        if (pixels > kMaximumPixels)
            return 0;
    }
    QKFuzzBoundAllocations(size, kQKFuzzAllocationFloor + kChunkAllowance + size_t(pixels) * 8);
    QKImageBitmap *bitmap = Load(data, size);
    if (bitmap != nullptr) {
        CHECK(bitmap->width != 0 && bitmap->height != 0);
        QKFileHandle *out = QKSystemOpenWritableMemoryFile();
        uint32_t written = 0;
        CHECK(QKImageExportPNG(bitmap, nullptr, out, written));
        void *bytes = nullptr;
        uint32_t count = 0;
        CHECK(QKSystemCloseMemoryFileTakingBuffer(out, bytes, count) == 0 && count == written);
        QKImageBitmap *back = Load(bytes, count);
        CHECK(back != nullptr && back->width == bitmap->width && back->height == bitmap->height);
        for (uint32_t y = 0; y < bitmap->height; y++)
            for (uint32_t x = 0; x < bitmap->width; x++) {
                uint32_t a = bitmap->pixels[size_t(y) * bitmap->stride / 4 + x];
                uint32_t b = back->pixels[size_t(y) * back->stride / 4 + x];
                CHECK(a >> 24 == 0 ? b >> 24 == 0 : a == b);
            }
        QKImageBitmapDestroy(back);
        QKMemoryDeallocate(bytes);
        QKImageBitmapDestroy(bitmap);
    }
    QKFuzzLiftAllocationBound();
    QKErrorFetch();
    return 0;
}
