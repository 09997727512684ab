// Sets of small non-negative integers as bit vectors, type code 8. Member n is bit
// (n mod 32) of word n / 32; words beyond the word count count as zero, and trailing zero
// words are allowed.
#pragma once

#include "foundation/string.h"

constexpr uint32_t kQKSetFlagMutable = 1u << 0;

struct QKSet : QKValue {
    uint32_t *words; // the library's allocator, or null
    uint32_t word_count;
};
typedef QKSet *QKSetRef;

// The constant empty set, alive between initialise and finalise.
extern QKSetRef kQKEmptySet;

bool QKSetCreateMutable(QKSetRef &r_set);
bool QKSetCreateWithIndices(const uint32_t *indices, uint32_t count, QKSetRef &r_set);
bool QKSetCreateWithIndex(uint32_t index, QKSetRef &r_set);
// Takes over a word array from the library's allocator (on success only).
bool QKSetCreateWithWordsAndRelease(uint32_t *words, uint32_t word_count, QKSetRef &r_set);
bool QKSetIsMutable(QKSetRef set);
bool QKSetIsEmpty(QKSetRef set);
bool QKSetTest(QKSetRef set, uint32_t index);
// The changes fail on an immutable set and change nothing.
bool QKSetInclude(QKSetRef set, uint32_t index);
bool QKSetExclude(QKSetRef set, uint32_t index);
bool QKSetIncludeSet(QKSetRef set, QKSetRef other);
bool QKSetExcludeSet(QKSetRef set, QKSetRef other);
bool QKSetIntersectSet(QKSetRef set, QKSetRef other);
bool QKSetIsEqualTo(QKSetRef set, QKSetRef other);
bool QKSetContains(QKSetRef set, QKSetRef other);
bool QKSetIntersects(QKSetRef set, QKSetRef other);
// From x_cursor (start with 0), the next member; x_cursor becomes it plus one.
bool QKSetIterate(QKSetRef set, uint32_t &x_cursor, uint32_t &r_index);
uint32_t QKSetHash(QKSetRef set);
bool QKSetCopyDescription(QKSetRef set, QKStringRef &r_description);
bool QKSetCopy(QKSetRef set, QKSetRef &r_copy);
bool QKSetCopyAndRelease(QKSetRef set, QKSetRef &r_copy);
bool QKSetMutableCopy(QKSetRef set, QKSetRef &r_copy);
bool QKSetMutableCopyAndRelease(QKSetRef set, QKSetRef &r_copy);
bool QKSetCopyWithRelease(QKSetRef set, bool release, QKSetRef &r_copy);
void QKSetDestroy(QKSetRef set);

bool QKSetsInitialize();
void QKSetsFinalize();

extern const QKValueTypeOperations kQKSetTypeOperations;
