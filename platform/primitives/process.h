// The running process as the portable libraries see it.
#pragma once

#include <cstdint>

// The operating system's identifier of this process.
uint32_t QKPlatformGetProcessId();
