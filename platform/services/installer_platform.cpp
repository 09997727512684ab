#include "platform/services/installer_platform.h"

namespace {
const QKInstallerPlatform *s_platform = nullptr;
}

void QKInstallerSetPlatform(const QKInstallerPlatform *platform) {
    s_platform = platform;
}

const QKInstallerPlatform *QKInstallerGetPlatform() {
    return s_platform;
}
