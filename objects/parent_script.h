// Behaviours (parent scripts) as the object base meets them: a record per behaviour
// (object id, stack name, the object it resolved to, the unresolvable mark) and one use per
// object that has it as its behaviour, with the chain of uses that follows the behaviour's
// own behaviour.
//
// Minimal form: behaviours (issue 17 'Stack-file stream primitives, variables and
// containers, behaviours ...') are not built. The records are a plain list rather than the
// hashed table, a use carries no script-local variables, and a chain is built once, when
// the object resolves its behaviour (uses hanging on a behaviour are not rebuilt when it
// changes). The behaviours issue replaces these two files with its own.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKObject;
class QKParentScriptUse;

class QKParentScript {
public:
    // Null while unresolved, or once the object it resolved to is gone.
    QKObject *getObject() const { return m_object; }
    uint32_t getObjectId() const { return m_object_id; }
    QKNameRef getStackName() const { return m_stack_name; }
    // The object becomes a registered behaviour source.
    void markResolved(QKObject *object);
    // Forgets the object; it stops being a behaviour source unless another record has it.
    void markUnresolved();
    void markUnresolvable() { m_unresolvable = true; }
    bool isUnresolvable() const { return m_unresolvable; }

private:
    friend class QKParentScriptUse;
    friend struct QKParentScriptTable;

    QKParentScript *m_next = nullptr; // the list of records
    uint32_t m_object_id = 0;
    QKNameRef m_stack_name = nullptr;
    QKObject *m_object = nullptr;
    QKParentScriptUse *m_uses = nullptr;
    bool m_unresolvable = false;
};

class QKParentScriptUse {
public:
    QKParentScript *getParentScript() const { return m_record; }
    // The next use of the object's behaviour chain: the behaviour's own behaviour.
    QKParentScriptUse *getNextInChain() const { return m_chain; }
    QKObject *getReferrer() const { return m_referrer; }

    // Builds the chain from the resolved object's own behaviour, following each behaviour's
    // link; false (and no chain) when it would come back to an object already in it.
    bool buildChain();
    // A copy of the use and its chain for another object; null when memory is short.
    QKParentScriptUse *clone(QKObject *object) const;
    // Unlinks the use from its record (freed when no use is left) and frees its chain.
    static void destroy(QKParentScriptUse *use);

private:
    friend struct QKParentScriptTable;
    static QKParentScriptUse *create(QKParentScript *record, QKObject *referrer);

    QKParentScriptUse *m_prev_use = nullptr; // the uses of the same record
    QKParentScriptUse *m_next_use = nullptr;
    QKParentScriptUse *m_chain = nullptr;
    QKParentScript *m_record = nullptr;
    QKObject *m_referrer = nullptr;
};

// A new use for the object of the record with that key, found or added; null when memory
// is short.
QKParentScriptUse *QKParentScriptAcquire(QKObject *object, uint32_t object_id, QKNameRef stack_name);
// Every record resolved to the object forgets it (the object is going away).
void QKParentScriptUnregisterObject(QKObject *object);
// Frees the records at close.
void QKParentScriptTableFree();
