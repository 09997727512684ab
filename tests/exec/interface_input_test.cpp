// Simulated input over a display double and a routing double: the display counts beeps,
// records each wait with its dispatch flag, advances the test's clock by the wait and
// reports the abort key on a chosen wait; the routes record every mouse and key event with
// the button and modifier state and the simulated-input flag seen at that moment, and can
// run an action (a handler deleting the default stack) on a chosen event.
#include "exec/interface_input.h"

#include "engine_world.h"
#include "exec_test_support.h"
#include "stacks/stack_window_recorder.h"

#include "controls/button.h"
#include "objects/control.h"
#include "objects/selection_list.h"
#include "runtime/event_queue.h"
#include "stacks/card.h"
#include "stacks/group.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Time in seconds. Only the display double's wait moves it on, so the times in the traces are
// exact and no test really sleeps.
double s_clock = 0.0;
// One trace for both doubles: the routes add their events and the display its waits, which is what
// lets a test check how they interleave.
std::vector<std::string> s_events;
std::function<void(const std::string &)> s_on_event;

// Reads the globals at the moment of the event, not after the command, so a trace shows when a
// state is set and when it is restored. The button state is a mask: button 2 shows as b2 and
// button 3 as b4.
std::string State() {
    return " b" + std::to_string(QKbuttonstate) + " m" + std::to_string(QKmodifierstate) +
           (QKdisplay->isSimulatingInput() ? " sim" : "") + (QKscripteddrag ? " drag" : "");
}

// The event is recorded before the hook runs, so it stays in the trace even if the hook deletes
// the stack. The hook gets the text without the state, which is why a test can wait for plain
// "down 1".
void Note(const std::string &event) {
    s_events.push_back(event + State());
    if (s_on_event)
        s_on_event(event);
}

void Move(QKStack *, int16_t x, int16_t y) {
    // The time is part of the event text, in milliseconds, and adding 0.5 rounds away the error of
    // the summed waits. A hook on a move must therefore name the time too, as in "move 12,16
    // t100200".
    Note("move " + std::to_string(x) + "," + std::to_string(y) + " t" + std::to_string(int(s_clock * 1000 + 0.5)));
}
std::vector<uint32_t> s_button_times; // QKeventtime as each press and release was routed
void Down(QKStack *, uint16_t button) {
    s_button_times.push_back(QKeventtime);
    Note("down " + std::to_string(button));
}
void Up(QKStack *, uint16_t button) {
    s_button_times.push_back(QKeventtime);
    Note("up " + std::to_string(button));
}
// Puts the code in hexadecimal beside the text, so a key without text is still told apart: a line
// feed shows as FF0D and a pair of empty quotes.
void Key(const char *what, QKStringRef text, uint32_t code) {
    char hex[16];
    snprintf(hex, sizeof hex, "%X", unsigned(code));
    Note(std::string(what) + " " + hex + " '" + WorldText(text) + "'");
}
void KeyDown(QKStack *, QKStringRef text, uint32_t code) {
    Key("keydown", text, code);
}
void KeyUp(QKStack *, QKStringRef text, uint32_t code) {
    Key("keyup", text, code);
}
double Clock() {
    return s_clock;
}
// The entries are matched by position. The table is static, so its address stays good for as long
// as the routes are installed.
const QKInterfaceInputRoutes kRoutes = {Move, Down, Up, KeyDown, KeyUp, Clock};

class CountingDisplay : public QKDisplay {
public:
    uint32_t beeps = 0;
    int abort_on = -1; // the index of the wait that reports the abort key
    std::vector<std::string> waits;
    void beep() override { beeps++; }
    // The index is taken before the wait is recorded, so counting starts at 0 and abort_on = 0
    // means the first wait. The clock moves on by the full duration even when the wait reports the
    // abort key.
    bool wait(double duration, bool dispatch, bool) override {
        int index = int(waits.size());
        waits.push_back(std::to_string(int(duration * 1000 + 0.5)) + (dispatch ? " dispatch" : " quiet"));
        s_events.push_back("wait " + waits.back());
        s_clock += duration;
        return index == abort_on;
    }
};

class SimulatedInput : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        delete QKdisplay;
        QKdisplay = display = new CountingDisplay;
        QKInterfaceSetInputRoutes(&kRoutes);
        s_clock = 100.0;
        s_events.clear();
        s_button_times.clear();
        s_on_event = nullptr;
        stack = mainStack("Main", "");
        QKdefaultstack = QKhomestack = stack;
        QKbuttonstate = 0;
        // Starts from a value other than 0, so that a command that clears the modifiers instead of
        // restoring them is noticed.
        QKmodifierstate = 0x80;
    }
    void TearDown() override {
        // The hook goes first, because closing the window below must not set off a handler of the
        // finished test. The stack may already be null when that handler deleted it.
        s_on_event = nullptr;
        QKInterfaceSetInputRoutes(nullptr);
        if (stack != nullptr && stack->getWindow() != nullptr)
            stack->destroyWindow();
        QKdefaultstack = QKhomestack = nullptr;
        EngineWorld::TearDown();
    }
    // The default stack open in a (recorded) window, as a click needs it.
    void OpenWindow() {
        // An ASSERT in a helper leaves only the helper. The test body goes on after a failure
        // here, with the failure recorded.
        stack->open();
        ASSERT_TRUE(stack->realizeWindow());
        ASSERT_NE(stack->getWindow(), nullptr);
    }
    // A handler that deletes the default stack when the event comes.
    void DeleteStackOn(const std::string &event) {
        // The event text is captured by value because the lambda runs long after this function has
        // returned. The check for null makes the deletion happen at most once.
        s_on_event = [this, event](const std::string &seen) {
            if (seen != event || stack == nullptr)
                return;
            stack->destroyWindow();
            QKStack *gone = stack;
            // The member is cleared before the stack is destroyed, so neither TearDown nor an
            // event routed during the destruction can use the pointer again.
            stack = nullptr;
            QKdispatcher->destroyStack(gone, true);
        };
    }
    std::string Events() {
        std::string text;
        for (const std::string &e : s_events)
            text += e + "\n";
        return text;
    }

    stack_window_test::StackWindowRecorder recorder;
    CountingDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKExecutionContext ctx;
};

TEST(InputKeyCodes, TypedCharactersMapToTheirKeys) {
    // Control characters are moved up by 0xFF00, so a tab (9) becomes 0xFF09, but a line feed
    // shares 0xFF0D with the return. From 128 on, 0x1000000 is added: 200 is 0xC8 and gives
    // 0x10000C8. The exception is 255, which becomes 0xFFFF and counts as no text.
    const struct {
        uint32_t c;
        uint32_t code;
        bool text;
    } cases[] = {{'a', 'a', true},     {' ', ' ', true},         {127, 127, true},       {'\n', 0xFF0D, false},
                 {'\t', 0xFF09, false}, {'\r', 0xFF0D, false},    {0, 0xFF00, false},     {255, 0xFFFF, false},
                 {128, 0x1000080, true}, {200, 0x10000C8, true}};
    for (const auto &c : cases) {
        bool text = !c.text;
        EXPECT_EQ(QKInterfaceKeyCodeOfChar(c.c, text), c.code) << c.c;
        EXPECT_EQ(text, c.text) << c.c;
    }
}

TEST_F(SimulatedInput, BeepThreeTimesWaitsTwiceWithoutDispatching) {
    QKInterfaceExecBeep(ctx, 3);
    EXPECT_EQ(display->beeps, 3u);
    // The waits lie between the beeps, half a second each, and none follows the last: three beeps
    // make two waits.
    EXPECT_EQ(display->waits, (std::vector<std::string>{"500 quiet", "500 quiet"}));
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(SimulatedInput, AnAbortedBeepWaitEndsTheBeepingWith624) {
    // Index 1 is the second wait, which comes after the second beep, so the remaining three of the
    // five are not heard.
    display->abort_on = 1;
    QKInterfaceExecBeep(ctx, 5);
    EXPECT_EQ(display->beeps, 2u);
    EXPECT_EQ(QKTestLastExecutionError(), 624u);
}

TEST_F(SimulatedInput, ClickNeedsAnOpenWindow) {
    // The fixture's stack exists but has no window until OpenWindow is called. The command must
    // refuse with 102 before it routes even the first move.
    QKInterfaceExecClickCmd(ctx, 1, QKPoint{10, 10}, 0);
    EXPECT_EQ(QKTestLastExecutionError(), 102u);
    EXPECT_TRUE(s_events.empty());
}

TEST_F(SimulatedInput, ClickMovesPressesWaitsAndReleasesThenRestores) {
    OpenWindow();
    // Gives the click a place to return to. The last move of the trace goes back to 5,6.
    QKdisplay->setMouseLoc(stack, QKPoint{5, 6});
    QKInterfaceExecClickCmd(ctx, 2, QKPoint{10, 12}, 3);
    // The button bit is set before the first move and cleared before the release is routed, so the
    // "up" already shows b0. The old modifiers (128 is 0x80) are back before the mouse is moved
    // home, while the input still counts as simulated.
    EXPECT_EQ(Events(), "move 10,12 t100000 b2 m3 sim\n"
                        "down 2 b2 m3 sim\n"
                        "wait 200 quiet\n"
                        "up 2 b0 m3 sim\n"
                        "move 5,6 t100200 b0 m128 sim\n");
    EXPECT_EQ(QKbuttonstate, 0);
    EXPECT_EQ(QKmodifierstate, 0x80);
    EXPECT_FALSE(QKdisplay->isSimulatingInput());
    EXPECT_EQ(QKmouseloc.x, 5);
    EXPECT_EQ(QKmouseloc.y, 6);
    // The click's place and stack remain after the mouse has been put back, so a script can ask
    // for them afterwards.
    EXPECT_EQ(QKclickloc.x, 10);
    EXPECT_EQ(QKclickloc.y, 12);
    EXPECT_EQ(QKclickstack, stack);
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

// The press is stamped with the platform's event clock, not left at the time of the last
// event (long ago), and the release the click's 200 ms later, however long the wait took:
// an option menu keeps open after a release within 250 ms of its press.
TEST_F(SimulatedInput, AClickStampsItsPressAndReleaseOnTheEventClock) {
    OpenWindow();
    const QKDisplayPlatform &before = QKDisplayGetPlatform();
    QKDisplayPlatform platform = before;
    // The addend is 256 below 2 to the 32nd, so the sums wrap: 100000 becomes 99744 and 100200
    // becomes 99944. Press and release still lie 200 apart, which holds only in unsigned 32-bit
    // arithmetic.
    platform.eventTime = [] { return uint32_t(s_clock * 1000.0) + 0xFFFFFF00u; };
    QKDisplaySetPlatform(&platform);
    // A value far from the clock, so a press left at the time of the last event would show up as 7
    // in the recorded times.
    QKeventtime = 7;
    display->abort_on = -1;
    QKInterfaceExecClickCmd(ctx, 1, QKPoint{10, 12}, 0);
    QKInterfaceExecClickCmd(ctx, 1, QKPoint{10, 12}, 0);
    // The installed platform is a local variable of this test, so it must be replaced before the
    // test ends.
    QKDisplaySetPlatform(&before);
    // 100 s on the test clock, the tick count about to wrap; the second click starts where
    // the first one's wait left the clock.
    const std::vector<uint32_t> expected = {100000u + 0xFFFFFF00u, 100200u + 0xFFFFFF00u, 100200u + 0xFFFFFF00u,
                                            100400u + 0xFFFFFF00u};
    EXPECT_EQ(s_button_times, expected);
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(SimulatedInput, AnAbortedClickStillReleasesAndRaises98) {
    OpenWindow();
    // A click has a single wait, between press and release. Aborting it must not leave the button
    // down, so the release is still routed before 98 is raised.
    display->abort_on = 0;
    QKInterfaceExecClickCmd(ctx, 1, QKPoint{1, 1}, 0);
    EXPECT_NE(Events().find("up 1"), std::string::npos);
    EXPECT_EQ(QKTestLastExecutionError(), 98u);
    EXPECT_EQ(QKmodifierstate, 0x80);
    EXPECT_FALSE(QKdisplay->isSimulatingInput());
}

// A mouseDown handler that deletes the default stack: nothing more is routed to it, and
// the input state comes back.
TEST_F(SimulatedInput, AClickWhoseStackGoesRoutesNothingMore) {
    OpenWindow();
    DeleteStackOn("down 1");
    QKInterfaceExecClickCmd(ctx, 1, QKPoint{4, 4}, 1);
    // The trace ends with the press: no wait, no release and no move home follow once the stack is
    // gone. That is not an error, and the restoring of the states does not depend on the stack.
    EXPECT_EQ(Events(), "move 4,4 t100000 b1 m1 sim\ndown 1 b1 m1 sim\n");
    EXPECT_EQ(QKbuttonstate, 0);
    EXPECT_EQ(QKmodifierstate, 0x80);
    EXPECT_FALSE(QKdisplay->isSimulatingInput());
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(SimulatedInput, DragStepsAtTheSyncRateAndDragSpeed) {
    QKdragspeed = 100; // pixels a second: 50 pixels take half a second
    QKsyncrate = 100;
    QKInterfaceExecDrag(ctx, 1, QKPoint{0, 0}, QKPoint{30, 40}, 2);
    // The way from 0,0 to 30,40 is 50 pixels, half a second at this speed. With a step every 100
    // ms that makes five steps of 6,8, the last exactly on the end point. Unlike a click, a drag
    // does not move the mouse back afterwards.
    EXPECT_EQ(Events(), "move 0,0 t100000 b1 m2 sim drag\n"
                        "down 1 b1 m2 sim drag\n"
                        "wait 100 quiet\nmove 6,8 t100100 b1 m2 sim drag\n"
                        "wait 100 quiet\nmove 12,16 t100200 b1 m2 sim drag\n"
                        "wait 100 quiet\nmove 18,24 t100300 b1 m2 sim drag\n"
                        "wait 100 quiet\nmove 24,32 t100400 b1 m2 sim drag\n"
                        "wait 100 quiet\nmove 30,40 t100500 b1 m2 sim drag\n"
                        "up 1 b0 m2 sim drag\n");
    EXPECT_EQ(QKbuttonstate, 0);
    EXPECT_EQ(QKmodifierstate, 0x80);
    EXPECT_FALSE(QKdisplay->isSimulatingInput());
    EXPECT_FALSE(QKscripteddrag);
}

TEST_F(SimulatedInput, DragAtSpeedZeroJumpsWithOneMove) {
    // Speed 0 means no time is spent: there is no wait in the trace, and both moves carry the same
    // time.
    QKdragspeed = 0;
    QKInterfaceExecDrag(ctx, 3, QKPoint{1, 2}, QKPoint{50, 60}, 0);
    EXPECT_EQ(Events(), "move 1,2 t100000 b4 m0 sim drag\ndown 3 b4 m0 sim drag\nmove 50,60 t100000 b4 m0 sim drag\nup 3 b0 m0 sim drag\n");
}

TEST_F(SimulatedInput, AnAbortedDragEndsWith171AfterRestoring) {
    // 100 pixels at 10 a second take ten seconds, so at 50 ms a step there are far more waits than
    // the two reached before the abort.
    QKdragspeed = 10;
    QKsyncrate = 50;
    display->abort_on = 1;
    QKmodifierstate = 4;
    QKInterfaceExecDrag(ctx, 1, QKPoint{0, 0}, QKPoint{100, 0}, 1);
    // An aborted drag, unlike an aborted click, routes no release. The button state is cleared all
    // the same.
    EXPECT_EQ(Events().find("up "), std::string::npos);
    EXPECT_EQ(display->waits.size(), 2u);
    EXPECT_EQ(QKTestLastExecutionError(), 171u);
    EXPECT_EQ(QKmodifierstate, 4);
    EXPECT_EQ(QKbuttonstate, 0);
    EXPECT_FALSE(QKdisplay->isSimulatingInput());
}

TEST_F(SimulatedInput, ADragWhoseStackGoesStopsMoving) {
    QKdragspeed = 100;
    QKsyncrate = 100;
    // This is the second step of the same drag as above. The hook must match its text exactly,
    // time included, or the stack is never deleted.
    DeleteStackOn("move 12,16 t100200");
    QKInterfaceExecDrag(ctx, 1, QKPoint{0, 0}, QKPoint{30, 40}, 0);
    std::string events = Events();
    EXPECT_EQ(events.find("18,24"), std::string::npos) << events;
    EXPECT_EQ(events.find("up "), std::string::npos) << events;
    EXPECT_EQ(QKbuttonstate, 0);
    EXPECT_EQ(QKmodifierstate, 0x80);
}

TEST_F(SimulatedInput, TypeSendsKeyCodesAndTextsAtTheTypingRate) {
    QKtypingrate = 20;
    QKStringRef text = nullptr;
    // The length is passed because the last byte lies outside ASCII and is to be taken in the
    // native encoding. It covers the third kind of key code beside a letter and control
    // characters.
    ASSERT_TRUE(QKStringCreateWithNativeChars("a\n\t\xC8", 4, text));
    QKInterfaceExecType(ctx, text, 1);
    QKValueRelease(text);
    // Each character is a press and a release with the same code, and the 20 ms waits lie between
    // characters: four characters, three waits. The line feed and the tab are sent with an empty
    // text, so only their codes identify them.
    EXPECT_EQ(Events(), "keydown 61 'a' b0 m1 sim\nkeyup 61 'a' b0 m1 sim\n"
                        "wait 20 quiet\nkeydown FF0D '' b0 m1 sim\nkeyup FF0D '' b0 m1 sim\n"
                        "wait 20 quiet\nkeydown FF09 '' b0 m1 sim\nkeyup FF09 '' b0 m1 sim\n"
                        "wait 20 quiet\nkeydown 10000C8 'È' b0 m1 sim\nkeyup 10000C8 'È' b0 m1 sim\n");
    EXPECT_EQ(QKmodifierstate, 0x80);
    EXPECT_FALSE(QKdisplay->isSimulatingInput());
}

TEST_F(SimulatedInput, AnAbortedTypingWaitRaises604AndTypingGoesOn) {
    // The first wait reports the abort key, yet the last letter still arrives. Typing only notes
    // the error, whereas beeping and dragging stop.
    display->abort_on = 0;
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("xyz", text));
    QKInterfaceExecType(ctx, text, 0);
    QKValueRelease(text);
    EXPECT_NE(Events().find("keydown 7A 'z'"), std::string::npos);
    EXPECT_EQ(QKTestLastExecutionError(), 604u);
}

TEST_F(SimulatedInput, TypingStopsWhenTheStackGoes) {
    // 62 is the hexadecimal code of b. The stack goes during the press, so even the release that
    // belongs to it is left out, along with the whole of c.
    DeleteStackOn("keydown 62 'b'");
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("abc", text));
    QKInterfaceExecType(ctx, text, 2);
    QKValueRelease(text);
    std::string events = Events();
    EXPECT_EQ(events.find("keyup 62"), std::string::npos) << events;
    EXPECT_EQ(events.find("'c'"), std::string::npos) << events;
    EXPECT_EQ(QKmodifierstate, 0x80);
    EXPECT_FALSE(QKdisplay->isSimulatingInput());
}

TEST_F(SimulatedInput, AWaitedMoveEndsAtItsPointAndAnAbortIs324) {
    QKCard *card = stack->getCurrentCard();
    card->QKObject::setRect(QKRectangle{0, 0, 20, 20});
    QKPoint to = {4, 0};
    QKInterfaceExecMoveObjectAlong(ctx, card, &to, 1, true, 100, 129, true, false);
    ASSERT_EQ(display->waits, (std::vector<std::string>{"100 quiet"}));
    // The card starts at x 0, so its left edge shows the distance directly: the centre goes from
    // 10 to 14 and the edge from 0 to 4.
    EXPECT_EQ(card->getRect().x, 4) << "the centre moved 4 pixels right";
    EXPECT_FALSE(display->hasMoves());
    // The first move used wait 0, and the count goes on across commands, so the next wait has
    // index 1.
    display->abort_on = 1;
    QKInterfaceExecMoveObjectAlong(ctx, card, &to, 1, false, 6, 236, true, true);
    EXPECT_EQ(display->waits.back(), "100 dispatch");
    EXPECT_EQ(QKTestLastExecutionError(), 324u);
    // The move is stopped by hand while the card still exists, so none is left running on it when
    // the fixture takes the stack down.
    display->stopMove(card, false);
}

// Selecting objects: one that is neither open nor new is 93 and the others are still
// selected; the first selectable one replaces the old selection.
TEST_F(SimulatedInput, SelectingSkipsWhatIsNotSelectable) {
    QKselectionlist = new QKSelectionList;
    QKGroup *shown = new QKGroup, *closed = new QKGroup, *fresh = new QKGroup, *old = new QKGroup;
    uint32_t id = 50;
    for (QKGroup *g : {shown, closed, old}) {
        g->setId(id++);
        g->setParent(stack);
    }
    // No id is set for this group, the one thing that sets it apart from the closed one. That is
    // what makes it count as new and so selectable without being open.
    fresh->setParent(stack);
    shown->adjustOpenCount(1);
    old->adjustOpenCount(1);
    QKselectionlist->add(old, false);
    // The refused object comes first on purpose. It must neither clear the old selection nor end
    // the loop; the clearing is left to the second one, and the third is then added to it.
    QKObject *objects[] = {closed, shown, fresh};
    QKInterfaceExecSelectObjects(ctx, objects, 3);
    EXPECT_EQ(QKTestLastExecutionError(), 93u);
    EXPECT_FALSE(QKselectionlist->contains(old)) << "the first selectable object cleared the selection";
    EXPECT_FALSE(QKselectionlist->contains(closed));
    EXPECT_TRUE(QKselectionlist->contains(shown));
    EXPECT_TRUE(QKselectionlist->contains(fresh));
    QKTestClearExecutionErrors();
    QKInterfaceSelectObject(ctx, closed, true);
    EXPECT_EQ(QKTestLastExecutionError(), 93u);
    EXPECT_EQ(QKselectionlist->count(), 2u) << "a refused object changes nothing";
    QKInterfaceExecSelectEmpty(ctx);
    EXPECT_EQ(QKselectionlist->count(), 0u);
    delete QKselectionlist;
    QKselectionlist = nullptr;
    // The open counts raised above are lowered again and the parent is removed before each group
    // is deleted, so the stack is not left as the parent of a deleted object.
    shown->adjustOpenCount(-1);
    old->adjustOpenCount(-1);
    for (QKGroup *g : {shown, closed, fresh, old}) {
        g->setParent(nullptr);
        delete g;
    }
}

} // namespace

// Selecting text of a button chooses the menu line that holds the start character.
TEST_F(SimulatedInput, SelectingTextOfAButtonChoosesTheLineOfItsStart) {
    QKButton *button = new QKButton;
    button->setParent(stack);
    button->setFlag(false, kQKButtonFlagStyle);
    button->setFlag(true, kQKButtonStyleMenu);
    button->setMenuModeValue(kQKMenuModeOption);
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("a\nbb\nccc", text));
    button->setMenuTextRef(text);
    QKValueRelease(text);
    struct Case {
        uint32_t start, line;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {99, 3}};
    for (const Case &c : cases) {
        QKInterfaceExecSelectTextOfButton(ctx, 0, button, c.start);
        EXPECT_EQ(button->getMenuHistory(), c.line) << "start " << c.start;
    }
    // The button was made by the test and is deleted by it, so it is taken from the stack first.
    button->setParent(nullptr);
    delete button;
}
