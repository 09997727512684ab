// Stack services (see stack.h): background editing and ungrouping, moving a card, paths
// relative to the stack's file, fonts, the keyboard focus to a control, the save request,
// per-card data, the second flag word, the idle callback, externals and accelerators.
//
// Background editing swaps the stack's rings: the real cards, controls and current card
// are held in the saved fields, and the stack shows one editing card whose controls are the
// edited group's children. Lookups walk the saved rings while they are set (stack_lookup.cpp,
// card_lookup.cpp), so every real card and control stays findable by id.
#include "stacks/stack.h"

#include "objects/engine_utilities.h"
#include "objects/object_handle.h"
#include "objects/selection_list.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_streams.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "script/secure_mode_checks.h"
#include "stacks/card_hooks.h"
#include "stacks/dispatcher.h"
#include "stacks/externals_host.h"
#include "stacks/group.h"
#include "stacks/object_ref.h"
#include "text/field/field.h"
#include "text/field/text_state.h"
#include "text/fonts/font.h"
#include "text/text_style.h"
#include "util/paths.h"

#include <cstdio>
#include <new>

// Swaps a stack between its real contents and one editing card, and does the stack's work on
// ungrouping, paths, fonts, focus, saving and externals. startEditingGroup fills the saved fields
// and m_edited_group together; stopEditingGroup and dropEditedGroup give the children back to the
// group and clear them again, so a non-null m_edited_group means that m_cards and m_controls are
// not the real rings. Code that needs the real rings, such as purgeCardData, therefore ends
// editing first. Card-level work goes through m_current_card, and font changes and purges also
// pass down to the substacks.
static const char kEditingCardScript[] = "This is not the card script, and all changes to this script\nwill be "
                                         "discarded when you stop editing this background.";

// The state bits under which the window does not take the keyboard focus: the stack has it
// already, the window is deferred, opening, iconic or closing.
constexpr uint32_t kNoFocusStates = kQKStackStateKeyFocus | kQKStackStateDeferWindow | kQKStackStateOpening |
                                    kQKStackStateIconic | kQKStackStateClosing;

// The card's entries' controls in layer order.
template <typename F> static void EachEntry(QKCard *card, F body) {
    // The first entry is the end mark of the walk, so a body must leave the card's entry ring
    // alone. It may move the controls themselves between rings, as stopEditingGroup does.
    QKObjectRef *head = card->getObjects();
    QKObjectRef *entry = head;
    if (entry == nullptr)
        return;
    do {
        QKObjectRef *next = entry->nextRef();
        // An entry whose control cannot be found is passed over.
        if (QKControl *control = entry->getObject())
            body(control);
        entry = next;
    } while (entry != head);
}

// ---------------------------------------------------------------------------------------
// Background editing.

QKGroup *QKStack::getEditedGroup() const {
    return static_cast<QKGroup *>(m_edited_group);
}

// The short way out of editing: the children go back in the order of the control ring, with no
// closing or opening of cards, no new bounds and no redraw. stopEditingGroup does all of these.
void QKStack::dropEditedGroup() {
    if (m_edited_group == nullptr)
        return;
    // During editing m_cards holds the editing card. It must be picked up here, before the saved
    // ring overwrites the field.
    QKCard *editing = m_cards;
    static_cast<QKGroup *>(m_edited_group)->setChildren(m_controls);
    m_controls = m_saved_controls;
    m_cards = m_saved_cards;
    m_current_card = m_saved_current_card;
    m_saved_controls = nullptr;
    m_saved_cards = nullptr;
    m_saved_current_card = nullptr;
    m_edited_group = nullptr;
    while (editing != nullptr) {
        QKCard *card = editing;
        // remove() moves the local ring head on, and leaves it null after the last card, which
        // ends the loop.
        card->remove(editing);
        uncacheControlId(card);
        delete card;
    }
}

void QKStack::startEditingGroup(QKGroup *group) {
    if (getOpenCount() == 0 || group == nullptr)
        return;
    // Going straight from one group to another first restores the real rings; otherwise the saved
    // fields would be filled with the old editing card and the real cards lost. stopEditingGroup
    // clears the selection itself, so only a fresh start does it here.
    if (m_edited_group != nullptr)
        stopEditingGroup();
    else {
        QKSelectionListClearSilently();
        keyUnfocus();
    }
    // Read after the stop above, which puts the real current card back in this field.
    QKCard *current = m_current_card;
    if (current != nullptr) {
        current->close();
        if (QKdisplay != nullptr)
            QKdisplay->cancelMessages(current, nullptr);
    }
    QKCard *editing = new (std::nothrow) QKCard;
    if (editing == nullptr)
        return;
    m_edited_group = group;
    m_saved_cards = m_cards;
    m_saved_controls = m_controls;
    m_saved_current_card = current;
    if (current != nullptr)
        uncacheControlId(current);
    // The group records its layer on its card, so that it goes back there.
    m_controls = group->detachChildren();
    // The child ring has one holder at a time: the stack during editing, the group before and
    // after.
    group->setChildren(nullptr);
    m_cards = nullptr;
    editing->setParent(this);
    // The editing card borrows the real card's id, which is why the real card was taken out of the
    // id cache above. A new id is used only when there was no current card.
    editing->setId(current != nullptr ? current->getId() : newId());
    QKStringRef script = nullptr;
    if (QKStringCreateWithCString(kEditingCardScript, script)) {
        editing->setScriptValue(script);
        QKValueRelease(script);
    }
    // m_cards was set to null above, so this makes a ring of the editing card alone.
    editing->appendTo(m_cards);
    m_current_card = editing;
    QKControl *control = m_controls;
    if (control != nullptr)
        do {
            // Each child needs both steps: the parent link up to the editing card, and an entry on
            // that card, whose order later decides the layers when editing stops.
            control->setParent(editing);
            editing->addControl(control);
            control = static_cast<QKControl *>(control->next());
        } while (control != m_controls);
    editing->open();
    fitCurrentCard();
    dirtyAll();
    invalidateTitle();
}

// Does nothing when no group is being edited, so save and purgeCardData can call it without a
// test.
void QKStack::stopEditingGroup() {
    if (m_edited_group == nullptr)
        return;
    QKGroup *group = static_cast<QKGroup *>(m_edited_group);
    QKCard *editing = m_current_card;
    QKSelectionListClearSilently();
    if (editing != nullptr)
        editing->close();
    // The group takes the controls in the editing card's layer order; any control the card
    // no longer names follows at the top, so that none is lost.
    QKControl *ring = nullptr;
    if (editing != nullptr) {
        // With the ring A, B, C and the card's entries in the order A, C, B, the controls leave
        // m_controls one by one and ring ends as A, C, B.
        EachEntry(editing, [&](QKControl *control) {
            control->remove(m_controls);
            control->appendTo(ring);
        });
        // The entries go only after the walk, which needs them in place. A refused removal breaks
        // the loop, which would otherwise try the same first entry for ever.
        while (editing->getObjects() != nullptr)
            if (!editing->removeControl(editing->getObjects()->getObject(), true))
                break;
    }
    if (m_controls != nullptr)
        m_controls->appendTo(ring);
    m_controls = nullptr;
    group->setChildren(ring);
    // Comes after the children are back, since editing may have moved or resized them.
    group->computeBounds(false);
    m_controls = m_saved_controls;
    m_cards = m_saved_cards;
    m_current_card = m_saved_current_card;
    m_saved_controls = nullptr;
    m_saved_cards = nullptr;
    m_saved_current_card = nullptr;
    m_edited_group = nullptr;
    if (editing != nullptr) {
        uncacheControlId(editing);
        editing->setParent(nullptr);
    }
    if (m_current_card != nullptr)
        m_current_card->open();
    fitCurrentCard();
    dirtyAll();
    if (editing != nullptr)
        editing->scheduleDeletion(false);
    // The focus is taken only when no stack has it, so ending the editing does not pull it from
    // another stack.
    if (getFocusedStack() == nullptr)
        keyFocus();
    invalidateTitle();
    if (getTool(group) == kQKToolPointer && getMode() == 1)
        QKSelectionListAdd(group);
}

// ---------------------------------------------------------------------------------------
// Ungrouping.

void QKStack::ungroup(QKGroup *group) {
    if (group == nullptr || m_current_card == nullptr)
        return;
    QKSelectionListClearSilently();
    QKControl *children = group->detachChildren();
    if (!m_current_card->removeControl(group, true))
        return;
    group->setChildren(nullptr);
    QKControl *child = children;
    if (child != nullptr)
        do {
            // Fetched before the child is added to the card and selected, so the walk does not
            // depend on what those calls do.
            QKControl *next = static_cast<QKControl *>(child->next());
            // The child leaves the id cache before the lookup, so that the cache does not answer
            // with the child itself. A hit then means another control of the same type has this
            // id, and the child gets a new one.
            uncacheControlId(child);
            if (getControlById(child->getType(), child->getId(), true) != nullptr) {
                char line[64];
                int length = snprintf(line, sizeof line, "ERROR: found duplicate id %u\n", unsigned(child->getId()));
                if (QKplatformengine.std_error != nullptr && length > 0)
                    QKSystemWrite(line, 1, uint32_t(length), QKplatformengine.std_error);
                child->setId(newId());
            }
            child->setParent(m_current_card);
            m_current_card->addControl(child);
            QKSelectionListAdd(child);
            child = next;
        } while (child != children);
    // The children take the group's place in the control list.
    bool was_head = m_controls == group;
    // In the ring A, G, B the group G with children X, Y leaves A, X, Y, B. If G is the head of G,
    // A, B, the control before it is B, so the children join after B and the head is then set to
    // X, giving X, Y, A, B. A group alone in the ring has no neighbour, and its children start the
    // ring anew.
    QKControl *before = group->isAlone() ? nullptr : static_cast<QKControl *>(group->prev());
    group->remove(m_controls);
    if (children != nullptr) {
        if (before == nullptr)
            children->appendTo(m_controls);
        else
            before->append(children);
        if (was_head)
            m_controls = children;
    }
    group->setParent(this);
    // The emptied group is not deleted but kept in a global list, with the stack as its parent.
    group->appendTo(QKemptiedgroups);
    dirtyAll();
}

// ---------------------------------------------------------------------------------------
// Cards.

void QKStack::moveCardToPosition(QKCard *card, uint32_t position) {
    if (card == nullptr)
        return;
    // The card is taken out first, so the position, counted from 1, is its place in the finished
    // ring. Moving A to 3 in A, B, C, D leaves B, C, D; the loop steps from B to C, and the result
    // is B, C, A, D.
    card->remove(m_cards);
    if (m_cards == nullptr || position <= 1) {
        card->insertTo(m_cards);
    } else {
        QKCard *before = m_cards;
        // The second test stops at the last card, so a position past the end puts the card last.
        // Positions 0 and 1 both put it first.
        for (uint32_t i = 2; i < position && before->next() != m_cards; i++)
            before = static_cast<QKCard *>(before->next());
        before->append(card);
    }
    invalidateTitle();
}

// Acts on the card that is current at the time of the call, so installing and removing match only
// while the current card stays the same.
void QKStack::installAccelerators() {
    if (m_current_card != nullptr)
        m_current_card->installAccelerators();
}

void QKStack::removeAccelerators() {
    if (m_current_card != nullptr)
        m_current_card->removeAccelerators();
}

// ---------------------------------------------------------------------------------------
// Paths.

// The text after a leading "./" or ".\" (the whole text otherwise).
static QKStringRange WithoutDotPrefix(QKStringRef path) {
    // Just one prefix is dropped: "./pics/a.png" has length 12 and gives the range {2, 10},
    // "././a" keeps its second "./", and "../a" is left whole because its second character is a
    // dot.
    uint32_t length = QKStringGetLength(path);
    uint32_t skip = length >= 2 && QKStringGetCharAtIndex(path, 0) == '.' &&
                            (QKStringGetCharAtIndex(path, 1) == '/' || QKStringGetCharAtIndex(path, 1) == '\\')
                        ? 2
                        : 0;
    return QKStringRange{skip, length - skip};
}

// r_resolved is set on failure too, to a retained empty string, so the caller has a reference to
// release whatever the answer.
bool QKStack::resolveRelativePath(QKStringRef path, QKStringRef &r_resolved) {
    r_resolved = nullptr;
    QKStringRef base = m_file_name;
    // A stack without a file name of its own, such as a substack, uses the folder of its main
    // stack.
    if (QKStringIsEmpty(base)) {
        QKStack *main = getMainStack();
        base = main != nullptr ? main->getFileName() : nullptr;
    }
    uint32_t slash = 0;
    if (QKStringIsEmpty(path) || QKStringIsEmpty(base) ||
        !QKStringLastIndexOfChar(base, '/', UINT32_MAX, kQKStringOptionExact, slash)) {
        r_resolved = QKValueRetain(kQKEmptyString);
        return false;
    }
    // With the base "/home/docs/main.stk" the last slash is at 10, so the folder is the first 11
    // characters with the slash included, and "./pics/a.png" becomes "/home/docs/pics/a.png".
    QKStringRange folder = {0, slash + 1}, rest = WithoutDotPrefix(path);
    if (!QKStringFormat(r_resolved, "%*@%*@", &folder, base, &rest, path)) {
        r_resolved = QKValueRetain(kQKEmptyString);
        return false;
    }
    return true;
}

static bool FileExists(QKStringRef path) {
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef native = nullptr;
    // Missing services or a path that cannot be converted count as "no such file".
    bool exists = services != nullptr && QKSystemResolveToNative(path, native) && services->fileExists(native);
    QKValueReleaseAny(native);
    return exists;
}

// Answers true in both cases: r_resolved is the path beside the stack's file if a file exists
// there, else the path as given. True does not mean that the file exists. The caller owns the
// string.
bool QKStack::resolveFilePath(QKStringRef path, QKStringRef &r_resolved) {
    QKStringRef resolved = nullptr;
    if (resolveRelativePath(path, resolved) && FileExists(resolved)) {
        r_resolved = resolved;
        return true;
    }
    QKValueReleaseAny(resolved);
    r_resolved = QKValueRetain(path != nullptr ? path : kQKEmptyString);
    return true;
}

bool QKStack::absolutePathFromCurrentFolder(QKStringRef path, QKStringRef &r_path) {
    if (QKStringIsEmpty(path))
        return false;
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef native = nullptr, folder = nullptr;
    // Each step runs only if the one before it succeeded, so folder is set by the time it is
    // formatted. The format supplies the slash: "/home/docs" and "./a.txt" give
    // "/home/docs/a.txt".
    bool ok = services != nullptr && services->getCurrentFolder(native) && services->pathFromNative(native, folder);
    QKStringRange rest = WithoutDotPrefix(path);
    ok = ok && QKStringFormat(r_path, "%@/%*@", folder, &rest, path);
    QKValueReleaseAny(native);
    QKValueReleaseAny(folder);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Fonts.

bool QKStack::usesPrinterFonts() const {
    if (getFlag(kQKStackFlagFormatForPrinting))
        return true;
    // Without the printing flag, printer fonts are used only in fullscreen, and not in the resize
    // and no-scale modes.
    int32_t mode = getFullscreenMode();
    return isEffectivelyFullscreen() && mode != kQKStackFullscreenResize && mode != kQKStackFullscreenNoScale;
}

// The substacks only (forEachSubstack starts with the stack itself).
template <typename F> static void EachSubstack(QKStack *stack, F body) {
    QKStack *sub = stack->getSubstacks();
    if (sub == nullptr)
        return;
    do {
        // Read before the body runs, so the body may unlink the substack it is given.
        QKStack *next = static_cast<QKStack *>(sub->next());
        body(sub);
        sub = next;
    } while (sub != stack->getSubstacks());
}

bool QKStack::recomputeFonts(QKFont *parent_font) {
    // With printer fonts the parent's font is not used: the font is built from the stack's own
    // name, size and style. This branch goes on to the card and substacks even if no font could be
    // made, while a false answer in the other branch stops here.
    if (usesPrinterFonts()) {
        QKNameRef name = nullptr;
        uint16_t size = 0, style = 0;
        getFontAttributes(name, size, style);
        QKFont *printer = nullptr;
        if (QKFontCreate(name, QKTextStyleToFontStyle(style) | kQKFontStylePrinter, size, printer)) {
            QKObject::recomputeFonts(printer);
            // Drops this method's own reference once the object level has been given the font.
            QKFont::release(printer);
        }
    } else if (!QKObject::recomputeFonts(parent_font)) {
        return false;
    }
    if (getOpenCount() != 0 && m_current_card != nullptr)
        m_current_card->recomputeFonts(getFont());
    EachSubstack(this, [&](QKStack *sub) {
        // Closed substacks are skipped. Open ones get the stack's font, which is settled by now,
        // and each passes its own down in the same way.
        if (sub->getOpenCount() != 0)
            sub->recomputeFonts(getFont());
    });
    return true;
}

void QKStack::refreshFonts() {
    QKObject *parent = getParent();
    // The result is not looked at: layout and drawing are redone even when the fonts did not
    // change.
    recomputeFonts(parent != nullptr ? parent->getFont() : nullptr);
    recompute();
    dirtyAll();
}

// ---------------------------------------------------------------------------------------
// The keyboard focus.

void QKStack::focusControl(QKControl *control) {
    if (getOpenCount() == 0)
        return;
    // The field with the text focus gives up its selection for another control; its own
    // card (of this stack) then loses the focus, or the field gives up the focus itself.
    QKField *field = QKactivefield;
    // A null control also takes the selection away from the active field.
    if (field != nullptr && static_cast<QKControl *>(field) != control) {
        field->clearSelection(false, true);
        if (field->getStack() == this) {
            if (m_current_card != nullptr && field->getStateBits(kQKObjectStateFocused))
                m_current_card->keyUnfocus();
        } else
            field->clearSelection(true, true);
    }
    // These conditions guard only the window's focus. The card below is told of the control even
    // when the window cannot take the focus or already has it.
    if (getFlag(kQKObjectFlagVisible) && (getState() & kNoFocusStates) == 0 && QKdisplay != nullptr &&
        m_window != nullptr)
        QKdisplay->setInputFocus(m_window);
    if (control != nullptr && m_current_card != nullptr)
        m_current_card->focusControl(control);
}

// ---------------------------------------------------------------------------------------
// Saving, per-card data, flags, idle.

void QKStack::saveRequest(QKStringRef file_name) {
    if (m_current_card == nullptr)
        return;
    uint32_t status = m_current_card->message(QKN_saveStackRequest, nullptr, true, false, false);
    // A script that handles the message without passing it takes over the save, and nothing is
    // written here. Otherwise the main stack is saved, even if the request came from one of its
    // substacks.
    if ((status == kQKExecutionStatusNotHandled || status == kQKExecutionStatusPass) && QKdispatcher != nullptr)
        QKdispatcher->saveStack(getMainStack(), file_name);
}

void QKStack::purgeCardData() {
    // Must come first: during editing m_controls holds just the edited group's children, and the
    // real controls would be missed.
    stopEditingGroup();
    QKControl *control = m_controls;
    if (control != nullptr)
        do {
            control->purgeCardData(this);
            control = static_cast<QKControl *>(control->next());
        } while (control != m_controls);
    EachSubstack(this, [](QKStack *sub) { sub->purgeCardData(); });
}

bool QKStack::setFlags2Bits(bool set, uint32_t mask) {
    uint32_t old = m_flags2;
    setFlags2(set, mask);
    // Tells whether any bit changed, not whether the bits are set: with m_flags2 at 5, setting
    // mask 4 answers false, while mask 2 gives 7 and answers true.
    return m_flags2 != old;
}

void QKStack::setIdleCallback(void (*callback)(QKStack *stack)) {
    addHandledMessages(kQKHandlesIdle);
    idleCallback = callback;
    // Queues the first idle message, since setting the callback alone would not cause one.
    if (QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_idle, QKidlerate);
}

void QKStack::callIdleCallback() {
    if (idleCallback != nullptr)
        idleCallback(this);
}

// ---------------------------------------------------------------------------------------
// Externals.

// The externals load with the window: each line of "externals" in order; a table that
// registered no handler is not kept. Secure mode's "external" category forbids all of them.
void QKStack::windowCreated() {
    // A table already loaded is kept when a window is created again. If the last load gave no
    // table, the lines are tried anew.
    if (QKStringIsEmpty(m_externals) || m_external_handlers != nullptr ||
        !QKSecureModeAllows(kQKSecureCategoryExternal))
        return;
    m_external_handlers = QKExternalHostLoadLines(m_externals);
}

void QKStack::unloadExternals() {
    QKExternalHandlerList *list = m_external_handlers;
    // Cleared before the table is destroyed, so that nothing reached from there finds it through
    // the stack. It also lets windowCreated load the externals again.
    m_external_handlers = nullptr;
    QKExternalHostDestroy(list);
}

bool QKStack::addListener(Listener callback, void *context) {
    void *block = nullptr;
    // The field is replaced only after success, so a failed growth leaves the old array and count
    // valid. Equal pairs are not filtered out: a pair added twice is told twice.
    if (callback == nullptr ||
        !QKMemoryReallocate(m_listeners, sizeof(ListenerEntry) * (size_t(m_listener_count) + 1), block))
        return false;
    m_listeners = static_cast<ListenerEntry *>(block);
    m_listeners[m_listener_count++] = {callback, context};
    return true;
}

void QKStack::removeListener(Listener callback, void *context) {
    // Removes the first entry where both callback and context match, and closes the gap so that
    // the others keep their order. With a pair added twice, one remains.
    for (uint32_t i = 0; i < m_listener_count; i++)
        if (m_listeners[i].callback == callback && m_listeners[i].context == context) {
            for (uint32_t j = i + 1; j < m_listener_count; j++)
                m_listeners[j - 1] = m_listeners[j];
            m_listener_count--;
            return;
        }
}

// A listener may add or remove listeners while it is told: the walk goes over a copy.
void QKStack::notifyListeners(uint32_t event, void *data) {
    uint32_t count = m_listener_count;
    void *block = nullptr;
    // The copy fixes who is told in this round. A listener added meanwhile waits for the next
    // event, and one removed by an earlier listener is still called, so its context must stay
    // valid until the round ends.
    if (count == 0 || !QKMemoryAllocateCopy(m_listeners, sizeof(ListenerEntry) * count, block))
        return;
    ListenerEntry *copy = static_cast<ListenerEntry *>(block);
    for (uint32_t i = 0; i < count; i++)
        if (!copy[i].callback(copy[i].context, this, event, data))
            removeListener(copy[i].callback, copy[i].context);
    QKMemoryDeallocate(copy);
}
