// Stack windows made through the Windows provider on an open display, read back through the
// system: styles, client rectangle, the system menu, layered attributes, the title, the size
// limits the window procedure answers, a translucent window re-created in its place, shapes,
// and the pixels a paint leaves in the window (the null driver keeps a window's own pixels).
// Client rectangles are compared, never the frame sizes of Wine.
#include "display_test_support.h"

#include "exec/legacy.h"
#include "graphics/gfx/path.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/stack_window_win32.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"
#include "stacks/stack_window_provider.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool IsAbove(HWND upper, HWND lower) {
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (w == lower)
            return true;
    return false;
}

class RealStackWindow : public testing::Test {
protected:
    void SetUp() override {
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        stack = new QKStack;
        stack->assignNameFromCString("Stack window");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
        card = new QKCard;
        card->setSize(200, 120);
        stack->addCard(card);
        stack->open();
        // Each test makes the window it looks at, after its own settings.
        stack->destroyWindow();
        stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
    }
    void TearDown() override {
        delete stack;
        for (HWND w : others)
            DestroyWindow(w);
        CloseTestDisplay(display);
    }
    HWND handle() const { return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr; }
    HWND plainWindow(int x) {
        HWND w = CreateWindowExW(0, L"QKWinClassW", L"other", WS_POPUP, x, 0, 40, 40, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(w, nullptr);
        ShowWindow(w, SW_SHOWNA);
        others.push_back(w);
        return w;
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    std::vector<HWND> others;
};

TEST_F(RealStackWindow, TheAnsiBehaviourBitMakesAnAnsiWindow) {
    uint32_t saved = QKlegacysettings.runtime_behaviour;
    QKlegacysettings.runtime_behaviour = saved | 4;
    bool made = stack->realizeWindow();
    QKlegacysettings.runtime_behaviour = saved;
    ASSERT_TRUE(made);
    char name[32] = {0};
    GetClassNameA(handle(), name, sizeof name);
    EXPECT_STREQ(name, "QKWinClass");
    EXPECT_FALSE(IsWindowUnicode(handle()));
    char title[64] = {0};
    GetWindowTextA(handle(), title, sizeof title);
    EXPECT_STREQ(title, "Stack window");
}

TEST_F(RealStackWindow, AWindowInTheModesStyleAroundTheStacksRectangle) {
    stack->decorations = 0x0F; // title, menu, minimize, maximize: no close
    ASSERT_TRUE(stack->realizeWindow());
    HWND h = handle();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindowUnicode(h));
    EXPECT_EQ(uint32_t(GetWindowLongW(h, GWL_STYLE)) & 0xFFFF0000u, 0x06CF0000u);
    EXPECT_EQ(uint32_t(GetWindowLongW(h, GWL_EXSTYLE)) & ~uint32_t(WS_EX_WINDOWEDGE), 0u);
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 1);
    RECT client;
    ASSERT_TRUE(GetClientRect(h, &client));
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 120);
    POINT origin = {0, 0};
    ASSERT_TRUE(ClientToScreen(h, &origin));
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 80);
    UINT state = GetMenuState(GetSystemMenu(h, FALSE), SC_CLOSE, MF_BYCOMMAND);
    ASSERT_NE(state, UINT(-1));
    EXPECT_NE(state & MF_GRAYED, 0u) << "decorations without the close box";
    wchar_t title[64] = {0};
    GetWindowTextW(h, title, 64);
    EXPECT_STREQ(title, L"Stack window");
    EXPECT_EQ(QKWindowsGetRoutes().findStackByWindow(h), stack);
    EXPECT_EQ(QKWindowsGetRoutes().getWindow(stack), h);
}

TEST_F(RealStackWindow, MenuAndPopupModesUseThePopupClass) {
    QKStack other;
    other.assignNameFromCString("popup");
    other.setOpenMode(7);
    ASSERT_TRUE(other.realizeWindow());
    char name[32] = {0};
    GetClassNameA(other.getWindow()->handle, name, sizeof name);
    EXPECT_STREQ(name, "QKPopupWinClass");
    EXPECT_FALSE(IsWindowUnicode(other.getWindow()->handle));
    EXPECT_EQ(uint32_t(GetWindowLongW(other.getWindow()->handle, GWL_EXSTYLE)) & 0x88u, 0x88u);
}

TEST_F(RealStackWindow, OpacityFiftyMakesALayeredWindowOfAlpha127) {
    QKplatformengine.system_version = std::max<uint16_t>(QKplatformengine.system_version, 0x600);
    stack->appliedBlendLevel = 50;
    ASSERT_TRUE(stack->realizeWindow());
    HWND h = handle();
    EXPECT_NE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 127);
    EXPECT_EQ(flags & LWA_ALPHA, DWORD(LWA_ALPHA));
    stack->destroyWindow();
    EXPECT_FALSE(IsWindow(h));
    stack->appliedBlendLevel = 100;
    ASSERT_TRUE(stack->realizeWindow());
    EXPECT_EQ(GetWindowLongW(handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
}

TEST_F(RealStackWindow, AVisibleWindowMadeTranslucentIsANewWindowInTheOldOnesPlace) {
    ASSERT_GT(QKplatformengine.system_version, 0x4FF);
    HWND below = plainWindow(0);
    ASSERT_TRUE(stack->realizeWindow());
    HWND old = handle();
    ShowWindow(old, SW_SHOWNA);
    HWND above = plainWindow(400);
    SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(old, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(below, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(IsAbove(above, old) && IsAbove(old, below));

    stack->setWindowOpacity(127);
    HWND now = handle();
    ASSERT_NE(now, old);
    EXPECT_FALSE(IsWindow(old)) << "the old window is destroyed";
    EXPECT_TRUE(IsWindowVisible(now));
    EXPECT_TRUE(IsAbove(above, now));
    EXPECT_TRUE(IsAbove(now, below));
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(now, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 127);
    wchar_t title[64] = {0};
    GetWindowTextW(now, title, 64);
    EXPECT_STREQ(title, L"Stack window");
    RECT client;
    GetClientRect(now, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 120);
    EXPECT_EQ(QKWindowsGetRoutes().findStackByWindow(now), stack);
    EXPECT_EQ(QKWindowsGetRoutes().findStackByWindow(old), nullptr);
}

TEST_F(RealStackWindow, TheWindowProcedureAnswersTheSizeLimits) {
    stack->minWidth = 50;
    stack->minHeight = 40;
    stack->maxWidth = 65535;
    ASSERT_TRUE(stack->realizeWindow());
    HWND h = handle();
    RECT frame = {100, 80, 300, 200};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(h, GWL_STYLE)) & ~(WS_CLIPSIBLINGS | WS_CLIPCHILDREN), FALSE,
                       DWORD(GetWindowLongW(h, GWL_EXSTYLE)));
    LONG fw = frame.right - frame.left - 200, fh = frame.bottom - frame.top - 120;
    MINMAXINFO info = {};
    SendMessageW(h, WM_GETMINMAXINFO, 0, LPARAM(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, fw + 50);
    EXPECT_EQ(info.ptMinTrackSize.y, fh + 40);
    EXPECT_EQ(info.ptMaxTrackSize.x, 0x7FFF);
    EXPECT_EQ(info.ptMaxTrackSize.y, 0x7FFF);
}

TEST_F(RealStackWindow, APaintLeavesTheCardAsDrawnOffscreenInTheWindow) {
    ASSERT_TRUE(stack->realizeWindow());
    HWND h = handle();
    ShowWindow(h, SW_SHOWNA);
    // What the card draws, offscreen.
    std::vector<uint32_t> expected(size_t(200) * 120, 0);
    {
        QKStackMemorySurface surface(expected.data(), 200, 120, 800, false);
        QKGfxRegionRef all = nullptr;
        ASSERT_TRUE(QKGfxRegionCreate(all));
        QKGfxRegionAddRect(all, {0, 0, 200, 120});
        ASSERT_TRUE(surface.lock());
        ASSERT_TRUE(stack->renderToSurface(surface, all));
        surface.unlock();
        QKGfxRegionDestroy(all);
    }
    // Something else first, so that the paint must change every pixel.
    HDC dc = GetDC(h);
    RECT client = {0, 0, 200, 120};
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -120, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ASSERT_TRUE(BitBlt(memory, 0, 0, 200, 120, dc, 0, 0, SRCCOPY));
    GdiFlush();
    const uint32_t *read = static_cast<const uint32_t *>(bits);
    uint32_t mismatches = 0;
    for (size_t i = 0; i < expected.size(); i++)
        if ((read[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF))
            mismatches++;
    EXPECT_EQ(mismatches, 0u) << "first pixel read " << std::hex << read[0] << " expected " << expected[0];
    EXPECT_NE(read[0] & 0xFFFFFF, 0x010203u);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(h, dc);
}

TEST_F(RealStackWindow, ARegionShapeBecomesTheWindowsRegion) {
    QKStackWindowShape *shape = nullptr;
    ASSERT_TRUE(QKMemoryNew(sizeof(QKStackWindowShape), shape));
    *shape = QKStackWindowShape{200, 120, kQKWindowShapeRegion, 0, nullptr, CreateRectRgn(0, 0, 50, 40), nullptr};
    stack->setWindowShape(shape);
    ASSERT_TRUE(stack->realizeWindow());
    HWND h = handle();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(h, region), ERROR);
    RECT box;
    GetRgnBox(region, &box);
    POINT origin = {0, 0};
    ClientToScreen(h, &origin);
    RECT frame;
    GetWindowRect(h, &frame);
    EXPECT_EQ(box.left, origin.x - frame.left) << "the client's offset in the window";
    EXPECT_EQ(box.top, origin.y - frame.top);
    EXPECT_EQ(box.right - box.left, 50);
    EXPECT_EQ(box.bottom - box.top, 40);
    DeleteObject(region);
}

TEST_F(RealStackWindow, AMaskShapedWindowIsALayeredPopupUpdatedFromItsBitmap) {
    QKStackWindowShape *shape = nullptr;
    ASSERT_TRUE(QKMemoryNew(sizeof(QKStackWindowShape), shape));
    *shape = QKStackWindowShape{64, 32, 0, 64, nullptr, nullptr, nullptr};
    void *mask = nullptr;
    ASSERT_TRUE(QKMemoryAllocate(64 * 32, mask));
    std::memset(mask, 255, 64 * 32);
    static_cast<uint8_t *>(mask)[0] = 0;
    shape->mask = static_cast<uint8_t *>(mask);
    stack->setWindowShape(shape);
    ASSERT_TRUE(stack->realizeWindow());
    HWND h = handle();
    EXPECT_NE(uint32_t(GetWindowLongW(h, GWL_STYLE)) & WS_POPUP, 0u);
    EXPECT_EQ(uint32_t(GetWindowLongW(h, GWL_STYLE)) & WS_CAPTION, 0u);
    EXPECT_NE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    QKGfxRegionRef all = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(all));
    QKGfxRegionAddRect(all, {0, 0, 64, 32});
    stack->redrawWindowRegion(all);
    QKGfxRegionDestroy(all);
    ASSERT_NE(stack->getWindowShape()->pixels, nullptr) << "the layered bitmap is made at the first redraw";
    const uint32_t *px = static_cast<const uint32_t *>(stack->getWindowShape()->pixels);
    EXPECT_EQ(px[0], 0u) << "masked away";
    EXPECT_EQ(px[1] >> 24, 255u);
    stack->destroyWindow();
    EXPECT_EQ(stack->getWindowShape(), nullptr);
}

} // namespace
