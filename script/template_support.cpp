/*
 * Evaluates operands into value records, hands their addresses to an operation and passes its
 * answer on. QKTemplateEvalAndRun drives this: it calls QKTemplateEvalOperand once per operand,
 * runs the operation when all of them succeeded, and leaves the answer to QKTemplateGiveAnswer.
 * Failure travels in the context's status, and the values array owns the evaluated operands until
 * the final loop clears them.
 */
#include "script/template_support.h"

#include "script/error_list.h"

// Relies on the enum's order: kinds up to Number hold a reference in the record, so a dropped
// answer of such a kind must be released.
static bool QKTemplateIsReferenceKind(uint8_t kind) {
    return kind <= kQKExecValueKindNumber;
}

bool QKTemplateEvalOperand(QKExecutionContext &ctx, QKExpression *expr, uint8_t kind, uint16_t error,
                           QKExecValue &r_operand) {
    r_operand = kQKExecValueNone;
    bool numeric = kind == kQKExecValueKindDouble || kind == kQKExecValueKindInteger ||
                   kind == kQKExecValueKindUnsignedInteger;
    bool done;
    if (numeric) {
        done = ctx.evalNumericExprAsKind(expr, error, kind, &r_operand);
    } else {
        // A missing expression counts as a failed evaluation and takes the same error path.
        done = expr != nullptr;
        if (done) {
            expr->evalAsKind(ctx, kind, &r_operand);
            done = !QKExecutionStatusIsFailure(ctx.status);
        }
        if (!done) {
            if (QKexecutionerrors != nullptr)
                QKexecutionerrors->addCode(error, ctx.line, ctx.column);
            ctx.status = kQKExecutionStatusError;
        }
    }
    if (!done) {
        r_operand = kQKExecValueNone;
        return false;
    }
    r_operand.kind = QKExecValueKind(kind);
    return true;
}

void QKTemplateGiveAnswer(QKExecutionContext &ctx, uint8_t kind, QKExecValue &x_answer, QKExecValue &r_out) {
    if (QKExecutionStatusIsFailure(ctx.status)) {
        if (QKTemplateIsReferenceKind(kind))
            QKValueRelease(x_answer.valueref);
        x_answer = kQKExecValueNone;
        return;
    }
    if (kind == kQKExecValueKindValue) {
        QKExecValueFromValue(r_out, x_answer.valueref);
    } else {
        r_out = x_answer;
        r_out.kind = QKExecValueKind(kind);
    }
    x_answer = kQKExecValueNone;
}

void QKTemplateEvalAndRun(QKExecutionContext &ctx, const QKTemplateOperand *operands, uint32_t count,
                          const QKExecOperation &operation, uint8_t answer_kind, QKExecValue &r_out,
                          bool swapped) {
    QKExecValue values[2] = {kQKExecValueNone, kQKExecValueNone};
    // Swapping exchanges the addresses alone, so operands are still evaluated in their given
    // order.
    void *payloads[2] = {&values[swapped ? 1 : 0], &values[swapped ? 0 : 1]};
    uint32_t evaluated = 0;
    while (evaluated < count &&
           QKTemplateEvalOperand(ctx, operands[evaluated].expr, operands[evaluated].kind, operands[evaluated].error,
                                 values[evaluated]))
        evaluated++;
    if (evaluated == count) {
        QKExecValue answer = kQKExecValueNone;
        if (QKExecOperationRun(ctx, operation, payloads, &answer))
            QKTemplateGiveAnswer(ctx, answer_kind, answer, r_out);
    }
    // Stops at evaluated, not count: a failing operand has already emptied its own record.
    for (uint32_t i = 0; i < evaluated; i++)
        QKExecValueClear(values[i]);
}
