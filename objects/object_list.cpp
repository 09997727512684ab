// The engine's object lists (see object_list.h).
#include "objects/object_list.h"

#include "controls/button.h"
#include "foundation/foundation.h"
#include "objects/object.h"
#include "objects/object_events.h"
#include "runtime/deferred_actions.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "stacks/stack_redraw.h"
#include "script/execution_context.h"
#include "stacks/card_hooks.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <new>

// Tracks stacks and cards in circular lists whose nodes hold plain pointers, so an object has to
// be taken out through the Forget functions before it is freed. The ring order of QKstacks is the
// window order, from which its add, remove and top derive QKtopstack; QKstackstodestroy shares the
// class but leaves the top stack alone. Key presses enter through handleAcceleratorKey, which
// searches the stack list's table and activates a button. Travel through the recent cards moves
// that ring's head and ends in QKObjectListsShowCard. QKObjectListsCreate makes the four globals,
// and QKObjectListsDestroy empties the pending list while the others still exist.
QKStackList *QKstacks;
QKStackList *QKstackstodestroy;
QKRecentCardList *QKrecentcards;
QKPushedCardList *QKpushedcards;

bool QKExecStatusIsFailure(const QKExecutionContext &ctx) {
    return ctx.status == kQKExecutionStatusError || ctx.status == kQKExecutionStatusNotHandled ||
           ctx.status == kQKExecutionStatusNotFound;
}

// ---------------------------------------------------------------------------------------
// Stack windows.

static QKStackWindowEnabler s_enabler = nullptr;

void QKStackSetWindowEnabler(QKStackWindowEnabler enabler) {
    s_enabler = enabler;
}

void QKStackEnableWindow(QKStack *stack, bool enable) {
    if (stack != nullptr && s_enabler != nullptr)
        s_enabler(stack, enable);
}

// The cast is unchecked: a QKStackList may hold stacks only.
static QKStack *StackOf(const QKObjectListNode *node) {
    return static_cast<QKStack *>(node->getObject());
}

static bool IsVisible(QKStack *stack) {
    return stack->getFlag(kQKObjectFlagVisible);
}

// The button of a matching accelerator is activated by the key (a menu button looks for
// the item that has it).
static void ActivateButton(QKObject *button, uint32_t key) {
    if (QKButton *b = QKButtonFrom(button))
        b->activate(key);
}

// ---------------------------------------------------------------------------------------
// The open-stack list.

constexpr uint32_t kQKModeModal = 5;
constexpr uint32_t kQKModeSheet = 6;
constexpr uint32_t kQKModePalette = 4;
constexpr uint32_t kQKModeLast = 15;

// Only the direct owner is looked at, not the owner's owner. A palette (4) owned by a modal stack
// counts as 5 and so ranks above a sheet (6) as well.
uint32_t QKStackListEffectiveMode(QKStack *stack) {
    QKStack *owner = stack->getOwner();
    if (owner != nullptr && owner->getMode() == kQKModeModal)
        return kQKModeModal;
    return stack->getMode();
}

// Modal stacks stay above sheets although their number is lower.
static bool RanksAbove(uint32_t a, uint32_t b) {
    if (a == kQKModeModal && b == kQKModeSheet)
        return true;
    if (a == kQKModeSheet && b == kQKModeModal)
        return false;
    // Apart from the modal and sheet pair the higher number wins; equal modes do not rank above
    // each other, so a stack can be topped over others of its own mode.
    return a > b;
}

QKStackList::~QKStackList() {
    // Removing a node moves m_head on to the next one, or to null after the last, which ends the
    // loop.
    while (m_head != nullptr)
        delete m_head->remove(m_head);
    QKMemoryDeleteArray(m_mnemonics);
    QKMemoryDeleteArray(m_accelerators);
}

QKStack *QKStackList::getFront() const {
    return m_head != nullptr ? StackOf(m_head) : nullptr;
}

// The lists are rings, so a walk ends when it comes back to m_head and not at a null link. The
// empty ring has to be ruled out first because the loop body runs before its test.
QKObjectListNode *QKStackList::findNode(const QKStack *stack) const {
    QKObjectListNode *node = m_head;
    if (node == nullptr || stack == nullptr)
        return nullptr;
    do {
        if (node->getObject() == stack)
            return node;
        node = node->nextNode();
    } while (node != m_head);
    return nullptr;
}

QKStack *QKStackList::getNext(const QKStack *stack) const {
    QKObjectListNode *node = findNode(stack);
    // The back node's next is the head again; without this test the back stack would report the
    // front one as the stack behind it.
    return node != nullptr && node->nextNode() != m_head ? StackOf(node->nextNode()) : nullptr;
}

bool QKStackList::contains(const QKStack *stack) const {
    return findNode(stack) != nullptr;
}

uint32_t QKStackList::getCount() const {
    uint32_t count = 0;
    QKObjectListNode *node = m_head;
    if (node != nullptr)
        do {
            count++;
            node = node->nextNode();
        } while (node != m_head);
    return count;
}

void QKStackList::add(QKStack *stack) {
    if (stack == nullptr || contains(stack))
        return;
    QKObjectListNode *node = new (std::nothrow) QKObjectListNode(stack);
    if (node == nullptr)
        return;
    // The node joins at the back. The pending list keeps this order of arrival, while in the
    // open-stack list top then moves the stack forward.
    node->appendTo(m_head);
    if (this == QKstacks)
        top(stack);
}

void QKStackList::remove(QKStack *stack) {
    QKObjectListNode *node = findNode(stack);
    if (node == nullptr)
        return;
    // The stack itself is not touched here, only compared by address, so this works for a stack
    // that is already partly torn down.
    delete node->remove(m_head);
    // The last stack gone leaves no top stack (topping an empty list does nothing).
    if (this == QKstacks && m_head == nullptr)
        QKtopstack = nullptr;
    // With no stack given nothing moves; the call only picks a new top stack in case the removed
    // one held that place.
    top(nullptr);
    m_changed = 1;
}

// The floor decides which modes float at all. With a candidate of mode 4 and a stack of mode 1,
// the candidate stays in front when QKraisepalettes is set (4 >= 4 and 4 > 1), but not otherwise,
// as 4 is below the floor of 5.
bool QKStackList::isFloatingAbove(QKStack *candidate, QKStack *stack) const {
    uint32_t floor = QKraisepalettes ? kQKModePalette : kQKModeModal;
    uint32_t mode = QKStackListEffectiveMode(candidate);
    return mode >= floor && RanksAbove(mode, QKStackListEffectiveMode(stack));
}

// Only the engine's open-stack list decides the top stack.
void QKStackList::top(QKStack *stack) {
    // While the top lock is on, neither the order nor QKtopstack changes.
    if (m_head == nullptr || m_top_lock != 0 || this != QKstacks)
        return;
    if (stack != nullptr) {
        // One pass finds both the stack's own node and the rearmost node that floats above it,
        // since each later match replaces the earlier one. A stack that is not listed leaves own
        // null and the order as it was.
        QKObjectListNode *floating = nullptr, *own = nullptr, *node = m_head;
        do {
            if (node->getObject() == stack)
                own = node;
            else if (isFloatingAbove(StackOf(node), stack))
                floating = node;
            node = node->nextNode();
        } while (node != m_head);
        if (own != nullptr) {
            // The node is unlinked before it is linked in again, and the same node is reused, so
            // topping needs no memory and cannot fail halfway.
            own->remove(m_head);
            if (floating != nullptr)
                floating->append(own);
            else
                own->insertTo(m_head);
        }
    }
    // Reached also when no stack was given or the stack was not found.
    recomputeTop();
}

// The front-most stack of the lowest mode present among 1-15.
void QKStackList::recomputeTop() {
    // The plain window mode counts here, not the effective one. For modes 4, 2, 1, 1 from the
    // front the third stack wins: the strict comparison keeps the first of equals. If no stack has
    // a mode from 1 to 15, QKtopstack becomes null.
    QKStack *best = nullptr;
    uint32_t best_mode = kQKModeLast + 1;
    QKObjectListNode *node = m_head;
    if (node != nullptr)
        do {
            uint32_t mode = StackOf(node)->getMode();
            if (mode >= 1 && mode < best_mode) {
                best = StackOf(node);
                best_mode = mode;
            }
            node = node->nextNode();
        } while (node != m_head);
    QKtopstack = best;
}

// The head is read afresh in each round because closing a stack may itself change the list. Each
// round has to shorten the list, or the loop would not end.
void QKStackList::closeAll() {
    while (m_head != nullptr) {
        QKStack *stack = StackOf(m_head);
        stack->close();
        // A stack that stays open (held open more than once) still leaves the list.
        if (m_head != nullptr && StackOf(m_head) == stack)
            remove(stack);
    }
}

void QKStackList::destroyPending() {
    // The former lock state is kept and put back at the end, so a caller that had messages locked
    // already still has them locked afterwards.
    bool locked = QKlockmessages;
    QKlockmessages = true;
    while (m_head != nullptr) {
        QKStack *stack = StackOf(m_head);
        // The node goes before the stack is destroyed. The list then holds no pointer to a dead
        // stack, and a call to QKObjectListsForgetStack during the destruction finds nothing left
        // to remove here.
        delete m_head->remove(m_head);
        if (QKdispatcher != nullptr)
            QKdispatcher->destroyStack(stack, true);
        else
            delete stack;
    }
    QKlockmessages = locked;
}

// A stack whose parent is a button is that button's menu. Without a dispatcher no stack can be
// told to be transient, so only the menu test applies.
static bool IsListed(QKStack *stack) {
    QKObject *parent = stack->getParent();
    bool menu = parent != nullptr && parent->getType() == kQKObjectTypeButton;
    return !menu && (QKdispatcher == nullptr || !QKdispatcher->isTransientStack(stack));
}

QKStack *QKStackList::getNth(uint32_t n) const {
    QKObjectListNode *node = m_head;
    if (node == nullptr || n == 0)
        return nullptr;
    // Every node takes up a number, even one that is not listed. With the order A, a menu stack,
    // B, number 2 gives null and number 3 gives B; number 4 wraps to the head and gives null.
    for (uint32_t i = 1; i < n; i++) {
        node = node->nextNode();
        if (node == m_head)
            return nullptr;
    }
    return IsListed(StackOf(node)) ? StackOf(node) : nullptr;
}

// Appends the object's name form to the list, a line feed before all but the first.
static bool AppendName(QKStringRef list, QKObject *object, uint32_t form, bool &x_first) {
    QKStringRef text = nullptr;
    if (!object->getNameProperty(form, text))
        return false;
    // The text is released below whether or not the append worked, so both paths leave through the
    // same lines.
    bool ok = (x_first || QKStringAppendNativeChar(list, '\n')) && QKStringAppend(list, text);
    QKValueRelease(text);
    x_first = false;
    return ok;
}

bool QKStackList::listStacks(QKExecutionContext &ctx, uint32_t property, QKStringRef &r_list) const {
    // The result stays null until the whole list is built, so a caller does not see a partial list
    // after a failure. On success the caller receives the string and its reference.
    r_list = nullptr;
    QKStringRef list = nullptr;
    if (!QKStringCreateMutable(0, list))
        return false;
    bool first = true;
    QKObjectListNode *node = m_head;
    if (node != nullptr)
        do {
            // A stack that is not listed is skipped before AppendName is reached, so it leaves no
            // empty line behind.
            if (IsListed(StackOf(node)) && !AppendName(list, StackOf(node), property, first)) {
                QKValueRelease(list);
                return false;
            }
            node = node->nextNode();
        } while (node != m_head);
    r_list = list;
    return true;
}

void QKStackList::refreshAll() {
    QKObjectListNode *node = m_head;
    if (node != nullptr)
        do {
            QKStack *stack = StackOf(node);
            QKObject *parent = stack->getParent();
            // The stack's fonts come before the card's because the card is handed the stack's font
            // just below. A stack without a parent is given null.
            stack->recomputeFonts(parent != nullptr ? parent->getFont() : nullptr);
            // The stack has no re-derivation of its own: its open card's controls follow here.
            QKCard *card = stack->getCurrentCard();
            if (stack->getOpenCount() != 0 && card != nullptr)
                card->recomputeFonts(stack->getFont());
            stack->recompute();
            stack->dirtyAll();
            node = node->nextNode();
        } while (node != m_head);
}

static void RescheduleIdle(QKObject *object) {
    // The waiting message is cancelled first, so that the new delay based on QKidlerate takes its
    // place and does not run beside it.
    QKdisplay->cancelMessages(object, QKN_idle);
    QKdisplay->delayMessage(object, QKN_idle, QKidlerate);
}

void QKStackList::resetIdle() {
    QKObjectListNode *node = m_head;
    if (node == nullptr || QKdisplay == nullptr)
        return;
    do {
        QKStack *stack = StackOf(node);
        RescheduleIdle(stack);
        if (stack->getCurrentCard() != nullptr)
            RescheduleIdle(stack->getCurrentCard());
        node = node->nextNode();
    } while (node != m_head);
}

// Starts at the owner, so a stack does not count as being in its own chain unless the links loop
// back to it.
static bool IsInOwnerChain(QKStack *stack, QKStack *from) {
    // The owner links are weak and may form a loop: the walk is bounded.
    QKStack *owner = from->getOwner();
    for (uint32_t guard = 0; owner != nullptr && guard < 1024; guard++) {
        if (owner == stack)
            return true;
        owner = owner->getOwner();
    }
    return false;
}

// Whether an open, visible stack T in front of S keeps S's window disabled.
static bool BlocksBehind(QKStack *t, QKStack *s) {
    // A modal stack, or one owned by a modal stack, blocks whatever lies behind it. A sheet blocks
    // only the stacks it belongs to through its owners, so unrelated windows stay usable.
    uint32_t mode = t->getMode();
    QKStack *owner = t->getOwner();
    return mode == kQKModeModal || (owner != nullptr && owner->getMode() == kQKModeModal) ||
           (mode == kQKModeSheet && IsInOwnerChain(s, t));
}

void QKStackList::restackWindows(QKWindowRef window, bool skip) {
    QKObjectListNode *node = m_head;
    if (node == nullptr)
        return;
    do {
        QKStack *s = StackOf(node);
        // Closed or hidden stacks are passed over and keep their restack flag as it is; they
        // neither get disabled nor block others.
        if (s->getOpenCount() != 0 && IsVisible(s)) {
            bool disable = false;
            // Only the nodes in front of this one are looked at, and the first blocker ends the
            // search. The front stack has none before it and therefore ends up enabled.
            for (QKObjectListNode *t = m_head; t != node && !disable; t = t->nextNode()) {
                QKStack *front = StackOf(t);
                if (front->getOpenCount() == 0 || !IsVisible(front))
                    continue;
                // With skip set, the stack of the given window is treated as if it were not there,
                // so whatever it alone kept disabled becomes enabled.
                if (skip && window != nullptr && front->getWindow() == window)
                    continue;
                disable = BlocksBehind(front, s);
            }
            // The flag remembers what the window was last told. The native window is called only
            // on a change, and other code that enables or disables it without the flag would put
            // the two out of step.
            bool disabled = (s->getFlags2() & kQKStackFlag2Restack) != 0;
            if (disable != disabled) {
                s->setFlags2(disable, kQKStackFlag2Restack);
                QKStackEnableWindow(s, !disable);
            }
        }
        node = node->nextNode();
    } while (node != m_head);
}

QKWindowRef QKStackList::raisePalettes(QKStack *activated) {
    if (!QKraisepalettes || m_head == nullptr)
        return nullptr;
    // No activated stack is treated like one of mode 1. Activating a stack of mode 4 or higher
    // raises nothing.
    uint32_t mode = activated != nullptr ? activated->getMode() : 1;
    if (mode > 3)
        return nullptr;
    // From the back, each floating stack to the front: their order stays.
    uint32_t count = getCount();
    QKObjectListNode *node = m_head->prevNode();
    QKStack *first_moved = nullptr;
    for (uint32_t i = 0; i < count; i++) {
        QKObjectListNode *before = node->prevNode();
        QKStack *stack = StackOf(node);
        if (IsVisible(stack) && stack->getMode() > 3) {
            // The walk starts at the back, so this is the rearmost of the raised stacks, C in the
            // example; its window is what the caller gets.
            if (first_moved == nullptr)
                first_moved = stack;
            node->remove(m_head);
            node->insertTo(m_head);
        }
        node = before;
    }
    if (first_moved != nullptr)
        return first_moved->getWindow();
    QKStack *front = getFront();
    return IsVisible(front) && front->getMode() == kQKModePalette ? front->getWindow() : nullptr;
}

// From the back to the front, so that the windows stack up again in the list's order.
void QKStackList::reopenWindows() {
    uint32_t count = getCount();
    QKObjectListNode *node = m_head != nullptr ? m_head->prevNode() : nullptr;
    for (uint32_t i = 0; i < count && node != nullptr; i++) {
        // Read before the window is made anew, so the walk does not depend on the node's links
        // afterwards.
        QKObjectListNode *before = node->prevNode();
        QKStack *stack = StackOf(node);
        if (stack->getOpenCount() != 0 && stack->hasWindowHandle())
            stack->recreateWindow();
        node = before;
    }
}

// Handing the open stacks' modes to the display: nothing calls it, and no display operation
// takes a mode, so it does nothing.
void QKStackList::applyModes() {}

// ---------------------------------------------------------------------------------------
// Accelerators and mnemonics.

void QKStackList::addAccelerator(QKObject *button, QKStack *stack, uint32_t key_code, uint16_t modifiers) {
    uint32_t count = m_accelerator_count;
    // The count is 16 bits wide, and stopping at 0xFFFF keeps it from wrapping to 0. When the
    // table is full or cannot grow, the accelerator is dropped without notice and the entries stay
    // as they were.
    if (count == 0xFFFF || !QKMemoryResizeArray(count + 1, sizeof(QKStackAcceleratorEntry), m_accelerators, count))
        return;
    m_accelerators[m_accelerator_count++] = QKStackAcceleratorEntry{key_code, modifiers, button, stack};
}

// The index must be below the count. With four entries and index 1 the count becomes 3, and
// entries 2 and 3 move to 1 and 2. The order is kept because the first match wins in a lookup. The
// memory is not shrunk.
void QKStackList::removeAcceleratorAt(uint16_t index) {
    m_accelerator_count--;
    for (uint16_t i = index; i < m_accelerator_count; i++)
        m_accelerators[i] = m_accelerators[i + 1];
}

void QKStackList::removeAccelerator(QKObject *button, QKStack *stack) {
    // With a stack given, the first entry for the pair goes and the search ends; with null, all of
    // the button's entries go. The index stays put after a removal because the next entry has slid
    // into its place.
    for (uint16_t i = 0; i < m_accelerator_count;) {
        QKStackAcceleratorEntry &entry = m_accelerators[i];
        if (entry.button == button && (stack == nullptr || entry.stack == stack)) {
            removeAcceleratorAt(i);
            if (stack != nullptr)
                return;
        } else
            i++;
    }
}

// Changes the button's first entry in place, keeping its position and stack. A button without an
// entry gets a new one at the end for the stack it lies in.
void QKStackList::changeAccelerator(QKObject *button, uint32_t key_code, uint16_t modifiers) {
    for (uint16_t i = 0; i < m_accelerator_count; i++)
        if (m_accelerators[i].button == button) {
            m_accelerators[i].key_code = key_code;
            m_accelerators[i].modifiers = modifiers;
            return;
        }
    addAccelerator(button, button->getStack(), key_code, modifiers);
}

// Shift counts only where it makes a different character: with letters and keys that have
// no character.
static uint16_t ModifierMask(uint32_t key_code) {
    // The key must be in lower case already. 'a' (97) counts as a letter, so shift matters; '1'
    // (49) does not, so shift is ignored. 0x10000E9 gives 0xE9, which is neither zero nor a to z,
    // so shift is ignored too. A key outside both ranges gives 0 and shift matters again.
    uint32_t character = key_code < 127 ? key_code : (key_code >= 0x1000000 && key_code <= 0x1FFFFFF) ? key_code & 0x1FFFFF : 0;
    bool letter = character >= 'a' && character <= 'z';
    return letter || character == 0 ? kQKModifierShift | kQKModifierControl | kQKModifierAlt
                                    : kQKModifierControl | kQKModifierAlt;
}

// The first accelerator of the key and modifiers that the test takes.
template <typename Test>
static const QKStackAcceleratorEntry *FirstAccelerator(const QKStackAcceleratorEntry *entries, uint16_t count,
                                                       uint32_t key_code, uint16_t modifiers, Test takes) {
    // Modifiers have to be equal, not merely included. An entry is therefore found only if it is
    // stored with the lower-case key and without bits that ModifierMask takes away. The result
    // points into the table and does not outlast a change to it.
    for (uint16_t i = 0; i < count; i++)
        if (entries[i].key_code == key_code && entries[i].modifiers == modifiers && takes(entries[i]))
            return &entries[i];
    return nullptr;
}

const QKStackAcceleratorEntry *QKStackList::matchAccelerator(uint32_t key_code, uint16_t modifiers) const {
    return FirstAccelerator(m_accelerators, m_accelerator_count, key_code, modifiers,
                            [this](const QKStackAcceleratorEntry &entry) { return contains(entry.stack); });
}

// The first accelerator of the key and modifiers whose button lies inside the group.
static const QKStackAcceleratorEntry *MatchInGroup(const QKStackAcceleratorEntry *entries, uint16_t count,
                                                   uint32_t key_code, uint16_t modifiers, QKObject *group) {
    return FirstAccelerator(entries, count, key_code, modifiers, [group](const QKStackAcceleratorEntry &entry) {
        // Climbs from the button through nested groups and stops at the first parent that is not a
        // group, so a button several groups deep in the menu bar still counts.
        for (QKObject *o = entry.button != nullptr ? entry.button->getParent() : nullptr;
             o != nullptr && o->getType() == kQKObjectTypeGroup; o = o->getParent())
            if (o == group)
                return true;
        return false;
    });
}

bool QKStackList::handleAcceleratorKey(uint32_t key_code) {
    // With no stack open even the menu bar's accelerators do not take keys.
    if (m_head == nullptr)
        return false;
    uint32_t key = QKKeysymToLower(key_code);
    uint16_t mask = ModifierMask(key);
    // Bits outside the mask are dropped before the comparison. With shift, control and '1' held,
    // shift goes and an entry for control and '1' matches.
    uint16_t modifiers = QKmodifierstate & mask;
    // The menu bar's buttons first: the bar hears "mouseDown" so that its scripts can update
    // their menus, and the accelerators are looked at again (the scripts may change them).
    if (QKObject *menubar = QKmenubargroup != nullptr ? QKmenubargroup : QKdefaultmenubargroup) {
        // The screen stays locked while the menu scripts run, and both ways out of this block
        // unlock it once.
        QKScreenLock();
        if (MatchInGroup(m_accelerators, m_accelerator_count, key, modifiers, menubar) != nullptr) {
            menubar->messageWithString(QKN_mouseDown, kQKEmptyString);
            // Read again because the scripts may have put another group in place as the menu bar.
            // The entry found earlier is not used either, since the table may have been changed or
            // moved.
            menubar = QKmenubargroup != nullptr ? QKmenubargroup : QKdefaultmenubargroup;
            const QKStackAcceleratorEntry *entry =
                menubar != nullptr ? MatchInGroup(m_accelerators, m_accelerator_count, key, modifiers, menubar)
                                   : nullptr;
            if (entry != nullptr) {
                // The button sees only the modifiers that took part in the match. The lock is
                // released before it is activated, so its own redraws are not held back by this
                // function.
                QKmodifierstate = modifiers;
                QKScreenUnlock();
                ActivateButton(entry->button, key);
                return true;
            }
        }
        QKScreenUnlock();
    }
    // If no menu bar button took the key, even after the scripts ran, the accelerators of all open
    // stacks are tried. Table order decides here, not window order.
    const QKStackAcceleratorEntry *entry = matchAccelerator(key, modifiers);
    if (entry == nullptr)
        return false;
    QKmodifierstate = modifiers;
    ActivateButton(entry->button, key);
    return true;
}

void QKStackList::addMnemonic(QKObject *button, uint32_t key_code) {
    uint32_t count = m_mnemonic_count;
    // The same limit as for accelerators: at 0xFFFF entries, or without memory, the mnemonic is
    // not recorded.
    if (count == 0xFFFF || !QKMemoryResizeArray(count + 1, sizeof(QKStackMnemonicEntry), m_mnemonics, count))
        return;
    m_mnemonics[m_mnemonic_count++] = QKStackMnemonicEntry{key_code, button};
}

// Takes out the button's first entry only and closes the gap, so the remaining entries keep their
// order.
void QKStackList::removeMnemonic(QKObject *button) {
    for (uint16_t i = 0; i < m_mnemonic_count; i++)
        if (m_mnemonics[i].button == button) {
            m_mnemonic_count--;
            for (uint16_t j = i; j < m_mnemonic_count; j++)
                m_mnemonics[j] = m_mnemonics[j + 1];
            return;
        }
}

// The stacks form the outer loop, so when two windows use the same key the front one wins,
// whatever order the buttons were added in. Within one stack the earliest entry wins. Entries must
// have a button, since its stack is asked for.
QKObject *QKStackList::findMnemonic(uint32_t key_code) const {
    QKObjectListNode *node = m_head;
    if (node == nullptr)
        return nullptr;
    do {
        for (uint16_t i = 0; i < m_mnemonic_count; i++)
            if (m_mnemonics[i].key_code == key_code && m_mnemonics[i].button->getStack() == StackOf(node))
                return m_mnemonics[i].button;
        node = node->nextNode();
    } while (node != m_head);
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Showing a card.

void QKObjectListsShowCard(QKCard *card) {
    QKStack *stack = card != nullptr ? card->getStack() : nullptr;
    if (stack == nullptr)
        return;
    // A default stack of the HC kind is closed when travel leaves it for another stack; moving
    // between cards of the same stack does not close it.
    if (stack != QKdefaultstack && QKdefaultstack != nullptr && QKdefaultstack->isHCStack())
        QKdefaultstack->close();
    // Going through the history leaves the history as it is.
    stack->setCard(card, false, false);
    stack->openInMode(stack->getRect(), 16, nullptr, 0);
    QKdefaultstack = stack;
}

// ---------------------------------------------------------------------------------------
// Recent cards. New entries go in front of the head, so the ring runs from the newest
// entry through next towards older ones and wraps from the oldest to the newest; moving to
// newer entries is moving through prev.

static QKCard *CardOf(const QKObjectListNode *node) {
    // Unchecked like StackOf: the recent and pushed lists may hold cards only.
    return static_cast<QKCard *>(node->getObject());
}

QKCard *QKRecentCardList::getStart() const {
    return m_start != nullptr ? CardOf(m_start) : nullptr;
}

void QKRecentCardList::addCard(QKCard *card) {
    // Only a repeat of the current entry is left out. Visiting A, B, A gives three entries, so a
    // card can be in the ring more than once.
    if (card == nullptr || QKlockrecent || (m_head != nullptr && m_head->getObject() == card))
        return;
    QKObjectListNode *node = new (std::nothrow) QKObjectListNode(card);
    if (node == nullptr)
        return;
    node->insertTo(m_head);
    // The first card added to an empty ring is the start; later ones leave it alone. After A, B, C
    // the ring runs C, B, A and the start is A.
    if (m_start == nullptr)
        m_start = node;
    m_count++;
    trim();
}

// Drops the node; a dropped start moves to the current entry.
void QKRecentCardList::drop(QKObjectListNode *node) {
    // Noted before the node is unlinked. m_start is set only afterwards, when m_head already names
    // the remaining ring, or null if this was the last node, so it does not point to the deleted
    // one.
    bool was_start = node == m_start;
    node->remove(m_head);
    if (was_start)
        m_start = m_head;
    delete node;
    m_count--;
}

// The oldest entries go until the limit is kept.
void QKRecentCardList::trim() {
    // The entry before the head is the far end of the ring. With the limit of 32, a 33rd entry
    // makes one pass.
    while (m_count > kQKRecentCardLimit)
        drop(m_head->prevNode());
}

void QKRecentCardList::removeCard(QKCard *card) {
    // Each drop is followed by a new search from the head, because it frees the node the walk
    // stands on and may move the head. The loop ends with a full round without a match, so
    // repeated entries all go.
    while (m_head != nullptr) {
        QKObjectListNode *found = nullptr, *node = m_head;
        do {
            if (node->getObject() == card)
                found = node;
            node = node->nextNode();
        } while (found == nullptr && node != m_head);
        if (found == nullptr)
            return;
        drop(found);
    }
}

void QKRecentCardList::removeStack(QKStack *stack) {
    while (m_head != nullptr) {
        QKObjectListNode *found = nullptr, *node = m_head;
        do {
            // The card is asked for its stack, so the stack's cards must still exist and still
            // name it when this runs. removeCard only compares addresses.
            if (CardOf(node)->getStack() == stack)
                found = node;
            node = node->nextNode();
        } while (found == nullptr && node != m_head);
        if (found == nullptr)
            return;
        drop(found);
    }
}

void QKRecentCardList::clear() {
    // Deletes the nodes directly without drop, which is why the start and the count are reset by
    // hand below.
    while (m_head != nullptr)
        delete m_head->remove(m_head);
    m_start = nullptr;
    m_count = 0;
}

// At most one of the two loops runs. The ring must not be empty; past either end the walk wraps
// round.
QKObjectListNode *QKRecentCardList::step(QKObjectListNode *node, int32_t n) const {
    for (; n > 0; n--)
        node = node->prevNode();
    for (; n < 0; n++)
        node = node->nextNode();
    return node;
}

QKCard *QKRecentCardList::getNth(int32_t n) const {
    if (m_head == nullptr)
        return nullptr;
    int32_t count = m_count;
    // The remainder saves whole rounds and keeps its sign in C++: with three entries, 4 becomes 1
    // step to a newer one and -4 becomes 1 step to an older one. The count is not zero here
    // because the ring has a head.
    return CardOf(step(m_head, n % count));
}

void QKRecentCardList::goRelative(int32_t n) {
    if (m_head == nullptr)
        return;
    int32_t count = m_count;
    // The head moves before the card is shown. If showing it leads to addCard, the card is already
    // the current entry and is not recorded a second time. The ring itself is not reordered.
    m_head = step(m_head, n % count);
    QKObjectListsShowCard(CardOf(m_head));
}

void QKRecentCardList::goEnd(bool at_start) {
    if (m_start == nullptr)
        return;
    // After A, B, C the start is A, and its next wraps to C, so the two ends are reached without a
    // walk.
    m_head = at_start ? m_start : m_start->nextNode();
    QKObjectListsShowCard(CardOf(m_head));
}

bool QKRecentCardList::getCards(QKExecutionContext &ctx, QKStringRef &r_list, QKStack *stack, uint32_t property) {
    r_list = nullptr;
    trim();
    QKStringRef list = nullptr;
    if (!QKStringCreateMutable(0, list))
        return false;
    // Any property other than the short name falls back to the long id.
    uint32_t form = property == kQKNameFormShortName ? kQKNameFormShortName : kQKNameFormLongId;
    bool first = true;
    QKObjectListNode *node = m_head;
    if (node != nullptr)
        do {
            if ((stack == nullptr || CardOf(node)->getStack() == stack) && !AppendName(list, CardOf(node), form, first)) {
                QKValueRelease(list);
                return false;
            }
            node = node->nextNode();
        } while (node != m_head);
    r_list = list;
    return true;
}

// ---------------------------------------------------------------------------------------
// Pushed cards.

QKPushedCardList::~QKPushedCardList() {
    while (m_head != nullptr)
        delete m_head->remove(m_head);
}

// Repeats are kept and there is no limit, so each push of a card has its own pop. Without memory
// for the node the push is lost silently.
void QKPushedCardList::push(QKCard *card) {
    if (card == nullptr)
        return;
    QKObjectListNode *node = new (std::nothrow) QKObjectListNode(card);
    if (node != nullptr)
        node->insertTo(m_head);
}

QKCard *QKPushedCardList::pop() {
    // The home stack's card is only a fallback and is not taken from anywhere, so popping an empty
    // list can be repeated. The result is null when there is no home stack, and callers have to
    // expect that.
    if (m_head == nullptr)
        return QKhomestack != nullptr ? QKhomestack->getCurrentCard() : nullptr;
    QKObjectListNode *node = m_head;
    node->remove(m_head);
    QKCard *card = CardOf(node);
    delete node;
    return card;
}

void QKPushedCardList::removeCard(QKCard *card) {
    QKObjectListNode *node = m_head;
    while (node != nullptr) {
        // The next node is read before this one may be deleted, and null marks the end of the
        // ring. One pass is therefore enough for repeated entries, even when the head itself goes
        // and m_head moves on.
        QKObjectListNode *next = node->nextNode() != m_head ? node->nextNode() : nullptr;
        if (node->getObject() == card)
            delete node->remove(m_head);
        node = next;
    }
}

void QKPushedCardList::removeStack(QKStack *stack) {
    QKObjectListNode *node = m_head;
    while (node != nullptr) {
        QKObjectListNode *next = node->nextNode() != m_head ? node->nextNode() : nullptr;
        // As in the recent list, the cards must still be alive and attached to the stack at this
        // point.
        if (CardOf(node)->getStack() == stack)
            delete node->remove(m_head);
        node = next;
    }
}

// ---------------------------------------------------------------------------------------
// The engine's lists.

bool QKObjectListsCreate() {
    QKDeferredActionsSetStackUpdate(QKUpdateStackWindows);
    QKstacks = new (std::nothrow) QKStackList;
    QKstackstodestroy = new (std::nothrow) QKStackList;
    QKrecentcards = new (std::nothrow) QKRecentCardList;
    QKpushedcards = new (std::nothrow) QKPushedCardList;
    if (QKstacks != nullptr && QKstackstodestroy != nullptr && QKrecentcards != nullptr && QKpushedcards != nullptr)
        return true;
    // Some of the four may have been made. The cleanup copes with null pointers, so it frees those
    // and leaves all four globals null.
    QKObjectListsDestroy();
    return false;
}

void QKObjectListsDestroy() {
    // Comes before any list is freed, because destroying a stack may lead back to the Forget
    // functions, which use all four globals.
    if (QKstackstodestroy != nullptr)
        QKstackstodestroy->destroyPending();
    delete QKstackstodestroy;
    delete QKstacks;
    delete QKpushedcards;
    delete QKrecentcards;
    // Set to null so that the Forget functions, which test each global, do nothing when called
    // later.
    QKstackstodestroy = QKstacks = nullptr;
    QKpushedcards = nullptr;
    QKrecentcards = nullptr;
}

// Has to run while the stack's cards still exist, since both card lists find their entries by
// asking each card for its stack.
void QKObjectListsForgetStack(QKStack *stack) {
    if (QKstacks != nullptr)
        QKstacks->remove(stack);
    if (QKstackstodestroy != nullptr)
        QKstackstodestroy->remove(stack);
    if (QKrecentcards != nullptr)
        QKrecentcards->removeStack(stack);
    if (QKpushedcards != nullptr)
        QKpushedcards->removeStack(stack);
}

// Compares addresses only. Repeated visits and pushes of the card go as well, so neither list is
// left with a pointer to it.
void QKObjectListsForgetCard(QKCard *card) {
    if (QKrecentcards != nullptr)
        QKrecentcards->removeCard(card);
    if (QKpushedcards != nullptr)
        QKpushedcards->removeCard(card);
}
