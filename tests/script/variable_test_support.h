// The text of a variable's value, for the variable and behaviour tests.
#pragma once

#include "script/execution_context.h"
#include "script/variable.h"
#include "script_test_support.h"

inline std::string VariableText(QKExecutionContext &context, QKVariable *v) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(context.convertToString(v->getValueRef(), s));
    std::string out = Native(s);
    QKValueRelease(s);
    return out;
}
