// Minimal form: the least "put", "get" and "return" (see minimal_commands.h).

#include "script/minimal_commands.h"

#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/expression_parser.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"

// Makes the node for a put, get or return statement code and implements those three nodes. Parsing
// fills a node's expression pointers and exec later evaluates them; the destructors delete them,
// so a parse that stops halfway frees nothing itself. Each parse answers 1, or 0 after reporting
// an error, and relies on QKCommandEnds to refuse trailing words. The outcome of exec travels
// through the context.
QKStatement *QKNewMinimalCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodePut:
        return new QKPut;
    case kQKStatementCodeGet:
        return new QKGet;
    case kQKStatementCodeReturn:
        return new QKReturn;
    default:
        return nullptr;
    }
}

// The command ends at the end of the line, or before an "else" of a one-line if.
static bool QKCommandEnds(QKScriptTokenizer &tokenizer) {
    int32_t kind;
    int result = tokenizer.next(kind);
    if (result == kQKParseEndOfLine || result == kQKParseEndOfScript)
        return true;
    const QKKeywordEntry *entry;
    if (result == kQKParseToken && tokenizer.getTokenLength() == 4 &&
        tokenizer.lookup(kQKKeywordTableStatements, entry) == kQKParseFound &&
        entry->type == kQKTokenTypeElse) {
        // The else is handed back so that whatever parses the enclosing if can still read it. A
        // word that does not end the command stays consumed.
        tokenizer.backup();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// put

QKPut::~QKPut() {
    delete source;
    delete destination;
}

int QKPut::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (tokenizer.parseExpression(false, true, source) == 0) {
        QKParseErrorAtToken(kQKParseErrorPutExpression, tokenizer);
        return 0;
    }
    int32_t kind;
    int result = tokenizer.next(kind);
    // Nothing follows the expression: mode stays 0 and destination stays null, which exec takes as
    // the message box.
    if (result != kQKParseToken)
        return 1;
    const QKKeywordEntry *entry;
    if (tokenizer.lookup(kQKKeywordTableFactors, entry) != kQKParseFound || entry->type != kQKTokenTypePreposition) {
        // The word is no preposition, so it is given back for QKCommandEnds to read again: an else
        // is accepted, any other word is an error.
        tokenizer.backup();
        return QKCommandEnds(tokenizer) ? 1 : (QKParseErrorAtToken(kQKParseErrorPutPreposition, tokenizer), 0);
    }
    switch (entry->which) {
    case kQKPrepositionInto:
        mode = kQKVariableSetInto;
        break;
    case kQKPrepositionAfter:
        mode = kQKVariableSetAfter;
        break;
    case kQKPrepositionBefore:
        mode = kQKVariableSetBefore;
        break;
    default:
        QKParseErrorAtToken(kQKParseErrorPutPreposition, tokenizer);
        return 0;
    }
    // "msg", "message", "box", or two of them, name the message box.
    bool message_box = false;
    // Two rounds at most: "message box" uses both, while after "msg" a different word is handed
    // back and left to the end check below. These words are tested before parseExpression, so a
    // destination that starts with one of them is never parsed as a variable.
    for (int i = 0; i < 2; i++) {
        if (tokenizer.next(kind) != kQKParseToken)
            break;
        if (!tokenizer.tokenIs("msg") && !tokenizer.tokenIs("message") && !tokenizer.tokenIs("box")) {
            tokenizer.backup();
            break;
        }
        message_box = true;
    }
    // The second test refuses an expression that parses but is no reference to store into; exec
    // relies on this when it uses getVarref without a null check.
    if (!message_box &&
        (tokenizer.parseExpression(true, false, destination) == 0 || destination->getVarref() == nullptr)) {
        QKParseErrorAtToken(kQKParseErrorPutDestination, tokenizer);
        return 0;
    }
    if (!QKCommandEnds(tokenizer)) {
        QKParseErrorAtToken(kQKParseErrorPutDestination, tokenizer);
        return 0;
    }
    return 1;
}

void QKPut::exec(QKExecutionContext &context) {
    QKExecValue value = kQKExecValueNone;
    if (!context.evalExprAsExecValue(source, kQKExecErrorPutSource, value))
        return;
    if (destination != nullptr) {
        QKVarref *reference = destination->getVarref();
        // A null variable only skips the clearing; the store is still made through the reference.
        if (QKVariable *variable = reference->fetchVariable(context))
            variable->clearUnsetFlag();
        reference->giveExecValue(context, value, mode);
        return;
    }
    QKVariable *message_box = nullptr;
    if (!QKVariable::ensureGlobalWithCString("msg", message_box)) {
        // No store receives the value on this path, so it is cleared here.
        QKExecValueClear(value);
        context.status = kQKExecutionStatusError;
        return;
    }
    // Set before the store, so that the variable already carries the flag when the new value
    // arrives.
    message_box->setFlags(kQKVariableFlagMessageBox);
    message_box->giveExecValue(context, value, nullptr, 0, mode);
}

// ---------------------------------------------------------------------------------------
// get

QKGet::~QKGet() {
    delete value;
}

int QKGet::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (tokenizer.parseExpression(false, true, value) == 0 || !QKCommandEnds(tokenizer)) {
        QKParseErrorAtToken(kQKParseErrorGetExpression, tokenizer);
        return 0;
    }
    return 1;
}

void QKGet::exec(QKExecutionContext &context) {
    QKExecValue result = kQKExecValueNone;
    // When evaluation fails, "it" keeps its former content.
    if (context.evalExprAsExecValue(value, kQKExecErrorGetSource, result))
        context.giveItExecValue(result);
}

// ---------------------------------------------------------------------------------------
// return

QKReturn::~QKReturn() {
    delete value;
}

int QKReturn::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (tokenizer.parseExpression(false, true, value) == 0 || !QKCommandEnds(tokenizer)) {
        QKParseErrorAtToken(kQKParseErrorReturnExpression, tokenizer);
        return 0;
    }
    return 1;
}

void QKReturn::exec(QKExecutionContext &context) {
    QKValueRef result = nullptr;
    if (!context.evalExprAsValue(value, kQKExecErrorReturnValue, result))
        return;
    // The evaluated value is released whether or not it was stored. Only a successful store ends
    // the handler as a return; otherwise the status becomes an error.
    bool stored = context.setTheResultToValue(result);
    QKValueRelease(result);
    context.status = stored ? kQKExecutionStatusReturn : kQKExecutionStatusError;
}
