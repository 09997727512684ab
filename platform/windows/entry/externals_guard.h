// The plug-in call guard and the main-thread post of the plug-in interfaces on Windows.
#pragma once

// Installs both: the vectored exception handler is added once.
void QKWindowsInstallExternalsGuard();
