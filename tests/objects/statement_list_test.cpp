// The statement-list runner with the debugger on: a failed statement goes to the debugger
// with the list's error number and runs again for as long as the debugger asks. The
// debugger is a "traceError" handler of the stack's script; the statements are C++ nodes.
// Script behaviour of the lists is tested by the cases in tests/scripts.

#include "script/statement_list.h"

#include "object_test_support.h"

#include "script/debugger_state.h"
#include "script/error_list.h"
#include "script/script_state.h"

namespace {

// Fails its first executions, then succeeds; counts them all.
class FlakyStatement : public QKStatement {
public:
    explicit FlakyStatement(int failures) : m_failures(failures) {}
    void exec(QKExecutionContext &context) override {
        if (runs++ < m_failures)
            context.status = kQKExecutionStatusError;
    }
    int runs = 0;

private:
    int m_failures;
};

class StatementListTest : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        QKScriptStateReset();
        QKDebuggerStateReset();
        MakeChain();
        // The debugger resumes at once; after its turns it stops tracing (no trace stack).
        DoubleHandler trace = On("trace");
        trace.body = [](QKExecutionContext &, QKParameter *) {
            QKtracereturn = true;
            return kQKExecutionStatusNormal;
        };
        DoubleHandler error = On("traceError");
        error.body = [this](QKExecutionContext &, QKParameter *parameters) {
            // The first time the list's error is shown; what follows records nothing.
            if (++errors_seen == 1 && parameters != nullptr && parameters->next != nullptr && parameters->next->next != nullptr &&
                parameters->next->next->next != nullptr) {
                QKValueRef value = nullptr;
                QKExecutionContext context;
                EXPECT_TRUE(parameters->next->next->next->copyValue(context, value));
                last_list = Text(value);
                QKValueRelease(value);
            }
            if (errors_seen >= turns)
                QKtracestack = nullptr;
            QKtracereturn = true;
            return kQKExecutionStatusNormal;
        };
        ScriptDouble::define("debugger", {trace, error});
        SetScript(stack, "debugger");
        QKtracestack = stack;
        QKtraceflag = true;
    }
    void TearDown() override {
        QKDebuggerStateReset();
        QKScriptStateReset();
        ObjectWorld::TearDown();
    }
    // Runs first, then a statement that counts, at line 3 and 4.
    uint32_t run(FlakyStatement &first, FlakyStatement &second) {
        first.line = 3;
        first.column = 5;
        second.line = 4;
        first.next = &second;
        QKExecutionContext context(button);
        uint32_t status = QKStatementListExec(&first, context, 490);
        first.next = nullptr;
        return status;
    }

    int turns = 1;
    int errors_seen = 0;
    std::string last_list;
};

TEST_F(StatementListTest, TheDebuggerMayRunAFailedStatementAgain) {
    turns = 3;
    FlakyStatement flaky(2), after(0);
    EXPECT_EQ(kQKExecutionStatusNormal, run(flaky, after));
    EXPECT_EQ(3, flaky.runs);
    EXPECT_EQ(2, errors_seen);
    EXPECT_EQ(1, after.runs) << "the list goes on once the statement succeeds";
    EXPECT_EQ("490,3,5", last_list.substr(0, 7)) << last_list;
}

TEST_F(StatementListTest, WithTracingSwitchedOffTheStatementFailsForGood) {
    turns = 1;
    FlakyStatement flaky(5), after(0);
    EXPECT_EQ(kQKExecutionStatusError, run(flaky, after));
    EXPECT_EQ(1, flaky.runs);
    EXPECT_EQ(1, errors_seen);
    EXPECT_EQ(0, after.runs);
}

TEST_F(StatementListTest, InsideATryNothingIsOffered) {
    QKtrydepth = 1;
    FlakyStatement flaky(1), after(0);
    EXPECT_EQ(kQKExecutionStatusError, run(flaky, after));
    EXPECT_EQ(1, flaky.runs);
    EXPECT_EQ(0, errors_seen);
    EXPECT_EQ("490,3,5", executionErrors());
    QKtrydepth = 0;
}

} // namespace
