// The heap in use as the allocator itself counts it, every block of every library included:
// AddressSanitizer's statistics on host, the C run-time's heap walk on Windows. A test
// checks first that the count sees blocks it makes (HeapCountSees), and skips where it
// cannot.
#pragma once

#include "foundation/foundation.h"

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <malloc.h>
#elif defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's run time exports it (its header comes with clang, not with every gcc).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline bool HeapInUse(size_t &r_bytes) {
#if defined(_WIN32)
    _HEAPINFO info = {};
    size_t total = 0;
    int status;
    while ((status = _heapwalk(&info)) == _HEAPOK)
        if (info._useflag == _USEDENTRY)
            total += info._size;
    if (status != _HEAPEND && status != _HEAPEMPTY)
        return false;
    r_bytes = total;
    return true;
#elif defined(__SANITIZE_ADDRESS__)
    r_bytes = __sanitizer_get_current_allocated_bytes();
    return true;
#else
    (void)r_bytes;
    return false;
#endif
}

// The count grows by at least the size of a small and of a large block while they live.
inline bool HeapCountSees() {
    for (size_t size : {size_t(4096), size_t(2) << 20}) {
        size_t before = 0, during = 0;
        void *block = nullptr;
        if (!HeapInUse(before) || !QKMemoryAllocate(size, block))
            return false;
        bool seen = HeapInUse(during) && during >= before + size;
        QKMemoryDeallocate(block);
        if (!seen)
            return false;
    }
    return true;
}
