// Minimal form of behaviours (see parent_script.h).
#include "objects/parent_script.h"

#include "objects/object.h"

#include <new>

// The records, newest first.
struct QKParentScriptTable {
    // Head of the one list that the whole program shares, linked through m_next. add puts records
    // in front, while free and freeAll take them out; there is no lock around it.
    static QKParentScript *records;

    static bool isResolvedElsewhere(QKObject *object, const QKParentScript *except) {
        for (QKParentScript *r = records; r != nullptr; r = r->m_next)
            if (r != except && r->getObject() == object)
                return true;
        return false;
    }
    static QKParentScript *find(uint32_t object_id, QKNameRef stack_name);
    static QKParentScript *add(uint32_t object_id, QKNameRef stack_name);
    static void free(QKParentScript *record);
    static void forget(QKObject *object);
    static void freeAll();
    // A record that cannot get its first use goes again.
    static QKParentScriptUse *use(QKParentScript *record, QKObject *object) {
        // A record that add has just made has no uses, and records are otherwise freed when their
        // last use is destroyed. Without this check a failed first use would leave the record in
        // the list until freeAll. A record that other objects already use stays.
        QKParentScriptUse *use = QKParentScriptUse::create(record, object);
        if (use == nullptr && record->m_uses == nullptr)
            free(record);
        return use;
    }
};

QKParentScript *QKParentScriptTable::records = nullptr;

void QKParentScript::markResolved(QKObject *object) {
    m_object = object;
    // Resolving also clears an earlier unresolvable mark, so a record can recover once its object
    // turns up.
    m_unresolvable = false;
    if (object != nullptr)
        object->setBookkeepingB(true, kQKBookkeepingBehaviourSource);
}

void QKParentScript::markUnresolved() {
    // The pointer is cleared before the flag is looked at, but it is still needed for the object.
    // The flag is one per object, not per record: if ids 5 in two differently named stacks
    // resolved to the same object, dropping the first record must leave it set for the second.
    QKObject *object = m_object;
    m_object = nullptr;
    if (object != nullptr && !QKParentScriptTable::isResolvedElsewhere(object, this))
        object->setBookkeepingB(false, kQKBookkeepingBehaviourSource);
}

QKParentScriptUse *QKParentScriptUse::create(QKParentScript *record, QKObject *referrer) {
    QKParentScriptUse *use = new (std::nothrow) QKParentScriptUse;
    if (use == nullptr)
        return nullptr;
    use->m_record = record;
    use->m_referrer = referrer;
    // The new use goes in front of the record's list, so the old first use gets its back pointer
    // here. A null m_prev_use is how destroy recognises the first use.
    use->m_next_use = record->m_uses;
    if (record->m_uses != nullptr)
        record->m_uses->m_prev_use = use;
    record->m_uses = use;
    return use;
}

QKParentScript *QKParentScriptTable::find(uint32_t object_id, QKNameRef stack_name) {
    QKParentScript *record = records;
    while (record != nullptr &&
           !(record->m_object_id == object_id && QKNameIsEqualTo(record->m_stack_name, stack_name)))
        record = record->m_next;
    return record;
}

QKParentScript *QKParentScriptTable::add(uint32_t object_id, QKNameRef stack_name) {
    QKParentScript *record = new (std::nothrow) QKParentScript;
    if (record == nullptr)
        return nullptr;
    record->m_object_id = object_id;
    // The record holds its own reference to the name, given back in free and in freeAll.
    record->m_stack_name = QKValueRetain(stack_name);
    record->m_next = records;
    records = record;
    return record;
}

void QKParentScriptTable::free(QKParentScript *record) {
    // Walking the links rather than the records lets the head and a middle record be taken out by
    // the same assignment.
    for (QKParentScript **link = &records; *link != nullptr; link = &(*link)->m_next)
        if (*link == record) {
            *link = record->m_next;
            break;
        }
    record->markUnresolved();
    QKValueRelease(record->m_stack_name);
    delete record;
}

void QKParentScriptTable::forget(QKObject *object) {
    // Only the pointers go. The records and their uses stay, and markResolved can give them an
    // object again; the caller clears the object's flag once for all of them.
    for (QKParentScript *r = records; r != nullptr; r = r->m_next)
        if (r->m_object == object)
            r->m_object = nullptr;
}

void QKParentScriptTable::freeAll() {
    // Unlike free, this touches neither the objects' flags nor the uses. No use may be destroyed
    // afterwards, because destroy reads the use's record.
    while (records != nullptr) {
        QKParentScript *record = records;
        records = record->m_next;
        QKValueRelease(record->m_stack_name);
        delete record;
    }
}

QKParentScriptUse *QKParentScriptAcquire(QKObject *object, uint32_t object_id, QKNameRef stack_name) {
    QKParentScript *record = QKParentScriptTable::find(object_id, stack_name);
    if (record == nullptr && (record = QKParentScriptTable::add(object_id, stack_name)) == nullptr)
        return nullptr;
    return QKParentScriptTable::use(record, object);
}

void QKParentScriptUse::destroy(QKParentScriptUse *use) {
    while (use != nullptr) {
        // Chain and record are read before the use is deleted. Following the chain in a loop keeps
        // the stack flat however long it is.
        QKParentScriptUse *chain = use->m_chain;
        QKParentScript *record = use->m_record;
        if (use->m_prev_use != nullptr)
            use->m_prev_use->m_next_use = use->m_next_use;
        else
            record->m_uses = use->m_next_use;
        if (use->m_next_use != nullptr)
            use->m_next_use->m_prev_use = use->m_prev_use;
        delete use;
        // Checked after unlinking, so an empty list means this was the last use.
        if (record->m_uses == nullptr)
            QKParentScriptTable::free(record);
        use = chain;
    }
}

bool QKParentScriptUse::buildChain() {
    // The old chain is dropped first, so the call can be repeated after the behaviour resolves
    // anew. An unresolved behaviour then leaves no chain and still counts as success.
    destroy(m_chain);
    m_chain = nullptr;
    QKObject *behaviour = m_record->getObject();
    if (behaviour == nullptr)
        return true;
    if (behaviour == m_referrer)
        return false;
    QKParentScriptUse **tail = &m_chain;
    for (QKParentScriptUse *link = behaviour->getBehaviourLink(); link != nullptr;) {
        QKObject *next = link->m_record->getObject();
        // An unresolved behaviour further along ends the chain at the last resolved one; that is
        // no failure.
        if (next == nullptr)
            break;
        // If A has behaviour B, B has C and C has A again, the chain of A's use gets C, then meets
        // A as the referrer and is given up.
        bool seen = next == m_referrer || next == behaviour;
        for (QKParentScriptUse *u = m_chain; !seen && u != nullptr; u = u->m_chain)
            seen = u->m_record->getObject() == next;
        // A loop and a failed allocation both end in null here, so false can mean either.
        QKParentScriptUse *use = seen ? nullptr : create(link->m_record, m_referrer);
        if (use == nullptr) {
            destroy(m_chain);
            m_chain = nullptr;
            return false;
        }
        *tail = use;
        tail = &use->m_chain;
        link = next->getBehaviourLink();
    }
    return true;
}

QKParentScriptUse *QKParentScriptUse::clone(QKObject *object) const {
    QKParentScriptUse *copy = create(m_record, object);
    QKParentScriptUse **tail = copy != nullptr ? &copy->m_chain : nullptr;
    for (const QKParentScriptUse *u = m_chain; copy != nullptr && u != nullptr; u = u->m_chain) {
        QKParentScriptUse *link = create(u->m_record, object);
        if (link == nullptr) {
            // The links made so far already hang on the copy, so destroying it frees them too.
            destroy(copy);
            return nullptr;
        }
        *tail = link;
        tail = &link->m_chain;
    }
    return copy;
}

void QKParentScriptUnregisterObject(QKObject *object) {
    QKParentScriptTable::forget(object);
    object->setBookkeepingB(false, kQKBookkeepingBehaviourSource);
}

void QKParentScriptTableFree() {
    QKParentScriptTable::freeAll();
}
