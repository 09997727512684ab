// The engine-wide state of running scripts, shared by handler calls, statement lists, the
// typed evaluation's debuggable forms, "do" and "value", and the debugger. None of it is
// reentrant: scripts run on the engine fiber only.
#pragma once

#include "runtime/display.h"
#include "script/debugger.h"

#include <cstdint>

class QKExecutionContext;

// Set by an exit to top and when the engine is asked to quit; every running statement list
// stops at its next check.
extern bool QKabortflag;
// Raised by the try statement while its body runs: errors inside a try are not offered to
// the debugger.
extern uint32_t QKtrydepth;
// Set while the engine evaluates script text for itself ("do" and "value" through the
// object model), with the same effect as a try.
extern bool QKevaluatingtext;
// Set when a handler passes the message it handles.
extern bool QKmessagepassed;

// The debugger's stack of interrupted contexts, innermost last; deeper interruptions are not
// pushed.
constexpr uint16_t kQKDebugContextLimit = 100;
extern QKExecutionContext *QKdebugcontexts[kQKDebugContextLimit];
extern uint16_t QKdebugcontextdepth;

// The interrupt check before every handler call and after every loop round: true when the
// display saw the abort key and running scripts are to stop. A press is honoured only while
// "allowInterrupts" is true and the default stack's "cantAbort" is false; one that is not
// sets the flag that the function "interrupt" reports.
// Out of line: the display's check, once the display says one is due.
bool QKScriptInterruptCheck();
inline bool QKScriptInterruptRequested() {
    return QKdisplay != nullptr && QKdisplay->abortCheckIsDue() && QKScriptInterruptCheck();
}

// Resets all of the above (engine open and the tests).
void QKScriptStateReset();
