// GIF bytes through the loader: every frame it composes is the screen's size, each pixel
// opaque or transparent black, and as many as the frame count says. Each frame that a palette
// holds exactly goes back out through the palette writer and reads back equal; the first
// frame also goes through the bitmap writer (dithered or not, by the input's last byte) and
// reads back at its size. The round trips are left to inputs of at most 4 M pixels of frames.
//
// A walk over the blocks first finds the screen and every image's size: inputs whose screen
// or images pass 16 M pixels, or whose frames (each a copy of the whole screen) would pass
// 16 M pixels together, are skipped. Allocations are then bounded by what those sizes give
// (the canvas and its copies, giflib's raster of the largest image) above the usual floor.
#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "images/formats/image_gif.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kMaxPixels = 16u << 20;
constexpr uint64_t kMaxFramePixels = 16u << 20;
// The writers' round trips cost several passes a frame: only smaller inputs take them, so
// that each input stays within the run's time-out.
constexpr uint64_t kMaxRoundTripPixels = 4u << 20;

struct Sizes {
    uint64_t screen = 0;
    uint64_t largest = 0; // pixels of the largest image
    uint64_t images = 0;
};

uint32_t Word(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// The sizes the blocks announce, as far as the bytes go.
Sizes Walk(const uint8_t *data, size_t size) {
    Sizes s;
    if (size < 13)
        return s;
    s.screen = uint64_t(Word(data + 6)) * Word(data + 8);
    size_t at = 13;
    if (data[10] & 0x80)
        at += 3u << ((data[10] & 7) + 1);
    auto skip_blocks = [&] {
        while (at < size && data[at] != 0)
            at += 1 + size_t(data[at]);
        at++;
    };
    while (at < size) {
        uint8_t kind = data[at++];
        if (kind == 0x21) {
            // giflib's slurp reads on past an empty first sub-block as if it were data: the
            // first one is skipped whatever its size, then blocks up to a zero one.
            at++;
            if (at < size)
                at += 1 + size_t(data[at]);
            skip_blocks();
        } else if (kind == 0x2c) {
            if (at + 9 > size)
                break;
            s.largest = std::max<uint64_t>(s.largest, uint64_t(Word(data + at + 4)) * Word(data + at + 6));
            s.images++;
            uint8_t packed = data[at + 8];
            at += 9;
            if (packed & 0x80)
                at += 3u << ((packed & 7) + 1);
            at++;
            skip_blocks();
        } else {
            break;
        }
    }
    return s;
}

bool LoadFrames(const void *bytes, uint32_t length, QKImageFrame *&r_frames, uint32_t &r_count,
                uint32_t &r_counted) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes, length);
    QKImageLoader *loader = nullptr;
    bool ok = stream != nullptr && QKGIFImageLoaderCreate(stream, loader);
    if (ok) {
        r_counted = loader->getFrameCount();
        ok = loader->takeFrames(r_frames, r_count);
    }
    delete loader;
    QKSystemCloseFile(stream);
    return ok;
}

bool SamePixels(const QKImageBitmap *a, const QKImageBitmap *b) {
    if (a->width != b->width || a->height != b->height)
        return false;
    for (uint32_t y = 0; y < a->height; y++)
        if (memcmp(reinterpret_cast<const uint8_t *>(a->pixels) + size_t(a->stride) * y,
                   reinterpret_cast<const uint8_t *>(b->pixels) + size_t(b->stride) * y, size_t(a->width) * 4) != 0)
            return false;
    return true;
}

// The writer's bytes read back as one frame.
bool ReadBack(QKFileHandle *written, QKImageFrame *&r_frames, uint32_t &r_count) {
    void *bytes = nullptr;
    uint32_t length = 0;
    if (QKSystemCloseMemoryFileTakingBuffer(written, bytes, length) != kQKSystemStreamOk)
        return false;
    uint32_t counted = 0;
    bool ok = LoadFrames(bytes, length, r_frames, r_count, counted);
    QKMemoryDeallocate(bytes);
    return ok && r_count == 1 && counted == 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        __builtin_trap();
    QKFuzzInstallAllocationBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > UINT32_MAX)
        return 0;
    Sizes sizes = Walk(data, size);
    if (sizes.screen > kMaxPixels || sizes.largest > kMaxPixels || sizes.screen * sizes.images > kMaxFramePixels)
        return 0;
    QKFuzzBoundAllocations(size, kQKFuzzAllocationFloor + size_t(std::max(sizes.screen * 4, sizes.largest)));

    QKImageFrame *frames = nullptr;
    uint32_t count = 0, counted = 0;
    if (LoadFrames(data, uint32_t(size), frames, count, counted)) {
        CHECK(count >= 1 && count == counted);
        uint32_t width = frames[0].bitmap->width, height = frames[0].bitmap->height;
        CHECK(uint64_t(width) * height == sizes.screen);
        bool round_trips = sizes.screen * count <= kMaxRoundTripPixels;
        for (uint32_t i = 0; i < count; i++) {
            const QKImageBitmap *bitmap = frames[i].bitmap;
            CHECK(bitmap->width == width && bitmap->height == height);
            for (uint32_t y = 0; y < height; y++) {
                const uint32_t *row = reinterpret_cast<const uint32_t *>(
                    reinterpret_cast<const uint8_t *>(bitmap->pixels) + size_t(bitmap->stride) * y);
                for (uint32_t x = 0; x < width; x++)
                    CHECK(row[x] == 0 || row[x] >> 24 == 255);
            }

            QKImageIndexedBitmap *indexed = nullptr;
            if (!round_trips || !QKImageBitmapToIndexedExact(bitmap, indexed))
                continue;
            QKFileHandle *written = QKSystemOpenWritableMemoryFile();
            uint32_t length = 0;
            CHECK(QKImageExportGIFIndexed(indexed, written, length));
            QKImageIndexedBitmapDestroy(indexed);
            QKImageFrame *back = nullptr;
            uint32_t back_count = 0;
            CHECK(ReadBack(written, back, back_count));
            CHECK(SamePixels(bitmap, back[0].bitmap));
            QKImageFrameListDestroy(back, back_count);
        }

        if (round_trips) {
            QKFileHandle *written = QKSystemOpenWritableMemoryFile();
            uint32_t length = 0;
            CHECK(QKImageExportGIF(frames[0].bitmap, written, (data[size - 1] & 1) != 0, length));
            QKImageFrame *back = nullptr;
            uint32_t back_count = 0;
            CHECK(ReadBack(written, back, back_count));
            CHECK(back[0].bitmap->width == width && back[0].bitmap->height == height);
            QKImageFrameListDestroy(back, back_count);
        }
        QKImageFrameListDestroy(frames, count);
    }
    QKFuzzLiftAllocationBound();
    return 0;
}
