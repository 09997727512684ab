// The simulated-input operations through a real stack window (the null driver): a click
// and typed keys travel the dispatcher's routing to the card, whose handlers hear them with
// their button or key; focus reaches a control whose traversalOn is set and is refused
// (213) when it is not.
#include "display_test_support.h"

#include "exec/interface_functions.h"
#include "exec/interface_input.h"
#include "objects/control.h"
#include "objects/deletion_pool.h"
#include "platform/windows/display/stack_window_win32.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/parameter.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

Calls g_heard;

std::string TextOf(QKValueRef value) {
    if (value == nullptr)
        return "";
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeNumber)
        return std::to_string(QKNumberFetchAsInteger(static_cast<QKNumberRef>(value)));
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeName)
        value = QKNameGetString(static_cast<QKNameRef>(value));
    if (QKValueGetTypeCode(value) != kQKValueTypeCodeString)
        return "?";
    char *text = nullptr;
    uint32_t length = 0;
    std::string out;
    if (QKStringConvertToUTF8(static_cast<QKStringRef>(value), text, length))
        out.assign(text, length);
    QKMemoryDeallocate(text);
    return out;
}

std::string Answer(void (*eval)(QKExecutionContext &, QKStringRef &), QKExecutionContext &ctx) {
    QKStringRef text = nullptr;
    eval(ctx, text);
    std::string out = TextOf(text);
    QKValueRelease(text);
    return out;
}

// The card's mouse and key messages with their first parameter.
class LoggingCard : public QKCard {
public:
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string message = TextOf(QKNameGetString(name));
        for (const char *logged : {"mouseDown", "mouseUp", "keyDown", "returnKey", "tabKey"})
            if (message == logged)
                g_heard.push_back(message + (parameters != nullptr ? " " + TextOf(parameters->getValue()) : ""));
        return QKCard::handle(kind, name, parameters, pass_up);
    }
};

class FocusableControl : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
    const char *getTypeString() const override { return "button"; }
};

class SimulatedInputWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        ASSERT_TRUE(QKScriptErrorListsCreate());
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        saved_tool = QKtool;
        QKtool = 1;
        QKdispatcher = new QKDispatcher;
        stack = new QKStack;
        stack->assignNameFromCString("Input");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
        card = new LoggingCard;
        card->setSize(200, 120);
        stack->addCard(card);
        QKdispatcher->appendStack(stack);
        stack->open();
        button = new FocusableControl;
        button->assignNameFromCString("B");
        button->setId(stack->newId());
        button->QKObject::setRect(QKRectangle{150, 90, 20, 20});
        button->setParent(stack);
        stack->appendControl(button);
        card->addControl(button);
        ListenWithPassingHandlers(card, {"mouseDown", "mouseUp", "keyDown", "returnKey", "tabKey"});
        QKdefaultstack = stack;
        QKwindowsprocstate = QKWindowsProcState{};
        QKwindowseventstate = QKWindowsEventState{1, 0, 0, 0, 0, kQKKeyTransitionNone, 0};
        QKmodifierstate = QKbuttonstate = 0;
        QKlockmessages = false;
        QKtypingrate = 0;
        g_heard.clear();
    }
    void TearDown() override {
        QKwindowseventstate = QKWindowsEventState{};
        QKdefaultstack = nullptr;
        QKmousestack = nullptr;
        QKenteredcontrol = nullptr;
        QKtool = saved_tool;
        delete QKdispatcher;
        QKdispatcher = nullptr;
        CloseTestDisplay(display);
        QKScriptErrorListsDestroy();
        QKDeletionPoolDestroyRoot();
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    LoggingCard *card = nullptr;
    FocusableControl *button = nullptr;
    uint32_t saved_tool = 1;
    QKExecutionContext ctx;
};

TEST_F(SimulatedInputWindow, AClickReachesTheCardWithItsButton) {
    ASSERT_NE(stack->getWindow(), nullptr);
    QKInterfaceExecClickCmd(ctx, 1, QKPoint{30, 30}, 0);
    QKInterfaceExecClickCmd(ctx, 3, QKPoint{40, 40}, 0);
    EXPECT_EQ(g_heard, (Calls{"mouseDown 1", "mouseUp 1", "mouseDown 3", "mouseUp 3"}));
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKbuttonstate, 0);
    EXPECT_FALSE(display->isSimulatingInput());
    EXPECT_EQ(QKclickloc.x, 40);
}

TEST_F(SimulatedInputWindow, TypedKeysReachTheCard) {
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("a\n\tb", text));
    QKInterfaceExecType(ctx, text, 0);
    QKValueRelease(text);
    EXPECT_EQ(g_heard, (Calls{"keyDown a", "returnKey", "tabKey", "keyDown b"}));
}

TEST_F(SimulatedInputWindow, FocusNeedsTraversalOn) {
    stack->keyFocus(); // focus on nothing acts on the focused stack
    ASSERT_EQ(QKStack::getFocusedStack(), stack);
    button->setFlag(false, kQKObjectFlagTraversalOn);
    QKInterfaceExecFocusOn(ctx, button);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    EXPECT_NE(card->getFocusedControl(), button);
    QKExecutionContext again;
    button->setFlag(true, kQKObjectFlagTraversalOn);
    QKInterfaceExecFocusOn(again, button);
    EXPECT_EQ(again.status, kQKExecutionStatusNormal);
    EXPECT_EQ(card->getFocusedControl(), button);
    QKStringRef id = nullptr;
    ASSERT_TRUE(button->getNameProperty(kQKNameFormLongId, id));
    EXPECT_EQ(Answer(QKInterfaceEvalFocusedObject, again), TextOf(id)) << "the focusedObject is the control";
    QKValueRelease(id);
    QKInterfaceExecFocusOnNothing(again);
    EXPECT_EQ(card->getFocusedControl(), nullptr);
    ASSERT_TRUE(card->getNameProperty(kQKNameFormLongId, id));
    EXPECT_EQ(Answer(QKInterfaceEvalFocusedObject, again), TextOf(id)) << "then the card";
    QKValueRelease(id);
}

// On a real screen (Wine's X11 driver on Xvfb): after a simulated click the click functions
// answer its place and stack, the button is up again, and the pointer is back where it was.
class XvfbSimulatedInput : public SimulatedInputWindow {
protected:
    void SetUp() override {
        if (std::getenv("QK_XVFB") == nullptr)
            GTEST_SKIP() << "needs the X11 driver on Xvfb";
        SimulatedInputWindow::SetUp();
    }
};


TEST_F(XvfbSimulatedInput, TheClickAndMouseFunctionsAfterAClick) {
    ASSERT_NE(stack->getWindow(), nullptr);
    QKdisplay->setMouseLoc(nullptr, QKPoint{3, 4});
    QKInterfaceExecClickCmd(ctx, 1, QKPoint{25, 35}, 0);
    EXPECT_EQ(g_heard, (Calls{"mouseDown 1", "mouseUp 1"}));
    EXPECT_EQ(Answer(QKInterfaceEvalClickLoc, ctx), "25,35");
    int32_t h = 0, v = 0;
    QKInterfaceEvalClickH(ctx, h);
    QKInterfaceEvalClickV(ctx, v);
    EXPECT_EQ(h, 25);
    EXPECT_EQ(v, 35);
    EXPECT_EQ(Answer(QKInterfaceEvalClickStack, ctx), "stack \"Input\"");
    EXPECT_EQ(Answer(QKInterfaceEvalMouseStack, ctx), "") << "the pointer went back to no stack";
    QKNameRef state = nullptr;
    QKInterfaceEvalMouse(ctx, 1, state);
    EXPECT_EQ(TextOf(state), "up");
    QKValueRelease(state);
    EXPECT_EQ(Answer(QKInterfaceEvalClickChunk, ctx), "") << "no field was clicked";
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

} // namespace
