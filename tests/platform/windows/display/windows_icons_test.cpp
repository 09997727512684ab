// Icons and cursors from engine bitmaps under Wine: CreateIconIndirect's result read back
// with GetIconInfo (kind, hot spot, the colour bitmap's size and pixels, the mask's size),
// the display's image cursor, and the refusals (no bitmap, a side of 0, too large).
#include "platform/windows/display/windows_icons.h"

#include "display_test_support.h"
#include "platform/windows/display/windows_display.h"
#include "runtime/image_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Bitmap {
    Bitmap(uint32_t w, uint32_t h, uint32_t pixel) : words(w * h, pixel), bitmap{w, h, w * 4, words.data(), true, false} {}
    std::vector<uint32_t> words;
    QKImageBitmap bitmap;
};

// The colour bitmap's rows, top-down, 32 bits a pixel.
std::vector<uint32_t> ColourPixels(HBITMAP colour, uint32_t w, uint32_t h) {
    std::vector<uint32_t> out(w * h, 0xDEADBEEF);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = LONG(w);
    info.bmiHeader.biHeight = -LONG(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, colour, 0, h, out.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return out;
}

// An icon is made with the hot spot 0, 0, which the system reads back as its centre.
TEST(WindowsIcons, ACursorCarriesItsHotSpotSizeAndPixels) {
    struct Case {
        bool cursor;
        int32_t hx, hy;
        DWORD want_hx, want_hy;
    } cases[] = {{true, 3, 4, 3, 4}, {false, 3, 4, 8, 4}, {true, -2, 1, 0, 1}};
    for (const Case &c : cases) {
        Bitmap b(16, 8, 0xFF336699u);
        b.words[0] = 0; // one transparent pixel
        HICON icon = nullptr;
        ASSERT_TRUE(QKWindowsCreateIconFromBitmap(&b.bitmap, 16, 8, c.cursor, c.hx, c.hy, icon));
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        EXPECT_EQ(info.fIcon, c.cursor ? FALSE : TRUE);
        EXPECT_EQ(info.xHotspot, c.want_hx);
        EXPECT_EQ(info.yHotspot, c.want_hy);
        BITMAP colour = {}, mask = {};
        ASSERT_NE(info.hbmColor, nullptr);
        ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof colour, &colour));
        EXPECT_EQ(colour.bmWidth, 16);
        EXPECT_EQ(colour.bmHeight, 8);
        ASSERT_TRUE(GetObjectW(info.hbmMask, sizeof mask, &mask));
        EXPECT_EQ(mask.bmWidth, 16);
        std::vector<uint32_t> pixels = ColourPixels(info.hbmColor, 16, 8);
        EXPECT_EQ(pixels[0], 0u);
        EXPECT_EQ(pixels[1], 0xFF336699u);
        EXPECT_EQ(pixels[16 * 8 - 1], 0xFF336699u);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(WindowsIcons, BadSizesMakeNoIcon) {
    Bitmap b(4, 4, 0xFF000000u);
    Bitmap empty(0, 4, 0);
    empty.bitmap.pixels = nullptr;
    HICON icon = reinterpret_cast<HICON>(1);
    EXPECT_FALSE(QKWindowsCreateIconFromBitmap(nullptr, 4, 4, true, 0, 0, icon));
    EXPECT_EQ(icon, nullptr);
    EXPECT_FALSE(QKWindowsCreateIconFromBitmap(&b.bitmap, 0, 4, true, 0, 0, icon));
    EXPECT_FALSE(QKWindowsCreateIconFromBitmap(&b.bitmap, 4, 100000, true, 0, 0, icon));
    EXPECT_FALSE(QKWindowsCreateIconFromBitmap(&empty.bitmap, 4, 4, true, 0, 0, icon));
    EXPECT_EQ(icon, nullptr);
}

// The display's image cursor is a kind-2 record holding the converted handle.
TEST(WindowsIcons, TheDisplaysImageCursorHoldsTheConvertedCursor) {
    QKWindowsDisplay *display = OpenTestDisplay();
    ASSERT_NE(display, nullptr);
    Bitmap b(32, 32, 0xFF00FF00u);
    QKCursorRef cursor = display->createImageCursor(&b.bitmap, 5, 6);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->kind, kQKCursorKindImage);
    ASSERT_NE(cursor->value, 0u);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(cursor->value), &info));
    EXPECT_EQ(info.fIcon, FALSE);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 6u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    display->freeCursor(cursor);
    CloseTestDisplay(display);
}

} // namespace
