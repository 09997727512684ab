// The balloon of the application's notification icon.
#pragma once

#include "foundation/foundation.h"

// Title cut at 63 UTF-16 units, message at 255, with the information icon; nothing when the
// display has no notification icon.
void QKWindowsShowBalloon(QKStringRef title, QKStringRef message);
