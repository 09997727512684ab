// Helpers of the execution-context tests: the execution error list's text, owned values
// made from C text, and expression nodes that answer what a test tells them to.
#pragma once

#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/syntax_node.h"
#include "script_test_support.h"

#include <cstring>
#include <string>

inline std::string ExecErrors() {
    QKStringRef text = nullptr;
    EXPECT_TRUE(QKexecutionerrors->copyText(text));
    std::string out = Native(text);
    QKValueRelease(text);
    return out;
}

// A fresh execution error list before each test, with errors not suppressed.
class ExecTest : public testing::Test {
protected:
    void SetUp() override {
        QKerrorsuppression = 0;
        ASSERT_TRUE(QKexecutionerrors->clear());
    }
};

inline QKStringRef Str(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(text, uint32_t(std::strlen(text)), s));
    return s;
}

inline QKNameRef Name(const char *text) {
    QKNameRef n = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), n));
    return n;
}

// Evaluates to a copy of its record and the status it was given; counts its evaluations
// and remembers the numeric-evaluation flag it saw.
class FixedExpression : public QKExpression {
public:
    explicit FixedExpression(const QKExecValue &answer, uint32_t status = kQKExecutionStatusNormal)
        : m_status(status) {
        QKExecValueCopy(answer, m_answer);
    }
    ~FixedExpression() override { QKExecValueClear(m_answer); }
    void eval(QKExecutionContext &context, QKExecValue &r_value) override {
        evaluations++;
        saw_numeric = context.numericEvaluation;
        if (m_status != kQKExecutionStatusNormal) {
            context.status = m_status;
            return;
        }
        QKExecValueCopy(m_answer, r_value);
    }
    int evaluations = 0;
    bool saw_numeric = false;

private:
    QKExecValue m_answer = kQKExecValueNone;
    uint32_t m_status;
};

// A node answering a value (kind 1), or failing with a status.
inline FixedExpression *ValueNode(QKValueRef value) {
    QKExecValue record = kQKExecValueNone;
    QKExecValueSetValue(record, value);
    FixedExpression *node = new FixedExpression(record);
    QKExecValueClear(record);
    return node;
}
inline FixedExpression *TextNode(const char *text) {
    Held<QKString> s(Str(text));
    return ValueNode(s.get());
}
inline FixedExpression *FailingNode(uint32_t status) {
    return new FixedExpression(kQKExecValueNone, status);
}
