// Behaviours (parent scripts). An object may name a button as its behaviour: the button's
// script then acts as a shared script of the object, and each object using it gets its own
// copies of the script's script-local variables. A behaviour button may have a behaviour of
// its own, so uses form chains.
//
// One record (QKParentScript) exists per distinct behaviour reference {button id, stack
// name}, in an engine-wide hash table, while at least one use refers to it. A use
// (QKParentScriptUse) is one object's use of a record, with the object's copies of the
// script locals and, owned, the use of the behaviour's own behaviour made for the same
// object (super). Records resolve to their button when the object model finds it, and are
// blocked when it cannot.
//
// The table starts with 1024 buckets, doubles when an insertion finds as many records as
// buckets, and halves after a removal when it has more than 1024 buckets and
// (records * 16) / buckets <= 4. Records go to the head of their bucket, also on rehash.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKObject;
class QKVariable;
class QKParentScriptUse;

class QKParentScript {
public:
    // Records the resolved button (clearing blocked); the button becomes a behaviour
    // source and its stack and main stack hold behaviours.
    void resolve(QKObject *object);
    void block();
    // Rebuilds the super chain of every use; false at the first that fails.
    bool reinheritUses();

    uint32_t getObjectId() const { return m_object_id; }
    QKNameRef getStackName() const { return m_stack_name; }
    QKObject *getObject() const { return m_object; }
    bool isBlocked() const { return m_blocked; }
    QKParentScriptUse *getFirstUse() const { return m_first_use; }

private:
    friend class QKParentScriptUse;
    friend struct QKParentScriptTable;
    friend QKParentScriptUse *QKParentScriptAcquire(QKObject *, uint32_t, QKNameRef);

    QKParentScript *m_next = nullptr; // in the bucket
    uint32_t m_hash = 0;
    uint32_t m_object_id = 0;
    QKNameRef m_stack_name = nullptr; // one reference
    QKObject *m_object = nullptr;     // not owned; null while unresolved
    bool m_blocked = false;
    QKParentScriptUse *m_first_use = nullptr;
    QKParentScriptUse *m_last_use = nullptr;
};

class QKParentScriptUse {
public:
    // Unlinks the use from its record (the record leaves the table with its last use, its
    // button no longer a behaviour source), frees its locals and its super chain, and frees
    // it. Null is ignored.
    static void destroy(QKParentScriptUse *use);

    QKParentScript *getParentScript() const { return m_record; }
    QKParentScriptUse *getSuper() const { return m_super; }
    QKObject *getReferrer() const { return m_referrer; }
    QKParentScriptUse *getNext() const { return m_next; }

    // The referrer's copy of the behaviour script's script local of the index, the copies
    // made on first need from the resolved button's declarations; null when there is no
    // such local (or no resolved button).
    QKVariable *getScriptLocal(uint32_t index);
    // Rebuilds the super chain from the resolved button's own behaviour, up the chain;
    // false when memory runs out or the chain would come back to a record already in it
    // (no super chain is kept then).
    bool inherit();
    // A use of the same record, with a copy of the super chain, for another object; null
    // when memory runs out.
    QKParentScriptUse *clone(QKObject *referrer);

    // Frees the script-local copies; they are made afresh on next need.
    void releaseLocals();

private:
    friend class QKParentScript;
    friend QKParentScriptUse *QKParentScriptAcquire(QKObject *, uint32_t, QKNameRef);
    friend void QKParentScriptRemapLocals(QKObject *, const int32_t *, const QKValueRef *, uint32_t);

    // A new use of the record for the referrer, at the head of the record's list.
    static QKParentScriptUse *make(QKParentScript *record, QKObject *referrer);
    // Out of the record's list.
    void unlink();
    bool makeLocals();
    static QKParentScriptUse *cloneChain(const QKParentScriptUse *use, QKObject *referrer);

    QKParentScriptUse *m_next = nullptr;
    QKParentScriptUse *m_previous = nullptr;
    QKParentScriptUse *m_super = nullptr; // owned
    QKParentScript *m_record = nullptr;
    QKObject *m_referrer = nullptr;
    uint32_t m_local_count = 0;
    QKVariable **m_locals = nullptr; // owned, each owned
};

// The key hash: one-at-a-time over the button id's four bytes, lowest first, then the four
// bytes of the stack name's caseless identity, lowest first, each byte added as signed.
uint32_t QKParentScriptHash(uint32_t object_id, QKNameRef stack_name);
// The stack name's part of the key: the same for names equal caselessly, stable for a run.
uint32_t QKParentScriptNameIdentity(QKNameRef stack_name);

// A new use for the referrer of the record of {id, stack name}, found or made; null when
// memory runs out (the table is then as it was).
QKParentScriptUse *QKParentScriptAcquire(QKObject *referrer, uint32_t object_id, QKNameRef stack_name);
// The record resolved to the button, or null.
QKParentScript *QKParentScriptFindByObject(QKObject *button);

// The behaviour's script was recompiled: for each use of a record resolved to the button
// whose copies exist, old local i moves to index map[i] (-1: gone, destroyed) of a new set
// of count locals; new slots take their initial value (null: the null value).
void QKParentScriptRemapLocals(QKObject *button, const int32_t *map, const QKValueRef *initial_values,
                               uint32_t count);
// The script could not be remapped: every use of records resolved to the button drops its
// copies.
void QKParentScriptResetLocals(QKObject *button);
// A button or a stack goes away: records resolved to the button, or to any button of the
// stack, become unresolved and drop their uses' copies; the uses stay.
void QKParentScriptClearObject(QKObject *button);
void QKParentScriptClearStack(QKObject *stack);
// Engine close: frees the bucket array.
void QKParentScriptTableFree();

// The table's size, for tests: buckets (0 before first use) and records.
uint32_t QKParentScriptTableGetBucketCount();
uint32_t QKParentScriptTableGetRecordCount();
