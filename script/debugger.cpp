// The debugger hooks.

#include "script/debugger.h"

#include "objects/debugger_state.h"
#include "script/execution_context.h"

bool QKDebuggerIsActive() {
    return false;
}

void QKDebuggerStatementHook(QKExecutionContext &, uint16_t, uint16_t) {}

void QKDebuggerBreakpoint(QKExecutionContext &, uint16_t, uint16_t) {}

bool QKDebuggerError(QKExecutionContext &, uint16_t, uint16_t, uint16_t) {
    return false;
}

void QKDebuggerDone(QKExecutionContext &) {}

void QKDebuggerUpdateVariableValue(QKExecutionContext &, const QKExecValue &, QKNameRef) {}

void QKDebuggerInterrupt(QKExecutionContext &, QKNameRef, uint16_t, uint16_t, uint16_t, QKStringRef) {}

void QKDebuggerSendMessage(QKExecutionContext &, QKNameRef, QKParameter *) {}

bool QKDebuggerGetBreakpoints(QKStringRef &r_text) {
    return QKStringCreateWithCString("", r_text);
}

void QKDebuggerSetBreakpoints(QKExecutionContext &, QKStringRef) {}

bool QKDebuggerGetWatchedVariables(QKStringRef &r_text) {
    return QKStringCreateWithCString("", r_text);
}

void QKDebuggerSetWatchedVariables(QKExecutionContext &, QKStringRef) {}

void QKDebuggerClearWatchedVariables() {}

void QKDebuggerNotifyVariableChange(QKExecutionContext &, QKNameRef, bool, const QKExecValue &) {}

static QKObjectReferenceResolver s_resolver;

void QKInterfaceSetObjectReferenceResolver(QKObjectReferenceResolver resolver) {
    s_resolver = resolver;
}

bool QKInterfaceResolveObjectReference(QKExecutionContext &context, QKStringRef text, QKObjectPart &r_found) {
    r_found = {nullptr, 0};
    return s_resolver != nullptr && s_resolver(context, text, r_found);
}
