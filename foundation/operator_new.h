// The engine's own new and delete: the storage of syntax nodes and the other engine objects
// that are made with a new-expression. No exception ever leaves them: when the heap is
// exhausted QKOperatorNew records the library's out-of-memory error and answers null, so a
// class that routes its operator new here makes new-expressions that answer null.
#pragma once

#include <cstddef>

// A block of at least one byte; null when memory runs out.
void *QKOperatorNew(size_t size);
// Null is accepted.
void QKOperatorDelete(void *block);
void *QKOperatorNewArray(size_t size);
void QKOperatorDeleteArray(void *block);
