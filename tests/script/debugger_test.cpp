// The debugger hooks over real scripts: a debugger whose handlers live in the stack it
// traces stops only the traced script, never its own handlers. The hooks' messages and
// tables are tested in the object world (tests/objects/debugger_test.cpp).

#include "script/debugger.h"

#include "stack_script_support.h"
#include "script/debugger_state.h"
#include "script/script_state.h"

#include <string>

namespace {

class DebuggerScriptTest : public StackScriptTest {
protected:
    void TearDown() override {
        QKDebuggerStateReset();
        StackScriptTest::TearDown();
    }
};

// The trace handler and the traceDone handler are handlers of the traced stack, so each runs
// traced too; a stop inside them would send the next "trace" from inside the last. Each
// statement of the traced handler (and its first and last lines) is one "trace", its end
// one "traceDone". An error in the debugger's own handler takes the normal path (no
// "traceError", no retry): that stop fails, and tracing ends there.
TEST_F(DebuggerScriptTest, ADebuggerInTheTracedStackDoesNotTraceItself) {
    struct Case {
        const char *failing_line;
        const char *log;
    } cases[] = {
        {"0", "test2 test3 test4 test5 done "},
        {"4", "test2 test3 test4 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing_line);
        std::string script = std::string("global gLog\n"
                                         "on test\n"
                                         "  put 1 into x\n"
                                         "  put 2 into y\n"
                                         "end test\n"
                                         "on trace pHandler, pLine\n"
                                         "  put pHandler & pLine & \" \" after gLog\n"
                                         "  if pLine = ") +
                             c.failing_line +
                             " then put 1 / 0 into z\n"
                             "  set the traceReturn to true\n"
                             "end trace\n"
                             "on traceError\n"
                             "  put \"error \" after gLog\n"
                             "  set the traceReturn to true\n"
                             "end traceError\n"
                             "on traceDone\n"
                             "  put \"done \" after gLog\n"
                             "  set the traceReturn to true\n"
                             "end traceDone\n";
        QKStack *target = stack(script.c_str());
        QKtracestack = target;
        QKdebugmode = true;
        QKVariable *log = nullptr;
        ASSERT_TRUE(QKVariable::ensureGlobalWithCString("gLog", log));
        log->clear();
        send(target, "test");
        EXPECT_EQ(c.log, global("gLog"));
        EXPECT_EQ(0u, QKdebugcontextdepth);
        EXPECT_FALSE(QKtraceflag);
        QKDebuggerStateReset();
        QKdispatcher->destroyStack(target, true);
        QKdefaultstack = nullptr;
    }
}

} // namespace
