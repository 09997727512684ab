// The undo list: the entries of the last edit, each an object and a record that the
// object's own undo operation knows how to reverse. Undoing performs every entry and keeps
// them reversed, so that the next undo redoes the edit. Every new edit frees the list
// before it records, so the list always describes one edit.
#pragma once

#include "objects/list_node.h"
#include "util/geometry.h"

#include <cstdint>

class QKObject;
class QKStack;

// Undo kinds. One zero-filled record size for every kind: 0 a move (dx, dy, the distance
// moved), 1 a resize (the rectangle before), 2 a deleted control (its layer on its card;
// the entry owns the control), 3 that control restored by an undo, 4-7 field text edits
// (their paragraphs owned by the entry).
constexpr uint32_t kQKUndoMove = 0;
constexpr uint32_t kQKUndoResize = 1;
constexpr uint32_t kQKUndoDeleted = 2;
constexpr uint32_t kQKUndoRestored = 3;
constexpr uint32_t kQKUndoTextFirst = 4;
constexpr uint32_t kQKUndoTextLast = 7;
struct QKUndoRecord {
    uint32_t kind;
    int16_t dx, dy;   // a move
    QKRectangle rect; // a resize
    uint16_t layer;   // a deleted control
    void *owned;      // a text edit's paragraphs
};

// Frees a text edit's paragraphs; the field installs it (none before: nothing to free).
extern void (*QKUndoFreeParagraphsHook)(void *paragraphs);

class QKUndoEntry : public QKListNode {
public:
    QKUndoEntry(QKObject *object, const QKUndoRecord &record) : m_object(object), m_record(record) {}
    // The object's free-undo, then the owned control (kind 2) or paragraphs (4-7).
    ~QKUndoEntry() override;

    QKObject *getObject() const { return m_object; }
    QKUndoRecord *getRecord() { return &m_record; }
    // For an object being destroyed: the entry then frees only what its record owns.
    void clearObject() { m_object = nullptr; }

private:
    QKObject *m_object;
    QKUndoRecord m_record;
};

class QKUndoList {
public:
    QKUndoList() = default;
    QKUndoList(const QKUndoList &) = delete;
    QKUndoList &operator=(const QKUndoList &) = delete;
    ~QKUndoList() { clear(); }

    // Appends an entry (a copy of the record) and sends "undoChanged" to the object; false
    // (nothing recorded, nothing sent) when memory runs out.
    bool add(QKObject *object, const QKUndoRecord &record);
    // The same at the front: an edit made of entries whose later ones depend on the earlier
    // (text offsets) is undone newest first, and redone (the list reversed) oldest first.
    bool addFirst(QKObject *object, const QKUndoRecord &record);
    // Destroys every entry.
    void freeAll();
    // Destroys the first entry of the object, when there is one; true when there was.
    bool remove(QKObject *object);
    // Drops every entry of an object being destroyed, without calling or freeing it.
    void forget(QKObject *object);
    // The object and record of the first entry, or null.
    QKObject *getObject() const;
    QKUndoRecord *getRecord() const;
    // Performs every entry from the front, keeping them in reverse order; false when empty.
    bool undo();
    // Destroys every entry (engine close).
    void clear() { freeAll(); }
    // Destroys every entry whose object belongs to the stack: run before the stack goes,
    // so that no entry outlives the objects it names.
    void freeEntriesOfStack(QKStack *stack);

    bool isEmpty() const { return m_head == nullptr; }
    uint32_t count() const;
    // The entries, front to back (tests and the gestures read them).
    QKUndoEntry *getHead() const { return m_head; }

private:
    QKUndoEntry *m_head = nullptr;
};

// The engine's one undo list: made at engine open, destroyed at close; null outside.
extern QKUndoList *QKundolist;
