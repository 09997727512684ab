// The engine as far as the project's tools need it, without a user interface: the value
// library's names, the error lists, the result, URL-result and dialog-data variables, the
// globals "msg" and "each", the dispatcher and a display without windows. The runner and the packer start it this way.
#pragma once

class QKFileHandle;

// The program path names the engine (backslashes become slashes); the two streams, when
// given, take the engine's standard output and standard error. The value library must be
// initialised first.
bool QKToolEngineSetUp(const char *program, QKFileHandle *out, QKFileHandle *err);
void QKToolEngineTearDown();
