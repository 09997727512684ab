// The control-id cache (see control_id_cache.h).
#include "stacks/control_id_cache.h"

#include "foundation/foundation.h"
#include "objects/object.h"

// Capacities are primes; a class is chosen for an entry count up to its threshold.
static const uint32_t kCapacities[kQKControlIdCacheClasses] = {
    0, 3, 7, 13, 23, 41, 71, 127, 191, 251, 383, 631, 1087, 1723,
    2803, 4523, 7351, 11959, 19447, 31231, 50683, 81919, 132607, 214519,
    346607, 561109, 907759, 1468927, 2376191, 3845119, 6221311, 10066421, 16287743, 26354171,
    42641881, 68996069, 111638519, 180634607, 292272623, 472907251};
// Growth takes the first class whose threshold reaches the wanted count: 12 entries pass 0, 3, 6
// and 11 and stop at 19, class 4, with 23 slots. No threshold exceeds the capacity of its class,
// so a re-insertion finds a free slot for every entry.
static const uint32_t kThresholds[kQKControlIdCacheClasses] = {
    0, 3, 6, 11, 19, 32, 52, 85, 118, 155, 237, 390, 672, 1065,
    1732, 2795, 4543, 7391, 12019, 19302, 31324, 50629, 81956, 132580,
    214215, 346784, 561026, 907847, 1468567, 2376414, 3844982, 6221390, 10066379, 16287773,
    26354132, 42641916, 68996399, 111638327, 180634415, 292272755};

// The slots must come back null, because a null slot is what ends a probe.
static bool AllocateSlots(uint32_t capacity, QKObject **&r_slots) {
    return QKMemoryNewArray(capacity, sizeof(QKObject *), r_slots);
}

bool (*QKControlIdCacheAllocateSlots)(uint32_t capacity, QKObject **&r_slots) = AllocateSlots;

// Folds the high bits into the low ones before the modulo. An id of 1000 gives y = 1000, then 1000
// ^ 57 = 977, and in a table of 7 slots its home is 977 % 7 = 4.
uint32_t QKControlIdHash(uint32_t x) {
    uint32_t y = x ^ (x >> 12) ^ (x >> 20);
    return y ^ ((y ^ (y >> 3)) >> 4);
}

uint32_t QKControlIdCacheCapacity(uint32_t size_class) {
    return size_class < kQKControlIdCacheClasses ? kCapacities[size_class] : 0;
}

uint32_t QKControlIdCacheThreshold(uint32_t size_class) {
    return size_class < kQKControlIdCacheClasses ? kThresholds[size_class] : 0;
}

// The tombstone is not null yet points at no object, so a null test alone would let callers
// dereference it.
static bool IsLive(const QKObject *slot) {
    return slot != nullptr && slot != QKControlIdCacheTombstone();
}

// Walks past tombstones, since the entry may have been placed beyond a slot that was emptied
// later. An empty slot ends the search. The step count is bounded because a table without any null
// slot would otherwise be circled forever.
int32_t QKControlIdCacheProbeKey(const QKControlIdCache &cache, uint32_t id) {
    uint32_t capacity = kCapacities[cache.size_class];
    if (capacity == 0)
        return -1;
    uint32_t i = QKControlIdHash(id) % capacity;
    for (uint32_t n = 0; n < capacity; n++, i = i + 1 == capacity ? 0 : i + 1) {
        QKObject *slot = cache.slots[i];
        if (slot == nullptr)
            return -1;
        if (slot != QKControlIdCacheTombstone() && slot->getId() == id)
            return int32_t(i);
    }
    return -1;
}

// Remembers the first tombstone but goes on looking for a live entry of the same id, so that an id
// does not end up in two slots.
int32_t QKControlIdCacheProbeInsert(const QKControlIdCache &cache, uint32_t id) {
    uint32_t capacity = kCapacities[cache.size_class];
    if (capacity == 0)
        return -1;
    int32_t tombstone = -1;
    uint32_t i = QKControlIdHash(id) % capacity;
    for (uint32_t n = 0; n < capacity; n++, i = i + 1 == capacity ? 0 : i + 1) {
        QKObject *slot = cache.slots[i];
        if (slot == nullptr)
            return tombstone != -1 ? tombstone : int32_t(i);
        if (slot == QKControlIdCacheTombstone()) {
            if (tombstone == -1)
                tombstone = int32_t(i);
        } else if (slot->getId() == id)
            return int32_t(i);
    }
    // No slot is empty and the id is absent: a tombstone is reused, and -1 means that live entries
    // of other ids fill the table.
    return tombstone;
}

// Compares no ids and reuses no tombstones. It serves a table just rebuilt, which has neither
// tombstones nor the id to be placed.
int32_t QKControlIdCacheProbeEmpty(const QKControlIdCache &cache, uint32_t id) {
    uint32_t capacity = kCapacities[cache.size_class];
    if (capacity == 0)
        return -1;
    uint32_t i = QKControlIdHash(id) % capacity;
    for (uint32_t n = 0; n < capacity; n++, i = i + 1 == capacity ? 0 : i + 1)
        if (cache.slots[i] == nullptr)
            return int32_t(i);
    return -1;
}

bool QKControlIdCacheGrow(QKControlIdCache &cache, uint32_t extra) {
    uint32_t size_class = cache.size_class;
    if (extra != 0) {
        // Unsigned: an overflowing sum finds no class.
        uint32_t wanted = cache.count + extra;
        // With 3 entries and 1 extra, wanted is 4: thresholds 0 and 3 are too small, 6 is enough,
        // so class 2 with 7 slots is taken.
        size_class = 0;
        while (size_class < kQKControlIdCacheClasses && kThresholds[size_class] < wanted)
            size_class++;
        if (size_class == kQKControlIdCacheClasses || wanted < cache.count)
            return false;
    }
    uint32_t old_capacity = kCapacities[cache.size_class];
    QKObject **old_slots = cache.slots;
    QKObject **slots = nullptr;
    if (kCapacities[size_class] != 0 && !QKControlIdCacheAllocateSlots(kCapacities[size_class], slots))
        return false;
    // The cache changes only after the allocation succeeded. Class and slots are both set before
    // the loop because the probe reads them; count stays, as the same live entries move over.
    cache.size_class = size_class;
    cache.slots = slots;
    for (uint32_t i = 0; i < old_capacity; i++)
        if (IsLive(old_slots[i]))
            cache.slots[QKControlIdCacheProbeEmpty(cache, old_slots[i]->getId())] = old_slots[i];
    QKMemoryDeleteArray(old_slots);
    return true;
}

bool QKControlIdCacheCreate(QKControlIdCache *&r_cache) {
    QKControlIdCache *cache = nullptr;
    if (!QKMemoryNew(sizeof(QKControlIdCache), cache))
        return false;
    // Grow reads the old class, count and slots, so they must be set first. Asking for one entry
    // leads to class 1, with 3 slots.
    cache->size_class = 0;
    cache->count = 0;
    cache->slots = nullptr;
    if (!QKControlIdCacheGrow(*cache, 1)) {
        QKMemoryDelete(cache);
        return false;
    }
    r_cache = cache;
    return true;
}

// Works in two tries: a slot in the present table, else a larger table and an empty slot there.
// Replacing an entry of the same id leaves count as it is; filling an empty slot or a tombstone
// raises it.
bool QKControlIdCacheAdd(QKControlIdCache &cache, QKObject *control) {
    if ((control->getBookkeepingA() & kQKBookkeepingInIdCache) != 0)
        return true;
    int32_t slot = QKControlIdCacheProbeInsert(cache, control->getId());
    if (slot == -1) {
        if (!QKControlIdCacheGrow(cache, 1))
            return false;
        slot = QKControlIdCacheProbeEmpty(cache, control->getId());
        if (slot == -1)
            return false;
    }
    // A live entry of the same id is replaced: it is no longer in the table.
    if (IsLive(cache.slots[slot]))
        cache.slots[slot]->setBookkeepingA(false, kQKBookkeepingInIdCache);
    else
        cache.count++;
    control->setBookkeepingA(true, kQKBookkeepingInIdCache);
    cache.slots[slot] = control;
    return true;
}

// The bit says the control is in a slot; when its id changed since, its key no longer leads
// there.
static int32_t FindSlotOf(const QKControlIdCache &cache, const QKObject *control) {
    // Compares pointers instead of ids, at the cost of reading the whole table.
    uint32_t capacity = kCapacities[cache.size_class];
    for (uint32_t i = 0; i < capacity; i++)
        if (cache.slots[i] == control)
            return int32_t(i);
    return -1;
}

QKObject *QKControlIdCacheFind(const QKControlIdCache &cache, uint32_t id) {
    int32_t slot = QKControlIdCacheProbeKey(cache, id);
    return slot != -1 ? cache.slots[slot] : nullptr;
}

int32_t QKControlIdCacheRemove(QKControlIdCache &cache, QKObject *control) {
    if ((control->getBookkeepingA() & kQKBookkeepingInIdCache) == 0)
        return -1;
    int32_t slot = QKControlIdCacheProbeKey(cache, control->getId());
    // After an id change the probe can also land on a different control that now has this id, so
    // the pointer is compared before the slot is accepted.
    if (slot == -1 || cache.slots[slot] != control)
        slot = FindSlotOf(cache, control);
    if (slot == -1)
        return -1;
    control->setBookkeepingA(false, kQKBookkeepingInIdCache);
    // A null here would cut the probe run and hide entries placed further along it.
    cache.slots[slot] = QKControlIdCacheTombstone();
    cache.count--;
    return slot;
}

void QKControlIdCacheDestroy(QKControlIdCache *cache) {
    if (cache == nullptr)
        return;
    uint32_t capacity = kCapacities[cache->size_class];
    // The controls themselves are not deleted. Their bit must go, or a later Add would take them
    // for cached and do nothing.
    for (uint32_t i = 0; i < capacity; i++)
        if (IsLive(cache->slots[i]))
            cache->slots[i]->setBookkeepingA(false, kQKBookkeepingInIdCache);
    QKMemoryDeleteArray(cache->slots);
    QKMemoryDelete(cache);
}
