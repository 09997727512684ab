// Deletion pools: deleted objects are only queued, and they are freed when their pool is
// flushed at a point where no handler of theirs runs.
//
// Pools nest: the display's wait pushes one when it dispatches and pops it when it returns;
// engine open makes the root pool and close ends it. Each object belongs to the pool that
// was current when it was made (one reference on it). Deleting it queues it in that pool, or
// in the innermost pool outside it that has not been popped yet; a flush of the current pool
// (bit 2 of QKdeferredactions asks the main loop for one) frees what is queued there. A
// popped pool lives on, done, while objects made in it or pools pushed on it refer to it;
// the last release keeps it as the one spare, or frees it.
//
// A flush leaves an object whose handler is still running in the queue (a handler may
// delete its own object and then wait, which flushes): it is freed by a later flush.
#pragma once

#include <cstdint>

class QKListNode;

struct QKDeletionPool {
    uint32_t references; // objects made in it and not yet queued, plus inner pools
    QKDeletionPool *outer;
    QKListNode *objects; // the queued objects (their sibling rings)
    uint8_t done;        // bit 0: popped
};

// Makes an empty pool the current pool; false when memory runs out.
bool QKDeletionPoolCreateRoot();
// Flushes the current pool and frees it and the spare; both become none. A pool that
// objects still refer to is left to them and freed by the last one.
void QKDeletionPoolDestroyRoot();
// With true: flushes the current pool, then makes a new one (the spare when there is one)
// current on top of it. Nothing is pushed when none can be allocated.
void QKDeletionPoolPush(bool push);
// With true: flushes the current pool, makes its outer pool current and releases it when
// nothing refers to it, then flushes the new current pool. The root pool is never popped.
void QKDeletionPoolPop(bool pop);
// Frees the objects queued in the current pool.
void QKDeletionPoolFlush();

// The current pool and the spare, for the deferred actions and tests.
QKDeletionPool *QKDeletionPoolGetCurrent();
QKDeletionPool *QKDeletionPoolGetSpare();
