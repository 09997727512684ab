// Icons and cursors from engine bitmaps (see windows_icons.h).
//
// The colour bitmap is a top-down DIB section with a 108-byte header whose alpha decides what
// shows. The mask is cleared rather than left as CreateBitmap leaves it: a system that reads
// the mask of a 32-bit icon must not see garbage.
#include "platform/windows/display/windows_icons.h"

#include "graphics/gfx/context.h"
#include "runtime/image_bitmap.h"

#include <vector>

namespace {

constexpr uint32_t kMaxSide = 4096;

bool ColourSection(HDC dc, uint32_t width, uint32_t height, HBITMAP &r_section, void *&r_pixels) {
    BITMAPV4HEADER header = {};
    static_assert(sizeof(header) == 108, "the icon's colour bitmap has a 108-byte header");
    header.bV4Size = sizeof(header);
    header.bV4Width = LONG(width);
    header.bV4Height = -LONG(height); // top-down
    header.bV4Planes = 1;
    header.bV4BitCount = 32;
    header.bV4V4Compression = BI_BITFIELDS;
    header.bV4RedMask = 0x00ff0000;
    header.bV4GreenMask = 0x0000ff00;
    header.bV4BlueMask = 0x000000ff;
    header.bV4AlphaMask = 0xff000000;
    r_pixels = nullptr;
    r_section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS, &r_pixels, nullptr, 0);
    return r_section != nullptr && r_pixels != nullptr;
}

} // namespace

bool QKWindowsCreateIconFromBitmap(const QKImageBitmap *bitmap, uint32_t width, uint32_t height, bool is_cursor,
                                   int32_t hot_x, int32_t hot_y, HICON &r_icon) {
    r_icon = nullptr;
    if (bitmap == nullptr || bitmap->pixels == nullptr || width == 0 || height == 0 || width > kMaxSide ||
        height > kMaxSide || bitmap->width == 0 || bitmap->height == 0)
        return false;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return false;
    HBITMAP colour = nullptr;
    void *pixels = nullptr;
    bool ok = ColourSection(screen, width, height, colour, pixels);
    ReleaseDC(nullptr, screen);
    if (!ok) {
        if (colour != nullptr)
            DeleteObject(colour);
        return false;
    }
    // The bitmap drawn scaled into the section through the graphics layer.
    std::fill_n(static_cast<uint32_t *>(pixels), size_t(width) * height, 0u);
    QKGfxContextRef context = nullptr;
    ok = QKGfxContextCreateWithPixels(width, height, width * 4, pixels, true, context);
    if (ok) {
        QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, bitmap->width, bitmap->height, bitmap->stride,
                              bitmap->pixels};
        QKGfxContextDrawPixels(context, raster, {0, 0, float(width), float(height)}, kQKGfxFilterHigh);
        ok = QKGfxContextIsValid(context);
        QKGfxContextRelease(context);
    }
    GdiFlush();
    std::vector<uint8_t> cleared(size_t((width + 15) / 16 * 2) * height, 0);
    HBITMAP mask = ok ? CreateBitmap(int(width), int(height), 1, 1, cleared.data()) : nullptr;
    if (mask != nullptr) {
        ICONINFO info = {};
        info.fIcon = is_cursor ? FALSE : TRUE;
        info.xHotspot = is_cursor ? DWORD(hot_x < 0 ? 0 : hot_x) : 0;
        info.yHotspot = is_cursor ? DWORD(hot_y < 0 ? 0 : hot_y) : 0;
        info.hbmMask = mask;
        info.hbmColor = colour;
        r_icon = CreateIconIndirect(&info);
    }
    if (mask != nullptr)
        DeleteObject(mask);
    DeleteObject(colour);
    return r_icon != nullptr;
}
