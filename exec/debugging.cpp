// The Debugging module (see debugging.h).

#include "exec/debugging.h"

#include "exec/engine_execution.h"
#include "exec/global_property_accessors.h"
#include "exec/module_reset_ranks.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/debugger_state.h"
#include "objects/message_path.h"
#include "objects/object.h"
#include "script/debugger.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "script/parameter.h"
#include "script/parent_script.h"
#include "script/script_state.h"
#include "stacks/stack.h"
#include "util/number_conversion.h"

uint16_t QKtracedelay = 500;
uint16_t QKdebugcontextindex = kQKDebugContextNone;

void QKDebuggingResetSettings() {
    QKtracedelay = 500;
    QKdebugcontextindex = kQKDebugContextNone;
}
[[maybe_unused]] static const bool s_reset_registered =
    QKRegisterModuleReset(kQKModuleResetRankDebugging, QKDebuggingResetSettings);

// ---------------------------------------------------------------------------------------
// debugdo, breakpoint

void QKDebuggingExecDebugDo(QKExecutionContext &ctx, QKStringRef script, uint16_t line, uint16_t column) {
    if (QKdebugcontextdepth < kQKDebugContextLimit) {
        ctx.line = line;
        ctx.column = column;
    }
    bool pushed = QKEngineDebugContextPush(ctx);
    if (QKdebugcontextindex >= QKdebugcontextdepth)
        QKdebugcontextindex = uint16_t(QKdebugcontextdepth - 1);
    QKExecutionContext *selected = QKdebugcontexts[QKdebugcontextindex];
    selected->doScript(script, line, column);
    selected->status = kQKExecutionStatusNormal;
    QKEngineDebugContextPop(pushed);
}

void QKDebuggingExecBreakpoint(QKExecutionContext &ctx, uint16_t line, uint16_t column) {
    QKDebuggerBreakpoint(ctx, line, column);
}

// ---------------------------------------------------------------------------------------
// assert

static bool QKAssertHolds(QKExecutionContext &ctx, uint32_t kind, bool evaluated, bool value) {
    switch (kind) {
    case 0:
    case 1:
    case 2:
        if (!evaluated) {
            ctx.status = kQKExecutionStatusError;
            return true; // nothing else happens
        }
        return kind == 2 ? !value : value;
    case 3:
        return evaluated;
    case 4:
        return !evaluated;
    default:
        return false;
    }
}

// The four parameters of "assertError"; false when memory runs out.
static bool QKAssertErrorParameters(QKExecutionContext &ctx, QKParameter *&r_list) {
    QKStringRef long_id = nullptr;
    QKParameter *name = nullptr, *line = nullptr, *column = nullptr, *object = nullptr;
    QKValueRef handler = ctx.handler != nullptr ? QKValueRef(ctx.handler->getName()) : kQKEmptyString;
    bool made = QKParameter::createWithValue(handler, name) && (line = new QKParameter) != nullptr &&
                (column = new QKParameter) != nullptr && ctx.object->getNameProperty(kQKNameFormLongId, long_id) &&
                QKParameter::createWithValueAndRelease(long_id, object);
    if (!made) {
        delete name;
        delete line;
        delete column;
        return false;
    }
    line->setReal(ctx.line);
    column->setReal(ctx.column);
    name->next = line;
    line->next = column;
    column->next = object;
    r_list = name;
    return true;
}

void QKEngineExecAssert(QKExecutionContext &ctx, uint32_t kind, bool evaluated, bool value) {
    if (QKAssertHolds(ctx, kind, evaluated, value))
        return;
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->clear();
    if (ctx.object == nullptr)
        return;
    QKParameter *parameters = nullptr;
    if (!QKAssertErrorParameters(ctx, parameters)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    ctx.object->message(QKN_assertError, parameters, true, false, false);
    QKParameter::deleteList(parameters);
}

// ---------------------------------------------------------------------------------------
// The trace settings.

void QKDebuggingGetTraceAbort(QKExecutionContext &, bool &r_value) {
    r_value = QKtraceabort;
}
void QKDebuggingSetTraceAbort(QKExecutionContext &, bool value) {
    QKtraceabort = value;
}
void QKDebuggingGetTraceDelay(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKtracedelay;
}
void QKDebuggingSetTraceDelay(QKExecutionContext &, uint32_t value) {
    QKtracedelay = uint16_t(value);
}
void QKDebuggingGetTraceReturn(QKExecutionContext &, bool &r_value) {
    r_value = QKtracereturn;
}
void QKDebuggingSetTraceReturn(QKExecutionContext &, bool value) {
    QKtracereturn = value;
}
void QKDebuggingGetTraceUntil(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKtraceuntil;
}
void QKDebuggingSetTraceUntil(QKExecutionContext &, uint32_t value) {
    QKtraceuntil = uint16_t(value);
}
void QKDebuggingGetMessageMessages(QKExecutionContext &, bool &r_value) {
    r_value = QKmessagemessages;
}
void QKDebuggingSetMessageMessages(QKExecutionContext &, bool value) {
    QKmessagemessages = value;
}

void QKDebuggingGetTraceStack(QKExecutionContext &ctx, QKStringRef &r_value) {
    if (QKtracestack == nullptr) {
        r_value = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
        return;
    }
    if (!QKtracestack->getNameProperty(kQKNameFormName, r_value))
        ctx.status = kQKExecutionStatusError;
}

void QKDebuggingSetTraceStack(QKExecutionContext &ctx, QKStringRef value) {
    if (QKStringIsEmpty(value)) {
        QKtracestack = nullptr;
        return;
    }
    QKNameRef name = nullptr;
    QKStack *stack = nullptr;
    if (QKNameCreate(value, name) && QKdefaultstack != nullptr)
        stack = QKdefaultstack->findStackByNameOrFile(name);
    if (name != nullptr)
        QKValueRelease(name);
    if (stack == nullptr) {
        ctx.legacyThrow(kQKExecErrorTraceStack);
        return;
    }
    QKtracestack = stack;
}

// ---------------------------------------------------------------------------------------
// Breakpoints and watched variables.

static void QKDebuggingEmptyOnFailure(bool ok, QKStringRef &r_value) {
    if (!ok)
        r_value = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

void QKDebuggingGetBreakpoints(QKExecutionContext &, QKStringRef &r_value) {
    QKDebuggingEmptyOnFailure(QKDebuggerGetBreakpoints(r_value), r_value);
}
void QKDebuggingSetBreakpoints(QKExecutionContext &ctx, QKStringRef value) {
    QKDebuggerSetBreakpoints(ctx, value);
}
void QKDebuggingGetWatchedVariables(QKExecutionContext &, QKStringRef &r_value) {
    QKDebuggingEmptyOnFailure(QKDebuggerGetWatchedVariables(r_value), r_value);
}
void QKDebuggingSetWatchedVariables(QKExecutionContext &ctx, QKStringRef value) {
    QKDebuggerSetWatchedVariables(ctx, value);
}

// ---------------------------------------------------------------------------------------
// The running contexts.

// Appends "long id[,handler],line[,behaviour long id]" of one entry.
static bool QKDebuggingAppendEntry(QKStringRef text, const QKExecutionContext &entry, bool with_behaviour) {
    QKStringRef long_id = nullptr;
    if (entry.object == nullptr || !entry.object->getNameProperty(kQKNameFormLongId, long_id))
        return false;
    bool ok = QKStringAppendFormat(text, "%@", long_id);
    QKValueRelease(long_id);
    if (ok && entry.handler != nullptr)
        ok = QKStringAppendFormat(text, ",%@", QKNameGetString(entry.handler->getName()));
    if (ok)
        ok = QKStringAppendFormat(text, ",%d", int(entry.line));
    QKObject *behaviour = entry.behaviourUse != nullptr && entry.behaviourUse->getParentScript() != nullptr
                              ? entry.behaviourUse->getParentScript()->getObject()
                              : nullptr;
    if (ok && with_behaviour && behaviour != nullptr) {
        QKStringRef behaviour_id = nullptr;
        ok = behaviour->getNameProperty(kQKNameFormLongId, behaviour_id) &&
             QKStringAppendFormat(text, ",%@", behaviour_id);
        if (behaviour_id != nullptr)
            QKValueRelease(behaviour_id);
    }
    return ok;
}

void QKDebuggingGetExecutionContexts(QKExecutionContext &ctx, QKStringRef &r_value) {
    bool pushed = QKEngineDebugContextPush(ctx);
    QKStringRef text = nullptr;
    bool ok = QKStringCreateMutable(0, text);
    for (uint16_t i = 0; ok && i < QKdebugcontextdepth; i++)
        ok = (i == 0 || QKStringAppendFormat(text, "\n")) &&
             QKDebuggingAppendEntry(text, *QKdebugcontexts[i], true);
    QKEngineDebugContextPop(pushed);
    if (ok && QKStringCopyAndRelease(text, r_value))
        return;
    if (text != nullptr && !ok)
        QKValueRelease(text);
    r_value = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

void QKDebuggingGetDebugContext(QKExecutionContext &, QKStringRef &r_value) {
    // An index the stack has shrunk below reads as none: its entry is gone.
    QKStringRef text = nullptr;
    if (QKdebugcontextindex < QKdebugcontextdepth && QKStringCreateMutable(0, text)) {
        if (QKDebuggingAppendEntry(text, *QKdebugcontexts[QKdebugcontextindex], false) &&
            QKStringCopyAndRelease(text, r_value))
            return;
        QKValueRelease(text);
    }
    r_value = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

// "object,line": the first entry from the bottom of that object at that line.
static void QKDebuggingChooseByObject(QKExecutionContext &ctx, QKStringRef value, uint32_t comma) {
    QKStringRef reference = nullptr, number = nullptr;
    QKObjectPart found = {nullptr, 0};
    int32_t line = 0;
    bool ok = QKStringCopySubstring(value, 0, comma, reference) &&
              QKStringCopySubstring(value, comma + 1, QKStringGetLength(value) - comma - 1, number) &&
              QKInterfaceResolveObjectReference(ctx, reference, found) && QKStringScanInteger(number, line);
    if (reference != nullptr)
        QKValueRelease(reference);
    if (number != nullptr)
        QKValueRelease(number);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    for (uint16_t i = 0; i < QKdebugcontextdepth; i++)
        if (QKdebugcontexts[i]->object == found.object && QKdebugcontexts[i]->line == line) {
            QKdebugcontextindex = i;
            return;
        }
}

void QKDebuggingSetDebugContext(QKExecutionContext &ctx, QKStringRef value) {
    uint32_t comma = 0;
    if (QKStringLastIndexOfChar(value, ',', QKStringGetLength(value), kQKStringOptionExact, comma)) {
        QKDebuggingChooseByObject(ctx, value, comma);
        return;
    }
    int32_t n = 0;
    if (QKStringToInteger(value, n) && n >= 1 && n <= int32_t(QKdebugcontextdepth))
        QKdebugcontextindex = uint16_t(n - 1);
    else
        QKdebugcontextindex = kQKDebugContextNone;
}
