// The node bases' own operations.

#include "script/syntax_node.h"

#include "script/execution_context.h"
#include "script/tokenizer.h"

#include <cstdio>

QKStatement::~QKStatement() = default;

// QKStatementRun copies this position into the context before executing, so a class with its own
// parse needs to record it as well.
void QKStatement::recordPosition(QKScriptTokenizer &tokenizer) {
    line = tokenizer.getLine();
    column = tokenizer.getPositionColumn();
}

int QKStatement::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return 1;
}

// Because the status is left alone, a statement list carries on past such a node as if it had
// succeeded.
void QKStatement::exec(QKExecutionContext &) {
    std::fputs("ERROR: exec method for statement not implemented properly\n", stderr);
}

// Operands are owned, so deleting the top operator frees the whole tree below it; parent is a
// plain back link and is not deleted.
QKExpression::~QKExpression() {
    delete left;
    delete right;
}

void QKExpression::recordPosition(QKScriptTokenizer &tokenizer) {
    line = tokenizer.getLine();
    column = tokenizer.getPositionColumn();
}

int QKExpression::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    return 1;
}

void QKExpression::eval(QKExecutionContext &context, QKExecValue &) {
    // Every built class evaluates itself; a bare node standing in for a class that is not
    // built yet has no answer, and must not look as if it gave one.
    std::fputs("ERROR: eval method for expression not implemented properly\n", stderr);
    context.status = kQKExecutionStatusError;
}

// This default and those down to addNumberSteps answer "cannot" without touching their out
// arguments or the status, so callers must test the answer before reading a result.
bool QKExpression::evalContainer(QKExecutionContext &, QKContainer &) {
    return false;
}

QKVariable *QKExpression::evalVariable(QKExecutionContext &) {
    return nullptr;
}

QKVarref *QKExpression::getVarref() {
    return nullptr;
}

uint32_t QKExpression::evalAsKey(QKExecutionContext &, QKNameRef &, QKValueRef &) {
    return kQKKeyNotFormed;
}

bool QKExpression::evalKeyText(QKExecutionContext &, char *, uint32_t &) {
    return false;
}

bool QKExpression::addNumberSteps(QKNumberProgramBuilder &, bool) {
    return false;
}

void QKExpression::evalAsKind(QKExecutionContext &context, uint32_t kind, void *r_payload) {
    QKExecValue value = kQKExecValueNone;
    eval(context, value);
    if (QKExecutionStatusIsFailure(context.status)) {
        // A failing eval may already have put something in the record; it is cleared here and
        // r_payload stays untouched, so callers must check the status before using the payload.
        QKExecValueClear(value);
        return;
    }
    context.convertExecValue(value.kind, &value, kind, r_payload);
}
