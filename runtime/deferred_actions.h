// Deferred actions: work that code deep inside a script or a drawing operation asks for and
// that runs only at a safe point (the main-loop step, statement and handler boundaries, the
// display wait, the stepping of moving objects). Each request is one bit of
// QKdeferredactions; QKRunDeferredActions runs the requested ones, deletions first.
#pragma once

#include <cstdint>

// Bit 0: stack windows await their deferred update. Bit 2: the current deletion pool holds
// objects to delete. No other bit is used.
constexpr uint32_t kQKDeferredStackUpdate = 1u << 0;
constexpr uint32_t kQKDeferredDeletions = 1u << 2;
constexpr uint32_t kQKDeferredAll = 0xFFFFFFFFu;

extern uint32_t QKdeferredactions;

// Runs the actions whose bits are set both in the mask and in QKdeferredactions, clearing
// each bit before its action runs (an action may request itself again).
void QKRunDeferredActions(uint32_t mask);
// The window update alone, when it is requested.
void QKRunDeferredStackUpdates();

// The deletion flush is the deletion pools': they register it when the root pool is made
// (until then there is nothing to delete and the flush does nothing).
void QKDeferredActionsSetDeletionFlush(void (*flush)());

// The stack-window update is the open-stack list's: the screen lock's update registers it
// when the engine's object lists are made (until then there is no stack to update).
void QKDeferredActionsSetStackUpdate(void (*update)());

// The actions themselves, replaceable as a whole (tests record them).
struct QKDeferredActionHandlers {
    void (*flushDeletionPool)();
    void (*updateStackWindows)();
};
// Null puts the engine's own actions back.
void QKDeferredActionsSetHandlers(const QKDeferredActionHandlers *handlers);
