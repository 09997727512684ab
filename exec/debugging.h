// The "Debugging" exec module: the engine-wide properties that steer the script debugger
// (tracing, breakpoints, watched variables, the running contexts and the debug context),
// "debugdo", "breakpoint", and the assertion behind "assert". The debugger itself is
// script/debugger.h.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

// Execution error of an unknown trace stack.
constexpr uint16_t kQKExecErrorTraceStack = 454;
// The debug-context index when none is chosen.
constexpr uint16_t kQKDebugContextNone = 0xFFFF;

extern uint16_t QKtracedelay;        // "tracedelay", 500 at start
extern uint16_t QKdebugcontextindex; // "debugcontext", an index into the context stack
// The start-up values of the two above (the debugger's own settings are
// script/debugger_state.h).
void QKDebuggingResetSettings();

// Runs the text in the chosen debug context (the caller's when none is chosen, or when the
// chosen one is gone); its failures do not leave that context in error.
void QKDebuggingExecDebugDo(QKExecutionContext &ctx, QKStringRef script, uint16_t line, uint16_t column);
void QKDebuggingExecBreakpoint(QKExecutionContext &ctx, uint16_t line, uint16_t column);
// Kind 0 plain, 1 "true", 2 "false", 3 "success", 4 "failure". An assertion that does not
// hold clears the execution error list and sends "assertError" (handler name, line, column,
// the object's long id) to the context's object; kinds 0 to 2 whose condition failed to
// evaluate only set the status to error.
void QKEngineExecAssert(QKExecutionContext &ctx, uint32_t kind, bool evaluated, bool value);

// The properties' accessors are declared with the global property table (exec/
// global_property_accessors.h). "debugcontext" reads "long id,handler,line" of the chosen
// entry, and empty when none is chosen or the entry is gone (the stack shrank below the
// index); set to "object,line" it chooses the first entry of that object at that line, to a
// number n entry n (1 the bottom; 0 or beyond the stack: none). "executioncontexts" has one
// line per entry, bottom first, the asking context included. An unknown "tracestack" is 454.
