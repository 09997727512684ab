/*
 * Keeps waiting effects in a singly linked list whose one anchor is the global head, so the tail
 * is found by walking and an append takes time in step with the queue's length. Clearing goes
 * through the same take step that callers use, so a record is off the list before its strings are
 * released.
 */
#include "script/visual_effect.h"

QKVisualEffect *QKvisualeffectqueue = nullptr;

void QKVisualEffect::clearArguments() {
    while (arguments != nullptr) {
        QKVisualEffectArgument *argument = arguments;
        arguments = argument->next;
        QKValueRelease(argument->key);
        QKValueRelease(argument->value);
        QKMemoryDelete(argument);
    }
    if (name != nullptr)
        QKValueRelease(name);
    if (sound != nullptr)
        QKValueRelease(sound);
    // Nulled so that a second call finds nothing left to release.
    name = nullptr;
    sound = nullptr;
}

QKVisualEffect *QKVisualEffectQueueTail() {
    QKVisualEffect *tail = QKvisualeffectqueue;
    while (tail != nullptr && tail->next != nullptr)
        tail = tail->next;
    return tail;
}

QKVisualEffect *QKVisualEffectQueueTake() {
    QKVisualEffect *head = QKvisualeffectqueue;
    if (head != nullptr) {
        QKvisualeffectqueue = head->next;
        head->next = nullptr;
    }
    return head;
}

void QKVisualEffectQueueAppend(QKVisualEffect *effect) {
    effect->next = nullptr;
    QKVisualEffect *tail = QKVisualEffectQueueTail();
    if (tail == nullptr)
        QKvisualeffectqueue = effect;
    else
        tail->next = effect;
}

void QKVisualEffectQueueClear() {
    while (QKVisualEffect *effect = QKVisualEffectQueueTake()) {
        effect->clearArguments();
        QKMemoryDelete(effect);
    }
}
