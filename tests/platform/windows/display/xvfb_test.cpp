// The Windows display on a real screen: Wine's X11 driver on an Xvfb server of 1024 x 768
// (run by the "xvfb" test of tests/CMakeLists.txt, which sets QK_XVFB; skipped elsewhere).
#include <windows.h>

#include "display_test_support.h"

#include "platform/windows/display/windows_display.h"
#include "runtime/globals.h"
#include "runtime/image_bitmap.h"
#include "script/parameter.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Xvfb : public DisplayTest {
protected:
    void SetUp() override {
        if (std::getenv("QK_XVFB") == nullptr)
            GTEST_SKIP() << "needs the X11 driver on Xvfb";
        DisplayTest::SetUp();
        ASSERT_TRUE(display->open());
        display->resetCursors();
    }
    void TearDown() override {
        if (display == nullptr)
            return;
        for (HWND w : made)
            if (IsWindow(w))
                DestroyWindow(w);
        for (QKCursorRef &c : QKcursors) {
            display->freeCursor(c);
            c = nullptr;
        }
        display->close(true);
        DisplayTest::TearDown();
    }
    // A shown popup filled with the colour, painted and flushed to the screen.
    HWND coloured(int x, int y, int w, int h, COLORREF color) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA info = {};
            info.lpfnWndProc = DefWindowProcA;
            info.hInstance = GetModuleHandleW(nullptr);
            info.lpszClassName = "QKXvfbPlain";
            RegisterClassA(&info);
            registered = true;
        }
        HWND window = CreateWindowExA(WS_EX_TOPMOST, "QKXvfbPlain", "", WS_POPUP, x, y, w, h, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        made.push_back(window);
        ShowWindow(window, SW_SHOWNA);
        UpdateWindow(window);
        HDC dc = GetDC(window);
        HBRUSH brush = CreateSolidBrush(color);
        RECT all = {0, 0, w, h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
        GdiFlush();
        pump();
        return window;
    }
    void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    std::vector<HWND> made;
};

uint32_t Pixel(const QKImageBitmap *bitmap, uint32_t x, uint32_t y) {
    return reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) + y * bitmap->stride)[x];
}

// Every pixel of the bitmap is the opaque colour (0xRRGGBB).
void ExpectFilled(const QKImageBitmap *bitmap, uint32_t rgb) {
    for (uint32_t y = 0; y < bitmap->height; y++)
        for (uint32_t x = 0; x < bitmap->width; x++)
            if (Pixel(bitmap, x, y) != (0xFF000000u | rgb)) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << Pixel(bitmap, x, y);
                return;
            }
}

TEST_F(Xvfb, MonitorsAreTheScreen) {
    EXPECT_EQ(display->getScreenWidth(), 1024);
    EXPECT_EQ(display->getScreenHeight(), 768);
    QKDisplayInfo *records = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(display->listDisplays(false, records, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(records[0].viewport.width, 1024);
    EXPECT_EQ(records[0].viewport.height, 768);
    EXPECT_LE(records[0].workarea.height, 768);
    QKMemoryDeleteArray(records);
}

TEST_F(Xvfb, SnapshotsOfAWindowAndOfARectangle) {
    HWND window = coloured(200, 150, 80, 60, RGB(0, 0, 255));
    QKWindowRecord record = {0, window};
    QKImageBitmap *shot = display->snapshot(nullptr, &record, nullptr);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width, 80u);
    EXPECT_EQ(shot->height, 60u);
    ExpectFilled(shot, 0x0000FF);
    QKImageBitmapDestroy(shot);

    // A part of the window, relative to its client area.
    QKRectangle part = {10, 10, 20, 15};
    shot = display->snapshot(&part, &record, nullptr);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width, 20u);
    EXPECT_EQ(shot->height, 15u);
    ExpectFilled(shot, 0x0000FF);
    QKImageBitmapDestroy(shot);

    // A rectangle of the screen, scaled to the size asked for.
    QKRectangle area = {210, 160, 30, 30};
    QKPoint size = {10, 5};
    shot = display->snapshot(&area, nullptr, &size);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width, 10u);
    EXPECT_EQ(shot->height, 5u);
    ExpectFilled(shot, 0x0000FF);
    QKImageBitmapDestroy(shot);
}

// What the timer sends the selection window once the interactive snapshot waits for it.
struct Step {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
std::vector<Step> s_script;

void CALLBACK DriveSelection(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND selection = FindWindowA("QKSnapshotWinClass", nullptr);
    for (const Step &m : s_script)
        SendMessageA(selection, m.message, m.wparam, m.lparam);
}

TEST_F(Xvfb, InteractiveSelectionTakesTheDraggedRectangleAndEscapeTakesNone) {
    coloured(300, 300, 100, 100, RGB(0, 255, 0));
    s_script = {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(310, 320)},
                {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(330, 330)},
                {WM_LBUTTONUP, 0, MAKELPARAM(350, 345)}};
    SetTimer(nullptr, 0, 1, DriveSelection);
    QKImageBitmap *shot = display->snapshot(nullptr, nullptr, nullptr);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width, 40u);
    EXPECT_EQ(shot->height, 25u);
    // Under Wine the shown selection window itself covers the screen while it is read, so
    // only the selected rectangle is checked here.
    QKImageBitmapDestroy(shot);
    EXPECT_EQ(FindWindowA("QKSnapshotWinClass", nullptr), nullptr) << "the selection window goes";

    // A click takes the client area of the window under it.
    s_script = {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(320, 320)},
                {WM_LBUTTONUP, 0, MAKELPARAM(322, 321)}};
    SetTimer(nullptr, 0, 1, DriveSelection);
    shot = display->snapshot(nullptr, nullptr, nullptr);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width, 100u);
    EXPECT_EQ(shot->height, 100u);
    QKImageBitmapDestroy(shot);

    s_script = {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(310, 320)},
                {WM_KEYDOWN, VK_ESCAPE, 0}};
    SetTimer(nullptr, 0, 1, DriveSelection);
    EXPECT_EQ(display->snapshot(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Xvfb, TheBackdropShowsItsColourOnTheScreen) {
    QKColor color = {0, 0x2020, 0xA0A0, 0x4040, 0};
    display->configureBackdrop(color, nullptr, nullptr);
    display->showBackdrop(0);
    HWND backdrop = display->getBackdropWindow();
    ASSERT_NE(backdrop, nullptr);
    UpdateWindow(backdrop);
    pump();
    GdiFlush();
    QKRectangle area = {40, 40, 16, 16};
    QKImageBitmap *shot = display->snapshot(&area, nullptr, nullptr);
    ASSERT_NE(shot, nullptr);
    ExpectFilled(shot, 0x20A040);
    QKImageBitmapDestroy(shot);
    display->hideBackdrop(0);
}

} // namespace
