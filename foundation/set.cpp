// Sets of small integers as bit vectors.
#include "foundation/set.h"

#include <cstring>

// Keeps a set as an array of 32-bit words, index i being bit i % 32 of word i / 32, so 70 is bit 6
// of word 2. A flag marks a set as mutable, and the functions that add or remove indices answer
// false without it. Trailing zero words have no meaning: equality, containment and hashing ignore
// them. The shared empty set below is made by QKSetsInitialize, which must run before a set is
// created from an empty index list. The last functions adapt the typed ones to the generic value
// operations.
QKSetRef kQKEmptySet = nullptr;

// The set takes over words on success only; on false the caller still owns the block.
static bool QKSetCreateRecord(uint32_t flags, uint32_t *words, uint32_t word_count, QKSetRef &r_set) {
    QKSetRef set = nullptr;
    if (!QKValueCreate(kQKValueTypeCodeSet, sizeof(QKSet), set))
        return false;
    set->flags |= flags;
    set->words = words;
    set->word_count = word_count;
    r_set = set;
    return true;
}

// The new set gets its own block, so later changes to the source do not reach it. A source without
// words gives null words and a zero count.
static bool QKSetCreateWithCopiedWords(uint32_t flags, QKSetRef source, QKSetRef &r_set) {
    uint32_t *words = nullptr;
    if (source->word_count != 0 &&
        !QKMemoryAllocateCopy(source->words, size_t(source->word_count) * sizeof(uint32_t), words))
        return false;
    if (QKSetCreateRecord(flags, words, source->word_count, r_set))
        return true;
    QKMemoryDeallocate(words);
    return false;
}

// Grows the words to count (new words zero).
static bool QKSetGrow(QKSetRef set, uint32_t count) {
    if (count <= set->word_count)
        return true;
    uint32_t *words = nullptr;
    if (!QKMemoryReallocateTyped(set->words, size_t(count) * sizeof(uint32_t), words))
        return false;
    // Stale bits in the new part would show up as members, so it is cleared before word_count
    // takes it in.
    std::memset(words + set->word_count, 0, size_t(count - set->word_count) * sizeof(uint32_t));
    set->words = words;
    set->word_count = count;
    return true;
}

bool QKSetCreateMutable(QKSetRef &r_set) { return QKSetCreateRecord(kQKSetFlagMutable, nullptr, 0, r_set); }

// Built as a mutable set, since QKSetInclude refuses others, and frozen at the end. Order and
// duplicates in indices do not matter.
bool QKSetCreateWithIndices(const uint32_t *indices, uint32_t count, QKSetRef &r_set) {
    if (count == 0) {
        r_set = QKValueRetain(kQKEmptySet);
        return true;
    }
    QKSetRef set = nullptr;
    if (!QKSetCreateMutable(set))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        if (!QKSetInclude(set, indices[i])) {
            QKValueRelease(set);
            return false;
        }
    }
    set->flags &= ~kQKSetFlagMutable;
    r_set = set;
    return true;
}

bool QKSetCreateWithIndex(uint32_t index, QKSetRef &r_set) { return QKSetCreateWithIndices(&index, 1, r_set); }

// The block is handed over, not copied; if this answers false it remains the caller's.
bool QKSetCreateWithWordsAndRelease(uint32_t *words, uint32_t word_count, QKSetRef &r_set) {
    return QKSetCreateRecord(0, words, word_count, r_set);
}

bool QKSetIsMutable(QKSetRef set) { return (set->flags & kQKSetFlagMutable) != 0; }

bool QKSetIsEmpty(QKSetRef set) {
    for (uint32_t i = 0; i < set->word_count; i++)
        if (set->words[i] != 0)
            return false;
    return true;
}

bool QKSetTest(QKSetRef set, uint32_t index) {
    // The bound is tested first; an index beyond the words is simply absent.
    return index / 32 < set->word_count && (set->words[index / 32] & (1u << (index % 32))) != 0;
}

bool QKSetInclude(QKSetRef set, uint32_t index) {
    // Mutability is tested first so that a refused set is not grown. Storage follows the largest
    // index, not the number of members: index 1000000 alone needs 31251 words.
    if (!QKSetIsMutable(set) || !QKSetGrow(set, index / 32 + 1))
        return false;
    set->words[index / 32] |= 1u << (index % 32);
    return true;
}

bool QKSetExclude(QKSetRef set, uint32_t index) {
    if (!QKSetIsMutable(set))
        return false;
    // An index beyond the words is already absent, so this succeeds without growing the set.
    if (index / 32 < set->word_count)
        set->words[index / 32] &= ~(1u << (index % 32));
    return true;
}

bool QKSetIncludeSet(QKSetRef set, QKSetRef other) {
    if (!QKSetIsMutable(set) || !QKSetGrow(set, other->word_count))
        return false;
    for (uint32_t i = 0; i < other->word_count; i++)
        set->words[i] |= other->words[i];
    return true;
}

bool QKSetExcludeSet(QKSetRef set, QKSetRef other) {
    if (!QKSetIsMutable(set))
        return false;
    // Beyond the shorter set there is either nothing to remove or nothing to remove it from.
    uint32_t n = set->word_count < other->word_count ? set->word_count : other->word_count;
    for (uint32_t i = 0; i < n; i++)
        set->words[i] &= ~other->words[i];
    return true;
}

bool QKSetIntersectSet(QKSetRef set, QKSetRef other) {
    if (!QKSetIsMutable(set))
        return false;
    // Old values may remain in the block, but QKSetGrow clears everything from word_count on, so
    // they do not return when the set grows again.
    if (other->word_count < set->word_count)
        set->word_count = other->word_count; // the block keeps its size; the words beyond are gone
    for (uint32_t i = 0; i < set->word_count; i++)
        set->words[i] &= other->words[i];
    return true;
}

// Reads a missing word as zero, which lets sets with different word counts be compared.
static uint32_t QKSetWord(QKSetRef set, uint32_t i) { return i < set->word_count ? set->words[i] : 0; }

bool QKSetIsEqualTo(QKSetRef set, QKSetRef other) {
    // The larger count is needed: a member in the longer set's tail makes the sets differ.
    uint32_t n = set->word_count > other->word_count ? set->word_count : other->word_count;
    for (uint32_t i = 0; i < n; i++)
        if (QKSetWord(set, i) != QKSetWord(other, i))
            return false;
    return true;
}

// True when every member of other is in set; an empty other is therefore contained in any set.
bool QKSetContains(QKSetRef set, QKSetRef other) {
    for (uint32_t i = 0; i < other->word_count; i++)
        if ((other->words[i] & ~QKSetWord(set, i)) != 0)
            return false;
    return true;
}

bool QKSetIntersects(QKSetRef set, QKSetRef other) {
    uint32_t n = set->word_count < other->word_count ? set->word_count : other->word_count;
    for (uint32_t i = 0; i < n; i++)
        if ((set->words[i] & other->words[i]) != 0)
            return true;
    return false;
}

// Start with a cursor of 0 and pass it back unchanged; members come in ascending order. On false
// neither reference is written.
bool QKSetIterate(QKSetRef set, uint32_t &x_cursor, uint32_t &r_index) {
    // The 64-bit position cannot wrap when it steps past the last word.
    for (uint64_t i = x_cursor; i / 32 < set->word_count;) {
        // The shift drops members below the cursor. With words 0 and 0x40, cursor 0 skips to 32
        // and finds 38; the next call starts at 39, sees zero and ends.
        uint32_t word = set->words[i / 32] >> (i % 32);
        if (word == 0) {
            i = (i / 32 + 1) * 32;
            continue;
        }
        while ((word & 1) == 0) {
            word >>= 1;
            i++;
        }
        r_index = static_cast<uint32_t>(i);
        x_cursor = static_cast<uint32_t>(i + 1);
        return true;
    }
    return false;
}

uint32_t QKSetHash(QKSetRef set) {
    uint32_t n = set->word_count;
    // Equal sets must hash alike, and equality ignores trailing zero words, so they are left out.
    while (n > 0 && set->words[n - 1] == 0)
        n--;
    return QKHashBytes(set->words, size_t(n) * sizeof(uint32_t));
}

// Members 1 and 5 give "{1,5}", an empty set "{}".
bool QKSetCopyDescription(QKSetRef set, QKStringRef &r_description) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    bool ok = QKStringAppendNativeChar(text, '{');
    const char *separator = "";
    uint32_t cursor = 0, index = 0;
    while (ok && QKSetIterate(set, cursor, index)) {
        ok = QKStringAppendFormat(text, "%s%d", separator, static_cast<int>(index));
        separator = ",";
    }
    if (ok && QKStringAppendNativeChar(text, '}') && QKStringCopyAndRelease(text, r_description))
        return true;
    QKValueRelease(text);
    return false;
}

bool QKSetCopy(QKSetRef set, QKSetRef &r_copy) {
    if (!QKSetIsMutable(set)) {
        r_copy = QKValueRetain(set);
        return true;
    }
    return QKSetCreateWithCopiedWords(0, set, r_copy);
}

// On success the caller's reference to set is used up; on false it is still held.
bool QKSetCopyAndRelease(QKSetRef set, QKSetRef &r_copy) {
    if (!QKSetIsMutable(set)) {
        r_copy = set;
        return true;
    }
    // With no other holder, the set can be frozen in place without copying its words.
    if (set->references == 1) {
        set->flags &= ~kQKSetFlagMutable;
        r_copy = set;
        return true;
    }
    // Others still hold this mutable set, so freezing it would change it under them.
    if (!QKSetCreateWithCopiedWords(0, set, r_copy))
        return false;
    QKValueRelease(set);
    return true;
}

bool QKSetMutableCopy(QKSetRef set, QKSetRef &r_copy) {
    return QKSetCreateWithCopiedWords(kQKSetFlagMutable, set, r_copy);
}

bool QKSetMutableCopyAndRelease(QKSetRef set, QKSetRef &r_copy) {
    // An interned set is reached through the uniquing table: never changed in place.
    if (set->references == 1 && (set->flags & kQKValueFlagInterned) == 0) {
        // A sole reference makes it harmless to change the record itself; this also covers a set
        // that is already mutable.
        set->flags |= kQKSetFlagMutable;
        r_copy = set;
        return true;
    }
    if (!QKSetMutableCopy(set, r_copy))
        return false;
    QKValueRelease(set);
    return true;
}

bool QKSetCopyWithRelease(QKSetRef set, bool release, QKSetRef &r_copy) {
    return release ? QKSetCopyAndRelease(set, r_copy) : QKSetCopy(set, r_copy);
}

// Frees only the words and leaves the record as an empty set; the record itself is not released
// here.
void QKSetDestroy(QKSetRef set) {
    QKMemoryDeallocate(set->words);
    set->words = nullptr;
    set->word_count = 0;
}

bool QKSetsInitialize() { return QKSetCreateRecord(0, nullptr, 0, kQKEmptySet); }

void QKSetsFinalize() {
    QKSetRef set = kQKEmptySet;
    // Cleared before the release, so the global never points to a record that has been given up.
    kQKEmptySet = nullptr;
    QKValueRelease(set);
}

static void QKSetValueDestroy(QKValueRef value) { QKSetDestroy(static_cast<QKSetRef>(value)); }
static uint32_t QKSetValueHash(QKValueRef value) { return QKSetHash(static_cast<QKSetRef>(value)); }
static bool QKSetValueEqual(QKValueRef value, QKValueRef other) {
    return QKSetIsEqualTo(static_cast<QKSetRef>(value), static_cast<QKSetRef>(other));
}
static bool QKSetValueCopy(QKValueRef value, bool release, QKValueRef &r_copy) {
    // A QKValueRef cannot bind to the QKSetRef reference parameter, so the result passes through a
    // typed local.
    QKSetRef copy = nullptr;
    if (!QKSetCopyWithRelease(static_cast<QKSetRef>(value), release, copy))
        return false;
    r_copy = copy;
    return true;
}
static bool QKSetValueDescribe(QKValueRef value, QKStringRef &r_description) {
    return QKSetCopyDescription(static_cast<QKSetRef>(value), r_description);
}

const QKValueTypeOperations kQKSetTypeOperations = {
    .destroy = QKSetValueDestroy,
    .hash = QKSetValueHash,
    .is_equal = QKSetValueEqual,
    .copy = QKSetValueCopy,
    .describe = QKSetValueDescribe,
};
