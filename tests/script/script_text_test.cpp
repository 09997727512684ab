// Script text run and evaluated on the spot, through the context's operations, from inside a
// running handler (the probe command): what compiles and runs, what is recorded when it
// does not, and what the text can and cannot reach of its caller.

#include "script/script_text.h"

#include "exec_test_support.h"
#include "native_probe.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/script_state.h"

#include <functional>
#include <string>

namespace {

class ScriptTextTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        ASSERT_TRUE(QKparseerrors->clear());
        QKScriptStateReset();
    }
    void TearDown() override {
        QKexplicitvariables = false;
        QKScriptStateReset();
    }
    // Runs the check inside "on t" at line 2, the probe's line.
    void inHandler(const std::function<void(QKExecutionContext &)> &check) {
        Held<QKString> script(Str("on t\n  probe\nend t\n"));
        ASSERT_EQ(1u, list.parse(nullptr, script.get()));
        Held<QKName> name(Name("t"));
        QKHandler *handler = nullptr;
        ASSERT_EQ(1, list.findHandler(kQKHandlerKindMessage, name.get(), handler));
        bool ran = false;
        NativeProbe::check() = [&](QKExecutionContext &running) {
            ran = true;
            check(running);
        };
        QKExecutionContext context(nullptr, &list, handler);
        handler->exec(context, nullptr);
        EXPECT_TRUE(ran);
    }
    // doScript at line 7, column 3; the status afterwards.
    static uint32_t run(QKExecutionContext &context, const char *text) {
        Held<QKString> source(Str(text));
        context.status = kQKExecutionStatusNormal;
        context.doScript(source.get(), 7, 3);
        return context.status;
    }
    static std::string value(QKExecutionContext &context, const char *text) {
        Held<QKString> source(Str(text));
        Held<QKValue> answer;
        context.status = kQKExecutionStatusNormal;
        if (!context.evalExprText(source.get(), answer.out()))
            return "<failed>";
        QKStringRef string = nullptr;
        EXPECT_TRUE(context.convertToString(answer.get(), string));
        std::string out = Native(string);
        QKValueRelease(string);
        return out;
    }
    static std::string parseErrors() {
        QKStringRef text = nullptr;
        EXPECT_TRUE(QKparseerrors->copyText(text));
        std::string out = Native(text);
        QKValueRelease(text);
        return out;
    }

    NativeProbe probe;
    QKHandlerList list;
};

TEST_F(ScriptTextTest, StatementsRunInTheCallersScope) {
    inHandler([&](QKExecutionContext &running) {
        EXPECT_EQ(kQKExecutionStatusNormal, run(running, "put \"a\" into tOne; put \"b\" after tOne\nput tOne into tTwo"));
        EXPECT_EQ("ab", value(running, "tTwo"));
        EXPECT_EQ("", ExecErrors());
    });
}

// Nothing runs unless the whole text compiles; each failure is recorded at the calling
// statement's position with the hint the failure names.
TEST_F(ScriptTextTest, TextsThatDoNotCompileRunNothing) {
    struct Case {
        const char *text;
        const char *errors;
    } cases[] = {
        {"", ""},
        {"  -- only a comment\n\n", ""},
        {"put 1 into tRan\nput 2 into", "161,7,3,put 1 into tRan"},
        {"(1)", "166,7,3,("},
        {"put 1 into tRan\n2 + 3", "166,7,3,2"},
        {"then put 1 into tRan", "167,7,3,then"},
        {"put 1 into tRan\nelse", "167,7,3,else"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(QKexecutionerrors->clear());
        inHandler([&](QKExecutionContext &running) {
            uint32_t status = run(running, c.text);
            EXPECT_EQ(*c.errors == 0 ? kQKExecutionStatusNormal : kQKExecutionStatusError, status) << c.text;
            EXPECT_EQ(c.errors, ExecErrors()) << c.text;
            EXPECT_EQ("tRan", value(running, "tRan")) << c.text << ": a statement ran";
        });
    }
}

// A failing statement stops the text, after the statements before it took effect.
TEST_F(ScriptTextTest, AFailingStatementStopsTheText) {
    inHandler([&](QKExecutionContext &running) {
        EXPECT_EQ(kQKExecutionStatusError, run(running, "put 1 into tBefore\nnosuch\nput 2 into tAfter"));
        EXPECT_EQ("1", value(running, "tBefore"));
        EXPECT_EQ("tAfter", value(running, "tAfter"));
        std::string errors = ExecErrors();
        EXPECT_EQ("573,7,1,nosuch\n162,7,3,put 1 into tBefore", errors);
    });
}

// The text's flow statuses stay with it: an exit stops the text, not the caller.
TEST_F(ScriptTextTest, FlowStatusesStayWithTheText) {
    inHandler([&](QKExecutionContext &running) {
        EXPECT_EQ(kQKExecutionStatusNormal, run(running, "put 1 into x\nexit repeat\nput 2 into x"));
        EXPECT_EQ("1", value(running, "x"));
        EXPECT_EQ(kQKExecutionStatusNormal, run(running, "repeat 3\n put \"r\" after y\n next repeat\nend repeat"));
        EXPECT_EQ("rrr", value(running, "y"));
        EXPECT_EQ("", ExecErrors());
    });
}

// With explicit variables on the text still compiles with undeclared variables, and the
// setting is on again afterwards.
TEST_F(ScriptTextTest, ExplicitVariablesAreOffWhileTheTextCompiles) {
    inHandler([&](QKExecutionContext &running) {
        QKexplicitvariables = true;
        EXPECT_EQ(kQKExecutionStatusNormal, run(running, "put 3 into tUndeclared"));
        EXPECT_TRUE(QKexplicitvariables);
        QKexplicitvariables = false;
        EXPECT_EQ("3", value(running, "tUndeclared"));
    });
}

// The text's lines count on from the calling statement's.
TEST_F(ScriptTextTest, LinesCountOnFromTheCaller) {
    inHandler([&](QKExecutionContext &running) {
        EXPECT_EQ(kQKExecutionStatusError, run(running, "put 1 into x\n\nnosuch"));
        EXPECT_EQ("573,8,1,nosuch\n162,7,3,put 1 into x", ExecErrors());
    });
}

// An evaluated text is exactly one expression; one that fails to evaluate records 831.
TEST_F(ScriptTextTest, EvaluatedTextIsOneExpression) {
    inHandler([&](QKExecutionContext &running) {
        EXPECT_EQ(kQKExecutionStatusNormal, run(running, "put \"v\" into tName"));
        EXPECT_EQ("v", value(running, "tName"));
        EXPECT_EQ("a,b", value(running, "\"a\",\"b\""));
        ASSERT_TRUE(QKparseerrors->clear());
        running.status = kQKExecutionStatusNormal;
        EXPECT_EQ("<failed>", value(running, "tName tName"));
        EXPECT_EQ(kQKExecutionStatusError, running.status);
        EXPECT_EQ("", ExecErrors()) << "nothing evaluated, nothing recorded";
        running.status = kQKExecutionStatusNormal;
        EXPECT_EQ("<failed>", value(running, "nosuch()"));
        std::string errors = ExecErrors();
        ASSERT_GE(errors.size(), 3u);
        EXPECT_EQ("831", errors.substr(errors.rfind('\n') + 1, 3)) << errors;
    });
}

TEST_F(ScriptTextTest, EvaluatedTextInItsOwnKind) {
    inHandler([&](QKExecutionContext &running) {
        Held<QKString> text(Str("\"abc\""));
        QKExecValue answer = kQKExecValueNone;
        ASSERT_TRUE(running.evalExprTextAsExecValue(text.get(), answer));
        EXPECT_TRUE(QKExecValueIsValueKind(answer.kind));
        QKExecValueClear(answer);
        Held<QKString> bad(Str("1 )"));
        EXPECT_FALSE(running.evalExprTextAsExecValue(bad.get(), answer));
        EXPECT_EQ(kQKExecutionStatusError, running.status);
    });
}

} // namespace
