// The object test of "there is".

#include "exec/interface_there.h"

#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/object_reference.h"

void QKInterfaceEvalThereIsAnObject(QKExecutionContext &ctx, QKChunk *object, bool &r_answer) {
    r_answer = false;
    if (object == nullptr || QKobjectreferences == nullptr)
        return;
    uint16_t old_suppression = QKerrorsuppression;
    if (QKerrorsuppression < UINT16_MAX)
        QKerrorsuppression++;
    QKObject *found = nullptr;
    uint32_t part = 0;
    r_answer = QKobjectreferences->get_object(object, ctx, true, found, part) && found != nullptr;
    QKerrorsuppression = old_suppression;
    // A miss (or an operand of the reference that fails) only answers false; a handler's
    // exit or pass during the resolution stays as it is.
    if (ctx.status == kQKExecutionStatusError)
        ctx.status = kQKExecutionStatusNormal;
}

void QKInterfaceEvalThereIsNotAnObject(QKExecutionContext &ctx, QKChunk *object, bool &r_answer) {
    QKInterfaceEvalThereIsAnObject(ctx, object, r_answer);
    r_answer = !r_answer;
}
