// The per-run global modes: what one script run may set (locks, error suppression, the
// dynamic path, an exit to top unwinding, ...). They are saved before a pending message or
// a callback runs scripts, reset for it and restored afterwards, and reset after every
// main-loop turn, so that nothing one run sets leaks into the next.
#pragma once

#include "runtime/event_queue.h"

#include <cstdint>

class QKObject;

// Engine-level modes not kept elsewhere (the locks of the global properties are the
// kernel's, the error suppression and error object the error lists').
extern bool QKwatchcursor;             // the busy cursor is shown
extern uint32_t QKcursorimage;         // the cursor set by "cursor" (0 none)
extern uint32_t QKdefaultcursorimage;  // the cursor set by "defaultcursor" (0 none: the browse cursor)
extern bool QKselectionredrawpending;  // the selection handles await a redraw
extern QKObject *QKerrordialogtarget;  // receives "errorDialog" while error dialogs are locked
// QKinterrupt (the abort key was seen) is declared with the event queue.
extern QKObject *QKdynamicpath;        // the object a navigation inserts in the message path
extern bool QKdynamicpathactive;       // a message travels with the dynamic path in force
extern bool QKexittotop;               // an exit to top is unwinding
// The screen lock count (runtime/screen_lock.h) is saved and restored with the modes; a
// reset after a run unlocks the screen, which lets a pending redraw through.

struct QKExecutionGlobals {
    int16_t lockScreenCount;
    uint16_t errorSuppression;
    uint8_t watchCursor;
    uint8_t lockErrorDialogs;
    uint8_t lockMessages;
    uint8_t lockMoves;
    uint8_t lockRecent;
    uint8_t interrupt;
    uint16_t dragSpeed;
    QKObject *dynamicPath;
    QKObject *errorObject;
    QKObject *errorDialogTarget;
    uint8_t exitToTop;
};

// Copies the modes into the record; saving also hides the busy cursor.
void QKExecutionGlobalsSave(QKExecutionGlobals &r_record);
void QKExecutionGlobalsRestore(const QKExecutionGlobals &record);
// Clears the modes; after a run it also resets the cursor, unlocks the screen and menus and
// redraws a pending selection.
void QKExecutionGlobalsReset(bool afterRun);
