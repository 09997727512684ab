// What the function and operator templates share: evaluating an operand as the kind its
// table names, and the result protocol.
#pragma once

#include "script/exec_operation.h"
#include "script/syntax_node.h"

#include <cstdint>

// Evaluates the expression as the kind (1-16) into the record: numbers and integers with
// the numeric-evaluation flag set. On failure the error is recorded at the context's
// position, the status is error and the record is left empty.
bool QKTemplateEvalOperand(QKExecutionContext &ctx, QKExpression *expr, uint8_t kind, uint16_t error,
                           QKExecValue &r_operand);

// The result protocol. The answer record holds the payload an operation wrote (its kind
// not yet set). When the status is a failure, whatever reference it holds is released and
// out is not written; otherwise out receives it with the kind (a value answer takes the
// kind of its value's type).
void QKTemplateGiveAnswer(QKExecutionContext &ctx, uint8_t kind, QKExecValue &x_answer, QKExecValue &r_out);

// Evaluates the operands (count, each with its kind and error), runs the operation and
// applies the result protocol; the operands are released in every case. Swapped passes
// two operands to the operation in the other order. A failing operand
// stops the evaluation before the operation.
struct QKTemplateOperand {
    QKExpression *expr;
    uint8_t kind;
    uint16_t error;
};
void QKTemplateEvalAndRun(QKExecutionContext &ctx, const QKTemplateOperand *operands, uint32_t count,
                          const QKExecOperation &operation, uint8_t answer_kind, QKExecValue &r_out,
                          bool swapped);
