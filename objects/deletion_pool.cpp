// Weak handles and deletion pools (see object_handle.h and deletion_pool.h).
#include "objects/deletion_pool.h"

#include "foundation/foundation.h"
#include "runtime/deferred_actions.h"
#include "objects/object.h"
#include "objects/object_handle.h"

#include <new>

static QKDeletionPool *s_current = nullptr;
static QKDeletionPool *s_spare = nullptr;

QKDeletionPool *QKDeletionPoolGetCurrent() {
    return s_current;
}

QKDeletionPool *QKDeletionPoolGetSpare() {
    return s_spare;
}

// The pool's outer pool loses a reference; the pool becomes the spare, or is freed when
// there is one already or when pools have ended (no current pool).
static void Release(QKDeletionPool *pool) {
    if (pool->outer != nullptr)
        pool->outer->references--;
    if (s_spare == nullptr && s_current != nullptr)
        s_spare = pool;
    else
        delete pool;
}

// Releases done pools that nothing refers to any more, from the pool outward.
static void ReleaseUnreferenced(QKDeletionPool *pool) {
    while (pool != nullptr && pool->done && pool->references == 0) {
        QKDeletionPool *outer = pool->outer;
        Release(pool);
        pool = outer;
    }
}

bool QKDeletionPoolCreateRoot() {
    QKDeletionPool *pool = new (std::nothrow) QKDeletionPool{};
    if (pool == nullptr)
        return false;
    s_current = pool;
    QKDeferredActionsSetDeletionFlush(QKDeletionPoolFlush);
    return true;
}

void QKDeletionPoolDestroyRoot() {
    if (s_current == nullptr)
        return;
    QKDeletionPoolFlush();
    QKDeletionPool *root = s_current;
    s_current = nullptr;
    delete s_spare;
    s_spare = nullptr;
    if (root->references == 0 && root->objects == nullptr) {
        delete root;
        return;
    }
    // Objects made in it still live (or wait, running): the last of them frees it.
    root->done = 1;
}

// Pools exist between engine open and close: without a current pool nothing is pushed,
// since a pool without an outer one could never be popped.
void QKDeletionPoolPush(bool push) {
    if (!push || s_current == nullptr)
        return;
    QKDeletionPoolFlush();
    QKDeletionPool *pool = s_spare;
    if (pool != nullptr)
        s_spare = nullptr;
    else if ((pool = new (std::nothrow) QKDeletionPool{}) == nullptr)
        return;
    *pool = QKDeletionPool{};
    pool->outer = s_current;
    s_current->references++;
    s_current = pool;
}

void QKDeletionPoolPop(bool pop) {
    if (!pop)
        return;
    QKDeletionPoolFlush();
    QKDeletionPool *pool = s_current;
    if (pool == nullptr || pool->outer == nullptr)
        return;
    s_current = pool->outer;
    pool->done = 1;
    // Objects left queued because their handlers run wait in the outer pool.
    if (pool->objects != nullptr) {
        pool->objects->appendTo(s_current->objects);
        pool->objects = nullptr;
        QKdeferredactions |= kQKDeferredDeletions;
    }
    ReleaseUnreferenced(pool);
    QKDeletionPoolFlush();
}

void QKDeletionPoolFlush() {
    QKDeletionPool *pool = s_current;
    if (pool == nullptr)
        return;
    QKListNode *kept = nullptr;
    while (pool->objects != nullptr) {
        QKObject *object = static_cast<QKObject *>(pool->objects);
        object->remove(pool->objects);
        if (object->getRunningHandlerDepth() != 0)
            object->appendTo(kept);
        else
            delete object;
    }
    if (kept != nullptr) {
        pool->objects = kept;
        QKdeferredactions |= kQKDeferredDeletions;
    }
}

// ---------------------------------------------------------------------------------------
// The object's side.

void QKObject::joinDeletionPool() {
    m_pool = s_current;
    if (m_pool != nullptr)
        m_pool->references++;
}

void QKObject::leaveDeletionPool() {
    QKDeletionPool *pool = m_pool;
    if (pool == nullptr)
        return;
    m_pool = nullptr;
    pool->references--;
    ReleaseUnreferenced(pool);
}

void QKObject::addToDeletionPool() {
    QKDeletionPool *pool = m_pool;
    if (pool == nullptr)
        return;
    m_pool = nullptr;
    pool->references--;
    while (pool != nullptr && pool->done) {
        QKDeletionPool *outer = pool->outer;
        if (pool->references == 0)
            Release(pool);
        pool = outer;
    }
    // After the pools have ended nothing would free it: it is left alone.
    if (pool == nullptr)
        return;
    appendTo(pool->objects);
    if (pool == s_current)
        QKdeferredactions |= kQKDeferredDeletions;
}

void QKObject::scheduleDeletion(bool keep) {
    if (!keep)
        addToDeletionPool();
}

QKObjectHandle *QKObject::getHandle() {
    if (m_weak_handle == nullptr) {
        m_weak_handle = new (std::nothrow) QKObjectHandle(this);
        if (m_weak_handle == nullptr)
            return nullptr;
    }
    m_weak_handle->retain();
    return m_weak_handle;
}

void QKObjectHandle::release() {
    if (--m_references != 0)
        return;
    if (m_object != nullptr)
        m_object->m_weak_handle = nullptr;
    delete this;
}
