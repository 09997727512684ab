/*
 * Gives command parsers their shared steps: failing with an error, reading an operand that must be
 * there, taking optional words, and trying a reading that can be undone. The word readers look at
 * one token and back up over it when it does not fit. A tentative operand may use up many tokens,
 * so it goes back through a saved copy of the tokenizer instead.
 */
#include "script/command_pattern.h"

#include "script/error_list.h"
#include "script/expression_parser.h"

int QKCommandFail(QKScriptTokenizer &tokenizer, uint16_t error) {
    QKParseErrorAtToken(error, tokenizer);
    return 0;
}

int QKCommandParseOperand(QKScriptTokenizer &tokenizer, bool factor, uint16_t error, QKExpression *&r_node) {
    r_node = nullptr;
    if (tokenizer.parseExpression(factor, !factor, r_node) == 0)
        return QKCommandFail(tokenizer, error);
    return 1;
}

bool QKCommandSkipText(QKScriptTokenizer &tokenizer, std::initializer_list<const char *> words) {
    int32_t kind;
    // Leaves without backup, which is kept for a token that was really read.
    if (tokenizer.next(kind) != kQKParseToken)
        return false;
    if (kind == kQKTokenKindWord)
        for (const char *word : words)
            if (tokenizer.tokenIs(word))
                return true;
    tokenizer.backup();
    return false;
}

bool QKCommandSkipWord(QKScriptTokenizer &tokenizer, uint32_t table, QKTokenType type, uint16_t which) {
    return tokenizer.skipToken(table, type, which) == kQKParseFound;
}

const QKKeywordEntry *QKCommandReadWord(QKScriptTokenizer &tokenizer, uint32_t table) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return nullptr;
    const QKKeywordEntry *entry = nullptr;
    if (tokenizer.lookup(table, entry) == kQKParseFound)
        return entry;
    tokenizer.backup();
    return nullptr;
}

QKParseAttempt::QKParseAttempt(QKScriptTokenizer &tokenizer) : m_tokenizer(tokenizer), m_open(true) {
    m_saved.copy(tokenizer);
    // A count, not a flag, so that attempts can nest: closing an inner one leaves errors
    // suppressed for the outer one.
    QKerrorsuppression++;
}

QKParseAttempt::~QKParseAttempt() {
    if (m_open)
        finish(false);
}

bool QKParseAttempt::finish(bool kept) {
    // A second call changes nothing, so the destructor can follow an explicit finish without
    // lowering the count twice.
    if (!m_open)
        return kept;
    m_open = false;
    QKerrorsuppression--;
    if (!kept)
        m_tokenizer.restore(m_saved);
    return kept;
}

QKExpression *QKCommandTryOperand(QKScriptTokenizer &tokenizer, bool factor) {
    QKParseAttempt attempt(tokenizer);
    QKExpression *node = nullptr;
    if (tokenizer.parseExpression(factor, !factor, node) == 0)
        node = nullptr;
    attempt.finish(node != nullptr);
    return node;
}
