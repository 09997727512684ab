// The screen lock and the engine's redraw flags. A change never reaches a stack window at
// once: stacks collect dirty areas and ask for a redraw, and the deferred stack-window
// update (deferred-action bit 0) applies them at the next safe point, unless the screen is
// locked or redraws are suppressed.
//
// Every operation here keeps one rule: when it leaves the lock count at 0 while a redraw is
// pending and redraws are allowed, the deferred update is requested.
#pragma once

#include <cstdint>

// The lock count (0: not locked). Scripts and the engine's own drawing change it.
extern int16_t QKscreenlockcount;

bool QKScreenIsLocked();
// The count, to be put back by QKScreenLockRestore.
void QKScreenLockSave(int16_t &r_count);
void QKScreenLockRestore(int16_t count);
bool QKScreenLock();
// One lock less; nothing at 0.
bool QKScreenUnlock();
// One lock less; when that unlocks the screen, queued visual effects play first.
void QKScreenUnlockWithEffect();
void QKScreenForceUnlock();

bool QKRedrawRequest();
bool QKRedrawIsPending();
bool QKRedrawIsAllowed();
void QKRedrawSuppress();
void QKRedrawAllow();
// Called by the deferred update after every open stack was updated.
void QKRedrawClearPending();
// Back to unlocked, nothing pending, redraws allowed (engine start and tests).
void QKScreenLockReset();
// Whether the deferred update may apply redraws now: unlocked, pending and allowed.
bool QKRedrawCanApply();

// Queued visual effects. None are queued until the visual effects exist; they install
// these hooks (the effects may run scripts, which may lock the screen again).
struct QKVisualEffectHooks {
    bool (*queued)();
    void (*play)();
};
// Never null; the default queues nothing.
extern const QKVisualEffectHooks *QKvisualeffecthooks;
