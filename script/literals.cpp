// Literal nodes.

#include "script/literals.h"

#include "script/execution_context.h"
#include "script/number_program.h"

// Holds the leaf nodes of an expression tree: each retains its value or text in its constructor
// and releases it in its destructor. Evaluation answers either what was retained or a stored
// number, and the two kinds with a number can also push it into a QKNumberProgramBuilder, so that
// an enclosing operator can run as a flat program.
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

// Read for a number the literal is its number; read as a value its text, which converts to
// the same number unless octal reading is on (the program checks that when it runs).
bool QKNumberLiteral::addNumberSteps(QKNumberProgramBuilder &builder, bool numeric) {
    if (number == kQKConstantNoNumber)
        return false;
    // The flag covers the whole program, not just this operand: one such literal makes
    // QKNumberProgramRun give way on every run while octals are converted.
    if (!numeric)
        builder.literal_as_text = true;
    return builder.pushConstant(number);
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

// Needs no literal_as_text, since eval answers the number whatever the context wants. The test
// comes first so that the no-number marker is never pushed as an operand.
bool QKConstantLiteral::addNumberSteps(QKNumberProgramBuilder &builder, bool) {
    return number != kQKConstantNoNumber && builder.pushConstant(number);
}
