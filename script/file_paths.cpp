// Paths given by scripts, resolved through the portable system-services interface (the
// services resolve them against the current folder; platform/services/resolved_paths.h).
// Without a services object (the host build on its own) an absolute path is only made
// canonical and a relative one cannot be resolved.

#include "script/file_paths.h"

#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "util/paths.h"

static bool QKExecPathIsAbsolute(QKStringRef path) {
    uint32_t length = QKStringGetLength(path);
    if (length >= 1 && QKStringGetCharAtIndex(path, 0) == '/')
        return true;
    return length >= 3 && QKStringGetCharAtIndex(path, 1) == ':' && QKStringGetCharAtIndex(path, 2) == '/';
}

bool QKExecResolvePath(QKStringRef path, QKStringRef &r_path) {
    if (QKSystemGetServices() != nullptr)
        return QKSystemResolvePath(path, r_path);
    if (!QKExecPathIsAbsolute(path))
        return false;
    return QKPathCanonicalise(path, r_path);
}
