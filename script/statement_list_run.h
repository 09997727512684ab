// The statement-list runner inline, for the loops that run a list every round (the
// "repeat" forms): QKStatementListExec (statement_list.h) with its common case in the
// caller; a failure still leaves through QKStatementListFailure.
#pragma once

#include "runtime/deferred_actions.h"
#include "script/debugger.h"
#include "script/execution_context.h"
#include "script/script_state.h"
#include "script/statement_list.h"
#include "script/syntax_node.h"

// Executes one statement at its position and answers its status; the context's status is
// normal again afterwards.
inline uint32_t QKStatementRun(QKStatement *statement, QKExecutionContext &context) {
    context.line = statement->line;
    context.column = statement->column;
    statement->exec(context);
    uint32_t status = context.status;
    context.status = kQKExecutionStatusNormal;
    if (QKdeferredactions != 0)
        QKRunDeferredActions(kQKDeferredAll);
    return status;
}

// A statement that failed: the debugger may ask for it again as long as it keeps failing;
// a statement that then succeeded lets the list go on (normal), any other status is the
// list's. Still failing: normal when the abort flag is set, else the list's error code at
// the statement and error.
[[gnu::noinline]] uint32_t QKStatementListFailure(QKStatement *statement, QKExecutionContext &context,
                                                  uint16_t error);

[[gnu::always_inline]] inline uint32_t QKStatementListRun(QKStatement *first, QKExecutionContext &context,
                                                          uint16_t error) {
    uint32_t status = kQKExecutionStatusNormal;
    for (QKStatement *statement = first; statement != nullptr; statement = statement->next) {
        if (QKDebuggerIsActive()) {
            QKDebuggerStatementHook(context, statement->line, statement->column);
            if (QKabortflag)
                return status;
        }
        status = QKStatementRun(statement, context);
        if (status == kQKExecutionStatusError)
            status = QKStatementListFailure(statement, context, error);
        // Normal goes on unless the abort flag is set; anything else is the list's answer.
        if (status != kQKExecutionStatusNormal || QKabortflag)
            return status;
    }
    return status;
}
