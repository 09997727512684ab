// Minimal form of the debugger state (see debugger_state.h).
#include "objects/debugger_state.h"

#include "kernel/globals.h"

// Keeps the debugger globals, which start null or false, and fills or empties the kernel's
// trace-done slot for a given object.
QKStack *QKtracestack;
bool QKdebugmode;
bool QKtraceflag;
QKWindowRef QKpausedwindow;
QKExecutionContext *QKselectedcontext;

void QKDebuggerClearBreakpoints(QKObject *object) {
    if (QKtracedoneobject == object)
        QKtracedoneobject = nullptr;
}

void QKDebuggerDone(QKObject *object) {
    QKtracedoneobject = object;
}
