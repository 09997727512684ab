// The engine's visual-effect queue: what "visual effect" asked for, waiting for the next
// screen update or card change to play it. New effects go to the tail; the player takes
// them from the head.
#pragma once

#include "foundation/string.h"
#include "foundation/value.h"

#include <cstdint>

struct QKVisualEffectArgument {
    QKVisualEffectArgument *next;
    QKStringRef key;
    QKStringRef value;
};

struct QKVisualEffect {
    QKVisualEffect *next;
    QKStringRef name;
    QKStringRef sound; // null when the effect has none
    QKVisualEffectArgument *arguments; // in the order written
    uint32_t kind;
    uint32_t direction;
    uint32_t speed;
    uint32_t image;

    // Frees the argument nodes and releases every string; the record is its owner's.
    void clearArguments();
};

extern QKVisualEffect *QKvisualeffectqueue;

// The tail record, null when none is queued.
QKVisualEffect *QKVisualEffectQueueTail();
// Takes the head off the queue (null when empty); the caller clears and frees it.
QKVisualEffect *QKVisualEffectQueueTake();
// Appends a record that the queue then owns.
void QKVisualEffectQueueAppend(QKVisualEffect *effect);
// Empties the queue, clearing and freeing every record.
void QKVisualEffectQueueClear();
