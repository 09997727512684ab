// Lines, tab segments and blocks are made and freed by the hundred thousand when a long
// field is laid out again. From the C heap, after so many small frees, each new one took
// the heap's slow path (its fast lists are merged back at the next large request); they
// come from the value library's size classes instead, outside the failure countdown as
// other new-expressions are. Builds under AddressSanitizer keep the C heap, which it
// watches record by record.
#pragma once

#include "foundation/record_classes.h"

#include <cstddef>
#include <new>

inline void *QKLayoutRecordNew(size_t size, const std::nothrow_t &) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(size, std::nothrow);
#else
    void *block = nullptr;
    return QKRecordClassAllocateUncounted(size, block) ? block : nullptr;
#endif
}

inline void *QKLayoutRecordNew(size_t size) {
    void *block = QKLayoutRecordNew(size, std::nothrow);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

inline void QKLayoutRecordDelete(void *block, size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(block, size);
#else
    QKRecordClassDeallocate(block, size);
#endif
}

// In a class whose records are at most kQKRecordLargestClass bytes (the size given back
// is the one allocated: virtual destructors pass the made type's size; a constructor that
// throws out of a nothrow new gives back the class's own).
#define QK_LAYOUT_RECORD_OPERATORS(Class)                                                                              \
    static void *operator new(size_t size) { return QKLayoutRecordNew(size); }                                         \
    static void *operator new(size_t size, const std::nothrow_t &tag) noexcept {                                       \
        return QKLayoutRecordNew(size, tag);                                                                           \
    }                                                                                                                  \
    static void operator delete(void *block, size_t size) noexcept { QKLayoutRecordDelete(block, size); }              \
    static void operator delete(void *block, const std::nothrow_t &) noexcept {                                        \
        QKLayoutRecordDelete(block, sizeof(Class));                                                                    \
    }
