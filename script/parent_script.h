// Behaviours (parent scripts) as the object base meets them: a record per behaviour
// (object id, stack name, the object it resolved to, the blocked mark) and one use per
// object that has it as its behaviour, with the super chain of uses that follows the
// behaviour's own behaviour.
//
// Minimal form: behaviours (issue 17 'Stack-file stream primitives, variables and
// containers, behaviours ...') are not built. The records are a plain list rather than the
// hashed table, a use carries no script-local variables, and a super chain is built once,
// when the object resolves its behaviour (uses hanging on a behaviour are not rebuilt when
// it changes). The names are that issue's, which replaces these two files whole.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKObject;
class QKParentScriptUse;

class QKParentScript {
public:
    // Records the resolved object (clearing blocked); it becomes a behaviour source.
    void resolve(QKObject *object);
    // Marks the behaviour as not to be found.
    void block() { m_blocked = true; }

    uint32_t getObjectId() const { return m_object_id; }
    QKNameRef getStackName() const { return m_stack_name; }
    // Null while unresolved, or once the object it resolved to is gone.
    QKObject *getObject() const { return m_object; }
    bool isBlocked() const { return m_blocked; }

private:
    friend class QKParentScriptUse;
    friend struct QKParentScriptTable;

    QKParentScript *m_next = nullptr; // the list of records
    uint32_t m_object_id = 0;
    QKNameRef m_stack_name = nullptr; // one reference
    QKObject *m_object = nullptr;     // not owned
    QKParentScriptUse *m_uses = nullptr;
    bool m_blocked = false;
};

class QKParentScriptUse {
public:
    // Unlinks the use from its record (the record goes with its last use, its object no
    // longer a behaviour source) and frees its super chain. Null is ignored.
    static void destroy(QKParentScriptUse *use);

    QKParentScript *getParentScript() const { return m_record; }
    // The next use of the object's behaviour chain: the behaviour's own behaviour.
    QKParentScriptUse *getSuper() const { return m_super; }
    QKObject *getReferrer() const { return m_referrer; }

    // Rebuilds the super chain from the resolved object's own behaviour, up the chain;
    // false when memory runs out or the chain would come back to an object already in it
    // (no super chain is kept then).
    bool inherit();
    // A use of the same record, with a copy of the super chain, for another object; null
    // when memory runs out.
    QKParentScriptUse *clone(QKObject *referrer);

private:
    friend struct QKParentScriptTable;
    static QKParentScriptUse *make(QKParentScript *record, QKObject *referrer);
    bool chainHolds(const QKObject *object) const;

    QKParentScriptUse *m_previous = nullptr; // the uses of the same record
    QKParentScriptUse *m_next = nullptr;
    QKParentScriptUse *m_super = nullptr;    // owned
    QKParentScript *m_record = nullptr;
    QKObject *m_referrer = nullptr;
};

// A new use for the referrer of the record of {id, stack name}, found or made; null when
// memory runs out.
QKParentScriptUse *QKParentScriptAcquire(QKObject *referrer, uint32_t object_id, QKNameRef stack_name);
// An object goes away: records resolved to it become unresolved; the uses stay.
void QKParentScriptClearObject(QKObject *object);
// Engine close: frees the records.
void QKParentScriptTableFree();
