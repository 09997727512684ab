// Arrays: associative arrays from names to values, type code 6, over an open-addressing
// hash table sized by the library's size tables. Lookups are caseless (two keys match when
// their names share a group key) or case-sensitive (the very name record). Numeric indexes
// are the names of their "%d" text, always looked up case-sensitively.
//
// A mutable array either owns its table or is indirect: it shares the table of an
// immutable target until its first change. An immutable copy of a mutable array takes the
// table over without copying slots, freezing the values (nested mutable values become
// immutable) on the way.
#pragma once

#include "foundation/name.h"

struct QKArraySlot {
    QKNameRef key;    // one reference; null in empty and deleted slots
    QKValueRef value; // one reference; null: empty, all ones: deleted
    uint32_t hash;    // the key's caseless hash, so that a probe reads no name record
};

struct QKArray;
typedef QKArray *QKArrayRef;

struct QKArray : QKValue {
    union {
        QKArraySlot *slots;
        QKArrayRef target; // indirect arrays
    };
    uint32_t count; // live entries
};

// Array flags (the type's bits of the flags word).
constexpr uint32_t kQKArrayFlagCapacityMask = 0x3F; // size index into kQKHashTableSizes
constexpr uint32_t kQKArrayFlagMutable = 1u << 6;
constexpr uint32_t kQKArrayFlagIndirect = 1u << 7;

extern QKArrayRef kQKEmptyArray;

bool QKArrayCreateMutable(QKArrayRef &r_array);
bool QKArrayCreateWithKeysAndValues(bool case_sensitive, const QKNameRef *keys, const QKValueRef *values,
                                    uint32_t count, QKArrayRef &r_array);
bool QKArrayCopy(QKArrayRef array, QKArrayRef &r_copy);
bool QKArrayCopyAndRelease(QKArrayRef array, QKArrayRef &r_copy);
bool QKArrayCopyWithRelease(QKArrayRef array, bool release, QKArrayRef &r_copy);
bool QKArrayMutableCopy(QKArrayRef array, QKArrayRef &r_copy);
bool QKArrayMutableCopyAndRelease(QKArrayRef array, QKArrayRef &r_copy);
void QKArrayDestroy(QKArrayRef array);
uint32_t QKArrayHash(QKArrayRef array);
bool QKArrayIsEqualTo(QKArrayRef array, QKArrayRef other);
bool QKArrayCopyDescription(QKArrayRef array, QKStringRef &r_description); // always false

// Values handed out are borrowed.
bool QKArrayFetchValue(QKArrayRef array, bool case_sensitive, QKNameRef key, QKValueRef &r_value);
bool QKArrayFetchValueOnPath(QKArrayRef array, bool case_sensitive, const QKNameRef *keys, uint32_t key_count,
                             QKValueRef &r_value);
bool QKArrayFetchValueAtIndex(QKArrayRef array, int32_t index, QKValueRef &r_value);
bool QKArrayStoreValue(QKArrayRef array, bool case_sensitive, QKNameRef key, QKValueRef value);
bool QKArrayStoreValueOnPath(QKArrayRef array, bool case_sensitive, const QKNameRef *keys, uint32_t key_count,
                             QKValueRef value);
bool QKArrayStoreValueAtIndex(QKArrayRef array, int32_t index, QKValueRef value);
// A one-key fetch and store whose key is given as its native text and that text's caseless
// hash (QKNativeCharsHash, option 2): the same slots, answers and key records as through the
// name of the text, which is made only when a store adds the key.
bool QKArrayFetchValueWithNativeChars(QKArrayRef array, bool case_sensitive, const char *chars, uint32_t count,
                                      uint32_t hash, QKValueRef &r_value);
bool QKArrayStoreValueWithNativeChars(QKArrayRef array, bool case_sensitive, const char *chars, uint32_t count,
                                      uint32_t hash, QKValueRef value);
bool QKArrayRemoveValue(QKArrayRef array, bool case_sensitive, QKNameRef key);
bool QKArrayRemoveValueOnPath(QKArrayRef array, bool case_sensitive, const QKNameRef *keys, uint32_t key_count);
uint32_t QKArrayGetCount(QKArrayRef array);
bool QKArrayIsEmpty(QKArrayRef array);
bool QKArrayIsMutable(QKArrayRef array);

typedef bool (*QKArrayApplyCallback)(void *context, QKArrayRef array, QKNameRef key, QKValueRef value);
// Visits the live slots in slot order; a false answer stops the walk and fails.
bool QKArrayApply(QKArrayRef array, QKArrayApplyCallback callback, void *context);
// From slot x_position on, the next live entry; x_position becomes the slot after it.
bool QKArrayIterate(QKArrayRef array, uint32_t &x_position, QKNameRef &r_key, QKValueRef &r_value);

// Internals, exposed for the library's own use and tests.
bool QKArrayLookupSlot(QKArrayRef array, bool case_sensitive, QKNameRef key, int32_t &r_slot);
bool QKArrayLookupSlotWithNativeChars(QKArrayRef array, bool case_sensitive, const char *chars, uint32_t count,
                                      uint32_t hash, int32_t &r_slot);
bool QKArrayRehash(int32_t additional, QKArrayRef array);
bool QKArrayMakeIndirect(QKArrayRef array);
bool QKArrayCreateMutableIndirect(QKArrayRef target, QKArrayRef &r_array);
bool QKArrayResolveIndirect(QKArrayRef array);
bool QKArrayFreezeValues(QKArrayRef array);
uint32_t QKArrayGetCapacityIndex(QKArrayRef array);
void QKArraySetCapacityIndex(QKArrayRef array, uint32_t index);
uint32_t QKArrayGetCapacity(QKArrayRef array);
uint32_t QKArrayGetMaxLoad(QKArrayRef array);
bool QKArrayIsIndirect(QKArrayRef array);

bool QKArraysInitialize();
void QKArraysFinalize();

extern const QKValueTypeOperations kQKArrayTypeOperations;
