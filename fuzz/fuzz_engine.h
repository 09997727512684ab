// The engine as the stack-file fuzzers need it: foundation, names, error lists, the result
// variable, a display without a user interface and a dispatcher, scripts that compile to
// no handlers (so script-only stacks are made), the font table and the file byte order.
#pragma once

#include <cstdlib>

#include "foundation/foundation.h"
#include "stacks/dispatcher.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/deletion_pool.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/variable.h"
#include "stacks/logical_font_table.h"
#include "formats/stream_primitives.h"

inline bool QKFuzzAcceptScript(QKHandlerList &, QKObject *, QKStringRef) {
    return true;
}

// Called from LLVMFuzzerInitialize, whose frame stands for the engine fiber's base.
inline void QKFuzzEngineInitialize(void *stack_top) {
    if (!QKFoundationInitialize() || !QKEngineResetGlobals())
        abort();
    QKNamesInitialize();
    if (!QKScriptErrorListsCreate() || !QKVariable::createWithCString("QKresult", QKresult) ||
        !QKDeletionPoolCreateRoot())
        abort();
    QKEngineStateUseResultVariable();
    QKdisplay = new QKDisplay;
    QKdispatcher = new QKDispatcher;
    QKstacktop = stack_top;
    QKHandlerListSetCompiler(QKFuzzAcceptScript);
    QKLogicalFontTableInit();
    QKStreamSwapBytes = true;
    QKnoui = true;
}
