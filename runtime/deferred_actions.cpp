// Deferred actions.
#include "runtime/deferred_actions.h"

uint32_t QKdeferredactions = 0;

static void (*s_deletion_flush)() = nullptr;

void QKDeferredActionsSetDeletionFlush(void (*flush)()) {
    s_deletion_flush = flush;
}

static void FlushDeletions() {
    if (s_deletion_flush != nullptr)
        s_deletion_flush();
}

static void (*s_stack_update)() = nullptr;

void QKDeferredActionsSetStackUpdate(void (*update)()) {
    s_stack_update = update;
}

static void UpdateStacks() {
    if (s_stack_update != nullptr)
        s_stack_update();
}

static const QKDeferredActionHandlers kEmptyHandlers = {FlushDeletions, UpdateStacks};
static const QKDeferredActionHandlers *s_handlers = &kEmptyHandlers;

void QKDeferredActionsSetHandlers(const QKDeferredActionHandlers *handlers) {
    s_handlers = handlers != nullptr ? handlers : &kEmptyHandlers;
}

void QKRunDeferredActions(uint32_t mask) {
    uint32_t b = mask & QKdeferredactions;
    // Deletions first: the update then works on the objects that remain.
    if (b & kQKDeferredDeletions) {
        QKdeferredactions &= ~kQKDeferredDeletions;
        s_handlers->flushDeletionPool();
    }
    if (b & kQKDeferredStackUpdate) {
        QKdeferredactions &= ~kQKDeferredStackUpdate;
        s_handlers->updateStackWindows();
    }
}

void QKRunDeferredStackUpdates() {
    if (QKdeferredactions & kQKDeferredStackUpdate)
        QKRunDeferredActions(kQKDeferredStackUpdate);
}
