// The Engine module's operations, run with a real context over stacks whose scripts are
// compiled for real; waits run on a fake clock that never sleeps.
#include "exec_test_support.h"

#include "exec/engine_execution.h"
#include "script/native_probe.h"
#include "script/handler_call.h"
#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/display_test_support.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/debugger_state.h"
#include "objects/deletion_pool.h"
#include "objects/script_lists.h"
#include "platform/services/file_handle.h"
#include "script/execution_context.h"
#include "script/literals.h"
#include "script/parameter.h"
#include "script/script_state.h"
#include "script/error_list.h"
#include "script/variable.h"
#include "script/varref.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "script/text_chunks.h"

#include <string>
#include <vector>

namespace {

// The display's wait on the kernel tests' clock, which never sleeps.
using FakeClock = FakeDisplayPlatform;

// Adds up the waits the fake clock has recorded since its last reset or clear, so a test can check
// how long an operation asked to wait without any time passing.
double Slept() {
    double total = 0;
    for (double s : FakeClock::sleeps)
        total += s;
    return total;
}

// Converts with a context of its own, so a failing conversion can't disturb the status of the
// context under test. A null value and a failed conversion both give "", so an expected "" alone
// doesn't tell an empty value from none. The caller keeps its reference to the value.
std::string Text(QKValueRef value) {
    QKExecutionContext ctx;
    QKStringRef text = nullptr;
    if (value == nullptr || !ctx.convertToString(value, text))
        return "";
    char *bytes = nullptr;
    uint32_t n = 0;
    std::string out;
    // When the conversion to UTF-8 fails, out stays empty; the buffer and the string are released
    // on both paths.
    if (QKStringConvertToUTF8(text, bytes, n))
        out.assign(bytes, n);
    QKMemoryDeallocate(bytes);
    QKValueRelease(text);
    return out;
}

// The caller owns the string returned and must release it. The check is an EXPECT because an
// ASSERT returns without a value and so fits only void functions; after a failure the test goes on
// with whatever s holds.
QKStringRef NewString(const std::string &text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithBytes(text.data(), uint32_t(text.size()), kQKStringEncodingUTF8, false, s));
    return s;
}

// Sets up the engine's globals for each test and takes them down again. Scripts run through real
// stacks, their "put" output lands in the memory handle out, and errors are read back through the
// QKTest helpers. Tests that change a global which TearDown doesn't restore, such as the quit flag
// or the default stack, put it back themselves.
class EngineExecution : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKEngineResetGlobals());
        QKNamesInitialize();
        QKnoui = true;
        out = new QKMemoryFileHandle;
        err = new QKMemoryFileHandle;
        // The memory handles stand in for the standard streams, which lets output() read back what
        // a script has put.
        QKplatformengine.std_output = out;
        QKplatformengine.std_error = err;
        // Both result variables must exist before the engine is switched over to using them;
        // TearDown goes the other way and switches back to the slot before it destroys them.
        ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
        ASSERT_TRUE(QKVariable::createWithCString("QKurlresult", QKurlresult));
        QKEngineStateUseResultVariable();
        QKVariable *msg = nullptr;
        ASSERT_TRUE(QKVariable::ensureGlobalWithCString("msg", msg));
        // The flag marks this global as the message box. PutOutputDataIsUtf16Units later finds the
        // variable by its name to see what was put there.
        msg->setFlags(kQKVariableFlagMessageBox);
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        FakeClock::reset();
        // The fake platform is in place before the display is made, and TearDown deletes the
        // display before it takes the platform away, so no display here lives without the fake
        // clock.
        QKDisplaySetPlatform(&FakeClock::table());
        QKdisplay = new QKDisplay;
        QKdispatcher = new QKDispatcher;
        QKScriptStateReset();
        QKTestClearExecutionErrors();
        QKparseerrors->clear();
    }
    void TearDown() override {
        // Script list entries point at objects, and the stacks belong to the dispatcher. Both
        // lists are therefore emptied and purged before the dispatcher is deleted; the other way
        // round, the entries would point at deleted stacks.
        QKEngineExecRemoveAllScriptsFrom(*scratch(), true);
        QKEngineExecRemoveAllScriptsFrom(*scratch(), false);
        QKScriptListsPurge();
        delete QKdispatcher;
        QKdispatcher = nullptr;
        delete QKdisplay;
        QKdisplay = nullptr;
        QKDisplaySetPlatform(nullptr);
        QKDeletionPoolDestroyRoot();
        // The result goes back to the slot first, because the variable it was using is destroyed
        // on the next line.
        QKEngineStateUseResultSlot();
        QKVariable::destroy(QKresult);
        QKVariable::destroy(QKurlresult);
        QKresult = QKurlresult = nullptr;
        QKVariableDestroyGlobals();
        // The engine's stream pointers are cleared before the handles are closed, so nothing can
        // write to a closed handle through them.
        QKplatformengine.std_output = nullptr;
        QKplatformengine.std_error = nullptr;
        out->close();
        err->close();
        QKnoui = false;
        QKScriptStateReset();
        QKDebuggerStateReset();
        QKlockmessages = false;
        QKNamesFinalize();
        QKEngineReleaseGlobalStrings();
    }

    // A context for TearDown, which runs when the test's own contexts are already gone. It is one
    // static object shared by all tests of the fixture, so no test should read its status.
    QKExecutionContext *scratch() {
        static QKExecutionContext s_context;
        return &s_context;
    }

    // A main stack with one card; the dispatcher owns it.
    QKStack *stack(const char *name, const std::string &script) {
        // The card is more than decoration: a test can give it a script of its own, as the quit
        // test does through getCurrentCard(). Several stacks may carry the same name, since the
        // tests hand the returned pointer to the operations. The pointer is valid until TearDown
        // deletes the dispatcher.
        QKStack *s = new QKStack;
        s->assignNameFromCString(name);
        QKStringRef text = NewString(script);
        s->setScriptValue(text);
        QKValueRelease(text);
        QKCard *card = new QKCard;
        s->addCard(card);
        s->setCurrentCard(card);
        QKdispatcher->appendStack(s);
        return s;
    }

    // Returns all that was put since SetUp, as nothing empties the handle between steps; a test
    // with a loop can check the joined output once at its end. Carriage returns are dropped, so
    // "3\r\n" and "3\n" both compare equal to "3\n".
    std::string output() {
        std::string text(static_cast<const char *>(out->getNative()), size_t(out->getSize()));
        for (size_t i; (i = text.find('\r')) != std::string::npos;)
            text.erase(i, 1);
        return text;
    }

    // Sends and lets go of the text. The outcome is seen only in the context's status, the
    // recorded errors and the output.
    void send(QKExecutionContext &ctx, const std::string &message, QKObject *target) {
        QKStringRef text = NewString(message);
        QKEngineExecSend(ctx, text, target);
        QKValueRelease(text);
    }

    QKMemoryFileHandle *out = nullptr;
    QKMemoryFileHandle *err = nullptr;
};

// ---------------------------------------------------------------------------------------
// The message-text parser.

struct MessageTextCase {
    // The message as it would be sent. The two fields after it are the name and the parameters
    // expected from it, the parameters in order and as text after their evaluation.
    std::string text;
    std::string name;
    std::vector<std::string> parameters;
};

// The first white space ends the name and commas part the rest. "m" has no parameters, but "m "
// has one empty one, and a comma at the end adds an empty one too. Parameters are evaluated, so
// 1+2 arrives as 3, while an unclosed quote such as "x stays as the plain text it was. A comma
// inside quotes doesn't split.
TEST_F(EngineExecution, MessageTextNameAndParameters) {
    const MessageTextCase cases[] = {
        {"m", "m", {}},
        {"m ", "m", {""}},
        {"m a,\"b,c\",", "m", {"a", "b,c", ""}},
        {"m\t1+2,\"x", "m", {"3", "\"x"}},
        {"m 1,,2", "m", {"1", "", "2"}},
        // A non-breaking space and a character above 255 are no white space.
        {"m\xC2\xA0x y", "m\xC2\xA0x", {"y"}},
        {"m\xE2\x80\x83x", "m\xE2\x80\x83x", {}},
        {"m\nnext", "m", {"next"}},
    };
    for (const MessageTextCase &c : cases) {
        SCOPED_TRACE(c.text);
        QKExecutionContext ctx;
        QKStringRef text = NewString(c.text);
        QKNameRef name = nullptr;
        QKParameter *parameters = nullptr;
        ASSERT_TRUE(QKEngineParseMessageText(ctx, text, name, parameters));
        EXPECT_EQ(Text(QKNameGetString(name)), c.name);
        std::vector<std::string> got;
        for (QKParameter *p = parameters; p != nullptr; p = p->next) {
            QKValueRef value = nullptr;
            // copyValue hands over a reference, which is released once its text has been taken.
            ASSERT_TRUE(p->copyValue(ctx, value));
            got.push_back(Text(value));
            QKValueRelease(value);
        }
        EXPECT_EQ(got, c.parameters);
        // This holds for the unclosed quote as well: a parameter that can't be evaluated falls
        // back to its text and leaves neither an error nor a changed status.
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
        EXPECT_EQ(QKTestExecutionErrors(), "");
        // The parameter list and the name belong to the caller of the parser.
        QKParameter::deleteList(parameters);
        QKValueRelease(name);
        QKValueRelease(text);
    }
}

// ---------------------------------------------------------------------------------------
// Send and call.

TEST_F(EngineExecution, UnhandledMessageRunsAsCommand) {
    // The script has a handler, but none for "put", so the whole message is run as a statement and
    // 2+1 is put as 3.
    QKStack *target = stack("target", "on other\nend other\n");
    QKExecutionContext ctx(target);
    send(ctx, "put 2+1", target);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(output(), "3\n");
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(EngineExecution, HandledMessageGetsItsParameters) {
    // The handler joins its parameters in reverse. With a as 1 and b as 2+3 evaluated to 5, the
    // output is "51"; swapped parameters would give "15" and unevaluated ones "2+31".
    QKStack *target = stack("target", "on m a, b\nput b & a\nend m\n");
    QKExecutionContext ctx(target);
    send(ctx, "m 1, 2+3", target);
    EXPECT_EQ(output(), "51\n");
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

// The handler exists in the target but is private, so the send fails with the message name as the
// hint. The empty output shows that its body never ran.
TEST_F(EngineExecution, PrivateHandlerIsNotSentTo) {
    QKStack *target = stack("target", "private command m\nput \"ran\"\nend m\n");
    QKExecutionContext ctx(target);
    send(ctx, "m", target);
    std::string hint;
    EXPECT_EQ(QKTestLastExecutionError(&hint), 529u);
    EXPECT_EQ(hint, "m");
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    EXPECT_EQ(output(), "");
}

// An unhandled message whose first parameter has more than one line would run its lines as
// statements; it is refused whole.
TEST_F(EngineExecution, MultiLineParameterDoesNotRun) {
    // A line feed, a carriage return, and a line feed inside quotes: each puts a line break into
    // the first parameter. Nothing at all may be put, not even the 1 that stands before the break.
    const char *texts[] = {"put 1\nput 99", "put 1\rput 99", "put \"a\nb\""};
    for (const char *message : texts) {
        SCOPED_TRACE(message);
        QKTestClearExecutionErrors();
        // Each pass adds another stack named "target". The names don't clash here because the send
        // gets the object itself.
        QKStack *target = stack("target", "");
        QKExecutionContext ctx(target);
        send(ctx, message, target);
        std::string hint;
        EXPECT_EQ(QKTestLastExecutionError(&hint), 573u);
        EXPECT_EQ(hint, "put");
        EXPECT_EQ(output(), "");
    }
}

// Locked messages don't keep a sent message from running, as "got" shows. The lock must still be
// set afterwards, and the debug stack must be back at depth 0, so the send has popped what it
// pushed.
TEST_F(EngineExecution, SendRestoresLockMessagesAndTheDebugStack) {
    QKStack *target = stack("target", "on m\nput \"got\"\nend m\n");
    QKExecutionContext ctx(target);
    QKlockmessages = true;
    send(ctx, "m", target);
    EXPECT_EQ(output(), "got\n");
    EXPECT_TRUE(QKlockmessages);
    EXPECT_EQ(QKdebugcontextdepth, 0u);
}

// Only the last error is looked at. Whatever the unknown command inside the handler records before
// it, the send must end with 529 and the name of the message sent.
TEST_F(EngineExecution, FailingHandlerIs529) {
    QKStack *target = stack("target", "on m\nnosuchcommand\nend m\n");
    QKExecutionContext ctx(target);
    send(ctx, "m", target);
    std::string hint;
    EXPECT_EQ(QKTestLastExecutionError(&hint), 529u);
    EXPECT_EQ(hint, "m");
}

// ---------------------------------------------------------------------------------------
// Dispatch.

// The caller's "probe" dispatches, then its handler puts "it".
TEST_F(EngineExecution, DispatchPutsTheOutcomeIntoIt) {
    NativeProbe probe;
    // Three of the four messages sent below have a handler here; "nobody" has none. The "put"
    // after the exit would show up in the output if exit didn't leave the handler.
    QKStack *target = stack("target", "on handled\nput \"in\"\nend handled\n"
                                      "on passer\npass passer\nend passer\n"
                                      "on exiter\nexit exiter\nput \"never\"\nend exiter\n");
    QKStack *caller = stack("caller", "on run\nprobe\nput it\nend run\n");
    const char *messages[] = {"handled", "nobody", "passer", "exiter"};
    for (const char *message : messages) {
        // The check is set anew in each pass and captures by reference. That is sound because the
        // call to message() below runs it before the pass ends, while message is still alive.
        NativeProbe::check() = [&](QKExecutionContext &ctx) {
            QKNameRef name = nullptr;
            ASSERT_TRUE(QKNameCreateWithNativeChars(message, uint32_t(strlen(message)), name));
            // Dispatch works on another stack in between, so the default stack, the current
            // context and the debug depth are compared with their values from before the call.
            QKStack *old_default = QKdefaultstack;
            uint16_t depth = QKdebugcontextdepth;
            QKEngineExecDispatch(ctx, kQKDispatchCommand, name, target, nullptr);
            EXPECT_EQ(QKdefaultstack, old_default);
            EXPECT_EQ(QKcurrentcontext, &ctx);
            EXPECT_EQ(QKdebugcontextdepth, depth);
            QKValueRelease(name);
        };
        ASSERT_EQ(caller->message(QKNameMakeConstant("run"), nullptr, false, true, false), kQKExecutionStatusNormal);
    }
    // "handled" runs its body first, hence "in" before its outcome. No handler gives "unhandled",
    // pass gives "passed", and a handler left by exit still counts as "handled".
    EXPECT_EQ(output(), "in\nhandled\nunhandled\npassed\nhandled\n");
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

// ---------------------------------------------------------------------------------------
// Send in time and cancel.

TEST_F(EngineExecution, SendInTimeSchedulesByUnit) {
    // Delays in three units must become seconds from now: 500 milliseconds and 30 ticks, at 60 to
    // the second, are both 0.5.
    QKStack *target = stack("target", "");
    struct Case {
        double delay;
        uint32_t unit;
        double seconds;
    } cases[] = {{500, kQKTimeUnitMilliseconds, 0.5}, {30, kQKTimeUnitTicks, 0.5}, {2, kQKTimeUnitSeconds, 2.0}};
    for (const Case &c : cases) {
        QKExecutionContext ctx(target);
        QKStringRef text = NewString("m 1");
        QKEngineExecSendInTime(ctx, text, target, 0, c.delay, c.unit);
        QKValueRelease(text);
        ASSERT_EQ(ctx.status, kQKExecutionStatusNormal);
        uint32_t count = QKdisplay->getMessageCount();
        ASSERT_GE(count, 1u);
        // Messages from earlier passes are still queued, so the new one is picked by its highest
        // id. Its place in the queue isn't relied on.
        const QKPendingMessage *last = nullptr;
        for (uint32_t i = 0; i < count; i++)
            if (last == nullptr || QKdisplay->getMessage(i)->id > last->id)
                last = QKdisplay->getMessage(i);
        // The fake clock doesn't move between the send and this line, so the due time can be
        // compared with now plus the delay.
        EXPECT_DOUBLE_EQ(last->time, FakeClock::now + c.seconds);
        // The send leaves the id of the new message in the result, as decimal text, for a later
        // cancel.
        EXPECT_EQ(Text(QKresult->getValueRef()), std::to_string(last->id));
        EXPECT_NE(last->parameters, nullptr);
    }
    uint32_t before = QKdisplay->getMessageCount();
    QKExecutionContext ctx(target);
    // An id of 0 belongs to no message, so this cancel must leave the queue as it was; the next
    // one names a queued message and removes just that.
    QKEngineExecCancelMessage(ctx, 0);
    EXPECT_EQ(QKdisplay->getMessageCount(), before);
    QKEngineExecCancelMessage(ctx, QKdisplay->getMessage(0)->id);
    EXPECT_EQ(QKdisplay->getMessageCount(), before - 1);
}

TEST_F(EngineExecution, SendInTimeRefusedWhenTheQueueIsFull) {
    QKStack *target = stack("target", "");
    QKNameRef filler = QKNameMakeConstant("filler");
    // Fills the queue exactly to its limit with messages due a minute ahead. addMessage returns 0
    // when it adds nothing, so each call must give another value.
    for (uint32_t i = 0; i < kQKPendingMessageLimit; i++)
        ASSERT_NE(QKdisplay->addMessage(target, filler, FakeClock::now + 60.0, nullptr), 0u);
    QKExecutionContext ctx(target);
    // A known text in the result shows below that a refused send doesn't overwrite it.
    ASSERT_TRUE(ctx.setTheResultToCString("before"));
    QKStringRef text = NewString("late 1,2");
    QKEngineExecSendInTime(ctx, text, target, 0, 1, kQKTimeUnitSeconds);
    QKValueRelease(text);
    std::string hint;
    EXPECT_EQ(QKTestLastExecutionError(&hint), 807u);
    EXPECT_EQ(hint, "late");
    EXPECT_EQ(Text(QKresult->getValueRef()), "before");
    EXPECT_EQ(QKdisplay->getMessageCount(), kQKPendingMessageLimit);
}

// ---------------------------------------------------------------------------------------
// Waits.

TEST_F(EngineExecution, WaitForConvertsUnits) {
    // Ticks are sixtieths of a second, so 30 of them sleep 0.5, and 250 milliseconds sleep 0.25.
    // The two waits also differ in the last argument, which must not change the time slept.
    QKExecutionContext ctx;
    QKEngineExecWaitFor(ctx, 30, kQKTimeUnitTicks, false);
    EXPECT_DOUBLE_EQ(Slept(), 0.5);
    // Without this the first wait would count again, and the second sum would be 0.75.
    FakeClock::sleeps.clear();
    QKEngineExecWaitFor(ctx, 250, kQKTimeUnitMilliseconds, true);
    EXPECT_DOUBLE_EQ(Slept(), 0.25);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

// "soon" is neither true nor false. The condition has to be refused before the first wait, which
// is why no sleep may have been recorded.
TEST_F(EngineExecution, WaitUntilNeedsABoolean) {
    QKExecutionContext ctx;
    QKStringRef text = NewString("soon");
    QKLiteral condition(text);
    QKValueRelease(text);
    QKEngineExecWaitUntil(ctx, &condition, false);
    EXPECT_EQ(QKTestLastExecutionError(), 625u);
    EXPECT_TRUE(FakeClock::sleeps.empty());
}

// The condition is a constant true, so this wait can't end by itself. Without the quit flag, set
// before the call, the test would hang.
TEST_F(EngineExecution, WaitWhileTrueStopsWhenInterrupted) {
    QKExecutionContext ctx;
    QKStringRef text = NewString("true");
    QKLiteral condition(text);
    QKValueRelease(text);
    // The quit flag ends the display's wait as an abort.
    QKquitflag = 1;
    QKEngineExecWaitWhile(ctx, &condition, false);
    // The flag is global and is cleared before any check, so that it can't reach whatever runs
    // next.
    QKquitflag = 0;
    EXPECT_EQ(QKTestLastExecutionError(), 624u);
}

// ---------------------------------------------------------------------------------------
// Front and back scripts, stacks in use.

uint32_t LiveEntries(QKScriptListEntry *list, QKObject *object) {
    // Counts the entries for the object that aren't marked removed. The list is a ring: the walk
    // visits the head first and stops on coming back to it, and an empty list is null. Removed
    // entries may stay linked until a purge, so being in the list isn't enough to be live.
    uint32_t n = 0;
    QKScriptListEntry *entry = list;
    if (entry != nullptr)
        do {
            n += entry->object == object && !entry->removed;
            entry = static_cast<QKScriptListEntry *>(entry->next());
        } while (entry != list);
    return n;
}

TEST_F(EngineExecution, InsertingTwiceLeavesOneLiveEntryAtTheHead) {
    QKStack *first = stack("first", "");
    QKStack *second = stack("second", "");
    QKExecutionContext ctx;
    // Starts from a front list without live entries, so the counts below come from this test's
    // inserts alone.
    QKEngineExecRemoveAllScriptsFrom(ctx, true);
    QKEngineExecInsertScriptOfObjectInto(ctx, first, true);
    QKEngineExecInsertScriptOfObjectInto(ctx, second, true);
    // The second insert of first marks its old entry as removed and puts a new one at the head.
    // The live order is then first, second, although three inserts were made.
    QKEngineExecInsertScriptOfObjectInto(ctx, first, true);
    EXPECT_EQ(QKfrontscripts->object, first);
    EXPECT_FALSE(QKfrontscripts->removed);
    EXPECT_EQ(LiveEntries(QKfrontscripts, first), 1u);
    EXPECT_EQ(LiveEntries(QKfrontscripts, second), 1u);
    QKEngineExecRemoveScriptOfObjectFrom(ctx, second, true);
    EXPECT_EQ(LiveEntries(QKfrontscripts, second), 0u);
    QKEngineExecRemoveAllScriptsFrom(ctx, true);
    EXPECT_EQ(LiveEntries(QKfrontscripts, first), 0u);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

// The handler "m" is closed under another name, so the script doesn't compile. The insert must
// fail without leaving an entry, and the back list stays null.
TEST_F(EngineExecution, InsertingAScriptThatDoesNotCompileIs265) {
    QKStack *bad = stack("bad", "on m\nend nothere\n");
    QKExecutionContext ctx;
    QKEngineExecInsertScriptOfObjectInto(ctx, bad, false);
    EXPECT_EQ(QKTestLastExecutionError(), 265u);
    EXPECT_EQ(QKbackscripts, nullptr);
}

TEST_F(EngineExecution, StartUsingMovesTheStackToTheNewestPlace) {
    QKStack *lib = stack("lib", "on libraryStack\nput \"lib\"\nend libraryStack\n");
    QKStack *other = stack("other", "on libraryStack\nput \"other\"\nend libraryStack\n");
    QKExecutionContext ctx;
    QKEngineExecStartUsingStack(ctx, lib);
    QKEngineExecStartUsingStack(ctx, other);
    // Starting lib again moves it instead of adding it a second time: two stacks remain, with lib
    // at index 1, the newest place. The libraryStack message is sent on this start too, so "lib"
    // is put twice.
    QKEngineExecStartUsingStack(ctx, lib);
    // A reference to the dispatcher's own array, so the count read at the end already reflects the
    // stop.
    const QKDispatcherStackArray &in_use = QKdispatcher->getStacksInUse();
    ASSERT_EQ(in_use.count, 2u);
    EXPECT_EQ(in_use.stacks[1], lib);
    EXPECT_EQ(output(), "lib\nother\nlib\n");
    QKStringRef name = NewString("nosuch");
    QKEngineExecStopUsingStackByName(ctx, name);
    QKValueRelease(name);
    EXPECT_EQ(QKTestLastExecutionError(), 568u);
    QKEngineExecStopUsingStack(ctx, lib);
    EXPECT_EQ(in_use.count, 1u);
}

// Seven bytes make three units of two bytes each, and the last byte is dropped without an error.
// The text arrives in the message box variable, not in the output handle.
TEST_F(EngineExecution, PutOutputDataIsUtf16Units) {
    QKExecutionContext ctx;
    // "a", U+00E9 and U+4E2D in the host's order (little-endian on both targets), and an
    // odd byte that no unit takes.
    const uint8_t bytes[] = {'a', 0, 0xE9, 0, 0x2D, 0x4E, '!'};
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes(bytes, sizeof bytes, data));
    QKEngineExecPutOutputData(ctx, data);
    QKValueRelease(data);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(Text(QKVariable::findGlobalWithCString("msg")->getValueRef()), "a\xC3\xA9\xE4\xB8\xAD");
}

// ---------------------------------------------------------------------------------------
// Put into variables and their chunks.

// A global of the name holding the value, and a new reference node to it (the caller
// deletes the node).
QKVarref *GlobalHolding(const char *name, QKValueRef value, QKVariable *&r_variable) {
    // The variable belongs to the globals and goes with them in TearDown; only the node is the
    // caller's. A name used before gives the same variable with its value replaced, which lets a
    // loop use "v" in every pass.
    QKExecutionContext ctx;
    r_variable = nullptr;
    EXPECT_TRUE(QKVariable::ensureGlobalWithCString(name, r_variable));
    EXPECT_TRUE(r_variable->set(ctx, value));
    return r_variable->newVarref();
}

// One put into a chunk of a variable: the value before, the kind of chunk and its number counted
// from 1, where and what to put, and the whole value expected afterwards.
struct ChunkCase {
    const char *value;
    QKChunkType type;
    int32_t number;
    uint32_t preposition;
    const char *put;
    const char *expected;
};

TEST_F(EngineExecution, PutIntoAChunkReplacesInPlaceOrRebuilds) {
    const ChunkCase cases[] = {
        {"abc", kQKChunkTypeChar, 2, kQKPutInto, "X", "aXc"},
        {"abc", kQKChunkTypeChar, 2, kQKPutBefore, "X", "aXbc"},
        {"abc", kQKChunkTypeChar, 2, kQKPutAfter, "X", "abXc"},
        // Past the end: char 5 of three characters puts after them.
        {"abc", kQKChunkTypeChar, 5, kQKPutInto, "X", "abcX"},
        // Item 5 of two items: the delimiters are added and the whole value rebuilt.
        {"a,b", kQKChunkTypeItem, 5, kQKPutInto, "X", "a,b,,,X"},
        {"one", kQKChunkTypeLine, 3, kQKPutInto, "X", "one\n\nX"},
    };
    for (const ChunkCase &c : cases) {
        SCOPED_TRACE(c.expected);
        QKExecutionContext ctx;
        QKStringRef text = NewString(c.value);
        QKVariable *variable = nullptr;
        QKVarref *varref = GlobalHolding("v", text, variable);
        // The range starts as the whole text, and marking then narrows it to the chunk, with the
        // same number as its first and last.
        QKVariableChunk chunk = {varref, {text, 0, QKStringGetLength(text), 0}};
        // The chunk gets a reference of its own besides the test's. It is released through
        // chunk.range.text at the end, whichever string that field names by then.
        QKValueRetain(text);
        QKTextChunkMarkByRange(ctx, c.type, c.number, c.number, true, false, false, chunk.range);
        QKStringRef value = NewString(c.put);
        QKEngineExecPutIntoVariable(ctx, value, c.preposition, varref, &chunk);
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
        EXPECT_EQ(Text(variable->getValueRef()), c.expected);
        QKValueRelease(value);
        QKValueRelease(chunk.range.text);
        QKValueRelease(text);
        delete varref;
    }
}

TEST_F(EngineExecution, PutDataIntoADataChunkCountsBytes) {
    QKExecutionContext ctx;
    QKDataRef whole = nullptr, piece = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes("\x01\x02\x03", 3, whole));
    ASSERT_TRUE(QKDataCreateWithBytes("\xff", 1, piece));
    QKVariable *variable = nullptr;
    QKVarref *varref = GlobalHolding("d", whole, variable);
    // The range runs from byte 1 up to but not including byte 2, so the middle byte alone is
    // replaced: 01 02 03 becomes 01 FF 03.
    QKVariableChunk chunk = {varref, {whole, 1, 2, 0}};
    QKEngineExecPutIntoVariable(ctx, piece, kQKPutInto, varref, &chunk);
    QKValueRef now = variable->getValueRef();
    // The type must be known before the casts below; a value turned into text on the way would
    // fail here and not be read as data.
    ASSERT_EQ(QKValueGetTypeCode(now), kQKValueTypeCodeData);
    ASSERT_EQ(QKDataGetByteCount(static_cast<QKDataRef>(now)), 3u);
    EXPECT_EQ(QKDataGetBytePtr(static_cast<QKDataRef>(now))[1], 0xff);
    QKValueRelease(whole);
    QKValueRelease(piece);
    delete varref;
}

TEST_F(EngineExecution, DeleteVariableChunksInOrder) {
    QKExecutionContext ctx;
    QKStringRef text = NewString("abcdef");
    QKVariable *variable = nullptr;
    QKVarref *varref = GlobalHolding("v", text, variable);
    // The later chunk comes first. Cutting 4 to 6 leaves "abcd", and cutting 0 to 1 then leaves
    // "bcd". With the front cut first, "bcdef" has only five characters, and the offsets 4 to 6
    // would no longer fit "ef".
    QKVariableChunk chunks[] = {{varref, {text, 4, 6, 0}}, {varref, {text, 0, 1, 0}}};
    QKEngineExecDeleteVariableChunks(ctx, chunks, 2);
    EXPECT_EQ(Text(variable->getValueRef()), "bcd");
    QKValueRelease(text);
    delete varref;
}

// ---------------------------------------------------------------------------------------
// Return with a URL result, quit, the debug stack.

TEST_F(EngineExecution, ReturnWithUrlVariableTakesAndDeletesIt) {
    // The value goes to the result and the content of the variable to the URL result. The variable
    // itself is left empty, so the content has moved and isn't merely copied.
    QKExecutionContext ctx;
    QKStringRef content = NewString("<html>");
    QKVariable *variable = nullptr;
    QKVarref *varref = GlobalHolding("page", content, variable);
    QKStringRef value = NewString("ok");
    QKNetworkExecReturnValueAndUrlResultFromVar(ctx, value, varref);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(Text(QKresult->getValueRef()), "ok");
    EXPECT_EQ(Text(QKurlresult->getValueRef()), "<html>");
    EXPECT_EQ(Text(variable->getValueRef()), "");
    QKValueRelease(value);
    QKValueRelease(content);
    delete varref;
}

TEST_F(EngineExecution, QuitUnlessShutDownRequestIsHandled) {
    QKStack *home = stack("home", "");
    QKStringRef script = NewString("on shutDownRequest\nend shutDownRequest\n");
    home->getCurrentCard()->setScriptValue(script);
    QKValueRelease(script);
    // The default stack decides whose card is asked. This card handles shutDownRequest without
    // passing it on, so the quit is called off and the quit flag stays 0.
    QKdefaultstack = home;
    QKExecutionContext ctx;
    QKEngineExecQuit(ctx, 3);
    EXPECT_EQ(QKquitflag, 0u);
    QKdefaultstack = stack("plain", "");
    // Set so that the check below can show that a quit which goes through turns tracing off.
    QKtraceflag = true;
    QKEngineExecQuit(ctx, 3);
    EXPECT_FALSE(QKtraceflag);
    EXPECT_EQ(QKquitflag, 1u);
    EXPECT_EQ(QKexitcode, 3);
    EXPECT_TRUE(QKabortflag);
    // Both globals are put back by hand; the default stack in particular would otherwise point at
    // a stack that TearDown deletes.
    QKquitflag = 0;
    QKdefaultstack = nullptr;
}

TEST_F(EngineExecution, DebugStackHoldsAtMostOneHundred) {
    QKExecutionContext ctx;
    // Keeps what each push returned, since the matching pop has to be told whether there is
    // anything to take off. Of 101 pushes the first 100 succeed and the last is refused.
    std::vector<bool> pushed;
    for (int i = 0; i < 101; i++)
        pushed.push_back(QKEngineDebugContextPush(ctx));
    EXPECT_EQ(QKdebugcontextdepth, 100u);
    EXPECT_FALSE(pushed.back());
    // A pop of what was not pushed leaves the stack alone.
    QKEngineDebugContextPop(pushed.back());
    EXPECT_EQ(QKdebugcontextdepth, 100u);
    for (int i = 99; i >= 0; i--)
        QKEngineDebugContextPop(pushed[size_t(i)]);
    EXPECT_EQ(QKdebugcontextdepth, 0u);
}


// ---------------------------------------------------------------------------------------
// Do and do in caller, from a "probe" statement (the native call has pushed the handler's
// context already, as a do statement would).

void RunProbe(QKStack *stack, const char *message) {
    // Sends the message to the stack and waits for its handler to finish, during which "probe"
    // calls the check set by the test. The returned status isn't looked at; the tests judge by
    // output and errors.
    QKNameRef name = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars(message, uint32_t(strlen(message)), name));
    stack->message(name, nullptr, false, true, false);
    QKValueRelease(name);
}

// An operation on text run from inside "probe" as a statement of the handler would run it:
// the native call has pushed the handler's context already, and a statement does its own
// push.
void RunAsStatement(void (*operation)(QKExecutionContext &, QKStringRef, uint16_t, uint16_t), QKExecutionContext &ctx,
                    const char *text) {
    // Takes the handler's context off for the time of the call, so the operation's own push lands
    // where it would for a real statement. The depth is raised again afterwards, because the
    // native call still has its own pop to do.
    QKdebugcontextdepth--;
    QKStringRef string = NewString(text);
    operation(ctx, string, 3, 1);
    QKValueRelease(string);
    QKdebugcontextdepth++;
}

TEST_F(EngineExecution, DoRunsInTheHandlersScope) {
    NativeProbe probe;
    // The text sees x as 5 and puts 6, then sets x to 9. The handler's own "put x" after the probe
    // gives 9, so the text worked on the handler's variable and not on a copy.
    QKStack *s = stack("s", "on run\nput 5 into x\nprobe\nput x\nend run\n");
    NativeProbe::check() = [&](QKExecutionContext &ctx) {
        RunAsStatement(QKEngineExecDo, ctx, "put x + 1\nput 9 into x");
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    };
    RunProbe(s, "run");
    EXPECT_EQ(output(), "6\n9\n");
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(EngineExecution, DoInCallerUsesTheCallersVariables) {
    NativeProbe probe;
    // Both handlers have an x. The probe runs in inner, yet the text must find the x of run, which
    // called it, and put "mine".
    QKStack *s = stack("s", "on run\nput \"mine\" into x\ninner\nend run\non inner\nput \"inner's\" into x\nprobe\nend inner\n");
    NativeProbe::check() = [&](QKExecutionContext &ctx) {
        RunAsStatement(QKEngineExecDoInCaller, ctx, "put x");
    };
    RunProbe(s, "run");
    EXPECT_EQ(output(), "mine\n");
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(EngineExecution, DoInCallerWithoutCallerIs778) {
    QKStack *s = stack("s", "");
    // This context is made by hand with nothing on the debug stack, so there is no calling handler
    // to run in. The text isn't run, and the depth is 0 afterwards.
    QKExecutionContext ctx(s);
    QKStringRef text = NewString("put 1");
    QKEngineExecDoInCaller(ctx, text, 1, 1);
    QKValueRelease(text);
    EXPECT_EQ(QKTestLastExecutionError(), 778u);
    EXPECT_EQ(QKdebugcontextdepth, 0u);
    EXPECT_EQ(output(), "");
}

} // namespace
