// The messages the object base sends for its events: the key table, key up, drag start,
// timers and pending messages (idle, and the unhandled message that names a command), help.
#include "object_test_support.h"

#include "objects/object_events.h"
#include "script/error_list.h"

#include <set>

namespace {

// Every message the button's script sees, with its parameters, is logged; none is
// handled unless the test says which.
class Keys : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        SetScript(button, "keys");
        handled.clear();
        // Both are globals that outlive a test, and the emacs test ends with both set. Without
        // this reset a later test could start with Control down and log other messages.
        QKmodifierstate = 0;
        QKemacskeybindings = false;
    }
    // Gives the script "keys" a logging handler for each listed message, then parses it on the
    // button. A message that is not in this list leaves no trace in the log, so a new key message
    // has to be added here before a test can expect it.
    void define() {
        std::vector<DoubleHandler> handlers;
        for (const char *m : {"rawKeyDown", "functionKey", "help", "undoKey", "backspaceKey", "tabKey", "returnKey",
                              "escapeKey", "arrowKey", "copyKey", "pasteKey", "cutKey", "enterKey", "deleteKey",
                              "commandKeyDown", "optionKeyDown", "keyDown", "rawKeyUp", "keyUp", "mouseUp"}) {
            std::string name = m;
            DoubleHandler h = On(name);
            // The name is captured by value because the loop's string is gone by the time a
            // message arrives. The handled set is reached through this and read at send time, so a
            // test may change it after define().
            h.body = [this, name](QKExecutionContext &, QKParameter *) {
                // A space goes before each parameter, so "functionKey 1" has one parameter, "help"
                // has none, and "help " with its trailing space has one empty parameter.
                std::string entry = name;
                for (const std::string &p : ScriptDouble::last_parameters)
                    entry += " " + p;
                log.push_back(entry);
                // Not handled lets the object go on to its next message for the same key; normal
                // ends the key there.
                return handled.count(name) != 0 ? kQKExecutionStatusNormal : kQKExecutionStatusNotHandled;
            };
            handlers.push_back(h);
        }
        ScriptDouble::define("keys", handlers);
        button->parseScript(false, true);
    }
    // Sends one key press to the button and returns whether it was taken. The log is emptied
    // first, so afterwards it holds the messages of this press alone, in the order they were sent.
    bool down(const char *text, uint32_t code) {
        define();
        log.clear();
        QKStringRef s = Str(text);
        bool taken = button->keyDown(s, code);
        QKValueRelease(s);
        return taken;
    }
    std::vector<std::string> log;
    std::set<std::string> handled;
};

// Nothing is handled here, so a row shows the full run of messages for its key. rawKeyDown carries
// the code in decimal: 0xFFBE is 65470. Function keys count from that code, so 0xFFE0 gives 65504
// - 65470 + 1 = 35.
TEST_F(Keys, TheKeyTable) {
    struct Case {
        const char *what;
        const char *text;
        uint32_t code;
        uint16_t modifiers;
        // The complete log, compared for equality: an extra message fails a row just as a missing
        // one does. That is how plain Insert proves that it sends neither copyKey nor pasteKey.
        std::vector<std::string> log;
    } cases[] = {
        {"a letter", "a", 'a', 0, {"rawKeyDown 97", "keyDown a"}},
        {"F1 then help", "", 0xFFBE, 0, {"rawKeyDown 65470", "functionKey 1", "help "}},
        {"F35", "", 0xFFE0, 0, {"rawKeyDown 65504", "functionKey 35"}},
        {"backspace", "", 0xFF08, 0, {"rawKeyDown 65288", "backspaceKey"}},
        {"Alt+backspace", "", 0xFF08, kQKModifierAlt, {"rawKeyDown 65288", "undoKey"}},
        {"tab", "", 0xFF09, 0, {"rawKeyDown 65289", "tabKey"}},
        {"return", "", 0xFF0D, 0, {"rawKeyDown 65293", "returnKey"}},
        {"escape", "", 0xFF1B, 0, {"rawKeyDown 65307", "escapeKey"}},
        {"left", "", 0xFF51, 0, {"rawKeyDown 65361", "arrowKey left"}},
        {"up", "", 0xFF52, 0, {"rawKeyDown 65362", "arrowKey up"}},
        {"right", "", 0xFF53, 0, {"rawKeyDown 65363", "arrowKey right"}},
        {"down", "", 0xFF54, 0, {"rawKeyDown 65364", "arrowKey down"}},
        {"Control+Insert", "", 0xFF63, kQKModifierControl, {"rawKeyDown 65379", "copyKey"}},
        {"Shift+Insert", "", 0xFF63, kQKModifierShift, {"rawKeyDown 65379", "pasteKey"}},
        {"Insert", "", 0xFF63, 0, {"rawKeyDown 65379"}},
        {"keypad Enter", "", 0xFF8D, 0, {"rawKeyDown 65421", "enterKey"}},
        {"delete", "", 0xFFFF, 0, {"rawKeyDown 65535", "deleteKey"}},
        {"Shift+delete", "", 0xFFFF, kQKModifierShift, {"rawKeyDown 65535", "cutKey"}},
        {"the copy key", "", 0x1004FF02, 0, {"rawKeyDown 268762882", "copyKey"}},
        {"the cut key", "", 0x1004FF03, 0, {"rawKeyDown 268762883", "cutKey"}},
        {"the paste key", "", 0x1004FF04, 0, {"rawKeyDown 268762884", "pasteKey"}},
        {"the undo key", "", 0x1004FF65, 0, {"rawKeyDown 268762981", "undoKey"}},
        {"the help key", "", 0x1004FF6A, 0, {"rawKeyDown 268762986", "help"}},
        {"Control+V", "v", 'v', kQKModifierControl, {"rawKeyDown 118", "commandKeyDown v", "pasteKey"}},
        {"Control+Z", "z", 'z', kQKModifierControl, {"rawKeyDown 122", "commandKeyDown z", "undoKey"}},
        {"Alt+a", "a", 'a', kQKModifierAlt, {"rawKeyDown 97", "optionKeyDown a"}},
        {"a keypad key sends its text", "5", 0xFFB5, 0, {"rawKeyDown 65461", "keyDown 5"}},
        {"another special key sends its code", "", 0xFF50, kQKModifierControl,
         {"rawKeyDown 65360", "commandKeyDown 65360"}},
        {"no text, no keyDown", "", 0xFF50, 0, {"rawKeyDown 65360"}},
    };
    for (const Case &c : cases) {
        QKmodifierstate = c.modifiers;
        // No handler took a message, so the key itself must be reported as not taken.
        EXPECT_FALSE(down(c.text, c.code)) << c.what;
        EXPECT_EQ(log, c.log) << c.what;
    }
}

// Uses keys from the table above with one message handled at a time. The log must stop right after
// that message, and keyDown must answer true.
TEST_F(Keys, TheFirstHandledSendEndsTheKey) {
    handled = {"rawKeyDown"};
    EXPECT_TRUE(down("a", 'a'));
    EXPECT_EQ(log, std::vector<std::string>{"rawKeyDown 97"});
    handled = {"functionKey"};
    EXPECT_TRUE(down("", 0xFFBE));
    EXPECT_EQ(log, std::vector<std::string>({"rawKeyDown 65470", "functionKey 1"})) << "no help after a handled F1";
    handled = {"commandKeyDown"};
    QKmodifierstate = kQKModifierControl;
    // In the key table pasteKey follows commandKeyDown for this press; the handled commandKeyDown
    // must hold it back.
    EXPECT_TRUE(down("v", 'v'));
    EXPECT_EQ(log, std::vector<std::string>({"rawKeyDown 118", "commandKeyDown v"}));
}

// The same press as the table's Control+V row. commandKeyDown is still sent, but with the flag on
// no pasteKey follows it.
TEST_F(Keys, EmacsKeyBindingsLeaveControlLettersAlone) {
    QKemacskeybindings = true;
    QKmodifierstate = kQKModifierControl;
    EXPECT_FALSE(down("v", 'v'));
    EXPECT_EQ(log, std::vector<std::string>({"rawKeyDown 118", "commandKeyDown v"}));
}

// rawKeyUp goes out in each row, while keyUp needs a printable text and also a code that is no
// special key. The row "x" with 0xFF51, the code of the left arrow, has a printable text and still
// gets no keyUp.
TEST_F(Keys, KeyUpSendsKeyUpForPrintableKeysOnly) {
    define();
    struct Case {
        const char *text;
        uint32_t code;
        std::vector<std::string> log;
    } cases[] = {
        {"a", 'a', {"rawKeyUp 97", "keyUp a"}},
        {"\x1f", 0x1f, {"rawKeyUp 31"}},
        {"\x7f", 0xFFFF, {"rawKeyUp 65535"}},
        {"x", 0xFF51, {"rawKeyUp 65361"}},
        {"", 0xFF0D, {"rawKeyUp 65293"}},
    };
    for (const Case &c : cases) {
        log.clear();
        QKStringRef s = Str(c.text);
        EXPECT_FALSE(button->keyUp(s, c.code));
        QKValueRelease(s);
        EXPECT_EQ(log, c.log) << c.code;
    }
    // No second define() is needed, since the handlers look in this set when the message arrives.
    handled = {"keyUp"};
    log.clear();
    QKStringRef s = Str("b");
    EXPECT_TRUE(button->keyUp(s, 'b'));
    QKValueRelease(s);
}

// An open menu gets the keys before the button's usual key messages decide the result, so presses
// are taken here although the script handles nothing.
TEST_F(Keys, KeysOfAnOpenMenu) {
    QKStack menu;
    ASSERT_TRUE(button->openMenu(&menu));
    // The key table's escape answers false with the same empty handled set; true here comes from
    // the menu.
    EXPECT_TRUE(down("", 0xFF1B));
    EXPECT_FALSE(button->getStateBits(kQKObjectStateMenuOpen)) << "escape closes it";
    ASSERT_TRUE(button->openMenu(&menu));
    EXPECT_TRUE(down(" ", ' '));
    // Only the last entry is checked. The parameter is a number, which the log shows with six
    // decimals.
    EXPECT_EQ(log.back(), "mouseUp 1.000000") << "a pick ends with mouseUp 1";
    EXPECT_FALSE(button->getStateBits(kQKObjectStateMenuOpen));
    ASSERT_TRUE(button->openMenu(&menu));
    EXPECT_FALSE(down("q", 'q')) << "no mnemonic";
    // The menu was opened with a local stack, so it is closed while that stack still exists.
    button->closeMenu(false, true);
}

TEST_F(Keys, DragStartIsSentAndTheObjectBecomesTheDragSource) {
    ScriptDouble::define("keys", {On("dragStart")});
    QKdragsource = nullptr;
    button->mouseDrag();
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"B.dragStart"});
    EXPECT_EQ(QKdragsource, button);
    button->setFlag(true, kQKObjectFlagDisabled);
    ScriptDouble::calls.clear();
    // The card is dragged first so that the button is not simply left over as the source from its
    // earlier drag. The last check then shows that the disabled button's own drag recorded it.
    card->mouseDrag();
    button->mouseDrag();
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "disabled in the browse tool: nothing";
    EXPECT_EQ(QKdragsource, button) << "recorded all the same";
    button->close();
    EXPECT_EQ(QKdragsource, nullptr) << "closing forgets it";
    // Undoes the close above before the fixture is torn down.
    button->open();
}

TEST_F(Keys, HelpSendsHelpAndPutsTheOldToolBack) {
    ScriptDouble::define("keys", {On("help")});
    // The two tools differ so that the final 1 can only have come from QKoldtool.
    QKtool = 10;
    QKoldtool = 1;
    button->help();
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"B.help"});
    EXPECT_EQ(QKtool, 1u);
}

class Timers : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        SetScript(button, "timers");
    }
    // Builds a parameter list in the order of the texts. tail points at the slot to fill next,
    // first the head and then the last node's next, so the first node needs no special case. The
    // caller frees the list with deleteList; no texts give a null list.
    QKParameter *params(std::vector<const char *> texts) {
        QKParameter *list = nullptr, **tail = &list;
        for (const char *t : texts) {
            QKStringRef s = Str(t);
            QKParameter::createWithValueAndRelease(s, *tail);
            tail = &(*tail)->next;
        }
        return list;
    }
};

TEST_F(Timers, IdleIsSentWhileOpenAndInTheBrowseToolAndThenRescheduled) {
    ScriptDouble::define("timers", {On("idle")});
    button->parseScript(false, true);
    // Empties the queue for the button first, so that the count of 1 below can only be the idle
    // that this timer call posted.
    QKdisplay->cancelMessages(button, nullptr);
    button->timer(QKN_idle, nullptr);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"B.idle"});
    ASSERT_EQ(QKdisplay->getMessageCount(), 1u) << "the next idle";
    // Removes the rescheduled idle; otherwise the count of 0 at the end could not show that the
    // second call posted nothing.
    QKdisplay->cancelMessages(button, nullptr);
    QKtool = 16;
    button->timer(QKN_idle, nullptr);
    EXPECT_EQ(ScriptDouble::calls.size(), 1u) << "not in the pointer tool";
    EXPECT_EQ(QKdisplay->getMessageCount(), 0u) << "and not rescheduled";
}

TEST_F(Timers, AnIdleErrorStopsTheIdleTimer) {
    ScriptDouble::define("timers", {On("idle", 0)});
    button->parseScript(false, true);
    QKdisplay->cancelMessages(button, nullptr);
    button->timer(QKN_idle, nullptr);
    // The single pending message is the error dialog, so there is no room for a next idle beside
    // it.
    ASSERT_EQ(QKdisplay->getMessageCount(), 1u);
    EXPECT_TRUE(QKNameIsEqualTo(QKdisplay->getMessage(0)->name, QKN_errorDialog)) << "reported, no next idle";
}

TEST_F(Timers, AnUnhandledMessageNamedAfterACommandRunsItWithTheParametersAsValues) {
    // The parameter holds script text: it must reach the command as a value, never as
    // source.
    const char *attack = "\"x\" & quit\nend message\non message";
    std::string compiled_text;
    std::vector<std::string> received;
    DoubleHandler wrapper = On("message");
    wrapper.body = [&](QKExecutionContext &, QKParameter *) {
        received = ScriptDouble::last_parameters;
        return kQKExecutionStatusNormal;
    };
    // The handler is registered under the exact source the object is expected to generate. If that
    // text changed, the wrapper would not run and received would stay empty. The source holds only
    // parameter names, which is what keeps the texts themselves out of it.
    ScriptDouble::define("on message qkParameter1, qkParameter2\nbeep qkParameter1, qkParameter2\nend message\n",
                         {wrapper});
    ScriptDouble::define("timers", {});
    QKParameter *list = params({attack, "2"});
    // Sent with a capital B while the generated source says beep, so the command is found whatever
    // the case of the message name.
    QKNameRef beep = Name("Beep");
    button->timer(beep, list);
    QKValueRelease(beep);
    QKParameter::deleteList(list);
    EXPECT_EQ(received, std::vector<std::string>({attack, "2"}));
    for (const std::string &text : ScriptDouble::compiled)
        EXPECT_EQ(text.find("quit"), std::string::npos) << "the parameter never became source: " << text;
}

TEST_F(Timers, AnUnhandledMessageThatNamesNoCommandDoesNothing) {
    ScriptDouble::define("timers", {});
    // The parameter names a real command, but only the message's own name is looked up, so nothing
    // may run.
    QKParameter *list = params({"beep"});
    QKNameRef name = Name("frobnicate");
    button->timer(name, list);
    QKValueRelease(name);
    QKParameter::deleteList(list);
    EXPECT_EQ(ScriptDouble::compiled, std::vector<std::string>{"timers"}) << "nothing but the object's own script";
}

// Two ways in which a message named after a command still runs none: first the object's handler
// passes it on, then the object has a handler of that name which gives an answer.
TEST_F(Timers, APassedOrOwnedMessageRunsNoCommand) {
    ScriptDouble::define("timers", {On("beep", 8)});
    QKNameRef beep = Name("beep");
    button->timer(beep, nullptr);
    EXPECT_EQ(ScriptDouble::compiled, std::vector<std::string>{"timers"}) << "it was passed";
    ScriptDouble::define("timers", {Answers(kQKHandlerKindMessage, "beep", 10)});
    button->parseScript(false, true);
    // Cleared after the parse, so that anything found below was compiled by the timer call.
    ScriptDouble::compiled.clear();
    button->timer(beep, nullptr);
    EXPECT_TRUE(ScriptDouble::compiled.empty()) << "the object has a handler of that name";
    QKValueRelease(beep);
}

TEST_F(Timers, ATimerErrorIsReportedUnlessItIsTheErrorDialogItself) {
    ScriptDouble::define("timers", {On("tick", 0), On("errorDialog", 0)});
    QKNameRef tick = Name("tick");
    button->timer(tick, nullptr);
    QKValueRelease(tick);
    ASSERT_EQ(QKdisplay->getMessageCount(), 1u);
    EXPECT_TRUE(QKNameIsEqualTo(QKdisplay->getMessage(0)->name, QKN_errorDialog));
    // Both objects' pending messages are dropped, so the final count speaks only for the
    // errorDialog timer.
    QKdisplay->cancelMessages(button, nullptr);
    QKdisplay->cancelMessages(card, nullptr);
    button->timer(QKN_errorDialog, nullptr);
    EXPECT_EQ(QKdisplay->getMessageCount(), 0u) << "an error dialog's error posts no other";
}

} // namespace
