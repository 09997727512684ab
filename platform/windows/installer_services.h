// The Windows side of the installer's built-in commands (platform/services/installer_platform.h):
// everything but the balloon, which belongs to the display's notification icon.
#pragma once

#include "platform/services/installer_platform.h"

void QKWindowsFillInstallerPlatform(QKInstallerPlatform &r_platform);
