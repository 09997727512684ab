// The mode hooks: the fixed set of small functions through which the engine asks its mode
// (this build is the installer mode) at fixed places. Each is a plain function without
// state. Hooks over objects that are not built yet (stacks, object streams, windows,
// dialogs) come with those objects.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKDispatcher;
class QKVariable;
class QKExecutionContext;

// Process entry and engine initialise and open.
void QKModePreInitialize();
bool QKModeAddProgramArgument();   // true: the program path becomes "$0"
bool QKModeOpenQueuedStacks();     // false: stack files named on the command line stay closed
bool QKModeSetCommandArguments();  // true: open fills the command name and arguments
bool QKModeSetEnvironmentArray();  // true: the environment becomes globals and QKenvironment
// 0 success, 2 failure with the reason in "QKresult".
int32_t QKModeStartup(QKDispatcher *dispatcher);
// Title "Initialization Error"; the text of "QKresult" when it holds a string, else
// "unknown reason". Both are new references.
bool QKModeInitializationErrorText(QKStringRef &r_title, QKStringRef &r_text);

// Answers of the installer mode.
QKNameRef QKModeEnvironmentName();  // "installer", borrowed (a predefined name)
bool QKModeMakeLocalWindows();
bool QKModeWaitsForModalStack();
bool QKModeIsDpiAware();
bool QKModeDestroysPlayerWindow();
bool QKModeLegacyArrayFlag();
bool QKModeLegacyArrayReadFlag();
void QKModeLegacyArrayReadDone();
bool QKModeReadPreambleExtras();
bool QKModeCanAccessHost(QKStringRef host);
bool QKModeEvalSecurity(QKDataRef data, QKValueRef &r_result);
bool QKModeFeedsEntropy();
bool QKModeCloseAllWithFirstStack();
bool QKModeHandleMessageBox(QKVariable *variable, QKValueRef value);
bool QKModeCompileScriptOnSet(uint32_t object_id);
