// "The result" as the execution context writes it.
//
// Minimal form: the result variable ("QKresult", a minimal QKVariable) comes with the kernel
// issue's engine open, which routes the engine record's result to it; until that lands the
// helpers write the engine record's result (platform/services/engine_record.h), the one
// place that the platform layer reads as well.

#include "script/execution_context.h"

#include "platform/services/engine_record.h"

#include <cstdlib>
#include <cstring>

void QKExecutionContext::setTheResultToEmpty() {
    QKPlatformResultClear();
}

bool QKExecutionContext::setTheResultToValue(QKValueRef value) {
    QKValueRef copy;
    if (!QKValueCopy(value != nullptr ? value : kQKNull, copy))
        return false;
    QKPlatformResultSetValueAndRelease(copy);
    return true;
}

bool QKExecutionContext::assignTheResultCString(const char *text) {
    QKStringRef s;
    if (!QKStringCreateWithCString(text, s))
        return false;
    QKPlatformResultSetValueAndRelease(s);
    return true;
}

bool QKExecutionContext::setTheResultToCString(const char *text) {
    assignTheResultCString(text);
    return true;
}

bool QKExecutionContext::setTheResultToOwnedCString(char *text) {
    QKStringRef s = nullptr;
    bool made = QKStringCreateWithNativeChars(text, text != nullptr ? uint32_t(std::strlen(text)) : 0, s);
    std::free(text);
    if (!made)
        return false;
    QKPlatformResultSetValueAndRelease(s);
    return true;
}

bool QKExecutionContext::setTheResultToReal(double value) {
    QKNumberRef number;
    if (!QKNumberCreateWithReal(value, number))
        return false;
    QKPlatformResultSetValueAndRelease(number);
    return true;
}

bool QKExecutionContext::setTheResultToBoolean(bool value) {
    return assignTheResultCString(value ? "true" : "false");
}
