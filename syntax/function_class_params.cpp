// The evaluated parameters of the list classes (QKFunctionParams).

#include "syntax/function_classes.h"

#include "script/parameter.h"
#include "script/syntax_node.h"

#include <new>

// Evaluates a linked parameter list into an array that this object owns and its destructor frees.
// It counts the list first to size the array, and an empty list allocates nothing and succeeds.
QKFunctionParams::~QKFunctionParams() {
    for (uint32_t i = 0; i < count; i++)
        QKValueRelease(values[i]);
    delete[] values;
}

bool QKFunctionParams::evaluate(QKExecutionContext &ctx, QKParameter *first, uint16_t error) {
    uint32_t wanted = 0;
    for (QKParameter *p = first; p != nullptr; p = p->next)
        wanted++;
    if (wanted != 0) {
        values = new (std::nothrow) QKValueRef[wanted]();
        if (values == nullptr) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
    }
    // count advances after a success, so failing on the third parameter leaves it at 2.
    for (QKParameter *p = first; p != nullptr; p = p->next, count++)
        if (!ctx.evalExprAsValue(p->expression, error, values[count]))
            return false;
    return true;
}
