// Literal nodes.

#include "script/literals.h"

#include "script/execution_context.h"

QKLiteral::QKLiteral(QKValueRef p_value) : value(QKValueRetain(p_value)) {}

QKLiteral::~QKLiteral() {
    QKValueRelease(value);
}

int QKLiteral::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    return 1;
}

void QKLiteral::eval(QKExecutionContext &, QKExecValue &r_value) {
    QKExecValueSetValue(r_value, value);
}

QKNumberLiteral::QKNumberLiteral(QKNameRef p_text, double p_number) : text(QKValueRetain(p_text)), number(p_number) {}

QKNumberLiteral::~QKNumberLiteral() {
    QKValueRelease(text);
}

int QKNumberLiteral::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    return 1;
}

void QKNumberLiteral::eval(QKExecutionContext &context, QKExecValue &r_value) {
    if (context.numericEvaluation && number != kQKConstantNoNumber)
        QKExecValueSetDouble(r_value, number);
    else
        QKExecValueSetValue(r_value, text);
}

QKConstantLiteral::QKConstantLiteral(QKStringRef p_text, double p_number)
    : text(QKValueRetain(p_text)), number(p_number) {}

QKConstantLiteral::~QKConstantLiteral() {
    QKValueRelease(text);
}

void QKConstantLiteral::eval(QKExecutionContext &, QKExecValue &r_value) {
    if (number != kQKConstantNoNumber)
        QKExecValueSetDouble(r_value, number);
    else
        QKExecValueSetValue(r_value, text);
}
