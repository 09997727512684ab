// Keyword lookup: the caseless binary search over the sorted tables, and the tokenizer's
// lookup and optional-word operations.

#include "script/keywords.h"

#include "script/tokenizer.h"

static inline uint8_t QKKeywordFoldAscii(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') ? uint8_t(byte + ('a' - 'A')) : byte;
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

bool QKKeywordTableFind(uint32_t table, const char *token, uint32_t length, const QKKeywordEntry *&r_entry) {
    if (table >= kQKKeywordTableCount || length == 0 || length > kQKKeywordMaxLength)
        return false;
    uint8_t folded[kQKKeywordMaxLength];
    for (uint32_t i = 0; i < length; i++)
        folded[i] = QKKeywordFoldAscii(uint8_t(token[i]));
    const QKKeywordIndex &index = QKKeywordIndexes()[table];
    uint32_t first = index.start[folded[0]];
    const QKKeywordEntry *found =
        QKSortedTableFind(kQKKeywordTables[table] + first, uint32_t(index.start[folded[0] + 1] - first),
                          [&](const QKKeywordEntry &e) { return QKKeywordCompareFolded(folded, length, e.word); });
    if (found == nullptr)
        return false;
    r_entry = found;
    return true;
}

bool QKKeywordTokenToNative(const char16_t *units, uint32_t length, char (&r_bytes)[kQKKeywordMaxLength]) {
    if (length > kQKKeywordMaxLength)
        return false;
    for (uint32_t i = 0; i < length; i++) {
        char16_t unit = units[i];
        char byte;
        switch (unit) {
        // The signs have no Windows-1252 byte; the factor table knows them by their
        // one-byte words, which would otherwise be unreachable from Unicode text.
        case 0x2260:
            byte = char(0xAD);
            break;
        case 0x2264:
            byte = char(0xB2);
            break;
        case 0x2265:
            byte = char(0xB3);
            break;
        default:
            byte = unit < 0x80 ? char(unit) : QKUnicodeCharToNativeLossy(unit);
            break;
        }
        r_bytes[i] = byte;
    }
    return true;
}

bool QKScriptTokenizer::getTokenNative(const char *&r_bytes) const {
    if (m_token_kind == kQKTokenKindLiteral || m_token_length == 0)
        return false;
    // Converted once per token: a token is looked up in several tables.
    if (m_native_offset != m_token_chars || m_native_length != m_token_length) {
        m_native_offset = m_token_chars;
        m_native_length = m_token_length;
        m_native_valid = QKKeywordTokenToNative(m_chars + m_token_chars, m_token_length, m_native);
    }
    r_bytes = m_native;
    return m_native_valid;
}

int QKScriptTokenizer::lookup(uint32_t table, const QKKeywordEntry *&r_entry) const {
    const char *native;
    if (!getTokenNative(native))
        return kQKParseNotFound;
    return QKKeywordTableFind(table, native, m_token_length, r_entry) ? kQKParseFound : kQKParseNotFound;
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
