// Node storage over the engine's node memory.

#include "script/node_memory.h"

static const QKNodeObserver *s_observer = nullptr;

void QKNodeSetObserver(const QKNodeObserver *observer) {
    s_observer = observer;
}

void *QKNodeAllocate(size_t size, uint8_t kind) {
    void *block = QKOperatorNew(size);
    if (block != nullptr && s_observer != nullptr)
        s_observer->allocated(block, size, kind);
    return block;
}

void QKNodeFreeKept(void *block) {
    QKOperatorDelete(block);
}

void QKNodeFree(void *block) {
    if (block == nullptr || (s_observer != nullptr && s_observer->freed(block)))
        return;
    QKNodeFreeKept(block);
}
