// Object references and handle snapshots (see object_ref.h).
#include "stacks/object_ref.h"

#include "foundation/foundation.h"
#include "objects/control.h"
#include "objects/object_handle.h"
#include "stacks/card.h"
#include "stacks/stack.h"

QKObjectRef::~QKObjectRef() {
    clearCache();
}

// The handle is asked first because m_cached may point at freed memory once the control is gone.
// Unlike getObject, a stale entry answers null here and is not looked up again.
QKControl *QKObjectRef::getCachedObject() const {
    return m_control != nullptr && m_control->exists() ? m_cached : nullptr;
}

// Gives back the reference that getHandle took; the control itself is not owned. Both fields go
// together, since m_cached means nothing without its handle.
void QKObjectRef::clearCache() {
    if (m_control != nullptr)
        m_control->release();
    m_control = nullptr;
    m_cached = nullptr;
}

QKControl *QKObjectRef::lookUp() {
    clearCache();
    QKStack *stack = m_card != nullptr ? m_card->getStack() : nullptr;
    QKObject *object = stack != nullptr ? stack->getControlById(kQKObjectTypeAnyControl, m_id, false) : nullptr;
    QKControl *found = object != nullptr && object->getType() > kQKObjectTypeCard ? static_cast<QKControl *>(object) : nullptr;
    if (found != nullptr && (m_control = found->getHandle()) != nullptr)
        m_cached = found;
    // Without a handle the control is answered but not cached.
    return found;
}

// A null control empties the cache but leaves m_id, so the next getObject looks up the old id
// again.
void QKObjectRef::setObject(QKControl *control) {
    clearCache();
    if (control == nullptr)
        return;
    m_id = control->getId();
    m_control = control->getHandle();
    if (m_control != nullptr)
        m_cached = control;
}

// An entry whose control is missing answers true, so the walk goes on to the next one.
bool QKObjectRef::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    QKControl *control = getObject();
    return control == nullptr || control->visit(style, part_id, visitor);
}

QKObjectSnapshot::~QKObjectSnapshot() {
    for (uint32_t i = 0; i < m_count; i++)
        m_handles[i]->release();
    QKMemoryDeallocate(m_handles);
}

bool QKObjectSnapshot::add(QKObject *object) {
    if (m_count == m_capacity) {
        // Capacity runs 8, 16, 32 and so on. The members change only after the reallocation
        // succeeds.
        uint32_t grown = m_capacity == 0 ? 8 : m_capacity * 2;
        QKObjectHandle **handles = nullptr;
        if (!QKMemoryReallocateTyped(m_handles, size_t(grown) * sizeof(QKObjectHandle *), handles))
            return false;
        m_handles = handles;
        m_capacity = grown;
    }
    QKObjectHandle *handle = object->getHandle();
    if (handle == nullptr)
        return false;
    // Counted only once the handle is held, since the destructor releases every slot below
    // m_count.
    m_handles[m_count++] = handle;
    return true;
}

QKObject *QKObjectSnapshot::get(uint32_t index) const {
    return index < m_count ? m_handles[index]->getObject() : nullptr;
}
