// Minimal form of the per-run modes (see execution_globals.h).
#include "objects/execution_globals.h"

#include "kernel/display.h"
#include "script/error_list.h"

void QKExecutionGlobalsSave(QKExecutionGlobals &r_record) {
    r_record.errorSuppression = QKerrorsuppression;
    // Without a display the mode is recorded as false, and Restore then has nothing to set.
    r_record.lockMoves = QKdisplay != nullptr && QKdisplay->getLockMoves();
}

void QKExecutionGlobalsRestore(const QKExecutionGlobals &record) {
    QKerrorsuppression = record.errorSuppression;
    if (QKdisplay != nullptr)
        QKdisplay->setLockMoves(record.lockMoves);
}

void QKExecutionGlobalsReset(bool afterRun) {
    // Cleared outright, not counted down: a count of 3 becomes 0, and only a saved record brings
    // it back.
    QKerrorsuppression = 0;
    if (QKdisplay != nullptr)
        QKdisplay->setLockMoves(false);
}
