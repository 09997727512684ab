// Secure mode's category checks.

#include "script/secure_mode.h"

#include "script/error_list.h"
#include "script/execution_context.h"

bool QKsecurediskallowed = true;

bool QKSecureModeCheckDisk(uint16_t line, uint16_t column) {
    if (QKsecurediskallowed)
        return true;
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
