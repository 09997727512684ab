#include "kernel/engine_state.h"

void QKEngineStateFinalize() {
    QKStringRef *slots[] = {
        &QKplatformengine.shell_command,   &QKplatformengine.serial_control_string,
        &QKplatformengine.http_proxy,      &QKplatformengine.default_font_name,
        &QKplatformengine.executable_path, &QKplatformengine.default_stack_path,
    };
    for (QKStringRef *slot : slots)
        QKPlatformEngineSetString(*slot, nullptr);
    QKPlatformResultClear();
    QKPlatformClearExecutionErrors();
}
