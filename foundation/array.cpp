// Arrays: the open-addressing table (linear probing, deleted marks), key paths, indirect
// sharing and freezing. Every name of a caseless group carries the group's hash, so
// caseless and case-sensitive lookups walk the same probe path. A live slot keeps its
// key's hash: a probe passes other keys' slots, and a rehash places every slot, without
// reading their name records.
#include "foundation/array.h"
#include "foundation/number.h"
#include "foundation/string_internal.h"

#include <cstring>

QKArrayRef kQKEmptyArray = nullptr;

static QKValueRef const kQKArrayDeleted = reinterpret_cast<QKValueRef>(~static_cast<uintptr_t>(0));

// The home slot of a hash, hash mod the slot count, by a multiplication with the count's
// factor ceil(2^64 / count) instead of a division (exact for every 32-bit hash and count:
// Lemire, Kaser and Kurz, "Faster remainder by direct computation"). The product's high
// word is formed from 32-bit halves, as the win32 build has no 128-bit type.
static uint64_t s_home_factors[kQKHashTableSizeCount];

static inline uint32_t QKArrayHomeSlot(uint32_t hash, uint32_t index) {
    uint64_t fraction = s_home_factors[index] * hash;
    uint64_t c = kQKHashTableSizes[index];
    uint64_t low = (fraction & 0xFFFFFFFFu) * c;
    uint64_t high = (fraction >> 32) * c;
    return static_cast<uint32_t>((high + (low >> 32)) >> 32);
}

static inline bool QKArraySlotIsLive(const QKArraySlot &slot) {
    return slot.value != nullptr && slot.value != kQKArrayDeleted;
}

static inline QKArrayRef QKArrayFollow(QKArrayRef a) {
    return (a->flags & kQKArrayFlagIndirect) != 0 ? a->target : a;
}

uint32_t QKArrayGetCapacityIndex(QKArrayRef array) { return array->flags & kQKArrayFlagCapacityMask; }
void QKArraySetCapacityIndex(QKArrayRef array, uint32_t index) {
    array->flags = (array->flags & ~kQKArrayFlagCapacityMask) | (index & kQKArrayFlagCapacityMask);
}
uint32_t QKArrayGetCapacity(QKArrayRef array) { return kQKHashTableSizes[QKArrayGetCapacityIndex(array)]; }
uint32_t QKArrayGetMaxLoad(QKArrayRef array) { return kQKHashTableMaxLoads[QKArrayGetCapacityIndex(array)]; }
bool QKArrayIsIndirect(QKArrayRef array) { return (array->flags & kQKArrayFlagIndirect) != 0; }
bool QKArrayIsMutable(QKArrayRef array) { return (array->flags & kQKArrayFlagMutable) != 0; }
uint32_t QKArrayGetCount(QKArrayRef array) { return QKArrayFollow(array)->count; }
bool QKArrayIsEmpty(QKArrayRef array) { return QKArrayGetCount(array) == 0; }

static bool QKArrayCreateRecord(uint32_t flags, QKArrayRef &r_array) {
    QKArrayRef a = nullptr;
    if (!QKValueCreate(kQKValueTypeCodeArray, sizeof(QKArray), a))
        return false;
    a->flags |= flags;
    r_array = a;
    return true;
}

bool QKArrayCreateMutable(QKArrayRef &r_array) { return QKArrayCreateRecord(kQKArrayFlagMutable, r_array); }

// ---------------------------------------------------------------------------------------
// The table.

// The linear probe from the hash's home slot: an empty slot ends it, deleted marks are passed
// over (the first one remembered), and a live slot ends it when matches says so. Both look-ups
// walk it, so that a key found by its name and by its text is in the same slot.
template <typename Matches>
static inline bool QKArrayProbe(QKArrayRef array, uint32_t hash, Matches matches, int32_t &r_slot) {
    uint32_t c = QKArrayGetCapacity(array);
    if (c == 0 || array->slots == nullptr) {
        r_slot = -1;
        return false;
    }
    int32_t deleted = -1;
    uint32_t i = QKArrayHomeSlot(hash, QKArrayGetCapacityIndex(array));
    for (uint32_t n = 0; n < c; n++) {
        const QKArraySlot &slot = array->slots[i];
        if (slot.value == nullptr) {
            r_slot = static_cast<int32_t>(i);
            return false;
        }
        if (slot.value == kQKArrayDeleted) {
            if (deleted < 0)
                deleted = static_cast<int32_t>(i);
        } else if (matches(slot)) {
            r_slot = static_cast<int32_t>(i);
            return true;
        }
        i = (i + 1 == c) ? 0 : i + 1;
    }
    r_slot = deleted;
    return false;
}

bool QKArrayLookupSlot(QKArrayRef array, bool case_sensitive, QKNameRef key, int32_t &r_slot) {
    uint32_t hash = key->hash;
    return QKArrayProbe(
        array, hash,
        [&](const QKArraySlot &slot) {
            return slot.key == key || (!case_sensitive && slot.hash == hash && slot.key->key == key->key);
        },
        r_slot);
}

// Whether a live slot's key is this text: the very text, or when caseless any text of its
// group. Names are unique, so this is the identity and group test of a lookup by name.
static inline bool QKArrayKeyIsText(QKNameRef key, bool case_sensitive, const char *chars, uint32_t count) {
    QKStringRef t = QKStringFollow(key->string);
    if (!QKStringRecordIsUnicode(t)) {
        if (t->length != count)
            return false;
        // The same bytes are the same text in either case rule, the common answer.
        if (count == 0 || std::memcmp(t->native, chars, count) == 0)
            return true;
        return !case_sensitive && QKNativeCharsEqualCaseless(t->native, t->length, chars, count);
    }
    return QKStringIsEqualToNativeChars(key->string, chars, count,
                                        case_sensitive ? kQKStringOptionExact : kQKStringOptionCaseless);
}

bool QKArrayLookupSlotWithNativeChars(QKArrayRef array, bool case_sensitive, const char *chars, uint32_t count,
                                      uint32_t hash, int32_t &r_slot) {
    return QKArrayProbe(
        array, hash,
        [&](const QKArraySlot &slot) {
            if (slot.hash != hash)
                return false;
            // Nearly always the key: its value is loaded while its text is compared.
            __builtin_prefetch(slot.value);
            return QKArrayKeyIsText(slot.key, case_sensitive, chars, count);
        },
        r_slot);
}

bool QKArrayRehash(int32_t additional, QKArrayRef array) {
    uint32_t index = QKArrayGetCapacityIndex(array);
    if (additional != 0) {
        uint64_t wanted = uint64_t(array->count) + (additional > 0 ? uint32_t(additional) : 0);
        index = 0;
        while (index < kQKHashTableSizeCount && wanted > kQKHashTableMaxLoads[index])
            index++;
        if (index == kQKHashTableSizeCount)
            return QKErrorThrow(kQKErrorOutOfMemory);
    }
    uint32_t c = kQKHashTableSizes[index];
    QKArraySlot *slots = nullptr;
    if (c != 0 && !QKMemoryNewArray(c, sizeof(QKArraySlot), slots))
        return false;
    QKArraySlot *old = array->slots;
    uint32_t old_count = QKArrayGetCapacity(array);
    array->slots = slots;
    QKArraySetCapacityIndex(array, index);
    // The new table has no deleted marks and none of the keys yet: each goes to the first
    // empty slot of its probe path, where a case-sensitive lookup would put it. The slots
    // land anywhere in a large table: the home slots of those a few ahead are fetched
    // meanwhile, so that the misses overlap.
    constexpr uint32_t kAhead = 8;
    for (uint32_t i = 0; i < old_count; i++) {
        if (i + kAhead < old_count && QKArraySlotIsLive(old[i + kAhead]))
            __builtin_prefetch(&slots[QKArrayHomeSlot(old[i + kAhead].hash, index)], 1);
        if (!QKArraySlotIsLive(old[i]))
            continue;
        uint32_t j = QKArrayHomeSlot(old[i].hash, index);
        while (slots[j].value != nullptr)
            j = (j + 1 == c) ? 0 : j + 1;
        slots[j] = old[i];
    }
    QKMemoryDeleteArray(old);
    return true;
}

// ---------------------------------------------------------------------------------------
// Sharing.

bool QKArrayCreateMutableIndirect(QKArrayRef target, QKArrayRef &r_array) {
    QKArrayRef a = nullptr;
    if (!QKArrayCreateRecord(kQKArrayFlagMutable | kQKArrayFlagIndirect | QKArrayGetCapacityIndex(target), a))
        return false;
    a->target = QKValueRetain(target);
    a->count = 0;
    r_array = a;
    return true;
}

// Moves the table of a mutable array that owns one into a new immutable array, which the
// array then shares (holding one reference).
bool QKArrayMakeIndirect(QKArrayRef array) {
    QKArrayRef t = nullptr;
    if (!QKArrayCreateRecord(QKArrayGetCapacityIndex(array), t))
        return false;
    t->slots = array->slots;
    t->count = array->count;
    array->target = t;
    array->count = 0;
    array->flags |= kQKArrayFlagIndirect;
    return true;
}

bool QKArrayResolveIndirect(QKArrayRef array) {
    if (!QKArrayIsIndirect(array))
        return true;
    QKArrayRef t = array->target;
    uint32_t index = QKArrayGetCapacityIndex(t);
    QKArraySlot *slots = nullptr;
    uint32_t count = t->count;
    if (t->references == 1) {
        slots = t->slots;
        t->slots = nullptr;
        t->count = 0;
        QKArraySetCapacityIndex(t, 0);
    } else {
        uint32_t c = kQKHashTableSizes[index];
        if (c != 0 && !QKMemoryNewArray(c, sizeof(QKArraySlot), slots))
            return false;
        for (uint32_t i = 0; i < c; i++) {
            slots[i] = t->slots[i];
            if (QKArraySlotIsLive(slots[i])) {
                QKValueRetain(slots[i].key);
                QKValueRetain(slots[i].value);
            }
        }
    }
    array->slots = slots;
    array->count = count;
    array->flags &= ~kQKArrayFlagIndirect;
    QKArraySetCapacityIndex(array, index);
    QKValueRelease(t);
    return true;
}

bool QKArrayFreezeValues(QKArrayRef array) {
    uint32_t c = QKArrayGetCapacity(array);
    for (uint32_t i = 0; i < c; i++) {
        QKArraySlot &slot = array->slots[i];
        if (!QKArraySlotIsLive(slot))
            continue;
        QKValueRef copy = nullptr;
        if (!QKValueCopyWithRelease(slot.value, true, copy))
            return false;
        slot.value = copy;
    }
    return true;
}

bool QKArrayCopy(QKArrayRef array, QKArrayRef &r_copy) {
    if (!QKArrayIsMutable(array)) {
        r_copy = QKValueRetain(array);
        return true;
    }
    if (!QKArrayIsIndirect(array) && (!QKArrayFreezeValues(array) || !QKArrayMakeIndirect(array)))
        return false;
    r_copy = QKValueRetain(array->target);
    return true;
}

bool QKArrayCopyAndRelease(QKArrayRef array, QKArrayRef &r_copy) {
    if (!QKArrayIsMutable(array)) {
        r_copy = array;
        return true;
    }
    if (QKArrayIsIndirect(array)) {
        r_copy = QKValueRetain(array->target);
        QKValueRelease(array);
        return true;
    }
    if (!QKArrayFreezeValues(array))
        return false;
    if (array->references == 1) {
        array->flags &= ~kQKArrayFlagMutable;
        r_copy = array;
        return true;
    }
    if (!QKArrayMakeIndirect(array))
        return false;
    r_copy = QKValueRetain(array->target);
    QKValueRelease(array);
    return true;
}

bool QKArrayCopyWithRelease(QKArrayRef array, bool release, QKArrayRef &r_copy) {
    return release ? QKArrayCopyAndRelease(array, r_copy) : QKArrayCopy(array, r_copy);
}

bool QKArrayMutableCopy(QKArrayRef array, QKArrayRef &r_copy) {
    if (!QKArrayIsMutable(array))
        return QKArrayCreateMutableIndirect(array, r_copy);
    if (!QKArrayIsIndirect(array) && (!QKArrayFreezeValues(array) || !QKArrayMakeIndirect(array)))
        return false;
    return QKArrayCreateMutableIndirect(array->target, r_copy);
}

bool QKArrayMutableCopyAndRelease(QKArrayRef array, QKArrayRef &r_copy) {
    // An interned array is shared through the uniquing table even when one reference is
    // all it has: it is never changed in place.
    if (array->references == 1 && (array->flags & kQKValueFlagInterned) == 0) {
        array->flags |= kQKArrayFlagMutable;
        r_copy = array;
        return true;
    }
    if (!QKArrayMutableCopy(array, r_copy))
        return false;
    QKValueRelease(array);
    return true;
}

bool QKArrayCreateWithKeysAndValues(bool case_sensitive, const QKNameRef *keys, const QKValueRef *values,
                                    uint32_t count, QKArrayRef &r_array) {
    if (count == 0) {
        r_array = QKValueRetain(kQKEmptyArray);
        return true;
    }
    QKArrayRef a = nullptr;
    if (!QKArrayCreateMutable(a))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        if (!QKArrayStoreValue(a, case_sensitive, keys[i], values[i])) {
            QKValueRelease(a);
            return false;
        }
    }
    r_array = a;
    return true;
}

void QKArrayDestroy(QKArrayRef array) {
    if (QKArrayIsIndirect(array)) {
        QKValueRelease(array->target);
        array->target = nullptr;
        return;
    }
    QKArraySlot *slots = array->slots;
    uint32_t c = slots != nullptr ? QKArrayGetCapacity(array) : 0;
    // One pass in slot order. The keys and values lie anywhere in the heap, so each
    // release would wait for its records: those of the slots ahead are fetched meanwhile,
    // so that the misses overlap. Sixteen slots ahead the key and value records; eight
    // ahead, the key record there by then, what destroying the name would read.
    constexpr uint32_t kAhead = 16, kNear = 8;
    // The keys of a large table may take many groups' ends with them: the name table
    // halves once at the end instead of at each.
    bool many = array->count >= 64;
    if (many)
        QKNameTableDeferShrinking();
    for (uint32_t i = 0; i < c; i++) {
        if (i + kAhead < c && QKArraySlotIsLive(slots[i + kAhead])) {
            __builtin_prefetch(slots[i + kAhead].key, 1);
            __builtin_prefetch(slots[i + kAhead].value, 1);
        }
        if (i + kNear < c && QKArraySlotIsLive(slots[i + kNear]))
            QKNamePrefetchRelease(slots[i + kNear].key);
        if (QKArraySlotIsLive(slots[i])) {
            QKValueRelease(slots[i].key);
            QKValueRelease(slots[i].value);
        }
    }
    if (many)
        QKNameTableResumeShrinking();
    QKMemoryDeleteArray(slots);
    array->slots = nullptr;
    array->count = 0;
}

uint32_t QKArrayHash(QKArrayRef array) { return QKArrayGetCount(array); }

bool QKArrayIsEqualTo(QKArrayRef array, QKArrayRef other) {
    QKArrayRef a = QKArrayFollow(array), b = QKArrayFollow(other);
    if (a == b)
        return true;
    if (a->count != b->count)
        return false;
    uint32_t c = QKArrayGetCapacity(a);
    for (uint32_t i = 0; i < c; i++) {
        const QKArraySlot &slot = a->slots[i];
        if (!QKArraySlotIsLive(slot))
            continue;
        int32_t j = -1;
        if (!QKArrayLookupSlot(b, true, slot.key, j) || b->slots[j].value != slot.value)
            return false;
    }
    return true;
}

bool QKArrayCopyDescription(QKArrayRef, QKStringRef &) { return false; }

// ---------------------------------------------------------------------------------------
// Access.

bool QKArrayFetchValueOnPath(QKArrayRef array, bool case_sensitive, const QKNameRef *keys, uint32_t key_count,
                             QKValueRef &r_value) {
    if (key_count == 0)
        return false;
    QKArrayRef a = array;
    for (uint32_t level = 0;; level++) {
        a = QKArrayFollow(a);
        int32_t slot = -1;
        if (!QKArrayLookupSlot(a, case_sensitive, keys[level], slot))
            return false;
        QKValueRef v = a->slots[slot].value;
        if (level + 1 == key_count) {
            r_value = v;
            return true;
        }
        if (QKValueGetTypeCode(v) != kQKValueTypeCodeArray)
            return false;
        a = static_cast<QKArrayRef>(v);
    }
}

bool QKArrayFetchValue(QKArrayRef array, bool case_sensitive, QKNameRef key, QKValueRef &r_value) {
    return QKArrayFetchValueOnPath(array, case_sensitive, &key, 1, r_value);
}

// The name of an index's decimal text ("%d"), written from the end of a small buffer.
static bool QKArrayIndexName(int32_t index, QKNameRef &r_name) {
    char text[12];
    uint32_t magnitude = index < 0 ? 0u - static_cast<uint32_t>(index) : static_cast<uint32_t>(index);
    char *p = QKWriteDecimalDigits(magnitude, text + sizeof text);
    if (index < 0)
        *--p = '-';
    return QKNameCreateWithNativeChars(p, static_cast<uint32_t>(text + sizeof text - p), r_name);
}

bool QKArrayFetchValueAtIndex(QKArrayRef array, int32_t index, QKValueRef &r_value) {
    QKNameRef key = nullptr;
    if (!QKArrayIndexName(index, key))
        return false;
    bool found = QKArrayFetchValue(array, true, key, r_value);
    QKValueRelease(key);
    return found;
}

bool QKArrayStoreValueOnPath(QKArrayRef array, bool case_sensitive, const QKNameRef *keys, uint32_t key_count,
                             QKValueRef value) {
    if (key_count == 0)
        return false;
    if (!QKArrayResolveIndirect(array))
        return false;
    int32_t slot = -1;
    bool found = QKArrayLookupSlot(array, case_sensitive, keys[0], slot);
    if (!found && (slot < 0 || array->count >= QKArrayGetMaxLoad(array))) {
        if (!QKArrayRehash(1, array))
            return false;
        found = QKArrayLookupSlot(array, case_sensitive, keys[0], slot);
        if (slot < 0)
            return QKErrorThrow(kQKErrorOutOfMemory);
    }
    QKArraySlot &s = array->slots[slot];
    if (key_count == 1) {
        QKValueRetain(value);
        if (found) {
            QKValueRelease(s.value);
        } else {
            s.key = QKValueRetain(keys[0]);
            s.hash = keys[0]->hash;
            array->count++;
        }
        s.value = value;
        return true;
    }
    if (found && QKValueGetTypeCode(s.value) == kQKValueTypeCodeArray) {
        QKArrayRef nested = static_cast<QKArrayRef>(s.value);
        if (!QKArrayIsMutable(nested)) {
            QKArrayRef copy = nullptr;
            if (!QKArrayMutableCopyAndRelease(nested, copy))
                return false;
            s.value = copy;
            nested = copy;
        }
        return QKArrayStoreValueOnPath(nested, case_sensitive, keys + 1, key_count - 1, value);
    }
    QKArrayRef fresh = nullptr;
    if (!QKArrayCreateMutable(fresh))
        return false;
    if (!QKArrayStoreValueOnPath(fresh, case_sensitive, keys + 1, key_count - 1, value)) {
        QKValueRelease(fresh);
        return false;
    }
    if (found) {
        QKValueRelease(s.value);
    } else {
        s.key = QKValueRetain(keys[0]);
        s.hash = keys[0]->hash;
        array->count++;
    }
    s.value = fresh;
    return true;
}

bool QKArrayStoreValue(QKArrayRef array, bool case_sensitive, QKNameRef key, QKValueRef value) {
    return QKArrayStoreValueOnPath(array, case_sensitive, &key, 1, value);
}

bool QKArrayFetchValueWithNativeChars(QKArrayRef array, bool case_sensitive, const char *chars, uint32_t count,
                                      uint32_t hash, QKValueRef &r_value) {
    QKArrayRef a = QKArrayFollow(array);
    int32_t slot = -1;
    if (!QKArrayLookupSlotWithNativeChars(a, case_sensitive, chars, count, hash, slot))
        return false;
    r_value = a->slots[slot].value;
    return true;
}

bool QKArrayStoreValueWithNativeChars(QKArrayRef array, bool case_sensitive, const char *chars, uint32_t count,
                                      uint32_t hash, QKValueRef value) {
    if (!QKArrayResolveIndirect(array))
        return false;
    // A new key's name is looked for in the name table after the probe: its bucket is
    // loaded meanwhile.
    QKNamePrefetchBucket(hash);
    int32_t slot = -1;
    if (QKArrayLookupSlotWithNativeChars(array, case_sensitive, chars, count, hash, slot)) {
        QKArraySlot &s = array->slots[slot];
        QKValueRetain(value);
        QKValueRelease(s.value);
        s.value = value;
        return true;
    }
    QKNameRef key = nullptr;
    if (!QKNameCreateWithHashedNativeChars(chars, count, hash, key))
        return false;
    if (slot < 0 || array->count >= QKArrayGetMaxLoad(array)) {
        if (!QKArrayRehash(1, array)) {
            QKValueRelease(key);
            return false;
        }
        // The key is not in the new table, which has no deleted marks: its slot is the
        // first empty one of its probe path, as a lookup would offer.
        uint32_t c = QKArrayGetCapacity(array);
        uint32_t j = QKArrayHomeSlot(hash, QKArrayGetCapacityIndex(array));
        while (array->slots[j].value != nullptr)
            j = (j + 1 == c) ? 0 : j + 1;
        slot = static_cast<int32_t>(j);
    }
    QKArraySlot &s = array->slots[slot];
    s.key = key;
    s.hash = hash;
    s.value = QKValueRetain(value);
    array->count++;
    return true;
}

bool QKArrayStoreValueAtIndex(QKArrayRef array, int32_t index, QKValueRef value) {
    QKNameRef key = nullptr;
    if (!QKArrayIndexName(index, key))
        return false;
    bool ok = QKArrayStoreValue(array, true, key, value);
    QKValueRelease(key);
    return ok;
}

bool QKArrayRemoveValueOnPath(QKArrayRef array, bool case_sensitive, const QKNameRef *keys, uint32_t key_count) {
    if (key_count == 0)
        return true;
    if (!QKArrayResolveIndirect(array))
        return false;
    int32_t slot = -1;
    if (!QKArrayLookupSlot(array, case_sensitive, keys[0], slot))
        return true;
    QKArraySlot &s = array->slots[slot];
    if (key_count > 1) {
        if (QKValueGetTypeCode(s.value) != kQKValueTypeCodeArray)
            return true;
        QKArrayRef nested = static_cast<QKArrayRef>(s.value);
        if (!QKArrayIsMutable(nested)) {
            QKArrayRef copy = nullptr;
            if (!QKArrayMutableCopyAndRelease(nested, copy))
                return false;
            s.value = copy;
            nested = copy;
        }
        return QKArrayRemoveValueOnPath(nested, case_sensitive, keys + 1, key_count - 1);
    }
    QKNameRef key = s.key;
    QKValueRef value = s.value;
    s.key = nullptr;
    s.value = kQKArrayDeleted;
    array->count--;
    QKValueRelease(key);
    QKValueRelease(value);
    uint32_t index = QKArrayGetCapacityIndex(array);
    if (index > 2 && array->count < kQKHashTableMaxLoads[index - 2])
        QKArrayRehash(-1, array); // a failed shrink keeps the larger table
    return true;
}

bool QKArrayRemoveValue(QKArrayRef array, bool case_sensitive, QKNameRef key) {
    return QKArrayRemoveValueOnPath(array, case_sensitive, &key, 1);
}

bool QKArrayApply(QKArrayRef array, QKArrayApplyCallback callback, void *context) {
    QKArrayRef a = QKArrayFollow(array);
    uint32_t c = QKArrayGetCapacity(a);
    for (uint32_t i = 0; i < c; i++) {
        const QKArraySlot &slot = a->slots[i];
        if (QKArraySlotIsLive(slot) && !callback(context, array, slot.key, slot.value))
            return false;
    }
    return true;
}

bool QKArrayIterate(QKArrayRef array, uint32_t &x_position, QKNameRef &r_key, QKValueRef &r_value) {
    QKArrayRef a = QKArrayFollow(array);
    uint32_t c = QKArrayGetCapacity(a);
    for (uint32_t i = x_position; i < c; i++) {
        const QKArraySlot &slot = a->slots[i];
        if (QKArraySlotIsLive(slot)) {
            r_key = slot.key;
            r_value = slot.value;
            x_position = i + 1;
            return true;
        }
    }
    x_position = c;
    return false;
}

bool QKArraysInitialize() {
    for (uint32_t i = 1; i < kQKHashTableSizeCount; i++)
        s_home_factors[i] = ~uint64_t(0) / kQKHashTableSizes[i] + 1;
    if (kQKEmptyArray != nullptr) {
        QKValueRetain(kQKEmptyArray);
        return true;
    }
    return QKArrayCreateRecord(0, kQKEmptyArray);
}

void QKArraysFinalize() {
    QKArrayRef a = kQKEmptyArray;
    kQKEmptyArray = nullptr;
    QKValueRelease(a);
}

// ---------------------------------------------------------------------------------------
// Generic value operations.

static void QKArrayValueDestroy(QKValueRef value) { QKArrayDestroy(static_cast<QKArrayRef>(value)); }
static uint32_t QKArrayValueHash(QKValueRef value) { return QKArrayHash(static_cast<QKArrayRef>(value)); }
static bool QKArrayValueEqual(QKValueRef value, QKValueRef other) {
    return QKArrayIsEqualTo(static_cast<QKArrayRef>(value), static_cast<QKArrayRef>(other));
}
static bool QKArrayValueCopy(QKValueRef value, bool release, QKValueRef &r_copy) {
    QKArrayRef copy = nullptr;
    if (!QKArrayCopyWithRelease(static_cast<QKArrayRef>(value), release, copy))
        return false;
    r_copy = copy;
    return true;
}

const QKValueTypeOperations kQKArrayTypeOperations = {
    .destroy = QKArrayValueDestroy,
    .hash = QKArrayValueHash,
    .is_equal = QKArrayValueEqual,
    .copy = QKArrayValueCopy,
    .describe = nullptr,
};
