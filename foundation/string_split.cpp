// Splitting a string into an array of elements (or of keyed values), dividing it in two,
// and cutting it into ranges at a character.
#include "foundation/string.h"

#include "foundation/array.h"
#include "foundation/string_internal.h"

#include <cstring>

// ---------------------------------------------------------------------------------------
// The native path: bytes only.

// The element [p, e) and, within it, the key delimiter: r_key_end is where the key ends and
// r_value_start where the value begins (both e when the element has no key delimiter).
static void QKNativeCharsFindKeyAndDelimiter(const char *text, uint32_t p, uint32_t length, const char *d,
                                             uint32_t dn, const char *k, uint32_t kn, bool caseless,
                                             uint32_t &r_element_end, uint32_t &r_key_end,
                                             uint32_t &r_value_start) {
    uint32_t e = QKNativeCharsFind(text, p, length, d, dn, caseless);
    // A key delimiter counts when it starts at or before the element's end.
    uint32_t limit = e + kn <= length ? e + kn : length;
    // The search stops at limit, not at length, so a key delimiter in a later element is not taken
    // for this one's. Splitting "a=b,c=d" at "," and "=", the first element has e = 3 and limit =
    // 4, and kpos comes out as 1: key "a", value "b".
    uint32_t kpos = QKNativeCharsFind(text, p, limit, k, kn, caseless);
    r_element_end = e;
    if (kpos < limit && kpos <= e) {
        r_key_end = kpos;
        // A key delimiter that starts at or just before e can run past it. Holding the value's
        // start at e gives an empty value, where e - value_start would otherwise wrap around in
        // the caller.
        r_value_start = kpos + kn < e ? kpos + kn : e;
    } else {
        r_key_end = e;
        r_value_start = e;
    }
}

static bool QKSplitStoreElement(QKArrayRef array, bool keyed, uint32_t index, QKNameRef key, QKStringRef value) {
    // Only a keyed split uses the key; otherwise the key is null and the element goes in under its
    // number, which both callers count from 1.
    return keyed ? QKArrayStoreValue(array, true, key, value) : QKArrayStoreValueAtIndex(array, static_cast<int32_t>(index), value);
}

// Reads the native bytes of the string, the delimiter and the key delimiter directly, so all of
// them must be native. QKStringSplit checks that before it calls. A null key_delimiter asks for a
// numbered array, a non-null one for an array keyed by name.
bool QKStringSplitNative(QKStringRef string, QKStringRef delimiter, QKStringRef key_delimiter,
                         QKStringOptions options, QKArrayRef &r_array) {
    QKStringRef s = QKStringFollow(string), d = QKStringFollow(delimiter);
    QKStringRef k = key_delimiter != nullptr ? QKStringFollow(key_delimiter) : nullptr;
    if (s->length == 0) {
        r_array = QKValueRetain(kQKEmptyArray);
        return true;
    }
    // Bytes are compared in just two ways, so both of these options come down to the same caseless
    // search.
    bool caseless = options == kQKStringOptionCaseless || options == kQKStringOptionFolded;
    QKArrayRef array = nullptr;
    if (!QKArrayCreateMutable(array))
        return false;
    const char *text = s->native;
    uint32_t length = s->length;
    bool ok = true;
    // An element is made only while text remains, so a delimiter at the very end adds no empty
    // element: "a,b," has p at 0, 2 and then 4, which is the length, and gives two. A delimiter at
    // the front does give an empty first element.
    for (uint32_t p = 0, n = 1; ok && p < length; n++) {
        uint32_t e = 0, key_end = 0, value_start = 0;
        if (k != nullptr && k->length != 0) {
            QKNativeCharsFindKeyAndDelimiter(text, p, length, d->native, d->length, k->native, k->length, caseless,
                                             e, key_end, value_start);
        } else {
            // Without a key delimiter to find, a keyed element is all key.
            e = QKNativeCharsFind(text, p, length, d->native, d->length, caseless);
            // In the numbered case the key is the empty range at p and the value starts at p, so
            // the value is the whole element.
            key_end = k != nullptr ? e : p;
            value_start = k != nullptr ? e : p;
        }
        QKNameRef key = nullptr;
        QKStringRef value = nullptr;
        if (k != nullptr)
            ok = QKNameCreateWithNativeChars(text + p, key_end - p, key);
        ok = ok && QKStringCreateWithNativeChars(text + value_start, e - value_start, value) &&
             QKSplitStoreElement(array, k != nullptr, n, key, value);
        // Both are fresh in each round, so they are let go here whether or not the store worked;
        // the ok test in the loop head then ends the walk after a failure.
        QKValueRelease(key);
        QKValueRelease(value);
        p = e < length ? e + d->length : length;
    }
    // A successful copy also releases the mutable array, so it must be released here only when an
    // element or the copy failed.
    if (ok && QKArrayCopyAndRelease(array, r_array))
        return true;
    QKValueRelease(array);
    return false;
}

// ---------------------------------------------------------------------------------------
// The general path, through the filtered search.

static bool QKStringFindDelimiter(QKStringRef s, uint32_t from, uint32_t end, QKStringRef d,
                                  QKStringOptions options, QKStringRange &r_found) {
    if (from >= end || !QKStringFirstIndexOfStringInRange(s, from, end - from, d, options, &r_found))
        return false;
    if (r_found.count == 0)
        r_found.count = 1; // a match always moves the walk on
    return true;
}

// Reports where the next element starts as well as where this one ends. The caller can't work that
// out from the delimiter's length, because under some options the matched text may differ in
// length from the delimiter.
static void QKStringFindKeyAndDelimiter(QKStringRef s, uint32_t p, QKStringRef d, QKStringRef k,
                                        QKStringOptions options, uint32_t &r_element_end, uint32_t &r_next,
                                        uint32_t &r_key_end, uint32_t &r_value_start) {
    uint32_t length = QKStringGetLength(s);
    QKStringRange found{};
    if (QKStringFindDelimiter(s, p, length, d, options, found)) {
        r_element_end = found.start;
        r_next = found.start + found.count;
    } else {
        // With no delimiter left the element takes the rest of the text, and r_next at the length
        // ends the caller's loop.
        r_element_end = length;
        r_next = length;
    }
    if (k == nullptr) {
        r_key_end = p;
        r_value_start = p;
        return;
    }
    // A keyed element without its key delimiter is all key.
    r_key_end = r_element_end;
    r_value_start = r_element_end;
    uint32_t e = r_element_end;
    uint32_t kn = QKStringGetLength(k);
    // The sum is made in 64 bits so that it can't wrap for a long key delimiter. The extra kn
    // units let a key delimiter that starts exactly at e be found.
    uint32_t limit = uint64_t(e) + kn <= length ? e + kn : length;
    QKStringRange key{};
    // A match shorter than k could lie inside the limit and still start after e, in the next
    // element, hence the second test.
    if (QKStringFindDelimiter(s, p, limit, k, options, key) && key.start <= e) {
        r_key_end = key.start;
        r_value_start = key.start + key.count < e ? key.start + key.count : e;
    }
}

bool QKStringSplit(QKStringRef string, QKStringRef delimiter, QKStringRef key_delimiter, QKStringOptions options,
                   QKArrayRef &r_array) {
    uint32_t length = QKStringGetLength(string);
    if (length == 0) {
        r_array = QKValueRetain(kQKEmptyArray);
        return true;
    }
    // One string that isn't native is enough to need the general path, since the byte search can't
    // compare the two forms.
    if (QKStringIsNative(string) && QKStringIsNative(delimiter) &&
        (key_delimiter == nullptr || QKStringIsNative(key_delimiter)))
        return QKStringSplitNative(string, delimiter, key_delimiter, options, r_array);

    QKArrayRef array = nullptr;
    if (!QKArrayCreateMutable(array))
        return false;
    bool ok = true;
    for (uint32_t p = 0, n = 1; ok && p < length; n++) {
        uint32_t e = 0, next = 0, key_end = 0, value_start = 0;
        QKStringFindKeyAndDelimiter(string, p, delimiter, key_delimiter, options, e, next, key_end, value_start);
        QKNameRef key = nullptr;
        QKStringRef value = nullptr;
        if (key_delimiter != nullptr) {
            QKStringRef key_text = nullptr;
            // Making the name releases key_text on success. If either call fails, the release
            // stays with this function.
            ok = QKStringCopySubstring(string, p, key_end - p, key_text) && QKNameCreateAndRelease(key_text, key);
            if (!ok)
                QKValueRelease(key_text);
        }
        ok = ok && QKStringCopySubstring(string, value_start, e - value_start, value) &&
             QKSplitStoreElement(array, key_delimiter != nullptr, n, key, value);
        QKValueRelease(key);
        QKValueRelease(value);
        p = next;
    }
    if (ok && QKArrayCopyAndRelease(array, r_array))
        return true;
    QKValueRelease(array);
    return false;
}

// Gives positions in the string, not copies. The ranges are counted first so that one allocation
// is enough; on success the caller owns the array.
bool QKStringSplitByCharIntoRanges(QKStringRef string, char16_t unit, QKStringOptions options,
                                   QKStringRange *&r_ranges, uint32_t &r_count) {
    uint32_t length = QKStringGetLength(string);
    uint32_t count = QKStringCountCharInRange(string, 0, length, unit, options) + 1;
    uint32_t last = 0;
    // A match on the last unit closes the final range and opens no other. "a,b," has two matches,
    // so 3 - 1 = 2 ranges: {0,1} and {2,1}. "a,b" has one match and also gets two.
    if (length != 0 && QKStringLastIndexOfChar(string, unit, length, options, last) && last == length - 1)
        count--;
    QKStringRange *ranges = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKStringRange), ranges))
        return false;
    uint32_t n = 0;
    // After a closing match e reaches the length and the loop ends by itself; otherwise the last
    // range takes the rest and breaks out. The test on n keeps the writes inside the array.
    for (uint32_t e = 0; e != length && n < count;) {
        uint32_t position = 0;
        if (QKStringFirstIndexOfCharInRange(string, unit, e, length - e, options, position)) {
            ranges[n++] = QKStringRange{e, position - e};
            e = position + 1;
        } else {
            ranges[n++] = QKStringRange{e, length - e};
            break;
        }
    }
    r_ranges = ranges;
    r_count = count;
    return true;
}

// Dividing "a,b" at 1 gives "a" and "b". The results are set only once both parts exist, so a
// failure leaves the caller's variables alone.
bool QKStringDivideAtIndex(QKStringRef string, uint32_t index, QKStringRef &r_head, QKStringRef &r_tail) {
    uint32_t length = QKStringGetLength(string);
    QKStringRef head = nullptr, tail = nullptr;
    if (!QKStringCopySubstring(string, 0, index, head))
        return false;
    // The unit at the index belongs to neither part; an index at or past the end leaves
    // the tail empty (index + 1 must not wrap around).
    bool ok = index < length ? QKStringCopySubstring(string, index + 1, length - index - 1, tail)
                             : QKStringCopySubstring(string, length, 0, tail);
    if (!ok) {
        QKValueRelease(head);
        return false;
    }
    r_head = head;
    r_tail = tail;
    return true;
}

bool QKStringDivideAtChar(QKStringRef string, char16_t unit, QKStringOptions options, QKStringRef &r_head,
                          QKStringRef &r_tail) {
    uint32_t index = 0;
    // Only the first match divides: "a=b=c" at '=' gives "a" and "b=c". Without a match the whole
    // string is the head and the tail is empty.
    if (QKStringFirstIndexOfChar(string, unit, 0, options, index))
        return QKStringDivideAtIndex(string, index, r_head, r_tail);
    if (!QKStringCopy(string, r_head))
        return false;
    // The shared empty string is retained so that the caller can release the tail in the same way
    // on both paths.
    r_tail = QKValueRetain(kQKEmptyString);
    return true;
}
