// The console output text of the value library, over plain buffers.
#pragma once

#include <cstdint>

// Converts zero-terminated UTF-16 text (up to and including its first zero unit) into the
// console output code page. With no buffer (or capacity 0) it only measures. r_size is the
// number of bytes, terminator included. On Windows: the console output code page with no
// best-fit characters and the composite check; the POSIX form writes UTF-8.
bool QKPlatformConsoleEncode(const char16_t *wstring, char *buffer, uint32_t capacity, uint32_t &r_size);

// True when the standard output (1) or standard error (2) is a console, which shows text
// in its output code page; false for a pipe or a file (and always on POSIX, whose
// terminals take the bytes as they come).
bool QKPlatformStandardStreamIsConsole(int which);
