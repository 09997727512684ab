// The engine as far as the project's tools need it, without a user interface: the value
// library's names, the error lists, the result, URL-result and dialog-data variables, the
// globals "msg" and "each", the dispatcher, a display without windows and the native theme
// (on Windows, when visual styles are on; it sets the look as the engine's open does). The
// runner and the packer start it this way.
#pragma once

class QKFileHandle;

// The program path names the engine (backslashes become slashes); the two streams, when
// given, take the engine's standard output and standard error. The value library must be
// initialised first.
bool QKToolEngineSetUp(const char *program, QKFileHandle *out, QKFileHandle *err);
void QKToolEngineTearDown();

// Runs body on a thread of its own whose stack is the engine fiber's (the default stack
// limit; times kQKStackDepthScale in a sanitized build), its base and size known to the
// recursion check as the main loop makes them known for its fiber: a runaway recursion then
// ends in the script error of the recursion limit instead of overflowing the stack. A tool
// that runs handlers sets the engine up and runs them inside body. Answers body's answer,
// or -1 when the thread cannot be made.
int QKToolEngineRun(int (*body)(void *), void *argument);
