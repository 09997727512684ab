// The message path over the script double: the drop checks, front scripts, the order of
// the chain with pass semantics, behaviours, private handlers, compiling on demand, the
// depth guard, top-level errors, the tracked messages, dispatchCall, do and eval, and the
// message watcher.
#include "object_test_support.h"

#include "script/execution_globals.h"
#include "objects/message_path.h"
#include "objects/script_lists.h"
#include "script/error_list.h"
#include "script/parent_script.h"
#include "script/script_host.h"
#include "script/script_state.h"
#include "script/variable.h"

namespace {

// The fixture puts a button, a card and a stack in one chain and gives each a script text that
// ScriptDouble::define maps to a list of handlers. Scripts compile on the first message, so a test
// that redefines a text before its first send needs nothing more. Once a script has compiled, a
// new definition takes effect after parseScript(false, true). Calls are logged with the object's
// name in front, as in "B.mouseUp".
class MessagePath : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        SetScript(button, "button");
        SetScript(card, "card");
        SetScript(stack, "stack");
        // A text without a definition fails to compile in the double, so the three texts start
        // with empty handler lists. A script with no handlers lets the message go on.
        ScriptDouble::define("button", {});
        ScriptDouble::define("card", {});
        ScriptDouble::define("stack", {});
        mouse_up = QKN_mouseUp;
    }
    // The fourth argument marks a send on a script's behalf and the fifth a forced one. Both are
    // false here, so this is the ordinary top-level send: it can be dropped, empties the result
    // and reports its own errors.
    uint32_t send() { return button->message(mouse_up, nullptr, true, false, false); }
    QKNameRef mouse_up = nullptr;
};

// Status 1 is handled, 8 passed, 10 not handled, 0 an error and 6 exit to top. The chain moves on
// after 8 and 10 and stops at the others. A pass is remembered: the button's 8 followed by the
// card's 10 ends as 8, while a chain in which nobody took part ends as 10.
TEST_F(MessagePath, TheChainGoesOnWhilePassedOrNotHandled) {
    struct Case {
        const char *what;
        std::vector<DoubleHandler> button, card, stack;
        uint32_t status;
        std::vector<std::string> calls;
    } cases[] = {
        {"handled by the target", {On("mouseUp")}, {On("mouseUp")}, {}, 1, {"B.mouseUp"}},
        {"passed to the card", {On("mouseUp", 8)}, {On("mouseUp")}, {}, 1, {"B.mouseUp", "C.mouseUp"}},
        {"the card has none", {On("mouseUp", 8)}, {}, {On("mouseUp")}, 1, {"B.mouseUp", "S.mouseUp"}},
        {"passed and nobody else", {On("mouseUp", 8)}, {}, {}, 8, {"B.mouseUp"}},
        {"passed, then not handled", {On("mouseUp", 8)}, {On("mouseUp", 10)}, {}, 8, {"B.mouseUp", "C.mouseUp"}},
        {"no handler anywhere", {On("mouseDown")}, {}, {}, 10, {}},
        {"an error stops the chain", {On("mouseUp", 0)}, {On("mouseUp")}, {}, 0, {"B.mouseUp"}},
        {"exit to top stops it", {On("mouseUp", 6)}, {On("mouseUp")}, {}, 6, {"B.mouseUp"}},
        {"a function is no message", {Answers(kQKHandlerKindFunction, "mouseUp", 1)}, {}, {}, 10, {}},
    };
    for (const Case &c : cases) {
        ScriptDouble::define("button", c.button);
        ScriptDouble::define("card", c.card);
        ScriptDouble::define("stack", c.stack);
        // The texts are the same in each case and only their definitions differ, so the compile
        // has to be forced. Without it the handlers of the case before would run again.
        button->parseScript(false, true);
        card->parseScript(false, true);
        stack->parseScript(false, true);
        ScriptDouble::calls.clear();
        // Each case starts with an empty error list, whatever the case before it recorded.
        QKexecutionerrors->clear();
        EXPECT_EQ(send(), c.status) << c.what;
        EXPECT_EQ(ScriptDouble::calls, c.calls) << c.what;
    }
}

// An error entry reads code, line, column and then the long id of the object whose handler failed.
TEST_F(MessagePath, AnErrorRecordsTheHandlersLongIdsAndTheFirstErrorObject) {
    ScriptDouble::define("button", {On("mouseUp", 0)});
    // Without a user interface the errors stay in the list and can be read here. With one, they
    // would move into a posted errorDialog message and the list would be empty.
    QKnoui = true;
    EXPECT_EQ(send(), 0u);
    EXPECT_EQ(executionErrors(), "353,0,0,button id 1003 of card id 1002 of stack \"S\"");
    EXPECT_EQ(QKerrorobject, button);
}

// Each of these checks answers 10, the same status as a message nobody handles, so the empty call
// log and compile count are what show that the send stopped early.
TEST_F(MessagePath, MessagesThatAreDroppedRunNothing) {
    ScriptDouble::define("button", {On("mouseUp")});
    setTheResult("kept");
    // No parent is set, unlike the other buttons of these tests, and that is what makes it a
    // template. Its script does have a mouseUp handler, so 10 can't come from a missing one.
    TestObject template_button(kQKObjectTypeButton, "button");
    SetScript(&template_button, "button");
    EXPECT_EQ(template_button.message(mouse_up, nullptr, true, false, false), 10u) << "a template";
    EXPECT_EQ(ScriptDouble::compiled.size(), 0u) << "not even compiled";

    QKlockmessages = true;
    // A dropped send returns before the step that empties the result, so "kept" survives, whereas
    // a send that runs would leave it empty.
    EXPECT_EQ(send(), 10u);
    EXPECT_EQ(theResult(), "kept") << "lockMessages leaves the result alone";
    QKlockmessages = false;
    QKexittotop = true;
    EXPECT_EQ(send(), 10u);
    QKexittotop = false;
    // The argument false makes the button drop messages and true lets them through: send() gives
    // 10 after the first call and 1 after the second.
    button->setMessagesSuppressed(false);
    EXPECT_EQ(send(), 10u);
    button->setMessagesSuppressed(true);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    // With all conditions lifted the same button handles the message, which proves that the
    // earlier 10s came from the checks and not from the script.
    EXPECT_EQ(send(), 1u);
}

// The drop depends on three things together: the disabled flag, tool 1 and a send that is neither
// forced nor on a script's behalf. Changing any one of them lets the message through.
TEST_F(MessagePath, ADisabledObjectInTheBrowseToolGetsOnlySentAndForcedMessages) {
    ScriptDouble::define("button", {On("mouseUp")});
    button->setFlag(true, kQKObjectFlagDisabled);
    QKtool = 1;
    EXPECT_EQ(button->messageWithString(mouse_up, kQKEmptyString), 10u) << "a typed send";
    EXPECT_EQ(button->message(mouse_up, nullptr, true, true, false), 1u) << "sent on a script's behalf";
    EXPECT_EQ(button->message(mouse_up, nullptr, true, false, true), 1u) << "forced";
    QKtool = 16;
    EXPECT_EQ(button->messageWithString(mouse_up, kQKEmptyString), 1u) << "the pointer tool";
    // A pending message of the send command reaches it as well.
    QKtool = 1;
    ScriptDouble::calls.clear();
    // The log is cleared first because the sends above have filled it. The single entry then shows
    // that the timer's delivery got past the disabled check.
    button->timer(mouse_up, nullptr);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"B.mouseUp"});
}

// The handler sets the result in both sends. The ordinary one ends with it empty, and the one on a
// script's behalf leaves it for the calling script to read.
TEST_F(MessagePath, TheResultIsEmptiedAfterASendUnlessSentOnAScriptsBehalf) {
    DoubleHandler h = On("mouseUp");
    h.body = [this](QKExecutionContext &, QKParameter *) {
        setTheResult("from the handler");
        return kQKExecutionStatusNormal;
    };
    ScriptDouble::define("button", {h});
    EXPECT_EQ(send(), 1u);
    EXPECT_EQ(theResult(), "");
    EXPECT_EQ(button->message(mouse_up, nullptr, true, true, false), 1u);
    EXPECT_EQ(theResult(), "from the handler");
}

// While the handler runs, the target is the button and the default stack is the button's own
// stack. The target goes back to its earlier value afterwards. The default stack does so after an
// ordinary send, but a change made by the handler outlives a send on a script's behalf.
TEST_F(MessagePath, TargetAndDefaultStackDuringAndAfterASend) {
    QKStack other;
    QKObject *seen_target = nullptr;
    QKStack *seen_default = nullptr;
    DoubleHandler h = On("mouseUp");
    h.body = [&](QKExecutionContext &, QKParameter *) {
        seen_target = QKtarget;
        seen_default = QKdefaultstack;
        // The change is made inside the handler so that both kinds of send can be compared: the
        // first must undo it, giving nullptr again, and the second must keep &other.
        QKdefaultstack = &other;
        return kQKExecutionStatusNormal;
    };
    ScriptDouble::define("button", {h});
    QKdefaultstack = nullptr;
    QKtarget = card;
    EXPECT_EQ(send(), 1u);
    EXPECT_EQ(seen_target, button);
    EXPECT_EQ(seen_default, stack);
    EXPECT_EQ(QKtarget, card);
    EXPECT_EQ(QKdefaultstack, nullptr) << "restored";
    EXPECT_EQ(button->message(mouse_up, nullptr, true, true, false), 1u);
    EXPECT_EQ(QKdefaultstack, &other) << "a send whose handler changed the default stack keeps it";
    // other is a local, so the global must let go of it before the test returns.
    QKdefaultstack = nullptr;
}

// Front scripts get the message before the target. Status 8 lets it go on to the button, and any
// other status tried here (1 or 0) ends the send with that status.
TEST_F(MessagePath, FrontScripts) {
    TestObject front(kQKObjectTypeButton, "button", "F");
    front.setParent(card);
    SetScript(&front, "front");
    ASSERT_TRUE(QKScriptListAppend(QKfrontscripts, &front));
    struct Case {
        uint32_t front_status;
        std::vector<DoubleHandler> button;
        uint32_t status;
        std::vector<std::string> calls;
    } cases[] = {
        {8, {}, 8, {"F.mouseUp"}},                        // a pass, then a chain that handles nothing
        {8, {On("mouseUp")}, 1, {"F.mouseUp", "B.mouseUp"}},
        {1, {On("mouseUp")}, 1, {"F.mouseUp"}},            // the front script took it
        {0, {On("mouseUp")}, 0, {"F.mouseUp"}},
    };
    for (const Case &c : cases) {
        ScriptDouble::define("front", {On("mouseUp", c.front_status)});
        ScriptDouble::define("button", c.button);
        front.parseScript(false, true);
        button->parseScript(false, true);
        ScriptDouble::calls.clear();
        // In the first case the front script passes and the button, card and stack have no
        // handler. The result is 8 and not 10, because the pass counts even though it came from
        // outside the chain.
        EXPECT_EQ(send(), c.status) << c.front_status;
        EXPECT_EQ(ScriptDouble::calls, c.calls) << c.front_status;
    }
    // The list isn't purged here, so the send itself has to pass over the removed entry. The
    // button still has the mouseUp handler of the last case and takes the message.
    front.removeFromScriptList(QKfrontscripts);
    ScriptDouble::calls.clear();
    EXPECT_EQ(send(), 1u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"B.mouseUp"}) << "a removed entry is skipped";
}

// The last argument of Answers makes the handler private. A send passes over such a handler and
// goes on to the card, but a lookup by name still finds it, so findHandler and hasHandler can't
// tell whether a message would run.
TEST_F(MessagePath, APrivateHandlerNamedLikeTheMessageIsSkipped) {
    ScriptDouble::define("button", {Answers(kQKHandlerKindMessage, "mouseUp", 1, true)});
    ScriptDouble::define("card", {On("mouseUp")});
    EXPECT_EQ(send(), 1u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"C.mouseUp"});
    EXPECT_NE(button->findHandler(kQKHandlerKindMessage, mouse_up), nullptr) << "found by name all the same";
    EXPECT_TRUE(button->hasHandler(kQKHandlerKindMessage, mouse_up));
}

// The button's behaviour is a second button of the stack.
class BehaviourPath : public MessagePath {
protected:
    void SetUp() override {
        MessagePath::SetUp();
        behaviour = new TestObject(kQKObjectTypeButton, "button", "Beh");
        behaviour->setParent(card);
        behaviour->open();
        SetScript(behaviour, "behaviour");
        // The order matters: acquiring gives the button its use of a behaviour, resolve ties that
        // to the actual object, and inherit then has something to take the handlers from.
        button->setParentScriptUse(QKParentScriptAcquire(button, 0, stack->getName()));
        button->getParentScript()->resolve(behaviour);
        ASSERT_TRUE(button->getParentScriptUse()->inherit());
    }
    void TearDown() override {
        // The behaviour's parent is a card that belongs to the base fixture, so it has to go
        // before the base takes the chain down.
        delete behaviour;
        MessagePath::TearDown();
    }
    // A behaviour's handler runs for the button and would be logged as "B.mouseUp", just like the
    // button's own. The tag replaces that entry so the two can be told apart.
    static DoubleHandler Tagged(uint8_t kind, const char *tag, uint32_t status) {
        DoubleHandler h = Answers(kind, "mouseUp", status);
        h.tag = tag;
        return h;
    }
    TestObject *behaviour = nullptr;
};

// The behaviour's before handler runs first, then the button's own handler, then the behaviour's
// message handler if the own one passed or is missing, and last the after handler. An exit to top
// in the before handler skips the rest. An error in the after handler replaces the 1 of the own
// handler with 0.
TEST_F(BehaviourPath, BeforeOwnBehaviourAndAfterHandlersInOrder) {
    struct Case {
        const char *what;
        std::vector<DoubleHandler> own, behaviour;
        uint32_t status;
        std::vector<std::string> calls;
    } cases[] = {
        {"before, own, after",
         {On("mouseUp")},
         {Tagged(kQKHandlerKindBefore, "before", 1), Tagged(kQKHandlerKindAfter, "after", 1)},
         1,
         {"before", "B.mouseUp", "after"}},
        {"own passes to the behaviour",
         {On("mouseUp", 8)},
         {Tagged(kQKHandlerKindMessage, "behaviour", 1)},
         1,
         {"B.mouseUp", "behaviour"}},
        {"the behaviour alone", {}, {Tagged(kQKHandlerKindMessage, "behaviour", 1)}, 1, {"behaviour"}},
        {"before exits to top: nothing else runs",
         {On("mouseUp")},
         {Tagged(kQKHandlerKindBefore, "before", 6), Tagged(kQKHandlerKindAfter, "after", 1)},
         6,
         {"before"}},
        {"an after handler's error",
         {On("mouseUp")},
         {Tagged(kQKHandlerKindAfter, "after", 0)},
         0,
         {"B.mouseUp", "after"}},
        {"a handled before handler does not end the message",
         {},
         {Tagged(kQKHandlerKindBefore, "before", 1)},
         1,
         {"before", "C.mouseUp"}},
    };
    for (const Case &c : cases) {
        ScriptDouble::define("button", c.own);
        ScriptDouble::define("behaviour", c.behaviour);
        // The card handles mouseUp in each case, so a message that wrongly goes on past the button
        // shows up as "C.mouseUp". Only the last case expects that entry: its before handler
        // returns 1, but nothing at the button has taken the message itself.
        ScriptDouble::define("card", {On("mouseUp")});
        button->parseScript(false, true);
        behaviour->parseScript(false, true);
        card->parseScript(false, true);
        ScriptDouble::calls.clear();
        EXPECT_EQ(send(), c.status) << c.what;
        EXPECT_EQ(ScriptDouble::calls, c.calls) << c.what;
    }
}

// The depth counters belong to the objects. Both rise because the handler's code comes from the
// behaviour while the object it runs for is the button, and both must be back at 0 when the send
// returns.
TEST_F(BehaviourPath, BothDepthsRiseWhileABehavioursHandlerRunsForTheObject) {
    uint8_t own = 0, of_behaviour = 0;
    QKObject *me = nullptr;
    QKParentScriptUse *use = nullptr;
    DoubleHandler h = Tagged(kQKHandlerKindMessage, "behaviour", 1);
    h.body = [&](QKExecutionContext &ctx, QKParameter *) {
        own = button->getRunningHandlerDepth();
        of_behaviour = behaviour->getRunningHandlerDepth();
        me = ctx.object;
        use = ctx.behaviourUse;
        return kQKExecutionStatusNormal;
    };
    ScriptDouble::define("behaviour", {h});
    EXPECT_EQ(send(), 1u);
    EXPECT_EQ(own, 1u);
    EXPECT_EQ(of_behaviour, 1u);
    EXPECT_EQ(me, button) << "the behaviour's handler runs for the object";
    EXPECT_EQ(use, button->getParentScriptUse()) << "with the object's use of the behaviour";
    EXPECT_EQ(button->getRunningHandlerDepth(), 0u);
    EXPECT_EQ(behaviour->getRunningHandlerDepth(), 0u);
    // The button, card and stack have no handlers of their own, so the answer true comes from the
    // behaviour.
    EXPECT_TRUE(button->hasMessageHandlerInChain(mouse_up));
    EXPECT_FALSE(button->hasMessageHandlerInChain(QKN_mouseDown));
}

// Unlike the context object, which is the button (id 1003), the error entry names the object that
// holds the failing script: the behaviour, id 1004.
TEST_F(BehaviourPath, AFailingBehaviourHandlerNamesTheBehaviour) {
    ScriptDouble::define("behaviour", {Tagged(kQKHandlerKindMessage, "behaviour", 0)});
    QKnoui = true;
    EXPECT_EQ(send(), 0u);
    EXPECT_EQ(executionErrors(), "353,0,0,button id 1004 of card id 1002 of stack \"S\"");
}

// The first message compiles the script. The failure is sent as scriptParsingError up the chain,
// and then the original message goes on from the button's parent, since the button has no handler
// list. A bit among the handled messages remembers the failure, so later messages don't compile or
// report again.
TEST_F(MessagePath, AScriptThatFailsToCompileReportsOnceAndMessagesGoOnToTheParent) {
    SetScript(button, "this does not compile");
    ScriptDouble::define("card", {On("mouseUp"), On("scriptParsingError")});
    EXPECT_EQ(send(), 1u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>({"C.scriptParsingError", "C.mouseUp"}));
    // last_parameters belongs to the latest call. That is mouseUp, sent without parameters, and
    // not the scriptParsingError before it.
    ASSERT_EQ(ScriptDouble::last_parameters.size(), 0u);
    EXPECT_EQ(parseErrors(), "") << "emptied after the report";
    EXPECT_TRUE(button->getHandledMessages() & kQKScriptFailedToCompile);
    EXPECT_EQ(button->getHandlerList(), nullptr);
    ScriptDouble::calls.clear();
    // The count is taken after the failed compile. An unchanged count after the next send shows
    // that the remembered failure stops a second attempt.
    size_t compiles = ScriptDouble::compiled.size();
    EXPECT_EQ(send(), 1u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"C.mouseUp"});
    EXPECT_EQ(ScriptDouble::compiled.size(), compiles) << "not tried again";
    // Without the force argument, parseScript answers false from the remembered failure and leaves
    // the compile count alone.
    EXPECT_FALSE(button->parseScript(true, false));
    EXPECT_TRUE(button->parseScript(true, false) == false && ScriptDouble::compiled.size() == compiles);
}

TEST_F(MessagePath, TheParsingErrorCarriesTheErrorsAndTheLongId) {
    SetScript(button, "this does not compile");
    std::vector<std::string> text;
    DoubleHandler h = On("scriptParsingError");
    h.body = [&](QKExecutionContext &, QKParameter *) {
        // The parameters are copied while the handler runs, because the double overwrites them on
        // the next call.
        text = ScriptDouble::last_parameters;
        return kQKExecutionStatusNormal;
    };
    ScriptDouble::define("card", {h});
    button->parseScript(true, false);
    ASSERT_EQ(text.size(), 1u);
    // The single parameter holds two lines: the compiler's entry "100,1,1", and then an entry that
    // ends with the long id of the object whose script failed.
    EXPECT_EQ(text[0], "100,1,1\n1,0,0,button id 1003 of card id 1002 of stack \"S\"");
}

// The bits follow what a message could run. The before handler for openControl counts, and the
// private closeControl handler doesn't. Because the button is open and handles idle, compiling
// also puts one idle message in the display's queue.
TEST_F(MessagePath, CompilingSetsTheTrackedBitsAndSchedulesIdle) {
    ScriptDouble::define("button", {On("idle"), On("mouseWithin"), Answers(kQKHandlerKindBefore, "openControl", 1),
                                    Answers(kQKHandlerKindMessage, "closeControl", 1, true)});
    button->parseScript(false, true);
    EXPECT_EQ(button->getHandledMessages(), kQKHandlesIdle | kQKHandlesMouseWithin | kQKHandlesOpenControl);
    ASSERT_EQ(QKdisplay->getMessageCount(), 1u) << "open and handling idle";
    EXPECT_TRUE(QKNameIsEqualTo(QKdisplay->getMessage(0)->name, QKN_idle));
    // An empty script compiles with success, and the compile clears the bits of the handlers that
    // are gone.
    SetScript(button, "");
    EXPECT_TRUE(button->parseScript(false, true));
    EXPECT_EQ(button->getHandledMessages(), 0u);
}

// conditionalMessage answers 1 even when it sends nothing, so its status doesn't tell whether a
// handler ran. The call log does: empty for mouseStillDown, one entry for mouseWithin.
TEST_F(MessagePath, ConditionalMessagesAreSentOnlyWhenSomeoneHandlesThem) {
    ScriptDouble::define("button", {On("mouseWithin")});
    EXPECT_EQ(button->conditionalMessage(kQKHandlesMouseStillDown, QKN_mouseStillDown), 1u);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    EXPECT_EQ(button->conditionalMessage(kQKHandlesMouseWithin, QKN_mouseWithin), 1u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"B.mouseWithin"});
}

// The button's own script handles nothing, so its own bits would hold the message back. The
// handler isn't tagged, and its entry starts with "B." because it runs for the button.
TEST_F(BehaviourPath, ConditionalMessagesSeeTheBehavioursBits) {
    ScriptDouble::define("behaviour", {On("mouseStillDown")});
    EXPECT_EQ(button->conditionalMessage(kQKHandlesMouseStillDown, QKN_mouseStillDown), 1u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"B.mouseStillDown"});
}

// Each run of the handler sends the message to its own object again, as the send command
// does.
uint32_t Recurse(QKExecutionContext &ctx, QKParameter *) {
    // The inner status is returned as the handler's own, so an error at the deepest level ends
    // each run on the way out.
    return ctx.object->message(QKN_mouseUp, nullptr, true, true, false);
}

// Real nesting uses up the C++ stack until the distance from QKstacktop passes the limit. Error 2
// is recorded there first, and the handlers that fail on the way out add their entries behind it,
// which is why the test compares just the first six characters, "2,0,0" and the line break.
TEST_F(MessagePath, RecursionStopsWithError2AtTheDefaultLimit) {
    DoubleHandler h = On("mouseUp");
    h.body = Recurse;
    ScriptDouble::define("button", {h});
    QKnoui = true;
    QKStringRef path = Str("/engine");
    QKValueReplace(QKenginepath, path);
    QKValueRelease(path);
    EXPECT_EQ(QKrecursionlimit, 400000u);
    // The guard measures from this address, so it has to be a frame of the running test. A base
    // left from elsewhere would make the measured depth meaningless.
    QKstacktop = __builtin_frame_address(0);
    EXPECT_EQ(send(), 0u);
    std::string errors = executionErrors();
    EXPECT_EQ(errors.substr(0, 6), "2,0,0\n");
    EXPECT_EQ(QKerrorobject, button);
    EXPECT_EQ(button->getRunningHandlerDepth(), 0u);
    // More than ten runs show that the guard let the recursion go on for a while and didn't refuse
    // the first nested send.
    EXPECT_GT(ScriptDouble::calls.size(), 10u);
    // Each send that ends in the error writes the line.
    std::string line = "/engine: Script execution error at line 0, column 0\n";
    std::string written = standardError();
    ASSERT_FALSE(written.empty());
    // The output must be this line repeated without a remainder. The step is the line's length, so
    // a stray or cut-off piece fails the comparison at its own position.
    for (size_t at = 0; at < written.size(); at += line.size())
        ASSERT_EQ(written.compare(at, line.size(), line), 0) << written;
}

// The guard needs both a known stack base and QKcheckrecursion. With either missing, even a limit
// of 0 stops nothing.
TEST_F(MessagePath, WithTheCheckOffOrEnoughRoomTheHandlerRuns) {
    ScriptDouble::define("button", {On("mouseUp")});
    QKrecursionlimit = 0;
    QKstacktop = nullptr; // no fiber base known: nothing to measure
    EXPECT_EQ(send(), 1u);
    // A base 1000000 bytes above this frame looks like that much used stack, far over the limit of
    // 0, without any real recursion.
    QKstacktop = static_cast<char *>(__builtin_frame_address(0)) + 1000000;
    QKcheckrecursion = false;
    EXPECT_EQ(send(), 1u);
    QKcheckrecursion = true;
    QKnoui = true;
    EXPECT_EQ(send(), 0u);
    // The guard fails before a handler starts, so error 2 stands alone, without an entry for a
    // failed handler behind it.
    EXPECT_EQ(executionErrors(), "2,0,0");
}

TEST_F(MessagePath, The255thNestedRunTurnsTheFreeingOfCompiledScriptsOff) {
    int depth = 0;
    DoubleHandler h = On("mouseUp");
    h.body = [&](QKExecutionContext &ctx, QKParameter *) -> uint32_t {
        // The outer send makes depth 1 and each run below 255 sends once more, so exactly 255 runs
        // are nested when the innermost returns.
        if (++depth < 255)
            return ctx.object->message(QKN_mouseUp, nullptr, true, false, false);
        return kQKExecutionStatusNormal;
    };
    ScriptDouble::define("button", {h});
    // 255 nested sends use a lot of real stack. With the guard on, they could end in error 2
    // before the count is reached.
    QKcheckrecursion = false;
    EXPECT_TRUE(QKfreecompiledscripts);
    EXPECT_EQ(send(), 1u);
    EXPECT_FALSE(QKfreecompiledscripts);
    EXPECT_EQ(button->getRunningHandlerDepth(), 0u);
}

// With a user interface the errors leave the list and travel as the parameter of a pending
// errorDialog message to the error object. The list and QKerrorobject are then reset, and nothing
// goes to standard error. The send still answers 0.
TEST_F(MessagePath, ATopLevelErrorWithAUserInterfacePostsErrorDialog) {
    ScriptDouble::define("button", {On("mouseUp", 0)});
    QKnoui = false;
    EXPECT_EQ(send(), 0u);
    ASSERT_EQ(QKdisplay->getMessageCount(), 1u);
    const QKPendingMessage *posted = QKdisplay->getMessage(0);
    EXPECT_TRUE(QKNameIsEqualTo(posted->name, QKN_errorDialog));
    EXPECT_EQ(posted->object, button) << "the error object";
    ASSERT_NE(posted->parameters, nullptr);
    EXPECT_EQ(Text(posted->parameters->getValue()), "353,0,0,button id 1003 of card id 1002 of stack \"S\"");
    EXPECT_EQ(executionErrors(), "") << "emptied";
    EXPECT_EQ(QKerrorobject, nullptr);
    EXPECT_EQ(standardError(), "");
}

// Each condition is tried alone. Without a user interface a report would be a line on standard
// error, so that is checked for the try and the suppression. The last send has a user interface,
// where a report would be a posted message.
TEST_F(MessagePath, ErrorsInsideATryOrUnderSuppressionAreLeftToTheEnclosingCode) {
    ScriptDouble::define("button", {On("mouseUp", 0)});
    QKnoui = true;
    QKtrydepth = 1;
    EXPECT_EQ(send(), 0u);
    QKtrydepth = 0;
    QKerrorsuppression = 1;
    EXPECT_EQ(send(), 0u);
    QKerrorsuppression = 0;
    EXPECT_EQ(standardError(), "");
    QKnoui = false;
    EXPECT_EQ(button->message(mouse_up, nullptr, true, true, false), 0u);
    EXPECT_EQ(QKdisplay->getMessageCount(), 0u) << "a send on a script's behalf reports nothing here";
}

// The same failure without this target posts the dialog to the button, the error object. The
// target changes the receiver and nothing else that is checked here.
TEST_F(MessagePath, TheErrorDialogTargetReceivesTheDialogWhileSet) {
    ScriptDouble::define("button", {On("mouseUp", 0)});
    QKerrordialogtarget = card;
    EXPECT_EQ(send(), 0u);
    ASSERT_EQ(QKdisplay->getMessageCount(), 1u);
    EXPECT_EQ(QKdisplay->getMessage(0)->object, card);
}

// The abort key is checked before the handler starts, so the send fails with the button as error
// object and an empty call log.
TEST_F(MessagePath, AnInterruptEndsTheSendWithAnError) {
    class Interrupting : public QKDisplay {
    public:
        bool checkAbortKey() override { return true; }
    };
    QKDisplay *normal = QKdisplay;
    Interrupting display;
    QKdisplay = &display;
    ScriptDouble::define("button", {On("mouseUp")});
    QKnoui = true;
    EXPECT_EQ(send(), 0u);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    EXPECT_EQ(QKerrorobject, button);
    // The replacement display is a local, so the global must point to the normal one again before
    // the test returns.
    QKdisplay = normal;
}

// The handler sits in the card, yet the target it sees is the button on which the call was made.
// The earlier target, here nullptr, comes back afterwards.
TEST_F(MessagePath, DispatchCallRunsTheChainWithTheObjectAsTarget) {
    QKObject *seen = nullptr;
    DoubleHandler h = Answers(kQKHandlerKindFunction, "compute", 1);
    h.body = [&](QKExecutionContext &, QKParameter *) {
        seen = QKtarget;
        return kQKExecutionStatusNormal;
    };
    ScriptDouble::define("card", {h});
    QKNameRef compute = Name("compute");
    QKtarget = nullptr;
    EXPECT_EQ(button->dispatchCall(kQKHandlerKindFunction, compute, nullptr), 1u);
    EXPECT_EQ(seen, button);
    EXPECT_EQ(QKtarget, nullptr);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"C.compute"});
    QKValueRelease(compute);
}

// doScript wraps the text in a handler called message, compiles that and runs it with the object
// as target. Error dialogs are locked while it runs and unlocked afterwards.
TEST_F(MessagePath, DoScriptRunsTheTextAsAHandlerOfTheObject) {
    bool locked = false;
    QKObject *target = nullptr;
    DoubleHandler h = On("message");
    h.body = [&](QKExecutionContext &ctx, QKParameter *) {
        locked = QKlockerrordialogs;
        target = QKtarget;
        return kQKExecutionStatusNormal;
    };
    // The double looks a script up by its whole text, so the key must match the wrapping that
    // doScript makes, line breaks included.
    ScriptDouble::define("on message\nbeep\nend message\n", {h});
    QKStringRef text = Str("beep");
    EXPECT_EQ(button->doScript(text), 1u);
    EXPECT_TRUE(locked);
    EXPECT_EQ(target, button);
    EXPECT_FALSE(QKlockerrordialogs);
    EXPECT_EQ(button->getHandlerList(), nullptr) << "the temporary list is its own";
    QKValueRelease(text);

    ScriptDouble::define("on message\nfail\nend message\n", {On("message", 0)});
    // An entry from before the call is put in the list to show that a failing doScript empties all
    // of it, not just the entries it added.
    QKexecutionerrors->addCode(5, 1, 1);
    text = Str("fail");
    EXPECT_EQ(button->doScript(text), 0u);
    EXPECT_EQ(executionErrors(), "") << "emptied on failure";
    QKValueRelease(text);
    text = Str("nonsense");
    EXPECT_EQ(button->doScript(text), 0u) << "does not compile";
    QKValueRelease(text);
}

// evalExpression wraps the text in an eval handler that returns it and takes the value from the
// result. The double computes nothing: its handler sets the result to "42" itself.
TEST_F(MessagePath, EvalAnswersTheReturnValueOrTheErrorText) {
    DoubleHandler h = On("eval");
    h.body = [this](QKExecutionContext &, QKParameter *) {
        setTheResult("42");
        return kQKExecutionStatusNormal;
    };
    ScriptDouble::define("on eval\nreturn 6 * 7\nend eval\n", {h});
    QKExecutionContext ctx(button);
    QKStringRef text = Str("6 * 7");
    QKValueRef value = nullptr;
    button->evalExpression(ctx, text, value);
    EXPECT_EQ(Text(value), "42");
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(ctx.handlerList, nullptr) << "the context's list is restored";
    QKValueRelease(value);
    QKValueRelease(text);
    // The wrapped form of this text has no definition, so it doesn't compile. The caller then gets
    // an error text as the value and the error status in the context.
    text = Str("6 *");
    button->evalExpression(ctx, text, value);
    EXPECT_EQ(Text(value), "Error parsing expression\n");
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    QKValueRelease(value);
    QKValueRelease(text);
}

// Property 262 takes left, top, right and bottom, while the stored rectangle has a width and a
// height. "10,20,110,70" therefore gives x 10, width 110 - 10 = 100 and height 70 - 20 = 50.
TEST_F(MessagePath, SetPropertyFromStringSetsThePlainProperty) {
    QKStringRef value = Str("10,20,110,70");
    EXPECT_TRUE(button->setPropertyFromString(262, value));
    QKValueRelease(value);
    EXPECT_EQ(button->getRect().x, 10);
    EXPECT_EQ(button->getRect().height, 50);
    value = Str("true");
    EXPECT_FALSE(button->setPropertyFromString(262, value)) << "not a rectangle";
    QKValueRelease(value);
    EXPECT_EQ(button->getRect().width, 100) << "the rectangle stays";
}

// The watcher's messageHandled goes out before the handler itself runs, with the kind and the name
// as parameters. QKmessagemessages is off while the watcher runs, so its own message isn't
// reported in turn, and the result it sets is put back to the earlier value.
TEST_F(MessagePath, TheMessageWatcherReportsHandledMessagesAndKeepsTheResult) {
    ScriptDouble::define("button", {On("mouseUp")});
    std::vector<std::string> reported;
    DoubleHandler watcher = On("messageHandled");
    watcher.body = [&](QKExecutionContext &, QKParameter *) {
        reported = ScriptDouble::last_parameters;
        setTheResult("watcher's");
        return kQKExecutionStatusNormal;
    };
    ScriptDouble::define("card", {watcher});
    QKmessagemessages = true;
    setTheResult("before");
    // Sent on a script's behalf, because an ordinary send empties the result and would hide
    // whether the watcher's value was undone.
    EXPECT_EQ(button->message(mouse_up, nullptr, true, true, false), 1u);
    EXPECT_TRUE(QKmessagemessages) << "on again";
    EXPECT_EQ(reported, std::vector<std::string>({"message", "mouseUp"}));
    EXPECT_EQ(theResult(), "before");
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>({"C.messageHandled", "B.mouseUp"}));
    QKmessagemessages = false;
}

TEST_F(MessagePath, TypedSendsPassStringsAndNumbersAsReals) {
    ScriptDouble::define("button", {On("mouseUp")});
    button->messageWithFourNumbers(mouse_up, 1, -2, 3, 4);
    // Reals: the double describes them with their fraction.
    EXPECT_EQ(ScriptDouble::last_parameters,
              std::vector<std::string>({"1.000000", "-2.000000", "3.000000", "4.000000"}));
    QKStringRef a = Str("a"), b = Str("b"), c = Str("c");
    button->messageWithThreeStrings(mouse_up, a, b, c);
    EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>({"a", "b", "c"}));
    QKValueRelease(a);
    QKValueRelease(b);
    QKValueRelease(c);
}

// Counts the calls of both makers. It outlives a single test, so a test sets it to 0 before
// relying on it.
int s_texts_made = 0;

bool MakeSeven(const void *, QKStringRef &r_text) {
    s_texts_made++;
    r_text = Str("7");
    return r_text != nullptr;
}

// A maker that fails: it is counted like the other one but leaves no text and answers false.
bool MakeNothing(const void *, QKStringRef &r_text) {
    s_texts_made++;
    r_text = nullptr;
    return false;
}

// The text is made at the moment a handler is known to want it and is kept in the caller's
// variable. A variable that already holds a text is used as it is, so several sends can share one.
TEST_F(MessagePath, AStringMadeForASendIsMadeOnlyWhenSomethingHearsItAndOnce) {
    send(); // the scripts compile: nothing on the path handles mouseUp
    s_texts_made = 0;
    QKStringRef text = nullptr;
    EXPECT_EQ(button->messageWithMadeString(mouse_up, MakeSeven, nullptr, text), kQKExecutionStatusNotHandled);
    EXPECT_EQ(s_texts_made, 0) << "nothing hears it: no text";
    EXPECT_EQ(text, nullptr);
    ScriptDouble::define("card", {On("mouseUp")});
    // The card compiled during the first send, so its new handler isn't seen until a forced
    // compile.
    card->parseScript(false, true);
    button->messageWithMadeString(mouse_up, MakeSeven, nullptr, text);
    EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>({"7"}));
    button->messageWithMadeString(mouse_up, MakeSeven, nullptr, text);
    EXPECT_EQ(s_texts_made, 1) << "the second send takes the text the first made";
    EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>({"7"}));
    QKValueRelease(text);
    // With the old text still in the variable the next send would take it, and MakeNothing would
    // not be called.
    text = nullptr;
    ScriptDouble::last_parameters.clear();
    EXPECT_EQ(button->messageWithMadeString(mouse_up, MakeNothing, nullptr, text), kQKExecutionStatusError);
    EXPECT_TRUE(ScriptDouble::last_parameters.empty()) << "a text that cannot be made is no send";
}

// The after handler was defined as "b" and is found through the name "B", so names match without
// regard to case. The private message handler and the function don't count.
TEST_F(MessagePath, HandlerListHasMessageHandlerCountsBeforeAndAfterButNotPrivate) {
    ScriptDouble::define("button", {Answers(kQKHandlerKindMessage, "a", 1, true), Answers(kQKHandlerKindAfter, "b", 1),
                                    Answers(kQKHandlerKindFunction, "c", 1)});
    button->parseScript(false, true);
    QKNameRef a = Name("a"), b = Name("B"), c = Name("c");
    EXPECT_FALSE(QKHandlerListHasMessageHandler(a, button->getHandlerList()));
    EXPECT_TRUE(QKHandlerListHasMessageHandler(b, button->getHandlerList()));
    EXPECT_FALSE(QKHandlerListHasMessageHandler(c, button->getHandlerList()));
    QKValueRelease(a);
    QKValueRelease(b);
    QKValueRelease(c);
}

// The inserted card comes between the button's own card and the stack, and it passes, so the
// stack's handler runs too. The path is a global setting, but an ordinary message ignores it.
TEST_F(MessagePath, TheDynamicPathDetoursOnlyADispatchCall) {
    // A card of the stack inserted in the path, as a navigation does.
    QKCard *inserted = new QKCard;
    inserted->assignNameFromCString("Nav");
    stack->addCard(inserted);
    SetScript(inserted, "nav");
    ScriptDouble::define("nav", {On("mouseUp", 8)});
    ScriptDouble::define("stack", {On("mouseUp", 8)});
    QKdynamicpath = inserted;
    EXPECT_EQ(button->message(mouse_up, nullptr, true, false, false), 8u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>({"S.mouseUp"})) << "an ordinary send never detours";
    ScriptDouble::calls.clear();
    EXPECT_EQ(button->dispatchCall(kQKHandlerKindMessage, mouse_up, nullptr), 8u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>({"Nav.mouseUp", "S.mouseUp"}));
    // The path is global and would detour later dispatch calls as well.
    QKdynamicpath = nullptr;
}

// A call node's send keeps the handler it found in the calling object's own script (the
// node's cache) and takes it again only while nothing before the own script has changed.
// Each case calls once (the cache filled), changes the path, then calls with the kept cache
// and once more with an empty one: both must run what the whole path runs now.
TEST_F(MessagePath, ACallNodesKeptHandlerGivesWayToEveryChangeOfThePath) {
    TestObject front(kQKObjectTypeButton, "button", "F");
    front.setParent(card);
    SetScript(&front, "front");
    ScriptDouble::define("front", {Answers(kQKHandlerKindFunction, "f", 8)});
    QKCard *nav = new QKCard;
    nav->assignNameFromCString("Nav");
    stack->addCard(nav);
    SetScript(nav, "nav");
    ScriptDouble::define("nav", {Answers(kQKHandlerKindFunction, "f", 8)});
    TestObject *behaviour = new TestObject(kQKObjectTypeButton, "button", "Beh");
    behaviour->setParent(card);
    behaviour->open();
    SetScript(behaviour, "behaviour");
    ScriptDouble::define("behaviour", {Answers(kQKHandlerKindBefore, "m", 1)});
    SetScript(button, "button");
    SetScript(card, "card");
    SetScript(stack, "stack");

    struct Case {
        const char *what;
        bool from_stack;
        uint8_t kind;
        std::vector<DoubleHandler> own;
        // Run between the two calls, so that the cache filled by the first call meets a changed
        // path in the second.
        std::function<void()> change;
        std::vector<std::string> calls;
        bool first_kept = true; // false: the first call's path has something before the own script
    } cases[] = {
        {"nothing changed", false, kQKHandlerKindFunction, {Answers(kQKHandlerKindFunction, "f", 1)}, [] {},
         {"B.f"}},
        {"the own handler passes: the card goes on",
         false,
         kQKHandlerKindFunction,
         {Answers(kQKHandlerKindFunction, "f", 8)},
         [] {},
         {"B.f", "C.f"}},
        {"the script compiled again with another handler",
         false,
         kQKHandlerKindFunction,
         {Answers(kQKHandlerKindFunction, "f", 1)},
         [&] {
             DoubleHandler other = Answers(kQKHandlerKindFunction, "f", 1);
             other.tag = "other";
             ScriptDouble::define("button", {other});
             button->parseScript(false, true);
         },
         {"other"}},
        {"the handler gone from the script",
         false,
         kQKHandlerKindFunction,
         {Answers(kQKHandlerKindFunction, "f", 1)},
         [&] {
             ScriptDouble::define("button", {Answers(kQKHandlerKindFunction, "g", 1)});
             button->parseScript(false, true);
         },
         {"C.f"}},
        {"the list freed by a failed compile, then a new one",
         false,
         kQKHandlerKindFunction,
         {Answers(kQKHandlerKindFunction, "f", 1)},
         [&] {
             SetScript(button, "undefined text");
             // The failed compile frees the list the cached handler belongs to. The next compile
             // makes a new list, and the cache must not be mistaken for a handler of that one.
             EXPECT_FALSE(button->parseScript(false, true));
             DoubleHandler other = Answers(kQKHandlerKindFunction, "f", 1);
             other.tag = "new list";
             ScriptDouble::define("button again", {other});
             SetScript(button, "button again");
             EXPECT_TRUE(button->parseScript(false, true));
         },
         {"new list"}},
        {"a front script inserted",
         false,
         kQKHandlerKindFunction,
         {Answers(kQKHandlerKindFunction, "f", 1)},
         [&] {
             front.parseScript(false, true);
             ASSERT_TRUE(QKScriptListAppend(QKfrontscripts, &front));
         },
         {"F.f", "B.f"}},
        {"the front script removed again",
         false,
         kQKHandlerKindFunction,
         {Answers(kQKHandlerKindFunction, "f", 1)},
         [&] {
             // The case before this one leaves the front script in the list, so the two must stay
             // in this order. It is also why the first call here keeps nothing: the front script
             // stands before the own script.
             front.removeFromScriptList(QKfrontscripts);
             QKScriptListsPurge();
         },
         {"B.f"},
         false},
        {"a dynamic path through the stack",
         true,
         kQKHandlerKindFunction,
         {Answers(kQKHandlerKindFunction, "f", 1)},
         [&] {
             nav->parseScript(false, true);
             QKdynamicpath = nav;
         },
         {"Nav.f", "S.f"}},
        {"the object deleted and another made in its place",
         false,
         kQKHandlerKindFunction,
         {Answers(kQKHandlerKindFunction, "f", 1)},
         [&] {
             // The new button may get the address of the deleted one, so comparing the object
             // pointer isn't enough to accept the cached handler. Its script has no f, and the
             // call must end at the card.
             delete button;
             button = new TestObject(kQKObjectTypeButton, "button", "B");
             button->setParent(card);
             button->open();
             SetScript(button, "button");
             ScriptDouble::define("button", {Answers(kQKHandlerKindFunction, "g", 1)});
             button->parseScript(false, true);
         },
         {"C.f"}},
        // Last: the behaviour stays until the button goes.
        {"a behaviour with a before handler set",
         false,
         kQKHandlerKindMessage,
         {On("m")},
         [&] {
             behaviour->parseScript(false, true);
             button->setParentScriptUse(QKParentScriptAcquire(button, 0, stack->getName()));
             button->getParentScript()->resolve(behaviour);
             ASSERT_TRUE(button->getParentScriptUse()->inherit());
         },
         {"before", "B.m"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the path set by the stack case, which would otherwise detour the cases after it.
        QKdynamicpath = nullptr;
        // One of the cases leaves the button with a different text, so the script is set back
        // before its definition is compiled.
        SetScript(button, "button");
        ScriptDouble::define("button", c.own);
        ScriptDouble::define("card", {Answers(kQKHandlerKindFunction, "f", 1), On("m")});
        ScriptDouble::define("stack", {Answers(kQKHandlerKindFunction, "f", 1), On("m")});
        DoubleHandler before = Answers(kQKHandlerKindBefore, "m", 1);
        before.tag = "before";
        ScriptDouble::define("behaviour", {before});
        ASSERT_TRUE(button->parseScript(false, true));
        card->parseScript(false, true);
        stack->parseScript(false, true);
        QKObject *from = c.from_stack ? static_cast<QKObject *>(stack) : button;
        QKNameRef name = Name(c.kind == kQKHandlerKindFunction ? "f" : "m");
        QKOwnHandlerCache cache = {};
        QKscripthostsendcall(from, c.kind, name, nullptr, cache);
        // The cache names the calling object if its own handler was kept. It stays empty when a
        // front script had a say before the own script.
        EXPECT_EQ(c.first_kept ? from : nullptr, cache.object) << "what the first call keeps";
        c.change();
        // The change may have replaced the button, so the caller is read again. The old pointer
        // could refer to a deleted object.
        if (c.from_stack)
            from = stack;
        else
            from = button;
        // The kept cache comes first, while it still holds what the call before the change stored.
        // The empty one then shows what a full walk along the path runs.
        for (bool kept : {true, false}) {
            if (!kept)
                cache = QKOwnHandlerCache{};
            ScriptDouble::calls.clear();
            QKscripthostsendcall(from, c.kind, name, nullptr, cache);
            EXPECT_EQ(ScriptDouble::calls, c.calls) << (kept ? "kept cache" : "empty cache");
        }
        QKValueRelease(name);
    }
    QKdynamicpath = nullptr;
    // front is a local, so no list may still hold it when the test returns.
    front.removeFromScriptList(QKfrontscripts);
    QKScriptListsPurge();
    // The button still uses the behaviour from the last case, so it goes first. Its pointer is
    // cleared so that the fixture's teardown doesn't meet a deleted object.
    delete button;
    button = nullptr;
    delete behaviour;
}

} // namespace
