// The debugger hooks: the senders of the debugger messages, the one place that sends them
// and waits (QKDebuggerSendMessage), the breakpoint and watch texts, and the watch test of a
// changed variable.
//
// Every message goes through QKDebuggerInterrupt or QKDebuggerUpdateVariableValue, which
// push the context on the context stack (so that the debugger can inspect it through the
// debugContext and executionContexts properties), and then through the sender, which runs
// the debugger's handler with the per-run modes reset and "QKdebugresult" as the result,
// then keeps the interrupted script waiting in the display until traceReturn is set.
#include "script/debugger.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/debugger_state.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/execution_globals.h"
#include "script/handler_list.h"
#include "script/parameter.h"
#include "script/parent_script.h"
#include "script/script_host.h"
#include "script/script_state.h"
#include "script/variable.h"

// How long one wait for the debugger lasts before the modes are reset again.
static constexpr double kQKDebuggerWaitSlice = 10.0;

// Set while the debugger's handler of a message runs. A debugger whose handlers are traced
// themselves (they live in the traced stack, or run a line with a breakpoint) would else stop
// in its own handlers, and each stop would send the next message from inside the last.
bool QKdebuggerhandlingmessage = false;

// ---------------------------------------------------------------------------------------
// Parameters of the messages.

// Appends a node holding the value (retained) or the number; false when memory runs out.
static bool AppendValue(QKParameter **&x_tail, QKValueRef value) {
    QKParameter *node = nullptr;
    if (!QKParameter::createWithValue(value != nullptr ? value : kQKEmptyString, node))
        return false;
    *x_tail = node;
    x_tail = &node->next;
    return true;
}

static bool AppendNumber(QKParameter **&x_tail, double number) {
    QKParameter *node = new QKParameter;
    if (node == nullptr)
        return false;
    node->setReal(number);
    *x_tail = node;
    x_tail = &node->next;
    return true;
}

static QKValueRef HandlerNameOf(QKExecutionContext &context) {
    return context.handler != nullptr ? QKNameGetString(context.handler->getName()) : kQKEmptyString;
}

// ---------------------------------------------------------------------------------------
// Sending.

// The card being debugged: the current card of the trace stack, else of the object's stack.
static QKCard *DebugCardFor(QKExecutionContext &context) {
    if (QKtracestack == nullptr && context.object == nullptr)
        return nullptr;
    return QKscripthost->get_current_card(QKtracestack, context.object);
}

// Until traceReturn is set the display runs other events; every slice starts with the modes
// reset, as a main-loop turn does. A wait that ends because the engine quits ends this one
// too, and aborts the interrupted script.
static bool WaitForTraceReturn() {
    while (!QKtracereturn) {
        QKExecutionGlobalsReset(false);
        if (QKdisplay == nullptr || QKdisplay->wait(kQKDebuggerWaitSlice, true, true))
            return false;
    }
    return true;
}

void QKDebuggerSendMessage(QKExecutionContext &context, QKNameRef message, QKParameter *parameters) {
    if (QKdebuggerhandlingmessage)
        return;
    bool old_abort = QKabortflag;
    QKExecutionGlobals modes;
    QKExecutionGlobalsSave(modes);
    QKExecutionGlobalsReset(false);
    QKtraceflag = false;
    QKdebugcard = DebugCardFor(context);

    QKVariable *old_result = QKresult;
    QKVariable *debug_result = nullptr;
    if (QKVariable::createWithCString("QKdebugresult", debug_result))
        QKresult = debug_result;

    bool old_check = QKcheckrecursion;
    QKcheckrecursion = false;
    QKtracereturn = false;
    QKtraceabort = false;

    bool aborting = false;
    uint32_t status = kQKExecutionStatusNotHandled;
    // The debugger may delete the object while the script waits.
    QKObjectHandle *object = context.object != nullptr ? QKscripthost->get_handle(context.object) : nullptr;
    if (object != nullptr && debug_result != nullptr) {
        QKdebuggerhandlingmessage = true;
        status = QKscripthost->message(context.object, message, parameters, true, true, false);
        QKdebuggerhandlingmessage = false;
    }
    if (status == kQKExecutionStatusNormal) {
        QKcheckrecursion = old_check;
        // Input to the stopped script's window is dropped while it waits.
        QKWindowRef old_paused = QKpausedwindow;
        QKWindowRef window = QKscripthost->get_handle_object(object) != nullptr
                                 ? QKscripthost->get_stack_window(context.object)
                                 : nullptr;
        if (window != nullptr)
            QKpausedwindow = window;
        bool resumed = WaitForTraceReturn();
        QKpausedwindow = old_paused;
        if (QKtracedoneobject == nullptr)
            QKtracedoneobject = QKscripthost->get_handle_object(object);
        if (!resumed || QKtraceabort) {
            QKtraceabort = false;
            aborting = true;
        } else if (QKtracestack != nullptr) {
            QKtraceflag = true;
        }
    }
    if (object != nullptr)
        QKscripthost->release_handle(object);
    QKcheckrecursion = old_check;
    QKdebugcard = nullptr;
    QKresult = old_result;
    QKVariable::destroy(debug_result);
    QKExecutionGlobalsRestore(modes);
    QKabortflag = aborting || old_abort;
}

void QKDebuggerInterrupt(QKExecutionContext &context, QKNameRef message, uint16_t line, uint16_t column,
                         uint16_t error, QKStringRef info) {
    bool pushed = QKdebugcontextdepth < kQKDebugContextLimit;
    if (pushed) {
        context.line = line;
        context.column = column;
        QKdebugcontexts[QKdebugcontextdepth++] = &context;
    }
    QKStringRef fourth = nullptr;
    if (error != 0 && QKexecutionerrors != nullptr) {
        QKexecutionerrors->addCode(error, line, column);
        QKStringRef long_id = nullptr;
        if (context.object == nullptr || !QKscripthost->get_long_id(context.object, long_id))
            long_id = nullptr;
        QKexecutionerrors->add(kQKExecErrorDebuggerInterrupt, line, column, long_id);
        QKValueRelease(long_id);
        if (!QKexecutionerrors->copyText(fourth))
            fourth = nullptr;
    } else if (!QKStringIsEmpty(info)) {
        fourth = QKValueRetain(info);
    }

    QKParameter *parameters = nullptr;
    QKParameter **tail = &parameters;
    bool made = AppendValue(tail, HandlerNameOf(context)) && AppendNumber(tail, line) &&
                AppendNumber(tail, column) && (fourth == nullptr || AppendValue(tail, fourth));
    QKValueRelease(fourth);
    if (made)
        QKDebuggerSendMessage(context, message, parameters);
    QKParameter::deleteList(parameters);

    if (error != 0 && QKexecutionerrors != nullptr)
        QKexecutionerrors->clear();
    if (pushed)
        QKdebugcontextdepth--;
}

// ---------------------------------------------------------------------------------------
// The hooks.

static bool InMessageHandler(QKExecutionContext &context) {
    return context.handler != nullptr && QKNameIsEqualTo(context.handler->getName(), QKN_message);
}

// The object whose breakpoints apply: the behaviour's button when the handler is a
// behaviour's, so that a breakpoint in a behaviour stops every object that uses it.
static QKObject *ExecutingObject(QKExecutionContext &context) {
    if (context.behaviourUse != nullptr && context.behaviourUse->getParentScript() != nullptr)
        return context.behaviourUse->getParentScript()->getObject();
    return context.object;
}

void QKDebuggerStatementHook(QKExecutionContext &context, uint16_t line, uint16_t column) {
    if (InMessageHandler(context))
        return;
    if (QKtraceflag && (QKtraceuntil == kQKTraceUntilNone || QKtraceuntil == QKdebugcontextdepth)) {
        QKtraceuntil = kQKTraceUntilNone;
        QKDebuggerInterrupt(context, QKN_trace, line, column, 0, nullptr);
        return;
    }
    QKObject *executing = ExecutingObject(context);
    if (executing == nullptr)
        return;
    // The debugger may replace the table while it handles a stop: index it afresh each time.
    for (uint16_t i = 0; i < QKbreakpointcount; i++) {
        if (QKbreakpoints[i].object != executing || QKbreakpoints[i].line != line)
            continue;
        QKStringRef condition = QKValueRetain(QKbreakpoints[i].condition);
        QKDebuggerInterrupt(context, QKN_traceBreak, line, column, 0, condition);
        QKValueRelease(condition);
    }
}

static void RunDisplayCallbacks() {
    if (QKdisplay != nullptr)
        QKdisplay->runCallbacks();
}

void QKDebuggerBreakpoint(QKExecutionContext &context, uint16_t line, uint16_t column) {
    RunDisplayCallbacks();
    QKDebuggerInterrupt(context, QKN_traceBreak, line, column, 0, nullptr);
}

// Another attempt only while the debugger keeps tracing and has not aborted the script: with
// breakpoints alone a statement that keeps failing would be retried for ever.
bool QKDebuggerError(QKExecutionContext &context, uint16_t line, uint16_t column, uint16_t error) {
    RunDisplayCallbacks();
    if (QKdebuggerinerror || QKtrydepth != 0 || QKevaluatingtext || QKlockerrordialogs)
        return false;
    QKdebuggerinerror = true;
    QKDebuggerInterrupt(context, QKN_traceError, line, column, error, nullptr);
    // The debugger has shown the error: the attempts after it record nothing until the modes
    // are next reset.
    if (QKerrorsuppression < UINT16_MAX)
        QKerrorsuppression++;
    QKdebuggerinerror = false;
    return QKtraceflag && !QKabortflag;
}

void QKDebuggerDone(QKExecutionContext &context) {
    QKDebuggerSendMessage(context, QKN_traceDone, nullptr);
}

void QKDebuggerDone(QKObject *object) {
    QKExecutionContext context(object);
    QKDebuggerDone(context);
}

void QKDebuggerUpdateVariableValue(QKExecutionContext &context, const QKExecValue &value, QKNameRef name) {
    bool pushed = QKdebugcontextdepth < kQKDebugContextLimit;
    if (pushed)
        QKdebugcontexts[QKdebugcontextdepth++] = &context;
    QKParameter *parameters = nullptr;
    QKParameter **tail = &parameters;
    bool made = AppendNumber(tail, context.line) && AppendValue(tail, QKNameGetString(name));
    if (made) {
        QKParameter *node = new QKParameter;
        made = node != nullptr;
        if (made) {
            QKExecValue copy = kQKExecValueNone;
            QKExecValueCopy(value, copy);
            node->setExecValue(copy);
            *tail = node;
        }
    }
    if (made)
        QKDebuggerSendMessage(context, QKN_updateVariable, parameters);
    QKParameter::deleteList(parameters);
    if (pushed)
        QKdebugcontextdepth--;
}

// ---------------------------------------------------------------------------------------
// Watched variables.

static bool WatchMatches(const QKWatchedVariable &entry, QKExecutionContext &context, QKNameRef name,
                         bool is_global) {
    if (!QKNameIsEqualTo(entry.variable, name))
        return false;
    if (entry.object != nullptr && entry.object != context.object)
        return false;
    if (entry.handler != nullptr &&
        (context.handler == nullptr || !QKNameIsEqualTo(entry.handler, context.handler->getName())))
        return false;
    return entry.object != nullptr || entry.handler != nullptr || is_global;
}

// Set while a condition runs: a condition that changes a watched variable must not test the
// watches again without end.
static bool s_testing_condition;

// The condition is script text of the running handler (its locals and parameters, the
// script's locals, the globals), evaluated in the running context itself: a condition
// that cannot be evaluated leaves that context's status failed, and the statement that
// changed the variable fails with it.
static bool ConditionHolds(QKExecutionContext &context, QKStringRef condition) {
    if (QKStringIsEmpty(condition))
        return true;
    if (context.object == nullptr)
        return false;
    bool old_evaluating = QKevaluatingtext;
    QKevaluatingtext = true;
    s_testing_condition = true;
    QKValueRef value = nullptr;
    bool truth = false;
    bool holds = context.evalExprText(condition, value) && context.convertToBoolean(value, truth) && truth;
    s_testing_condition = false;
    QKevaluatingtext = old_evaluating;
    QKValueRelease(value);
    return holds;
}

void QKDebuggerNotifyVariableChange(QKExecutionContext &context, QKNameRef name, bool is_global,
                                    const QKExecValue &value) {
    if (s_testing_condition)
        return;
    for (uint16_t i = 0; i < QKwatchedvariablecount; i++) {
        if (!WatchMatches(QKwatchedvariables[i], context, name, is_global))
            continue;
        QKStringRef condition = QKValueRetain(QKwatchedvariables[i].condition);
        bool holds = ConditionHolds(context, condition);
        QKValueRelease(condition);
        if (holds)
            QKDebuggerUpdateVariableValue(context, value, name);
    }
}

// ---------------------------------------------------------------------------------------
// The texts.

// The long id of an object, appended; false when it cannot be made.
static bool AppendLongId(QKStringRef text, QKObject *object) {
    QKStringRef long_id = nullptr;
    if (!QKscripthost->get_long_id(object, long_id))
        return false;
    bool ok = QKStringAppend(text, long_id);
    QKValueRelease(long_id);
    return ok;
}

// One line per entry that still has an object: its long id, then what the entry adds.
template <typename Entry, typename Append>
static bool JoinEntries(const Entry *table, uint16_t count, Append append, QKStringRef &r_text) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    bool ok = true;
    bool first = true;
    for (uint16_t i = 0; ok && i < count; i++) {
        if (table[i].object == nullptr)
            continue;
        ok = (first || QKStringAppendNativeChar(text, '\n')) && AppendLongId(text, table[i].object) &&
             append(text, table[i]);
        first = false;
    }
    if (!ok) {
        QKValueRelease(text);
        return false;
    }
    return QKStringCopyAndRelease(text, r_text);
}

// "<long id>,<line>" and ",<condition>" when there is one.
bool QKDebuggerGetBreakpoints(QKStringRef &r_text) {
    auto append = [](QKStringRef text, const QKBreakpoint &entry) {
        return QKStringAppendFormat(text, ",%d", int(entry.line)) &&
               (QKStringIsEmpty(entry.condition) ||
                (QKStringAppendNativeChar(text, ',') && QKStringAppend(text, entry.condition)));
    };
    return JoinEntries(QKbreakpoints, QKbreakpointcount, append, r_text);
}

// "<long id>,<handler>,<variable>,<condition>", the handler empty when there is none.
bool QKDebuggerGetWatchedVariables(QKStringRef &r_text) {
    auto append = [](QKStringRef text, const QKWatchedVariable &entry) {
        return QKStringAppendNativeChar(text, ',') &&
               (entry.handler == nullptr || QKStringAppend(text, QKNameGetString(entry.handler))) &&
               QKStringAppendNativeChar(text, ',') && QKStringAppend(text, QKNameGetString(entry.variable)) &&
               QKStringAppendNativeChar(text, ',') && QKStringAppend(text, entry.condition);
    };
    return JoinEntries(QKwatchedvariables, QKwatchedvariablecount, append, r_text);
}

// A span of a line: [start, start + count).
struct QKTextSpan {
    uint32_t start;
    uint32_t count;
};

// Splits the span at the first comma at or after from (outside double quotes when asked):
// the part before it and the rest after it; without a comma the part is the whole span and
// the rest empty, and the answer is false.
static bool SplitAtComma(QKStringRef text, QKTextSpan span, bool skip_quoted, QKTextSpan &r_part,
                         QKTextSpan &r_rest) {
    bool quoted = false;
    uint32_t end = span.start + span.count;
    for (uint32_t i = span.start; i < end; i++) {
        char16_t unit = QKStringGetCharAtIndex(text, i);
        if (skip_quoted && unit == u'"')
            quoted = !quoted;
        else if (unit == u',' && !quoted) {
            r_part = {span.start, i - span.start};
            r_rest = {i + 1, end - i - 1};
            return true;
        }
    }
    r_part = span;
    r_rest = {end, 0};
    return false;
}

static bool CopySpan(QKStringRef text, QKTextSpan span, QKStringRef &r_copy) {
    return QKStringCopySubstring(text, span.start, span.count, r_copy);
}

// The object that the span names, or null.
static QKObject *ResolveSpan(QKExecutionContext &context, QKStringRef text, QKTextSpan span) {
    if (span.count == 0)
        return nullptr;
    QKStringRef reference = nullptr;
    if (!CopySpan(text, span, reference))
        return nullptr;
    QKObjectPart found = {nullptr, 0};
    bool resolved = QKInterfaceResolveObjectReference(context, reference, found);
    QKValueRelease(reference);
    return resolved ? found.object : nullptr;
}

// Calls the reader with each line of the text (line feeds separate them).
template <typename Reader> static void ForEachLine(QKStringRef text, Reader read) {
    uint32_t length = QKStringGetLength(text);
    for (uint32_t start = 0; start < length;) {
        uint32_t end = start;
        while (end < length && QKStringGetCharAtIndex(text, end) != u'\n')
            end++;
        read(QKTextSpan{start, end - start});
        start = end + 1;
    }
}

// A line number: an integer above 0.
static bool ReadLineNumber(QKExecutionContext &context, QKStringRef text, QKTextSpan span, uint32_t &r_line) {
    QKStringRef digits = nullptr;
    if (!CopySpan(text, span, digits))
        return false;
    QKExecutionContext scratch(context);
    int32_t number = 0;
    bool ok = scratch.convertToInteger(digits, number) && number > 0;
    QKValueRelease(digits);
    r_line = uint32_t(number);
    return ok;
}

static void ReadBreakpointLine(QKExecutionContext &context, QKStringRef text, QKTextSpan line) {
    QKTextSpan reference, rest, number, condition;
    if (!SplitAtComma(text, line, true, reference, rest))
        return;
    SplitAtComma(text, rest, false, number, condition);
    uint32_t line_number = 0;
    if (!ReadLineNumber(context, text, number, line_number))
        return;
    QKObject *object = ResolveSpan(context, text, reference);
    if (object == nullptr)
        return;
    QKStringRef condition_text = nullptr;
    if (CopySpan(text, condition, condition_text))
        QKDebuggerAddBreakpoint(object, line_number, condition_text);
    QKValueRelease(condition_text);
}

void QKDebuggerSetBreakpoints(QKExecutionContext &context, QKStringRef text) {
    QKDebuggerClearBreakpoints(nullptr);
    ForEachLine(text, [&](QKTextSpan line) { ReadBreakpointLine(context, text, line); });
}

static void ReadWatchLine(QKExecutionContext &context, QKStringRef text, QKTextSpan line) {
    QKTextSpan reference, handler, variable, condition, rest;
    SplitAtComma(text, line, false, reference, rest);
    SplitAtComma(text, rest, false, handler, rest);
    SplitAtComma(text, rest, false, variable, condition);
    QKObject *object = ResolveSpan(context, text, reference);
    if (object == nullptr)
        return;
    QKStringRef handler_text = nullptr, variable_text = nullptr, condition_text = nullptr;
    QKNameRef handler_name = nullptr, variable_name = nullptr;
    bool ok = CopySpan(text, handler, handler_text) && CopySpan(text, variable, variable_text) &&
              CopySpan(text, condition, condition_text) &&
              (handler.count == 0 || QKNameCreate(handler_text, handler_name)) &&
              QKNameCreate(variable_text, variable_name);
    if (ok)
        QKDebuggerAddWatchedVariable(object, handler_name, variable_name, condition_text);
    QKValueRelease(handler_name);
    QKValueRelease(variable_name);
    QKValueRelease(handler_text);
    QKValueRelease(variable_text);
    QKValueRelease(condition_text);
}

void QKDebuggerSetWatchedVariables(QKExecutionContext &context, QKStringRef text) {
    QKDebuggerFreeWatchedVariables();
    ForEachLine(text, [&](QKTextSpan line) { ReadWatchLine(context, text, line); });
}

void QKDebuggerClearWatchedVariables() {
    QKDebuggerFreeWatchedVariables();
}

// ---------------------------------------------------------------------------------------
// Object references.

static QKObjectReferenceResolver s_resolver;
static QKObjectReferenceResolver s_default_resolver;

void QKInterfaceSetObjectReferenceResolver(QKObjectReferenceResolver resolver) {
    s_resolver = resolver != nullptr ? resolver : s_default_resolver;
}

void QKInterfaceSetDefaultObjectReferenceResolver(QKObjectReferenceResolver resolver) {
    if (s_resolver == s_default_resolver)
        s_resolver = resolver;
    s_default_resolver = resolver;
}

// Without a resolver (a program that links no chunk expressions) no reference names an
// object, so breakpoint and watch lines are all skipped.
bool QKInterfaceResolveObjectReference(QKExecutionContext &context, QKStringRef text, QKObjectPart &r_found) {
    r_found = {nullptr, 0};
    if (s_resolver == nullptr)
        return false;
    uint16_t old_suppression = QKerrorsuppression;
    if (QKerrorsuppression < UINT16_MAX)
        QKerrorsuppression++;
    bool found = s_resolver(context, text, r_found) && r_found.object != nullptr;
    QKerrorsuppression = old_suppression;
    return found;
}
