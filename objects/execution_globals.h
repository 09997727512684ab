// The per-run global modes: saved before a pending message or a callback runs scripts,
// reset for it, and restored afterwards, so that what one run sets (error suppression, lock
// moves, ...) does not leak into the next.
//
// Minimal form: the object core's per-run modes (issue 15 'Object core and message path')
// are not built yet. The record keeps the modes that exist so far: the error-suppression
// count of the script errors and the display's lock moves.
#pragma once

#include <cstdint>

struct QKExecutionGlobals {
    uint16_t errorSuppression;
    bool lockMoves;
};

void QKExecutionGlobalsSave(QKExecutionGlobals &r_record);
void QKExecutionGlobalsRestore(const QKExecutionGlobals &record);
// Clears the modes; after a run (afterRun) it would also reset the cursor and the screen
// lock, which are not built yet.
void QKExecutionGlobalsReset(bool afterRun);
