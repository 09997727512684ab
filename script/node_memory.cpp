// Node storage: while a handler compiles its nodes are carved from chunks of the handler's
// own, and otherwise each node is a block of its own. Every node has a header naming its
// chunk (null for a block of its own); a chunk counts its nodes that are not yet freed and
// is freed with the last of them once no compile takes nodes from it any more, so that a
// node outliving its handler keeps its memory and a freed handler leaves nothing behind.

#include "script/node_memory.h"

#include "foundation/value.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Every allocation but the plain carve from the current chunk: a block of its own, a new
// chunk, the allocation-failure countdown, the observer and the sanitizers' bookkeeping.
__attribute__((noinline)) static void *QKNodeAllocateSlow(size_t size, uint8_t kind) {
    void *block;
    if (s_arena != nullptr && size <= kQKNodeInChunkLargest) {
        block = QKNodeCarve(*s_arena, size);
    } else {
        auto *header = static_cast<QKNodeHeader *>(QKOperatorNew(sizeof(QKNodeHeader) + size));
        if (header != nullptr)
            header->chunk = nullptr;
        block = header != nullptr ? header + 1 : nullptr;
    }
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
    if (chunk == nullptr) {
        QKOperatorDelete(header);
        return;
    }
#if defined(QK_NODE_POISON)
    // The header stays readable; the body of a freed node does not.
    if (__asan_address_is_poisoned(block)) {
        std::fputs("node freed twice\n", stderr);
        std::abort();
    }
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
