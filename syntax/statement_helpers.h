// Syntax that many commands share: an optional delay ("in 5 seconds") and a list of
// modifier keys ("shiftkey, commandkey"). The chunk list is QKChunk::parseList.
#pragma once

#include <cstdint>

class QKExpression;
class QKScriptTokenizer;

// Parse errors.
enum : uint16_t {
    kQKParseErrorChunkList = 391,
    kQKParseErrorDelay = 392,
    kQKParseErrorModifierKey = 393,
    kQKParseErrorModifierSeparator = 396,
    kQKParseErrorModifierMissing = 397,
    kQKParseErrorChunkListSeparator = 398,
};

// Modifier key bits.
enum : uint8_t {
    kQKModifierShift = 1,
    kQKModifierCommand = 2, // also control
    kQKModifierOption = 4,
};

// Delay units: the function codes of their words.
enum : uint16_t {
    kQKDelayMilliseconds = 129,
    kQKDelaySeconds = 191,
    kQKDelayTicks = 236,
};

// A comma-separated list of modifier keys, their bits added to the set; 1 or 0.
int QKParseModifierKeys(QKScriptTokenizer &tokenizer, uint8_t &x_keys);
// An optional "in" clause: none (null, ticks) when the next token is not "in"; 1 or 0.
int QKParseDelay(QKScriptTokenizer &tokenizer, QKExpression *&r_delay, uint16_t &r_unit);
