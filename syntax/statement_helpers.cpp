// Shared statement syntax: the delay clause and the modifier-key list.

#include "syntax/statement_helpers.h"

#include "script/expression_parser.h"
#include "script/keywords.h"
#include "script/syntax_node.h"
#include "script/tokenizer.h"
#include "syntax/chunk.h"

namespace {

struct QKModifierKey {
    uint16_t which; // the function code of the key word
    uint8_t bit;
};

const QKModifierKey kQKModifierKeys[] = {
    {.which = 41, .bit = kQKModifierCommand},  // commandkey, cmdkey
    {.which = 47, .bit = kQKModifierCommand},  // controlkey, ctrlkey
    {.which = 158, .bit = kQKModifierOption},  // optionkey, altkey
    {.which = 204, .bit = kQKModifierShift},   // shiftkey
};

// The bit of the current token's key word; 0 when it is none.
uint8_t QKModifierKeyBit(QKScriptTokenizer &tokenizer) {
    const QKKeywordEntry *entry = nullptr;
    if (tokenizer.getTokenKind() != kQKTokenKindWord ||
        tokenizer.lookup(kQKKeywordTableFactors, entry) != kQKParseFound || entry->type != kQKTokenTypeFunction)
        return 0;
    for (const QKModifierKey &key : kQKModifierKeys)
        if (key.which == entry->which)
            return key.bit;
    return 0;
}

} // namespace

int QKParseModifierKeys(QKScriptTokenizer &tokenizer, uint8_t &x_keys) {
    int32_t kind;
    int result = tokenizer.next(kind);
    if (result != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorModifierMissing, tokenizer);
        return 0;
    }
    for (;;) {
        uint8_t bit = QKModifierKeyBit(tokenizer);
        if (bit == 0) {
            QKParseErrorAtToken(kQKParseErrorModifierKey, tokenizer);
            return 0;
        }
        x_keys |= bit;
        if (QKChunkPeekElse(tokenizer))
            return 1;
        result = tokenizer.next(kind);
        if (result == kQKParseEndOfLine || result == kQKParseEndOfScript)
            return 1;
        if (result != kQKParseToken || kind != kQKTokenKindComma) {
            QKParseErrorAtToken(kQKParseErrorModifierSeparator, tokenizer);
            return 0;
        }
        if (tokenizer.next(kind) != kQKParseToken) {
            QKParseErrorAtToken(kQKParseErrorModifierKey, tokenizer);
            return 0;
        }
    }
}

int QKParseDelay(QKScriptTokenizer &tokenizer, QKExpression *&r_delay, uint16_t &r_unit) {
    r_delay = nullptr;
    r_unit = kQKDelayTicks;
    const QKKeywordEntry *entry = QKChunkPeekKeyword(tokenizer);
    if (entry == nullptr || entry->type != kQKTokenTypeIn)
        return 1;
    int32_t kind;
    tokenizer.next(kind);
    if (tokenizer.parseExpression(false, true, r_delay) == 0) {
        QKParseErrorAtToken(kQKParseErrorDelay, tokenizer);
        return 0;
    }
    entry = QKChunkPeekKeyword(tokenizer);
    if (entry == nullptr)
        return 1;
    // "second" is a chunk noun (the ordinal), the other unit words are functions.
    bool unit = false;
    if (entry->type == kQKTokenTypeFunction &&
        (entry->which == kQKDelayMilliseconds || entry->which == kQKDelaySeconds || entry->which == kQKDelayTicks)) {
        r_unit = entry->which;
        unit = true;
    } else if (entry->type == kQKTokenTypeChunk && entry->which == kQKChunkOrdinalSecond) {
        r_unit = kQKDelaySeconds;
        unit = true;
    }
    if (unit)
        tokenizer.next(kind);
    return 1;
}
