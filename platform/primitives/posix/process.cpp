/*
 * Gives the POSIX process identifier as the unsigned number callers expect.
 */
#include "platform/primitives/process.h"

#include <unistd.h>

uint32_t QKPlatformGetProcessId() {
    return uint32_t(getpid());
}
