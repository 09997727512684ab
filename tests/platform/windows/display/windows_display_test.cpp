// The Windows display: its wait sleeps instead of spinning and wakes for another thread's
// add or notification; its open and close on real (hidden) windows.
#include <windows.h>

#include "display_test_support.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "objects/object.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/relaunch.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/instance_files.h"
#include "platform/windows/notify.h"
#include "util/name_services.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Counts its timer calls, so a test can tell a delivered message from a wait that merely ended.
class Receiver : public QKObject {
public:
    void timer(QKNameRef name, QKParameter *parameters) override { received++; }
    std::atomic<int> received{0};
};

// The display here is created but not opened, so these tests cover the wait as it works before
// open() has made the hidden window.
class WindowsDisplay : public testing::Test {
protected:
    void SetUp() override {
        display = QKWindowsDisplayCreate();
        ASSERT_NE(display, nullptr);
        QKdisplay = display;
        ASSERT_TRUE(QKNameCreateWithCString("ping", name));
    }
    // The global is cleared before the delete, so that it does not point at a display already
    // gone.
    void TearDown() override {
        QKdisplay = nullptr;
        delete display;
        QKValueRelease(name);
        QKDisplaySetPlatform(nullptr);
    }
    QKDisplay *display = nullptr;
    QKNameRef name = nullptr;
};

TEST_F(WindowsDisplay, AWaitWithNothingToDoSleeps) {
    int turns = 0;
    QKRunloopAction *action = nullptr;
    // The action's callback counts the turns of the run loop, which tells a sleep from a busy loop
    // that happens to last as long.
    ASSERT_TRUE(display->addRunloopAction(CountTurn, &turns, action));
    double start = QKDisplayGetPlatform().currentTime();
    EXPECT_FALSE(display->wait(0.02, true, false));
    // The bound lies 5 ms under the 20 ms asked for, so a timer that fires slightly early does not
    // fail the test.
    EXPECT_GE(QKDisplayGetPlatform().currentTime() - start, 0.015);
    // A spinning wait turns thousands of times in 20 ms.
    EXPECT_LE(turns, 3);
    // The action holds the address of the local counter, so it has to go before the test returns.
    display->removeRunloopAction(action);
}

TEST_F(WindowsDisplay, AnotherThreadsAddEndsTheSleepAtOnce) {
    Receiver receiver;
    // The thread may run before or after the wait below begins, and both orders have to pass. It
    // borrows receiver by reference, which the join below makes safe to do.
    std::thread other([&] { display->addMessage(&receiver, name, 0, nullptr); });
    double start = QKDisplayGetPlatform().currentTime();
    // Either the message is already there or the add wakes the sleep: far short of the wait.
    while (receiver.received == 0 && QKDisplayGetPlatform().currentTime() - start < 30)
        display->wait(30.0, true, true);
    other.join();
    EXPECT_EQ(receiver.received, 1);
    // Ten seconds leave room for a slow machine, yet stay far below the 30 s that a wait nobody
    // woke would take.
    EXPECT_LT(QKDisplayGetPlatform().currentTime() - start, 10.0);
}

TEST_F(WindowsDisplay, ANotificationFromAnotherThreadEndsTheWait) {
    // Static, so that the lambda can reach the counter without a capture and still convert to a
    // plain function pointer. It outlives the test, hence the reset below for a repeated run.
    static std::atomic<int> ran{0};
    ran = 0;
    std::thread other([] { QKNotifyPostSafe([](void *) { ran++; }, nullptr, false); });
    double start = QKDisplayGetPlatform().currentTime();
    while (ran == 0 && QKDisplayGetPlatform().currentTime() - start < 30)
        display->wait(30.0, true, true);
    other.join();
    EXPECT_EQ(ran, 1);
    EXPECT_LT(QKDisplayGetPlatform().currentTime() - start, 10.0);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Open and close, on real windows.

namespace {

constexpr char kColorsKey[] = "Control Panel\\Colors";

// A registry value of the user's colours, put back as it was when the test ends.
class SavedColor {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the string
    // literals used here do. Reading accepts a REG_SZ value alone.
    explicit SavedColor(const char *name) : m_name(name) {
        DWORD size = sizeof m_value;
        m_present = RegGetValueA(HKEY_CURRENT_USER, kColorsKey, name, RRF_RT_REG_SZ, nullptr, m_value, &size) ==
                    ERROR_SUCCESS;
    }
    // Runs also when a failed assertion leaves the test early. A value that did not exist before
    // is deleted again, not left behind as an empty string.
    ~SavedColor() {
        if (m_present)
            set(m_value);
        else
            remove();
    }
    // A REG_SZ size counts the closing zero: "255 0 0" is 7 characters and is stored as 8 bytes.
    void set(const char *text) {
        RegSetKeyValueA(HKEY_CURRENT_USER, kColorsKey, m_name, REG_SZ, text, DWORD(std::strlen(text) + 1));
    }
    // Deleting a value that is not there just returns an error, which is ignored, so this may be
    // called in any state.
    void remove() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kColorsKey, m_name); }

private:
    const char *m_name;
    char m_value[64] = {0};
    bool m_present = false;
};

class OpenDisplay : public testing::Test {
protected:
    void SetUp() override {
        display = static_cast<QKWindowsDisplay *>(QKWindowsDisplayCreate());
        ASSERT_NE(display, nullptr);
        QKdisplay = display;
        QKWindowsSetRoutes(&routes);
    }
    // The routes are detached first, since they belong to the fixture and the display's teardown
    // should not call into them.
    void TearDown() override {
        QKWindowsSetRoutes(nullptr);
        QKdisplay = nullptr;
        delete display;
        QKDisplaySetPlatform(nullptr);
        // The tests share one thread and thus one message queue. Whatever is left in it is taken
        // out and dropped without dispatch, or the next test's wait would wake for it.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    QKWindowsDisplay *display = nullptr;
    RecordingRoutes routes;
};

// One pair of registry texts and the colours that open() should make of them.
struct ColorCase {
    const char *what;
    const char *hilight; // null: no such value
    const char *menu_bar;
    QKColor hilite;
    QKColor background;
};

TEST_F(OpenDisplay, TheRegistryColoursWithTheirFallbacks) {
    SavedColor hilight("Hilight"), menu_bar("MenuBar");
    // An 8-bit channel widens to 16 bits by a factor of 257: "10 20 30" gives 2570, 5140, 7710 and
    // the pixel 0xFF0A141E. A text without exactly three numbers, such as "12 34" or "1 2 3 4",
    // gives the same fallback as an empty or missing value: 0x000080 for the highlight, 0xC0C0C0
    // for the background.
    const ColorCase cases[] = {
        {"red", "255 0 0", "10 20 30", {0xFFFF0000, 0xFFFF, 0, 0, 0}, {0xFF0A141E, 2570, 5140, 7710, 0}},
        {"empty", "", "", {0xFF000080, 0, 0, 0x8080, 0}, {0xFFC0C0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0}},
        {"missing", nullptr, nullptr, {0xFF000080, 0, 0, 0x8080, 0}, {0xFFC0C0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0}},
        {"no colour", "12 34", "1 2 3 4", {0xFF000080, 0, 0, 0x8080, 0}, {0xFFC0C0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0}},
    };
    ASSERT_GT(QKplatformengine.system_version, 0x190) << "the menu bar's colour is the one read";
    for (const ColorCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The values must be in place before open(), which reads them; the close at the end of the
        // pass lets the next open() read afresh.
        c.hilight != nullptr ? hilight.set(c.hilight) : hilight.remove();
        c.menu_bar != nullptr ? menu_bar.set(c.menu_bar) : menu_bar.remove();
        ASSERT_TRUE(display->open());
        // The highlight and the accent colour both come from the one "Hilight" value.
        for (const QKColor *color : {&QKhilitecolor, &QKaccentcolor}) {
            EXPECT_EQ(color->red, c.hilite.red);
            EXPECT_EQ(color->green, c.hilite.green);
            EXPECT_EQ(color->blue, c.hilite.blue);
            EXPECT_EQ(color->pixel, c.hilite.pixel);
        }
        const QKColor &background = display->getLightGray();
        EXPECT_EQ(background.red, c.background.red);
        EXPECT_EQ(background.green, c.background.green);
        EXPECT_EQ(background.blue, c.background.blue);
        EXPECT_EQ(background.pixel, c.background.pixel);
        display->close(true);
    }
}

TEST_F(OpenDisplay, OpenRegistersTheClassesAndMakesTheHiddenWindow) {
    // The drag sizes are set before open(), which derives QKdragdelta from them. They differ on
    // purpose: with 4 and 6 the larger, 6, must win.
    int saved_width = GetSystemMetrics(SM_CXDRAG), saved_height = GetSystemMetrics(SM_CYDRAG);
    SystemParametersInfoW(SPI_SETDRAGWIDTH, 4, nullptr, 0);
    SystemParametersInfoW(SPI_SETDRAGHEIGHT, 6, nullptr, 0);
    ASSERT_TRUE(display->open());
    EXPECT_EQ(display->getOpenCount(), 1);

    // Window classes are registered per module, so the lookup names the same module handle that
    // the windows are created with.
    WNDCLASSW wide;
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"QKWinClassW", &wide));
    EXPECT_EQ(wide.lpfnWndProc, QKWindowsWindowProc);
    for (const char *name : {"QKWinClass", "QKPopupWinClass", "QKMenuWinClass", "QKVideoWinClass",
                             "QKQTVideoWinClass", "QKSnapshotWinClass", "QKBackdropWinClass"}) {
        WNDCLASSA info;
        EXPECT_TRUE(GetClassInfoA(GetModuleHandleW(nullptr), name, &info)) << name;
    }
    HWND hidden = display->getHiddenWindow();
    ASSERT_TRUE(IsWindow(hidden));
    char text[32] = {0};
    GetClassNameA(hidden, text, sizeof text);
    EXPECT_STREQ(text, "QKWinClass");
    GetWindowTextA(hidden, text, sizeof text);
    EXPECT_STREQ(text, "QKdummy");
    EXPECT_FALSE(IsWindowVisible(hidden));

    EXPECT_EQ(QKblinkrate, GetCaretBlinkTime());
    EXPECT_EQ(QKdoubleclickinterval, GetDoubleClickTime());
    // The system may not take the new sizes, so the fixed number is checked just when it did; the
    // comparison after it holds either way.
    if (GetSystemMetrics(SM_CXDRAG) == 4 && GetSystemMetrics(SM_CYDRAG) == 6) {
        EXPECT_EQ(QKdragdelta, 6);
    }
    EXPECT_EQ(QKdragdelta, std::max(GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG)));
    EXPECT_GT(QKwindowboundingrect.width, 0);
    EXPECT_TRUE(QKStringIsEqualToCString(QKNameGetString(display->getDisplayName()), "local Win32", 0));
    EXPECT_TRUE(QKStringIsEqualToCString(QKNameGetString(display->getVendorName()), "Win32", 0));
    EXPECT_EQ(display->getMaxPoints(), 3500);
    EXPECT_EQ(display->getVisualClass(), 5);
    EXPECT_EQ(display->getDepth(), 32);
    EXPECT_TRUE(display->hasFeature(1) && display->hasFeature(2) && display->hasFeature(3));
    EXPECT_FALSE(display->hasFeature(5));
    SystemParametersInfoW(SPI_SETDRAGWIDTH, saved_width, nullptr, 0);
    SystemParametersInfoW(SPI_SETDRAGHEIGHT, saved_height, nullptr, 0);
}

TEST_F(OpenDisplay, ClosingTwiceIsHarmlessAndTheShellWaitFollowsTheDisplay) {
    // Read before open(), which swaps this hook for the display's own; close() has to put exactly
    // this pointer back.
    bool (*before)(double) = QKplatformengine.wait_without_dispatching;
    ASSERT_TRUE(display->open());
    EXPECT_NE(QKplatformengine.wait_without_dispatching, before) << "the shell waits through the event wait";
    // Kept in a local because the getter returns null once the display is closed, while IsWindow
    // still needs the old handle.
    HWND hidden = display->getHiddenWindow();
    EXPECT_TRUE(display->close(true));
    EXPECT_FALSE(IsWindow(hidden));
    EXPECT_EQ(display->getHiddenWindow(), nullptr);
    EXPECT_EQ(display->getColorProfile(), nullptr);
    EXPECT_EQ(display->getOpenCount(), 0);
    EXPECT_EQ(QKplatformengine.wait_without_dispatching, before);
    // With the open count already 0, a second close still reports success and must leave the
    // restored hook alone.
    EXPECT_TRUE(display->close(true));
    EXPECT_EQ(QKplatformengine.wait_without_dispatching, before);
}

TEST_F(OpenDisplay, AWakeUpOfTheHiddenWindowIsAnEvent) {
    ASSERT_TRUE(display->open());
    PostMessageW(display->getHiddenWindow(), kQKWakeMessage, 0, 0);
    double start = QKDisplayGetPlatform().currentTime();
    // The wait returns false here just as it does after a timeout, so the elapsed time is the
    // proof that the message ended it.
    EXPECT_FALSE(display->wait(30.0, true, true));
    EXPECT_LT(QKDisplayGetPlatform().currentTime() - start, 10.0);

    // Another thread's add wakes the wait through the hidden window.
    Receiver receiver;
    QKNameRef name = nullptr;
    ASSERT_TRUE(QKNameCreateWithCString("later", name));
    std::thread other([&] { display->addMessage(&receiver, name, start + 60.0, nullptr); });
    // Joining first means the wake-up is already pending when the wait starts, so this checks that
    // an early one is not lost.
    other.join();
    EXPECT_FALSE(display->wait(30.0, true, true));
    EXPECT_LT(QKDisplayGetPlatform().currentTime() - start, 10.0);
    EXPECT_EQ(receiver.received, 0) << "not due yet: the wake-up alone ended the wait";
    // The message is due 60 s after the start and refers to a local receiver, so it is cancelled
    // before that goes out of scope.
    display->cancelMessages(&receiver, nullptr);
    QKValueRelease(name);
}

TEST_F(OpenDisplay, AKeyDownOnAStacksWindowArrivesAsTheCharacterItTyped) {
    ASSERT_TRUE(display->open());
    HWND hidden = display->getHiddenWindow();
    bool abort = false, input = false;
    // A window of no stack: the key-down and its character go their own ways.
    PostMessageW(hidden, WM_KEYDOWN, 0x41, MAKELPARAM(1, 0x1E));
    display->handleOneEvent(0.0, true, false, abort, input);
    display->handleOneEvent(0.0, true, false, abort, input);
    EXPECT_EQ(routes.calls, (std::vector<std::string>{"keyDown 61 [] m0"}));

    routes.calls.clear();
    // Once the window maps to a stack, the key-down carries its character, "[a]", and the
    // character message is used up with it, so the second call finds nothing.
    routes.stacks[hidden] = FakeStack(1);
    PostMessageW(hidden, WM_KEYDOWN, 0x41, MAKELPARAM(1, 0x1E));
    EXPECT_TRUE(display->handleOneEvent(0.0, true, false, abort, input));
    EXPECT_TRUE(input);
    EXPECT_FALSE(display->handleOneEvent(0.0, true, false, abort, input)) << "no character left behind";
    EXPECT_EQ(routes.calls, (std::vector<std::string>{"keyDown 61 [a] m0"}));
}

} // namespace

namespace {

// Whether the first window lies above the second in the z-order.
bool IsAbove(HWND upper, HWND lower) {
    // GW_HWNDNEXT steps down the z-order and gives null at the bottom, so meeting the second
    // window on the way means it lies lower.
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (w == lower)
            return true;
    return false;
}

// Two overlapping windows that stand for stacks 1 and 2, with the list of open stacks in that
// order, stack 1 in front.
class StackWindows : public OpenDisplay {
protected:
    void SetUp() override {
        OpenDisplay::SetUp();
        ASSERT_TRUE(display->open());
        for (int i = 0; i < 2; i++) {
            // The class exists only after open(). The window is entered in the routes after its
            // creation, so messages sent while it is being created find no stack for it.
            windows[i] = CreateWindowExA(0, "QKWinClass", "stack", WS_POPUP | WS_VISIBLE, 10 * i, 0, 50, 50, nullptr,
                                         nullptr, GetModuleHandleW(nullptr), nullptr);
            ASSERT_NE(windows[i], nullptr);
            routes.stacks[windows[i]] = FakeStack(i + 1);
            routes.windows[FakeStack(i + 1)] = windows[i];
            routes.open_stacks.push_back(FakeStack(i + 1));
        }
    }
    // The flag is a global and would carry over to later tests. The windows go while the display
    // and routes they report to are still there.
    void TearDown() override {
        QKraisewindows = false;
        for (HWND w : windows)
            DestroyWindow(w);
        OpenDisplay::TearDown();
    }
    HWND windows[2] = {};
};

TEST_F(StackWindows, RaisingAWindowKeepsTheOrderOfTheOpenStacks) {
    QKraisewindows = true;
    // SWP_NOACTIVATE asks for the top place without activation, so the list keeps its order and
    // the window is put back behind stack 1's.
    SetWindowPos(windows[1], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(IsAbove(windows[0], windows[1])) << "the list's first stack stays in front";

    // Activating a window moves its stack to the front of the list, and the window with it.
    SetWindowPos(windows[1], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(routes.open_stacks.front(), FakeStack(2));
    EXPECT_TRUE(IsAbove(windows[1], windows[0]));
}

TEST_F(StackWindows, WithoutRaisingAMoveGoesBehindTheStacksBeforeIt) {
    // The raising flag is off here, yet a move to the top still ends behind the window of stack 1,
    // which comes earlier in the list.
    SetWindowPos(windows[1], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(IsAbove(windows[0], windows[1]));
    // A hiding request is left as it is.
    SetWindowPos(windows[0], nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    EXPECT_FALSE(IsWindowVisible(windows[0]));
}

} // namespace

namespace {

// The start-up's step over the display's own hidden window: the first call registers this
// process; the second finds it and hands the command line to its window, whose procedure
// sends "relaunch" to the first main stack.
TEST_F(OpenDisplay, TheRelaunchStepHandsTheCommandLineToTheHiddenWindow) {
    ASSERT_TRUE(display->open());
    RecordingTarget stack;
    routes.main_stack = &stack;
    // The global will borrow the string held by the local tail, so the old value is put back
    // before that local is destroyed.
    QKStringRef saved_tail = QKcommandtail;
    QKTestString tail(std::wstring(L"one \"two three\""));
    QKcommandtail = tail.get();
    // The process id keeps test runs going on at the same time from finding each other's
    // registration.
    QKTestString name(std::wstring(L"relaunch-test-" + std::to_wstring(GetCurrentProcessId())));
    EXPECT_FALSE(QKRelaunchHandOver(name.get())) << "no instance runs yet: this one registers";
    EXPECT_TRUE(stack.sent.empty());
    EXPECT_TRUE(QKRelaunchHandOver(name.get()));
    // The quotes join words into one argument and are dropped: one "two three" arrives as the two
    // arguments one and two three.
    EXPECT_EQ(stack.sent, (std::vector<std::string>{"relaunch(one|two three)"}));
    stack.status = kQKExecutionStatusNotHandled;
    EXPECT_FALSE(QKRelaunchHandOver(name.get())) << "a refusal lets the new start go on";
    QKcommandtail = saved_tail;
    // Removes the registration made by the first call, so that a later start does not find this
    // process under the name.
    QKInstanceUnregister();
}

} // namespace
