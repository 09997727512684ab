// A bound on single allocations while a reader runs: a malloc hook traps any block larger
// than a floor plus a small multiple of the input. Structures grow with what they hold (hash
// tables, UTF-16 text of UTF-8), so the bound is proportional; a length taken from the
// input on trust would pass it at once.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>

inline size_t s_allocation_limit = 0;

inline void QKFuzzOnMalloc(const volatile void *, size_t size) {
    if (s_allocation_limit != 0 && size > s_allocation_limit)
        __builtin_trap();
}

inline void QKFuzzOnFree(const volatile void *) {}

inline void QKFuzzInstallAllocationBound() {
    __sanitizer_install_malloc_and_free_hooks(QKFuzzOnMalloc, QKFuzzOnFree);
}

constexpr size_t kQKFuzzAllocationFloor = 1 << 20;

// Bounds what follows by the input's size above the floor, until lifted.
inline void QKFuzzBoundAllocations(size_t input_size, size_t floor = kQKFuzzAllocationFloor) {
    constexpr size_t kAllocationFactor = 16;
    s_allocation_limit = floor + kAllocationFactor * input_size;
}

inline void QKFuzzLiftAllocationBound() {
    s_allocation_limit = 0;
}
