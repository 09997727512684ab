// Evaluating and running script text.

#include "script/script_text.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/expression_parser.h"
#include "script/script_state.h"
#include "script/statement_list.h"
#include "script/tokenizer.h"

// The text's one expression: it parses and the text ends after it.
static QKExpression *QKScriptTextExpression(QKExecutionContext &context, QKStringRef text) {
    QKScriptTokenizer tokenizer;
    if (!tokenizer.initFromPosition(context, text))
        return nullptr;
    QKExpression *expression = nullptr;
    // A zero result is the parser's failure, and there is then no tree to destroy here.
    if (tokenizer.parseExpression(false, true, expression) == 0)
        return nullptr;
    int32_t kind;
    // Anything after the expression refuses the whole text, a line end as much as a further token.
    // The caller gets only null, so the finished tree has to be destroyed here.
    if (tokenizer.next(kind) != kQKParseEndOfScript) {
        QKExpressionDestroyTree(expression);
        return nullptr;
    }
    return expression;
}

// Compiles the text's expression, evaluates it and deletes it.
template <typename Evaluate>
static bool QKScriptTextEvaluate(QKExecutionContext &context, QKStringRef text, Evaluate evaluate) {
    QKExpression *expression = QKScriptTextExpression(context, text);
    if (expression == nullptr) {
        // Only a text that doesn't compile sets the status here; a failing evaluation is reported
        // through the callback's result.
        context.status = kQKExecutionStatusError;
        return false;
    }
    // The result is held back so that the tree is destroyed whether or not the evaluation
    // succeeded.
    bool ok = evaluate(expression);
    QKExpressionDestroyTree(expression);
    return ok;
}

bool QKExecutionContext::evalExprText(QKStringRef text, QKValueRef &r_value) {
    return QKScriptTextEvaluate(*this, text, [&](QKExpression *expression) {
        return evalExprAsValue(expression, kQKExecErrorValueText, r_value);
    });
}

bool QKExecutionContext::evalExprTextAsExecValue(QKStringRef text, QKExecValue &r_value) {
    return QKScriptTextEvaluate(*this, text, [&](QKExpression *expression) {
        return evalExprAsExecValue(expression, kQKExecErrorValueText, r_value);
    });
}

// ---------------------------------------------------------------------------------------
// doScript

static void QKScriptTextError(uint16_t error, uint16_t line, uint16_t column, QKValueRef hint) {
    // Without an error list the error is dropped, and callers learn of the failure only from the
    // status or the return value.
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->add(error, line, column, hint);
}

// The text's statements in order into r_first; false (with what was made deleted) after
// recording the error that stopped the parse.
static bool QKScriptTextParse(QKScriptTokenizer &tokenizer, QKStringRef text, uint16_t line, uint16_t column,
                              QKStatement *&r_first) {
    // Points at the link to fill next, r_first to begin with, so statements keep the text's order
    // and the first needs no special case.
    QKStatement **tail = &r_first;
    for (;;) {
        int32_t kind;
        int result = tokenizer.next(kind);
        if (result == kQKParseEndOfLine) {
            if (tokenizer.skipLine() == kQKParseToken)
                continue;
            QKScriptTextError(kQKExecErrorDoLineEnd, line, column, nullptr);
            return false;
        }
        // Empty text ends here at once, which is a success with r_first untouched.
        if (result == kQKParseEndOfScript)
            return true;
        if (result != kQKParseToken)
            return false;
        if (kind != kQKTokenKindWord) {
            QKScriptTextError(kQKExecErrorDoNotAWord, line, column, tokenizer.getTokenText());
            return false;
        }
        const QKKeywordEntry *entry = nullptr;
        // A word missing from the statement table is no error: the null entry goes on to
        // QKStatementNewForWord. Only a word found there with another type is refused.
        if (tokenizer.lookup(kQKKeywordTableStatements, entry) != kQKParseFound) {
            entry = nullptr;
        } else if (entry->type != kQKTokenTypeStatement) {
            QKScriptTextError(kQKExecErrorDoNotAStatement, line, column, tokenizer.getTokenText());
            return false;
        }
        QKStatement *statement = QKStatementNewForWord(tokenizer, entry);
        if (statement == nullptr)
            return false;
        *tail = statement;
        tail = &statement->next;
        // The statement is already linked when it parses, so one that fails is still on r_first
        // and doScript destroys it with the rest.
        if (statement->parse(tokenizer) == 0) {
            QKScriptTextError(kQKExecErrorDoParse, line, column, text);
            return false;
        }
    }
}

// Stopped covers the abort flag and any status other than normal or error; doScript then returns
// without recording an error or touching its own status.
enum QKScriptTextOutcome { kQKScriptTextFailed, kQKScriptTextRan, kQKScriptTextStopped };

// Runs and deletes the statements against a copy of the context, so that what the text
// changes of the settings and its flow statuses stay with it.
static QKScriptTextOutcome QKScriptTextRun(QKExecutionContext &context, QKStatement *first) {
    QKExecutionContext copy(context);
    while (first != nullptr) {
        QKStatement *statement = first;
        first = statement->next;
        // The rest of the list is held in first and the link cut before the run, so each statement
        // is executed and deleted alone.
        statement->next = nullptr;
        copy.status = kQKExecutionStatusNormal;
        copy.line = statement->line;
        copy.column = statement->column;
        statement->exec(copy);
        delete statement;
        // Errors are tested before the abort flag, so a statement that fails while the flag is set
        // still counts as failed.
        if (copy.status == kQKExecutionStatusError) {
            QKStatementListDestroy(first);
            return kQKScriptTextFailed;
        }
        // If the second of three statements leaves a status other than normal, the third is
        // destroyed without running.
        if (QKabortflag || copy.status != kQKExecutionStatusNormal) {
            QKStatementListDestroy(first);
            return kQKScriptTextStopped;
        }
    }
    return kQKScriptTextRan;
}

void QKExecutionContext::doScript(QKStringRef text, uint16_t p_line, uint16_t p_column) {
    QKScriptTokenizer tokenizer;
    if (!tokenizer.initFromPosition(*this, text)) {
        status = kQKExecutionStatusError;
        return;
    }
    // The lines of the text count on from the calling statement.
    tokenizer.setLine(p_line > 0 ? uint16_t(p_line - 1) : 0);
    // The text may use variables it does not declare.
    bool explicit_variables = QKexplicitvariables;
    QKexplicitvariables = false;
    QKStatement *first = nullptr;
    bool parsed = QKScriptTextParse(tokenizer, text, p_line, p_column, first);
    // Restored before the result is looked at, so a failed parse also leaves the caller's setting
    // in place and the statements run under it.
    QKexplicitvariables = explicit_variables;
    if (!parsed) {
        QKStatementListDestroy(first);
        status = kQKExecutionStatusError;
        return;
    }
    QKScriptTextOutcome outcome = QKScriptTextRun(*this, first);
    if (outcome == kQKScriptTextFailed) {
        QKScriptTextError(kQKExecErrorDoStatement, p_line, p_column, text);
        status = kQKExecutionStatusError;
        return;
    }
    // The key is asked for only after every statement ended normally, and directly from the
    // display, so the conditions in QKScriptInterruptCheck play no part.
    if (outcome == kQKScriptTextRan && QKdisplay != nullptr && QKdisplay->checkAbortKey()) {
        QKScriptTextError(kQKExecErrorDoAborted, p_line, p_column, nullptr);
        status = kQKExecutionStatusError;
    }
}
