// The card's keyboard and mouse handling (see card.h): the focus entry and tabbing order,
// keys to the focused control, the control under the pointer, clicks on controls and on
// the empty card by tool, the rubber band of the pointer tool and the "idle" timer.
//
// Three entries name controls: the focus entry (gets the keys), the previous focus entry
// (gets the focus back when the card does) and the mouse entry (gets the pointer). Every
// message may run a handler that removes a control from the card, which frees its entry and
// clears the references to it (card.cpp); so after each send the code reads the entries
// again, and a walk that holds an entry across a send checks the card's entry generation.
//
// One rubber band exists for the engine: its anchor is here, its rectangle on the card.
#include "stacks/card.h"

#include "controls/tooltip.h"

#include "objects/control.h"
#include "objects/engine_utilities.h"
#include "objects/object_events.h"
#include "objects/object_handle.h"
#include "objects/selection_list.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/handler_list.h"
#include "script/script_state.h"
#include "stacks/card_hooks.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/field/text_state.h"

namespace {

// These are compared with the stack's tool, or with QKtool when the card has no stack. The browse
// and pointer tools have constants of their own outside this list.
constexpr uint32_t kToolBrush = 2, kToolBucket = 3, kToolButton = 4, kToolCurve = 5, kToolDropper = 6;
constexpr uint32_t kToolField = 8, kToolGraphic = 9, kToolHelp = 10, kToolImage = 11, kToolLine = 13;
constexpr uint32_t kToolOval = 14, kToolPencil = 15, kToolPolygon = 17, kToolRectangle = 18;
constexpr uint32_t kToolRegular = 19, kToolRounded = 20, kToolScrollbar = 21, kToolPlayer = 22;
constexpr uint32_t kToolSpray = 25, kToolText = 26;

// Template kinds of the creation tools.
constexpr uint32_t kTemplateButton = 7, kTemplateField = 9, kTemplateImage = 11, kTemplateGraphic = 12;
constexpr uint32_t kTemplateScrollbar = 14, kTemplatePlayer = 17;

// Bits of QKmodifierstate: shift is read when a rubber band starts, alt on a double click with the
// pointer tool.
constexpr uint16_t kModifierShift = 1, kModifierAlt = 4;

// Set when a press with the pointer tool starts a band and left alone until the next one, so that
// each drag spans from the same corner.
QKPoint s_anchor = {0, 0};

bool IsGroup(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeGroup;
}

// The dropper is not among these: it makes no image and has its own branch in clickEmptyCard.
bool IsPaintTool(uint32_t tool) {
    switch (tool) {
    case kToolBrush: case kToolBucket: case kToolCurve: case kToolLine: case kToolOval: case kToolPencil:
    case kToolPolygon: case kToolRectangle: case kToolRegular: case kToolRounded: case kToolSpray: case kToolText:
        return true;
    default:
        return false;
    }
}

// The template kind of a creation tool, 0 for other tools.
uint32_t CreationKind(uint32_t tool) {
    // No template kind is 0, so the caller can use the result directly as its test.
    switch (tool) {
    case kToolButton: return kTemplateButton;
    case kToolField: return kTemplateField;
    case kToolGraphic: return kTemplateGraphic;
    case kToolImage: return kTemplateImage;
    case kToolScrollbar: return kTemplateScrollbar;
    case kToolPlayer: return kTemplatePlayer;
    default: return 0;
    }
}

// Buttons count from 1 and button n is bit n - 1, so button 3 tests 1 << 2 = 4. Button 0 and
// numbers above 16 count as up, which also keeps the shift count from going negative.
bool ButtonIsUp(uint16_t button) {
    return button == 0 || button > 16 || (QKbuttonstate & (1u << (button - 1))) == 0;
}

bool Dragging() {
    return QKdispatcher != nullptr && QKdispatcher->isDragging();
}

// "1", "2" or "3" (a constant string).
QKStringRef ButtonText(uint16_t button) {
    switch (button) {
    case 2: return QKStringMakeConstant("2");
    case 3: return QKStringMakeConstant("3");
    default: return QKStringMakeConstant("1");
    }
}

// Null both for a missing entry and for an entry that gives no object, so one test covers the two
// cases.
QKControl *ControlOf(QKObjectRef *entry) {
    return entry != nullptr ? entry->getObject() : nullptr;
}

// The display is told of focus changes (nothing happens on this platform), then the control.
void GainFocus(QKControl *control) {
    if (control != nullptr)
        control->keyFocus();
}

// Leaving the engine's focused field also clears its text selection, except in a list.
void LoseFocus(QKControl *control) {
    if (control == nullptr)
        return;
    // The active field is read only after the control has been told, so the comparison sees the
    // state that the unfocus left behind.
    control->keyUnfocus();
    QKField *field = QKactivefield;
    if (field != nullptr && static_cast<QKControl *>(field) == control && !field->getFlag(kQKFieldFlagListBehavior))
        field->clearSelection(false, true);
}

// The messages that the card's scan and its own sends carry on.
bool Failed(uint32_t status) {
    // Only an error counts; a message that was passed on or that nothing handled is no failure.
    return status == kQKExecutionStatusError;
}

// Both points included.
QKRectangle Span(QKPoint a, int16_t x, int16_t y) {
    // The corners are sorted first, so the band may be drawn in any direction. From (10, 20) to
    // (4, 25) the result is x 4, y 20, width 10 - 4 + 1 = 7 and height 25 - 20 + 1 = 6. With both
    // points equal it is 1 by 1, never empty.
    int32_t left = a.x < x ? a.x : x, top = a.y < y ? a.y : y;
    int32_t right = a.x < x ? x : a.x, bottom = a.y < y ? y : a.y;
    return QKRectangle{int16_t(left), int16_t(top), uint16_t(right - left + 1), uint16_t(bottom - top + 1)};
}

bool Within(const QKRectangle &inner, const QKRectangle &outer) {
    // Shared edges count as inside. The right and bottom edges are summed in 32 bits, as x 32000
    // with width 1000 gives 33000, which a 16-bit coordinate cannot hold.
    return inner.x >= outer.x && inner.y >= outer.y && int32_t(inner.x) + inner.width <= int32_t(outer.x) + outer.width &&
           int32_t(inner.y) + inner.height <= int32_t(outer.y) + outer.height;
}

// Selection mode 0 asks for the whole control inside the band; in the other modes the control
// decides by its own hit test.
bool InsideBand(QKControl *control, const QKRectangle &band) {
    if (QKselectionmode == 0)
        return Within(control->getRect(), band);
    return control->hitsRect(band);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Keyboard focus.

// After a focus move: the default button shows its default look while no other button is
// the current default (a button that takes the focus makes itself that).
void QKCard::refreshDefaultButtonLook() {
    // When the default button is itself the current one its look is left as it is.
    if (m_default_button != nullptr && m_default_button != m_current_default_button)
        QKbuttonstatehooks->setHiliteState(m_default_button, m_current_default_button == nullptr);
}

void QKCard::keyFocus() {
    if (m_previous_key_focus != nullptr && m_key_focus == nullptr) {
        // The entry is set before the control is told, so that whatever runs from there already
        // finds the focus in place.
        m_key_focus = m_previous_key_focus;
        GainFocus(m_key_focus->getObject());
    }
    // Tested again rather than in an else: gaining the focus may have run a handler that removed
    // the control and cleared the entry, and then the walk from the first entry takes over.
    if (m_key_focus == nullptr)
        focusNext(true);
}

// A control of the walk took the focus: it becomes the focus entry unless a handler chose
// another one meanwhile.
bool QKCard::focusAccepted(QKControl *control) {
    // The entry is looked up from the control, since entries may have been freed while the control
    // accepted the focus.
    QKObjectRef *entry = findEntry(control);
    if (entry == nullptr)
        return false;
    if (entry != m_key_focus) {
        QKObjectRef *old = m_key_focus;
        if (old != nullptr) {
            // Both fields change before the old control is told, so that freeing its entry
            // meanwhile can clear the remembered reference too.
            m_previous_key_focus = old;
            m_key_focus = nullptr;
            LoseFocus(old->getObject());
            // This was set just above, so null means that something during the unfocus cleared it;
            // the move is then given up.
            if (m_previous_key_focus == nullptr)
                return false;
        }
        // If the entry is no longer null, a handler has chosen another focus during the unfocus,
        // and that choice stands.
        if (m_key_focus == nullptr) {
            entry = findEntry(control);
            if (entry == nullptr)
                return false;
            m_key_focus = entry;
        }
    }
    // This goes to the focus entry as it is now, which need not be the control passed in.
    GainFocus(ControlOf(m_key_focus));
    refreshDefaultButtonLook();
    return true;
}

// The walk holds the controls by weak handle: an accepting control may run handlers that
// remove others from the card. True when a control took the focus; r_answer is then what
// the focus operation answers (false when the control left the card meanwhile).
bool QKCard::offerFocus(QKObjectRef *start, bool forward, bool from_edge, bool &r_answer) {
    // The whole ring is collected before the first control is asked. With entries A, B, C and
    // start B, the order is B, C, A forward and B, A, C backward. The start comes first, so the
    // focused control can move the focus within itself before its neighbours are tried.
    QKObjectSnapshot walk;
    QKObjectRef *entry = start;
    do {
        if (QKControl *control = entry->getObject())
            walk.add(control);
        entry = forward ? entry->nextRef() : entry->prevRef();
    } while (entry != start);
    for (uint32_t i = 0; i < walk.getCount(); i++) {
        // Two things can have happened since the snapshot: the object is gone, which gives null,
        // or it still exists but has left this card, which findEntry tells.
        QKControl *control = static_cast<QKControl *>(walk.get(i));
        if (control != nullptr && findEntry(control) != nullptr &&
            (forward ? control->focusNext(from_edge) : control->focusPrevious(from_edge))) {
            r_answer = focusAccepted(control);
            return true;
        }
    }
    return false;
}

bool QKCard::focusNext(bool from_start) {
    if (getOpenCount() == 0)
        return false;
    if (m_objects == nullptr) {
        m_key_focus = m_previous_key_focus = nullptr;
        return false;
    }
    // Cleared before the walk so that only a button taking the focus now can claim the role;
    // refreshDefaultButtonLook reads the outcome afterwards.
    m_current_default_button = nullptr;
    bool answer = false;
    // Without from_start the walk begins at the focused entry, otherwise at the head of the ring,
    // which is the bottom layer.
    if (offerFocus(m_key_focus != nullptr && !from_start ? m_key_focus : m_objects, true, from_start, answer))
        return answer;
    // Nothing accepted the focus, so the focused control is asked once more, this time from its
    // start, which lets the focus wrap round inside it.
    if (QKControl *focused = ControlOf(m_key_focus)) {
        if (focused->focusNext(true)) {
            refreshDefaultButtonLook();
            return true;
        }
    }
    // No control wants the focus, so the card itself takes it and tells its script.
    message(QKN_focusIn, nullptr, true, false, false);
    return true;
}

bool QKCard::focusPrevious(bool from_end) {
    if (getOpenCount() == 0)
        return false;
    if (m_objects == nullptr) {
        m_key_focus = m_previous_key_focus = nullptr;
        return false;
    }
    m_current_default_button = nullptr;
    bool answer = false;
    // The mirror of focusNext: from the end the walk begins at the entry before the head, which is
    // the top-most layer.
    if (offerFocus(m_key_focus != nullptr && !from_end ? m_key_focus : m_objects->prevRef(), false, from_end, answer))
        return answer;
    // The answer is true whether or not the control takes the focus back, and no focusIn is sent
    // here.
    if (QKControl *focused = ControlOf(m_key_focus)) {
        if (focused->focusPrevious(true))
            refreshDefaultButtonLook();
    }
    return true;
}

void QKCard::keyUnfocus() {
    if (m_key_focus != nullptr) {
        QKObjectRef *entry = m_key_focus;
        // Remembered so that keyFocus can return the focus to the same control later.
        m_previous_key_focus = entry;
        m_key_focus = nullptr;
        LoseFocus(entry->getObject());
        return;
    }
    // Without a focus entry it is the card itself that loses the focus.
    message(QKN_focusOut, nullptr, true, false, false);
    // Cleared after the send, so the next keyFocus begins at the first entry.
    m_previous_key_focus = nullptr;
}

void QKCard::focusControl(QKControl *control) {
    if (m_objects == nullptr)
        return;
    // Compares with the entry's own object. For a control inside a group that object is the group,
    // so the focus is dropped first and the group is then asked again for the control.
    if (m_key_focus != nullptr && m_key_focus->getObject() != control) {
        QKObjectRef *entry = m_key_focus;
        m_key_focus = nullptr;
        LoseFocus(entry->getObject());
    }
    // A focus entry still present here either holds the control already or was set while the old
    // one lost the focus; both are kept. A null control ends here, with the focus removed.
    if (m_key_focus != nullptr || control == nullptr)
        return;
    m_current_default_button = nullptr;
    QKObjectRef *entry = m_objects;
    while (entry != nullptr) {
        QKControl *holder = entry->getObject();
        // The holder may be the control or a group around it; the entry that becomes the focus is
        // the holder's.
        if (holder != nullptr && holder->focusObject(control)) {
            m_key_focus = entry;
            GainFocus(holder);
            if (m_default_button != nullptr && m_default_button != control)
                QKbuttonstatehooks->setHiliteState(m_default_button, m_current_default_button == nullptr);
            return;
        }
        entry = entry->nextRef();
        if (entry == m_objects)
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Keys.

bool QKCard::keyDown(QKStringRef key_text, uint32_t key_code) {
    QKTooltipCloseTip();
    QKStack *stack = getStack();
    QKControl *focused = ControlOf(m_key_focus);
    // Keys reach a control only with the browse tool. With the other tools, or without a stack,
    // they are handled as the card's own.
    if (focused != nullptr && stack != nullptr && stack->getTool() == kQKToolBrowse)
        return focused->keyDown(key_text, key_code);
    return QKObject::keyDown(key_text, key_code);
}

bool QKCard::keyUp(QKStringRef key_text, uint32_t key_code) {
    QKStack *stack = getStack();
    QKControl *focused = ControlOf(m_key_focus);
    if (focused != nullptr && stack != nullptr && stack->getTool() == kQKToolBrowse)
        return focused->keyUp(key_text, key_code);
    return QKObject::keyUp(key_text, key_code);
}

// ---------------------------------------------------------------------------------------
// The pointer.

void QKCard::sendPointerMessage(int16_t x, int16_t y) {
    messageWithTwoNumbers(Dragging() ? QKN_dragMove : QKN_mouseMove, x, y);
}

bool QKCard::mouseMove(int16_t x, int16_t y) {
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseMove(x, y);
    if (!m_button_held)
        QKTooltipScheduleTip(x, y, this);
    // While a button is held the card counts as containing the pointer even beyond its rectangle,
    // so that mouseUp still accepts a release out there on the empty card.
    setState(m_button_held || QKRectangleContainsPoint(getRect(), x, y), kQKCardStateMouseWithin);
    if (m_objects == nullptr) {
        sendPointerMessage(x, y);
        m_mouse_entry = nullptr;
        return false;
    }
    if (m_button_held) {
        // During a press the control that was pressed gets the moves first, wherever the pointer
        // is.
        QKControl *held = ControlOf(m_mouse_entry);
        if (held != nullptr && held->mouseMove(x, y))
            return true;
        // Either the press began on the empty card or the control's entry was cleared during the
        // move above. All the band bits are tested together, as one set bit is enough.
        if (m_mouse_entry == nullptr) {
            if ((getState() & kQKCardStateRubberBand) != 0)
                dragRubberBand(x, y);
            messageWithTwoNumbers(QKN_mouseMove, x, y);
            return true;
        }
        // The entry is read again because the first offer may have changed it.
        held = ControlOf(m_mouse_entry);
        if (held != nullptr && held->mouseMove(x, y))
            return true;
    }
    // The held control refused the move, so the press counts as over and the pointer is tracked as
    // if no button were down.
    m_button_held = false;
    return trackPointer(x, y);
}

// The entries from the top-most down: the first control that takes the move is the mouse
// entry; the mouse entry that does not take it has lost the pointer, and the scan starts
// again from the top.
bool QKCard::trackPointer(int16_t x, int16_t y) {
    // Lets the lost-pointer branch run only once a call; otherwise a mouse entry set again during
    // the unfocus could keep the scan starting over.
    bool restarted = false;
restart:
    if (m_objects == nullptr) {
        sendPointerMessage(x, y);
        return false;
    }
    QKObjectRef *entry = m_objects->prevRef();
    for (;;) {
        QKControl *control = entry->getObject();
        // Read before the move is offered, as the move may run handlers that free entries, the one
        // held here included.
        uint32_t generation = m_entry_generation;
        if (control != nullptr && control->mouseMove(x, y)) {
            QKObjectRef *found = findEntry(control);
            // The control took the move but is no longer on the card, so there is no entry to
            // record.
            if (found == nullptr)
                return true;
            QKObjectRef *old = m_mouse_entry;
            // The new entry is recorded before the old control is told it lost the pointer. The
            // check that follows stops the enter if that call moved the mouse entry elsewhere.
            m_mouse_entry = found;
            if (old == found || IsGroup(control))
                return true;
            if (QKControl *left = ControlOf(old))
                left->mouseUnfocus();
            if (m_mouse_entry == nullptr || m_mouse_entry->getObject() != control)
                return true;
            control->mouseEnter();
            // Entering may have changed the mouse entry as well; only a control that still holds
            // it is given the position again.
            if (m_mouse_entry != nullptr && m_mouse_entry->getObject() == control)
                control->mouseMove(x, y);
            return true;
        }
        if (control != nullptr && m_mouse_entry != nullptr && m_mouse_entry->getObject() == control && !restarted) {
            m_mouse_entry = nullptr;
            // A group that has no child under the pointer just clears its mouse state; other
            // controls, and groups with such a child, are unfocused in full.
            if (!IsGroup(control) || static_cast<QKGroup *>(control)->getMouseChild() != nullptr)
                control->mouseUnfocus();
            else
                static_cast<QKGroup *>(control)->clearMouseState();
            restarted = true;
            goto restart;
        }
        if (generation != m_entry_generation) {
            // A handler freed entries: carry on below the control, or from the top.
            entry = control != nullptr ? findEntry(control) : nullptr;
            if (entry == nullptr)
                goto restart;
        }
        // The head is the bottom layer, so the scan is complete once it has been tried.
        if (entry == m_objects)
            break;
        entry = entry->prevRef();
    }
    QKTooltipCloseTip();
    sendPointerMessage(x, y);
    return false;
}

void QKCard::dragRubberBand(int16_t x, int16_t y) {
    // The selection may change for many controls in one move; the lock holds the screen until all
    // of them are done.
    QKScreenLock();
    QKRectangle old_rect = m_rubber_band;
    QKRectangle new_rect = Span(s_anchor, x, y);
    m_rubber_band = new_rect;
    // Controls are held weakly, since the first selection change of a band sends a message whose
    // handler may delete some.
    QKObjectSnapshot controls;
    QKObjectRef *entry = m_objects;
    if (entry != nullptr) {
        do {
            if (QKControl *control = entry->getObject())
                controls.add(control);
            entry = entry->nextRef();
        } while (entry != m_objects);
    }
    for (uint32_t i = 0; i < controls.getCount(); i++)
        if (QKControl *control = static_cast<QKControl *>(controls.get(i)))
            updateRubberBandSelection(control, old_rect, new_rect);
    QKScreenUnlock();
    layerMarqueeChanged(old_rect, new_rect);
}

void QKCard::updateRubberBandSelection(QKControl *control, const QKRectangle &old_rect, const QKRectangle &new_rect) {
    bool group = IsGroup(control);
    // With grouped selection on, a visible group passes the band on to its children and is not
    // selected itself. A group without children goes on to the tests below like any other control.
    if (QKselectgroupedcontrols && group && control->getFlag(kQKObjectFlagVisible) &&
        !control->getFlag(kQKGroupFlagNotSelectGrouped)) {
        QKControl *head = static_cast<QKGroup *>(control)->getChildren();
        if (head != nullptr) {
            QKControl *child = head;
            do {
                updateRubberBandSelection(child, old_rect, new_rect);
                // The walk also stops when the group's first child has changed, since its end test
                // relies on coming back to that child.
                child = static_cast<QKControl *>(child->next());
            } while (child != head && head == static_cast<QKGroup *>(control)->getChildren());
            return;
        }
    }
    if (!control->isSelectable(false) && !(QKselectgroupedcontrols && group))
        return;
    // Only a change counts. If the band grows over a control, was is false and now is true, and
    // the control is added; while it stays inside nothing happens; when the band shrinks away it
    // is removed. Controls the band never reaches keep the selection they had.
    bool was = InsideBand(control, old_rect), now = InsideBand(control, new_rect);
    if (was == now)
        return;
    if (now)
        QKSelectionListAdd(control);
    else
        QKSelectionListRemove(control);
    // Sent once for each band, on its first change. The bit is set before the send, so a nested
    // change does not send it again; mouseUp clears it and sends the matching end message.
    if ((m_selection_bits & 1) == 0) {
        m_selection_bits |= 1;
        message(QKN_objectSelectionStarted, nullptr, true, false, false);
    }
}

void QKCard::takeMouseFocus(QKControl *control) {
    QKObjectRef *entry = control != nullptr ? findEntry(control) : nullptr;
    // No control, or one this card has no entry for, means that the present mouse control just
    // loses the pointer.
    if (entry == nullptr) {
        mouseUnfocus();
        return;
    }
    if (entry != m_mouse_entry) {
        mouseUnfocus();
        // Looked up again because the unfocus may have run a handler that freed the entry found
        // above.
        entry = findEntry(control);
        if (entry == nullptr)
            return;
        m_mouse_entry = entry;
    }
    // The last known position is handed over at once, so the control need not wait for the next
    // move.
    if (QKControl *mouse = ControlOf(m_mouse_entry))
        mouse->mouseMove(QKmouseloc.x, QKmouseloc.y);
}

void QKCard::takeMouseFocus(bool flag) {
    if (QKControl *mouse = ControlOf(m_mouse_entry))
        mouse->mouseMove(QKmouseloc.x, QKmouseloc.y);
}

void QKCard::mouseUnfocus() {
    QKTooltipCloseTip();
    setState(false, kQKCardStateMouseWithin);
    // While a button is held the entry is kept, so the pressed control goes on getting the drag
    // and the release; only the card's leave message is sent.
    if (m_mouse_entry != nullptr && !m_button_held) {
        QKObjectRef *entry = m_mouse_entry;
        m_mouse_entry = nullptr;
        if (QKControl *control = entry->getObject())
            control->mouseUnfocus();
        return;
    }
    message(Dragging() ? QKN_dragLeave : QKN_mouseLeave, nullptr, true, false, false);
}

void QKCard::mouseDrag() {
    QKStack *stack = getStack();
    if (!m_button_held || stack == nullptr || stack->getTool() != kQKToolBrowse)
        return;
    if (QKControl *control = ControlOf(m_mouse_entry)) {
        control->mouseDrag();
        return;
    }
    QKObject::mouseDrag();
}

// ---------------------------------------------------------------------------------------
// Clicks.

bool QKCard::mouseDown(uint16_t button) {
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseDown(button);
    QKTooltipCloseTip();
    // Set before anything is sent. mouseUp clears it again, also when it runs from within this
    // method.
    m_button_held = true;
    // A press forgets the last click's field; a field under the pointer takes the role again.
    QKtextstate.clicked = nullptr;
    QKStack *stack = getStack();
    uint32_t tool = stack != nullptr ? stack->getTool() : QKtool;
    if (m_mouse_entry == nullptr) {
        // The timer is started only if the script parses and something in the chain handles
        // mouseStillDown; timer() then sends that message and keeps itself going.
        if (parseScript(true, false) && hasMessageHandlerInChain(QKN_mouseStillDown) && QKdisplay != nullptr)
            QKdisplay->delayMessage(this, QKN_idle, QKidlerate);
        return clickEmptyCard(button, tool);
    }
    QKControl *inner = getMouseControl();
    if (inner != nullptr && inner->parseScript(true, false) && inner->hasMessageHandlerInChain(QKN_mouseStillDown) &&
        QKdisplay != nullptr)
        QKdisplay->delayMessage(inner, QKN_idle, QKidlerate);
    QKControl *control = ControlOf(m_mouse_entry);
    // The handle is taken before the press is delivered, since its handler may delete the control,
    // and it has to be released at the end.
    QKObjectHandle *held = control != nullptr ? control->getHandle() : nullptr;
    if ((control == nullptr || !control->mouseDown(button)) && tool == kQKToolBrowse)
        messageWithString(QKN_mouseDown, QKStringMakeConstant("1"));
    // The button may have come up while the press was being handled. The release is then carried
    // out here with messages locked, so that the states of card and control are reset without a
    // mouseUp being sent. The earlier lock value is put back, as messages may have been locked
    // already.
    if (ButtonIsUp(button)) {
        bool locked = QKlockmessages;
        QKlockmessages = true;
        bool taken = mouseUp(button);
        QKlockmessages = locked;
        // The card no longer passed the release on, for instance because the mouse entry was
        // cleared, so the pressed control gets it directly if it still exists.
        if (!taken && held != nullptr && held->exists())
            static_cast<QKControl *>(held->getObject())->mouseUp(button);
    }
    if (held != nullptr)
        held->release();
    return true;
}

bool QKCard::clickEmptyCard(uint16_t button, uint32_t tool) {
    if (button == 2 || button == 3) {
        messageWithNumber(QKN_mouseDown, button);
        return false;
    }
    if (button != 1)
        return true;
    if (tool == kQKToolBrowse) {
        // A click on the empty card takes the keyboard focus away from its controls before the
        // script hears of it.
        keyUnfocus();
        messageWithString(QKN_mouseDown, QKStringMakeConstant("1"));
        if (ButtonIsUp(1)) {
            bool locked = QKlockmessages;
            QKlockmessages = true;
            mouseUp(1);
            QKlockmessages = locked;
        }
        return true;
    }
    if (IsPaintTool(tool))
        return makeControlFromTemplate(kTemplateImage, true, button);
    if (uint32_t kind = CreationKind(tool))
        return makeControlFromTemplate(kind, false, button);
    if (tool == kToolDropper) {
        QKStack *over = nullptr;
        QKPoint point = {0, 0};
        if (QKdisplay != nullptr) {
            // Coordinates are relative to the stack that is reported, with this card's stack as
            // the fallback. A point (10, 20) in a stack at (300, 200) reads the screen at (310,
            // 220).
            QKdisplay->getMouseLoc(over, point);
            // The point is in the stack's coordinates; the display reads the screen.
            QKStack *stack = over != nullptr ? over : getStack();
            if (stack != nullptr)
                point = {int16_t(point.x + stack->getRect().x), int16_t(point.y + stack->getRect().y)};
            QKdisplay->pickColorAt(0, point.x, point.y, nullptr);
        }
        message(QKN_colorChanged, nullptr, true, false, false);
        return true;
    }
    if (tool == kToolHelp)
        return true;
    if (tool == kQKToolPointer) {
        uint32_t status = messageWithString(QKN_mouseDown, QKStringMakeConstant("1"));
        // A script that handles the press normally keeps the band from starting, unless the abort
        // flag is set; that flag is used up here.
        if (status == kQKExecutionStatusNormal && !QKabortflag)
            return true;
        QKabortflag = false;
        // Shift keeps the earlier selection, so that the band adds to it.
        if ((QKmodifierstate & kModifierShift) == 0 && QKselectionlist != nullptr)
            QKselectionlist->clear(true);
        s_anchor = QKmouseloc;
        // One pixel at the anchor, which is what Span gives for a pointer that has not moved, so
        // the first drag compares with a matching old rectangle.
        setRubberBand(true, QKRectangle{QKmouseloc.x, QKmouseloc.y, 1, 1});
        return true;
    }
    return false;
}

// A paint tool paints into a new image over the card (none when the card holds an image
// already); a creation tool starts drawing out a copy of its template.
// A kind whose template engine open could not make makes nothing and answers false.
bool QKCard::makeControlFromTemplate(uint32_t kind, bool paint, uint16_t button) {
    if (paint && m_objects != nullptr) {
        QKObjectRef *entry = m_objects;
        // Only the card's own entries are looked at; an image inside a group does not count.
        do {
            QKControl *control = entry->getObject();
            if (control != nullptr && control->getType() == kQKObjectTypeImage)
                return false;
            entry = entry->nextRef();
        } while (entry != m_objects);
    }
    // The table starts at the first template kind, hence the subtraction.
    QKObject *object = QKtemplates[kind - kQKTemplateKindFirst];
    QKControl *source = object != nullptr && object->getType() >= kQKObjectTypeGroup ? static_cast<QKControl *>(object)
                                                                                     : nullptr;
    QKStack *stack = getStack();
    if (source == nullptr || stack == nullptr)
        return false;
    // The template itself is given the card's rectangle before it is copied, so the new image
    // covers the card.
    if (paint)
        source->setRect(getRect());
    QKControl *control = source->clone(false, 0, 0);
    if (control == nullptr)
        return false;
    // The control gets its parent and id and joins the stack's list before the card refers to it,
    // because an entry names a control that lives in that list.
    control->setParent(stack);
    control->setId(stack->newId());
    stack->appendControl(control);
    QKObjectRef *entry = addControl(control);
    if (entry == nullptr)
        return false;
    // As the mouse entry, the new control gets the moves and the release that follow this press.
    m_mouse_entry = entry;
    if (paint) {
        // The position goes first, so that the press starts where the pointer is.
        control->mouseMove(QKmouseloc.x, QKmouseloc.y);
        control->mouseDown(button);
    } else
        control->startCreate(QKmouseloc.x, QKmouseloc.y);
    return true;
}

// A release outside the window reaches the card as a plain release: the dispatcher sends
// "mouseRelease" itself (objects/event_dispatch.cpp).
bool QKCard::mouseUp(uint16_t button) {
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseUp(button);
    if (m_mouse_entry != nullptr) {
        // Cleared before the control is told, so the press is already over for whatever its
        // handler does.
        m_button_held = false;
        QKControl *control = m_mouse_entry->getObject();
        return control != nullptr && control->mouseUp(button);
    }
    // With the pointer outside the card and no band in progress, the release is not the card's to
    // handle.
    if (!getStateBits(kQKCardStateMouseWithin) && (getState() & kQKCardStateRubberBand) == 0) {
        m_button_held = false;
        return false;
    }
    QKStack *stack = getStack();
    uint32_t tool = stack != nullptr ? stack->getTool() : QKtool;
    if (button == 1) {
        if ((getState() & kQKCardStateRubberBand) != 0) {
            // Copied before the band state is cleared, so the area it covered can still be
            // redrawn.
            QKRectangle band = m_rubber_band;
            setState(false, kQKCardStateRubberBand);
            if (stack != nullptr)
                stack->dirtyRect(band);
            if ((m_selection_bits & 1) != 0) {
                m_selection_bits &= uint8_t(~1u);
                message(QKN_objectSelectionEnded, nullptr, true, false, false);
            }
        }
        if (tool == kQKToolBrowse || tool == kQKToolPointer)
            messageWithString(QKN_mouseUp, QKStringMakeConstant("1"));
        else if (tool == kToolHelp)
            help();
    } else if (button == 2 || button == 3)
        messageWithString(QKN_mouseUp, ButtonText(button));
    m_button_held = false;
    return true;
}

bool QKCard::mouseDoubleDown(uint16_t button) {
    QKStack *stack = getStack();
    uint32_t tool = stack != nullptr ? stack->getTool() : QKtool;
    if (m_mouse_entry != nullptr) {
        // Handled as in mouseDown: the control is held by handle, and a button that is already up
        // gets its release with messages locked.
        m_button_held = true;
        QKControl *control = m_mouse_entry->getObject();
        QKObjectHandle *held = control != nullptr ? control->getHandle() : nullptr;
        if ((control == nullptr || !control->mouseDoubleDown(button)) && tool == kQKToolBrowse)
            messageWithString(QKN_mouseDoubleDown, QKStringMakeConstant("1"));
        if (ButtonIsUp(button)) {
            bool locked = QKlockmessages;
            QKlockmessages = true;
            bool taken = mouseDoubleUp(button);
            QKlockmessages = locked;
            if (!taken && held != nullptr && held->exists())
                static_cast<QKControl *>(held->getObject())->mouseDoubleUp(button);
        }
        if (held != nullptr)
            held->release();
        return true;
    }
    if (button == 1 && (tool == kQKToolBrowse || tool == kQKToolPointer))
        messageWithString(QKN_mouseDoubleDown, QKStringMakeConstant("1"));
    else if (button == 2 || button == 3)
        messageWithNumber(QKN_mouseDoubleDown, button);
    return true;
}

bool QKCard::mouseDoubleUp(uint16_t button) {
    if (m_mouse_entry != nullptr) {
        m_button_held = false;
        QKControl *control = m_mouse_entry->getObject();
        return control != nullptr && control->mouseDoubleUp(button);
    }
    QKStack *stack = getStack();
    uint32_t tool = stack != nullptr ? stack->getTool() : QKtool;
    if (button == 2 || button == 3) {
        messageWithNumber(QKN_mouseDoubleUp, button);
        return true;
    }
    if (button != 1)
        return true;
    if (tool == kQKToolBrowse) {
        messageWithString(QKN_mouseDoubleUp, QKStringMakeConstant("1"));
    } else if (tool == kQKToolPointer) {
        // The stack's keyboard focus goes to nothing: this card is its current one.
        focusControl(nullptr);
        // With alt the script editor opens instead: the card is not selected and no message is
        // sent.
        if ((QKmodifierstate & kModifierAlt) != 0) {
            editScript(nullptr);
        } else {
            if (QKselectionlist != nullptr)
                QKselectionlist->replace(this);
            messageWithString(QKN_mouseDoubleUp, QKStringMakeConstant("1"));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The idle timer: "mouseStillDown" while a button is held over the empty card, and the
// card's own "idle".

void QKCard::timer(QKNameRef name, QKParameter *parameters) {
    if (!QKNameIsEqualTo(name, QKN_idle)) {
        QKObject::timer(name, parameters);
        return;
    }
    // A closed card does not schedule the timer again, so its idling ends here.
    if (getOpenCount() == 0)
        return;
    QKStack *stack = getStack();
    bool browse = (stack != nullptr ? stack->getTool() : QKtool) == kQKToolBrowse;
    bool sent = false;
    // Only for a press on the empty card; for a press on a control, mouseDown starts a timer on
    // that control.
    if (m_mouse_entry == nullptr && QKbuttonstate != 0 && browse) {
        if (Failed(message(QKN_mouseStillDown, nullptr, true, false, false)))
            reportScriptError();
        else
            sent = true;
    }
    // The open count is read again because the handler above may have closed the card. Only a
    // handler in the card's own script counts, not one further along the chain.
    if (browse && getOpenCount() != 0 && hasHandler(kQKHandlerKindMessage, QKN_idle)) {
        if (Failed(message(QKN_idle, parameters, true, false, false)))
            reportScriptError();
        else
            sent = true;
    }
    // The timer is renewed only after a send without error, so a card with nothing to send stops
    // idling, and so does one whose only send failed.
    if (sent && QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_idle, QKidlerate);
}
