// The storage of syntax nodes. Every node class allocates through QKNodeAllocate and frees
// through QKNodeFree; a node answers null when memory runs out (the allocation-failure
// countdown included), as QKOperatorNew does. A small node made outside a compile is kept
// when freed for the next of its size, up to a bound, on lists that any thread may take
// from and give back to; compiles (the scopes below) run on the main thread alone.
#pragma once

#include "foundation/operator_new.h"

#include <cstddef>
#include <cstdint>

enum : uint8_t {
    kQKNodeKindStatement = 1,
    kQKNodeKindExpression = 2,
    kQKNodeKindOwned = 3, // what a node owns besides nodes: arguments, chunk specifications
};

void *QKNodeAllocate(size_t size, uint8_t kind);
void QKNodeFree(void *block);

// Test-only: told of every node block made and freed. A freed block that the observer
// keeps (freed answers true) stays allocated until the observer hands it to
// QKNodeFreeKept, so that no later node takes its address while the observer looks on.
struct QKNodeObserver {
    void (*allocated)(void *block, size_t size, uint8_t kind);
    bool (*freed)(void *block);
};
void QKNodeSetObserver(const QKNodeObserver *observer);
void QKNodeFreeKept(void *block);

// While a scope lives (the compile of one handler), nodes are carved from chunks of its
// own; scopes nest, the inner one taking the nodes until it ends.
struct QKNodeChunk;
struct QKNodeArena {
    QKNodeChunk *chunk = nullptr;
    char *cursor = nullptr;
    char *end = nullptr;
    size_t next_size = 2048;
};

class QKNodeArenaScope {
public:
    QKNodeArenaScope();
    ~QKNodeArenaScope();
    QKNodeArenaScope(const QKNodeArenaScope &) = delete;
    QKNodeArenaScope &operator=(const QKNodeArenaScope &) = delete;

private:
    QKNodeArena m_arena;
    QKNodeArena *m_outer;
};
