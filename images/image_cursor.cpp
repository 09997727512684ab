// Images as cursors (see image.h): the platform cursor of an image, fitted to what the
// display's cursors can show, and the two cursor slots the "cursor" and "defaultcursor"
// settings fill from images.
#include "images/image.h"

#include "foundation/foundation.h"
#include "images/image_bitmap.h"
#include "images/image_scale.h"
#include "images/palette.h"
#include "runtime/display.h"
#include "runtime/screen_rules.h"

#include <algorithm>

// Each slot owns its cursor: installAsCursor frees the one it replaces, and QKImageFreeCursors
// empties both.
QKCursorRef QKimagecursor = nullptr;
QKCursorRef QKdefaultimagecursor = nullptr;

namespace {

// The spline scaler: the best filter.
constexpr uint32_t kBestScale = 2;

// Two colours, black and white or the bitmap's own two, mapped with dithering.
bool ReduceToTwoColours(QKImageBitmap *&x_bitmap, bool monochrome) {
    QKColor palette[2] = {{0xff000000u, 0, 0, 0, 0}, {0xffffffffu, 0xffff, 0xffff, 0xffff, 0}};
    QKColor *chosen = palette;
    if (!monochrome && !QKPaletteCreateOptimised(x_bitmap, 2, chosen))
        return false;
    QKImageIndexedBitmap *indexed = nullptr;
    QKImageBitmap *reduced = nullptr;
    bool ok = QKImageBitmapMapToPalette(x_bitmap, chosen, 2, true, true, indexed) &&
              QKImageIndexedBitmapToBitmap(indexed, reduced);
    QKImageIndexedBitmapDestroy(indexed);
    // Only a palette allocated by QKPaletteCreateOptimised is freed; the black and white one lives
    // on the stack.
    if (chosen != palette)
        QKMemoryDeleteArray(chosen);
    if (!ok)
        return false;
    // The input goes only after both conversions have succeeded. On failure x_bitmap is unchanged
    // and still the caller's to destroy, as createCursor does.
    QKImageBitmapDestroy(x_bitmap);
    x_bitmap = reduced;
    return true;
}

} // namespace

void QKImageCursorScaledSize(uint32_t width, uint32_t height, int32_t hot_x, int32_t hot_y, uint32_t max_size,
                             uint32_t &r_width, uint32_t &r_height, int32_t &r_hot_x, int32_t &r_hot_y) {
    uint32_t larger = std::max(width, height);
    r_width = width, r_height = height, r_hot_x = hot_x, r_hot_y = hot_y;
    // A max_size of 0 means no limit. An empty image also returns here, so the divisions below
    // never see a larger side of 0.
    if (max_size == 0 || larger <= max_size)
        return;
    // Each side keeps at least one pixel; 64-bit products cannot wrap.
    r_width = uint32_t(std::max<uint64_t>(1, uint64_t(width) * max_size / larger));
    r_height = uint32_t(std::max<uint64_t>(1, uint64_t(height) * max_size / larger));
    // The hot spot shrinks by the same ratio as the sides and so stays over the same part of the
    // picture. With a limit of 32, a 64 x 32 image with hot spot (10, 20) becomes 32 x 16 with hot
    // spot (5, 10).
    r_hot_x = int32_t(int64_t(max_size) * hot_x / int64_t(larger));
    r_hot_y = int32_t(int64_t(max_size) * hot_y / int64_t(larger));
}

QKCursorRef QKImage::createCursor() {
    if (QKdisplay == nullptr)
        return nullptr;
    const QKCursorCapabilities &caps = QKcursorcapabilities;
    bool saved_switch = QKalwaysbuffer;
    QKalwaysbuffer = true;
    openRep();
    QKImageBitmap *copy = nullptr;
    bool premultiplied = caps.alpha && caps.color;
    bool ok = copyBitmap(premultiplied, copy);
    closeRep();
    // The switch is global, so it is restored before the result is tested and no return path
    // leaves it changed.
    QKalwaysbuffer = saved_switch;
    if (!ok)
        return nullptr;
    uint32_t w, h;
    int32_t hx, hy;
    QKImageCursorScaledSize(copy->width, copy->height, getHotX(), getHotY(), caps.max_size, w, h, hx, hy);
    if (w != copy->width || h != copy->height) {
        QKImageBitmap *scaled = nullptr;
        if (!QKImageBitmapScale(copy, w, h, kBestScale, scaled)) {
            QKImageBitmapDestroy(copy);
            return nullptr;
        }
        QKImageBitmapDestroy(copy);
        copy = scaled;
    }
    // Transparency is dithered before the colours are reduced, and both work on the bitmap at its
    // final size, because scaling afterwards would blend the dithered pixels again.
    if (!caps.alpha && copy->has_transparency)
        QKImageBitmapDitherAlpha(copy);
    if (!caps.color && !ReduceToTwoColours(copy, caps.monochrome)) {
        QKImageBitmapDestroy(copy);
        return nullptr;
    }
    QKCursorRef cursor = QKdisplay->createImageCursor(copy, int16_t(hx), int16_t(hy));
    QKImageBitmapDestroy(copy);
    return cursor;
}

bool QKImage::installAsCursor(bool current) {
    QKCursorRef cursor = createCursor();
    if (cursor == nullptr)
        return false;
    QKCursorRef &slot = current ? QKimagecursor : QKdefaultimagecursor;
    QKCursorRef old = slot;
    // The slot takes the new cursor before the old one is freed, so it never names a freed cursor.
    // When createCursor fails, the old cursor stays installed.
    slot = cursor;
    if (old != nullptr && QKdisplay != nullptr)
        QKdisplay->freeCursor(old);
    return true;
}

void QKImageFreeCursors() {
    if (QKdisplay != nullptr) {
        QKdisplay->freeCursor(QKimagecursor);
        QKdisplay->freeCursor(QKdefaultimagecursor);
    }
    // The slots are cleared even without a display, when there is nothing to free them with.
    QKimagecursor = QKdefaultimagecursor = nullptr;
}
