// The window procedure driven with synthetic messages: what it routes to the engine, what it
// tells the wait through the event state, and what it puts aside.
#include "display_test_support.h"

#include "runtime/globals.h"
#include "platform/services/engine_record.h"

namespace {

using Calls = std::vector<std::string>;

// Bits 0 to 15 of a key message's lParam hold the repeat count, bit 30 tells that the key was
// already down and bit 31 that it is going up. So 3 | kRepeated stands for three repetitions of a
// held key.
constexpr LPARAM kRepeated = LPARAM(1) << 30; // the key was already down

class WindowProc : public DisplayTest {
protected:
    // A character message as the step dispatches it in place of its key-down.
    LRESULT typeCharacter(WPARAM character, uint32_t translated_key, LPARAM repeat = 1) {
        // The procedure finds the pending key-down in these two fields. They are cleared after the
        // send, so that a later bare WM_CHAR in the same test counts as a message of its own.
        QKwindowseventstate.key_transition = kQKKeyTransitionDown;
        QKwindowseventstate.translated_key = translated_key;
        LRESULT result = send(WM_CHAR, character, repeat);
        QKwindowseventstate.key_transition = kQKKeyTransitionNone;
        QKwindowseventstate.translated_key = 0;
        return result;
    }
    LRESULT mouse(UINT message, int16_t x, int16_t y, uint32_t time) {
        // Time reaches the procedure through this global, set before the send, so the tests choose
        // their click intervals without waiting. The coordinates travel packed in lParam, x in the
        // low word and y in the high word.
        QKeventtime = time;
        return send(message, 0, MAKELPARAM(x, y));
    }
    bool handled() const { return QKwindowseventstate.handled != 0; }
    bool delivered() const { return QKwindowseventstate.input_delivered != 0; }
};

// ---------------------------------------------------------------------------------------
// Keys.

TEST_F(WindowProc, AnAutoRepeatedKeyDownRoutesADownUpPairPerRepetition) {
    // The F1 key with a count of 3 and bit 30 set: one message gives three down and up pairs, so
    // the stack sees every repetition complete although no WM_KEYUP has come yet.
    send(WM_KEYDOWN, 0x70, 3 | kRepeated);
    EXPECT_EQ(routes.calls, (Calls{"keyDown ffbe [] m0", "keyUp ffbe [] m0", "keyDown ffbe [] m0", "keyUp ffbe [] m0",
                                   "keyDown ffbe [] m0", "keyUp ffbe [] m0"}));
    EXPECT_TRUE(delivered());
}

TEST_F(WindowProc, AFreshKeyDownWaitsForItsRealKeyUp) {
    // With bit 30 clear this is a first press, so no key-up is made up for it. The letter arrives
    // as 61, its unshifted code, and with empty text, because the text comes only with a character
    // message.
    send(WM_KEYDOWN, 0x41, 1);
    EXPECT_EQ(routes.calls, (Calls{"keyDown 61 [] m0"}));
    send(WM_KEYUP, 0x41, 1 | kRepeated | (LPARAM(1) << 31));
    EXPECT_EQ(routes.calls, (Calls{"keyDown 61 [] m0", "keyUp 61 [] m0"}));
}

TEST_F(WindowProc, ControlAloneRoutesNothing) {
    QKmodifierstate = kQKModifierControl;
    // The answer is 0, as for a message dealt with, yet handled stays clear, so the press of a
    // modifier does not count as an event for the wait.
    EXPECT_EQ(send(WM_KEYDOWN, VK_CONTROL, 1), 0);
    EXPECT_TRUE(routes.calls.empty());
    EXPECT_FALSE(handled());
}

TEST_F(WindowProc, AKeyUpCarriesTheCharacterItsKeyTyped) {
    typeCharacter('a', 0x61);
    // WM_KEYUP names only the key, 0x41. The text [a] in the expected keyUp must therefore have
    // been remembered from the character message; without one, as in the fresh key-down test, the
    // brackets stay empty.
    send(WM_KEYUP, 0x41, 1 | kRepeated | (LPARAM(1) << 31));
    EXPECT_EQ(routes.calls, (Calls{"keyDown 61 [a] m0", "keyUp 61 [a] m0"}));
}

TEST_F(WindowProc, ACharacterTypedWithAltGrReachesTheStackWithoutModifiers) {
    // Windows reports AltGr as Control and Alt held together. When such a press yields a
    // character, both modifiers are dropped (m0) and the key code is the character's own, 40 for
    // @, not the translated key 71.
    QKmodifierstate = kQKModifierControl | kQKModifierAlt;
    typeCharacter('@', 0x71);
    EXPECT_EQ(routes.calls, (Calls{"keyDown 40 [@] m0"}));
    EXPECT_TRUE(delivered());
}

TEST_F(WindowProc, ACodePointAboveFFArrivesWithBit24) {
    // The layout has to be read before the character is sent, since it decides the code page. In
    // 1252 the byte 80 is U+20AC; above FF, bit 24 is added: 0x20AC + 0x1000000 = 0x10020AC. The
    // text is the same character in UTF-8.
    display->readKeyboardLayout(reinterpret_cast<HKL>(uintptr_t(0x04090409))); // code page 1252
    typeCharacter(0x80, 0x35); // the euro sign, U+20AC
    EXPECT_EQ(routes.calls, (Calls{"keyDown 10020ac [\xE2\x82\xAC] m0"}));
}

TEST_F(WindowProc, AControlCharacterKeepsItsKeyCode) {
    // A carriage return is character 0D, but the routed code remains FF0D, the translated key.
    // Only the text part carries the character itself.
    typeCharacter('\r', 0xFF0D);
    EXPECT_EQ(routes.calls, (Calls{"keyDown ff0d [\r] m0"}));
}

TEST_F(WindowProc, AltPlusHandsTheKeysToTheSystemUntilItsCharacter) {
    QKmodifierstate = kQKModifierAlt;
    // Alt with plus opens the entry of a character by its code. The plus and the digits after it
    // route nothing, and the flag stays set until the system delivers the finished character,
    // which is routed as an ordinary key-down and clears it.
    typeCharacter('+', 0xFFAB);
    EXPECT_TRUE(QKwindowsprocstate.alt_code_entry);
    send(WM_KEYDOWN, 0x61, 1); // keypad 1 of the code
    EXPECT_TRUE(routes.calls.empty());
    QKmodifierstate = 0;
    send(WM_CHAR, 0xE9, 1); // the system's character: a message of its own
    EXPECT_EQ(routes.calls, (Calls{"keyDown e9 [\xC3\xA9] m0"}));
    EXPECT_FALSE(QKwindowsprocstate.alt_code_entry);
}

// The last two fields are the expected outcome. The combination sets abort when interrupts are
// allowed and the stack can be aborted; if either condition fails it only records an interrupt; a
// period without Control does neither.
struct AbortCase {
    const char *what;
    WPARAM key;
    uint16_t modifiers;
    bool allow_interrupts;
    bool cant_abort;
    bool abort;
    bool interrupt;
};

TEST_F(WindowProc, TheAbortCombination) {
    const AbortCase cases[] = {
        {"Ctrl+period", 0xBE, kQKModifierControl, true, false, true, false},
        {"Ctrl+Break", VK_CANCEL, kQKModifierControl, true, false, true, false},
        {"period alone", 0xBE, 0, true, false, false, false},
        {"interrupts not allowed", 0xBE, kQKModifierControl, false, false, false, true},
        {"the default stack can't abort", 0xBE, kQKModifierControl, true, true, false, true},
    };
    for (const AbortCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags are globals that outlive a row, so without this reset one row's abort would
        // be read as the next row's result.
        QKwindowseventstate.abort = 0;
        QKinterrupt = 0;
        QKmodifierstate = c.modifiers;
        QKallowinterrupts = c.allow_interrupts;
        routes.cant_abort = c.cant_abort;
        send(WM_KEYDOWN, c.key, 1);
        EXPECT_EQ(QKwindowseventstate.abort != 0, c.abort);
        EXPECT_EQ(QKinterrupt != 0, c.interrupt);
    }
}

TEST_F(WindowProc, InputIsPutAsideWhileTheStepDoesNotDispatch) {
    dispatching(false);
    QKmodifierstate = kQKModifierShift;
    // The time and the modifiers are stored with each queued message, since both globals may have
    // changed by the time it is taken up again. The test finds 777 and Shift in the entry itself.
    QKeventtime = 777;
    send(WM_KEYDOWN, 0x41, 1);
    send(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 6));
    send(WM_SETFOCUS);
    EXPECT_TRUE(routes.calls.empty());
    EXPECT_FALSE(handled());
    // Key, press and focus change all wait in one queue, in the order they arrived, and nextQueued
    // walks them in that order. Only the key message has a translated key; the press holds 0.
    ASSERT_EQ(display->queuedCount(), 3u);
    QKWindowsQueuedMessage *key = display->firstQueued();
    EXPECT_EQ(key->message, UINT(WM_KEYDOWN));
    EXPECT_EQ(key->window, window);
    EXPECT_EQ(key->translated_key, 0x41u) << "translated (shifted) before it was put aside";
    EXPECT_EQ(key->modifiers, kQKModifierShift);
    EXPECT_EQ(key->time, 777u);
    QKWindowsQueuedMessage *press = display->nextQueued(key);
    EXPECT_EQ(press->message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(press->translated_key, 0u);
    EXPECT_EQ(display->nextQueued(press)->message, UINT(WM_SETFOCUS));
}

// ---------------------------------------------------------------------------------------
// The mouse.

TEST_F(WindowProc, PressesReleasesAndDoubleClicks) {
    mouse(WM_LBUTTONDOWN, 10, 10, 0);
    // The state is a mask with one bit for each button, 1 << (button - 1): the left button gives
    // 1, and the right one, button 3, gives 4.
    EXPECT_EQ(QKbuttonstate, 1);
    mouse(WM_LBUTTONUP, 10, 10, 50);
    EXPECT_EQ(QKbuttonstate, 0);
    // Windows sends WM_LBUTTONDBLCLK in place of the second WM_LBUTTONDOWN, so the release after
    // it is routed as doubleUp and not as mouseUp.
    mouse(WM_LBUTTONDBLCLK, 10, 10, 100);
    mouse(WM_LBUTTONUP, 10, 10, 150);
    mouse(WM_RBUTTONDOWN, 10, 10, 900);
    EXPECT_EQ(QKbuttonstate, 4);
    EXPECT_EQ(routes.calls, (Calls{"move 10,10", "mouseDown 1", "mouseUp 1", "doubleDown 1", "doubleUp 1", "move 10,10",
                                   "mouseDown 3"}));
    EXPECT_TRUE(delivered());
}

struct ThirdPress {
    int16_t x, y;
    uint32_t time;
    bool triple;
};

TEST_F(WindowProc, AThirdQuickPressNearTheClickIsATripleClick) {
    const ThirdPress cases[] = {
        {12, 11, 300, true},  // 150 ms after the double click's release, 2 and 1 pixels away
        {14, 10, 300, false}, // 4 pixels: not strictly within the distance
        {10, 10, 400, false}, // 250 ms: not strictly within the time
    };
    for (const ThirdPress &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " at " << c.time);
        // The click history lives in this state. Starting each case from a fresh one keeps the
        // previous case's presses out of the measurement.
        QKwindowsprocstate = QKWindowsProcState{};
        mouse(WM_LBUTTONDOWN, 10, 10, 0);
        mouse(WM_LBUTTONUP, 10, 10, 50);
        mouse(WM_LBUTTONDBLCLK, 10, 10, 100);
        mouse(WM_LBUTTONUP, 10, 10, 150);
        mouse(WM_LBUTTONDOWN, c.x, c.y, c.time);
        EXPECT_EQ(display->isTripleClick(), c.triple);
        mouse(WM_LBUTTONUP, c.x, c.y, c.time + 10);
        // This press is only 10 ms after the last release and on the same point, so time and
        // distance alone would allow a triple click. It is none because no double click comes
        // directly before it.
        mouse(WM_LBUTTONDOWN, c.x, c.y, c.time + 20);
        EXPECT_FALSE(display->isTripleClick()) << "the next press is an ordinary one";
    }
}

TEST_F(WindowProc, CrossingTheDragDistanceStartsOneDrag) {
    mouse(WM_LBUTTONDOWN, 10, 10, 0);
    QKwindowsprocstate.capture_window = window; // as the live press captures the pointer
    routes.calls.clear();
    // The distance is measured from the press at 10,10. 13,13 is 3 pixels away on each axis and
    // only moves; 10,6 is 4 pixels up and starts the drag; 30,6 is farther still, but the drag has
    // already begun.
    mouse(WM_MOUSEMOVE, 13, 13, 10);
    EXPECT_EQ(routes.calls, (Calls{"move 13,13"}));
    mouse(WM_MOUSEMOVE, 10, 6, 20);
    mouse(WM_MOUSEMOVE, 30, 6, 30);
    EXPECT_EQ(routes.calls, (Calls{"move 13,13", "move 10,6", "dragStart", "move 30,6"}));
    EXPECT_TRUE(handled());
}

TEST_F(WindowProc, AMoveToTheSamePointRoutesNothing) {
    mouse(WM_MOUSEMOVE, 3, 4, 0);
    // Windows can send WM_MOUSEMOVE when the pointer has not moved, so a repeated position must
    // not reach the stack as a new move.
    mouse(WM_MOUSEMOVE, 3, 4, 1);
    EXPECT_EQ(routes.calls, (Calls{"move 3,4"}));
}

// Another process's drag over the window: the drop target moves the mouse, and the window's
// own moves (at where the pointer is now) are not routed until the drag has gone.
TEST_F(WindowProc, AMoveWhileADragIsOverTheWindowRoutesNothing) {
    routes.drag_over = true;
    mouse(WM_MOUSEMOVE, 30, 40, 0);
    EXPECT_TRUE(routes.calls.empty());
    routes.drag_over = false;
    // The point is the one ignored during the drag, and it is routed now. An ignored move must
    // therefore not be remembered as the last position, or this one would be dropped as a
    // repetition.
    mouse(WM_MOUSEMOVE, 30, 40, 10);
    EXPECT_EQ(routes.calls, (Calls{"move 30,40"}));
}

TEST_F(WindowProc, TheWheelSendsItsKeyCodeToTheControlUnderTheMouse) {
    RecordingTarget control;
    routes.wheel_target = &control;
    // The wheel's travel is the signed high word of wParam, 120 for one notch. Vertical turns give
    // ff1c for -120 and ff1d for 120, horizontal ones ff1e and ff1f.
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)));
    EXPECT_TRUE(routes.calls.empty()) << "no stack under the mouse";
    QKmousestack = FakeStack(1);
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)));
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
    send(WM_MOUSEHWHEEL, MAKEWPARAM(0, WORD(-120)));
    send(WM_MOUSEHWHEEL, MAKEWPARAM(0, 120));
    EXPECT_EQ(routes.calls, (Calls{"targetKeyDown ff1c [] m0", "targetKeyDown ff1d [] m0", "targetKeyDown ff1e [] m0",
                                   "targetKeyDown ff1f [] m0"}));
    dispatching(false);
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
    EXPECT_EQ(display->queuedCount(), 0u) << "the wheel is never put aside";
}

TEST_F(WindowProc, TheCursorMessageMovesThePointerBetweenStacks) {
    HWND other = FakeWindow(2);
    routes.stacks[window] = FakeStack(1);
    routes.stacks[other] = FakeStack(2);
    send(WM_SETCURSOR, WPARAM(window), HTCLIENT);
    EXPECT_EQ(QKmousestack, FakeStack(1));
    EXPECT_TRUE(display->pointerLeaveTimerPending());
    // Entering a second stack's window leaves the first before it enters the second, so at most
    // one stack holds the pointer. The next message goes to a window of no stack, which only
    // leaves and clears QKmousestack.
    send(WM_SETCURSOR, WPARAM(other), HTCLIENT, other);
    send(WM_SETCURSOR, WPARAM(other), HTCLIENT, FakeWindow(3));
    EXPECT_EQ(QKmousestack, nullptr);
    EXPECT_EQ(routes.calls, (Calls{"resetCursor", "enter 1", "resetCursor", "leave 1", "enter 2", "leave 2"}));
    // The timer is still pending after the last leave, so it is stopped here and cannot fire after
    // the test's routes are gone.
    display->stopPointerLeaveTimer();
}

// ---------------------------------------------------------------------------------------
// A second instance's command line.

struct CopyDataCase {
    const char *what;
    // Goes into dwData and tells what the block means. Of the kinds tried here, 1027 is taken as a
    // command line and 1026 is answered with 0 and sends nothing.
    ULONG_PTR kind;
    std::u16string text;
    DWORD bytes; // 0: the text's own size
    bool no_data;
    // The status the main stack gives back for the message. 1 leads to a non-zero answer, while 10
    // and 8 are answered with 0 although the message was sent.
    uint32_t status;
    const char *result;
    HWND default_window;
    // On success this is the default window's handle if there is one, otherwise 1. A result of
    // "background", in whatever mixture of cases the row uses, also gives 1, so the window is not
    // handed over.
    LRESULT answer;
    const char *sent; // null: nothing sent
};

TEST_F(WindowProc, ASecondInstancesCommandLineBecomesRelaunch) {
    HWND shown = FakeWindow(9);
    // In the first row the quotes keep y z together, the two spaces separate only once, and the
    // backslashes become slashes, which makes three arguments. The second row shows that an
    // unclosed quote runs to the end of the text.
    const CopyDataCase cases[] = {
        {"arguments", 1027, u"x \"y z\"  C:\\a\\b", 0, false, 1, nullptr, nullptr, 1, "relaunch(x|y z|C:/a/b)"},
        {"an empty pair gives no argument", 1027, u"\"\" a \"b", 0, false, 1, nullptr, nullptr, 1, "relaunch(a|b)"},
        {"no arguments", 1027, u"", 0, false, 1, nullptr, nullptr, 1, "relaunch"},
        {"the default stack's window", 1027, u"x", 0, false, 1, nullptr, shown, LRESULT(shown), "relaunch(x)"},
        {"background", 1027, u"x", 0, false, 1, "BackGround", shown, 1, "relaunch(x)"},
        {"not handled", 1027, u"x", 0, false, 10, nullptr, shown, 0, "relaunch(x)"},
        {"passed", 1027, u"x", 0, false, 8, nullptr, shown, 0, "relaunch(x)"},
        {"another kind", 1026, u"x", 0, false, 1, nullptr, shown, 0, nullptr},
        {"an odd byte count", 1027, u"xy", 3, false, 1, nullptr, shown, 0, nullptr},
        {"longer than a command line", 1027, u"x", 65536, false, 1, nullptr, shown, 0, nullptr},
        {"no data for its bytes", 1027, u"xy", 4, true, 1, nullptr, shown, 0, nullptr},
    };
    for (const CopyDataCase &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingTarget stack;
        stack.status = c.status;
        stack.result = c.result;
        routes.main_stack = &stack;
        routes.default_window = c.default_window;
        std::u16string text = c.text;
        // Only the over-long row gets here: 65536 bytes need 32768 units, and the text grows to
        // 32769, so the stated size never exceeds the memory behind it.
        if (c.bytes > text.size() * 2)
            text.resize(c.bytes / 2 + 1, u'a');
        COPYDATASTRUCT data = {c.kind, c.bytes != 0 ? c.bytes : DWORD(c.text.size() * 2),
                               c.no_data ? nullptr : text.data()};
        EXPECT_EQ(send(WM_COPYDATA, 0, LPARAM(&data)), c.answer);
        if (c.sent != nullptr)
            EXPECT_EQ(stack.sent, (Calls{c.sent}));
        else
            EXPECT_TRUE(stack.sent.empty());
        EXPECT_TRUE(QKPlatformResultHoldsNoValue()) << "the result is emptied afterwards";
    }
    // The last row's target ended with its loop pass, so the pointer to it must be cleared before
    // another message is sent.
    routes.main_stack = nullptr;
    COPYDATASTRUCT data = {1027, 0, nullptr};
    EXPECT_EQ(send(WM_COPYDATA, 0, LPARAM(&data)), 0) << "no main stack takes it";
}

// ---------------------------------------------------------------------------------------
// Activation, windows and notifications.

TEST_F(WindowProc, ActivationSendsResumeAndSuspendOnlyWhenItChanges) {
    RecordingTarget card;
    routes.default_card = &card;
    // The application counts as active from the start, so this first message changes nothing. Of
    // 1, 0, 0, 1 only the second and the last are changes, which gives one suspend and one resume.
    send(WM_ACTIVATEAPP, 1);
    send(WM_ACTIVATEAPP, 0);
    send(WM_ACTIVATEAPP, 0);
    send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(card.sent, (Calls{"suspend", "resume"}));
    EXPECT_TRUE(routes.getApplicationActive());
}

TEST_F(WindowProc, WindowMessagesOfAStack) {
    routes.stacks[window] = FakeStack(1);
    send(WM_SIZE, SIZE_MINIMIZED);
    send(WM_SIZE, SIZE_RESTORED);
    send(WM_PAINT);
    send(WM_CLOSE);
    send(WM_SETFOCUS);
    send(WM_KILLFOCUS);
    EXPECT_EQ(routes.calls, (Calls{"iconify", "configureView", "paint", "close", "focus", "unfocus"}));
    routes.calls.clear();
    send(WM_PAINT, 0, 0, FakeWindow(5));
    send(WM_SIZE, SIZE_RESTORED, 0, FakeWindow(5));
    EXPECT_TRUE(routes.calls.empty()) << "a window of no stack";
}

TEST_F(WindowProc, NotificationsOfPlayersAndSockets) {
    send(kQKMediaNotifyMessage, 4, 17); // not "successful"
    EXPECT_FALSE(handled());
    send(kQKMediaNotifyMessage, 1, 17);
    EXPECT_TRUE(handled());
    QKwindowseventstate.handled = 0;
    send(kQKWakeMessage, 0, 0); // another thread's wake-up
    EXPECT_TRUE(handled());
    // The layout is that of a socket notification: the socket in wParam (0x123 is 291), the event
    // in the low word of lParam and the error in the high word. An all-zero message from another
    // thread takes the same route.
    send(kQKWakeMessage, 0x123, MAKELPARAM(1, 10054));
    EXPECT_EQ(routes.calls, (Calls{"player 17", "socket 0 0 0", "socket 291 1 10054"}));
}

} // namespace
