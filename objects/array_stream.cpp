// The typed stack-file form of an array.
#include "objects/array_stream.h"

#include "platform/services/file_streams.h"

namespace {

// Writes an array as a stream of tagged elements and reads it back into an array the caller
// supplies. The form is a 32-bit count, then for each element a tag byte, a 32-bit length, the key
// and the value, then an end tag. Writing measures each element first, because its length precedes
// its bytes; measuring and writing must therefore agree on the size of a value. Nested arrays use
// the same form, so both directions recurse, and reading limits the depth. A failed stream status
// ends the work and is passed up to the caller.
constexpr uint8_t kTagEnd = 0;
constexpr uint8_t kTagEmpty = 1;
// Shared by booleans, names, strings, data and empty arrays, so their type is not kept: each of
// them comes back as a string.
constexpr uint8_t kTagString = 2;
constexpr uint8_t kTagNumber = 3;
// Accepted when reading, with the same 8-byte value as tag 3; TagOf does not produce it.
constexpr uint8_t kTagOldNumber = 4;
constexpr uint8_t kTagArray = 5;

bool IsArray(QKValueRef value) {
    return value != nullptr && QKValueGetTypeCode(value) == kQKValueTypeCodeArray;
}

// TagOf and WriteValue both decide by this test, which keeps the tag in step with the form of the
// value behind it.
bool IsFilledArray(QKValueRef value) {
    return IsArray(value) && !QKArrayIsEmpty(static_cast<QKArrayRef>(value));
}

// The bytes a tag-2 value holds: text as native characters, data as it is. The caller
// frees r_bytes; a value that is not text-like fails.
bool ValueBytes(QKValueRef value, char *&r_bytes, uint32_t &r_count) {
    r_bytes = nullptr;
    r_count = 0;
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeBoolean: {
        const char *text = value == kQKTrue ? "true" : "false";
        r_count = value == kQKTrue ? 4 : 5;
        return QKMemoryAllocateCopy(text, r_count, r_bytes);
    }
    case kQKValueTypeCodeName:
        return QKStringConvertToNative(QKNameGetString(static_cast<QKNameRef>(value)), r_bytes, r_count);
    case kQKValueTypeCodeString:
        return QKStringConvertToNative(static_cast<QKStringRef>(value), r_bytes, r_count);
    case kQKValueTypeCodeData: {
        QKDataRef data = static_cast<QKDataRef>(value);
        r_count = QKDataGetByteCount(data);
        return QKMemoryAllocateCopy(QKDataGetBytePtr(data), r_count, r_bytes);
    }
    // The count stays 0; the one byte only gives the caller a block to free.
    case kQKValueTypeCodeArray: // only an empty one comes here: an empty text
        return QKMemoryAllocate(1, r_bytes);
    default:
        return false;
    }
}

// Sizes match what WriteValue puts out: nothing for null, 8 for a real, a 32-bit count plus the
// bytes for text. A value that cannot be converted measures 0 here and makes WriteValue fail.
uint32_t MeasureValue(QKValueRef value) {
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
        return 0;
    case kQKValueTypeCodeNumber:
        return 8;
    case kQKValueTypeCodeArray:
        return QKArrayMeasure(static_cast<QKArrayRef>(value), false);
    default: {
        char *bytes = nullptr;
        uint32_t count = 0;
        if (!ValueBytes(value, bytes, count))
            return 0;
        QKMemoryDeallocate(bytes);
        return 4 + count;
    }
    }
}

// Tag, element length, key with its terminator, value.
uint32_t MeasureElement(QKNameRef key, QKValueRef value) {
    return QKObjectOutputStream::measureString(QKNameGetString(key), false) + 5 + MeasureValue(value);
}

// The tag, length and key are already in the stream when this runs, so a failure here leaves a
// partly written element behind.
uint32_t WriteValue(QKValueRef value, QKObjectOutputStream &stream) {
    uint32_t type = QKValueGetTypeCode(value);
    if (type == kQKValueTypeCodeNull)
        return kQKSystemStreamOk;
    if (type == kQKValueTypeCodeNumber)
        return stream.writeFloat64(QKNumberFetchAsReal(static_cast<QKNumberRef>(value)));
    if (IsFilledArray(value))
        return QKArrayWrite(static_cast<QKArrayRef>(value), false, stream);
    char *bytes = nullptr;
    uint32_t count = 0;
    if (!ValueBytes(value, bytes, count))
        return kQKSystemStreamError;
    uint32_t status = stream.writeUInt32(count);
    if (status == kQKSystemStreamOk)
        status = stream.write(bytes, count);
    QKMemoryDeallocate(bytes);
    return status;
}

uint8_t TagOf(QKValueRef value) {
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
        return kTagEmpty;
    case kQKValueTypeCodeNumber:
        return kTagNumber;
    default:
        return IsFilledArray(value) ? kTagArray : kTagString;
    }
}

// For a number whose key measures k bytes, MeasureElement gives k + 13 and the length written is k
// + 8: the tag and the length field itself are left out. A nested array is measured in full here
// and its elements again as they are written, so deep nesting repeats that work.
uint32_t WriteElement(QKNameRef key, QKValueRef value, QKObjectOutputStream &stream) {
    // The length counts what follows it; an empty nested array measures 5 but is written
    // as an empty text of 4, so its length is one more than that.
    uint32_t status = stream.writeUInt8(TagOf(value));
    if (status == kQKSystemStreamOk)
        status = stream.writeUInt32(MeasureElement(key, value) - 5);
    if (status == kQKSystemStreamOk)
        status = stream.writeString(QKNameGetString(key), false);
    if (status == kQKSystemStreamOk)
        status = WriteValue(value, stream);
    return status;
}

// Declared ahead because ReadArray, ReadElement and ReadValue call each other in a ring.
uint32_t ReadArray(QKArrayRef array, QKObjectInputStream &stream, uint32_t depth);

uint32_t ReadText(QKObjectInputStream &stream, QKValueRef &r_value) {
    uint32_t count = 0;
    uint32_t status = stream.readUInt32(count);
    if (status != kQKSystemStreamOk)
        return status;
    // Checked before the allocation, so a damaged count cannot ask for far more memory than the
    // stream has bytes left.
    if (count > stream.available())
        return kQKSystemStreamError;
    char *bytes = nullptr;
    if (!QKMemoryAllocate(count + 1, bytes))
        return kQKSystemStreamError;
    status = stream.read(bytes, count);
    QKStringRef string = nullptr;
    if (status == kQKSystemStreamOk && !QKStringCreateWithNativeChars(bytes, count, string))
        status = kQKSystemStreamError;
    QKMemoryDeallocate(bytes);
    r_value = string;
    return status;
}

uint32_t ReadValue(uint8_t tag, QKObjectInputStream &stream, uint32_t depth, QKValueRef &r_value) {
    r_value = nullptr;
    switch (tag) {
    case kTagEmpty:
        // A null written under this tag therefore returns as an empty string, not as null.
        r_value = QKValueRetain(kQKEmptyString);
        return kQKSystemStreamOk;
    case kTagString:
        return ReadText(stream, r_value);
    case kTagNumber:
    case kTagOldNumber: {
        double real = 0;
        uint32_t status = stream.readFloat64(real);
        QKNumberRef number = nullptr;
        if (status == kQKSystemStreamOk && !QKNumberCreateWithReal(real, number))
            status = kQKSystemStreamError;
        r_value = number;
        return status;
    }
    case kTagArray: {
        // The outermost array is read at depth 0, so the limit is the number of levels allowed
        // below it; one level more fails the whole read. This bounds the recursion whatever the
        // stream holds.
        if (depth >= kQKArrayStreamMaxDepth)
            return kQKSystemStreamError;
        QKArrayRef nested = nullptr;
        if (!QKArrayCreateMutable(nested))
            return kQKSystemStreamError;
        // Handed over before its elements are read, so that ReadElement releases the nested array
        // even when reading it fails halfway.
        r_value = nested;
        return ReadArray(nested, stream, depth + 1);
    }
    default:
        return kQKSystemStreamError;
    }
}

// The length is read to move past it but not used: the value's extent follows from its tag, and an
// unknown tag fails instead of being skipped.
uint32_t ReadElement(uint8_t tag, QKArrayRef array, QKObjectInputStream &stream, uint32_t depth) {
    uint32_t length = 0;
    QKStringRef text = nullptr;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    uint32_t status = stream.readUInt32(length);
    if (status == kQKSystemStreamOk)
        status = stream.readLegacyString(text);
    if (status == kQKSystemStreamOk && !QKNameCreateAndRelease(text, key))
        status = kQKSystemStreamError;
    if (status == kQKSystemStreamOk)
        status = ReadValue(tag, stream, depth, value);
    if (status == kQKSystemStreamOk && !QKArrayStoreValue(array, true, key, value))
        status = kQKSystemStreamError;
    // Reached on success and failure alike; both references may still be null after an early
    // failure.
    QKValueRelease(value);
    QKValueRelease(key);
    return status;
}

uint32_t ReadArray(QKArrayRef array, QKObjectInputStream &stream, uint32_t depth) {
    // The count does not steer the loop; the end tag does, so a stream that runs out before that
    // tag is an error.
    uint32_t count = 0;
    uint32_t status = stream.readUInt32(count);
    while (status == kQKSystemStreamOk) {
        uint8_t tag = 0;
        status = stream.readUInt8(tag);
        if (status != kQKSystemStreamOk || tag == kTagEnd)
            break;
        status = ReadElement(tag, array, stream, depth);
    }
    return status;
}

} // namespace

uint32_t QKArrayMeasure(QKArrayRef array, bool arrays_only) {
    uint32_t size = 0, position = 0;
    QKNameRef key;
    QKValueRef value;
    while (QKArrayIterate(array, position, key, value))
        if (!arrays_only || IsArray(value))
            size += MeasureElement(key, value);
    // The 5 is the leading count and the end tag, so an empty array measures 5. With arrays_only,
    // 0 means that no element is an array.
    return arrays_only && size == 0 ? 0 : size + 5;
}

uint32_t QKArrayWrite(QKArrayRef array, bool arrays_only, QKObjectOutputStream &stream) {
    // Counts all elements, including those arrays_only leaves out below; ReadArray does not depend
    // on it.
    uint32_t status = stream.writeUInt32(QKArrayGetCount(array));
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef value;
    while (status == kQKSystemStreamOk && QKArrayIterate(array, position, key, value))
        if (!arrays_only || IsArray(value))
            status = WriteElement(key, value, stream);
    if (status == kQKSystemStreamOk)
        status = stream.writeUInt8(kTagEnd);
    return status;
}

// Elements are stored as they are read, so after an error the array keeps those that came before
// it.
uint32_t QKArrayRead(QKArrayRef array, QKObjectInputStream &stream) {
    return ReadArray(array, stream, 0);
}
