// Edits of mutable strings: append, prepend and insert of UTF-16 units, native characters
// and other strings; removing, trimming and replacing ranges; replacing every occurrence;
// case folding and case mapping; and the normalised copies. Native text stays native while
// every inserted unit has a native byte; it is widened once, at the first unit that has none.
#include "foundation/string.h"

#include "foundation/string_internal.h"
#include "foundation/unicode/unicode.h"

#include <unicode/uchar.h>

#include <cstring>

// Text handed in from the string's own buffer would move under a growing gap: such input
// is copied aside first.
static bool QKStringPointsInto(QKStringRef s, const void *p) {
    // A string without a buffer, or a null pointer, gives no overlap, so the callers then read the
    // given text where it lies.
    if (s->buffer == nullptr || p == nullptr)
        return false;
    const char *b = static_cast<const char *>(s->buffer);
    // The size covers the larger of capacity and length plus one unit for the terminator, in
    // bytes. UTF-16 text with length 5 and capacity 7 spans (7 + 1) * 2 = 16 bytes; native text
    // with the same numbers spans 8. Spare room counts too, because a gap may move text into it.
    size_t size = (size_t(s->capacity > s->length ? s->capacity : s->length) + 1) *
                  (QKStringRecordIsUnicode(s) ? 2 : 1);
    const char *q = static_cast<const char *>(p);
    // The range is half open: the address just past the terminator belongs to something else and
    // is not an overlap.
    return q >= b && q < b + size;
}

// Expects UTF-16 text, an index no greater than the length, and units that do not lie in the
// string's own buffer, since the gap is opened before they are read.
static bool QKStringInsertUnicodeUnits(QKStringRef s, uint32_t index, const char16_t *units, uint32_t n) {
    if (!QKStringInsertGap(s, index, n))
        return false;
    bool check = (s->flags & kQKStringFlagCanBeNative) != 0;
    // The units are examined for native bytes during the copy, and only while the flag still
    // claims that the old text has them all. With the flag already clear, the answer could not
    // change anything.
    bool all_native = QKStringCopyCharsCheckingNative(n, s->chars + index, units, check);
    // The new units are not searched for surrogates or combining marks, so the facts that deny
    // them have to go.
    s->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
    // The flag survives only if both the old text and the inserted units have native bytes
    // throughout.
    if (!(check && all_native))
        s->flags &= ~kQKStringFlagCanBeNative;
    return true;
}

// Works on a string that is no longer indirect, with a clamped index and units outside its buffer.
// Native text is tried first, writing straight into the opened gap; if that fails part of the way,
// the units are still intact in the caller's memory and the insert starts over from the first one.
static bool QKStringInsertCharsResolved(QKStringRef s, uint32_t index, const char16_t *units, uint32_t n) {
    if (!QKStringRecordIsUnicode(s)) {
        if (!QKStringInsertGap(s, index, n))
            return false;
        // For units 'a', 'b', U+4E00 the loop stores two bytes and stops at i = 2. As 2 is not 3,
        // the whole gap of 3 is closed again, the two stored bytes included.
        char *gap = s->native + index;
        uint32_t i = 0;
        while (i < n && QKUnicodeCharToNative(units[i], gap[i]))
            i++;
        if (i == n)
            return true;
        // A unit without a native byte: undo, widen, and insert into the UTF-16 text.
        QKStringCloseGap(s, index, n);
        // Widening comes after the gap is closed: otherwise the unwritten bytes of the gap would
        // be converted as if they were text.
        if (!QKStringUnicodify(s))
            return false;
    }
    return QKStringInsertUnicodeUnits(s, index, units, n);
}

// An index beyond the end means the end, which is how the append methods can pass UINT32_MAX
// without reading the length. Returns false if the string cannot be resolved, grown or widened, or
// if overlapping input cannot be copied aside.
bool QKStringInsertChars(QKStringRef string, uint32_t index, const char16_t *chars, uint32_t count) {
    // The common case first: UTF-16 text that owns a buffer with room at its end.
    uint32_t length = string->length;
    // capacity >= length is tested before the subtraction, which is unsigned and would wrap to a
    // huge amount of room. With length 5 and capacity 8, a count of 3 fits here and a count of 4
    // takes the general way below.
    if ((string->flags & (kQKStringFlagIndirect | kQKStringFlagUnicode)) == kQKStringFlagUnicode &&
        index >= length && string->capacity >= length && count <= string->capacity - length &&
        string->buffer != nullptr && !QKStringPointsInto(string, chars)) {
        bool check = (string->flags & kQKStringFlagCanBeNative) != 0;
        bool all_native = false;
        // A single unit added to text whose flag is already clear needs no examination, so it is
        // stored directly; all_native stays false, and the flag stays clear.
        if (count == 1 && !check)
            string->chars[length] = chars[0];
        else
            all_native = QKStringCopyCharsCheckingNative(count, string->chars + length, chars, check);
        // Capacity does not count the terminator, so this write is within the buffer even when
        // length + count equals the capacity.
        string->chars[length + count] = 0;
        string->length = length + count;
        QKStringCharactersChanged(string);
        string->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
        if (!(check && all_native))
            string->flags &= ~kQKStringFlagCanBeNative;
        return true;
    }
    // An indirect string must own its characters before they are edited. The length is read again
    // from the string afterwards, not taken from the local variable above.
    if (!QKStringResolveIndirect(string))
        return false;
    // An empty insert ends here with success, before the input pointer is looked at, though an
    // indirect string has been resolved by then.
    if (count == 0)
        return true;
    if (index > string->length)
        index = string->length;
    if (QKStringPointsInto(string, chars)) {
        char16_t *copy = nullptr;
        if (!QKMemoryAllocateCopy(chars, size_t(count) * sizeof(char16_t), copy))
            return false;
        // The result is kept in a variable so that the copy is freed whether or not the insert
        // succeeds.
        bool ok = QKStringInsertCharsResolved(string, index, copy, count);
        QKMemoryDeallocate(copy);
        return ok;
    }
    return QKStringInsertCharsResolved(string, index, chars, count);
}

// Native bytes can go into text of either width, so this insert never has to undo a gap or widen
// the string. It needs a clamped index and bytes outside the string's buffer.
static bool QKStringInsertNativeResolved(QKStringRef s, uint32_t index, const char *bytes, uint32_t n) {
    if (!QKStringInsertGap(s, index, n))
        return false;
    // Each byte becomes one unit, which is why a gap of n fits both widths.
    // kQKStringFlagCanBeNative is left as it was: units made from native bytes cannot make it
    // untrue.
    if (QKStringRecordIsUnicode(s))
        QKNativeCharsToUnicode(bytes, n, s->chars + index);
    else
        std::memcpy(s->native + index, bytes, n);
    return true;
}

bool QKStringInsertNativeChars(QKStringRef string, uint32_t index, const char *chars, uint32_t count) {
    // The common case first: native text that owns a buffer with room at its end.
    uint32_t length = string->length;
    // Both flag bits must be clear, that is, a direct string with native text. UTF-16 text goes
    // the general way, where the bytes are widened into the gap.
    if ((string->flags & (kQKStringFlagIndirect | kQKStringFlagUnicode)) == 0 && index >= length &&
        string->capacity >= length && count <= string->capacity - length && string->buffer != nullptr &&
        !QKStringPointsInto(string, chars)) {
        std::memcpy(string->native + length, chars, count);
        // The terminator is written at the new end, in the unit that capacity leaves out of its
        // count.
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
    // The overlap test follows the resolving and the clamping, so it looks at the buffer that the
    // gap will be opened in.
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
    // Comparing the followed records catches two different strings that lead to the same
    // characters, which comparing the references alone would miss.
    if (other == string || QKStringFollow(other) == QKStringFollow(string)) {
        if (!QKStringCopy(other, source))
            return false;
        copied = true;
    }
    // The source is followed to the record that holds its characters, and the width of that record
    // picks the insert. Inserting "ab" into itself at index 1 reads the copy "ab" and gives
    // "aabb".
    QKStringRef o = QKStringFollow(source);
    bool ok = QKStringRecordIsUnicode(o) ? QKStringInsertChars(string, index, o->chars, o->length)
                                         : QKStringInsertNativeChars(string, index, o->native, o->length);
    // Only a copy made here is released; the caller's own string is left alone. This runs after a
    // failed insert as well.
    if (copied)
        QKValueRelease(source);
    return ok;
}

bool QKStringInsertChar(QKStringRef string, uint32_t index, char16_t unit) {
    // The address is that of the parameter, not of anything in the string, so no copy is made
    // aside.
    return QKStringInsertChars(string, index, &unit, 1);
}

bool QKStringInsertNativeChar(QKStringRef string, uint32_t index, char byte) {
    return QKStringInsertNativeChars(string, index, &byte, 1);
}

// The common case kept short: the native text of another direct string into a native string
// that owns room for it, as the general insert's own first case would copy it.
bool QKStringAppend(QKStringRef string, QKStringRef other) {
    uint32_t length = string->length;
    // Joining the two sets of flags tests in one step that both strings are direct and native.
    // Appending a string to itself is kept out, as it has to go through the copy made by
    // QKStringInsert.
    if (other != string && ((string->flags | other->flags) & (kQKStringFlagIndirect | kQKStringFlagUnicode)) == 0 &&
        string->buffer != nullptr && string->capacity >= length && other->length <= string->capacity - length &&
        !QKStringPointsInto(string, other->native)) {
        uint32_t count = other->length;
        char *to = string->native + length;
        // Up to eight bytes are moved one by one, without a call; zero bytes pass through the loop
        // untouched, and only the terminator is written again.
        if (count <= 8) {
            for (uint32_t i = 0; i < count; i++)
                to[i] = other->native[i];
        } else {
            std::memcpy(to, other->native, count);
        }
        to[count] = 0;
        string->length = length + count;
        QKStringCharactersChanged(string);
        return true;
    }
    // UINT32_MAX is brought down to the current length by the insert, so the text lands at the
    // end. Indirect, UTF-16, full and self-appending cases all come here.
    return QKStringInsert(string, UINT32_MAX, other);
}

bool QKStringAppendChars(QKStringRef string, const char16_t *chars, uint32_t count) {
    return QKStringInsertChars(string, UINT32_MAX, chars, count);
}

// One unit at the end of a string that owns room for it: stored in place (native text stays
// native only for a unit with a native byte, as the general insert decides).
bool QKStringAppendChar(QKStringRef string, char16_t unit) {
    uint32_t length = string->length;
    // A capacity above the length leaves room for one unit, and the terminator moves into the next
    // place: with length 7 and capacity 8, the unit goes to 7 and the zero to 8.
    if ((string->flags & kQKStringFlagIndirect) == 0 && string->capacity > length && string->buffer != nullptr) {
        if (QKStringRecordIsUnicode(string)) {
            char byte;
            string->chars[length] = unit;
            string->chars[length + 1] = 0;
            string->length = length + 1;
            QKStringCharactersChanged(string);
            string->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
            // The byte itself is not used; only whether the unit has one matters. The test is
            // skipped once the flag is clear, since one more unit cannot bring it back.
            if ((string->flags & kQKStringFlagCanBeNative) != 0 && !QKUnicodeCharToNative(unit, byte))
                string->flags &= ~kQKStringFlagCanBeNative;
            return true;
        }
        char byte;
        // A unit without a native byte writes nothing here and falls through to the general
        // insert, which widens the text.
        if (QKUnicodeCharToNative(unit, byte)) {
            string->native[length] = byte;
            string->native[length + 1] = 0;
            string->length = length + 1;
            QKStringCharactersChanged(string);
            return true;
        }
    }
    return QKStringInsertChars(string, UINT32_MAX, &unit, 1);
}

bool QKStringAppendNativeChars(QKStringRef string, const char *chars, uint32_t count) {
    return QKStringInsertNativeChars(string, UINT32_MAX, chars, count);
}

bool QKStringAppendNativeChar(QKStringRef string, char byte) {
    uint32_t length = string->length;
    // UTF-16 text is sent on to the general insert, because the byte must first be turned into a
    // unit.
    if ((string->flags & (kQKStringFlagIndirect | kQKStringFlagUnicode)) == 0 && string->capacity > length &&
        string->buffer != nullptr) {
        string->native[length] = byte;
        string->native[length + 1] = 0;
        string->length = length + 1;
        QKStringCharactersChanged(string);
        return true;
    }
    // Reached also when the buffer is full or missing: the general insert resolves the string and
    // opens the gap.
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

// ---------------------------------------------------------------------------------------
// Substring insertion.

bool QKStringInsertSubstring(QKStringRef string, uint32_t index, QKStringRef other, uint32_t start,
                             uint32_t count) {
    // The range is clamped against the source, not the destination; the destination index is
    // clamped later by the insert itself.
    QKStringRange r = QKStringClampRange(other, start, count);
    if (other == string || QKStringFollow(other) == QKStringFollow(string)) {
        // The range is taken before the edit changes the characters it reads.
        QKStringRef piece = nullptr;
        // Only the wanted piece is copied, not the whole source. Taking 2 characters from index 1
        // of "abcd" into the same string at index 0 copies "bc" and gives "bcabcd".
        if (!QKStringCopySubstring(other, r.start, r.count, piece))
            return false;
        bool ok = QKStringInsert(string, index, piece);
        QKValueRelease(piece);
        return ok;
    }
    // The start counts characters, so the same number is a valid offset into native bytes and into
    // UTF-16 units.
    QKStringRef o = QKStringFollow(other);
    return QKStringRecordIsUnicode(o) ? QKStringInsertChars(string, index, o->chars + r.start, r.count)
                                      : QKStringInsertNativeChars(string, index, o->native + r.start, r.count);
}

bool QKStringAppendSubstring(QKStringRef string, QKStringRef other, uint32_t start, uint32_t count) {
    return QKStringInsertSubstring(string, UINT32_MAX, other, start, count);
}

bool QKStringPrependSubstring(QKStringRef string, QKStringRef other, uint32_t start, uint32_t count) {
    return QKStringInsertSubstring(string, 0, other, start, count);
}

// UTF-16 text whose every unit has a native byte must carry bit 7: a clear bit is taken as
// proof that the text cannot match native text. Edits that take characters away may leave
// such text behind, so a clear bit is looked at again after them.
static void QKStringRecheckCanBeNative(QKStringRef s) {
    // Native text needs no such flag, and a set flag is not examined again: this method can set
    // the bit but never clears it. Callers that add units without native bytes have to clear it
    // beforehand.
    if (!QKStringRecordIsUnicode(s) || (s->flags & kQKStringFlagCanBeNative) != 0)
        return;
    char b = 0;
    // The scan stops at the first unit without a native byte; otherwise it reads the whole text.
    // Empty text passes with no step taken and gets the flag.
    for (uint32_t i = 0; i < s->length; i++)
        if (!QKUnicodeCharToNative(s->chars[i], b))
            return;
    s->flags |= kQKStringFlagCanBeNative;
}

// The facts after characters were taken away or rewritten.
static void QKStringCharactersRewritten(QKStringRef s) {
    QKStringCharactersChanged(s);
    if (QKStringRecordIsUnicode(s)) {
        // These two facts are dropped, not worked out again, while the native flag is recomputed,
        // because comparisons rely on its being set whenever it could be.
        s->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
        QKStringRecheckCanBeNative(s);
    } else {
        s->flags |= kQKStringNativeFacts;
    }
}

bool QKStringInsertRepeated(QKStringRef string, uint32_t index, uint32_t count, const char16_t *pattern,
                            uint32_t pattern_length) {
    // The string is made direct and widened before the count is looked at, so a successful call
    // leaves UTF-16 text even if nothing is inserted.
    if (!QKStringResolveIndirect(string))
        return false;
    if (!QKStringRecordIsUnicode(string) && !QKStringUnicodify(string))
        return false;
    // Without a pattern the count is the number of units to open, and the gap is left for the
    // caller to fill.
    uint32_t width = pattern != nullptr ? pattern_length : 1;
    // The product is taken in 64 bits. A count of 70000 with a pattern of 70000 units gives
    // 4900000000; in 32 bits it would wrap to 605032704 and might pass the limit as a smaller
    // request.
    uint64_t n = uint64_t(count) * width;
    if (n > kQKStringMaxLength)
        return QKErrorThrow(kQKErrorOutOfMemory);
    if (n == 0)
        return true;
    if (index > string->length)
        index = string->length;
    // The refusal comes before the gap is opened, so the characters are unchanged, though the text
    // may already have been widened.
    if (pattern != nullptr && QKStringPointsInto(string, pattern))
        return false; // the pattern would move under the gap
    if (!QKStringInsertGap(string, index, static_cast<uint32_t>(n)))
        return false;
    bool all_native = false;
    if (pattern != nullptr) {
        // The flag is read before it is cleared further down; if the old text already had a unit
        // without a native byte, the pattern is not examined.
        bool check = (string->flags & kQKStringFlagCanBeNative) != 0;
        // Every copy is the same units: the first one answers for all.
        for (uint32_t i = 0; i < count; i++) {
            // The copies stand end to end: with index 4 and a pattern of 3 units, copy 0 starts at
            // 4, copy 1 at 7 and copy 2 at 10. The count is at least 1 here, as a product of zero
            // has already returned.
            bool native = QKStringCopyCharsCheckingNative(pattern_length, string->chars + index + size_t(i) * width,
                                                          pattern, check && i == 0);
            if (i == 0)
                all_native = check && native;
        }
    }
    string->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
    // Without a pattern the caller writes the units: nothing is known of them.
    if (!all_native)
        string->flags &= ~kQKStringFlagCanBeNative;
    return true;
}

// ---------------------------------------------------------------------------------------
// Removing and replacing ranges.

bool QKStringRemove(QKStringRef string, uint32_t start, uint32_t count) {
    if (!QKStringResolveIndirect(string))
        return false;
    // The clamping follows the resolving and keeps a start or count beyond the end from reaching
    // QKStringCloseGap.
    QKStringRange r = QKStringClampRange(string, start, count);
    QKStringCloseGap(string, r.start, r.count);
    // The removed part may have held the last unit without a native byte, so the facts are worked
    // out again after the gap is closed.
    QKStringCharactersRewritten(string);
    return true;
}

bool QKStringTrimToRange(QKStringRef string, uint32_t start, uint32_t count) {
    if (!QKStringResolveIndirect(string))
        return false;
    QKStringRange r = QKStringClampRange(string, start, count);
    // The front goes first, which moves the kept range to index 0, and the tail is then measured
    // against the shortened length. For 10 characters and the range 3, 4: three are removed, 7
    // remain, and the last 7 - 4 = 3 go from index 4. Passing the old length would remove too
    // much.
    QKStringCloseGap(string, 0, r.start);
    QKStringCloseGap(string, r.count, string->length - r.count);
    QKStringCharactersRewritten(string);
    return true;
}

// Makes the clamped range [a, a + old) n units long.
static bool QKStringResizeRange(QKStringRef s, uint32_t a, uint32_t old, uint32_t n) {
    // Growth opens at the end of the old range and shrinking cuts at the end of the new one, so
    // text outside the range keeps its content. From a = 4, going from 2 to 5 opens 3 units at 6;
    // going from 5 to 2 removes 6 to 8. The caller must then write all n units, as the range still
    // holds old or unset ones.
    if (n > old)
        return QKStringInsertGap(s, a + old, n - old);
    if (n < old)
        QKStringCloseGap(s, a + n, old - n);
    // Equal lengths move nothing, but the caller is about to overwrite the range, so the change is
    // noted here too.
    QKStringCharactersChanged(s);
    return true;
}

// Expects a direct string, a clamped range and units outside its buffer. Unlike the insert, it
// examines all units before it touches native text: a replacement stopped halfway could not be
// undone, since the old characters would be overwritten.
static bool QKStringReplaceCharsResolved(QKStringRef s, QKStringRange r, const char16_t *units, uint32_t n) {
    if (!QKStringRecordIsUnicode(s)) {
        char b = 0;
        uint32_t i = 0;
        while (i < n && QKUnicodeCharToNative(units[i], b))
            i++;
        if (i == n) {
            if (!QKStringResizeRange(s, r.start, r.count, n))
                return false;
            // The return value needs no look: the loop above has already found a byte for each of
            // these units.
            for (i = 0; i < n; i++)
                QKUnicodeCharToNative(units[i], s->native[r.start + i]);
            return true;
        }
        // A unit without a native byte: the replacement runs on the widened text.
        if (!QKStringUnicodify(s))
            return false;
    }
    // The range is still right after the widening, because one native byte becomes one unit and
    // positions do not shift.
    if (!QKStringResizeRange(s, r.start, r.count, n))
        return false;
    bool check = (s->flags & kQKStringFlagCanBeNative) != 0;
    bool all_native = QKStringCopyCharsCheckingNative(n, s->chars + r.start, units, check);
    s->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
    if (!(check && all_native))
        s->flags &= ~kQKStringFlagCanBeNative;
    // The flag may be regained even though it was clear before: the range replaced may have held
    // the only unit without a native byte.
    QKStringRecheckCanBeNative(s);
    return true;
}

bool QKStringReplaceWithChars(QKStringRef string, uint32_t start, uint32_t count, const char16_t *chars,
                              uint32_t n) {
    if (!QKStringResolveIndirect(string))
        return false;
    QKStringRange r = QKStringClampRange(string, start, count);
    // A count of zero is not a reason to return early, as it is for the insert: it removes the
    // range. It only makes the overlap test needless, since no units are read.
    if (n != 0 && QKStringPointsInto(string, chars)) {
        char16_t *copy = nullptr;
        if (!QKMemoryAllocateCopy(chars, size_t(n) * sizeof(char16_t), copy))
            return false;
        bool ok = QKStringReplaceCharsResolved(string, r, copy, n);
        QKMemoryDeallocate(copy);
        return ok;
    }
    return QKStringReplaceCharsResolved(string, r, chars, n);
}

static bool QKStringReplaceNativeResolved(QKStringRef s, QKStringRange r, const char *bytes, uint32_t n) {
    // The resizing may move the buffer, so the destination address is worked out from the string
    // only after it.
    if (!QKStringResizeRange(s, r.start, r.count, n))
        return false;
    if (QKStringRecordIsUnicode(s)) {
        QKNativeCharsToUnicode(bytes, n, s->chars + r.start);
        // Bytes cannot bring in a unit without a native byte, but the range they replace may have
        // held the last one, so a clear flag may become set.
        QKStringRecheckCanBeNative(s);
    } else {
        std::memcpy(s->native + r.start, bytes, n);
    }
    return true;
}

bool QKStringReplaceWithNativeChars(QKStringRef string, uint32_t start, uint32_t count, const char *chars,
                                    uint32_t n) {
    if (!QKStringResolveIndirect(string))
        return false;
    QKStringRange r = QKStringClampRange(string, start, count);
    // The bytes are copied aside before the resizing, which could move or overwrite them while
    // they are still to be read.
    if (n != 0 && QKStringPointsInto(string, chars)) {
        char *copy = nullptr;
        if (!QKMemoryAllocateCopy(chars, n, copy))
            return false;
        bool ok = QKStringReplaceNativeResolved(string, r, copy, n);
        QKMemoryDeallocate(copy);
        return ok;
    }
    return QKStringReplaceNativeResolved(string, r, chars, n);
}

bool QKStringReplace(QKStringRef string, uint32_t start, uint32_t count, QKStringRef replacement) {
    QKStringRef source = replacement;
    bool copied = false;
    // The replacement is copied when it shares characters with the string, so what is written is
    // the text from before the edit, with its old length. An empty replacement simply removes the
    // range.
    if (replacement == string || QKStringFollow(replacement) == QKStringFollow(string)) {
        if (!QKStringCopy(replacement, source))
            return false;
        copied = true;
    }
    QKStringRef o = QKStringFollow(source);
    bool ok = QKStringRecordIsUnicode(o) ? QKStringReplaceWithChars(string, start, count, o->chars, o->length)
                                         : QKStringReplaceWithNativeChars(string, start, count, o->native, o->length);
    if (copied)
        QKValueRelease(source);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Replacing every occurrence.

namespace {
// The replace-all buffer: 4096 units at the first piece, doubling as the text grows.
template <typename Unit> struct QKReplaceBuffer {
    // Owned by this object until HandTo passes it on; on an early return the destructor frees it.
    Unit *units = nullptr;
    uint32_t size = 0; // units allocated
    // Units written so far. After a successful Reserve it stays below size, which leaves room for
    // the terminator.
    uint32_t used = 0;
    ~QKReplaceBuffer() { QKMemoryDeallocate(units); }
    // Room for n more units and a terminator.
    bool Reserve(uint64_t n) {
        // The sum is taken in 64 bits, so that two lengths near the 32-bit limit cannot wrap past
        // the check that follows.
        uint64_t needed = uint64_t(used) + n + 1;
        if (needed > uint64_t(kQKStringMaxLength) + 1)
            return QKErrorThrow(kQKErrorOutOfMemory);
        if (needed <= size)
            return true;
        // For 10000 units needed, the size goes 4096, 8192, 16384. Doubling keeps the number of
        // reallocations small as pieces are added.
        uint64_t grown = size == 0 ? 4096 : size;
        while (grown < needed)
            grown *= 2;
        // The cap cannot fall below what is needed, because needed has already been checked
        // against the same limit.
        if (grown > uint64_t(kQKStringMaxLength) + 1)
            grown = uint64_t(kQKStringMaxLength) + 1;
        // The new address arrives in a separate variable: if the reallocation fails, units still
        // names the old block and the destructor can free it.
        Unit *block = nullptr;
        if (!QKMemoryReallocateTyped(units, size_t(grown) * sizeof(Unit), block))
            return false;
        units = block;
        size = static_cast<uint32_t>(grown);
        return true;
    }
    // Does not check for room: a Reserve that covers these units has to come first.
    void Add(const Unit *p, uint32_t n) {
        std::memcpy(units + used, p, size_t(n) * sizeof(Unit));
        used += n;
    }
    // The string takes the buffer over.
    void HandTo(QKStringRef s) {
        if (units == nullptr) {
            // Nothing was built: the text becomes empty in a buffer of its own.
            Reserve(0);
        }
        units[used] = 0;
        // The old text is released only now, after the pieces have been copied out of it. The
        // width of Unit must already match the string's flags, which are not set here.
        QKStringReleaseBuffer(s);
        s->buffer = units;
        s->length = used;
        // Capacity leaves out the terminator: a block of 4096 units gives a capacity of 4095.
        s->capacity = size - 1;
        // Cleared so that the destructor does not free the buffer that now belongs to the string.
        units = nullptr;
    }
};
} // namespace

bool QKStringReplaceNativeChar(QKStringRef string, char pattern, char replacement, QKStringOptions options) {
    if (!QKStringResolveIndirect(string))
        return false;
    // UTF-16 text is refused with false and left as it is; the caller has to choose this method by
    // width.
    if (QKStringRecordIsUnicode(string))
        return false;
    bool fold = options == kQKStringOptionCaseless || options == kQKStringOptionFolded;
    // With folding, both the pattern and each byte go through the same table, so either case of a
    // letter is found. The replacement is written as given, whatever the case of the byte it
    // replaces. The casts matter: char may be signed, and a byte above 127 would give a negative
    // table index.
    uint8_t sought = fold ? kQKNativeLowercaseTable[static_cast<uint8_t>(pattern)] : static_cast<uint8_t>(pattern);
    for (uint32_t i = 0; i < string->length; i++) {
        uint8_t c = static_cast<uint8_t>(string->native[i]);
        if ((fold ? kQKNativeLowercaseTable[c] : c) == sought)
            string->native[i] = replacement;
    }
    QKStringCharactersChanged(string);
    string->flags |= kQKStringNativeFacts;
    return true;
}

bool QKStringFindAndReplaceNative(QKStringRef string, QKStringRef pattern, QKStringRef replacement,
                                  QKStringOptions options) {
    if (!QKStringResolveIndirect(string))
        return false;
    QKStringRef p = QKStringFollow(pattern), r = QKStringFollow(replacement);
    // All three texts have to be native; a single UTF-16 one ends the call with false before
    // anything is changed.
    if (QKStringRecordIsUnicode(string) || QKStringRecordIsUnicode(p) || QKStringRecordIsUnicode(r))
        return false;
    if (p->length == 0 || string->length == 0)
        return true;
    // One byte for one byte keeps the length, so the text can be rewritten in place without a
    // second buffer.
    if (p->length == 1 && r->length == 1)
        return QKStringReplaceNativeChar(string, p->native[0], r->native[0], options);
    bool fold = options == kQKStringOptionCaseless || options == kQKStringOptionFolded;
    // The text stays unchanged until HandTo, so this pointer holds for the whole loop, and a
    // pattern or replacement that is the string itself is still read correctly.
    const char *text = string->native;
    uint32_t length = string->length;
    QKReplaceBuffer<char> out;
    uint32_t c = 0;
    while (c < length) {
        // A result equal to length means that nothing more was found, and the piece is then the
        // rest of the text. For "abcabc" with "bc" replaced by "X": a hit at 1 adds "a" and "X", c
        // becomes 3, a hit at 4 adds the same again, c becomes 6 and the loop ends with "aXaX".
        uint32_t i = QKNativeCharsFind(text, c, length, p->native, p->length, fold);
        uint32_t piece = i - c;
        bool found = i < length;
        if (!out.Reserve(uint64_t(piece) + (found ? r->length : 0)))
            return false;
        out.Add(text + c, piece);
        if (!found)
            break;
        out.Add(r->native, r->length);
        // The search goes on behind the occurrence, in the old text: matches do not overlap, and
        // the replacement is not searched. In "aaa" the pattern "aa" is replaced once, and the
        // last "a" stays.
        c = i + p->length;
    }
    out.HandTo(string);
    QKStringCharactersChanged(string);
    string->flags |= kQKStringNativeFacts;
    return true;
}

bool QKStringFindAndReplace(QKStringRef string, QKStringRef pattern, QKStringRef replacement,
                            QKStringOptions options) {
    if (!QKStringResolveIndirect(string))
        return false;
    // An empty pattern changes nothing and counts as success.
    if (QKStringGetLength(pattern) == 0)
        return true;
    // A pattern or replacement over the string's own characters is read from a copy.
    QKStringRef p = pattern, r = replacement;
    bool own_p = false, own_r = false;
    // The string is direct by now, so comparing the followed record with the string itself is
    // enough.
    if (QKStringFollow(pattern) == string) {
        if (!QKStringCopy(pattern, p))
            return false;
        own_p = true;
    }
    if (QKStringFollow(replacement) == string) {
        if (!QKStringCopy(replacement, r)) {
            if (own_p)
                QKValueRelease(p);
            return false;
        }
        own_r = true;
    }
    // From here on each exit goes through finish, which releases the copies made above and passes
    // the result on.
    auto finish = [&](bool ok) {
        if (own_p)
            QKValueRelease(p);
        if (own_r)
            QKValueRelease(r);
        return ok;
    };
    QKStringRef pf = QKStringFollow(p), rf = QKStringFollow(r);
    bool was_native = !QKStringRecordIsUnicode(string);
    // Native text is widened only if it has to be. A UTF-16 pattern that cannot match leaves it
    // alone, native pattern and replacement are handled as bytes, and with a UTF-16 replacement
    // the pattern is looked for first, so that text without an occurrence stays native.
    if (was_native) {
        if (QKStringRecordIsUnicode(pf) && QKStringCannotMatchNative(pf, options))
            return finish(true);
        if (!QKStringRecordIsUnicode(pf) && !QKStringRecordIsUnicode(rf))
            return finish(QKStringFindAndReplaceNative(string, pf, rf, options));
        if (!QKStringRecordIsUnicode(pf) &&
            !QKStringFirstIndexOfNativeInRange(string, pf, 0, string->length, options, nullptr))
            return finish(true);
    }
    // Noted before the widening, after which the string no longer shows that it was native.
    bool could_be_native = was_native || (string->flags & kQKStringFlagCanBeNative) != 0;
    if (!QKStringUnicodify(string))
        return finish(false);
    uint32_t length = string->length;
    if (length == 0)
        return finish(true);

    // The replacement as UTF-16 units.
    const char16_t *with = rf->chars;
    char16_t *mapped = nullptr;
    // A native replacement is widened once, ahead of the loop, and not again at each occurrence.
    if (!QKStringRecordIsUnicode(rf) && rf->length != 0) {
        if (!QKMemoryAllocate(size_t(rf->length) * sizeof(char16_t), mapped))
            return finish(false);
        QKNativeCharsToUnicode(rf->native, rf->length, mapped);
        with = mapped;
    }
    QKReplaceBuffer<char16_t> out;
    bool ok = true;
    // c moves forward on each round, even after a match that reports zero units, which is counted
    // as one; without that the loop would not end.
    for (uint32_t c = 0; c < length;) {
        QKStringRange found{};
        bool hit = QKStringFirstIndexOfStringInRange(string, c, length - c, pf, options, &found);
        // found.start counts from the beginning of the text, not from c. With c = 3 and a match at
        // 8, the piece before it is 5 units.
        uint32_t piece = (hit ? found.start : length) - c;
        if (!out.Reserve(uint64_t(piece) + (hit ? rf->length : 0))) {
            // The loop is left instead of returning, so that the widened replacement below is
            // freed. The string still has its old text, as the new one has not been handed over.
            ok = false;
            break;
        }
        out.Add(string->chars + c, piece);
        if (!hit)
            break;
        out.Add(with, rf->length);
        // Each occurrence replaces the units it matched, which under the normalising
        // options need not be as many as the pattern has.
        c = found.start + (found.count != 0 ? found.count : 1);
    }
    QKMemoryDeallocate(mapped);
    if (!ok)
        return finish(false);
    out.HandTo(string);
    QKStringCharactersChanged(string);
    string->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
    bool replacement_native = !QKStringRecordIsUnicode(rf) || (rf->flags & kQKStringFlagCanBeNative) != 0;
    // If both the old text and the replacement had native bytes throughout, so has any mixture of
    // their pieces, and the flag can be set without a scan.
    if (could_be_native && replacement_native)
        string->flags |= kQKStringFlagCanBeNative;
    else
        string->flags &= ~kQKStringFlagCanBeNative;
    // In the other case the replaced occurrences may have been the only units without a native
    // byte, so the new text is scanned.
    QKStringRecheckCanBeNative(string);
    return finish(true);
}

bool QKStringFindAndReplaceChar(QKStringRef string, uint32_t pattern, uint32_t replacement,
                                QKStringOptions options) {
    char pattern_byte = 0, replacement_byte = 0;
    // The range is tested before the cast, which would otherwise cut a larger code point down to a
    // different unit: 0x1F600 would become 0xF600.
    bool pattern_native = pattern <= 0xFFFF && QKUnicodeCharToNative(static_cast<char16_t>(pattern), pattern_byte);
    bool replacement_native =
        replacement <= 0xFFFF && QKUnicodeCharToNative(static_cast<char16_t>(replacement), replacement_byte);
    if (pattern > 0xFFFF || replacement > 0xFFFF || options != kQKStringOptionExact ||
        (!QKStringRecordIsUnicode(QKStringFollow(string)) && !replacement_native)) {
        char16_t pu[2], ru[2];
        // One or two units come out: 0x1F600 gives 0xD83D 0xDE00 and a length of 2. The occurrence
        // and its replacement may therefore differ in length, which the in-place loops below could
        // not handle.
        uint32_t pn = QKUnicodeCodepointToSurrogates(pattern, pu);
        uint32_t rn = QKUnicodeCodepointToSurrogates(replacement, ru);
        QKStringRef p = nullptr, r = nullptr;
        if (!QKStringCreateWithChars(pu, pn, p))
            return false;
        if (!QKStringCreateWithChars(ru, rn, r)) {
            // The pattern already exists when the replacement cannot be created, so it is released
            // before the failure is returned.
            QKValueRelease(p);
            return false;
        }
        bool ok = QKStringFindAndReplace(string, p, r, options);
        QKValueRelease(p);
        QKValueRelease(r);
        return ok;
    }
    if (!QKStringResolveIndirect(string))
        return false;
    if (!QKStringRecordIsUnicode(string)) {
        // A pattern without a native byte cannot occur in native text, so nothing is replaced and
        // the call succeeds. The replacement byte is valid here, because native text with any
        // other replacement has gone the general way above.
        if (pattern_native)
            for (uint32_t i = 0; i < string->length; i++)
                if (string->native[i] == pattern_byte)
                    string->native[i] = replacement_byte;
        QKStringCharactersChanged(string);
        return true;
    }
    for (uint32_t i = 0; i < string->length; i++)
        if (string->chars[i] == pattern)
            string->chars[i] = static_cast<char16_t>(replacement);
    QKStringCharactersChanged(string);
    string->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
    // Cleared even if no unit matched; the recheck that follows scans the text and sets the flag
    // again where it belongs.
    if (!replacement_native)
        string->flags &= ~kQKStringFlagCanBeNative;
    QKStringRecheckCanBeNative(string);
    return true;
}

// ---------------------------------------------------------------------------------------
// Case.

// The UTF-16 text takes over a new buffer of units from a Unicode conversion.
static void QKStringTakeUnits(QKStringRef s, char16_t *units, uint32_t count) {
    // The string becomes the owner of units, so the caller must not free them. The old buffer is
    // released first, which means that units must be a separate block and the conversion must be
    // finished.
    QKStringReleaseBuffer(s);
    s->chars = units;
    s->length = count;
    // A capacity of 0 stays 0, and any other becomes the new count, leaving no spare room: the
    // next append does not fit in place.
    s->capacity = s->capacity != 0 ? count : 0;
    QKStringCharactersChanged(s);
}

bool QKStringFoldCase(QKStringRef string, QKStringOptions options) {
    // Other options ask for no folding: the call succeeds and does not even resolve an indirect
    // string.
    if (options != kQKStringOptionCaseless && options != kQKStringOptionFolded)
        return true;
    if (!QKStringResolveIndirect(string))
        return false;
    if (!QKStringRecordIsUnicode(string)) {
        QKNativeCharsLowercase(string->native, string->length);
        QKStringCharactersChanged(string);
        return true;
    }
    char16_t *units = nullptr;
    uint32_t count = 0;
    if (!QKUnicodeSimpleUppercase(string->chars, string->length, units, count))
        return false;
    QKStringTakeUnits(string, units, count);
    QKStringRecheckCanBeNative(string);
    return true;
}

static bool QKStringMapCase(QKStringRef string, QKLocaleRef locale, bool upper) {
    if (!QKStringResolveIndirect(string))
        return false;
    if (!QKStringRecordIsUnicode(string)) {
        // Native text is mapped in place, byte for byte, so its length stays the same and the
        // locale has no part in it.
        if (upper)
            QKNativeCharsUppercase(string->native, string->length);
        else
            QKNativeCharsLowercase(string->native, string->length);
        QKStringCharactersChanged(string);
        return true;
    }
    char16_t *units = nullptr;
    uint32_t count = 0;
    // Full mapping can change the length, as when U+00DF uppercases to two units, SS, so the
    // result comes in a new buffer with its own count. If the mapping fails, the string has not
    // been touched.
    if (!(upper ? QKUnicodeUppercase(locale, string->chars, string->length, units, count)
                : QKUnicodeLowercase(locale, string->chars, string->length, units, count)))
        return false;
    QKStringTakeUnits(string, units, count);
    // Full case mapping may add combining marks (U+0130 lowercases to i and U+0307): the
    // facts that say there are none no longer hold.
    string->flags &= ~(kQKStringFlagNoSurrogates | kQKStringFlagNoCombining);
    QKStringRecheckCanBeNative(string);
    return true;
}

bool QKStringLowercase(QKStringRef string, QKLocaleRef locale) { return QKStringMapCase(string, locale, false); }
bool QKStringUppercase(QKStringRef string, QKLocaleRef locale) { return QKStringMapCase(string, locale, true); }

// ---------------------------------------------------------------------------------------
// Normalisation.

typedef bool (*QKNormalizer)(const char16_t *, uint32_t, char16_t *&, uint32_t &);

// Runs the given normaliser and makes a new string from its output; the source units are only
// read.
static bool QKStringNormalizeUnits(const char16_t *units, uint32_t count, QKNormalizer normalize,
                                   QKStringRef &r_string) {
    char16_t *out = nullptr;
    uint32_t n = 0;
    if (!normalize(units, count, out, n))
        return false;
    bool ok = QKStringCreateWithChars(out, n, r_string);
    // The normaliser's buffer is freed after the string has been made from it, and also when
    // making the string failed.
    QKMemoryDeallocate(out);
    return ok;
}

bool QKStringNormalizedToNFC(QKStringRef string, QKStringRef &r_string) {
    QKStringRef s = QKStringFollow(string);
    // Native text is taken to be in composed form already, so a copy is enough.
    if (!QKStringRecordIsUnicode(s))
        return QKStringCopy(string, r_string);
    return QKStringNormalizeUnits(s->chars, s->length, QKUnicodeNormalizeNFC, r_string);
}

bool QKStringNormalizedToNFKC(QKStringRef string, QKStringRef &r_string) {
    QKStringRef s = QKStringFollow(string);
    if (QKStringRecordIsUnicode(s))
        return QKStringNormalizeUnits(s->chars, s->length, QKUnicodeNormalizeNFKC, r_string);
    char16_t *units = nullptr;
    uint32_t count = 0;
    // Native text is converted into a temporary buffer, because compatibility mapping can change
    // characters that NFC leaves alone (U+FB01 becomes f and i). The string itself keeps its
    // width, unlike in the decomposing forms below.
    if (!QKStringConvertToChars(s, units, count))
        return false;
    bool ok = QKStringNormalizeUnits(units, count, QKUnicodeNormalizeNFKC, r_string);
    QKMemoryDeallocate(units);
    return ok;
}

static bool QKStringNormalizedWidened(QKStringRef string, QKNormalizer normalize, QKStringRef &r_string) {
    // The argument itself is widened, not a copy: after the call the string holds the same text as
    // UTF-16. Both decomposing forms share this side effect.
    if (!QKStringUnicodify(string))
        return false;
    // The string is followed only after the widening, so that the record and its characters are
    // those in place afterwards.
    QKStringRef s = QKStringFollow(string);
    return QKStringNormalizeUnits(s->chars, s->length, normalize, r_string);
}

bool QKStringNormalizedToNFD(QKStringRef string, QKStringRef &r_string) {
    return QKStringNormalizedWidened(string, QKUnicodeNormalizeNFD, r_string);
}

bool QKStringNormalizedToNFKD(QKStringRef string, QKStringRef &r_string) {
    return QKStringNormalizedWidened(string, QKUnicodeNormalizeNFKD, r_string);
}

bool QKUnicodeIsLetterOrDigit(uint32_t codepoint) {
    // Digits are decided by general category: U+0665 is a decimal digit, while superscript two,
    // U+00B2, belongs to another number category and does not pass this second test.
    return QKUnicodeIsAlphabetic(codepoint) || u_charType(static_cast<UChar32>(codepoint)) == U_DECIMAL_DIGIT_NUMBER;
}
