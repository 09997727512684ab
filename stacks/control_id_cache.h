// The control-id cache of a stack: an open-addressed table from object id to control,
// filled lazily by the id lookups. Probing is linear from the home slot with wrap-around;
// a removed entry leaves a tombstone so that removal never re-hashes. The table grows only
// when an insertion finds no usable slot; the thresholds then choose the new size, and
// growing drops the tombstones. A control in a slot has bookkeeping bit 7 set (exactly
// while it is there), so it is added at most once and removed cheaply.
#pragma once

#include <cstdint>

class QKObject;

constexpr uint32_t kQKControlIdCacheClasses = 40;

struct QKControlIdCache {
    uint32_t size_class;
    uint32_t count; // live entries
    QKObject **slots; // capacity(size_class) slots: null empty, the tombstone removed
};

// All bits set: a removed entry.
inline QKObject *QKControlIdCacheTombstone() {
    return reinterpret_cast<QKObject *>(~uintptr_t(0));
}

uint32_t QKControlIdHash(uint32_t id);
uint32_t QKControlIdCacheCapacity(uint32_t size_class);
uint32_t QKControlIdCacheThreshold(uint32_t size_class);

// Each answers a slot index or -1.
int32_t QKControlIdCacheProbeKey(const QKControlIdCache &cache, uint32_t id);
int32_t QKControlIdCacheProbeInsert(const QKControlIdCache &cache, uint32_t id);
int32_t QKControlIdCacheProbeEmpty(const QKControlIdCache &cache, uint32_t id);
// Makes room for extra more entries (0 keeps the class and re-inserts); false when memory
// runs out, with the old table kept.
bool QKControlIdCacheGrow(QKControlIdCache &cache, uint32_t extra);

// Allocates a zeroed slot array; tests replace it to make allocations fail.
extern bool (*QKControlIdCacheAllocateSlots)(uint32_t capacity, QKObject **&r_slots);

// The record with its table; false (nothing made) when memory runs out.
bool QKControlIdCacheCreate(QKControlIdCache *&r_cache);
// Adds the control; false when it stays uncached (no memory). A control already cached
// is left alone.
bool QKControlIdCacheAdd(QKControlIdCache &cache, QKObject *control);
QKObject *QKControlIdCacheFind(const QKControlIdCache &cache, uint32_t id);
// The slot the control left, or -1 when it was not cached. A control whose id changed
// while cached is still found (by a scan), so that no slot keeps a pointer to it.
int32_t QKControlIdCacheRemove(QKControlIdCache &cache, QKObject *control);
// Frees the table; the controls still in it lose their in-cache bit.
void QKControlIdCacheDestroy(QKControlIdCache *cache);
