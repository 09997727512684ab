// The event wait over a fake clock: its passes, pending messages, engine events and
// notifications, the put-aside list (replay, flush, abort keys, clicks) and message times.
#include "display_test_support.h"

#include "runtime/globals.h"
#include "platform/services/engine_record.h"
#include "util/name_services.h"

namespace {

using Calls = std::vector<std::string>;

// Adds a message name and access to the put-aside list to the display fixture. The expected times
// in the tests count from 5000, where the fake clock stands when a test begins.
class EventWait : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_TRUE(QKNameCreateWithCString("ping", ping));
    }
    void TearDown() override {
        QKValueRelease(ping);
        DisplayTest::TearDown();
    }
    // Puts a message aside as a step without dispatching would.
    void putAside(UINT message, WPARAM wparam, LPARAM lparam, uint32_t transition = kQKKeyTransitionNone) {
        // Whatever the state was before, the helper leaves dispatching on and the transition at
        // none, so calls can follow each other without carrying state over. The modifiers and the
        // translated key are left to the caller, who sets them beforehand.
        dispatching(false);
        QKwindowseventstate.key_transition = transition;
        send(message, wparam, lparam);
        QKwindowseventstate.key_transition = kQKKeyTransitionNone;
        dispatching(true);
    }
    std::vector<UINT> queued() const {
        // Walks the list without changing it, so a test can look at the order between two steps.
        std::vector<UINT> messages;
        for (QKWindowsQueuedMessage *n = display->firstQueued(); n != nullptr; n = display->nextQueued(n))
            messages.push_back(n->message);
        return messages;
    }
    QKNameRef ping = nullptr;
};

TEST_F(EventWait, ANegativeWaitMakesOnePass) {
    int turns = 0;
    QKRunloopAction *action = nullptr;
    ASSERT_TRUE(display->addRunloopAction(CountTurn, &turns, action));
    // A timeout below zero still gives the runloop action its one turn, but it neither sleeps nor
    // moves the clock.
    EXPECT_FALSE(display->wait(-3.0, true, false));
    EXPECT_EQ(turns, 1);
    EXPECT_TRUE(FakeClock::sleeps.empty());
    EXPECT_EQ(FakeClock::now, 5000.0);
    EXPECT_EQ(QKwaitdepth, 0);
    display->removeRunloopAction(action);
}

TEST_F(EventWait, APendingMessageDueIn50msIsDeliveredByA100msWait) {
    RecordingTarget target;
    // Due at 5000.05, halfway through the wait. The wait sleeps 50 ms, delivers the message and
    // then goes on to its own end at 5000.1, because the last argument does not ask it to stop at
    // an event.
    display->addMessage(&target, ping, FakeClock::now + 0.05, nullptr);
    EXPECT_FALSE(display->wait(0.1, true, false));
    EXPECT_EQ(target.sent, (Calls{"ping"}));
    EXPECT_GE(FakeClock::now, 5000.1);
    EXPECT_LT(FakeClock::now, 5000.11);
    ASSERT_FALSE(FakeClock::sleeps.empty());
    EXPECT_EQ(FakeClock::sleeps.front(), 50u) << "the first sleep lasts until the message is due";
    EXPECT_LE(FakeClock::sleeps.size(), 5u) << "no spinning";
}

TEST_F(EventWait, AWaitForAnyEventEndsAtTheFirstOne) {
    RecordingTarget target;
    display->addMessage(&target, ping, FakeClock::now + 0.2, nullptr);
    // With the last argument true the delivery at 5000.2 ends the wait, far short of its 10
    // seconds. The result is still false, since true is kept for an abort.
    EXPECT_FALSE(display->wait(10.0, true, true));
    EXPECT_EQ(target.sent, (Calls{"ping"}));
    EXPECT_LT(FakeClock::now, 5000.3);
}

TEST_F(EventWait, ScriptMessagesWaitForADispatchingWait) {
    RecordingTarget target;
    // The message is already due, so only the missing dispatch flag can hold it back in the first
    // wait. It must survive that wait to be delivered by the second, which has no time to spend at
    // all.
    display->addMessage(&target, ping, FakeClock::now, nullptr);
    display->wait(0.05, false, false);
    EXPECT_TRUE(target.sent.empty());
    display->wait(0.0, true, false);
    EXPECT_EQ(target.sent, (Calls{"ping"}));
}

// Indexed by the callback's dispatched argument: [1] counts callbacks that ran as events, [0]
// those that were flushed.
int s_callbacks[2];
void Callback(void *, int dispatched) {
    s_callbacks[dispatched]++;
}

TEST_F(EventWait, EngineEventsAreDispatchedOnlyByADispatchingWait) {
    // The counters are static and outlive a test, so they are cleared before use.
    s_callbacks[0] = s_callbacks[1] = 0;
    ASSERT_TRUE(QKEventPostCallback(Callback, nullptr));
    display->wait(0.0, false, false);
    EXPECT_EQ(s_callbacks[1], 0);
    EXPECT_FALSE(display->wait(10.0, true, true));
    EXPECT_EQ(s_callbacks[1], 1);
    EXPECT_EQ(FakeClock::now, 5000.0) << "the event ended the wait before any sleep";
    ASSERT_TRUE(QKEventPostCallback(Callback, nullptr));
    // Flushing does not drop the callback silently: it is called once with 0, which gives it a
    // chance to let go of its data.
    QKEventQueueFlush();
    EXPECT_EQ(s_callbacks[0], 1) << "a flushed callback learns it will not run";
}

TEST_F(EventWait, ANotificationEndsAWaitForAnyEvent) {
    // The lambda must convert to a plain function pointer and so cannot capture; a static is the
    // way for it to report back. It is reset on the next line for repeated runs.
    static int ran = 0;
    ran = 0;
    ASSERT_TRUE(QKNotifyPostSafe([](void *) { ran++; }, nullptr, false));
    EXPECT_FALSE(display->wait(10.0, true, true));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(FakeClock::now, 5000.0);
}

TEST_F(EventWait, TheQuitFlagAbortsTheWait) {
    QKquitflag = 1;
    // An abort is the case in which wait answers true. The depth must return to 0 on this way out
    // as well.
    EXPECT_TRUE(display->wait(10.0, true, false));
    // The flag is global and the wait does not clear it for the test, so it is put back before
    // anything else can wait.
    QKquitflag = 0;
    EXPECT_EQ(QKwaitdepth, 0);
}

// ---------------------------------------------------------------------------------------
// The put-aside list.

TEST_F(EventWait, PutAsideInputIsReplayedInArrivalOrderByADispatchingWait) {
    // Shift is down only while the first key is put aside. Its replay must report m1 although the
    // state is 0 by then, which shows that the modifiers are stored with each message.
    QKmodifierstate = kQKModifierShift;
    putAside(WM_KEYDOWN, 0x41, 1);
    QKmodifierstate = 0;
    putAside(WM_LBUTTONDOWN, 0, MAKELPARAM(4, 5));
    putAside(WM_KEYDOWN, 0x42, 1);
    display->wait(0.0, false, false);
    EXPECT_TRUE(routes.calls.empty()) << "a wait without dispatching keeps them";
    display->wait(0.01, true, false);
    // The stored press also yields a move to its own point before the mouseDown. Key 0x41 with
    // Shift is routed as 41, while 0x42 without Shift becomes 62, the code of the small letter.
    EXPECT_EQ(routes.calls, (Calls{"keyDown 41 [] m1", "move 4,5", "mouseDown 1", "keyDown 62 [] m0"}));
    EXPECT_EQ(display->queuedCount(), 0u);
}

TEST_F(EventWait, ACharacterThatStoodForItsKeyDownRoutesItWhenReplayed) {
    // Set before the call because the key is stored with the message. It is still 0x61 for the
    // second character, so only the missing down transition keeps that one from being routed as a
    // key-down.
    QKwindowseventstate.translated_key = 0x61;
    putAside(WM_CHAR, 'a', 1, kQKKeyTransitionDown);
    putAside(WM_CHAR, 'b', 1); // a character of its own: its key-down was routed apart
    bool abort = false, input = false;
    // Each step replays one message, hence two calls for two characters.
    EXPECT_TRUE(display->handleOneEvent(0.0, true, false, abort, input));
    EXPECT_TRUE(input);
    display->handleOneEvent(0.0, true, false, abort, input);
    EXPECT_EQ(routes.calls, (Calls{"keyDown 61 [a] m0"}));
}

TEST_F(EventWait, TheStepRestoresTheEventStateOfItsCaller) {
    putAside(WM_KEYDOWN, 0x41, 1);
    // Values the replayed key-down would not leave behind, so finding them again afterwards proves
    // that the step saved and restored the state.
    QKwindowseventstate = QKWindowsEventState{1, 1, 1, 1, 0, kQKKeyTransitionUp, 0x99};
    bool abort = false, input = false;
    display->handleOneEvent(0.0, true, false, abort, input);
    EXPECT_EQ(QKwindowseventstate.translated_key, 0x99u);
    EXPECT_EQ(QKwindowseventstate.key_transition, kQKKeyTransitionUp);
    EXPECT_EQ(QKwindowseventstate.abort, 1);
}

// A kind passed to flushEvents and the messages that must remain, in their original order.
struct FlushCase {
    uint16_t kind;
    std::vector<UINT> left;
};

TEST_F(EventWait, FlushingEventsDropsThoseOfAKind) {
    // Read against the six messages put aside below: 0 drops everything, 1 the double click, 2 the
    // button release, 3 the key-down and its character, 4 the key-up, 7 the focus message. 9
    // matches none of them, so all six stay.
    const FlushCase cases[] = {
        {0, {}},
        {1, {WM_KEYDOWN, WM_CHAR, WM_LBUTTONUP, WM_KEYUP, WM_SETFOCUS}},
        {2, {WM_KEYDOWN, WM_CHAR, WM_RBUTTONDBLCLK, WM_KEYUP, WM_SETFOCUS}},
        {3, {WM_RBUTTONDBLCLK, WM_LBUTTONUP, WM_KEYUP, WM_SETFOCUS}},
        {4, {WM_KEYDOWN, WM_CHAR, WM_RBUTTONDBLCLK, WM_LBUTTONUP, WM_SETFOCUS}},
        {7, {WM_KEYDOWN, WM_CHAR, WM_RBUTTONDBLCLK, WM_LBUTTONUP, WM_KEYUP}},
        {9, {WM_KEYDOWN, WM_CHAR, WM_RBUTTONDBLCLK, WM_LBUTTONUP, WM_KEYUP, WM_SETFOCUS}},
    };
    for (const FlushCase &c : cases) {
        SCOPED_TRACE(c.kind);
        putAside(WM_KEYDOWN, 0x41, 1);
        putAside(WM_CHAR, 'a', 1);
        putAside(WM_RBUTTONDBLCLK, 0, 0);
        putAside(WM_LBUTTONUP, 0, 0);
        putAside(WM_KEYUP, 0x41, 1);
        putAside(WM_SETFOCUS, 0, 0);
        display->flushEvents(c.kind);
        EXPECT_EQ(queued(), c.left);
        // Empties the list, or the survivors of this case would be counted in the next.
        display->flushEvents(0);
    }
}

// The answer is what checkAbortKey returns, interrupt tells whether QKinterrupt was set, and left
// is the length of the list afterwards: 0 means that the key was taken out.
struct AbortKeyCase {
    const char *what;
    bool alarm;
    WPARAM key;
    uint16_t modifiers_now;
    bool allow_interrupts;
    bool cant_abort;
    bool answer;
    bool interrupt;
    size_t left;
};

TEST_F(EventWait, TheAbortKeyCheck) {
    // A recognised key has two outcomes. If aborting is allowed the answer is true; if interrupts
    // are off or the stack can't abort, the key is still removed but QKinterrupt is set instead. A
    // key that is not recognised stays in the list for normal replay.
    const AbortKeyCase cases[] = {
        {"between two alarms nothing is looked at", false, VK_CANCEL, 0, true, false, false, false, 1},
        {"Ctrl+Break", true, VK_CANCEL, 0, true, false, true, false, 0},
        {"period with Control down", true, 0xBE, kQKModifierControl, true, false, true, false, 0},
        {"period without Control", true, 0xBE, 0, true, false, false, false, 1},
        {"interrupts not allowed", true, VK_CANCEL, 0, false, false, false, true, 0},
        {"the default stack can't abort", true, VK_CANCEL, 0, true, true, false, true, 0},
        {"another key", true, 0x41, kQKModifierControl, true, false, false, false, 1},
    };
    for (const AbortKeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        QKmodifierstate = 0;
        putAside(WM_KEYDOWN, c.key, 1);
        QKplatformengine.alarm = c.alarm ? 1 : 0;
        // Changed only after the key was put aside with no modifiers: the check goes by the
        // modifiers held now, not by those stored with the message.
        QKmodifierstate = c.modifiers_now;
        QKallowinterrupts = c.allow_interrupts;
        routes.cant_abort = c.cant_abort;
        QKinterrupt = 0;
        EXPECT_EQ(display->checkAbortKey(), c.answer);
        EXPECT_EQ(QKinterrupt != 0, c.interrupt);
        EXPECT_EQ(display->queuedCount(), c.left);
        EXPECT_EQ(QKplatformengine.alarm, 0) << "the check uses up the alarm";
        display->flushEvents(0);
    }
    // An abort already pending is enough by itself: the list is empty and the alarm is used up
    // here.
    QKabortpending = 1;
    EXPECT_TRUE(display->checkAbortKey());
    QKabortpending = 0;
}

TEST_F(EventWait, AClickNeedsItsPressAndItsRelease) {
    putAside(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    putAside(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    // Starts as true so that the false checked below must have been written by the call.
    bool aborted = true;
    EXPECT_FALSE(display->getMouseClick(0, aborted));
    EXPECT_FALSE(aborted);
    EXPECT_EQ(queued(), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN})) << "the press stays";
    putAside(WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(display->getMouseClick(1, aborted)) << "the right button's release is not the left's";
    putAside(WM_LBUTTONUP, 0, MAKELPARAM(7, 8));
    EXPECT_TRUE(display->getMouseClick(1, aborted));
    // Press and release leave the list as a pair, and the messages around them keep their order.
    // The click's place is that of the release, (7, 8), not of the press at (2, 2).
    EXPECT_EQ(queued(), (std::vector<UINT>{WM_MOUSEMOVE, WM_RBUTTONUP}));
    EXPECT_EQ(QKclickloc.x, 7);
    EXPECT_EQ(QKclickloc.y, 8);
    EXPECT_EQ(QKbuttonstate, 0);
}

// ---------------------------------------------------------------------------------------
// Message times.

struct TickCase {
    const char *what;
    uint32_t base_tick;
    double base_time;
    uint32_t message_tick;
    uint32_t current_tick;
    double expected;
    uint32_t new_base_tick;
};

TEST(MessageTime, TicksBecomeEngineTimeAndTheBaseMovesWhenAMessageLiesBeforeIt) {
    constexpr double kNow = 100.0;
    // After the base the time is base time plus the tick difference: 1250 - 1000 = 250 ms gives
    // 50.25. A message tick below the base first moves the base to the current tick and time. The
    // difference is unsigned: 4990 - 5000 wraps to 4294967286 ms, which is added to kNow. The
    // first message, with the base at the highest tick, takes the same path with a difference of
    // 0.
    const TickCase cases[] = {
        {"after the base", 1000, 50.0, 1250, 1300, 50.25, 1000},
        {"at the base", 1000, 50.0, 1000, 1300, 50.0, 1000},
        {"the first message", 0xFFFFFFFFu, 0.0, 1300, 1300, kNow, 1300},
        {"before the base: resynchronised", 5000, 50.0, 4990, 5000, kNow + 4294967.286, 5000},
        {"the counter wrapped", 0xFFFFFF00u, 50.0, 0x10, 0x20, kNow + 4294967.280, 0x20},
        {"a difference above 2^31 ms is still later", 0, 50.0, 0x90000000u, 0x90000000u, 50.0 + 2415919.104, 0},
    };
    for (const TickCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh base for each case, because the call may move it.
        QKWindowsTickBase base;
        base.tick = c.base_tick;
        base.time = c.base_time;
        EXPECT_NEAR(QKWindowsMessageTime(base, c.message_tick, c.current_tick, kNow), c.expected, 1e-6);
        EXPECT_EQ(base.tick, c.new_base_tick);
    }
}

} // namespace
