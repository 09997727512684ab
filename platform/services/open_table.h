// The open-files and processes tables: scripts name open files and started processes, and
// the engine finds, closes and sweeps their records here. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKFileHandle;

// One record of either table.
struct QKOpenEntry {
    QKNameRef name;              // one reference held by the entry
    uint32_t mode;               // processes: 0 append, 1 neither, 3 read, 4 write, 5 update
    uint32_t text_mode;          // set by the file and process commands
    QKFileHandle *read_handle;   // a process's output pipe, or a file; null for none
    QKFileHandle *write_handle;  // a process's input pipe, a file, or the shell's output stream
    uint32_t process_id;         // 0 once the process has ended, and for files
    void *process_handle;        // the system's process handle, or null
    void *reader_thread;         // the shell command's reader thread, or null
    int32_t exit_code;           // recorded when the process has ended
};

// A contiguous array with a 16-bit count; it grows by one record per entry and closes gaps
// by moving the later records down.
struct QKOpenTable {
    QKOpenEntry *entries;
    uint16_t count;
};

// Process modes.
constexpr uint32_t kQKOpenModeAppend = 0;
constexpr uint32_t kQKOpenModeNeither = 1;
constexpr uint32_t kQKOpenModeRead = 3;
constexpr uint32_t kQKOpenModeWrite = 4;
constexpr uint32_t kQKOpenModeUpdate = 5;

extern QKOpenTable QKopenfiles;
extern QKOpenTable QKopenprocesses;

// Makes room for one more record after the last and answers it, zeroed; the count is not
// raised (QKOpenTableCommit does that), so a failed open leaves the table as it was. The
// address stays valid until the table next changes.
QKOpenEntry *QKOpenTableReserve(QKOpenTable &x_table);
void QKOpenTableCommit(QKOpenTable &x_table);
// Removes a record: closes neither handle, releases the name, moves the later ones down.
void QKOpenTableRemove(QKOpenTable &x_table, uint32_t index);

// Searches from the last record to the first for the same name object (names are uniqued:
// equal text is the same object; another case is another name).
bool QKOpenTableFind(const QKOpenEntry *records, uint32_t count, QKNameRef name, uint32_t &r_index);

bool QKOpenFilesFind(QKNameRef name, uint32_t &r_index);
// Closes the entry's read handle when it has one, else its write handle, and removes it;
// false when there is no such entry.
bool QKOpenFilesClose(QKNameRef name);

// Sweeps first, then finds.
bool QKOpenProcessesFind(QKNameRef name, uint32_t &r_index);
// Updates every started process, then removes each record whose process has ended and
// whose read handle (if any) is at its end, closing its handles.
void QKOpenProcessesSweep();
