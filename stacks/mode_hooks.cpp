// The installer mode's answers about stacks: a plain stack from the factory, and the main
// stack that holds the installer itself is never saved.

#include "runtime/mode_hooks.h"

#include "platform/services/engine_record.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include <new>

bool QKModeCreateStack(QKStack *&r_stack) {
    r_stack = new (std::nothrow) QKStack;
    return r_stack != nullptr;
}

int32_t QKModeCheckSaveStack(QKStack *stack, QKStringRef file_name) {
    if (QKdispatcher == nullptr || stack == nullptr || QKdispatcher->getStacks() != stack)
        return 0;
    QKPlatformResultSetCString("can't save into installer");
    return 2;
}

void QKModeStackRecordLoaded(QKStack *stack) {}
