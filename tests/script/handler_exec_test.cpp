// Handler execution through real calls on a stack: the frames of a recursion as a walk
// from the innermost call outwards sees them, and the interrupt check before each call and
// after each loop round, over a display that reports the abort key at a chosen check.
// Script behaviour is tested by the cases in tests/scripts.

#include "script/handler_list.h"

#include "stack_script_support.h"
#include "script/execution_globals.h"
#include "script/container.h"
#include "script/handler_call.h"

#include <string>
#include <vector>

namespace {

class HandlerExecTest : public StackScriptTest {};

// Three calls of "down" deep, from within the innermost: each level holds its own argument,
// the locals it computed from it and its "it", the outer levels' saved while the inner run.
TEST_F(HandlerExecTest, EveryLevelOfARecursionKeepsItsOwnFrame) {
    QKStack *target = stack("on test\n  down 3, \"a\"\nend test\n"
                            "on down n, tag\n"
                            "  get n * 10\n"
                            "  put tag & n into mine\n"
                            "  if n > 1 then down n - 1, tag & \"b\"\n"
                            "  else probe\n"
                            "end down\n");
    Held<QKName> down_name(Name("down"));
    QKHandler *down = nullptr;
    ASSERT_EQ(1u, target->getHandlerList()->findHandler(kQKHandlerKindMessage, down_name.get(), down));
    std::vector<std::string> seen;
    NativeProbe::check() = [&](QKExecutionContext &running) {
        ASSERT_EQ(down, running.handler);
        ASSERT_EQ(3u, down->getCallDepth());
        for (uint32_t level = 0; level < 3; level++) {
            QKHandler::Frame frame = {};
            ASSERT_TRUE(down->getRunningFrame(level, frame)) << level;
            ASSERT_EQ(2u, frame.slot_count);
            ASSERT_GE(frame.local_count, 2u); // it, mine
            seen.push_back(VariableText(running, frame.params[0]->variable) + "|" +
                           VariableText(running, frame.params[1]->variable) + "|" +
                           VariableText(running, frame.locals[0].variable) + "|" +
                           VariableText(running, frame.locals[1].variable));
        }
        QKHandler::Frame beyond = {};
        EXPECT_FALSE(down->getRunningFrame(3, beyond));
    };
    EXPECT_EQ(kQKExecutionStatusNormal, send(target, "test"));
    EXPECT_EQ((std::vector<std::string>{"1|abb|10|abb1", "2|ab|20|ab2", "3|a|30|a3"}), seen);
    EXPECT_EQ(0u, down->getCallDepth());
    EXPECT_EQ("", ExecErrors());
}

// The check after every round of a loop and before every handler call: a press that is
// honoured stops the script with 488 (loop) or 240 (call); with "allowInterrupts" false or a
// default stack that cannot be aborted the script runs on and the press is remembered for
// the function "interrupt". The message's own send makes the first check.
TEST_F(HandlerExecTest, TheAbortKeyInterruptsLoopsAndCalls) {
    const char *loop = "global gCount\non test\n  repeat forever\n    add 1 to gCount\n"
                       "    if gCount = 20 then exit repeat\n  end repeat\nend test\n";
    const char *calls = "global gCount\non test\n  step 1\nend test\n"
                        "on step n\n  add 1 to gCount\n  if n < 20 then step n + 1\nend step\n";
    struct Case {
        const char *script;
        bool allow;
        bool cant_abort;
        uint32_t status;
        const char *first_error;
        const char *count;
        bool remembered;
    } cases[] = {
        {loop, true, false, kQKExecutionStatusError, "488", "4", false},
        {calls, true, false, kQKExecutionStatusError, "240", "3", false},
        {loop, false, false, kQKExecutionStatusNormal, "", "20", true},
        {calls, true, true, kQKExecutionStatusNormal, "", "20", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(QKexecutionerrors->clear());
        QKStack *target = stack(c.script);
        target->setFlag(c.cant_abort, kQKStackFlagCantAbort);
        QKallowinterrupts = c.allow;
        QKinterrupt = false;
        QKVariable *count = nullptr;
        ASSERT_TRUE(QKVariable::ensureGlobalWithCString("gCount", count));
        count->clear();
        display.checks = 0;
        display.abort_at = 5;
        EXPECT_EQ(c.status, send(target, "test"));
        std::vector<std::string> codes = errorCodes();
        EXPECT_EQ(c.first_error, codes.empty() ? "" : codes[0]);
        EXPECT_EQ(c.count, global("gCount"));
        EXPECT_EQ(c.remembered, QKinterrupt);
        QKdispatcher->destroyStack(target, true);
        QKdefaultstack = nullptr;
    }
    QKallowinterrupts = true;
}

// A display whose check depends on a byte (the Windows display's alarm) is asked by the
// loop's check only while that byte is raised or an abort is pending; the send's own check
// asks it every time.
TEST_F(HandlerExecTest, TheLoopAsksTheDisplayOnlyWhenItsCheckIsDue) {
    const char *loop = "global gCount\non test\n  repeat forever\n    add 1 to gCount\n"
                       "    if gCount = 20 then exit repeat\n  end repeat\nend test\n";
    volatile uint8_t due = 0;
    display.setAbortCheckDue(&due);
    struct Case {
        const char *what;
        uint8_t due;
        uint8_t pending;
        uint32_t status;
        const char *count;
        uint32_t checks;
    } cases[] = {
        {"not due: only the send's check", 0, 0, kQKExecutionStatusNormal, "20", 1},
        {"an abort pending", 0, 1, kQKExecutionStatusError, "1", 2},
        {"the byte raised", 1, 0, kQKExecutionStatusError, "1", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QKexecutionerrors->clear());
        QKStack *target = stack(loop);
        QKVariable *count = nullptr;
        ASSERT_TRUE(QKVariable::ensureGlobalWithCString("gCount", count));
        count->clear();
        due = c.due;
        QKabortpending = c.pending;
        display.checks = 0;
        display.abort_at = 2;
        EXPECT_EQ(c.status, send(target, "test"));
        EXPECT_EQ(c.count, global("gCount"));
        EXPECT_EQ(c.checks, display.checks);
        QKdispatcher->destroyStack(target, true);
        QKdefaultstack = nullptr;
    }
    QKabortpending = 0;
    display.setAbortCheckDue(&QKDisplay::kQKAbortCheckAlways);
}

} // namespace
