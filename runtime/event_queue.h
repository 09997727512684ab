// The event queue: records that a platform layer posts for the engine fiber, dispatched one
// per turn by the display's wait. Posting and dispatch happen on the engine fiber; another
// thread hands its work over through the notification queue instead. The Windows layer
// delivers its input straight from the window procedure and posts nothing here.
//
// Minimal form (events): of the record kinds only callbacks are built. The others (quit
// request, suspend and resume, menu clicks, scale changes, pointer, button, wheel, focus,
// key and text-input records) dispatch to stacks, cards and controls, which are not built
// yet (issues 15 'Object core and message path' and 20 'Stack, card and group objects'),
// and no layer posts them.
#pragma once

#include <cstdint>

#include "util/geometry.h"

// Called with 1 when the record is dispatched, with 0 when the queue is flushed first.
typedef void (*QKEventCallback)(void *argument, int dispatched);

// Appends a callback record and wakes the display's wait; false when it cannot be made.
bool QKEventPostCallback(QKEventCallback function, void *argument);
// Takes the first record off the queue and dispatches it; false when the queue is empty.
bool QKEventQueueDispatchNext();
// Empties the queue, telling every callback that it will not run.
void QKEventQueueFlush();
bool QKEventQueueIsEmpty();

// ---------------------------------------------------------------------------------------
// The engine's input state, which event dispatch and the window procedure keep.

extern uint16_t QKmodifierstate; // shift 1, control 2, alt 4, caps lock 0x80
extern uint16_t QKbuttonstate;   // bit n-1 while button n is down
extern uint32_t QKeventtime;     // milliseconds of the event being handled

// Minimal form (events): the run state's interrupt flag (issue 15 keeps it with the per-run
// modes), the pending-abort flag and "windowboundingrect" (the global properties, issue
// 'Global properties ...') have no home yet; these are read and set by the display.
extern bool QKinterrupt; // the abort key was seen while aborting was not allowed (a per-run mode: script/execution_globals)
extern uint8_t QKabortpending;   // an abort is waiting for the next abort-key check
extern QKRectangle QKwindowboundingrect;
