// Single-instance hand-over: while an engine whose main stack handles "relaunch" runs, a
// second start of the same executable for the same main stack hands its command line to
// the first and ends. Instances find each other through small files in a hidden folder of
// the user's application data, one per running instance, each held open by its owner for
// the owner's whole life; they talk through WM_COPYDATA to the owner's hidden window.
//
// An instance file is the record below, nothing else:
//
//   words  content
//   0-3    the executable's identity: volume serial, file index high, file index low, 0
//          (the MD5 digest of its 8-bit path when the file can't be opened or described)
//   4-7    MD5 digest of the main stack's name (8-bit text)
//   8      multimedia-timer tick count when the record was made
//   9      process id
//   10     the window that takes hand-overs (0 without a display)
//   11     0 in the file; in search results, the handle of the opened process
//
// all little-endian 32-bit words. Words 0-7 are the instance key. A file is named
// "._" + the key's eight words + "_" + the process id + ".pid" (lower-case hex, 8 digits
// each). Nothing in a file is trusted beyond what is checked: its size, its key, that its
// process still runs, and that the process runs the same executable file.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/foundation.h"

struct QKInstanceRecord {
    uint32_t executable[4];
    uint32_t stack_name[4];
    uint32_t ticks;
    uint32_t process_id;
    uint32_t window;
    uint32_t process;
};
static_assert(sizeof(QKInstanceRecord) == 48, "an instance file is 12 words");

// What a second instance sends: WM_COPYDATA with this dwData and the command line in
// UTF-16 (not terminated).
constexpr uint32_t kQKInstanceCopyDataKind = 1027;
// Longest command line (in UTF-16 units) that a hand-over carries: the system's own limit.
constexpr uint32_t kQKInstanceMaxCommandUnits = 32767;
// How long a hand-over waits for the running instance's answer, in milliseconds.
constexpr uint32_t kQKInstanceSendTimeout = 0x40000000;

// The identity of an executable file (words 0-3 of a record).
void QKInstanceExecutableIdentity(const char *path, uint32_t r_identity[4]);

// This process's record for the main stack's name; window is the hidden window (or 0).
// False when the executable's path can't be had or is 4096 characters or longer.
bool QKInstanceMakeRecord(QKInstanceRecord &r_record, QKStringRef main_stack_name, uint32_t window);
// The same for another executable path (the tests' second "executable").
bool QKInstanceMakeRecordFor(QKInstanceRecord &r_record, const char *executable_path, QKStringRef main_stack_name,
                             uint32_t window);

// The instance folder: the local application data folder, else the roaming one, followed by
// "\._Tessarin_."; false when there is no application data folder at all.
bool QKInstanceFolder(std::string &r_folder);

// Creates every missing folder along a backslash-separated path; true when the whole path
// exists afterwards.
bool QKCreateFolderPath(const char *path);

// The running instances with the record's key, in the order found, each with its opened
// process in word 11 (free them with QKInstanceFreeRecords). A file whose owner has gone is
// deleted on the way. False only when the folder can't be listed.
bool QKInstanceFind(const char *folder, const QKInstanceRecord &record, QKInstanceRecord *&r_records,
                    uint32_t &r_count);
// Closes the records' process handles and frees the array.
void QKInstanceFreeRecords(QKInstanceRecord *records, uint32_t count);

// Creates this instance's file and keeps it open until QKInstanceUnregister, which runs at
// process exit. False when the file can't be made (or this process is already registered).
bool QKInstanceRegister(const char *folder, const QKInstanceRecord &record);
// Closes and deletes this process's file; nothing when there is none.
void QKInstanceUnregister();

// Offers the command line to each record's window in turn until one takes it; true then. An
// answer other than 0 and 1 names a window of that instance to bring forward.
bool QKInstanceHandOver(const QKInstanceRecord *records, uint32_t count, uint32_t own_window, const char16_t *line,
                        uint32_t length);

// The whole start-up step: finds the running instances for the main stack's name and hands
// them the command line; when none takes it, registers this instance. True when a running
// instance took the command line (this process should then end with exit code 0).
bool QKInstanceRelaunch(QKStringRef main_stack_name, uint32_t own_window, const char16_t *line, uint32_t length);
// The same with the instance folder given (it is created when missing).
bool QKInstanceRelaunchIn(const char *folder, QKStringRef main_stack_name, uint32_t own_window, const char16_t *line,
                          uint32_t length);
