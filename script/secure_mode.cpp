// Secure mode's category checks.

#include "script/secure_mode.h"

#include "platform/services/engine_record.h"
#include "script/error_list.h"
#include "script/execution_context.h"

bool QKSecureModeCheckDisk(uint16_t line, uint16_t column) {
    if (QKPlatformCanAccessDisk())
        return true;
    // A missing error list does not change the answer: the refusal still comes back as false and
    // only the entry is lost, so callers must go by the result, not by the list.
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(kQKExecErrorDiskAccess, line, column);
    return false;
}

bool QKSecureModeCheckNetwork(uint16_t, uint16_t) {
    return true;
}

bool QKSecureModeCheckProcess(uint16_t, uint16_t) {
    return true;
}

bool QKSecureModeCheckPrinting(uint16_t, uint16_t) {
    return true;
}

bool QKSecureModeCheckPrivacy(uint16_t, uint16_t) {
    return true;
}
