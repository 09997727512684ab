// Buttons of a stack window on a real screen (Wine's X11 driver on Xvfb, the themed prefix),
// driven by xdotool through the window system: a click on a themed push button reaches its
// "mouseUp" once; the pointer over a themed button changes its face and leaving it brings the
// face back; a click on a pulldown's item delivers its "menuPick".
#include <windows.h>

#include "display_test_support.h"

#include "controls/button.h"
#include "controls/menu_text.h"
#include "objects/object_list.h"
#include "objects/theme.h"
#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_theme.h"
#include "runtime/deferred_actions.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "script/parameter.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "stacks/stack_redraw.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBacking = 0xC000C0; // as the screen reads it (0xRRGGBB)

// A parameter's value as text: a number (the mouse button) through its description.
std::string ValueText(QKValueRef value) {
    if (value == nullptr)
        return "";
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeString)
        return TestUtf8(static_cast<QKStringRef>(value));
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeName)
        return TestUtf8(QKNameGetString(static_cast<QKNameRef>(value)));
    QKStringRef text = nullptr;
    if (!QKValueCopyDescription(value, text))
        return "?";
    std::string out = TestUtf8(text);
    QKValueRelease(text);
    return out;
}

// A button that notes the messages its handlers take, as "name" or "name text" with the
// first parameter's text.
class HeardButton : public QKButton {
public:
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        if (name != nullptr) {
            std::string line = QKStringGetCString(QKNameGetString(name));
            if (parameters != nullptr)
                line += " " + ValueText(parameters->getValue());
            heard.push_back(line);
        }
        return QKButton::handle(kind, name, parameters, pass_up);
    }
    size_t count(const std::string &line) const { return size_t(std::count(heard.begin(), heard.end(), line)); }
    std::vector<std::string> heard;
};

// xdotool, run as Wine runs programs of the host; the test waits for what it does (a run's
// end is not seen through its handle here).
bool Xdotool(const char *arguments) {
    wchar_t line[200];
    std::swprintf(line, 200, L"Z:\\usr\\bin\\xdotool %hs", arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

class XvfbButtons : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QK_XVFB") == nullptr)
            GTEST_SKIP() << "needs the X11 driver on Xvfb";
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        saved_look = QKlookandfeel;
        saved_tool = QKtool;
        QKtool = 1;
        QKWindowsTheme *theme = new QKWindowsTheme(QKWindowsThemeSystemLibrary(), 0x601);
        if (theme->load())
            QKThemeInstall(theme);
        else
            delete theme;
        if (QKThemeGet() == nullptr)
            GTEST_SKIP() << "the prefix has no visual styles: no themed face to see";
        own_stacks = QKstacks == nullptr;
        if (own_stacks)
            QKstacks = new QKStackList;
        // The engine's deferred update, as its lists install it: what controls redraw
        // reaches the windows between the waits' turns.
        QKDeferredActionsSetStackUpdate(QKUpdateStackWindows);
        QKdispatcher = new QKDispatcher;
        backing = Backing();
        stack = new QKStack;
        stack->assignNameFromCString("Buttons on the screen");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
        card = new QKCard;
        card->setSize(200, 120);
        stack->addCard(card);
        QKdispatcher->appendStack(stack);
        stack->open();
        push = add("Push", {20, 20, 100, 30});
        ListenWithPassingHandlers(push, {"mouseUp"});
        // The window's activation focuses the first button; this one keeps its plain face.
        other = add("Other", {130, 70, 60, 30});
        pulldown = add("Pick", {20, 70, 80, 24});
        pulldown->setFlag(false, kQKButtonFlagStyle);
        pulldown->setFlag(true, kQKButtonStyleMenu);
        pulldown->setMenuModeValue(kQKMenuModePulldown);
        QKStringRef items = nullptr;
        ASSERT_TRUE(QKStringCreateWithCString("One\nTwo\nThree", items));
        pulldown->setMenuTextRef(items);
        QKValueRelease(items);
        ListenWithPassingHandlers(pulldown, {"menuPick"});
        // An open stack is one of the engine's open stacks, which the deferred update walks.
        if (!QKstacks->contains(stack))
            QKstacks->add(stack);
        ASSERT_TRUE(stack->realizeWindow());
        display->openWindow(stack->getWindow(), true);
        display->raiseWindow(stack->getWindow());
        UpdateWindow(handle());
        // The pointer starts away from the window.
        ASSERT_TRUE(away());
    }
    void TearDown() override {
        if (display == nullptr)
            return;
        if (pulldown != nullptr && pulldown->getStateBits(kQKButtonStateMenuOpen))
            pulldown->closeMenu(false, true);
        if (stack != nullptr) {
            if (QKstacks->contains(stack))
                QKstacks->remove(stack);
            QKdispatcher->removeStack(stack);
            delete stack;
        }
        delete QKdispatcher;
        QKdispatcher = nullptr;
        if (own_stacks) {
            delete QKstacks;
            QKstacks = nullptr;
        }
        if (backing != nullptr)
            DestroyWindow(backing);
        QKThemeClose();
        QKlookandfeel = saved_look;
        QKtool = saved_tool;
        CloseTestDisplay(display);
    }
    HeardButton *add(const char *name, QKRectangle rect) {
        HeardButton *b = new HeardButton;
        b->assignNameFromCString(name);
        b->setId(stack->newId());
        b->setParent(stack);
        stack->appendControl(b);
        card->addControl(b);
        if (b->getOpenCount() == 0)
            b->open();
        b->QKObject::setRect(rect);
        return b;
    }
    static HWND Backing() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA info = {};
            info.lpfnWndProc = DefWindowProcA;
            info.hInstance = GetModuleHandleW(nullptr);
            info.hbrBackground = CreateSolidBrush(RGB(kBacking >> 16, (kBacking >> 8) & 0xFF, kBacking & 0xFF));
            info.lpszClassName = "QKXvfbButtonBacking";
            RegisterClassA(&info);
            registered = true;
        }
        HWND window = CreateWindowExA(0, "QKXvfbButtonBacking", "", WS_POPUP, 60, 40, 320, 220, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        ShowWindow(window, SW_SHOWNA);
        UpdateWindow(window);
        return window;
    }
    HWND handle() const { return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr; }
    // The screen's pixels of a rectangle of the window's client area, 0xRRGGBB.
    static std::vector<uint32_t> Screen(HWND window, const QKRectangle &r) {
        POINT origin = {r.x, r.y};
        ClientToScreen(window, &origin);
        std::vector<uint32_t> pixels(size_t(r.width) * r.height, 0);
        HDC dc = GetDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), r.width, -int(r.height), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, r.width, r.height, dc, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = static_cast<const uint32_t *>(bits)[i] & 0xFFFFFF;
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
        ReleaseDC(nullptr, dc);
        return pixels;
    }
    std::vector<uint32_t> face(HeardButton *b) { return Screen(handle(), b->getRect()); }
    // Moves the pointer to a point of the screen and clicks there when asked; true once the
    // pointer is there, so that one run of xdotool is done moving before the next starts.
    bool pointer(POINT at, bool click) {
        char arguments[80];
        std::snprintf(arguments, sizeof arguments, "mousemove %ld %ld%s", long(at.x), long(at.y),
                      click ? " click 1" : "");
        if (!Xdotool(arguments))
            return false;
        return waitFor([&] {
            POINT now = {-1, -1};
            return GetCursorPos(&now) && now.x == at.x && now.y == at.y;
        });
    }
    bool away() { return pointer(POINT{8, 8}, false); }
    bool centre(HWND window, const QKRectangle &r, bool click) {
        POINT at = {r.x + r.width / 2, r.y + r.height / 2};
        ClientToScreen(window, &at);
        return pointer(at, click);
    }
    // Turns the display's wait, dispatching, until the condition holds; at most 250 turns
    // of up to 20 ms.
    template <typename Condition> bool waitFor(Condition condition) {
        for (int turn = 0; turn < 250; turn++) {
            if (condition())
                return true;
            display->wait(0.02, true, true);
        }
        return condition();
    }
    // The face on the screen once it holds still: two reads a few turns apart agree and show
    // no backing.
    std::vector<uint32_t> settled(HeardButton *b) {
        std::vector<uint32_t> last;
        waitFor([&] {
            std::vector<uint32_t> now = face(b);
            bool same = now == last && std::find(now.begin(), now.end(), kBacking) == now.end();
            last = now;
            return same;
        });
        return last;
    }
    static size_t Differ(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++)
            n += a[i] != b[i];
        return n;
    }

    QKWindowsDisplay *display = nullptr;
    HWND backing = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    HeardButton *push = nullptr;
    HeardButton *other = nullptr;
    HeardButton *pulldown = nullptr;
    uint16_t saved_look = 0;
    uint32_t saved_tool = 0;
    bool own_stacks = false;
};

TEST_F(XvfbButtons, AClickOnAButtonReachesItsMouseUp) {
    settled(push);
    ASSERT_TRUE(centre(handle(), push->getRect(), true));
    EXPECT_TRUE(waitFor([&] { return push->count("mouseUp 1") > 0; })) << "no mouseUp reached the button";
    // Let any second delivery show itself.
    for (int turn = 0; turn < 10; turn++)
        display->wait(0.02, true, true);
    EXPECT_EQ(push->count("mouseUp 1"), 1u);
    EXPECT_FALSE(push->getStateBits(kQKButtonStateHilited)) << "the button is unhilited after the release";
}

TEST_F(XvfbButtons, HoveringAThemedButtonChangesItsFace) {
    std::vector<uint32_t> normal = settled(other);
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(other->getStateBits(kQKButtonStateFocused)) << "a focused button is drawn defaulted";
    ASSERT_TRUE(centre(handle(), other->getRect(), false));
    EXPECT_TRUE(waitFor([&] { return Differ(face(other), normal) > 0; })) << "the hot face is the normal one";
    EXPECT_TRUE(other->isHovering());
    ASSERT_TRUE(away());
    EXPECT_TRUE(waitFor([&] { return Differ(face(other), normal) == 0; })) << "leaving kept the hot face";
    EXPECT_FALSE(other->isHovering());
}

TEST_F(XvfbButtons, AClickOnAPulldownItemDeliversItsMenuPick) {
    settled(pulldown);
    ASSERT_TRUE(centre(handle(), pulldown->getRect(), true));
    ASSERT_TRUE(waitFor([&] { return pulldown->getStateBits(kQKButtonStateMenuOpen) != 0; })) << "no menu opened";
    QKStack *menu = pulldown->getMenuStack();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->getWindow(), nullptr);
    HWND menu_window = menu->getWindow()->handle;
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(menu_window) != 0; }));
    QKCard *menu_card = menu->getCurrentCard();
    ASSERT_NE(menu_card, nullptr);
    QKControl *two = menu_card->getNumberedControl(2, kQKObjectTypeButton, kQKScopeNone);
    ASSERT_NE(two, nullptr);
    ASSERT_TRUE(centre(menu_window, two->getRect(), true));
    EXPECT_TRUE(waitFor([&] { return pulldown->count("menuPick Two") > 0; })) << "no menuPick reached the button";
    for (int turn = 0; turn < 10; turn++)
        display->wait(0.02, true, true);
    EXPECT_EQ(pulldown->count("menuPick Two"), 1u);
    EXPECT_EQ(pulldown->getStateBits(kQKButtonStateMenuOpen), 0u) << "the menu stays open after the pick";
}

} // namespace
