// The checks between the rounds of a "with" loop, over a display that reports the abort key
// at a chosen check: the press stops the loop with 488 at the loop's line after the round
// that saw it, whatever the loop variable is (a local or a global the loop reads itself, a
// parameter through the reference), counting up or down; "allowInterrupts" false lets it
// run to its end. Script behaviour is tested by the cases in tests/scripts.

#include "stack_script_support.h"
#include "script/execution_globals.h"

#include <string>

namespace {

class LoopRoundsTest : public StackScriptTest {};

TEST_F(LoopRoundsTest, TheAbortKeyStopsAWithLoopBetweenRounds) {
    struct Case {
        const char *what;
        const char *script;
        bool allow;
        uint32_t status;
        const char *first_error;
        const char *count;
        const char *last; // gLast: the variable's value at the last round
    } cases[] = {
        {"a local", "global gCount, gLast\non test\n  repeat with i = 1 to 100\n    add 1 to gCount\n"
                    "    put i into gLast\n  end repeat\nend test\n",
         true, kQKExecutionStatusError, "488,3,1", "4", "4"},
        {"a global", "global gCount, gLast\non test\n  repeat with gLast = 1 to 100\n    add 1 to gCount\n"
                     "  end repeat\nend test\n",
         true, kQKExecutionStatusError, "488,3,1", "4", "4"},
        {"down to", "global gCount, gLast\non test\n  repeat with i = 100 down to 1\n    add 1 to gCount\n"
                    "    put i into gLast\n  end repeat\nend test\n",
         true, kQKExecutionStatusError, "488,3,1", "4", "97"},
        {"a parameter", "global gCount, gLast\non test p\n  repeat with p = 1 to 100\n    add 1 to gCount\n"
                        "    put p into gLast\n  end repeat\nend test\n",
         true, kQKExecutionStatusError, "488,3,1", "4", "4"},
        {"interrupts not allowed", "global gCount, gLast\non test\n  repeat with i = 1 to 20\n"
                                   "    add 1 to gCount\n    put i into gLast\n  end repeat\nend test\n",
         false, kQKExecutionStatusNormal, "", "20", "20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QKexecutionerrors->clear());
        QKStack *target = stack(c.script);
        QKallowinterrupts = c.allow;
        for (const char *name : {"gCount", "gLast"}) {
            QKVariable *variable = nullptr;
            ASSERT_TRUE(QKVariable::ensureGlobalWithCString(name, variable));
            variable->clear();
        }
        display.checks = 0;
        display.abort_at = 5; // the send's own check, then the rounds'
        EXPECT_EQ(c.status, send(target, "test"));
        std::string errors = ExecErrors();
        EXPECT_EQ(c.first_error, errors.substr(0, errors.find('\n')));
        EXPECT_EQ(c.count, global("gCount"));
        EXPECT_EQ(c.last, global("gLast"));
        QKdispatcher->destroyStack(target, true);
        QKdefaultstack = nullptr;
    }
    QKallowinterrupts = true;
    QKinterrupt = false;
}

} // namespace
