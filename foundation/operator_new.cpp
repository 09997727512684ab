// The engine's new and delete over the C run-time heap.

#include "foundation/operator_new.h"

#include "foundation/value.h"

#include <cstdlib>

// Allocates from the C heap, the array forms passing to the plain ones; a zero size asks for one
// byte, and every failure records the out-of-memory error and answers null.
void *QKOperatorNew(size_t size) {
    if (QKMemoryCountdownFails() || QKMemoryTooLarge(size)) {
        QKErrorThrow(kQKErrorOutOfMemory);
        return nullptr;
    }
    void *block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        QKErrorThrow(kQKErrorOutOfMemory);
    return block;
}

void QKOperatorDelete(void *block) {
    std::free(block);
}

void *QKOperatorNewArray(size_t size) {
    return QKOperatorNew(size);
}

void QKOperatorDeleteArray(void *block) {
    QKOperatorDelete(block);
}
