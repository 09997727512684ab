// The undo list (see undo_list.h).
#include "objects/undo_list.h"

#include "objects/object.h"
#include "runtime/predefined_names.h"

#include <new>

QKUndoList *QKundolist;

static void FreesNoParagraphs(void *) {}
// The default does nothing, so the destructor can call the hook without testing it for null.
void (*QKUndoFreeParagraphsHook)(void *paragraphs) = FreesNoParagraphs;

QKUndoEntry::~QKUndoEntry() {
    // The object sees the record first, while any paragraphs it owns still exist.
    if (m_object != nullptr)
        m_object->freeUndo(&m_record);
    // The kind is read only now, from the record that undo and freeUndo receive by pointer. A
    // control whose record has become kind 3 is therefore left alive.
    if (m_record.kind == kQKUndoDeleted) {
        delete m_object; // null once forgotten
    } else if (m_record.kind >= kQKUndoTextFirst && m_record.kind <= kQKUndoTextLast && m_record.owned != nullptr) {
        QKUndoFreeParagraphsHook(m_record.owned);
    }
}

bool QKUndoList::add(QKObject *object, const QKUndoRecord &record) {
    QKUndoEntry *entry = new (std::nothrow) QKUndoEntry(object, record);
    if (entry == nullptr)
        return false;
    entry->appendTo(m_head);
    // The entry is already linked when the message goes out and is not used afterwards, so a
    // handler may change the list.
    object->message(QKN_undoChanged, nullptr, true, false, false);
    return true;
}

bool QKUndoList::addFirst(QKObject *object, const QKUndoRecord &record) {
    QKUndoEntry *entry = new (std::nothrow) QKUndoEntry(object, record);
    if (entry == nullptr)
        return false;
    entry->insertTo(m_head);
    object->message(QKN_undoChanged, nullptr, true, false, false);
    return true;
}

void QKUndoList::freeAll() {
    while (m_head != nullptr) {
        QKUndoEntry *entry = m_head;
        // Off the list before it goes: freeing a deleted control reaches this list again.
        entry->remove(m_head);
        delete entry;
    }
}

bool QKUndoList::remove(QKObject *object) {
    QKUndoEntry *entry = m_head;
    // The entries form a ring and the loop tests its end last, so an empty list has to be answered
    // first.
    if (entry == nullptr)
        return false;
    do {
        if (entry->getObject() == object) {
            entry->remove(m_head);
            delete entry;
            return true;
        }
        entry = static_cast<QKUndoEntry *>(entry->next());
    } while (entry != m_head);
    return false;
}

void QKUndoList::forget(QKObject *object) {
    bool found = true;
    // Each removal may move the head, so the search starts over and ends only after a full round
    // without a match.
    while (found && m_head != nullptr) {
        found = false;
        QKUndoEntry *entry = m_head;
        do {
            if (entry->getObject() == object) {
                entry->remove(m_head);
                // Without this the destructor would call freeUndo on an object already being
                // destroyed and, for kind 2, delete it a second time.
                entry->clearObject();
                delete entry;
                found = true;
                break;
            }
            entry = static_cast<QKUndoEntry *>(entry->next());
        } while (entry != m_head);
    }
}

QKObject *QKUndoList::getObject() const {
    return m_head != nullptr ? m_head->getObject() : nullptr;
}

QKUndoRecord *QKUndoList::getRecord() const {
    return m_head != nullptr ? m_head->getRecord() : nullptr;
}

bool QKUndoList::undo() {
    if (m_head == nullptr)
        return false;
    QKUndoEntry *done = nullptr;
    while (m_head != nullptr) {
        QKUndoEntry *entry = m_head;
        // The entry is off the list while its object works, so a call that empties the list
        // meanwhile cannot free it.
        entry->remove(m_head);
        entry->getObject()->undo(entry->getRecord());
        // Inserting at the front reverses the order: A, B, C is kept as C, B, A, and the next undo
        // starts with C.
        entry->insertTo(done);
    }
    // Entries that handlers recorded meanwhile follow the reversed edit.
    QKUndoEntry *recorded = m_head;
    m_head = done;
    if (recorded != nullptr)
        recorded->appendTo(m_head);
    return true;
}

// Another entry's object lies inside this entry's (a deleted control of a deleted group):
// that entry goes first, since this one frees the parent the other's control still names.
static bool HoldsAnother(QKUndoEntry *head, QKObject *object) {
    QKUndoEntry *entry = head;
    do {
        QKObject *other = entry->getObject();
        // A null object belongs to a forgotten entry, which has no parents to follow.
        if (other != nullptr && other != object)
            for (QKObject *o = other->getParent(); o != nullptr; o = o->getParent())
                if (o == object)
                    return true;
        entry = static_cast<QKUndoEntry *>(entry->next());
    } while (entry != head);
    return false;
}

void QKUndoList::freeEntriesOfStack(QKStack *stack) {
    bool found = true;
    while (found && m_head != nullptr) {
        found = false;
        QKUndoEntry *entry = m_head;
        do {
            QKObject *object = entry->getObject();
            // With a deleted group and a deleted button inside it, the group's entry is passed
            // over until the button's has gone; the restart then finds the group free to go.
            if (object != nullptr && object->getStack() == stack && !HoldsAnother(m_head, object)) {
                entry->remove(m_head);
                delete entry;
                found = true;
                break;
            }
            entry = static_cast<QKUndoEntry *>(entry->next());
        } while (entry != m_head);
    }
}

uint32_t QKUndoList::count() const {
    uint32_t n = 0;
    QKUndoEntry *entry = m_head;
    if (entry == nullptr)
        return 0;
    do {
        n++;
        entry = static_cast<QKUndoEntry *>(entry->next());
    } while (entry != m_head);
    return n;
}
