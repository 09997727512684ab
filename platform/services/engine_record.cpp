#include "platform/services/engine_record.h"

#include <cerrno>

#include "util/execution_context.h"

QKPlatformEngineState QKplatformengine = {
    .low_memory = false,
    .memory_mapping = true,
    .no_user_interface = false,
    .alarm = 0,
    .errno_cell = nullptr,
    .infinity = 0.0,
    .system_version = 0,
    .std_input = nullptr,
    .std_output = nullptr,
    .std_error = nullptr,
    .shell_command = nullptr,
    .hide_console_windows = false,
    .serial_control_string = nullptr,
    .http_proxy = nullptr,
    .default_font_name = nullptr,
    .default_text_size = 0,
    .executable_path = nullptr,
    .default_stack_path = nullptr,
    .disk_access_allowed = true,
    .wait_without_dispatching = nullptr,
};

void QKPlatformEngineSetString(QKStringRef &x_slot, QKStringRef value) {
    if (value != nullptr)
        QKValueRetain(value);
    QKStringRef old = x_slot;
    x_slot = value;
    QKValueRelease(old);
}

int *QKPlatformErrnoCell() {
    return QKplatformengine.errno_cell != nullptr ? QKplatformengine.errno_cell : &errno;
}

// Minimal form: secure mode's categories are not built; one flag stands for the disk bit.
bool QKPlatformCanAccessDisk() {
    return QKplatformengine.disk_access_allowed;
}

void QKPlatformAddExecutionError(uint32_t code, QKStringRef hint) {
    QKExecutionErrorsAdd(code, 0, 0, hint);
}

uint32_t QKPlatformLastExecutionError(QKStringRef *r_hint) {
    uint32_t count = QKExecutionErrorsGetCount();
    const QKExecutionError *last = count != 0 ? &QKExecutionErrorsGet(count - 1) : nullptr;
    if (r_hint != nullptr)
        *r_hint = last != nullptr ? last->hint : nullptr;
    return last != nullptr ? last->code : 0;
}

void QKPlatformClearExecutionErrors() {
    QKExecutionErrorsClear();
}

void QKPlatformResultClear() {
    QKExecutionResultClear();
}

bool QKPlatformResultSetCString(const char *text) {
    QKExecutionContext context;
    return context.assignTheResultCString(text);
}

void QKPlatformResultSetValue(QKValueRef value) {
    QKExecutionContext context;
    context.setTheResultToValue(value);
}

void QKPlatformResultSetValueAndRelease(QKValueRef value) {
    QKExecutionResultSetValueAndRelease(value);
}

QKValueRef QKPlatformResultGet() {
    return QKExecutionResultGet();
}

bool QKPlatformResultHoldsNoValue() {
    return QKExecutionResultGet() == nullptr;
}

bool QKPlatformResultIsCString(const char *text) {
    QKValueRef result = QKExecutionResultGet();
    if (result == nullptr || QKValueGetTypeCode(result) != kQKValueTypeCodeString)
        return false;
    return QKStringIsEqualToCString(static_cast<QKStringRef>(result), text, kQKStringOptionExact);
}
