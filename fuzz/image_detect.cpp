// Whole image files through detection and import, as a file, a URL's data or a clipboard
// format reaches the engine:
//   u8 flags (bit 0: a mask file follows), [u16le length of the image when flagged]
//   the image bytes, [the mask file's bytes]
// Checks: detection leaves the stream at the start (or behind a recognised PICT's header);
// an import either fails, handing out the empty name and nothing else, or gives a record
// whose bytes are the rest of the file or a bitmap; a bitmap's pixels survive the run-length
// form and the raw ARGB writer unchanged (colours of fully transparent pixels aside, which
// the run-length form clears).
#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "images/formats/image_export.h"
#include "images/formats/image_import.h"
#include "platform/services/file_streams.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kMaxPixels = 1u << 24;
// Bitmaps above this are imported but not checked further: the checks would be most of the
// time, and large pictures take no other paths.
constexpr uint64_t kMaxCheckedPixels = 1u << 20;

std::vector<uint32_t> PixelsOf(const QKImageBitmap *bitmap) {
    std::vector<uint32_t> out;
    out.reserve(size_t(bitmap->width) * bitmap->height);
    for (uint32_t y = 0; y < bitmap->height; y++)
        for (uint32_t x = 0; x < bitmap->width; x++)
            out.push_back(bitmap->pixels[size_t(bitmap->stride / 4) * y + x]);
    return out;
}

// The header's size, when a loader reads one; pictures and failures give 0 x 0.
void HeaderSize(const uint8_t *data, size_t size, uint64_t &r_pixels) {
    r_pixels = 0;
    QKFileHandle *stream = QKSystemOpenMemoryFile(data, uint32_t(size));
    QKImageLoader *loader = nullptr;
    if (QKImageLoaderCreate(stream, loader)) {
        uint32_t width = 0, height = 0;
        if (loader->getGeometry(width, height))
            r_pixels = uint64_t(width) * height;
        delete loader;
    }
    QKSystemCloseFile(stream);
}

void CheckDetection(const uint8_t *data, size_t size) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(data, uint32_t(size));
    uint32_t format = 99;
    bool detected = QKImageDetectFormat(stream, format);
    CHECK(detected == (size >= 8));
    if (detected) {
        CHECK(format <= kQKImageFormatNetPBM);
        uint64_t at = QKSystemTell(stream);
        CHECK(at == 0 || (at == 512 && format == kQKImageFormatPicture));
    }
    QKSystemCloseFile(stream);
}

void CheckBitmap(const QKImageBitmap *bitmap) {
    if (uint64_t(bitmap->width) * bitmap->height > kMaxCheckedPixels)
        return;
    std::vector<uint32_t> pixels = PixelsOf(bitmap);
    // The raw writer: four bytes a pixel, alpha first.
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    uint32_t written = 0;
    CHECK(QKImageExport(bitmap, kQKImageExportARGB, false, nullptr, out, written));
    void *bytes = nullptr;
    uint32_t count = 0;
    CHECK(QKSystemCloseMemoryFileTakingBuffer(out, bytes, count) == 0);
    CHECK(count == written && count == pixels.size() * 4);
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i < pixels.size(); i++)
        CHECK((uint32_t(b[4 * i]) << 24 | uint32_t(b[4 * i + 1]) << 16 | uint32_t(b[4 * i + 2]) << 8 | b[4 * i + 3]) ==
              pixels[i]);
    QKMemoryDeallocate(bytes);
    if (bitmap->has_alpha)
        return; // the run-length form keeps no partial alpha
    QKImageCompressed *record = nullptr;
    CHECK(QKImageCompress(bitmap, record));
    QKImageFrame frame = {};
    CHECK(QKImageDecompress(record, frame));
    std::vector<uint32_t> back = PixelsOf(frame.bitmap);
    for (size_t i = 0; i < pixels.size(); i++)
        CHECK(back[i] == ((pixels[i] >> 24) == 0 ? 0 : pixels[i]));
    QKImageBitmapDestroy(frame.bitmap);
    QKImageCompressedDestroy(record);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        __builtin_trap();
    QKFuzzInstallAllocationBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 24))
        return 0;
    bool has_mask = data[0] & 1;
    size_t at = 1, image_size = size - 1;
    if (has_mask) {
        if (size < 3)
            return 0;
        image_size = size_t(data[1] | data[2] << 8);
        at = 3;
        if (image_size > size - at)
            image_size = size - at;
    }
    const uint8_t *image = data + at, *mask = image + image_size;
    size_t mask_size = size - at - image_size;
    uint64_t pixels = 0;
    HeaderSize(image, image_size, pixels);
    if (pixels > kMaxPixels)
        return 0;
    CheckDetection(image, image_size);
    QKFuzzBoundAllocations(size, kQKFuzzAllocationFloor + 8 * pixels);
    QKFileHandle *stream = QKSystemOpenMemoryFile(image, uint32_t(image_size));
    QKFileHandle *mask_stream = has_mask ? QKSystemOpenMemoryFile(mask, uint32_t(mask_size)) : nullptr;
    QKPoint hot = {0, 0};
    QKStringRef name = nullptr;
    QKImageCompressed *record = nullptr;
    QKImageBitmap *bitmap = nullptr;
    bool imported = QKImageImportFromStream(stream, mask_stream, hot, name, record, bitmap);
    QKFuzzLiftAllocationBound();
    if (!imported) {
        CHECK(record == nullptr && bitmap == nullptr && name != nullptr && QKStringGetLength(name) == 0);
    } else {
        CHECK((record == nullptr) != (bitmap == nullptr));
        if (record != nullptr) {
            CHECK(record->kind != 0 && record->data_size <= image_size);
            CHECK(memcmp(record->data, image + image_size - record->data_size, record->data_size) == 0);
        } else {
            CheckBitmap(bitmap);
        }
    }
    QKValueRelease(name);
    QKImageCompressedDestroy(record);
    QKImageBitmapDestroy(bitmap);
    QKSystemCloseFile(mask_stream);
    QKSystemCloseFile(stream);
    return 0;
}
