// The value commands. Each follows the command pattern of command_pattern.h and calls one
// operation of the Engine, Network, Ide or Server module.

#include "syntax/value_commands.h"

#include "script/global_properties.h"
#include "script/property_fetch.h"

#include "exec/engine_execution.h"
#include "exec/ide.h"
#include "exec/server.h"
#include "script/error_list.h"
#include "script/exec_eval.h"
#include "script/execution_context.h"
#include "script/global_properties.h"
#include "script/property_fetch.h"
#include "script/keywords.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"
#include "syntax/chunk.h"
#include "syntax/property.h"
#include "util/cstring.h"

// Builds the syntax nodes of the five value commands, and parses and runs each of them. A node
// starts empty, parse fills its operand fields and returns 1, or 0 on an error, and exec then
// evaluates those operands and hands the results to a variable, a chunk or an engine, network,
// message box or server operation. Operands belong to the node, so one abandoned halfway through
// parsing is still freed by its destructor. Put is the largest: its parse settles a form and
// perhaps a destination, and its exec picks the shortest store that these allow. Failures at run
// time travel in the context's status, which is tested before a later step may overwrite it.
QKStatement *QKNewValueCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodePut:
        return new QKPut;
    case kQKStatementCodeGet:
        return new QKGet;
    case kQKStatementCodeSet:
        return new QKSetCommand;
    case kQKStatementCodeReturn:
        return new QKReturn;
    case kQKStatementCodeQuit:
        return new QKQuit;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// The container of put: a chunk in destination form (a variable, a chunk of one, an object).
static bool QKParseContainer(QKScriptTokenizer &tokenizer, QKChunk *&r_node) {
    r_node = new QKChunk(true);
    if (r_node != nullptr && r_node->parse(tokenizer, false) != 0)
        return true;
    // The node is freed and the reference nulled together: callers pass a field that their
    // destructor deletes, so a pointer left behind would be freed twice.
    delete r_node;
    r_node = nullptr;
    return false;
}

// ---------------------------------------------------------------------------------------
// put

QKPut::~QKPut() {
    // Parts that were not parsed are null, and deleting null does nothing. whole_variable,
    // whole_own and whole_local are only borrowed and must not be deleted here; whole_variable
    // comes out of destination and is of no use once that is gone.
    delete source;
    delete destination;
    delete cookie_name;
    delete cookie_path;
    delete cookie_domain;
    delete cookie_expiry;
}

// "cookie" name ["for" path] ["on" domain] ["with"] value ["until" expiry], each a factor.
int QKPut::parseCookie(QKScriptTokenizer &tokenizer) {
    // The clauses are tried once each in this order, so a domain written before the path is not
    // taken as one. An absent clause leaves its field null, and execCookie then supplies a
    // default.
    form = kQKPutFormCookie;
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorPutExpression, cookie_name) == 0)
        return 0;
    // The entries 2, 7 and 5 of the repeat-forms table are "for", "with" and "until". Once the
    // word is skipped its operand is required: the && makes a missing operand an error but lets a
    // missing word pass.
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 2) &&
        QKCommandParseOperand(tokenizer, true, kQKParseErrorPutExpression, cookie_path) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOn) &&
        QKCommandParseOperand(tokenizer, true, kQKParseErrorPutExpression, cookie_domain) == 0)
        return 0;
    // The result is ignored because the word is optional; the value after it is not.
    QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 7);
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorPutExpression, source) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 5) &&
        QKCommandParseOperand(tokenizer, true, kQKParseErrorPutExpression, cookie_expiry) == 0)
        return 0;
    return 1;
}

// After the source: nothing (output), or a preposition and the message box or a container.
int QKPut::parseDestination(QKScriptTokenizer &tokenizer) {
    // Called once the source is parsed. Returning 1 without touching form leaves it at output, the
    // field's initial value.
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableFactors);
    if (entry == nullptr)
        return 1;
    // Every preposition kind ends the source: "of", "in", "to" and "from" too, which no
    // destination takes.
    if (entry->type < kQKTokenTypePreposition || entry->type > kQKTokenTypeFrom) {
        // The word is in the factors table but is no preposition, so it belongs to whatever
        // follows the command and is put back.
        tokenizer.backup();
        return 1;
    }
    // The entry's number doubles as the form: 1 is after, 4 is before and 7 is into. Any other
    // preposition is an error here, not a word to put back.
    if (entry->which != kQKPutFormAfter && entry->which != kQKPutFormBefore && entry->which != kQKPutFormInto)
        return QKCommandFail(tokenizer, kQKParseErrorPutPreposition);
    form = uint8_t(entry->which);
    // "message", "msg" or "box", once or twice ("message box"), is the message box.
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableShowTargets, kQKTokenTypePlain, 9)) {
        // destination stays null on this path, and that null, together with a form of 1, 4 or 7,
        // is what later sends the value to the message box.
        QKCommandSkipWord(tokenizer, kQKKeywordTableShowTargets, kQKTokenTypePlain, 9);
        return 1;
    }
    if (!QKParseContainer(tokenizer, destination))
        return QKCommandFail(tokenizer, kQKParseErrorPutDestination);
    // Only "into" qualifies, since the direct store passes no form along and so can only replace
    // the contents. "after" and "before" go through the chunk, which is given the form.
    if (form == kQKPutFormInto && destination->isKeyOnly())
        whole_variable = destination->getVarref();
    return 1;
}

// Tries the forms from the most specific to the plainest: cookie, new header, a form word such as
// header or content, and last an expression with an optional destination. The order matters,
// because an expression tried first could take the form words as its own beginning.
int QKPut::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // The two cookie attributes are read in a fixed order, secure before httponly, and each may be
    // absent.
    if (QKCommandSkipWord(tokenizer, kQKKeywordTablePutDestinations, kQKTokenTypeCookie, 5))
        secure = 1;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTablePutDestinations, kQKTokenTypeCookie, 6))
        httponly = 1;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTablePutDestinations, kQKTokenTypePreposition, kQKPutFormCookie))
        return parseCookie(tokenizer);
    // Both attributes mean something only for a cookie, so one of them without the cookie word is
    // an error.
    if (secure || httponly)
        return QKCommandFail(tokenizer, kQKParseErrorPutPreposition);

    // "new header": "new" alone is put back for the expression.
    {
        QKParseAttempt attempt(tokenizer);
        if (attempt.finish(QKCommandSkipWord(tokenizer, kQKKeywordTablePutDestinations, kQKTokenTypeCookie, 3) &&
                           QKCommandSkipWord(tokenizer, kQKKeywordTablePutDestinations, kQKTokenTypePreposition,
                                             kQKPutFormHeader))) {
            form = kQKPutFormNewHeader;
            return QKCommandParseOperand(tokenizer, false, kQKParseErrorPutExpression, source);
        }
    }

    // The flag is kept whatever form follows, but it changes the output, content and markup forms
    // only; header and binary refuse it below.
    if (QKCommandSkipWord(tokenizer, kQKKeywordTablePutDestinations, kQKTokenTypeCookie, 4))
        flags |= kQKPutFlagUnicode;
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTablePutDestinations);
    if (entry != nullptr && entry->type == kQKTokenTypePreposition) {
        form = uint8_t(entry->which);
        if ((flags & kQKPutFlagUnicode) != 0 && (form == kQKPutFormHeader || form == kQKPutFormBinary))
            return QKCommandFail(tokenizer, kQKParseErrorPutPreposition);
        // These forms name their target up front, so parseDestination is not called and nothing
        // after the expression is read.
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorPutExpression, source);
    }
    // A word was consumed but it is not a form word, so it goes back to become the start of the
    // expression.
    if (entry != nullptr)
        tokenizer.backup();

    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorPutExpression, source) == 0)
        return 0;
    return parseDestination(tokenizer);
}

// A whole variable's store. A number goes over as its own record, so that the store reads
// the number itself rather than the evaluation's whole record just written.
[[gnu::always_inline]] static inline void QKPutIntoVariable(QKExecutionContext &context, QKVariable &variable,
                                                            QKExecValue &x_value) {
    // A result of 2.5, for example, is copied into a fresh record holding just the kind and 2.5.
    // The old record needs no emptying, as a plain double owns nothing.
    if (x_value.kind == kQKExecValueKindDouble) {
        QKExecValue number;
        QKExecValueSetDouble(number, x_value.double_value);
        variable.putExecValue(context, number);
        return;
    }
    variable.putExecValue(context, x_value);
}

// Runs the shortest store available: first the place learned by an earlier run, then the variable
// reference asked directly, and last execStore. The first direct store does the learning, so later
// runs of the same node skip the question.
void QKPut::exec(QKExecutionContext &context) {
    // A failed evaluation leaves the record empty; every store below takes it over.
    QKExecValue value;
    if (!QKEvalExprAsExecValue(context, source, kQKExecErrorPutSource, value))
        return;
    // The common store: the chunk's own path would make the same fetch and store.
    if (whole_local != nullptr) {
        // The local is looked up anew on each run, because only the handler and index are
        // remembered, not the variable: a local belongs to the running frame. If the frame has no
        // record or no variable for it yet, control drops to execStore.
        if (QKContainer *record = whole_local->getFrameLocal(whole_index)) {
            if (QKVariable *variable = record->variable) {
                QKPutIntoVariable(context, *variable, value);
                return;
            }
        }
    } else if (whole_own != nullptr) {
        QKPutIntoVariable(context, *whole_own, value);
        return;
    } else if (whole_variable != nullptr) {
        // A null answer learns nothing, so the reference is asked again on the next run and this
        // store goes through the chunk.
        if (QKVariable *variable = whole_variable->directVariable()) {
            learnWholeVariable();
            QKPutIntoVariable(context, *variable, value);
            return;
        }
    }
    execStore(context, value);
}

// A reference that named its variable directly once always does (no keys, no parameter's
// path, no initialiser, not a script local): the store need not ask again.
void QKPut::learnWholeVariable() {
    // Sets exactly one of whole_own and whole_local, and exec relies on that when it tests them
    // one after the other. A variable held by the reference itself can be kept as a pointer;
    // otherwise the handler and index are kept.
    if (whole_variable->variable != nullptr)
        whole_own = whole_variable->variable;
    else
        whole_local = whole_variable->handler, whole_index = whole_variable->index;
}

// Every other store, through the destination chunk or to the message box, output or server.
void QKPut::execStore(QKExecutionContext &context, QKExecValue &x_value) {
    QKExecValueHolder value;
    // The record moves into the holder and the caller's copy is emptied at once, so that the value
    // has one owner and is released once whichever way this method ends.
    value.value = x_value;
    x_value = kQKExecValueNone;
    if (destination != nullptr) {
        destination->putExecValue(context, form, value.value);
        return;
    }
    execWithoutDestination(context, value.value);
}

// The message box, output and server forms: the value as text, or as data for the unicode
// output, content and markup.
void QKPut::execWithoutDestination(QKExecutionContext &context, QKExecValue &x_value) {
    if (QKExecutionStatusIsFailure(context.status))
        return;
    // The flag alone is not enough. With it set, form 17 (content) converts to data, while form 7
    // (into) aimed at the message box still converts to text.
    bool as_data = (flags & kQKPutFlagUnicode) != 0 &&
                   (form == kQKPutFormOutput || form == kQKPutFormContent || form == kQKPutFormMarkup);
    QKValueHolder<QKValueRef> converted;
    if (!context.convertExecValue(x_value.kind, &x_value, as_data ? kQKExecValueKindData : kQKExecValueKindString,
                                  &converted.value)) {
        // The conversion has used up the record, on failure as on success, so it is emptied on
        // both paths; otherwise the holder in execStore would release it a second time.
        x_value = kQKExecValueNone;
        context.legacyThrow(kQKExecErrorPutConversion);
        return;
    }
    x_value = kQKExecValueNone;
    QKDataRef data = static_cast<QKDataRef>(converted.value);
    QKStringRef text = static_cast<QKStringRef>(converted.value);
    switch (form) {
    case kQKPutFormCookie:
        execCookie(context, text);
        break;
    case kQKPutFormOutput:
        if (as_data)
            QKEngineExecPutOutputData(context, data);
        else
            QKEngineExecPutOutput(context, text);
        break;
    case kQKPutFormAfter:
    case kQKPutFormBefore:
    case kQKPutFormInto:
        // Reached only with a null destination, as execStore sends every other after, before or
        // into to the chunk. The form goes along so that the message can be appended to, prepended
        // to or replaced.
        QKIdeExecPutIntoMessage(context, text, form);
        break;
    case kQKPutFormHeader:
    case kQKPutFormNewHeader:
        QKServerExecPutHeader(context, text, form == kQKPutFormNewHeader);
        break;
    case kQKPutFormContent:
        if (as_data)
            QKServerExecPutUnicodeContent(context, data);
        else
            QKServerExecPutContent(context, text);
        break;
    case kQKPutFormMarkup:
        if (as_data)
            QKServerExecPutUnicodeMarkup(context, data);
        else
            QKServerExecPutMarkup(context, text);
        break;
    default:
        QKServerExecPutBinaryOutput(context, data);
        break;
    }
}

void QKPut::execCookie(QKExecutionContext &context, QKStringRef value) {
    QKValueHolder<QKStringRef> name, path, domain;
    uint32_t expiry = 0;
    // The || chain evaluates name, expiry, path and domain in that order and stops at the first
    // failure, so no cookie is sent from half its parts. The value was evaluated and converted
    // before any of them. A missing expiry counts as 0.
    if (!context.evalOptionalExprAsStringWithDefault(cookie_name, kQKEmptyString, kQKExecErrorPutPart, name.value) ||
        !context.evalOptionalExprAsUnsignedIntegerWithDefault(cookie_expiry, 0, kQKExecErrorPutPart, expiry) ||
        !context.evalOptionalExprAsStringWithDefault(cookie_path, kQKEmptyString, kQKExecErrorPutPart, path.value) ||
        !context.evalOptionalExprAsStringWithDefault(cookie_domain, kQKEmptyString, kQKExecErrorPutPart,
                                                     domain.value))
        return;
    QKServerExecPutCookie(context, name.value, value, expiry, path.value, domain.value, secure != 0, httponly != 0);
}

// ---------------------------------------------------------------------------------------
// get

QKGet::~QKGet() {
    delete value;
}

int QKGet::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorGetExpression, value);
}

void QKGet::exec(QKExecutionContext &context) {
    QKExecValueHolder result;
    // A failed evaluation stores nothing.
    if (context.evalExprAsExecValue(value, kQKExecErrorGetSource, result.value))
        QKEngineExecGet(context, result.value);
}

// ---------------------------------------------------------------------------------------
// set

QKSetCommand::~QKSetCommand() {
    delete property;
    delete value;
}

int QKSetCommand::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // Only a tokenizer error fails here. A missing "the" is no error, so that result is let
    // through.
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeThe, 0) == kQKParseError)
        return QKCommandFail(tokenizer, kQKParseErrorSetToken);
    // "the" or not, the form that admits custom properties ("set cFoo of me to 1").
    property = new QKProperty;
    // The node is stored in the field before it is parsed, so after a failure the destructor frees
    // it.
    if (property == nullptr || property->parse(tokenizer, true) == 0)
        return QKCommandFail(tokenizer, kQKParseErrorSetProperty);
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo))
        return QKCommandFail(tokenizer, kQKParseErrorSetTo);
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorSetValue, value);
}

void QKSetCommand::exec(QKExecutionContext &context) {
    QKValueHolder<QKValueRef> result;
    if (!context.evalExprAsValue(value, kQKExecErrorSetValue, result.value))
        return;
    // The result is cleared after the value is evaluated and before the property is set. The value
    // may therefore read the old result, and whatever the set reports there is not wiped.
    context.setTheResultToEmpty();
    QKEngineExecSet(context, property, result.value);
}

// ---------------------------------------------------------------------------------------
// return

QKReturn::~QKReturn() {
    // url_result_variable is owned here, unlike put's whole_variable, because parse took the node
    // over from findVar.
    delete value;
    delete url_result;
    delete url_result_variable;
}

// Reads the value and, after an optional "with", a second result in one of two shapes: a known
// variable kept as a reference, or any other expression. At most one of url_result_variable and
// url_result is set, and exec branches on which.
int QKReturn::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorReturnExpression, value) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 7))
        return 1;
    QKCommandSkipWord(tokenizer, kQKKeywordTableOptions, kQKTokenTypePlain, 14);
    // A variable the handler knows is the URL-result variable, with its keys.
    int32_t kind;
    int read = tokenizer.next(kind);
    if (read == kQKParseToken && kind == kQKTokenKindWord) {
        QKNameRef name = tokenizer.getTokenName();
        QKExpression *node = nullptr;
        if (name != nullptr && tokenizer.findVar(name, node)) {
            url_result_variable = node->getVarref();
            if (url_result_variable == nullptr) {
                // The node is not a variable reference, so no field took it over and it must be
                // freed here.
                delete node;
                return QKCommandFail(tokenizer, kQKParseErrorReturnExpression);
            }
            // The field already owns the reference, so a failure in its keys needs no delete; the
            // destructor does it.
            if (url_result_variable->parseDimensions(tokenizer) == 0)
                return QKCommandFail(tokenizer, kQKParseErrorReturnExpression);
            return 1;
        }
    }
    // Only a token that was really read is put back. It then starts the expression parsed below.
    if (read == kQKParseToken)
        tokenizer.backup();
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeFunction, 20);
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorReturnExpression, url_result);
}

// Takes a short path for a return without a URL result, and the general one otherwise. On either,
// the status becomes "return" only if nothing failed.
void QKReturn::exec(QKExecutionContext &context) {
    QKValueHolder<QKValueRef> result, url;
    if (url_result == nullptr && url_result_variable == nullptr && QKresult != nullptr) {
        // The plain return: a number stays a plain double in "the result", as a number
        // record would be made from it (evaluating as a value is evaluating, then converting).
        QKExecValue record = kQKExecValueNone;
        if (!QKEvalExprAsExecValue(context, value, kQKExecErrorReturnValue, record))
            return;
        if (record.kind == kQKExecValueKindDouble) {
            // The number is written straight into the result and the engine's return operation is
            // skipped. A returned 2.5 is stored as the double 2.5 with no value object made for
            // it.
            QKresult->setReal(record.double_value);
            context.status = kQKExecutionStatusReturn;
            return;
        }
        // The conversion's own answer is ignored because the status tested next carries it.
        context.convertExecValue(record.kind, &record, kQKExecValueKindValue, &result.value);
        if (QKExecutionStatusIsFailure(context.status)) {
            if (QKexecutionerrors != nullptr)
                QKexecutionerrors->addCode(kQKExecErrorReturnValue, context.line, context.column);
            // Whatever failing status the conversion left is turned into the plain error status,
            // after the error has been recorded with this statement's position.
            context.status = kQKExecutionStatusError;
            return;
        }
        QKEngineExecReturnValue(context, result.value);
        // The test keeps an error from the engine call from being overwritten by the return
        // status, which would hide it.
        if (!QKExecutionStatusIsFailure(context.status))
            context.status = kQKExecutionStatusReturn;
        return;
    }
    if (!context.evalExprAsValue(value, kQKExecErrorReturnValue, result.value))
        return;
    if (url_result != nullptr) {
        // Both values are evaluated before either is handed over, so a failure in the second
        // leaves no half-made return.
        if (!context.evalExprAsValue(url_result, kQKExecErrorReturnValue, url.value))
            return;
        QKNetworkExecReturnValueAndUrlResult(context, result.value, url.value);
    } else if (url_result_variable != nullptr) {
        // The reference itself is passed, not its value; this command does not evaluate it.
        QKNetworkExecReturnValueAndUrlResultFromVar(context, result.value, url_result_variable);
    } else {
        QKEngineExecReturnValue(context, result.value);
    }
    if (!QKExecutionStatusIsFailure(context.status))
        context.status = kQKExecutionStatusReturn;
}

// ---------------------------------------------------------------------------------------
// quit

QKQuit::~QKQuit() {
    delete exit_code;
}

// The exit code is optional, and one that does not parse is dropped without an error.
int QKQuit::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    exit_code = QKCommandTryOperand(tokenizer, false);
    // Succeeds in every case: a null exit_code is the ordinary form without a code.
    return 1;
}

void QKQuit::exec(QKExecutionContext &context) {
    // Zero is the code used when none was written.
    int32_t code = 0;
    if (exit_code != nullptr) {
        // The flag belongs to the shared context, so its old value is saved and put back. The
        // restore comes before the status test so that it also happens when the evaluation fails.
        bool numeric = context.numericEvaluation;
        context.numericEvaluation = true;
        exit_code->evalAsKind(context, kQKExecValueKindInteger, &code);
        context.numericEvaluation = numeric;
        // A code that cannot be evaluated as an integer stops the command, and the quit does not
        // happen.
        if (QKExecutionStatusIsFailure(context.status))
            return;
    }
    QKEngineExecQuit(context, code);
}
