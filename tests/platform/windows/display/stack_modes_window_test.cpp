// Stacks opened, closed and handed windows in their modes, over the Windows provider and
// real windows (the null driver: nothing is drawn, windows keep their state): what the
// system reports of the title, the client rectangle, the shown state, the default stack's
// window in the extra word and the layered opacity.
#include "display_test_support.h"

#include "platform/services/engine_record.h"
#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/window_routes.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_window_provider.h"

#include <algorithm>
#include <string>

namespace {

class WindowModes : public testing::Test {
protected:
    void SetUp() override {
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        saved_noui = QKnoui;
        QKnoui = false;
        first = makeStack("Modes", QKRectangle{120, 90, 240, 160}, 2);
        second = makeStack("Other", QKRectangle{400, 300, 180, 100}, 1);
    }
    void TearDown() override {
        QKdefaultstack = nullptr;
        delete first;
        delete second;
        QKnoui = saved_noui;
        CloseTestDisplay(display);
    }
    static QKStack *makeStack(const char *name, QKRectangle rect, int cards) {
        QKStack *stack = new QKStack;
        stack->assignNameFromCString(name);
        stack->QKObject::setRect(rect);
        for (int i = 0; i < cards; i++) {
            QKCard *card = new QKCard;
            card->setId(stack->newId());
            stack->addCard(card);
        }
        stack->setFlag(true, kQKObjectFlagVisible);
        return stack;
    }
    static HWND handle(QKStack *stack) {
        return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr;
    }
    static std::wstring title(HWND h) {
        wchar_t text[128] = {0};
        GetWindowTextW(h, text, 128);
        return text;
    }
    // The client rectangle in screen coordinates.
    static RECT client(HWND h) {
        RECT r = {0, 0, 0, 0};
        GetClientRect(h, &r);
        POINT origin = {0, 0};
        ClientToScreen(h, &origin);
        OffsetRect(&r, origin.x, origin.y);
        return r;
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *first = nullptr, *second = nullptr;
    bool saved_noui = false;
};

TEST_F(WindowModes, AnOpenShowsTheWindowOverTheStackAndTitlesItByItsMode) {
    first->setCurrentCard(static_cast<QKCard *>(first->getCards()->next()));
    ASSERT_TRUE(first->openInMode(first->getRect(), 1, nullptr, 0));
    HWND h = handle(first);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindowVisible(h));
    RECT r = client(h);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right - r.left, 240);
    EXPECT_EQ(r.bottom - r.top, 160);
    first->applyPendingChanges();
    EXPECT_EQ(title(h), L"Modes (2) *");
    first->close();
    EXPECT_FALSE(IsWindowVisible(h)) << "a close hides the window";
    ASSERT_TRUE(first->openInMode(first->getRect(), 2, nullptr, 0));
    EXPECT_NE(handle(first), h) << "another mode, another window";
    EXPECT_FALSE(IsWindow(h));
    first->applyPendingChanges();
    EXPECT_EQ(title(handle(first)), L"Modes (2)");
    first->close();
}

TEST_F(WindowModes, AnOpacityOfFiftyIsAppliedAsLevel127) {
    QKplatformengine.system_version = std::max<uint16_t>(QKplatformengine.system_version, 0x600);
    ASSERT_TRUE(first->openInMode(first->getRect(), 1, nullptr, 0));
    QKExecutionContext context;
    ASSERT_TRUE(first->setBlendLevelProperty(context, 50));
    first->applyPendingChanges();
    HWND h = handle(first);
    ASSERT_NE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 127);
    first->close();
}

TEST_F(WindowModes, AnotherStacksWindowNamesTheDefaultStacksWindow) {
    QKdefaultstack = first;
    ASSERT_TRUE(first->openInMode(first->getRect(), 1, nullptr, 0));
    ASSERT_TRUE(second->openInMode(second->getRect(), 3, nullptr, 0));
    EXPECT_EQ(HWND(uintptr_t(uint32_t(GetWindowLongW(handle(second), 0)))), handle(first));
    EXPECT_EQ(QKplatformengine.default_stack_window(), uintptr_t(handle(first))) << "the prompts' owner";
    second->close();
    first->close();
}

TEST_F(WindowModes, ATakenWindowKeepsItsHandleAndReachesItsNewStack) {
    ASSERT_TRUE(second->openInMode(second->getRect(), 3, nullptr, 0));
    HWND h = handle(second);
    ASSERT_TRUE(first->takeWindow(second));
    EXPECT_EQ(handle(first), h);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_FALSE(second->hasWindowHandle());
    EXPECT_EQ(QKWindowsGetRoutes().findStackByWindow(h), first);
    EXPECT_EQ(first->getRect().x, 400) << "with the other stack's rectangle";
    first->recreateWindow();
    HWND made = handle(first);
    EXPECT_NE(made, h);
    EXPECT_FALSE(IsWindow(h)) << "re-created: the old window is gone";
    EXPECT_TRUE(IsWindowVisible(made));
    EXPECT_EQ(QKWindowsGetRoutes().findStackByWindow(made), first);
    RECT r = client(made);
    EXPECT_EQ(r.left, 400);
    EXPECT_EQ(r.right - r.left, 180);
}

} // namespace
