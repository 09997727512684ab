// The debugger's engine-wide state and its tables. The tables are plain arrays that grow
// by one entry; the debugger sets them a whole text at a time.
#include "script/debugger_state.h"

#include "runtime/globals.h"

// Holds the switches of the script debugger together with its breakpoint and watch tables, which
// share one growth step. Adding an entry first makes room, then fills the slot at the old count
// and raises the count, so the count covers filled slots only. The tables own the strings and
// names in their entries but not the objects. An object that goes away therefore has to pass
// through QKDebuggerClearBreakpoints, or both tables would keep a dangling pointer.
QKStack *QKtracestack;
bool QKdebugmode;
bool QKtraceflag;
bool QKtracereturn = true;
bool QKtraceabort;
uint16_t QKtraceuntil = kQKTraceUntilNone;
QKCard *QKdebugcard;
bool QKdebuggerinerror;
QKWindowRef QKpausedwindow;
QKExecutionContext *QKselectedcontext;

QKBreakpoint *QKbreakpoints;
uint16_t QKbreakpointcount;
QKWatchedVariable *QKwatchedvariables;
uint16_t QKwatchedvariablecount;

// Room for one more entry of a table of count entries; the counts are 16-bit.
template <typename T> static bool GrowTable(T *&x_table, uint16_t count) {
    // A count of 65535 is refused because the caller's increment would wrap it to 0 and lose track
    // of the whole table.
    if (count == UINT16_MAX)
        return false;
    void *block = nullptr;
    if (!QKMemoryReallocate(x_table, (size_t(count) + 1) * sizeof(T), block))
        return false;
    // The pointer changes only after success, so after a failure the table and its count still
    // belong together.
    x_table = static_cast<T *>(block);
    return true;
}

static QKStringRef RetainedOrEmpty(QKStringRef text) {
    return QKValueRetain(text != nullptr ? text : kQKEmptyString);
}

bool QKDebuggerAddBreakpoint(QKObject *object, uint32_t line, QKStringRef condition) {
    if (!GrowTable(QKbreakpoints, QKbreakpointcount))
        return false;
    QKbreakpoints[QKbreakpointcount++] = {object, line, RetainedOrEmpty(condition)};
    return true;
}

bool QKDebuggerAddWatchedVariable(QKObject *object, QKNameRef handler, QKNameRef variable, QKStringRef condition) {
    if (!GrowTable(QKwatchedvariables, QKwatchedvariablecount))
        return false;
    QKWatchedVariable &entry = QKwatchedvariables[QKwatchedvariablecount++];
    entry.object = object;
    entry.handler = handler != nullptr ? QKValueRetain(handler) : nullptr;
    entry.variable = QKValueRetain(variable);
    entry.condition = RetainedOrEmpty(condition);
    return true;
}

static void FreeBreakpoints() {
    for (uint16_t i = 0; i < QKbreakpointcount; i++)
        QKValueRelease(QKbreakpoints[i].condition);
    QKMemoryDeallocate(QKbreakpoints);
    QKbreakpoints = nullptr;
    QKbreakpointcount = 0;
}

static void ReleaseWatch(QKWatchedVariable &entry) {
    QKValueRelease(entry.handler);
    QKValueRelease(entry.variable);
    QKValueRelease(entry.condition);
}

void QKDebuggerFreeWatchedVariables() {
    for (uint16_t i = 0; i < QKwatchedvariablecount; i++)
        ReleaseWatch(QKwatchedvariables[i]);
    QKMemoryDeallocate(QKwatchedvariables);
    QKwatchedvariables = nullptr;
    QKwatchedvariablecount = 0;
}

// A destroyed object's watches go: detached, they would watch every object.
static void DropWatchesOf(QKObject *object) {
    // Survivors move down in place and carry their references with them. For watches on A, B, A
    // with A destroyed, the first is released, B moves from slot 1 to slot 0, the last is released
    // and the count ends at 1; slots past the count are stale and must not be released.
    uint16_t kept = 0;
    for (uint16_t i = 0; i < QKwatchedvariablecount; i++) {
        if (QKwatchedvariables[i].object == object)
            ReleaseWatch(QKwatchedvariables[i]);
        else
            QKwatchedvariables[kept++] = QKwatchedvariables[i];
    }
    QKwatchedvariablecount = kept;
}

void QKDebuggerClearBreakpoints(QKObject *object) {
    if (object == nullptr) {
        FreeBreakpoints();
        return;
    }
    for (uint16_t i = 0; i < QKbreakpointcount; i++) {
        QKBreakpoint &entry = QKbreakpoints[i];
        if (entry.object != object)
            continue;
        entry.object = nullptr;
        QKValueRelease(entry.condition);
        // The new condition is an owned empty string, since FreeBreakpoints releases the condition
        // of detached entries too. The entry also still counts in QKbreakpointcount.
        entry.condition = RetainedOrEmpty(nullptr);
    }
    DropWatchesOf(object);
    if (QKtracedoneobject == object)
        QKtracedoneobject = nullptr;
}

void QKDebuggerStateReset() {
    FreeBreakpoints();
    QKDebuggerFreeWatchedVariables();
    QKtracestack = nullptr;
    QKdebugmode = false;
    QKtraceflag = false;
    QKtracereturn = true;
    QKtraceabort = false;
    QKtraceuntil = kQKTraceUntilNone;
    QKdebugcard = nullptr;
    QKdebuggerinerror = false;
    QKpausedwindow = nullptr;
    QKselectedcontext = nullptr;
}
