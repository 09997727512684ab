// Helpers shared by the string sources (not part of the library's interface).
#pragma once

#include "foundation/string.h"

// Facts that an operation leaving a string native sets, so that a later widening keeps
// them true.
constexpr uint32_t kQKStringNativeFacts = kQKStringFlagNoSurrogates | kQKStringFlagNoCombining | kQKStringFlagCanBeNative;
// The facts about characters that follow the characters from record to record.
constexpr uint32_t kQKStringCharacterFacts = kQKStringFlagUnicode | kQKStringFlagNoSurrogates |
                                             kQKStringFlagScanned | kQKStringFlagNoCombining |
                                             kQKStringFlagCanBeNative;
// The longest text a string can hold, in code units.
constexpr uint32_t kQKStringMaxLength = 0x7FFFFFFE;

inline bool QKStringRecordIsUnicode(QKStringRef s) { return (s->flags & kQKStringFlagUnicode) != 0; }
inline bool QKStringRecordIsIndirect(QKStringRef s) { return (s->flags & kQKStringFlagIndirect) != 0; }
inline bool QKStringRecordIsMutable(QKStringRef s) { return (s->flags & kQKStringFlagMutable) != 0; }

// The units a record's own block holds, its terminating zero unit included.
constexpr uint32_t kQKStringInlineBytes = sizeof(QKString::inline_units);
inline bool QKStringRecordIsInline(QKStringRef s) { return s->buffer == static_cast<void *>(s->inline_units); }
// Whether count units (and their terminator) fit the record's own block.
inline bool QKStringFitsInline(uint32_t count, bool unicode) {
    return (uint64_t(count) + 1) * (unicode ? 2 : 1) <= kQKStringInlineBytes;
}
// Frees the buffer unless it is the record's own block; the record then holds no buffer.
inline void QKStringReleaseBuffer(QKStringRef s) {
    if (!QKStringRecordIsInline(s))
        QKMemoryDeallocate(s->buffer);
    s->buffer = nullptr;
}

// Makes an immutable string of count native bytes (they must fit the record's own room, and
// count is not 0) in the record room the caller gives, with one reference; extra_flags joins
// its flags. The record is not the library's to free: the caller's destroy path frees it.
QKStringRef QKStringInitNativeRecord(void *room, const char *chars, uint32_t count, uint32_t extra_flags);

// Every change of the characters drops the scanned mark and the cached number.
inline void QKStringCharactersChanged(QKStringRef s) {
    s->flags &= ~(kQKStringFlagScanned | kQKStringFlagNumberCached);
}

// The UTF-16 unit of every native byte (256 entries).
extern const uint16_t *const kQKNativeToUnicodeTable;

// The NFC form of UTF-16 units, in a new buffer from the C heap (zero-terminated).
bool QKStringNormalizeCharsNFC(const char16_t *chars, uint32_t count, char16_t *&r_chars, uint32_t &r_count);
