#include "platform/windows/engine_support.h"

#include <windows.h>

#include "platform/services/engine_record.h"
#include "platform/windows/notify.h"

void QKPlatformRecordSystemError() {
    *QKPlatformErrnoCell() = static_cast<int>(GetLastError());
}

bool QKWindowsWaitWithoutDispatching(double seconds) {
    HANDLE wake = static_cast<HANDLE>(QKNotifyGetWakeEvent());
    DWORD milliseconds = seconds > 0.0 ? DWORD(seconds * 1000.0) : 0;
    if (wake != nullptr)
        WaitForSingleObject(wake, milliseconds);
    else
        SleepEx(milliseconds, FALSE);
    QKNotifyDispatch(false);
    return false;
}
