// Doubles for the Windows display's tests: routes that record what the window procedure
// asks of the engine, stacks that are only addresses, a receiver for "relaunch", and a clock
// whose sleeps move it on instead of sleeping.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "objects/object.h"
#include "platform/windows/display/window_routes.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/notify.h"
#include "script/parameter.h"
#include "test_support.h"

// A stack the routes know by its address; nothing dereferences it.
inline QKStack *FakeStack(int n) {
    return reinterpret_cast<QKStack *>(uintptr_t(0x10000 + 0x100 * n));
}

// A window handle for synthetic messages; no window has it.
inline HWND FakeWindow(int n) {
    return reinterpret_cast<HWND>(uintptr_t(0x7A000 + 0x10 * n));
}

// A run-loop action that counts the turns of a wait.
inline void CountTurn(void *turns) {
    ++*static_cast<int *>(turns);
}

// A Windows display made, opened and set as the engine's display, with the Windows
// stack-window provider installed; null when it cannot be opened.
QKWindowsDisplay *OpenTestDisplay();
// Undoes OpenTestDisplay (the provider and the display go, the messages left are taken);
// the pointer becomes null.
void CloseTestDisplay(QKWindowsDisplay *&x_display);

// The UTF-8 text of a string value ("" for none).
std::string TestUtf8(QKStringRef text);

// The stack's current card drawn offscreen the direct way (no tile cache), 0xRRGGBB a pixel,
// rows of width pixels.
std::vector<uint32_t> StackPixelsOffscreen(QKStack *stack, int width, int height);
// The client pixels of a window read back through its own device context (BitBlt into a
// DIB section), 0xRRGGBB a pixel.
std::vector<uint32_t> WindowClientPixels(HWND window, int width, int height);

// GDI measures and draws the graphics layer's text, from device contexts of its own: the
// display opened, the Windows font provider and the GDI text provider installed, the
// dispatcher and the font cache made. Undone by CloseGdiTextWorld.
QKWindowsDisplay *OpenGdiTextWorld();
void CloseGdiTextWorld(QKWindowsDisplay *&x_display);
// The text's advances in the context's font: the steps of GetTextExtentExPointW's partial
// extents (one more slot, so that an empty text still has storage).
std::vector<INT> GdiAdvances(HDC dc, const wchar_t *text);
// GDI's own drawing of the text over the pixels (width × height, 0xAARRGGBB): ExtTextOutW in
// the font and colour (0xRRGGBB), transparent, its baseline's left end at (x, baseline), each
// glyph advancing by GdiAdvances as the graphics layer draws runs.
std::vector<uint32_t> GdiTextOver(const std::vector<uint32_t> &pixels, uint32_t width, uint32_t height, HFONT font,
                                  uint32_t color, int32_t x, int32_t baseline, const wchar_t *text);

// Gives the object a script with a handler for each message that passes it on: a send
// that nothing on its path could hear takes the short way and reaches no handle(), so a
// double that notes what reaches its handle() gives itself handlers for what it notes.
void ListenWithPassingHandlers(QKObject *object, std::initializer_list<const char *> messages);

// An object whose sends are recorded, as "name" or "name(a|b)", answering a given status.
class RecordingTarget : public QKObject {
public:
    // Owned by a stack of the tests: an object without an owner is a template, and the
    // message path sends nothing to templates.
    RecordingTarget();
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override;
    std::vector<std::string> sent;
    uint32_t status = kQKExecutionStatusNormal;
    // Put into "the result" while the message is handled, when set.
    const char *result = nullptr;
};

// Routes that record each call as one line: "keyDown 0xff1b [text] m2" names the call, its
// key code, its text and the modifier state at the time; buttons and points likewise.
class RecordingRoutes : public QKWindowsRoutes {
public:
    std::vector<std::string> calls;
    std::map<HWND, QKStack *> stacks;
    QKObject *main_stack = nullptr;
    QKObject *default_card = nullptr;
    QKObject *wheel_target = nullptr;
    HWND default_window = nullptr;
    bool cant_abort = false;
    bool key_handled = true;
    bool drag_over = false;
    std::vector<QKStack *> open_stacks;
    std::map<QKStack *, uint32_t> modes;
    std::map<QKStack *, HWND> windows;

    QKStack *findStackByWindow(HWND window) override;
    QKObject *firstMainStack() override { return main_stack; }
    bool routeKeyDown(QKWindowRef window, QKStringRef text, uint32_t key) override;
    bool routeKeyUp(QKWindowRef window, QKStringRef text, uint32_t key) override;
    void mouseDownInWindow(QKWindowRef window, uint16_t button) override;
    void mouseUpInWindow(QKWindowRef window, uint16_t button) override;
    void doubleDownInWindow(QKWindowRef window, uint16_t button) override;
    void doubleUpInWindow(QKWindowRef window, uint16_t button) override;
    void routeMouseMoveInWindow(QKWindowRef window, int16_t x, int16_t y) override;
    void focusWindow(QKWindowRef window) override { calls.push_back("focus"); }
    void unfocusWindow(QKWindowRef window) override { calls.push_back("unfocus"); }
    void closeWindow(QKWindowRef window) override { calls.push_back("close"); }
    void dragStart(QKWindowRef window) override { calls.push_back("dragStart"); }
    bool isDragOver() override { return drag_over; }
    void configureView(QKStack *stack, bool user) override { calls.push_back("configureView"); }
    void iconify(QKStack *stack) override { calls.push_back("iconify"); }
    void paintWindow(QKStack *stack) override { calls.push_back("paint"); }
    void mouseLeave(QKStack *stack) override;
    void mouseEnter(QKStack *stack) override;
    void resetCursor(QKStack *stack) override { calls.push_back("resetCursor"); }
    uint32_t getMode(QKStack *stack) override { return modes.count(stack) ? modes[stack] : 1; }
    HWND getWindow(QKStack *stack) override { return windows.count(stack) ? windows[stack] : nullptr; }
    void topStack(QKStack *stack) override;
    QKObject *getWheelTarget(QKStack *stack) override { return wheel_target; }
    void objectKeyDown(QKObject *object, QKStringRef text, uint32_t key) override;
    QKStack *firstOpenStack() override;
    QKStack *nextOpenStack(QKStack *stack) override;
    QKObject *getDefaultCard() override { return default_card; }
    HWND getDefaultStackWindow() override { return default_window; }
    bool getDefaultStackCantAbort() override { return cant_abort; }
    bool playerNotify(uint32_t device) override;
    void socketNotify(uintptr_t socket, uint16_t event, uint16_t error) override;

    // The stack number of a fake stack, for the lines.
    static int stackNumber(QKStack *stack) { return int((uintptr_t(stack) - 0x10000) / 0x100); }

private:
    void key(const char *what, QKStringRef text, uint32_t key);
    void button(const char *what, uint16_t button);
};

// A clock for the display's wait: the step's sleep moves it on by what it was asked and
// records each request; the rest of the platform table is the Windows one.
struct FakeClock {
    static inline double now = 5000.0;
    static inline std::vector<uint32_t> sleeps;
    static double currentTime() { return now; }
    static bool inputWait(HANDLE wake, uint32_t milliseconds);
    static const QKDisplayPlatform &table();
    static void reset() {
        now = 5000.0;
        sleeps.clear();
    }
};

// A Windows display made over the fake clock (not opened) with recording routes in place,
// and the window procedure's and the engine's input state reset. The event state says
// "dispatching, replayed" so that synthetic messages read no live key state.
class DisplayTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sends a message to the window procedure as the step would dispatch it.
    LRESULT send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0, HWND window = nullptr);
    void dispatching(bool on) { QKwindowseventstate.dispatching = on ? 1 : 0; }

    QKWindowsDisplay *display = nullptr;
    RecordingRoutes routes;
    HWND window = FakeWindow(1);
};
