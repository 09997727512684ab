/*
 * Keeps the single services pointer and forwards environment calls through it, answering false
 * while it is null; replaceFile is the fallback form, built from the object's own virtual file
 * operations.
 */
#include "platform/services/system_services.h"

static QKSystemServices *s_services = nullptr;

void QKSystemSetServices(QKSystemServices *services) {
    s_services = services;
}

QKSystemServices *QKSystemGetServices() {
    return s_services;
}

bool QKSystemSetEnvironmentVariable(QKStringRef name, QKStringRef value) {
    return s_services != nullptr && s_services->setEnv(name, value);
}

bool QKSystemUnsetEnvironmentVariable(QKStringRef name) {
    // Removal goes through the same setEnv slot, with a null value in place of a text.
    return s_services != nullptr && s_services->setEnv(name, nullptr);
}

bool QKSystemGetEnvironmentVariable(QKStringRef name, QKStringRef &r_value) {
    return s_services != nullptr && s_services->getEnv(name, r_value);
}

bool QKSystemServices::replaceFile(QKStringRef from, QKStringRef to) {
    if (!fileExists(to))
        return renameFileOrFolder(from, to);
    QKStringRef aside = nullptr;
    if (!QKStringFormat(aside, "%@.~0.old", to))
        return false;
    if (fileExists(aside))
        deleteFile(aside);
    bool replaced = false;
    if (renameFileOrFolder(to, aside)) {
        // The old file is still whole under the aside name here, so a failed rename can be undone.
        replaced = renameFileOrFolder(from, to);
        if (replaced)
            deleteFile(aside);
        else
            renameFileOrFolder(aside, to);
    }
    QKValueRelease(aside);
    return replaced;
}
