// What the object base reads and writes of the script debugger: the trace stack (global
// property "tracestack"), debug mode, the trace flag, the window of a paused script, the
// selected execution context.
//
// Minimal form: the debugger (issue 'Control structures, ..., debugger hooks ...') is not
// built. Nothing turns debug mode on, so nothing is traced; there is no breakpoint table,
// and "traceDone" is queued on the kernel's slot for the next main-loop step. The debugger
// issue replaces these two files with its own.
#pragma once

#include "kernel/display.h"

#include <cstdint>

class QKObject;
class QKStack;
class QKExecutionContext;

extern QKStack *QKtracestack;
extern bool QKdebugmode;
extern bool QKtraceflag;
extern QKWindowRef QKpausedwindow;
extern QKExecutionContext *QKselectedcontext;

// Removes the object's breakpoints; the object is forgotten wherever the debugger holds it.
void QKDebuggerClearBreakpoints(QKObject *object);
// Tells the debugging object that the trace is done.
void QKDebuggerDone(QKObject *object);
