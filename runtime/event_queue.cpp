// The event queue (see event_queue.h): a singly linked FIFO with head and tail.
#include "runtime/event_queue.h"

#include "runtime/display.h"
#include "runtime/globals.h"

uint16_t QKmodifierstate;
uint16_t QKbuttonstate;
uint32_t QKeventtime;
uint32_t QKlastreleasetime;
uint32_t QKclickcount;
bool QKtripleclick;
bool QKinterrupt;
uint8_t QKabortpending;
QKRectangle QKwindowboundingrect;

namespace {

void DispatchNothing(QKEvent &) {}
void HandleNothing(QKObjectHandle *) {}

const QKEventQueueHost kNoHost = {DispatchNothing, HandleNothing, HandleNothing};
// Never null, because QKEventQueueSetHost replaces null with kNoHost, so calls through it need no
// check.
const QKEventQueueHost *s_host = &kNoHost;

// Both ends are null when the queue is empty; otherwise s_tail is the last record reachable from
// s_head and its next is null.
QKEvent *s_head = nullptr;
QKEvent *s_tail = nullptr;

// Relies on the pointer kinds being numbered 7 to 10 without a gap: another kind numbered between
// them would count as a pointer record and be removed by the click scan.
bool IsPointerRecord(uint32_t kind) {
    return kind >= kQKEventEnterLeave && kind <= kQKEventMouseMove;
}

// The stack of a pointer record (kinds 7 to 10 keep it in the same place).
QKStack *PointerStack(const QKEvent &event) {
    switch (event.kind) {
    case kQKEventEnterLeave:
        return event.enter_leave.stack;
    case kQKEventButton:
        return event.button.stack;
    case kQKEventWheel:
        return event.wheel.stack;
    case kQKEventMouseMove:
        return event.move.stack;
    default:
        return nullptr;
    }
}

// What a purge compares with the object; none for the kinds that are never purged.
const void *Target(const QKEvent &event) {
    switch (event.kind) {
    case kQKEventScaleChange:
        return event.scale.stack;
    case kQKEventFocus:
        return event.focus.object;
    case kQKEventKey:
        return event.key.object;
    case kQKEventTextInput:
        return event.text_input.reserved;
    // Pointer records give their stack. Callbacks, quit, suspend, resume and menu records come out
    // null, which a purge for a real object does not match.
    default:
        return PointerStack(event);
    }
}

// Frees what the record owns, then the record. A callback that never ran is told so.
void Free(QKEvent *event, bool tell_callback) {
    switch (event->kind) {
    case kQKEventCallback:
        // The flag is false only after a dispatch, when the function has already been called with
        // 1, so a queued callback gets one call, with either 1 or 0.
        if (tell_callback)
            event->callback.function(event->callback.argument, 0);
        break;
    case kQKEventMenuMouseDown:
    case kQKEventMenuPick:
        if (event->menu.handle != nullptr)
            s_host->releaseHandle(event->menu.handle);
        QKValueRelease(event->menu.text);
        break;
    case kQKEventTextInput:
        QKMemoryDeallocate(event->text_input.characters);
        break;
    default:
        break;
    }
    QKMemoryDelete(event);
}

bool Make(uint32_t kind, QKEvent *&r_event) {
    if (!QKMemoryNew(sizeof(QKEvent), r_event))
        return false;
    r_event->kind = kind;
    return true;
}

void Append(QKEvent *event) {
    event->next = nullptr;
    if (s_tail != nullptr)
        s_tail->next = event;
    else
        s_head = event;
    s_tail = event;
    // There is no display right after a reset; the record then simply waits in the queue.
    if (QKdisplay != nullptr)
        QKdisplay->wakeWait();
}

// Takes the record that follows previous (the head when previous is none) off the queue.
void Unlink(QKEvent *previous, QKEvent *event) {
    if (previous != nullptr)
        previous->next = event->next;
    else
        s_head = event->next;
    // When the last record goes, the one before it becomes the tail; removing a sole record leaves
    // both ends null.
    if (s_tail == event)
        s_tail = previous;
    event->next = nullptr;
}

QKEvent *TakeFirst() {
    QKEvent *event = s_head;
    if (event != nullptr)
        Unlink(nullptr, event);
    return event;
}

// Removes and frees the last record that matches; the queue is short, one walk finds it.
template <typename Match> void RemoveLast(Match match) {
    QKEvent *found = nullptr, *found_previous = nullptr;
    for (QKEvent *previous = nullptr, *event = s_head; event != nullptr; previous = event, event = event->next)
        if (match(*event)) {
            found = event;
            found_previous = previous;
        }
    if (found != nullptr) {
        Unlink(found_previous, found);
        Free(found, true);
    }
}

bool PostPlain(uint32_t kind) {
    QKEvent *event;
    if (!Make(kind, event))
        return false;
    Append(event);
    return true;
}

bool PostMenu(uint32_t kind, QKObjectHandle *handle, QKStringRef text) {
    QKEvent *event;
    if (!Make(kind, event))
        return false;
    // The text is copied before the handle is retained, so a failed copy has only the bare record
    // to delete and no reference to give back.
    if (text != nullptr && !QKStringCopy(text, event->menu.text)) {
        QKMemoryDelete(event);
        return false;
    }
    if (handle != nullptr)
        s_host->retainHandle(handle);
    event->menu.handle = handle;
    Append(event);
    return true;
}

} // namespace

// Menu records already queued release their handles through the host in place when they are freed,
// not the one that was in place when they were posted.
void QKEventQueueSetHost(const QKEventQueueHost *host) {
    s_host = host != nullptr ? host : &kNoHost;
}

// ---------------------------------------------------------------------------------------
// Posting.

bool QKEventPostCallback(QKEventCallback function, void *argument) {
    QKEvent *event;
    if (!Make(kQKEventCallback, event))
        return false;
    event->callback.function = function;
    event->callback.argument = argument;
    Append(event);
    return true;
}

bool QKEventPostQuitRequest() { return PostPlain(kQKEventQuitRequest); }
bool QKEventPostSuspend() { return PostPlain(kQKEventSuspend); }
bool QKEventPostResume() { return PostPlain(kQKEventResume); }

bool QKEventPostMenuMouseDown(QKObjectHandle *handle) {
    return PostMenu(kQKEventMenuMouseDown, handle, nullptr);
}

bool QKEventPostMenuPick(QKObjectHandle *handle, QKStringRef text) {
    // A pick without text carries the empty string, whereas a menu mouse-down leaves the text
    // null.
    return PostMenu(kQKEventMenuPick, handle, text != nullptr ? text : kQKEmptyString);
}

bool QKEventPostScaleChange(QKStack *stack, float factor) {
    QKEvent *event;
    if (!Make(kQKEventScaleChange, event))
        return false;
    event->scale.stack = stack;
    event->scale.factor = factor;
    // Removal waits until the new record exists, so a failed allocation keeps the old change
    // pending. With factor 1.5 pending for a stack and 2.0 posted, 2.0 goes to the tail rather
    // than into the old record's place.
    RemoveLast([stack](const QKEvent &e) { return e.kind == kQKEventScaleChange && e.scale.stack == stack; });
    Append(event);
    return true;
}

bool QKEventPostEnterLeave(QKStack *stack, uint32_t word, bool entering) {
    QKEvent *event;
    if (!Make(kQKEventEnterLeave, event))
        return false;
    event->enter_leave.word = word;
    event->enter_leave.stack = stack;
    event->enter_leave.entering = entering;
    Append(event);
    return true;
}

bool QKEventPostButton(QKStack *stack, uint32_t time, uint16_t modifiers, uint8_t state, uint8_t button) {
    QKEvent *event;
    if (!Make(kQKEventButton, event))
        return false;
    event->button.time = time;
    event->button.stack = stack;
    event->button.modifiers = modifiers;
    event->button.state = state;
    event->button.button = button;
    Append(event);
    return true;
}

bool QKEventPostWheel(QKStack *stack, uint32_t time, uint16_t modifiers, int32_t first_delta, int32_t second_delta) {
    QKEvent *event;
    if (!Make(kQKEventWheel, event))
        return false;
    event->wheel.time = time;
    event->wheel.stack = stack;
    event->wheel.modifiers = modifiers;
    event->wheel.first_delta = first_delta;
    event->wheel.second_delta = second_delta;
    Append(event);
    return true;
}

bool QKEventPostMouseMove(QKStack *stack, uint32_t time, uint16_t modifiers, int16_t x, int16_t y) {
    QKEvent *event;
    if (!Make(kQKEventMouseMove, event))
        return false;
    event->move.time = time;
    event->move.stack = stack;
    event->move.modifiers = modifiers;
    event->move.x = x;
    event->move.y = y;
    // Moves collapse, but never across a later enter, leave, button or wheel record.
    QKEvent *last = nullptr, *last_previous = nullptr;
    // Only this stack's pointer records count. With move, button, move for one stack, the last one
    // found is the button, so both moves stay and the button keeps the position before it. With
    // move, key, move, the first move goes although a key lies between.
    for (QKEvent *previous = nullptr, *e = s_head; e != nullptr; previous = e, e = e->next)
        if (IsPointerRecord(e->kind) && PointerStack(*e) == stack) {
            last = e;
            last_previous = previous;
        }
    if (last != nullptr && last->kind == kQKEventMouseMove) {
        Unlink(last_previous, last);
        Free(last, true);
    }
    Append(event);
    return true;
}

bool QKEventPostFocus(QKObject *object, bool focused) {
    QKEvent *event;
    if (!Make(kQKEventFocus, event))
        return false;
    event->focus.object = object;
    event->focus.focused = focused;
    Append(event);
    return true;
}

bool QKEventPostKey(QKObject *object, uint16_t modifiers, uint32_t key_code, uint16_t character) {
    QKEvent *event;
    if (!Make(kQKEventKey, event))
        return false;
    event->key.object = object;
    event->key.modifiers = modifiers;
    event->key.key_code = key_code;
    event->key.character = character;
    Append(event);
    return true;
}

bool QKEventPostTextInput(void *reserved, bool composing, uint32_t cursor, const char16_t *characters, uint32_t count) {
    QKEvent *event;
    if (!Make(kQKEventTextInput, event))
        return false;
    // A count of 0 copies nothing and leaves characters null, as the record was zero-filled.
    if (count != 0 && !QKMemoryAllocateCopy(characters, size_t(count) * sizeof(char16_t), event->text_input.characters)) {
        QKMemoryDelete(event);
        return false;
    }
    event->text_input.reserved = reserved;
    event->text_input.composing = composing;
    event->text_input.cursor = cursor;
    event->text_input.count = count;
    Append(event);
    return true;
}

bool QKEventQueueAppend(uint32_t kind, QKEvent *&r_event) {
    if (!Make(kind, r_event))
        return false;
    // The record is on the queue before the caller has filled it, so the filling has to be done
    // before the next dispatch, purge or filter reads it.
    Append(r_event);
    return true;
}

// ---------------------------------------------------------------------------------------
// Consuming.

void QKEventDispatch(QKEvent &event) {
    if (event.kind == kQKEventCallback)
        event.callback.function(event.callback.argument, 1);
    else
        s_host->dispatch(event);
}

bool QKEventQueueDispatchNext() {
    QKEvent *event = TakeFirst();
    if (event == nullptr)
        return false;
    // Off the queue before it runs: its handlers may post, purge or dispatch in turn.
    QKEventDispatch(*event);
    // False, because the dispatch has already called a callback with 1; true would call it again
    // with 0.
    Free(event, false);
    return true;
}

void QKEventQueuePurgeObject(const void *object) {
    // Null has to be refused: Target gives null for callbacks, quit, suspend, resume and menu
    // records, so the filter would take them for matches and drop them.
    if (object == nullptr)
        return;
    QKEventQueueFilter([](void *data, const QKEvent &event) { return Target(event) != data; },
                       const_cast<void *>(object));
}

void QKEventQueueFilter(bool (*keep)(void *data, const QKEvent &event), void *data) {
    QKEvent *previous = nullptr;
    for (QKEvent *event = s_head; event != nullptr;) {
        // Read before the record may be freed. previous moves on only past a kept record, so after
        // a removal it is still the right predecessor for the next one.
        QKEvent *next = event->next;
        if (keep(data, *event)) {
            previous = event;
        } else {
            Unlink(previous, event);
            Free(event, true);
        }
        event = next;
    }
}

// First finds the press and the record that ends it, then removes the pointer records from the
// head through that end. Other kinds stay in order. With move (10, 20), press, key, plain release
// and another press of the same button, the second press is the end: all but the key go, and the
// click location is (10, 20).
bool QKEventQueueTakeClick(uint16_t button) {
    const QKEvent *move = nullptr;
    QKEvent *press = s_head;
    for (; press != nullptr; press = press->next) {
        if (press->kind == kQKEventMouseMove)
            move = press;
        else if (press->kind == kQKEventButton && press->button.state == kQKButtonPress &&
                 (button == 0 || press->button.button + 1 == button))
            break;
    }
    if (press == nullptr)
        return false;
    QKEvent *end = press->next;
    for (; end != nullptr; end = end->next)
        if (end->kind == kQKEventButton && end->button.button == press->button.button &&
            end->button.state != kQKButtonRelease)
            break;
    if (end == nullptr)
        return false;
    // Globals change only from here on, after both searches have succeeded. The modifiers are
    // those of the end record, not of the press, and are read before the loop frees it.
    QKmodifierstate = end->button.modifiers;
    QKclickstack = QKmousestack;
    // Without a move before the press the pointer is where it was last seen.
    QKclickloc = move != nullptr ? QKPoint{move->move.x, move->move.y} : QKmouseloc;
    QKEvent *previous = nullptr;
    for (QKEvent *event = s_head;;) {
        QKEvent *next = event->next;
        // Noted before the record is freed. The loop needs no null test, since end was found on
        // this same list.
        bool last = event == end;
        if (IsPointerRecord(event->kind)) {
            Unlink(previous, event);
            Free(event, true);
        } else {
            previous = event;
        }
        if (last)
            break;
        event = next;
    }
    return true;
}

void QKEventQueueFlush() {
    // Starts from the head each time, so a record that a callback posts while being told 0 is
    // freed too.
    while (QKEvent *event = TakeFirst())
        Free(event, true);
}

bool QKEventQueueIsEmpty() {
    return s_head == nullptr;
}

const QKEvent *QKEventQueueFirst() {
    return s_head;
}

uint32_t QKKeysymToLower(uint32_t code) {
    if (code >= 0x1000000 && code <= 0x1FFFFFF) {
        uint32_t low = code & 0xFF;
        // For 0x1000041 the low byte is 0x41, 'A'; adding 32 gives 0x61, and with the marker the
        // result is 0x1000061.
        return 0x1000000 | (low >= 'A' && low <= 'Z' ? low + 32 : low);
    }
    if (code > 127)
        return code;
    return code >= 'A' && code <= 'Z' ? code + 32 : code;
}
