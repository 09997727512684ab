// The name table: a hash table of chains whose bucket count is a power of two, indexed by
// the caseless hash. Within a chain the names of one group lie together, the key first,
// then the other members, the most recently created first; every member holds a reference
// on its key, so a key outlives its group's other members. The table doubles when a new
// group would exceed one group per bucket and halves (never below 1024 buckets) when a
// group's end leaves fewer than 5 groups for every 16 buckets.
#include "foundation/name.h"

#include "foundation/record_classes.h"
#include "foundation/string_internal.h"

#include <cstring>
#include <new>

QKNameRef kQKEmptyName = nullptr;

constexpr uint32_t kQKNameTableMinimumBuckets = 1024;

static QKNameRef *s_buckets = nullptr;
static uint32_t s_bucket_count = 0;
static int32_t s_group_count = 0;

// While a caller releases many names in a row (an array's destroy), the halvings that
// their ends call for are counted here and made at once when the last such caller is done:
// the table ends with the bucket count it would have had, after one rehash instead of one
// for each halving. s_settled_buckets is the bucket count the halvings so far have made.
static uint32_t s_shrink_deferrals = 0;
static uint32_t s_settled_buckets = 0;

uint32_t QKNameTableGetBucketCount() { return s_shrink_deferrals != 0 ? s_settled_buckets : s_bucket_count; }
int32_t QKNameTableGetGroupCount() { return s_group_count; }

static QKNameRef QKNameFindKey(QKStringRef string, uint32_t hash) {
    if (s_bucket_count == 0)
        return nullptr;
    QKNameRef n = s_buckets[hash & (s_bucket_count - 1)];
    while (n != nullptr) {
        QKNameRef key = n;
        if (key->hash == hash && QKStringIsEqualTo(key->string, string, kQKStringOptionCaseless))
            return key;
        // Skip the key's members.
        n = n->next;
        while (n != nullptr && n->key == key)
            n = n->next;
    }
    return nullptr;
}

void QKNameTableRehash(uint32_t first, uint32_t end, uint32_t new_count) {
    uint32_t mask = new_count - 1;
    for (uint32_t i = first; i < end; i++) {
        QKNameRef *link = &s_buckets[i];
        while (*link != nullptr) {
            QKNameRef run = *link;
            uint32_t b = run->hash & mask;
            QKNameRef last = run;
            while (last->next != nullptr && (last->next->hash & mask) == b)
                last = last->next;
            if (b == i) {
                link = &last->next;
                continue;
            }
            *link = last->next;
            last->next = s_buckets[b];
            s_buckets[b] = run;
        }
    }
}

void QKNameTableGrow() {
    uint32_t old_count = s_bucket_count;
    if (old_count > 0x40000000u)
        return;
    uint32_t count = old_count;
    if (!QKMemoryResizeArray(size_t(old_count) * 2, sizeof(QKNameRef), s_buckets, count))
        return; // not an error: the table keeps its size
    s_bucket_count = count;
    QKNameTableRehash(0, old_count, count);
}

// Moves every chain into the first new_count buckets and gives the rest of the array back.
static void QKNameTableShrinkTo(uint32_t new_count) {
    uint32_t old_count = s_bucket_count;
    QKNameTableRehash(new_count, old_count, new_count);
    s_bucket_count = new_count;
    // A failed resize keeps the larger block; the chains are already in its lower part.
    uint32_t count = old_count;
    QKMemoryResizeArray(new_count, sizeof(QKNameRef), s_buckets, count);
    QKErrorFetch(); // a failed shrink is no error of the caller's
}

void QKNameTableShrink() { QKNameTableShrinkTo(s_bucket_count / 2); }

// The halvings owed to the ends of groups during a deferral, made now.
static void QKNameTableSettle() {
    if (s_settled_buckets < s_bucket_count)
        QKNameTableShrinkTo(s_settled_buckets);
    s_settled_buckets = s_bucket_count;
}

void QKNameTableDeferShrinking() {
    if (s_shrink_deferrals++ == 0)
        s_settled_buckets = s_bucket_count;
}

void QKNameTableResumeShrinking() {
    if (--s_shrink_deferrals == 0 && s_buckets != nullptr)
        QKNameTableSettle();
}

// A group made while shrinking is deferred meets the table its ends have left, grown as
// a new group needs.
[[gnu::noinline]] static void QKNameTableMakeRoomWhileDeferred() {
    QKNameTableSettle();
    if (static_cast<uint32_t>(s_group_count) >= s_bucket_count)
        QKNameTableGrow();
    s_settled_buckets = s_bucket_count;
}

// Links a new name record into the table: a member of the key's group, or the key of a new
// group.
[[gnu::always_inline]] static inline void QKNameLink(QKNameRef name, uint32_t hash, QKNameRef key) {
    name->hash = hash;
    if (key != nullptr) {
        name->key = QKValueRetain(key);
        name->next = key->next;
        key->next = name;
    } else {
        if (__builtin_expect(s_shrink_deferrals != 0, 0))
            QKNameTableMakeRoomWhileDeferred();
        else if (static_cast<uint32_t>(s_group_count) >= s_bucket_count)
            QKNameTableGrow();
        name->key = name;
        QKNameRef &head = s_buckets[hash & (s_bucket_count - 1)];
        name->next = head;
        head = name;
        s_group_count++;
    }
}

// Adds a name over an immutable string of its text (the reference is taken over, and
// released on failure): a member of the key's group, or the key of a new group.
static bool QKNameAdd(QKStringRef text, uint32_t hash, QKNameRef key, QKNameRef &r_name) {
    QKNameRef name = nullptr;
    if (!QKValueCreateUncleared(kQKValueTypeCodeName, sizeof(QKName), name)) {
        QKValueRelease(text);
        return false;
    }
    name->string = text;
    QKNameLink(name, hash, key);
    r_name = name;
    return true;
}

// A name of short native text lives in one block with its string: the string record first,
// then the name's. Making it is one allocation instead of two, and finding it reads the name
// and its text side by side. Both records carry kQKValueFlagSharedBlock; the block is freed
// by whichever of the two is destroyed last (the name holds a reference on the string, so
// the string goes last or with it). While the name lives the string is marked by neither
// bit below; once the name has gone while its string is still held, the string frees the
// block itself.
constexpr size_t kQKNameBlockNameOffset = (sizeof(QKString) + alignof(QKName) - 1) & ~(alignof(QKName) - 1);
constexpr size_t kQKNameBlockSize = kQKNameBlockNameOffset + sizeof(QKName);
constexpr uint32_t kQKStringFlagNameGone = 1u << 25; // a string's own bit, set only in a shared block

static bool QKNameAddWithNativeChars(const char *chars, uint32_t count, uint32_t hash, QKNameRef key,
                                     QKNameRef &r_name) {
    void *block = nullptr;
    if (!QKRecordAllocate(kQKNameBlockSize, block))
        return false;
    QKStringRef text = QKStringInitNativeRecord(block, chars, count, kQKValueFlagSharedBlock);
    QKNameRef name = new (static_cast<char *>(block) + kQKNameBlockNameOffset) QKName;
    name->references = 1;
    name->flags = (kQKValueTypeCodeName << kQKValueTypeCodeShift) | kQKValueFlagSharedBlock;
    name->string = text;
    QKNameLink(name, hash, key);
    r_name = name;
    return true;
}

// A new name of this native text: in one block with its string when the text fits the
// string record's own room.
static bool QKNameAddNative(const char *chars, uint32_t count, uint32_t hash, QKNameRef key, QKNameRef &r_name) {
    if (QKStringFitsInline(count, false))
        return QKNameAddWithNativeChars(chars, count, hash, key, r_name);
    QKStringRef text = nullptr;
    if (!QKStringCreateWithNativeChars(chars, count, text))
        return false;
    return QKNameAdd(text, hash, key, r_name);
}

// The name of exactly this text, or else the key of its caseless group (or null). A key
// whose text is exactly the same is the name itself, and is found by the exact comparison
// alone: exact equality implies caseless equality, and every group is one caseless text.
template <typename Text, typename Equal>
static QKNameRef QKNameFind(const Text &text, uint32_t hash, Equal equal, bool &r_exact) {
    r_exact = false;
    if (s_bucket_count == 0)
        return nullptr;
    QKNameRef n = s_buckets[hash & (s_bucket_count - 1)];
    while (n != nullptr) {
        QKNameRef key = n;
        if (key->hash == hash) {
            if (equal(key->string, text, kQKStringOptionExact)) {
                r_exact = true;
                return key;
            }
            if (equal(key->string, text, kQKStringOptionCaseless))
                return key;
        }
        n = n->next;
        while (n != nullptr && n->key == key)
            n = n->next;
    }
    return nullptr;
}

bool QKNameCreate(QKStringRef string, QKNameRef &r_name) {
    if (kQKEmptyName != nullptr && QKStringGetLength(string) == 0) {
        r_name = QKValueRetain(kQKEmptyName);
        return true;
    }
    uint32_t hash = QKStringHash(string, kQKStringOptionCaseless);
    bool exact = false;
    QKNameRef key = QKNameFind(string, hash, QKStringIsEqualTo, exact);
    if (exact) {
        r_name = QKValueRetain(key);
        return true;
    }
    if (key != nullptr) {
        for (QKNameRef n = key->next; n != nullptr && n->key == key; n = n->next) {
            if (QKStringIsEqualTo(n->string, string, kQKStringOptionExact)) {
                r_name = QKValueRetain(n);
                return true;
            }
        }
    }
    QKStringRef copy = nullptr;
    if (!QKStringCopy(string, copy))
        return false;
    return QKNameAdd(copy, hash, key, r_name);
}

bool QKNameCreateAndRelease(QKStringRef string, QKNameRef &r_name) {
    if (!QKNameCreate(string, r_name))
        return false;
    QKValueRelease(string);
    return true;
}

bool QKNameCreateWithNativeChars(const char *chars, uint32_t count, QKNameRef &r_name) {
    if (kQKEmptyName != nullptr && count == 0) {
        r_name = QKValueRetain(kQKEmptyName);
        return true;
    }
    return QKNameCreateWithHashedNativeChars(chars, count, QKNativeCharsHash(chars, count, kQKStringOptionCaseless),
                                             r_name);
}

void QKNamePrefetchBucket(uint32_t hash) {
    if (s_bucket_count != 0)
        __builtin_prefetch(&s_buckets[hash & (s_bucket_count - 1)]);
}

bool QKNameCreateWithHashedNativeChars(const char *chars, uint32_t count, uint32_t hash, QKNameRef &r_name) {
    if (kQKEmptyName != nullptr && count == 0) {
        r_name = QKValueRetain(kQKEmptyName);
        return true;
    }
    struct Run {
        const char *chars;
        uint32_t count;
    } run{chars, count};
    // A name's text is nearly always native: its bytes are compared here, without the
    // general comparison's dispatch; UTF-16 text goes through it.
    auto equal = [](QKStringRef s, const Run &r, QKStringOptions options) {
        QKStringRef t = QKStringFollow(s);
        if (!QKStringRecordIsUnicode(t)) {
            if (t->length != r.count)
                return false;
            if (options == kQKStringOptionExact)
                return r.count == 0 || std::memcmp(t->native, r.chars, r.count) == 0;
            return QKNativeCharsEqualCaseless(t->native, t->length, r.chars, r.count);
        }
        return QKStringIsEqualToNativeChars(s, r.chars, r.count, options);
    };
    bool exact = false;
    QKNameRef key = QKNameFind(run, hash, equal, exact);
    if (exact) {
        r_name = QKValueRetain(key);
        return true;
    }
    if (key != nullptr) {
        for (QKNameRef n = key->next; n != nullptr && n->key == key; n = n->next) {
            if (equal(n->string, run, kQKStringOptionExact)) {
                r_name = QKValueRetain(n);
                return true;
            }
        }
    }
    return QKNameAddNative(chars, count, hash, key, r_name);
}

bool QKNameCreateWithChars(const char16_t *chars, uint32_t count, QKNameRef &r_name) {
    // Text of native characters (nearly every name) takes the native path, as the string
    // made of it would be stored native.
    char bytes[256];
    if (count <= sizeof bytes) {
        uint32_t i = 0;
        while (i < count && QKUnicodeCharToNative(chars[i], bytes[i]))
            i++;
        if (i == count)
            return QKNameCreateWithNativeChars(bytes, count, r_name);
    }
    QKStringRef s = nullptr;
    if (!QKStringCreateWithChars(chars, count, s))
        return false;
    bool ok = QKNameCreate(s, r_name);
    QKValueRelease(s);
    return ok;
}

// Constant names are listed once each (and marked), so that finalise can let them go.
constexpr uint32_t kQKNameFlagConstant = 1u << 0;
static QKNameRef *s_constants = nullptr;
static uint32_t s_constant_count = 0;
static uint32_t s_constant_capacity = 0;

QKNameRef QKNameMakeConstant(const char *cstring) {
    QKStringRef s = QKStringMakeConstant(cstring);
    if (s == nullptr)
        return nullptr;
    QKNameRef name = nullptr, unique = nullptr;
    if (!QKNameCreate(s, name))
        return nullptr;
    if (!QKValueIntern(name, unique)) {
        QKValueRelease(name);
        return nullptr;
    }
    QKValueRelease(name);
    if ((unique->flags & kQKNameFlagConstant) != 0) {
        QKValueRelease(unique); // the list holds its lasting reference already
        return unique;
    }
    if (s_constant_count == s_constant_capacity) {
        uint32_t capacity = s_constant_capacity == 0 ? 64 : s_constant_capacity * 2;
        QKNameRef *grown = nullptr;
        if (!QKMemoryReallocateTyped(s_constants, capacity * sizeof(QKNameRef), grown)) {
            QKValueRelease(unique);
            return nullptr;
        }
        s_constants = grown;
        s_constant_capacity = capacity;
    }
    unique->flags |= kQKNameFlagConstant;
    s_constants[s_constant_count++] = unique;
    return unique;
}

QKNameRef QKNameLookupCaseless(QKStringRef string) {
    if (kQKEmptyName != nullptr && QKStringGetLength(string) == 0)
        return kQKEmptyName;
    return QKNameFindKey(string, QKStringHash(string, kQKStringOptionCaseless));
}

bool QKNameValueIsEqual(QKNameRef name, QKNameRef other) { return name == other; }

bool QKNameCopyDescription(QKNameRef name, QKStringRef &r_description) {
    return QKStringCopy(name->string, r_description);
}

void QKNamePrefetchRelease(QKNameRef name) {
    if (name->references != 1 || s_buckets == nullptr)
        return;
    __builtin_prefetch(&s_buckets[name->hash & (s_bucket_count - 1)], 1);
    __builtin_prefetch(name->string, 1);
}

// Takes the name out of the table and drops its hold on its key; its string is left.
static void QKNameUnlink(QKNameRef name) {
    if (s_buckets == nullptr) {
        // Released after the table's finalise: nothing left to unlink from.
        if (name->key != name)
            QKValueRelease(name->key);
        name->key = nullptr;
        return;
    }
    QKNameRef *link = &s_buckets[name->hash & (s_bucket_count - 1)];
    while (*link != nullptr && *link != name)
        link = &(*link)->next;
    if (*link == name)
        *link = name->next;
    name->next = nullptr;

    if (name->key == name) {
        // The group of the empty name is not counted.
        if (name != kQKEmptyName) {
            s_group_count--;
            if (s_shrink_deferrals != 0) {
                if (s_settled_buckets > kQKNameTableMinimumBuckets &&
                    (static_cast<uint64_t>(s_group_count) * 16) / s_settled_buckets < 5)
                    s_settled_buckets /= 2;
            } else if (s_bucket_count > kQKNameTableMinimumBuckets &&
                       (static_cast<uint64_t>(s_group_count) * 16) / s_bucket_count < 5) {
                QKNameTableShrink();
            }
        }
    } else {
        QKValueRelease(name->key);
    }
    name->key = nullptr;
}

void QKNameDestroy(QKNameRef name) {
    QKNameUnlink(name);
    QKValueRelease(name->string);
    name->string = nullptr;
}

void QKNameDestroySharedBlockRecord(QKValueRef value) {
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeString) {
        QKStringRef text = static_cast<QKStringRef>(value);
        bool name_gone = (text->flags & kQKStringFlagNameGone) != 0;
        QKStringDestroy(text); // a buffer of its own, if the text moved out after the name went
        if (name_gone)
            QKRecordDeallocate(text, kQKNameBlockSize); // the block starts with the string's record
        // else the name is being destroyed and frees the block after this
        return;
    }
    QKNameRef name = static_cast<QKNameRef>(value);
    QKNameUnlink(name);
    QKStringRef text = name->string;
    name->string = nullptr;
    if (text->references == 1) {
        // The name's own text, held by nobody else: its record needs only the string's
        // destroy (which frees a buffer the text may have moved to), not the generic one.
        if ((text->flags & kQKValueFlagInterned) == 0) {
            text->references = 0;
            QKStringDestroy(text);
        } else {
            QKValueRelease(text);
        }
        QKRecordDeallocate(text, kQKNameBlockSize);
    } else {
        // Others still hold the string: it frees the block when it goes.
        text->flags |= kQKStringFlagNameGone;
        text->references--;
    }
}

bool QKNameTableInitialize() {
    if (!QKMemoryNewArrayWithCount(kQKNameTableMinimumBuckets, sizeof(QKNameRef), s_buckets, s_bucket_count))
        return false;
    s_group_count = 0;
    QKNameRef empty = nullptr;
    if (!QKNameCreate(kQKEmptyString, empty)) {
        QKMemoryDeleteArray(s_buckets);
        s_buckets = nullptr;
        s_bucket_count = 0;
        return false;
    }
    kQKEmptyName = empty;
    s_group_count = 0;
    return true;
}

void QKNameTableFinalize() {
    while (s_constant_count > 0) {
        QKNameRef name = s_constants[--s_constant_count];
        name->flags &= ~kQKNameFlagConstant;
        QKValueRelease(name);
    }
    QKMemoryDeallocate(s_constants);
    s_constants = nullptr;
    s_constant_capacity = 0;
    QKValueRelease(kQKEmptyName);
    kQKEmptyName = nullptr;
    QKMemoryDeleteArray(s_buckets);
    s_buckets = nullptr;
    s_bucket_count = 0;
    s_group_count = 0;
}

// ---------------------------------------------------------------------------------------
// Generic value operations.

static void QKNameValueDestroy(QKValueRef value) { QKNameDestroy(static_cast<QKNameRef>(value)); }
static uint32_t QKNameValueHash(QKValueRef value) { return QKNameHash(static_cast<QKNameRef>(value)); }
static bool QKNameValueEqual(QKValueRef value, QKValueRef other) { return value == other; }
static bool QKNameValueDescribe(QKValueRef value, QKStringRef &r_description) {
    return QKNameCopyDescription(static_cast<QKNameRef>(value), r_description);
}

const QKValueTypeOperations kQKNameTypeOperations = {
    .destroy = QKNameValueDestroy,
    .hash = QKNameValueHash,
    .is_equal = QKNameValueEqual,
    .copy = nullptr,
    .describe = QKNameValueDescribe,
};
