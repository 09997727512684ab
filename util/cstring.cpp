#include "util/cstring.h"


#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

int LoweredDifference(char a, char b) {
    return int(uint8_t(QKCharLowered(a))) - int(uint8_t(QKCharLowered(b)));
}

bool CharsEqualCaseless(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (QKCharLowered(a[i]) != QKCharLowered(b[i]))
            return false;
    return true;
}

// A copy of n characters and a 0 in the value library's allocator.
bool CopyChars(const char *chars, size_t n, char *&r_copy) {
    char *copy;
    if (!QKMemoryAllocate(n + 1, copy))
        return false;
    if (n != 0)
        memcpy(copy, chars, n);
    copy[n] = '\0';
    r_copy = copy;
    return true;
}

// Pieces collected while splitting; freed as a whole when anything fails.
struct PieceList {
    char **pieces = nullptr;
    uint32_t count = 0;
    uint32_t room = 0;

    bool add(const char *chars, size_t n) {
        if (count == room) {
            uint32_t newRoom = room == 0 ? 8 : room * 2;
            char **grown;
            if (!QKMemoryReallocateTyped(pieces, sizeof(char *) * newRoom, grown))
                return false;
            pieces = grown;
            room = newRoom;
        }
        char *copy;
        if (!CopyChars(chars, n, copy))
            return false;
        pieces[count++] = copy;
        return true;
    }
    bool fail() {
        QKCStringArrayDelete(pieces, count);
        pieces = nullptr;
        count = 0;
        return false;
    }
};

// Units of a string, whichever its storage, for the line-ending passes.
template <typename Unit> struct UnitBuffer {
    Unit *units = nullptr;
    uint32_t count = 0;
};

// One pass of replace-all over units: pattern of one or two units becomes a replacement of
// zero to two units. Scans the source, so a replacement never matches again.
template <typename Unit>
bool ReplacePass(Unit *&x_units, uint32_t &x_count, const Unit *pattern, uint32_t patternCount,
                 const Unit *replacement, uint32_t replacementCount) {
    uint32_t hits = 0;
    for (uint32_t i = 0; i + patternCount <= x_count;) {
        if (memcmp(x_units + i, pattern, patternCount * sizeof(Unit)) == 0) {
            hits++;
            i += patternCount;
        } else {
            i++;
        }
    }
    if (hits == 0)
        return true;
    uint64_t newCount = uint64_t(x_count) - uint64_t(hits) * patternCount + uint64_t(hits) * replacementCount;
    if (newCount > UINT32_MAX - 1)
        return QKErrorThrow(kQKErrorOutOfMemory);
    Unit *out;
    if (!QKMemoryAllocate(sizeof(Unit) * (size_t(newCount) + 1), out))
        return false;
    uint32_t o = 0;
    for (uint32_t i = 0; i < x_count;) {
        if (i + patternCount <= x_count && memcmp(x_units + i, pattern, patternCount * sizeof(Unit)) == 0) {
            for (uint32_t k = 0; k < replacementCount; k++)
                out[o++] = replacement[k];
            i += patternCount;
        } else {
            out[o++] = x_units[i++];
        }
    }
    out[o] = 0;
    QKMemoryDeallocate(x_units);
    x_units = out;
    x_count = o;
    return true;
}

template <typename Unit> bool NormaliseUnits(Unit *&x_units, uint32_t &x_count) {
    const Unit crlf[] = {13, 10}, lfcr[] = {10, 13}, lf[] = {10}, cr[] = {13};
    // CR LF first becomes LF CR, so that one LF CR pass removes both forms.
    if (!ReplacePass<Unit>(x_units, x_count, crlf, 2, lfcr, 2) || !ReplacePass<Unit>(x_units, x_count, lfcr, 2, lf, 1) ||
        !ReplacePass<Unit>(x_units, x_count, cr, 1, lf, 1))
        return false;
    if constexpr (sizeof(Unit) == 2) {
        for (uint32_t i = 0; i < x_count; i++) {
            if (x_units[i] == 0x2028)
                x_units[i] = 0x0B;
            else if (x_units[i] == 0x2029)
                x_units[i] = 0x0A;
        }
    }
    return true;
}

// Runs an editing step over a copy of the string's units in its own storage form.
template <typename Edit> bool EditStringCopy(QKStringRef string, QKStringRef &r_out, Edit edit) {
    if (QKStringIsNative(string)) {
        char *units;
        uint32_t count;
        if (!QKStringConvertToNative(string, units, count))
            return false;
        if (!edit(units, count)) {
            QKMemoryDeallocate(units);
            return false;
        }
        // On failure the buffer stays ours.
        if (QKStringCreateWithNativeCharsAndRelease(units, count, r_out))
            return true;
        QKMemoryDeallocate(units);
        return false;
    }
    char16_t *units;
    uint32_t count;
    if (!QKStringConvertToChars(string, units, count))
        return false;
    if (!edit(units, count)) {
        QKMemoryDeallocate(units);
        return false;
    }
    if (QKStringCreateWithCharsAndRelease(units, count, r_out))
        return true;
    QKMemoryDeallocate(units);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// QKCharSpan

void QKCharSpan::assignCString(const char *s) {
    chars = s;
    length = s != nullptr ? uint32_t(strlen(s)) : 0;
}

char *QKCharSpan::cloneAsCString() const {
    return QKCStringCloneWithLength(chars, length);
}

bool QKCharSpan::isEqual(const QKCharSpan &other) const {
    return length == other.length && (chars == other.chars || length == 0 || memcmp(chars, other.chars, length) == 0);
}

bool QKCharSpan::isEqualCaseless(const QKCharSpan &other) const {
    return length == other.length && (chars == other.chars || CharsEqualCaseless(chars, other.chars, length));
}

// ---------------------------------------------------------------------------------------
// C-string tests

uint32_t QKCStringLength(const char *s) {
    return s != nullptr ? uint32_t(strlen(s)) : 0;
}

bool QKCStringIsEmpty(const char *s) {
    return s == nullptr || *s == '\0';
}

bool QKCStringEqual(const char *a, const char *b) {
    return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0);
}

bool QKCStringEqualCount(const char *a, const char *b, uint32_t n) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return strncmp(a, b, n) == 0;
}

bool QKCStringEqualCaseless(const char *a, const char *b) {
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && QKCStringCompareCaseless(a, b) == 0;
}

int QKCStringCompareCaseless(const char *a, const char *b) {
    for (;; a++, b++) {
        int d = LoweredDifference(*a, *b);
        if (d != 0 || *a == '\0')
            return d;
    }
}

int QKCharsCompareCaseless(const char *a, const char *b, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
        int d = LoweredDifference(a[i], b[i]);
        if (d != 0)
            return d;
    }
    return 0;
}

bool QKCStringIsEqualTo(const char *a, const char *b) {
    return strcmp(a, b) == 0;
}

bool QKCStringIsEqualToCaseless(const char *a, const char *b) {
    return QKCStringCompareCaseless(a, b) == 0;
}

bool QKCStringIsEqualToCount(const char *a, const char *b, uint32_t n) {
    return strncmp(a, b, n) == 0;
}

bool QKCStringIsEqualToCountCaseless(const char *a, const char *b, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
        if (LoweredDifference(a[i], b[i]) != 0)
            return false;
        if (a[i] == '\0')
            break;
    }
    return true;
}

bool QKCStringBeginsWith(const char *s, const char *prefix) {
    if (s == nullptr || prefix == nullptr)
        return false;
    size_t n = strlen(prefix);
    return strlen(s) >= n && memcmp(s, prefix, n) == 0;
}

bool QKCStringBeginsWithCaseless(const char *s, const char *prefix) {
    if (s == nullptr || prefix == nullptr)
        return false;
    size_t n = strlen(prefix);
    return strlen(s) >= n && CharsEqualCaseless(s, prefix, n);
}

bool QKCStringEndsWith(const char *s, const char *suffix) {
    if (s == nullptr || suffix == nullptr)
        return false;
    size_t l = strlen(s), n = strlen(suffix);
    return l >= n && memcmp(s + l - n, suffix, n) == 0;
}

bool QKCStringEndsWithCaseless(const char *s, const char *suffix) {
    if (s == nullptr || suffix == nullptr)
        return false;
    size_t l = strlen(s), n = strlen(suffix);
    return l >= n && CharsEqualCaseless(s + l - n, suffix, n);
}

bool QKCStringIsAllDigits(const char *s) {
    if (s == nullptr)
        return false;
    while (*s >= '0' && *s <= '9')
        s++;
    return *s == '\0';
}

bool QKCStringIndexOfChar(const char *s, char ch, uint32_t &r_offset) {
    if (s == nullptr)
        return false;
    const char *p = strchr(s, ch);
    if (p == nullptr)
        return false;
    r_offset = uint32_t(p - s);
    return true;
}

bool QKCStringLastIndexOfChar(const char *s, char ch, uint32_t &r_offset) {
    if (s == nullptr)
        return false;
    const char *p = strrchr(s, ch);
    if (p == nullptr)
        return false;
    r_offset = uint32_t(p - s);
    return true;
}

bool QKCStringFind(const char *s, const char *needle, uint32_t &r_offset) {
    if (s == nullptr || needle == nullptr)
        return false;
    const char *p = strstr(s, needle);
    if (p == nullptr)
        return false;
    r_offset = uint32_t(p - s);
    return true;
}

bool QKCStringFindLast(const char *s, const char *needle, uint32_t &r_offset) {
    if (s == nullptr || needle == nullptr)
        return false;
    // An empty needle matches everywhere; its last place is the end (searching on from one
    // past each hit would run off the string).
    if (*needle == '\0') {
        r_offset = uint32_t(strlen(s));
        return true;
    }
    const char *last = nullptr;
    for (const char *p = strstr(s, needle); p != nullptr; p = strstr(p + 1, needle))
        last = p;
    if (last == nullptr)
        return false;
    r_offset = uint32_t(last - s);
    return true;
}

bool QKCStringContains(const char *s, const char *needle) {
    return s != nullptr && needle != nullptr && strstr(s, needle) != nullptr;
}

// ---------------------------------------------------------------------------------------
// C-string building

void *QKBytesClone(const void *bytes, size_t n) {
    void *block = malloc(n != 0 ? n : 1);
    if (block != nullptr && n != 0)
        memcpy(block, bytes, n);
    return block;
}

char *QKCStringClone(const char *s) {
    if (s == nullptr)
        return nullptr;
    return QKCStringCloneWithLength(s, strlen(s));
}

char *QKCStringCloneWithLength(const char *chars, size_t n) {
    char *copy = new (std::nothrow) char[n + 1];
    if (copy == nullptr)
        return nullptr;
    if (n != 0)
        memcpy(copy, chars, n);
    copy[n] = '\0';
    return copy;
}

bool QKCStringCloneWithFoundation(const char *s, char *&r_copy) {
    if (s == nullptr) {
        r_copy = nullptr;
        return true;
    }
    return CopyChars(s, strlen(s), r_copy);
}

bool QKCStringCreateWithChars(const char *chars, size_t n, char *&r_copy) {
    return CopyChars(chars, n, r_copy);
}

bool QKCStringAppend(char *&x_s, const char *suffix) {
    size_t a = x_s != nullptr ? strlen(x_s) : 0;
    size_t b = suffix != nullptr ? strlen(suffix) : 0;
    char *grown;
    if (!QKMemoryReallocateTyped(x_s, a + b + 1, grown))
        return false;
    if (b != 0)
        memcpy(grown + a, suffix, b);
    grown[a + b] = '\0';
    x_s = grown;
    return true;
}

bool QKCStringFormatV(char *&r_s, const char *format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int n = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0)
        return false;
    char *s;
    if (!QKMemoryAllocate(size_t(n) + 1, s))
        return false;
    vsnprintf(s, size_t(n) + 1, format, args);
    r_s = s;
    return true;
}

bool QKCStringFormat(char *&r_s, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = QKCStringFormatV(r_s, format, args);
    va_end(args);
    return ok;
}

bool QKCStringAppendFormat(char *&x_s, const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *tail;
    bool ok = QKCStringFormatV(tail, format, args);
    va_end(args);
    if (!ok)
        return false;
    ok = QKCStringAppend(x_s, tail);
    QKMemoryDeallocate(tail);
    return ok;
}

bool QKCStringSplit(const char *s, char separator, char **&r_pieces, uint32_t &r_count) {
    PieceList list;
    if (s != nullptr) {
        const char *start = s;
        for (const char *p = s;; p++) {
            if (*p == separator || *p == '\0') {
                if (!list.add(start, size_t(p - start)))
                    return list.fail();
                if (*p == '\0')
                    break;
                start = p + 1;
            }
        }
    }
    r_pieces = list.pieces;
    r_count = list.count;
    return true;
}

bool QKCStringSplitArguments(const char *s, char **&r_pieces, uint32_t &r_count) {
    PieceList list;
    const char *p = s;
    while (p != nullptr && *p != '\0') {
        while (*p == ' ')
            p++;
        if (*p == '\0')
            break;
        const char *start = p;
        if (*p == '"') {
            // A quoted piece runs to and includes the next quote, or to the end.
            p++;
            while (*p != '\0' && *p != '"')
                p++;
            if (*p == '"')
                p++;
        } else {
            while (*p != '\0' && *p != ' ')
                p++;
        }
        if (!list.add(start, size_t(p - start)))
            return list.fail();
    }
    r_pieces = list.pieces;
    r_count = list.count;
    return true;
}

bool QKCStringJoin(char *const *pieces, uint32_t count, char separator, char *&r_s) {
    size_t total = 0;
    for (uint32_t i = 0; i < count; i++)
        total += (pieces[i] != nullptr ? strlen(pieces[i]) : 0) + (i + 1 < count ? 1 : 0);
    char *s;
    if (!QKMemoryAllocate(total + 1, s))
        return false;
    size_t o = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (pieces[i] != nullptr) {
            size_t n = strlen(pieces[i]);
            memcpy(s + o, pieces[i], n);
            o += n;
        }
        if (i + 1 < count)
            s[o++] = separator;
    }
    s[o] = '\0';
    r_s = s;
    return true;
}

void QKCStringArrayDelete(char **pieces, uint32_t count) {
    if (pieces == nullptr)
        return;
    for (uint32_t i = 0; i < count; i++)
        QKMemoryDeallocate(pieces[i]);
    QKMemoryDeallocate(pieces);
}

void QKMemoryFreeBlock(void *block) {
    QKMemoryDeallocate(block);
}

// ---------------------------------------------------------------------------------------
// Spans and values

bool QKCharSpanSetCString(QKCharSpan &span, const char *s) {
    span.assignCString(s);
    return true;
}

bool QKCharSpanFindChar(const char *&x_chars, uint32_t &x_length, uint32_t ch, bool wide) {
    if (!wide) {
        const void *hit = x_length != 0 ? memchr(x_chars, int(uint8_t(ch)), x_length) : nullptr;
        if (hit == nullptr)
            return false;
        const char *p = static_cast<const char *>(hit);
        x_length -= uint32_t(p - x_chars);
        x_chars = p;
        return true;
    }
    for (uint32_t i = 0; i + 2 <= x_length; i += 2) {
        char16_t unit;
        memcpy(&unit, x_chars + i, 2);
        if (unit == ch) {
            x_chars += i;
            x_length -= i;
            return true;
        }
    }
    return false;
}

bool QKStringCreateWithCharSpan(const QKCharSpan &span, QKStringRef &r_string) {
    return QKStringCreateWithNativeChars(span.chars, span.length, r_string);
}

bool QKCharSpanFromString(QKCharSpan &r_span, QKStringRef string) {
    if (!QKStringIsNative(string))
        QKStringNativize(string);
    uint32_t length;
    const char *chars = QKStringGetNativeCharsAndLength(string, length);
    if (chars == nullptr)
        return false;
    r_span.chars = chars;
    r_span.length = length;
    return true;
}

bool QKCharSpanFromData(QKCharSpan &r_span, QKDataRef data) {
    r_span.chars = reinterpret_cast<const char *>(QKDataGetBytePtr(data));
    r_span.length = QKDataGetByteCount(data);
    return true;
}

bool QKStringIsEqualToCharSpan(QKStringRef string, const QKCharSpan &span, QKStringOptions options) {
    return QKStringIsEqualToNativeChars(string, span.chars, span.length, options);
}

bool QKStringToIntegerStrict(QKStringRef string, int32_t &r_value) {
    char *text;
    if (!QKStringConvertToCString(string, text))
        return false;
    char *end;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    // The whole text, and a value that a 32-bit long holds on every target.
    bool ok = end != text && *end == '\0' && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
    QKMemoryDeallocate(text);
    if (ok)
        r_value = int32_t(v);
    return ok;
}

bool QKStringToRealStrict(QKStringRef string, double &r_value) {
    char *text;
    if (!QKStringConvertToCString(string, text))
        return false;
    char *end;
    double v = strtod(text, &end);
    bool ok = end != text && *end == '\0';
    QKMemoryDeallocate(text);
    if (ok)
        r_value = v;
    return ok;
}

bool QKValueIsArray(QKValueRef value) {
    return value != nullptr && QKValueGetTypeCode(value) == kQKValueTypeCodeArray;
}

bool QKValueShare(QKValueRef value, QKValueRef &r_out) {
    r_out = QKValueRetain(value);
    return true;
}

void QKValueReleaseAny(QKValueRef value) {
    if (value != nullptr)
        QKValueRelease(value);
}

bool QKUnitsAllocate(uint32_t n, char16_t *&r_units) {
    return QKMemoryNewArray(n, sizeof(char16_t), r_units);
}

// ---------------------------------------------------------------------------------------
// Linked lists

void QKListAppendNode(QKLinkNode *&x_head, QKLinkNode *node) {
    node->next = nullptr;
    QKLinkNode **link = &x_head;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = node;
}

void QKListPushNode(QKLinkNode *&x_head, QKLinkNode *node) {
    node->next = x_head;
    x_head = node;
}

QKLinkNode *QKListPopNode(QKLinkNode *&x_head) {
    QKLinkNode *node = x_head;
    x_head = node->next;
    node->next = nullptr;
    return node;
}

void QKListRemoveNode(QKLinkNode *&x_head, QKLinkNode *node) {
    for (QKLinkNode **link = &x_head; *link != nullptr; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            node->next = nullptr;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Buffers

bool QKBufferReadBytes(const void *source, uint32_t length, uint32_t &x_offset, void *target, uint32_t n) {
    if (x_offset > length || length - x_offset < n)
        return false;
    if (n != 0)
        memcpy(target, static_cast<const uint8_t *>(source) + x_offset, n);
    x_offset += n;
    return true;
}

bool QKBufferReadInt32(const void *source, uint32_t length, uint32_t &x_offset, uint32_t &r_value) {
    return QKBufferReadBytes(source, length, x_offset, &r_value, 4);
}

bool QKBufferReadBlock(const void *source, uint32_t length, uint32_t &x_offset, void *&x_block, uint32_t &x_size) {
    uint32_t offset = x_offset, n;
    if (!QKBufferReadInt32(source, length, offset, n))
        return false;
    if (n == 0) {
        x_offset = offset;
        x_size = 0;
        return true;
    }
    if (length - offset < n)
        return false;
    if (x_block != nullptr) {
        if (x_size < n)
            return false;
        memcpy(x_block, static_cast<const uint8_t *>(source) + offset, n);
    } else {
        void *block;
        if (!QKMemoryAllocateCopy(static_cast<const uint8_t *>(source) + offset, n, block))
            return false;
        x_block = block;
        x_size = n;
    }
    x_offset = offset + n;
    return true;
}

bool QKBufferAppendBytes(void *&x_buffer, uint32_t &x_capacity, uint32_t &x_offset, const void *bytes, uint32_t n) {
    if (n > UINT32_MAX - x_offset)
        return QKErrorThrow(kQKErrorOutOfMemory);
    uint32_t needed = x_offset + n;
    if (needed > x_capacity || x_buffer == nullptr) {
        void *grown;
        if (!QKMemoryReallocate(x_buffer, needed, grown))
            return false;
        x_buffer = grown;
        x_capacity = needed;
    }
    if (n != 0)
        memcpy(static_cast<uint8_t *>(x_buffer) + x_offset, bytes, n);
    x_offset = needed;
    return true;
}

bool QKBufferAppendInt32(void *&x_buffer, uint32_t &x_capacity, uint32_t &x_offset, uint32_t value) {
    return QKBufferAppendBytes(x_buffer, x_capacity, x_offset, &value, 4);
}

bool QKBufferAppendBlock(void *&x_buffer, uint32_t &x_capacity, uint32_t &x_offset, const void *bytes, uint32_t n) {
    return QKBufferAppendInt32(x_buffer, x_capacity, x_offset, n) &&
           QKBufferAppendBytes(x_buffer, x_capacity, x_offset, bytes, n);
}

// ---------------------------------------------------------------------------------------
// Line endings

bool QKStringConvertLFToCRLF(QKStringRef string, QKStringRef &r_out) {
    return EditStringCopy(string, r_out, [](auto *&units, uint32_t &count) {
        using Unit = std::remove_reference_t<decltype(*units)>;
        const Unit lf[] = {10}, crlf[] = {13, 10};
        return ReplacePass<Unit>(units, count, lf, 1, crlf, 2);
    });
}

bool QKStringConvertLFToCRLFAndRelease(QKStringRef string, QKStringRef &r_out) {
    if (!QKStringConvertLFToCRLF(string, r_out))
        return false;
    QKValueRelease(string);
    return true;
}

bool QKStringNormaliseLineEndings(QKStringRef string, QKStringRef &r_out) {
    return EditStringCopy(string, r_out, [](auto *&units, uint32_t &count) { return NormaliseUnits(units, count); });
}

bool QKStringNormaliseLineEndingsAndRelease(QKStringRef string, QKStringRef &r_out) {
    if (!QKStringNormaliseLineEndings(string, r_out))
        return false;
    QKValueRelease(string);
    return true;
}

// ---------------------------------------------------------------------------------------
// UTF-8

uint32_t QKUtf8DecodeToUtf16(const char *bytes, uint32_t n, char16_t *units, uint32_t capacity) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(bytes);
    uint32_t written = 0;
    uint32_t i = 0;
    while (i < n) {
        uint8_t b = p[i];
        uint32_t need, value;
        if (b < 0x80) {
            need = 0;
            value = b;
        } else if ((b & 0xE0) == 0xC0) {
            need = 1;
            value = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            need = 2;
            value = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            need = 3;
            value = b & 0x07;
        } else {
            i++; // stray continuation or 11111xxx: skipped alone
            continue;
        }
        bool whole = n - i - 1 >= need;
        for (uint32_t k = 1; whole && k <= need; k++) {
            if ((p[i + k] & 0xC0) != 0x80)
                whole = false;
            else
                value = value << 6 | (p[i + k] & 0x3F);
        }
        if (!whole) {
            i++; // a lead without its continuations is skipped alone
            continue;
        }
        uint32_t size = value > 0xFFFF ? 4 : 2;
        if (capacity != 0) {
            if (capacity - written < size)
                break;
            if (size == 4) {
                units[written / 2] = char16_t((value >> 10) + 0xD7C0);
                units[written / 2 + 1] = char16_t((value & 0x3FF) + 0xDC00);
            } else {
                units[written / 2] = char16_t(value);
            }
        }
        written += size;
        i += need + 1;
    }
    return written;
}

uint32_t QKUtf16EncodeToUtf8(const char16_t *units, uint32_t countBytes, char *bytes, uint32_t capacity) {
    uint32_t count = countBytes / 2;
    uint32_t written = 0;
    uint8_t *out = reinterpret_cast<uint8_t *>(bytes);
    for (uint32_t i = 0; i < count;) {
        uint32_t value = units[i];
        uint32_t used = 1;
        if (value >= 0xD800 && value <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            value = ((value - 0xD800) << 10) + (units[i + 1] - 0xDC00) + 0x10000;
            used = 2;
        }
        uint32_t size = value <= 0x7F ? 1 : value <= 0x7FF ? 2 : value <= 0xFFFF ? 3 : 4;
        if (capacity != 0) {
            if (capacity - written < size)
                break;
            uint8_t *o = out + written;
            switch (size) {
            case 1:
                o[0] = uint8_t(value);
                break;
            case 2:
                o[0] = uint8_t(0xC0 | value >> 6);
                o[1] = uint8_t(0x80 | (value & 0x3F));
                break;
            case 3:
                o[0] = uint8_t(0xE0 | value >> 12);
                o[1] = uint8_t(0x80 | ((value >> 6) & 0x3F));
                o[2] = uint8_t(0x80 | (value & 0x3F));
                break;
            default:
                o[0] = uint8_t(0xF0 | value >> 18);
                o[1] = uint8_t(0x80 | ((value >> 12) & 0x3F));
                o[2] = uint8_t(0x80 | ((value >> 6) & 0x3F));
                o[3] = uint8_t(0x80 | (value & 0x3F));
                break;
            }
        }
        written += size;
        i += used;
    }
    return written;
}

uint32_t QKUtf8CStringToUtf16(const char *s, char16_t *&r_units) {
    uint32_t n = QKCStringLength(s);
    uint32_t bytes = QKUtf8DecodeToUtf16(s, n, nullptr, 0);
    char16_t *units;
    if (!QKMemoryAllocate(bytes + 2, units)) {
        r_units = nullptr;
        return 0;
    }
    if (bytes != 0)
        QKUtf8DecodeToUtf16(s, n, units, bytes);
    units[bytes / 2] = 0;
    r_units = units;
    return bytes / 2;
}

bool QKUtf16ToUtf8CString(const char16_t *units, uint32_t count, char *&r_s) {
    if (count > UINT32_MAX / 2)
        return QKErrorThrow(kQKErrorOutOfMemory);
    uint32_t bytes = QKUtf16EncodeToUtf8(units, count * 2, nullptr, 0);
    char *s;
    if (!QKMemoryAllocate(size_t(bytes) + 1, s))
        return false;
    if (bytes != 0)
        QKUtf16EncodeToUtf8(units, count * 2, s, bytes);
    s[bytes] = '\0';
    r_s = s;
    return true;
}

bool QKUtf16CStringToUtf8(const char16_t *units, char *&r_s) {
    uint32_t count = 0;
    if (units != nullptr)
        while (units[count] != 0)
            count++;
    return QKUtf16ToUtf8CString(units, count, r_s);
}

bool QKUtf8CStringToNative(const char *s, char *&r_native) {
    char16_t *units;
    uint32_t count = QKUtf8CStringToUtf16(s, units);
    if (units == nullptr)
        return false;
    char *native;
    if (!QKMemoryAllocate(size_t(count) + 1, native)) {
        QKMemoryDeallocate(units);
        return false;
    }
    // Windows-1252 without best-fit mapping: characters it lacks become '?'.
    uint32_t written = 0;
    QKUnicodeCharsToNative(units, count, native, written, '?');
    native[written] = '\0';
    QKMemoryDeallocate(units);
    r_native = native;
    return true;
}

bool QKNativeCStringToUtf8(const char *s, char *&r_utf8) {
    uint32_t n = QKCStringLength(s);
    char16_t *units;
    if (!QKMemoryNewArray(size_t(n) + 1, sizeof(char16_t), units))
        return false;
    uint32_t count = n != 0 ? QKNativeCharsToUnicode(s, n, units) : 0;
    bool ok = QKUtf16ToUtf8CString(units, count, r_utf8);
    QKMemoryDeallocate(units);
    return ok;
}
