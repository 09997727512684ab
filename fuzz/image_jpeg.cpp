// JPEG bytes through the loader: a header over 16 M pixels is skipped, the rest is decoded
// under an allocation bound that follows the declared size (a few bytes a pixel: the bitmap
// and the library's coefficient arrays), since a small file may rightly declare a large
// picture. What loads must be the header's size; up to 1 M pixels it must also be wholly
// opaque, decode again to the same pixels, and survive the writer: its bytes load back at the
// same size. The EXIF reader also runs over the raw input, a block whose every offset is
// hostile. Profiles meet a display that applies some transforms and fails others.
#include <cstdint>
#include <cstring>

#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "images/formats/image_formats.h"
#include "images/formats/image_jpeg.h"
#include "images/color_space.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"
#include "runtime/display.h"
#include "runtime/globals.h"

namespace {

constexpr uint64_t kPixelLimit = 16u << 20;

// A display that makes a transform of every ICC profile and applies it only to profiles of
// even length (turning the pixels' colour bytes over), so that both the managed path and the
// ink formula after a failed transform run.
class ProfileDisplay : public QKDisplay {
public:
    QKColorTransformRef createColorTransform(const QKColorSpaceInfo &info) override {
        m_even = info.type == kQKColorSpaceTypeICC && info.icc.size % 2 == 0;
        return reinterpret_cast<QKColorTransformRef>(&m_record);
    }
    void freeColorTransform(QKColorTransformRef transform) override { CHECK(transform != nullptr); }
    bool transformImageColors(QKColorTransformRef, QKImageBitmap *bitmap) override {
        if (!m_even)
            return false;
        for (size_t i = 0, n = size_t(bitmap->width) * bitmap->height; i < n; i++)
            bitmap->pixels[i] = 0xFF000000u | ~bitmap->pixels[i];
        return true;
    }

private:
    bool m_even = false;
    char m_record = 0;
};

// The decoded picture, or null; the header's size either way (0 when it failed).
QKImageBitmap *Decode(const void *bytes, size_t size, uint32_t &r_width, uint32_t &r_height) {
    r_width = r_height = 0;
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes, uint32_t(size));
    CHECK(stream != nullptr);
    QKImageLoader *loader = nullptr;
    CHECK(QKJPEGImageLoaderCreate(stream, loader));
    QKImageBitmap *bitmap = nullptr;
    if (loader->getGeometry(r_width, r_height) && uint64_t(r_width) * r_height <= kPixelLimit) {
        // Rows are whole blocks of up to 16 x 16 pixels inside the library.
        uint64_t padded = (uint64_t(r_width) + 16) * (uint64_t(r_height) + 16);
        QKFuzzBoundAllocations(size, kQKFuzzAllocationFloor + size_t(padded) * 8);
        QKImageFrame *frames = nullptr;
        uint32_t count = 0;
        if (loader->takeFrames(frames, count)) {
            CHECK(count == 1 && frames != nullptr);
            bitmap = frames[0].bitmap;
            QKMemoryDeleteArray(frames);
        }
        QKFuzzLiftAllocationBound();
    }
    delete loader;
    QKSystemCloseFile(stream);
    return bitmap;
}

bool SamePixels(const QKImageBitmap *a, const QKImageBitmap *b) {
    if (a->width != b->width || a->height != b->height)
        return false;
    for (uint32_t y = 0; y < a->height; y++)
        if (memcmp(reinterpret_cast<const uint8_t *>(a->pixels) + size_t(y) * a->stride,
                   reinterpret_cast<const uint8_t *>(b->pixels) + size_t(y) * b->stride, size_t(a->width) * 4) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        __builtin_trap();
    QKFuzzInstallAllocationBound();
    QKdisplay = new ProfileDisplay;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 22))
        return 0;
    uint32_t orientation = 0;
    QKJPEGReadExifOrientation(data, uint32_t(size), orientation);

    uint32_t width = 0, height = 0;
    QKImageBitmap *bitmap = Decode(data, size, width, height);
    if (bitmap == nullptr)
        return 0;
    CHECK(bitmap->width == width && bitmap->height == height && bitmap->stride == width * 4);
    CHECK(!bitmap->has_transparency);

    // The checks over every pixel, the second decode and the writer take time with the
    // pixels, not the input (and the coverage counters make each pixel dear): pictures up
    // to 1 M pixels only, so that a large declared size does not stall the run.
    if (uint64_t(width) * height <= (1u << 20)) {
        for (size_t i = 0, n = size_t(width) * height; i < n; i++)
            CHECK(bitmap->pixels[i] >> 24 == 0xFF);
        uint32_t again_width = 0, again_height = 0;
        QKImageBitmap *again = Decode(data, size, again_width, again_height);
        CHECK(again != nullptr && SamePixels(bitmap, again));
        QKImageBitmapDestroy(again);

        QKjpegquality = uint16_t(size % 101);
        QKImageExportOptions options = {kQKImageExportHasDensity, double(size % 400)};
        QKFileHandle *out = QKSystemOpenWritableMemoryFile();
        CHECK(out != nullptr);
        uint32_t written = 0;
        CHECK(QKImageExportJPEG(bitmap, &options, out, written));
        CHECK(written == out->getSize());
        void *bytes = nullptr;
        uint32_t length = 0;
        CHECK(QKSystemCloseMemoryFileTakingBuffer(out, bytes, length) == 0);
        uint32_t back_width = 0, back_height = 0;
        QKImageBitmap *back = Decode(bytes, length, back_width, back_height);
        CHECK(back != nullptr && back->width == width && back->height == height);
        QKImageBitmapDestroy(back);
        QKMemoryDeallocate(bytes);
    }
    QKImageBitmapDestroy(bitmap);
    return 0;
}
