// The calibrated colour space that the display's colour transforms hand the system.
#pragma once

#include <windows.h>

struct QKColorSpaceInfo;

// The LOGCOLORSPACEA of a calibrated description: signature "PSOC", version 0x400, size
// 328, calibrated RGB, the graphics intent, the RGB-to-XYZ matrix's columns as the red,
// green and blue end points (2.30 fixed point), one decoding gamma for all three, no file
// name. False when the description gives no matrix.
bool QKWindowsCalibratedColorSpace(const QKColorSpaceInfo &info, LOGCOLORSPACEA &r_space);
