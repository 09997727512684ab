// The field and the pointer: focus in and out, presses, releases and double clicks, the
// mouse selection, moves and drags, the caret blink and the auto-scroll ticks, links and
// the middle-button insertion.
//
// An unlocked, editable field keeps button 1 in the browse tool to itself: it selects text
// and sends neither "mouseDown" nor "mouseUp". A locked field (or a Control click) behaves
// as a button does, and a link under the press is tracked until the release.
//
// The two timers are engine-internal pending messages: "internal" every blink interval
// while the field has the focus, "internal2" every sync interval while a mouse selection
// or a drag runs.
#include "text/field/field.h"

#include "controls/scrollbar.h"
#include "objects/engine_utilities.h"
#include "objects/object_events.h"
#include "objects/object_handle.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/predefined_names.h"
#include "runtime/transfer_data.h"
#include "script/execution_context.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "text/field/field_view_support.h"
#include "text/field/text_state.h"
#include "text/formats/styled_text.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"
#include "text/text_style.h"

using namespace qkfieldview;

namespace {

// With button 1, this tool and the pointer tool treat the field as an object to edit: a press
// starts an edit gesture and the release ends it, with no button message sent and no mouse
// selection started.
constexpr uint32_t kToolField = 8;
// In this tool a button 1 press is swallowed, and its release sends the help message instead of
// "mouseUp".
constexpr uint32_t kToolHelp = 10;

// The tool comes from the object's own stack; the global tool stands in when the object has no
// stack.
uint32_t ToolFor(QKObject *object) {
    QKStack *stack = object->getStack();
    return stack != nullptr ? stack->getTool(object) : QKtool;
}

// The message parameter for a button number. A number other than 2 or 3 gives "1".
QKStringRef ButtonWord(uint16_t button) {
    switch (button) {
    case 2: return QKStringMakeConstant("2");
    case 3: return QKStringMakeConstant("3");
    default: return QKStringMakeConstant("1");
    }
}

// A block whose getTextStyle reports no style is not a link, whatever the style of the text around
// it.
bool HasLinkStyle(const QKBlock *block) {
    uint16_t style = 0;
    return block->getTextStyle(style) && (style & kQKTextStyleLink) != 0;
}

// The blocks of the link from first to last get the pressed mark or lose it.
void MarkLink(QKBlock *first, QKBlock *last, bool pressed) {
    // The end is tested after the mark is set, so last is included and a link of one block (first
    // equal to last) is marked once. last must be reachable from first through nextBlock, or the
    // loop does not stop where it should.
    for (QKBlock *b = first;; b = b->nextBlock()) {
        b->setLinkHilite(pressed);
        if (b == last)
            break;
    }
}

// The character under a window point, as offsets of the current text.
bool LocateAt(QKField &field, QKPoint point, int32_t &r_start, int32_t &r_end) {
    // The offsets are written in either case; the result tells whether they can be used, that is,
    // whether the field is open and has paragraphs. r_end is one past the character, so a caller
    // that needs just the position ignores it.
    field.locateCharAtPoint(point.x, point.y, false, false, false, false, r_start, r_end);
    return field.getOpenCount() != 0 && field.getCurrentParagraphs() != nullptr;
}

// A message that no handler took and one that a handler passed on are treated alike: the field
// goes on with its own action. Any other status counts as handled.
bool Handled(uint32_t status) {
    return status != kQKExecutionStatusNotHandled && status != kQKExecutionStatusPass;
}

} // namespace

// True when a script handled the message, so a caller can skip its default action.
bool QKField::sendButtonMessage(QKNameRef name, uint16_t button) {
    return Handled(messageWithString(name, ButtonWord(button)));
}

// ---------------------------------------------------------------------------------------
// Focus.

void QKField::keyFocus() {
    // A second call while the focus is already here does nothing, so the focus messages are not
    // sent twice and a second blink timer is not started.
    if (getOpenCount() == 0 || !getFlag(kQKObjectFlagTraversalOn) || getStateBits(kQKObjectStateFocused))
        return;
    setState(true, kQKObjectStateFocused);
    // The field that was active gives up its selection before this one takes its place in
    // QKactivefield.
    if (QKactivefield != nullptr && QKactivefield != this)
        QKactivefield->clearSelection(true, true);
    QKactivefield = this;
    clearFound();
    // The messages below run scripts that may delete this field. The handle outlives it, so
    // exists() is asked before members are touched again. A null handle is taken to mean that the
    // field is still there.
    QKObjectHandle *self = getHandle();
    if (isList()) {
        if (!getFlag(kQKFieldFlagToggleHilites) && m_focus_paragraph != nullptr) {
            // The paragraphs form a ring, so a paragraph that is its own next one is the sole one.
            bool one_line = m_paragraphs == nullptr || m_paragraphs->nextParagraph() == m_paragraphs;
            bool any = false;
            uint32_t *numbers = nullptr, count = 0;
            if (getHilitedLineNumbers(numbers, count))
                any = count != 0;
            QKMemoryDeleteArray(numbers);
            // A list with no hilited line gets its focus line hilited, unless the list is one
            // empty paragraph. Existing hilites are left as they are.
            if ((m_focus_paragraph->getLength() != 0 && !any) || !one_line) {
                if (!any) {
                    m_focus_paragraph->setWholeSelected(true);
                    redrawParagraphBand(m_focus_y, m_focus_paragraph->getHeight(m_fixed_line_height));
                }
            }
        }
        redrawAll();
        placeCaret(false, false);
        message(QKN_focusIn, nullptr, true, false, false);
    } else {
        redrawAll();
        // Starts the caret blink. Each run of timer queues the next one for as long as the field
        // keeps the focus.
        if (QKdisplay != nullptr)
            QKdisplay->delayMessage(this, QKN_internal, QKcaretblinkrate);
        // mouseDown sets kQKFieldStateFocusRequested before it asks for the focus, so a press does
        // not select the whole text here and can go on to place the caret itself. Focus gained in
        // another way selects from offset 0 to a very large end.
        if (!getStateBits(kQKFieldStateFocusRequested) && getFlag(kQKFieldFlagAutoTab))
            setSelectedRange(0, 0x7ffffffe, false, false);
        message(getFlag(kQKFieldFlagLockText) ? QKN_focusIn : QKN_openField, nullptr, true, false, false);
        if (self == nullptr || self->exists())
            placeCaret(true, true);
    }
    // Text input is turned on for an unlocked field only. The existence test comes first because
    // the flags cannot be read once a focus handler has deleted the field.
    if ((self == nullptr || self->exists()) && !getFlag(kQKFieldFlagLockText) && QKdisplay != nullptr)
        if (QKStack *stack = getStack())
            QKdisplay->activateTextInput(stack->getWindow(), true);
    if (self != nullptr)
        self->release();
}

// Takes the focus away: text input and caret stop first, then the message goes out, and the shared
// active field is settled last because that depends on what the handler left behind.
void QKField::keyUnfocus() {
    if (!getStateBits(kQKObjectStateFocused))
        return;
    QKStack *stack = getStack();
    if (stack != nullptr)
        stack->resetCursor(false);
    if (QKdisplay != nullptr && stack != nullptr)
        QKdisplay->activateTextInput(stack->getWindow(), false);
    // The width is read while the field still counts as focused, before the state bit is cleared.
    uint16_t width = getFocusBorderWidth();
    setState(false, kQKObjectStateFocused);
    QKObjectHandle *self = getHandle();
    if (isList()) {
        if (QKactivefield == this)
            clearSelection(false, true);
        QKRectangle r = getRect();
        // The border lies outside the field's rectangle, so the redraw grows by its width on each
        // side: with x 10, a width of 100 and a border of 2, it starts at 8 and is 104 wide.
        layerRedrawRect(QKRectangle{int16_t(r.x - width), int16_t(r.y - width), uint16_t(r.width + 2 * width),
                                    uint16_t(r.height + 2 * width)});
        removeCaret();
        message(QKN_focusOut, nullptr, true, false, false);
    } else {
        // Takes the pending blink out of the queue; timer itself does not queue another once the
        // focused state is gone.
        if (QKdisplay != nullptr)
            QKdisplay->cancelMessages(this, QKN_internal);
        removeCaret();
        redrawAll();
        if (getFlag(kQKFieldFlagLockText))
            message(QKN_focusOut, nullptr, true, false, false);
        else if (getStateBits(kQKFieldStateChanged)) {
            message(QKN_closeField, nullptr, true, false, false);
            // The changed mark stays up during the closeField handler and is cleared afterwards,
            // but not when the handler deleted the field or gave it the focus back. In that last
            // case the edit is still open, and the next loss of focus sends closeField again.
            if ((self == nullptr || self->exists()) && !getStateBits(kQKObjectStateFocused))
                setState(false, kQKFieldStateChanged);
        } else
            message(QKN_exitField, nullptr, true, false, false);
    }
    if (self == nullptr || self->exists()) {
        // A field that still has a selection remains the active field without the focus. The
        // pointer is dropped only when neither the focus paragraph nor m_selection_first holds a
        // selection.
        if (QKactivefield == this && (m_focus_paragraph == nullptr || !m_focus_paragraph->hasSelection()) &&
            m_selection_first == nullptr)
            QKactivefield = nullptr;
        if (getStateBits(kQKObjectStateSelected))
            m_relayout_pending = false;
    }
    if (self != nullptr)
        self->release();
}

// ---------------------------------------------------------------------------------------
// Presses.

bool QKField::mouseDown(uint16_t button) {
    // The bit stays set from the press to the release, so a press of a second button in between is
    // refused.
    if (getStateBits(kQKFieldStateMouseDown))
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKControl::mouseDown(button);
    setState(true, kQKFieldStateMouseDown);
    // Left over from an earlier press, this bit would make mouseDrag start a text drag or make
    // mouseUp replace the selection.
    setState(false, kQKFieldStateInSelection);
    uint32_t tool = ToolFor(this);
    // The scrollbars are asked before the text. The mouse-down bit stays set when one takes the
    // press, since mouseUp ignores a release without it and the scrollbar would not hear of the
    // release.
    if (tool == kQKToolBrowse && scrollbarMouseDown(m_hscrollbar, m_vscrollbar, button))
        return true;
    bool locked = getFlag(kQKFieldFlagLockText);
    bool control_click = ControlDown();
    if (button == 1) {
        if (tool == kToolField || tool == kQKToolPointer) {
            clearSelection(false, true);
            startEditGesture(true);
            return true;
        }
        if (tool == kToolHelp)
            return true;
        if (tool != kQKToolBrowse)
            return false;
        // The press leaves its place and its link in the shared text state, where mouseUp,
        // mouseMove and clickRangeText read them. The link is cleared first so that a press beside
        // a link does not act on an earlier one.
        QKFieldTextState &s = QKtextstate;
        s.clicked = this;
        s.click_location = QKPoint{getLastMouseX(), getLastMouseY()};
        s.link_first = s.link_last = nullptr;
        if (locked || control_click) {
            int32_t start = 0, end = 0;
            if (LocateAt(*this, s.click_location, start, end)) {
                // findLinkAtClick starts from click_start and widens both offsets to the whole
                // link, so they must be stored before the call.
                s.click_start = start, s.click_end = end;
                QKRectangle rect;
                QKBlock *first = nullptr, *last = nullptr;
                if (findLinkAtClick(rect, first, last)) {
                    s.link_first = first, s.link_last = last, s.link_rect = rect;
                    MarkLink(first, last, true);
                    layerRedrawRect(rect);
                    // Outside a list, a press on a link ends here: no selection starts and the
                    // focus does not move. A list goes on, so that the line holding the link is
                    // hilited too.
                    if (!isList()) {
                        sendButtonMessage(QKN_mouseDown, 1);
                        return true;
                    }
                }
            }
        }
        bool list_locked = isList() && (locked || control_click);
        // A field that cannot take the focus gets the plain button message and no selection. A
        // list that is locked or Control-clicked is the exception: its lines can be hilited
        // without the focus.
        if (!getFlag(kQKObjectFlagTraversalOn) && !list_locked) {
            sendButtonMessage(QKN_mouseDown, 1);
            return true;
        }
        if (getFlag(kQKObjectFlagTraversalOn) && !getStateBits(kQKObjectStateFocused) &&
            !getFlag(kQKFieldFlagNoAutoHilite)) {
            // This bit does two jobs. It keeps keyFocus from selecting the whole text, and since
            // mouseUp clears it, it shows after the call whether the press is still going on.
            setState(true, kQKFieldStateFocusRequested);
            QKObjectHandle *self = getHandle();
            if (QKStack *stack = getStack())
                stack->focusControl(this);
            bool alive = self == nullptr || self->exists();
            if (self != nullptr)
                self->release();
            if (!alive)
                return true;
            // The focus was not granted, so the press is undone and reported as not taken.
            if (!getStateBits(kQKObjectStateFocused)) {
                setState(false, kQKFieldStateMouseDown | kQKFieldStateFocusRequested);
                return false;
            }
            // The release was already dealt with while the focus handlers ran. A selection started
            // now would have no release to end it.
            if (!getStateBits(kQKFieldStateFocusRequested))
                return true;
        }
        bool one_empty = m_paragraphs == nullptr ||
                         (m_paragraphs->nextParagraph() == m_paragraphs && m_paragraphs->getLength() == 0);
        // True for a press under the last line of a list. With a top margin of 8, no scroll and a
        // text height of 60 the limit is 68 below the field's top, and at 69 the press is below
        // the text; scrolled down by 20, the limit is 48.
        bool below = isList() && s.click_location.y - getRect().y > topMargin - m_vscroll + m_text_height;
        if (one_empty || below) {
            if (locked || control_click)
                sendButtonMessage(QKN_mouseDown, 1);
            return true;
        }
        // The selection is made before the message, so a mouseDown handler already sees the new
        // hilite or caret position.
        startMouseSelection(s.click_location.x, s.click_location.y, false);
        if (locked || isList())
            sendButtonMessage(QKN_mouseDown, 1);
        // On a link in a list the selection ends at once. That cancels the auto-scroll timer, and
        // later moves track the link instead of carrying the hilite to other lines.
        if (isList() && s.link_first != nullptr)
            endMouseSelection();
        return true;
    }
    if (button == 2) {
        // In the browse tool an unlocked field sends nothing for button 2 on the press; the
        // release may insert the selection pasteboard's text.
        if (locked || tool != kQKToolBrowse) {
            QKtextstate.clicked = this;
            QKtextstate.click_location = QKPoint{getLastMouseX(), getLastMouseY()};
            sendButtonMessage(QKN_mouseDown, 2);
        }
        return true;
    }
    QKtextstate.clicked = this;
    QKtextstate.click_location = QKPoint{getLastMouseX(), getLastMouseY()};
    sendButtonMessage(QKN_mouseDown, button);
    return true;
}

bool QKField::mouseUp(uint16_t button) {
    // A release is also accepted without a press while a drag is over the field, since that drag
    // may have begun elsewhere.
    if (!getStateBits(kQKFieldStateMouseDown | kQKFieldStateDragOver))
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKControl::mouseUp(button);
    // Both bits are cleared before any message goes out. mouseDown relies on this to notice a
    // release that happened while it was waiting for the focus.
    setState(false, kQKFieldStateMouseDown | kQKFieldStateFocusRequested);
    if (getStateBits(kQKObjectStateGrabbed))
        endGrab(button);
    uint32_t tool = ToolFor(this);
    if (tool == kQKToolBrowse && scrollbarMouseUp(m_hscrollbar, m_vscrollbar, button)) {
        // After a scrollbar release, a locked auto-arm list sets its hilite anew, counting from
        // the paragraph that offsetAtTextY finds at the top margin. The given lines replace the
        // choice made before the scroll.
        if (getFlag(kQKFieldFlagAutoArm) && getFlag(kQKFieldFlagLockText) && isList() && m_paragraphs != nullptr) {
            int32_t offset = offsetAtTextY(topMargin);
            int32_t inside = offset;
            uint32_t number = 0;
            paragraphAtOffset(inside, &number);
            uint32_t next = number + 1;
            setHilitedLines(&next, 1, true);
        }
        return true;
    }
    bool inside = QKRectangleContainsPoint(getRect(), getLastMouseX(), getLastMouseY());
    QKFieldTextState &s = QKtextstate;
    if (button == 1) {
        if (tool == kToolField || tool == kQKToolPointer) {
            endEditGesture(true, !inside);
            return true;
        }
        if (tool == kToolHelp) {
            message(QKN_help, nullptr, true, false, false);
            return true;
        }
        if (tool != kQKToolBrowse)
            return false;
        QKObjectHandle *self = getHandle();
        // The press landed in the selection and no drag took it over, so it was a plain click
        // after all. The old selection must be cleared first: otherwise startMouseSelection would
        // find the point inside it again and return without placing the caret.
        if (getStateBits(kQKFieldStateInSelection)) {
            setState(false, kQKFieldStateInSelection);
            clearSelection(false, true);
            startMouseSelection(s.click_location.x, s.click_location.y, false);
        }
        if (getStateBits(kQKFieldStateSelecting)) {
            endMouseSelection();
            // The undo records are dropped once the mouse has set a new selection.
            if (QKundolist != nullptr)
                QKundolist->freeAll();
            markChanged(0);
            message(QKN_selectionChanged, nullptr, true, false, false);
        }
        bool alive = self == nullptr || self->exists();
        if (self != nullptr)
            self->release();
        // A release that ends a drag is not a click, so no button or link message follows.
        if (!alive || getStateBits(kQKFieldStateDragOver))
            return true;
        if (!getFlag(kQKFieldFlagLockText) && !ControlDown())
            return true;
        // Letting go outside the field cancels a pressed link: the mark comes off and mouseRelease
        // is sent in place of linkClicked or mouseUp.
        if (!inside) {
            forgetPressedLink();
            sendButtonMessage(QKN_mouseRelease, 1);
            return true;
        }
        bool one_empty = m_paragraphs == nullptr ||
                         (m_paragraphs->nextParagraph() == m_paragraphs && m_paragraphs->getLength() == 0);
        // The place of the press is tested here, not that of the release, so the answer matches
        // the one mouseDown acted on unless the text or scroll changed in between.
        bool below = isList() && s.click_location.y - getRect().y > topMargin - m_vscroll + m_text_height;
        if (one_empty || below) {
            sendButtonMessage(QKN_mouseRelease, 1);
            return true;
        }
        if (s.link_first != nullptr) {
            QKStringRef link = nullptr;
            for (QKBlock *b = s.link_first;; b = b->nextBlock()) {
                b->setLinkHilite(false);
                // The link counts as visited before its handler runs, whether or not the handler
                // does anything with it.
                b->setVisited(true);
                if (b == s.link_last)
                    break;
            }
            layerRedrawRect(s.link_rect);
            QKStringRef target = s.link_first->getLinkText();
            // The link's own text is sent if it has one, otherwise the clicked characters. It is
            // retained because the handler may change or delete the block that holds it.
            if (target != nullptr && !QKStringIsEmpty(target))
                link = QKValueRetain(target);
            else
                clickRangeText(link);
            // Cleared before the message, since the handler may replace the text and leave these
            // block pointers dangling. The local copy of the text is enough from here on.
            s.link_first = s.link_last = nullptr;
            bool handled = Handled(messageWithString(QKN_linkClicked, link != nullptr ? link : kQKEmptyString));
            QKValueRelease(link);
            // When no handler takes linkClicked, the click falls through to an ordinary mouseUp.
            if (handled)
                return true;
        }
        sendButtonMessage(QKN_mouseUp, 1);
        return true;
    }
    if (button == 2) {
        QKStringRef text = nullptr;
        // selectionPasteboardText runs last in this test because it fetches data the caller must
        // release. When it has nothing to give, the release is sent as a normal button message.
        if (!getFlag(kQKFieldFlagLockText) && tool == kQKToolBrowse && selectionPasteboardText(text)) {
            insertTextAtClick(text);
            QKValueRelease(text);
            return true;
        }
    }
    sendButtonMessage(inside ? QKN_mouseUp : QKN_mouseRelease, button);
    return true;
}

bool QKField::mouseDoubleDown(uint16_t button) {
    if (button != 1 || ToolFor(this) != kQKToolBrowse)
        return QKControl::mouseDoubleDown(button);
    if (scrollbarDoubleDown(m_hscrollbar, m_vscrollbar, button))
        return true;
    QKtextstate.clicked = this;
    // In a list that toggles its hilites each press of a double click counts, so the second one
    // goes through mouseDown as well and flips the line again before the base class handles the
    // double click.
    if (isList() && getFlag(kQKFieldFlagToggleHilites)) {
        mouseDown(button);
        return QKControl::mouseDoubleDown(button);
    }
    bool unlocked = !getFlag(kQKFieldFlagLockText) && !ControlDown();
    if (unlocked && (!getFlag(kQKObjectFlagTraversalOn) || getStateBits(kQKObjectStateFocused))) {
        // mouseDown is not called on this path, so the bit that marks a running press is set here.
        // The true passed below turns on word selection.
        setState(true, kQKFieldStateMouseDown);
        startMouseSelection(getLastMouseX(), getLastMouseY(), true);
        return true;
    }
    return QKControl::mouseDoubleDown(button);
}

// The counterpart of mouseDoubleDown: it ends a word or line selection, cleans up after a drag and
// then lets the scrollbars and the base class have the release.
bool QKField::mouseDoubleUp(uint16_t button) {
    if (button != 1 || ToolFor(this) != kQKToolBrowse)
        return QKControl::mouseDoubleUp(button);
    QKObjectHandle *self = getHandle();
    if (getStateBits(kQKFieldStateSelecting)) {
        endMouseSelection();
        if (QKundolist != nullptr)
            QKundolist->freeAll();
        message(QKN_selectionChanged, nullptr, true, false, false);
    }
    bool alive = self == nullptr || self->exists();
    if (self != nullptr)
        self->release();
    if (!alive)
        return true;
    if (getStateBits(kQKFieldStateDragOver)) {
        removeCaret();
        setState(false, kQKFieldStateDragOver);
        if (QKStack *stack = getStack())
            stack->resetCursor(false);
    }
    setState(false, kQKFieldStateMouseDown);
    if (scrollbarDoubleUp(m_hscrollbar, m_vscrollbar, button))
        return true;
    if (isList() && getFlag(kQKFieldFlagToggleHilites)) {
        // The bit was cleared just above, and mouseUp refuses a release without it, so it is set
        // again to let the second toggle finish.
        setState(true, kQKFieldStateMouseDown);
        mouseUp(button);
    }
    return QKControl::mouseDoubleUp(button);
}

// ---------------------------------------------------------------------------------------
// The mouse selection.

void QKField::startMouseSelection(int16_t x, int16_t y, bool multi_click) {
    if (getFlag(kQKFieldFlagNoAutoHilite) || m_paragraphs == nullptr)
        return;
    // selectToPoint walks from the focus paragraph, so there must be one. m_focus_y is its top and
    // has to change together with it, or hit tests and redraws use the wrong band.
    if (m_focus_paragraph == nullptr) {
        m_focus_paragraph = m_top_paragraph != nullptr ? m_top_paragraph : m_paragraphs;
        m_focus_y = getParagraphY(m_focus_paragraph);
    }
    QKFieldTextState &s = QKtextstate;
    removeCaret();
    s.word_mode = multi_click;
    // A triple click selects lines. The word mode set above may be on at the same time; both are
    // handed to trackSelection.
    s.line_mode = QKdisplay != nullptr && QKdisplay->isTripleClick();
    if (QKactivefield != nullptr && QKactivefield != this)
        QKactivefield->clearSelection(true, true);
    bool list = isList();
    // The menu-list state acts like a held Shift key: the selection is extended, provided the list
    // allows several hilites.
    bool shift = ShiftDown() || getStateBits(kQKFieldStateMenuList);
    if (!shift || (list && !getFlag(kQKFieldFlagMultipleHilites))) {
        if (list) {
            // With hilite_mode off, a press on a hilited line turns that line off in
            // selectToPoint, and the other lines are not cleared here. endMouseSelection switches
            // the mode back on.
            if ((ControlDown() && getFlag(kQKFieldFlagNoncontiguousHilites)) || getFlag(kQKFieldFlagToggleHilites))
                s.hilite_mode = false;
            else {
                uint32_t *numbers = nullptr, count = 0;
                getHilitedLineNumbers(numbers, count);
                QKMemoryDeleteArray(numbers);
                QKParagraph *p = m_paragraphs;
                do {
                    p->setWholeSelected(false);
                    p = p->nextParagraph();
                } while (p != m_paragraphs);
                // The count was taken before the hilites were cleared. selectToPoint redraws just
                // the band between the old and the new focus line, so several cleared lines need
                // the whole text rectangle.
                if (count > 1)
                    layerRedrawRect(getTextRect());
            }
        } else {
            int32_t start = 0, end = 0;
            // A press inside the active field's own selection leaves it alone, because it may be
            // the start of a drag; mouseUp turns it into a click if no drag follows. The end is
            // exclusive: with 5 to 9 selected, a press at 8 keeps the selection and one at 9
            // starts a new one.
            if (!s.line_mode && QKactivefield == this && !getFlag(kQKFieldFlagLockText) &&
                getSelectedRange(false, start, end, false, false) && start < end) {
                int32_t at = 0, ignored = 0;
                if (LocateAt(*this, QKPoint{x, y}, at, ignored) && at >= start && at < end) {
                    setState(true, kQKFieldStateInSelection);
                    return;
                }
            }
            clearSelection(false, true);
        }
        setState(true, kQKFieldStateSelecting);
        // False here means a list line was toggled off: selectToPoint has already ended the
        // selection and cleared its ends, so they must not be set again.
        if (!selectToPoint(x, y))
            return;
        m_selection_first = m_selection_last = m_focus_paragraph;
        m_selection_first_y = m_focus_y;
    } else {
        // Extending keeps the ends of the existing selection. If there is none, the focus
        // paragraph becomes both ends and the selection grows from there.
        s.extend_mode = true;
        if (m_selection_first == nullptr) {
            m_selection_first = m_selection_last = m_focus_paragraph;
            m_selection_first_y = m_focus_y;
        }
        setState(true, kQKFieldStateSelecting);
        selectToPoint(x, y);
    }
    if (!getStateBits(kQKFieldStateSelecting))
        return;
    if (getFlag(kQKObjectFlagTraversalOn))
        QKactivefield = this;
    // Locked text that is not a list shows no caret and gets no auto-scroll timer.
    if (getFlag(kQKFieldFlagLockText) && !list)
        return;
    placeCaret(true, !(list && getFlag(kQKFieldFlagLockText)));
    // While the button is held outside the text no move may arrive, so this timer keeps extending
    // the selection toward the pointer.
    if (QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_internal2, QKautoscrollrate);
}

// Moves the focus paragraph to the one under the point and selects on the way. False when there is
// no focus paragraph or when a list line was toggled off, which also ends the selection.
bool QKField::selectToPoint(int16_t x, int16_t y) {
    if (m_focus_paragraph == nullptr)
        return false;
    QKFieldTextState &s = QKtextstate;
    const QKRectangle &rect = getRect();
    // Window coordinates become text coordinates: x 120 in a field at x 10 with a margin of 8, a
    // border of 2 and no scroll gives 120 - 8 - 2 - 10 + 2 = 102. The vertical value is made
    // relative to each paragraph later by taking off m_focus_y.
    int32_t tx = int32_t(x) + m_hscroll - leftMargin - getBorderWidth() - rect.x + 2;
    int32_t ty = int32_t(y) - getBorderWidth() - rect.y + 6;
    bool list = isList();
    int32_t old_y = m_focus_y;
    int32_t answer = 0, stuck = 0;
    for (;;) {
        QKParagraph *p = m_focus_paragraph;
        bool is_first = p == m_paragraphs, is_last = p->nextParagraph() == m_paragraphs;
        // The answer gives the direction: negative for a point above this paragraph, positive for
        // one below, 0 when it was found here. It is passed to the next paragraph, which so learns
        // from which side the selection enters.
        answer = p->trackSelection(tx, ty - m_focus_y, m_fixed_line_height, s.extend_mode, s.word_mode, s.line_mode,
                                   answer, is_first, is_last, s.hilite_mode);
        if (answer == 0)
            break;
        // The first (last) paragraph does not pass the point on upward (downward): it is
        // asked again with its own answer, which it then takes.
        if ((answer < 0 && is_first) || (answer > 0 && is_last)) {
            // A limit on asking the first or last paragraph again: the third time in one call the
            // loop gives up rather than run forever.
            if (++stuck > 2)
                break;
            continue;
        }
        QKParagraph *next = answer < 0 ? p->prevParagraph() : p->nextParagraph();
        // In a list the hilite moves with the pointer, so the line being left loses it. It stays
        // when a range is being extended in a list with several hilites, and when lines are being
        // toggled.
        if (list && s.hilite_mode && !(s.extend_mode && getFlag(kQKFieldFlagMultipleHilites)))
            p->setWholeSelected(false);
        if (answer < 0) {
            // The top moves by the height of the paragraph being entered when going up, and of the
            // one being left when going down. From a top of 40, going up into a paragraph 20 high
            // gives 20; going down out of one 16 high gives 56.
            m_focus_y -= next->getHeight(m_fixed_line_height);
            if (s.extend_mode && m_selection_first == p) {
                m_selection_first = next;
                m_selection_first_y = m_focus_y;
            }
        } else {
            m_focus_y += p->getHeight(m_fixed_line_height);
            if (s.extend_mode && m_selection_last == p)
                m_selection_last = next;
        }
        m_focus_paragraph = next;
    }
    if (list) {
        QKParagraph *focus = m_focus_paragraph;
        // A line is hilited only if it is selected from its start through its end; one of the two
        // marks is not enough.
        bool hilited = (focus->getStateMarks() & kQKParagraphSelectedFromStart) != 0 &&
                       (focus->getStateMarks() & kQKParagraphSelectedToEnd) != 0;
        if (s.hilite_mode || s.extend_mode || !hilited) {
            if (getFlag(kQKFieldFlagMultipleHilites) && s.extend_mode && m_selection_first != nullptr) {
                uint32_t a = 0, b = 0;
                int32_t offset = offsetOfParagraph(m_selection_first);
                paragraphAtOffset(offset, &a);
                offset = offsetOfParagraph(focus);
                paragraphAtOffset(offset, &b);
                // The two ends may come in either order: with a at 5 and b at 2, the paragraphs
                // counted as 2 to 5 are hilited and the rest are cleared, so a range that shrinks
                // also drops the lines it left.
                uint32_t low = a < b ? a : b, high = a < b ? b : a, number = 1;
                QKParagraph *p = m_paragraphs;
                do {
                    p->setWholeSelected(number >= low && number <= high);
                    number++;
                    p = p->nextParagraph();
                } while (p != m_paragraphs);
            } else {
                if (!getFlag(kQKFieldFlagMultipleHilites)) {
                    QKParagraph *p = m_paragraphs;
                    do {
                        if (p != focus)
                            p->setWholeSelected(false);
                        p = p->nextParagraph();
                    } while (p != m_paragraphs);
                }
                focus->setWholeSelected(true);
                m_selection_first = m_selection_last = focus;
                m_selection_first_y = m_focus_y;
            }
        } else {
            // The press hit a line that was already hilited while toggling, so the line goes off.
            // Clearing the selecting bit means mouseUp will not report the change, which is why
            // selectionChanged is sent from here.
            focus->setWholeSelected(false);
            setState(false, kQKFieldStateSelecting);
            m_selection_first = m_selection_last = nullptr;
            redrawParagraphBand(m_focus_y, focus->getHeight(m_fixed_line_height));
            if (getStateBits(kQKFieldStateMouseDown)) {
                markChanged(0);
                message(QKN_selectionChanged, nullptr, true, false, false);
            }
            // Returned straight after the message, whose handler may have deleted the field. The
            // caller stops as well.
            return false;
        }
    }
    if (getStateBits(kQKFieldStateSelecting)) {
        // The band runs from the higher of the two tops to the bottom of the lower one, measured
        // with the new focus paragraph's height: from 20 to 60 with a height of 16 it covers 20 to
        // 76.
        int32_t low = old_y < m_focus_y ? old_y : m_focus_y;
        int32_t high = (old_y < m_focus_y ? m_focus_y : old_y) + m_focus_paragraph->getHeight(m_fixed_line_height);
        redrawParagraphBand(low, high - low);
    }
    return true;
}

// Follows the pointer during a selection, called by mouseMove on a move and by the timer when the
// pointer rests outside the text. The caret is taken off before the text under it changes and is
// put back at the new place.
void QKField::extendSelectionToPoint(int16_t x, int16_t y) {
    if (getFlag(kQKFieldFlagNoAutoHilite) || m_focus_paragraph == nullptr)
        return;
    removeCaret();
    // A plain list is left out, so its hilite travels from line to line; text and menu lists grow
    // a range instead.
    if (!isList() || getStateBits(kQKFieldStateMenuList))
        QKtextstate.extend_mode = true;
    selectToPoint(x, y);
    placeCaret(true, true);
}

// Ends the selecting state and resets the shared modes for the next press. It sends no message
// itself; mouseUp and mouseDoubleUp do that.
void QKField::endMouseSelection() {
    if (getFlag(kQKFieldFlagNoAutoHilite) || getOpenCount() == 0)
        return;
    QKFieldTextState &s = QKtextstate;
    // Saved because the modes are reset before the line selection is completed below.
    bool line_mode = s.line_mode;
    setState(false, kQKFieldStateSelecting);
    s.word_mode = s.line_mode = s.extend_mode = false;
    s.hilite_mode = true;
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, QKN_internal2);
    bool any = m_focus_paragraph != nullptr && (m_focus_paragraph->hasSelection() || m_selection_first != nullptr);
    if (!any) {
        m_selection_first = m_selection_last = nullptr;
        // An empty selection has nothing to offer other programs, so the display's claim on the
        // selection is given up.
        if (QKdisplay != nullptr && QKdisplay->ownsSelection())
            QKdisplay->setSelection(nullptr);
    } else if (line_mode && !isList() && m_focus_paragraph != nullptr) {
        // The last line break belongs to a line selection: it reaches into the next
        // paragraph's start.
        QKParagraph *last = m_selection_last != nullptr ? m_selection_last : m_focus_paragraph;
        QKParagraph *next = last->nextParagraph();
        // The last paragraph's next one is the first again, and there is no line break to take in.
        // Otherwise, with "abc" before another paragraph, a selection of 0 to 3 becomes 0 to 4.
        if (next != m_paragraphs) {
            int32_t start = 0, end = 0;
            getSelectedRange(false, start, end, true, false);
            setSelectedRange(start, offsetOfParagraph(next), false, true);
        }
    }
    if (!getFlag(kQKFieldFlagLockText))
        updateMouseCursor();
}

// ---------------------------------------------------------------------------------------
// Moves, leaving, drags.

bool QKField::mouseMove(int16_t x, int16_t y) {
    if ((!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles) || getStateBits(kQKFieldStateImporting))
        return false;
    uint32_t tool = ToolFor(this);
    if (getFlag(kQKObjectFlagDisabled) && tool == kQKToolBrowse)
        return false;
    QKStack *stack = getStack();
    if (scrollbarMouseMove(m_hscrollbar, m_vscrollbar, x, y)) {
        // kQKFieldStateIBeam records that the field holds the cursor. Each hold sets it and each
        // release clears it, so the two calls stay paired.
        if (getStateBits(kQKFieldStateIBeam) && stack != nullptr) {
            stack->releaseCursor();
            setState(false, kQKFieldStateIBeam);
        }
        return true;
    }
    // Compared before setLastMouse or the base class stores the new position; afterwards the two
    // would be equal.
    bool moved = x != getLastMouseX() || y != getLastMouseY();
    if (getFlag(kQKFieldFlagAutoArm) && getFlag(kQKFieldFlagLockText) && isList() && moved)
        trackMenuHilite(x, y);
    // During a selection the move goes to the selection first, and the link and cursor steps below
    // are skipped.
    if (getStateBits(kQKFieldStateSelecting)) {
        setLastMouse(x, y);
        if (moved)
            extendSelectionToPoint(x, y);
        if (getFlag(kQKFieldFlagLockText))
            QKControl::mouseMove(x, y);
        return true;
    }
    bool inside = QKControl::mouseMove(x, y);
    if (m_hscrollbar != nullptr && m_vscrollbar != nullptr) {
        // The square where the two scrollbars meet lies within the field's rectangle but belongs
        // to neither bar nor to the text, so it does not count as inside.
        QKRectangle corner = {m_vscrollbar->getRect().x, m_hscrollbar->getRect().y, m_vscrollbar->getRect().width,
                              m_hscrollbar->getRect().height};
        if (QKRectangleContainsPoint(corner, x, y))
            inside = false;
    }
    bool over_text = inside && QKRectangleContainsPoint(getTextRect(), x, y);
    if (!getFlag(kQKFieldFlagLockText) && tool == kQKToolBrowse && stack != nullptr) {
        if (over_text && !getStateBits(kQKFieldStateIBeam)) {
            stack->holdCursor();
            setState(true, kQKFieldStateIBeam);
        } else if (!over_text && getStateBits(kQKFieldStateIBeam)) {
            stack->releaseCursor();
            setState(false, kQKFieldStateIBeam);
        }
    }
    if (getStateBits(kQKFieldStateDragOver))
        showDropCaret();
    else if (over_text && QKactivefield == this && m_focus_paragraph != nullptr && m_focus_paragraph->hasSelection())
        updateMouseCursor();
    if (getFlag(kQKFieldFlagLockText) && QKtextstate.link_first != nullptr) {
        // A pressed link behaves like a button: its mark goes off when the pointer leaves the
        // rectangle and comes back when it returns. The first block's flag holds the current
        // state, so a redraw happens only on a change.
        bool in_link = QKRectangleContainsPoint(QKtextstate.link_rect, x, y);
        bool pressed = QKtextstate.link_first->getFlag(kQKBlockFlagLinkHilite);
        if (in_link != pressed) {
            MarkLink(QKtextstate.link_first, QKtextstate.link_last, in_link);
            layerRedrawRect(QKtextstate.link_rect);
        }
    }
    return inside;
}

// Drops whatever the pointer was doing here. The cursor is released before the state bits are
// cleared, since the I-beam bit is what tells that it is held.
void QKField::mouseUnfocus() {
    if (getStateBits(kQKFieldStateIBeam))
        if (QKStack *stack = getStack())
            stack->releaseCursor();
    setState(false, kQKFieldStateSelecting | kQKFieldStateHScrollbarDown | kQKFieldStateVScrollbarDown |
                        kQKFieldStateIBeam);
    forgetPressedLink();
    QKtextstate.word_mode = QKtextstate.extend_mode = false;
    QKControl::mouseUnfocus();
}

// An unlocked field drags only its selected text. A locked field may start a drag from anywhere
// outside its scrollbars, but then the script has to supply the data.
void QKField::mouseDrag() {
    if (getStateBits(kQKFieldStateHScrollbarDown | kQKFieldStateVScrollbarDown))
        return;
    bool in_selection = getStateBits(kQKFieldStateInSelection);
    if (!getFlag(kQKFieldFlagLockText) && !in_selection)
        return;
    uint32_t status = message(QKN_dragStart, nullptr, true, false, false);
    // A script that handles dragStart takes over, and the default drag below is not set up.
    if (status != kQKExecutionStatusNotHandled && status != kQKExecutionStatusPass)
        return;
    QKdragsource = this;
    if (!in_selection)
        return;
    QKDataRef data = nullptr;
    // The actions are offered only once the styled text has been stored. The local reference is
    // released in either case.
    if (getSelectionData(data) && QKDragDataStore(kQKTransferTypeStyles, data))
        QKdrag.allowed_actions = kQKDragActionMove | kQKDragActionCopy;
    QKValueRelease(data);
}

// Used when a press on a link comes to nothing. The redraw is left out for a closed field, but the
// block pointers are cleared regardless.
void QKField::forgetPressedLink() {
    QKFieldTextState &s = QKtextstate;
    if (s.link_first == nullptr)
        return;
    MarkLink(s.link_first, s.link_last, false);
    if (getOpenCount() != 0)
        layerRedrawRect(s.link_rect);
    s.link_first = s.link_last = nullptr;
}

// ---------------------------------------------------------------------------------------
// Timers.

void QKField::timer(QKNameRef name, QKParameter *parameters) {
    if (QKNameIsEqualTo(name, QKN_internal)) {
        // Returning without queuing a new message ends the blink. A drag over the field stops it
        // too, as the caret then shows the drop position.
        if (getOpenCount() == 0 || !getStateBits(kQKObjectStateFocused) || getStateBits(kQKFieldStateDragOver))
            return;
        // Each tick flips the caret, so a full blink takes two intervals.
        if (drawsCaret())
            removeCaret();
        else
            placeCaret(false, false);
        if (QKdisplay != nullptr)
            QKdisplay->delayMessage(this, QKN_internal, QKcaretblinkrate);
        return;
    }
    if (QKNameIsEqualTo(name, QKN_internal2)) {
        bool selecting = getStateBits(kQKFieldStateSelecting);
        bool dragging = getStateBits(kQKFieldStateDragOver);
        // Inside the text rectangle the moves themselves drive the selection; the timer acts only
        // when the pointer is beyond the edge, where a resting pointer must still carry it on.
        bool outside = !QKRectangleContainsPoint(getTextRect(), QKmouseloc.x, QKmouseloc.y);
        if (selecting && outside)
            extendSelectionToPoint(QKmouseloc.x, QKmouseloc.y);
        else if (dragging && outside)
            showDropCaret();
        // The two values were read before the step above. If that step ends the selection, one
        // more tick runs, finds neither state and stops.
        if ((selecting || dragging) && QKdisplay != nullptr)
            QKdisplay->delayMessage(this, QKN_internal2, QKautoscrollrate);
        return;
    }
    QKControl::timer(name, parameters);
}

// ---------------------------------------------------------------------------------------
// The pointer shape and the drop caret.

void QKField::updateMouseCursor() {
    QKStack *stack = getStack();
    if (stack == nullptr)
        return;
    int32_t start = 0, end = 0, at = 0, ignored = 0;
    // Over the selected characters the I-beam is given up, elsewhere it is held. The end is
    // exclusive, so the character just after the selection does not count.
    bool over_selection =
        getSelectedRange(false, start, end, true, false) && start < end &&
        LocateAt(*this, QKPoint{getLastMouseX(), getLastMouseY()}, at, ignored) && at >= start && at < end;
    if (over_selection && getStateBits(kQKFieldStateIBeam)) {
        stack->releaseCursor();
        setState(false, kQKFieldStateIBeam);
    } else if (!over_selection && !getStateBits(kQKFieldStateIBeam)) {
        stack->holdCursor();
        setState(true, kQKFieldStateIBeam);
    }
}

// Puts the focus paragraph and the caret at the drop position and sets the action the drag would
// carry out there. It runs on moves, and on timer ticks while the pointer is outside the text.
void QKField::showDropCaret() {
    if (getOpenCount() == 0 || m_paragraphs == nullptr)
        return;
    int32_t at = 0, ignored = 0;
    if (!LocateAt(*this, QKPoint{QKmouseloc.x, QKmouseloc.y}, at, ignored))
        at = 0;
    // paragraphAtOffset changes its argument from an offset in the whole text to one in the
    // paragraph it returns, which is what setCaret takes.
    int32_t inside = at;
    QKParagraph *p = paragraphAtOffset(inside);
    if (m_focus_paragraph != nullptr && m_focus_paragraph != p)
        m_focus_paragraph->clearSelection();
    m_focus_paragraph = p;
    m_focus_y = getParagraphY(p);
    p->setCaret(inside);
    placeCaret(true, false);
    // The engine's own drag moves unless Control is down; another program's copies unless
    // Alt is down. A move the source does not allow is a copy.
    bool local = QKdispatcher != nullptr && QKdispatcher->isLocalDragActive();
    bool wants_move = local ? (QKmodifierstate & kQKModifierControl) == 0 : (QKmodifierstate & kQKModifierAlt) != 0;
    QKdrag.accepted_action =
        wants_move && (QKdrag.allowed_actions & kQKDragActionMove) != 0 ? kQKDragActionMove : kQKDragActionCopy;
}

// ---------------------------------------------------------------------------------------
// Character under a point, links, the middle button.

bool QKField::findLinkAtClick(QKRectangle &r_rect, QKBlock *&r_first, QKBlock *&r_last) {
    r_first = r_last = nullptr;
    QKFieldTextState &s = QKtextstate;
    int32_t inside = s.click_start;
    QKParagraph *p = paragraphAtOffset(inside);
    if (p == nullptr)
        return false;
    QKBlock *block = p->blockAt(inside);
    if (block == nullptr || !HasLinkStyle(block))
        return false;
    // Neighbouring blocks with the same link belong to it.
    QKStringRef link = block->getLinkText();
    QKBlock *first = block, *last = block;
    // The link texts are compared by reference, not by content. Neighbours with no link text both
    // give null and so join. Both walks stop at the paragraph's first block, because the blocks
    // form a ring.
    while (first != p->getBlocks() && HasLinkStyle(first->previousBlock()) &&
           first->previousBlock()->getLinkText() == link)
        first = first->previousBlock();
    while (last->nextBlock() != p->getBlocks() && HasLinkStyle(last->nextBlock()) &&
           last->nextBlock()->getLinkText() == link)
        last = last->nextBlock();
    int32_t base = offsetOfParagraph(p);
    // Widens the click to the whole link, in offsets of the whole text: a paragraph starting at
    // 100 with the link at 4 to 9 gives 104 to 109. clickRangeText later reads this range.
    s.click_start = base + first->getIndex();
    s.click_end = base + last->getEnd();
    // The rectangle spans the link's lines: from its first character to its last.
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    p->getIndexPosition(first->getIndex(), m_fixed_line_height, x1, y1);
    p->getIndexPosition(last->getEnd(), m_fixed_line_height, x2, y2);
    int32_t top_height = p->getLineHeightAt(first->getIndex(), m_fixed_line_height);
    int32_t py = getTextOriginY() + getParagraphY(p);
    int32_t left = x1, right = x2;
    // A link that wraps may reach either edge of the paragraph, so the rectangle takes its full
    // width.
    if (y2 != y1) {
        left = 0;
        right = p->getWidth();
    }
    // The rectangle is kept at least one unit wide and, below, one line high, so the unsigned
    // sizes cannot come from a negative difference.
    if (right <= left)
        right = left + 1;
    int32_t top = py + y1;
    int32_t bottom = py + y2 + p->getLineHeightAt(last->getEnd(), m_fixed_line_height);
    if (bottom <= top)
        bottom = top + top_height;
    r_rect = QKRectangle{int16_t(getTextOriginX() + left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
    r_first = first;
    r_last = last;
    return true;
}

// Copies the clicked characters out of the one paragraph that holds click_start. r_text is null if
// there is no paragraph; otherwise the caller releases the copy.
void QKField::clickRangeText(QKStringRef &r_text) {
    r_text = nullptr;
    QKFieldTextState &s = QKtextstate;
    int32_t inside = s.click_start;
    QKParagraph *p = paragraphAtOffset(inside);
    if (p == nullptr)
        return;
    int32_t count = s.click_end - s.click_start;
    int32_t length = int32_t(p->getLength());
    // The text may have become shorter since the press, so the range is cut at the paragraph's
    // end: 10 units from index 4 in a paragraph of 9 leaves 5.
    if (inside + count > length)
        count = length - inside;
    if (count < 0)
        count = 0;
    QKStringCopySubstring(p->getText(), uint32_t(inside), uint32_t(count), r_text);
}

// On success the caller owns the fetched text and must release it. Data of another type is
// released here, and the answer is false.
bool QKField::selectionPasteboardText(QKStringRef &r_text) {
    r_text = nullptr;
    // The Windows display offers no selection pasteboard (display feature 5).
    if (QKdisplay == nullptr || !QKdisplay->hasFeature(5))
        return false;
    QKValueRef text = nullptr;
    if (QKselectiondata == nullptr || !QKselectiondata->fetch(kQKTransferTypeText, text))
        return false;
    if (QKValueGetTypeCode(text) != kQKValueTypeCodeString) {
        QKValueRelease(text);
        return false;
    }
    r_text = static_cast<QKStringRef>(text);
    return true;
}

// Places the caret at the pointer, not at the old selection, and inserts there. Nothing happens
// for empty text or a closed field.
void QKField::insertTextAtClick(QKStringRef text) {
    if (text == nullptr || QKStringIsEmpty(text) || getOpenCount() == 0)
        return;
    if (QKactivefield != nullptr)
        QKactivefield->clearSelection(false, true);
    int32_t at = 0, ignored = 0;
    LocateAt(*this, QKPoint{getLastMouseX(), getLastMouseY()}, at, ignored);
    setSelectedRange(at, at, false, false);
    uint32_t length = QKStringGetLength(text);
    QKObjectHandle *self = getHandle();
    // Text of up to 31 units arrives as if typed: each unit is sent as keyDown, inserted if no
    // handler takes it, and followed by keyUp. From 32 units on it goes in as one piece without
    // key messages.
    if (length < 32) {
        for (uint32_t i = 0; i < length && (self == nullptr || self->exists()); i++) {
            char16_t unit = QKStringGetCharAtIndex(text, i);
            QKStringRef one = nullptr;
            if (!QKStringCreateWithChars(&unit, 1, one))
                break;
            uint32_t status = messageWithString(QKN_keyDown, one);
            // The handler may have deleted the field or removed its focus paragraph, so both are
            // checked again for each unit.
            if ((self == nullptr || self->exists()) && !Handled(status) && m_focus_paragraph != nullptr) {
                insertAtFocus(one);
            }
            if (self == nullptr || self->exists())
                messageWithString(QKN_keyUp, one);
            QKValueRelease(one);
        }
    } else
        insertAtFocus(text);
    if (self != nullptr)
        self->release();
}

// Inserts at the caret of the focus paragraph and marks the field as changed, so that an unlocked
// field losing the focus sends closeField and not exitField.
void QKField::insertAtFocus(QKStringRef text) {
    if (m_focus_paragraph == nullptr)
        return;
    editForgetOffset();
    setState(true, kQKFieldStateChanged);
    QKParagraph *p = m_focus_paragraph;
    // Remembered before the insertion, because new paragraphs go between p and this one. In a
    // field of one paragraph it is p itself, and the comparison still shows a split.
    QKParagraph *after = p->nextParagraph();
    p->insertText(text);
    bool split = p->nextParagraph() != after;
    if (split) {
        // The text held line breaks: the caret is at the end of the inserted text, in the
        // last new paragraph.
        relayout(false);
        QKParagraph *q = p;
        int32_t y = m_focus_y;
        // Steps to the last new paragraph and adds up the heights passed, so that m_focus_y
        // matches it. With two line breaks in the text it passes two paragraphs: p and the first
        // new one. The relayout above has to come first, since it updates these heights.
        while (q->nextParagraph() != after) {
            y += q->getHeight(m_fixed_line_height);
            q = q->nextParagraph();
        }
        m_focus_paragraph = q;
        m_focus_y = y;
        redrawAll();
    } else {
        p->layoutIfNeeded(true);
        redrawParagraphBand(m_focus_y, p->getHeight(m_fixed_line_height));
    }
    placeCaret(true, true);
}

// The offset of the first paragraph whose bottom edge reaches y. With the first top at 0, heights
// of 20 and a first length of 5, y 20 gives 0 and y 30 gives 6.
int32_t QKField::offsetAtTextY(int32_t y) const {
    int32_t offset = 0, top = getParagraphY(m_paragraphs);
    QKParagraph *p = m_paragraphs;
    if (p == nullptr)
        return 0;
    do {
        int32_t height = p->getHeight(m_fixed_line_height);
        if (top + height >= y)
            return offset;
        top += height;
        // The one added stands for the line break between paragraphs, which takes up an offset of
        // its own.
        offset += int32_t(p->getLength()) + 1;
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    return offset;
}
