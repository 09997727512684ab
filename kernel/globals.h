// Placeholder for the engine's globals, which the other half of the kernel issue builds in
// this file: kernel/globals.h and kernel/globals.cpp of that work replace these two files
// whole (on a merge conflict take theirs). It holds only the globals that the display and
// the pending messages read, with the same names and types.
#pragma once

#include <cstdint>

class QKStack;

extern uint32_t QKquitflag;
extern QKStack *QKmousestack;
extern uint32_t QKidlerate;
