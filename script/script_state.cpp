// The engine-wide script state.

#include "script/script_state.h"

#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "script/script_host.h"

// Holds the flags and the debugger's context stack that running scripts share, puts them all back
// to idle in one call, and decides whether an abort key press stops the scripts or is only noted.
bool QKabortflag = false;
uint32_t QKtrydepth = 0;
bool QKevaluatingtext = false;
bool QKmessagepassed = false;
QKExecutionContext *QKdebugcontexts[kQKDebugContextLimit];
uint16_t QKdebugcontextdepth = 0;

void QKScriptStateReset() {
    QKabortflag = false;
    QKtrydepth = 0;
    QKevaluatingtext = false;
    QKmessagepassed = false;
    for (QKExecutionContext *&entry : QKdebugcontexts)
        entry = nullptr;
    QKdebugcontextdepth = 0;
}

bool QKScriptInterruptCheck() {
    if (!QKdisplay->checkAbortKey())
        return false;
    // With no default stack the host is not asked, and the press counts as allowed.
    if (QKallowinterrupts && (QKdefaultstack == nullptr || !QKscripthost->get_cant_abort(QKdefaultstack)))
        return true;
    QKinterrupt = true;
    return false;
}
