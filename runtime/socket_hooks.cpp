#include "runtime/socket_hooks.h"

static const QKSocketHooks *s_hooks;

void QKSocketHooksInstall(const QKSocketHooks *hooks) {
    s_hooks = hooks;
}

const QKSocketHooks *QKSocketHooksGet() {
    return s_hooks;
}
