// The installer mode's answers kept with the engine; the hooks that lower layers ask are
// defined in those layers (see mode_hooks.h).

#include "runtime/mode_hooks.h"

#include "runtime/globals.h"
#include "script/variable.h"

void QKModePreInitialize() {}

bool QKModeAddProgramArgument() { return true; }
bool QKModeOpenQueuedStacks() { return false; }
bool QKModeSetCommandArguments() { return true; }
bool QKModeSetEnvironmentArray() { return true; }

bool QKModeInitializationErrorText(QKStringRef &r_title, QKStringRef &r_text) {
    QKValueRef result = QKresult != nullptr ? QKresult->getValueRef() : nullptr;
    bool is_text = result != nullptr && QKValueGetTypeCode(result) == kQKValueTypeCodeString;
    QKStringRef title = nullptr, text = nullptr;
    if (!QKStringCreateWithCString("Initialization Error", title))
        return false;
    if (is_text)
        text = QKValueRetain(static_cast<QKStringRef>(result));
    else if (!QKStringCreateWithCString("unknown reason", text)) {
        QKValueRelease(title);
        return false;
    }
    r_title = title;
    r_text = text;
    return true;
}

bool QKModeWaitsForModalStack() { return true; }
bool QKModeIsDpiAware() { return true; }
bool QKModeDestroysPlayerWindow() { return true; }
bool QKModeLegacyArrayFlag() { return false; }
bool QKModeLegacyArrayReadFlag() { return false; }
void QKModeLegacyArrayReadDone() {}
bool QKModeReadPreambleExtras() { return false; }
bool QKModeEvalSecurity(QKDataRef data, QKValueRef &r_result) { return false; }
bool QKModeFeedsEntropy() { return false; }
bool QKModeCloseAllWithFirstStack() { return false; }
bool QKModeHandleMessageBox(QKVariable *variable, QKValueRef value) { return false; }
bool QKModeCompileScriptOnSet(uint32_t object_id) { return object_id != 0; }
