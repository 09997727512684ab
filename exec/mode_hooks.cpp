// The installer mode's answers that the exec modules ask.
#include "runtime/mode_hooks.h"

#include "exec/legacy.h"
#include "script/execution_context.h"

// The installer has no browser to run a script in.
bool QKModeFailDoInBrowser(QKExecutionContext &ctx) {
    ctx.legacyThrow(kQKExecErrorBrowserScript);
    return false;
}

// The old plug-in interface's security table asks it for a host while "network" is
// forbidden: this build's mode lets none through.
bool QKModeCanAccessHost(QKStringRef host) {
    return false;
}
