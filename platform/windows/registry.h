// The registry and media-control operations of the optional-service interface, and the
// value-type names.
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

// Writes "ROOT\key\value" (the key is created when missing) with a type number: data for
// types 3, 4, 5 and above 7, a string (stored in UTF-16 with its NUL) for 1, 2, 6 and 7,
// nothing for 0. An empty value deletes the value. A value of the wrong kind answers false
// with no error; other failures come back in r_error ("bad key", "bad key specified",
// "can't create key", "can't set value", "can't delete value"), success leaves it null.
bool QKWindowsRegistrySet(QKStringRef path, QKValueRef value, uint32_t type, QKStringRef &r_error);
// Deletes "ROOT\key" with everything below it ("no key", "bad key", "could not delete
// key"); success clears the result.
bool QKWindowsRegistryDelete(QKStringRef path, QKStringRef &r_error);
// The subkeys of "ROOT\key" (or of the root), one per line ("bad key").
bool QKWindowsRegistryList(QKStringRef path, QKStringRef &r_list, QKStringRef &r_error);

// Sends a command string to the media control interface. The text is the reply, or the
// system's message for the error when r_error is set.
bool QKWindowsMediaControlString(QKStringRef command, QKStringRef &r_text, bool &r_error);
