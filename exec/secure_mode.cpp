// Secure mode's categories, queries and checks: see secure_mode.h.

#include "exec/secure_mode.h"

#include "platform/services/engine_record.h"
#include "script/error_list.h"

static const QKExecSetTypeElement kCategories[kQKSecureCategoryCount] = {
    {"disk", kQKSecureCategoryDisk},
    {"network", kQKSecureCategoryNetwork},
    {"process", kQKSecureCategoryProcess},
    {"registryRead", kQKSecureCategoryRegistryRead},
    {"registryWrite", kQKSecureCategoryRegistryWrite},
    {"printing", kQKSecureCategoryPrinting},
    {"privacy", kQKSecureCategoryPrivacy},
    {"applescript", kQKSecureCategoryAppleScript},
    {"doalternate", kQKSecureCategoryDoAlternate},
    {"external", kQKSecureCategoryExternal},
};
const QKExecSetTypeInfo kQKSecurityCategoriesTypeInfo = {"Engine.SecurityCategories", kQKSecureCategoryCount,
                                                         kCategories};

uint32_t QKSecureModeGetForbiddenCategories() {
    return QKPlatformGetForbiddenCategories();
}

void QKSecureModeForbidCategories(uint32_t categories) {
    QKPlatformForbidCategories(categories & kQKSecureModeAllCategories);
}

void QKSecureModeForbidAll() {
    QKPlatformForbidCategories(kQKSecureModeAllCategories);
}

bool QKSecureModeAllows(uint32_t category) {
    return category < kQKSecureCategoryCount && (QKPlatformGetForbiddenCategories() & (1u << category)) == 0;
}

bool QKSecureModeCanAccessDisk() { return QKSecureModeAllows(kQKSecureCategoryDisk); }
bool QKSecureModeCanAccessNetwork() { return QKSecureModeAllows(kQKSecureCategoryNetwork); }
bool QKSecureModeCanPrint() { return QKSecureModeAllows(kQKSecureCategoryPrinting); }
bool QKSecureModeCanUseAppleScript() { return QKSecureModeAllows(kQKSecureCategoryAppleScript); }
bool QKSecureModeCanDoAlternate() { return QKSecureModeAllows(kQKSecureCategoryDoAlternate); }
bool QKSecureModeCanLoadExternals() { return QKSecureModeAllows(kQKSecureCategoryExternal); }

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
