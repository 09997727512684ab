// Node storage: while a handler compiles its nodes are carved from chunks of the handler's
// own, and otherwise each node is a block of its own. Every node has a header naming its
// chunk (null for a block of its own); a chunk counts its nodes that are not yet freed and
// is freed with the last of them once no compile takes nodes from it any more, so that a
// node outliving its handler keeps its memory and a freed handler leaves nothing behind.
//
// A block of its own (the nodes made while scripts run: a message's parameters, a call's
// arguments) carries its size class before its header; a freed small one goes onto its
// class's free list, bounded, to be taken by the next node of the class made on any thread,
// so that a steady stream of messages allocates nothing for its parameters.

#include "script/node_memory.h"

#include "foundation/value.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QK_NODE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QK_NODE_POISON 1
#endif
#endif

#if defined(QK_NODE_POISON)
#include <sanitizer/asan_interface.h>
// Freed nodes and the unused rest of a chunk stay unreadable, as freed heap blocks are.
#define QK_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define QK_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define QK_POISON(at, size) ((void)(at), (void)(size))
#define QK_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

struct QKNodeChunk {
    uint32_t live; // nodes carved and not yet freed
    uint32_t open; // still taking nodes
};

// Before each node, a multiple of eight bytes on every target so that nodes stay 8-aligned.
// Under the sanitizers it also keeps the node's size, to make the whole node unreadable
// when it is freed.
struct alignas(8) QKNodeHeader {
    QKNodeChunk *chunk;
#if defined(QK_NODE_POISON)
    size_t size;
#endif
};

static_assert(sizeof(QKNodeChunk) % 8 == 0 && sizeof(QKNodeHeader) % 8 == 0, "nodes are 8-aligned");

// A compile's chunks: the first is small, since most handlers are; each next one doubles up
// to the largest.

constexpr size_t kQKNodeChunkLargest = 32768;
// A node larger than this is a block of its own rather than a large part of a chunk.
constexpr size_t kQKNodeInChunkLargest = 2048;

// Blocks of their own: sizes rounded up to 16 bytes, the classes up to 256 bytes kept on
// free lists of at most 64 blocks each (under 300 KB in all).
constexpr size_t kQKNodeClassStep = 16;
constexpr size_t kQKNodeClassCount = 16;
constexpr uint32_t kQKNodeClassKept = 64;

// Before the header of a block of its own; next links it on its free list.
struct alignas(8) QKNodeOwnPrefix {
    QKNodeOwnPrefix *next;
    uint32_t size_class; // 1 to kQKNodeClassCount, or 0: freed to the heap
};

static_assert(sizeof(QKNodeOwnPrefix) % 8 == 0, "nodes are 8-aligned");

struct QKNodeFreeLists {
    std::mutex mutex;
    QKNodeOwnPrefix *first[kQKNodeClassCount + 1] = {};
    uint32_t count[kQKNodeClassCount + 1] = {};
};

// Never destroyed, so that a node freed while the process ends still finds its list.
static QKNodeFreeLists &QKNodeFreeListsGet() {
    alignas(QKNodeFreeLists) static unsigned char storage[sizeof(QKNodeFreeLists)];
    static QKNodeFreeLists *lists = new (storage) QKNodeFreeLists;
    return *lists;
}

static QKNodeArena *s_arena = nullptr;
static const QKNodeObserver *s_observer = nullptr;

void QKNodeSetObserver(const QKNodeObserver *observer) {
    s_observer = observer;
}

static void QKNodeChunkClose(QKNodeChunk *chunk) {
    if (chunk == nullptr)
        return;
    chunk->open = 0;
    if (chunk->live == 0)
        QKOperatorDelete(chunk);
}

// A new chunk with room for at least need bytes: its allocation is the node's one step of
// the allocation-failure countdown.
static bool QKNodeArenaGrow(QKNodeArena &arena, size_t need) {
    size_t size = arena.next_size;
    while (size < sizeof(QKNodeChunk) + need)
        size *= 2;
    auto *chunk = static_cast<QKNodeChunk *>(QKOperatorNew(size));
    if (chunk == nullptr)
        return false;
    QKNodeChunkClose(arena.chunk);
    chunk->live = 0;
    chunk->open = 1;
    arena.chunk = chunk;
    arena.cursor = reinterpret_cast<char *>(chunk + 1);
    arena.end = reinterpret_cast<char *>(chunk) + size;
    QK_POISON(arena.cursor, size_t(arena.end - arena.cursor));
    if (arena.next_size < kQKNodeChunkLargest)
        arena.next_size *= 2;
    return true;
}

static void *QKNodeCarve(QKNodeArena &arena, size_t size) {
    size_t need = sizeof(QKNodeHeader) + ((size + 7) & ~size_t(7));
    if (size_t(arena.end - arena.cursor) < need) {
        if (!QKNodeArenaGrow(arena, need))
            return nullptr;
    } else if (QKMemoryCountdownFails()) {
        QKErrorThrow(kQKErrorOutOfMemory);
        return nullptr;
    }
    QK_UNPOISON(arena.cursor, need);
    auto *header = reinterpret_cast<QKNodeHeader *>(arena.cursor);
    arena.cursor += need;
    header->chunk = arena.chunk;
    arena.chunk->live++;
#if defined(QK_NODE_POISON)
    header->size = size;
    // What the sanitizers' heap gives a new block, so that a field left unset reads the same.
    std::memset(header + 1, 0xBE, size);
#endif
    return header + 1;
}

static QKNodeHeader *QKNodeOwnHeader(QKNodeOwnPrefix *prefix) {
    return reinterpret_cast<QKNodeHeader *>(prefix + 1);
}

// A freed block of its own: onto its free list while there is room, else back to the heap.
static void QKNodeFreeOwn(QKNodeHeader *header) {
    QKNodeOwnPrefix *prefix = reinterpret_cast<QKNodeOwnPrefix *>(header) - 1;
    uint32_t size_class = prefix->size_class;
    if (size_class != 0) {
        QKNodeFreeLists &lists = QKNodeFreeListsGet();
        std::lock_guard<std::mutex> hold(lists.mutex);
        if (lists.count[size_class] < kQKNodeClassKept) {
#if defined(QK_NODE_POISON)
            QK_POISON(header + 1, size_class * kQKNodeClassStep);
#endif
            prefix->next = lists.first[size_class];
            lists.first[size_class] = prefix;
            lists.count[size_class]++;
            return;
        }
    }
    QKOperatorDelete(prefix);
}

// A block of its own: the first of its class's free list, else a new one of the class's
// whole size. Either way one step of the allocation-failure countdown.
static void *QKNodeAllocateOwn(size_t size) {
    size_t size_class = (size + kQKNodeClassStep - 1) / kQKNodeClassStep;
    if (size_class > kQKNodeClassCount)
        size_class = 0;
    QKNodeOwnPrefix *prefix = nullptr;
    if (size_class != 0) {
        QKNodeFreeLists &lists = QKNodeFreeListsGet();
        std::lock_guard<std::mutex> hold(lists.mutex);
        prefix = lists.first[size_class];
        if (prefix != nullptr) {
            lists.first[size_class] = prefix->next;
            lists.count[size_class]--;
        }
    }
    if (prefix != nullptr) {
        if (QKMemoryCountdownFails()) {
            QKNodeFreeOwn(QKNodeOwnHeader(prefix));
            QKErrorThrow(kQKErrorOutOfMemory);
            return nullptr;
        }
    } else {
        size_t body = size_class != 0 ? size_class * kQKNodeClassStep : size;
        prefix = static_cast<QKNodeOwnPrefix *>(QKOperatorNew(sizeof(QKNodeOwnPrefix) + sizeof(QKNodeHeader) + body));
        if (prefix == nullptr)
            return nullptr;
        prefix->size_class = uint32_t(size_class);
    }
    QKNodeHeader *header = QKNodeOwnHeader(prefix);
    header->chunk = nullptr;
#if defined(QK_NODE_POISON)
    header->size = size;
    QK_UNPOISON(header + 1, size);
    if (size_class != 0)
        QK_POISON(reinterpret_cast<char *>(header + 1) + size, size_class * kQKNodeClassStep - size);
    std::memset(header + 1, 0xBE, size);
#endif
    return header + 1;
}

// Every allocation but the plain carve from the current chunk: a block of its own, a new
// chunk, the allocation-failure countdown, the observer and the sanitizers' bookkeeping.
__attribute__((noinline)) static void *QKNodeAllocateSlow(size_t size, uint8_t kind) {
    void *block;
    if (s_arena != nullptr && size <= kQKNodeInChunkLargest)
        block = QKNodeCarve(*s_arena, size);
    else
        block = QKNodeAllocateOwn(size);
    if (block != nullptr && s_observer != nullptr)
        s_observer->allocated(block, size, kind);
    return block;
}

void *QKNodeAllocate(size_t size, uint8_t kind) {
#if !defined(QK_NODE_POISON)
    // Most nodes: the next bytes of the current chunk, with no countdown running and no
    // observer told.
    QKNodeArena *arena = s_arena;
    size_t need = sizeof(QKNodeHeader) + ((size + 7) & ~size_t(7));
    if (arena != nullptr && size <= kQKNodeInChunkLargest && size_t(arena->end - arena->cursor) >= need &&
        s_observer == nullptr && QKMemoryFailureCountdown == 0) {
        auto *header = reinterpret_cast<QKNodeHeader *>(arena->cursor);
        arena->cursor += need;
        header->chunk = arena->chunk;
        arena->chunk->live++;
        return header + 1;
    }
#endif
    return QKNodeAllocateSlow(size, kind);
}

void QKNodeFreeKept(void *block) {
    QKNodeHeader *header = static_cast<QKNodeHeader *>(block) - 1;
    QKNodeChunk *chunk = header->chunk;
#if defined(QK_NODE_POISON)
    // The header stays readable; the body of a freed node does not.
    if (__asan_address_is_poisoned(block)) {
        std::fputs("node freed twice\n", stderr);
        std::abort();
    }
#endif
    if (chunk == nullptr) {
        QKNodeFreeOwn(header);
        return;
    }
#if defined(QK_NODE_POISON)
    QK_POISON(block, header->size);
#endif
    if (--chunk->live == 0 && chunk->open == 0)
        QKOperatorDelete(chunk);
}

void QKNodeFree(void *block) {
    if (block == nullptr || (s_observer != nullptr && s_observer->freed(block)))
        return;
    QKNodeFreeKept(block);
}

QKNodeArenaScope::QKNodeArenaScope() : m_outer(s_arena) {
    s_arena = &m_arena;
}

QKNodeArenaScope::~QKNodeArenaScope() {
    QKNodeChunkClose(m_arena.chunk);
    s_arena = m_outer;
}
