// The kernel's globals as far as they are built: the engine record that the kernel shares
// with the platform layer (platform/services/engine_record.h). The kernel owns the values:
// the command line and scripts set them, and engine close releases what the record holds.
//
// Minimal form: the engine kernel (initialise, open, close, the global defaults) is not
// built. The kernel issue turns the record's kernel fields (the memory-exhausted flag, "-m",
// the no-UI flag, the error-number cell, the engine path, the string settings) into its
// globals, which the platform layer keeps reading through the record.
#pragma once

#include "platform/services/engine_record.h"

// Releases the record's strings (settings and paths) and empties the record's result and
// error slots; the flags keep their values. Engine close calls it last.
void QKEngineStateFinalize();
