// Started processes and the shell command: the work behind the system-services slots
// startProcess, runShellCommand, checkProcesses, closeProcess, killProcess and
// killAllProcesses. Processes live in the processes table (open_table.h). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/foundation.h"

// The command line is the name, followed by the document quoted as one argument when there
// is one. On success the process is in the table and the result is cleared; on failure the
// result is "not opened" ("access denied" when elevation was refused).
bool QKWindowsStartProcess(QKStringRef name, QKStringRef document, uint32_t mode, bool elevated);
// Runs "<shell> /C \"<command>\"" and answers everything it wrote and its exit code.
// Failures add execution error 539 (could not start) or 538 (aborted while waiting). An
// abort (or a kill of the interpreter) also ends every program the command started; a
// command that ends by itself leaves what it started in the background running.
bool QKWindowsRunShellCommand(QKStringRef command, QKDataRef &r_output, int32_t &r_exit_code);
void QKWindowsCheckProcesses();
void QKWindowsCloseProcess(uint32_t index);
bool QKWindowsKillProcess(int32_t process_id, int32_t signal);
void QKWindowsKillAllProcesses();

// One argument quoted by the rules of CommandLineToArgvW and the C run time: in double
// quotes, with each quote escaped and the backslashes before a quote (or before the
// closing quote) doubled, so that the text reads back as exactly one argument.
std::wstring QKWindowsQuoteArgument(const std::wstring &argument);

// Execution errors of the shell command.
constexpr uint32_t kQKErrorShellAborted = 538;
constexpr uint32_t kQKErrorShellCantStart = 539;
