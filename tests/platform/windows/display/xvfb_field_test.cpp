// Two fields of a stack window on a real screen (Wine's X11 driver on Xvfb), typed into by
// xdotool through the window system: a click focuses the first field, a character outside
// ASCII goes in as typed, Backspace takes it away, Return starts a line, Shift with the
// arrows selects what the next character replaces, Control+Z undoes that, and Tab moves the
// focus to the second field, which takes its own text.
#include <windows.h>

#include "display_test_support.h"

#include "objects/object_list.h"
#include "objects/undo_list.h"
#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/windows_display.h"
#include "runtime/deferred_actions.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "stacks/stack_redraw.h"
#include "text/field/field.h"
#include "text/field/text_state.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// xdotool, run as Wine runs programs of the host; the test waits for what it does.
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

class XvfbFields : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QK_XVFB") == nullptr)
            GTEST_SKIP() << "needs the X11 driver on Xvfb";
        display = OpenGdiTextWorld();
        ASSERT_NE(display, nullptr);
        saved_tool = QKtool;
        saved_look = QKlookandfeel;
        QKtool = 1;
        // The arrows move the caret, as the engine starts.
        saved_text_arrows = QKtextarrows;
        QKtextarrows = true;
        QKundolist = new QKUndoList;
        own_stacks = QKstacks == nullptr;
        if (own_stacks)
            QKstacks = new QKStackList;
        QKDeferredActionsSetStackUpdate(QKUpdateStackWindows);
        stack = new QKStack;
        stack->assignNameFromCString("Fields on the screen");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{100, 80, 300, 200});
        card = new QKCard;
        card->setSize(300, 200);
        stack->addCard(card);
        QKdispatcher->appendStack(stack);
        first = add("First", {20, 20, 260, 70});
        second = add("Second", {20, 110, 260, 70});
        stack->open();
        if (!QKstacks->contains(stack))
            QKstacks->add(stack);
        ASSERT_TRUE(stack->realizeWindow());
        display->openWindow(stack->getWindow(), true);
        display->raiseWindow(stack->getWindow());
        UpdateWindow(handle());
        ASSERT_TRUE(pointer(POINT{8, 8}, false));
    }
    void TearDown() override {
        if (display == nullptr)
            return;
        if (stack != nullptr && QKstacks != nullptr && QKstacks->contains(stack))
            QKstacks->remove(stack);
        if (own_stacks) {
            delete QKstacks;
            QKstacks = nullptr;
        }
        QKtool = saved_tool;
        QKlookandfeel = saved_look;
        QKtextarrows = saved_text_arrows;
        QKmousestack = nullptr;
        QKmodifierstate = QKbuttonstate = 0;
        QKundolist->freeAll();
        delete QKundolist;
        QKundolist = nullptr;
        // The dispatcher's list holds the stack: it goes with the dispatcher.
        CloseGdiTextWorld(display);
    }
    QKField *add(const char *name, QKRectangle rect) {
        QKField *f = new QKField;
        f->assignNameFromCString(name);
        f->setId(stack->newId());
        f->QKObject::setRect(rect);
        f->setParent(stack);
        stack->appendControl(f);
        card->addControl(f);
        return f;
    }
    HWND handle() const { return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr; }
    static std::string Text(QKField *f) {
        QKStringRef t = nullptr;
        if (!f->exportPlainText(0, 0, kQKFieldTextEnd, t))
            return "?";
        std::string out = TestUtf8(t);
        QKValueRelease(t);
        return out;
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
    // Sends keys (xdotool key names) and waits until the field shows the text.
    bool keys(const char *names, QKField *f, const std::string &expected) {
        char arguments[160];
        std::snprintf(arguments, sizeof arguments, "key --delay 60 %s", names);
        if (!Xdotool(arguments))
            return false;
        return waitFor([&] { return Text(f) == expected; });
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    QKField *first = nullptr;
    QKField *second = nullptr;
    uint32_t saved_tool = 1;
    uint16_t saved_look = 0;
    bool saved_text_arrows = true;
    bool own_stacks = false;
};

TEST_F(XvfbFields, TypingEditingUndoAndTabThroughTheWindowSystem) {
    POINT at = {first->getRect().x + 30, first->getRect().y + 20};
    ClientToScreen(handle(), &at);
    ASSERT_TRUE(pointer(at, true));
    ASSERT_TRUE(waitFor([&] { return QKactivefield == first; })) << "the click focuses the first field";
    EXPECT_TRUE(keys("a b eacute", first, "ab\xc3\xa9")) << Text(first);
    EXPECT_TRUE(keys("BackSpace", first, "ab")) << Text(first);
    EXPECT_TRUE(keys("Return c d", first, "ab\ncd")) << Text(first);
    // Shift with Left twice selects "cd"; the next character replaces it.
    EXPECT_TRUE(keys("shift+Left shift+Left x", first, "ab\nx")) << Text(first);
    EXPECT_TRUE(keys("ctrl+z", first, "ab\ncd")) << "Control+Z brings the selection back: " << Text(first);
    ASSERT_TRUE(Xdotool("key Tab"));
    ASSERT_TRUE(waitFor([&] { return QKactivefield == second; })) << "Tab moves the focus to the second field";
    EXPECT_TRUE(keys("udiaeresis z", second, "\xc3\xbcz")) << Text(second);
    EXPECT_EQ(Text(first), "ab\ncd") << "the first field keeps its text";
}

} // namespace
