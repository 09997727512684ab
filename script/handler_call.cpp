// Handler calls: parsing the calls of command and function handlers, and the call itself.

#include "script/handler_call.h"

#include "runtime/hooks.h"
#include "script/container.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/execution_globals.h"
#include "script/expression_parser.h"
#include "script/handler_list.h"
#include "script/literals.h"
#include "script/parameter.h"
#include "script/script_host.h"
#include "script/script_state.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"

QKExecutionContext *QKcurrentcontext = nullptr;

// The argument list as it is built: the last node's next link.
struct QKParameterTail {
    QKParameter **link;
};

static bool QKTokenIsElse(QKScriptTokenizer &tokenizer) {
    const QKKeywordEntry *entry;
    return tokenizer.getTokenKind() == kQKTokenKindWord && tokenizer.getTokenLength() == 4 &&
           tokenizer.lookup(kQKKeywordTableStatements, entry) == kQKParseFound && entry->type == kQKTokenTypeElse;
}

// A new argument parsed from the tokenizer, appended; false after reporting code at its
// position when its expression fails.
static bool QKParseArgument(QKScriptTokenizer &tokenizer, QKParameterTail &x_tail, uint16_t code) {
    QKParameter *parameter = new QKParameter;
    if (parameter == nullptr)
        return false;
    if (parameter->parse(tokenizer) == 0) {
        if (QKparseerrors != nullptr)
            QKparseerrors->addCode(code, parameter->line, parameter->column);
        delete parameter;
        return false;
    }
    *x_tail.link = parameter;
    x_tail.link = &parameter->next;
    return true;
}

static inline void QKCallHandler(QKExecutionContext &context, bool skip_private_lookup, QKHandler *p_handler,
                                 QKParameter *parameters, QKNameRef name, uint16_t p_line, uint16_t p_column,
                                 bool ask_providers, bool is_function, QKOwnHandlerCache *x_cache);

// ---------------------------------------------------------------------------------------
// Command calls.

QKCommandCall::QKCommandCall(QKNameRef p_name) : name(QKValueRetain(p_name)) {}

QKCommandCall::~QKCommandCall() {
    QKParameter::deleteList(parameters);
    QKValueRelease(name);
}

// The arguments up to the end of the line, or up to an "else" that ends a one-line if.
static bool QKCommandCallParseArguments(QKScriptTokenizer &tokenizer, QKParameterTail &x_tail) {
    bool after_comma = false;
    for (;;) {
        int32_t kind;
        int result = tokenizer.next(kind);
        if (result == kQKParseEndOfLine || result == kQKParseEndOfScript) {
            if (after_comma) {
                QKParseErrorAtToken(kQKParseErrorCommandArguments, tokenizer);
                return false;
            }
            return true;
        }
        if (result != kQKParseToken)
            return false;
        if (QKTokenIsElse(tokenizer)) {
            tokenizer.backup();
            return true;
        }
        tokenizer.backup();
        if (!QKParseArgument(tokenizer, x_tail, kQKParseErrorCommandArgument)) {
            QKParseErrorAtToken(kQKParseErrorCommandArguments, tokenizer);
            return false;
        }
        result = tokenizer.next(kind);
        if (result == kQKParseEndOfLine || result == kQKParseEndOfScript)
            return true;
        if (result != kQKParseToken) {
            QKParseErrorAtToken(kQKParseErrorScanningAfterArgument, tokenizer);
            return false;
        }
        if (QKTokenIsElse(tokenizer)) {
            tokenizer.backup();
            return true;
        }
        if (kind != kQKTokenKindComma) {
            QKParseErrorAtToken(kQKParseErrorCommandSeparator, tokenizer);
            return false;
        }
        after_comma = true;
    }
}

bool QKParseCommandArguments(QKScriptTokenizer &tokenizer, QKParameter *&r_list) {
    r_list = nullptr;
    QKParameterTail tail = {&r_list};
    if (QKCommandCallParseArguments(tokenizer, tail))
        return true;
    QKParameter::deleteList(r_list);
    r_list = nullptr;
    return false;
}

int QKCommandCall::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKParameterTail tail = {&parameters};
    if (!QKCommandCallParseArguments(tokenizer, tail)) {
        QKParseErrorAtToken(kQKParseErrorCommandCall, tokenizer);
        return 0;
    }
    if (QKHooksCallFirst(name))
        flags = kQKCallFlagsNative;
    return 1;
}

void QKCommandCall::exec(QKExecutionContext &context) {
    bool native = flags != 0;
    QKCallHandler(context, native, handler, parameters, name, line, column, native, false, &cache);
}

// ---------------------------------------------------------------------------------------
// Function calls.

QKFunctionCall::QKFunctionCall(QKNameRef p_name) : name(QKValueRetain(p_name)) {}

QKFunctionCall::~QKFunctionCall() {
    QKParameter::deleteList(parameters);
    QKValueRelease(name);
}

// "(" arguments ")": the tokenizer stands after the name.
static bool QKFunctionCallParseArguments(QKScriptTokenizer &tokenizer, QKParameterTail &x_tail);

bool QKParseFunctionArguments(QKScriptTokenizer &tokenizer, QKParameter *&r_list) {
    r_list = nullptr;
    QKParameterTail tail = {&r_list};
    if (QKFunctionCallParseArguments(tokenizer, tail))
        return true;
    QKParameter::deleteList(r_list);
    r_list = nullptr;
    return false;
}

static bool QKFunctionCallParseArguments(QKScriptTokenizer &tokenizer, QKParameterTail &x_tail) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindOpenParenthesis) {
        QKParseErrorAtToken(kQKParseErrorOpenMissing, tokenizer);
        return false;
    }
    int result = tokenizer.next(kind);
    if (result == kQKParseToken && kind == kQKTokenKindCloseParenthesis)
        return true;
    if (result == kQKParseToken)
        tokenizer.backup();
    for (;;) {
        if (!QKParseArgument(tokenizer, x_tail, kQKParseErrorParameter))
            return false;
        result = tokenizer.next(kind);
        if (result != kQKParseToken) {
            QKParseErrorAtToken(kQKParseErrorParametersEnd, tokenizer);
            return false;
        }
        if (kind == kQKTokenKindCloseParenthesis)
            return true;
        if (kind != kQKTokenKindComma) {
            QKParseErrorAtToken(kQKParseErrorParameterSeparator, tokenizer);
            return false;
        }
        // A comma right before ")" adds one more, empty argument.
        if (tokenizer.next(kind) == kQKParseToken) {
            if (kind == kQKTokenKindCloseParenthesis) {
                QKParameter *empty = new QKParameter;
                if (empty == nullptr)
                    return false;
                empty->setValue(kQKEmptyString);
                *x_tail.link = empty;
                return true;
            }
            tokenizer.backup();
        }
    }
}

int QKFunctionCall::parseCall(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    owner = tokenizer.getObject();
    if (!after_the) {
        QKParameterTail tail = {&parameters};
        if (!QKFunctionCallParseArguments(tokenizer, tail)) {
            QKParseErrorAtToken(kQKParseErrorFunctionCall, tokenizer);
            return 0;
        }
    }
    if (QKHooksCallFirst(name))
        flags = kQKCallFlagsNative;
    return 1;
}

int QKFunctionCall::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    return parseCall(tokenizer, after_the);
}

void QKFunctionCall::eval(QKExecutionContext &context, QKExecValue &r_value) {
    bool native = flags != 0;
    QKCallHandler(context, native, handler, parameters, name, line, column, native, true, &cache);
    if (context.status == kQKExecutionStatusNormal) {
        if (QKresult != nullptr && !QKresult->isUnset() && QKresult->getExecValue().kind == kQKExecValueKindDouble) {
            // A plain number is copied as it is: no record is made for it. Only the number is
            // read, as return has just stored it: a whole record's load would wait on that store.
            QKExecValueSetDouble(r_value, QKresult->getExecValue().double_value);
            return;
        }
        QKValueRef result = nullptr;
        if (QKresult == nullptr || !QKresult->copyValueRef(result)) {
            context.status = kQKExecutionStatusError;
            return;
        }
        QKExecValueFromValue(r_value, result);
        return;
    }
    context.legacyThrow(kQKExecErrorFunctionFailed, name);
}

// ---------------------------------------------------------------------------------------
// The call.

// After a failed evaluation of the parameter: the debugger may ask for more attempts, else
// the error is recorded. Out of line, so that the first attempt stays in its caller.
[[gnu::noinline]] static bool QKParamFailed(QKExecutionContext &context, QKParameter *parameter, uint16_t p_line,
                                            uint16_t p_column, uint16_t error, QKExecValue &r_value) {
    for (;;) {
        if (!QKDebuggerIsActive() || QKtrydepth != 0 || QKevaluatingtext)
            break;
        bool retry = QKDebuggerError(context, p_line, p_column, error);
        context.status = kQKExecutionStatusNormal;
        if (!retry)
            break;
        if (parameter->evalExecValue(context, r_value))
            return true;
    }
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(error, context.line, context.column);
    context.status = kQKExecutionStatusError;
    return false;
}

bool QKExecutionContext::evalParamDebuggable(QKParameter *parameter, uint16_t p_line, uint16_t p_column,
                                             uint16_t error, QKExecValue &r_value) {
    return parameter->evalExecValue(*this, r_value) || QKParamFailed(*this, parameter, p_line, p_column, error, r_value);
}

// Inline in the call itself; the other callers take QKEvaluateArguments.
[[gnu::always_inline]] static inline bool QKEvaluateArgumentsInline(QKExecutionContext &context,
                                                                   QKParameter *parameters, uint16_t line,
                                                                   uint16_t column, uint16_t error) {
    for (QKParameter *p = parameters; p != nullptr; p = p->next) {
        QKVarref *varref = nullptr;
        bool whole = p->whole_variable;
        if (whole) {
            varref = static_cast<QKVarref *>(p->expression);
        } else if (p->expression != nullptr) {
            // An argument whose expression was not parsed into it is looked at here.
            varref = p->expression->getVarref();
            whole = varref != nullptr && varref == p->expression && varref->dimension_count == 0 &&
                    (varref->flags & kQKVarrefFlagParameter) == 0;
        }
        if (whole) {
            // A whole variable goes as itself, found as its container would find it: a slot
            // copies its value, a by-reference parameter makes the container from it.
            QKVariable *variable = varref->fetchVariable(context);
            if (variable == nullptr) {
                context.status = kQKExecutionStatusError;
                return false;
            }
            p->setContainer(nullptr);
            p->setVariable(variable);
            continue;
        }
        // Only an argument that is itself a variable reference goes by reference; a chunk of
        // a variable names text, not the variable, and goes as its value.
        if (varref != nullptr && varref == p->expression) {
            QKContainer *container = nullptr;
            if (!p->evalContainer(context, container))
                return false;
            p->setContainer(container);
            continue;
        }
        QKExecValue value = kQKExecValueNone;
        if (!context.evalParamDebuggable(p, line, column, error, value))
            return false;
        p->setExecValue(value);
    }
    return true;
}

bool QKEvaluateArguments(QKExecutionContext &context, QKParameter *parameters, uint16_t line, uint16_t column,
                         uint16_t error) {
    return QKEvaluateArgumentsInline(context, parameters, line, column, error);
}

static void QKClearArguments(QKParameter *parameters) {
    for (QKParameter *p = parameters; p != nullptr; p = p->next)
        p->clear();
}

void QKArgumentsInUse::setAside(QKParameter *parameters) {
    uint32_t count = 0;
    for (QKParameter *p = parameters; p != nullptr; p = p->next)
        if (isHeld(p))
            count++;
    m_held = m_inline;
    if (count > kInline) {
        void *block = nullptr;
        if (!QKMemoryAllocate(count * sizeof(Held), block)) {
            m_failed = true;
            m_held = nullptr;
            return;
        }
        m_held = static_cast<Held *>(block);
    }
    for (QKParameter *p = parameters; p != nullptr; p = p->next) {
        if (!isHeld(p))
            continue;
        // Moved, not copied: the outer frame may point at the container.
        Held &held = m_held[m_count++];
        held.parameter = p;
        held.value = p->value;
        held.variable = p->variable;
        held.container = p->container;
        p->value = kQKExecValueNone;
        p->variable = nullptr;
        p->container = nullptr;
    }
}

void QKArgumentsInUse::putBack() {
    for (uint32_t i = 0; i < m_count; i++) {
        Held &held = m_held[i];
        QKParameter *p = held.parameter;
        p->clear();
        p->value = held.value;
        p->variable = held.variable;
        p->container = held.container;
    }
    if (m_held != m_inline)
        QKMemoryDeallocate(m_held);
}

static bool QKGoesOn(uint32_t status) {
    return status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled;
}

// The front scripts, then the message path of the context's object. Without an object
// model there are neither.
[[gnu::always_inline]] static inline uint32_t QKSendAlongPath(QKExecutionContext &context, uint8_t kind,
                                                              QKNameRef name, QKParameter *parameters,
                                                              QKOwnHandlerCache *x_cache) {
    if (QKscripthost == nullptr)
        return kQKExecutionStatusNotHandled;
    // A call node's own send, which may keep the handler it finds (script_host.h).
    if (x_cache != nullptr && QKscripthostsendcall != nullptr && context.object != nullptr)
        return QKscripthostsendcall(context.object, kind, name, parameters, *x_cache);
    uint32_t front = QKscripthost->handle_front_scripts(kind, name, parameters);
    if (!QKGoesOn(front) || context.object == nullptr)
        return front;
    bool old_dynamic = QKdynamicpathactive;
    QKdynamicpathactive = QKdynamicpath != nullptr;
    uint32_t status = QKscripthost->handle(context.object, kind, name, parameters);
    QKdynamicpathactive = old_dynamic;
    if (front == kQKExecutionStatusPass && status == kQKExecutionStatusNotHandled)
        return kQKExecutionStatusPass;
    return status;
}

// The error of a failed call at its position, naming the handler.
static void QKCallFailed(uint16_t error, QKNameRef name, uint16_t line, uint16_t column) {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->add(error, line, column, name);
}

// The call (QKExecutionContext::callHandler), inline in the script's call nodes.
[[gnu::always_inline]] static inline void QKCallHandler(QKExecutionContext &context, bool skip_private_lookup,
                                                        QKHandler *p_handler, QKParameter *parameters,
                                                        QKNameRef name, uint16_t p_line, uint16_t p_column,
                                                        bool ask_providers, bool is_function,
                                                        QKOwnHandlerCache *x_cache) {
    if (QKScriptInterruptRequested()) {
        context.legacyThrow(kQKExecErrorInterrupted);
        return;
    }
    QKArgumentsInUse outer_run(parameters);
    uint8_t kind = is_function ? kQKHandlerKindFunction : kQKHandlerKindMessage;
    QKHandler *private_handler = p_handler;
    if (!skip_private_lookup && private_handler == nullptr && context.handlerList != nullptr &&
        context.handlerList->hasPrivateHandlers()) {
        QKHandler *found = nullptr;
        if (context.handlerList->findHandler(kind, name, found) == 1 && found->isPrivate())
            private_handler = found;
    }
    if (is_function)
        QKabortflag = false;

    uint16_t argument_error = is_function ? kQKExecErrorFunctionArgument : kQKExecErrorCommandArgument;
    if (!outer_run.ok()) {
        context.legacyThrow(argument_error);
        return;
    }
    if (!QKEvaluateArgumentsInline(context, parameters, p_line, p_column, argument_error)) {
        QKClearArguments(parameters);
        return;
    }

    QKExecutionContext *old_current = QKcurrentcontext;
    QKcurrentcontext = &context;
    bool pushed = QKdebugcontextdepth < kQKDebugContextLimit;
    if (pushed) {
        context.line = p_line;
        context.column = p_column;
        QKdebugcontexts[QKdebugcontextdepth++] = &context;
    }

    uint32_t answer = kQKExecutionStatusNotHandled;
    if (ask_providers) {
        uint32_t provided;
        if (QKHooksHandle(name, parameters, provided))
            answer = provided;
    } else if (private_handler != nullptr && context.object != nullptr) {
        answer = QKscripthost->execute_handler(context.object, private_handler, parameters, context.behaviourUse);
        if (answer == kQKExecutionStatusError || answer == kQKExecutionStatusPass) {
            QKCallFailed(is_function ? kQKExecErrorFunctionFailed : kQKExecErrorCommandFailed,
                         private_handler->getName(), p_line, p_column);
            if (QKerrorobject == nullptr)
                QKerrorobject = context.object;
            answer = kQKExecutionStatusError;
        } else if (answer == kQKExecutionStatusExitHandler) {
            answer = kQKExecutionStatusNormal;
        }
    } else {
        answer = QKSendAlongPath(context, kind, name, parameters, x_cache);
        if (!is_function) {
            if (answer == kQKExecutionStatusError || answer == kQKExecutionStatusPass ||
                answer == kQKExecutionStatusNotHandled || answer == kQKExecutionStatusNotFound) {
                QKCallFailed(kQKExecErrorCommandFailed, name, p_line, p_column);
                answer = kQKExecutionStatusError;
            } else if (answer == kQKExecutionStatusExitHandler) {
                answer = kQKExecutionStatusNormal;
            }
        }
    }

    if (pushed)
        QKdebugcontextdepth--;
    QKcurrentcontext = old_current;
    context.status = answer == kQKExecutionStatusNormal || answer == kQKExecutionStatusExitHandler ||
                     answer == kQKExecutionStatusPass
                 ? kQKExecutionStatusNormal
                 : answer;
    QKClearArguments(parameters);
}

void QKExecutionContext::callHandler(bool skip_private_lookup, QKHandler *p_handler, QKParameter *parameters,
                                     QKNameRef name, uint16_t p_line, uint16_t p_column, bool ask_providers,
                                     bool is_function) {
    QKCallHandler(*this, skip_private_lookup, p_handler, parameters, name, p_line, p_column, ask_providers,
                  is_function, nullptr);
}

// ---------------------------------------------------------------------------------------
// The running handler's "it", and the lookup of names compiled while a handler runs.

QKVarref *QKExecutionContext::getItVarref() {
    return handler != nullptr ? handler->getIt() : nullptr;
}

void QKExecutionContext::setIt(QKValueRef value) {
    if (QKVarref *it = getItVarref())
        it->set(*this, value, kQKVariableSetInto);
}

void QKExecutionContext::giveItExecValue(QKExecValue &x_value) {
    QKVarref *it = getItVarref();
    if (it == nullptr) {
        QKExecValueClear(x_value);
        return;
    }
    it->giveExecValue(*this, x_value, kQKVariableSetInto);
}

void QKExecutionContext::clearIt() {
    setIt(kQKEmptyString);
}

bool QKExecutionContext::findVar(QKNameRef name, QKVarref *&r_variable) {
    r_variable = nullptr;
    QKExpression *node = nullptr;
    bool found = handler != nullptr    ? handler->findVar(name, node)
                 : handlerList != nullptr ? handlerList->findVariable(name, false, node) == kQKParseFound
                                          : false;
    if (!found)
        return false;
    r_variable = node->getVarref();
    if (r_variable == nullptr) {
        delete node;
        return false;
    }
    return true;
}
