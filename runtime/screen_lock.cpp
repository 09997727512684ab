// The screen lock and redraw flags (see screen_lock.h).
#include "runtime/screen_lock.h"

#include "runtime/deferred_actions.h"

int16_t QKscreenlockcount = 0;
static bool s_redraw_pending = false;
static bool s_redraw_suppressed = false;

static bool NothingQueued() {
    return false;
}

static void PlayNothing() {}

static const QKVisualEffectHooks kNoEffects = {NothingQueued, PlayNothing};
const QKVisualEffectHooks *QKvisualeffecthooks = &kNoEffects;

// The rule every operation ends with.
static void Schedule() {
    // Only ever sets the bit. A lock taken afterwards does not withdraw it, so QKRedrawCanApply()
    // matters again when the update runs.
    if (QKRedrawCanApply())
        QKdeferredactions |= kQKDeferredStackUpdate;
}

bool QKRedrawCanApply() {
    return QKscreenlockcount == 0 && s_redraw_pending && !s_redraw_suppressed;
}

bool QKScreenIsLocked() {
    return QKscreenlockcount != 0;
}

void QKScreenLockSave(int16_t &r_count) {
    r_count = QKscreenlockcount;
}

void QKScreenLockRestore(int16_t count) {
    QKscreenlockcount = count;
    Schedule();
}

bool QKScreenLock() {
    QKscreenlockcount++;
    Schedule();
    return true;
}

bool QKScreenUnlock() {
    // A surplus unlock stops at 0 and cannot cancel a later lock.
    if (QKscreenlockcount != 0)
        QKscreenlockcount--;
    Schedule();
    return true;
}

void QKScreenUnlockWithEffect() {
    if (QKscreenlockcount == 0)
        return;
    QKscreenlockcount--;
    // Tested after the decrement: going from 2 to 1 plays nothing, going from 1 to 0 plays.
    if (QKscreenlockcount == 0 && QKvisualeffecthooks->queued())
        QKvisualeffecthooks->play();
    // Follows the effects, which may lock the screen again; the update is then not requested here.
    Schedule();
}

void QKScreenForceUnlock() {
    QKscreenlockcount = 0;
    Schedule();
}

bool QKRedrawRequest() {
    s_redraw_pending = true;
    Schedule();
    return true;
}

bool QKRedrawIsPending() {
    return s_redraw_pending;
}

bool QKRedrawIsAllowed() {
    return !s_redraw_suppressed;
}

void QKRedrawSuppress() {
    // The pending flag is kept, so a redraw asked for meanwhile is scheduled by QKRedrawAllow().
    s_redraw_suppressed = true;
}

void QKRedrawAllow() {
    s_redraw_suppressed = false;
    Schedule();
}

// Clears the flags directly and leaves an update bit already set in QKdeferredactions.
void QKScreenLockReset() {
    QKscreenlockcount = 0;
    s_redraw_pending = false;
    s_redraw_suppressed = false;
}

void QKRedrawClearPending() {
    s_redraw_pending = false;
}
