// What the X bitmap, X pixmap and NetPBM fuzz targets share: one whole load through a
// format's loader over the input, under the allocation bound, and the round trip of what
// loaded through the binary PPM writer (the colours) and the PBM-mask writer (which pixels
// are transparent), read back by the NetPBM loader and the mask reader to equal pixels.
// Pixels these loaders make are opaque or transparent black, so those two files hold all
// of a bitmap. Headers of more than 16 M pixels are not loaded.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"

inline void QKFuzzImageTextFormatsInitialize() {
    if (!QKFoundationInitialize())
        abort();
    QKFuzzInstallAllocationBound();
}

typedef bool (*QKFuzzLoaderCreate)(QKFileHandle *, QKImageLoader *&);

// The bytes a writer put into a new memory stream, or null (the caller frees them).
inline void *QKFuzzWrite(bool (*writer)(const QKImageBitmap *, QKFileHandle *, uint32_t &),
                         const QKImageBitmap *bitmap, uint32_t &r_length) {
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    uint32_t written = 0;
    CHECK(writer(bitmap, stream, written));
    void *bytes = nullptr;
    CHECK(QKSystemCloseMemoryFileTakingBuffer(stream, bytes, r_length) == kQKSystemStreamOk);
    CHECK(r_length == written);
    return bytes;
}

inline void QKFuzzRoundTrip(const QKImageBitmap *bitmap) {
    uint32_t ppm_length = 0, pbm_length = 0;
    void *ppm = QKFuzzWrite(QKImageExportPPM, bitmap, ppm_length);
    void *pbm = QKFuzzWrite(QKImageExportPBMMask, bitmap, pbm_length);
    QKFileHandle *colours = QKSystemOpenMemoryFile(ppm, ppm_length), *mask = QKSystemOpenMemoryFile(pbm, pbm_length);
    QKImageBitmap *back = nullptr, *kept = nullptr;
    CHECK(QKNetPBMReadMask(colours, back));
    CHECK(QKNetPBMReadMask(mask, kept));
    CHECK(back->width == bitmap->width && back->height == bitmap->height);
    CHECK(kept->width == bitmap->width && kept->height == bitmap->height);
    for (uint32_t y = 0; y < bitmap->height; y++)
        for (uint32_t x = 0; x < bitmap->width; x++) {
            uint32_t pixel = QKImageBitmapGetPixel(bitmap, int32_t(x), int32_t(y));
            CHECK(pixel >> 24 == 0 || pixel >> 24 == 0xFF);
            uint32_t white = QKImageBitmapGetPixel(kept, int32_t(x), int32_t(y)) == 0xFFFFFFFFu;
            uint32_t again = white ? QKImageBitmapGetPixel(back, int32_t(x), int32_t(y)) : 0;
            CHECK(again == pixel);
        }
    QKImageBitmapDestroy(back);
    QKImageBitmapDestroy(kept);
    QKSystemCloseFile(colours);
    QKSystemCloseFile(mask);
    QKMemoryDeallocate(ppm);
    QKMemoryDeallocate(pbm);
}

inline void QKFuzzImageTextFormat(const uint8_t *data, size_t size, QKFuzzLoaderCreate create,
                                  uint32_t format) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(data, uint32_t(size));
    QKImageLoader *loader = nullptr;
    CHECK(create(stream, loader));
    CHECK(loader->getFormat() == format);
    QKFuzzBoundAllocations(size);
    uint32_t width = 0, height = 0;
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    bool loaded = loader->getGeometry(width, height) && uint64_t(width) * height <= (1u << 24) &&
                  loader->takeFrames(frames, count);
    QKFuzzLiftAllocationBound();
    if (loaded) {
        CHECK(count == 1);
        CHECK(frames[0].bitmap->width == width && frames[0].bitmap->height == height);
        QKFuzzRoundTrip(frames[0].bitmap);
    }
    QKImageFrameListDestroy(frames, count);
    delete loader;
    QKSystemCloseFile(stream);
    QKErrorFetch();
}
