#include "runtime/mode_hooks.h"

#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/object_stream.h"
#include "stacks/stack.h"
#include "platform/services/engine_record.h"
#include "script/variable.h"

#include <new>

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

QKNameRef QKModeEnvironmentName() {
    return QKN_installer;
}

bool QKModeMakeLocalWindows() { return true; }
bool QKModeWaitsForModalStack() { return true; }
bool QKModeIsDpiAware() { return true; }
bool QKModeDestroysPlayerWindow() { return true; }
bool QKModeLegacyArrayFlag() { return false; }
bool QKModeLegacyArrayReadFlag() { return false; }
void QKModeLegacyArrayReadDone() {}
bool QKModeReadPreambleExtras() { return false; }
bool QKModeCanAccessHost(QKStringRef host) { return false; }
bool QKModeEvalSecurity(QKDataRef data, QKValueRef &r_result) { return false; }
bool QKModeFeedsEntropy() { return false; }
bool QKModeCloseAllWithFirstStack() { return false; }
bool QKModeHandleMessageBox(QKVariable *variable, QKValueRef value) { return false; }
bool QKModeCompileScriptOnSet(uint32_t object_id) { return object_id != 0; }

bool QKModeCreateStack(QKStack *&r_stack) {
    r_stack = new (std::nothrow) QKStack;
    return r_stack != nullptr;
}

bool QKModeCreateObjectInputStream(QKFileHandle *stream, uint32_t length, bool version_7000, QKObjectInputStream *&r_stream) {
    r_stream = new (std::nothrow) QKObjectInputStream(stream, length, version_7000);
    return r_stream != nullptr;
}

bool QKModeCreateObjectOutputStream(QKFileHandle *stream, QKObjectOutputStream *&r_stream) {
    QKObjectOutputStream *out = new (std::nothrow) QKObjectOutputStream(stream);
    if (out != nullptr && !out->hasBuffer()) {
        delete out;
        out = nullptr;
    }
    r_stream = out;
    return out != nullptr;
}

int32_t QKModeCheckSaveStack(QKStack *stack, QKStringRef file_name) {
    if (QKdispatcher == nullptr || stack == nullptr || QKdispatcher->getStacks() != stack)
        return 0;
    QKPlatformResultSetCString("can't save into installer");
    return 2;
}

void QKModeStackRecordLoaded(QKStack *stack) {}
