// The event queue (see event_queue.h): a singly linked FIFO with head and tail.
#include "runtime/event_queue.h"

#include "foundation/foundation.h"
#include "runtime/display.h"

uint16_t QKmodifierstate;
uint16_t QKbuttonstate;
uint32_t QKeventtime;
bool QKinterrupt;
uint8_t QKabortpending;
QKRectangle QKwindowboundingrect;

namespace {

enum : uint32_t {
    kEventCallback = 0,
};

// One record: the kind and its payload.
struct QKEvent {
    QKEvent *next;
    uint32_t kind;
    QKEventCallback function;
    void *argument;
};

QKEvent *s_head = nullptr;
QKEvent *s_tail = nullptr;

void Append(QKEvent *event) {
    event->next = nullptr;
    if (s_tail != nullptr)
        s_tail->next = event;
    else
        s_head = event;
    s_tail = event;
    if (QKdisplay != nullptr)
        QKdisplay->wakeWait();
}

QKEvent *TakeFirst() {
    QKEvent *event = s_head;
    if (event == nullptr)
        return nullptr;
    s_head = event->next;
    if (s_head == nullptr)
        s_tail = nullptr;
    return event;
}

} // namespace

bool QKEventPostCallback(QKEventCallback function, void *argument) {
    QKEvent *event;
    if (!QKMemoryNew(sizeof(QKEvent), event))
        return false;
    event->kind = kEventCallback;
    event->function = function;
    event->argument = argument;
    Append(event);
    return true;
}

bool QKEventQueueDispatchNext() {
    QKEvent *event = TakeFirst();
    if (event == nullptr)
        return false;
    // Off the queue before it runs: a callback may post or dispatch in turn.
    if (event->kind == kEventCallback)
        event->function(event->argument, 1);
    QKMemoryDelete(event);
    return true;
}

void QKEventQueueFlush() {
    while (QKEvent *event = TakeFirst()) {
        if (event->kind == kEventCallback)
            event->function(event->argument, 0);
        QKMemoryDelete(event);
    }
}

bool QKEventQueueIsEmpty() {
    return s_head == nullptr;
}
