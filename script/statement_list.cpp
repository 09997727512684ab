// Running statement lists, and parsing the lines of a block.

#include "script/statement_list.h"
#include "script/statement_list_run.h"

#include "runtime/deferred_actions.h"
#include "script/debugger.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/expression_parser.h"
#include "script/handler_call.h"
#include "script/script_state.h"
#include "script/tokenizer.h"

bool QKStatementListDebugging() {
    return QKDebuggerIsActive() && QKtrydepth == 0 && !QKevaluatingtext;
}

uint32_t QKStatementListFailure(QKStatement *statement, QKExecutionContext &context, uint16_t error) {
    uint32_t status = kQKExecutionStatusError;
    // Starting from the error status offers the first failure too. The debugging conditions are
    // tested again each round, since running the statement again can change them.
    while (status == kQKExecutionStatusError && QKStatementListDebugging() &&
           QKDebuggerError(context, statement->line, statement->column, error))
        status = QKStatementRun(statement, context);
    if (status != kQKExecutionStatusError)
        return status;
    // Answers normal with the flag still set: QKStatementListRun tests the flag after this call
    // and stops there, so an abort adds no error entry.
    if (QKabortflag)
        return kQKExecutionStatusNormal;
    if (error != 0) {
        // Statements nested in this one, or run again, may have moved the context's position, so
        // it is set back before the error is recorded.
        context.line = statement->line;
        context.column = statement->column;
        context.legacyThrow(error);
        // The failure travels in the return value; the context's status is left normal, as
        // QKStatementRun leaves it.
        context.status = kQKExecutionStatusNormal;
    }
    return kQKExecutionStatusError;
}

uint32_t QKStatementListExec(QKStatement *first, QKExecutionContext &context, uint16_t error) {
    return QKStatementListRun(first, context, error);
}

QKStatement *QKStatementNewForWord(QKScriptTokenizer &tokenizer, const QKKeywordEntry *entry) {
    if (entry != nullptr)
        return QKNewStatement(entry->which);
    QKNameRef name = tokenizer.getTokenName();
    return name != nullptr ? new QKCommandCall(name) : nullptr;
}

// "end" and the block's end word, read after "end".
static int QKStatementBlockEnd(QKScriptTokenizer &tokenizer, const QKStatementBlockForm &form) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindWord || !tokenizer.tokenIs(form.end_word)) {
        QKParseErrorAtToken(form.end_error, tokenizer);
        return 0;
    }
    return 1;
}

// One statement of the block from its first word, appended.
static int QKStatementBlockStatement(QKScriptTokenizer &tokenizer, const QKStatementBlockForm &form,
                                     const QKKeywordEntry *entry, QKStatementBlock &x_block) {
    QKStatement *statement = QKStatementNewForWord(tokenizer, entry);
    if (statement == nullptr)
        return 0;
    // The node is linked only after its parse succeeds, so on failure it can be deleted alone; the
    // statements before it stay in the block.
    if (statement->parse(tokenizer) == 0) {
        QKParseErrorAtToken(form.statement_error, tokenizer);
        delete statement;
        return 0;
    }
    *x_block.tail = statement;
    // The tail is the address of the link to fill next: after this append, the new statement's own
    // next field. An empty block therefore needs no special case, and a structure word can
    // redirect later statements by moving the tail.
    x_block.tail = &statement->next;
    x_block.count++;
    return 1;
}

int QKStatementBlockParse(QKScriptTokenizer &tokenizer, const QKStatementBlockForm &form, QKStatementBlock &x_block,
                          QKStatementBlockWord word, QKStatement *owner) {
    for (;;) {
        int32_t kind;
        int result = tokenizer.next(kind);
        if (result == kQKParseEndOfLine) {
            // A failed skip is an error only for a block that must have its "end"; with a zero
            // script_end_error the loop reads on and lets the next token decide.
            if (tokenizer.skipLine() != kQKParseToken && form.script_end_error != 0) {
                QKParseErrorAtToken(form.end_error, tokenizer);
                return 0;
            }
            continue;
        }
        if (result == kQKParseEndOfScript) {
            if (form.script_end_error == 0)
                return 1;
            QKParseErrorAtToken(form.script_end_error, tokenizer);
            return 0;
        }
        if (result != kQKParseToken) {
            if (form.scanning_error != 0)
                QKParseErrorAtToken(form.scanning_error, tokenizer);
            return 0;
        }
        if (kind != kQKTokenKindWord) {
            QKParseErrorAtToken(form.word_error, tokenizer);
            return 0;
        }
        const QKKeywordEntry *entry = nullptr;
        // A word missing from the statements table is not an error here: the null entry makes it a
        // call of the command handler of that name.
        if (tokenizer.lookup(kQKKeywordTableStatements, entry) != kQKParseFound)
            entry = nullptr;
        if (entry == nullptr || entry->type == kQKTokenTypeStatement) {
            if (QKStatementBlockStatement(tokenizer, form, entry, x_block) == 0)
                return 0;
            continue;
        }
        // "end" is dealt with before the block's own words, so the callback does not see it.
        if (entry->type == kQKTokenTypeEnd)
            return QKStatementBlockEnd(tokenizer, form);
        // Without a callback every remaining structure word counts as not found and gets the
        // structure error. An answer of 0 returns with nothing added, since the callback has
        // reported its error; 1 goes on with the loop.
        int taken = word != nullptr ? word(owner, tokenizer, entry->type, x_block) : kQKParseNotFound;
        if (taken == 0)
            return 0;
        if (taken == kQKParseNotFound) {
            QKParseErrorAtToken(form.structure_error, tokenizer);
            return 0;
        }
    }
}
