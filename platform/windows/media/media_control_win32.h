// The media-control table over mciSendCommandW and the "QKVideoWinClass" movie windows
// (platform/services/media_control.h).
#pragma once

#include <windows.h>

#include "platform/services/media_control.h"

// The table; window records reach it as native handles through the display's resolver.
const QKMediaControlProvider *QKWindowsMediaControlProvider(HWND (*window_handle)(QKWindowRef window));
