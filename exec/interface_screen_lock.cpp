// The Interface module's "lockscreen": setting true adds a lock, false takes one away
// (playing queued visual effects when that unlocks the screen).
#include "exec/global_property_accessors.h"

#include "runtime/screen_lock.h"

void QKInterfaceGetLockScreen(QKExecutionContext &ctx, bool &r_value) {
    r_value = QKScreenIsLocked();
}

void QKInterfaceSetLockScreen(QKExecutionContext &ctx, bool value) {
    if (value)
        QKScreenLock();
    else
        QKScreenUnlockWithEffect();
}
