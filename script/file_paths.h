// Paths given by scripts, resolved to absolute paths of the engine's form (forward slashes)
// through the system services.
#pragma once

#include "foundation/string.h"

bool QKExecResolvePath(QKStringRef path, QKStringRef &r_path);
