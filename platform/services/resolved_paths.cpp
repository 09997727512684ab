#include "platform/services/resolved_paths.h"

#include "platform/services/path_rules.h"
#include "platform/services/system_services.h"
#include "util/paths.h"

#include <string>

static bool IsDevicePath(QKStringRef path) {
    uint32_t length = QKStringGetLength(path);
    std::wstring wide(length, L'\0');
    for (uint32_t i = 0; i < length; i++)
        wide[i] = wchar_t(QKStringGetCharAtIndex(path, i));
    return QKWindowsPathIsDevice(wide);
}

bool QKSystemResolvePath(QKStringRef path, QKStringRef &r_path) {
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr)
        return false;
    if (IsDevicePath(path)) {
        r_path = QKValueRetain(path);
        return true;
    }
    QKStringRef swapped = nullptr, resolved = nullptr, engine = nullptr;
    bool ok = QKPathSwapSlashes(path, swapped) && services->resolvePath(swapped, resolved) &&
              services->pathFromNative(resolved, engine) && QKPathCanonicalise(engine, r_path);
    QKValueRelease(swapped);
    QKValueRelease(resolved);
    QKValueRelease(engine);
    return ok;
}

bool QKSystemResolveToNative(QKStringRef path, QKStringRef &r_native) {
    QKStringRef resolved = nullptr;
    if (!QKSystemResolvePath(path, resolved))
        return false;
    bool ok = QKSystemGetServices()->pathToNative(resolved, r_native);
    QKValueRelease(resolved);
    return ok;
}
