// A hash cache bounded by entry count and key bytes: keys are byte blocks that the cache
// owns once stored, values one 32-bit word copied in. Open addressing with linear probing
// over a fixed slot array, 32-bit FNV-1a hashes; when full it evicts entries chosen at
// random (the C library's generator), keeping no bookkeeping on hits.
//
// The bytes used count the table itself (16 per slot plus 24) and the stored keys' lengths.
#pragma once

#include <cstdint>
#include <cstring>

struct QKGfxCacheSlot {
    uint32_t hash;
    uint32_t key_length;
    void *key; // null for an empty slot
    uint32_t value;
};

struct QKGfxCache {
    uint32_t slot_count;
    uint32_t entry_count;
    uint32_t maximum_entries;
    uint32_t byte_budget;
    uint32_t bytes_used;
    QKGfxCacheSlot *slots;
};
typedef QKGfxCache *QKGfxCacheRef;

// 32-bit FNV-1a.
uint32_t QKGfxCacheHash(const void *bytes, uint32_t length);

// False when the table's own size is not below the budget or memory runs out.
bool QKGfxCacheCreate(uint32_t slot_count, uint32_t maximum_entries, uint32_t byte_budget, QKGfxCacheRef &r_cache);
// The keys are freed with the cache (null accepted).
void QKGfxCacheDestroy(QKGfxCacheRef cache);
// Takes the key block (QKMemoryAllocate'd) in every case: kept in a slot, or freed when an
// equal key is already stored (its value replaced). At most 4 value bytes are copied.
void QKGfxCacheStore(QKGfxCacheRef cache, void *key, uint32_t key_length, const void *value, uint32_t value_length);
// The stored value word of an equal key, or null. Valid until the cache next changes.
const void *QKGfxCacheFetch(QKGfxCacheRef cache, const void *key, uint32_t key_length);
// The slot of an equal key (false when none is stored). Valid until the cache next changes.
bool QKGfxCacheFind(QKGfxCacheRef cache, const void *key, uint32_t key_length, uint32_t &r_slot);
// The value word of the slot when it holds an equal key, or null: the answer QKGfxCacheFetch
// gives for that key, without hashing it. Any slot number is accepted.
const void *QKGfxCacheFetchAt(QKGfxCacheRef cache, uint32_t slot, const void *key, uint32_t key_length);
// QKGfxCacheFetchAt of the key made of head then tail, compared in place (no key built).
inline const void *QKGfxCacheFetchAtPieces(QKGfxCacheRef cache, uint32_t slot, const void *head, uint32_t head_length,
                                           const void *tail, uint32_t tail_length);
// Empties one slot (nothing for an empty slot or one out of range).
void QKGfxCacheRemove(QKGfxCacheRef cache, uint32_t slot);
// Empties every slot: no entries, bytes used back to the table's own size.
void QKGfxCacheFlush(QKGfxCacheRef cache);
// The table's own size for a slot count (16 × slots + 24).
uint64_t QKGfxCacheTableSize(uint32_t slot_count);

// Equality of n bytes by words, the last word overlapping the one before.
inline bool QKGfxCacheBytesEqual(const uint8_t *a, const uint8_t *b, uint32_t n) {
    if (n >= 8) {
        uint64_t x, y;
        for (uint32_t i = 0; i + 8 < n; i += 8) {
            memcpy(&x, a + i, 8);
            memcpy(&y, b + i, 8);
            if (x != y)
                return false;
        }
        memcpy(&x, a + n - 8, 8);
        memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    if (n >= 4) {
        uint32_t x0, y0, x1, y1;
        memcpy(&x0, a, 4);
        memcpy(&y0, b, 4);
        memcpy(&x1, a + n - 4, 4);
        memcpy(&y1, b + n - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    for (uint32_t i = 0; i < n; i++)
        if (a[i] != b[i])
            return false;
    return true;
}

inline const void *QKGfxCacheFetchAtPieces(QKGfxCacheRef cache, uint32_t slot, const void *head, uint32_t head_length,
                                           const void *tail, uint32_t tail_length) {
    if (cache == nullptr || slot >= cache->slot_count)
        return nullptr;
    const QKGfxCacheSlot &s = cache->slots[slot];
    if (s.key == nullptr || uint64_t(s.key_length) != uint64_t(head_length) + tail_length)
        return nullptr;
    const uint8_t *key = static_cast<const uint8_t *>(s.key);
    if (!QKGfxCacheBytesEqual(key + head_length, static_cast<const uint8_t *>(tail), tail_length) ||
        !QKGfxCacheBytesEqual(key, static_cast<const uint8_t *>(head), head_length))
        return nullptr;
    return &s.value;
}
