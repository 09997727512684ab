// The engine's own routes of window events to a stack with a real window (the null driver):
// the pointer entering the window sets the stack's cursor for the tool and makes it the
// stack under the pointer, leaving ends that, and the wheel goes to the card.
#include "display_test_support.h"

#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/window_routes.h"
#include "runtime/globals.h"
#include "runtime/screen_rules.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_window_provider.h"

namespace {

class EngineRoutes : public testing::Test {
protected:
    void SetUp() override {
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        display->resetCursors();
        saved_tool = QKtool;
        QKtool = 1;
        stack = new QKStack;
        stack->assignNameFromCString("Routed");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
        card = new QKCard;
        card->setSize(200, 120);
        stack->addCard(card);
        stack->open();
    }
    void TearDown() override {
        QKmousestack = nullptr;
        QKtool = saved_tool;
        delete stack;
        CloseTestDisplay(display);
    }
    HWND handle() const { return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr; }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    uint32_t saved_tool = 1;
};

TEST_F(EngineRoutes, ThePointerEnteringTheWindowSetsTheBrowseCursorAndLeavingEndsTheMouseStack) {
    ASSERT_NE(handle(), nullptr) << "the open made the window";
    ASSERT_NE(QKcursors[8], nullptr);
    SendMessageW(handle(), WM_SETCURSOR, WPARAM(handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(QKmousestack, stack);
    EXPECT_EQ(stack->getCursor(), QKcursors[8]);
    QKtool = 16;
    SendMessageW(handle(), WM_SETCURSOR, WPARAM(handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(stack->getCursor(), QKcursors[1]) << "the pointer tool's arrow";
    QKWindowsGetRoutes().mouseLeave(stack);
    EXPECT_EQ(QKmousestack, nullptr);
}

TEST_F(EngineRoutes, TheWheelGoesToTheCardWithoutAControlUnderThePointer) {
    EXPECT_EQ(QKWindowsGetRoutes().getWheelTarget(stack), card);
    EXPECT_EQ(QKWindowsGetRoutes().getWheelTarget(nullptr), nullptr);
}

} // namespace
