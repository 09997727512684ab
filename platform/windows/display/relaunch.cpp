// The single-instance step (see platform/windows/instance_files.h for the files and the
// hand-over message).
#include "platform/windows/display/relaunch.h"

#include "kernel/globals.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/instance_files.h"

bool QKRelaunchHandOver(QKStringRef main_stack_name) {
    QKWindowsDisplay *display = QKWindowsGetDisplay();
    uint32_t window = display != nullptr ? uint32_t(uintptr_t(display->getHiddenWindow())) : 0;
    char16_t *line = nullptr;
    uint32_t length = 0;
    if (QKcommandtail != nullptr && !QKStringConvertToChars(QKcommandtail, line, length))
        return false;
    bool taken = QKInstanceRelaunch(main_stack_name, window, line, length);
    QKMemoryDeallocate(line);
    return taken;
}
