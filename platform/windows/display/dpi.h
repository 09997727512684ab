// DPI awareness and the pixel scale: the Windows answers to the resolution module's
// questions (runtime/resolution.h) and the system functions they need, which older systems
// lack and which are therefore looked up at run time, once each: "SetProcessDPIAware" and
// "IsProcessDPIAware" in "user32.dll", "GetDpiForMonitor" in "shcore.dll" (through
// GetModuleHandleA: a module the process has not loaded counts as missing). A missing
// function is no error: awareness is then not set, the process counts as not DPI aware and
// monitor scales come from the screen's device context. Main thread only.
#pragma once

#include <windows.h>

#include <cstdint>

// Calls SetProcessDPIAware when it exists; before the first window.
void QKWindowsInitializeDpiAwareness();
// IsProcessDPIAware exists and answers true.
bool QKWindowsIsDpiAware();
// Scripts may neither switch pixel scaling nor set the scale here.
bool QKWindowsPixelScaleCanChange();
bool QKWindowsPixelScaleCanBeSet();
float QKWindowsGetDefaultPixelScale();
float QKWindowsGetPlatformPixelScale();
// 1 while pixel scaling is off; else the larger of LOGPIXELSX and LOGPIXELSY over 96 (1
// without a screen device context).
float QKWindowsGetSystemPixelScale();
// The monitor's effective DPI over 96, else the screen device context's; false without a
// screen device context.
bool QKWindowsGetMonitorPixelScale(HMONITOR monitor, float &r_scale);

// Hands the Windows answers to the resolution module as its provider table (which reads
// whether pixel scaling is in use and the scale).
void QKWindowsInstallPixelScaleProvider();

// What the rules ask of the system, for tests: the look-up of a function in a module, and
// the screen's device context. Null puts the system's back; either way every function is
// looked up again at its next use.
struct QKWindowsDpiSystem {
    FARPROC (*lookup)(const char *module, const char *name);
    HDC (*getScreenDC)();
    void (*releaseScreenDC)(HDC dc);
};
void QKWindowsSetDpiSystem(const QKWindowsDpiSystem *system);
