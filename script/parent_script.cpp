// Behaviours: the record table, uses and their chains, script-local copies, and clearing.
#include "script/parent_script.h"

#include <cstring>
#include <new>

#include "script/script_host.h"
#include "script/variable.h"

// Also the size below which the table does not shrink. It must be a power of two, since buckets
// are picked by masking the hash with the count less one.
constexpr uint32_t kInitialBuckets = 1024;

// The engine-wide table of records.
struct QKParentScriptTable {
    // Null until ensure makes the array; insert, remove and find index it without a test, so
    // ensure has to come first.
    QKParentScript **buckets = nullptr;
    uint32_t bucket_count = 0; // a power of two
    uint32_t record_count = 0;

    // Moves every record whose bucket differs under the new count to the head of its new
    // bucket; the array already has room for the larger count.
    void rehash(uint32_t new_count) {
        uint32_t old_count = bucket_count;
        // Doubling adds one bit to the mask, so a record either stays in bucket b or moves to b +
        // old_count. Hash 1029 sits in bucket 5 of 1024 and in bucket 1029 of 2048. Moved records
        // land past old_count, so this loop does not meet them again.
        for (uint32_t b = 0; b < old_count; b++) {
            QKParentScript **link = &buckets[b];
            while (*link != nullptr) {
                QKParentScript *record = *link;
                uint32_t target = record->m_hash & (new_count - 1);
                // Only a record that stays advances the link. After a move the link already leads
                // to the following record.
                if (target == b) {
                    link = &record->m_next;
                    continue;
                }
                *link = record->m_next;
                record->m_next = buckets[target];
                buckets[target] = record;
            }
        }
        bucket_count = new_count;
    }

    bool grow() {
        // The doubled count wraps to 0 at 2^31 buckets, which is treated like a failed allocation:
        // the table stays as it is.
        uint32_t count = bucket_count * 2;
        QKParentScript **grown = nullptr;
        if (count == 0 || !QKMemoryReallocateTyped(buckets, size_t(count) * sizeof(QKParentScript *), grown))
            return false;
        // The new upper half must be null before rehash, which pushes records onto the heads it
        // finds there.
        memset(grown + bucket_count, 0, size_t(bucket_count) * sizeof(QKParentScript *));
        buckets = grown;
        rehash(count);
        return true;
    }

    void shrink() {
        uint32_t half = bucket_count / 2;
        // Only the upper half has to move: the record with hash 1029 goes from bucket 1029 of 2048
        // back to bucket 5 of 1024, and records in the lower half already sit where the smaller
        // mask puts them. This has to be done before the array is cut, or the upper chains would
        // be lost.
        for (uint32_t b = half; b < bucket_count; b++) {
            while (QKParentScript *record = buckets[b]) {
                buckets[b] = record->m_next;
                uint32_t target = record->m_hash & (half - 1);
                record->m_next = buckets[target];
                buckets[target] = record;
            }
        }
        bucket_count = half;
        QKParentScript **shrunk = nullptr;
        // If the reallocation fails the larger array is kept, with only its lower half in use.
        if (QKMemoryReallocateTyped(buckets, size_t(half) * sizeof(QKParentScript *), shrunk))
            buckets = shrunk;
    }

    bool ensure() {
        if (buckets != nullptr)
            return true;
        if (!QKMemoryNewArray(kInitialBuckets, sizeof(QKParentScript *), buckets))
            return false;
        bucket_count = kInitialBuckets;
        record_count = 0;
        return true;
    }

    void insert(QKParentScript *record) {
        // A table that cannot grow takes the record all the same.
        if (record_count == bucket_count)
            grow();
        uint32_t b = record->m_hash & (bucket_count - 1);
        record->m_next = buckets[b];
        buckets[b] = record;
        record_count++;
    }

    void remove(QKParentScript *record) {
        QKParentScript **link = &buckets[record->m_hash & (bucket_count - 1)];
        while (*link != nullptr && *link != record)
            link = &(*link)->m_next;
        // A record that is not in its bucket changes neither the chain nor the count.
        if (*link == nullptr)
            return;
        *link = record->m_next;
        record_count--;
        // The division drops the remainder, so 2048 buckets are halved once 639 records remain
        // (10224 / 2048 gives 4), while 640 still give 5. Growth happens only at a full count, so
        // the gap keeps the table from resizing back and forth. The product is widened so that it
        // cannot overflow.
        if (bucket_count > kInitialBuckets && uint64_t(record_count) * 16 / bucket_count <= 4)
            shrink();
    }

    QKParentScript *find(uint32_t hash, uint32_t object_id, QKNameRef stack_name) const {
        // The stored hash is compared first, which spares most name comparisons. The id and name
        // must still match, as different keys can share a hash.
        for (QKParentScript *r = buckets[hash & (bucket_count - 1)]; r != nullptr; r = r->m_next)
            if (r->m_hash == hash && r->m_object_id == object_id && QKNameIsEqualTo(r->m_stack_name, stack_name))
                return r;
        return nullptr;
    }

    // Calls the function on every record, in bucket order.
    template <typename F> void forEach(F f) const {
        for (uint32_t b = 0; b < bucket_count; b++)
            for (QKParentScript *r = buckets[b]; r != nullptr;) {
                // The next record is read before the call, so the function may unlink or free the
                // record it is given, but not the one after it.
                QKParentScript *next = r->m_next;
                f(r);
                r = next;
            }
    }
};

static QKParentScriptTable s_table;

// ---------------------------------------------------------------------------------------
// The key.

uint32_t QKParentScriptNameIdentity(QKNameRef stack_name) {
    // The group key is one record for all caselessly equal names.
    return uint32_t(reinterpret_cast<uintptr_t>(QKNameGetKey(stack_name)));
}

static uint32_t AddWord(uint32_t hash, uint32_t word) {
    for (int i = 0; i < 4; i++) {
        // The byte is sign-extended before it is added, so 0xFF counts as minus one. For a first
        // byte of 1 the hash becomes 1, then 1025, then 1025 ^ 16 = 1041.
        hash += uint32_t(int32_t(int8_t(uint8_t(word >> (8 * i)))));
        hash *= 1025;
        hash ^= hash >> 6;
    }
    return hash;
}

// The name's part comes from the address of its key, cut to 32 bits, so the hash may differ from
// run to run and must not be stored beyond one.
uint32_t QKParentScriptHash(uint32_t object_id, QKNameRef stack_name) {
    uint32_t hash = AddWord(AddWord(0, object_id), QKParentScriptNameIdentity(stack_name));
    hash *= 9;
    hash ^= hash >> 11;
    hash *= 32769;
    return hash;
}

// ---------------------------------------------------------------------------------------
// Records and uses.

void QKParentScript::resolve(QKObject *object) {
    m_object = object;
    m_blocked = false;
    // With null the record only forgets its button. The old button's source flag is not touched
    // here, so Unresolve clears it beforehand.
    if (object == nullptr)
        return;
    QKscripthost->set_behavior_source(object, true);
    if (QKObject *stack = QKscripthost->get_stack(object))
        QKscripthost->set_holds_behaviors(stack);
    if (QKObject *main = QKscripthost->get_main_stack(object))
        QKscripthost->set_holds_behaviors(main);
}

void QKParentScript::block() {
    // Only the flag changes; m_object keeps what it had. Any later resolve lifts the block, even
    // one with null.
    m_blocked = true;
}

bool QKParentScript::reinheritUses() {
    // A chain holds no record twice, so inherit adds and destroys only uses of other records, and
    // this list stays intact while it is walked. After a failure the earlier uses have their new
    // chains and the later ones still have their old.
    for (QKParentScriptUse *use = m_first_use; use != nullptr; use = use->m_next)
        if (!use->inherit())
            return false;
    return true;
}

// The use starts with no super chain and no locals. The record is not put into the table here;
// QKParentScriptAcquire does that for a fresh one.
QKParentScriptUse *QKParentScriptUse::make(QKParentScript *record, QKObject *referrer) {
    QKParentScriptUse *use = new (std::nothrow) QKParentScriptUse;
    if (use == nullptr) {
        QKErrorThrow(kQKErrorOutOfMemory);
        return nullptr;
    }
    use->m_record = record;
    use->m_referrer = referrer;
    use->m_next = record->m_first_use;
    if (record->m_first_use != nullptr)
        record->m_first_use->m_previous = use;
    else
        record->m_last_use = use;
    record->m_first_use = use;
    return use;
}

void QKParentScriptUse::unlink() {
    // A missing neighbour means the use was at that end of the list, so the record's own end
    // pointer moves instead. The record is not freed here; destroy looks at m_first_use afterwards
    // to decide that.
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else
        m_record->m_first_use = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    else
        m_record->m_last_use = m_previous;
    m_next = m_previous = nullptr;
}

// A record without uses leaves the table, and its button is no behaviour source any more.
static void FreeRecord(QKParentScript *record, QKObject *object, QKNameRef stack_name) {
    // This must come before the delete: remove finds the bucket through the record's hash and the
    // chain through its link.
    s_table.remove(record);
    if (object != nullptr)
        QKscripthost->set_behavior_source(object, false);
    QKValueRelease(stack_name);
    delete record;
}

// The use comes back without a super chain, and a fresh record is unresolved. Resolving the record
// and calling inherit are left to the caller.
QKParentScriptUse *QKParentScriptAcquire(QKObject *referrer, uint32_t object_id, QKNameRef stack_name) {
    if (!s_table.ensure())
        return nullptr;
    uint32_t hash = QKParentScriptHash(object_id, stack_name);
    QKParentScript *record = s_table.find(hash, object_id, stack_name);
    bool fresh = record == nullptr;
    if (fresh) {
        record = new (std::nothrow) QKParentScript;
        if (record == nullptr) {
            QKErrorThrow(kQKErrorOutOfMemory);
            return nullptr;
        }
        record->m_hash = hash;
        record->m_object_id = object_id;
        // The record keeps its own reference because the name is part of its key and is compared
        // in find for as long as the record is in the table. FreeRecord releases it.
        record->m_stack_name = QKValueRetain(stack_name);
    }
    // Only a record that has its first use goes into the table.
    QKParentScriptUse *use = QKParentScriptUse::make(record, referrer);
    if (use == nullptr) {
        // A fresh record is not in the table yet, so it can simply be deleted. A found one has
        // other uses and must stay.
        if (fresh) {
            QKValueRelease(record->m_stack_name);
            delete record;
        }
        return nullptr;
    }
    if (fresh)
        s_table.insert(record);
    return use;
}

void QKParentScriptUse::destroy(QKParentScriptUse *use) {
    // The super chain is owned, so the walk frees each link in turn, by a loop rather than
    // recursion.
    while (use != nullptr) {
        QKParentScript *record = use->m_record;
        // Unlinking comes first so that an empty list shows this was the record's last use.
        use->unlink();
        if (record->m_first_use == nullptr)
            FreeRecord(record, record->m_object, record->m_stack_name);
        use->releaseLocals();
        // The super is read before the delete, as it lives in the use being freed.
        QKParentScriptUse *super = use->m_super;
        delete use;
        use = super;
    }
}

// ---------------------------------------------------------------------------------------
// Script-local copies.

void QKParentScriptUse::releaseLocals() {
    for (uint32_t i = 0; i < m_local_count; i++)
        QKVariable::destroy(m_locals[i]);
    QKMemoryDeleteArray(m_locals);
    // A null array is the sign by which getScriptLocal knows that it has to make a new set.
    m_locals = nullptr;
    m_local_count = 0;
}

// A variable of the declaration's name holding its initial value (none: the null value).
static QKVariable *NewLocal(QKNameRef name, QKValueRef initial) {
    QKVariable *v = nullptr;
    if (!QKVariable::create(name != nullptr ? name : kQKEmptyName, v))
        return nullptr;
    // The caller gets either a variable that holds its value or null, so a failure here destroys
    // the variable.
    if (!v->setValue(initial != nullptr ? initial : kQKNull)) {
        QKVariable::destroy(v);
        return nullptr;
    }
    return v;
}

bool QKParentScriptUse::makeLocals() {
    QKObject *button = m_record->m_object;
    // No button, no declared locals and no memory all give false and leave m_locals null, so the
    // next lookup tries again.
    if (button == nullptr)
        return false;
    uint32_t count = QKscripthost->get_script_local_count(button);
    if (count == 0)
        return false;
    QKVariable **locals = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKVariable *), locals))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        QKNameRef name = nullptr;
        QKValueRef initial = nullptr;
        QKscripthost->get_script_local_declaration(button, i, name, initial);
        locals[i] = NewLocal(name, initial);
        if (locals[i] == nullptr) {
            // Only the slots before the failing one hold variables: a failure at index 2 destroys
            // 0 and 1.
            for (uint32_t j = 0; j < i; j++)
                QKVariable::destroy(locals[j]);
            QKMemoryDeleteArray(locals);
            return false;
        }
    }
    // The set is stored only when complete, so a use does not show half-made locals.
    m_locals = locals;
    m_local_count = count;
    return true;
}

QKVariable *QKParentScriptUse::getScriptLocal(uint32_t index) {
    // The variable returned still belongs to the use. It must not be kept across releaseLocals,
    // and a remap may destroy it.
    if (m_locals == nullptr && !makeLocals())
        return nullptr;
    return index < m_local_count ? m_locals[index] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Chains.

bool QKParentScriptUse::inherit() {
    // The old chain goes first, so a failure further down leaves the use with no super chain
    // rather than the earlier one.
    destroy(m_super);
    m_super = nullptr;
    QKParentScriptUse *tail = this;
    for (;;) {
        QKObject *button = tail->m_record->m_object;
        // The button's own use only tells which record comes next. The chain gets a new use of
        // that record, so that the referrer has its own locals at every level.
        QKParentScriptUse *link = button != nullptr ? QKscripthost->get_parent_script_use(button) : nullptr;
        // An unresolved record ends the chain just as a button without a behaviour does, and both
        // count as success. Once such a record is resolved, the chain has to be rebuilt to reach
        // what lies beyond it.
        if (link == nullptr)
            return true;
        QKParentScript *next = link->m_record;
        bool loops = false;
        // The whole chain is searched, starting with this use. If A's button uses B and B's button
        // uses A, B is added, then A is found again and the chain is given up. Without this test
        // the loop would not end.
        for (QKParentScriptUse *u = this; u != nullptr; u = u->m_super)
            loops = loops || u->m_record == next;
        QKParentScriptUse *use = loops ? nullptr : make(next, m_referrer);
        if (use == nullptr) {
            destroy(m_super);
            m_super = nullptr;
            return false;
        }
        // Each link is attached as soon as it is made, so destroying m_super on a later failure
        // frees all of them.
        tail->m_super = use;
        tail = use;
    }
}

QKParentScriptUse *QKParentScriptUse::cloneChain(const QKParentScriptUse *use, QKObject *referrer) {
    QKParentScriptUse *head = nullptr, *tail = nullptr;
    for (; use != nullptr; use = use->m_super) {
        // The copies keep the order of the chain but carry no locals; each makes its own set on
        // first need, so values are not shared with the original referrer.
        QKParentScriptUse *copy = make(use->m_record, referrer);
        if (copy == nullptr) {
            // Frees the links copied so far, which hang together from the head.
            destroy(head);
            return nullptr;
        }
        if (tail != nullptr)
            tail->m_super = copy;
        else
            head = copy;
        tail = copy;
    }
    return head;
}

QKParentScriptUse *QKParentScriptUse::clone(QKObject *referrer) {
    return cloneChain(this, referrer);
}

// ---------------------------------------------------------------------------------------
// Lookups and the changes of buttons, scripts and stacks.

QKParentScript *QKParentScriptFindByObject(QKObject *button) {
    QKParentScript *found = nullptr;
    // The table is keyed by id and name, not by button, so this goes through every record. The
    // first match in bucket order is kept.
    s_table.forEach([&](QKParentScript *r) {
        if (found == nullptr && r->getObject() == button)
            found = r;
    });
    return found;
}

// Every use of every record resolved to the button.
template <typename F> static void ForEachUseOfButton(QKObject *button, F f) {
    // The next use is read after the call, so the function may change a use's locals but must not
    // unlink or destroy the use.
    s_table.forEach([&](QKParentScript *r) {
        if (r->getObject() == button)
            for (QKParentScriptUse *u = r->getFirstUse(); u != nullptr; u = u->getNext())
                f(r, u);
    });
}

// The map is indexed by old local and needs an entry for each one. With three old locals, map {1,
// -1, 0} and count 3, local 0 moves to slot 1, local 1 is destroyed, local 2 moves to slot 0, and
// slot 2 is made new from initial_values[2].
void QKParentScriptRemapLocals(QKObject *button, const int32_t *map, const QKValueRef *initial_values,
                               uint32_t count) {
    ForEachUseOfButton(button, [&](QKParentScript *, QKParentScriptUse *use) {
        // A use without copies needs no work, as its set will be made from the new declarations.
        if (use->m_locals == nullptr)
            return;
        QKVariable **locals = nullptr;
        // With no locals left, or no memory for the new array, the old copies are dropped and
        // their values with them.
        if (count == 0 || !QKMemoryNewArray(count, sizeof(QKVariable *), locals)) {
            use->releaseLocals();
            return;
        }
        for (uint32_t i = 0; i < use->m_local_count; i++) {
            int32_t target = map != nullptr ? map[i] : -1;
            // A moved local stays the same variable and so keeps its value. When two old locals
            // map to one slot, the first keeps it and the later one is destroyed. Both this test
            // and the loop below rely on the new array starting out null.
            if (target >= 0 && uint32_t(target) < count && locals[target] == nullptr)
                locals[target] = use->m_locals[i];
            else
                QKVariable::destroy(use->m_locals[i]);
        }
        bool complete = true;
        for (uint32_t j = 0; j < count; j++) {
            if (locals[j] != nullptr)
                continue;
            QKNameRef name = nullptr;
            QKValueRef ignored = nullptr;
            // Only the name is wanted here; the starting value comes from the caller's array.
            QKscripthost->get_script_local_declaration(button, j, name, ignored);
            locals[j] = NewLocal(name, initial_values != nullptr ? initial_values[j] : nullptr);
            complete = complete && locals[j] != nullptr;
        }
        // Only the array is freed, since each old variable has by now been moved or destroyed.
        QKMemoryDeleteArray(use->m_locals);
        use->m_locals = locals;
        use->m_local_count = count;
        // A set that could not be completed is made afresh on next need.
        if (!complete)
            use->releaseLocals();
    });
}

void QKParentScriptResetLocals(QKObject *button) {
    ForEachUseOfButton(button, [](QKParentScript *, QKParentScriptUse *use) { use->releaseLocals(); });
}

// A record forgets its button; its uses drop their copies.
static void Unresolve(QKParentScript *record) {
    // Only the locals go. The uses keep their super chains, which stay as they were until inherit
    // rebuilds them.
    for (QKParentScriptUse *u = record->getFirstUse(); u != nullptr; u = u->getNext())
        u->releaseLocals();
    // The flag has to be cleared while the record still knows its button, which the resolve below
    // makes it forget.
    if (QKObject *button = record->getObject())
        QKscripthost->set_behavior_source(button, false);
    // This also clears a block, leaving the record merely unresolved.
    record->resolve(nullptr);
}

void QKParentScriptClearObject(QKObject *button) {
    s_table.forEach([&](QKParentScript *r) {
        if (r->getObject() == button)
            Unresolve(r);
    });
}

void QKParentScriptClearStack(QKObject *stack) {
    // The button itself is asked for its stack, so this must run while the stack's buttons still
    // exist and belong to it.
    s_table.forEach([&](QKParentScript *r) {
        if (r->getObject() != nullptr && QKscripthost->get_stack(r->getObject()) == stack)
            Unresolve(r);
    });
}

void QKParentScriptTableFree() {
    // Records and uses are not freed here, so they must be destroyed first: the last use of a
    // record goes through remove, which indexes this array. With the pointer null again, a later
    // QKParentScriptAcquire starts a new table.
    QKMemoryDeleteArray(s_table.buckets);
    s_table.buckets = nullptr;
    s_table.bucket_count = 0;
    s_table.record_count = 0;
}

uint32_t QKParentScriptTableGetBucketCount() {
    return s_table.bucket_count;
}

uint32_t QKParentScriptTableGetRecordCount() {
    return s_table.record_count;
}
