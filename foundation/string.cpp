// Strings: the record, storage forms and their changes, creation, copies, substrings,
// concatenation and the conversions to buffers and encodings.
//
// A string's characters live in one buffer of native bytes or UTF-16 units, always followed
// by one zero unit. A mutable string either owns its buffer or is *indirect*: it shares the
// characters of an immutable target until its next change, which resolves it (taking the
// buffer over when it holds the target's only reference, copying otherwise).
#include "foundation/string.h"

#include "foundation/data.h"
#include "foundation/locale.h"
#include "foundation/string_internal.h"
#include "foundation/unicode/unicode.h"
#include "platform/primitives/console.h"

#include <unicode/uchar.h>

#include <cstdlib>
#include <cstring>
#include <new>

// These constants each hold one reference from QKStringsInitialize until QKStringsFinalize sets
// them back to null. The creation functions hand out kQKEmptyString for empty text, so that one
// has to exist before any of them runs.
QKStringRef kQKEmptyString = nullptr;
QKStringRef kQKTrueString = nullptr;
QKStringRef kQKFalseString = nullptr;
QKStringRef kQKMixedString = nullptr;
QKStringRef kQKCommaString = nullptr;
QKStringRef kQKNewlineString = nullptr;
QKStringRef kQKTabString = nullptr;

// Reads the record's own flags, so it suits a string that holds its own characters. The storage
// form of an indirect string is told by its target, which is why callers resolve or follow first.
static size_t QKStringUnitSize(QKStringRef s) { return QKStringRecordIsUnicode(s) ? 2 : 1; }

// Only the fields are cleared, not the room for short text (its users write it first).
static bool QKStringCreateRecord(uint32_t flags, QKStringRef &r_string) {
    QKStringRef s = nullptr;
    if (!QKValueCreateUncleared(kQKValueTypeCodeString, sizeof(QKString), s))
        return false;
    // Target and length share storage, so this one store also makes the length zero, and
    // QKStringInsertGap counts on that for a new mutable record. For the same reason, code that
    // turns a string indirect or resolves it must read the one before it writes the other.
    s->target = nullptr; // the length too
    s->buffer = nullptr;
    s->number = 0;
    s->capacity = 0;
    // The flag word already carries the type code, so the new bits are added to it and not
    // assigned.
    s->flags |= flags;
    r_string = s;
    return true;
}

// Answers a new reference, so the caller owns its result just as it would own a new record.
static QKStringRef QKStringEmpty() { return QKValueRetain(kQKEmptyString); }

// UTF-16 text whose every unit has a native byte must say so (bit 7): comparisons with
// native text take a clear bit as proof that they cannot match.
static uint32_t QKStringNativeFactOf(const char16_t *units, uint32_t count) {
    char b = 0;
    for (uint32_t i = 0; i < count; i++)
        if (!QKUnicodeCharToNative(units[i], b))
            return 0;
    return kQKStringFlagCanBeNative;
}

// A record over a buffer it takes over (zero-terminated, count units).
static bool QKStringCreateOverBuffer(void *buffer, uint32_t count, bool unicode, uint32_t facts,
                                     QKStringRef &r_string) {
    // If this fails, the buffer still belongs to the caller, which has to free it. Native text
    // gets all the native facts at once, while UTF-16 text gets only the facts passed in. Capacity
    // stays 0, as there is no known room to grow.
    QKStringRef s = nullptr;
    if (!QKStringCreateRecord((unicode ? kQKStringFlagUnicode : kQKStringNativeFacts) | facts, s))
        return false;
    s->buffer = buffer;
    s->length = count;
    r_string = s;
    return true;
}

// A record whose count units live in its own block (count must fit): the caller writes the
// units, the terminator is in place.
static bool QKStringCreateInline(uint32_t count, bool unicode, uint32_t facts, QKStringRef &r_string) {
    QKStringRef s = nullptr;
    if (!QKStringCreateRecord((unicode ? kQKStringFlagUnicode : kQKStringNativeFacts) | facts, s))
        return false;
    // The buffer pointer leads into the record's own block, so the characters live and die with
    // the record. Such a buffer can't be passed to another record, which is why
    // QKStringMoveIntoImmutable and QKStringResolveIndirect copy inline text and move other text.
    s->buffer = s->inline_units;
    s->length = count;
    if (unicode)
        s->inline_chars[count] = 0;
    else
        s->inline_units[count] = 0;
    r_string = s;
    return true;
}

// Builds a native string in memory the caller supplies, without the allocator. The room must reach
// count + 1 characters past the start of inline_units. As no creation call fills in the header
// here, the reference count and the type code are set by hand.
QKStringRef QKStringInitNativeRecord(void *room, const char *chars, uint32_t count, uint32_t extra_flags) {
    QKStringRef s = new (room) QKString;
    s->references = 1;
    s->flags = (kQKValueTypeCodeString << kQKValueTypeCodeShift) | kQKStringNativeFacts | extra_flags;
    s->buffer = s->inline_units;
    s->length = count;
    s->number = 0;
    s->capacity = 0;
    std::memcpy(s->inline_units, chars, count);
    s->inline_units[count] = 0;
    return s;
}

// ---------------------------------------------------------------------------------------
// Creation.

bool QKStringCreateWithChars(const char16_t *chars, uint32_t count, QKStringRef &r_string) {
    // Text is stored as native bytes when every unit has one, and as UTF-16 otherwise. Short text
    // is tried in the record's own block first, then a buffer is allocated. UTF-16 results carry
    // no facts, which is right for the "can be native" bit: some unit has just been found without
    // a native byte.
    if (count == 0) {
        r_string = QKStringEmpty();
        return true;
    }
    if (count > kQKStringMaxLength)
        return QKErrorThrow(kQKErrorOutOfMemory);
    if (QKStringFitsInline(count, false)) {
        // The bytes are gathered on the stack because the storage form is known only after the
        // scan, and the inline record must be created in one form or the other.
        char bytes[kQKStringInlineBytes];
        uint32_t i = 0;
        while (i < count && QKUnicodeCharToNative(chars[i], bytes[i]))
            i++;
        // Mixed text short enough as bytes may be too long as UTF-16. It then falls through to the
        // allocated path below, which scans again.
        if (i == count || QKStringFitsInline(count, true)) {
            QKStringRef s = nullptr;
            if (!QKStringCreateInline(count, i != count, 0, s))
                return false;
            if (i == count)
                std::memcpy(s->inline_units, bytes, count);
            else
                std::memcpy(s->inline_chars, chars, static_cast<size_t>(count) * sizeof(char16_t));
            r_string = s;
            return true;
        }
    }
    char *bytes = nullptr;
    // Nothing below writes a terminator into this buffer or into the UTF-16 one, unlike the paths
    // that use QKMemoryAllocate, so both rely on these calls handing back cleared memory.
    if (!QKMemoryNew(static_cast<size_t>(count) + 1, bytes))
        return false;
    uint32_t i = 0;
    while (i < count && QKUnicodeCharToNative(chars[i], bytes[i]))
        i++;
    if (i == count) {
        if (QKStringCreateOverBuffer(bytes, count, false, 0, r_string))
            return true;
        QKMemoryDeallocate(bytes);
        return false;
    }
    // The byte buffer is given up before the wider one is asked for, so the two are not held at
    // once.
    QKMemoryDeallocate(bytes);
    char16_t *units = nullptr;
    if (!QKMemoryNewArray(static_cast<size_t>(count) + 1, sizeof(char16_t), units))
        return false;
    std::memcpy(units, chars, static_cast<size_t>(count) * sizeof(char16_t));
    if (QKStringCreateOverBuffer(units, count, true, 0, r_string))
        return true;
    QKMemoryDeallocate(units);
    return false;
}

// The input is freed on success only. After a failure the caller still owns it and may try again,
// a rule the other "AndRelease" functions here keep too.
bool QKStringCreateWithCharsAndRelease(char16_t *chars, uint32_t count, QKStringRef &r_string) {
    if (!QKStringCreateWithChars(chars, count, r_string))
        return false;
    QKMemoryDeallocate(chars);
    return true;
}

// A null pointer counts as length 0, so creating a string from a null wide string gives the empty
// string.
static uint32_t QKWStringLength(const char16_t *s) {
    uint32_t n = 0;
    if (s != nullptr)
        while (s[n] != 0)
            n++;
    return n;
}

bool QKStringCreateWithWString(const char16_t *wstring, QKStringRef &r_string) {
    return QKStringCreateWithChars(wstring, QKWStringLength(wstring), r_string);
}

bool QKStringCreateWithWStringAndRelease(char16_t *wstring, QKStringRef &r_string) {
    if (!QKStringCreateWithWString(wstring, r_string))
        return false;
    QKMemoryDeallocate(wstring);
    return true;
}

bool QKStringCreateWithNativeChars(const char *chars, uint32_t count, QKStringRef &r_string) {
    if (chars == nullptr || count == 0) {
        r_string = QKStringEmpty();
        return true;
    }
    if (count > kQKStringMaxLength)
        return QKErrorThrow(kQKErrorOutOfMemory);
    if (QKStringFitsInline(count, false)) {
        QKStringRef s = nullptr;
        if (!QKStringCreateInline(count, false, 0, s))
            return false;
        std::memcpy(s->inline_units, chars, count);
        r_string = s;
        return true;
    }
    char *bytes = nullptr;
    if (!QKMemoryAllocate(static_cast<size_t>(count) + 1, bytes))
        return false;
    std::memcpy(bytes, chars, count);
    bytes[count] = 0;
    if (QKStringCreateOverBuffer(bytes, count, false, 0, r_string))
        return true;
    QKMemoryDeallocate(bytes);
    return false;
}

// On failure the buffer stays the caller's.
bool QKStringCreateWithNativeCharsBuffer(char *chars, uint32_t count, uint32_t allocated_size,
                                         QKStringRef &r_string) {
    // Takes over chars, which must come from the library's allocator since it may be reallocated
    // here. An allocated_size of 0 means the size is unknown and forces a reallocation to count +
    // 1 bytes.
    if (count == 0) {
        QKMemoryDeallocate(chars);
        r_string = QKStringEmpty();
        return true;
    }
    if (count > kQKStringMaxLength)
        return QKErrorThrow(kQKErrorOutOfMemory);
    QKStringRef s = nullptr;
    // The record is made before the buffer is touched, because a successful reallocation may move
    // the characters. Were the record created afterwards and failed, the caller would be left with
    // a stale pointer. In this order nothing can fail once the buffer has moved.
    if (!QKStringCreateOverBuffer(nullptr, 0, false, 0, s))
        return false;
    if (allocated_size < count + 1) {
        char *grown = nullptr;
        // A failed reallocation leaves the old buffer valid and with the caller. The record holds
        // no buffer yet, so releasing it can't free the characters.
        if (!QKMemoryReallocateTyped(chars, static_cast<size_t>(count) + 1, grown)) {
            QKValueRelease(s);
            return false;
        }
        chars = grown;
    }
    chars[count] = 0;
    s->native = chars;
    s->length = count;
    r_string = s;
    return true;
}

bool QKStringCreateWithNativeCharsBuffer(char *chars, uint32_t count, QKStringRef &r_string) {
    // Nothing is known of the buffer's size, so it is made count + 1 bytes.
    return QKStringCreateWithNativeCharsBuffer(chars, count, 0, r_string);
}

bool QKStringCreateWithNativeCharsAndRelease(char *chars, uint32_t count, QKStringRef &r_string) {
    return QKStringCreateWithNativeCharsBuffer(chars, count, 0, r_string);
}

bool QKStringCreateWithCString(const char *cstring, QKStringRef &r_string) {
    if (cstring == nullptr) {
        r_string = QKStringEmpty();
        return true;
    }
    // The length is checked while it is still a size_t. Cut to 32 bits first, a length of
    // 0x100000005 would pass as 5.
    size_t n = std::strlen(cstring);
    if (n > kQKStringMaxLength)
        return QKErrorThrow(kQKErrorOutOfMemory);
    return QKStringCreateWithNativeChars(cstring, static_cast<uint32_t>(n), r_string);
}

bool QKStringCreateWithCStringAndRelease(char *cstring, QKStringRef &r_string) {
    if (!QKStringCreateWithCString(cstring, r_string))
        return false;
    // This text is returned to the C library with std::free, whereas the wide variants use
    // QKMemoryDeallocate, so the two kinds of buffer must not be exchanged.
    std::free(cstring);
    return true;
}

// Constants made by QKStringMakeConstant: each distinct record is listed once (and marked
// with a private flag bit), so that finalise can let them go.
constexpr uint32_t kQKStringFlagConstant = 1u << 8;
static QKStringRef *s_constants = nullptr;
static uint32_t s_constant_count = 0;
static uint32_t s_constant_capacity = 0;

// Answers a borrowed pointer: the list holds the reference and the caller must not release it.
// Equal texts give the same record, because the string is interned first. Null means that some
// step failed.
QKStringRef QKStringMakeConstant(const char *cstring) {
    QKStringRef s = nullptr, unique = nullptr;
    if (!QKStringCreateWithCString(cstring, s))
        return nullptr;
    // Interning takes over s on success only, so a failure has to release it here.
    if (!QKValueInternAndRelease(s, unique)) {
        QKValueRelease(s);
        return nullptr;
    }
    // The flag tells a listed record from one that merely happened to be in the uniquing table.
    // The reference just gained from interning is surplus, and the pointer stays valid through the
    // list's own.
    if ((unique->flags & kQKStringFlagConstant) != 0) {
        // Already a constant: its one lasting reference is held by the list.
        QKValueRelease(unique);
        return unique;
    }
    if (s_constant_count == s_constant_capacity) {
        // The list starts at 64 entries and doubles, so it grows through 128 and 256. If it can't
        // grow, the old list stays as it was and the new record's reference is dropped.
        uint32_t capacity = s_constant_capacity == 0 ? 64 : s_constant_capacity * 2;
        QKStringRef *grown;
        if (!QKMemoryReallocateTyped(s_constants, capacity * sizeof(QKStringRef), grown)) {
            QKValueRelease(unique);
            return nullptr;
        }
        s_constants = grown;
        s_constant_capacity = capacity;
    }
    // The reference gained from interning passes to the list at this point. QKStringsFinalize
    // gives it back.
    unique->flags |= kQKStringFlagConstant;
    s_constants[s_constant_count++] = unique;
    return unique;
}

// Each byte becomes the UTF-16 unit of the same value, so byte 0xE9 gives U+00E9 whatever the
// native encoding is. The result stays UTF-16 even when all of it has native bytes, which is why
// QKStringNativeFactOf must be asked for the matching fact.
bool QKStringCreateWithDataAsLatin1(QKData *data, bool ignored, QKStringRef &r_string) {
    uint32_t count = QKDataGetByteCount(data);
    if (count == 0) {
        r_string = QKStringEmpty();
        return true;
    }
    if (count > kQKStringMaxLength / 2)
        return QKErrorThrow(kQKErrorOutOfMemory);
    const uint8_t *bytes = QKDataGetBytePtr(data);
    char16_t *units = nullptr;
    if (!QKMemoryNewArray(static_cast<size_t>(count) + 1, sizeof(char16_t), units))
        return false;
    for (uint32_t i = 0; i < count; i++)
        units[i] = bytes[i];
    if (QKStringCreateOverBuffer(units, count, true, QKStringNativeFactOf(units, count), r_string))
        return true;
    QKMemoryDeallocate(units);
    return false;
}

// Decodes 16-bit units (swapped for big-endian) into a new string.
static bool QKStringDecodeUTF16(const uint8_t *bytes, uint32_t count, bool swap, QKStringRef &r_string) {
    // An odd last byte is ignored: 5 bytes give 2 units. A byte-order mark is not looked for, so a
    // leading one stays in the text as an ordinary unit.
    uint32_t n = count / 2;
    char16_t *units = nullptr;
    if (!QKMemoryNewArray(static_cast<size_t>(n) + 1, sizeof(char16_t), units))
        return false;
    for (uint32_t i = 0; i < n; i++) {
        uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        // The value is put together by shifts, with swap meaning that the high byte comes first.
        // The bytes 0x00 0x41 give 0x0041 with swap and 0x4100 without.
        units[i] = swap ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
    }
    bool ok = QKStringCreateWithChars(units, n, r_string);
    QKMemoryDeallocate(units);
    return ok;
}

// Decodes 32-bit values; a value above U+10FFFF stands as U+FFFD, never as a broken pair.
static bool QKStringDecodeUTF32(const uint8_t *bytes, uint32_t count, bool swap, QKStringRef &r_string) {
    uint32_t n = count / 4;
    char16_t *units = nullptr;
    // One value can become a surrogate pair, so room is made for two units each and the limit is
    // halved to match. The real number of units is gathered in k.
    if (n > kQKStringMaxLength / 2)
        return QKErrorThrow(kQKErrorOutOfMemory);
    if (!QKMemoryNewArray(static_cast<size_t>(n) * 2 + 1, sizeof(char16_t), units))
        return false;
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *p = bytes + 4 * i;
        uint32_t v = swap ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                          : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        k += QKUnicodeCodepointToSurrogates(v, units + k);
    }
    bool ok = QKStringCreateWithChars(units, k, r_string);
    QKMemoryDeallocate(units);
    return ok;
}

// An empty input gives the empty string before the encoding is looked at, so even an unknown
// encoding succeeds then. With bytes present, an unknown encoding answers false.
bool QKStringCreateWithBytes(const void *bytes, uint32_t count, QKStringEncoding encoding, bool flag,
                             QKStringRef &r_string) {
    if (count == 0) {
        r_string = QKStringEmpty();
        return true;
    }
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    switch (encoding) {
    // ASCII is read as native text: bytes of 0x80 and above are neither refused nor changed.
    case kQKStringEncodingASCII:
    case kQKStringEncodingNative:
        return QKStringCreateWithNativeChars(static_cast<const char *>(bytes), count, r_string);
    case kQKStringEncodingUTF8: {
        // The first pass has no output buffer and just counts the units, the second one writes
        // them. QKStringCreateWithChars may then narrow the result to native bytes, so the decoded
        // buffer is temporary.
        uint32_t units_count = QKUTF8DecodeToChars(static_cast<const char *>(bytes), count, nullptr, 0);
        char16_t *units = nullptr;
        if (!QKMemoryNewArray(static_cast<size_t>(units_count) + 1, sizeof(char16_t), units))
            return false;
        QKUTF8DecodeToChars(static_cast<const char *>(bytes), count, units, units_count);
        bool ok = QKStringCreateWithChars(units, units_count, r_string);
        QKMemoryDeallocate(units);
        return ok;
    }
    case kQKStringEncodingUTF16LE:
    case kQKStringEncodingUTF16:
        return QKStringDecodeUTF16(p, count, false, r_string);
    case kQKStringEncodingUTF16BE:
        return QKStringDecodeUTF16(p, count, true, r_string);
    case kQKStringEncodingUTF32LE:
    case kQKStringEncodingUTF32:
        return QKStringDecodeUTF32(p, count, false, r_string);
    case kQKStringEncodingUTF32BE:
        return QKStringDecodeUTF32(p, count, true, r_string);
    default:
        return false;
    }
}

bool QKStringCreateWithBytesAndRelease(void *bytes, uint32_t count, QKStringEncoding encoding, bool flag,
                                       QKStringRef &r_string) {
    // For the byte encodings the buffer itself becomes the string's storage. The other encodings
    // build new storage and free the input once that has worked.
    if (encoding == kQKStringEncodingASCII || encoding == kQKStringEncodingNative)
        return QKStringCreateWithNativeCharsBuffer(static_cast<char *>(bytes), count, 0, r_string);
    if (!QKStringCreateWithBytes(bytes, count, encoding, flag, r_string))
        return false;
    QKMemoryDeallocate(bytes);
    return true;
}

bool QKStringDecode(QKData *data, QKStringEncoding encoding, bool flag, QKStringRef &r_string) {
    return QKStringCreateWithBytes(QKDataGetBytePtr(data), QKDataGetByteCount(data), encoding, flag, r_string);
}

bool QKStringDecodeAndRelease(QKData *data, QKStringEncoding encoding, bool flag, QKStringRef &r_string) {
    if (!QKStringDecode(data, encoding, flag, r_string))
        return false;
    QKValueRelease(data);
    return true;
}

// Writes a record's characters as UTF-16 units.
static void QKStringRecordGetUnits(QKStringRef s, uint32_t start, uint32_t count, char16_t *out) {
    // The record must be a followed one, and start and count must lie within it. No terminator is
    // written.
    if (QKStringRecordIsUnicode(s))
        std::memcpy(out, s->chars + start, static_cast<size_t>(count) * sizeof(char16_t));
    else
        QKNativeCharsToUnicode(s->native + start, count, out);
}

static bool QKStringConcatenate(QKStringRef &r_string, bool has_separator, char16_t separator, QKStringRef first,
                                QKStringRef second) {
    // Following an indirect string reads its target without resolving it, so joining leaves the
    // storage of both inputs alone.
    QKStringRef a = QKStringFollow(first), b = QKStringFollow(second);
    // The sum is made in 64 bits, since two lengths and a separator could exceed 32 bits before
    // the limit is checked.
    uint64_t total = uint64_t(a->length) + b->length + (has_separator ? 1 : 0);
    if (total == 0) {
        r_string = QKStringEmpty();
        return true;
    }
    if (total > kQKStringMaxLength)
        return QKErrorThrow(kQKErrorOutOfMemory);
    uint32_t n = static_cast<uint32_t>(total);
    char separator_byte = 0;
    // The result is native only if both texts are stored natively and the separator has a native
    // byte. UTF-16 input is not narrowed, even where all its units would have native bytes.
    bool native = !QKStringRecordIsUnicode(a) && !QKStringRecordIsUnicode(b) &&
                  (!has_separator || QKUnicodeCharToNative(separator, separator_byte));
    if (native) {
        QKStringRef inline_string = nullptr;
        char *bytes = nullptr;
        if (QKStringFitsInline(n, false)) {
            if (!QKStringCreateInline(n, false, 0, inline_string))
                return false;
            // Short results are written straight into the record's block and longer ones into a
            // buffer that becomes the record's. The code that fills them is the same.
            bytes = inline_string->inline_units;
        } else if (!QKMemoryAllocate(static_cast<size_t>(n) + 1, bytes)) {
            return false;
        }
        char *p = bytes;
        std::memcpy(p, a->native, a->length);
        p += a->length;
        if (has_separator)
            *p++ = separator_byte;
        std::memcpy(p, b->native, b->length);
        bytes[n] = 0;
        if (inline_string != nullptr) {
            r_string = inline_string;
            return true;
        }
        if (QKStringCreateOverBuffer(bytes, n, false, 0, r_string))
            return true;
        QKMemoryDeallocate(bytes);
        return false;
    }
    char16_t *units = nullptr;
    if (!QKMemoryAllocate((static_cast<size_t>(n) + 1) * sizeof(char16_t), units))
        return false;
    char16_t *p = units;
    QKStringRecordGetUnits(a, 0, a->length, p);
    p += a->length;
    if (has_separator)
        *p++ = separator;
    QKStringRecordGetUnits(b, 0, b->length, p);
    units[n] = 0;
    auto maps = [](QKStringRef x) {
        return !QKStringRecordIsUnicode(x) || (x->flags & kQKStringFlagCanBeNative) != 0;
    };
    // The result is UTF-16 here, yet it may still consist wholly of characters with native bytes,
    // for instance native "ab" joined to UTF-16 text marked as able to be native. The bit has to
    // be set then, or comparisons with equal native text would wrongly take it as a mismatch.
    uint32_t facts = (maps(a) && maps(b) && (!has_separator || QKUnicodeCharToNative(separator, separator_byte)))
                         ? kQKStringFlagCanBeNative
                         : 0;
    if (QKStringCreateOverBuffer(units, n, true, facts, r_string))
        return true;
    QKMemoryDeallocate(units);
    return false;
}

bool QKStringCreateByConcatenating(QKStringRef &r_string, QKStringRef first, QKStringRef second) {
    return QKStringConcatenate(r_string, false, 0, first, second);
}

bool QKStringCreateByConcatenatingWithSeparator(QKStringRef &r_string, char16_t separator, QKStringRef first,
                                                QKStringRef second) {
    return QKStringConcatenate(r_string, true, separator, first, second);
}

// Starts with an empty text and reserves room by opening a gap of capacity units in it. The gap
// counts as text at first, so the length is put back to 0 and the terminator written at the front.
// A buffer is allocated even for capacity 0, giving 63 units of room.
static bool QKStringCreateMutableWithFlags(uint32_t capacity, uint32_t flags, QKStringRef &r_string) {
    QKStringRef s = nullptr;
    if (!QKStringCreateRecord(kQKStringFlagMutable | flags, s))
        return false;
    if (!QKStringInsertGap(s, 0, capacity)) {
        QKValueRelease(s);
        return false;
    }
    s->length = 0;
    if (QKStringRecordIsUnicode(s))
        s->chars[0] = 0;
    else
        s->native[0] = 0;
    r_string = s;
    return true;
}

bool QKStringCreateMutable(uint32_t capacity, QKStringRef &r_string) {
    return QKStringCreateMutableWithFlags(capacity, kQKStringNativeFacts, r_string);
}

bool QKStringCreateMutableUnicode(uint32_t capacity, QKStringRef &r_string) {
    // The native facts hold for empty text, so they are set here too, although the buffer is
    // UTF-16.
    return QKStringCreateMutableWithFlags(capacity, kQKStringFlagUnicode | kQKStringNativeFacts, r_string);
}

// ---------------------------------------------------------------------------------------
// Growth.

// Beyond this many units a growing string reserves half its length again, so that a run
// of appends costs amortised constant time per unit; below it, steps of 64 units.
constexpr uint32_t kQKStringGeometricThreshold = 4096;

// Opens n units at index, moving the tail and its terminator up. The string must hold its own
// characters (resolve it first) and index may not exceed the length. The gap keeps leftover
// contents that the caller has to overwrite. On failure the text is unchanged.
bool QKStringInsertGap(QKStringRef s, uint32_t index, uint32_t n) {
    size_t unit = QKStringUnitSize(s);
    uint32_t length = s->length;
    // length + n + 1 units must fit in 32-bit byte sizes, halved for UTF-16: both forms
    // stop at 0x7FFFFFFE units.
    constexpr uint32_t limit = kQKStringMaxLength + 1;
    // The limit is compared by subtraction, so length + n can't wrap around before it is checked.
    if (n == 0x7FFFFFFFu || n > kQKStringMaxLength - length)
        return QKErrorThrow(kQKErrorOutOfMemory);
    uint32_t needed = length + n;
    if (QKStringRecordIsInline(s)) {
        // The text grows out of the record's own block into a buffer of its own.
        uint64_t allocation = (uint64_t(needed) + 64) & ~uint64_t(63);
        if (allocation > uint64_t(limit))
            allocation = limit;
        void *moved = nullptr;
        if (!QKMemoryAllocate(static_cast<size_t>(allocation) * unit, moved))
            return false;
        std::memcpy(moved, s->inline_units, (size_t(length) + 1) * unit);
        s->buffer = moved;
        s->capacity = static_cast<uint32_t>(allocation) - 1;
    }
    // A capacity of 0 means the room is unknown or exact, as after QKStringShrinkToFit or when an
    // immutable buffer has been taken over, so the buffer is reallocated even for a small change.
    if (s->capacity == 0 || s->capacity < needed || s->buffer == nullptr) {
        uint64_t allocation = (uint64_t(needed) + 64) & ~uint64_t(63);
        // For a text of 4990 units growing to 5000, this asks for 5000 + 2495 + 64, rounded down
        // to 7552 units. Growing to 100 units stays below the threshold and gets 128.
        if (needed > kQKStringGeometricThreshold)
            allocation = (uint64_t(needed) + length / 2 + 64) & ~uint64_t(63);
        if (allocation > uint64_t(limit))
            allocation = limit;
        void *grown = nullptr;
        if (!QKMemoryReallocate(s->buffer, static_cast<size_t>(allocation) * unit, grown))
            return false;
        if (s->buffer == nullptr)
            std::memset(grown, 0, unit); // a fresh buffer: terminate the empty text
        s->buffer = grown;
        s->capacity = static_cast<uint32_t>(allocation) - 1;
    }
    char *base = static_cast<char *>(s->buffer);
    // The regions may overlap, hence memmove. The extra unit is the terminator: opening 2 units at
    // index 1 of "abcd" moves the 4 units "bcd" and zero from 1 to 3.
    std::memmove(base + (size_t(index) + n) * unit, base + size_t(index) * unit, (size_t(length) - index + 1) * unit);
    s->length = needed;
    QKStringCharactersChanged(s);
    return true;
}

// Removes n units at index by moving the tail and its terminator down. The string must hold its
// own characters, and index + n may not exceed the length, or the unsigned sizes would wrap. The
// buffer keeps its size for later growth.
void QKStringCloseGap(QKStringRef s, uint32_t index, uint32_t n) {
    size_t unit = QKStringUnitSize(s);
    char *base = static_cast<char *>(s->buffer);
    std::memmove(base + size_t(index) * unit, base + (size_t(index) + n) * unit,
                 (size_t(s->length) - index - n + 1) * unit);
    s->length -= n;
    QKStringCharactersChanged(s);
}

bool QKStringShrinkToFit(QKStringRef s) {
    // Inline text and buffers without spare room count as success. If the reallocation fails, the
    // string keeps its larger buffer and stays usable, so callers may ignore the result.
    if (s->buffer == nullptr || s->capacity == 0 || QKStringRecordIsInline(s))
        return true;
    void *shrunk = nullptr;
    if (!QKMemoryReallocate(s->buffer, (size_t(s->length) + 1) * QKStringUnitSize(s), shrunk))
        return false;
    s->buffer = shrunk;
    s->capacity = s->length;
    return true;
}

// Cuts a range to the text, and a start past the end gives an empty range at the end. With length
// 5, start 3 and count 10 become 3 and 2, while start 9 and count 2 become 5 and 0.
QKStringRange QKStringClampRange(QKStringRef string, uint32_t start, uint32_t count) {
    uint32_t length = QKStringFollow(string)->length;
    uint32_t s = start < length ? start : length;
    // Limits the count so that start + count stays within 32 bits, which lets a count of
    // 0xFFFFFFFF serve as "to the end".
    uint32_t room = 0xFFFFFFFFu - start;
    uint64_t end = uint64_t(start) + (count < room ? count : room);
    if (end > length)
        end = length;
    QKStringRange r;
    r.start = s;
    r.count = end > s ? static_cast<uint32_t>(end) - s : 0;
    return r;
}

bool QKStringCopyCharsCheckingNative(uint32_t count, char16_t *destination, const char16_t *source, bool check) {
    std::memcpy(destination, source, size_t(count) * sizeof(char16_t));
    // False without a check means "not known", not "has a unit without a native byte". The units
    // are copied in either case.
    if (!check)
        return false;
    char b = 0;
    for (uint32_t i = 0; i < count; i++)
        if (!QKUnicodeCharToNative(source[i], b))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Indirect strings.

bool QKStringCreateMutableIndirect(QKStringRef target, QKStringRef &r_string) {
    // The target must be an immutable string, as its characters are shared until the new string
    // changes. It gains a reference and nothing is copied. The record carries no character facts
    // of its own, because they are read from the target.
    QKStringRef s = nullptr;
    if (!QKStringCreateRecord(kQKStringFlagIndirect | kQKStringFlagMutable, s))
        return false;
    s->target = QKValueRetain(target);
    r_string = s;
    return true;
}

// Moves a mutable string's own buffer into a new immutable record.
static bool QKStringMoveIntoImmutable(QKStringRef m, QKStringRef &r_string) {
    QKStringShrinkToFit(m); // a failed shrink keeps the larger buffer, which is harmless
    // The character facts go along to the new record, but the cached number does not.
    uint32_t facts = m->flags & kQKStringCharacterFacts;
    if (!QKStringRecordIsUnicode(m))
        facts |= kQKStringNativeFacts;
    QKStringRef s = nullptr;
    if (QKStringRecordIsInline(m)) {
        // Text in the mutable record's own block is copied into the new record's.
        bool unicode = QKStringRecordIsUnicode(m);
        if (!QKStringCreateInline(m->length, unicode, facts, s))
            return false;
        std::memcpy(s->inline_units, m->inline_units, size_t(m->length) * QKStringUnitSize(m));
        // The characters now exist in the new record, so m gives up its own. After the move
        // further down, by contrast, both records point at one buffer until the caller runs
        // QKStringBecomeIndirect, which must follow at once so that it isn't freed twice.
        QKStringReleaseBuffer(m);
        r_string = s;
        return true;
    }
    if (!QKStringCreateRecord(facts, s))
        return false;
    s->buffer = m->buffer;
    s->length = m->length;
    r_string = s;
    return true;
}

// Takes over the caller's reference to target. The old buffer is forgotten, not freed, so it must
// already belong to the target or have been released. The facts and the cached number are cleared
// because they are now read from the target.
static void QKStringBecomeIndirect(QKStringRef m, QKStringRef target) {
    m->buffer = nullptr;
    m->capacity = 0;
    m->target = target;
    m->flags &= ~(kQKStringCharacterFacts | kQKStringFlagNumberCached);
    m->flags |= kQKStringFlagIndirect;
}

// The text goes into a new immutable target that m alone refers to. The string must be mutable and
// not yet indirect. On failure it still holds its own text.
bool QKStringMakeIndirect(QKStringRef m) {
    QKStringRef target = nullptr;
    if (!QKStringMoveIntoImmutable(m, target))
        return false;
    QKStringBecomeIndirect(m, target);
    return true;
}

// Like QKStringMakeIndirect, but it also gives the caller a reference to the target, and empty
// text shares kQKEmptyString in place of a record of its own. The next change to m then finds a
// target with more than one holder and copies it, so r_copy keeps the old text.
bool QKStringSnapshot(QKStringRef m, QKStringRef &r_copy) {
    QKStringRef target = nullptr;
    if (m->length == 0) {
        QKStringReleaseBuffer(m);
        target = QKStringEmpty();
    } else if (!QKStringMoveIntoImmutable(m, target)) {
        return false;
    }
    QKStringBecomeIndirect(m, target);
    r_copy = QKValueRetain(target);
    return true;
}

// Must run before a string's characters are changed in place. A string that already holds its
// characters is left as it is. If a copy can't be allocated, m stays indirect and keeps its text.
bool QKStringResolveIndirect(QKStringRef m) {
    if (!QKStringRecordIsIndirect(m))
        return true;
    // The target is kept in a local because setting m->length overwrites m->target.
    QKStringRef t = m->target;
    uint32_t facts = t->flags & kQKStringCharacterFacts;
    // Inline characters lie inside the target's own block, so they can't be taken over even by the
    // only holder.
    if (t->references == 1 && !QKStringRecordIsInline(t)) {
        // The only holder: take the buffer over. The target leaves the uniquing table
        // before it loses its text, since its slot is found by the text's hash.
        QKUniqueTableRemove(t);
        m->buffer = t->buffer;
        m->length = t->length;
        m->capacity = t->capacity;
        // The target is emptied so that releasing it below doesn't free the buffer m has just
        // taken.
        t->buffer = nullptr;
        t->length = 0;
    } else {
        size_t unit = QKStringRecordIsUnicode(t) ? 2 : 1;
        size_t size = (size_t(t->length) + 1) * unit;
        // The size counts the terminator, so 3 UTF-16 units take (3 + 1) * 2 = 8 bytes. The room
        // is in m's own block, and capacity 0 makes the next growth move the text out of it.
        if (size <= kQKStringInlineBytes) {
            std::memcpy(m->inline_units, t->buffer, size);
            m->buffer = m->inline_units;
            m->length = t->length;
            m->capacity = 0;
        } else {
            void *copy = nullptr;
            if (!QKMemoryAllocateCopy(t->buffer, size, copy))
                return false;
            m->buffer = copy;
            m->length = t->length;
            m->capacity = t->length;
        }
    }
    // The facts were read from the target before it could go. The cached number is dropped, since
    // m is about to hold text that can change.
    m->flags = (m->flags & ~(kQKStringFlagIndirect | kQKStringCharacterFacts | kQKStringFlagNumberCached)) | facts;
    QKValueRelease(t);
    return true;
}

// An indirect string has no buffer of its own, just a reference to its target. Other strings
// release their buffer.
void QKStringDestroy(QKStringRef s) {
    if (QKStringRecordIsIndirect(s))
        QKValueRelease(s->target);
    else
        QKStringReleaseBuffer(s);
}

// ---------------------------------------------------------------------------------------
// Copies and mutability.

bool QKStringCopy(QKStringRef string, QKStringRef &r_copy) {
    // Answers an immutable string without touching the caller's reference. A mutable string that
    // holds its own text is itself turned indirect over the result, so taking a copy changes how
    // the source is stored, though not what it says. Further copies before the next change then
    // merely retain that target.
    if (!QKStringRecordIsMutable(string)) {
        r_copy = QKValueRetain(string);
        return true;
    }
    if (QKStringRecordIsIndirect(string)) {
        r_copy = QKValueRetain(string->target);
        return true;
    }
    return QKStringSnapshot(string, r_copy);
}

// Uses up the caller's reference, on success only. A sole holder lets the record itself become the
// answer, which saves both a copy and a new record.
bool QKStringCopyAndRelease(QKStringRef string, QKStringRef &r_copy) {
    if (!QKStringRecordIsMutable(string)) {
        r_copy = string;
        return true;
    }
    if (QKStringRecordIsIndirect(string)) {
        // The target is retained before the string goes, since that string may hold the last
        // reference to it.
        r_copy = QKValueRetain(string->target);
        QKValueRelease(string);
        return true;
    }
    if (string->references == 1) {
        if (string->length == 0) {
            QKValueRelease(string);
            r_copy = QKStringEmpty();
            return true;
        }
        QKStringShrinkToFit(string);
        string->flags &= ~kQKStringFlagMutable;
        // The shrink may have failed and left spare room, but immutable strings carry capacity 0.
        string->capacity = 0;
        r_copy = string;
        return true;
    }
    if (!QKStringMakeIndirect(string))
        return false;
    r_copy = QKValueRetain(string->target);
    QKValueRelease(string);
    return true;
}

bool QKStringCopyWithRelease(QKStringRef string, bool release, QKStringRef &r_copy) {
    return release ? QKStringCopyAndRelease(string, r_copy) : QKStringCopy(string, r_copy);
}

// Both the source and the copy end up sharing one immutable target. A mutable source with its own
// text is made indirect first, as sharing its live buffer would let a change in one show in the
// other.
bool QKStringMutableCopy(QKStringRef string, QKStringRef &r_copy) {
    if (!QKStringRecordIsMutable(string))
        return QKStringCreateMutableIndirect(string, r_copy);
    if (!QKStringRecordIsIndirect(string) && !QKStringMakeIndirect(string))
        return false;
    return QKStringCreateMutableIndirect(string->target, r_copy);
}

bool QKStringMutableCopyAndRelease(QKStringRef string, QKStringRef &r_copy) {
    // With a single reference nobody else can see the change, so the same record is handed back as
    // mutable. If the string is shared, a copy is made and the caller's reference is released.
    if (string->references == 1) {
        if (!QKStringRecordIsMutable(string)) {
            // About to change: it must not stay the uniquing table's instance.
            QKUniqueTableRemove(string);
            string->flags |= kQKStringFlagMutable;
        }
        r_copy = string;
        return true;
    }
    if (!QKStringMutableCopy(string, r_copy))
        return false;
    QKValueRelease(string);
    return true;
}

bool QKStringCopySubstring(QKStringRef string, uint32_t start, uint32_t count, QKStringRef &r_copy) {
    QKStringRef s = QKStringFollow(string);
    // A count beyond the end means the whole text, which QKStringCopy can share without copying
    // characters.
    if (start == 0 && count > s->length)
        return QKStringCopy(string, r_copy);
    QKStringRange r = QKStringClampRange(string, start, count);
    if (QKStringRecordIsUnicode(s))
        return QKStringCreateWithChars(s->chars + r.start, r.count, r_copy);
    return QKStringCreateWithNativeChars(s->native + r.start, r.count, r_copy);
}

bool QKStringCopySubstringAndRelease(QKStringRef string, uint32_t start, uint32_t count, QKStringRef &r_copy) {
    if (!QKStringCopySubstring(string, start, count, r_copy))
        return false;
    QKValueRelease(string);
    return true;
}

// Always copies the characters, and keeps the source's storage form instead of narrowing it.
bool QKStringMutableCopySubstring(QKStringRef string, uint32_t start, uint32_t count, QKStringRef &r_copy) {
    QKStringRef s = QKStringFollow(string);
    QKStringRange r = QKStringClampRange(string, start, count);
    bool unicode = QKStringRecordIsUnicode(s);
    QKStringRef m = nullptr;
    if (!(unicode ? QKStringCreateMutableUnicode(r.count, m) : QKStringCreateMutable(r.count, m)))
        return false;
    size_t unit = unicode ? 2 : 1;
    std::memcpy(m->buffer, static_cast<char *>(s->buffer) + size_t(r.start) * unit, size_t(r.count) * unit);
    std::memset(static_cast<char *>(m->buffer) + size_t(r.count) * unit, 0, unit);
    m->length = r.count;
    if (unicode) {
        // Only the "all native" fact is sure to hold for a part of the text, and a part
        // may have it when the whole has not.
        m->flags &= ~kQKStringNativeFacts;
        m->flags |= (s->flags & kQKStringFlagCanBeNative) != 0 ? kQKStringFlagCanBeNative
                                                                : QKStringNativeFactOf(m->chars, r.count);
    }
    r_copy = m;
    return true;
}

bool QKStringMutableCopySubstringAndRelease(QKStringRef string, uint32_t start, uint32_t count,
                                            QKStringRef &r_copy) {
    if (!QKStringMutableCopySubstring(string, start, count, r_copy))
        return false;
    QKValueRelease(string);
    return true;
}

// Works on a private copy because QKStringNativize changes the string it is given. Text that is
// native already goes straight to QKStringCopy.
bool QKStringCopyAsNative(QKStringRef string, QKStringRef &r_copy) {
    if (!QKStringRecordIsUnicode(QKStringFollow(string)))
        return QKStringCopy(string, r_copy);
    QKStringRef m = nullptr;
    if (!QKStringMutableCopy(string, m))
        return false;
    if (!QKStringResolveIndirect(m)) {
        QKValueRelease(m);
        return false;
    }
    QKStringNativize(m);
    // By now m has one reference and its own buffer, so this makes it immutable in place, a path
    // that can't fail and leave m behind.
    return QKStringCopyAndRelease(m, r_copy);
}

bool QKStringIsMutable(QKStringRef string) { return QKStringRecordIsMutable(string); }

// ---------------------------------------------------------------------------------------
// Accessors.

uint32_t QKStringGetLength(QKStringRef string) { return QKStringFollow(string)->length; }

// Null counts as empty here, while QKStringGetLength follows the pointer without a test.
bool QKStringIsEmpty(QKStringRef string) { return string == nullptr || QKStringFollow(string)->length == 0; }

bool QKStringIsNative(QKStringRef string) { return !QKStringRecordIsUnicode(QKStringFollow(string)); }

bool QKStringCanBeNative(QKStringRef string) {
    QKStringRef s = QKStringFollow(string);
    return !QKStringRecordIsUnicode(s) || (s->flags & kQKStringFlagCanBeNative) != 0;
}

// The index is not checked and must be below the length. It counts stored units, so half of a
// surrogate pair can be the answer. QKStringGetCodepointAtIndex is the one that counts code
// points.
char16_t QKStringGetCharAtIndex(QKStringRef string, uint32_t index) {
    QKStringRef s = QKStringFollow(string);
    return QKStringRecordIsUnicode(s) ? s->chars[index] : QKNativeCharToUnicode(s->native[index]);
}

char QKStringGetNativeCharAtIndex(QKStringRef string, uint32_t index) {
    QKStringRef s = QKStringFollow(string);
    return QKStringRecordIsUnicode(s) ? QKUnicodeCharToNativeLossy(s->chars[index]) : s->native[index];
}

static bool QKIsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
static bool QKIsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

uint32_t QKStringGetCodepointAtIndex(QKStringRef string, uint32_t index) {
    QKStringRef s = QKStringFollow(string);
    if (!QKStringRecordIsUnicode(s))
        return index < s->length ? QKNativeCharToUnicode(s->native[index]) : 0;
    // Code-point index to code-unit index: a surrogate pair counts as one.
    uint32_t unit = 0;
    // Without surrogates the two indexes are equal and the walk from the start is skipped.
    // Otherwise, with the units D83D DE00 0041, index 1 leads to unit 2, which is "A". The walk
    // takes time in proportion to index.
    if ((s->flags & kQKStringFlagNoSurrogates) != 0) {
        unit = index;
    } else {
        for (uint32_t k = 0; k < index && unit < s->length; k++)
            unit += (QKIsHighSurrogate(s->chars[unit]) && unit + 1 < s->length && QKIsLowSurrogate(s->chars[unit + 1]))
                        ? 2
                        : 1;
    }
    // An index past the end answers 0, which can't be told from a zero character in the text. A
    // lone surrogate is answered as its own value.
    if (unit >= s->length)
        return 0;
    char16_t u = s->chars[unit];
    if (QKIsHighSurrogate(u) && unit + 1 < s->length && QKIsLowSurrogate(s->chars[unit + 1]))
        return QKUnicodeSurrogatesToCodepoint(u, s->chars[unit + 1]);
    return u;
}

// The range is cut to the text first, and the answer is the number of units written. The buffer
// gets no terminator.
uint32_t QKStringGetChars(QKStringRef string, uint32_t start, uint32_t count, char16_t *buffer) {
    QKStringRef s = QKStringFollow(string);
    QKStringRange r = QKStringClampRange(s, start, count);
    QKStringRecordGetUnits(s, r.start, r.count, buffer);
    return r.count;
}

uint32_t QKStringGetNativeChars(QKStringRef string, uint32_t start, uint32_t count, char *buffer) {
    QKStringRef s = QKStringFollow(string);
    QKStringRange r = QKStringClampRange(s, start, count);
    if (QKStringRecordIsUnicode(s)) {
        uint32_t n = 0;
        // A unit without a native byte becomes '?', so the byte count equals the unit count and n
        // isn't needed.
        QKUnicodeCharsToNative(s->chars + r.start, r.count, buffer, n, '?');
    } else {
        std::memcpy(buffer, s->native + r.start, r.count);
    }
    return r.count;
}

bool QKStringIsValidSurrogatePair(QKStringRef string, uint32_t index) {
    QKStringRef s = QKStringFollow(string);
    return QKStringRecordIsUnicode(s) && uint64_t(index) + 1 < s->length && QKIsHighSurrogate(s->chars[index]) &&
           QKIsLowSurrogate(s->chars[index + 1]);
}

bool QKStringGetNoSurrogatesFlag(QKStringRef string) {
    return (QKStringFollow(string)->flags & kQKStringFlagNoSurrogates) != 0;
}

bool QKStringGetNoCombiningFlag(QKStringRef string) {
    return (QKStringFollow(string)->flags & kQKStringFlagNoCombining) != 0;
}

bool QKStringSetNumericValue(QKStringRef string, double value) {
    QKStringRef s = string;
    if (QKStringRecordIsMutable(s)) {
        // A number is refused for a string that holds changeable text, since a later change would
        // make it stale. For an indirect string it is kept on the immutable target, where all
        // strings sharing that target find it.
        if (!QKStringRecordIsIndirect(s))
            return false;
        s = s->target;
    }
    s->number = value;
    s->flags |= kQKStringFlagNumberCached;
    return true;
}

bool QKStringGetNumericValue(QKStringRef string, double &r_value) {
    QKStringRef s = QKStringFollow(string);
    // On false, r_value is left untouched. A newly created string has no number until
    // QKStringSetNumericValue gives it one.
    if ((s->flags & kQKStringFlagNumberCached) == 0)
        return false;
    r_value = s->number;
    return true;
}

// ---------------------------------------------------------------------------------------
// Storage-form changes.

char *QKStringGetNativeCharPtr(QKStringRef string) {
    // Answers null for UTF-16 text instead of converting it. An indirect string is resolved first,
    // so the pointer leads to this string's own characters and not to shared ones.
    if (QKStringRecordIsUnicode(QKStringFollow(string)))
        return nullptr;
    if (!QKStringResolveIndirect(string))
        return nullptr;
    return string->native;
}

char16_t *QKStringGetCharPtr(QKStringRef string) {
    // Converts native text to UTF-16 first. An indirect string whose target is already UTF-16
    // stays indirect, so the pointer then leads into characters that other strings may share.
    if (!QKStringUnicodify(string))
        return nullptr;
    return QKStringFollow(string)->chars;
}

// Changes the storage form in place, for immutable strings as well, since the text itself stays
// the same.
bool QKStringUnicodify(QKStringRef string) {
    if (QKStringRecordIsUnicode(QKStringFollow(string)))
        return true;
    if (!QKStringResolveIndirect(string))
        return false;
    QKStringRef s = string;
    // Capacity counts units, not bytes, so it stays true only if the wider buffer has as many
    // units: a capacity of 63 needs 64 units, or 128 bytes.
    size_t units = (s->capacity != 0 ? size_t(s->capacity) : size_t(s->length)) + 1;
    char16_t *wide = nullptr;
    if (!QKMemoryAllocate(units * sizeof(char16_t), wide))
        return false;
    QKNativeCharsToUnicode(s->native, s->length, wide);
    wide[s->length] = 0;
    QKStringReleaseBuffer(s);
    s->chars = wide;
    // All the characters came from native bytes, so the native facts still hold for the UTF-16
    // form.
    s->flags |= kQKStringFlagUnicode | kQKStringNativeFacts;
    QKStringCharactersChanged(s);
    return true;
}

// Where no break iterator can be had (ICU without its break data), graphemes are taken as a
// code point with the marks that extend it (Grapheme_Extend, spacing marks, joiners and
// what a joiner joins), and CR LF.
static uint32_t QKStringNextGraphemeApproximately(const char16_t *text, uint32_t count, uint32_t i) {
    // Reads one code point and answers the index after it. A surrogate without its partner is
    // taken as a code point of its own, so the walk moves on even in broken text.
    auto next = [&](uint32_t at, uint32_t &r_cp) {
        uint32_t c = text[at];
        if (QKIsHighSurrogate(c) && at + 1 < count && QKIsLowSurrogate(text[at + 1])) {
            r_cp = QKUnicodeSurrogatesToCodepoint(text[at], text[at + 1]);
            return at + 2;
        }
        r_cp = c;
        return at + 1;
    };
    uint32_t cp = 0;
    uint32_t end = next(i, cp);
    if (cp == '\r' && end < count && text[end] == '\n')
        return end + 1;
    // A line break ends its grapheme at once, so a combining mark after it starts a new one.
    if (cp == '\r' || cp == '\n')
        return end;
    bool joined = false;
    while (end < count) {
        uint32_t c = 0;
        uint32_t after = next(end, c);
        // In "e", U+0301, "x" the accent extends the "e" and the grapheme ends at index 2. After a
        // joiner (U+200D) the next code point is drawn in whatever it is.
        bool extends = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) ||
                       u_charType(static_cast<UChar32>(c)) == U_COMBINING_SPACING_MARK || c == 0x200D || joined;
        if (!extends)
            break;
        joined = c == 0x200D;
        end = after;
    }
    return end;
}

// The lossy walk of text that has characters without native bytes: the NFC form, then one
// byte per grapheme (the byte of a one-unit grapheme that has one, CR LF as two bytes, '?'
// for every other grapheme). Writes at most count bytes; answers the bytes written.
// The graphemes are those of the engine's "en_US" locale. Where ICU has no break data,
// graphemes are found from the character properties.
static uint32_t QKStringNativizeLossy(const char16_t *chars, uint32_t count, char *out) {
    char16_t *nfc = nullptr;
    uint32_t nfc_count = 0;
    const char16_t *text = chars;
    uint32_t text_count = count;
    // If normalising fails, the walk goes over the text as given, so a base letter and its accent
    // become '?' where the composed letter might have had a byte.
    if (QKStringNormalizeCharsNFC(chars, count, nfc, nfc_count)) {
        text = nfc;
        text_count = nfc_count;
    }
    uint32_t written = 0;
    auto grapheme = [&](uint32_t begin, uint32_t n) {
        char b = 0;
        if (n == 1 && QKUnicodeCharToNative(text[begin], b)) {
            out[written++] = b;
        } else if (n == 2 && text[begin] == '\r' && text[begin + 1] == '\n' && written + 2 <= count) {
            out[written++] = '\r';
            out[written++] = '\n';
        } else {
            out[written++] = '?';
        }
    };
    bool walked = false;
    QKStringRef temporary = nullptr;
    QKBreakIteratorRef graphemes = nullptr;
    if (QKLocaleGetBasic() != nullptr && QKStringCreateWithChars(text, text_count, temporary)) {
        if (QKLocaleBreakIteratorCreate(QKLocaleGetBasic(), kQKBreakIteratorTypeCharacter, graphemes) &&
            QKBreakIteratorSetText(graphemes, temporary)) {
            // The iterator walks its own copy of the units, the same as text.
            int32_t begin = 0;
            // The iterator gives the end of each grapheme, which is the start of the next. The
            // limit on written matters because normalised text can be longer than the count the
            // output was sized for.
            for (int32_t end = QKBreakIteratorNext(graphemes); end != kQKBreakIteratorDone && written < count;
                 begin = end, end = QKBreakIteratorNext(graphemes))
                grapheme(static_cast<uint32_t>(begin), static_cast<uint32_t>(end - begin));
            walked = true;
        }
        QKBreakIteratorDestroy(graphemes);
        QKValueRelease(temporary);
    }
    if (!walked) {
        QKErrorFetch(); // the fallback below needs no memory
        // The second walk starts again from the beginning of the text, so the output does too.
        written = 0;
        for (uint32_t i = 0; i < text_count && written < count;) {
            uint32_t end = QKStringNextGraphemeApproximately(text, text_count, i);
            grapheme(i, end - i);
            i = end;
        }
    }
    QKMemoryDeallocate(nfc);
    return written;
}

// Changes the string in place, even an immutable one, and may change its text and length. It
// answers the resulting length. When memory runs out it answers the old length and the text stays
// UTF-16, so a caller that needs bytes must check the storage form, as
// QKStringGetNativeCharsAndLength does.
uint32_t QKStringNativize(QKStringRef string) {
    if (!QKStringRecordIsUnicode(QKStringFollow(string)))
        return QKStringFollow(string)->length;
    if (!QKStringResolveIndirect(string))
        return QKStringFollow(string)->length;
    QKStringRef s = string;
    // A mutable string keeps its capacity, so the new buffer must hold it.
    size_t room = (s->capacity > s->length ? size_t(s->capacity) : size_t(s->length)) + 1;
    char *bytes = nullptr;
    if (!QKMemoryAllocate(room, bytes))
        return s->length;
    uint32_t n = 0;
    // The plain conversion succeeds if every unit has a byte. Otherwise the buffer is filled again
    // by grapheme, and the result may be shorter: "e" with U+0301 is two units but at most one
    // byte.
    if (!QKUnicodeCharsToNative(s->chars, s->length, bytes, n, '?'))
        n = QKStringNativizeLossy(s->chars, s->length, bytes);
    // The length + 1 bytes suffice, because neither conversion writes more bytes than there were
    // units.
    bytes[n] = 0;
    QKStringReleaseBuffer(s);
    s->native = bytes;
    s->length = n;
    s->flags = (s->flags & ~kQKStringFlagUnicode) | kQKStringNativeFacts;
    QKStringCharactersChanged(s);
    return n;
}

uint32_t QKStringMakeNative(QKStringRef string) { return QKStringNativize(string); }

const char *QKStringGetNativeCharsAndLength(QKStringRef string, uint32_t &r_length) {
    r_length = QKStringNativize(string);
    QKStringRef s = QKStringFollow(string);
    // Null tells that the conversion failed, although r_length has been set.
    return QKStringRecordIsUnicode(s) ? nullptr : s->native;
}

// The pointer belongs to the string, or to its target, and must not be freed. It may go stale when
// the string changes or is released. A zero byte inside the text ends it early for C functions.
const char *QKStringGetCString(QKStringRef string) {
    if (string == nullptr)
        return nullptr;
    uint32_t length = 0;
    return QKStringGetNativeCharsAndLength(string, length);
}

// ---------------------------------------------------------------------------------------
// Conversions to new buffers.

bool QKStringConvertToChars(QKStringRef string, char16_t *&r_chars, uint32_t &r_count) {
    // The buffer comes from the library's allocator and becomes the caller's. It is terminated,
    // but the count leaves the terminator out. The string is just read, unlike with
    // QKStringGetCharPtr.
    QKStringRef s = QKStringFollow(string);
    char16_t *units = nullptr;
    if (!QKMemoryAllocate((size_t(s->length) + 1) * sizeof(char16_t), units))
        return false;
    QKStringRecordGetUnits(s, 0, s->length, units);
    units[s->length] = 0;
    r_chars = units;
    r_count = s->length;
    return true;
}

bool QKStringConvertToWString(QKStringRef string, char16_t *&r_wstring) {
    uint32_t count = 0;
    return QKStringConvertToChars(string, r_wstring, count);
}

// Gives one byte per unit, with '?' for units without one, so the count equals the string's
// length. QKStringNativize differs in replacing whole graphemes and changing the string itself.
bool QKStringConvertToNative(QKStringRef string, char *&r_chars, uint32_t &r_count) {
    QKStringRef s = QKStringFollow(string);
    char *bytes = nullptr;
    if (!QKMemoryAllocate(size_t(s->length) + 1, bytes))
        return false;
    QKStringGetNativeChars(s, 0, s->length, bytes);
    bytes[s->length] = 0;
    r_chars = bytes;
    r_count = s->length;
    return true;
}

bool QKStringConvertToCString(QKStringRef string, char *&r_cstring) {
    uint32_t count = 0;
    return QKStringConvertToNative(string, r_cstring, count);
}

bool QKStringConvertToASCII(QKStringRef string, char *&r_chars, uint32_t &r_count) {
    if (!QKStringConvertToNative(string, r_chars, r_count))
        return false;
    for (uint32_t i = 0; i < r_count; i++)
        if (static_cast<uint8_t>(r_chars[i]) >= 0x80)
            r_chars[i] = '?';
    return true;
}

// UTF-8 of a record's text. Native text goes through its UTF-16 units in pieces.
static uint32_t QKStringRecordEncodeUTF8(QKStringRef s, char *out, uint32_t capacity) {
    if (QKStringRecordIsUnicode(s))
        return QKUTF8EncodeChars(s->chars, s->length, out, capacity);
    uint32_t produced = 0;
    char16_t piece[256];
    for (uint32_t i = 0; i < s->length; i += 256) {
        // A native text of 600 characters goes through in pieces of 256, 256 and 88, which needs
        // no memory beyond the stack.
        uint32_t n = s->length - i < 256 ? s->length - i : 256;
        QKNativeCharsToUnicode(s->native + i, n, piece);
        // A null output makes this a counting pass, and produced still adds up the bytes needed.
        // With an output, each piece gets the room the earlier ones left.
        produced += QKUTF8EncodeChars(piece, n, out == nullptr ? nullptr : out + produced,
                                      out == nullptr ? 0 : capacity - produced);
    }
    return produced;
}

bool QKStringConvertToUTF8(QKStringRef string, char *&r_chars, uint32_t &r_count) {
    QKStringRef s = QKStringFollow(string);
    // The text is encoded twice, first to learn the size and then to write. The count is in bytes
    // and leaves out the terminator, which relies on QKMemoryNew handing back cleared memory.
    uint32_t n = QKStringRecordEncodeUTF8(s, nullptr, 0);
    char *bytes = nullptr;
    if (!QKMemoryNew(size_t(n) + 1, bytes))
        return false;
    if (n != 0)
        QKStringRecordEncodeUTF8(s, bytes, n);
    r_chars = bytes;
    r_count = n;
    return true;
}

bool QKStringConvertToUTF8String(QKStringRef string, char *&r_cstring) {
    uint32_t count = 0;
    return QKStringConvertToUTF8(string, r_cstring, count);
}

bool QKStringConvertToUTF32(QKStringRef string, uint32_t *&r_codepoints, uint32_t &r_count) {
    QKStringRef s = QKStringFollow(string);
    uint32_t *cps = nullptr;
    // No text has more code points than units, so length + 1 is enough. The surplus from surrogate
    // pairs is trimmed at the end.
    if (!QKMemoryAllocate((size_t(s->length) + 1) * sizeof(uint32_t), cps))
        return false;
    uint32_t n = 0;
    if (!QKStringRecordIsUnicode(s)) {
        for (uint32_t i = 0; i < s->length; i++)
            cps[n++] = QKNativeCharToUnicode(s->native[i]);
    } else {
        const char16_t *u = s->chars;
        for (uint32_t i = 0; i < s->length; i++) {
            if (QKIsHighSurrogate(u[i]) && i + 1 < s->length) {
                // A high surrogate followed by another kind of unit makes the whole conversion
                // fail. One at the very end of the text, or a low surrogate on its own, is passed
                // through as its plain value.
                if (!QKIsLowSurrogate(u[i + 1])) {
                    QKMemoryDeallocate(cps);
                    return false;
                }
                cps[n++] = QKUnicodeSurrogatesToCodepoint(u[i], u[i + 1]);
                i++;
            } else {
                cps[n++] = u[i];
            }
        }
    }
    cps[n] = 0;
    uint32_t *trimmed = nullptr;
    // A failed trim is harmless, as the larger buffer is still valid and is handed out as it is.
    if (QKMemoryReallocateTyped(cps, (size_t(n) + 1) * sizeof(uint32_t), trimmed))
        cps = trimmed;
    r_codepoints = cps;
    r_count = n;
    return true;
}

bool QKStringConvertToConsoleChars(QKStringRef string, char *&r_chars, uint32_t &r_count) {
    // The encoder takes zero-terminated UTF-16, so the string itself is switched to that form and
    // stays in it.
    if (!QKStringUnicodify(string))
        return false;
    QKStringRef s = QKStringFollow(string);
    // The text up to its first zero unit, with its terminator.
    uint32_t size = 0;
    // The size includes the terminator, so even an empty text needs at least one byte and a size
    // of 0 counts as failure.
    if (!QKPlatformConsoleEncode(s->chars, nullptr, 0, size) || size == 0)
        return false;
    char *bytes = nullptr;
    if (!QKMemoryAllocate(size, bytes))
        return false;
    uint32_t written = 0;
    if (!QKPlatformConsoleEncode(s->chars, bytes, size, written) || written == 0) {
        QKMemoryDeallocate(bytes);
        return false;
    }
    bytes[written - 1] = 0;
    r_chars = bytes;
    // The terminator is left out of the count: 6 bytes written means 5 bytes of text.
    r_count = written - 1;
    return true;
}

static void QKSwapBytes(void *bytes, uint32_t count, uint32_t unit) {
    uint8_t *p = static_cast<uint8_t *>(bytes);
    // Reverses the bytes within each unit, so a 4-byte unit has bytes 0 and 3 exchanged, then 1
    // and 2. An incomplete unit at the end is left alone.
    for (uint32_t i = 0; i + unit <= count; i += unit)
        for (uint32_t a = 0, b = unit - 1; a < b; a++, b--) {
            uint8_t t = p[i + a];
            p[i + a] = p[i + b];
            p[i + b] = t;
        }
}

bool QKStringConvertToBytes(QKStringRef string, QKStringEncoding encoding, bool flag, void *&r_bytes,
                            uint32_t &r_count) {
    // The count is in bytes for all encodings, so UTF-16 "AB" gives 4. The buffer is the caller's.
    // An unknown encoding answers false and leaves both results untouched.
    switch (encoding) {
    case kQKStringEncodingASCII: {
        char *chars = nullptr;
        if (!QKStringConvertToASCII(string, chars, r_count))
            return false;
        r_bytes = chars;
        return true;
    }
    case kQKStringEncodingNative: {
        char *chars = nullptr;
        if (!QKStringConvertToNative(string, chars, r_count))
            return false;
        r_bytes = chars;
        return true;
    }
    case kQKStringEncodingUTF8: {
        char *chars = nullptr;
        if (!QKStringConvertToUTF8(string, chars, r_count))
            return false;
        r_bytes = chars;
        return true;
    }
    case kQKStringEncodingUTF16LE:
    case kQKStringEncodingUTF16:
    case kQKStringEncodingUTF16BE: {
        char16_t *units = nullptr;
        uint32_t n = 0;
        if (!QKStringConvertToChars(string, units, n))
            return false;
        // The units are handed out as they lie in memory and swapped just for big-endian, so this
        // counts on a little-endian host. The decoding functions make no such assumption, as they
        // build values by shifts.
        if (encoding == kQKStringEncodingUTF16BE)
            QKSwapBytes(units, n * 2, 2);
        r_bytes = units;
        r_count = n * 2;
        return true;
    }
    case kQKStringEncodingUTF32LE:
    case kQKStringEncodingUTF32:
    case kQKStringEncodingUTF32BE: {
        uint32_t *cps = nullptr;
        uint32_t n = 0;
        if (!QKStringConvertToUTF32(string, cps, n))
            return false;
        if (encoding == kQKStringEncodingUTF32BE)
            QKSwapBytes(cps, n * 4, 4);
        r_bytes = cps;
        r_count = n * 4;
        return true;
    }
    default:
        return false;
    }
}

bool QKStringEncode(QKStringRef string, QKStringEncoding encoding, bool flag, QKData *&r_data) {
    void *bytes = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToBytes(string, encoding, flag, bytes, count))
        return false;
    // The data object takes the buffer over on success. On failure it is still ours, so it is
    // freed here.
    if (QKDataCreateWithBytesAndRelease(bytes, count, r_data))
        return true;
    QKMemoryDeallocate(bytes);
    return false;
}

bool QKStringEncodeAndRelease(QKStringRef string, QKStringEncoding encoding, bool flag, QKData *&r_data) {
    if (!QKStringEncode(string, encoding, flag, r_data))
        return false;
    QKValueRelease(string);
    return true;
}

bool QKStringNormalizeCharsNFC(const char16_t *chars, uint32_t count, char16_t *&r_chars, uint32_t &r_count) {
    return QKUnicodeNormalizeNFC(chars, count, r_chars, r_count);
}

static bool QKStringNormalizeAndConvert(QKStringRef string, char *&r_chars, uint32_t &r_count) {
    QKStringRef s = QKStringFollow(string);
    // Native text is converted as it stands, with no normalising.
    if (!QKStringRecordIsUnicode(s))
        return QKStringConvertToNative(s, r_chars, r_count);
    char16_t *nfc = nullptr;
    uint32_t n = 0;
    if (!QKStringNormalizeCharsNFC(s->chars, s->length, nfc, n))
        return false;
    char *bytes = nullptr;
    if (!QKMemoryAllocate(size_t(n) + 1, bytes)) {
        QKMemoryDeallocate(nfc);
        return false;
    }
    uint32_t count = 0;
    // Composing first lets a letter and its accent share a single byte where the native encoding
    // has one. What remains is turned into one byte per unit, so the count is the normalised
    // length n and may differ from the string's.
    QKUnicodeCharsToNative(nfc, n, bytes, count, '?');
    bytes[n] = 0;
    QKMemoryDeallocate(nfc);
    r_chars = bytes;
    r_count = n;
    return true;
}

bool QKStringNormalizeAndConvertToNative(QKStringRef string, char *&r_chars, uint32_t &r_count) {
    return QKStringNormalizeAndConvert(string, r_chars, r_count);
}

bool QKStringNormalizeAndConvertToCString(QKStringRef string, char *&r_cstring) {
    uint32_t count = 0;
    return QKStringNormalizeAndConvert(string, r_cstring, count);
}

// Gives the stored values without any mapping between encodings: the native byte 0xE9 becomes unit
// 0x00E9, even if that byte stands for another character. QKStringConvertToChars is the one that
// maps them.
bool QKStringCopyStoredChars(QKStringRef string, char16_t *&r_chars, uint32_t &r_count) {
    QKStringRef s = QKStringFollow(string);
    char16_t *units = nullptr;
    if (!QKMemoryNewArray(size_t(s->length) + 1, sizeof(char16_t), units))
        return false;
    if (QKStringRecordIsUnicode(s))
        std::memcpy(units, s->chars, size_t(s->length) * sizeof(char16_t));
    else
        for (uint32_t i = 0; i < s->length; i++)
            units[i] = static_cast<uint8_t>(s->native[i]);
    r_chars = units;
    r_count = s->length;
    return true;
}

bool QKStringCopyStoredNativeChars(QKStringRef string, char *&r_chars, uint32_t &r_count) {
    QKStringRef s = QKStringFollow(string);
    char *bytes = nullptr;
    if (!QKMemoryNew(size_t(s->length) + 1, bytes))
        return false;
    if (QKStringRecordIsUnicode(s))
        for (uint32_t i = 0; i < s->length; i++)
            bytes[i] = static_cast<char>(s->chars[i]);
    else
        std::memcpy(bytes, s->native, s->length);
    r_chars = bytes;
    r_count = s->length;
    return true;
}

// ---------------------------------------------------------------------------------------
// Generic value operations.

static void QKStringValueDestroy(QKValueRef value) { QKStringDestroy(static_cast<QKStringRef>(value)); }

static uint32_t QKStringValueHashOp(QKValueRef value) { return QKStringValueHash(static_cast<QKStringRef>(value)); }

static bool QKStringValueIsEqualOp(QKValueRef value, QKValueRef other) {
    return QKStringValueIsEqual(static_cast<QKStringRef>(value), static_cast<QKStringRef>(other));
}

static bool QKStringValueCopyOp(QKValueRef value, bool release, QKValueRef &r_copy) {
    // A typed local is needed because the generic reference can't be bound to a string pointer. It
    // also leaves r_copy untouched on failure.
    QKStringRef copy = nullptr;
    if (!QKStringCopyWithRelease(static_cast<QKStringRef>(value), release, copy))
        return false;
    r_copy = copy;
    return true;
}

// The text in double quotes ("\"%@\"").
static bool QKStringValueDescribe(QKValueRef value, QKStringRef &r_description) {
    return QKStringDescribe(static_cast<QKStringRef>(value), r_description);
}

// The entries cast the generic value to a string without checking, so this table must be used just
// for values with the string type code.
const QKValueTypeOperations kQKStringTypeOperations = {
    .destroy = QKStringValueDestroy,
    .hash = QKStringValueHashOp,
    .is_equal = QKStringValueIsEqualOp,
    .copy = QKStringValueCopyOp,
    .describe = QKStringValueDescribe,
};

// ---------------------------------------------------------------------------------------
// Library set-up.

static QKStringRef *const s_constant_strings[] = {
    &kQKTrueString, &kQKFalseString, &kQKMixedString, &kQKCommaString, &kQKNewlineString, &kQKTabString,
};
// Runs parallel to s_constant_strings: text i goes into constant i, as "," at index 3 goes to
// kQKCommaString. The two lists must keep the same length and order.
static const char *const s_constant_texts[] = {"true", "false", "mixed", ",", "\n", "\t"};

bool QKStringsInitialize() {
    char *empty = nullptr;
    if (!QKMemoryNew(1, empty))
        return false;
    // The empty string is built over a buffer by hand, because the ordinary creation functions
    // answer a reference to kQKEmptyString, which doesn't exist yet.
    if (!QKStringCreateOverBuffer(empty, 0, false, 0, kQKEmptyString)) {
        QKMemoryDeallocate(empty);
        return false;
    }
    for (size_t i = 0; i < sizeof s_constant_texts / sizeof s_constant_texts[0]; i++) {
        if (!QKStringCreateWithCString(s_constant_texts[i], *s_constant_strings[i])) {
            // The finaliser undoes what has been made so far, the empty string included, so a
            // failed start leaves the constants null.
            QKStringsFinalize();
            return false;
        }
    }
    return true;
}

void QKStringsFinalize() {
    for (uint32_t i = 0; i < s_constant_count; i++) {
        // The mark goes before the reference does. A record that lives on through other holders
        // would otherwise still look listed, and a later QKStringMakeConstant would return it with
        // no reference in the list to keep it alive.
        s_constants[i]->flags &= ~kQKStringFlagConstant;
        QKValueRelease(s_constants[i]);
    }
    QKMemoryDeallocate(s_constants);
    // The list is put back to its initial state, so that the library can be initialised again.
    s_constants = nullptr;
    s_constant_count = s_constant_capacity = 0;

    QKStringRef *order[] = {&kQKFalseString, &kQKTrueString,  &kQKEmptyString, &kQKMixedString,
                            &kQKCommaString, &kQKNewlineString, &kQKTabString};
    for (QKStringRef *s : order) {
        QKValueRelease(*s);
        *s = nullptr;
    }
}
