// The selection (see selection_list.h).
#include "objects/selection_list.h"

#include "images/image.h"
#include "objects/control.h"
#include "objects/object_handle.h"
#include "objects/object_list.h"
#include "objects/undo_list.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/transfer_data.h"
#include "script/error_list.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/object_pickle.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/field/text_state.h"
#include "util/geometry.h"

#include <new>

// Holds the selected objects as a ring of nodes and works on them as a set: delete, copy, cut,
// duplicate, group and drag. Creating a node selects its object and destroying it deselects the
// object, so the selected state follows the node's life unless clearObject has cut the tie first.
// Deleting, cutting, duplicating and recording a move first take the nodes off the ring or hold
// the objects by handles, since handlers may change the selection meanwhile. Deletions and moves
// are recorded in QKundolist, and sortByLayer sets the order in which objects are deleted,
// duplicated or grouped.
QKSelectionList *QKselectionlist;
QKGroup *QKemptiedgroups;

const char *const kQKSelectionClipboardFailure = "can't write to clipboard";

namespace {

// Relies on the order of the type values: everything above the card type counts as a control and
// is cast to QKControl on the strength of this test.
bool IsControl(const QKObject *object) {
    return object->getType() > kQKObjectTypeCard;
}

void SendSelectionChanged(QKObject *object) {
    object->message(QKN_selectedObjectChanged, nullptr, true, false, false);
}

// The card a control sits on: its parent chain's card, else its stack's current card.
QKCard *CardOfObject(QKObject *object) {
    for (QKObject *o = object->getParent(); o != nullptr; o = o->getParent())
        if (o->getType() == kQKObjectTypeCard)
            return static_cast<QKCard *>(o);
    return object->getCard(0);
}

// The object's layer on its card (counting controls up to it); 0 when it is not there.
uint16_t LayerOnCard(QKObject *object) {
    // A card or stack gets 0 like a control that was not found, so sortByLayer puts such objects
    // before the controls that have a layer.
    if (!IsControl(object))
        return 0;
    QKCard *card = CardOfObject(object);
    uint16_t count = 0;
    if (card == nullptr || !card->countControls(kQKObjectTypeAnyControl, kQKScopeNone, object, count, false))
        return 0;
    return count;
}

// Sends "selectedObjectChanged" to an object that a handler may have destroyed meanwhile.
void SendSelectionChangedIfAlive(QKObjectHandle *handle) {
    // Takes over the caller's handle: it is released here whether or not the object still exists,
    // so the caller must not use it again.
    if (handle == nullptr)
        return;
    if (handle->exists())
        SendSelectionChanged(handle->getObject());
    handle->release();
}

// A group inside a group that re-lays itself around its children takes a plain rectangle;
// everything else moves through its layer.
void MoveControlTo(QKControl *control, const QKRectangle &rect) {
    QKObject *parent = control->getParent();
    if (parent != nullptr && parent->getType() == kQKObjectTypeGroup &&
        (static_cast<QKGroup *>(parent)->getGroupBits() & kQKGroupBitLockUpdates) == 0) {
        control->setRect(rect);
        control->signalGroupBoundsChanged();
    } else {
        control->layerSetRect(rect);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Nodes.

QKSelectionNode::QKSelectionNode(QKObject *object) : m_object(object) {
    // The scope notes the object's state before select() changes it. A redraw asked for inside can
    // then tell, through selectionOnly, that nothing but selection bits differ.
    QKSelectionRedrawScope scope(object);
    m_object->select();
}

QKSelectionNode::~QKSelectionNode() {
    // A node whose object was cleared gets here with null; the scope accepts that and deselect is
    // skipped.
    QKSelectionRedrawScope scope(m_object);
    if (m_object != nullptr)
        m_object->deselect();
}

// ---------------------------------------------------------------------------------------
// Membership.

QKSelectionList::~QKSelectionList() {
    destroyAll();
}

QKSelectionNode *QKSelectionList::findNode(QKObject *object) const {
    QKSelectionNode *node = m_head;
    // The loop below reads a node before it tests for the end, so an empty ring has to return
    // first. The other ring walks here need the same guard.
    if (node == nullptr)
        return nullptr;
    do {
        if (node->getObject() == object)
            return node;
        node = static_cast<QKSelectionNode *>(node->next());
    } while (node != m_head);
    return nullptr;
}

QKObject *QKSelectionList::destroyAll() {
    QKObject *last = nullptr;
    // The cursor points into the ring, so it is dropped before the nodes are deleted.
    m_cursor = nullptr;
    while (m_head != nullptr) {
        QKSelectionNode *node = m_head;
        node->remove(m_head);
        // Remembers the object of the last node taken off, which lets clear send one message for
        // the whole selection. Deleting the node only deselects the object, so the pointer can
        // still be returned.
        if (node->getObject() != nullptr)
            last = node->getObject();
        delete node;
    }
    return last;
}

void QKSelectionList::clear(bool send_message) {
    // A locked selection ignores the call altogether: the nodes stay, the undo list is kept and no
    // message goes out.
    if (m_locked)
        return;
    m_reserved = 0;
    QKObject *last = destroyAll();
    if (QKundolist != nullptr)
        QKundolist->freeAll();
    if (send_message && last != nullptr)
        SendSelectionChanged(last);
}

void QKSelectionList::add(QKObject *object, bool send_message) {
    if (object == nullptr)
        return;
    if (m_head != nullptr && !m_locked) {
        QKObject *first = m_head->getObject();
        // The first node decides whether the old selection can stay. With a card selected, adding
        // a button drops the card; with a button selected, adding one from another stack drops the
        // first button. While the list is locked this test is skipped and the new object joins the
        // old ones.
        if (first != nullptr && (first->getStack() != object->getStack() || !IsControl(first))) {
            destroyAll();
            if (QKundolist != nullptr)
                QKundolist->freeAll();
        }
    }
    // Selecting objects takes the text selection away from the active field.
    if (QKField *field = QKactivefield)
        field->clearSelection(true, true);
    // One node an object: a second add only repeats the message.
    if (findNode(object) == nullptr) {
        QKSelectionNode *node = new (std::nothrow) QKSelectionNode(object);
        // Without memory for the node the object was never selected, so the call ends before the
        // message.
        if (node == nullptr)
            return;
        node->appendTo(m_head);
    }
    if (send_message)
        SendSelectionChanged(object);
}

void QKSelectionList::remove(QKObject *object, bool send_message) {
    QKSelectionNode *node = findNode(object);
    if (node == nullptr)
        return;
    // The node is about to be deleted, so a cursor resting on it must go first.
    if (m_cursor == node)
        m_cursor = nullptr;
    node->remove(m_head);
    if (send_message)
        SendSelectionChanged(object);
    delete node;
}

void QKSelectionList::forget(QKObject *object) {
    QKSelectionNode *node = findNode(object);
    if (node == nullptr)
        return;
    if (m_cursor == node)
        m_cursor = nullptr;
    node->remove(m_head);
    // With the pointer cleared, the node's destructor does not call deselect, so the object is not
    // touched. This is the difference from remove, along with sending no message.
    node->clearObject();
    delete node;
}

void QKSelectionList::replace(QKObject *object) {
    // On a locked list nothing is dropped, so the call then only adds the object to what is
    // already selected.
    if (!m_locked) {
        destroyAll();
        if (QKundolist != nullptr)
            QKundolist->freeAll();
    }
    add(object, true);
}

void QKSelectionList::moveToTop(QKObject *object) {
    QKSelectionNode *node = findNode(object);
    if (node != nullptr)
        node->toTop(m_head);
}

QKObject *QKSelectionList::getFirst() {
    // Asking for the first object also resets the cursor to the head, or to null for an empty
    // list.
    m_cursor = m_head;
    return m_head != nullptr ? m_head->getObject() : nullptr;
}

uint32_t QKSelectionList::count() const {
    // There is no stored total: each call walks the ring. Nodes without an object count too, so an
    // array sized by this has room for every node.
    uint32_t n = 0;
    QKSelectionNode *node = m_head;
    if (node == nullptr)
        return 0;
    do {
        n++;
        node = static_cast<QKSelectionNode *>(node->next());
    } while (node != m_head);
    return n;
}

bool QKSelectionList::contains(QKObject *object) const {
    // The null test is needed because findNode(nullptr) would match a node whose object was
    // cleared.
    return object != nullptr && findNode(object) != nullptr;
}

// ---------------------------------------------------------------------------------------
// Delete, copy, cut.

bool QKSelectionList::deleteObjects() {
    // Older records go even when nothing is selected, so that afterwards the undo list holds this
    // deletion alone.
    if (QKundolist != nullptr)
        QKundolist->freeAll();
    if (m_head == nullptr)
        return false;
    QKStack *stack = m_head->getObject() != nullptr ? m_head->getObject()->getStack() : nullptr;
    // The final message goes to the stack, which a handler may destroy during the deletions, so it
    // is held by a handle rather than by the bare pointer.
    QKObjectHandle *stack_handle = stack != nullptr ? stack->getHandle() : nullptr;
    // The entries go in ascending layer order, each with the layer it had before any was
    // deleted: undoing them front to back puts each back under the ones above it.
    sortByLayer();
    uint32_t n = count();
    // Allocated before anything is deleted: if memory runs out, the objects and their selection
    // are still there.
    uint16_t *layers = new (std::nothrow) uint16_t[n];
    if (layers == nullptr) {
        if (stack_handle != nullptr)
            stack_handle->release();
        return false;
    }
    QKSelectionNode *walk = m_head;
    for (uint32_t i = 0; i < n; i++) {
        // A separate pass is needed because each deletion shifts the layers above it. Controls on
        // layers 2 and 5 are recorded as 2 and 5; read after the first deletion, the second would
        // give 4.
        layers[i] = walk->getObject() != nullptr ? LayerOnCard(walk->getObject()) : 0;
        walk = static_cast<QKSelectionNode *>(walk->next());
    }
    // The nodes leave the list first: handlers that the deletions run may select again.
    QKSelectionNode *taken = m_head;
    m_head = nullptr;
    m_cursor = nullptr;
    // Every pass takes one node, with or without an object, so i stays in step with the order in
    // which layers was filled.
    for (uint32_t i = 0; taken != nullptr; i++) {
        QKSelectionNode *node = taken;
        node->remove(taken);
        QKObject *object = node->getObject();
        // A selected card or stack is not deleted here; its node just goes away, which deselects
        // it.
        if (object != nullptr && IsControl(object)) {
            QKUndoRecord record = {};
            record.kind = kQKUndoDeleted;
            record.layer = layers[i];
            if (object->deleteObject()) {
                // The deleted control now belongs to the undo list or the deletion pool, so the
                // node must let go of it before its destructor would deselect it.
                node->clearObject();
                // Without an entry to own it, the deleted control goes to the deletion pool.
                if (QKundolist == nullptr || !QKundolist->add(object, record))
                    object->scheduleDeletion(false);
            }
        }
        delete node;
    }
    delete[] layers;
    SendSelectionChangedIfAlive(stack_handle);
    return true;
}

// The selection as an object pickle on the clipboard; false (with the result set when the
// clipboard is at fault) when it could not be stored.
static bool StoreSelection(QKSelectionNode *head, uint32_t count) {
    QKObjectPickle *pickle = QKObjectPickleBegin(true);
    QKSelectionNode *node = head;
    // Needs a head that is not null; copy and cut both check for that before they call.
    do {
        QKObject *object = node->getObject();
        if (object != nullptr) {
            QKStack *stack = object->getStack();
            QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
            QKObjectPickleWrite(pickle, object, card != nullptr ? card->getId() : 0);
        }
        node = static_cast<QKSelectionNode *>(node->next());
    } while (node != head);
    QKDataRef data = nullptr;
    if (!QKObjectPickleFinish(pickle, data) || data == nullptr)
        return false;
    // An empty pickle counts as a failure, but QKresult is left alone because the clipboard was
    // not involved.
    if (QKDataIsEmpty(data)) {
        QKValueRelease(data);
        return false;
    }
    bool stored = QKclipboarddata != nullptr && QKclipboarddata->beginStore();
    if (stored) {
        stored = QKclipboarddata->store(kQKTransferTypeObjects, data);
        // One selected image also goes as a picture.
        QKObject *only = count == 1 ? head->getObject() : nullptr;
        if (stored && only != nullptr && only->getType() == kQKObjectTypeImage) {
            QKDataRef picture = nullptr;
            // The picture is an extra: when it cannot be made, the objects already stored still
            // count as a successful copy. When it is made but cannot be stored, the whole copy
            // fails.
            if (static_cast<QKImage *>(only)->copyAsCompressedData(picture)) {
                stored = QKclipboarddata->store(kQKTransferTypeImage, picture);
                QKValueRelease(picture);
            }
        }
        // endStore stands on the left of the && so that it runs even after a failed store; a
        // beginStore that succeeded is always matched by it.
        stored = QKclipboarddata->endStore() && stored;
    }
    QKValueRelease(data);
    if (!stored && QKresult != nullptr)
        QKresult->setNativeString(kQKSelectionClipboardFailure);
    return stored;
}

bool QKSelectionList::copy() {
    if (m_head == nullptr)
        return false;
    return StoreSelection(m_head, count());
}

bool QKSelectionList::cut() {
    // Storing comes before any deletion, so a clipboard failure leaves both the objects and the
    // selection as they were.
    if (m_head == nullptr || !StoreSelection(m_head, count()))
        return false;
    QKStack *stack = m_head->getObject() != nullptr ? m_head->getObject()->getStack() : nullptr;
    QKObjectHandle *stack_handle = stack != nullptr ? stack->getHandle() : nullptr;
    QKSelectionNode *taken = m_head;
    m_head = nullptr;
    m_cursor = nullptr;
    while (taken != nullptr) {
        QKSelectionNode *node = taken;
        node->remove(taken);
        QKObject *object = node->getObject();
        // Unlike deleteObjects, this takes cards and stacks as well as controls and writes no undo
        // record.
        if (object != nullptr && object->deleteObject()) {
            node->clearObject();
            // A stack waiting to be destroyed goes to the deletion pool instead.
            if (object->getType() == kQKObjectTypeStack && QKstackstodestroy != nullptr)
                QKstackstodestroy->remove(static_cast<QKStack *>(object));
            object->scheduleDeletion(false);
        }
        delete node;
    }
    SendSelectionChangedIfAlive(stack_handle);
    return true;
}

// ---------------------------------------------------------------------------------------
// Duplicate and group.

QKObject *QKSelectionList::duplicate(QKObject *focus) {
    sortByLayer();
    uint32_t n = count();
    // An empty selection gives a null array and returns just below, which also keeps the do-while
    // from starting on a null head.
    QKObjectHandle **handles = n != 0 ? new (std::nothrow) QKObjectHandle *[n] : nullptr;
    if (handles == nullptr)
        return nullptr;
    uint32_t taken = 0;
    QKSelectionNode *node = m_head;
    do {
        QKObject *object = node->getObject();
        if (object != nullptr) {
            QKObjectHandle *handle = object->getHandle();
            if (handle != nullptr)
                handles[taken++] = handle;
        }
        node = static_cast<QKSelectionNode *>(node->next());
    } while (node != m_head);
    // Comes after the handles are collected, because clearing destroys the nodes the objects were
    // read from.
    clear(false);
    QKObjectHandle *focus_copy = nullptr;
    for (uint32_t i = 0; i < taken; i++) {
        QKObject *object = handles[i]->getObject();
        if (object != nullptr && IsControl(object)) {
            QKControl *source = static_cast<QKControl *>(object);
            QKControl *copy = nullptr;
            if (source->cloneAttached(0, 0, copy) && copy != nullptr) {
                source->deselect();
                // The copies join the selection silently; a single message follows at the end,
                // sent to the copy of focus. If focus was not selected or could not be cloned, the
                // result is null even though other copies may have been made.
                add(copy, false);
                if (object == focus && focus_copy == nullptr)
                    focus_copy = copy->getHandle();
            }
        }
        handles[i]->release();
    }
    delete[] handles;
    QKObject *result = nullptr;
    if (focus_copy != nullptr) {
        if (focus_copy->exists()) {
            result = focus_copy->getObject();
            SendSelectionChanged(result);
            // The message's handler may have deleted it.
            if (!focus_copy->exists())
                result = nullptr;
        }
        focus_copy->release();
    }
    return result;
}

// The group that grouping fills: one emptied by ungroup, else a copy of the group template,
// else a new group.
static QKGroup *TakeGroup() {
    if (QKemptiedgroups != nullptr) {
        QKGroup *group = QKemptiedgroups;
        // Once off this ring the group belongs to the caller, and QKSelectionListDestroy will not
        // delete it.
        group->remove(QKemptiedgroups);
        return group;
    }
    QKObject *group_template = QKtemplates[10 - kQKTemplateKindFirst];
    if (group_template != nullptr && group_template->getType() == kQKObjectTypeGroup)
        return static_cast<QKGroup *>(static_cast<QKControl *>(group_template)->clone(false, 0, 0));
    return new (std::nothrow) QKGroup();
}

bool QKSelectionList::group(uint16_t line, uint16_t column) {
    if (QKresult != nullptr)
        QKresult->clear();
    QKObject *first = m_head != nullptr ? m_head->getObject() : nullptr;
    // Nothing that can be grouped is not an error: the call returns true and changes nothing. The
    // range test relies on the control types lying between group and field in value.
    if (first == nullptr || first->getType() < kQKObjectTypeGroup || first->getType() > kQKObjectTypeField)
        return true;
    QKObject *parent = first->getParent();
    QKSelectionNode *node = m_head;
    // The whole selection is checked before anything moves, so a refusal leaves each control with
    // its parent and still selected.
    do {
        QKObject *object = node->getObject();
        if (object != nullptr && object->getType() == kQKObjectTypeGroup &&
            object->getFlag(kQKGroupFlagSharedBehavior)) {
            if (QKexecutionerrors != nullptr)
                QKexecutionerrors->addCode(kQKExecErrorGroupShared, line, column);
            return false;
        }
        if (object == nullptr || !IsControl(object) || object->getParent() != parent) {
            if (QKexecutionerrors != nullptr)
                QKexecutionerrors->addCode(kQKExecErrorGroupParents, line, column);
            return false;
        }
        node = static_cast<QKSelectionNode *>(node->next());
    } while (node != m_head);
    // Controls on a card have the stack (or the card) as parent; grouped ones their group.
    QKGroup *outer = parent != nullptr && parent->getType() == kQKObjectTypeGroup ? static_cast<QKGroup *>(parent) : nullptr;
    QKCard *card = outer == nullptr ? CardOfObject(first) : nullptr;
    if (card == nullptr && outer == nullptr)
        return false;
    // The group comes first: without it the controls stay where they are.
    QKGroup *group = TakeGroup();
    if (group == nullptr)
        return false;
    // The controls are taken off in this order and appended to the ring one by one, so the group's
    // children keep their order from lowest layer to highest.
    sortByLayer();
    QKStack *stack = first->getStack();
    QKControl *ring = nullptr;
    while (m_head != nullptr) {
        QKSelectionNode *taken = m_head;
        taken->remove(m_head);
        // The control is read before its node is deleted. That deletion deselects it, so in the
        // end only the new group is selected.
        QKControl *control = static_cast<QKControl *>(taken->getObject());
        delete taken;
        if (card != nullptr) {
            card->removeControl(control, true);
            if (stack != nullptr)
                stack->removeControl(control);
        } else {
            outer->removeControl(control);
            control->close();
        }
        // The control carries its own list links, so it has to leave its old owner before it can
        // join this ring.
        control->appendTo(ring);
    }
    m_cursor = nullptr;
    if (card != nullptr) {
        group->makeGroup(ring, card);
    } else {
        // A reused group or a copy of the template may come from another stack; it then needs an
        // id from this one before it is added.
        if (stack != nullptr && group->getStack() != stack)
            group->setId(stack->newId());
        group->setParent(outer);
        // The children go in before computeBounds, which has nothing to measure without them, and
        // the group is opened only if the group around it is open.
        group->setChildren(ring);
        group->computeBounds(false);
        outer->addControl(group, nullptr);
        if (outer->getOpenCount() != 0)
            group->open();
    }
    QKSelectionNode *selected = new (std::nothrow) QKSelectionNode(group);
    // Without memory for a node the grouping still stands and reports success; the group is just
    // not selected.
    if (selected != nullptr)
        selected->appendTo(m_head);
    SendSelectionChanged(group);
    return true;
}

// ---------------------------------------------------------------------------------------
// Dragging.

void QKSelectionList::setDragOrigin(int16_t x, int16_t y, bool duplicate) {
    if (m_head == nullptr)
        return;
    // Start and current are set equal, so recordMove sees no movement until dragTo has changed the
    // current point.
    m_start_x = m_current_x = x;
    m_start_y = m_current_y = y;
    m_duplicate = duplicate;
}

void QKSelectionList::dragTo(int16_t x, int16_t y) {
    QKObject *first = m_head != nullptr ? m_head->getObject() : nullptr;
    if (first == nullptr)
        return;
    int32_t moved_x = m_current_x - m_start_x, moved_y = m_current_y - m_start_y;
    const QKRectangle &r = first->getRect();
    // Positions are worked out from where the drag began, so snapping errors do not add up. Say
    // the drag began at x 50 with the object's left at 100, and the current x is 56 with the left
    // at 106. A pointer at 63 asks for left 113; if that snaps to 112, pointer_x is 62 and dx is
    // 6, which puts the object at 112.
    int32_t start_left = r.x - moved_x, start_top = r.y - moved_y;
    int32_t left = QKSnapToGrid(int16_t(start_left + (x - m_start_x)));
    int32_t top = QKSnapToGrid(int16_t(start_top + (y - m_start_y)));
    int16_t pointer_x = int16_t(m_start_x + (left - start_left));
    int16_t pointer_y = int16_t(m_start_y + (top - start_top));
    // The copy waits for the first step that really moves the object, so a click without a drag
    // duplicates nothing. The flag is cleared first, which keeps the repeated call below out of
    // this branch.
    if (m_duplicate && (left != r.x || top != r.y)) {
        m_duplicate = false;
        QKObjectHandle *source_handle = first->getHandle();
        // Read before duplicating: deselecting the source clears its moving bit, and the
        // copy needs it to go on following the pointer.
        uint32_t bits = kQKControlStatePressed | kQKControlStateMoving;
        uint32_t held = first->getState() & bits;
        QKObject *copy = duplicate(first);
        if (copy != nullptr) {
            // The copy may have inherited the location lock, and the loop below skips locked
            // controls.
            copy->setFlag(false, kQKObjectFlagLockLocation);
            copy->takeMouseFocus(true);
            if (source_handle != nullptr && source_handle->exists())
                source_handle->getObject()->setState(false, bits);
            copy->setState(true, held);
        }
        if (source_handle != nullptr)
            source_handle->release();
        // The selection has changed, so the step is worked out again from its new first object
        // instead of from r and the offsets read above.
        dragTo(x, y);
        return;
    }
    // Only the first object is snapped. The others move by the same dx and dy, which keeps the
    // distances between moving objects unchanged.
    int32_t dx = pointer_x - m_current_x, dy = pointer_y - m_current_y;
    QKSelectionNode *node = m_head;
    if (dx != 0 || dy != 0) {
        do {
            QKObject *object = node->getObject();
            if (object != nullptr && IsControl(object) && !object->getFlag(kQKObjectFlagLockLocation)) {
                QKRectangle moved = object->getRect();
                moved.x = int16_t(moved.x + dx);
                moved.y = int16_t(moved.y + dy);
                MoveControlTo(static_cast<QKControl *>(object), moved);
            }
            node = static_cast<QKSelectionNode *>(node->next());
        } while (node != m_head);
    }
    // The snapped point is kept rather than the raw pointer, because the next step takes the
    // distance already moved from it.
    m_current_x = pointer_x;
    m_current_y = pointer_y;
}

bool QKSelectionList::recordMove() {
    // A drag that ended where it began returns before freeAll, so the earlier undo records survive
    // it.
    if (m_head == nullptr || (m_current_x == m_start_x && m_current_y == m_start_y))
        return false;
    if (QKundolist == nullptr)
        return false;
    QKundolist->freeAll();
    QKUndoRecord record = {};
    record.kind = kQKUndoMove;
    // One record with the whole travel serves all the objects: a drag from x 50 to a snapped 62
    // stores dx 12.
    record.dx = int16_t(m_current_x - m_start_x);
    record.dy = int16_t(m_current_y - m_start_y);
    // "undoChanged" runs handlers, which may change the selection: the objects are held
    // by weak handles first.
    uint32_t n = count();
    QKObjectHandle **handles = new (std::nothrow) QKObjectHandle *[n];
    if (handles == nullptr)
        return false;
    uint32_t taken = 0;
    QKSelectionNode *node = m_head;
    do {
        // The index moves on only when a handle was obtained, so the array has no gaps and the
        // loop below can use and release exactly the first taken entries.
        if (node->getObject() != nullptr && (handles[taken] = node->getObject()->getHandle()) != nullptr)
            taken++;
        node = static_cast<QKSelectionNode *>(node->next());
    } while (node != m_head);
    for (uint32_t i = 0; i < taken; i++) {
        // Adding an earlier entry may have run a handler that destroyed this object, so it is
        // tested just before use.
        if (handles[i]->exists())
            QKundolist->add(handles[i]->getObject(), record);
        handles[i]->release();
    }
    delete[] handles;
    return true;
}

// ---------------------------------------------------------------------------------------
// Order, ids, redraw.

void QKSelectionList::sortByLayer() {
    uint32_t n = count();
    if (n < 2)
        return;
    struct Entry {
        QKSelectionNode *node;
        uint16_t layer;
    };
    // If memory runs out the selection simply keeps its present order; callers get no sign of it.
    Entry *entries = new (std::nothrow) Entry[n];
    if (entries == nullptr)
        return;
    QKSelectionNode *node = m_head;
    for (uint32_t i = 0; i < n; i++) {
        // Each layer is looked up once and kept, because finding it means counting through the
        // card's controls.
        entries[i] = {node, LayerOnCard(node->getObject() != nullptr ? node->getObject() : nullptr)};
        node = static_cast<QKSelectionNode *>(node->next());
    }
    // Stable: equal layers keep their selection order.
    for (uint32_t i = 1; i < n; i++) {
        Entry e = entries[i];
        uint32_t j = i;
        // The strict comparison is what keeps equal layers in order: 5, 2a, 2b becomes 2a, 5, 2b
        // and then 2a, 2b, 5, since 2b stops behind 2a.
        while (j > 0 && entries[j - 1].layer > e.layer) {
            entries[j] = entries[j - 1];
            j--;
        }
        entries[j] = e;
    }
    // All nodes come off before the first goes back, so the appends rebuild the ring in sorted
    // order. No node is deleted, so the objects stay selected and the cursor still points at a
    // valid node.
    for (uint32_t i = 0; i < n; i++)
        entries[i].node->remove(m_head);
    for (uint32_t i = 0; i < n; i++)
        entries[i].node->appendTo(m_head);
    delete[] entries;
}

bool QKSelectionList::getLongIds(QKStringRef &r_ids) {
    QKStringRef ids = nullptr;
    if (!QKStringCreateMutable(0, ids))
        return false;
    QKSelectionNode *node = m_head;
    bool first = true;
    if (node != nullptr) {
        do {
            QKObject *object = node->getObject();
            if (object != nullptr) {
                QKStringRef id = nullptr;
                bool ok = object->getNameProperty(kQKNameFormLongId, id);
                // The line break goes in front of every id but the first, so two objects give two
                // lines with no break at the end. A failed name lookup stops the chain before id
                // is used.
                ok = ok && (first || QKStringAppendChar(ids, u'\n')) && QKStringAppend(ids, id);
                if (id != nullptr)
                    QKValueRelease(id);
                if (!ok) {
                    // On failure the partial text is released and r_ids is left as it was. An
                    // empty selection is a success with an empty string, and the caller then owns
                    // the string.
                    QKValueRelease(ids);
                    return false;
                }
                first = false;
            }
            node = static_cast<QKSelectionNode *>(node->next());
        } while (node != m_head);
    }
    r_ids = ids;
    return true;
}

void QKSelectionList::redraw() {
    QKSelectionNode *node = m_head;
    if (node == nullptr)
        return;
    do {
        QKObject *object = node->getObject();
        if (object != nullptr) {
            // A control redraws only its own layer area; for a card or stack the whole stack is
            // marked dirty.
            if (IsControl(object)) {
                static_cast<QKControl *>(object)->layerRedrawAll();
            } else if (QKStack *stack = object->getStack(); stack != nullptr) {
                stack->dirtyAll();
            }
        }
        node = static_cast<QKSelectionNode *>(node->next());
    } while (node != m_head);
}

void QKSelectionListDestroy() {
    // Deleting the list destroys its nodes, which deselects the objects still in it. The globals
    // are set to null afterwards because other code tests them before use.
    delete QKselectionlist;
    QKselectionlist = nullptr;
    delete QKundolist;
    QKundolist = nullptr;
    while (QKemptiedgroups != nullptr) {
        QKGroup *group = QKemptiedgroups;
        // Groups still waiting for reuse are owned by this ring, so each is unlinked, which moves
        // the head on, and then deleted.
        group->remove(QKemptiedgroups);
        delete group;
    }
}
