/*
 * Sets up and tears down the display the tests run on, records what the engine is asked to do, and
 * reads pixels back for comparison. There are two kinds of setup: a real opened display,
 * optionally with GDI text on top, and a fixture that puts a fake clock and recording routes under
 * an unopened display. Both work through process-wide state (the current display, the platform
 * table, the routes, the providers), so each setup needs its matching teardown before the next
 * begins. The recorders turn calls into text lines, which a test compares in order. The pixel
 * helpers return top-down rows without padding, so their results compare index by index.
 */
#include "display_test_support.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include <gtest/gtest.h>

#include "runtime/globals.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/path.h"
#include "graphics/gfx/text.h"
#include "objects/deletion_pool.h"
#include "platform/windows/display/gdi_text.h"
#include "platform/windows/display/windows_fonts.h"
#include "stacks/dispatcher.h"
#include "stacks/platform_fonts.h"
#include "text/fonts/font.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/stack_window_win32.h"
#include "stacks/stack_window_provider.h"

QKWindowsDisplay *OpenTestDisplay() {
    QKWindowsDisplay *display = static_cast<QKWindowsDisplay *>(QKWindowsDisplayCreate());
    if (display == nullptr)
        return nullptr;
    QKdisplay = display;
    if (!display->open()) {
        // Sets the engine's display back to null and deletes this one, so a failed open leaves no
        // dangling global.
        CloseTestDisplay(display);
        return nullptr;
    }
    QKWindowsInstallStackWindowProvider();
    return display;
}

// The provider and the global go before the display is closed and deleted, so neither outlives it.
// The queue is drained last, because closing windows can itself leave messages that the next test
// would otherwise receive.
void CloseTestDisplay(QKWindowsDisplay *&x_display) {
    QKStackSetWindowProvider(nullptr);
    QKdisplay = nullptr;
    if (x_display != nullptr)
        x_display->close(true);
    delete x_display;
    x_display = nullptr;
    QKDisplaySetPlatform(nullptr);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

std::string TestUtf8(QKStringRef text) {
    if (text == nullptr)
        return "";
    char *bytes = nullptr;
    uint32_t count = 0;
    // The conversion hands over a buffer that is freed here. The count, not a terminator, sets the
    // length, and "?" keeps a failed conversion distinct from an empty text.
    if (!QKStringConvertToUTF8(text, bytes, count))
        return "?";
    std::string result(bytes, count);
    QKMemoryDeallocate(bytes);
    return result;
}

RecordingTarget::RecordingTarget() {
    // One owner shared by all targets and never deleted, so no target is left with a dead parent.
    static QKStack *owner = new QKStack; // lives to the end of the program
    setParent(owner);
}

// The values are cast to strings unchecked, so senders must pass string parameters. Values "a" and
// "b" sent with foo are noted as "foo(a|b)", a null first value gives "foo(|b)", and no parameter
// list gives plain "foo".
uint32_t RecordingTarget::handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) {
    std::string line = TestUtf8(QKNameGetString(name));
    if (parameters != nullptr) {
        line += "(";
        for (QKParameter *p = parameters; p != nullptr; p = p->next) {
            if (p != parameters)
                line += "|";
            line += TestUtf8(static_cast<QKStringRef>(p->getValue()));
        }
        line += ")";
    }
    sent.push_back(line);
    if (result != nullptr)
        QKPlatformResultSetCString(result);
    return status;
}

// ---------------------------------------------------------------------------------------

QKStack *RecordingRoutes::findStackByWindow(HWND window) {
    // A lookup with find leaves the map as it was; indexing would add a null entry for each
    // unknown window.
    auto found = stacks.find(window);
    return found != stacks.end() ? found->second : nullptr;
}

// The key is written in hex without a prefix: key 0xff1b with text "a" and modifier state 2 gives
// "keyDown ff1b [a] m2". Lines are cut at 127 characters, so a long text loses its end.
void RecordingRoutes::key(const char *what, QKStringRef text, uint32_t key) {
    char line[128];
    std::snprintf(line, sizeof line, "%s %x [%s] m%u", what, unsigned(key), TestUtf8(text).c_str(),
                  unsigned(QKmodifierstate));
    calls.push_back(line);
}

void RecordingRoutes::button(const char *what, uint16_t button) {
    calls.push_back(std::string(what) + " " + std::to_string(button));
}

bool RecordingRoutes::routeKeyDown(QKWindowRef window, QKStringRef text, uint32_t code) {
    key("keyDown", text, code);
    return key_handled;
}

bool RecordingRoutes::routeKeyUp(QKWindowRef window, QKStringRef text, uint32_t code) {
    key("keyUp", text, code);
    return key_handled;
}

void RecordingRoutes::objectKeyDown(QKObject *object, QKStringRef text, uint32_t code) {
    // Keys sent to the wheel target get a name of their own, so a test can tell them from keys
    // sent to another object.
    key(object == wheel_target ? "targetKeyDown" : "objectKeyDown", text, code);
}

void RecordingRoutes::mouseDownInWindow(QKWindowRef window, uint16_t b) { button("mouseDown", b); }
void RecordingRoutes::mouseUpInWindow(QKWindowRef window, uint16_t b) { button("mouseUp", b); }
void RecordingRoutes::doubleDownInWindow(QKWindowRef window, uint16_t b) { button("doubleDown", b); }
void RecordingRoutes::doubleUpInWindow(QKWindowRef window, uint16_t b) { button("doubleUp", b); }

void RecordingRoutes::routeMouseMoveInWindow(QKWindowRef window, int16_t x, int16_t y) {
    calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
}

void RecordingRoutes::mouseLeave(QKStack *stack) {
    calls.push_back("leave " + std::to_string(stackNumber(stack)));
}

void RecordingRoutes::mouseEnter(QKStack *stack) {
    calls.push_back("enter " + std::to_string(stackNumber(stack)));
}

QKStack *RecordingRoutes::firstOpenStack() {
    return open_stacks.empty() ? nullptr : open_stacks.front();
}

QKStack *RecordingRoutes::nextOpenStack(QKStack *stack) {
    // Writing the bound as i + 1 keeps an empty list from wrapping below zero. The last stack and
    // an unknown one both fall through to null.
    for (size_t i = 0; i + 1 < open_stacks.size(); i++)
        if (open_stacks[i] == stack)
            return open_stacks[i + 1];
    return nullptr;
}

// Moves the stack to the front as well as noting the call, so later walks see the new order:
// topping 2 in {1, 2, 3} leaves {2, 1, 3}. A stack not in the list is only noted.
void RecordingRoutes::topStack(QKStack *stack) {
    calls.push_back("top " + std::to_string(stackNumber(stack)));
    for (size_t i = 0; i < open_stacks.size(); i++)
        if (open_stacks[i] == stack) {
            open_stacks.erase(open_stacks.begin() + long(i));
            open_stacks.insert(open_stacks.begin(), stack);
            return;
        }
}

bool RecordingRoutes::playerNotify(uint32_t device) {
    calls.push_back("player " + std::to_string(device));
    return true;
}

void RecordingRoutes::socketNotify(uintptr_t socket, uint16_t event, uint16_t error) {
    calls.push_back("socket " + std::to_string(socket) + " " + std::to_string(event) + " " + std::to_string(error));
}

// ---------------------------------------------------------------------------------------

bool FakeClock::inputWait(HANDLE wake, uint32_t milliseconds) {
    // The request is recorded as asked, while the clock moves by at least a millisecond: 250 adds
    // 0.25 s and 0 adds 0.001 s. Without that minimum, a loop polling with zero would never reach
    // its deadline.
    sleeps.push_back(milliseconds);
    // Time passes even when the sleep is shorter than a millisecond.
    now += (milliseconds > 0 ? milliseconds : 1) / 1000.0;
    return false;
}

const QKDisplayPlatform &FakeClock::table() {
    // Static because the platform is set by pointer, so the table has to outlive the call.
    static const QKDisplayPlatform t = {
        .currentTime = currentTime,
        .sleep = [](double seconds) {
            // Moves the clock only; sleeps lists the requests made through inputWait and not
            // these.
            now += seconds;
            return false;
        },
        .notifyInitialize = QKNotifyInitialize,
        .notifyFinalize = QKNotifyFinalize,
        .notifyDispatch = QKNotifyDispatch,
        .wake = QKNotifyWake,
        .eventTime = nullptr,
    };
    return t;
}

// ---------------------------------------------------------------------------------------

void DisplayTest::SetUp() {
    FakeClock::reset();
    QKDisplaySetPlatform(&FakeClock::table());
    QKWindowsSetInputWait(FakeClock::inputWait);
    display = new QKWindowsDisplay;
    QKdisplay = display;
    // Modifiers come from the engine's state, never from the keyboard of the machine.
    display->setSimulatingInput(true);
    // The routes are a member of the fixture, so TearDown has to take this pointer back before the
    // fixture dies.
    QKWindowsSetRoutes(&routes);
    QKwindowsprocstate = QKWindowsProcState{};
    QKwindowseventstate = QKWindowsEventState{1, 0, 0, 0, 0, kQKKeyTransitionNone, 0};
    QKmodifierstate = QKbuttonstate = 0;
    QKeventtime = 0;
    QKinterrupt = false;
    QKabortpending = 0;
    QKmousestack = nullptr;
    QKmouseloc = QKclickloc = QKPoint{0, 0};
    QKallowinterrupts = true;
    QKlockmessages = false;
    QKdoubleclickinterval = 250;
    QKdoubleclickdelta = QKdragdelta = 4;
    QKplatformengine.alarm = 0;
}

void DisplayTest::TearDown() {
    // Routes go first, so nothing done while the display is deleted is recorded.
    QKWindowsSetRoutes(nullptr);
    QKdisplay = nullptr;
    delete display;
    QKDisplaySetPlatform(nullptr);
    QKWindowsSetInputWait(nullptr);
    QKEventQueueFlush();
    QKPlatformResultClear();
    QKwindowseventstate = QKWindowsEventState{};
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// Calls the procedure directly, without the message queue. A null target stands for the fixture's
// own window.
LRESULT DisplayTest::send(UINT message, WPARAM wparam, LPARAM lparam, HWND target) {
    return QKWindowsWindowProc(target != nullptr ? target : window, message, wparam, lparam);
}

void ListenWithPassingHandlers(QKObject *object, std::initializer_list<const char *> messages) {
    std::string script;
    // For "mouseUp" this builds "on mouseUp", "pass mouseUp" and "end mouseUp" on three lines.
    for (const char *message : messages)
        script += std::string("on ") + message + "\n  pass " + message + "\nend " + message + "\n";
    QKStringRef text = nullptr;
    if (QKStringCreateWithCString(script.c_str(), text)) {
        object->setScriptValue(text);
        QKValueRelease(text);
    }
}

std::vector<uint32_t> StackPixelsOffscreen(QKStack *stack, int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * height, 0);
    // The surface draws straight into the vector, with a stride of four bytes a pixel.
    QKStackMemorySurface surface(pixels.data(), uint32_t(width), uint32_t(height), uint32_t(width) * 4, false);
    QKGfxRegionRef all = nullptr;
    EXPECT_TRUE(QKGfxRegionCreate(all));
    QKGfxRegionAddRect(all, {0, 0, width, height});
    EXPECT_TRUE(surface.lock());
    EXPECT_TRUE(stack->renderToSurface(surface, all));
    surface.unlock();
    QKGfxRegionDestroy(all);
    // The top byte is dropped here and in WindowClientPixels, so the two results can be compared
    // directly.
    for (uint32_t &p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

std::vector<uint32_t> WindowClientPixels(HWND window, int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * height, 0);
    HDC dc = GetDC(window);
    BITMAPINFO info = {};
    // The negative height makes the bitmap top-down, so the first pixel is the top left one.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    // GDI may batch its drawing, so the copy has to be finished before the bits are read directly.
    GdiFlush();
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = static_cast<const uint32_t *>(bits)[i] & 0xFFFFFF;
    // A bitmap can't be deleted while selected into a context. The bits belong to it, so they are
    // copied out before this.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(window, dc);
    return pixels;
}

QKWindowsDisplay *OpenGdiTextWorld() {
    if (!QKDeletionPoolCreateRoot())
        return nullptr;
    QKWindowsDisplay *display = OpenTestDisplay();
    if (display == nullptr)
        return nullptr;
    QKWindowsInstallFontProvider();
    QKGfxInitialize();
    // The text contexts and cache are dropped and made again around the provider's installation,
    // so that they start out under the GDI provider.
    QKGfxTextContextsFinalize();
    QKGfxTextCacheFinalize();
    QKWindowsInstallGdiTextProvider();
    if (!QKGfxTextContextsInitialize() || !QKGfxTextCacheInitialize())
        return nullptr;
    QKdispatcher = new QKDispatcher;
    if (!QKFontCacheInit())
        return nullptr;
    return display;
}

// Takes the text layers down before the display, and the deletion pool, which was made first, goes
// last.
void CloseGdiTextWorld(QKWindowsDisplay *&x_display) {
    delete QKdispatcher;
    QKdispatcher = nullptr;
    QKFontCacheFinalize();
    QKPlatformFontsSetProvider(nullptr);
    QKGfxTextContextsFinalize();
    QKGfxTextCacheFinalize();
    CloseTestDisplay(x_display);
    QKDeletionPoolDestroyRoot();
}

std::vector<INT> GdiAdvances(HDC dc, const wchar_t *text) {
    int count = int(wcslen(text));
    std::vector<INT> steps(size_t(count) + 1);
    SIZE size;
    if (!GetTextExtentExPointW(dc, text, count, 0, nullptr, steps.data(), &size))
        ADD_FAILURE() << "GetTextExtentExPointW failed";
    // The extents are running totals, so extents 7, 15, 20 become steps 7, 8, 5. Going backwards
    // keeps each left neighbour a total until it has been subtracted; the extra last slot stays
    // zero.
    for (int i = count - 1; i > 0; i--)
        steps[i] -= steps[i - 1];
    return steps;
}

std::vector<uint32_t> GdiTextOver(const std::vector<uint32_t> &pixels, uint32_t width, uint32_t height, HFONT font,
                                  uint32_t color, int32_t x, int32_t baseline, const wchar_t *text) {
    std::vector<uint32_t> out;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(width), -LONG(height), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // With no bitmap, or with pixels that don't match the given size, the result is empty.
    if (bitmap != nullptr && pixels.size() == size_t(width) * height) {
        HGDIOBJ previous = SelectObject(dc, bitmap);
        std::memcpy(bits, pixels.data(), pixels.size() * 4);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        // GDI keeps red in the low byte, so the channels are taken apart first: 0xFF8000 becomes
        // RGB(255, 128, 0), stored as 0x0080FF.
        SetTextColor(dc, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
        SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        // Measured after the font is selected, since the advances depend on the context's font.
        std::vector<INT> advances = GdiAdvances(dc, text);
        ExtTextOutW(dc, x, baseline, 0, nullptr, text, UINT(wcslen(text)), advances.data());
        GdiFlush();
        const uint32_t *words = static_cast<const uint32_t *>(bits);
        // The top byte is kept as GDI left it, unlike in the two pixel readers above.
        out.assign(words, words + pixels.size());
        SelectObject(dc, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    return out;
}
