// The single-instance step over the display: handing this process's command line to a
// running instance, and receiving one.
#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/foundation.h"

class QKParameter;

// When another instance of this executable runs for the same main stack, hands it this
// process's command line and answers true (the process should then end with exit code 0);
// otherwise registers this instance and answers false. Every failure answers false.
bool QKRelaunchHandOver(QKStringRef main_stack_name);

// A second instance's WM_COPYDATA: "relaunch" with its arguments to the first main stack.
// Answers 0 when the data is no hand-over or nothing handled it; else 1 when "the result"
// says "background", or the default stack's window (1 when it has none).
LRESULT QKWindowsReceiveHandOver(const COPYDATASTRUCT *data);

// A second instance's command line as handler parameters, one string each: arguments are
// separated by white space, a double-quoted one runs to the next quote (an empty pair gives
// none), and backslashes become slashes. False when memory runs out.
bool QKWindowsSplitCommandLine(const char16_t *units, uint32_t count, QKParameter *&r_parameters);
