#include "kernel/engine_state.h"

#include "script/error_list.h"
#include "script/variable.h"
#include "util/execution_context.h"

static QKStringRef *const kQKRecordStrings[] = {
    &QKplatformengine.shell_command,   &QKplatformengine.serial_control_string,
    &QKplatformengine.http_proxy,      &QKplatformengine.default_font_name,
    &QKplatformengine.executable_path, &QKplatformengine.default_stack_path,
};

void QKEngineStateReset() {
    QKmemoryexhausted = false;
    QKmemorymapfiles = true;
    QKnoui = false;
    QKhideconsolewindows = false;
    QKplatformengine.disk_access_allowed = true;
    for (QKStringRef *slot : kQKRecordStrings)
        QKPlatformEngineSetString(*slot, nullptr);
    QKPlatformEngineSetString(QKshellcommand, kQKEmptyString);
    QKPlatformEngineSetString(QKhttpproxy, kQKEmptyString);
    QKPlatformEngineSetString(QKserialcontrolstring, kQKEmptyString);
}

void QKEngineStateSetDiskAccess(bool allowed) {
    QKplatformengine.disk_access_allowed = allowed;
}

static void ResultSet(QKValueRef value) {
    if (QKresult != nullptr)
        QKresult->setValue(value);
}

static QKValueRef ResultGet() {
    return QKresult != nullptr ? QKresult->peekValue() : nullptr;
}

static void AddExecutionError(uint32_t code, uint16_t line, uint16_t column, QKStringRef hint) {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->append(uint16_t(code), line, column, hint);
}

static const QKExecutionRecords kQKScriptRecords = {
    .result_set = ResultSet,
    .result_get = ResultGet,
    .add_error = AddExecutionError,
};

void QKEngineStateUseResultVariable() {
    QKExecutionSetRecords(&kQKScriptRecords);
}

void QKEngineStateUseResultSlot() {
    QKExecutionSetRecords(nullptr);
}

void QKEngineStateFinalize() {
    for (QKStringRef *slot : kQKRecordStrings)
        QKPlatformEngineSetString(*slot, nullptr);
    QKExecutionResultClear();
    QKExecutionErrorsClear();
}
