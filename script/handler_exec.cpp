// Running a handler: its frame, its statements, and the frame's reuse.
//
// A frame is one container per parameter slot and one per declared local. A slot of a
// by-reference parameter is the caller's container (the argument keeps it); every other
// slot and every local is a container record of the frame over a variable of its own. The
// outermost call leaves its frame behind for the next one, values cleared, so that calls
// that do not recurse make no variables; a recursive call builds a frame of its own.

#include "script/handler_list.h"

#include "runtime/deferred_actions.h"
#include "script/container.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/parameter.h"
#include "script/script_state.h"
#include "script/syntax_node.h"
#include "script/variable.h"

#include <cstring>

// A frame's parameter block: slot_count slot pointers, then slot_count container records,
// the slots' own.
// Makes (or empties) the variable of a frame record, named as given.
static bool QKFrameRecordReady(QKContainer &x_record, QKNameRef name) {
    if (x_record.variable != nullptr) {
        // A kept frame's variables were emptied when the last call ended.
        if (!x_record.variable->isEmpty())
            x_record.variable->clear();
        x_record.variable->clearFlags(kQKVariableFlagUnset);
        return true;
    }
    return QKVariable::create(name, x_record.variable);
}

// Whether the variable holds that very text, its kind a text's.
static inline bool QKFrameHoldsText(const QKVariable *variable, QKStringRef text) {
    const QKExecValue &value = variable->getExecValue();
    return value.kind == kQKExecValueKindString && value.stringref == text;
}

static void QKFrameRecordFree(QKContainer &x_record) {
    if (x_record.variable != nullptr)
        QKVariable::destroy(x_record.variable);
    x_record.variable = nullptr;
}

void QKHandler::freeFrame(Frame &x_frame) {
    // The records behind the slot pointers come after them in the same block.
    if (x_frame.params != nullptr) {
        QKContainer *own = reinterpret_cast<QKContainer *>(x_frame.params + x_frame.slot_count);
        for (uint32_t i = 0; i < x_frame.slot_count; i++)
            QKFrameRecordFree(own[i]);
        QKMemoryDeallocate(x_frame.params);
    }
    for (uint32_t i = 0; i < x_frame.local_count; i++)
        QKFrameRecordFree(x_frame.locals[i]);
    QKMemoryDeallocate(x_frame.locals);
    x_frame = Frame{};
}

// The value of an argument for a slot of its own.
static bool QKArgumentValue(QKExecutionContext &context, QKParameter *argument, QKExecValue &r_value) {
    if (argument->container != nullptr)
        return argument->container->evalExecValue(context, r_value);
    if (argument->variable != nullptr) {
        argument->variable->copyExecValue(r_value);
        return true;
    }
    return argument->evalExecValue(context, r_value);
}

// buildSlots and buildLocals run only from exec, inline there: each call builds its frame.
[[gnu::always_inline]] inline bool QKHandler::buildSlots(QKExecutionContext &context, QKParameter *arguments,
                                                         Frame &x_frame) {
    uint32_t slots = x_frame.slot_count;
    QKContainer **params = x_frame.params;
    QKContainer *own = reinterpret_cast<QKContainer *>(params + slots);
    QKParameter *argument = arguments;
    for (uint32_t i = 0; i < slots; i++) {
        bool declared = i < m_param_count;
        bool by_reference = declared && m_params[i].by_reference;
        if (by_reference) {
            // The caller's variable itself: the argument keeps its container.
            if (argument == nullptr)
                return false;
            if (argument->container == nullptr && argument->variable != nullptr) {
                QKContainer *made = nullptr;
                if (!QKContainer::create(argument->variable, made))
                    return false;
                argument->setContainer(made);
            }
            if (argument->container == nullptr)
                return false;
            params[i] = argument->container;
        } else {
            if (!QKFrameRecordReady(own[i], declared ? m_params[i].name : kQKEmptyName))
                return false;
            params[i] = &own[i];
            if (argument != nullptr) {
                // The whole variable takes the value (a store without keys cannot fail).
                QKExecValue value = kQKExecValueNone;
                if (!QKArgumentValue(context, argument, value))
                    return false;
                own[i].variable->giveWholeExecValue(context, value);
            }
        }
        if (argument != nullptr)
            argument = argument->next;
    }
    return true;
}

// A frame's slot block of the size: slot pointers followed by the records, zeroed.
static bool QKFrameAllocateSlots(uint32_t slots, QKContainer **&r_params) {
    size_t size = slots * (sizeof(QKContainer *) + sizeof(QKContainer));
    void *block = nullptr;
    if (!QKMemoryAllocate(size, block))
        return false;
    std::memset(block, 0, size);
    r_params = static_cast<QKContainer **>(block);
    return true;
}

bool QKHandler::makeFrameLocal(uint16_t index) {
    // A local declared while the handler runs ("local" in text run with "do"): the running
    // frame grows by one record.
    Frame &frame = *m_frame;
    uint32_t count = frame.local_count;
    if (index != count)
        return false;
    void *grown = frame.locals;
    if (!QKMemoryReallocate(frame.locals, (count + 1) * sizeof(QKContainer), grown))
        return false;
    frame.locals = static_cast<QKContainer *>(grown);
    m_frame_locals = frame.locals;
    frame.locals[count] = QKContainer{};
    const QKHandlerNamedValue &local = m_locals[index];
    if (!QKVariable::create(local.name, frame.locals[count].variable))
        return false;
    frame.local_count = uint16_t(count + 1);
    m_frame_locals = frame.locals;
    m_frame_local_count = frame.local_count;
    QKVariable *variable = frame.locals[count].variable;
    if (local.value != nullptr)
        return variable->setValue(local.value);
    variable->setValue(QKNameGetString(local.name));
    variable->setFlags(kQKVariableFlagUnset);
    return true;
}

[[gnu::always_inline]] inline bool QKHandler::buildLocals(Frame &x_frame) {
    uint32_t count = m_local_count;
    if (x_frame.local_count < count) {
        void *grown = x_frame.locals;
        if (!QKMemoryReallocate(x_frame.locals, count * sizeof(QKContainer), grown))
            return false;
        x_frame.locals = static_cast<QKContainer *>(grown);
        for (uint32_t i = x_frame.local_count; i < count; i++)
            x_frame.locals[i] = QKContainer{};
        x_frame.local_count = uint16_t(count);
    }
    // Read once: the stores into the variables below cannot change the declarations.
    QKContainer *records = x_frame.locals;
    const QKHandlerNamedValue *locals = m_locals;
    for (uint32_t i = 0; i < count; i++) {
        const QKHandlerNamedValue &local = locals[i];
        if (local.shared_text) {
            QKValueRef first = local.value;
            QKStringRef text = first != nullptr ? static_cast<QKStringRef>(first) : QKNameGetString(local.name);
            QKVariable *variable = records[i].variable;
            if (variable != nullptr && QKFrameHoldsText(variable, text)) {
                // Kept from the last call, which left it at its first value.
                variable->clearFlags(kQKVariableFlagUnset);
            } else {
                if (!QKFrameRecordReady(records[i], local.name))
                    return false;
                variable = records[i].variable;
                variable->shareText(text);
            }
            if (first == nullptr)
                variable->setFlags(kQKVariableFlagUnset);
            continue;
        }
        if (!QKFrameRecordReady(records[i], local.name))
            return false;
        QKVariable *variable = records[i].variable;
        if (local.value != nullptr) {
            if (!variable->setValue(local.value))
                return false;
        } else {
            // Never given a value: it holds its own name until something is put into it.
            if (!variable->setValue(QKNameGetString(local.name)))
                return false;
            variable->setFlags(kQKVariableFlagUnset);
        }
    }
    return true;
}

static bool QKHandlerDebugging() {
    return QKDebuggerIsActive() && QKtrydepth == 0 && !QKevaluatingtext;
}

// A statement of the body that failed, or answered a loop's status outside a loop: true
// when the debugger asked for another attempt at it (the status is normal again); else
// error 241 at the statement with the handler's name, and r_status is the handler's answer
// (normal when the abort flag is set). Out of line: the body's loop keeps the common case.
[[gnu::noinline]] static bool QKHandlerStatementFailed(QKExecutionContext &context, QKStatement *statement,
                                                       QKNameRef name, uint16_t last_line, bool debugging,
                                                       uint32_t &r_status) {
    if (QKHandlerDebugging() &&
        QKDebuggerError(context, statement->line, statement->column, kQKExecErrorStatementInHandler)) {
        context.status = kQKExecutionStatusNormal;
        return true;
    }
    context.line = statement->line;
    context.column = statement->column;
    context.legacyThrow(kQKExecErrorStatementInHandler, name);
    if (QKabortflag) {
        r_status = kQKExecutionStatusNormal;
        return false;
    }
    if (debugging)
        QKDebuggerStatementHook(context, last_line, 0);
    r_status = kQKExecutionStatusError;
    return false;
}

// Inline in exec, its only caller.
[[gnu::always_inline]] inline uint32_t QKHandler::runStatements(QKExecutionContext &context) {
    bool debugging = QKDebuggerIsActive();
    if (debugging) {
        QKDebuggerStatementHook(context, m_first_line, 0);
        if (QKabortflag)
            return kQKExecutionStatusNormal;
    }
    for (QKStatement *statement = m_statements; statement != nullptr;) {
        if (QKDebuggerIsActive()) {
            QKDebuggerStatementHook(context, statement->line, statement->column);
            if (QKabortflag)
                return kQKExecutionStatusNormal;
        }
        context.line = statement->line;
        context.column = statement->column;
        context.status = kQKExecutionStatusNormal;
        statement->exec(context);
        uint32_t status = context.status;
        if (QKdeferredactions != 0)
            QKRunDeferredActions(kQKDeferredAll);
        switch (status) {
        case kQKExecutionStatusNormal:
            if (QKabortflag)
                return kQKExecutionStatusNormal;
            statement = statement->next;
            continue;
        case kQKExecutionStatusExitToTop:
            return kQKExecutionStatusExitToTop;
        case kQKExecutionStatusExitHandler:
        case kQKExecutionStatusExitSwitch:
        case kQKExecutionStatusReturn:
            return kQKExecutionStatusNormal;
        case kQKExecutionStatusError:
        case kQKExecutionStatusNextRepeat:
        case kQKExecutionStatusExitRepeat:
            if (QKHandlerStatementFailed(context, statement, m_name, m_last_line, debugging, status))
                continue;
            return status;
        default:
            return status;
        }
    }
    if (debugging && !QKabortflag)
        QKDebuggerStatementHook(context, m_last_line, 0);
    return kQKExecutionStatusNormal;
}

QKHandler::Frame QKHandler::s_idle_frame = {};

uint32_t QKHandler::exec(QKExecutionContext &context, QKParameter *parameters) {
    if (m_body != nullptr) {
        uint32_t status = m_body(*this, context, parameters);
        if (status == kQKExecutionStatusPass)
            QKmessagepassed = true;
        return status;
    }
    // The arguments; a key that the handler does not declare is skipped.
    uint32_t passed = 0;
    for (QKParameter *p = parameters; p != nullptr && passed < 0xFFFF; p = p->next)
        passed++;
    QKParameter *arguments = parameters;
    if (m_key_allowed && !m_has_key && arguments != nullptr)
        arguments = arguments->next;

    // The call's frame: the outermost call takes the blocks the last one left, a recursive
    // call makes its own.
    Frame frame;
    if (m_call_depth == 0) {
        frame.params = m_spare.params;
        frame.locals = m_spare.locals;
        frame.slot_count = m_spare.slot_count;
        frame.local_count = m_spare.local_count;
        m_spare = Frame{};
        frame.saved = nullptr;
    } else {
        frame.params = nullptr;
        frame.locals = nullptr;
        frame.slot_count = 0;
        frame.local_count = 0;
        frame.saved = m_frame;
    }
    uint32_t slots = passed > m_param_count ? passed : m_param_count;
    if (frame.params != nullptr && frame.slot_count != slots) {
        Frame old = frame;
        old.local_count = 0;
        old.locals = nullptr;
        freeFrame(old);
        frame.params = nullptr;
    }
    bool built = frame.params != nullptr || slots == 0 || QKFrameAllocateSlots(slots, frame.params);
    frame.slot_count = uint16_t(slots);
    frame.passed_count = uint16_t(passed);
    built = built && buildSlots(context, arguments, frame);
    if (!built) {
        freeFrame(frame);
        context.line = m_first_line > 0 ? uint16_t(m_first_line - 1) : 0;
        context.column = 1;
        context.legacyThrow(kQKExecErrorHandlerParameters, m_name);
        return kQKExecutionStatusError;
    }
    frame.declared_locals = m_local_count;
    frame.declared_constants = m_constant_count;
    if (!buildLocals(frame)) {
        freeFrame(frame);
        context.legacyThrow(kQKExecErrorHandlerParameters, m_name);
        return kQKExecutionStatusError;
    }
    // The frame of the call this one runs inside (the idle frame for the outermost call)
    // comes back afterwards.
    Frame *outer = m_frame;
    m_frame = &frame;
    m_frame_locals = frame.locals;
    m_frame_local_count = frame.local_count;
    m_call_depth++;

    // "The result" emptied in place (setTheResultToEmpty, which the engine's record takes
    // before the engine opens).
    if (QKresult != nullptr)
        QKresult->clear();
    else
        context.setTheResultToEmpty();
    uint32_t status = runStatements(context);

    // Locals and constants declared while the call ran are forgotten again.
    m_call_depth--;
    m_frame = outer;
    m_frame_locals = outer->locals;
    m_frame_local_count = outer->local_count;
    for (uint32_t i = frame.declared_locals; i < m_local_count; i++) {
        QKValueRelease(m_locals[i].name);
        QKValueRelease(m_locals[i].value);
    }
    m_local_count = frame.declared_locals;
    for (uint32_t i = frame.declared_constants; i < m_constant_count; i++) {
        QKValueRelease(m_constants[i].name);
        QKValueRelease(m_constants[i].value);
    }
    m_constant_count = frame.declared_constants;

    if (m_call_depth == 0 && m_spare.params == nullptr && m_spare.locals == nullptr) {
        // Kept for the next call; what the variables hold goes now.
        QKContainer *own = reinterpret_cast<QKContainer *>(frame.params + frame.slot_count);
        for (uint32_t i = 0; frame.params != nullptr && i < frame.slot_count; i++)
            if (own[i].variable != nullptr)
                own[i].variable->clear();
        // A local still at the text it shares with its declaration keeps it: the next call
        // starts it there again.
        for (uint32_t i = 0; i < frame.local_count; i++) {
            if (i >= m_local_count) {
                QKFrameRecordFree(frame.locals[i]);
                continue;
            }
            const QKHandlerNamedValue &local = m_locals[i];
            QKVariable *variable = frame.locals[i].variable;
            if (!local.shared_text ||
                !QKFrameHoldsText(variable, local.value != nullptr ? static_cast<QKStringRef>(local.value)
                                                                   : QKNameGetString(local.name)))
                variable->clear();
        }
        if (frame.local_count > m_local_count)
            frame.local_count = m_local_count;
        m_spare.params = frame.params;
        m_spare.locals = frame.locals;
        m_spare.slot_count = frame.slot_count;
        m_spare.local_count = frame.local_count;
    } else {
        freeFrame(frame);
    }

    if (status == kQKExecutionStatusPass)
        QKmessagepassed = true;
    return status;
}

// ---------------------------------------------------------------------------------------
// The running call's variables.

bool QKHandler::getRunningFrame(uint32_t level, Frame &r_frame) const {
    if (level >= m_call_depth)
        return false;
    const Frame *frame = m_frame;
    for (uint32_t i = 0; i < level && frame != nullptr; i++)
        frame = frame->saved;
    if (frame == nullptr)
        return false;
    r_frame = *frame;
    return true;
}

bool QKHandler::getParam(QKExecutionContext &context, uint32_t index, QKValueRef &r_value) {
    if (index == 0) {
        r_value = QKValueRetain(QKNameGetString(m_name));
        return true;
    }
    const Frame *frame = m_frame;
    if (index > frame->slot_count) {
        r_value = QKValueRetain(kQKEmptyString);
        return true;
    }
    return frame->params[index - 1]->copyValue(context, r_value);
}
