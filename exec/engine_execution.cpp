// The Engine module's execution control (see engine_execution.h).
//
// The process-wide modes that a send, call or dispatch changes (the lock-messages flag,
// "the target", the default stack, the calling context) are saved before and restored after
// the message, so that nested messages each see their own.

#include "exec/engine_execution.h"

#include "exec/server.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/debugger_state.h"
#include "objects/engine_utilities.h"
#include "objects/message_path.h"
#include "objects/object.h"
#include "objects/script_lists.h"
#include "script/execution_globals.h"
#include "stacks/dispatcher.h"
#include "script/container.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_call.h"
#include "script/handler_list.h"
#include "script/parameter.h"
#include "script/script_state.h"
#include "script/variable.h"
#include "script/varref.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "script/command_pattern.h"
#include "util/cstring.h"

#include <new>

QKObject *QKlockerrorsobject = nullptr;

double QKEngineSecondsFromUnit(double duration, uint32_t unit) {
    switch (unit) {
    case kQKTimeUnitMilliseconds:
        return duration / 1000.0;
    case kQKTimeUnitTicks:
        return duration / 60.0;
    default:
        return duration;
    }
}

// ---------------------------------------------------------------------------------------
// The debug context stack.

bool QKEngineDebugContextPush(QKExecutionContext &ctx) {
    if (QKdebugcontextdepth >= kQKDebugContextLimit)
        return false;
    QKdebugcontexts[QKdebugcontextdepth++] = &ctx;
    return true;
}

void QKEngineDebugContextPop(bool pushed) {
    if (pushed && QKdebugcontextdepth > 0)
        QKdebugcontexts[--QKdebugcontextdepth] = nullptr;
}

// ---------------------------------------------------------------------------------------
// The message-text parser.

static bool QKIsMessageSpace(char16_t unit) {
    return unit == '\t' || unit == '\n' || unit == '\v' || unit == '\f' || unit == '\r' || unit == ' ';
}

// A parameter of the text's units start .. end: its value, else the text itself.
static bool QKEngineNewMessageParameter(QKExecutionContext &ctx, QKStringRef text, uint32_t start, uint32_t end,
                                        QKParameter *&r_parameter) {
    QKStringRef piece = nullptr;
    if (!QKStringCopySubstring(text, start, end - start, piece))
        return false;
    QKParameter *parameter = new QKParameter;
    if (parameter == nullptr) {
        QKValueRelease(piece);
        return false;
    }
    QKExecValue value = kQKExecValueNone;
    if (ctx.evalExprTextAsExecValue(piece, value)) {
        parameter->setExecValue(value);
        QKValueRelease(piece);
    } else {
        QKExecValueFromValue(value, piece);
        parameter->setExecValue(value);
    }
    ctx.status = kQKExecutionStatusNormal;
    r_parameter = parameter;
    return true;
}

// The parameters of the units from start on, cut at commas outside quoted runs.
static bool QKEngineNewMessageParameters(QKExecutionContext &ctx, QKStringRef text, uint32_t start,
                                         QKParameter *&r_list) {
    uint32_t length = QKStringGetLength(text);
    QKParameter **tail = &r_list;
    bool quoted = false;
    uint32_t piece = start;
    for (uint32_t i = start;; i++) {
        if (i < length && QKStringGetCharAtIndex(text, i) == '"')
            quoted = !quoted;
        if (i < length && (quoted || QKStringGetCharAtIndex(text, i) != ','))
            continue;
        if (!QKEngineNewMessageParameter(ctx, text, piece, i, *tail))
            return false;
        tail = &(*tail)->next;
        if (i >= length)
            return true;
        piece = i + 1;
    }
}

bool QKEngineParseMessageText(QKExecutionContext &ctx, QKStringRef text, QKNameRef &r_name,
                              QKParameter *&r_parameters) {
    uint32_t length = QKStringGetLength(text);
    uint32_t name_end = 0;
    while (name_end < length && !QKIsMessageSpace(QKStringGetCharAtIndex(text, name_end)))
        name_end++;
    QKStringRef name_text = nullptr;
    QKNameRef name = nullptr;
    bool made = QKStringCopySubstring(text, 0, name_end, name_text) && QKNameCreate(name_text, name);
    QKValueReleaseAny(name_text);
    if (!made)
        return false;
    QKParameter *parameters = nullptr;
    if (name_end < length) {
        QKerrorsuppression++;
        made = QKEngineNewMessageParameters(ctx, text, name_end + 1, parameters);
        QKerrorsuppression--;
        if (!made) {
            QKParameter::deleteList(parameters);
            QKValueRelease(name);
            return false;
        }
    }
    r_name = name;
    r_parameters = parameters;
    return true;
}

// ---------------------------------------------------------------------------------------
// Do and do in caller.

void QKEngineExecDo(QKExecutionContext &ctx, QKStringRef script, uint16_t line, uint16_t column) {
    bool pushed = QKEngineDebugContextPush(ctx);
    if (pushed) {
        ctx.line = line;
        ctx.column = column;
    }
    ctx.doScript(script, line, column);
    QKEngineDebugContextPop(pushed);
}

void QKEngineExecDoInCaller(QKExecutionContext &ctx, QKStringRef script, uint16_t line, uint16_t column) {
    bool pushed = QKEngineDebugContextPush(ctx);
    if (pushed) {
        ctx.line = line;
        ctx.column = column;
    }
    // The caller is the context beneath the current one.
    if (QKdebugcontextdepth < 2) {
        QKEngineDebugContextPop(pushed);
        ctx.legacyThrow(kQKExecErrorNoCaller);
        return;
    }
    QKExecutionContext *caller = QKdebugcontexts[QKdebugcontextdepth - (pushed ? 2 : 1)];
    // The caller is in the middle of a statement: the outcome is this context's.
    uint32_t caller_status = caller->status;
    caller->status = kQKExecutionStatusNormal;
    caller->doScript(script, line, column);
    if (QKExecutionStatusIsFailure(caller->status))
        ctx.status = kQKExecutionStatusError;
    caller->status = caller_status;
    QKEngineDebugContextPop(pushed);
}

// ---------------------------------------------------------------------------------------
// Send and call.

// The command that an unhandled message runs: the name, or the name, a space and the first
// parameter's text. A first parameter of more than one line is refused: its lines would
// run as statements of their own.
static bool QKEngineMessageCommandText(QKExecutionContext &ctx, QKNameRef name, QKParameter *parameters,
                                       QKStringRef &r_text) {
    if (parameters == nullptr)
        return QKStringCopy(QKNameGetString(name), r_text);
    QKValueRef value = nullptr;
    QKStringRef first = nullptr;
    bool made = parameters->copyValue(ctx, value) && ctx.convertToString(value, first);
    QKValueReleaseAny(value);
    if (!made)
        return false;
    uint32_t from = 0;
    made = !QKStringFirstIndexOfChar(first, '\n', 0, kQKStringOptionExact, from) &&
           !QKStringFirstIndexOfChar(first, '\r', 0, kQKStringOptionExact, from) &&
           QKStringFormat(r_text, "%@ %@", QKNameGetString(name), first);
    QKValueRelease(first);
    return made;
}

// The parser for an operation: a failure (memory) is the operation's error status.
static bool QKEngineParseMessage(QKExecutionContext &ctx, QKStringRef message, QKNameRef &r_name,
                                 QKParameter *&r_parameters) {
    if (QKEngineParseMessageText(ctx, message, r_name, r_parameters))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

static void QKEngineSendMessage(QKExecutionContext &ctx, QKStringRef message, QKObject *target, bool send) {
    QKNameRef name = nullptr;
    QKParameter *parameters = nullptr;
    if (!QKEngineParseMessage(ctx, message, name, parameters))
        return;
    QKObject *object = target != nullptr ? target : ctx.object;
    bool old_lock = QKlockmessages;
    QKlockmessages = false;
    bool pushed = QKEngineDebugContextPush(ctx);

    uint32_t status = object != nullptr ? object->message(name, parameters, send, true, false)
                                        : kQKExecutionStatusNotHandled;
    if (status == kQKExecutionStatusNotHandled) {
        QKStringRef command = nullptr;
        if (object != nullptr && object->findHandler(kQKHandlerKindMessage, name) != nullptr)
            ctx.legacyThrow(kQKExecErrorSendFailed, name);
        else if (object == nullptr || !QKEngineMessageCommandText(ctx, name, parameters, command) ||
                 object->doScript(command) != kQKExecutionStatusNormal)
            ctx.legacyThrow(kQKExecErrorSendNotCommand, name);
        QKValueReleaseAny(command);
    } else if (status == kQKExecutionStatusError) {
        ctx.legacyThrow(kQKExecErrorSendFailed, name);
    }

    QKParameter::deleteList(parameters);
    QKValueRelease(name);
    QKEngineDebugContextPop(pushed);
    QKlockmessages = old_lock;
}

void QKEngineExecSend(QKExecutionContext &ctx, QKStringRef message, QKObject *target) {
    QKEngineSendMessage(ctx, message, target, true);
}

void QKEngineExecCall(QKExecutionContext &ctx, QKStringRef message, QKObject *target) {
    QKEngineSendMessage(ctx, message, target, false);
}

void QKEngineExecSendInTime(QKExecutionContext &ctx, QKStringRef message, QKObject *target, uint32_t,
                            double delay, uint32_t unit) {
    QKNameRef name = nullptr;
    QKParameter *parameters = nullptr;
    if (!QKEngineParseMessage(ctx, message, name, parameters))
        return;
    QKObject *object = target != nullptr ? target : ctx.object;
    double due = QKDisplayGetPlatform().currentTime() + QKEngineSecondsFromUnit(delay, unit);
    // The pending message owns the parameters from here, also when it is refused.
    if (QKdisplay == nullptr || object == nullptr || !QKdisplay->sendMessageLater(object, name, due, parameters)) {
        if (QKdisplay == nullptr || object == nullptr)
            QKParameter::deleteList(parameters);
        ctx.legacyThrow(kQKExecErrorSchedule, name);
    }
    QKValueRelease(name);
}

void QKEngineExecCancelMessage(QKExecutionContext &, uint32_t id) {
    if (id != 0 && QKdisplay != nullptr)
        QKdisplay->cancelMessageById(id);
}

// ---------------------------------------------------------------------------------------
// Dispatch.

static const char *QKEngineDispatchOutcome(uint32_t status) {
    switch (status) {
    case kQKExecutionStatusNormal:
    case kQKExecutionStatusExitHandler:
        return "handled";
    case kQKExecutionStatusPass:
        return "passed";
    case kQKExecutionStatusNotHandled:
    case kQKExecutionStatusNotFound:
        return "unhandled";
    default:
        return "";
    }
}

void QKEngineExecDispatch(QKExecutionContext &ctx, uint8_t kind, QKNameRef message, QKObject *target,
                          QKParameter *parameters) {
    if (QKdisplay != nullptr && QKdisplay->checkAbortKey()) {
        ctx.legacyThrow(kQKExecErrorDispatchInterrupted);
        return;
    }
    QKObject *object = target != nullptr ? target : ctx.object;
    if (object == nullptr) {
        ctx.legacyThrow(kQKExecErrorDispatchFailed, message);
        return;
    }
    QKStack *old_default = QKdefaultstack;
    QKSavedTarget old_target;
    bool old_lock = QKlockmessages;
    QKExecutionContext *old_calling = QKcurrentcontext;
    QKStack *stack = object->getStack();
    QKdefaultstack = stack;
    QKtarget = object;
    QKlockmessages = false;
    QKcurrentcontext = &ctx;
    bool pushed = QKEngineDebugContextPush(ctx);

    uint32_t status = QKFrontScriptsHandle(kind, message, parameters);
    bool old_dynamic = QKdynamicpathactive;
    if (QKdynamicpath != nullptr)
        QKdynamicpathactive = true;
    if (status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled) {
        uint32_t chain = object->handle(kind, message, parameters, object);
        if (chain == kQKExecutionStatusError)
            ctx.legacyThrow(kQKExecErrorDispatchFailed, message);
        // A pass of the front scripts stays a pass when the chain takes nothing.
        if (!(status == kQKExecutionStatusPass && chain == kQKExecutionStatusNotHandled))
            status = chain;
    }
    QKStringRef outcome = nullptr;
    if (QKStringCreateWithCString(QKEngineDispatchOutcome(status), outcome))
        ctx.setIt(outcome);
    QKValueReleaseAny(outcome);

    if (QKdefaultstack == stack)
        QKdefaultstack = old_default;
    old_target.restore();
    QKdynamicpathactive = old_dynamic;
    QKlockmessages = old_lock;
    QKcurrentcontext = old_calling;
    QKEngineDebugContextPop(pushed);
}

// ---------------------------------------------------------------------------------------
// Front and back scripts.

static QKScriptListEntry *&QKEngineScriptList(bool front) {
    return front ? QKfrontscripts : QKbackscripts;
}

void QKEngineExecInsertScriptOfObjectInto(QKExecutionContext &ctx, QKObject *object, bool front) {
    if (!object->parseScript(false, false)) {
        ctx.legacyThrow(kQKExecErrorInsertScript);
        return;
    }
    QKScriptListEntry *&list = QKEngineScriptList(front);
    object->removeFromScriptList(list);
    QKScriptListEntry *entry = new (std::nothrow) QKScriptListEntry;
    if (entry == nullptr) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    entry->object = object;
    QKListNode *head = list;
    entry->insertTo(head);
    list = static_cast<QKScriptListEntry *>(head);
}

void QKEngineExecRemoveAllScriptsFrom(QKExecutionContext &, bool front) {
    QKScriptListEntry *list = QKEngineScriptList(front);
    if (list == nullptr)
        return;
    QKScriptListEntry *entry = list;
    do {
        entry->removed = 1;
        entry = static_cast<QKScriptListEntry *>(entry->next());
    } while (entry != list);
}

void QKEngineExecRemoveScriptOfObjectFrom(QKExecutionContext &, QKObject *object, bool front) {
    object->removeFromScriptList(QKEngineScriptList(front));
}

// ---------------------------------------------------------------------------------------
// Stacks in use.

void QKEngineExecStartUsingStack(QKExecutionContext &ctx, QKStack *stack) {
    if (QKdispatcher == nullptr)
        return;
    QKdispatcher->removeStackInUse(stack);
    if (!QKdispatcher->addStackInUse(stack)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (stack->message(QKN_libraryStack, nullptr, true, false, false) == kQKExecutionStatusError)
        ctx.status = kQKExecutionStatusError;
}

void QKEngineExecStopUsingStack(QKExecutionContext &, QKStack *stack) {
    if (QKdispatcher == nullptr)
        return;
    QKdispatcher->removeStackInUse(stack);
    stack->message(QKN_releaseStack, nullptr, true, false, false);
}

// The stack of a name, looked up from the default stack; 568 when there is none.
static QKStack *QKEngineFindStackNamed(QKExecutionContext &ctx, QKValueRef name) {
    QKNameRef key = nullptr;
    QKStack *stack = nullptr;
    if (ctx.convertToName(name, key)) {
        if (QKdefaultstack != nullptr)
            stack = QKdefaultstack->findStackByNameOrFile(key);
        else if (QKdispatcher != nullptr)
            stack = QKdispatcher->findStackByName(QKNameGetString(key));
    }
    QKValueReleaseAny(key);
    if (stack == nullptr)
        ctx.legacyThrow(kQKExecErrorNoSuchStack);
    return stack;
}

void QKEngineExecStartUsingStackByName(QKExecutionContext &ctx, QKValueRef name) {
    QKStack *stack = QKEngineFindStackNamed(ctx, name);
    if (stack == nullptr)
        return;
    if (!stack->parseScript(false, false)) {
        ctx.legacyThrow(kQKExecErrorUsingScript);
        return;
    }
    QKEngineExecStartUsingStack(ctx, stack);
}

void QKEngineExecStopUsingStackByName(QKExecutionContext &ctx, QKValueRef name) {
    QKStack *stack = QKEngineFindStackNamed(ctx, name);
    if (stack != nullptr)
        QKEngineExecStopUsingStack(ctx, stack);
}

// ---------------------------------------------------------------------------------------
// Locks.

void QKEngineExecLockErrors(QKExecutionContext &ctx) {
    QKlockerrordialogs = true;
    QKlockerrorsobject = ctx.object;
}

void QKEngineExecUnlockErrors(QKExecutionContext &) {
    QKlockerrordialogs = false;
}

void QKEngineExecLockMessages(QKExecutionContext &) {
    QKlockmessages = true;
}

void QKEngineExecUnlockMessages(QKExecutionContext &) {
    QKlockmessages = false;
}

// ---------------------------------------------------------------------------------------
// Waits.

void QKEngineExecWaitFor(QKExecutionContext &ctx, double duration, uint32_t unit, bool with_messages) {
    QKAudioClipPollCurrent();
    if (QKdisplay == nullptr)
        return;
    bool aborted;
    if (unit == kQKTimeUnitNone)
        aborted = QKdisplay->wait(duration, with_messages, with_messages);
    else
        aborted = QKdisplay->wait(QKEngineSecondsFromUnit(duration, unit), with_messages, false);
    if (aborted)
        ctx.legacyThrow(kQKExecErrorWaitInterrupted);
}

// Waits in steps of a quarter second while the condition has the value.
static void QKEngineWaitWhileCondition(QKExecutionContext &ctx, QKExpression *condition, bool value,
                                       bool with_messages) {
    QKAudioClipPollCurrent();
    for (;;) {
        bool now = false;
        if (!ctx.evalExprAsBoolean(condition, kQKExecErrorWaitCondition, now))
            return;
        if (now != value || QKdisplay == nullptr)
            return;
        if (QKdisplay->wait(0.25, with_messages, true)) {
            ctx.legacyThrow(kQKExecErrorWaitInterrupted);
            return;
        }
        QKAudioClipPollCurrent();
    }
}

void QKEngineExecWaitUntil(QKExecutionContext &ctx, QKExpression *condition, bool with_messages) {
    QKEngineWaitWhileCondition(ctx, condition, false, with_messages);
}

void QKEngineExecWaitWhile(QKExecutionContext &ctx, QKExpression *condition, bool with_messages) {
    QKEngineWaitWhileCondition(ctx, condition, true, with_messages);
}

// ---------------------------------------------------------------------------------------
// Quit.

// The message to the default stack's current card; not handled when there is none.
static uint32_t QKEngineSendToDefaultCard(QKNameRef name) {
    QKObject *card = QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
    return card != nullptr ? card->message(name, nullptr, true, false, false) : kQKExecutionStatusNotHandled;
}

void QKEngineExecQuit(QKExecutionContext &, int32_t exit_code) {
    uint32_t status = QKEngineSendToDefaultCard(QKN_shutDownRequest);
    if (status != kQKExecutionStatusPass && status != kQKExecutionStatusNotHandled)
        return;
    QKEngineSendToDefaultCard(QKN_shutDown);
    QKexitcode = exit_code;
    QKquitflag = 1;
    // The running handlers unwind, and no statement stops in the debugger on the way out.
    QKabortflag = true;
    QKtraceflag = false;
    QKtraceuntil = kQKTraceUntilNone;
}

// ---------------------------------------------------------------------------------------
// Get, set, put, return, delete.

void QKEngineExecGet(QKExecutionContext &ctx, QKExecValue &x_value) {
    ctx.giveItExecValue(x_value);
}

void QKEngineExecSet(QKExecutionContext &ctx, QKSettableExpression *node, QKValueRef value) {
    QKExecValue record = kQKExecValueNone;
    QKExecValueSetValue(record, value);
    node->set(ctx, record);
    QKExecValueClear(record);
    if (QKExecutionStatusIsFailure(ctx.status))
        ctx.legacyThrow(kQKExecErrorSetFailed);
}

void QKEngineExecPutOutput(QKExecutionContext &ctx, QKStringRef text) {
    if (!QKServerWriteOutput(ctx, kQKServerOutputReplace, text))
        ctx.legacyThrow(kQKExecErrorPutOutput);
}

void QKEngineExecPutOutputData(QKExecutionContext &ctx, QKDataRef data) {
    QKStringRef text = nullptr;
    uint32_t count = QKDataGetByteCount(data) & ~1u;
    if (!QKStringCreateWithBytes(QKDataGetBytePtr(data), count, kQKStringEncodingUTF16, false, text)) {
        ctx.legacyThrow(kQKExecErrorPutOutput);
        return;
    }
    QKEngineExecPutOutput(ctx, text);
    QKValueRelease(text);
}

static uint32_t QKEngineVariableMode(uint32_t preposition) {
    return preposition == kQKPutAfter ? kQKVariableSetAfter
           : preposition == kQKPutBefore ? kQKVariableSetBefore
                                         : kQKVariableSetInto;
}

// The container a put stores into, its variable's unset state ended first (an unset
// variable stops holding its own name). The caller destroys the container.
static bool QKEngineResolveForPut(QKExecutionContext &ctx, QKVarref *varref, QKContainer &r_container) {
    if (!varref->evalContainer(ctx, r_container))
        return false;
    r_container.variable->clearUnsetFlag();
    return true;
}

// The new value for a chunk of the whole: bytes when both are data, else both as text.
static bool QKEngineChunkOperands(QKExecutionContext &ctx, QKValueRef value, QKValueRef whole, QKValueRef &r_new,
                                  QKValueRef &r_whole) {
    if (whole != nullptr && QKValueGetTypeCode(whole) == kQKValueTypeCodeData &&
        QKValueGetTypeCode(value) == kQKValueTypeCodeData) {
        r_new = QKValueRetain(value);
        r_whole = QKValueRetain(whole);
        return true;
    }
    QKStringRef new_text = nullptr, whole_text = nullptr;
    if (!ctx.convertToString(value, new_text) || !ctx.convertToString(whole, whole_text)) {
        QKValueReleaseAny(new_text);
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    r_new = new_text;
    r_whole = whole_text;
    return true;
}

// A copy of the whole with the range replaced.
static bool QKEngineRebuild(QKValueRef whole, uint32_t start, uint32_t end, QKValueRef value, QKValueRef &r_result) {
    if (QKValueGetTypeCode(whole) == kQKValueTypeCodeData) {
        QKDataRef copy = nullptr;
        QKDataRef bytes = static_cast<QKDataRef>(value);
        if (!QKDataMutableCopy(static_cast<QKDataRef>(whole), copy) ||
            !QKDataReplaceBytes(copy, start, end - start, QKDataGetBytePtr(bytes), QKDataGetByteCount(bytes))) {
            QKValueReleaseAny(copy);
            return false;
        }
        r_result = copy;
        return true;
    }
    QKStringRef copy = nullptr;
    if (!QKStringMutableCopy(static_cast<QKStringRef>(whole), copy) ||
        !QKStringReplace(copy, start, end - start, static_cast<QKStringRef>(value))) {
        QKValueReleaseAny(copy);
        return false;
    }
    r_result = copy;
    return true;
}

static void QKEnginePutIntoChunk(QKExecutionContext &ctx, QKValueRef value, uint32_t preposition,
                                 QKContainer &container, const QKVariableChunk &chunk) {
    uint32_t start = chunk.range.start, end = chunk.range.end;
    if (preposition == kQKPutBefore)
        end = start;
    else if (preposition == kQKPutAfter)
        start = end;
    QKValueRef new_value = nullptr, whole = nullptr;
    if (!QKEngineChunkOperands(ctx, value, chunk.range.text, new_value, whole))
        return;
    if (chunk.range.added == 0) {
        if (!container.replaceRange(ctx, new_value, start, end - start))
            ctx.status = kQKExecutionStatusError;
    } else {
        QKValueRef rebuilt = nullptr;
        if (!QKEngineRebuild(whole, start, end, new_value, rebuilt) ||
            !container.set(ctx, rebuilt, kQKVariableSetInto))
            ctx.status = kQKExecutionStatusError;
        QKValueReleaseAny(rebuilt);
    }
    QKValueRelease(new_value);
    QKValueRelease(whole);
}

void QKEngineExecPutIntoVariable(QKExecutionContext &ctx, QKValueRef value, uint32_t preposition, QKVarref *varref,
                                 const QKVariableChunk *chunk) {
    QKContainer container;
    if (!QKEngineResolveForPut(ctx, varref, container))
        return;
    if (chunk != nullptr)
        QKEnginePutIntoChunk(ctx, value, preposition, container, *chunk);
    else if (!container.set(ctx, value, QKEngineVariableMode(preposition)))
        ctx.status = kQKExecutionStatusError;
    QKContainer::destroy(container);
}

// Stores a record at a key path of the variable (none: the whole variable). A join takes a
// value as it is, the variable converting what it must: the hot path of "put ... after".
static void QKEngineStoreExecValue(QKExecutionContext &ctx, QKVariable *variable, const QKNameRef *keys,
                                   uint32_t count, QKExecValue &x_value, uint32_t preposition) {
    uint32_t mode = QKEngineVariableMode(preposition);
    bool ok;
    if (preposition != kQKPutInto && QKExecValueIsValueKind(x_value.kind)) {
        ok = variable->setAtPath(ctx, x_value.valueref, keys, count, mode);
        QKExecValueClear(x_value);
    } else {
        ok = variable->giveExecValue(ctx, x_value, keys, count, mode);
    }
    if (!ok)
        ctx.status = kQKExecutionStatusError;
}

void QKEngineExecPutExecValueIntoVariable(QKExecutionContext &ctx, QKExecValue &x_value, uint32_t preposition,
                                          QKVarref *varref, const QKVariableChunk *chunk) {
    // A whole variable without keys or a parameter's path needs no container.
    if (chunk == nullptr && varref->dimension_count == 0 && (varref->flags & kQKVarrefFlagParameter) == 0) {
        QKVariable *variable = varref->fetchVariable(ctx);
        if (variable == nullptr) {
            QKExecValueClear(x_value);
            ctx.status = kQKExecutionStatusError;
            return;
        }
        if (preposition == kQKPutInto) {
            variable->putExecValue(ctx, x_value);
            return;
        }
        variable->clearUnsetFlag();
        QKEngineStoreExecValue(ctx, variable, nullptr, 0, x_value, preposition);
        return;
    }
    QKContainer container;
    if (chunk == nullptr) {
        // The keys are only read by the store: they stay in this frame.
        QKInlineKeys room;
        if (!varref->evalContainer(ctx, container, room)) {
            QKExecValueClear(x_value);
            return;
        }
        container.variable->clearUnsetFlag();
        QKEngineStoreExecValue(ctx, container.variable, container.keys, container.key_count, x_value, preposition);
        QKContainer::destroy(container, room);
        return;
    }
    if (!QKEngineResolveForPut(ctx, varref, container)) {
        QKExecValueClear(x_value);
        return;
    }
    QKValueRef value = nullptr;
    QKExecValue record = x_value;
    x_value = kQKExecValueNone;
    if (QKExecValueToValue(ctx, record.kind, &record, value)) {
        QKEnginePutIntoChunk(ctx, value, preposition, container, *chunk);
        QKValueRelease(value);
    }
    QKContainer::destroy(container);
}

void QKEngineExecReturnValue(QKExecutionContext &ctx, QKValueRef value) {
    if (!ctx.setTheResultToValue(value))
        ctx.status = kQKExecutionStatusError;
}

void QKEngineExecDeleteVariable(QKExecutionContext &ctx, QKVarref *varref) {
    if (!varref->dispose(ctx))
        ctx.status = kQKExecutionStatusError;
}

void QKEngineExecDeleteVariableChunks(QKExecutionContext &ctx, const QKVariableChunk *chunks, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        const QKVariableChunk &chunk = chunks[i];
        if (!chunk.varref->deleteRange(ctx, chunk.range.start, chunk.range.end - chunk.range.start)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// "return ... with".

void QKNetworkExecReturnValueAndUrlResult(QKExecutionContext &ctx, QKValueRef value, QKValueRef url_result) {
    if (!ctx.setTheResultToValue(value) || QKurlresult == nullptr || !QKurlresult->setValue(url_result))
        ctx.status = kQKExecutionStatusError;
}

void QKNetworkExecReturnValueAndUrlResultFromVar(QKExecutionContext &ctx, QKValueRef value, QKVarref *varref) {
    QKExecValue content = kQKExecValueNone;
    varref->eval(ctx, content);
    QKValueRef url_result = nullptr;
    if (QKExecutionStatusIsFailure(ctx.status) || !QKExecValueToValue(ctx, content.kind, &content, url_result)) {
        QKExecValueClear(content);
        ctx.legacyThrow(kQKExecErrorUrlResultVariable);
        return;
    }
    QKNetworkExecReturnValueAndUrlResult(ctx, value, url_result);
    QKValueRelease(url_result);
    if (!QKExecutionStatusIsFailure(ctx.status) && !varref->dispose(ctx))
        ctx.status = kQKExecutionStatusError;
}
