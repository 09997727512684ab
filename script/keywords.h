// The script language's vocabulary: 34 constant keyword tables, each sorted by word and
// searched caselessly by binary search. A found entry gives a token type (what kind of word
// it is) and a which code (which word of that kind: the number that the node factories and
// statement parsers switch on). Synonyms are separate entries with the same type and which.
#pragma once

#include <cstdint>

// Token types, the same numbering in every table.
enum QKTokenType : int32_t {
    kQKTokenTypePlain = 0,     // a word of a small per-statement table
    kQKTokenTypeHandler = 3,   // handler word (table 12)
    kQKTokenTypeStatement = 4, // statement word (table 3)
    kQKTokenTypeCase = 5,
    kQKTokenTypeCatch = 6,
    kQKTokenTypeDefault = 7,
    kQKTokenTypeThen = 8,
    kQKTokenTypeElse = 9,
    kQKTokenTypeEnd = 10, // also "tool" in the tool table
    kQKTokenTypeThe = 12,
    kQKTokenTypeChunk = 13, // chunk or object noun; also date formats, find forms, go words
    kQKTokenTypeFinally = 14,
    kQKTokenTypeFunction = 15,
    kQKTokenTypeTool = 16,
    kQKTokenTypeUnaryOperator = 17,
    kQKTokenTypeBinaryOperator = 18,
    kQKTokenTypePlusOrMinus = 19,
    kQKTokenTypeOpenParenthesis = 20,
    kQKTokenTypeCloseParenthesis = 21,
    kQKTokenTypeProperty = 22,
    kQKTokenTypePreposition = 23,
    kQKTokenTypeOf = 24, // "of", "on"
    kQKTokenTypeIn = 25,
    kQKTokenTypeTo = 26, // "to", "rel", "relative"
    kQKTokenTypeFrom = 27,
    kQKTokenTypePluralChunk = 28,
    kQKTokenTypeDeclaration = 29,
    kQKTokenTypeVisualEffect = 30,
    kQKTokenTypeCookie = 31,
};

// The which codes of the prepositions (types 23 to 27 share one numbering).
enum QKPreposition : uint16_t {
    kQKPrepositionAfter = 1,
    kQKPrepositionAs = 2,
    kQKPrepositionAt = 3,
    kQKPrepositionBefore = 4,
    kQKPrepositionFrom = 5,
    kQKPrepositionIn = 6,
    kQKPrepositionInto = 7,
    kQKPrepositionOf = 8,
    kQKPrepositionOn = 9,
    kQKPrepositionRelative = 10,
    kQKPrepositionTo = 11,
    kQKPrepositionWithout = 12,
    kQKPrepositionBy = 13,
    kQKPrepositionAligned = 14,
    kQKPrepositionHeader = 15,
    kQKPrepositionContent = 17,
    kQKPrepositionMarkup = 18,
    kQKPrepositionBinary = 19,
    kQKPrepositionCookie = 20,
};

// One record of a keyword table.
struct QKKeywordEntry {
    const char *word; // lower case, native bytes
    QKTokenType type;
    uint16_t which; // 0 where the type alone says everything
};

// The table indexes.
enum QKKeywordTable : uint32_t {
    kQKKeywordTableSocketOptions = 0,
    kQKKeywordTableRequestEvents = 1,
    kQKKeywordTableDialogs = 2,
    kQKKeywordTableStatements = 3,
    kQKKeywordTableDateFormats = 4,
    kQKKeywordTableCipherOptions = 5,
    kQKKeywordTableExitTargets = 6,
    kQKKeywordTableImportExportFormats = 7,
    kQKKeywordTableFactors = 8,
    kQKKeywordTableFindForms = 9,
    kQKKeywordTableFlipDirections = 10,
    kQKKeywordTableGoDestinations = 11,
    kQKKeywordTableHandlerWords = 12,
    kQKKeywordTableLayers = 13,
    kQKKeywordTableLockTargets = 14,
    kQKKeywordTableMarkOptions = 15,
    kQKKeywordTableOpenModes = 16,
    kQKKeywordTableMessageOptions = 17,
    kQKKeywordTableOpenTargets = 18,
    kQKKeywordTablePlayOptions = 19,
    kQKKeywordTableRecordOptions = 20,
    kQKKeywordTableRepeatForms = 21,
    kQKKeywordTableResetTargets = 22,
    kQKKeywordTableShowTargets = 23,
    kQKKeywordTableSortOptions = 24,
    kQKKeywordTableSecureOptions = 25,
    kQKKeywordTableStartTargets = 26,
    kQKKeywordTableOptions = 27,
    kQKKeywordTableFileSystemKinds = 28,
    kQKKeywordTableToolNames = 29,
    kQKKeywordTableUnits = 30,
    kQKKeywordTableValueTypes = 31,
    kQKKeywordTableVisualEffects = 32,
    kQKKeywordTablePutDestinations = 33,
    kQKKeywordTableCount = 34,
};

// The table addresses and their sizes, indexed by QKKeywordTable.
extern const QKKeywordEntry *const kQKKeywordTables[kQKKeywordTableCount];
extern const uint16_t kQKKeywordTableSizes[kQKKeywordTableCount];

// No keyword of any table, and no built-in constant name, is longer than this; a longer
// token is never found, so lookups need no allocation.
constexpr uint32_t kQKKeywordMaxLength = 32;

// Orders a token (native bytes, length) against a table word: ASCII letters compared
// lower-cased, other bytes as unsigned values; a word that continues beyond the token's
// characters sorts after it. Negative when the token sorts first.
int QKKeywordCompare(const char *token, uint32_t length, const char *word);

// The number of bits set (the build has no population-count instruction to rely on).
inline uint32_t QKKeywordBitCount(uint64_t bits) {
    bits = bits - ((bits >> 1) & 0x5555555555555555u);
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return uint32_t((bits * 0x0101010101010101u) >> 56);
}

// Binary search of a table sorted by its key: order(entry) is negative when the sought key
// sorts before the entry's, 0 when they are equal. The first equal probe is the answer;
// null when there is none.
template <typename Entry, typename Order>
inline const Entry *QKSortedTableFind(const Entry *entries, uint32_t count, Order order) {
    uint32_t low = 0, high = count;
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        int o = order(entries[mid]);
        if (o == 0)
            return &entries[mid];
        if (o < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return nullptr;
}

// Binary search of a table for a token given as native bytes; the first probe that
// compares equal is the answer. False when the token is empty, longer than every word, or not
// in the table.
bool QKKeywordTableFind(uint32_t table, const char *token, uint32_t length, const QKKeywordEntry *&r_entry);
// The token's bytes with ASCII letters lower-cased, and the hash of those that the tables
// are searched by; the search with them, as QKKeywordTableFind.
uint32_t QKKeywordFold(const char *token, uint32_t length, uint8_t *r_folded);
bool QKKeywordTableFindFolded(uint32_t table, const uint8_t *folded, uint32_t length, uint32_t hash,
                              const QKKeywordEntry *&r_entry);

// Maps UTF-16 token text to the native bytes that the tables are searched with: a unit
// without a native byte becomes '?', except that the not-equal, less-or-equal and
// greater-or-equal signs become the one-byte words of the factor table. Answers false (and
// writes nothing) when the text is longer than kQKKeywordMaxLength, since no word is.
bool QKKeywordTokenToNative(const char16_t *units, uint32_t length, char (&r_bytes)[kQKKeywordMaxLength]);
