// Custom property values of an object.

#include "objects/object.h"

#include "script/exec_value.h"
#include "script/execution_context.h"

// Minimal form: custom property values are not read or written yet (issue 'Chunk and
// property expressions ...'); every access fails.
bool QKObject::getCustomPropertyValue(QKExecutionContext &ctx, QKNameRef, QKNameRef, QKExecValue &) {
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKObject::setCustomPropertyValue(QKExecutionContext &ctx, QKNameRef, QKNameRef, QKExecValue &x_value) {
    QKExecValueClear(x_value);
    ctx.status = kQKExecutionStatusError;
    return false;
}
