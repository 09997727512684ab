// The group's keyboard and mouse handling, its radio family and hit testing (see group.h).
//
// A group is a focus scope: the focused child gets the keys, the remembered child gets the
// focus back when the group does, and the key child is the child whose key or click is
// being handled (a focus walk started from its handlers lands on it). It is also a mouse
// router: the mouse child is the child under the pointer, and the mouse-pressed flag lasts
// from a press routed to it to the release. The embedded scrollbars take the pointer
// before the children, and in the pointer tool a group acts as a whole unless grouped
// controls are selected one by one.
//
// A child that a handler removed from the group is a ring of itself; the walks stop there.
#include "stacks/group.h"

#include "controls/scrollbar.h"
#include "objects/engine_utilities.h"
#include "objects/object_events.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/stack.h"

namespace {

// Besides the browse and pointer tools this is the one tool in which mouseMove offers the move to
// the bars and the children. In any other tool the move goes to the control's own handling.
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kKeyTab = 0xff09;
constexpr uint32_t kKeyLeft = 0xff51;
constexpr uint32_t kKeyUp = 0xff52;
constexpr uint32_t kKeyRight = 0xff53;
constexpr uint32_t kKeyDown = 0xff54;
constexpr uint16_t kModifierShift = 1;
// The drag-tracking bits of the run-time state.
constexpr uint32_t kStateDragTracking = 0x4000 | 0x8000;

bool IsGroup(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeGroup;
}

// The ring has no null end: the link after the last child is the first child again, so a walk has
// to stop by comparing with the child it started from.
QKControl *Next(QKControl *control) {
    return static_cast<QKControl *>(control->next());
}

QKControl *Previous(QKControl *control) {
    return static_cast<QKControl *>(control->prev());
}

// Whether a child is still in the group's ring after a call that may have run handlers.
bool StillChild(QKGroup *group, QKControl *child) {
    // An only child is a ring of itself just like a removed one, so being alone counts against a
    // child only when it is not the head of the group's ring.
    return child->getParent() == group && (child == group->getChildren() || !child->isAlone());
}

// The left and top edges are inside, the right and bottom edges are not: with x 10 and width 5 the
// columns 10 to 14 are inside and 15 is outside. A width or height of 0 contains no point.
bool Inside(const QKRectangle &r, int16_t x, int16_t y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool Meets(const QKScrollbar *bar, const QKRectangle &r) {
    return bar != nullptr && !QKRectangleIsEmpty(QKRectangleIntersect(bar->getRect(), r));
}

} // namespace

uint32_t QKGroup::getTool() {
    QKStack *stack = getStack();
    return stack != nullptr ? stack->getTool(this) : QKtool;
}

bool QKGroup::isShown() const {
    return getFlag(kQKObjectFlagVisible) || QKshowinvisibles;
}

// Three things must hold together before the pointer tool reaches a child: there is a mouse child,
// grouped controls are selected singly, and this group's own flag does not forbid it. In every
// other tool the answer is false, and presses go to the child.
bool QKGroup::actsAsWhole(uint32_t tool) const {
    return tool == kQKToolPointer &&
           (m_mouse_child == nullptr || !QKselectgroupedcontrols || getFlag(kQKGroupFlagNotSelectGrouped));
}

// ---------------------------------------------------------------------------------------
// Radio families and the hilited button.

void QKGroup::radioClicked(QKCard *card, QKControl *button) {
    // These tests let callers pass whatever was just clicked or keyed, null included. A button
    // deeper down in a nested group is not this group's family.
    if (!getFlag(kQKGroupFlagRadioBehavior) || button == nullptr || button->getParent() != this ||
        button->getType() != kQKObjectTypeButton || !QKbuttonstatehooks->isRadioButton(button))
        return;
    // A button that does not share its hilite has one for each card, so a missing card is replaced
    // by the stack's current one. For a shared hilite the card stays null and is asked for with id
    // 0.
    QKCard *on = card;
    if (on == nullptr && !QKbuttonstatehooks->sharesHilite(button)) {
        QKStack *stack = button->getStack();
        on = stack != nullptr ? stack->getCurrentCard() : nullptr;
    }
    uint32_t card_id = on != nullptr ? on->getId() : 0;
    // The siblings go off when the button is hilited, or when it is still pressed with its last
    // pointer position inside it. The second case lets mouseUp settle the family before the button
    // has handled the release.
    if (!QKbuttonhooks->getHilite(button, card_id) &&
        !(button->getStateBits(kQKControlStatePressed) &&
          Inside(button->getRect(), button->getLastMouseX(), button->getLastMouseY())))
        return;
    QKControl *child = m_children;
    if (child == nullptr)
        return;
    do {
        if (child != button && child->getType() == kQKObjectTypeButton && QKbuttonstatehooks->isRadioButton(child))
            QKbuttonstatehooks->setHilite(child, on, false);
        child = Next(child);
    } while (child != m_children);
}

QKControl *QKGroup::getHilitedButton(QKCard *card) {
    QKControl *child = m_children;
    if (child == nullptr)
        return nullptr;
    uint32_t card_id = card != nullptr ? card->getId() : 0;
    do {
        // The child under a press in progress is passed over whatever its hilite says, so during a
        // press the answer can be a later button or null.
        if (child->getType() == kQKObjectTypeButton && !(m_mouse_pressed != 0 && child == m_mouse_child) &&
            QKbuttonhooks->getHilite(child, card_id))
            return child;
        child = Next(child);
    } while (child != m_children);
    return nullptr;
}

// The child gets no mouseUnfocus here, unlike in dropMouseChild and mouseUnfocus; the group just
// forgets it.
void QKGroup::clearMouseState() {
    m_mouse_child = nullptr;
    m_mouse_pressed = 0;
    setState(false, kQKControlStatePressed | kStateDragTracking);
}

// ---------------------------------------------------------------------------------------
// Keyboard.

// A child of the walk took the focus.
bool QKGroup::childTookFocus(QKControl *child) {
    // Without a focused child the walk only picks: the pick is stored as the remembered child, and
    // keyFocus then gives it the focus.
    if (m_focused == nullptr) {
        m_remembered = child;
        return true;
    }
    if (child == m_focused)
        return true;
    QKControl *old = m_focused;
    // Cleared before the old child is told, so that a focus set by its handlers shows as a
    // non-null m_focused. That choice then wins over the child the walk found.
    m_focused = nullptr;
    old->keyUnfocus();
    if (m_focused != nullptr)
        return true;
    m_focused = child;
    child->keyFocus();
    setState(true, kQKObjectStateFocused);
    return true;
}

// No child took the focus: a group that holds it lets its focused child go, unless that
// child's handlers put another in its place.
bool QKGroup::noChildTookFocus() {
    if (!getStateBits(kQKObjectStateFocused) || m_focused == nullptr)
        return false;
    QKControl *old = m_focused;
    m_focused = nullptr;
    old->keyUnfocus();
    if (m_focused != nullptr)
        return true;
    // The old child is put back although it has let go, so that the group's own keyUnfocus still
    // finds it and stores it as the remembered child. The answer false tells the caller that the
    // walk ended without a taker here.
    m_focused = old;
    return false;
}

// A tab group that holds the focus is a single stop, so a walk passes it by instead of stepping
// through its children. keyDown has to clear the focused state around its arrow-key walks for this
// reason.
bool QKGroup::refusesFocusWalk() const {
    return (getStateBits(kQKObjectStateFocused) && getFlag(kQKGroupFlagTabGroupBehavior)) ||
           !getFlag(kQKObjectFlagTraversalOn) || !isShown();
}

bool QKGroup::focusNext(bool from_start) {
    if (refusesFocusWalk())
        return false;
    if (m_key_child != nullptr) {
        m_focused = m_key_child;
        return true;
    }
    if (m_children == nullptr)
        return false;
    // The walk starts at the focused child itself, not after it, so a nested group is asked first
    // and can move on among its own children. It ends after the last child and does not wrap.
    QKControl *child = m_focused != nullptr && !from_start ? m_focused : m_children;
    QKControl *last = Previous(m_children);
    for (;;) {
        if (child->focusNext(from_start))
            return childTookFocus(child);
        // Tested before the step, because the call may have run handlers that removed the child or
        // emptied the group. The links of a removed child no longer lead through this ring.
        if (child == last || !StillChild(this, child) || m_children == nullptr)
            break;
        child = Next(child);
    }
    return noChildTookFocus();
}

bool QKGroup::focusPrevious(bool from_start) {
    if (refusesFocusWalk())
        return false;
    if (m_key_child != nullptr) {
        m_focused = m_key_child;
        return true;
    }
    if (m_children == nullptr)
        return false;
    // The mirror of focusNext: with from_start the walk begins at the last child, and it ends
    // after the first.
    QKControl *child = m_focused != nullptr && !from_start ? m_focused : Previous(m_children);
    for (;;) {
        if (child->focusPrevious(from_start))
            return childTookFocus(child);
        if (child == m_children || !StillChild(this, child) || m_children == nullptr)
            break;
        child = Previous(child);
    }
    return noChildTookFocus();
}

void QKGroup::keyFocus() {
    if (getStateBits(kQKObjectStateFocused))
        return;
    // With nothing remembered a walk picks a child. Mostly it leaves just the remembered child
    // set, and the next step does the focusing; the return here is for a walk after which the
    // group already has the focus.
    if (m_remembered == nullptr && focusNext(true) && getStateBits(kQKObjectStateFocused))
        return;
    if (m_remembered != nullptr) {
        // The child and the state are set before the child is told, so a keyFocus that comes back
        // to the group from its handlers returns at the first test.
        m_focused = m_remembered;
        setState(true, kQKObjectStateFocused);
        m_focused->keyFocus();
        return;
    }
    // No child would take the focus, so the card is asked to walk on.
    if (QKCard *card = getCard(0))
        card->focusNext(false);
}

void QKGroup::keyUnfocus() {
    QKControl *old = m_focused;
    // Cleared first, so that a focus set by the old child's handlers is noticed; the group then
    // stays focused. Otherwise the old child is remembered. If there was none, nothing is
    // remembered and the next keyFocus walks again.
    m_focused = nullptr;
    if (old != nullptr)
        old->keyUnfocus();
    if (m_focused != nullptr)
        return;
    setState(false, kQKObjectStateFocused);
    m_remembered = old;
}

bool QKGroup::keyDown(QKStringRef key_text, uint32_t key_code) {
    if (m_focused == nullptr)
        m_focused = m_remembered;
    if (m_focused == nullptr)
        return false;
    // Without tab-group behaviour the child gets every key, Tab and the arrows included, and no
    // radio family is settled.
    if (!getFlag(kQKGroupFlagTabGroupBehavior))
        return m_focused->keyDown(key_text, key_code);
    switch (key_code) {
    case kKeyTab:
        // Tab leaves a tab group by a walk of the card, which the group itself refuses while it
        // holds the focus. The key counts as handled even without a card.
        if (QKCard *card = getCard(0)) {
            if ((QKmodifierstate & kModifierShift) != 0)
                card->focusPrevious(false);
            else
                card->focusNext(false);
        }
        return true;
    case kKeyLeft:
    case kKeyUp:
        // The focused state is off during the walk, or refusesFocusWalk would turn it down. When
        // the walk from the focused child finds no taker, a second one from the other end wraps
        // round: from the first of three children, Up goes on to the third.
        setState(false, kQKObjectStateFocused);
        if (!focusPrevious(false))
            focusPrevious(true);
        setState(true, kQKObjectStateFocused);
        return true;
    case kKeyRight:
    case kKeyDown:
        setState(false, kQKObjectStateFocused);
        if (!focusNext(false))
            focusNext(true);
        setState(true, kQKObjectStateFocused);
        return true;
    default:
        break;
    }
    // The local copy is needed because the key's handlers may move the focus; the family is
    // settled for the child that got the key.
    QKControl *child = m_focused;
    m_key_child = child;
    bool handled = child->keyDown(key_text, key_code);
    if (handled)
        radioClicked(getCard(0), child);
    m_key_child = nullptr;
    return handled;
}

bool QKGroup::keyUp(QKStringRef key_text, uint32_t key_code) {
    return m_focused != nullptr && m_focused->keyUp(key_text, key_code);
}

// ---------------------------------------------------------------------------------------
// Mouse.

void QKGroup::dropMouseChild() {
    QKControl *child = m_mouse_child;
    if (child == nullptr)
        return;
    // Cleared before the call, so handlers that reach the group while the child is let go find no
    // mouse child.
    m_mouse_child = nullptr;
    child->mouseUnfocus();
}

bool QKGroup::mouseMove(int16_t x, int16_t y) {
    if (!isShown())
        return false;
    // Outside its rectangle nothing of a group takes the move unless the group or one of
    // its bars holds the pointer or it has a mouse child to let go: the answer the steps
    // below give in every tool, without them (the pointer passes over most groups).
    if (m_mouse_child == nullptr && m_mouse_pressed == 0 && !getFlag(kQKObjectFlagDisabled) &&
        !getStateBits(kQKObjectStateMenuOpen | kQKGroupStateMoveGesture | kQKObjectStateGrabbed |
                      kQKControlStatePressed | kQKControlStateResizing | kQKObjectStateSelected | kStateDragTracking) &&
        !Inside(getRect(), x, y)) {
        // The position is kept on this short way too, just as the full path keeps it before its
        // steps.
        setLastMouse(x, y);
        return false;
    }
    uint32_t tool = getTool();
    if (getFlag(kQKObjectFlagDisabled) && tool == kQKToolBrowse)
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseMove(x, y);
    if (getStateBits(kQKGroupStateMoveGesture | kQKObjectStateGrabbed))
        return QKControl::mouseMove(x, y);
    setLastMouse(x, y);
    if (tool != kQKToolBrowse && tool != kToolHelp && tool != kQKToolPointer)
        return QKControl::mouseMove(x, y);
    // A pressed child goes on getting the moves, ahead of the bars and its siblings, until it
    // declines one; the press is then forgotten.
    if (m_mouse_pressed != 0 && m_mouse_child != nullptr && m_mouse_child->mouseMove(x, y))
        return true;
    m_mouse_pressed = 0;
    if (scrollbarMouseMove(m_hscrollbar, m_vscrollbar, x, y)) {
        dropMouseChild();
        return true;
    }
    if (!QKControl::mouseMove(x, y)) {
        dropMouseChild();
        return false;
    }
    // From the last child back to the first, as in hitTest, so of overlapping children the later
    // one in the ring wins.
    QKControl *child = m_children != nullptr ? Previous(m_children) : nullptr;
    while (child != nullptr) {
        if (child->mouseMove(x, y)) {
            if (child == m_mouse_child)
                return true;
            // The new child is in place before the old one is told. Handlers of the old one may
            // change it again, hence the second test before the enter. A nested group is left out,
            // since its own mouseMove has already routed the pointer inside it.
            QKControl *old = m_mouse_child;
            m_mouse_child = child;
            if (old != nullptr)
                old->mouseUnfocus();
            if (!IsGroup(child) && m_mouse_child == child) {
                child->mouseEnter();
                child->mouseMove(x, y);
            }
            return true;
        }
        // The former mouse child declined the move. It is let go as the walk passes it, so a child
        // earlier in the ring is entered after it has been told.
        if (child == m_mouse_child) {
            m_mouse_child = nullptr;
            child->mouseUnfocus();
        }
        if (child == m_children || !StillChild(this, child))
            break;
        child = Previous(child);
    }
    // With no child under the pointer the group takes the move only while it is selected.
    return getStateBits(kQKObjectStateSelected);
}

void QKGroup::mouseUnfocus() {
    m_mouse_pressed = 0;
    QKControl *child = m_mouse_child;
    m_mouse_child = nullptr;
    // A group sends its own mouseLeave only when no child had the pointer; otherwise the child is
    // told instead.
    if (child != nullptr) {
        setState(false, kQKObjectStateGrabbed);
        child->mouseUnfocus();
    } else
        message(QKN_mouseLeave, nullptr, true, false, false);
    setState(false, kQKControlStatePressed | kStateDragTracking);
}

void QKGroup::mouseDrag() {
    if (m_mouse_pressed == 0 || getStateBits(kStateDragTracking) || getTool() != kQKToolBrowse)
        return;
    if (m_mouse_child != nullptr)
        m_mouse_child->mouseDrag();
    else
        QKObject::mouseDrag();
}

// The press goes to the mouse child, the pressed state set while it has it.
bool QKGroup::pressMouseChild(uint16_t button, bool twice) {
    QKControl *child = m_mouse_child;
    if (child == nullptr)
        return false;
    // Both marks are set before the call, because handlers of the press may ask the group for
    // them, and they are taken back when the child declines.
    setState(true, kQKControlStatePressed);
    m_mouse_pressed = 1;
    if (twice ? child->mouseDoubleDown(button) : child->mouseDown(button))
        return true;
    setState(false, kQKControlStatePressed);
    m_mouse_pressed = 0;
    return false;
}

bool QKGroup::mouseDown(uint16_t button) {
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseDown(button);
    uint32_t tool = getTool();
    if (tool == kQKToolBrowse && scrollbarMouseDown(m_hscrollbar, m_vscrollbar, button))
        return true;
    if (actsAsWhole(tool)) {
        if (button != 1) {
            messageWithNumber(QKN_mouseDown, button);
            return true;
        }
        // A second press during an edit gesture is refused, so the gesture is not started twice.
        if (getStateBits(kQKControlStatePressed))
            return false;
        setState(true, kQKControlStatePressed);
        startEditGesture(true);
        return true;
    }
    return pressMouseChild(button, false);
}

bool QKGroup::mouseUp(uint16_t button) {
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseUp(button);
    uint32_t tool = getTool();
    if (getStateBits(kQKObjectStateGrabbed)) {
        setState(false, kQKControlStatePressed);
        m_mouse_pressed = 0;
        if (m_mouse_child == nullptr) {
            // Grabbed as a whole: the group itself hears of the release.
            endGrab(button);
            return true;
        }
        // During the grab mouseMove sent the moves to the control's own handling, past the child.
        // It gets the last position now, before the release, and is read again afterwards because
        // that move may have let it go.
        setState(false, kQKObjectStateGrabbed);
        m_mouse_child->mouseMove(getLastMouseX(), getLastMouseY());
        return m_mouse_child != nullptr && m_mouse_child->mouseUp(button);
    }
    if (scrollbarMouseUp(m_hscrollbar, m_vscrollbar, button))
        return true;
    if (actsAsWhole(tool)) {
        if (button != 1) {
            messageWithNumber(QKN_mouseUp, button);
            return true;
        }
        if (!getStateBits(kQKControlStatePressed))
            return false;
        endEditGesture(true, false);
        setState(false, kQKControlStatePressed);
        return true;
    }
    setState(false, kQKControlStatePressed);
    m_key_child = m_mouse_child;
    // The siblings are turned off before the child's release runs its handlers, so that these find
    // the family settled. The call after the release settles it again by the hilite the release
    // left. In the pointer tool a click does not operate a button, so both are skipped.
    if (tool != kQKToolPointer)
        radioClicked(nullptr, m_mouse_child);
    // Cleared before the child's mouseUp, so that handlers asking for the hilited button no longer
    // have this child passed over.
    m_mouse_pressed = 0;
    QKControl *child = m_mouse_child;
    bool handled = child == nullptr || child->mouseUp(button);
    m_key_child = nullptr;
    if (!handled)
        return false;
    if (tool != kQKToolPointer)
        radioClicked(nullptr, child);
    return true;
}

bool QKGroup::mouseDoubleDown(uint16_t button) {
    if (scrollbarDoubleDown(m_hscrollbar, m_vscrollbar, button))
        return true;
    if (actsAsWhole(getTool())) {
        messageWithNumber(QKN_mouseDoubleDown, button);
        return true;
    }
    return pressMouseChild(button, true);
}

bool QKGroup::mouseDoubleUp(uint16_t button) {
    if (scrollbarDoubleUp(m_hscrollbar, m_vscrollbar, button))
        return true;
    if (actsAsWhole(getTool())) {
        messageWithNumber(QKN_mouseDoubleUp, button);
        return true;
    }
    setState(false, kQKControlStatePressed);
    m_mouse_pressed = 0;
    if (m_mouse_child != nullptr)
        return m_mouse_child->mouseDoubleUp(button);
    return true;
}

// ---------------------------------------------------------------------------------------
// Hit testing.

bool QKGroup::hitsRect(const QKRectangle &rect) {
    if (!isShown() || !QKControl::hitsRect(rect))
        return false;
    if (Meets(m_hscrollbar, rect) || Meets(m_vscrollbar, rect))
        return true;
    // An empty group is hit by its area alone in every tool but browse, where children and bars
    // are what counts.
    if (m_children == nullptr)
        return getTool() != kQKToolBrowse;
    QKControl *child = m_children;
    do {
        if (child->hitsRect(rect))
            return true;
        child = Next(child);
    } while (child != m_children);
    return false;
}

bool QKGroup::hitTest(int16_t x, int16_t y) {
    if (!isShown() || (getFlag(kQKObjectFlagDisabled) && getTool() == kQKToolBrowse) ||
        !QKControl::hitsRect(QKRectangle{x, y, 1, 1}))
        return false;
    if (m_children != nullptr) {
        QKControl *child = Previous(m_children);
        for (;;) {
            if (child->hitTest(x, y))
                return true;
            if (child == m_children)
                break;
            child = Previous(child);
        }
    }
    // Between the children only an opaque group is hit; the gaps of any other group are not.
    return getFlag(kQKObjectFlagOpaque);
}
