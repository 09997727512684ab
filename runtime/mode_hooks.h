// The mode hooks: the fixed set of small functions through which the engine asks its mode
// (this build is the installer mode) at fixed places. Each is a plain function without
// state, defined in the lowest layer that can give the installer mode's answer, so that a
// program gets the same answers whether or not it links the engine: the groups below say
// where. Hooks over objects that are not built yet (windows, dialogs) come with those
// objects.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKDispatcher;
class QKVariable;
class QKExecutionContext;
class QKFileHandle;
class QKObjectInputStream;
class QKObjectOutputStream;
class QKStack;
class QKStatement;
class QKExpression;

// Process entry and engine initialise and open (engine/mode_hooks.cpp, engine/
// installer_startup.cpp).
void QKModePreInitialize();
bool QKModeAddProgramArgument();   // true: the program path becomes "$0"
bool QKModeOpenQueuedStacks();     // false: stack files named on the command line stay closed
bool QKModeSetCommandArguments();  // true: open fills the command name and arguments
bool QKModeSetEnvironmentArray();  // true: the environment becomes globals and QKenvironment
// 0 success, 2 failure with the reason in "QKresult" (engine/installer_startup.cpp).
int32_t QKModeStartup(QKDispatcher *dispatcher);
// True when the default stack's own script handles "relaunch"; the name is always set to a
// new reference to that stack's name (none without a default stack).
bool QKModeHandlesRelaunch(QKStringRef &r_name);
// Title "Initialization Error"; the text of "QKresult" when it holds a string, else
// "unknown reason". Both are new references.
bool QKModeInitializationErrorText(QKStringRef &r_title, QKStringRef &r_text);

// Answers of the installer mode. The first two are asked below the engine
// (runtime/mode_hooks.cpp); the others are the engine's (engine/mode_hooks.cpp).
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

// The exec modules' (exec/mode_hooks.cpp): the browser form of the do command adds error
// 702 and fails.
bool QKModeFailDoInBrowser(QKExecutionContext &ctx);

// Stacks and stack files (stacks/mode_hooks.cpp; the streams objects/mode_hooks.cpp). The
// object streams: an input stream over the next length bytes of the handle (the flag says
// whether the file's version is 7000 or later), an output stream with its buffer; false
// when memory is short.
bool QKModeCreateStack(QKStack *&r_stack);
bool QKModeCreateObjectInputStream(QKFileHandle *stream, uint32_t length, bool version_7000, QKObjectInputStream *&r_stream);
bool QKModeCreateObjectOutputStream(QKFileHandle *stream, QKObjectOutputStream *&r_stream);
// 2 with "can't save into installer" in "QKresult" for the first main stack, else 0.
int32_t QKModeCheckSaveStack(QKStack *stack, QKStringRef file_name);
void QKModeStackRecordLoaded(QKStack *stack);

// The node factories' hooks (vocabulary/node_factories.cpp). The node of a statement code
// that no class of the vocabulary takes: none unless the engine has set its maker, which
// builds the "_internal" command for code 55 (engine/internal_commands.cpp); the one hook
// that is a pointer, as only the engine knows the answer. A function node of the mode's
// own: the installer mode has none.
extern QKStatement *(*QKModeNewStatement)(uint32_t code);
QKExpression *QKModeNewFunction(uint32_t code);
