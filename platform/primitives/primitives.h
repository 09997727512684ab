// Operating-system primitives over plain buffers, for the portable libraries. Each has a
// Win32 form (the product) and a POSIX form (the host build of the core).
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the buffer from the system's cryptographic random source. On Windows this is the
// CryptoAPI random generator of a verify-only, silent RSA-full provider context.
bool QKPlatformRandomBytes(void *buffer, size_t count);
