// Index keys of arrays. Names are unique per text and an index has one key text, so keys
// that are all indexes are all different integers: counting the elements and finding the
// lowest and highest index tells whether they form a gapless run.
#include "foundation/array_index.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool QKNameGetIndexKey(QKNameRef key, int32_t &r_index) {
    QKStringRef text = QKNameGetString(key);
    uint32_t length = QKStringGetLength(text);
    if (length == 0 || length > 11)
        return false;
    uint32_t i = 0;
    bool negative = QKStringGetCharAtIndex(text, 0) == '-';
    if (negative)
        i = 1;
    if (i == length)
        return false;
    // No leading zeros, and no "-0": zero is "0" alone.
    if (QKStringGetCharAtIndex(text, i) == '0' && length != 1)
        return false;
    int64_t value = 0;
    for (; i < length; i++) {
        char16_t c = QKStringGetCharAtIndex(text, i);
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    r_index = int32_t(value);
    return true;
}

// The lowest and highest index of the keys; false when a key is no index or there is none.
static bool IndexBounds(QKArrayRef array, int64_t &r_lowest, int64_t &r_highest) {
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    int64_t lowest = INT64_MAX, highest = INT64_MIN;
    bool any = false;
    while (QKArrayIterate(array, position, key, value)) {
        int32_t index = 0;
        if (!QKNameGetIndexKey(key, index))
            return false;
        lowest = index < lowest ? index : lowest;
        highest = index > highest ? index : highest;
        any = true;
    }
    r_lowest = lowest;
    r_highest = highest;
    return any;
}

bool QKArrayIsSequence(QKArrayRef array) {
    int64_t lowest = 0, highest = 0;
    if (!IndexBounds(array, lowest, highest))
        return false;
    return lowest == 1 && highest == int64_t(QKArrayGetCount(array));
}

bool QKArrayGetIndexRange(QKArrayRef array, int32_t &r_first) {
    int64_t lowest = 0, highest = 0;
    if (!IndexBounds(array, lowest, highest))
        return false;
    if (highest - lowest + 1 != int64_t(QKArrayGetCount(array)))
        return false;
    r_first = int32_t(lowest);
    return true;
}

bool QKNameGetArrayIndex(QKNameRef key, int32_t &r_index) {
    QKStringRef text = QKNameGetString(key);
    uint32_t length = QKStringGetLength(text);
    if (length == 0 || (length > 1 && QKStringGetCharAtIndex(text, 0) == '0'))
        return false;
    double cached = 0;
    if (QKStringGetNumericValue(text, cached)) {
        if (cached >= double(INT32_MIN) && cached <= double(INT32_MAX) && cached == double(int32_t(cached))) {
            r_index = int32_t(cached);
            return true;
        }
        return false;
    }
    char *chars = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(text, chars, count))
        return false;
    // A 0 inside the text would end the C conversion early.
    bool whole = memchr(chars, 0, count) == nullptr;
    char *end = nullptr;
    errno = 0;
    long long value = whole ? strtoll(chars, &end, 10) : 0;
    bool ok = whole && end == chars + count && end != chars && errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
    QKMemoryDeallocate(chars);
    if (!ok)
        return false;
    QKStringSetNumericValue(text, double(value));
    r_index = int32_t(value);
    return true;
}

bool QKArrayHasNestedArray(QKArrayRef array) {
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    while (QKArrayIterate(array, position, key, value))
        if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray)
            return true;
    return false;
}

bool QKArrayListKeys(QKArrayRef array, char delimiter, QKStringRef &r_keys) {
    QKStringRef keys = nullptr;
    if (!QKStringCreateMutable(0, keys))
        return false;
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    bool ok = true, first = true;
    while (ok && QKArrayIterate(array, position, key, value)) {
        ok = (first || QKStringAppendNativeChar(keys, delimiter)) && QKStringAppend(keys, QKNameGetString(key));
        first = false;
    }
    if (!ok) {
        QKValueRelease(keys);
        return false;
    }
    return QKStringCopyAndRelease(keys, r_keys);
}
