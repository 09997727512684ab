// The Windows display on a real screen: Wine's X11 driver on an Xvfb server of 1024 x 768
// (run by the "xvfb" test of tests/CMakeLists.txt, which sets QK_XVFB; skipped elsewhere).
#include <windows.h>

#include "display_test_support.h"

#include "graphics/gfx/path.h"
#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/windows_display.h"
#include "runtime/globals.h"
#include "runtime/image_bitmap.h"
#include "script/parameter.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"
#include "stacks/stack_window_provider.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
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

// ---------------------------------------------------------------------------------------
// Stack windows on the screen: a stack of one card, its window over a backing window of a
// colour no card draws, read back from the screen's device context.

constexpr uint32_t kBacking = 0xC000C0; // magenta, as the screen reads it (0xRRGGBB)

// Routes that note presses and pointer positions and otherwise do what the engine's do.
class ClickRoutes : public QKWindowsRoutes {
public:
    void mouseDownInWindow(QKWindowRef window, uint16_t button) override {
        downs.push_back({window != nullptr ? window->handle : nullptr, button});
        QKWindowsRoutes::mouseDownInWindow(window, button);
    }
    void routeMouseMoveInWindow(QKWindowRef window, int16_t x, int16_t y) override {
        at = QKPoint{x, y};
        QKWindowsRoutes::routeMouseMoveInWindow(window, x, y);
    }
    struct Down {
        HWND window;
        uint16_t button;
    };
    std::vector<Down> downs;
    QKPoint at = {-1, -1};
};

// A stack that notes the presses handed to it, and a card that notes the messages its
// handlers are asked to take.
class HeardCard : public QKCard {
public:
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        if (name != nullptr)
            heard.push_back(std::string(QKStringGetCString(QKNameGetString(name))));
        return QKCard::handle(kind, name, parameters, pass_up);
    }
    std::vector<std::string> heard;
};

class PressedStack : public QKStack {
public:
    bool mouseDown(uint16_t button) override {
        presses.push_back(button);
        return QKStack::mouseDown(button);
    }
    std::vector<uint16_t> presses;
};

class XvfbStackWindow : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QK_XVFB") == nullptr)
            GTEST_SKIP() << "needs the X11 driver on Xvfb";
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        QKWindowsSetRoutes(&routes);
        backing = Backing(60, 40, 320, 220);
        stack = new PressedStack;
        stack->assignNameFromCString("On the screen");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
        heard_card = new HeardCard;
        heard_card->setSize(200, 120);
        stack->addCard(heard_card);
        ListenWithPassingHandlers(heard_card, {"mouseDown", "mouseUp"});
        stack->open();
        // Each test makes the window it looks at, after its own settings (a shape, ...).
        stack->destroyWindow();
        stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
    }
    void TearDown() override {
        if (display == nullptr)
            return;
        delete stack;
        if (backing != nullptr)
            DestroyWindow(backing);
        QKWindowsSetRoutes(nullptr);
        CloseTestDisplay(display);
    }
    // A shown popup that erases itself in the backing colour.
    static HWND Backing(int x, int y, int w, int h) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA info = {};
            info.lpfnWndProc = DefWindowProcA;
            info.hInstance = GetModuleHandleW(nullptr);
            info.hbrBackground = CreateSolidBrush(RGB(kBacking >> 16, (kBacking >> 8) & 0xFF, kBacking & 0xFF));
            info.lpszClassName = "QKXvfbBacking";
            RegisterClassA(&info);
            registered = true;
        }
        HWND window = CreateWindowExA(0, "QKXvfbBacking", "", WS_POPUP, x, y, w, h, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        ShowWindow(window, SW_SHOWNA);
        UpdateWindow(window);
        return window;
    }
    HeardCard *heard_card = nullptr;
    HWND handle() const { return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr; }
    // The stack's window shown above the backing without taking the focus, painted.
    void show() {
        display->openWindow(stack->getWindow(), true);
        display->raiseWindow(stack->getWindow());
        UpdateWindow(handle());
    }
    // The card as it draws offscreen, 0xRRGGBB a pixel.
    std::vector<uint32_t> card() { return StackPixelsOffscreen(stack, 200, 120); }
    // The screen's pixels of a rectangle of the window's client area, 0xRRGGBB.
    std::vector<uint32_t> screen(int x, int y, int w, int h) {
        POINT origin = {x, y};
        ClientToScreen(handle(), &origin);
        std::vector<uint32_t> pixels(size_t(w) * h, 0);
        HDC dc = GetDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, dc, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = static_cast<const uint32_t *>(bits)[i] & 0xFFFFFF;
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
        ReleaseDC(nullptr, dc);
        return pixels;
    }
    // Turns the display's wait, dispatching, until the condition holds; at most 200 turns of
    // up to 20 ms (the X server shows windows a little after Wine drew them).
    template <typename Condition> bool waitFor(Condition condition) {
        for (int turn = 0; turn < 200; turn++) {
            if (condition())
                return true;
            display->wait(0.02, true, true);
        }
        return condition();
    }
    // The row of client pixels at y from x for n pixels is first the card's for `inside`
    // pixels, then the backing's.
    bool rowSplits(const std::vector<uint32_t> &drawn, int x, int y, int n, int inside) {
        std::vector<uint32_t> row = screen(x, y, n, 1);
        for (int i = 0; i < n; i++)
            if (row[size_t(i)] != (i < inside ? drawn[size_t(y) * 200 + size_t(x + i)] : kBacking))
                return false;
        return true;
    }

    QKWindowsDisplay *display = nullptr;
    ClickRoutes routes;
    HWND backing = nullptr;
    PressedStack *stack = nullptr;
};

std::string Hex(const std::vector<uint32_t> &pixels) {
    std::string text;
    char one[12];
    for (uint32_t p : pixels) {
        std::snprintf(one, sizeof one, " %06x", unsigned(p));
        text += one;
    }
    return text;
}

TEST_F(XvfbStackWindow, ARegionShapedWindowShowsTheCardOnlyInsideItsRegion) {
    QKStackWindowShape *shape = nullptr;
    ASSERT_TRUE(QKMemoryNew(sizeof(QKStackWindowShape), shape));
    *shape = QKStackWindowShape{200, 120, kQKWindowShapeRegion, 0, nullptr, CreateRectRgn(0, 0, 50, 40), nullptr};
    stack->setWindowShape(shape);
    ASSERT_TRUE(stack->realizeWindow());
    std::vector<uint32_t> drawn = card();
    ASSERT_NE(drawn[0], kBacking);
    show();
    // Across the region's right edge at y 20, and down across its bottom edge at x 20.
    bool shown = waitFor([&] { return rowSplits(drawn, 40, 20, 20, 10); });
    EXPECT_TRUE(shown) << Hex(screen(40, 20, 20, 1));
    std::vector<uint32_t> column = screen(20, 30, 1, 20);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(column[size_t(i)], i < 10 ? drawn[size_t(30 + i) * 200 + 20] : kBacking) << "y " << 30 + i;
    // Far outside the region, the client area shows what is below.
    EXPECT_EQ(screen(150, 100, 1, 1)[0], kBacking);
}

TEST_F(XvfbStackWindow, AMaskShapedWindowShowsTheCardWhereItsMaskIsOpaque) {
    // The left 30 columns masked away, the rest opaque.
    QKStackWindowShape *shape = nullptr;
    ASSERT_TRUE(QKMemoryNew(sizeof(QKStackWindowShape), shape));
    *shape = QKStackWindowShape{200, 120, 0, 200, nullptr, nullptr, nullptr};
    void *mask = nullptr;
    ASSERT_TRUE(QKMemoryAllocate(200 * 120, mask));
    std::memset(mask, 255, 200 * 120);
    for (int y = 0; y < 120; y++)
        std::memset(static_cast<uint8_t *>(mask) + y * 200, 0, 30);
    shape->mask = static_cast<uint8_t *>(mask);
    stack->setWindowShape(shape);
    ASSERT_TRUE(stack->realizeWindow());
    std::vector<uint32_t> drawn = card();
    show();
    QKGfxRegionRef all = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(all));
    QKGfxRegionAddRect(all, {0, 0, 200, 120});
    stack->redrawWindowRegion(all);
    QKGfxRegionDestroy(all);
    // A mask-shaped window has no frame: its client area is the whole window.
    bool shown = waitFor([&] {
        std::vector<uint32_t> row = screen(20, 60, 20, 1);
        for (int i = 0; i < 20; i++)
            if (row[size_t(i)] != (i < 10 ? kBacking : drawn[60 * 200 + size_t(20 + i)]))
                return false;
        return true;
    });
    EXPECT_TRUE(shown) << Hex(screen(20, 60, 20, 1));
}

TEST_F(XvfbStackWindow, ATranslucentWindowShowsTheCardInTheOldOnesPlace) {
    ASSERT_TRUE(stack->realizeWindow());
    std::vector<uint32_t> drawn = card();
    show();
    ASSERT_TRUE(waitFor([&] { return screen(10, 10, 1, 1)[0] == drawn[10 * 200 + 10]; }));
    HWND old = handle();
    stack->setWindowOpacity(127);
    ASSERT_NE(handle(), old);
    UpdateWindow(handle());
    // Each channel lies between the card's and the backing's; where the server blends
    // nothing (no compositing manager) it is the card's.
    uint32_t want = drawn[10 * 200 + 10];
    bool between = waitFor([&] {
        uint32_t got = screen(10, 10, 1, 1)[0];
        for (int shift : {0, 8, 16}) {
            uint32_t g = (got >> shift) & 0xFF, a = (want >> shift) & 0xFF, b = (kBacking >> shift) & 0xFF;
            if (g < std::min(a, b) || g > std::max(a, b))
                return false;
        }
        return got != kBacking;
    });
    EXPECT_TRUE(between) << Hex(screen(10, 10, 1, 1));
}

// xdotool, run from here as Wine runs programs of the host.
bool RunHostProgram(const std::wstring &command) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hThread != nullptr)
        CloseHandle(process.hThread);
    if (process.hProcess != nullptr)
        CloseHandle(process.hProcess);
    return true;
}

TEST_F(XvfbStackWindow, AClickOnTheScreenReachesTheCardsMouseDownThroughTheDispatcher) {
    uint32_t tool = QKtool;
    QKtool = 1;
    QKdispatcher = new QKDispatcher;
    QKdispatcher->appendStack(stack);
    struct Unlink {
        QKStack *stack;
        ~Unlink() {
            QKdispatcher->removeStack(stack);
            delete QKdispatcher;
            QKdispatcher = nullptr;
        }
    } unlink = {stack};
    ASSERT_TRUE(stack->realizeWindow());
    std::vector<uint32_t> drawn = card();
    show();
    ASSERT_TRUE(waitFor([&] { return screen(30, 40, 1, 1)[0] == drawn[40 * 200 + 30]; }));
    POINT at = {30, 40};
    ClientToScreen(handle(), &at);
    wchar_t command[160];
    std::swprintf(command, 160, L"Z:\\usr\\bin\\xdotool mousemove %ld %ld click 1", long(at.x), long(at.y));
    ASSERT_TRUE(RunHostProgram(command)) << GetLastError();
    EXPECT_TRUE(waitFor([&] { return !stack->presses.empty(); })) << "no press reached the stack";
    EXPECT_EQ(stack->presses, std::vector<uint16_t>{1});
    ASSERT_FALSE(routes.downs.empty());
    EXPECT_EQ(routes.downs[0].window, handle());
    EXPECT_EQ(routes.downs[0].button, 1);
    EXPECT_EQ(routes.at.x, 30);
    EXPECT_EQ(routes.at.y, 40);
    EXPECT_EQ(routes.findStackByWindow(routes.downs[0].window), stack);
    EXPECT_EQ(std::count(heard_card->heard.begin(), heard_card->heard.end(), "mouseDown"), 1)
        << "the card's handlers hear the press";
    QKtool = tool;
}

} // namespace
