// Helpers at the seam between plain C text and the value library: NUL-terminated native
// (Windows-1252) strings, character spans, line endings, the UTF-8 C-string codec, tiny
// singly linked lists and growable buffers of length-prefixed blocks.
//
// Three allocators meet here, and each operation says which one owns what it hands out:
// - the C library's (malloc/free): QKBytesClone;
// - the engine's global allocator (new[]/delete[]): QKCStringClone, QKCStringCloneWithLength,
//   QKCharSpan::cloneAsCString; free those with delete[];
// - the value library's (QKMemoryAllocate): every other block; free with QKMemoryFreeBlock.
#pragma once

#include "foundation/data.h"
#include "foundation/string.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>


#if defined(__MINGW32__)
#define QK_PRINTF_FORMAT(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#else
#define QK_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

// A borrowed run of native characters, not terminated.
struct QKCharSpan {
    const char *chars = nullptr;
    uint32_t length = 0;

    void assignCString(const char *s);
    // The characters and a 0 (engine's allocator); null when memory runs out.
    char *cloneAsCString() const;
    bool isEqual(const QKCharSpan &other) const;
    bool isEqualCaseless(const QKCharSpan &other) const;
    bool isNotEqualCaseless(const QKCharSpan &other) const { return !isEqualCaseless(other); }
};

// The native lower-case form of a byte (Windows-1252 letters included).
inline char QKCharLowered(char c) {
    return char(kQKNativeLowercaseTable[uint8_t(c)]);
}

// ---------------------------------------------------------------------------------------
// C-string tests.

uint32_t QKCStringLength(const char *s); // 0 for null
bool QKCStringIsEmpty(const char *s);
bool QKCStringEqual(const char *a, const char *b);
bool QKCStringEqualCount(const char *a, const char *b, uint32_t n);
bool QKCStringEqualCaseless(const char *a, const char *b);
int QKCStringCompareCaseless(const char *a, const char *b);
int QKCharsCompareCaseless(const char *a, const char *b, uint32_t n);
// No null checks in these four.
bool QKCStringIsEqualTo(const char *a, const char *b);
bool QKCStringIsEqualToCaseless(const char *a, const char *b);
bool QKCStringIsEqualToCount(const char *a, const char *b, uint32_t n);
bool QKCStringIsEqualToCountCaseless(const char *a, const char *b, uint32_t n);
bool QKCStringBeginsWith(const char *s, const char *prefix);
bool QKCStringBeginsWithCaseless(const char *s, const char *prefix);
bool QKCStringEndsWith(const char *s, const char *suffix);
bool QKCStringEndsWithCaseless(const char *s, const char *suffix);
bool QKCStringIsAllDigits(const char *s);
bool QKCStringIndexOfChar(const char *s, char ch, uint32_t &r_offset);
bool QKCStringLastIndexOfChar(const char *s, char ch, uint32_t &r_offset);
bool QKCStringFind(const char *s, const char *needle, uint32_t &r_offset);
bool QKCStringFindLast(const char *s, const char *needle, uint32_t &r_offset);
bool QKCStringContains(const char *s, const char *needle);

// ---------------------------------------------------------------------------------------
// C-string building.

void *QKBytesClone(const void *bytes, size_t n);            // C library
char *QKCStringClone(const char *s);                         // engine
char *QKCStringCloneWithLength(const char *chars, size_t n); // engine
bool QKCStringCloneWithFoundation(const char *s, char *&r_copy);
bool QKCStringCreateWithChars(const char *chars, size_t n, char *&r_copy);
bool QKCStringAppend(char *&x_s, const char *suffix);
bool QKCStringFormat(char *&r_s, const char *format, ...) QK_PRINTF_FORMAT(2, 3);
bool QKCStringFormatV(char *&r_s, const char *format, va_list args) QK_PRINTF_FORMAT(2, 0);
bool QKCStringAppendFormat(char *&x_s, const char *format, ...) QK_PRINTF_FORMAT(2, 3);
bool QKCStringSplit(const char *s, char separator, char **&r_pieces, uint32_t &r_count);
bool QKCStringSplitArguments(const char *s, char **&r_pieces, uint32_t &r_count);
bool QKCStringJoin(char *const *pieces, uint32_t count, char separator, char *&r_s);
void QKCStringArrayDelete(char **pieces, uint32_t count);
void QKMemoryFreeBlock(void *block);

// ---------------------------------------------------------------------------------------
// Spans and conversions between C text and values.

bool QKCharSpanSetCString(QKCharSpan &span, const char *s);
// 8-bit or 16-bit units; on a hit chars points at it and length counts the bytes from it on.
bool QKCharSpanFindChar(const char *&x_chars, uint32_t &x_length, uint32_t ch, bool wide);
bool QKStringCreateWithCharSpan(const QKCharSpan &span, QKStringRef &r_string);
// Converts a UTF-16 string to native storage in place (lossy) and spans its characters.
bool QKCharSpanFromString(QKCharSpan &r_span, QKStringRef string);
bool QKCharSpanFromData(QKCharSpan &r_span, QKDataRef data);
bool QKStringIsEqualToCharSpan(QKStringRef string, const QKCharSpan &span, QKStringOptions options);
bool QKStringToIntegerStrict(QKStringRef string, int32_t &r_value);
bool QKStringToRealStrict(QKStringRef string, double &r_value);
bool QKValueIsArray(QKValueRef value);
bool QKValueShare(QKValueRef value, QKValueRef &r_out);
void QKValueReleaseAny(QKValueRef value);
bool QKUnitsAllocate(uint32_t n, char16_t *&r_units);

// ---------------------------------------------------------------------------------------
// Linked lists: any record whose first field is the pointer to the next node.

struct QKLinkNode {
    QKLinkNode *next;
};

void QKListAppendNode(QKLinkNode *&x_head, QKLinkNode *node);
void QKListPushNode(QKLinkNode *&x_head, QKLinkNode *node);
QKLinkNode *QKListPopNode(QKLinkNode *&x_head); // the list must not be empty
void QKListRemoveNode(QKLinkNode *&x_head, QKLinkNode *node);

// Typed forms for records laid out as nodes (the next pointer first).
template <typename T> inline void QKListAppendNode(T *&x_head, T *node) {
    QKListAppendNode(reinterpret_cast<QKLinkNode *&>(x_head), reinterpret_cast<QKLinkNode *>(node));
}
template <typename T> inline void QKListPushNode(T *&x_head, T *node) {
    QKListPushNode(reinterpret_cast<QKLinkNode *&>(x_head), reinterpret_cast<QKLinkNode *>(node));
}
template <typename T> inline T *QKListPopNode(T *&x_head) {
    return reinterpret_cast<T *>(QKListPopNode(reinterpret_cast<QKLinkNode *&>(x_head)));
}
template <typename T> inline void QKListRemoveNode(T *&x_head, T *node) {
    QKListRemoveNode(reinterpret_cast<QKLinkNode *&>(x_head), reinterpret_cast<QKLinkNode *>(node));
}

// ---------------------------------------------------------------------------------------
// Buffers of 32-bit values in machine order and length-prefixed blocks.

bool QKBufferReadBytes(const void *source, uint32_t length, uint32_t &x_offset, void *target, uint32_t n);
bool QKBufferReadInt32(const void *source, uint32_t length, uint32_t &x_offset, uint32_t &r_value);
// A null block receives a new one of the block's length (value library); a supplied block
// must be large enough, and its size is left as it was.
bool QKBufferReadBlock(const void *source, uint32_t length, uint32_t &x_offset, void *&x_block, uint32_t &x_size);
bool QKBufferAppendBytes(void *&x_buffer, uint32_t &x_capacity, uint32_t &x_offset, const void *bytes, uint32_t n);
bool QKBufferAppendInt32(void *&x_buffer, uint32_t &x_capacity, uint32_t &x_offset, uint32_t value);
bool QKBufferAppendBlock(void *&x_buffer, uint32_t &x_capacity, uint32_t &x_offset, const void *bytes, uint32_t n);

// ---------------------------------------------------------------------------------------
// Line endings: each hands out a new immutable string; AndRelease also releases the input.

bool QKStringConvertLFToCRLF(QKStringRef string, QKStringRef &r_out);
bool QKStringConvertLFToCRLFAndRelease(QKStringRef string, QKStringRef &r_out);
// CR LF, LF CR and a lone CR become LF; U+2028 becomes a vertical tab, U+2029 a line feed.
bool QKStringNormaliseLineEndings(QKStringRef string, QKStringRef &r_out);
bool QKStringNormaliseLineEndingsAndRelease(QKStringRef string, QKStringRef &r_out);

// ---------------------------------------------------------------------------------------
// UTF-8. Capacities and counts are in bytes; a capacity of 0 only measures.

// Bad bytes (stray continuations, 11111xxx leads, cut sequences) are skipped one at a time.
uint32_t QKUtf8DecodeToUtf16(const char *bytes, uint32_t n, char16_t *units, uint32_t capacity);
// Lone surrogates are encoded by their own value.
uint32_t QKUtf16EncodeToUtf8(const char16_t *units, uint32_t countBytes, char *bytes, uint32_t capacity);
// A new zero-terminated UTF-16 buffer; returns the unit count (0 also on failure, with
// r_units null).
uint32_t QKUtf8CStringToUtf16(const char *s, char16_t *&r_units);
bool QKUtf16ToUtf8CString(const char16_t *units, uint32_t count, char *&r_s);
bool QKUtf16CStringToUtf8(const char16_t *units, char *&r_s);
// Windows-1252, '?' for characters it lacks.
bool QKUtf8CStringToNative(const char *s, char *&r_native);
bool QKNativeCStringToUtf8(const char *s, char *&r_utf8);
