/*
 * Resets and releases the fields of the engine record, and writes error text to the record's
 * stream or, while it has none, to the C library's stderr.
 */
#include "runtime/engine_state.h"

#include <cstdio>

#include "platform/services/file_handle.h"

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
    // All five slots were just set to null; these three then get the empty string, while
    // default_font_name and executable_path stay null until something sets them.
    QKPlatformEngineSetString(QKshellcommand, kQKEmptyString);
    QKPlatformEngineSetString(QKhttpproxy, kQKEmptyString);
    QKPlatformEngineSetString(QKserialcontrolstring, kQKEmptyString);
}

void QKEngineStateFinalize() {
    for (QKStringRef *slot : kQKRecordStrings)
        QKPlatformEngineSetString(*slot, nullptr);
    QKPlatformResultClear();
    QKPlatformClearExecutionErrors();
}

void QKEngineWriteStandardError(const char *text, uint32_t length) {
    QKFileHandle *err = QKplatformengine.std_error;
    if (err != nullptr) {
        err->write(text, length);
        err->flush();
        return;
    }
    fwrite(text, 1, length, stderr);
    fflush(stderr);
}
