// What the Windows layer adds to the engine record (platform/services/engine_record.h): the
// system's last error as the engine's error number, and the display's wait without
// dispatching, which the layer installs in the record when the services are made.
#pragma once

// Records the calling thread's last system error as the engine's error number.
void QKPlatformRecordSystemError();

// Waits up to the time on the notification queue's wake-up event, runs the safe
// notifications and answers whether the user aborted. The Windows display puts its event
// wait in its place while it is open; without it there is no abort key, so this one never
// reports an abort.
bool QKWindowsWaitWithoutDispatching(double seconds);
