// What the BMP and XWD fuzz targets share: a loader run over the input, its frame written
// back through the BMP writer and read again. The writer keeps every opaque pixel; a pixel
// of alpha 0 comes back as the white entry of a palette file, or opaque with its colour
// bytes in a 24-bit one, and partial alpha is dropped. Headers of more than 16 M pixels are
// skipped; everything else allocates within the bound of fuzz_allocation.h above one
// bitmap of the header's size. The round trip is left out above 1 M pixels, where its
// instrumented passes over every pixel would take seconds (a run-length header of a few
// bytes may promise that many).
#pragma once

#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"

#include <cstddef>
#include <cstdint>

constexpr uint64_t kQKFuzzImageMaxPixels = 16u << 20;
constexpr uint64_t kQKFuzzImageMaxRoundTripPixels = 1u << 20;

inline void QKFuzzImageInitialize() {
    if (!QKFoundationInitialize())
        __builtin_trap();
    QKFuzzInstallAllocationBound();
}

// The pixel that a BMP file written from the pixel gives back.
inline uint32_t QKFuzzPixelThroughBMP(uint32_t pixel, bool palette) {
    if (pixel >> 24 == 0 && palette)
        return 0xFFFFFFFFu;
    return pixel | 0xFF000000u;
}

inline void QKFuzzCheckBMPRoundTrip(const QKImageBitmap *bitmap) {
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    if (out == nullptr)
        return;
    uint32_t written = 0;
    if (QKImageExportBMP(bitmap, out, written)) {
        CHECK(out->getSize() == written);
        CHECK(out->seek(0, kQKFileSeekSet));
        uint8_t bits = 0;
        uint32_t count = 0;
        CHECK(out->seek(28, kQKFileSeekSet) && out->read(&bits, 1, count) && count == 1);
        CHECK(out->seek(0, kQKFileSeekSet));
        QKImageLoader *loader = nullptr;
        QKImageFrame *frames = nullptr;
        uint32_t frame_count = 0;
        if (QKBMPImageLoaderCreate(out, loader)) {
            CHECK(loader->takeFrames(frames, frame_count) && frame_count == 1);
            const QKImageBitmap *back = frames[0].bitmap;
            CHECK(back->width == bitmap->width && back->height == bitmap->height);
            for (uint32_t y = 0; y < bitmap->height; y++)
                for (uint32_t x = 0; x < bitmap->width; x++)
                    CHECK(QKImageBitmapGetPixel(back, int32_t(x), int32_t(y)) ==
                          QKFuzzPixelThroughBMP(QKImageBitmapGetPixel(bitmap, int32_t(x), int32_t(y)), bits <= 8));
            QKImageFrameListDestroy(frames, frame_count);
            delete loader;
        }
    }
    out->close();
}

// Loads the input through the loader that make creates over a stream, and checks what loads.
template <typename Make> void QKFuzzImageRun(const uint8_t *data, size_t size, Make make) {
    if (size > UINT32_MAX)
        return;
    QKFileHandle *stream = QKSystemOpenMemoryFile(data, uint32_t(size));
    QKImageLoader *loader = nullptr;
    if (stream == nullptr || !make(stream, loader)) {
        if (stream != nullptr)
            stream->close();
        return;
    }
    uint32_t width = 0, height = 0;
    if (loader->getGeometry(width, height) && uint64_t(width) * height <= kQKFuzzImageMaxPixels) {
        QKFuzzBoundAllocations(size, kQKFuzzAllocationFloor + size_t(width) * height * 4);
        QKImageFrame *frames = nullptr;
        uint32_t count = 0;
        if (loader->takeFrames(frames, count)) {
            CHECK(count == 1);
            const QKImageBitmap *bitmap = frames[0].bitmap;
            CHECK(bitmap->width == width && bitmap->height == height);
            // A second take finds nothing: the frames are the caller's.
            QKImageFrame *again = nullptr;
            uint32_t again_count = 1;
            CHECK(loader->takeFrames(again, again_count) && again_count == 0);
            if (uint64_t(width) * height <= kQKFuzzImageMaxRoundTripPixels)
                QKFuzzCheckBMPRoundTrip(bitmap);
            QKImageFrameListDestroy(frames, count);
        }
        QKFuzzLiftAllocationBound();
    }
    delete loader;
    stream->close();
    QKErrorFetch();
}
