// The elevated broker: a second copy of the engine's executable, started with the verb
// "runas" and the argument "-elevated-slave" followed by the engine thread's identifier in
// eight hex digits. It creates a process with the rights it has and hands the engine the
// process's pipes and handle.
//
// Protocol, after the broker has checked that the thread it names belongs to its parent
// and that the parent runs the same executable:
//   1. broker -> engine: thread message 1034, wParam = the engine's read end of the
//      child's output pipe, lParam = the engine's write end of the child's input pipe
//      (both handles already duplicated into the engine);
//   2. engine -> broker, over that input pipe: two frames, each a 32-bit little-endian
//      byte count and the bytes: the UTF-16 command line with its NUL, then the UTF-16
//      environment block with its two final NULs;
//   3. broker -> engine: thread message 1034, wParam = the child's process id, lParam =
//      its process handle in the engine (0: the start failed).
// Whatever the input pipe carries after the frames reaches the child. A broker that fails
// ends without its message; the engine's waits end with the broker.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kQKBrokerMessage = 0x0400 + 10; // WM_USER + 10
constexpr char kQKBrokerArgumentPrefix[] = "-elevated-slave";
constexpr uint32_t kQKBrokerArgumentLength = 23;

// Largest frames a broker accepts: a command line of 32767 characters and its NUL, and an
// environment block of 4 MiB.
constexpr uint32_t kQKBrokerMaxCommandBytes = 32768 * 2;
constexpr uint32_t kQKBrokerMaxEnvironmentBytes = 4u * 1024u * 1024u;

// The broker's whole life; answers 0. The entry point calls it instead of starting the
// engine when the first argument begins with the prefix and is 23 characters long.
int QKElevatedBrokerMain(const char *argument);

// True for an argument that makes the process a broker (the entry point's test).
bool QKElevatedBrokerIsArgument(const char *argument);

// Engine side: launches the broker (the executable at the native path) and lets it start
// the command line. On success the out handles are the engine's ends of the child's output
// and input pipes, the child's process id and process handle. r_refused is set when the
// user refused the elevation. Records the system error on failure.
bool QKElevatedBrokerStart(const std::wstring &executable, const std::wstring &command_line, void *owner_window,
                           void *&r_output_read, void *&r_input_write, uint32_t &r_process_id,
                           void *&r_process_handle, bool &r_refused);
