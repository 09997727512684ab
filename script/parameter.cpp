// Handler-call arguments.

#include "script/parameter.h"
#include "script/varref.h"

#include "script/container.h"
#include "script/execution_context.h"
#include "script/syntax_node.h"
#include "script/tokenizer.h"
#include "script/variable.h"

// The variable is borrowed, so it is left alone, and next is not followed; deleteList frees a
// whole list.
QKParameter::~QKParameter() {
    delete expression;
    if (container != nullptr)
        QKContainer::free(container);
    QKExecValueClear(value);
}

bool QKParameter::createWithValueAndRelease(QKValueRef p_value, QKParameter *&r_parameter) {
    // The class's operator new is noexcept, so running out of memory gives null here instead of an
    // exception.
    QKParameter *p = new QKParameter;
    if (p == nullptr) {
        QKValueRelease(p_value);
        return false;
    }
    if (p_value != nullptr)
        QKExecValueFromValue(p->value, p_value);
    r_parameter = p;
    return true;
}

bool QKParameter::createWithValue(QKValueRef p_value, QKParameter *&r_parameter) {
    // The extra reference is what the callee takes over or releases on failure, so the caller's
    // own reference survives either way.
    return createWithValueAndRelease(p_value != nullptr ? QKValueRetain(p_value) : nullptr, r_parameter);
}

void QKParameter::deleteList(QKParameter *list) {
    while (list != nullptr) {
        // The link is read first because the node's memory is gone after the delete.
        QKParameter *following = list->next;
        delete list;
        list = following;
    }
}

int QKParameter::parse(QKScriptTokenizer &tokenizer) {
    // The position is taken before parsing moves the tokenizer on, so it marks where the argument
    // starts.
    line = tokenizer.getLine();
    column = tokenizer.getPositionColumn();
    int result = tokenizer.parseExpression(false, false, expression);
    QKVarref *varref = result != 0 && expression != nullptr ? expression->getVarref() : nullptr;
    // The varref has to be the expression itself, not one found inside a larger expression. A
    // plain x qualifies, while x[1] has one dimension and does not. A failed parse leaves this
    // false.
    whole_variable = varref != nullptr && varref == expression && varref->dimension_count == 0 &&
                     (varref->flags & kQKVarrefFlagParameter) == 0;
    return result;
}

void QKParameter::setValue(QKValueRef p_value) {
    QKExecValueClear(value);
    if (p_value != nullptr)
        QKExecValueFromValue(value, QKValueRetain(p_value));
}

void QKParameter::setReal(double number) {
    QKExecValueClear(value);
    QKExecValueSetDouble(value, number);
}

void QKParameter::freeContainer() {
    QKContainer::free(container);
    // Without this the destructor or the next setContainer would free the container a second time.
    container = nullptr;
}

bool QKParameter::evalExecValue(QKExecutionContext &context, QKExecValue &r_value) {
    // A stored value wins over the expression. The result of an evaluation is not stored here, so
    // without a stored value each call evaluates the expression again, side effects included.
    if (!QKExecValueIsEmptyRecord(value)) {
        QKExecValueCopy(value, r_value);
        return true;
    }
    if (expression != nullptr) {
        QKExecValue result = kQKExecValueNone;
        expression->eval(context, result);
        // On failure the partial result is cleared and r_value is left as the caller had it.
        if (QKExecutionStatusIsFailure(context.status)) {
            QKExecValueClear(result);
            context.legacyThrow(kQKExecErrorParameterEvaluation);
            return false;
        }
        r_value = result;
        return true;
    }
    QKExecValueSetValue(r_value, kQKEmptyString);
    return true;
}

bool QKParameter::eval(QKExecutionContext &context, QKValueRef &r_value) {
    QKExecValue record = kQKExecValueNone;
    if (!evalExecValue(context, record))
        return false;
    return QKExecValueToValue(context, record.kind, &record, r_value);
}

bool QKParameter::copyValue(QKExecutionContext &context, QKValueRef &r_value) {
    // The variable comes before the container and the container before the stored value. The
    // expression is not consulted, so an argument not yet evaluated gives the empty text.
    if (variable != nullptr)
        return variable->copyValue(r_value);
    if (container != nullptr)
        return container->copyValue(context, r_value);
    if (!QKExecValueIsEmptyRecord(value)) {
        QKExecValue copy;
        QKExecValueCopy(value, copy);
        return QKExecValueToValue(context, copy.kind, &copy, r_value);
    }
    r_value = QKValueRetain(kQKEmptyString);
    return true;
}

bool QKParameter::evalContainer(QKExecutionContext &context, QKContainer *&r_container) {
    if (expression == nullptr)
        return false;
    QKContainer *made = nullptr;
    if (!QKContainer::create(nullptr, made))
        return false;
    if (!expression->evalContainer(context, *made)) {
        QKContainer::free(made);
        return false;
    }
    // The container goes to the caller, who owns it; it is not kept in this parameter unless
    // handed to setContainer.
    r_container = made;
    return true;
}


QKValueRef QKParameter::getValue() const {
    return QKExecValueIsValueKind(value.kind) || value.kind == kQKExecValueKindNone ? value.valueref : nullptr;
}
