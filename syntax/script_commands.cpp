// The script execution and message commands (see script_commands.h).

#include "syntax/script_commands.h"

#include "exec/debugging.h"
#include "exec/engine_execution.h"
#include "exec/legacy.h"
#include "exec/printing.h"
#include "exec/scripting.h"
#include "exec/server.h"
#include "runtime/globals.h"
#include "objects/object.h"
#include "script/container.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_call.h"
#include "script/keywords.h"
#include "script/parameter.h"
#include "script/tokenizer.h"
#include "syntax/chunk.h"

// The ordinal "second" (a chunk word) counts as the unit.
constexpr uint16_t kQKChunkCodeSecond = 12;

QKStatement *QKNewScriptCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeDo:
        return new QKDo(false);
    case kQKStatementCodeDebugDo:
        return new QKDo(true);
    case kQKStatementCodeDomenu:
        return new QKDomenu;
    case kQKStatementCodeSend:
        return new QKSend(true);
    case kQKStatementCodeCall:
        return new QKSend(false);
    case kQKStatementCodeDispatch:
        return new QKDispatch;
    case kQKStatementCodeCancel:
        return new QKCancel;
    case kQKStatementCodeInsert:
        return new QKInsert;
    case kQKStatementCodeInclude:
        return new QKInclude(false);
    case kQKStatementCodeRequire:
        return new QKInclude(true);
    case kQKStatementCodeAssert:
        return new QKAssert;
    case kQKStatementCodeWait:
        return new QKWait;
    case kQKStatementCodeBreakpoint:
        return new QKBreakpointCommand;
    default:
        return nullptr;
    }
}

QKStatement *QKNewEcho() {
    return new QKEcho;
}

// ---------------------------------------------------------------------------------------
// Shared parts: the target and the time clause.

QKCommandTarget::~QKCommandTarget() {
    delete chunk;
}

int QKCommandTarget::parse(QKScriptTokenizer &tokenizer, uint16_t error) {
    chunk = new QKChunk(false);
    if (chunk != nullptr && chunk->parse(tokenizer, false) == 1)
        return 1;
    delete chunk;
    chunk = nullptr;
    return QKCommandFail(tokenizer, error);
}

bool QKCommandTarget::resolve(QKExecutionContext &context, uint16_t error, QKObject *&r_object,
                              uint32_t &r_part) const {
    r_object = nullptr;
    r_part = 0;
    if (chunk->getObject(context, true, r_object, r_part) && r_object != nullptr)
        return true;
    r_object = nullptr;
    context.legacyThrow(error);
    return false;
}

uint32_t QKCommandParseUnit(QKScriptTokenizer &tokenizer) {
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableFactors);
    if (entry != nullptr) {
        if (entry->type == kQKTokenTypeFunction &&
            (entry->which == kQKTimeUnitMilliseconds || entry->which == kQKTimeUnitSeconds ||
             entry->which == kQKTimeUnitTicks))
            return entry->which;
        if (entry->type == kQKTokenTypeChunk && entry->which == kQKChunkCodeSecond)
            return kQKTimeUnitSeconds;
        tokenizer.backup();
    }
    return kQKTimeUnitTicks;
}

int QKCommandParseTimeout(QKScriptTokenizer &tokenizer, QKExpression *&r_time, uint32_t &r_unit) {
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn))
        return 1;
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorTimeExpression, r_time) == 0)
        return 0;
    r_unit = QKCommandParseUnit(tokenizer);
    return 1;
}

// ---------------------------------------------------------------------------------------
// do and debugdo

QKDo::~QKDo() {
    delete script;
    delete language;
}

int QKDo::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorDoScript, script) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn)) {
        const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableOptions);
        if (entry != nullptr && entry->which == 2)
            flags |= kQKDoFlagBrowser;
        else if (entry != nullptr && entry->which == 18)
            flags |= kQKDoFlagCaller;
        else
            return QKCommandFail(tokenizer, kQKParseErrorDoIn);
        return 1;
    }
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionAs))
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorDoLanguage, language);
    return 1;
}

// The first matching case wins: browser, another language, debugdo, the caller.
void QKDo::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> text;
    if (!context.evalExprAsString(script, kQKExecErrorDoScript, text.value))
        return;
    if ((flags & kQKDoFlagBrowser) != 0) {
        QKLegacyExecDoInBrowser(context, text.value);
    } else if (language != nullptr) {
        QKValueHolder<QKStringRef> name;
        if (context.evalExprAsString(language, kQKExecErrorDoLanguage, name.value))
            QKScriptingExecDoAsAlternateLanguage(context, text.value, name.value);
    } else if ((flags & kQKDoFlagDebug) != 0) {
        QKDebuggingExecDebugDo(context, text.value, line, column);
    } else if ((flags & kQKDoFlagCaller) != 0) {
        QKEngineExecDoInCaller(context, text.value, line, column);
    } else {
        QKEngineExecDo(context, text.value, line, column);
    }
}

// ---------------------------------------------------------------------------------------
// domenu

QKDomenu::~QKDomenu() {
    delete item;
}

int QKDomenu::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorDomenuItem, item);
}

void QKDomenu::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> text;
    if (context.evalExprAsString(item, kQKExecErrorDomenuItem, text.value))
        QKLegacyExecDoMenu(context, text.value);
}

// ---------------------------------------------------------------------------------------
// send and call

QKSend::~QKSend() {
    delete message;
    delete event_class;
    delete time;
}

// After "program", "process" or "application": the program, then ["with" ("reply" |
// event class)] ["without" ["reply"] ["waiting"]].
int QKSend::parseProgram(QKScriptTokenizer &tokenizer) {
    program = 1;
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorSendTarget, time) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, kQKWaitFormWith)) {
        int32_t kind;
        QKParseAttempt attempt(tokenizer);
        bool is_reply = tokenizer.next(kind) == kQKParseToken && tokenizer.tokenIs("reply");
        if (!attempt.finish(is_reply) &&
            QKCommandParseOperand(tokenizer, false, kQKParseErrorSendEventClass, event_class) == 0)
            return 0;
    }
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableOptions, kQKTokenTypePreposition, kQKPrepositionWithout)) {
        reply = 0;
        int32_t kind;
        QKParseAttempt attempt(tokenizer);
        attempt.finish(tokenizer.next(kind) == kQKParseToken && tokenizer.tokenIs("reply"));
        QKCommandSkipWord(tokenizer, kQKKeywordTableMessageOptions, kQKTokenTypePlain, 2);
    }
    return 1;
}

int QKSend::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorSendMessage, message) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo) &&
        !QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf))
        return 1;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableDialogs, kQKTokenTypePlain, 10))
        return parseProgram(tokenizer);
    if (target.parse(tokenizer, kQKParseErrorSendTarget) == 0)
        return 0;
    return QKCommandParseTimeout(tokenizer, time, unit);
}

void QKSend::execProgram(QKExecutionContext &context, QKStringRef text) {
    QKValueHolder<QKStringRef> name, event;
    if (!context.evalExprAsString(time, kQKExecErrorSendProgram, name.value) ||
        !context.evalOptionalExprAsString(event_class, kQKExecErrorSendMessage, event.value))
        return;
    QKScriptingExecSendToProgram(context, text, name.value, event.value, reply != 0);
}

void QKSend::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> text;
    if (!context.evalExprAsString(message, kQKExecErrorSendMessage, text.value))
        return;
    if (program) {
        execProgram(context, text.value);
        return;
    }
    QKObject *object = nullptr;
    uint32_t part = 0;
    if (target.present() && !target.resolve(context, kQKExecErrorSendTarget, object, part))
        return;
    if (time != nullptr) {
        double delay = 0;
        if (context.evalNumericExprAsDouble(time, kQKExecErrorSendTime, delay))
            QKEngineExecSendInTime(context, text.value, object, part, delay, unit);
        return;
    }
    context.line = line;
    context.column = column;
    if (send)
        QKEngineExecSend(context, text.value, object);
    else
        QKEngineExecCall(context, text.value, object);
}

// ---------------------------------------------------------------------------------------
// dispatch

QKDispatch::~QKDispatch() {
    delete message;
    QKParameter::deleteList(parameters);
}

int QKDispatch::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableHandlerWords);
    if (entry != nullptr && entry->type == kQKTokenTypeHandler && entry->which == 2)
        function = 1;
    else if (entry != nullptr && !(entry->type == kQKTokenTypeHandler && entry->which == 1))
        tokenizer.backup();
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorDispatchMessage, message) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo) &&
        target.parse(tokenizer, kQKParseErrorDispatchTarget) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, kQKWaitFormWith) &&
        !QKParseCommandArguments(tokenizer, parameters))
        return QKCommandFail(tokenizer, kQKParseErrorDispatchParameters);
    return 1;
}

void QKDispatch::clearParameters() {
    for (QKParameter *p = parameters; p != nullptr; p = p->next)
        p->clear();
}

void QKDispatch::exec(QKExecutionContext &context) {
    QKValueHolder<QKNameRef> name;
    if (!context.evalExprAsName(message, kQKExecErrorDispatchMessage, name.value))
        return;
    QKObject *object = nullptr;
    uint32_t part = 0;
    if (target.present() && !target.resolve(context, kQKExecErrorDispatchTarget, object, part))
        return;
    // A container goes by reference; other values are evaluated, the debugger allowed to
    // retry (572 when it does not).
    QKArgumentsInUse outer_run(parameters);
    if (!outer_run.ok()) {
        context.legacyThrow(kQKExecErrorDispatchParameter);
        return;
    }
    if (QKEvaluateArguments(context, parameters, line, column, kQKExecErrorDispatchParameter)) {
        context.line = line;
        context.column = column;
        QKEngineExecDispatch(context, function ? kQKDispatchFunction : kQKDispatchCommand, name.value, object,
                             parameters);
    }
    clearParameters();
}

// ---------------------------------------------------------------------------------------
// cancel

QKCancel::~QKCancel() {
    delete id;
}

int QKCancel::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableResetTargets, kQKTokenTypePlain, 3))
        return 1;
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorCancelId, id);
}

void QKCancel::exec(QKExecutionContext &context) {
    if (id == nullptr) {
        QKPrintingExecCancelPrinting(context);
        return;
    }
    uint32_t value = 0;
    if (context.evalNumericExprAsUnsignedInteger(id, kQKExecErrorCancelId, value))
        QKEngineExecCancelMessage(context, value);
}

// ---------------------------------------------------------------------------------------
// insert

int QKInsert::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeThe);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken || !tokenizer.tokenIs("script") ||
        !QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf))
        return QKCommandFail(tokenizer, kQKParseErrorInsertScript);
    if (object.parse(tokenizer, kQKParseErrorInsertObject) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionInto))
        return QKCommandFail(tokenizer, kQKParseErrorInsertInto);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableLayers);
    if (entry == nullptr)
        return QKCommandFail(tokenizer, kQKParseErrorInsertPlace);
    place = entry->which;
    return 1;
}

void QKInsert::exec(QKExecutionContext &context) {
    QKObject *target = nullptr;
    uint32_t part = 0;
    if (object.resolve(context, kQKExecErrorInsertObject, target, part))
        QKEngineExecInsertScriptOfObjectInto(context, target, place == 1);
}

// ---------------------------------------------------------------------------------------
// include and require

QKInclude::~QKInclude() {
    delete file;
}

int QKInclude::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorIncludeFile, file);
}

void QKInclude::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> name;
    if (context.evalExprAsString(file, kQKExecErrorIncludeFile, name.value))
        QKServerExecInclude(context, name.value, require != 0);
}

// ---------------------------------------------------------------------------------------
// tag text

QKEcho::~QKEcho() {
    if (text != nullptr)
        QKValueRelease(text);
}

int QKEcho::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKStringRef token = tokenizer.getTokenText();
    if (token == nullptr)
        return 0;
    text = static_cast<QKStringRef>(QKValueRetain(token));
    return 1;
}

void QKEcho::exec(QKExecutionContext &context) {
    QKServerExecEcho(context, text);
}

// ---------------------------------------------------------------------------------------
// assert

QKAssert::~QKAssert() {
    delete condition;
}

// A kind word ("true" ... "failure") that leaves no condition is read again as the
// condition itself, so "assert true" asserts the constant.
int QKAssert::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKScriptTokenizer saved;
    saved.copy(tokenizer);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableOptions);
    if (entry != nullptr && entry->type == kQKTokenTypePlain && entry->which >= 28 && entry->which <= 31)
        kind = entry->which - 27;
    else if (entry != nullptr)
        tokenizer.backup();
    if (tokenizer.parseExpression(false, true, condition) == 1)
        return 1;
    condition = nullptr;
    if (kind != kQKAssertPlain) {
        if (QKparseerrors != nullptr)
            QKparseerrors->clear();
        tokenizer.restore(saved);
        kind = kQKAssertPlain;
        if (tokenizer.parseExpression(false, true, condition) == 1)
            return 1;
        condition = nullptr;
    }
    return QKCommandFail(tokenizer, kQKParseErrorAssert);
}

void QKAssert::exec(QKExecutionContext &context) {
    bool value = false;
    condition->evalAsKind(context, kQKExecValueKindBool, &value);
    bool evaluated = !QKExecutionStatusIsFailure(context.status);
    if (!evaluated) {
        context.status = kQKExecutionStatusNormal;
        value = false;
    }
    QKEngineExecAssert(context, kind, evaluated, value);
}

// ---------------------------------------------------------------------------------------
// wait

QKWait::~QKWait() {
    delete duration;
}

int QKWait::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorWaitNothing);
    const QKKeywordEntry *entry = nullptr;
    if (tokenizer.lookup(kQKKeywordTableRepeatForms, entry) == kQKParseFound)
        form = entry->which;
    else
        tokenizer.backup();
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableMessageOptions, kQKTokenTypePlain, 1)) {
        messages = 1;
        return 1;
    }
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorWaitExpression, duration) == 0)
        return 0;
    if (form == kQKWaitFormFor)
        unit = QKCommandParseUnit(tokenizer);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, kQKWaitFormWith)) {
        messages = 1;
        QKCommandSkipWord(tokenizer, kQKKeywordTableMessageOptions, kQKTokenTypePlain, 1);
    }
    return 1;
}

void QKWait::exec(QKExecutionContext &context) {
    if (duration == nullptr) {
        QKEngineExecWaitFor(context, QKmaxwait, kQKTimeUnitNone, messages != 0);
        return;
    }
    switch (form) {
    case kQKWaitFormFor: {
        double seconds = 0;
        if (context.evalNumericExprAsDouble(duration, kQKExecErrorWaitDuration, seconds))
            QKEngineExecWaitFor(context, seconds, unit, messages != 0);
        break;
    }
    case kQKWaitFormUntil:
        QKEngineExecWaitUntil(context, duration, messages != 0);
        break;
    case kQKWaitFormWhile:
        QKEngineExecWaitWhile(context, duration, messages != 0);
        break;
    default:
        // "each", "forever", "step" and "with" with an expression do nothing.
        break;
    }
}

// ---------------------------------------------------------------------------------------
// breakpoint

void QKBreakpointCommand::exec(QKExecutionContext &context) {
    QKDebuggingExecBreakpoint(context, line, column);
}
