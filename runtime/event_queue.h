// The event queue: records that a platform layer posts for the engine fiber, dispatched one
// per turn by the display's wait. Posting and dispatch happen on the engine fiber; another
// thread hands its work over through the notification queue instead. The Windows layer
// delivers its input straight from the window procedure and posts nothing here, but the
// dispatch, purge and click scan run all the same.
//
// The records, posting, purging and the click scan live here; what a record does to
// stacks, cards and controls is the object model's (objects/event_dispatch.cpp), which
// installs itself as the queue's host. Without a host only callbacks run.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "util/geometry.h"

class QKObject;
class QKObjectHandle;
class QKStack;

// Called with 1 when the record is dispatched, with 0 when it leaves the queue unrun.
typedef void (*QKEventCallback)(void *argument, int dispatched);

enum QKEventKind : uint32_t {
    kQKEventCallback = 0,
    kQKEventQuitRequest = 1,
    kQKEventSuspend = 2,
    kQKEventResume = 3,
    kQKEventMenuMouseDown = 4,
    kQKEventMenuPick = 5,
    kQKEventScaleChange = 6,
    kQKEventEnterLeave = 7,
    kQKEventButton = 8,
    kQKEventWheel = 9,
    kQKEventMouseMove = 10,
    kQKEventFocus = 11,
    kQKEventKey = 12,
    kQKEventTextInput = 13,
};

// The states of a button record.
enum : uint8_t {
    kQKButtonRelease = 0,
    kQKButtonPress = 1,
    kQKButtonReleaseOutside = 2,
};

// One record, zero-filled when made. Times are milliseconds, points window coordinates.
struct QKEvent {
    QKEvent *next;
    uint32_t kind;
    union {
        struct {
            QKEventCallback function;
            void *argument;
        } callback;
        // Menu mouse-down and menu pick: the record holds one reference on the handle and
        // owns the text (picks only).
        struct {
            QKObjectHandle *handle;
            QKStringRef text;
        } menu;
        struct {
            QKStack *stack;
            float factor;
        } scale;
        struct {
            uint32_t word; // not read by dispatch
            QKStack *stack;
            bool entering;
        } enter_leave;
        struct {
            uint32_t time;
            QKStack *stack;
            uint16_t modifiers;
            uint8_t state;  // kQKButtonPress, ...
            uint8_t button; // 0-based
        } button;
        struct {
            uint32_t time;
            QKStack *stack;
            uint16_t modifiers;
            int32_t first_delta;  // horizontal
            int32_t second_delta; // vertical
        } wheel;
        struct {
            uint32_t time;
            QKStack *stack;
            uint16_t modifiers;
            int16_t x, y;
        } move;
        struct {
            QKObject *object;
            bool focused;
        } focus;
        struct {
            QKObject *object;
            uint16_t modifiers;
            uint32_t key_code;
            uint16_t character; // UTF-16 code unit, 0 when none
        } key;
        // The characters are owned by the record.
        struct {
            void *reserved; // purged with the object it names; not read by dispatch
            bool composing;
            uint32_t cursor;
            uint32_t count;
            char16_t *characters;
        } text_input;
    };
};

// What the object model gives the queue: the dispatch of every kind but callbacks, and the
// references of the menu records' handles.
struct QKEventQueueHost {
    void (*dispatch)(QKEvent &event);
    void (*retainHandle)(QKObjectHandle *handle);
    void (*releaseHandle)(QKObjectHandle *handle);
};
// Null puts back the host that runs callbacks only.
void QKEventQueueSetHost(const QKEventQueueHost *host);

// Posting: each appends a record and wakes the display's wait; false only when the record
// (or the copy it holds) cannot be made, and then nothing is queued.
bool QKEventPostCallback(QKEventCallback function, void *argument);
bool QKEventPostQuitRequest();
bool QKEventPostSuspend();
bool QKEventPostResume();
bool QKEventPostMenuMouseDown(QKObjectHandle *handle);
bool QKEventPostMenuPick(QKObjectHandle *handle, QKStringRef text);
// Replaces a scale change still pending for the stack.
bool QKEventPostScaleChange(QKStack *stack, float factor);
bool QKEventPostEnterLeave(QKStack *stack, uint32_t word, bool entering);
bool QKEventPostButton(QKStack *stack, uint32_t time, uint16_t modifiers, uint8_t state, uint8_t button);
bool QKEventPostWheel(QKStack *stack, uint32_t time, uint16_t modifiers, int32_t first_delta, int32_t second_delta);
// Replaces the stack's last pending pointer record when that one is a move.
bool QKEventPostMouseMove(QKStack *stack, uint32_t time, uint16_t modifiers, int16_t x, int16_t y);
bool QKEventPostFocus(QKObject *object, bool focused);
bool QKEventPostKey(QKObject *object, uint16_t modifiers, uint32_t key_code, uint16_t character);
// A key code lower-cased as the key tables keep it: codes 0x1000000-0x1FFFFFF carry a
// native character in their low byte, lower-cased (ASCII letters) with the marker kept;
// other codes above 127 are unchanged; ASCII letters lower-cased.
uint32_t QKKeysymToLower(uint32_t code);
bool QKEventPostTextInput(void *reserved, bool composing, uint32_t cursor, const char16_t *characters, uint32_t count);
// A zero-filled record of the kind at the tail, for the caller to fill (no posting rule
// applies); false when it cannot be made.
bool QKEventQueueAppend(uint32_t kind, QKEvent *&r_event);

// Takes the first record off the queue, dispatches it and frees it; false when the queue
// is empty.
bool QKEventQueueDispatchNext();
// What one record does (it stays the caller's).
void QKEventDispatch(QKEvent &event);
// Removes and frees every record aimed at the object: the stack of pointer records, the
// first word of scale, focus, key and text-input records. Callbacks, quit, suspend, resume
// and menu records stay (menu records check their handle when they run).
void QKEventQueuePurgeObject(const void *object);
// Keeps, in order, the records for which keep answers true and frees the others; a
// callback dropped so is told that it will not run.
void QKEventQueueFilter(bool (*keep)(void *data, const QKEvent &event), void *data);
// For the script's question whether the mouse was clicked: takes the first press (of the
// 1-based button, or of any with 0) that a later record of its button other than a plain
// release ends, with the pointer records up to that record; false, changing nothing, when
// there is none.
bool QKEventQueueTakeClick(uint16_t button);
// Empties the queue, telling every callback that it will not run.
void QKEventQueueFlush();
bool QKEventQueueIsEmpty();
// The records in order, for inspection; none when empty.
const QKEvent *QKEventQueueFirst();

// ---------------------------------------------------------------------------------------
// The engine's input state, which event dispatch and the window procedure keep.

extern uint16_t QKmodifierstate; // shift 1, control 2, alt 4, caps lock 0x80
extern uint16_t QKbuttonstate;   // bit n-1 while button n is down
extern uint32_t QKeventtime;     // milliseconds of the event being handled

// The click state of dispatched button records: when the last release came, how many quick
// presses in a row near the last click came before this one (0 for a press that is not
// quick, unbounded), and whether the last press was the third of a row.
extern uint32_t QKlastreleasetime;
extern uint32_t QKclickcount;
extern bool QKtripleclick;

// The abort state and the window area that the display reads and sets ("windowboundingrect"
// reads the area once the Interface module's properties are built).
extern bool QKinterrupt; // the abort key was seen while aborting was not allowed (a per-run mode: script/execution_globals)
extern uint8_t QKabortpending;   // an abort is waiting for the next abort-key check
extern QKRectangle QKwindowboundingrect;
