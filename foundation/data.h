// Byte data: a reference-counted block of bytes, type code 5. Immutable or mutable; a
// mutable value may read through an immutable target until its first edit (copy on write).
#pragma once

#include "foundation/value.h"

constexpr uint32_t kQKDataFlagMutable = 1u << 0;
constexpr uint32_t kQKDataFlagIndirect = 1u << 1;

struct QKData : QKValue {
    union {
        uint32_t count;  // direct
        QKData *target;  // indirect: an immutable, direct value holding our bytes
    };
    uint8_t *bytes;
    // Direct mutable: the buffer's size in bytes; 0 means the buffer is exactly the count.
    uint32_t capacity;
};
typedef QKData *QKDataRef;

// The empty data value (alive between initialise and finalise).
extern QKDataRef kQKEmptyData;

// Creation and reading.
bool QKDataCreateWithBytes(const void *bytes, uint32_t count, QKDataRef &r_data);
// Takes over a buffer from the library's allocator (QKMemoryAllocate).
bool QKDataCreateWithBytesAndRelease(void *bytes, uint32_t count, QKDataRef &r_data);
bool QKDataCreateByConcatenating(QKDataRef &r_data, QKDataRef first, QKDataRef second);
bool QKDataCreateWithNativeString(QKStringRef string, QKDataRef &r_data);
bool QKDataCreateMutable(uint32_t length, QKDataRef &r_data);
bool QKDataIsMutable(QKDataRef data);
bool QKDataIsIndirect(QKDataRef data);
bool QKDataIsEmpty(QKDataRef data);
uint32_t QKDataGetByteCount(QKDataRef data);
// Borrowed; valid until the next edit.
uint8_t *QKDataGetBytePtr(QKDataRef data);
uint8_t QKDataGetByteAtIndex(QKDataRef data, uint32_t index);
bool QKDataIsEqualTo(QKDataRef data, QKDataRef other);
int32_t QKDataCompareTo(QKDataRef data, QKDataRef other);
uint32_t QKDataHash(QKDataRef data);
bool QKDataCopyDescription(QKDataRef data, QKStringRef &r_description); // always false

// Copies.
bool QKDataCopy(QKDataRef data, QKDataRef &r_copy);
bool QKDataCopyAndRelease(QKDataRef data, QKDataRef &r_copy);
bool QKDataCopyWithRelease(QKDataRef data, bool release, QKDataRef &r_copy);
bool QKDataMutableCopy(QKDataRef data, QKDataRef &r_copy);
bool QKDataMutableCopyAndRelease(QKDataRef data, QKDataRef &r_copy);
bool QKDataCopyRange(QKDataRef data, uint32_t start, uint32_t count, QKDataRef &r_copy);
bool QKDataCopyRangeAndRelease(QKDataRef data, uint32_t start, uint32_t count, QKDataRef &r_copy);

// Edits (the value must be mutable).
bool QKDataAppendBytes(QKDataRef data, const void *bytes, uint32_t count);
bool QKDataAppendByte(QKDataRef data, uint8_t byte);
bool QKDataPrependBytes(QKDataRef data, const void *bytes, uint32_t count);
bool QKDataPrependByte(QKDataRef data, uint8_t byte);
bool QKDataInsertBytes(QKDataRef data, uint32_t index, const void *bytes, uint32_t count);
bool QKDataAppendRepeatedByte(QKDataRef data, uint8_t byte, uint32_t count);
bool QKDataRemove(QKDataRef data, uint32_t start, uint32_t count);
bool QKDataReplaceBytes(QKDataRef data, uint32_t start, uint32_t count, const void *bytes, uint32_t new_count);
bool QKDataAppend(QKDataRef data, QKDataRef other);
bool QKDataPrepend(QKDataRef data, QKDataRef other);
bool QKDataInsert(QKDataRef data, uint32_t index, QKDataRef other);
bool QKDataReplace(QKDataRef data, uint32_t start, uint32_t count, QKDataRef other);

// The shared one-byte value for a byte (borrowed).
QKDataRef QKDataGetSingleByte(uint8_t byte);

// The generic value operations of data.
extern const QKValueTypeOperations kQKDataTypeOperations;

// Library set-up: the empty data and the 256 one-byte values.
bool QKDataInitialize();
void QKDataFinalize();
