// The Windows side of the date functions: installed when the system services are made.
#pragma once

void QKWindowsInstallDateTimeProvider();
