// Minimal form of behaviours (see parent_script.h).
#include "script/parent_script.h"

#include "objects/object.h"

#include <new>

// The records, newest first.
struct QKParentScriptTable {
    static QKParentScript *records;

    static bool isResolvedElsewhere(const QKObject *object, const QKParentScript *except) {
        for (QKParentScript *r = records; r != nullptr; r = r->m_next)
            if (r != except && r->m_object == object)
                return true;
        return false;
    }
    static QKParentScript *find(uint32_t object_id, QKNameRef stack_name) {
        QKParentScript *r = records;
        while (r != nullptr && !(r->m_object_id == object_id && QKNameIsEqualTo(r->m_stack_name, stack_name)))
            r = r->m_next;
        return r;
    }
    static QKParentScript *add(uint32_t object_id, QKNameRef stack_name) {
        QKParentScript *record = new (std::nothrow) QKParentScript;
        if (record == nullptr)
            return nullptr;
        record->m_object_id = object_id;
        record->m_stack_name = QKValueRetain(stack_name);
        record->m_next = records;
        records = record;
        return record;
    }
    // Out of the list; its object stops being a behaviour source unless another record has
    // it.
    static void free(QKParentScript *record) {
        for (QKParentScript **link = &records; *link != nullptr; link = &(*link)->m_next)
            if (*link == record) {
                *link = record->m_next;
                break;
            }
        if (record->m_object != nullptr && !isResolvedElsewhere(record->m_object, record))
            record->m_object->setBehaviorSource(false);
        QKValueRelease(record->m_stack_name);
        delete record;
    }
    static QKParentScriptUse *acquire(QKObject *referrer, uint32_t object_id, QKNameRef stack_name) {
        QKParentScript *record = find(object_id, stack_name);
        bool made = record == nullptr;
        if (made && (record = add(object_id, stack_name)) == nullptr)
            return nullptr;
        QKParentScriptUse *use = QKParentScriptUse::make(record, referrer);
        if (use == nullptr && made)
            free(record);
        return use;
    }
    static void clearObject(QKObject *object) {
        for (QKParentScript *r = records; r != nullptr; r = r->m_next)
            if (r->m_object == object)
                r->m_object = nullptr;
        object->setBehaviorSource(false);
    }
    static void freeAll() {
        while (records != nullptr) {
            QKParentScript *record = records;
            records = record->m_next;
            QKValueRelease(record->m_stack_name);
            delete record;
        }
    }
};

QKParentScript *QKParentScriptTable::records = nullptr;

void QKParentScript::resolve(QKObject *object) {
    m_object = object;
    m_blocked = false;
    if (object != nullptr)
        object->setBehaviorSource(true);
}

QKParentScriptUse *QKParentScriptUse::make(QKParentScript *record, QKObject *referrer) {
    QKParentScriptUse *use = new (std::nothrow) QKParentScriptUse;
    if (use == nullptr)
        return nullptr;
    use->m_record = record;
    use->m_referrer = referrer;
    use->m_next = record->m_uses;
    if (record->m_uses != nullptr)
        record->m_uses->m_previous = use;
    record->m_uses = use;
    return use;
}

QKParentScriptUse *QKParentScriptAcquire(QKObject *referrer, uint32_t object_id, QKNameRef stack_name) {
    return QKParentScriptTable::acquire(referrer, object_id, stack_name);
}

void QKParentScriptUse::destroy(QKParentScriptUse *use) {
    while (use != nullptr) {
        QKParentScriptUse *super = use->m_super;
        QKParentScript *record = use->m_record;
        if (use->m_previous != nullptr)
            use->m_previous->m_next = use->m_next;
        else
            record->m_uses = use->m_next;
        if (use->m_next != nullptr)
            use->m_next->m_previous = use->m_previous;
        delete use;
        if (record->m_uses == nullptr)
            QKParentScriptTable::free(record);
        use = super;
    }
}

// Whether the object is the referrer, the behaviour or a behaviour of the chain so far.
bool QKParentScriptUse::chainHolds(const QKObject *object) const {
    if (object == m_referrer || object == m_record->getObject())
        return true;
    for (const QKParentScriptUse *u = m_super; u != nullptr; u = u->m_super)
        if (u->m_record->getObject() == object)
            return true;
    return false;
}

bool QKParentScriptUse::inherit() {
    destroy(m_super);
    m_super = nullptr;
    QKObject *behaviour = m_record->getObject();
    if (behaviour == nullptr)
        return true;
    if (behaviour == m_referrer)
        return false;
    QKParentScriptUse **tail = &m_super;
    for (QKParentScriptUse *link = behaviour->getParentScriptUse(); link != nullptr;) {
        QKObject *next = link->m_record->getObject();
        if (next == nullptr)
            break;
        QKParentScriptUse *use = chainHolds(next) ? nullptr : make(link->m_record, m_referrer);
        if (use == nullptr) {
            destroy(m_super);
            m_super = nullptr;
            return false;
        }
        *tail = use;
        tail = &use->m_super;
        link = next->getParentScriptUse();
    }
    return true;
}

QKParentScriptUse *QKParentScriptUse::clone(QKObject *referrer) {
    QKParentScriptUse *copy = make(m_record, referrer);
    QKParentScriptUse **tail = copy != nullptr ? &copy->m_super : nullptr;
    for (const QKParentScriptUse *u = m_super; copy != nullptr && u != nullptr; u = u->m_super) {
        QKParentScriptUse *link = make(u->m_record, referrer);
        if (link == nullptr) {
            destroy(copy);
            return nullptr;
        }
        *tail = link;
        tail = &link->m_super;
    }
    return copy;
}

void QKParentScriptClearObject(QKObject *object) {
    QKParentScriptTable::clearObject(object);
}

void QKParentScriptTableFree() {
    QKParentScriptTable::freeAll();
}
