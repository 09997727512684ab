#include "graphics/gfx/cache.h"

#include "foundation/value.h"

#include <cstdlib>
#include <cstring>

uint32_t QKGfxCacheHash(const void *bytes, uint32_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    uint32_t hash = 0x811C9DC5u;
    for (uint32_t i = 0; i < length; i++) {
        hash ^= p[i];
        hash *= 16777619u;
    }
    return hash;
}

uint64_t QKGfxCacheTableSize(uint32_t slot_count) { return uint64_t(slot_count) * 16 + 24; }

bool QKGfxCacheCreate(uint32_t slot_count, uint32_t maximum_entries, uint32_t byte_budget, QKGfxCacheRef &r_cache) {
    // In 64 bits: 16 × slots + 24 would wrap in 32 for large slot counts.
    uint64_t table_size = QKGfxCacheTableSize(slot_count);
    if (table_size >= byte_budget)
        return false;
    QKGfxCache *cache = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxCache), cache))
        return false;
    if (slot_count != 0 && !QKMemoryNewArray(slot_count, sizeof(QKGfxCacheSlot), cache->slots)) {
        QKMemoryDelete(cache);
        return false;
    }
    cache->slot_count = slot_count;
    cache->maximum_entries = maximum_entries;
    cache->byte_budget = byte_budget;
    cache->bytes_used = uint32_t(table_size);
    r_cache = cache;
    return true;
}

static void ClearSlot(QKGfxCacheRef cache, QKGfxCacheSlot &x_slot) {
    QKMemoryDeallocate(x_slot.key);
    cache->bytes_used -= x_slot.key_length;
    cache->entry_count--;
    x_slot = QKGfxCacheSlot{};
}

// A probe stops at the first empty slot, so emptying one would hide the entries stored past
// it on the same probe: those that may move back into the hole do, one after another.
void QKGfxCacheRemove(QKGfxCacheRef cache, uint32_t slot) {
    if (cache == nullptr || slot >= cache->slot_count || cache->slots[slot].key == nullptr)
        return;
    uint32_t count = cache->slot_count;
    ClearSlot(cache, cache->slots[slot]);
    uint32_t hole = slot, next = slot;
    for (;;) {
        next = next + 1 == count ? 0 : next + 1;
        QKGfxCacheSlot &s = cache->slots[next];
        if (s.key == nullptr || next == slot)
            return;
        uint32_t home = s.hash % count;
        // The entry stays when its home lies cyclically after the hole, up to itself.
        bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays)
            continue;
        cache->slots[hole] = s;
        s = QKGfxCacheSlot{};
        hole = next;
    }
}

void QKGfxCacheFlush(QKGfxCacheRef cache) {
    if (cache == nullptr)
        return;
    for (uint32_t i = 0; i < cache->slot_count; i++)
        if (cache->slots[i].key != nullptr)
            ClearSlot(cache, cache->slots[i]);
}

void QKGfxCacheDestroy(QKGfxCacheRef cache) {
    if (cache == nullptr)
        return;
    QKGfxCacheFlush(cache);
    QKMemoryDeleteArray(cache->slots);
    QKMemoryDelete(cache);
}

// A slot drawn from the whole range: rand() may stop at 32767 (the Windows run time), so two
// draws make one number before the modulo.
static uint32_t RandomSlot(uint32_t slot_count) {
    uint64_t r = uint64_t(rand()) * (uint64_t(RAND_MAX) + 1) + uint64_t(rand());
    return uint32_t(r % slot_count);
}

// Removes the first stored entry at or after a random slot, wrapping.
static void EvictOne(QKGfxCacheRef cache) {
    if (cache->entry_count == 0)
        return;
    uint32_t slot = RandomSlot(cache->slot_count);
    while (cache->slots[slot].key == nullptr)
        slot = slot + 1 == cache->slot_count ? 0 : slot + 1;
    QKGfxCacheRemove(cache, slot);
}

static bool Matches(const QKGfxCacheSlot &slot, uint32_t hash, const void *key, uint32_t key_length) {
    return slot.hash == hash && slot.key_length == key_length && memcmp(slot.key, key, key_length) == 0;
}

// The first empty slot or equal key on the probe from the hash; false when every slot
// holds another key (or there are none). A full table is still searched whole, so that an
// equal key is replaced rather than stored twice.
static bool Probe(QKGfxCacheRef cache, uint32_t hash, const void *key, uint32_t key_length, uint32_t &r_slot) {
    uint32_t count = cache->slot_count;
    if (count == 0)
        return false;
    uint32_t slot = hash % count;
    for (uint32_t step = 0; step < count; step++) {
        const QKGfxCacheSlot &s = cache->slots[slot];
        if (s.key == nullptr || Matches(s, hash, key, key_length)) {
            r_slot = slot;
            return true;
        }
        slot = slot + 1 == count ? 0 : slot + 1;
    }
    return false;
}

void QKGfxCacheStore(QKGfxCacheRef cache, void *key, uint32_t key_length, const void *value, uint32_t value_length) {
    if (cache == nullptr) {
        QKMemoryDeallocate(key);
        return;
    }
    while (cache->bytes_used >= cache->byte_budget && cache->entry_count != 0)
        EvictOne(cache);
    if (cache->entry_count >= cache->maximum_entries)
        EvictOne(cache);
    uint32_t word = 0;
    memcpy(&word, value, value_length < 4 ? value_length : 4);
    uint32_t hash = QKGfxCacheHash(key, key_length);
    uint32_t slot = 0;
    if (!Probe(cache, hash, key, key_length, slot)) {
        if (cache->slot_count == 0) {
            QKMemoryDeallocate(key);
            return;
        }
        // Every slot holds another key: the home slot's entry gives way.
        QKGfxCacheSlot &home = cache->slots[hash % cache->slot_count];
        QKMemoryDeallocate(home.key);
        cache->bytes_used = cache->bytes_used - home.key_length + key_length;
        home = {hash, key_length, key, word};
        return;
    }
    QKGfxCacheSlot &s = cache->slots[slot];
    if (s.key != nullptr) {
        QKMemoryDeallocate(key);
        s.value = word;
        return;
    }
    s = {hash, key_length, key, word};
    cache->bytes_used += key_length;
    cache->entry_count++;
}

const void *QKGfxCacheFetch(QKGfxCacheRef cache, const void *key, uint32_t key_length) {
    if (cache == nullptr)
        return nullptr;
    uint32_t hash = QKGfxCacheHash(key, key_length);
    uint32_t slot = 0;
    if (!Probe(cache, hash, key, key_length, slot) || cache->slots[slot].key == nullptr)
        return nullptr;
    return &cache->slots[slot].value;
}

bool QKGfxCacheFind(QKGfxCacheRef cache, const void *key, uint32_t key_length, uint32_t &r_slot) {
    if (cache == nullptr)
        return false;
    uint32_t hash = QKGfxCacheHash(key, key_length);
    uint32_t slot = 0;
    if (!Probe(cache, hash, key, key_length, slot) || cache->slots[slot].key == nullptr)
        return false;
    r_slot = slot;
    return true;
}

// A key is stored once (a store of an equal key replaces the value) and every stored key
// stays on its probe, so a slot holding an equal key is the one a fetch would reach.
const void *QKGfxCacheFetchAt(QKGfxCacheRef cache, uint32_t slot, const void *key, uint32_t key_length) {
    if (cache == nullptr || slot >= cache->slot_count)
        return nullptr;
    const QKGfxCacheSlot &s = cache->slots[slot];
    if (s.key == nullptr || s.key_length != key_length || memcmp(s.key, key, key_length) != 0)
        return nullptr;
    return &s.value;
}
