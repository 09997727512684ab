// The Windows display and the Windows side of the display's wait.
#pragma once

class QKDisplay;

// Installs the Windows table of the display's wait: the system clock, the sleep on the
// notification queue's wake-up event, and the queue itself. Call it before a display is
// made (the display's constructor starts the queue), whether or not it has windows.
void QKWindowsInstallDisplayPlatform();

// The Windows display, not yet opened; null when memory runs out.
QKDisplay *QKWindowsDisplayCreate();
