// An expression evaluated into an exec value record, inline for the statements that run
// most ("put", "return"): the call of the expression's eval and the status test stay in the
// statement, only a failure leaves it (QKExecutionContext::evalFailed records the caller's
// error at the context's position).
#pragma once

#include "script/execution_context.h"
#include "script/syntax_node.h"

// QKExecutionContext::evalExprAsExecValue, inline.
inline bool QKEvalExprAsExecValue(QKExecutionContext &context, QKExpression *expr, uint16_t error,
                                  QKExecValue &r_value) {
    r_value = kQKExecValueNone;
    if (expr != nullptr) {
        expr->eval(context, r_value);
        if (!QKExecutionStatusIsFailure(context.status))
            return true;
    }
    return context.evalFailed(error, r_value);
}
