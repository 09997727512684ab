// The object test of "there is": whether a chunk names an object.
#pragma once

class QKChunk;
class QKExecutionContext;

// True when the chunk resolves to an object. What the resolution would report is not
// recorded, and the context is left normal, so that a miss is only a false answer.
void QKInterfaceEvalThereIsAnObject(QKExecutionContext &ctx, QKChunk *object, bool &r_answer);
void QKInterfaceEvalThereIsNotAnObject(QKExecutionContext &ctx, QKChunk *object, bool &r_answer);
