// Placeholder: see globals.h.
#include "kernel/globals.h"

uint32_t QKquitflag;
QKStack *QKmousestack;
uint32_t QKidlerate = 200;
