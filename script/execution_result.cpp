// "The result" as the execution context writes it: the variable behind it ("QKresult"),
// made when the engine opens. Before open (or after close) there is none, and the helpers
// write the engine record's result slot (platform/services/engine_record.h) instead, the
// one that the platform layer reads.

#include "script/execution_context.h"

#include "platform/services/engine_record.h"
#include "script/variable.h"

#include <cstdlib>
#include <cstring>

// Takes over the value's reference; null empties the result.
static bool QKExecSetResultAndRelease(QKValueRef value) {
    if (QKresult == nullptr) {
        QKPlatformResultSetValueAndRelease(value);
        return true;
    }
    // The value is the caller's own copy: the variable takes it over.
    QKresult->takeValue(value);
    return true;
}

// Every handler call starts with this: the variable's record is emptied in place.
void QKExecutionContext::setTheResultToEmpty() {
    if (QKresult != nullptr)
        QKresult->clear();
    else
        QKPlatformResultSetValueAndRelease(nullptr);
}

bool QKExecutionContext::setTheResultToValue(QKValueRef value) {
    QKValueRef copy;
    if (!QKValueCopy(value != nullptr ? value : kQKNull, copy))
        return false;
    return QKExecSetResultAndRelease(copy);
}

bool QKExecutionContext::assignTheResultCString(const char *text) {
    QKStringRef s;
    return QKStringCreateWithCString(text, s) && QKExecSetResultAndRelease(s);
}

bool QKExecutionContext::setTheResultToCString(const char *text) {
    assignTheResultCString(text);
    return true;
}

bool QKExecutionContext::setTheResultToOwnedCString(char *text) {
    QKStringRef s = nullptr;
    bool made = QKStringCreateWithNativeChars(text, text != nullptr ? uint32_t(std::strlen(text)) : 0, s);
    std::free(text);
    return made && QKExecSetResultAndRelease(s);
}

bool QKExecutionContext::setTheResultToReal(double value) {
    // The variable keeps a plain double.
    if (QKresult != nullptr)
        return QKresult->setReal(value);
    QKNumberRef number;
    return QKNumberCreateWithReal(value, number) && QKExecSetResultAndRelease(number);
}

bool QKExecutionContext::setTheResultToBoolean(bool value) {
    return assignTheResultCString(value ? "true" : "false");
}
