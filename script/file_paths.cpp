// Paths given by scripts, resolved through the portable system-services interface: made
// native, resolved against the current folder by the services, made engine form again and
// canonicalised.
//
// Minimal form: the utility library's path canonicaliser is not built, so the platform's
// text rules (platform/services/path_rules.h) do it; without a services object (the host
// build on its own) an absolute path is only canonicalised and a relative one cannot be
// resolved.

#include "script/file_paths.h"

#include "platform/services/path_rules.h"
#include "platform/services/system_services.h"

#include <string>

static std::wstring QKExecWideOf(QKStringRef string) {
    uint32_t length = QKStringGetLength(string);
    std::wstring wide(length, L'\0');
    for (uint32_t i = 0; i < length; i++)
        wide[i] = wchar_t(QKStringGetCharAtIndex(string, i));
    return wide;
}

static bool QKExecStringOfWide(const std::wstring &wide, QKStringRef &r_string) {
    std::u16string units(wide.size(), u'\0');
    for (size_t i = 0; i < wide.size(); i++)
        units[i] = char16_t(wide[i]);
    return QKStringCreateWithChars(units.data(), uint32_t(units.size()), r_string);
}

static bool QKExecPathIsAbsolute(QKStringRef path) {
    uint32_t length = QKStringGetLength(path);
    if (length >= 1 && QKStringGetCharAtIndex(path, 0) == '/')
        return true;
    return length >= 3 && QKStringGetCharAtIndex(path, 1) == ':' && QKStringGetCharAtIndex(path, 2) == '/';
}

bool QKExecResolvePath(QKStringRef path, QKStringRef &r_path) {
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef engine = nullptr;
    if (services != nullptr) {
        QKStringRef native = nullptr, resolved = nullptr;
        bool ok = services->pathToNative(path, native) && services->resolvePath(native, resolved) &&
                  services->pathFromNative(resolved, engine);
        QKValueRelease(native);
        QKValueRelease(resolved);
        if (!ok) {
            QKValueRelease(engine);
            return false;
        }
    } else {
        if (!QKExecPathIsAbsolute(path))
            return false;
        engine = QKValueRetain(path);
    }
    bool made = QKExecStringOfWide(QKWindowsPathCanonicalise(QKExecWideOf(engine)), r_path);
    QKValueRelease(engine);
    return made;
}
