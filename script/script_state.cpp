// The engine-wide script state.

#include "script/script_state.h"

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
