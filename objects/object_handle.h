// Weak handles: a small reference-counted record that points to an object and that the
// object's destructor (and its delete operation) clears, so that scripts, sockets and
// pending operations can hold on to an object that may go away and ask whether it is still
// there. An object has at most one handle, made on first request (QKObject::getHandle).
#pragma once

#include <cstdint>

class QKObject;

class QKObjectHandle {
public:
    void retain() { m_references++; }
    // At the last reference the handle is freed, and the object (when it still exists)
    // forgets it.
    void release();
    // Null once the object is destroyed.
    QKObject *getObject() const { return m_object; }
    bool exists() const { return m_object != nullptr; }
    // Forgets the object.
    void clear() { m_object = nullptr; }
    uint32_t getReferenceCount() const { return m_references; }

private:
    friend class QKObject;
    QKObjectHandle(QKObject *object) : m_references(0), m_object(object) {}

    uint32_t m_references;
    QKObject *m_object;
};
