// Value core: memory, pools, retain/release, generic operations, the uniquing table, the
// hash helpers, the error hook and the library's lifetime.
#include "foundation/value.h"

#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/locale.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/record_classes.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/text_list.h"
#include "foundation/unicode/unicode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Memory.

uint32_t QKMemoryFailureCountdown = 0;
static bool s_failure_persistent = false;
static bool s_failure_fired = false;

void QKMemoryArmFailure(uint32_t n, bool persistent) {
    QKMemoryFailureCountdown = n;
    s_failure_persistent = persistent;
    s_failure_fired = false;
}

bool QKMemoryFailureFired() { return s_failure_fired; }

size_t QKMemoryBlockLimit = SIZE_MAX;

void QKMemorySetBlockLimit(size_t bytes) { QKMemoryBlockLimit = bytes != 0 ? bytes : SIZE_MAX; }

bool QKMemoryCountdownStep() {
    if (--QKMemoryFailureCountdown != 0)
        return false;
    s_failure_fired = true;
    if (s_failure_persistent)
        QKMemoryFailureCountdown = 1;
    return true;
}

bool QKMemoryAllocate(size_t size, void *&r_block) {
    if (QKMemoryCountdownFails() || QKMemoryTooLarge(size))
        return QKErrorThrow(kQKErrorOutOfMemory);
    void *b = std::malloc(size != 0 ? size : 4);
    if (b == nullptr)
        return QKErrorThrow(kQKErrorOutOfMemory);
    r_block = b;
    return true;
}

bool QKMemoryAllocateCopy(const void *source, size_t size, void *&r_block) {
    void *b = nullptr;
    if (!QKMemoryAllocate(size, b))
        return false;
    if (size != 0)
        std::memcpy(b, source, size);
    r_block = b;
    return true;
}

bool QKMemoryReallocate(void *block, size_t new_size, void *&r_block) {
    if (QKMemoryCountdownFails() || QKMemoryTooLarge(new_size))
        return QKErrorThrow(kQKErrorOutOfMemory);
    void *b = std::realloc(block, new_size != 0 ? new_size : 4);
    if (b == nullptr)
        return QKErrorThrow(kQKErrorOutOfMemory);
    r_block = b;
    return true;
}

void QKMemoryDeallocate(void *block) { std::free(block); }

bool QKMemoryNew(size_t size, void *&r_block) {
    if (QKMemoryCountdownFails() || QKMemoryTooLarge(size))
        return QKErrorThrow(kQKErrorOutOfMemory);
    void *b = std::calloc(1, size != 0 ? size : 4);
    if (b == nullptr)
        return QKErrorThrow(kQKErrorOutOfMemory);
    r_block = b;
    return true;
}

void QKMemoryDelete(void *block) { std::free(block); }

// ---------------------------------------------------------------------------------------
// Record classes. Value records are small and made and released by the million (an
// array's keys and numbers, a split's elements); past the 32 records a pool keeps, each
// was a malloc and a free, and glibc's free of so many small blocks also merges them again
// (malloc_consolidate) at the next large request. A class hands out records of one size
// from 64 KiB chunks, each with its own list of released records: a record is taken from
// the class's current chunk while it has room, then from another chunk that has some, so
// records made one after the other lie close together even after millions were released
// in another order (one list for the whole class would hand them out scattered over the
// heap, and walking them would miss the cache at every record). A chunk whose records are
// all released is carved again from its start, in address order. Chunks come from 4 MiB
// arenas and stay for the whole run (the arenas chained through their first bytes, so
// that leak checkers see them reachable); a record may be released after the library's
// finalise, as names and strings held by statics are.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QK_RECORD_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QK_RECORD_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
constexpr bool kQKRecordsInClasses = false;
#else
#define QK_RECORD_POISON(p, n) ((void)(p), (void)(n))
#define QK_RECORD_UNPOISON(p, n) ((void)(p), (void)(n))
constexpr bool kQKRecordsInClasses = true;
#endif

namespace {
constexpr size_t kQKRecordGranule = 16;
constexpr size_t kQKRecordClassCount = kQKRecordLargestClass / kQKRecordGranule;
constexpr uintptr_t kQKRecordChunkBytes = kQKRecordChunkSize;
constexpr size_t kQKRecordArenaBytes = 4 * 1024 * 1024;
constexpr size_t kQKRecordChunkHeader = 64; // keeps the records on 16-byte boundaries

struct QKRecordLink {
    QKRecordLink *next;
};
struct QKRecordChunk {
    QKRecordChunk *next_listed; // in its class's list of chunks with room, while listed
    QKRecordLink *free;         // its released records, the most recent first
    char *carve;                // the start of its never-used rest
    uint32_t live;              // records handed out and not yet released
    uint32_t bytes;             // the record size of its class
    bool listed;
};
static_assert(sizeof(QKRecordChunk) <= kQKRecordChunkHeader, "a chunk's header fits before its records");

struct QKRecordClass {
    QKRecordChunk *current; // where records are taken from
    QKRecordChunk *listed;  // other chunks with room
};
QKRecordClass s_record_classes[kQKRecordClassCount];
char *s_record_arena_next = nullptr; // the next unused chunk of the newest arena
char *s_record_arena_end = nullptr;
void *s_record_arenas = nullptr;

inline QKRecordChunk *QKRecordChunkOf(void *record) {
    return reinterpret_cast<QKRecordChunk *>(reinterpret_cast<uintptr_t>(record) & ~(kQKRecordChunkBytes - 1));
}
inline char *QKRecordChunkEnd(QKRecordChunk *chunk) { return reinterpret_cast<char *>(chunk) + kQKRecordChunkBytes; }
inline bool QKRecordChunkHasRoom(QKRecordChunk *chunk) {
    return chunk->free != nullptr || QKRecordChunkEnd(chunk) - chunk->carve >= ptrdiff_t(chunk->bytes);
}
} // namespace

// A chunk for the class when none of its chunks has room; null when the heap has none.
static QKRecordChunk *QKRecordClassNewChunk(uint32_t bytes) {
    if (s_record_arena_next == nullptr || s_record_arena_end - s_record_arena_next < ptrdiff_t(kQKRecordChunkBytes)) {
        char *arena = static_cast<char *>(std::malloc(kQKRecordArenaBytes + kQKRecordChunkBytes));
        if (arena == nullptr)
            return nullptr;
        *reinterpret_cast<void **>(arena) = s_record_arenas;
        s_record_arenas = arena;
        uintptr_t first = (reinterpret_cast<uintptr_t>(arena) + sizeof(void *) + kQKRecordChunkBytes - 1) &
                          ~(kQKRecordChunkBytes - 1);
        s_record_arena_next = reinterpret_cast<char *>(first);
        s_record_arena_end = arena + kQKRecordArenaBytes + kQKRecordChunkBytes;
    }
    QKRecordChunk *chunk = reinterpret_cast<QKRecordChunk *>(s_record_arena_next);
    s_record_arena_next += kQKRecordChunkBytes;
    chunk->next_listed = nullptr;
    chunk->free = nullptr;
    chunk->carve = reinterpret_cast<char *>(chunk) + kQKRecordChunkHeader;
    chunk->live = 0;
    chunk->bytes = bytes;
    chunk->listed = false;
    QK_RECORD_POISON(chunk->carve, size_t(QKRecordChunkEnd(chunk) - chunk->carve));
    return chunk;
}

// The class's current chunk has no room: the next listed chunk that has some, else a new one.
static QKRecordChunk *QKRecordClassNextChunk(QKRecordClass &c, uint32_t bytes) {
    while (c.listed != nullptr) {
        QKRecordChunk *chunk = c.listed;
        c.listed = chunk->next_listed;
        chunk->listed = false;
        if (QKRecordChunkHasRoom(chunk))
            return chunk;
    }
    return QKRecordClassNewChunk(bytes);
}

static inline bool QKRecordClassTakeUncounted(size_t size, void *&r_block);

static inline bool QKRecordClassTake(size_t size, void *&r_block) {
    if (size == 0 || size > kQKRecordLargestClass)
        return QKMemoryAllocate(size, r_block);
    if (QKMemoryCountdownFails())
        return QKErrorThrow(kQKErrorOutOfMemory);
    return QKRecordClassTakeUncounted(size, r_block);
}

static inline bool QKRecordClassTakeUncounted(size_t size, void *&r_block) {
    size_t index = (size - 1) / kQKRecordGranule;
    uint32_t bytes = uint32_t((index + 1) * kQKRecordGranule);
    QKRecordClass &c = s_record_classes[index];
    QKRecordChunk *chunk = c.current;
    if (__builtin_expect(chunk == nullptr || !QKRecordChunkHasRoom(chunk), 0)) {
        chunk = QKRecordClassNextChunk(c, bytes);
        if (chunk == nullptr)
            return QKErrorThrow(kQKErrorOutOfMemory);
        c.current = chunk;
    }
    void *record;
    if (chunk->free != nullptr) {
        QKRecordLink *link = chunk->free;
        QK_RECORD_UNPOISON(link, bytes);
        chunk->free = link->next;
        record = link;
    } else {
        record = chunk->carve;
        QK_RECORD_UNPOISON(record, bytes);
        chunk->carve += bytes;
    }
    chunk->live++;
    r_block = record;
    return true;
}

static inline void QKRecordClassGive(void *block, size_t size) {
    if (block == nullptr)
        return;
    if (size == 0 || size > kQKRecordLargestClass) {
        QKMemoryDeallocate(block);
        return;
    }
    QKRecordChunk *chunk = QKRecordChunkOf(block);
    QKRecordClass &c = s_record_classes[(chunk->bytes - 1) / kQKRecordGranule];
    if (--chunk->live == 0) {
        // Every record of the chunk is back: it is carved again from its start.
        chunk->free = nullptr;
        chunk->carve = reinterpret_cast<char *>(chunk) + kQKRecordChunkHeader;
        QK_RECORD_POISON(chunk->carve, size_t(QKRecordChunkEnd(chunk) - chunk->carve));
    } else {
        QKRecordLink *link = static_cast<QKRecordLink *>(block);
        link->next = chunk->free;
        chunk->free = link;
        QK_RECORD_POISON(link, chunk->bytes);
    }
    if (chunk != c.current && !chunk->listed) {
        chunk->listed = true;
        chunk->next_listed = c.listed;
        c.listed = chunk;
    }
}

bool QKRecordClassAllocate(size_t size, void *&r_block) { return QKRecordClassTake(size, r_block); }
bool QKRecordClassAllocateUncounted(size_t size, void *&r_block) {
    return size != 0 && size <= kQKRecordLargestClass && QKRecordClassTakeUncounted(size, r_block);
}
void QKRecordClassDeallocate(void *block, size_t size) { QKRecordClassGive(block, size); }

static inline bool QKRecordTake(size_t size, void *&r_block) {
    return kQKRecordsInClasses ? QKRecordClassTake(size, r_block) : QKMemoryAllocate(size, r_block);
}

static inline void QKRecordGive(void *block, size_t size) {
    if (kQKRecordsInClasses)
        QKRecordClassGive(block, size);
    else
        QKMemoryDeallocate(block);
}

bool QKRecordAllocate(size_t size, void *&r_block) { return QKRecordTake(size, r_block); }
void QKRecordDeallocate(void *block, size_t size) { QKRecordGive(block, size); }

static bool QKMemoryArraySize(size_t count, size_t element_size, size_t &r_size) {
    if (element_size != 0 && count > SIZE_MAX / element_size)
        return QKErrorThrow(kQKErrorOutOfMemory);
    r_size = count * element_size;
    return true;
}

bool QKMemoryNewArray(size_t count, size_t element_size, void *&r_block) {
    size_t size = 0;
    if (!QKMemoryArraySize(count, element_size, size))
        return false;
    return QKMemoryNew(size, r_block);
}

bool QKMemoryNewArrayWithCount(size_t count, size_t element_size, void *&r_block, uint32_t &r_count) {
    if (count > UINT32_MAX)
        return QKErrorThrow(kQKErrorOutOfMemory);
    if (!QKMemoryNewArray(count, element_size, r_block))
        return false;
    r_count = static_cast<uint32_t>(count);
    return true;
}

bool QKMemoryResizeArray(size_t new_count, size_t element_size, void *&x_block, uint32_t &x_count) {
    size_t size = 0;
    if (new_count > UINT32_MAX)
        return QKErrorThrow(kQKErrorOutOfMemory);
    if (!QKMemoryArraySize(new_count, element_size, size))
        return false;
    void *b = nullptr;
    if (!QKMemoryReallocate(x_block, size, b))
        return false;
    if (new_count > x_count)
        std::memset(static_cast<char *>(b) + x_count * element_size, 0, (new_count - x_count) * element_size);
    x_block = b;
    x_count = static_cast<uint32_t>(new_count);
    return true;
}

void QKMemoryDeleteArray(void *block) { std::free(block); }

// ---------------------------------------------------------------------------------------
// Errors.

static uint32_t s_error_code = 0;
static QKErrorHandler s_error_handler = nullptr;

bool QKErrorThrow(uint32_t code) {
    if (s_error_handler != nullptr)
        s_error_handler(code);
    s_error_code = code;
    return false;
}

uint32_t QKErrorFetch() {
    uint32_t code = s_error_code;
    s_error_code = 0;
    return code;
}

bool QKErrorIsPending() { return s_error_code != 0; }

void QKErrorSetHandler(QKErrorHandler handler) { s_error_handler = handler; }

// ---------------------------------------------------------------------------------------
// Hash helpers.

uint32_t QKHashInteger(int32_t value) {
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return magnitude * 0x9E3779B1u;
}

// Truncation toward zero into a 64-bit integer, low 32 bits kept. Values outside the 64-bit
// range (and NaN) give what the processor's conversion gives: the "indefinite" integer,
// whose low 32 bits are 0.
static uint32_t QKHashTruncate(double v) {
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

uint32_t QKHashReal(double value) {
    double a = std::fabs(value);
    double r = std::floor(a + 0.5);
    double m = std::fmod(r, 4294967295.0);
    return QKHashTruncate((a - r) * 4294967295.0) + QKHashTruncate(m) * 0x9E3779B1u;
}

uint32_t QKHashBytes(const void *bytes, size_t count) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    uint32_t h = 0;
    for (size_t i = 0; i < count; i++) {
        h = (h << 4) + p[i];
        uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// ---------------------------------------------------------------------------------------
// Per-type operations.

static const QKValueTypeOperations *const s_type_operations[16] = {
    nullptr,                  // null
    nullptr,                  // boolean
    &kQKNumberTypeOperations, // number
    &kQKNameTypeOperations,     // name
    &kQKStringTypeOperations,   // string
    &kQKDataTypeOperations,     // data
    &kQKArrayTypeOperations,    // array
    &kQKTextListTypeOperations, // text list
    &kQKSetTypeOperations,      // set
    nullptr, nullptr,
    nullptr, // custom: dispatched through its callbacks
    nullptr, nullptr, nullptr, nullptr,
};

// ---------------------------------------------------------------------------------------
// Pools and shared constants.

constexpr uint32_t kQKPoolCount = 8;
constexpr uint32_t kQKPoolLimit = 32;

struct QKValuePool {
    uint32_t count;
    QKValue *head;
};
static QKValuePool *s_pools = nullptr;

// The record size of each pooled type: every record of a type has its type's layout, so
// the size a record was allocated with follows from its type code when it is freed.
static constexpr size_t kQKRecordSizes[kQKPoolCount] = {
    sizeof(QKValue), sizeof(QKValue), sizeof(QKNumber), sizeof(QKName),
    sizeof(QKString), sizeof(QKData), sizeof(QKArray), sizeof(QKTextList),
};
static_assert(sizeof(QKValue) <= kQKRecordLargestClass && sizeof(QKNumber) <= kQKRecordLargestClass &&
                  sizeof(QKName) <= kQKRecordLargestClass && sizeof(QKString) <= kQKRecordLargestClass &&
                  sizeof(QKData) <= kQKRecordLargestClass && sizeof(QKArray) <= kQKRecordLargestClass &&
                  sizeof(QKTextList) <= kQKRecordLargestClass,
              "every pooled record fits a record class");

QKValueRef kQKNull = nullptr;
QKValueRef kQKTrue = nullptr;
QKValueRef kQKFalse = nullptr;

uint32_t QKValuePoolGetCount(uint32_t type_code) {
    if (s_pools == nullptr || type_code >= kQKPoolCount)
        return 0;
    return s_pools[type_code].count;
}

// A record from the type's pool, else from the allocator; cleared only when asked (a caller
// that sets every field itself saves the clear).
static inline bool QKValueTakeRecord(uint32_t type_code, size_t record_size, bool clear, QKValueRef &r_value) {
    QKValue *v = nullptr;
    QKValuePool *pool = (s_pools != nullptr && type_code < kQKPoolCount) ? &s_pools[type_code] : nullptr;
    if (pool != nullptr && pool->head != nullptr) {
        v = pool->head;
        pool->head = v->next_pooled;
        pool->count--;
        if (clear)
            std::memset(static_cast<void *>(v), 0, record_size);
    } else if (type_code < kQKPoolCount) {
        if (record_size != kQKRecordSizes[type_code]) {
            // Freed by its type's size: a record of another size has no place here.
            return QKErrorThrow(kQKErrorOutOfMemory);
        }
        void *block = nullptr;
        if (!QKRecordTake(record_size, block))
            return false;
        if (clear)
            std::memset(block, 0, record_size);
        v = static_cast<QKValue *>(block);
    } else if (!(clear ? QKMemoryNew(record_size, v) : QKMemoryAllocate(record_size, v))) {
        return false;
    }
    v->references = 1;
    v->flags = type_code << kQKValueTypeCodeShift;
    r_value = v;
    return true;
}

bool QKValueCreate(uint32_t type_code, size_t record_size, QKValueRef &r_value) {
    return QKValueTakeRecord(type_code, record_size, true, r_value);
}

bool QKValueCreateUncleared(uint32_t type_code, size_t record_size, QKValueRef &r_value) {
    return QKValueTakeRecord(type_code, record_size, false, r_value);
}

bool QKValueCreateCustom(const QKValueCustomCallbacks *callbacks, size_t extra_size, QKValueRef &r_value) {
    QKCustomValue *v = nullptr;
    if (extra_size > SIZE_MAX - sizeof(QKCustomValue))
        return QKErrorThrow(kQKErrorOutOfMemory);
    if (!QKMemoryNew(sizeof(QKCustomValue) + extra_size, v))
        return false;
    v->references = 1;
    v->flags = kQKValueTypeCodeCustom << kQKValueTypeCodeShift;
    v->callbacks = callbacks;
    r_value = v;
    return true;
}

static const QKValueTypeOperations *QKValueGetOperations(uint32_t type_code) {
    return s_type_operations[type_code & 15];
}

void QKValueDestroy(QKValueRef value) {
    if ((value->flags & kQKValueFlagInterned) != 0)
        QKUniqueTableRemove(value);

    uint32_t code = QKValueGetTypeCode(value);
    if (code == kQKValueTypeCodeCustom) {
        // The callbacks release what the value holds; the record is the library's.
        const QKValueCustomCallbacks *callbacks = static_cast<QKCustomValue *>(value)->callbacks;
        if (callbacks->destroy != nullptr)
            callbacks->destroy(value);
        QKMemoryDelete(value);
        return;
    }
    if (__builtin_expect((value->flags & kQKValueFlagSharedBlock) != 0, 0) &&
        (code == kQKValueTypeCodeName || code == kQKValueTypeCodeString)) {
        QKNameDestroySharedBlockRecord(value);
        return;
    }
    const QKValueTypeOperations *ops = QKValueGetOperations(code);
    if (ops != nullptr && ops->destroy != nullptr)
        ops->destroy(value);

    if (s_pools != nullptr && code < kQKPoolCount && s_pools[code].count < kQKPoolLimit) {
        value->next_pooled = s_pools[code].head;
        s_pools[code].head = value;
        s_pools[code].count++;
        return;
    }
    if (code < kQKPoolCount)
        QKRecordGive(value, kQKRecordSizes[code]);
    else
        QKMemoryDelete(value);
}

uint32_t QKValueHash(QKValueRef value) {
    uint32_t code = QKValueGetTypeCode(value);
    switch (code) {
    case kQKValueTypeCodeNull:
        return 0xDEADBEEFu;
    case kQKValueTypeCodeBoolean:
        return value == kQKTrue ? 0xFEEDBEEFu : 0xDEADFEEDu;
    case kQKValueTypeCodeCustom: {
        const QKValueCustomCallbacks *callbacks = static_cast<QKCustomValue *>(value)->callbacks;
        return callbacks->hash != nullptr ? callbacks->hash(value) : 0;
    }
    default: {
        const QKValueTypeOperations *ops = QKValueGetOperations(code);
        return (ops != nullptr && ops->hash != nullptr) ? ops->hash(value) : 0;
    }
    }
}

bool QKValueIsEqualTo(QKValueRef value, QKValueRef other) {
    if (value == other)
        return true;
    uint32_t code = QKValueGetTypeCode(value);
    if (code != QKValueGetTypeCode(other))
        return false;
    if (code == kQKValueTypeCodeCustom) {
        const QKValueCustomCallbacks *callbacks = static_cast<QKCustomValue *>(value)->callbacks;
        if (callbacks != static_cast<QKCustomValue *>(other)->callbacks || callbacks->equal == nullptr)
            return false;
        return callbacks->equal(value, other);
    }
    // Null, booleans and (uniqued) names are equal only when identical.
    if (code == kQKValueTypeCodeNull || code == kQKValueTypeCodeBoolean || code == kQKValueTypeCodeName)
        return false;
    const QKValueTypeOperations *ops = QKValueGetOperations(code);
    return ops != nullptr && ops->is_equal != nullptr && ops->is_equal(value, other);
}

bool QKValueCopyDescription(QKValueRef value, QKStringRef &r_description) {
    uint32_t code = QKValueGetTypeCode(value);
    switch (code) {
    case kQKValueTypeCodeNull:
        return QKStringCreateWithCString("<null>", r_description);
    case kQKValueTypeCodeBoolean:
        return QKStringCreateWithCString(value == kQKTrue ? "<true>" : "<false>", r_description);
    case kQKValueTypeCodeCustom: {
        const QKValueCustomCallbacks *callbacks = static_cast<QKCustomValue *>(value)->callbacks;
        return callbacks->describe != nullptr && callbacks->describe(value, r_description);
    }
    default: {
        const QKValueTypeOperations *ops = QKValueGetOperations(code);
        return ops != nullptr && ops->describe != nullptr && ops->describe(value, r_description);
    }
    }
}

bool QKValueCopyWithRelease(QKValueRef value, bool release, QKValueRef &r_copy) {
    uint32_t code = QKValueGetTypeCode(value);
    if (code == kQKValueTypeCodeCustom) {
        const QKValueCustomCallbacks *callbacks = static_cast<QKCustomValue *>(value)->callbacks;
        if (callbacks->copy != nullptr)
            return callbacks->copy(value, release, r_copy);
    } else {
        const QKValueTypeOperations *ops = QKValueGetOperations(code);
        if (ops != nullptr && ops->copy != nullptr)
            return ops->copy(value, release, r_copy);
    }
    // Immutable already: hand the same value back.
    r_copy = release ? value : QKValueRetain(value);
    return true;
}

bool QKValueCopy(QKValueRef value, QKValueRef &r_copy) { return QKValueCopyWithRelease(value, false, r_copy); }

bool QKValueCopyAndRelease(QKValueRef value, QKValueRef &r_copy) {
    return QKValueCopyWithRelease(value, true, r_copy);
}

bool QKValueIsUnique(QKValueRef value) {
    if ((value->flags & kQKValueFlagInterned) != 0)
        return true;
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
    case kQKValueTypeCodeBoolean:
    case kQKValueTypeCodeName:
        return true;
    case kQKValueTypeCodeCustom:
        return (static_cast<QKCustomValue *>(value)->callbacks->flags & kQKValueCustomFlagUniqueByIdentity) != 0;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// The uniquing table. It holds no reference of its own: an entry lives exactly as long as
// its value, whose destroy takes it out. A deleted slot keeps probe paths intact.

const uint32_t kQKHashTableSizes[kQKHashTableSizeCount] = {
    0,        3,        7,        13,       23,        41,        71,        127,       191,       251,
    383,      631,      1087,     1723,     2803,      4523,      7351,      11959,     19447,     31231,
    50683,    81919,    132607,   214519,   346607,    561109,    907759,    1468927,   2376191,   3845119,
    6221311,  10066421, 16287743, 26354171, 42641881,  68996069,  111638519, 180634607, 292272623, 472907251,
};
const uint32_t kQKHashTableMaxLoads[kQKHashTableSizeCount] = {
    0,        3,        6,        11,       19,       32,       52,       85,        118,       155,
    237,      390,      672,      1065,     1732,     2795,     4543,     7391,      12019,     19302,
    31324,    50629,    81956,    132580,   214215,   346784,   561026,   907847,    1468567,   2376414,
    3844982,  6221390,  10066379, 16287773, 26354132, 42641916, 68996399, 111638327, 180634415, 292272755,
};

struct QKUniqueSlot {
    uint32_t hash;
    QKValue *value;
};

static QKValue *const kQKUniqueDeleted = reinterpret_cast<QKValue *>(~static_cast<uintptr_t>(0));
static QKUniqueSlot *s_unique_slots = nullptr;
static uint32_t s_unique_used = 0;
static uint8_t s_unique_size_index = 0;

uint32_t QKUniqueTableGetSlotCount() { return kQKHashTableSizes[s_unique_size_index]; }
uint32_t QKUniqueTableGetUsedCount() { return s_unique_used; }

int32_t QKUniqueTableLookup(QKValueRef value, uint32_t hash) {
    uint32_t c = kQKHashTableSizes[s_unique_size_index];
    if (c == 0)
        return -1;
    int32_t deleted = -1;
    uint32_t i = hash % c;
    for (uint32_t n = 0; n < c; n++) {
        QKUniqueSlot &slot = s_unique_slots[i];
        if (slot.value == nullptr)
            return deleted >= 0 ? deleted : static_cast<int32_t>(i);
        if (slot.value == kQKUniqueDeleted) {
            if (deleted < 0)
                deleted = static_cast<int32_t>(i);
        } else if (slot.value == value || (slot.hash == hash && QKValueIsEqualTo(slot.value, value))) {
            return static_cast<int32_t>(i);
        }
        i = (i + 1 == c) ? 0 : i + 1;
    }
    return deleted;
}

int32_t QKUniqueTableFindValue(QKValueRef value, uint32_t hash) {
    uint32_t c = kQKHashTableSizes[s_unique_size_index];
    if (c == 0)
        return -1;
    uint32_t i = hash % c;
    for (uint32_t n = 0; n < c; n++) {
        QKValue *v = s_unique_slots[i].value;
        if (v == nullptr)
            return -1;
        if (v == value)
            return static_cast<int32_t>(i);
        i = (i + 1 == c) ? 0 : i + 1;
    }
    return -1;
}

static int32_t QKUniqueTableFindEmptySlotIn(const QKUniqueSlot *slots, uint32_t c, uint32_t hash) {
    if (c == 0)
        return -1;
    uint32_t i = hash % c;
    for (uint32_t n = 0; n < c; n++) {
        if (slots[i].value == nullptr)
            return static_cast<int32_t>(i);
        i = (i + 1 == c) ? 0 : i + 1;
    }
    return -1;
}

int32_t QKUniqueTableFindEmptySlot(uint32_t hash) {
    return QKUniqueTableFindEmptySlotIn(s_unique_slots, kQKHashTableSizes[s_unique_size_index], hash);
}

void QKUniqueTableRemove(QKValueRef value) {
    if ((value->flags & kQKValueFlagInterned) == 0)
        return;
    // Interned values are immutable, so the hash is the one stored; should a value have
    // changed after all, a full scan still finds its slot rather than leave it dangling.
    int32_t slot = QKUniqueTableFindValue(value, QKValueHash(value));
    if (slot < 0) {
        uint32_t c = kQKHashTableSizes[s_unique_size_index];
        for (uint32_t i = 0; i < c && slot < 0; i++)
            if (s_unique_slots[i].value == value)
                slot = static_cast<int32_t>(i);
    }
    if (slot >= 0) {
        s_unique_slots[slot].hash = 0;
        s_unique_slots[slot].value = kQKUniqueDeleted;
        s_unique_used--;
    }
    value->flags &= ~kQKValueFlagInterned;
}

bool QKUniqueTableResize(int32_t additional) {
    uint32_t index = s_unique_size_index;
    if (additional != 0) {
        uint64_t wanted = static_cast<uint64_t>(s_unique_used) + (additional > 0 ? additional : 0);
        index = 0;
        while (index < kQKHashTableSizeCount && wanted > kQKHashTableMaxLoads[index])
            index++;
        // No size is defined beyond the last entry of the tables.
        if (index == kQKHashTableSizeCount)
            return QKErrorThrow(kQKErrorOutOfMemory);
    }
    uint32_t c = kQKHashTableSizes[index];
    QKUniqueSlot *slots = nullptr;
    if (!QKMemoryNewArray(c, sizeof(QKUniqueSlot), slots))
        return false;

    QKUniqueSlot *old = s_unique_slots;
    uint32_t old_count = kQKHashTableSizes[s_unique_size_index];
    for (uint32_t i = 0; i < old_count; i++) {
        QKValue *v = old[i].value;
        if (v == nullptr || v == kQKUniqueDeleted)
            continue;
        int32_t slot = QKUniqueTableFindEmptySlotIn(slots, c, old[i].hash);
        slots[slot] = old[i];
    }
    s_unique_slots = slots;
    s_unique_size_index = static_cast<uint8_t>(index);
    QKMemoryDeleteArray(old);
    return true;
}

bool QKValueInternWithRelease(QKValueRef value, bool release, QKValueRef &r_unique) {
    uint32_t hash = QKValueHash(value);
    int32_t slot = QKUniqueTableLookup(value, hash);
    if (slot < 0) {
        if (!QKUniqueTableResize(1))
            return false;
        slot = QKUniqueTableFindEmptySlot(hash);
        if (slot < 0)
            return QKErrorThrow(kQKErrorOutOfMemory);
    }

    QKValue *held = s_unique_slots[slot].value;
    if (held != nullptr && held != kQKUniqueDeleted) {
        QKValueRetain(held);
        if (release)
            QKValueRelease(value);
        r_unique = held;
        return true;
    }

    QKValueRef copy = nullptr;
    if (!QKValueCopyWithRelease(value, release, copy))
        return false;
    if ((copy->flags & kQKValueFlagInterned) == 0) {
        copy->flags |= kQKValueFlagInterned;
        s_unique_used++;
        s_unique_slots[slot].hash = hash;
        s_unique_slots[slot].value = copy;
    }
    r_unique = copy;
    return true;
}

// Values that are their own unique instance skip the table.
static bool QKValueInternShortcut(QKValueRef value) { return QKValueIsUnique(value); }

bool QKValueIntern(QKValueRef value, QKValueRef &r_unique) {
    if (QKValueInternShortcut(value)) {
        r_unique = QKValueRetain(value);
        return true;
    }
    return QKValueInternWithRelease(value, false, r_unique);
}

bool QKValueInternAndRelease(QKValueRef value, QKValueRef &r_unique) {
    if (QKValueInternShortcut(value)) {
        r_unique = value;
        return true;
    }
    return QKValueInternWithRelease(value, true, r_unique);
}

// ---------------------------------------------------------------------------------------
// Library set-up.

bool QKValuesInitialize() {
    if (!QKMemoryNewArray(kQKPoolCount, sizeof(QKValuePool), s_pools))
        return false;
    QKValueRef null_value = nullptr, true_value = nullptr, false_value = nullptr;
    if (!QKValueCreate(kQKValueTypeCodeNull, sizeof(QKValue), null_value) ||
        !QKValueCreate(kQKValueTypeCodeBoolean, sizeof(QKValue), true_value) ||
        !QKValueCreate(kQKValueTypeCodeBoolean, sizeof(QKValue), false_value)) {
        QKRecordDeallocate(null_value, sizeof(QKValue));
        QKRecordDeallocate(true_value, sizeof(QKValue));
        QKRecordDeallocate(false_value, sizeof(QKValue));
        QKMemoryDeleteArray(s_pools);
        s_pools = nullptr;
        return false;
    }
    kQKNull = null_value;
    kQKTrue = true_value;
    kQKFalse = false_value;
    s_unique_used = 0;
    s_unique_size_index = 0;
    s_unique_slots = nullptr;
    if (!QKUniqueTableResize(1)) {
        QKValuesFinalize();
        return false;
    }
    return true;
}

void QKValuesFinalize() {
    // The constants go first so that their records land in the pools freed below.
    QKValueRelease(kQKFalse);
    kQKFalse = nullptr;
    QKValueRelease(kQKTrue);
    kQKTrue = nullptr;
    QKValueRelease(kQKNull);
    kQKNull = nullptr;

    if (s_pools != nullptr) {
        for (uint32_t i = 0; i < kQKPoolCount; i++) {
            QKValue *v = s_pools[i].head;
            while (v != nullptr) {
                QKValue *next = v->next_pooled;
                QKRecordDeallocate(v, kQKRecordSizes[i]);
                v = next;
            }
        }
        QKMemoryDeleteArray(s_pools);
        s_pools = nullptr;
    }

    QKMemoryDeleteArray(s_unique_slots);
    s_unique_slots = nullptr;
    s_unique_used = 0;
    s_unique_size_index = 0;
}

// Initialisation runs these steps in order and stops at the first that fails; finalisation
// runs its own order (below).
namespace {
enum QKFoundationStep : int {
    kStepUnicode,
    kStepValues,
    kStepStrings,
    kStepNames,
    kStepArrays,
    kStepTextLists,
    kStepSets,
    kStepData,
    kStepLocale,
    kStepCount,
};
int s_foundation_steps_done = 0;
} // namespace

static bool QKFoundationRunStep(int step) {
    switch (step) {
    case kStepUnicode:
        return QKUnicodeInitialize();
    case kStepValues:
        return QKValuesInitialize();
    case kStepStrings:
        return QKStringsInitialize();
    case kStepNames:
        return QKNameTableInitialize();
    case kStepArrays:
        return QKArraysInitialize();
    case kStepTextLists:
        return QKTextListsInitialize();
    case kStepSets:
        return QKSetsInitialize();
    case kStepData:
        return QKDataInitialize();
    case kStepLocale:
        return QKLocaleInitialize();
    default:
        return false;
    }
}

bool QKFoundationInitialize() {
    s_foundation_steps_done = 0;
    for (int step = 0; step < kStepCount; step++) {
        if (!QKFoundationRunStep(step)) {
            QKFoundationFinalize();
            return false;
        }
        s_foundation_steps_done = step + 1;
    }
    return true;
}

// Finalisation order: locale, sets, text lists, arrays, names, strings, data, then the
// value core. Only the steps that initialised are undone.
void QKFoundationFinalize() {
    int done = s_foundation_steps_done;
    if (done > kStepLocale)
        QKLocaleFinalize();
    if (done > kStepSets)
        QKSetsFinalize();
    if (done > kStepTextLists)
        QKTextListsFinalize();
    if (done > kStepArrays)
        QKArraysFinalize();
    if (done > kStepNames)
        QKNameTableFinalize();
    if (done > kStepStrings)
        QKStringsFinalize();
    if (done > kStepData)
        QKDataFinalize();
    if (done > kStepValues)
        QKValuesFinalize();
    if (done > kStepUnicode)
        QKUnicodeFinalize();
    s_foundation_steps_done = 0;
}
