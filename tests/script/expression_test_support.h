// Helpers of the tests that parse and evaluate expressions of script text: the error codes
// of the error lists, and a fixture holding a tokenizer over a handler list of no handler.
#pragma once

#include "exec_test_support.h"
#include "script/handler_list.h"
#include "script/tokenizer.h"

#include <sstream>
#include <string>

// The codes of an error list's text, in order, comma-separated.
inline std::string Codes(const std::string &text) {
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line))
        out += (out.empty() ? "" : ",") + line.substr(0, line.find(','));
    return out;
}

inline std::string ParseErrorCodes() {
    QKStringRef text = nullptr;
    EXPECT_TRUE(QKparseerrors->copyText(text));
    std::string native = Native(text);
    QKValueRelease(text);
    return Codes(native);
}

inline std::string ExecErrorCodes() {
    return Codes(ExecErrors());
}

class ExpressionTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        ASSERT_TRUE(QKparseerrors->clear());
    }
    void start(const char *text) {
        script.out() = Str(text);
        ASSERT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
    }
    // An expression of the text, evaluated in a context of no handler: its text, or
    // "<none>" without an answer.
    std::string evalText(const char *text, uint32_t &r_status) {
        start(text);
        QKExpression *root = nullptr;
        EXPECT_EQ(1, tokenizer.parseExpression(false, true, root)) << text;
        QKExecutionContext context;
        QKExecValue value = kQKExecValueNone;
        if (root != nullptr)
            root->eval(context, value);
        r_status = context.status;
        std::string out = "<none>";
        if (value.kind != kQKExecValueKindNone) {
            QKStringRef string = nullptr;
            EXPECT_TRUE(context.convertExecValue(value.kind, &value, kQKExecValueKindString, &string));
            out = Native(string);
            QKValueRelease(string);
        }
        delete root;
        return out;
    }
    Held<QKString> script;
    QKHandlerList list;
    QKScriptTokenizer tokenizer;
};
