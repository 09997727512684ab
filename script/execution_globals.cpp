// The per-run global modes (see execution_globals.h).
#include "script/execution_globals.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "script/error_list.h"
#include "script/script_host.h"

// Holds script-run modes as plain globals and moves them in and out of a caller's record. Save
// copies the modes out, restore writes them back, and reset clears them, so a nested run needs
// save, reset, run, restore in that order. Screen locking and the display's move lock go through
// their own calls instead of direct assignment.
bool QKwatchcursor;
uint32_t QKcursorimage;
uint32_t QKdefaultcursorimage;
bool QKselectionredrawpending;
QKObject *QKerrordialogtarget;
QKObject *QKdynamicpath;
bool QKdynamicpathactive;
bool QKexittotop;

void QKExecutionGlobalsSave(QKExecutionGlobals &r_record) {
    QKScreenLockSave(r_record.lockScreenCount);
    r_record.errorSuppression = QKerrorsuppression;
    r_record.watchCursor = QKwatchcursor;
    r_record.lockErrorDialogs = QKlockerrordialogs;
    r_record.lockMessages = QKlockmessages;
    // Without a display the record gets false, and restore skips the setter if there is still
    // none.
    r_record.lockMoves = QKdisplay != nullptr && QKdisplay->getLockMoves();
    r_record.lockRecent = QKlockrecent;
    r_record.interrupt = QKinterrupt;
    r_record.dragSpeed = uint16_t(QKdragspeed);
    r_record.dynamicPath = QKdynamicpath;
    r_record.errorObject = QKerrorobject;
    r_record.errorDialogTarget = QKerrordialogtarget;
    r_record.exitToTop = QKexittotop;
    // Cleared only after the copy above, so the record keeps the old state and restore can bring
    // the busy cursor back.
    QKwatchcursor = false;
}

void QKExecutionGlobalsRestore(const QKExecutionGlobals &record) {
    QKScreenLockRestore(record.lockScreenCount);
    QKerrorsuppression = record.errorSuppression;
    QKwatchcursor = record.watchCursor != 0;
    QKlockerrordialogs = record.lockErrorDialogs != 0;
    QKlockmessages = record.lockMessages != 0;
    if (QKdisplay != nullptr)
        QKdisplay->setLockMoves(record.lockMoves != 0);
    QKlockrecent = record.lockRecent != 0;
    QKinterrupt = record.interrupt != 0;
    QKdragspeed = record.dragSpeed;
    QKdynamicpath = record.dynamicPath;
    QKerrorobject = record.errorObject;
    QKerrordialogtarget = record.errorDialogTarget;
    QKexittotop = record.exitToTop != 0;
}

// The cursor, the screen, the menus and the selection, after a run.
static void ResetAfterRun() {
    if (QKwatchcursor || QKcursorimage != 0) {
        // A locked cursor keeps its image past the run; the busy flag is dropped either way.
        if (!QKlockcursor)
            QKcursorimage = 0;
        QKwatchcursor = false;
        QKStack *stack = QKmousestack != nullptr ? QKmousestack : QKdefaultstack;
        if (stack != nullptr)
            QKscripthost->reset_cursor(stack);
    }
    QKScreenForceUnlock();
    if (QKlockmenus) {
        if (QKdisplay != nullptr)
            QKdisplay->updateMenubar();
        QKlockmenus = false;
    }
    if (QKselectionredrawpending) {
        // Cleared before the callback, so a redraw requested while it runs stays pending instead
        // of being wiped.
        QKselectionredrawpending = false;
        if (QKscripthost != nullptr && QKscripthost->redraw_selection != nullptr)
            QKscripthost->redraw_selection();
    }
}

void QKExecutionGlobalsReset(bool afterRun) {
    // Host callbacks made here still see the run's locks and error suppression, which are cleared
    // only afterwards.
    if (afterRun)
        ResetAfterRun();
    // This is a count, so zero ends every nested level: 3 becomes 0, not 2.
    QKerrorsuppression = 0;
    QKlockrecent = false;
    QKlockmessages = false;
    QKlockerrordialogs = false;
    if (QKdisplay != nullptr)
        QKdisplay->setLockMoves(false);
    QKerrordialogtarget = nullptr;
    QKinterrupt = false;
    QKdynamicpath = nullptr;
    QKdynamicpathactive = false;
    QKexittotop = false;
    QKdragspeed = 0;
}
