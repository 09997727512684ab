// Deletes under way: while an object's delete sends its messages, a guard on the C stack
// names it. A handler of those messages cannot delete that object again, nor a card or group
// that holds it (their deletion would free it), so nothing the outer delete still reads goes
// before it returns. A card whose close messages are being sent, or a new card
// while it hears "newCard", is named the same way.
#pragma once

#include "objects/object.h"

class QKDeletionGuard {
public:
    explicit QKDeletionGuard(QKObject *object) : m_object(object), m_outer(s_innermost) { s_innermost = this; }
    ~QKDeletionGuard() { s_innermost = m_outer; }
    QKDeletionGuard(const QKDeletionGuard &) = delete;
    QKDeletionGuard &operator=(const QKDeletionGuard &) = delete;

    // The object's delete is under way, or that of something it holds at any depth.
    static bool holdsDeleting(const QKObject *object) {
        for (const QKDeletionGuard *g = s_innermost; g != nullptr; g = g->m_outer)
            for (const QKObject *o = g->m_object; o != nullptr; o = o->getParent())
                if (o == object)
                    return true;
        return false;
    }

private:
    QKObject *m_object;
    QKDeletionGuard *m_outer;
    static inline QKDeletionGuard *s_innermost = nullptr;
};
