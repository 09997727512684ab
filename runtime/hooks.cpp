// The hook list. Entries come from the value library's allocator and are freed when they
// are unregistered.
#include "runtime/hooks.h"

#include "foundation/value.h"

QKHook *QKhooks = nullptr;

// Status of a call that nobody handled.
static constexpr uint32_t kNotHandled = 10;

bool QKHookRegister(int32_t kind, const void *operations) {
    QKHook *hook;
    if (!QKMemoryNew(sizeof(QKHook), hook))
        return false;
    // A new entry goes in at the head, so it is asked before older ones and a walk already under
    // way does not reach it. Duplicates are not looked for: the same pair registered twice needs
    // two unregister calls.
    hook->next = QKhooks;
    hook->kind = kind;
    hook->operations = operations;
    QKhooks = hook;
    return true;
}

void QKHookUnregister(int32_t kind, const void *operations) {
    // The walk holds the address of the pointer that leads to each entry, so removing the head and
    // removing a later entry are the same store.
    for (QKHook **link = &QKhooks; *link != nullptr; link = &(*link)->next) {
        QKHook *hook = *link;
        if (hook->kind == kind && hook->operations == operations) {
            *link = hook->next;
            QKMemoryDelete(hook);
            return;
        }
    }
}

bool QKHooksCall(int32_t kind, QKHookCaller caller, void *data) {
    // The next link is read before the call, so a provider may unregister itself.
    for (QKHook *hook = QKhooks, *next; hook != nullptr; hook = next) {
        next = hook->next;
        if (hook->kind == kind && caller(data, hook->operations))
            return true;
    }
    return false;
}

namespace {

// Carries the arguments of one call through the single data pointer of QKHooksCall; it lives on
// the stack of QKHooksHandle for the length of the walk.
struct HandleCall {
    QKNameRef name;
    QKParameter *parameters;
    uint32_t status;
};

bool CallCanHandle(void *data, const void *operations) {
    auto hook = static_cast<const QKNativeHandlerHook *>(operations);
    return hook->canHandle(static_cast<QKNameRef>(data));
}

bool CallHandle(void *data, const void *operations) {
    auto call = static_cast<HandleCall *>(data);
    auto hook = static_cast<const QKNativeHandlerHook *>(operations);
    // A status written by a provider that then answers false stays in the record, but is handed
    // out only if a later provider answers true.
    return hook->handle(call->name, call->parameters, call->status);
}

} // namespace

bool QKHooksCallFirst(QKNameRef name) {
    return QKHooksCall(kQKHookKindNativeHandler, CallCanHandle, name);
}

bool QKHooksHandle(QKNameRef name, QKParameter *parameters, uint32_t &r_status) {
    HandleCall call = {name, parameters, kNotHandled};
    if (!QKHooksCall(kQKHookKindNativeHandler, CallHandle, &call))
        return false;
    // Reached only when a provider ran the call; otherwise the caller's r_status keeps its value.
    r_status = call.status;
    return true;
}

uint32_t QKHooksRunNativeCall(QKNameRef name, QKParameter *parameters) {
    uint32_t status = kNotHandled;
    if (!QKHooksHandle(name, parameters, status))
        return kNotHandled;
    return status;
}
