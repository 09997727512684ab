// The debugger hooks (script/debugger.cpp) and their state (script/debugger_state.cpp), in
// the object world: the debugger is a set of test handlers in the script of stack "S", whose
// card holds the objects being debugged, so every debugger message travels the real message
// path. Object references resolve through a double that knows objects by name; the display
// waits on a fake clock.

#include "object_test_support.h"

#include "runtime/display_test_support.h"
#include "script/debugger_state.h"
#include "script/execution_globals.h"
#include "objects/message_path.h"
#include "script/debugger.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/parent_script.h"
#include "script/script_test_support.h"
#include "script/script_state.h"
#include "script/syntax_node.h"
#include "script/variable.h"
#include "stacks/card.h"

#include <algorithm>
#include <map>

namespace {

// One debugger message as the debugger's handler saw it.
struct Stop {
    // The name given to Debugger when the handler was made, such as "traceBreak".
    std::string message;
    std::string target; // the interrupted object
    std::vector<std::string> parameters;
    // Compares message, target and parameters in full, so a test can hold a whole list of expected
    // stops against the recorded one.
    bool operator==(const Stop &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Stop &stop) {
    out << stop.message << " to " << stop.target << " (";
    for (const std::string &p : stop.parameters)
        out << "[" << p << "]";
    return out << ")";
}

// These are globals because the resolver is a plain function and the handlers are stored inside
// the script double. SetUp empties them for each test.
std::vector<Stop> s_stops;
std::map<std::string, QKObject *> s_named;
std::vector<std::string> s_resolved; // every text the resolver was asked

bool ResolveByName(QKExecutionContext &, QKStringRef text, QKObjectPart &r_found) {
    s_resolved.push_back(Text(text));
    // The text has to match exactly, quotes and case included. An unknown text gives false, which
    // makes the debugger drop the line that used it.
    auto found = s_named.find(Text(text));
    if (found == s_named.end())
        return false;
    r_found = {found->second, 0};
    return true;
}

class CountingDisplay : public QKDisplay {
public:
    // Notes the length asked for, not the time that passed, and then runs the real wait, so
    // pending messages are still delivered on the fake clock.
    bool wait(double duration, bool dispatch, bool any_event) override {
        waits.push_back(duration);
        return QKDisplay::wait(duration, dispatch, any_event);
    }
    std::vector<double> waits;
};

// A debugger handler: records the stop, runs the extra step, and resumes at once unless told
// not to (as the debugger's script does by setting traceReturn).
DoubleHandler Debugger(const std::string &name, std::function<void()> extra = {}, bool resume = true) {
    DoubleHandler d = On(name);
    // Name, step and flag are captured by value because the body runs long after this function has
    // returned. What the extra step itself captures by reference must live until the last stop.
    d.body = [name, extra, resume](QKExecutionContext &ctx, QKParameter *parameters) {
        // The target is read at the moment of the call, when it names the interrupted object and
        // not the stack whose script is running.
        Stop stop = {name, QKtarget != nullptr ? Text(QKtarget->getName()) : "", {}};
        for (QKParameter *p = parameters; p != nullptr; p = p->next) {
            // As the debugger's script reads it.
            QKValueRef value = nullptr;
            QKStringRef text = nullptr;
            EXPECT_TRUE(p->copyValue(ctx, value) && ctx.convertToString(value, text));
            stop.parameters.push_back(Text(text));
            QKValueRelease(text);
            QKValueRelease(value);
        }
        // Recorded before the extra step, so a stop caused by that step would come after this one
        // in the list.
        s_stops.push_back(stop);
        if (extra)
            extra();
        // Without this flag the interrupted script goes on waiting after the handler has ended,
        // which is what the tests of the wait need.
        if (resume)
            QKtracereturn = true;
        return kQKExecutionStatusNormal;
    };
    return d;
}

// Fails every evaluation with error status, counting them.
class FailingExpression : public QKExpression {
public:
    // Leaves the value untouched and reports failure through the status alone. The count shows how
    // often the debugger had the operand tried again.
    void eval(QKExecutionContext &context, QKExecValue &) override {
        evaluations++;
        context.status = kQKExecutionStatusError;
    }
    int evaluations = 0;
};

class DebuggerTest : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        // The base has already made a display. It is replaced by the counting one, and the fake
        // platform has to be in place before that one is built.
        delete QKdisplay;
        FakeDisplayPlatform::reset();
        QKDisplaySetPlatform(&FakeDisplayPlatform::table());
        display = new CountingDisplay;
        QKdisplay = display;
        QKScriptStateReset();
        QKDebuggerStateReset();
        QKInterfaceSetObjectReferenceResolver(ResolveByName);
        s_stops.clear();
        s_named.clear();
        s_resolved.clear();
        MakeChain();
        // Needs the stack that MakeChain has just made. The plain handlers set here serve the
        // tests that don't define their own.
        defineDebugger({});
        s_named["button \"B\""] = button;
    }
    void TearDown() override {
        // The uses tie buttons to behaviours, so they go before the buttons. The platform is
        // withdrawn last, after the base has finished with the world that ran on it.
        for (QKParentScriptUse *use : uses)
            QKParentScriptUse::destroy(use);
        for (TestObject *object : objects)
            delete object;
        QKDebuggerStateReset();
        QKInterfaceSetObjectReferenceResolver(nullptr);
        ObjectWorld::TearDown();
        QKDisplaySetPlatform(nullptr);
    }

    // The debugger's script: a handler for each debugger message, the given ones in place of
    // the plain ones of their names.
    void defineDebugger(std::vector<DoubleHandler> given) {
        // The given handlers come first and a plain one is added only for a name they lack. Extra
        // names, such as "resume", are kept too.
        std::vector<DoubleHandler> handlers = std::move(given);
        for (const char *name : {"trace", "traceBreak", "traceError", "updateVariable", "traceDone"})
            if (std::none_of(handlers.begin(), handlers.end(), [&](const DoubleHandler &h) { return h.name == name; }))
                handlers.push_back(Debugger(name));
        ScriptDouble::define("debugger", std::move(handlers));
        // The script text is the same word on every call. Dropping it first means that taking up
        // the new handlers does not depend on the text having changed.
        stack->setScriptValue(nullptr);
        SetScript(stack, "debugger");
    }
    // A button on the card, known to the resolver as button "<name>".
    TestObject *makeButton(const char *name) {
        TestObject *object = new TestObject(kQKObjectTypeButton, "button", name);
        object->setParent(card);
        object->open();
        // TearDown deletes what is listed here. A test that deletes a button itself has to take it
        // off the list first, or it would be deleted twice.
        objects.push_back(object);
        s_named[std::string("button \"") + name + "\""] = object;
        return object;
    }
    // The object now runs the behaviour's handlers.
    QKParentScriptUse *useBehaviour(QKObject *user, QKObject *behaviour) {
        Held<QKName> stack_name(Name("S"));
        // The id only has to differ between uses, so it counts up from 1000. The behaviour is then
        // set directly with resolve instead of being looked up by that id.
        QKParentScriptUse *use = QKParentScriptAcquire(user, 1000 + uint32_t(uses.size()), stack_name.get());
        EXPECT_NE(nullptr, use);
        use->getParentScript()->resolve(behaviour);
        uses.push_back(use);
        return use;
    }
    void setBreakpoints(const char *text) {
        QKExecutionContext context;
        Held<QKString> t(Str(text));
        QKDebuggerSetBreakpoints(context, t.get());
    }
    void setWatches(const char *text) {
        QKExecutionContext context;
        Held<QKString> t(Str(text));
        QKDebuggerSetWatchedVariables(context, t.get());
    }
    std::string breakpointsText() {
        Held<QKString> t;
        EXPECT_TRUE(QKDebuggerGetBreakpoints(t.out()));
        return Text(t.get());
    }
    std::string watchesText() {
        Held<QKString> t;
        EXPECT_TRUE(QKDebuggerGetWatchedVariables(t.out()));
        return Text(t.get());
    }
    // The getters write object references in this form, whatever form the text that set them used,
    // so expected texts are built with it.
    std::string longId(QKObject *object) { return NameForm(object, kQKNameFormLongId); }

    CountingDisplay *display = nullptr;
    std::vector<TestObject *> objects;
    std::vector<QKParentScriptUse *> uses;
};

// A handler record of a name, for contexts that run "inside" it.
class NamedHandler {
public:
    // A context is only handed the pointer, so this object has to outlive the contexts that use
    // it.
    explicit NamedHandler(const char *name) {
        Held<QKName> n(Name(name));
        EXPECT_TRUE(QKHandler::create(kQKHandlerKindMessage, n.get(), false, nullptr, nullptr, m_handler));
    }
    ~NamedHandler() { delete m_handler; }
    QKHandler *get() const { return m_handler; }

private:
    QKHandler *m_handler = nullptr;
};

// ---------------------------------------------------------------------------------------
// Breakpoints.

TEST_F(DebuggerTest, ABreakpointInABehaviourStopsEveryObjectRunningThatLine) {
    TestObject *behaviour = makeButton("Behaviour");
    TestObject *first = makeButton("First");
    TestObject *second = makeButton("Second");
    TestObject *own = makeButton("Own"); // runs its own script
    // The breakpoint names the behaviour, not the buttons that use it, and no button's own script
    // is given one.
    setBreakpoints("button \"Behaviour\",5");
    ASSERT_TRUE(QKDebuggerIsActive());
    QKParentScriptUse *first_use = useBehaviour(first, behaviour);
    QKParentScriptUse *second_use = useBehaviour(second, behaviour);
    NamedHandler mouse_up("mouseUp");

    struct Case {
        QKObject *object;
        QKParentScriptUse *use;
        uint16_t line;
        bool stops;
    } cases[] = {
        {first, first_use, 5, true},  {second, second_use, 5, true}, {first, first_use, 4, false},
        {own, nullptr, 5, false},     {behaviour, nullptr, 5, true}, // the button running its own script
    };
    for (const Case &c : cases) {
        s_stops.clear();
        QKExecutionContext context(c.object, nullptr, mouse_up.get());
        // The hook is called directly, so the test says itself whose script the line number
        // belongs to. Null means the object's own.
        context.behaviourUse = c.use;
        QKDebuggerStatementHook(context, c.line, 3);
        std::vector<Stop> expected;
        // The target is the button that runs the line, not the behaviour that holds the script.
        // The parameters are handler, line and column.
        if (c.stops)
            expected.push_back({"traceBreak", Text(c.object->getName()), {"mouseUp", "5", "3"}});
        EXPECT_EQ(expected, s_stops) << Text(c.object->getName()) << " line " << c.line;
        EXPECT_EQ(0, QKdebugcontextdepth);
    }
}

TEST_F(DebuggerTest, ABreakpointStopGivesItsConditionAndPushesTheContext) {
    // Everything after the second comma is the condition, so its own comma stays part of it. It
    // reaches the debugger as the fourth parameter.
    setBreakpoints("button \"B\",2,x > 1, and more");
    // Depth and top context have to be read inside the handler, because the hook has taken the
    // context off again by the time it returns.
    uint16_t depth_seen = 0;
    QKExecutionContext *top_seen = nullptr;
    defineDebugger({Debugger("traceBreak", [&] {
        depth_seen = QKdebugcontextdepth;
        top_seen = QKdebugcontexts[QKdebugcontextdepth - 1];
    })});
    QKExecutionContext context(button);
    QKDebuggerStatementHook(context, 2, 9);
    ASSERT_EQ(1u, s_stops.size());
    EXPECT_EQ((std::vector<std::string>{"", "2", "9", "x > 1, and more"}), s_stops[0].parameters);
    EXPECT_EQ(1, depth_seen);
    EXPECT_EQ(&context, top_seen);
    EXPECT_EQ(2, context.line);
    EXPECT_EQ(9, context.column);
    EXPECT_EQ(0, QKdebugcontextdepth);
}

TEST_F(DebuggerTest, NothingStopsInsideAHandlerNamedMessage) {
    setBreakpoints("button \"B\",2");
    // Breakpoint and trace would each stop this statement by themselves, so the handler's name has
    // to overrule both.
    QKtraceflag = true;
    NamedHandler message("message");
    QKExecutionContext context(button, nullptr, message.get());
    QKDebuggerStatementHook(context, 2, 1);
    EXPECT_TRUE(s_stops.empty());
}

TEST_F(DebuggerTest, TheBreakpointsTextIsReadLineByLine) {
    TestObject *quoted = makeButton("a,b");
    // Three of the eight lines survive, in their order. The last one ends in a comma with no
    // condition after it and is written back without that comma.
    setBreakpoints("button \"B\",3\n"
                   "button \"a,b\",7,cond, with comma\n"
                   "button \"B\"\n"          // no comma
                   "button \"B\",0\n"        // not above 0
                   "button \"B\",x\n"        // not a number
                   "button \"nope\",4\n"     // names no object
                   ",4\n"                    // empty reference
                   "button \"B\",12,");
    EXPECT_EQ(longId(button) + ",3\n" + longId(quoted) + ",7,cond, with comma\n" + longId(button) + ",12",
              breakpointsText());
    // The comma inside quotes stayed in the reference.
    EXPECT_NE(s_resolved.end(), std::find(s_resolved.begin(), s_resolved.end(), "button \"a,b\""));
    // Setting replaces the table.
    setBreakpoints("button \"a,b\",1");
    EXPECT_EQ(longId(quoted) + ",1", breakpointsText());
}

TEST_F(DebuggerTest, ClearingAnObjectDetachesItsBreakpointsAndADestroyedObjectIsForgotten) {
    TestObject *other = makeButton("Other");
    setBreakpoints("button \"B\",3\nbutton \"Other\",4,c");
    QKDebuggerClearBreakpoints(button);
    EXPECT_EQ(longId(other) + ",4,c", breakpointsText());
    // Clearing one object leaves its entry in the table without an object: the count stays 2, but
    // the text skips the entry and the hook no longer stops at it.
    EXPECT_EQ(2, QKbreakpointcount); // detached entries stay
    QKExecutionContext context(button);
    QKDebuggerStatementHook(context, 3, 1);
    EXPECT_TRUE(s_stops.empty());

    setWatches("button \"Other\",,v,\nbutton \"B\",,v,");
    // Taken off the fixture's list first, since the test deletes the button itself.
    objects.erase(std::find(objects.begin(), objects.end(), other));
    delete other;
    // "Other" held the last attached breakpoint and one of the two watches. Its destruction
    // removes both and leaves the watch on "B" alone.
    EXPECT_EQ("", breakpointsText());
    EXPECT_EQ(longId(button) + ",,v,", watchesText());

    // Null means the whole table, and this time the entries themselves go, down to a count of 0.
    QKDebuggerClearBreakpoints(nullptr);
    EXPECT_EQ(0, QKbreakpointcount);
    EXPECT_FALSE(QKDebuggerIsActive());
}

// The message path compares every handler's stack with the trace stack, and a stop records
// its card: neither may outlive its object.
TEST_F(DebuggerTest, ADestroyedTraceStackOrDebugCardIsForgotten) {
    QKStack *traced = new QKStack;
    QKCard *debugged = new QKCard;
    QKtracestack = traced;
    QKdebugcard = debugged;
    // The card goes first and the trace stack must survive that, so each destruction clears only
    // the pointer to its own object.
    delete debugged;
    EXPECT_EQ(nullptr, QKdebugcard);
    EXPECT_EQ(traced, QKtracestack);
    delete traced;
    EXPECT_EQ(nullptr, QKtracestack);
}

// ---------------------------------------------------------------------------------------
// Tracing.

TEST_F(DebuggerTest, TraceUntilTracesOnlyAtItsDepthAndThenEverywhere) {
    QKtracestack = stack; // keeps tracing on after each stop
    QKtraceflag = true;
    // A statement is traced only when the number of contexts on the debug stack is 2. Depths 0 and
    // 1 pass without a stop.
    QKtraceuntil = 2;
    QKExecutionContext outer(button), inner(button);
    QKDebuggerStatementHook(outer, 1, 1); // depth 0
    // The contexts are pushed by hand to stand for scripts already interrupted, as the hook does
    // around a stop.
    QKdebugcontexts[QKdebugcontextdepth++] = &outer;
    QKDebuggerStatementHook(inner, 2, 1); // depth 1
    EXPECT_TRUE(s_stops.empty());
    QKdebugcontexts[QKdebugcontextdepth++] = &inner;
    QKDebuggerStatementHook(inner, 3, 1); // depth 2
    ASSERT_EQ(1u, s_stops.size());
    EXPECT_EQ("trace", s_stops[0].message);
    EXPECT_EQ(kQKTraceUntilNone, QKtraceuntil);
    EXPECT_TRUE(QKtraceflag);
    // The limit was used up by the stop at depth 2, so a statement at depth 0 is traced again. The
    // entries point to local contexts and must not outlast them.
    QKdebugcontextdepth = 0;
    QKDebuggerStatementHook(outer, 4, 1);
    EXPECT_EQ(2u, s_stops.size());
}

TEST_F(DebuggerTest, WithoutATraceStackTracingStopsAfterTheFirstStop) {
    QKtraceflag = true;
    QKExecutionContext context(button);
    // This stop finds no trace stack and turns the trace flag off, so the next statement runs
    // through and the count stays at 1.
    QKDebuggerStatementHook(context, 1, 1);
    QKDebuggerStatementHook(context, 2, 1);
    EXPECT_EQ(1u, s_stops.size());
    EXPECT_FALSE(QKtraceflag);
}

// ---------------------------------------------------------------------------------------
// The message and its wait.

TEST_F(DebuggerTest, TheInterruptedScriptWaitsInTenSecondSlicesUntilTraceReturn) {
    Held<QKName> resume(Name("resume"));
    // Starts as true so that the false expected later can only come from the handler.
    bool messages_locked_inside = true;
    std::string result_inside;
    // The first handler does not resume. It posts "resume" for 25 seconds later, and that second
    // handler sets the return flag while the interrupted script is still waiting.
    defineDebugger({Debugger(
                        "traceBreak",
                        [&] {
                            messages_locked_inside = QKlockmessages;
                            result_inside = Text(QKresult->getName());
                            // The debugger resumes 25 seconds later, from an event.
                            QKdisplay->addMessage(stack, resume.get(), FakeDisplayPlatform::now + 25.0, nullptr);
                        },
                        false),
                    Debugger("resume")});
    setBreakpoints("button \"B\",1");
    double start = FakeDisplayPlatform::now;
    QKExecutionContext context(button);
    QKlockmessages = true; // a mode of the interrupted run: the debugger runs without it
    QKDebuggerStatementHook(context, 1, 1);
    // The lock was lifted for the debugger and has to be back when the script goes on. The result
    // is exchanged and restored in the same way.
    EXPECT_TRUE(QKlockmessages);
    QKlockmessages = false;
    EXPECT_FALSE(messages_locked_inside);
    EXPECT_EQ("QKdebugresult", result_inside);
    EXPECT_EQ("QKresult", Text(QKresult->getName()));
    // Ten seconds are asked for each time. Two slices bring the clock to 20, and the third ends
    // early at 25, when the message is delivered.
    EXPECT_EQ((std::vector<double>{10.0, 10.0, 10.0}), display->waits);
    EXPECT_DOUBLE_EQ(25.0, FakeDisplayPlatform::now - start);
    ASSERT_EQ(2u, s_stops.size());
    EXPECT_EQ("resume", s_stops[1].message);
    EXPECT_TRUE(QKtracereturn);
    EXPECT_FALSE(QKabortflag);
    // The object whose script was interrupted is remembered, to be told once tracing is done.
    EXPECT_EQ(static_cast<QKObject *>(button), QKtracedoneobject);
}

TEST_F(DebuggerTest, AnObjectDeletedWhileItsScriptWaitsIsNotQueuedForTraceDone) {
    TestObject *victim = makeButton("Victim");
    Held<QKName> resume(Name("resume"));
    defineDebugger({Debugger(
                        "traceBreak",
                        [&] { QKdisplay->addMessage(stack, resume.get(), FakeDisplayPlatform::now + 1.0, nullptr); },
                        false),
                    Debugger("resume", [&] {
                        // This runs inside the wait, while the hook further up still holds a
                        // context for the victim. The hook must not take the object from that
                        // context afterwards without knowing that it still exists.
                        objects.erase(std::find(objects.begin(), objects.end(), victim));
                        delete victim;
                    })});
    setBreakpoints("button \"Victim\",1");
    QKExecutionContext context(victim);
    QKDebuggerStatementHook(context, 1, 1);
    EXPECT_EQ(2u, s_stops.size());
    EXPECT_EQ(nullptr, QKtracedoneobject);
}

TEST_F(DebuggerTest, AMessageNobodyTakesReturnsAtOnce) {
    // defineDebugger would add the missing handlers, so the script is defined by hand with none at
    // all. A message that nobody takes could never be answered, so there must be no wait.
    ScriptDouble::define("debugger", {});
    stack->setScriptValue(nullptr);
    SetScript(stack, "debugger");
    setBreakpoints("button \"B\",1");
    QKExecutionContext context(button);
    QKDebuggerStatementHook(context, 1, 1);
    EXPECT_TRUE(display->waits.empty());
    EXPECT_EQ(nullptr, QKtracedoneobject);
}

TEST_F(DebuggerTest, TraceAbortEndsTheInterruptedScript) {
    // The plain resume still ends the wait. The abort is then passed on as the general abort flag,
    // and the debugger's own flag is cleared so that it can't end a later script as well.
    defineDebugger({Debugger("traceBreak", [] { QKtraceabort = true; })});
    setBreakpoints("button \"B\",1");
    QKExecutionContext context(button);
    QKDebuggerStatementHook(context, 1, 1);
    EXPECT_TRUE(QKabortflag);
    EXPECT_FALSE(QKtraceabort);
}

TEST_F(DebuggerTest, AQuittingEngineEndsTheWaitAndTheScript) {
    defineDebugger({Debugger("traceBreak", [] { QKquitflag = 1; }, false)});
    setBreakpoints("button \"B\",1");
    QKExecutionContext context(button);
    QKDebuggerStatementHook(context, 1, 1);
    // One wait is started and sees the quit flag. Nothing sets the return flag, so without that
    // check the script would go on waiting.
    EXPECT_EQ(1u, display->waits.size());
    EXPECT_TRUE(QKabortflag);
    // The flag is global; left at 1 it would make the following tests quit as well.
    QKquitflag = 0;
}

TEST_F(DebuggerTest, TheBreakpointCommandStopsWithoutInfo) {
    QKExecutionContext context(button);
    // No breakpoint is set in the table, so there is no condition to hand over and the stop has
    // three parameters, not four. The empty first one is the missing handler name.
    QKDebuggerBreakpoint(context, 8, 2);
    EXPECT_EQ((std::vector<Stop>{{"traceBreak", "B", {"", "8", "2"}}}), s_stops);
}

TEST_F(DebuggerTest, DoneSendsTraceDone) {
    QKDebuggerDone(button);
    EXPECT_EQ((std::vector<Stop>{{"traceDone", "B", {}}}), s_stops);
}

// ---------------------------------------------------------------------------------------
// Errors.

TEST_F(DebuggerTest, AnErrorReachesTheDebuggerWithTheErrorListAndIsNotOfferedTwice) {
    std::string list_inside;
    // Starts as true so that the false below proves the nested call was made and refused.
    bool second_retry = true;
    defineDebugger({Debugger("traceError", [&] {
        QKStringRef text = nullptr;
        QKexecutionerrors->copyText(text);
        list_inside = Text(text);
        QKValueRelease(text);
        // A second error while the first is being shown. It has to return without a message, or
        // the debugger would be called again from within itself.
        QKExecutionContext inner(button);
        second_retry = QKDebuggerError(inner, 1, 1, 99);
    })});
    QKtracestack = stack;
    QKtraceflag = true;
    QKExecutionContext context(button);
    // True asks the caller to try the statement again. That needs tracing to be still on after the
    // stop, which the trace stack provides.
    EXPECT_TRUE(QKDebuggerError(context, 4, 6, 241));
    // The original error comes first, and then an entry 353 for the same place that ends with the
    // object's long id.
    EXPECT_EQ("241,4,6\n353,4,6," + longId(button), list_inside);
    ASSERT_EQ(1u, s_stops.size()); // the error inside the handling sent nothing
    EXPECT_EQ((std::vector<std::string>{"", "4", "6", list_inside}), s_stops[0].parameters);
    EXPECT_FALSE(second_retry);
    // The debugger has dealt with the error, so the list is empty again before the statement is
    // retried.
    EXPECT_TRUE(QKexecutionerrors->isEmpty());
    // The retries after it record nothing.
    EXPECT_EQ(1, QKerrorsuppression);
    QKexecutionerrors->addCode(5, 1, 1);
    EXPECT_TRUE(QKexecutionerrors->isEmpty());
}

TEST_F(DebuggerTest, WithTracingOffTheFailedStatementIsNotRetried) {
    setBreakpoints("button \"B\",100");
    QKExecutionContext context(button);
    EXPECT_FALSE(QKDebuggerError(context, 4, 6, 241));
    EXPECT_EQ(1u, s_stops.size());
}

TEST_F(DebuggerTest, InsideATryAFailingOperandNeverEntersTheDebugger) {
    QKtracestack = stack;
    QKtraceflag = true;
    // The debugger leaves tracing on: outside a try the operand is tried again once more,
    // then the debugger turns tracing off and the failure takes its normal path.
    int traced_errors = 0;
    defineDebugger({Debugger("traceError", [&] {
        if (++traced_errors == 2)
            QKtracestack = nullptr;
    })});
    // The rows give try depth, text evaluation, evaluations and stops. In the third the operand
    // fails, is shown and tried again. It fails and is shown once more, now with tracing going
    // off, which makes 2 and 2.
    struct Case {
        uint32_t try_depth;
        bool evaluating_text;
        int evaluations;
        size_t stops;
    } cases[] = {{1, false, 1, 0}, {0, true, 1, 0}, {0, false, 2, 2}};
    for (const Case &c : cases) {
        s_stops.clear();
        traced_errors = 0;
        // The row before may have changed each of these globals. Suppression left above 0, for
        // instance, would keep the error from being recorded.
        QKtraceflag = true;
        QKtracestack = stack;
        QKerrorsuppression = 0;
        QKexecutionerrors->clear();
        QKtrydepth = c.try_depth;
        QKevaluatingtext = c.evaluating_text;
        FailingExpression *operand = new FailingExpression;
        QKExecutionContext context(button);
        QKValueRef value = nullptr;
        EXPECT_FALSE(context.evalExprAsValueDebuggable(operand, 3, 4, 252, value));
        EXPECT_EQ(c.evaluations, operand->evaluations);
        EXPECT_EQ(c.stops, s_stops.size());
        // Once the debugger has shown the error, the failure records nothing more.
        EXPECT_EQ(c.stops == 0 ? "252,0,0" : "", executionErrors()) << c.try_depth;
        delete operand;
    }
    // Both are globals that would otherwise make later tests behave as if they ran inside a try.
    QKtrydepth = 0;
    QKevaluatingtext = false;
}

// ---------------------------------------------------------------------------------------
// Watched variables.

TEST_F(DebuggerTest, WatchLinesWithoutAnObjectAreDroppedAndAnEmptyHandlerWatchesEveryHandler) {
    // The fields are object, handler, variable and condition. Two of the four lines survive, and
    // an empty handler is stored as null, which matches any handler or none.
    setWatches(",h,x,\n"                 // empty reference
               "button \"nope\",h,x,\n"  // names no object
               "button \"B\",,x,\n"      // every handler of B
               "button \"B\",only,y,cond");
    EXPECT_EQ(longId(button) + ",,x,\n" + longId(button) + ",only,y,cond", watchesText());
    ASSERT_EQ(2, QKwatchedvariablecount);
    EXPECT_EQ(nullptr, QKwatchedvariables[0].handler);

    TestObject *other = makeButton("Other");
    NamedHandler h1("first"), h2("second");
    QKVariable *x = nullptr;
    ASSERT_TRUE(QKVariable::createWithCString("x", x));
    Held<QKString> value(Str("42"));
    // The first three rows differ only in the handler, and the watch without one tells of them
    // all. The last changes the object and stays silent.
    struct Case {
        QKObject *object;
        QKHandler *handler;
        bool told;
    } cases[] = {{button, h1.get(), true}, {button, h2.get(), true}, {button, nullptr, true}, {other, h1.get(), false}};
    for (const Case &c : cases) {
        s_stops.clear();
        QKExecutionContext context(c.object, nullptr, c.handler);
        context.line = 17;
        // Setting the variable is what sends the message; no statement hook is called. The line
        // reported, 17, is taken from the context.
        ASSERT_TRUE(x->set(context, value.get()));
        std::vector<Stop> expected;
        if (c.told)
            expected.push_back({"updateVariable", Text(c.object->getName()), {"17", "x", "42"}});
        EXPECT_EQ(expected, s_stops);
    }
    QKVariable::destroy(x);
}

TEST_F(DebuggerTest, AWatchWithoutObjectOrHandlerFiresOnlyForTheGlobal) {
    Held<QKName> g(Name("g")), other_name(Name("G2"));
    // Added directly because the text form can't express it: a line with an empty object reference
    // is dropped.
    ASSERT_TRUE(QKDebuggerAddWatchedVariable(nullptr, nullptr, g.get(), nullptr));
    QKVariable *global = nullptr, *local = nullptr;
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("G", global)); // names compare caselessly
    ASSERT_TRUE(QKVariable::createWithCString("g", local));
    Held<QKString> value(Str("v"));
    QKExecutionContext context(button);
    // The local has the watched name too, but a watch without an object concerns only the global.
    ASSERT_TRUE(local->set(context, value.get()));
    EXPECT_TRUE(s_stops.empty());
    ASSERT_TRUE(global->set(context, value.get(), kQKVariableSetAfter));
    ASSERT_EQ(1u, s_stops.size());
    EXPECT_EQ((std::vector<std::string>{"0", "G", "v"}), s_stops[0].parameters);
    QKVariable::destroy(local);
}

TEST_F(DebuggerTest, AWatchWithAConditionFiresOnlyWhenItHolds) {
    // The condition runs as script text of the object; the double answers the wrapped
    // texts with a handler "eval" that returns the condition's word.
    for (const char *word : {"true", "false"}) {
        std::string answer = word;
        DoubleHandler eval = On("eval");
        eval.body = [answer](QKExecutionContext &ctx, QKParameter *) {
            // The flag is up while the condition runs, so an error inside it can't enter the
            // debugger.
            EXPECT_TRUE(QKevaluatingtext);
            ctx.setTheResultToCString(answer.c_str());
            return kQKExecutionStatusNormal;
        };
        // The double finds handlers by the whole script text, so this has to match the debugger's
        // wrapping of the condition to the last line break.
        ScriptDouble::define(std::string("on eval\nreturn ") + word + "\nend eval\n", {eval});
    }
    // No script was defined for "unknown", so that condition yields no answer. It has to count as
    // not holding.
    setWatches("button \"B\",,x,true\nbutton \"B\",,y,false\nbutton \"B\",,z,unknown");
    Held<QKString> value(Str("1"));
    for (const char *name : {"x", "y", "z"}) {
        QKVariable *v = nullptr;
        ASSERT_TRUE(QKVariable::createWithCString(name, v));
        QKExecutionContext context(button);
        // The assignment succeeds whatever becomes of the condition; a watch only observes.
        EXPECT_TRUE(v->set(context, value.get()));
        QKVariable::destroy(v);
    }
    ASSERT_EQ(1u, s_stops.size());
    EXPECT_EQ((std::vector<std::string>{"0", "x", "1"}), s_stops[0].parameters);
    EXPECT_FALSE(QKevaluatingtext);
}

} // namespace
