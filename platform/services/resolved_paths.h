// Engine paths made absolute through the services object: the separators swapped (a long
// relative path must be made absolute before it can take the long-path prefix), resolved
// against the current folder by the services, brought back to engine form and made
// canonical. Device paths ("//./pipe/x", "COM1:") stand as they are. Each answers false
// when no services object is installed or a step fails.
#pragma once

#include "foundation/foundation.h"

// An absolute, canonical engine path.
bool QKSystemResolvePath(QKStringRef path, QKStringRef &r_path);
// The same in the platform's native form, ready for the services' file operations.
bool QKSystemResolveToNative(QKStringRef path, QKStringRef &r_native);
