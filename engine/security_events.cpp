#include "engine/security_events.h"

#include "network/security.h"
#include "platform/primitives/security.h"
#include "runtime/mode_hooks.h"

void QKSecurityFeedEvent(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (!QKModeFeedsEntropy())
        return;
    typedef int (*EventHook)(unsigned int, uintptr_t, intptr_t);
    static EventHook hook;
    static bool tried;
    if (!tried) {
        tried = true;
        // By full path beside the engine, as the initialisation loads it: never whatever
        // the library search path finds first.
        if (void *library = QKPlatformLoadLibraryBesideExecutable(kQKSecurityLibraryName))
            hook = reinterpret_cast<EventHook>(QKPlatformLibrarySymbol(library, "RAND_event"));
    }
    if (hook != nullptr)
        hook(message, wparam, lparam);
}
