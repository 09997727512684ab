// Keyword lookup: the caseless binary search over the sorted tables, and the tokenizer's
// lookup and optional-word operations.

#include "script/keywords.h"

#include "script/constants.h"
#include "script/tokenizer.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

static inline uint8_t QKKeywordFoldAscii(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') ? uint8_t(byte + ('a' - 'A')) : byte;
}

// A unit of a token as the native byte the tables are searched with: ASCII as itself, a unit
// without a native byte as '?', except the signs below.
static inline char QKKeywordUnitToNative(char16_t unit) {
    if (unit < 0x80)
        return char(unit);
    switch (unit) {
    // The signs have no Windows-1252 byte; the factor table knows them by their one-byte
    // words, which would otherwise be unreachable from Unicode text.
    case 0x2260:
        return char(0xAD);
    case 0x2264:
        return char(0xB2);
    case 0x2265:
        return char(0xB3);
    default:
        return QKUnicodeCharToNativeLossy(unit);
    }
}

int QKKeywordCompare(const char *token, uint32_t length, const char *word) {
    for (uint32_t i = 0; i < length; i++) {
        uint8_t w = uint8_t(word[i]);
        // A shorter word ends here and sorts before the token.
        if (w == 0)
            return 1;
        int difference = int(QKKeywordFoldAscii(uint8_t(token[i]))) - int(QKKeywordFoldAscii(w));
        if (difference != 0)
            return difference;
    }
    return word[length] == '\0' ? 0 : -1;
}

// Orders a lower-cased token against a word: the table words are lower case, so folding the
// token once makes every probe a plain byte comparison.
static inline int QKKeywordCompareFolded(const uint8_t *token, uint32_t length, const char *word) {
    const uint8_t *w = reinterpret_cast<const uint8_t *>(word);
    for (uint32_t i = 0; i < length; i++) {
        if (token[i] != w[i])
            return w[i] == 0 ? 1 : int(token[i]) - int(w[i]);
    }
    return w[length] == 0 ? 0 : -1;
}

// Each table's entries by their first byte: the words of a table are lower case and
// sorted by unsigned bytes, so the words that begin with one byte are one run of entries,
// from start[byte] to start[byte + 1]. A search probes only that run.
struct QKKeywordIndex {
    uint16_t start[257];
};

static const QKKeywordIndex *QKKeywordIndexes() {
    static QKKeywordIndex indexes[kQKKeywordTableCount];
    static const bool made = [] {
        for (uint32_t t = 0; t < kQKKeywordTableCount; t++) {
            uint32_t entry = 0;
            for (uint32_t byte = 0; byte <= 256; byte++) {
                while (entry < kQKKeywordTableSizes[t] && uint8_t(kQKKeywordTables[t][entry].word[0]) < byte)
                    entry++;
                indexes[t].start[byte] = uint16_t(entry);
            }
        }
        return true;
    }();
    (void)made;
    return indexes;
}

// The binary search within the run of the token's first byte; the hash tables below are made
// from its answers.
static const QKKeywordEntry *QKKeywordSearch(uint32_t table, const uint8_t *folded, uint32_t length) {
    const QKKeywordIndex &index = QKKeywordIndexes()[table];
    uint32_t first = index.start[folded[0]];
    return QKSortedTableFind(kQKKeywordTables[table] + first, uint32_t(index.start[folded[0] + 1] - first),
                             [&](const QKKeywordEntry &e) { return QKKeywordCompareFolded(folded, length, e.word); });
}

static inline uint32_t QKKeywordHashStep(uint32_t hash, uint8_t byte) {
    return (hash ^ byte) * 16777619u;
}

// Each table's words in an open-addressed hash table of the folded word: a slot holds the
// entry that the binary search answers for that word (plus one; 0 is empty), so that a
// lookup hashes the token once and compares it with one word, mostly.
struct QKKeywordHash {
    uint16_t *slots;
    uint32_t mask;
};

static const QKKeywordHash *QKKeywordHashes() {
    static QKKeywordHash hashes[kQKKeywordTableCount];
    static uint16_t storage[16384];
    static const bool made = [] {
        uint32_t used = 0;
        for (uint32_t t = 0; t < kQKKeywordTableCount; t++) {
            uint32_t size = 8;
            while (size < 2u * kQKKeywordTableSizes[t])
                size *= 2;
            if (used + size > std::size(storage))
                std::abort(); // the tables outgrew the storage: a build-time fault
            hashes[t] = QKKeywordHash{storage + used, size - 1};
            used += size;
            for (uint32_t e = 0; e < kQKKeywordTableSizes[t]; e++) {
                const char *word = kQKKeywordTables[t][e].word;
                uint32_t length = uint32_t(std::strlen(word));
                if (length == 0 || length > kQKKeywordMaxLength)
                    continue;
                uint8_t folded[kQKKeywordMaxLength];
                uint32_t hash = 2166136261u;
                for (uint32_t i = 0; i < length; i++)
                    hash = QKKeywordHashStep(hash, folded[i] = QKKeywordFoldAscii(uint8_t(word[i])));
                const QKKeywordEntry *found = QKKeywordSearch(t, folded, length);
                if (found == nullptr)
                    continue;
                for (uint32_t slot = hash & hashes[t].mask;; slot = (slot + 1) & hashes[t].mask) {
                    uint16_t held = hashes[t].slots[slot];
                    if (held == 0) {
                        hashes[t].slots[slot] = uint16_t(found - kQKKeywordTables[t] + 1);
                        break;
                    }
                    // The same folded word twice: the first holds the answer already.
                    if (QKKeywordCompareFolded(folded, length, kQKKeywordTables[t][held - 1].word) == 0)
                        break;
                }
            }
        }
        return true;
    }();
    (void)made;
    return hashes;
}

uint32_t QKKeywordFold(const char *token, uint32_t length, uint8_t *r_folded) {
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < length; i++)
        hash = QKKeywordHashStep(hash, r_folded[i] = QKKeywordFoldAscii(uint8_t(token[i])));
    return hash;
}

bool QKKeywordTableFind(uint32_t table, const char *token, uint32_t length, const QKKeywordEntry *&r_entry) {
    if (length == 0 || length > kQKKeywordMaxLength)
        return false;
    uint8_t folded[kQKKeywordMaxLength];
    uint32_t hash = QKKeywordFold(token, length, folded);
    return QKKeywordTableFindFolded(table, folded, length, hash, r_entry);
}

bool QKKeywordTableFindFolded(uint32_t table, const uint8_t *folded, uint32_t length, uint32_t hash,
                              const QKKeywordEntry *&r_entry) {
    if (table >= kQKKeywordTableCount || length == 0 || length > kQKKeywordMaxLength)
        return false;
    const QKKeywordHash &words = QKKeywordHashes()[table];
    const QKKeywordEntry *entries = kQKKeywordTables[table];
    for (uint32_t slot = hash & words.mask;; slot = (slot + 1) & words.mask) {
        uint16_t held = words.slots[slot];
        if (held == 0)
            return false;
        const char *word = entries[held - 1].word;
        if (uint8_t(word[0]) == folded[0] && QKKeywordCompareFolded(folded, length, word) == 0) {
            r_entry = &entries[held - 1];
            return true;
        }
    }
}

bool QKKeywordTokenToNative(const char16_t *units, uint32_t length, char (&r_bytes)[kQKKeywordMaxLength]) {
    if (length > kQKKeywordMaxLength)
        return false;
    for (uint32_t i = 0; i < length; i++)
        r_bytes[i] = QKKeywordUnitToNative(units[i]);
    return true;
}

// Every word of every table once, with the tables that hold it: a token's first lookup finds
// its word here with one probe, and each further lookup of the same token, in whatever
// table, is a test of a bit and an index.
struct QKKeywordWord {
    const char *word; // the table word, lower case
    uint64_t tables;  // bit t: table t holds the word
    uint32_t first;   // its entries' indexes from here in QKKeywordWordTable::entries, in table order
    uint32_t length;
    const uint16_t *entries; // those indexes (entries + first)
    const QKBuiltinConstant *constant; // the built-in constant of that name, or null
};
static_assert(kQKKeywordTableCount <= 64);

// Room for every table's words (2,096 entries now); outgrowing it is a build-time fault.
constexpr uint32_t kQKKeywordWordCapacity = 4096;

struct QKKeywordWordTable {
    QKKeywordWord words[kQKKeywordWordCapacity];
    uint32_t count;
    uint16_t entries[kQKKeywordWordCapacity]; // per word and table holding it: the entry's index in that table
    // Open-addressed by the folded hash: the word's index plus one in the low 16 bits (0 is
    // empty), the hash's high 16 bits above, so that most other words are passed over
    // without a comparison. At most a quarter full.
    uint32_t slots[4 * kQKKeywordWordCapacity];
    uint32_t mask;
    // A token of one ASCII unit (most operators and punctuation): its hash and its word.
    uint32_t single_hash[128];
    const QKKeywordWord *single_word[128];
};

// Whether a table word (folded) is the token's folded bytes; words are short, so a loop.
static inline bool QKKeywordWordIs(const QKKeywordWord &w, const uint8_t *folded, uint32_t length) {
    if (w.length != length)
        return false;
    for (uint32_t i = 0; i < length; i++)
        if (uint8_t(w.word[i]) != folded[i])
            return false;
    return true;
}

// The slot of a table word: its own, or the empty one where it goes.
static uint32_t QKKeywordWordSlot(const QKKeywordWordTable &index, const uint8_t *folded, uint32_t length,
                                  uint32_t hash) {
    for (uint32_t slot = hash & index.mask;; slot = (slot + 1) & index.mask) {
        uint32_t held = index.slots[slot];
        if (held == 0)
            return slot;
        if (QKKeywordWordIs(index.words[(held & 0xFFFFu) - 1], folded, length))
            return slot;
    }
}

// The word of folded bytes, or null when no table holds it.
static const QKKeywordWord *QKKeywordWordFindIn(const QKKeywordWordTable &index, const uint8_t *folded,
                                                uint32_t length, uint32_t hash) {
    for (uint32_t slot = hash & index.mask;; slot = (slot + 1) & index.mask) {
        uint32_t held = index.slots[slot];
        if (held == 0)
            return nullptr;
        if (((held ^ hash) & 0xFFFF0000u) != 0)
            continue;
        const QKKeywordWord &w = index.words[(held & 0xFFFFu) - 1];
        if (QKKeywordWordIs(w, folded, length))
            return &w;
    }
}

static const QKKeywordWordTable &QKKeywordWordIndex() {
    static QKKeywordWordTable index;
    static const bool made = [] {
        uint32_t total = 0;
        for (uint32_t t = 0; t < kQKKeywordTableCount; t++)
            total += kQKKeywordTableSizes[t];
        if (total > kQKKeywordWordCapacity)
            std::abort(); // the tables outgrew the index: a build-time fault
        index.count = 0;
        index.mask = 4 * kQKKeywordWordCapacity - 1;
        // Each table word with the entry that the table's search answers for it: first the
        // words and which tables hold them, then the entries packed by word in table order.
        for (int pass = 0; pass < 2; pass++) {
            for (uint32_t t = 0; t < kQKKeywordTableCount; t++) {
                for (uint32_t e = 0; e < kQKKeywordTableSizes[t]; e++) {
                    const char *word = kQKKeywordTables[t][e].word;
                    uint32_t length = uint32_t(std::strlen(word));
                    if (length == 0 || length > kQKKeywordMaxLength)
                        continue;
                    uint8_t folded[kQKKeywordMaxLength];
                    uint32_t hash = QKKeywordFold(word, length, folded);
                    // A table's words are lower case and each is there once (a table is
                    // strictly sorted), so its search answers a word with the word's own
                    // entry; a word with a capital letter it would never find.
                    if (std::memcmp(word, folded, length) != 0)
                        continue;
                    const QKKeywordEntry *found = &kQKKeywordTables[t][e];
                    uint32_t slot = QKKeywordWordSlot(index, folded, length, hash);
                    if (index.slots[slot] == 0) {
                        index.words[index.count] = QKKeywordWord{found->word, 0, 0, length, nullptr, nullptr};
                        index.slots[slot] = (hash & 0xFFFF0000u) | (index.count + 1);
                        index.count++;
                    }
                    QKKeywordWord &w = index.words[(index.slots[slot] & 0xFFFFu) - 1];
                    uint64_t bit = uint64_t(1) << t;
                    if (pass == 0)
                        w.tables |= bit;
                    else
                        index.entries[w.first + QKKeywordBitCount((w.tables & (bit - 1)))] =
                            uint16_t(found - kQKKeywordTables[t]);
                }
            }
            if (pass == 0) {
                uint32_t packed = 0;
                for (uint32_t i = 0; i < index.count; i++) {
                    index.words[i].first = packed;
                    index.words[i].entries = index.entries + packed;
                    packed += QKKeywordBitCount((index.words[i].tables));
                }
            }
        }
        // The built-in constants' names, with the constant the constants' own search answers.
        for (uint32_t i = 0; i < kQKBuiltinConstantCount; i++) {
            const char *name = kQKBuiltinConstants[i].name;
            uint32_t length = uint32_t(std::strlen(name));
            const QKBuiltinConstant *found = nullptr;
            if (length == 0 || length > kQKKeywordMaxLength || !QKBuiltinConstantFind(name, length, found))
                continue;
            uint8_t folded[kQKKeywordMaxLength];
            uint32_t hash = QKKeywordFold(name, length, folded);
            uint32_t slot = QKKeywordWordSlot(index, folded, length, hash);
            if (index.slots[slot] == 0) {
                if (index.count == kQKKeywordWordCapacity)
                    std::abort(); // a build-time fault, as above
                index.words[index.count] = QKKeywordWord{found->name, 0, 0, length, nullptr, nullptr};
                index.slots[slot] = (hash & 0xFFFF0000u) | (index.count + 1);
                index.count++;
            }
            QKKeywordWord &w = index.words[(index.slots[slot] & 0xFFFFu) - 1];
            if (w.constant == nullptr)
                w.constant = found;
        }
        for (uint32_t unit = 0; unit < 128; unit++) {
            uint8_t folded = QKKeywordFoldAscii(uint8_t(unit));
            index.single_hash[unit] = QKKeywordHashStep(2166136261u, folded);
            index.single_word[unit] = QKKeywordWordFindIn(index, &folded, 1, index.single_hash[unit]);
        }
        return true;
    }();
    (void)made;
    return index;
}

// ASCII with its letters lower-cased.
struct QKKeywordAsciiFold {
    uint8_t folded[128];
    constexpr QKKeywordAsciiFold() : folded() {
        for (uint32_t i = 0; i < 128; i++)
            folded[i] = uint8_t(i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i);
    }
};
static constexpr QKKeywordAsciiFold kQKKeywordAsciiFold;

// Converted, folded, hashed and found once per token: a token is looked up in several
// tables. Most tokens are ASCII, which is taken unit by unit as its bytes; any other unit
// sends the token to the general conversion.
void QKScriptTokenizer::convertTokenNative() const {
    m_native_offset = m_token_chars;
    m_native_length = m_token_length;
    m_native_word = nullptr;
    m_native_valid = m_token_length <= kQKKeywordMaxLength;
    if (!m_native_valid) {
        setTokenWord();
        return;
    }
    const char16_t *units = m_chars + m_token_chars;
    const QKKeywordWordTable &index = QKKeywordWordIndex();
    if (m_token_length == 1 && units[0] < 0x80) {
        m_native[0] = char(units[0]);
        m_native_folded[0] = kQKKeywordAsciiFold.folded[units[0]];
        m_native_hash = index.single_hash[units[0]];
        m_native_word = index.single_word[units[0]];
        setTokenWord();
        return;
    }
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < m_token_length; i++) {
        char16_t unit = units[i];
        if (unit >= 0x80) {
            convertTokenNativeBeyondAscii();
            return;
        }
        uint8_t folded = kQKKeywordAsciiFold.folded[unit];
        m_native[i] = char(unit);
        m_native_folded[i] = folded;
        hash = QKKeywordHashStep(hash, folded);
    }
    m_native_hash = hash;
    m_native_word = QKKeywordWordFindIn(index, m_native_folded, m_token_length, hash);
    setTokenWord();
}

void QKScriptTokenizer::convertTokenNativeBeyondAscii() const {
    const char16_t *units = m_chars + m_token_chars;
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < m_token_length; i++) {
        char byte = QKKeywordUnitToNative(units[i]);
        m_native[i] = byte;
        uint8_t folded = QKKeywordFoldAscii(uint8_t(byte));
        m_native_folded[i] = folded;
        hash = QKKeywordHashStep(hash, folded);
    }
    m_native_hash = hash;
    m_native_word = QKKeywordWordFindIn(QKKeywordWordIndex(), m_native_folded, m_token_length, hash);
    setTokenWord();
}

inline void QKScriptTokenizer::setTokenWord() const {
    m_native_tables = m_native_word != nullptr ? m_native_word->tables : 0;
    m_native_entries = m_native_word != nullptr ? m_native_word->entries : nullptr;
    m_native_constant = m_native_word != nullptr ? m_native_word->constant : nullptr;
}

int QKScriptTokenizer::skipToken(uint32_t table, QKTokenType type, uint16_t which) {
    int32_t kind;
    int result = next(kind);
    if (result != kQKParseToken)
        return result;
    if (kind == kQKTokenKindOperator || kind == kQKTokenKindMinus || kind == kQKTokenKindOpenParenthesis ||
        kind == kQKTokenKindCloseParenthesis || kind == kQKTokenKindWord) {
        const QKKeywordEntry *entry;
        if (lookup(table, entry) == kQKParseFound && entry->type == type && (which == 0 || entry->which == which))
            return kQKParseFound;
    }
    backup();
    return kQKParseNotFound;
}
