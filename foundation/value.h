// The value library's core: the header shared by every reference-counted value, type codes,
// creation through per-type pools, retain and release, the generic value operations,
// interning, the hash helpers, the library's allocator and error hook, and the library's
// initialise and finalise.
//
// Convention: operations return a boolean success and hand their result through a trailing
// out-parameter (a reference). Create and Copy give the caller one reference, Get returns a
// borrowed pointer, AndRelease consumes the caller's reference to the input.
#pragma once

#include <cstddef>
#include <cstdint>

// Value records are laid over this header. While a record sits in a free pool the reference
// count's storage holds the link to the next pooled record.
struct QKValue {
    union {
        int32_t references = 0;
        QKValue *next_pooled;
    };
    // Bits 28-31: type code; bit 27: held in the uniquing table; bits 0-26: the type's own.
    uint32_t flags = 0;
};
typedef QKValue *QKValueRef;

// Forward declarations of the value types that the generic operations hand out.
struct QKString;
typedef QKString *QKStringRef;

// Type codes (the top four bits of the flags word).
constexpr uint32_t kQKValueTypeCodeNull = 0;
constexpr uint32_t kQKValueTypeCodeBoolean = 1;
constexpr uint32_t kQKValueTypeCodeNumber = 2;
constexpr uint32_t kQKValueTypeCodeName = 3;
constexpr uint32_t kQKValueTypeCodeString = 4;
constexpr uint32_t kQKValueTypeCodeData = 5;
constexpr uint32_t kQKValueTypeCodeArray = 6;
constexpr uint32_t kQKValueTypeCodeList = 7;
constexpr uint32_t kQKValueTypeCodeSet = 8;
constexpr uint32_t kQKValueTypeCodeCustom = 11;

constexpr uint32_t kQKValueTypeCodeShift = 28;
constexpr uint32_t kQKValueFlagInterned = 1u << 27;
constexpr uint32_t kQKValueFlagTypeMask = 0x07FFFFFFu; // the type's own bits 0-26
// A name and the string of its text may live in one block (foundation/name.cpp): both
// records then carry this bit, which names and strings leave free among their own, and the
// block goes back to the allocator when the last of the two is destroyed, never to a pool.
constexpr uint32_t kQKValueFlagSharedBlock = 1u << 26;

// The shared constants, alive between initialise and finalise.
extern QKValueRef kQKNull;
extern QKValueRef kQKTrue;
extern QKValueRef kQKFalse;

// ---------------------------------------------------------------------------------------
// Custom types.

constexpr uint32_t kQKValueCustomFlagUniqueByIdentity = 1u << 0;

struct QKValueCustomCallbacks {
    uint32_t flags = 0;
    void (*destroy)(QKValueRef value);
    bool (*copy)(QKValueRef value, bool release, QKValueRef &r_copy);
    bool (*equal)(QKValueRef value, QKValueRef other);
    uint32_t (*hash)(QKValueRef value);
    bool (*describe)(QKValueRef value, QKStringRef &r_description);
};

// A custom value record: the header, the callbacks, then the creator's extra bytes.
struct QKCustomValue : QKValue {
    const QKValueCustomCallbacks *callbacks;
};

// The creator's extra bytes of a custom value.
inline void *QKValueGetCustomBytes(QKValueRef value) {
    return static_cast<QKCustomValue *>(value) + 1;
}

// ---------------------------------------------------------------------------------------
// Per-type operations: the generic operations dispatch through one record per type code
// (a table in value.cpp; each value type defines its record). A type without a record, or
// an entry left null, has no hash (0), no equality (identity only), no description
// (failure), nothing to destroy, and is immutable already (copy retains).
struct QKValueTypeOperations {
    void (*destroy)(QKValueRef value);
    uint32_t (*hash)(QKValueRef value);
    bool (*is_equal)(QKValueRef value, QKValueRef other);
    bool (*copy)(QKValueRef value, bool release, QKValueRef &r_copy);
    bool (*describe)(QKValueRef value, QKStringRef &r_description);
};

// ---------------------------------------------------------------------------------------
// Memory. All over the C run-time heap; a request for 0 bytes allocates 4 bytes; every
// failure records error 1 and returns false.

bool QKMemoryAllocate(size_t size, void *&r_block);
bool QKMemoryAllocateCopy(const void *source, size_t size, void *&r_block);
bool QKMemoryReallocate(void *block, size_t new_size, void *&r_block);
void QKMemoryDeallocate(void *block);
bool QKMemoryNew(size_t size, void *&r_block);
void QKMemoryDelete(void *block);
bool QKMemoryNewArray(size_t count, size_t element_size, void *&r_block);
bool QKMemoryNewArrayWithCount(size_t count, size_t element_size, void *&r_block, uint32_t &r_count);
bool QKMemoryResizeArray(size_t new_count, size_t element_size, void *&x_block, uint32_t &x_count);
void QKMemoryDeleteArray(void *block);

// Test-only failure countdown, shared by these functions and QKOperatorNew: armed with n,
// the n-th allocation from then on fails as an exhausted heap would (error 1), and with
// persistent every one after it too. The product never arms it; 0 disarms. Fired tells
// whether an armed countdown reached its allocation since it was armed.
void QKMemoryArmFailure(uint32_t n, bool persistent);
bool QKMemoryFailureFired();
// The allocators' own check: one load and a branch not taken while disarmed.
extern uint32_t QKMemoryFailureCountdown;
bool QKMemoryCountdownStep();
inline bool QKMemoryCountdownFails() {
    return __builtin_expect(QKMemoryFailureCountdown != 0, 0) && QKMemoryCountdownStep();
}
// Test-only limit on one block's size: a larger request fails as an exhausted heap would
// (error 1), so that a fuzzed script that doubles a text a thousand times meets the same
// failure path as on a full machine without first taking the test's memory. The product
// never sets it; 0 removes it.
void QKMemorySetBlockLimit(size_t bytes);
extern size_t QKMemoryBlockLimit;
inline bool QKMemoryTooLarge(size_t size) {
    return __builtin_expect(size > QKMemoryBlockLimit, 0);
}

template <typename T> inline bool QKMemoryAllocate(size_t size, T *&r_block) {
    void *b = nullptr;
    if (!QKMemoryAllocate(size, b))
        return false;
    r_block = static_cast<T *>(b);
    return true;
}
template <typename T> inline bool QKMemoryAllocateCopy(const void *source, size_t size, T *&r_block) {
    void *b = nullptr;
    if (!QKMemoryAllocateCopy(source, size, b))
        return false;
    r_block = static_cast<T *>(b);
    return true;
}
// Resizes a typed block; on failure the old block is untouched.
template <typename T> inline bool QKMemoryReallocateTyped(T *block, size_t new_size, T *&r_block) {
    void *b = nullptr;
    if (!QKMemoryReallocate(block, new_size, b))
        return false;
    r_block = static_cast<T *>(b);
    return true;
}
inline bool QKMemoryReallocateTyped(void *block, size_t new_size, void *&r_block) {
    return QKMemoryReallocate(block, new_size, r_block);
}
template <typename T> inline bool QKMemoryNew(size_t size, T *&r_block) {
    void *b = nullptr;
    if (!QKMemoryNew(size, b))
        return false;
    r_block = static_cast<T *>(b);
    return true;
}
template <typename T> inline bool QKMemoryNewArray(size_t count, size_t element_size, T *&r_block) {
    void *b = nullptr;
    if (!QKMemoryNewArray(count, element_size, b))
        return false;
    r_block = static_cast<T *>(b);
    return true;
}
template <typename T>
inline bool QKMemoryNewArrayWithCount(size_t count, size_t element_size, T *&r_block, uint32_t &r_count) {
    void *b = nullptr;
    if (!QKMemoryNewArrayWithCount(count, element_size, b, r_count))
        return false;
    r_block = static_cast<T *>(b);
    return true;
}
template <typename T>
inline bool QKMemoryResizeArray(size_t new_count, size_t element_size, T *&x_block, uint32_t &x_count) {
    void *b = x_block;
    if (!QKMemoryResizeArray(new_count, element_size, b, x_count))
        return false;
    x_block = static_cast<T *>(b);
    return true;
}

// ---------------------------------------------------------------------------------------
// Values.

bool QKValueCreate(uint32_t type_code, size_t record_size, QKValueRef &r_value);
// The same for a type that sets every field of its record itself: only the header is set.
bool QKValueCreateUncleared(uint32_t type_code, size_t record_size, QKValueRef &r_value);
bool QKValueCreateCustom(const QKValueCustomCallbacks *callbacks, size_t extra_size, QKValueRef &r_value);
void QKValueDestroy(QKValueRef value);
// Retain, release and the type code are inline: every value move pays them. Only the
// release of the last reference leaves the caller (QKValueDestroy).
inline QKValueRef QKValueRetain(QKValueRef value) {
    value->references++;
    return value;
}
inline void QKValueRelease(QKValueRef value) {
    if (value != nullptr && --value->references == 0)
        QKValueDestroy(value);
}
inline uint32_t QKValueGetTypeCode(QKValueRef value) { return value->flags >> kQKValueTypeCodeShift; }
uint32_t QKValueHash(QKValueRef value);
bool QKValueIsEqualTo(QKValueRef value, QKValueRef other);
bool QKValueCopyDescription(QKValueRef value, QKStringRef &r_description);
bool QKValueCopyWithRelease(QKValueRef value, bool release, QKValueRef &r_copy);
bool QKValueCopy(QKValueRef value, QKValueRef &r_copy);
bool QKValueCopyAndRelease(QKValueRef value, QKValueRef &r_copy);
bool QKValueIsUnique(QKValueRef value);
bool QKValueInternWithRelease(QKValueRef value, bool release, QKValueRef &r_unique);
bool QKValueIntern(QKValueRef value, QKValueRef &r_unique);
bool QKValueInternAndRelease(QKValueRef value, QKValueRef &r_unique);

// Typed forms: a string retained, copied or interned stays a string.
template <typename T> inline T *QKValueRetain(T *value) {
    return static_cast<T *>(QKValueRetain(static_cast<QKValueRef>(value)));
}
template <typename T> inline bool QKValueCreate(uint32_t type_code, size_t record_size, T *&r_value) {
    QKValueRef v = nullptr;
    if (!QKValueCreate(type_code, record_size, v))
        return false;
    r_value = static_cast<T *>(v);
    return true;
}
template <typename T> inline bool QKValueCreateUncleared(uint32_t type_code, size_t record_size, T *&r_value) {
    QKValueRef v = nullptr;
    if (!QKValueCreateUncleared(type_code, record_size, v))
        return false;
    r_value = static_cast<T *>(v);
    return true;
}
template <typename T> inline bool QKValueCopyWithRelease(T *value, bool release, T *&r_copy) {
    QKValueRef v = nullptr;
    if (!QKValueCopyWithRelease(static_cast<QKValueRef>(value), release, v))
        return false;
    r_copy = static_cast<T *>(v);
    return true;
}
template <typename T> inline bool QKValueCopy(T *value, T *&r_copy) {
    return QKValueCopyWithRelease(value, false, r_copy);
}
template <typename T> inline bool QKValueCopyAndRelease(T *value, T *&r_copy) {
    return QKValueCopyWithRelease(value, true, r_copy);
}
template <typename T> inline bool QKValueIntern(T *value, T *&r_unique) {
    QKValueRef v = nullptr;
    if (!QKValueIntern(static_cast<QKValueRef>(value), v))
        return false;
    r_unique = static_cast<T *>(v);
    return true;
}
template <typename T> inline bool QKValueInternAndRelease(T *value, T *&r_unique) {
    QKValueRef v = nullptr;
    if (!QKValueInternAndRelease(static_cast<QKValueRef>(value), v))
        return false;
    r_unique = static_cast<T *>(v);
    return true;
}

// ---------------------------------------------------------------------------------------
// Hash helpers.

uint32_t QKHashInteger(int32_t value);
uint32_t QKHashReal(double value);
uint32_t QKHashBytes(const void *bytes, size_t count);

// ---------------------------------------------------------------------------------------
// Errors. The only code the library raises is kQKErrorOutOfMemory.

constexpr uint32_t kQKErrorOutOfMemory = 1;
typedef void (*QKErrorHandler)(uint32_t code);

bool QKErrorThrow(uint32_t code); // always false
uint32_t QKErrorFetch();
bool QKErrorIsPending();
void QKErrorSetHandler(QKErrorHandler handler);

// ---------------------------------------------------------------------------------------
// Library lifetime.

bool QKFoundationInitialize();
void QKFoundationFinalize();

// The size tables of the uniquing table (and of the arrays' hash tables): 40 entries.
constexpr uint32_t kQKHashTableSizeCount = 40;
extern const uint32_t kQKHashTableSizes[kQKHashTableSizeCount];
extern const uint32_t kQKHashTableMaxLoads[kQKHashTableSizeCount];

// Uniquing-table internals, exposed for the library's own use and tests.
int32_t QKUniqueTableLookup(QKValueRef value, uint32_t hash);
int32_t QKUniqueTableFindValue(QKValueRef value, uint32_t hash);
int32_t QKUniqueTableFindEmptySlot(uint32_t hash);
void QKUniqueTableRemove(QKValueRef value);
bool QKUniqueTableResize(int32_t additional);
uint32_t QKUniqueTableGetSlotCount();
uint32_t QKUniqueTableGetUsedCount();

bool QKValuesInitialize();
void QKValuesFinalize();

// Number of records currently held in the pool of a type code (0-7); for tests.
uint32_t QKValuePoolGetCount(uint32_t type_code);
