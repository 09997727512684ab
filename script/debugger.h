// The debugger hooks. The engine has no debugger of its own: it lets one written as a script
// take control. While tracing is on or a breakpoint is set, the statement runners call the
// statement hook before each statement, and failures go to the error hook; each hook sends a
// debugger message ("trace", "traceBreak", "traceError", "updateVariable", "traceDone") to
// the executing object, whose message path leads to the debugger's script, and keeps the
// interrupted script waiting in the display's event loop until that script sets traceReturn.
//
// The state the hooks read and write (trace flag, breakpoint and watch tables, ...) is in
// script/debugger_state.h; the stack of interrupted contexts in script/script_state.h.
#pragma once

#include "foundation/foundation.h"
#include "script/exec_value.h"

#include <cstdint>

class QKExecutionContext;
class QKObject;
class QKParameter;

// Execution error of an interrupted handler, with the object's long id as hint.
constexpr uint16_t kQKExecErrorDebuggerInterrupt = 353;

// The debugger's state read on every statement and call (script/debugger_state.h owns the
// first two; the last is set while the debugger's handler of a message runs).
extern bool QKtraceflag;
extern uint16_t QKbreakpointcount;
extern bool QKdebuggerhandlingmessage;

// True while tracing or while any breakpoint is set: then the statement runners call the
// statement hook and offer failures to the error hook. Inline: it is asked before every
// statement and every call.
inline bool QKDebuggerIsActive() {
    return (QKtraceflag || QKbreakpointcount != 0) && !QKdebuggerhandlingmessage;
}

// Before each statement (and at a handler's first and last lines, column 0).
void QKDebuggerStatementHook(QKExecutionContext &context, uint16_t line, uint16_t column);
// The breakpoint command.
void QKDebuggerBreakpoint(QKExecutionContext &context, uint16_t line, uint16_t column);
// A failed statement or debuggable evaluation, offered to the debugger ("traceError");
// answers whether to try it again: only while tracing stays on and nothing aborted. Inside a
// try, inside an evaluation of script text, with error dialogs locked and while a
// "traceError" is handled it sends nothing and answers false.
bool QKDebuggerError(QKExecutionContext &context, uint16_t line, uint16_t column, uint16_t error);
// The end of a traced run: sends "traceDone".
void QKDebuggerDone(QKExecutionContext &context);
// A watched variable changed (called by the variable's synchronisation).
void QKDebuggerUpdateVariableValue(QKExecutionContext &context, const QKExecValue &value, QKNameRef name);
// The common body of the senders above: the context is pushed on the context stack (when
// there is room) for the length of the message. With an error code the code and 353 are
// recorded and the error list's text is the fourth parameter; else the info, when not
// empty. Info may be null.
void QKDebuggerInterrupt(QKExecutionContext &context, QKNameRef message, uint16_t line, uint16_t column,
                         uint16_t error, QKStringRef info);
// Sends one debugger message along the context's object's message path and, when a handler
// took it, waits in the display (10-second slices) until traceReturn is set.
void QKDebuggerSendMessage(QKExecutionContext &context, QKNameRef message, QKParameter *parameters);

// The texts of the breakpoints and watchedVariables properties. Get answers a new string;
// Set replaces the table, skipping every line that cannot be read.
bool QKDebuggerGetBreakpoints(QKStringRef &r_text);
void QKDebuggerSetBreakpoints(QKExecutionContext &context, QKStringRef text);
bool QKDebuggerGetWatchedVariables(QKStringRef &r_text);
void QKDebuggerSetWatchedVariables(QKExecutionContext &context, QKStringRef text);
void QKDebuggerClearWatchedVariables();
// QKDebuggerClearBreakpoints (object or null) is in script/debugger_state.h: object
// destruction calls it.

// Whether a change of the variable (a global when is_global) in the context's handler is
// watched; when it is and its condition holds, the debugger is told. Called by the
// variable's synchronisation with notify set.
void QKDebuggerNotifyVariableChange(QKExecutionContext &context, QKNameRef name, bool is_global,
                                    const QKExecValue &value);

// ---------------------------------------------------------------------------------------
// Object references of breakpoint and watch lines: the text is parsed and resolved as a
// chunk expression, parse errors suppressed. The chunk expressions install the resolver.

struct QKObjectPart {
    QKObject *object;
    uint32_t part;
};
using QKObjectReferenceResolver = bool (*)(QKExecutionContext &context, QKStringRef text, QKObjectPart &r_found);
// Null puts the default back.
void QKInterfaceSetObjectReferenceResolver(QKObjectReferenceResolver resolver);
// The default: the chunk expressions install theirs at start-up.
void QKInterfaceSetDefaultObjectReferenceResolver(QKObjectReferenceResolver resolver);
bool QKInterfaceResolveObjectReference(QKExecutionContext &context, QKStringRef text, QKObjectPart &r_found);
