/*
 * Gives the Windows process identifier as a plain 32-bit number.
 */
#include "platform/primitives/process.h"

#include <windows.h>

uint32_t QKPlatformGetProcessId() {
    return uint32_t(GetCurrentProcessId());
}
