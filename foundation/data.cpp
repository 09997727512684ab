// Byte data. An immutable value owns its bytes; a mutable one owns them (direct) or reads
// through an immutable target until its first edit (indirect). Freezing moves a mutable
// value's buffer into a new immutable value and leaves the mutable one indirect over it,
// so immutable copies never duplicate bytes.
#include "foundation/data.h"

#include "foundation/string.h"
#include "foundation/string_internal.h"

#include <cstring>

// Holds byte strings as values with cheap copies and in-place edits. Readers first follow an
// indirect value to its target. Edits first resolve the value, which gives it a buffer of its own,
// and then change that buffer through the replace and gap-opening methods; copies go the other way
// and freeze the buffer. The shared state is one empty value and a table of one-byte values, which
// the initialize method must build before other methods hand them out. A false answer means that
// the call failed.
QKDataRef kQKEmptyData = nullptr;
// One shared immutable value per byte, indexed by that byte; the table owns one reference to each.
static QKDataRef s_single_bytes[256];

// Beyond this many bytes growth reserves half the count again (amortised constant time per
// appended byte); below it, steps of 64 bytes.
constexpr uint32_t kQKDataGeometricThreshold = 4096;

static bool QKDataRecordIsMutable(QKDataRef d) { return (d->flags & kQKDataFlagMutable) != 0; }
static bool QKDataRecordIsIndirect(QKDataRef d) { return (d->flags & kQKDataFlagIndirect) != 0; }
// One hop is enough, because a target is an immutable value and never indirect itself.
static QKDataRef QKDataFollow(QKDataRef d) { return QKDataRecordIsIndirect(d) ? d->target : d; }

// The caller gets a reference of its own and has to release it like that of any other value.
static QKDataRef QKDataEmpty() { return QKValueRetain(kQKEmptyData); }

static bool QKDataCreateRecord(uint32_t flags, QKDataRef &r_data) {
    QKDataRef d = nullptr;
    if (!QKValueCreate(kQKValueTypeCodeData, sizeof(QKData), d))
        return false;
    // The flags are added to the word, not assigned, so that what the value's creation put there
    // stays.
    d->flags |= flags;
    r_data = d;
    return true;
}

// The new value takes the buffer over only on success. After a failure the caller still owns it
// and has to free it or keep it.
static bool QKDataCreateOverBuffer(uint8_t *bytes, uint32_t count, QKDataRef &r_data) {
    QKDataRef d = nullptr;
    if (!QKDataCreateRecord(0, d))
        return false;
    d->bytes = bytes;
    d->count = count;
    r_data = d;
    return true;
}

// ---------------------------------------------------------------------------------------
// Creation and reading.

bool QKDataCreateWithBytes(const void *bytes, uint32_t count, QKDataRef &r_data) {
    if (bytes == nullptr || count == 0) {
        r_data = QKDataEmpty();
        return true;
    }
    uint8_t *copy = nullptr;
    if (!QKMemoryAllocateCopy(bytes, count, copy))
        return false;
    if (QKDataCreateOverBuffer(copy, count, r_data))
        return true;
    QKMemoryDeallocate(copy);
    return false;
}

// On failure the buffer stays the caller's.
bool QKDataCreateWithBytesAndRelease(void *bytes, uint32_t count, QKDataRef &r_data) {
    // The bytes must come from the library's allocator, since they are freed with it: here at once
    // for a zero count, otherwise when the value is destroyed.
    if (count == 0) {
        QKMemoryDeallocate(bytes);
        r_data = QKDataEmpty();
        return true;
    }
    return QKDataCreateOverBuffer(static_cast<uint8_t *>(bytes), count, r_data);
}

bool QKDataCreateByConcatenating(QKDataRef &r_data, QKDataRef first, QKDataRef second) {
    QKDataRef a = QKDataFollow(first), b = QKDataFollow(second);
    // The sum is taken in 64 bits: 0xFFFFFFFF and 1 give 0x100000000, which the limit below
    // rejects, where a 32-bit sum would wrap to 0.
    uint64_t total = uint64_t(a->count) + b->count;
    if (total == 0) {
        r_data = QKDataEmpty();
        return true;
    }
    if (total > 0xFFFFFFFFu)
        return QKErrorThrow(kQKErrorOutOfMemory);
    uint8_t *bytes = nullptr;
    if (!QKMemoryAllocate(static_cast<size_t>(total), bytes))
        return false;
    // An empty mutable value may have a null buffer, so a zero count skips the copy.
    if (a->count != 0)
        std::memcpy(bytes, a->bytes, a->count);
    if (b->count != 0)
        std::memcpy(bytes + a->count, b->bytes, b->count);
    if (QKDataCreateOverBuffer(bytes, static_cast<uint32_t>(total), r_data))
        return true;
    QKMemoryDeallocate(bytes);
    return false;
}

bool QKDataCreateWithNativeString(QKStringRef string, QKDataRef &r_data) {
    QKStringRef native = nullptr;
    if (!QKStringCopyAsNative(string, native))
        return false;
    QKStringRef s = QKStringFollow(native);
    uint32_t length = s->length;
    if (length == 0) {
        QKValueRelease(native);
        r_data = QKDataEmpty();
        return true;
    }
    if (native->references == 1 && !QKStringIsMutable(native) && !QKStringRecordIsInline(native)) {
        // Held only here: its buffer moves over.
        QKUniqueTableRemove(native);
        // The buffer belongs to the string until this succeeds, so on failure releasing the string
        // is all the cleanup needed.
        if (!QKDataCreateOverBuffer(reinterpret_cast<uint8_t *>(native->native), length, r_data)) {
            QKValueRelease(native);
            return false;
        }
        // The string must let go of the buffer before its release, or the bytes now owned by the
        // data value would be freed with it.
        native->native = nullptr;
        native->length = 0;
        QKValueRelease(native);
        return true;
    }
    // In the other cases the text may be shared or not be a block of its own, so its bytes are
    // copied and the string is left as it was.
    bool ok = QKDataCreateWithBytes(s->native, length, r_data);
    QKValueRelease(native);
    return ok;
}

// Rounds up to a multiple of 64 and saturates: 100 gives 128, and 0xFFFFFFFF would round to
// 0x100000000, so it stays 0xFFFFFFFF.
static uint32_t QKDataRoundedCapacity(uint64_t size) {
    uint64_t rounded = (size + 63) & ~uint64_t(63);
    return rounded > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(rounded);
}

bool QKDataCreateMutable(uint32_t length, QKDataRef &r_data) {
    QKDataRef d = nullptr;
    if (!QKDataCreateRecord(kQKDataFlagMutable, d))
        return false;
    if (length != 0) {
        uint32_t capacity = QKDataRoundedCapacity(length);
        if (!QKMemoryAllocate(capacity, d->bytes)) {
            QKValueRelease(d);
            return false;
        }
        d->capacity = capacity;
        // The count covers the full requested length at once, so an append goes after those bytes
        // and not to the start of the buffer.
        d->count = length;
    }
    r_data = d;
    return true;
}

bool QKDataIsMutable(QKDataRef data) { return QKDataRecordIsMutable(data); }
bool QKDataIsIndirect(QKDataRef data) { return QKDataRecordIsIndirect(data); }
bool QKDataIsEmpty(QKDataRef data) { return QKDataFollow(data)->count == 0; }
uint32_t QKDataGetByteCount(QKDataRef data) { return QKDataFollow(data)->count; }
// The pointer is borrowed. An edit can move the buffer, and so can a copy, because freezing may
// shrink it. For an indirect value it points into the shared target, so writing through it would
// change every value that shares the target.
uint8_t *QKDataGetBytePtr(QKDataRef data) { return QKDataFollow(data)->bytes; }
// The index is not compared with the count; the caller has to keep it below.
uint8_t QKDataGetByteAtIndex(QKDataRef data, uint32_t index) { return QKDataFollow(data)->bytes[index]; }

bool QKDataIsEqualTo(QKDataRef data, QKDataRef other) {
    QKDataRef a = QKDataFollow(data), b = QKDataFollow(other);
    if (a->count != b->count)
        return false;
    // Two values over one target are equal without reading the bytes. The zero count test keeps
    // null buffers of empty values away from memcmp.
    return a == b || a->count == 0 || std::memcmp(a->bytes, b->bytes, a->count) == 0;
}

int32_t QKDataCompareTo(QKDataRef data, QKDataRef other) {
    QKDataRef a = QKDataFollow(data), b = QKDataFollow(other);
    uint32_t n = a->count < b->count ? a->count : b->count;
    // Bytes are compared unsigned, so 0x80 sorts after 0x7F, and the first difference decides.
    for (uint32_t i = 0; i < n; i++)
        if (a->bytes[i] != b->bytes[i])
            return a->bytes[i] < b->bytes[i] ? -1 : 1;
    return static_cast<int32_t>(a->count - b->count);
}

// The hash covers the followed bytes only, so a direct and an indirect value with equal content
// hash alike, in keeping with the equality test.
uint32_t QKDataHash(QKDataRef data) {
    QKDataRef d = QKDataFollow(data);
    return QKHashBytes(d->bytes, d->count);
}

bool QKDataCopyDescription(QKDataRef data, QKStringRef &r_description) { return false; }

// ---------------------------------------------------------------------------------------
// Copies.

// Moves a direct mutable value's bytes into a new immutable value (the shared empty data
// when there are none) and leaves the mutable value indirect over it.
static bool QKDataFreeze(QKDataRef d) {
    QKDataRef frozen = nullptr;
    if (d->count == 0) {
        QKMemoryDeallocate(d->bytes);
        frozen = QKDataEmpty();
    } else {
        uint8_t *shrunk = nullptr;
        // Spare capacity is given back before the bytes are shared. If shrinking fails, the larger
        // buffer is used as it is.
        if (d->capacity > d->count && QKMemoryReallocateTyped(d->bytes, d->count, shrunk)) {
            d->bytes = shrunk;
            d->capacity = 0; // the buffer is exactly the count now
        }
        // On failure the value is still direct and usable: it owns its bytes, and a capacity of 0
        // makes the next growth reallocate.
        if (!QKDataCreateOverBuffer(d->bytes, d->count, frozen))
            return false;
    }
    d->bytes = nullptr;
    d->capacity = 0;
    d->target = frozen;
    d->flags |= kQKDataFlagIndirect;
    return true;
}

// An immutable value is its own copy. A mutable one is frozen at its first copy, and further
// copies before the next edit just retain the same target.
bool QKDataCopy(QKDataRef data, QKDataRef &r_copy) {
    if (!QKDataRecordIsMutable(data)) {
        r_copy = QKValueRetain(data);
        return true;
    }
    if (!QKDataRecordIsIndirect(data) && !QKDataFreeze(data))
        return false;
    r_copy = QKValueRetain(data->target);
    return true;
}

// Uses up the caller's reference, but only on success; after a false answer the caller still holds
// it.
bool QKDataCopyAndRelease(QKDataRef data, QKDataRef &r_copy) {
    if (!QKDataRecordIsMutable(data)) {
        r_copy = data;
        return true;
    }
    if (QKDataRecordIsIndirect(data)) {
        // The target is retained before the release, since the mutable value may hold the last
        // other reference to it.
        r_copy = QKValueRetain(data->target);
        QKValueRelease(data);
        return true;
    }
    if (data->references == 1) {
        if (data->count == 0) {
            QKValueRelease(data);
            r_copy = QKDataEmpty();
            return true;
        }
        uint8_t *shrunk = nullptr;
        if (data->capacity > data->count && QKMemoryReallocateTyped(data->bytes, data->count, shrunk))
            data->bytes = shrunk;
        // With a single reference nobody can see the change, so the record itself becomes the
        // immutable copy, without a second record or a target.
        data->flags &= ~kQKDataFlagMutable;
        data->capacity = 0;
        r_copy = data;
        return true;
    }
    if (!QKDataFreeze(data))
        return false;
    r_copy = QKValueRetain(data->target);
    QKValueRelease(data);
    return true;
}

bool QKDataCopyWithRelease(QKDataRef data, bool release, QKDataRef &r_copy) {
    return release ? QKDataCopyAndRelease(data, r_copy) : QKDataCopy(data, r_copy);
}

static bool QKDataCreateIndirect(QKDataRef target, QKDataRef &r_data) {
    QKDataRef d = nullptr;
    if (!QKDataCreateRecord(kQKDataFlagMutable | kQKDataFlagIndirect, d))
        return false;
    d->target = QKValueRetain(target);
    r_data = d;
    return true;
}

// The source and the copy both end up reading one immutable target, and each gets its own bytes at
// its first edit. A direct mutable source is therefore turned indirect by this call.
bool QKDataMutableCopy(QKDataRef data, QKDataRef &r_copy) {
    if (!QKDataRecordIsMutable(data))
        return QKDataCreateIndirect(data, r_copy);
    if (!QKDataRecordIsIndirect(data) && !QKDataFreeze(data))
        return false;
    return QKDataCreateIndirect(data->target, r_copy);
}

bool QKDataMutableCopyAndRelease(QKDataRef data, QKDataRef &r_copy) {
    // A sole reference allows reuse of the record. The shared empty and one-byte values do not get
    // here through a reference the caller owns, because the library holds another one to each.
    if (data->references == 1) {
        if (!QKDataRecordIsMutable(data)) {
            // About to change: it must not stay the uniquing table's instance.
            QKUniqueTableRemove(data);
            data->flags |= kQKDataFlagMutable;
            data->capacity = 0;
        }
        r_copy = data;
        return true;
    }
    if (!QKDataMutableCopy(data, r_copy))
        return false;
    QKValueRelease(data);
    return true;
}

// [start', end) within the count: start' = min(start, count), end = start + count
// saturating at 0xffffffff, then at most the count.
static void QKDataClampRange(uint32_t total, uint32_t start, uint32_t count, uint32_t &r_start, uint32_t &r_end) {
    // With a total of 10, start 8 and count 5 give [8, 10), while start 12 gives the empty range
    // [10, 10). Out-of-range input is thus cut down and never fails.
    uint32_t s = start < total ? start : total;
    uint64_t end = uint64_t(start) + count;
    if (end > 0xFFFFFFFFu)
        end = 0xFFFFFFFFu;
    if (end > total)
        end = total;
    r_start = s;
    r_end = end > s ? static_cast<uint32_t>(end) : s;
}

bool QKDataCopyRange(QKDataRef data, uint32_t start, uint32_t count, QKDataRef &r_copy) {
    QKDataRef d = QKDataFollow(data);
    uint32_t s = 0, e = 0;
    QKDataClampRange(d->count, start, count, s, e);
    // One-byte ranges come from the shared table and allocate nothing.
    if (e - s == 1) {
        r_copy = QKValueRetain(s_single_bytes[d->bytes[s]]);
        return true;
    }
    if (e == s) {
        r_copy = QKDataEmpty();
        return true;
    }
    return QKDataCreateWithBytes(d->bytes + s, e - s, r_copy);
}

bool QKDataCopyRangeAndRelease(QKDataRef data, uint32_t start, uint32_t count, QKDataRef &r_copy) {
    // The source is released only after its bytes were copied, and after a failure the caller
    // keeps its reference.
    if (!QKDataCopyRange(data, start, count, r_copy))
        return false;
    QKValueRelease(data);
    return true;
}

// The result is borrowed from the table; a caller that keeps it has to retain it.
QKDataRef QKDataGetSingleByte(uint8_t byte) { return s_single_bytes[byte]; }

// ---------------------------------------------------------------------------------------
// Edits.

// Gives an indirect value bytes of its own: the target's buffer when nobody else holds the
// target, else a copy of exactly the target's count.
static bool QKDataResolve(QKDataRef d) {
    if (!QKDataRecordIsIndirect(d))
        return true;
    QKDataRef t = d->target;
    // The sole reference is this value's own, so the buffer can move over without a copy. The
    // target is emptied so that its release below does not free the moved bytes.
    if (t->references == 1) {
        QKUniqueTableRemove(t);
        d->bytes = t->bytes;
        d->count = t->count;
        d->capacity = t->capacity;
        t->bytes = nullptr;
        t->count = 0;
    } else {
        uint8_t *copy = nullptr;
        // The shared empty value ends up here, because the library holds a reference too: nothing
        // is copied, and the value becomes direct with a null buffer and capacity 0.
        if (t->count != 0 && !QKMemoryAllocateCopy(t->bytes, t->count, copy))
            return false;
        d->bytes = copy;
        d->count = t->count;
        d->capacity = t->count;
    }
    d->flags &= ~kQKDataFlagIndirect;
    QKValueRelease(t);
    return true;
}

// Opens n bytes at offset p of a direct mutable value.
static bool QKDataOpenGap(QKDataRef d, uint32_t p, uint32_t n) {
    uint32_t c = d->count;
    if (n > 0xFFFFFFFFu - c)
        return QKErrorThrow(kQKErrorOutOfMemory);
    uint32_t needed = c + n;
    // A capacity of 0 stands for a buffer with no known spare room, as after taking over a
    // target's bytes, so it forces a reallocation.
    if (d->capacity == 0 || needed > d->capacity) {
        uint64_t size = needed;
        // Growing from 5000 bytes by 1 asks for 5001 + 2500 = 7501, rounded to 7552. Growing from
        // 100 bytes by 1 asks for 101, rounded to 128.
        if (needed > kQKDataGeometricThreshold)
            size += c / 2;
        uint32_t capacity = QKDataRoundedCapacity(size);
        if (capacity < needed)
            capacity = needed;
        uint8_t *grown = nullptr;
        if (!QKMemoryReallocateTyped(d->bytes, capacity, grown))
            return false;
        d->bytes = grown;
        d->capacity = capacity;
    }
    // The tail and its new place can overlap, which memmove allows. The gap itself still holds old
    // bytes, and the caller has to fill it.
    if (c > p)
        std::memmove(d->bytes + p + n, d->bytes + p, c - p);
    d->count = needed;
    return true;
}

// Input bytes inside the value's own buffer would move under the edit: they are copied
// aside first.
static bool QKDataPointsInto(QKDataRef d, const void *p) {
    if (d->bytes == nullptr || p == nullptr)
        return false;
    // The spare room counts as part of the buffer. With a capacity of 0 the count is the size.
    uint32_t size = d->capacity > d->count ? d->capacity : d->count;
    const uint8_t *q = static_cast<const uint8_t *>(p);
    return q >= d->bytes && q < d->bytes + size;
}

// The value must be mutable. The edits do not test the flag, and changing an immutable value would
// alter it for all its holders.
bool QKDataReplaceBytes(QKDataRef data, uint32_t start, uint32_t count, const void *bytes, uint32_t new_count) {
    if (!QKDataResolve(data))
        return false;
    // The test comes after resolving, because that may move the target's buffer into this value,
    // and with it the bytes the caller points to. The copy lies outside the buffer, so the call
    // below goes one level deep only.
    if (new_count != 0 && QKDataPointsInto(data, bytes)) {
        uint8_t *copy = nullptr;
        if (!QKMemoryAllocateCopy(bytes, new_count, copy))
            return false;
        bool ok = QKDataReplaceBytes(data, start, count, copy, new_count);
        QKMemoryDeallocate(copy);
        return ok;
    }
    uint32_t s = 0, e = 0;
    QKDataClampRange(data->count, start, count, s, e);
    uint32_t removed = e - s;
    if (new_count > removed) {
        // Replacing 3 bytes at 2 with 5 in a value of 10: the range is [2, 5), a gap of 2 opens at
        // 5, the count becomes 12, and the new bytes fill 2 to 6.
        if (!QKDataOpenGap(data, e, new_count - removed))
            return false;
    } else if (new_count < removed) {
        if (data->capacity == 0)
            data->capacity = data->count; // the buffer keeps its size
        // Replacing the same 3 bytes with 1 moves the tail from 5 to 3 and leaves a count of 8.
        // The buffer is not reallocated.
        std::memmove(data->bytes + s + new_count, data->bytes + e, data->count - e);
        data->count -= removed - new_count;
    }
    if (new_count != 0)
        std::memcpy(data->bytes + s, bytes, new_count);
    return true;
}

bool QKDataInsertBytes(QKDataRef data, uint32_t index, const void *bytes, uint32_t count) {
    if (!QKDataResolve(data))
        return false;
    // Appends pass 0xFFFFFFFF and rely on this clamp to reach the end. The count can be read only
    // after resolving, because an indirect value's bytes are counted in its target.
    if (index > data->count)
        index = data->count;
    return QKDataReplaceBytes(data, index, 0, bytes, count);
}

bool QKDataAppendBytes(QKDataRef data, const void *bytes, uint32_t count) {
    return QKDataInsertBytes(data, 0xFFFFFFFFu, bytes, count);
}

bool QKDataAppendByte(QKDataRef data, uint8_t byte) { return QKDataInsertBytes(data, 0xFFFFFFFFu, &byte, 1); }

bool QKDataPrependBytes(QKDataRef data, const void *bytes, uint32_t count) {
    return QKDataInsertBytes(data, 0, bytes, count);
}

bool QKDataPrependByte(QKDataRef data, uint8_t byte) { return QKDataInsertBytes(data, 0, &byte, 1); }

bool QKDataAppendRepeatedByte(QKDataRef data, uint8_t byte, uint32_t count) {
    if (!QKDataResolve(data))
        return false;
    // The old end is kept here, because opening the gap already raises the count.
    uint32_t at = data->count;
    if (count == 0)
        return true;
    if (!QKDataOpenGap(data, at, count))
        return false;
    std::memset(data->bytes + at, byte, count);
    return true;
}

bool QKDataRemove(QKDataRef data, uint32_t start, uint32_t count) { return QKDataReplaceBytes(data, start, count, nullptr, 0); }

// The value-sourced edits: a source sharing the edited value's bytes is replaced by an
// immutable copy, so that the edit reads the bytes as they were before it.
static bool QKDataEditWith(QKDataRef data, uint32_t start, uint32_t count, bool replace, QKDataRef other) {
    QKDataRef source = other;
    bool copied = false;
    // Appending "ab" to itself freezes the value and holds the frozen bytes as the source. This
    // second reference makes the resolve step copy the target instead of taking its buffer, so the
    // source stays whole and the result is "abab".
    if (other == data || QKDataFollow(other) == QKDataFollow(data)) {
        if (!QKDataCopy(data, source))
            return false;
        copied = true;
    }
    QKDataRef o = QKDataFollow(source);
    bool ok = replace ? QKDataReplaceBytes(data, start, count, o->bytes, o->count)
                      : QKDataInsertBytes(data, start, o->bytes, o->count);
    if (copied)
        QKValueRelease(source);
    return ok;
}

bool QKDataAppend(QKDataRef data, QKDataRef other) { return QKDataEditWith(data, 0xFFFFFFFFu, 0, false, other); }
bool QKDataPrepend(QKDataRef data, QKDataRef other) { return QKDataEditWith(data, 0, 0, false, other); }
bool QKDataInsert(QKDataRef data, uint32_t index, QKDataRef other) {
    return QKDataEditWith(data, index, 0, false, other);
}
bool QKDataReplace(QKDataRef data, uint32_t start, uint32_t count, QKDataRef other) {
    return QKDataEditWith(data, start, count, true, other);
}

// ---------------------------------------------------------------------------------------
// Generic value operations.

static void QKDataValueDestroy(QKValueRef value) {
    QKDataRef d = static_cast<QKDataRef>(value);
    // An indirect value owns a reference to its target and not the bytes, which the target frees
    // itself.
    if (QKDataRecordIsIndirect(d))
        QKValueRelease(d->target);
    else
        QKMemoryDeallocate(d->bytes);
}

static uint32_t QKDataValueHash(QKValueRef value) { return QKDataHash(static_cast<QKDataRef>(value)); }

static bool QKDataValueIsEqual(QKValueRef value, QKValueRef other) {
    return QKDataIsEqualTo(static_cast<QKDataRef>(value), static_cast<QKDataRef>(other));
}

static bool QKDataValueCopy(QKValueRef value, bool release, QKValueRef &r_copy) {
    QKDataRef copy = nullptr;
    if (!QKDataCopyWithRelease(static_cast<QKDataRef>(value), release, copy))
        return false;
    r_copy = copy;
    return true;
}

const QKValueTypeOperations kQKDataTypeOperations = {
    .destroy = QKDataValueDestroy,
    .hash = QKDataValueHash,
    .is_equal = QKDataValueIsEqual,
    .copy = QKDataValueCopy,
    .describe = nullptr, // data values have no description
};

// ---------------------------------------------------------------------------------------
// Library set-up.

static void QKDataReleaseSingleBytes() {
    for (QKDataRef &d : s_single_bytes) {
        QKValueRelease(d);
        d = nullptr;
    }
}

bool QKDataInitialize() {
    // A repeated call takes one more reference to the same empty value, so its address stays valid
    // for those who already hold it.
    if (kQKEmptyData != nullptr) {
        QKValueRetain(kQKEmptyData);
    } else {
        uint8_t *block = nullptr;
        if (!QKMemoryAllocate(0, block))
            return false;
        // The empty value is built directly over a block, because the public creators answer a
        // zero count with this very value, which does not exist yet.
        if (!QKDataCreateOverBuffer(block, 0, kQKEmptyData)) {
            QKMemoryDeallocate(block);
            return false;
        }
    }
    // The slots are null on the first call and filled on a repeated one, where the old values are
    // released before the loop overwrites them.
    QKDataReleaseSingleBytes();
    for (int b = 0; b < 256; b++) {
        uint8_t byte = static_cast<uint8_t>(b);
        if (!QKDataCreateWithBytes(&byte, 1, s_single_bytes[b])) {
            // Undoes a partly filled table along with the reference to the empty value that this
            // call took.
            QKDataFinalize();
            return false;
        }
    }
    return true;
}

void QKDataFinalize() {
    QKDataReleaseSingleBytes();
    QKDataRef empty = kQKEmptyData;
    // The last reference is about to go, so the global is cleared first. It would otherwise point
    // to a destroyed value, and the next initialize call would retain that instead of creating a
    // new one.
    if (empty != nullptr && empty->references == 1)
        kQKEmptyData = nullptr;
    QKValueRelease(empty);
}
