// The Windows form of the stack-window provider (stacks/stack_window_provider.h): stack
// windows are the display's window records over real windows of the engine's classes,
// painted through the display's memory device contexts.
#pragma once

// Installs the provider; the display installs it when it is made.
void QKWindowsInstallStackWindowProvider();
