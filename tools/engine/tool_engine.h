// The engine as the project's tools run it: the engine's own initialise and open in no-UI
// mode (the predefined names, the locales, the script globals, every template, the object,
// selection and undo lists, the dispatcher, a display without windows and, on Windows, the
// native theme), without a command line, an environment or the mode's start-up. The runner
// and the packer start it this way and then add their own stacks.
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
