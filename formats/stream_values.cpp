// Values in stack files: a kind byte and its payload (the table is in stream_primitives.h).
// Arrays nest; the reader bounds their depth and checks every count against the bytes the
// stream has left, so that a damaged file can neither recurse without end nor allocate
// more than it holds.
#include "formats/stream_primitives.h"

#include "foundation/array_index.h"

// Turns whole values into bytes and back, each as a kind byte that decides what follows. Reading
// goes through ReadValue, which picks the payload reader by kind and comes back to itself through
// ReadArray for nested elements, passing the depth along. Writing mirrors this: QKStreamWriteValue
// chooses by type code and WriteArray calls it again for the elements. Results are handed out only
// on success, with a reference the caller owns. The numbers below are what the file holds, so
// changing one would make existing files read differently.
enum : uint8_t {
    kKindNull = 0,
    kKindFalse = 1,
    kKindTrue = 2,
    kKindInteger = 3,
    kKindReal = 4,
    // WriteText gets the non-empty kind by adding 1 to the empty one, so this pair and the string
    // pair must stay next to each other in this order.
    kKindEmptyName = 5,
    kKindName = 6,
    kKindEmptyString = 7,
    kKindString = 8,
    kKindEmptyData = 9,
    kKindData = 10,
    kKindEmptyArray = 11,
    kKindSequence = 12,
    kKindMap = 13,
};

// The least bytes one element takes: a sequence element is at least its kind byte, a map
// element a key length word and a kind byte.
constexpr uint32_t kSequenceElementMinimum = 1;
constexpr uint32_t kMapElementMinimum = 3;

static QKStreamStatus ReadValue(QKValueRef &r_value, QKFileHandle *stream, uint32_t depth);

// A lower bound only: it refuses counts that cannot possibly fit, while the element reads catch
// the rest. The product is formed in 64 bits, since 0x60000000 map elements times 3 would wrap in
// 32 bits to 0x20000000. A stream of unknown size passes.
static bool CountFits(uint32_t count, uint32_t minimum, QKFileHandle *stream) {
    uint64_t left = QKStreamGetBytesLeft(stream);
    return left == UINT64_MAX || uint64_t(count) * minimum <= left;
}

// Called for the two number kinds only, so whatever is not an integer is read as a double.
static QKStreamStatus ReadNumber(uint8_t kind, QKValueRef &r_value, QKFileHandle *stream) {
    QKNumberRef number = nullptr;
    if (kind == kKindInteger) {
        int32_t integer = 0;
        QKStreamStatus status = QKStreamReadInt32(integer, stream);
        if (status != kQKStreamOk)
            return status;
        if (!QKNumberCreateWithInteger(integer, number))
            return kQKStreamError;
    } else {
        double real = 0;
        QKStreamStatus status = QKStreamReadFloat64(real, stream);
        if (status != kQKStreamOk)
            return status;
        if (!QKNumberCreateWithReal(real, number))
            return kQKStreamError;
    }
    r_value = number;
    return kQKStreamOk;
}

static QKStreamStatus ReadData(QKValueRef &r_value, QKFileHandle *stream) {
    uint32_t count = 0;
    QKStreamStatus status = QKStreamReadUInt32(count, stream);
    if (status != kQKStreamOk)
        return status;
    if (!CountFits(count, 1, stream))
        return kQKStreamError;
    void *bytes = nullptr;
    if (!QKMemoryAllocate(count, bytes))
        return kQKStreamError;
    status = QKStreamReadBytes(bytes, count, stream);
    QKDataRef data = nullptr;
    // On success the data value owns the bytes. If the read or the creation failed, they are freed
    // below.
    if (status == kQKStreamOk && !QKDataCreateWithBytesAndRelease(bytes, count, data))
        status = kQKStreamError;
    if (status != kQKStreamOk) {
        QKMemoryDeallocate(bytes);
        return status;
    }
    r_value = data;
    return kQKStreamOk;
}

// Reads n elements into a new array, under the indexes 1..n (a sequence) or under the
// keys read before each value (a map), and makes it immutable.
static QKStreamStatus ReadArray(bool sequence, QKValueRef &r_value, QKFileHandle *stream, uint32_t depth) {
    // The outermost array has depth 0, so 256 arrays inside one another are read and the next is
    // refused. An empty array has its own kind and never gets here, so it adds no level.
    if (depth >= kQKStreamValueMaxDepth)
        return kQKStreamError;
    uint32_t count = 0;
    QKStreamStatus status = QKStreamReadUInt32(count, stream);
    if (status != kQKStreamOk)
        return status;
    if (!CountFits(count, sequence ? kSequenceElementMinimum : kMapElementMinimum, stream))
        return kQKStreamError;
    QKArrayRef array = nullptr;
    if (!QKArrayCreateMutable(array))
        return kQKStreamError;
    // The first failure ends the loop through the status, and the cleanup after it is shared by
    // all the failing steps.
    for (uint32_t i = 0; i < count && status == kQKStreamOk; i++) {
        QKNameRef key = nullptr;
        // Only a map stores its keys. They are plain Unicode string values without a kind byte,
        // and the width of 0 is ignored in that form.
        if (!sequence)
            status = QKStreamReadNameValue(key, stream, true, 0);
        QKValueRef element = nullptr;
        if (status == kQKStreamOk)
            status = ReadValue(element, stream, depth + 1);
        if (status == kQKStreamOk) {
            // Sequence indexes start at 1: three elements go in under 1, 2 and 3, in the order of
            // the file.
            bool stored = sequence ? QKArrayStoreValueAtIndex(array, int32_t(i + 1), element)
                                   : QKArrayStoreValue(array, true, key, element);
            if (!stored)
                status = kQKStreamError;
        }
        // The references held by this round are dropped whether or not the element was stored. For
        // a sequence the key is still null.
        QKValueRelease(element);
        QKValueRelease(key);
    }
    QKArrayRef frozen = nullptr;
    // On success the mutable array has been released and frozen replaces it. On failure it still
    // exists and is released below, together with the elements stored so far.
    if (status == kQKStreamOk && !QKArrayCopyAndRelease(array, frozen))
        status = kQKStreamError;
    if (status != kQKStreamOk) {
        QKValueRelease(array);
        return status;
    }
    r_value = frozen;
    return kQKStreamOk;
}

// Sets r_value only when it succeeds. The kinds without a payload end with the kind byte and give
// a shared constant.
static QKStreamStatus ReadValue(QKValueRef &r_value, QKFileHandle *stream, uint32_t depth) {
    uint8_t kind = 0;
    QKStreamStatus status = QKStreamReadUInt8(kind, stream);
    if (status != kQKStreamOk)
        return status;
    switch (kind) {
    case kKindNull:
        // Shared constants are retained, so the caller can release the result without knowing
        // which kind it was.
        r_value = QKValueRetain(kQKNull);
        return kQKStreamOk;
    case kKindFalse:
        r_value = QKValueRetain(kQKFalse);
        return kQKStreamOk;
    case kKindTrue:
        r_value = QKValueRetain(kQKTrue);
        return kQKStreamOk;
    case kKindInteger:
    case kKindReal:
        return ReadNumber(kind, r_value, stream);
    case kKindEmptyName:
        r_value = QKValueRetain(kQKEmptyName);
        return kQKStreamOk;
    case kKindName: {
        // Read into a variable of its own type, since the name reader fills a QKNameRef and not
        // the general reference, then passed on.
        QKNameRef name = nullptr;
        status = QKStreamReadNameValue(name, stream, true, 0);
        if (status == kQKStreamOk)
            r_value = name;
        return status;
    }
    case kKindEmptyString:
        r_value = QKValueRetain(kQKEmptyString);
        return kQKStreamOk;
    case kKindString: {
        QKStringRef string = nullptr;
        status = QKStreamReadStringValue(string, stream, true, 0);
        if (status == kQKStreamOk)
            r_value = string;
        return status;
    }
    case kKindEmptyData:
        r_value = QKValueRetain(kQKEmptyData);
        return kQKStreamOk;
    case kKindData:
        return ReadData(r_value, stream);
    case kKindEmptyArray:
        r_value = QKValueRetain(kQKEmptyArray);
        return kQKStreamOk;
    case kKindSequence:
    case kKindMap:
        // The depth goes on unchanged; ReadArray adds one when it reads its elements.
        return ReadArray(kind == kKindSequence, r_value, stream, depth);
    default:
        return kQKStreamError;
    }
}

QKStreamStatus QKStreamReadValue(QKValueRef &r_value, QKFileHandle *stream) {
    return ReadValue(r_value, stream, 0);
}

// ---------------------------------------------------------------------------------------
// Writing.

static QKStreamStatus WriteArray(QKArrayRef array, QKFileHandle *stream) {
    uint32_t count = QKArrayGetCount(array);
    // The count test comes first, so an empty array is the kind byte alone, whatever
    // QKArrayIsSequence would say about it.
    if (count == 0)
        return QKStreamWriteUInt8(kKindEmptyArray, stream);
    // A sequence saves its keys: an array with the keys 1 and 2 becomes the kind 12, the count 2
    // and two values. They must be written in index order, because the reader numbers them by
    // position.
    bool sequence = QKArrayIsSequence(array);
    QKStreamStatus status = QKStreamWriteUInt8(sequence ? kKindSequence : kKindMap, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(count, stream);
    if (sequence) {
        for (uint32_t i = 1; i <= count && status == kQKStreamOk; i++) {
            QKValueRef element = nullptr;
            // A missing element stops the write with an error. The kind, the count and the earlier
            // elements are already in the stream, so a failed write leaves an incomplete value
            // there.
            if (!QKArrayFetchValueAtIndex(array, int32_t(i), element))
                return kQKStreamError;
            status = QKStreamWriteValue(element, stream);
        }
        return status;
    }
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef element = nullptr;
    // Keys and values go out in the order the iteration gives them. The reader stores by key, so
    // this order does not affect which value belongs to which key.
    while (status == kQKStreamOk && QKArrayIterate(array, position, key, element)) {
        status = QKStreamWriteNameValue(key, stream, true, 0);
        if (status == kQKStreamOk)
            status = QKStreamWriteValue(element, stream);
    }
    return status;
}

// Kind byte, then the Unicode string value of the text (empty kinds have none).
static QKStreamStatus WriteText(uint8_t empty_kind, QKStringRef text, QKFileHandle *stream) {
    bool empty = QKStringIsEmpty(text);
    // For strings this writes 7 when empty, else 7 + 1 = 8; for names 5 or 6.
    QKStreamStatus status = QKStreamWriteUInt8(empty ? empty_kind : uint8_t(empty_kind + 1), stream);
    if (status != kQKStreamOk || empty)
        return status;
    return QKStreamWriteStringValue(text, stream, true, 0);
}

static QKStreamStatus WriteData(QKDataRef data, QKFileHandle *stream) {
    uint32_t count = QKDataGetByteCount(data);
    if (count == 0)
        return QKStreamWriteUInt8(kKindEmptyData, stream);
    QKStreamStatus status = QKStreamWriteUInt8(kKindData, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(count, stream);
    // The count goes out as a full 32-bit word and the bytes follow without a terminator, so 0
    // bytes inside the data are kept.
    if (status == kQKStreamOk)
        status = QKStreamWriteBytes(QKDataGetBytePtr(data), 1, count, stream);
    return status;
}

static QKStreamStatus WriteNumber(QKNumberRef number, QKFileHandle *stream) {
    // An integer takes 5 bytes with its kind, a real 9. The choice follows how the number is held,
    // so it comes back in the same form.
    if (QKNumberIsInteger(number)) {
        QKStreamStatus status = QKStreamWriteUInt8(kKindInteger, stream);
        return status != kQKStreamOk ? status : QKStreamWriteInt32(QKNumberFetchAsInteger(number), stream);
    }
    QKStreamStatus status = QKStreamWriteUInt8(kKindReal, stream);
    return status != kQKStreamOk ? status : QKStreamWriteFloat64(QKNumberFetchAsReal(number), stream);
}

QKStreamStatus QKStreamWriteValue(QKValueRef value, QKFileHandle *stream) {
    // A null pointer is an error and differs from the null value, which has a kind of its own.
    if (value == nullptr)
        return kQKStreamError;
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
        return QKStreamWriteUInt8(kKindNull, stream);
    case kQKValueTypeCodeBoolean:
        // Compared by identity with the shared true value; any other boolean is written as false.
        return QKStreamWriteUInt8(value == kQKTrue ? kKindTrue : kKindFalse, stream);
    case kQKValueTypeCodeNumber:
        return WriteNumber(static_cast<QKNumberRef>(value), stream);
    case kQKValueTypeCodeName:
        return WriteText(kKindEmptyName, QKNameGetString(static_cast<QKNameRef>(value)), stream);
    case kQKValueTypeCodeString:
        return WriteText(kKindEmptyString, static_cast<QKStringRef>(value), stream);
    case kQKValueTypeCodeData:
        return WriteData(static_cast<QKDataRef>(value), stream);
    case kQKValueTypeCodeArray:
        return WriteArray(static_cast<QKArrayRef>(value), stream);
    // Type codes without a kind fail before a byte is written for them. Inside an array this makes
    // the whole write fail.
    default:
        return kQKStreamError;
    }
}
