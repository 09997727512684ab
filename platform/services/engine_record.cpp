#include "platform/services/engine_record.h"

#include <atomic>
#include <cerrno>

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
    .default_stack_file = nullptr,
    .default_stack_window = nullptr,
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

// Plug-ins may read the mask from their own threads: an atomic word, so that a read sees
// either the old or the new bits, never a torn value.
static std::atomic<uint32_t> s_forbidden_categories{0};

uint32_t QKPlatformGetForbiddenCategories() {
    return s_forbidden_categories.load(std::memory_order_relaxed);
}

void QKPlatformForbidCategories(uint32_t bits) {
    s_forbidden_categories.fetch_or(bits, std::memory_order_relaxed);
}

void QKPlatformResetForbiddenCategories() {
    s_forbidden_categories.store(0, std::memory_order_relaxed);
}

bool QKPlatformCanAccessDisk() {
    return (QKPlatformGetForbiddenCategories() & 1u) == 0;
}

static const QKPlatformScriptHooks *s_script = nullptr;
static uint32_t s_error_code = 0;
static QKStringRef s_error_hint = nullptr;
static QKValueRef s_result = nullptr;

void QKPlatformSetScriptHooks(const QKPlatformScriptHooks *hooks) {
    s_script = hooks;
}

void QKPlatformAddExecutionError(uint32_t code, QKStringRef hint) {
    s_error_code = code;
    QKPlatformEngineSetString(s_error_hint, hint);
    if (s_script != nullptr)
        s_script->add_execution_error(code, hint);
}

uint32_t QKPlatformLastExecutionError(QKStringRef *r_hint) {
    if (r_hint != nullptr)
        *r_hint = s_error_hint;
    return s_error_code;
}

void QKPlatformClearExecutionErrors() {
    s_error_code = 0;
    QKPlatformEngineSetString(s_error_hint, nullptr);
}

void QKPlatformResultClear() {
    QKPlatformResultSetValueAndRelease(nullptr);
}

bool QKPlatformResultSetCString(const char *text) {
    QKStringRef s;
    if (!QKStringCreateWithCString(text, s))
        return false;
    QKPlatformResultSetValueAndRelease(s);
    return true;
}

void QKPlatformResultSetValue(QKValueRef value) {
    if (value != nullptr)
        QKValueRetain(value);
    QKPlatformResultSetValueAndRelease(value);
}

void QKPlatformResultSetValueAndRelease(QKValueRef value) {
    if (s_script != nullptr) {
        s_script->result_set(value);
        QKValueRelease(value);
        return;
    }
    QKValueRef old = s_result;
    s_result = value;
    QKValueRelease(old);
}

QKValueRef QKPlatformResultGet() {
    return s_script != nullptr ? s_script->result_get() : s_result;
}

bool QKPlatformResultHoldsNoValue() {
    return QKPlatformResultGet() == nullptr;
}

bool QKPlatformResultIsCString(const char *text) {
    QKValueRef result = QKPlatformResultGet();
    if (result == nullptr || QKValueGetTypeCode(result) != kQKValueTypeCodeString)
        return false;
    return QKStringIsEqualToCString(static_cast<QKStringRef>(result), text, kQKStringOptionExact);
}
