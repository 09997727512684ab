// A hash cache bounded by entry count and key bytes: keys are byte blocks that the cache
// owns once stored, values one 32-bit word copied in. Open addressing with linear probing
// over a fixed slot array, 32-bit FNV-1a hashes; when full it evicts entries chosen at
// random (the C library's generator), keeping no bookkeeping on hits.
//
// The bytes used count the table itself (16 per slot plus 24) and the stored keys' lengths.
#pragma once

#include <cstdint>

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
// Empties one slot (nothing for an empty slot or one out of range).
void QKGfxCacheRemove(QKGfxCacheRef cache, uint32_t slot);
// Empties every slot: no entries, bytes used back to the table's own size.
void QKGfxCacheFlush(QKGfxCacheRef cache);
// The table's own size for a slot count (16 × slots + 24).
uint64_t QKGfxCacheTableSize(uint32_t slot_count);
