// The engine-wide state of the script debugger: what the debugging properties set, what the
// message path and the hooks (script/debugger.h) read, and the breakpoint and watch tables.
// The context stack of interrupted contexts is the script core's (script/script_state.h);
// the object that receives "traceDone" at the next main-loop step is the kernel's slot
// (QKtracedoneobject, runtime/globals.h).
#pragma once

#include "foundation/foundation.h"
#include "runtime/display.h"

#include <cstdint>

class QKObject;
class QKStack;
class QKCard;
class QKExecutionContext;

// traceUntil when tracing stops at no particular depth.
constexpr uint16_t kQKTraceUntilNone = 0xFFFF;

extern QKStack *QKtracestack;      // the "tracestack" property: the stack whose handlers are traced
extern bool QKdebugmode;           // the debugger's second switch, beside the trace stack
extern bool QKtraceflag;           // the statement hook sends "trace"
extern bool QKtracereturn;         // set by the debugger to resume; true while no debugger waits
extern bool QKtraceabort;          // set by the debugger to abort the interrupted script
extern uint16_t QKtraceuntil;      // trace only at this context depth
extern QKCard *QKdebugcard;        // the card being debugged while a debugger message runs
extern bool QKdebuggerinerror;     // a "traceError" is being handled
extern QKWindowRef QKpausedwindow;
extern QKExecutionContext *QKselectedcontext;

// One breakpoint: a line of an object's script; the condition is the debugger's, never
// evaluated by the engine. A detached entry (object null) never matches again.
struct QKBreakpoint {
    QKObject *object;
    uint32_t line;
    QKStringRef condition; // owned, never null
};

// One watched variable. A null object matches every object, a null handler every handler;
// with neither, only the global of that name is watched.
struct QKWatchedVariable {
    QKObject *object;
    QKNameRef handler;     // owned, or null
    QKNameRef variable;    // owned
    QKStringRef condition; // owned, never null; empty: always
};

extern QKBreakpoint *QKbreakpoints;
extern uint16_t QKbreakpointcount;
extern QKWatchedVariable *QKwatchedvariables;
extern uint16_t QKwatchedvariablecount;

// Appends an entry (the table takes new references); false when it is full or memory runs
// out.
bool QKDebuggerAddBreakpoint(QKObject *object, uint32_t line, QKStringRef condition);
bool QKDebuggerAddWatchedVariable(QKObject *object, QKNameRef handler, QKNameRef variable, QKStringRef condition);
// With an object: detaches it from its breakpoints (which stay, never matching again) and
// drops its watched variables, and forgets it as the "traceDone" target; object destruction
// calls it (and forgets a destroyed trace stack or debug card itself). Without one: frees
// the breakpoint table.
void QKDebuggerClearBreakpoints(QKObject *object);
void QKDebuggerFreeWatchedVariables();
// Tells the debugging object that the trace is done (the message path, after a traced
// handler): "traceDone" through the debugger's sender, script/debugger.cpp.
void QKDebuggerDone(QKObject *object);
// Everything back to its state at engine start (engine close and the tests): tables freed,
// switches off, traceReturn true.
void QKDebuggerStateReset();
