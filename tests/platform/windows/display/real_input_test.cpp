// Real input through a real stack window (the null driver): WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONUP and WM_KEYDOWN sent to the window's own procedure travel the window
// routes, the dispatcher, the stack and the card to the control under the pointer or with
// the focus; the card and the control log every message that reaches their handlers.
#include "display_test_support.h"

#include "objects/control.h"
#include "objects/deletion_pool.h"
#include "platform/windows/display/stack_window_win32.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

Calls g_heard;

std::string NameOf(QKNameRef name) {
    char *text = nullptr;
    uint32_t length = 0;
    std::string out;
    if (QKStringConvertToUTF8(QKNameGetString(name), text, length))
        out.assign(text, length);
    QKMemoryDeallocate(text);
    return out;
}

// Every message that reaches the object's handlers, as "who message".
class HearingCard : public QKCard {
public:
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string message = NameOf(name);
        if (message != "rawKeyUp" && message != "keyUp")
            g_heard.push_back("card " + message);
        return QKCard::handle(kind, name, parameters, pass_up);
    }
};

// A control that takes clicks as a button does: it sends "mouseDown" and "mouseUp" with the
// button to itself.
class HearingControl : public QKControl {
public:
    bool mouseDown(uint16_t button) override {
        messageWithNumber(QKN_mouseDown, button);
        return true;
    }
    bool mouseUp(uint16_t button) override {
        messageWithNumber(QKN_mouseUp, button);
        return true;
    }
    uint32_t getType() const override { return kQKObjectTypeButton; }
    const char *getTypeString() const override { return "button"; }
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string message = NameOf(name);
        if (message != "rawKeyUp" && message != "keyUp")
            g_heard.push_back("button " + message);
        // Not handled: the message goes on to the card.
        return QKControl::handle(kind, name, parameters, pass_up);
    }
};

class RealInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        saved_tool = QKtool;
        QKtool = 1;
        QKdispatcher = new QKDispatcher;
        stack = new QKStack;
        stack->assignNameFromCString("Input");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
        card = new HearingCard;
        card->setSize(200, 120);
        stack->addCard(card);
        QKdispatcher->appendStack(stack);
        stack->open();
        button = new HearingControl;
        button->assignNameFromCString("B");
        button->setId(stack->newId());
        button->QKObject::setRect(QKRectangle{20, 20, 40, 30});
        button->setFlag(true, kQKObjectFlagTraversalOn);
        button->setParent(stack);
        stack->appendControl(button);
        card->addControl(button);
        for (QKObject *o : {static_cast<QKObject *>(card), static_cast<QKObject *>(button)})
            ListenWithPassingHandlers(o, {"mouseEnter", "mouseMove", "mouseDown", "mouseUp", "mouseLeave", "focusIn",
                                          "focusOut", "rawKeyDown", "keyDown"});
        // The window procedure dispatches at once, with the engine's modifier state.
        display->setSimulatingInput(true);
        QKwindowsprocstate = QKWindowsProcState{};
        QKwindowseventstate = QKWindowsEventState{1, 0, 0, 0, 0, kQKKeyTransitionNone, 0};
        QKmodifierstate = QKbuttonstate = 0;
        QKeventtime = 0;
        QKlockmessages = false;
        g_heard.clear();
    }
    void TearDown() override {
        QKwindowseventstate = QKWindowsEventState{};
        QKmousestack = nullptr;
        QKenteredcontrol = nullptr;
        QKtool = saved_tool;
        delete QKdispatcher;
        QKdispatcher = nullptr;
        CloseTestDisplay(display);
        QKDeletionPoolDestroyRoot();
    }
    HWND handle() const { return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr; }
    void send(UINT message, WPARAM wparam, LPARAM lparam) { SendMessageW(handle(), message, wparam, lparam); }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    HearingCard *card = nullptr;
    HearingControl *button = nullptr;
    uint32_t saved_tool = 1;
};

TEST_F(RealInput, AClickOnAControlAndOnTheEmptyCard) {
    ASSERT_NE(handle(), nullptr);
    QKmousestack = stack;
    send(WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    EXPECT_EQ(card->getMouseControl(), button);
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
    send(WM_LBUTTONUP, 0, MAKELPARAM(30, 30));
    // Each message the button does not handle goes on to the card; the press and the
    // release each come after a move to their point, and the stack follows the pointer
    // again after the release.
    EXPECT_EQ(g_heard, (Calls{"button mouseEnter", "card mouseEnter", "button mouseMove", "card mouseMove",
                              "button mouseMove", "card mouseMove", "button mouseDown", "card mouseDown",
                              "button mouseUp", "card mouseUp", "button mouseMove", "card mouseMove"}));
    g_heard.clear();
    send(WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    EXPECT_EQ(card->getMouseControl(), nullptr);
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 100));
    send(WM_LBUTTONUP, 0, MAKELPARAM(150, 100));
    // A press on the empty card in the browse tool takes the focus from the card first.
    EXPECT_EQ(g_heard, (Calls{"button mouseLeave", "card mouseLeave", "card mouseMove", "card mouseMove",
                              "card focusOut", "card mouseDown", "card mouseUp", "card mouseMove"}))
        << "the card hears the click on itself";
}

TEST_F(RealInput, AKeyGoesToTheFocusedControl) {
    ASSERT_NE(handle(), nullptr);
    card->focusControl(button);
    ASSERT_EQ(card->getFocusedControl(), button);
    g_heard.clear();
    send(WM_KEYDOWN, 'A', 1);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.front(), "button rawKeyDown") << "the focused control hears the key first";
    bool card_heard = false;
    for (const std::string &line : g_heard)
        card_heard = card_heard || line == "card rawKeyDown";
    EXPECT_TRUE(card_heard) << "and passes it on to the card";
}

} // namespace
