// Object references: one entry of a card's ordered object list, naming a control or group of
// the card's stack by id. The id is what counts (and what a stack file keeps); the cached
// control is held through its weak handle, so that a control deleted or destroyed while the
// card holds it reads as not cached and is looked up again by id (and a closed card drops
// its caches altogether).
//
// Also the snapshot of weak handles that the card and group walks take before they send
// messages: a handler may delete any object of the walk, and a walk that re-reads its
// objects through their handles skips those that went.
#pragma once

#include "objects/list_node.h"
#include "objects/object_handle.h"

#include <cstdint>

class QKCard;
class QKControl;
class QKFileHandle;
class QKObject;
class QKObjectHandle;
class QKObjectVisitor;

class QKObjectRef : public QKListNode {
public:
    QKObjectRef(QKCard *card, uint32_t id) : m_id(id), m_control(nullptr), m_card(card) {}
    ~QKObjectRef() override;

    // The cached control, else the card's stack's control with the id (cached); null when
    // the stack has none.
    QKControl *getObject() { return m_control != nullptr && m_control->exists() ? m_cached : lookUp(); }
    // Stores the control (cached by handle; not cached when none can be made) and its id.
    void setObject(QKControl *control);
    // The cached control while it exists, without a lookup.
    QKControl *getCachedObject() const;
    void clearCache();
    uint32_t getId() const { return m_id; }
    void setId(uint32_t id) {
        m_id = id;
        clearCache();
    }
    QKCard *getCard() const { return m_card; }
    // Byte 7 and the id; the load reads the id (the 7 was read by the card).
    uint32_t save(QKFileHandle *stream);
    uint32_t load(QKFileHandle *stream);
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor);

    QKObjectRef *nextRef() const { return static_cast<QKObjectRef *>(next()); }
    QKObjectRef *prevRef() const { return static_cast<QKObjectRef *>(prev()); }

private:
    // The stack's control with the id, cached when a handle can be made.
    QKControl *lookUp();

    uint32_t m_id;
    QKObjectHandle *m_control;
    // The control m_control holds, kept beside its handle so that the walks over a card's
    // entries (every move of the pointer) read it without a call.
    QKControl *m_cached = nullptr;
    QKCard *m_card;
};

// Weak handles to a fixed set of objects, taken before a walk sends messages; each is
// released with the snapshot. An object that cannot get a handle is left out (as if gone).
class QKObjectSnapshot {
public:
    QKObjectSnapshot() = default;
    QKObjectSnapshot(const QKObjectSnapshot &) = delete;
    QKObjectSnapshot &operator=(const QKObjectSnapshot &) = delete;
    ~QKObjectSnapshot();

    // False when memory runs out (the object is then not held).
    bool add(QKObject *object);
    uint32_t getCount() const { return m_count; }
    // The object, or null once it is destroyed or deleted.
    QKObject *get(uint32_t index) const;

private:
    QKObjectHandle **m_handles = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};
