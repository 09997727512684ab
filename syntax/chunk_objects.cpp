// Object resolution and property access through a chunk.

#include "syntax/chunk.h"

#include "script/execution_context.h"

// Minimal form: objects are not resolved yet (issue 'Chunk and property expressions ...',
// the object part): every object chunk names no object and has no properties.
bool QKChunk::getObject(QKExecutionContext &context, bool, QKObject *&r_object, uint32_t &r_part) {
    r_object = nullptr;
    r_part = 0;
    context.legacyThrow(kQKExecErrorChunkNoSuchObject);
    return false;
}

bool QKChunk::getObjectForCustomProperty(QKExecutionContext &context, QKObject *&r_object, uint32_t &r_part) {
    return getObject(context, true, r_object, r_part);
}

bool QKChunk::getProperty(QKExecutionContext &context, uint32_t, QKNameRef, bool, QKExecValue &) {
    QKObject *object;
    uint32_t part;
    return getObject(context, true, object, part);
}

bool QKChunk::setProperty(QKExecutionContext &context, uint32_t, QKNameRef, bool, QKExecValue &x_value) {
    QKExecValueClear(x_value);
    QKObject *object;
    uint32_t part;
    return getObject(context, true, object, part);
}
