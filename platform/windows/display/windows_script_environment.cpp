// The display's script environments and the owner of the windows the platform shows for a
// script (the script engines' own prompts, the common dialogs): the default stack's open
// window, else the top stack's.
#include "platform/windows/display/windows_display.h"

#include "platform/windows/scripting/script_host.h"
#include "runtime/globals.h"
#include "stacks/stack.h"
#include "stacks/stack_window_provider.h"

HWND QKWindowsDisplayOwnerWindow() {
    QKStack *const stacks[] = {QKdefaultstack, QKtopstack};
    for (QKStack *stack : stacks) {
        QKWindowRef window = stack != nullptr ? stack->getOpenWindow() : nullptr;
        if (window != nullptr)
            return reinterpret_cast<HWND>(QKStackGetWindowProvider().windowId(window));
    }
    return nullptr;
}

QKScriptEnvironment *QKWindowsDisplay::createScriptEnvironment(QKStringRef language) {
    return QKWindowsCreateScriptEnvironment(language);
}
