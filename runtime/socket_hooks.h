// What the run-time state and the object model ask of the socket layer, which sits above
// them: the socket layer installs these when it starts. Until then nothing is asked.
#pragma once

class QKObject;

struct QKSocketHooks {
    // An object goes: its sockets are closed and forget it.
    void (*closeForObject)(QKObject *object);
    // The time-out sweep; answers the earliest pending deadline, which bounds the next sleep.
    double (*checkTimeouts)(double now);
};

void QKSocketHooksInstall(const QKSocketHooks *hooks);
// Null until installed.
const QKSocketHooks *QKSocketHooksGet();
