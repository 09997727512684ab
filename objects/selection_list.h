// The selection: the objects chosen in the edit tools, controls of one card or a single
// card or stack, in order (the first is the top). Each object is marked selected while its
// node is in the list. The list performs the edit operations on the whole selection:
// delete with undo, cut and copy to the clipboard, duplicate, group, drag with the pointer,
// sort into layer order, list the long ids, redraw.
#pragma once

#include "foundation/foundation.h"
#include "objects/list_node.h"

#include <cstdint>

class QKGroup;
class QKObject;
class QKStack;

// Execution errors of grouping: a shared group, objects of different parents.
constexpr uint16_t kQKExecErrorGroupShared = 723;
constexpr uint16_t kQKExecErrorGroupParents = 782;

// The "result" text when the clipboard could not be written.
extern const char *const kQKSelectionClipboardFailure;

class QKSelectionNode : public QKListNode {
public:
    // Selects the object.
    explicit QKSelectionNode(QKObject *object);
    // Deselects the object, unless the pointer was cleared first (a deleted object).
    ~QKSelectionNode() override;

    QKObject *getObject() const { return m_object; }
    void clearObject() { m_object = nullptr; }

private:
    QKObject *m_object;
};

class QKSelectionList {
public:
    QKSelectionList() = default;
    QKSelectionList(const QKSelectionList &) = delete;
    QKSelectionList &operator=(const QKSelectionList &) = delete;
    ~QKSelectionList();

    // Empties the list (unless locked), frees the undo list and, when asked and something
    // was selected, sends "selectedObjectChanged" to the last object removed.
    void clear(bool send_message);
    void clearSilently() { clear(false); }
    // Another stack's object, or a card or stack selection, first empties an unlocked list.
    void add(QKObject *object, bool send_message);
    // Nothing when the object is not selected; the message goes before the deselect.
    void remove(QKObject *object, bool send_message);
    // Takes a destroyed object out without deselecting or sending anything.
    void forget(QKObject *object);
    // Unless locked, empties silently and frees the undo list; then adds with a message.
    void replace(QKObject *object);
    void moveToTop(QKObject *object);
    // The first selected object (null when none), remembered as the iteration cursor.
    QKObject *getFirst();
    uint32_t count() const;
    bool contains(QKObject *object) const;
    QKSelectionNode *getHead() const { return m_head; }

    // Deletes the selected controls with one kind-2 undo entry each (cards and stacks are
    // only dropped); "selectedObjectChanged" once, to the stack. False when empty.
    bool deleteObjects();
    // The selection as an object pickle on the clipboard. When the clipboard could not be
    // written, "the result" becomes "can't write to clipboard", the answer is false and
    // nothing is deleted.
    bool copy();
    // Copies, then deletes the selected objects into the deletion pool.
    bool cut();
    // Replaces the selection by copies attached in place; answers the focus object's copy
    // (sent "selectedObjectChanged") or null.
    QKObject *duplicate(QKObject *focus);
    // Groups the selected controls of one parent into a new group, which becomes the
    // selection. Errors 723 and 782 at the line and column; a failure changes nothing.
    bool group(uint16_t line, uint16_t column);

    // Dragging: the origin (and whether the first movement duplicates), the pointer's
    // moves, and the undo entries of the whole move (false when it did not move).
    void setDragOrigin(int16_t x, int16_t y, bool duplicate);
    void dragTo(int16_t x, int16_t y);
    bool recordMove();

    // Relinks the nodes in ascending layer order on their card.
    void sortByLayer();
    // The long ids, one a line (empty when nothing is selected).
    bool getLongIds(QKStringRef &r_ids);
    // Redraws the selected controls whole, or the window of a selected card or stack.
    void redraw();

    // While locked, the operations that would empty the selection leave it unchanged.
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    bool getDuplicateOnDrag() const { return m_duplicate; }
    int16_t getDragStartX() const { return m_start_x; }
    int16_t getDragStartY() const { return m_start_y; }
    int16_t getDragCurrentX() const { return m_current_x; }
    int16_t getDragCurrentY() const { return m_current_y; }

private:
    QKSelectionNode *findNode(QKObject *object) const;
    // Empties the list ignoring the lock; answers the last object removed.
    QKObject *destroyAll();

    uint32_t m_reserved = 0;
    QKSelectionNode *m_head = nullptr;
    QKSelectionNode *m_cursor = nullptr;
    int16_t m_start_x = 0, m_start_y = 0, m_current_x = 0, m_current_y = 0;
    bool m_locked = false;
    bool m_duplicate = false;
};

// The engine's one selection: made at engine open, destroyed at close; null outside.
extern QKSelectionList *QKselectionlist;
// The groups emptied by ungroup, which grouping takes before it makes a new group.
extern QKGroup *QKemptiedgroups;
// Engine close: the selection (deselecting silently), the undo list and the emptied groups
// are destroyed.
void QKSelectionListDestroy();
