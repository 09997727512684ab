// Secure mode's checks: see secure_mode_checks.h.

#include "script/secure_mode_checks.h"

#include "platform/services/engine_record.h"
#include "script/error_list.h"

bool QKSecureModeAllows(uint32_t category) {
    // The range test comes first because shifting by 32 or more is undefined; a number of 10 or
    // above is answered as not allowed. The mask holds the forbidden bits, so with 0x21 disk (0)
    // and printing (5) are refused while network (1) is allowed.
    return category < kQKSecureCategoryCount && (QKPlatformGetForbiddenCategories() & (1u << category)) == 0;
}

// Shared body of the checks below, each of which supplies its own pair of category bit and error
// number. The position is used only for a refusal, and without an error list the refusal is still
// returned.
static bool Check(uint32_t category, uint16_t error, uint16_t line, uint16_t column) {
    if (QKSecureModeAllows(category))
        return true;
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(error, line, column);
    return false;
}

bool QKSecureModeCheckDisk(uint16_t line, uint16_t column) {
    return Check(kQKSecureCategoryDisk, kQKSecureModeErrorDisk, line, column);
}
bool QKSecureModeCheckNetwork(uint16_t line, uint16_t column) {
    return Check(kQKSecureCategoryNetwork, kQKSecureModeErrorNetwork, line, column);
}
bool QKSecureModeCheckProcess(uint16_t line, uint16_t column) {
    return Check(kQKSecureCategoryProcess, kQKSecureModeErrorProcess, line, column);
}
bool QKSecureModeCheckPrinting(uint16_t line, uint16_t column) {
    return Check(kQKSecureCategoryPrinting, kQKSecureModeErrorPrinting, line, column);
}
bool QKSecureModeCheckPrivacy(uint16_t line, uint16_t column) {
    return Check(kQKSecureCategoryPrivacy, kQKSecureModeErrorPrivacy, line, column);
}
bool QKSecureModeCheckAppleScript(uint16_t line, uint16_t column) {
    return Check(kQKSecureCategoryAppleScript, kQKSecureModeErrorAppleScript, line, column);
}
bool QKSecureModeCheckDoAlternate(uint16_t line, uint16_t column) {
    return Check(kQKSecureCategoryDoAlternate, kQKSecureModeErrorDoAlternate, line, column);
}
