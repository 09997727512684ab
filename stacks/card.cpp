// The card (see card.h): construction, the layer order, lookups and filters, open, close,
// delete, clone and paste. The message walks and drawing are in card_messages.cpp.
#include "stacks/card.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "controls/player.h"
#include "objects/control.h"
#include "objects/deletion_guard.h"
#include "objects/engine_utilities.h"
#include "objects/object_handle.h"
#include "objects/object_list.h"
#include "objects/object_visitor.h"
#include "script/error_list.h"
#include "stacks/card_hooks.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/field/text_state.h"
#include "text/model/card_data.h"

#include <cstdio>
#include <new>

// Which of the card's references named an entry that removeControl took out without
// clearing them, so that setLayer can give them the control's new entry. The references
// themselves are cleared at once: the entry is freed.
constexpr uint8_t kRefKeyFocus = 0x1;
constexpr uint8_t kRefPreviousKeyFocus = 0x2;
constexpr uint8_t kRefMouse = 0x4;
// The card and control are compared by address and not followed, so the record may outlive either
// as long as nobody reads through it.
struct QKLastRemovedEntry {
    QKCard *card;
    QKControl *control;
    uint8_t references;
};
// One record for the whole program, so it holds just the latest removal. It is filled by
// removeControl without clearing, used up by setLayer on the same card and control, and reset when
// its card is destroyed, since a new card could get the same address.
static QKLastRemovedEntry s_last_removed;

static bool IsGroup(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeGroup;
}

static bool IsSharedGroup(const QKObject *object) {
    return IsGroup(object) && object->getFlag(kQKGroupFlagSharedBehavior);
}

// A control's own handler, or one of a group's children's at any depth, is running.
static bool HasRunningHandler(QKControl *control) {
    // A group's own handler counts too, so the test on the control itself comes before the descent
    // into its children. The children form a ring, and the walk ends when it is back at the first
    // one.
    if (control->getRunningHandlerDepth() != 0)
        return true;
    if (!IsGroup(control))
        return false;
    QKControl *child = static_cast<QKGroup *>(control)->getChildren();
    if (child == nullptr)
        return false;
    QKControl *first = child;
    do {
        if (HasRunningHandler(child))
            return true;
        child = static_cast<QKControl *>(child->next());
    } while (child != first);
    return false;
}

// Calls the body with the control of every entry that has one, bottom first.
template <typename F> static void EachControl(QKObjectRef *head, F body) {
    // The ring is walked until it returns to the head that was passed in, so the body must not
    // unlink that head or free the entry being visited: the next entry is read after the body
    // returns.
    QKObjectRef *entry = head;
    if (entry == nullptr)
        return;
    do {
        QKControl *control = entry->getObject();
        if (control != nullptr)
            body(control);
        entry = entry->nextRef();
    } while (entry != head);
}

static void PushCantDelete() {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(kQKErrorCantDelete, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Construction and destruction.

QKCard::QKCard() {
    setFlag(false, kQKCardFlagShowBorder);
}

// Copies the entries' ids in the same order but binds no controls. cloneControls relies on that
// order to pair the two rings, and a clone without controls throws the entries away again.
QKCard::QKCard(const QKCard &source) : QKObject(source) {
    QKObjectRef *entry = source.m_objects;
    if (entry == nullptr)
        return;
    do {
        QKObjectRef *copy = new (std::nothrow) QKObjectRef(this, entry->getId());
        if (copy != nullptr)
            copy->appendTo(m_objects);
        entry = entry->nextRef();
    } while (entry != source.m_objects);
}

QKCard::~QKCard() {
    // A card that goes sends nothing while it closes: its stack may be going too.
    setState(true, kQKObjectStateNoMessages);
    // The player and the object lists are told while the card is still whole; the entries and the
    // saved data go last.
    QKPlayerForgetCard(this);
    // A card can be open more than once, and each close takes back one open.
    while (getOpenCount() != 0)
        close();
    QKObjectListsForgetCard(this);
    freeEntries();
    QKCardDataFreeAll(m_saved_data);
    if (s_last_removed.card == this)
        s_last_removed = {};
}

// An owning card deletes its controls with the entries (shared groups stay where they are).
void QKCard::freeEntries() {
    // Read once before the loop, so that every entry is treated alike while the ring is taken
    // apart.
    bool owns = ownsControls();
    // These point at entries, so they are cleared before the first one is freed.
    m_key_focus = m_previous_key_focus = m_mouse_entry = nullptr;
    while (m_objects != nullptr) {
        QKObjectRef *entry = m_objects;
        entry->remove(m_objects);
        // An owned control is reached through the cached pointer, with no lookup by id: the stack
        // need not list it. The pointer must be read before the entry that holds it is deleted.
        QKControl *control = owns ? entry->getCachedObject() : nullptr;
        delete entry;
        m_entry_generation++;
        if (control != nullptr && !IsSharedGroup(control))
            delete control;
    }
}

uint32_t QKCard::getType() const {
    return kQKObjectTypeCard;
}

const char *QKCard::getTypeString() const {
    return "card";
}

bool QKCard::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    // A non-zero part id that is not this card's skips the card and its controls. The answer is
    // still true, because false means that the visitor wants the whole walk stopped.
    if (part_id != 0 && part_id != getId())
        return true;
    // Style 1 reports the card before its controls; with other styles the card comes after them,
    // in the return at the end.
    if (style == 1 && !visitor.onCard(this))
        return false;
    QKObjectRef *entry = m_objects;
    if (entry != nullptr) {
        do {
            if (!entry->visit(style, part_id, visitor))
                return false;
            entry = entry->nextRef();
        } while (entry != m_objects);
    }
    return style == 1 || visitor.onCard(this);
}

// ---------------------------------------------------------------------------------------
// Entries.

QKObjectRef *QKCard::newEntry(QKControl *control) {
    // The entry is not linked yet: the caller chooses its place and must handle null when memory
    // runs out.
    QKObjectRef *entry = new (std::nothrow) QKObjectRef(this, control->getId());
    if (entry != nullptr)
        entry->setObject(control);
    return entry;
}

// The first entry, bottom first, that the test picks; or null.
template <typename F> static QKObjectRef *FirstEntry(QKObjectRef *head, F pick) {
    QKObjectRef *entry = head;
    if (entry == nullptr)
        return nullptr;
    do {
        if (pick(entry))
            return entry;
        entry = entry->nextRef();
    } while (entry != head);
    return nullptr;
}

QKObjectRef *QKCard::findEntry(QKControl *control) const {
    if (control == nullptr)
        return nullptr;
    // Compares the resolved object and not the id, so a control that merely shares an id with an
    // entry does not match.
    return FirstEntry(m_objects, [&](QKObjectRef *entry) { return entry->getObject() == control; });
}

bool QKCard::hasControlId(uint32_t id) const {
    return FirstEntry(m_objects, [&](QKObjectRef *entry) { return entry->getId() == id; }) != nullptr;
}

void QKCard::changeControlId(uint32_t old_id, uint32_t new_id) {
    QKObjectRef *entry = FirstEntry(m_objects, [&](QKObjectRef *e) { return e->getId() == old_id; });
    if (entry != nullptr)
        entry->setId(new_id);
}

void QKCard::rebindAll() {
    QKObjectRef *entry = m_objects;
    if (entry == nullptr)
        return;
    do {
        // Dropping the cached pointer first makes getObject find the control afresh instead of
        // answering the old one.
        entry->clearCache();
        entry->getObject();
        entry = entry->nextRef();
    } while (entry != m_objects);
}

void QKCard::clearCachedPointers() {
    // An owning card keeps its pointers: its controls may be in no stack's list, so a dropped
    // pointer could not be found again and freeEntries would have nothing to delete.
    if (ownsControls() || m_objects == nullptr)
        return;
    QKObjectRef *entry = m_objects;
    do {
        entry->clearCache();
        entry = entry->nextRef();
    } while (entry != m_objects);
}

void QKCard::clearCacheWhenIdle() {
    // An open card keeps its cached pointers. For a closed one, the lookups and walks that call
    // this have bound the entries just for their own use.
    if (getOpenCount() == 0)
        clearCachedPointers();
}

// Clears the references that name the entry.
void QKCard::forgetEntry(QKObjectRef *entry) {
    if (m_key_focus == entry)
        m_key_focus = nullptr;
    if (m_previous_key_focus == entry)
        m_previous_key_focus = nullptr;
    if (m_mouse_entry == entry) {
        m_mouse_entry = nullptr;
        // With no entry under the mouse there is nothing for the held button to belong to, so both
        // go together.
        m_button_held = false;
    }
}

// Removes entries whose control can no longer be found. The cache is cleared first, so that the
// test rests on a fresh lookup and not on an old pointer. Owning cards are left alone, as such a
// lookup could miss their controls and empty the card.
void QKCard::purgeEntries() {
    if (ownsControls() || m_objects == nullptr)
        return;
    QKObjectRef *entry = m_objects;
    // The end is fixed before anything is removed, because the head itself may go and could then
    // no longer serve as the end mark. The next entry is likewise read before the current one may
    // be freed.
    QKObjectRef *last = m_objects->prevRef();
    for (;;) {
        QKObjectRef *next = entry->nextRef();
        bool at_end = entry == last;
        entry->clearCache();
        if (entry->getObject() == nullptr) {
            forgetEntry(entry);
            entry->remove(m_objects);
            delete entry;
            m_entry_generation++;
        }
        if (at_end)
            break;
        entry = next;
    }
}

// Links the entry directly above another (below null: at the top), or at the head.
void QKCard::insertEntry(QKObjectRef *entry, QKObjectRef *below, bool at_head) {
    // An empty ring is handled as the head case whatever the caller asked, because there is then
    // no entry to link beside.
    if (at_head || m_objects == nullptr)
        entry->insertTo(m_objects);
    else if (below == nullptr)
        entry->appendTo(m_objects);
    else
        below->append(entry);
}

// ---------------------------------------------------------------------------------------
// Layer order.

QKObjectRef *QKCard::addControl(QKControl *control) {
    // On a closed card the control is neither opened nor given this card as parent; open does both
    // for every entry later. Unlike the form with a before control, this one does not touch the
    // stack's list.
    if (getOpenCount() != 0) {
        control->setParent(this);
        control->open();
    }
    QKObjectRef *entry = newEntry(control);
    if (entry == nullptr)
        return nullptr;
    entry->appendTo(m_objects);
    layerControlAdded(entry);
    return entry;
}

// The virtual form (groups being dissolved, undo): the control joins the stack's list too,
// below the before control's entry.
void QKCard::addControl(QKControl *control, QKControl *before) {
    QKObjectRef *entry = newEntry(control);
    if (entry == nullptr)
        return;
    control->setParent(this);
    QKStack *stack = getStack();
    if (stack != nullptr)
        stack->appendControl(control);
    // A null before control, or one without an entry here, gives a null anchor, and the new entry
    // then goes to the top.
    linkBelow(entry, findEntry(before));
    layerControlAdded(entry);
}

// Links the entry directly below the anchor (at the head when that is the head), or at the
// top without one.
void QKCard::linkBelow(QKObjectRef *entry, QKObjectRef *anchor) {
    if (anchor == nullptr)
        entry->appendTo(m_objects);
    else if (anchor == m_objects)
        entry->insertTo(m_objects);
    else
        anchor->prevRef()->append(entry);
}

void QKCard::removeControl(QKControl *control) {
    QKObjectRef *entry = findEntry(control);
    if (entry == nullptr)
        return;
    // The neighbours are taken before unlinking, for layerControlRemoved. In a ring the bottom
    // entry's previous is the top one, so the ends are turned into null by hand. With entries A,
    // B, C, removing A gives below null and above B.
    QKObjectRef *below = entry != m_objects ? entry->prevRef() : nullptr;
    QKObjectRef *above = entry->next() != m_objects ? entry->nextRef() : nullptr;
    forgetEntry(entry);
    entry->remove(m_objects);
    delete entry;
    m_entry_generation++;
    QKStack *stack = getStack();
    if (stack != nullptr)
        stack->removeControl(control);
    layerControlRemoved(control, below, above);
}

// The form setLayer uses. Unlike the other, it also closes the control on an open card and hands
// it to the stack as parent, but leaves the control in the stack's own list.
bool QKCard::removeControl(QKControl *control, bool clear_references) {
    // Cleared before the search, so that a call that finds no entry leaves no older removal for
    // setLayer to act on.
    s_last_removed = {};
    QKObjectRef *entry = findEntry(control);
    if (entry == nullptr)
        return false;
    uint8_t refs = (m_key_focus == entry ? kRefKeyFocus : 0) | (m_previous_key_focus == entry ? kRefPreviousKeyFocus : 0) |
                   (m_mouse_entry == entry ? kRefMouse : 0);
    if (clear_references)
        forgetEntry(entry);
    else {
        // Spelled out instead of calling forgetEntry, which would also reset m_button_held. The
        // held state has to survive until setLayer knows whether the control gets a new entry on
        // the card.
        if (m_key_focus == entry)
            m_key_focus = nullptr;
        if (m_previous_key_focus == entry)
            m_previous_key_focus = nullptr;
        if (m_mouse_entry == entry)
            m_mouse_entry = nullptr;
        s_last_removed = {this, control, refs};
    }
    QKObjectRef *below = entry != m_objects ? entry->prevRef() : nullptr;
    QKObjectRef *above = entry->next() != m_objects ? entry->nextRef() : nullptr;
    entry->remove(m_objects);
    delete entry;
    m_entry_generation++;
    if (getOpenCount() != 0) {
        // Closing comes before the change of parent, so the control closes while it still belongs
        // to this card.
        control->close();
        control->setParent(getStack());
    }
    layerControlRemoved(control, below, above);
    return true;
}

// Moves the existing entry instead of making a new one, so the focus and mouse references to it
// stay valid and need no repair.
void QKCard::relayer(QKControl *control, QKControl *before) {
    if (control == before)
        return;
    QKObjectRef *entry = findEntry(control);
    if (entry == nullptr)
        return;
    QKObjectRef *anchor = findEntry(before);
    // Nothing to do when the control is already in place: at the top without an anchor, or
    // directly below the anchor. The top entry's next is the head, so an anchor that is the head
    // is excluded; moving the top control to the bottom is a real move.
    if (anchor == nullptr ? entry->next() == m_objects : entry->next() == anchor && anchor != m_objects)
        return;
    QKObjectRef *below = entry != m_objects ? entry->prevRef() : nullptr;
    QKObjectRef *above = entry->next() != m_objects ? entry->nextRef() : nullptr;
    entry->remove(m_objects);
    layerControlRemoved(control, below, above);
    linkBelow(entry, anchor);
    layerControlAdded(entry);
}

// The group that holds a grouped control directly on the card.
static QKControl *TopLevelGroupOf(QKControl *control) {
    // Climbs while the parent is a group. An ungrouped control is its own answer.
    QKObject *o = control;
    while (o->getParent() != nullptr && IsGroup(o->getParent()))
        o = o->getParent();
    return static_cast<QKControl *>(o);
}

// Puts a new entry for the control (now a child of the card) where the layer asks, with
// the control found at layer - 1 or none.
void QKCard::placeEntryForLayer(QKControl *control, QKControl *found, uint32_t layer) {
    QKObjectRef *entry = newEntry(control);
    if (entry == nullptr)
        return;
    // Nothing stands at layer - 1: layer 0 or 1 means the bottom, and a larger number is past the
    // last control and means the top.
    if (found == nullptr) {
        insertEntry(entry, nullptr, layer <= 1);
        layerControlAdded(entry);
        return;
    }
    QKControl *anchor = found;
    bool below = false;
    // With grouped relayering off, the new control may not go in among a group's children. The
    // anchor becomes the outermost group around the found control, and the entry goes on one side
    // or the other of that whole group.
    if (!QKrelayergroupedcontrols && IsGroup(found->getParent())) {
        anchor = TopLevelGroupOf(found);
        QKObjectRef *anchor_entry = findEntry(anchor);
        bool top_most = anchor_entry == nullptr || anchor_entry->next() == m_objects;
        uint16_t count = 0;
        // Counts over the entries up to the one above the group, in the numbering that layers use,
        // to tell whether the asked layer still falls short of it. The Hypercard scope is left
        // out, because layers number all the controls.
        if (!top_most)
            countControls(kQKObjectTypeAnyControl, kQKScopeNone, anchor_entry->nextRef()->getObject(), count, false);
        below = top_most || layer < count;
    }
    QKObjectRef *anchor_entry = findEntry(anchor);
    if (anchor_entry == nullptr)
        insertEntry(entry, nullptr, false);
    else if (below)
        insertEntry(entry, anchor_entry == m_objects ? nullptr : anchor_entry->prevRef(), anchor_entry == m_objects);
    else
        insertEntry(entry, anchor_entry, false);
    layerControlAdded(entry);
}

// Takes the control out, finds the control now at layer - 1, and puts the first one directly above
// it, on the card or in a group. Fails, with nothing changed, on a closed card, for a grouped
// control while grouped relayering is off, or for a control whose parent is another card.
bool QKCard::setLayer(QKControl *control, uint32_t layer) {
    QKObject *parent = control->getParent();
    bool grouped = IsGroup(parent);
    if (getOpenCount() == 0 || (grouped && !QKrelayergroupedcontrols) ||
        (parent != nullptr && parent->getType() == kQKObjectTypeCard && parent != this))
        return false;
    QKStack *stack = getStack();
    QKGroup *old_group = grouped ? static_cast<QKGroup *>(parent) : nullptr;

    QKScreenLock();
    // An extra open that the close in removeControl takes back, so that moving a control of the
    // card does not bring its open count to zero on the way.
    control->open();
    if (old_group != nullptr)
        old_group->removeChild(control, false);
    else {
        removeControl(control, false);
        // removeControl with clear_references leaves the stack's list alone, so the control is
        // taken off here; the card branch below appends it again.
        if (stack != nullptr)
            stack->removeControl(control);
    }
    QKScreenUnlock();

    QKControl *found = nullptr;
    if (layer >= 2) {
        // The walk runs after the removal, so the numbers are those of the remaining controls. For
        // layer 5 the control at layer 4 is wanted, and counting from 0 that is countdown 3. The
        // one countdown serves the whole walk and is not reset between entries.
        uint32_t countdown = layer - 2;
        QKObjectRef *entry = m_objects;
        if (entry != nullptr) {
            do {
                QKControl *c = entry->getObject();
                found = c != nullptr ? c->findByNumber(kQKObjectTypeAnyControl, countdown) : nullptr;
                entry = entry->nextRef();
            } while (found == nullptr && entry != m_objects);
        }
    }

    QKGroup *new_group = nullptr;
    if (QKrelayergroupedcontrols && found != nullptr && (IsGroup(found) || IsGroup(found->getParent()))) {
        if (IsGroup(found)) {
            new_group = static_cast<QKGroup *>(found);
            // A found group takes the control as its first child, because the layer right after a
            // group's own is that of its bottom child.
            new_group->addControl(control, new_group->getChildren());
        } else {
            new_group = static_cast<QKGroup *>(found->getParent());
            // The children are a ring too: when the next one is the first child, the found control
            // is the topmost and null is passed for the control above.
            QKControl *above = found->next() != new_group->getChildren() ? static_cast<QKControl *>(found->next()) : nullptr;
            new_group->addControl(control, above);
        }
    } else {
        control->setParent(this);
        if (stack != nullptr)
            stack->appendControl(control);
        placeEntryForLayer(control, found, layer);
    }

    // Only a control that was directly on this card has references to give back. If it ended up in
    // a group it has no entry of its own, so the references become null, and the held button is
    // dropped with the mouse reference.
    if (old_group == nullptr && s_last_removed.card == this && s_last_removed.control == control) {
        QKObjectRef *entry = new_group == nullptr ? findEntry(control) : nullptr;
        uint8_t refs = s_last_removed.references;
        if ((refs & kRefKeyFocus) != 0)
            m_key_focus = entry;
        if ((refs & kRefPreviousKeyFocus) != 0)
            m_previous_key_focus = entry;
        if ((refs & kRefMouse) != 0) {
            m_mouse_entry = entry;
            if (entry == nullptr)
                m_button_held = false;
        }
        s_last_removed = {};
    }
    // The group that lost the control has to fit its bounds to the children that remain.
    if (old_group != nullptr && old_group != new_group)
        old_group->computeBounds(false);

    // The control under a still mouse may have changed with the order, so the move is replayed at
    // the same point.
    if (stack != nullptr && stack == QKmousestack && QKRectangleContainsPoint(control->getRect(), QKmouseloc.x, QKmouseloc.y))
        mouseMove(QKmouseloc.x, QKmouseloc.y);
    return true;
}

// ---------------------------------------------------------------------------------------
// Focus, mouse and hit testing.

// Descends from an entry's control through each group's child that the step names.
static QKControl *DescendGroups(QKObjectRef *entry, QKControl *(QKGroup::*child)() const) {
    if (entry == nullptr)
        return nullptr;
    QKControl *control = entry->getObject();
    while (IsGroup(control)) {
        QKControl *inner = (static_cast<QKGroup *>(control)->*child)();
        // A group that names no child is itself the answer, so the focus or mouse may rest on the
        // group.
        if (inner == nullptr)
            break;
        control = inner;
    }
    return control;
}

QKControl *QKCard::getFocusedControl() const {
    return DescendGroups(m_key_focus, &QKGroup::getFocusedChild);
}

QKControl *QKCard::getMouseControl() const {
    return DescendGroups(m_mouse_entry, &QKGroup::getMouseChild);
}

QKObject *QKCard::findControlAtPoint(int16_t x, int16_t y) {
    if (m_objects != nullptr) {
        // The head's previous entry is the topmost one. The walk goes from there down to the head,
        // so that of two overlapping controls the one on top wins.
        QKObjectRef *entry = m_objects->prevRef();
        for (;;) {
            QKControl *control = entry->getObject();
            if (control != nullptr && control->hitTest(x, y))
                return control;
            if (entry == m_objects)
                break;
            entry = entry->prevRef();
        }
    }
    return this;
}

void QKCard::forgetControl(QKControl *control) {
    QKObjectRef *entry = findEntry(control);
    if (entry != nullptr)
        forgetEntry(entry);
}

void QKCard::forgetDefaultButton(QKControl *button) {
    if (m_current_default_button == button)
        m_current_default_button = nullptr;
    if (m_default_button == button)
        m_default_button = nullptr;
}

void QKCard::adoptDefaultButton(QKControl *button) {
    QKControl *old = m_default_button;
    // A focused push button keeps acting as the default while it has the focus.
    QKControl *acting = m_current_default_button;
    // Example: default A, focused button B acting, and C is adopted. C becomes the default, B goes
    // on acting, and A loses its highlight. Without a focused B, C takes both roles.
    bool focused_acts = acting != nullptr && acting != button && acting->getStateBits(kQKObjectStateFocused);
    m_default_button = button;
    m_current_default_button = focused_acts ? acting : button;
    // The old default keeps its highlight if it is the button that goes on acting as the default.
    if (old != nullptr && old != button && old != m_current_default_button)
        QKbuttonstatehooks->setHiliteState(old, false);
}

QKControl *QKCard::getMouseControlOfMouseStack() {
    if (QKmousestack == nullptr)
        return nullptr;
    QKCard *card = QKmousestack->getCurrentCard();
    if (card == nullptr)
        return nullptr;
    QKControl *control = card->getMouseControl();
    if (control != nullptr)
        return control;
    // The entered control is a fallback and may belong to another card. It counts only when the
    // card has an entry for its outermost group, since a grouped control has no entry of its own.
    if (QKenteredcontrol != nullptr && card->findEntry(TopLevelGroupOf(QKenteredcontrol)) != nullptr)
        return QKenteredcontrol;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Filters, counting and geometry.

void QKCard::setSize(uint16_t width, uint16_t height) {
    QKObject::setRect(QKRectangle{0, 0, width, height});
}

bool QKCard::matchesFilter(uint32_t background_id, bool marked_only) const {
    if (marked_only && !getMark())
        return false;
    // Background id 0 means no background filter; the mark and the background must otherwise both
    // match.
    return background_id == 0 || hasControlId(background_id);
}

QKCard *QKCard::matchesName(uint32_t type, QKNameRef name) {
    if (type != kQKObjectTypeCard || name == nullptr)
        return nullptr;
    return QKObjectNameMatches(QKNameGetString(name), type, getName()) ? this : nullptr;
}

QKCard *QKCard::matchesId(uint32_t type, uint32_t id, bool accept_alt_id) {
    if (type != kQKObjectTypeCard)
        return nullptr;
    return id == getId() || (accept_alt_id && id == getAltId()) ? this : nullptr;
}

QKRectangle QKCard::computeFormattedRect() {
    // Starts as an empty rectangle at the middle of the card, where width 0 means that no control
    // has been taken yet. A card of 400 by 300 with no visible control answers 200, 150 with size
    // 0 by 0.
    QKRectangle rect = {int16_t(getRect().width / 2), int16_t(getRect().height / 2), 0, 0};
    EachControl(m_objects, [&](QKControl *control) {
        if (control->isVisibleThroughGroups())
            rect = rect.width == 0 ? control->getRect() : QKRectangleUnion(rect, control->getRect());
    });
    return rect;
}

// A background is a group whose backgroundBehavior is true, or a control flagged so.
bool QKCard::passesScope(QKControl *control, uint32_t type, uint32_t scope) const {
    if (scope == kQKScopeNone)
        return true;
    bool group = IsGroup(control);
    // When groups themselves are asked for, the scope does not matter: every group passes.
    if (type == kQKObjectTypeGroup && group)
        return true;
    bool flagged = control->getFlag(kQKGroupFlagNotBackground);
    // For other types a group passes exactly one of the two scopes: background while its flag is
    // clear, card when it is set.
    if (scope == kQKScopeBackground)
        return group != flagged;
    return !group || flagged;
}

// Fills in a scope the script left out, for stacks with HyperCard addressing: fields then mean
// background fields and other types card ones. A scope that was given is kept.
uint32_t QKCardHyperCardScope(QKStack *stack, uint32_t type, uint32_t scope) {
    if (type == kQKObjectTypeAnyControl || type == 50 || scope != kQKScopeNone || stack == nullptr ||
        !stack->getHCAddressing())
        return scope;
    return type == kQKObjectTypeField ? kQKScopeBackground : kQKScopeCard;
}

bool QKCard::countControls(uint32_t type, uint32_t scope, QKObject *stop, uint16_t &r_count, bool honour_hc) {
    // A closed card may hold entries whose control is gone or pointers that are out of date, so
    // the entries are refreshed before counting and the pointers dropped again afterwards.
    if (getOpenCount() == 0)
        purgeEntries();
    if (honour_hc)
        scope = QKCardHyperCardScope(getStack(), type, scope);
    uint32_t count = 0;
    bool reached = false;
    QKObjectRef *entry = m_objects;
    if (entry != nullptr) {
        do {
            QKControl *control = entry->getObject();
            // The count runs on across the entries, and a group counts its own children in the
            // same call. The answer is true only when the walk was ended and a stop control had
            // been given; without one the result is in r_count.
            if (control != nullptr && passesScope(control, type, scope) && control->count(type, stop, count)) {
                reached = stop != nullptr;
                break;
            }
            entry = entry->nextRef();
        } while (entry != m_objects);
    }
    r_count = uint16_t(count);
    clearCacheWhenIdle();
    return reached;
}

QKControl *QKCard::getNumberedControl(uint16_t number, uint32_t type, uint32_t scope) {
    if (type <= kQKObjectTypeCard || m_objects == nullptr)
        return nullptr;
    if (getOpenCount() == 0)
        purgeEntries();
    scope = QKCardHyperCardScope(getStack(), type, scope);
    QKControl *found = nullptr;
    // Purging may have removed the last entry, so the head is tested again before the do loop
    // reads it.
    if (number >= 1 && m_objects != nullptr) {
        // Control numbers start at 1 and the countdown at 0: number 1 is the first match from the
        // bottom. Number 0 finds nothing.
        uint32_t countdown = number - 1u;
        QKObjectRef *entry = m_objects;
        do {
            QKControl *control = entry->getObject();
            if (control != nullptr && passesScope(control, type, scope)) {
                adoptAsked(control);
                found = control->findByNumber(type, countdown);
            }
            entry = entry->nextRef();
        } while (found == nullptr && entry != m_objects);
    }
    clearCacheWhenIdle();
    return adoptFound(found);
}

QKStringRef QKCard::getSelectedButton(uint16_t family, bool background) {
    uint32_t scope = background ? kQKScopeBackground : kQKScopeCard;
    // The counter is wider than the 16-bit number, so that the loop can pass 65535 and end. It
    // usually stops earlier, at the first number that has no button.
    for (uint32_t n = 1; n <= 65535; n++) {
        QKControl *button = getNumberedControl(uint16_t(n), kQKObjectTypeButton, scope);
        if (button == nullptr)
            break;
        // The highlight is asked for this card's id, because a background button can have a
        // different state on each card.
        if (QKbuttonhooks->getFamily(button) != family || !QKbuttonhooks->getHilite(button, getId()))
            continue;
        uint16_t number = 0;
        // The number put in the answer is counted with the same scope as the search, so "card
        // button 3" names the button again when a script uses it.
        countControls(kQKObjectTypeButton, scope, button, number, false);
        char text[32];
        std::snprintf(text, sizeof text, background ? "bkgnd button %u" : "card button %u", unsigned(number));
        QKStringRef answer = nullptr;
        if (QKStringCreateWithCString(text, answer))
            return answer;
        break;
    }
    // No highlighted button in the family answers the empty string, retained because the caller
    // releases the result either way.
    return QKValueRetain(kQKEmptyString);
}

// A field inside a group that does not search, at any level.
static bool InDontSearchGroup(QKControl *field) {
    // Only the enclosing groups are looked at; the loop ends at the first parent that is not a
    // group.
    for (QKObject *o = field->getParent(); IsGroup(o); o = o->getParent())
        if (o->getFlag(kQKGroupFlagDontSearch))
            return true;
    return false;
}

bool QKCard::findText(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, bool from_find_field, bool continuing) {
    if (getFlag(kQKCardFlagDontSearch))
        return false;
    purgeEntries();
    uint16_t fields = 0;
    countControls(kQKObjectTypeField, kQKScopeNone, nullptr, fields, false);
    // A search that goes on from the last hit passes over the fields below it. The field of the
    // hit is searched again, since the text may occur in it more than once.
    bool skipping = from_find_field && QKtextstate.found != nullptr;
    for (uint32_t n = 0; n < fields; n++) {
        // Each round starts from the bottom of the card with a fresh countdown, so field n is
        // looked up anew and no entry is held across the search of a field.
        uint32_t countdown = n;
        QKControl *field = nullptr;
        QKObjectRef *entry = m_objects;
        do {
            QKControl *c = entry->getObject();
            field = c != nullptr ? c->findByNumber(kQKObjectTypeField, countdown) : nullptr;
            entry = entry->nextRef();
        } while (field == nullptr && entry != m_objects);
        if (field == nullptr)
            break;
        if (skipping && field != QKtextstate.found)
            continue;
        skipping = false;
        if (InDontSearchGroup(field))
            continue;
        if (QKFieldFindTextHook(field, ctx, getId(), mode, text, continuing))
            return true;
    }
    if (!ownsControls())
        clearCacheWhenIdle();
    return false;
}

void QKCard::installAccelerators() {
    // Purging first leaves just entries whose control can be found; on a closed card the pointers
    // it bound are dropped again at the end.
    purgeEntries();
    EachControl(m_objects, [&](QKControl *control) { control->installAccelerators(this); });
    clearCacheWhenIdle();
}

void QKCard::removeAccelerators() {
    purgeEntries();
    EachControl(m_objects, [&](QKControl *control) { control->removeAccelerators(this); });
    clearCacheWhenIdle();
}

// ---------------------------------------------------------------------------------------
// Virtual operations that walk the controls.

void QKCard::recompute() {
    EachControl(m_objects, [](QKControl *control) { control->recompute(); });
}

bool QKCard::lockShape(QKObjectShape &r_shape) {
    r_shape.kind = kQKShapeRectangle;
    r_shape.rect = getRect();
    return true;
}

// Nothing to give back: lockShape hands out a plain rectangle by value.
void QKCard::unlockShape(QKObjectShape &x_shape) {}

bool QKCard::recomputeFonts(QKFont *parent_font) {
    // When the base call answers false, the controls are not visited at all. Otherwise the answer
    // tells whether a control changed, not whether the card did.
    if (!QKObject::recomputeFonts(parent_font))
        return false;
    bool changed = false;
    EachControl(m_objects, [&](QKControl *control) {
        if (control->recomputeFonts(getFont()))
            changed = true;
    });
    return changed;
}

void QKCard::scheduleDeletion(bool keep) {
    QKObject::scheduleDeletion(keep);
    EachControl(m_objects, [](QKControl *control) {
        // A shared group can be on other cards as well, so it does not go with this one.
        if (!IsSharedGroup(control))
            control->scheduleDeletion(true);
    });
}

// ---------------------------------------------------------------------------------------
// Open and close.

void QKCard::open() {
    purgeEntries();
    QKObject::open();
    // The previous value is put back at the end, so an open nested inside another does not clear
    // the mark for the outer one.
    bool was_opening = m_opening_controls;
    m_opening_controls = true;
    EachControl(m_objects, [&](QKControl *control) {
        // The parent is set before the control opens. A shared group in particular may still name
        // another card as its parent.
        control->setParent(this);
        control->open();
        // A shared group that was already open may carry fonts worked out for another card, so
        // they are worked out again from this card's font, and the layout only if that changed
        // something.
        if (IsSharedGroup(control) && control->getOpenCount() > 1 && control->recomputeFonts(getFont()))
            control->recompute();
    });
    m_opening_controls = was_opening;
    m_default_button = m_current_default_button;
    m_button_held = false;
    // Reset after the controls have opened, so whatever their opening set is dropped and the card
    // starts with no focus and no control under the mouse.
    m_key_focus = m_previous_key_focus = m_mouse_entry = nullptr;
}

void QKCard::close() {
    if (getOpenCount() == 0)
        return;
    QKStack *stack = getStack();
    // The focus is given up first, while the controls are still open and their entries still name
    // them.
    if (stack == nullptr || stack->getMode() <= 6)
        keyUnfocus();
    QKObject::close();
    EachControl(m_objects, [](QKControl *control) { control->close(); });
    // Comes after the controls have closed, because from here on the entries of a card that owns
    // nothing name their controls by id alone.
    clearCachedPointers();
    m_current_default_button = m_default_button = nullptr;
    QKTooltipForgetObject(this);
}

// ---------------------------------------------------------------------------------------
// Delete, clone and paste.

bool QKCard::canBeDeleted() {
    QKObject *parent = getParent();
    QKStack *stack = parent != nullptr ? getStack() : nullptr;
    if (stack == nullptr || getRunningHandlerDepth() != 0 || stack->getCantModify() || stack->hasEditGroup() ||
        getFlag(kQKCardFlagCantDelete))
        return false;
    // The handler check below needs up-to-date pointers: a running handler in any control, grouped
    // or not, keeps the card from being deleted.
    purgeEntries();
    QKObjectRef *entry = m_objects;
    if (entry == nullptr)
        return true;
    do {
        QKControl *control = entry->getObject();
        if (control != nullptr && HasRunningHandler(control))
            return false;
        entry = entry->nextRef();
    } while (entry != m_objects);
    return true;
}

// The card's controls leave the stack with it (a shared group stays, and the entry keeps
// only its id, so that the detached card never points into the stack); their data for this
// card is kept.
void QKCard::detachFromStack(QKStack *stack) {
    QKObjectRef *entry = m_objects;
    if (entry == nullptr)
        return;
    // Has to come before the loop: the records are found through the controls and kept under the
    // card's present id, and their places depend on the order of the controls as it is now.
    saveCardData(this, true);
    do {
        QKControl *control = entry->getObject();
        if (control == nullptr) {
            entry = entry->nextRef();
            continue;
        }
        if (IsSharedGroup(control)) {
            // A shared group that is open on another card keeps that card as its parent. One that
            // is closed, or still names this card, goes to the stack, so that it does not point at
            // a detached card.
            if (control->getOpenCount() == 0 || control->getParent() == this)
                control->setParent(stack);
            entry->clearCache();
        } else
            stack->removeControl(control);
        entry = entry->nextRef();
    } while (entry != m_objects);
}

// A card that holds a control whose delete is under way is not deleted: that would free the
// control before its delete returns.
bool QKCard::deleteObject() {
    if (QKDeletionGuard::holdsDeleting(this) || !canBeDeleted()) {
        PushCantDelete();
        return false;
    }
    QKStack *stack = getStack();
    // The handle can still be asked after the card is freed. The check therefore starts with it
    // and reads the card's own members only once the handle says that the card exists.
    QKObjectHandle *self = getHandle();
    // A handler may delete the card meanwhile: then nothing more is sent or done.
    auto still_here = [&]() {
        return self != nullptr && self->exists() && getParent() == stack && stack->lookupCardById(getId()) == this;
    };
    QKSelectionListRemove(this);
    closeGroups();
    if (still_here())
        message(QKN_closeCard, nullptr, true, false, false);
    if (still_here())
        message(QKN_deleteCard, nullptr, true, false, false);
    // The result is taken before the handle is released, since the check needs it. After that the
    // card is touched only if it is still in its stack.
    bool go_on = still_here();
    if (self != nullptr)
        self->release();
    if (!go_on)
        return false;
    QKUndoListFreeAll();
    // Ownership is set before the card leaves the stack, so that from then on purging and cache
    // clearing leave its pointers to the controls alone. Messages are off just while the stack
    // removes the card.
    setState(true, kQKCardStateOwnsControls | kQKObjectStateNoMessages);
    stack->removeCard(this);
    setState(false, kQKObjectStateNoMessages);
    m_key_focus = m_previous_key_focus = m_mouse_entry = nullptr;
    m_button_held = false;
    detachFromStack(stack);
    return QKObject::deleteObject();
}

// Inserts the card after the stack's current card and sends it "newCard".
bool QKCard::insertAfterCurrent(QKStack *stack) {
    stack->insertCard(this);
    return true;
}

// Saved card data: one ring of records for all the card's controls. While saved, a record's
// id is not a card's but the place (from 1) of its control among the card's controls that
// are no groups, walked bottom first and into groups child by child; a copy of the card has
// its controls in the same places, so each control takes back only its own record.
template <typename F> static void EachDataHolder(QKControl *control, uint32_t &x_place, F &body) {
    if (!IsGroup(control)) {
        // The place goes up for every control that is no group, with or without data. For a
        // button, a group of two fields and another button, the places are 1, 2, 3 and 4; the
        // group takes none.
        body(control, ++x_place);
        return;
    }
    QKGroupEachChild(static_cast<QKGroup *>(control)->getChildren(), [&](QKControl *child) {
        EachDataHolder(child, x_place, body);
        return true;
    });
}

template <typename F> static void EachDataHolder(QKObjectRef *entries, F body) {
    uint32_t place = 0;
    EachControl(entries, [&](QKControl *control) { EachDataHolder(control, place, body); });
}

// The controls' records of the source card, detached from them or copied.
void QKCard::saveCardData(QKCard *source, bool detach) {
    EachDataHolder(source->m_objects, [&](QKControl *control, uint32_t place) {
        // With detach the control gives up its record; without it the source keeps its own and a
        // copy is taken. Either way the record now belongs to this card's ring.
        QKCardData *data = control->getCardData(source->getId(), detach);
        if (data == nullptr)
            return;
        data->setId(place);
        data->appendTo(m_saved_data);
    });
}

// Each control takes its own saved record as its data of this card; the records no control
// takes are freed.
void QKCard::restoreCardData() {
    // The card must have its final id before this runs, because each record is filed with its
    // control under that id.
    EachDataHolder(m_objects, [&](QKControl *control, uint32_t place) {
        QKCardData *record = m_saved_data;
        if (record == nullptr)
            return;
        // Records exist only for controls that had data, so places can be missing. With records
        // for 2 and 4, the control at place 1 goes round the ring once and takes nothing.
        while (record->getId() != place) {
            record = static_cast<QKCardData *>(record->next());
            if (record == m_saved_data)
                return;
        }
        record->remove(m_saved_data);
        control->setCardData(record, getId());
    });
    QKCardDataFreeAll(m_saved_data);
}

// The per-card data of this card for the copy: its saved records, else its controls'.
void QKCard::takeCardData(QKCard *source) {
    // A source taken out of its stack has its data here and no longer in its controls. The copied
    // records keep their places, which fit the copy because its controls are in the same order.
    if (source->m_saved_data != nullptr) {
        QKCardData *record = source->m_saved_data;
        do {
            QKCardData *copy = new (std::nothrow) QKCardData(*record);
            if (copy != nullptr)
                copy->appendTo(m_saved_data);
            record = static_cast<QKCardData *>(record->next());
        } while (record != source->m_saved_data);
        return;
    }
    saveCardData(source, false);
}

// Pairs the source's entries with this copy's (made in the same order) and gives each a
// control: the same shared group within one stack, else a clone.
void QKCard::cloneControls(QKCard *source, bool attach) {
    QKStack *from = source->getStack();
    QKStack *to = getStack();
    QKObjectRef *src = source->m_objects;
    QKObjectRef *dst = m_objects;
    if (src == nullptr || dst == nullptr)
        return;
    do {
        QKControl *control = src->getObject();
        // Read first, because the entry may be deleted in this round.
        QKObjectRef *next_dst = dst->nextRef();
        if (control == nullptr) {
            forgetEntry(dst);
            dst->remove(m_objects);
            delete dst;
        } else if (IsSharedGroup(control) && from == to) {
            // Within one stack both cards show the same shared group, so the entry points at it
            // and nothing is cloned.
            dst->setObject(control);
        } else {
            QKControl *copy = control->clone(false, 0, 0);
            if (copy == nullptr) {
                dst->remove(m_objects);
                delete dst;
            } else {
                if (from != to || IsSharedGroup(control))
                    copy->setParent(this);
                bool gets_id = attach || IsSharedGroup(control);
                if (gets_id && to != nullptr) {
                    // A card outside any stack still carries its controls' old ids. The first
                    // attached copy takes them over and the source's are set to 0, so a second
                    // copy finds 0 and gets new ids; the same id is not handed out twice.
                    if (!IsSharedGroup(control) && source->ownsControls() && control->getId() != 0) {
                        copy->setId(control->getId());
                        control->setId(0);
                    } else
                        copy->setId(to->newId());
                    to->appendControl(copy);
                }
                // Bound after the id is settled, since the entry was made with the source
                // control's id.
                dst->setObject(copy);
            }
        }
        src = src->nextRef();
        dst = next_dst;
    } while (src != source->m_objects && m_objects != nullptr && dst != m_objects);
}

QKCard *QKCard::clone(bool attach, bool with_controls) {
    purgeEntries();
    QKCard *copy = new (std::nothrow) QKCard(*this);
    if (copy == nullptr)
        return nullptr;
    // The parent comes first, because cloneControls asks the copy for its stack to decide between
    // sharing and cloning groups and to get new ids.
    copy->setParent(QKdefaultstack);
    QKStack *to = QKdefaultstack;
    if (with_controls) {
        // A copy that is not attached is in no stack, so it has to own its controls and delete
        // them with itself.
        if (!attach)
            copy->setState(true, kQKCardStateOwnsControls);
        copy->takeCardData(this);
        copy->cloneControls(this, attach);
    } else
        copy->freeEntries();

    if (attach && to != nullptr) {
        // The card's own id moves by the same rule as its controls': the first attached copy of a
        // detached card keeps the id, later ones get new ones.
        if (with_controls && ownsControls() && getId() != 0) {
            copy->setId(getId());
            setId(0);
        } else
            copy->setId(to->newId());
        if (!with_controls) {
            // A new card without copied controls takes the backgrounds of the stack's current
            // card: its groups whose flag is clear, as further entries for the same groups and not
            // as clones.
            QKCard *current = to->getCurrentCard();
            QKObjectRef *entry = current != nullptr ? current->m_objects : nullptr;
            if (entry != nullptr) {
                do {
                    QKControl *control = entry->getObject();
                    if (IsGroup(control) && !control->getFlag(kQKGroupFlagNotBackground)) {
                        QKObjectRef *bg = copy->newEntry(control);
                        if (bg != nullptr)
                            bg->appendTo(copy->m_objects);
                    }
                    entry = entry->nextRef();
                } while (entry != current->m_objects);
            }
        }
        {
            // Its "newCard" handlers cannot delete the copy that is still to be finished, nor
            // the card it is made from, which is read again below.
            QKDeletionGuard adding(copy);
            QKDeletionGuard source(this);
            copy->insertAfterCurrent(to);
        }
        if (with_controls) {
            copy->setState(false, kQKCardStateOwnsControls);
            // Runs after the copy has its id and its place in the stack, so that the records are
            // filed under the id the card keeps.
            copy->restoreCardData();
            QKStack *from = getStack();
            // Controls cloned from another stack may carry data for that stack's cards, whose ids
            // mean nothing here.
            if (from != to)
                EachControl(copy->m_objects, [&](QKControl *control) { control->purgeCardData(from); });
        }
    }
    if (getOpenCount() == 0 && !ownsControls())
        clearCachedPointers();
    return copy;
}

// Puts this card itself into the default stack, with no copy made. Nothing happens when there is
// no such stack or it cannot be modified.
void QKCard::paste() {
    QKStack *target = QKdefaultstack;
    if (target == nullptr || target->getCantModify())
        return;
    QKStack *origin = getStack();
    setId((origin != nullptr ? origin : target)->newId());
    setParent(target);
    QKObjectRef *entry = m_objects;
    if (entry != nullptr) {
        do {
            // The controls are still outside the stack's list, so they are reached through the
            // cached pointers and not by id.
            QKControl *control = entry->getCachedObject();
            if (control != nullptr) {
                control->setId(target->newId());
                control->setParent(this);
                target->appendControl(control);
                // Bound again because the control's id has just changed.
                entry->setObject(control);
            }
            entry = entry->nextRef();
        } while (entry != m_objects);
    }
    // Given up only now that the stack lists every control: a card that still owned them would
    // delete them along with itself.
    setState(false, kQKCardStateOwnsControls);
    // The content the controls had on the card when it was taken out comes back with it.
    restoreCardData();
    insertAfterCurrent(target);
}

// ---------------------------------------------------------------------------------------
// Card id changes.

bool QKCardIdChangeVisitor::rekey(QKObject *control) {
    QKControl *c = dynamic_cast<QKControl *>(control);
    // The record is detached from the old id before it is filed under the new one, so the control
    // does not keep it under both. A control without data for the old card is left as it is.
    if (QKCardData *data = c != nullptr ? c->getCardData(m_old_id, true) : nullptr)
        c->setCardData(data, m_new_id);
    // True in every case, so that the visit goes on to the remaining controls.
    return true;
}

bool QKCardIdChangeVisitor::onField(QKObject *field) {
    return rekey(field);
}

bool QKCardIdChangeVisitor::onButton(QKObject *button) {
    return rekey(button);
}
