// What the bitmap, scaling and palette tests share: bitmaps from pixel lists and back, and a
// run of an operation with each of its allocations failing in turn.
#pragma once

#include "foundation/foundation.h"
#include "images/image_bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A bitmap of the pixels, row by row, with its flags computed from them.
inline QKImageBitmap *MakeBitmap(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels) {
    QKImageBitmap *bitmap = nullptr;
    EXPECT_TRUE(QKImageBitmapCreateWithPixels(pixels.data(), width * 4, width, height, bitmap));
    return QKImageBitmapCheckTransparency(bitmap);
}

inline std::vector<uint32_t> Pixels(const QKImageBitmap *bitmap) {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < bitmap->height; y++)
        for (uint32_t x = 0; x < bitmap->width; x++)
            out.push_back(QKImageBitmapGetPixel(bitmap, int32_t(x), int32_t(y)));
    return out;
}

// Runs make with each of its allocations failing in turn until one run allocates nothing that
// fails: a failed run must answer false, a run that succeeded is cleaned up by undo.
inline void EachAllocationFailing(const char *what, const std::function<bool()> &make,
                                  const std::function<void()> &undo) {
    bool failed_once = false;
    for (uint32_t n = 1; n < 1000; n++) {
        QKMemoryArmFailure(n, false);
        bool made = make();
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        if (made)
            undo();
        if (!fired) {
            EXPECT_TRUE(made) << what << " with nothing failing";
            break;
        }
        EXPECT_FALSE(made) << what << ": allocation " << n << " failed";
        failed_once = true;
    }
    EXPECT_TRUE(failed_once) << what;
}
