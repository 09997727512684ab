// Secure mode's set type, mask and queries: see secure_mode.h.

#include "exec/secure_mode.h"

#include "platform/services/engine_record.h"

// The category count fixes the array's length: an extra row without a raised count fails to
// compile, while a raised count without a new row leaves an entry with a null name.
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

// Unknown bits are dropped before they reach the engine record, so a value made only of such bits
// adds nothing.
void QKSecureModeForbidCategories(uint32_t categories) {
    QKPlatformForbidCategories(categories & kQKSecureModeAllCategories);
}

void QKSecureModeForbidAll() {
    QKPlatformForbidCategories(kQKSecureModeAllCategories);
}

// These queries only answer and record no error. A caller that must fail the script uses a check
// or throws by itself, as QKScriptingExecSendToProgram does for "process".
bool QKSecureModeCanAccessDisk() { return QKSecureModeAllows(kQKSecureCategoryDisk); }
bool QKSecureModeCanAccessNetwork() { return QKSecureModeAllows(kQKSecureCategoryNetwork); }
bool QKSecureModeCanPrint() { return QKSecureModeAllows(kQKSecureCategoryPrinting); }
bool QKSecureModeCanUseAppleScript() { return QKSecureModeAllows(kQKSecureCategoryAppleScript); }
bool QKSecureModeCanDoAlternate() { return QKSecureModeAllows(kQKSecureCategoryDoAlternate); }
bool QKSecureModeCanLoadExternals() { return QKSecureModeAllows(kQKSecureCategoryExternal); }
