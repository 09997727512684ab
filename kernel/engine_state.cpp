/*
 * Puts the engine record into its start state, clears it at the end, and chooses where the
 * platform layer's results and errors go. After QKEngineStateUseResultVariable they pass through
 * the three hooks to QKresult and QKexecutionerrors; QKEngineStateUseResultSlot withdraws the
 * hooks again.
 */
#include "kernel/engine_state.h"

#include <cstdio>

#include "platform/services/file_handle.h"

#include "script/error_list.h"
#include "script/variable.h"
#include "stacks/stack.h"

// Both the reset and the finalize walk this table, so a string listed here is cleared at both
// ends.
static QKStringRef *const kQKRecordStrings[] = {
    &QKplatformengine.shell_command,   &QKplatformengine.serial_control_string,
    &QKplatformengine.http_proxy,      &QKplatformengine.default_font_name,
    &QKplatformengine.executable_path,
};

void QKEngineStateReset() {
    QKmemoryexhausted = false;
    QKmemorymapfiles = true;
    QKnoui = false;
    QKhideconsolewindows = false;
    QKPlatformResetForbiddenCategories();
    for (QKStringRef *slot : kQKRecordStrings)
        QKPlatformEngineSetString(*slot, nullptr);
    QKplatformengine.default_stack_file = QKStackGetDefaultStackFile;
    QKPlatformEngineSetString(QKshellcommand, kQKEmptyString);
    QKPlatformEngineSetString(QKhttpproxy, kQKEmptyString);
    QKPlatformEngineSetString(QKserialcontrolstring, kQKEmptyString);
}

static void ResultSet(QKValueRef value) {
    if (QKresult != nullptr)
        QKresult->setValue(value);
}

static QKValueRef ResultGet() {
    // An absent variable and an empty one both give null, so the caller cannot tell them apart.
    return QKresult != nullptr && !QKresult->isEmpty() ? QKresult->getValueRef() : nullptr;
}

// The platform layer's errors carry no statement position.
static void AddExecutionError(uint32_t code, QKStringRef hint) {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->append(uint16_t(code), 0, 0, hint);
}

static const QKPlatformScriptHooks kQKScriptHooks = {
    .result_set = ResultSet,
    .result_get = ResultGet,
    .add_execution_error = AddExecutionError,
};

void QKEngineStateUseResultVariable() {
    QKPlatformSetScriptHooks(&kQKScriptHooks);
}

void QKEngineStateUseResultSlot() {
    QKPlatformSetScriptHooks(nullptr);
}

void QKEngineStateFinalize() {
    for (QKStringRef *slot : kQKRecordStrings)
        QKPlatformEngineSetString(*slot, nullptr);
    QKPlatformResultClear();
    QKPlatformClearExecutionErrors();
}

void QKEngineWriteStandardError(const char *text, uint32_t length) {
    // The text goes to one place, the record's handle if it is set, else the C library's stderr.
    // It is flushed on each call so that it is not left in a buffer if the process ends abruptly.
    QKFileHandle *err = QKplatformengine.std_error;
    if (err != nullptr) {
        err->write(text, length);
        err->flush();
        return;
    }
    fwrite(text, 1, length, stderr);
    fflush(stderr);
}
