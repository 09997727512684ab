// The legacy array form (layout in array_legacy.h).
#include "formats/array_legacy.h"

#include "util/number_conversion.h"

// Every element takes at least its key length byte and a 2-byte value length.
constexpr uint32_t kElementMinimum = 3;

// Every successful branch gives the caller one reference to release, also where a shared constant
// or a name's own string is returned.
bool QKValueCopyAsString(QKValueRef value, QKStringRef &r_string) {
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeBoolean:
        r_string = QKValueRetain(value == kQKTrue ? kQKTrueString : kQKFalseString);
        return true;
    case kQKValueTypeCodeNumber:
        return QKRealFormat(QKNumberFetchAsReal(static_cast<QKNumberRef>(value)), 8, 6, 0, r_string);
    case kQKValueTypeCodeName:
        r_string = QKValueRetain(QKNameGetString(static_cast<QKNameRef>(value)));
        return true;
    case kQKValueTypeCodeString:
        return QKStringCopy(static_cast<QKStringRef>(value), r_string);
    case kQKValueTypeCodeData: {
        QKDataRef data = static_cast<QKDataRef>(value);
        return QKStringCreateWithNativeChars(reinterpret_cast<const char *>(QKDataGetBytePtr(data)),
                                             QKDataGetByteCount(data), r_string);
    }
    default:
        r_string = QKValueRetain(kQKEmptyString);
        return true;
    }
}

// Whether a value's text needs 4-byte lengths (its text has as many units as the value).
static bool IsLong(QKValueRef value) {
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeName:
        return QKStringGetLength(QKNameGetString(static_cast<QKNameRef>(value))) > 65535;
    case kQKValueTypeCodeString:
        return QKStringGetLength(static_cast<QKStringRef>(value)) > 65535;
    case kQKValueTypeCodeData:
        return QKDataGetByteCount(static_cast<QKDataRef>(value)) > 65535;
    default:
        return false;
    }
}

// The width is the size in bytes of the length field, not of the characters. A failed conversion
// returns before anything reaches the stream.
static QKStreamStatus WriteNative(QKStringRef string, QKFileHandle *stream, uint32_t width, bool terminated) {
    char *chars = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(string, chars, count))
        return kQKStreamError;
    QKCharSpan span;
    span.chars = chars;
    span.length = count;
    QKStreamStatus status = QKStreamWriteCStringOfWidth(span, stream, width, terminated);
    QKMemoryDeallocate(chars);
    return status;
}

// Key "ab" with value "xyz" and 2-byte lengths takes 9 bytes: the length 3, which counts the
// terminator, "ab" and a 0, then the length 3 in two bytes and "xyz". ReadElement depends on this
// order.
static QKStreamStatus WriteElement(QKNameRef key, QKValueRef value, uint32_t value_width, QKFileHandle *stream) {
    QKStringRef key_text = QKNameGetString(key);
    QKStreamStatus status;
    if (QKStringIsEmpty(key_text)) {
        // An empty key still has its terminator: the length 1 and a 0.
        static const uint8_t kEmptyKey[2] = {1, 0};
        status = QKStreamWriteBytes(kEmptyKey, 1, 2, stream);
    } else {
        status = WriteNative(key_text, stream, 1, true);
    }
    if (status != kQKStreamOk)
        return status;
    QKStringRef text = nullptr;
    // The key is already in the stream at this point, so a failure here leaves an element without
    // its value; the error status stops the caller's loop.
    if (!QKValueCopyAsString(value, text))
        return kQKStreamError;
    status = WriteNative(text, stream, value_width, false);
    QKValueRelease(text);
    return status;
}

QKStreamStatus QKArrayWriteLegacy(QKArrayRef array, QKFileHandle *stream) {
    uint32_t position = 0, count = 0;
    bool long_values = false;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    // A first pass is needed because the header comes before the elements and holds both their
    // count and the length width. A single long value switches all the elements to 4-byte lengths.
    while (QKArrayIterate(array, position, key, value)) {
        if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray)
            continue;
        count++;
        long_values = long_values || IsLong(value);
    }
    // A larger count would run into the flag bits of the header.
    if (count > kQKArrayLegacyCountMask)
        return kQKStreamError;
    // Three elements with one long value among them give 0x40000003.
    QKStreamStatus status = QKStreamWriteUInt32(count | (long_values ? kQKArrayLegacyLongValues : 0), stream);
    uint32_t value_width = long_values ? 4 : 2;
    // Back to 0 so that the second pass starts over. It must skip the same array values as the
    // first, or the count in the header would not match the elements that follow.
    position = 0;
    while (status == kQKStreamOk && QKArrayIterate(array, position, key, value))
        if (QKValueGetTypeCode(value) != kQKValueTypeCodeArray)
            status = WriteElement(key, value, value_width, stream);
    return status;
}

static QKStreamStatus ReadElement(QKArrayRef array, uint32_t value_width, QKFileHandle *stream) {
    char *bytes = nullptr;
    uint32_t length = 0;
    QKStreamStatus status = QKStreamReadCStringOfWidth(bytes, length, stream, 1, true, true);
    if (status != kQKStreamOk)
        return status;
    QKNameRef key = nullptr;
    bool ok = QKNameCreateWithNativeChars(bytes, length, key);
    QKMemoryDeallocate(bytes);
    if (!ok)
        return kQKStreamError;
    // The value's length has the width announced by the header, unlike the key's, which is always
    // one byte. Neither terminator nor flags of the key apply here.
    status = QKStreamReadCStringOfWidth(bytes, length, stream, value_width, false, false);
    QKStringRef text = nullptr;
    if (status == kQKStreamOk && !QKStreamTakeNativeString(bytes, length, text))
        status = kQKStreamError;
    if (status == kQKStreamOk && !QKArrayStoreValue(array, true, key, text))
        status = kQKStreamError;
    QKValueRelease(text);
    QKValueRelease(key);
    return status;
}

QKStreamStatus QKArrayReadLegacy(QKArrayRef array, QKFileHandle *stream) {
    uint32_t header = 0;
    QKStreamStatus status = QKStreamReadUInt32(header, stream);
    if (status != kQKStreamOk)
        return status;
    // The mask drops both flag bits. Bit 31 is not tested, so texts are read as native characters
    // whatever it says.
    uint32_t count = header & kQKArrayLegacyCountMask;
    uint64_t left = QKStreamGetBytesLeft(stream);
    // Rejects a count the rest of the stream cannot hold before any element is read: 10 elements
    // need at least 30 bytes, so 20 left is an error. UINT64_MAX skips the check.
    if (left != UINT64_MAX && uint64_t(count) * kElementMinimum > left)
        return kQKStreamError;
    uint32_t value_width = (header & kQKArrayLegacyLongValues) != 0 ? 4 : 2;
    // The array is not emptied first: the elements are stored into whatever it already holds.
    for (uint32_t i = 0; i < count && status == kQKStreamOk; i++)
        status = ReadElement(array, value_width, stream);
    return status;
}
