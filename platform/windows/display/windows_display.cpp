// The Windows display.
//
// Minimal form: windows, the event wait with its message pump and the window procedure are
// not built yet (issue 33 'Windows display object, event wait, window procedure ...'). This
// display is the base display that accepts messages from other threads: their adds take the
// display's lock (at most 1000 ms, else they fail) and wake the loop through the
// notification queue's wake-up event, since there is no window to post message 1024 to.
#include <windows.h>

#include "platform/windows/display/windows_display.h"

#include "kernel/display.h"
#include "platform/services/system_services.h"
#include "platform/windows/notify.h"

#include <cmath>
#include <new>

namespace {

double WindowsCurrentTime() {
    if (QKSystemServices *services = QKSystemGetServices())
        return services->getCurrentTime();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // 100 ns units since 1601 to seconds since 1970.
    return double(t.QuadPart - 116444736000000000ULL) / 1e7;
}

// Select returns at once on empty sets, so with no socket to watch (the socket layer is not
// built) the wait sleeps on the wake-up event, which every post and wakeWait signal.
bool WindowsSleep(double seconds) {
    double milliseconds = std::ceil(seconds * 1000.0);
    DWORD timeout = milliseconds > 0.0 ? (milliseconds < 4294967294.0 ? DWORD(milliseconds) : 4294967294u) : 0;
    HANDLE event = static_cast<HANDLE>(QKNotifyGetWakeEvent());
    if (event == nullptr) {
        SleepEx(timeout, FALSE);
        return false;
    }
    return WaitForSingleObject(event, timeout) == WAIT_OBJECT_0;
}

const QKDisplayPlatform kWindowsPlatform = {
    .currentTime = WindowsCurrentTime,
    .sleep = WindowsSleep,
    .notifyInitialize = QKNotifyInitialize,
    .notifyFinalize = QKNotifyFinalize,
    .notifyDispatch = QKNotifyDispatch,
    .wake = QKNotifyWake,
};

class QKWindowsDisplay : public QKDisplay {
public:
    QKWindowsDisplay() { acceptCrossThreadMessages(); }
};

} // namespace

void QKWindowsInstallDisplayPlatform() {
    QKDisplaySetPlatform(&kWindowsPlatform);
}

QKDisplay *QKWindowsDisplayCreate() {
    QKWindowsInstallDisplayPlatform();
    return new (std::nothrow) QKWindowsDisplay;
}
