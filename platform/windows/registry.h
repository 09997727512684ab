// Registry reads of the optional-service interface, and the value-type names.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

// The type number of a value-type name (caseless); a missing or unknown name gives 1
// (string).
uint32_t QKRegistryTypeFromName(QKStringRef name);
// The first name of a type number; an unknown number gives the empty string and false.
bool QKRegistryTypeName(uint32_t type, QKStringRef &r_name);

// Reads "ROOT\key\value". Failures a script should see come back in r_error ("no key",
// "bad key", "can't find key") with the answer true; false only when memory runs out.
// A value name that is really a key answers the empty string with type "none". Zero-byte
// values leave value and type null.
bool QKWindowsRegistryQuery(QKStringRef path, QKValueRef &r_value, QKStringRef &r_type, QKStringRef &r_error);
