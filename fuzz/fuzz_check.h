// A fuzz target's own checks: a failed one traps, so that libFuzzer keeps the input.
#pragma once

#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)
