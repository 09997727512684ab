// Inserting text into mutable strings: append, prepend and insert of UTF-16 units, native
// characters and other strings. Native text stays native while every inserted unit has a
// native byte; it is widened once, at the first unit that has none.
#include "foundation/string.h"

#include "foundation/string_internal.h"

#include <cstring>

// Text handed in from the string's own buffer would move under a growing gap: such input
// is copied aside first.
static bool QKStringPointsInto(QKStringRef s, const void *p) {
    if (s->buffer == nullptr || p == nullptr)
        return false;
    const char *b = static_cast<const char *>(s->buffer);
    size_t size = (size_t(s->capacity > s->length ? s->capacity : s->length) + 1) *
                  (QKStringRecordIsUnicode(s) ? 2 : 1);
    const char *q = static_cast<const char *>(p);
    return q >= b && q < b + size;
}

static bool QKStringInsertUnicodeUnits(QKStringRef s, uint32_t index, const char16_t *units, uint32_t n) {
    if (!QKStringInsertGap(s, index, n))
        return false;
    bool check = (s->flags & kQKStringFlagCanBeNative) != 0;
    bool all_native = QKStringCopyCharsCheckingNative(n, s->chars + index, units, check);
    s->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
    if (!(check && all_native))
        s->flags &= ~kQKStringFlagCanBeNative;
    return true;
}

static bool QKStringInsertCharsResolved(QKStringRef s, uint32_t index, const char16_t *units, uint32_t n) {
    if (!QKStringRecordIsUnicode(s)) {
        if (!QKStringInsertGap(s, index, n))
            return false;
        char *gap = s->native + index;
        uint32_t i = 0;
        while (i < n && QKUnicodeCharToNative(units[i], gap[i]))
            i++;
        if (i == n)
            return true;
        // A unit without a native byte: undo, widen, and insert into the UTF-16 text.
        QKStringCloseGap(s, index, n);
        if (!QKStringUnicodify(s))
            return false;
    }
    return QKStringInsertUnicodeUnits(s, index, units, n);
}

bool QKStringInsertChars(QKStringRef string, uint32_t index, const char16_t *chars, uint32_t count) {
    // The common case first: UTF-16 text that owns a buffer with room at its end.
    uint32_t length = string->length;
    if ((string->flags & (kQKStringFlagIndirect | kQKStringFlagUnicode)) == kQKStringFlagUnicode &&
        index >= length && string->capacity >= length && count <= string->capacity - length &&
        string->buffer != nullptr && !QKStringPointsInto(string, chars)) {
        bool check = (string->flags & kQKStringFlagCanBeNative) != 0;
        bool all_native = false;
        if (count == 1 && !check)
            string->chars[length] = chars[0];
        else
            all_native = QKStringCopyCharsCheckingNative(count, string->chars + length, chars, check);
        string->chars[length + count] = 0;
        string->length = length + count;
        QKStringCharactersChanged(string);
        string->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
        if (!(check && all_native))
            string->flags &= ~kQKStringFlagCanBeNative;
        return true;
    }
    if (!QKStringResolveIndirect(string))
        return false;
    if (count == 0)
        return true;
    if (index > string->length)
        index = string->length;
    if (QKStringPointsInto(string, chars)) {
        char16_t *copy = nullptr;
        if (!QKMemoryAllocateCopy(chars, size_t(count) * sizeof(char16_t), copy))
            return false;
        bool ok = QKStringInsertCharsResolved(string, index, copy, count);
        QKMemoryDeallocate(copy);
        return ok;
    }
    return QKStringInsertCharsResolved(string, index, chars, count);
}

static bool QKStringInsertNativeResolved(QKStringRef s, uint32_t index, const char *bytes, uint32_t n) {
    if (!QKStringInsertGap(s, index, n))
        return false;
    if (QKStringRecordIsUnicode(s))
        QKNativeCharsToUnicode(bytes, n, s->chars + index);
    else
        std::memcpy(s->native + index, bytes, n);
    return true;
}

bool QKStringInsertNativeChars(QKStringRef string, uint32_t index, const char *chars, uint32_t count) {
    // The common case first: native text that owns a buffer with room at its end.
    uint32_t length = string->length;
    if ((string->flags & (kQKStringFlagIndirect | kQKStringFlagUnicode)) == 0 && index >= length &&
        string->capacity >= length && count <= string->capacity - length && string->buffer != nullptr &&
        !QKStringPointsInto(string, chars)) {
        std::memcpy(string->native + length, chars, count);
        string->native[length + count] = 0;
        string->length = length + count;
        QKStringCharactersChanged(string);
        return true;
    }
    if (!QKStringResolveIndirect(string))
        return false;
    if (count == 0)
        return true;
    if (index > string->length)
        index = string->length;
    if (QKStringPointsInto(string, chars)) {
        char *copy = nullptr;
        if (!QKMemoryAllocateCopy(chars, count, copy))
            return false;
        bool ok = QKStringInsertNativeResolved(string, index, copy, count);
        QKMemoryDeallocate(copy);
        return ok;
    }
    return QKStringInsertNativeResolved(string, index, chars, count);
}

bool QKStringInsert(QKStringRef string, uint32_t index, QKStringRef other) {
    // The string itself (or another string over the same characters) is inserted through
    // an immutable copy, so that the text inserted is the text before the edit.
    QKStringRef source = other;
    bool copied = false;
    if (other == string || QKStringFollow(other) == QKStringFollow(string)) {
        if (!QKStringCopy(other, source))
            return false;
        copied = true;
    }
    QKStringRef o = QKStringFollow(source);
    bool ok = QKStringRecordIsUnicode(o) ? QKStringInsertChars(string, index, o->chars, o->length)
                                         : QKStringInsertNativeChars(string, index, o->native, o->length);
    if (copied)
        QKValueRelease(source);
    return ok;
}

bool QKStringInsertChar(QKStringRef string, uint32_t index, char16_t unit) {
    return QKStringInsertChars(string, index, &unit, 1);
}

bool QKStringInsertNativeChar(QKStringRef string, uint32_t index, char byte) {
    return QKStringInsertNativeChars(string, index, &byte, 1);
}

bool QKStringAppend(QKStringRef string, QKStringRef other) { return QKStringInsert(string, UINT32_MAX, other); }

bool QKStringAppendChars(QKStringRef string, const char16_t *chars, uint32_t count) {
    return QKStringInsertChars(string, UINT32_MAX, chars, count);
}

bool QKStringAppendChar(QKStringRef string, char16_t unit) { return QKStringInsertChars(string, UINT32_MAX, &unit, 1); }

bool QKStringAppendNativeChars(QKStringRef string, const char *chars, uint32_t count) {
    return QKStringInsertNativeChars(string, UINT32_MAX, chars, count);
}

bool QKStringAppendNativeChar(QKStringRef string, char byte) {
    return QKStringInsertNativeChars(string, UINT32_MAX, &byte, 1);
}

bool QKStringPrepend(QKStringRef string, QKStringRef other) { return QKStringInsert(string, 0, other); }

bool QKStringPrependChars(QKStringRef string, const char16_t *chars, uint32_t count) {
    return QKStringInsertChars(string, 0, chars, count);
}

bool QKStringPrependChar(QKStringRef string, char16_t unit) { return QKStringInsertChars(string, 0, &unit, 1); }

bool QKStringPrependNativeChars(QKStringRef string, const char *chars, uint32_t count) {
    return QKStringInsertNativeChars(string, 0, chars, count);
}

bool QKStringPrependNativeChar(QKStringRef string, char byte) { return QKStringInsertNativeChars(string, 0, &byte, 1); }
