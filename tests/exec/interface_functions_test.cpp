// The interface functions over a display double that has two monitors, a colour depth, a
// modifier state, a mouse that can report the abort key, and a record of flushed event
// kinds; and over the selection list and the open stacks of a small engine.
#include "exec/interface_functions.h"

#include "engine_world.h"
#include "exec_test_support.h"

#include "objects/selection_list.h"
#include "runtime/pending_messages.h"
#include "stacks/card.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each override reads its public field at the moment of the call, so a test can change the
// display's answer between two calls of the functions without installing another double.
class MonitorDisplay : public QKDisplay {
public:
    uint16_t depth = 32;
    uint16_t modifiers = 0;
    bool abort_mouse = false;
    int16_t mouse_x = 0, mouse_y = 0;
    std::vector<uint16_t> flushed;

    uint16_t getDepth() override { return depth; }
    bool listDisplays(bool, QKDisplayInfo *&r_displays, uint32_t &r_count) override {
        // The array is handed out through r_displays and the double keeps no pointer to it, so it
        // belongs to whoever asked. If the allocation fails, the method returns false before
        // r_count is written.
        if (!QKMemoryNewArray(2, sizeof(QKDisplayInfo), r_displays))
            return false;
        // The two rectangles differ in height on purpose: the centre of the first is 800,450,
        // while the centre of the second would be 800,430. The screen location test can therefore
        // tell which one was used.
        r_displays[0] = QKDisplayInfo{0, {0, 0, 1600, 900}, {0, 0, 1600, 860}, 1.0f};
        // The second monitor begins where the first ends, at x 1600, and its centre is 2000,400,
        // which cannot be mistaken for the centre of the first.
        r_displays[1] = QKDisplayInfo{1, {1600, 100, 800, 600}, {1600, 100, 800, 600}, 1.0f};
        r_count = 2;
        return true;
    }
    uint16_t queryModifiers() override { return modifiers; }
    void queryMouse(int16_t &r_x, int16_t &r_y) override {
        r_x = mouse_x;
        r_y = mouse_y;
    }
    bool getMouseButtonState(uint16_t button, bool &r_aborted) override {
        // The abort flag is written apart from the return value, so button 1 is still returned as
        // down while the abort key is reported. The caller has to look at the flag first.
        r_aborted = abort_mouse;
        return button == 1;
    }
    bool getMouseClick(uint16_t, bool &r_aborted) override {
        r_aborted = abort_mouse;
        return !abort_mouse;
    }
    void flushEvents(uint16_t kind) override { flushed.push_back(kind); }
};

// Takes over the caller's reference: the characters are copied out first, then the string is
// released. The argument must not be used after the call, and one reference must not be passed
// twice.
std::string Text(QKStringRef text) {
    std::string s = WorldText(text);
    QKValueRelease(text);
    return s;
}
// Like Text, for names: the reference is used up, so a variable passed here has to be filled again
// before its next use.
std::string Name(QKNameRef name) {
    std::string s = WorldText(name);
    QKValueRelease(name);
    return s;
}

class InterfaceFunctions : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // Whatever display the base SetUp left is deleted before its pointer is overwritten.
        // Afterwards display and QKdisplay point to one object. The typed pointer only gives
        // access to the double's fields and must not be deleted as well.
        delete QKdisplay;
        QKdisplay = display = new MonitorDisplay;
    }
    MonitorDisplay *display = nullptr;
    QKExecutionContext ctx;
};

TEST_F(InterfaceFunctions, TheScreenIsTheFirstMonitor) {
    double colors = 0;
    QKInterfaceEvalScreenColors(ctx, colors);
    // 2 to the power of the depth: for 32 bits that is 4294967296, one more than a uint32_t can
    // hold, which is why the result is a double.
    EXPECT_EQ(colors, 4294967296.0);
    int32_t depth = 0;
    QKInterfaceEvalScreenDepth(ctx, depth);
    EXPECT_EQ(depth, 32);
    QKStringRef loc = nullptr;
    QKInterfaceEvalScreenLoc(ctx, loc);
    EXPECT_EQ(Text(loc), "800,450");
}

TEST_F(InterfaceFunctions, KeysAreTheDisplaysUnlessInputIsSimulated) {
    // Each row gives the display and the stored state different bits, so reading the wrong source
    // changes an answer. In row one the display has 1 (shift) and the store 0. In row three the
    // display still has 1, but the stored 4 (option) must win. Bits 2 and 0x80 together account
    // for command and caps lock.
    const struct {
        bool simulated;
        uint16_t display_state, stored_state;
        const char *shift, *command, *option, *caps;
    } cases[] = {
        {false, 1, 0, "down", "up", "up", "up"},
        {false, 0x86, 1, "up", "down", "down", "down"},
        {true, 1, 4, "up", "up", "down", "up"},
        {true, 0, 0x82, "up", "down", "up", "down"},
    };
    for (const auto &c : cases) {
        display->modifiers = c.display_state;
        QKmodifierstate = c.stored_state;
        display->setSimulatingInput(c.simulated);
        QKNameRef shift = nullptr, command = nullptr, control = nullptr, option = nullptr, caps = nullptr;
        QKInterfaceEvalShiftKey(ctx, shift);
        QKInterfaceEvalCommandKey(ctx, command);
        QKInterfaceEvalControlKey(ctx, control);
        QKInterfaceEvalOptionKey(ctx, option);
        QKInterfaceEvalCapsLockKey(ctx, caps);
        EXPECT_EQ(Name(shift), c.shift);
        EXPECT_EQ(Name(command), c.command);
        // The control key is compared with the command column because both functions are expected
        // to answer alike in every row.
        EXPECT_EQ(Name(control), c.command);
        EXPECT_EQ(Name(option), c.option);
        EXPECT_EQ(Name(caps), c.caps);
    }
    // The modifier state is a global that outlives the test, so it is put back to 0, and the
    // display is returned to unsimulated input.
    display->setSimulatingInput(false);
    QKmodifierstate = 0;
}

TEST_F(InterfaceFunctions, TheAbortKeyWhileTheMouseIsReadIs624) {
    QKNameRef state = nullptr;
    QKInterfaceEvalMouse(ctx, 1, state);
    EXPECT_EQ(Name(state), "down");
    QKInterfaceEvalMouse(ctx, 2, state);
    EXPECT_EQ(Name(state), "up");
    bool clicked = false;
    QKInterfaceEvalMouseClick(ctx, clicked);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(QKTestExecutionErrors(), "");
    display->abort_mouse = true;
    // Name has already released the last value, so the variable holds a stale pointer. Setting it
    // to null also lets the next check show that an aborted read hands out no name.
    state = nullptr;
    QKInterfaceEvalMouse(ctx, 1, state);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(QKTestLastExecutionError(), 624u);
    // Without this the 624 of the mouse call would still be recorded, and the check after the
    // click would pass even if the click raised nothing.
    QKTestClearExecutionErrors();
    QKInterfaceEvalMouseClick(ctx, clicked);
    EXPECT_FALSE(clicked);
    EXPECT_EQ(QKTestLastExecutionError(), 624u);
}

TEST_F(InterfaceFunctions, FlushEventsTakesTheKindOfItsNameCaselessly) {
    for (const char *kind : {"all", "KEYUP", "system", "nonsense", ""}) {
        QKNameRef name = nullptr;
        ASSERT_TRUE(QKNameCreateWithNativeChars(kind, uint32_t(strlen(kind)), name));
        QKStringRef result = nullptr;
        QKInterfaceEvalFlushEvents(ctx, name, result);
        EXPECT_EQ(Text(result), "");
        QKValueRelease(name);
    }
    // Five names go in and three kinds come out: "all" gives 0, "KEYUP" gives 4 and "system" gives
    // 9. An unknown name and the empty one return the same empty result but do not reach the
    // display.
    EXPECT_EQ(display->flushed, (std::vector<uint16_t>{0, 4, 9}));
}

TEST_F(InterfaceFunctions, TheMouseIsReadInTheDefaultStacksCoordinates) {
    QKStack *stack = mainStack("Main", "");
    // The qualified name runs QKObject's own setter without virtual dispatch, so only the stored
    // rectangle is set up here.
    stack->QKObject::setRect(QKRectangle{100, 50, 300, 200});
    QKdefaultstack = stack;
    // The origin is asked of the stack, not assumed to be 100,50, so the test holds whatever
    // offset the stack puts between its rectangle and its content. The mouse is then placed 7
    // right of it and 9 below.
    QKPoint origin = stack->stackToScreenPoint(QKPoint{0, 0});
    display->mouse_x = int16_t(origin.x + 7);
    display->mouse_y = int16_t(origin.y + 9);
    QKStringRef loc = nullptr;
    QKInterfaceEvalMouseLoc(ctx, loc);
    EXPECT_EQ(Text(loc), "7,9");
    QKPoint global = {0, 0}, local = {0, 0};
    QKInterfaceEvalGlobalLoc(ctx, QKPoint{7, 9}, global);
    EXPECT_EQ(global.x, display->mouse_x);
    EXPECT_EQ(global.y, display->mouse_y);
    // The screen point just computed goes back in, so the two conversions are checked as inverses:
    // 7,9 to the screen and back to 7,9.
    QKInterfaceEvalLocalLoc(ctx, global, local);
    EXPECT_EQ(local.x, 7);
    EXPECT_EQ(local.y, 9);
    QKdefaultstack = nullptr;
}

TEST_F(InterfaceFunctions, TheSelectedObjectsAreTheirLongIdsInOrder) {
    QKStack *stack = mainStack("Main", "");
    QKCard *second = new QKCard;
    // The stack now has two cards and only the current one is selected below, so the result also
    // shows that an unselected card is left out.
    stack->addCard(second);
    QKselectionlist = new QKSelectionList;
    QKStringRef text = nullptr;
    QKInterfaceEvalSelectedObject(ctx, text);
    EXPECT_EQ(Text(text), "");
    QKselectionlist->add(stack->getCurrentCard(), false);
    QKStringRef first_id = nullptr;
    ASSERT_TRUE(stack->getCurrentCard()->getNameProperty(kQKNameFormLongId, first_id));
    QKInterfaceEvalSelectedObject(ctx, text);
    EXPECT_EQ(Text(text), Text(first_id));
    // The list is emptied while its card still exists, then deleted, and the global is cleared so
    // that nothing later follows a dangling pointer.
    QKselectionlist->clear(false);
    delete QKselectionlist;
    QKselectionlist = nullptr;
}

TEST_F(InterfaceFunctions, WithinACardLeavesOutItsRightAndBottomEdges) {
    QKStack *stack = mainStack("Main", "");
    QKCard *card = stack->getCurrentCard();
    card->QKObject::setRect(QKRectangle{0, 0, 10, 20});
    const struct {
        QKPoint point;
        // A rectangle at 0,0 of 10 by 20 covers x from 0 to 9 and y from 0 to 19. So 9,19 is the
        // last point inside, while x 10 or y 20 is already outside.
        bool within;
    } cases[] = {{{0, 0}, true}, {{9, 19}, true}, {{10, 5}, false}, {{5, 20}, false}, {{-1, 0}, false}};
    for (const auto &c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves the out-parameter
        // unwritten fails instead of passing by luck.
        bool within = !c.within;
        QKInterfaceEvalWithin(ctx, card, c.point, within);
        EXPECT_EQ(within, c.within) << c.point.x << "," << c.point.y;
    }
}

TEST_F(InterfaceFunctions, TheWaitDepthAndTheColourNames) {
    int32_t depth = -1;
    QKwaitdepth = 2;
    QKInterfaceEvalWaitDepth(ctx, depth);
    EXPECT_EQ(depth, 2);
    QKwaitdepth = 0;
    QKStringRef names = nullptr;
    QKInterfaceEvalColorNames(ctx, names);
    std::string text = Text(names);
    // Counts separators, not names: 551 line breaks stand between 552 lines when the text does not
    // end with one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 551);
}

} // namespace

namespace {

TEST_F(InterfaceFunctions, TheMainStacksAreTheDispatchersInOrder) {
    mainStack("First", "");
    mainStack("Second", "");
    QKStringRef names = nullptr;
    QKInterfaceEvalMainStacks(ctx, names);
    // One name a line in the order the stacks were made, with no line break after the last.
    EXPECT_EQ(Text(names), "First\nSecond");
    QKStringRef top = nullptr;
    QKInterfaceEvalTopStack(ctx, top);
    EXPECT_EQ(Text(top), "") << "no stack is open";
}

} // namespace
