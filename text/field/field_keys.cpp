// What a field does with a key: the messages it sends first, the key table's action, and
// the actions themselves (typing, deleting, new lines, tab, caret moves, focus moves; copy
// and cut are in field_transfer.cpp). Each edit leaves its undo record (field_undo.cpp); consecutive typing in one
// place grows one record, every other edit empties the undo list first.
#include "text/field/field.h"

#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "text/field/field_key_tables.h"
#include "text/field/text_state.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"

#include <algorithm>

namespace {

// A message that was passed on, found no handler or failed does not count as handled. Callers that
// must stop on an error test for it separately.
bool Handled(uint32_t status) { return status == kQKExecutionStatusNormal; }

// The number travels as decimal text: Return, 0xff0d, is sent as "65293". If the text can't be
// made, the result is false, as if no script had taken the message, and the key goes on.
bool SentNumber(QKObject *object, QKNameRef name, uint32_t number) {
    QKStringRef text;
    if (!QKStringFormat(text, "%lu", static_cast<unsigned long>(number)))
        return false;
    bool handled = Handled(object->messageWithString(name, text));
    QKValueRelease(text);
    return handled;
}

// This looks at the global modifier state at the moment of the call; nothing is stored with the
// key.
bool IsDown(uint16_t modifier) { return (QKmodifierstate & modifier) != 0; }

// The range test relies on left, up, right and down having consecutive numbers, 0xff51 to 0xff54.
bool IsArrow(uint32_t key) { return key >= kQKKeyLeft && key <= kQKKeyDown; }

// The four wheel keys also form one run, 0xff1c to 0xff1f, starting with wheel down.
bool IsWheel(uint32_t key) { return key >= kQKKeyWheelDown && key <= kQKKeyWheelRight; }

// The number of paragraph breaks in a text (as the paragraph's insertion splits it).
uint32_t CountBreaks(QKStringRef text) {
    uint32_t breaks = 0, length = QKStringGetLength(text);
    for (uint32_t i = 0; i < length; i++) {
        char16_t unit = QKStringGetCharAtIndex(text, i);
        // Each unit counts by itself, so "a\r\nb" holds two breaks. typeText steps the focus
        // forward by this count.
        if (unit == u'\n' || unit == u'\r')
            breaks++;
    }
    return breaks;
}

// The index under a point of a paragraph (x from the text's left, y from its top).
int32_t IndexAtPoint(const QKParagraph *paragraph, int32_t x, int32_t y, uint16_t fixed_height) {
    // The lines exist for measuring only after layout, so this comes before any of them is looked
    // up.
    paragraph->ensureLaidOut();
    // A point above the text is treated as lying on the first line.
    int32_t local = std::max(y, 0);
    QKLine *line = paragraph->getLineAtY(fixed_height, local);
    // With no line at that height the last one is taken: the lines form a ring, so the one before
    // the first is the last.
    if (line == nullptr)
        line = paragraph->getLines()->prevLine();
    int32_t start = 0, length = 0;
    line->getRange(start, length);
    // The line may be indented or aligned, so its own left position is taken off x before the
    // index is sought. The clamp then keeps the result on this line.
    int32_t index = line->indexAtX(float(x - paragraph->lineX(line)), true, true);
    return std::clamp(index, start, start + length);
}

// A line break as paragraphs: two empty ones.
QKParagraph *LineBreak(QKField *field) {
    // One break lies between two paragraphs, so a ring of two empty ones stands for it in an undo
    // record. The caller takes over the ring.
    QKParagraph *ring = nullptr;
    (new QKParagraph(field))->appendTo(ring);
    (new QKParagraph(field))->appendTo(ring);
    return ring;
}

} // namespace

bool QKField::editRefuseLocked(uint8_t action) const {
    if (!getFlag(kQKFieldFlagLockText))
        return false;
    // Codes 0 to 9 cover typing and the deletions, 11 to 15 run from undo to paste. Help (10), tab
    // (16), the focus and caret moves and scrolling stay available in a locked field.
    return action <= 9 || (action >= 11 && action <= 15) || action == kQKFieldActionReturn ||
           action == kQKFieldActionReturnAndLeft;
}

// True means the key is used up, false leaves it to the caller. Scripts get their messages before
// the table is consulted, so a handler can replace what the field would do.
bool QKField::keyDown(QKStringRef key_text, uint32_t key_code) {
    // 1. An import is running.
    if (getStateBits(kQKFieldStateImporting))
        return false;
    bool is_return = key_code == kQKKeyReturn, is_enter = key_code == kQKKeyPadEnter, is_tab = key_code == kQKKeyTab;
    // 2-3. Return, keypad Enter and Tab are offered raw first; Return and Enter have their
    // own messages and skip the object's key handling.
    if (is_return || is_enter || is_tab) {
        if (SentNumber(this, QKN_rawKeyDown, key_code))
            return true;
    }
    if (is_return || is_enter) {
        // An error also ends the key here, so a handler that failed halfway is not followed by a
        // new line in the text.
        uint32_t status = message(is_return ? QKN_returnInField : QKN_enterInField, nullptr, true, false, false);
        if (Handled(status) || status == kQKExecutionStatusError)
            return true;
    } else if (!is_tab) {
        // 4. Arrows without "textarrows" belong to the key messages alone.
        if (IsArrow(key_code) && !QKtextarrows)
            return QKObject::keyDown(key_text, key_code);
        // 5. Every other key is the object's first.
        if (QKObject::keyDown(key_text, key_code))
            return true;
    }
    // 6. Only the focused field edits, and lists move their hilite.
    if (!IsWheel(key_code)) {
        // Wheel keys skip this test because scrolling needs no caret. List fields get through
        // without the focus, which is why the actions test m_focus_paragraph again themselves.
        bool focused = getStateBits(kQKObjectStateFocused) && m_focus_paragraph != nullptr;
        if (!focused && !getStateBits(kQKFieldStateMenuList) && !getFlag(kQKFieldFlagListBehavior))
            return false;
    }
    // 7. The action.
    uint8_t action;
    // Shift is no column of the tables, so Shift+Insert is picked out first; the lookup would give
    // 0 for it and treat it as typing.
    if (key_code == kQKKeyInsert && IsDown(kQKModifierShift))
        action = kQKFieldActionPaste;
    else
        action = QKFieldLookupKeyAction(QKFieldCurrentKeyTable(), key_code, QKmodifierstate);
    // 8. A composition ends before anything but typing; a control or option key types nothing.
    Composition &state = composition();
    if (action != kQKFieldActionType) {
        if (state.composing)
            stopComposition(false, true);
    } else {
        // For example, Control with 'j' has no row, so it comes out as typing and is turned away
        // here instead of inserting a letter.
        if (IsDown(kQKModifierControl) || IsDown(kQKModifierAlt))
            return false;
        if (!QKStringIsEmpty(key_text) && state.composing)
            stopComposition(false, true);
    }
    // 9.
    if (key_code == kQKKeyEscape)
        return false;
    // 10.
    if (action == kQKFieldActionType && QKStringIsEmpty(key_text))
        return false;
    // The refused key still counts as used, so it goes no further.
    if (editRefuseLocked(action))
        return true;
    return runAction(action, key_text, key_code);
}

// The result is true for every action, even one that found nothing to do, such as undo without an
// undo list.
bool QKField::runAction(uint8_t action, QKStringRef key_text, uint32_t key_code) {
    switch (action) {
    case kQKFieldActionType:
        typeText(key_text, key_code);
        break;
    case kQKFieldActionDeleteBackChar:
    case kQKFieldActionDeleteBackWord:
    case kQKFieldActionDeleteForwardChar:
    case kQKFieldActionDeleteForwardWord:
        deleteChars(action);
        break;
    case kQKFieldActionHelp:
        help();
        break;
    case kQKFieldActionUndo:
        if (QKundolist != nullptr)
            QKundolist->undo();
        break;
    case kQKFieldActionCut:
        cutSelection();
        break;
    case kQKFieldActionNothing:
        break;
    case kQKFieldActionCopy:
        copySelection();
        break;
    case kQKFieldActionPaste:
        if (QKdispatcher != nullptr) {
            QKObject *pasted = nullptr;
            QKdispatcher->paste(pasted, false);
        }
        break;
    case kQKFieldActionTab:
        tabKey(key_text);
        break;
    case kQKFieldActionFocusFirst:
    case kQKFieldActionFocusLast:
    case kQKFieldActionFocusNext:
    case kQKFieldActionFocusPrevious:
        focusNextControl(action);
        break;
    case kQKFieldActionReturn:
    case kQKFieldActionReturnAndLeft:
        insertReturn(action);
        break;
    case kQKFieldActionCentre:
        centreCaretLine();
        break;
    default:
        // What remains is sorted by number: 49 to 56 scroll, the others are caret moves. Wheel up
        // (49) thus goes to scrollAction and left word (25) to moveCaret. A new code that is
        // neither needs its own case above.
        if (action >= kQKFieldActionScrollFirst && action <= kQKFieldActionScrollLast)
            scrollAction(action);
        else
            moveCaret(action);
        break;
    }
    return true;
}

// Call this before the focus paragraph changes; relayoutFocusParagraph compares the height noted
// here with the new one. The value -1 means no height is known and makes it lay out the whole
// field.
void QKField::editNoteFocusHeight() {
    m_edit_height_before = m_focus_paragraph != nullptr ? editParagraphHeight(m_focus_paragraph) : -1;
}

// This is the cheap path after an edit inside one paragraph. While its height is unchanged and it
// does not outgrow the content width, just its own band is redrawn; otherwise the scrollbars and
// the whole field follow.
void QKField::relayoutFocusParagraph(bool lay_out, bool full, bool redraw) {
    QKParagraph *paragraph = m_focus_paragraph;
    if (paragraph == nullptr || getOpenCount() == 0)
        return;
    bool whole = false;
    if (lay_out) {
        int32_t before = m_edit_height_before;
        paragraph->layoutIfNeeded(full);
        int32_t after = editParagraphHeight(paragraph);
        if (before < 0) {
            editRelayoutAll();
            whole = true;
        } else if (after != before) {
            // Paragraphs below have moved, so a band is not enough. Growing from 16 to 32 adds 16
            // to the text height.
            m_text_height += after - before;
            whole = true;
        }
        // The formatted width can only grow here. Finding a smaller one means measuring every
        // paragraph, which deleteChars asks for when the widest may have shrunk. The minimum keeps
        // the value within 16 bits.
        int32_t width = paragraph->getWidth();
        if (width > m_formatted_width) {
            m_formatted_width = uint16_t(std::min(width, 65535));
            if (width > getContentWidth())
                whole = true;
        }
    }
    // A noted height serves one relayout; the next edit must note its own.
    m_edit_height_before = -1;
    paragraph->markAllLinesDirty();
    if (whole) {
        resetScrollbars(false);
        if (redraw)
            layerRedrawAll();
        return;
    }
    if (redraw)
        redrawParagraphBand(m_focus_y, editParagraphHeight(paragraph));
}

// The caller makes the earlier of the two paragraphs the focus first. The last paragraph has
// nothing to join, since its next one is the head of the ring.
void QKField::joinFocusWithNext() {
    QKParagraph *paragraph = m_focus_paragraph;
    if (paragraph == nullptr || paragraph->nextParagraph() == m_paragraphs)
        return;
    QKParagraph *next = paragraph->nextParagraph();
    // Both old heights come off before the join, while both paragraphs still exist, and the joined
    // height is added after layout. Two paragraphs of 16 that fit on one line of 16 lower the
    // total by 16.
    m_text_height -= editParagraphHeight(paragraph) + editParagraphHeight(next);
    // The next paragraph is absorbed by the join, so the top paragraph must stop pointing at it
    // beforehand.
    if (next == m_top_paragraph)
        m_top_paragraph = paragraph;
    paragraph->joinNext(false);
    paragraph->layoutIfNeeded(true);
    m_text_height += editParagraphHeight(paragraph);
    m_edit_height_before = -1;
    m_formatted_width = uint16_t(std::clamp(std::max<int32_t>(m_formatted_width, paragraph->getWidth()), 0, 65535));
    resetScrollbars(false);
    layerRedrawAll();
}

// A selection shows itself in one of three ways: different first and last paragraphs, a focus
// paragraph marked as part of a selection, or two different real ends within it.
bool QKField::editHasSelection() const {
    if (m_focus_paragraph == nullptr)
        return false;
    if (m_selection_first != nullptr && m_selection_last != nullptr && m_selection_first != m_selection_last)
        return true;
    int32_t start = 0, end = 0;
    m_focus_paragraph->getSelection(start, end);
    return m_focus_paragraph->isPartOfSelection() ||
           (start != end && start != kQKParagraphNone && end != kQKParagraphNone);
}

void QKField::deleteSelection(bool force) {
    int32_t start = 0, end = 0;
    if (!editGetSelection(start, end))
        return;
    if (start == end && !force)
        return;
    if (start == end)
        return;
    // The range is copied before it is removed, because the undo record needs the deleted text.
    // The record has kind 4 and length 0, which lets typeText turn it into a replacement when
    // typing follows at the same place.
    QKParagraph *deleted = editCopyRange(start, end);
    editRemoveRange(start, end);
    EditRecord edit = {start, 0, false, 0, deleted};
    addEditRecord(4, edit, false);
}

// A selection or the earlier composition text goes first, then the new text is inserted at the
// caret, layout and caret follow, and last comes the undo record. Offsets taken before the
// removals would be stale.
void QKField::typeText(QKStringRef key_text, uint32_t) {
    Composition &state = composition();
    if (m_focus_paragraph == nullptr)
        return;
    // An emptied composition takes its last text away.
    if (QKStringIsEmpty(key_text)) {
        if (state.composing)
            removeCompositionText();
        return;
    }
    QKScreenLock();
    setState(true, kQKFieldStateChanged);
    editRemoveCaret();
    bool whole = false;
    if (editHasSelection()) {
        deleteSelection(false);
        whole = true;
    }
    // Each step of a composition replaces the one before. With start 10 and length 2, the
    // characters from 10 to 12 go, and a new text of three leaves start 10 and length 3.
    if (state.composing && state.length > 0) {
        editRemoveRange(state.start, state.start + state.length);
        state.length = 0;
        whole = true;
    }
    // The height is noted after the removals and before the insertion, so that the difference
    // belongs to the inserted text alone.
    editNoteFocusHeight();
    // Two measures of the same place are kept: the offset in the whole field and the caret's index
    // in its paragraph.
    int32_t at = editCaretOffset();
    int32_t caret_before = std::clamp(m_focus_paragraph->getCaret(), 0, int32_t(m_focus_paragraph->getLength()));
    uint32_t breaks = CountBreaks(key_text);
    m_focus_paragraph->insertText(key_text);
    // The caret ends in the last piece of a text holding breaks.
    for (uint32_t i = 0; i < breaks && m_focus_paragraph->nextParagraph() != m_paragraphs; i++)
        m_focus_paragraph = m_focus_paragraph->nextParagraph();
    // Without breaks the caret is still in the same paragraph, so its indexes can be subtracted:
    // from 4 to 7 is 3. After a break they belong to different paragraphs, and field offsets are
    // compared instead.
    int32_t inserted =
        breaks == 0 ? m_focus_paragraph->getCaret() - caret_before : editCaretOffset() - at;
    if (breaks != 0)
        whole = true;
    if (state.composing) {
        state.start = at;
        state.length = inserted;
    }
    // The focus may now be another paragraph than the one measured, so the noted height is dropped
    // and everything is laid out.
    if (whole) {
        m_edit_height_before = -1;
        editRelayoutAll();
        layerRedrawAll();
    } else {
        relayoutFocusParagraph(true, false, true);
    }
    editPlaceCaret(true);
    // Text still being composed leaves no undo record and no change notice, as the next step may
    // replace it.
    if (!state.composing) {
        // Typing that continues where the last record ended extends it: start 10 and length 3
        // meets an insertion at 13, and one more character makes the length 4. After a caret move
        // the positions differ and a new record starts.
        if (EditRecord *typing = firstEditRecord(6); typing != nullptr && typing->start + typing->length == at) {
            typing->length += inserted;
        } else if (EditRecord *deleted = firstEditRecord(4); deleted != nullptr && deleted->start == at) {
            // The text just deleted here becomes what the typing replaced (deleted text
            // elsewhere keeps its own record's place, so a new record starts).
            QKundolist->getRecord()->kind = 6;
            // The record keeps its deleted paragraphs and now also holds the extent of the typed
            // text, so one record describes the whole replacement.
            deleted->start = at;
            deleted->length = inserted;
        } else {
            EditRecord edit = {at, 0, false, inserted, nullptr};
            addEditRecord(6, edit, false);
        }
    }
    if (state.composing)
        setCompositionCursor(state.cursor);
    QKScreenUnlock();
    if (!state.composing)
        editTextChanged();
}

// A selection is deleted as a whole. Otherwise the paragraph deletes by the action and reports
// where it stopped: below 0 the paragraph break before it has to go, above 0 the one after it, and
// 0 means the change stayed inside.
void QKField::deleteChars(int32_t action) {
    if (m_focus_paragraph == nullptr)
        return;
    QKScreenLock();
    editRemoveCaret();
    // This is read before the deletion. If the paragraph was as wide as the formatted width, the
    // field's widest text may be shrinking, and only a full layout at the end can find the new
    // width.
    bool widest = m_focus_paragraph->getWidth() >= int32_t(m_formatted_width);
    if (editHasSelection()) {
        deleteSelection(true);
        editRelayoutAll();
        layerRedrawAll();
    } else {
        editNoteFocusHeight();
        QKParagraph *removed = nullptr;
        int32_t outcome = m_focus_paragraph->deleteByAction(action, removed);
        EditRecord edit = {0, 0, false, 0, nullptr};
        if (outcome < 0) {
            delete removed;
            // The first paragraph has no break before it, so there is nothing to delete and no
            // record is made.
            if (m_focus_paragraph == m_paragraphs) {
                QKScreenUnlock();
                return;
            }
            // The focus steps back because the join works on the focus paragraph and the one after
            // it. Its top moves up by the height of the paragraph it steps to.
            QKParagraph *previous = m_focus_paragraph->prevParagraph();
            m_focus_y -= editParagraphHeight(previous);
            m_focus_paragraph = previous;
            // The break sat at the end of the previous paragraph, so the place is worked out
            // before the join lengthens it: a paragraph at offset 20 with 5 characters gives 25.
            edit.start = editParagraphOffset(previous) + int32_t(previous->getLength());
            edit.line_break = true;
            edit.paragraphs = LineBreak(this);
            joinFocusWithNext();
        } else if (outcome > 0) {
            delete removed;
            if (m_focus_paragraph->nextParagraph() == m_paragraphs) {
                QKScreenUnlock();
                return;
            }
            edit.start = editCaretOffset();
            edit.line_break = true;
            edit.paragraphs = LineBreak(this);
            // The caret index is saved and set again, so it stays at the seam whatever the join
            // does to it.
            int32_t caret = m_focus_paragraph->getCaret();
            joinFocusWithNext();
            m_focus_paragraph->setCaret(caret);
        } else {
            edit.start = editCaretOffset();
            edit.paragraphs = removed;
            relayoutFocusParagraph(true, false, true);
        }
        addEditRecord(4, edit, false);
        if (widest) {
            editRelayoutAll();
            layerRedrawAll();
        }
    }
    editPlaceCaret(true);
    setState(true, kQKFieldStateChanged);
    QKScreenUnlock();
    editTextChanged();
}

// A new line is a split of the focus paragraph at the caret, with the second half becoming the
// focus. In a field with auto-tab, Return near the bottom moves to the next control instead and
// leaves the text alone.
void QKField::insertReturn(int32_t action) {
    if (m_focus_paragraph == nullptr)
        return;
    uint16_t fixed = getFlag(kQKFieldFlagFixedLineHeight) ? m_fixed_line_height : 0;
    if (getFlag(kQKFieldFlagAutoTab)) {
        // The caret's two rectangles (primary and secondary, which coincide here).
        QKRectangle caret = m_focus_paragraph->getCaretRect(m_focus_paragraph->getCaret(), fixed, false);
        int32_t top = getTextOriginY() + m_focus_y + caret.y;
        // With a caret 16 high, the focus moves on once fewer than 64 pixels are left between the
        // caret's top and the bottom of the content.
        if (top + 2 * (2 * int32_t(caret.height)) > int32_t(getRect().y) + getContentHeight()) {
            focusNextControl(kQKFieldActionFocusNext);
            return;
        }
    }
    QKScreenLock();
    editRemoveCaret();
    int32_t start = 0, end = 0;
    editGetSelection(start, end);
    if (start != end)
        deleteSelection(true);
    else
        m_focus_paragraph->clearSelection();
    QKParagraph *first = m_focus_paragraph;
    QKParagraph *second = first->splitAtCaret();
    if (second != nullptr) {
        second->clearSelection();
        second->setCaret(0);
        // Both halves are laid out before the focus position is moved, since it needs the first
        // one's new height.
        first->layoutIfNeeded(true);
        second->layoutIfNeeded(true);
        m_focus_y += editParagraphHeight(first);
        m_focus_paragraph = second;
    }
    m_edit_height_before = -1;
    editRelayoutAll();
    layerRedrawAll();
    editPlaceCaret(true);
    setState(true, kQKFieldStateChanged);
    QKScreenUnlock();
    editTextChanged();
    // A step left from the start of the second paragraph crosses the break, leaving the caret at
    // the end of the first.
    if (action == kQKFieldActionReturnAndLeft)
        moveCaret(kQKFieldActionLeftChar);
}

// The script is asked first. A tab character is typed only if the field has tab stops and is
// unlocked; the lock is tested here because editRefuseLocked lets the tab action through.
// Otherwise Tab moves the focus, backwards with Shift.
void QKField::tabKey(QKStringRef key_text) {
    if (Handled(messageWithString(QKN_tabKey, key_text)))
        return;
    if (getTabStopCount() != 0 && !getFlag(kQKFieldFlagLockText)) {
        QKStringRef tab = QKStringMakeConstant("\t");
        typeText(tab, kQKKeyTab);
        return;
    }
    focusNextControl(IsDown(kQKModifierShift) ? kQKFieldActionFocusPrevious : kQKFieldActionFocusNext);
}

void QKField::focusNextControl(int32_t action) {
    QKCard *card = getCard(0);
    if (card == nullptr)
        return;
    switch (action) {
    case kQKFieldActionFocusFirst:
        card->focusNext(true);
        break;
    case kQKFieldActionFocusLast:
        card->focusPrevious(true);
        break;
    case kQKFieldActionFocusNext:
        card->focusNext(false);
        break;
    case kQKFieldActionFocusPrevious:
        card->focusPrevious(false);
        break;
    default:
        break;
    }
}

void QKField::centreCaretLine() {
    if (m_focus_paragraph == nullptr)
        return;
    uint16_t fixed = getFlag(kQKFieldFlagFixedLineHeight) ? m_fixed_line_height : 0;
    QKRectangle caret = m_focus_paragraph->getCaretRect(m_focus_paragraph->getCaret(), fixed, false);
    int32_t line_y = m_focus_y + caret.y;
    // A line at 300 in a content height of 200 scrolls to 200, which puts the line's top halfway
    // down.
    vScroll(line_y - int32_t(getContentHeight()) / 2, true);
    resetScrollbars(true);
}

// Up, down and the page moves: the caret goes to the point above or below it at its x.
void QKField::editMoveVertically(int32_t action) {
    uint16_t fixed = getFlag(kQKFieldFlagFixedLineHeight) ? m_fixed_line_height : 0;
    QKParagraph *paragraph = m_focus_paragraph;
    QKRectangle caret = paragraph->getCaretRect(paragraph->getCaret(), fixed, false);
    // The x comes from the shared goal, not from the caret, so passing through a short line does
    // not lose the column.
    int32_t x = QKtextstate.goal_x, y = m_focus_y + caret.y;
    // A page is one line less than the content height, so a line of context stays: 200 with a
    // caret of 16 moves by 184. The minimum of 1 below keeps a very low field moving.
    int32_t page = int32_t(getContentHeight()) - int32_t(caret.height);
    switch (action) {
    // The point is placed just beyond the current line. For a caret at 40 that is 16 high, up aims
    // at 36 and down at 60.
    case kQKFieldActionUp:
        y -= 4;
        break;
    case kQKFieldActionDown:
        y += caret.height + 4;
        break;
    case kQKFieldActionPageUp:
        y -= std::max(page, 1);
        break;
    default:
        y += std::max(page, 1);
        break;
    }
    // The paragraph at the point's height, from the first one.
    QKParagraph *target = m_paragraphs;
    // The walk starts at the top margin and adds up heights, so top ends as the target's own
    // position, which m_focus_y takes over. It stops at the last paragraph even if the point lies
    // lower.
    int32_t top = topMargin;
    for (;;) {
        int32_t height = editParagraphHeight(target);
        if (y < top + height || target->nextParagraph() == m_paragraphs)
            break;
        top += height;
        target = target->nextParagraph();
    }
    int32_t index;
    // A point above all text gives the first index, one below it the end of the last paragraph.
    if (y < topMargin)
        index = 0;
    else if (y >= top + editParagraphHeight(target))
        index = int32_t(target->getLength());
    else
        index = IndexAtPoint(target, x, y - top, fixed);
    target->setCaret(index);
    m_focus_paragraph = target;
    m_focus_y = top;
}

// A list's moves: a click at the left edge of the text above or below the focus line.
void QKField::moveListFocus(int32_t action) {
    QKParagraph *line = m_focus_paragraph;
    uint16_t fixed = getFlag(kQKFieldFlagFixedLineHeight) ? m_fixed_line_height : 0;
    QKRectangle caret = line->getCaretRect(0, fixed, false);
    // The y here includes the text origin, unlike in editMoveVertically, because it is passed on
    // as a mouse position.
    int32_t top = getTextOriginY() + m_focus_y + caret.y;
    int32_t line_height = std::max<int32_t>(caret.height, 1);
    int32_t page = std::max<int32_t>(int32_t(getContentHeight()) - line_height, 1);
    QKRectangle text_rect = getTextRect();
    int32_t y;
    switch (action) {
    // Left and right act as up and down in a list. For a line at 100 that is 16 high, up clicks at
    // 92 and down at 120.
    case kQKFieldActionLeftChar:
    case kQKFieldActionUp:
        y = top - 8;
        break;
    case kQKFieldActionRightChar:
    case kQKFieldActionDown:
        y = top + line_height + 4;
        break;
    case kQKFieldActionPageUp:
        y = top - page;
        break;
    case kQKFieldActionPageDown:
        y = top + page;
        break;
    case kQKFieldActionListTop:
        y = text_rect.y + line_height;
        break;
    case kQKFieldActionListBottom:
        y = int32_t(getRect().y) + getContentHeight() - line_height;
        break;
    default:
        // Moves with no meaning in a list, such as by word, return before the old selection is
        // cleared.
        return;
    }
    clearSelection(false, false);
    int16_t x = int16_t(std::clamp<int32_t>(getTextOriginX(), -32768, 32767));
    startMouseSelection(x, int16_t(std::clamp(y, -32768, 32767)), false);
    // No mouse button is held, so the selecting state is ended at once, and the word, line and
    // extend modes are reset so that none affects a later selection.
    setState(false, kQKFieldStateSelecting);
    QKtextstate.word_mode = QKtextstate.line_mode = QKtextstate.extend_mode = false;
    placeCaret(true, false);
    setState(true, kQKFieldStateChanged);
    message(QKN_selectionChanged, nullptr, true, false, false);
}

// Lists go their own way. Otherwise the caret is moved first without a selection, and the range is
// then rebuilt between the anchor and the new place if Shift is down.
void QKField::moveCaret(int32_t action) {
    if (m_focus_paragraph == nullptr || m_paragraphs == nullptr)
        return;
    editRemoveCaret();
    bool shift = IsDown(kQKModifierShift);
    if (isList()) {
        moveListFocus(action);
        return;
    }
    int32_t start = 0, end = 0;
    editGetSelection(start, end);
    int32_t caret = editCaretOffset();
    int32_t anchor = caret;
    bool left = action == kQKFieldActionLeftChar || action == kQKFieldActionLeftWord;
    bool right = action == kQKFieldActionRightChar || action == kQKFieldActionRightWord;
    if (shift) {
        setState(true, kQKFieldStateSelecting);
        // The anchor is the end the caret is not on. With 5 to 9 selected and the caret at 5, the
        // anchor is 9, and Shift with right leaves 6 to 9.
        if (start != end)
            anchor = caret == start ? end : start;
    } else if (start != end && (left || right)) {
        // A selection collapses to its side.
        editSelectRange(left ? start : end, left ? start : end);
        layerRedrawAll();
        editPlaceCaret(true);
        message(QKN_selectionChanged, nullptr, true, false, false);
        return;
    }
    if (start != end)
        layerRedrawAll();
    // The old range is reduced to the caret, so that the moves below start from one point. The
    // focus paragraph is read after this call, which may set it.
    editSelectRange(caret, caret);
    QKParagraph *paragraph = m_focus_paragraph;
    switch (action) {
    case kQKFieldActionUp:
    case kQKFieldActionDown:
    case kQKFieldActionPageUp:
    case kQKFieldActionPageDown:
        editMoveVertically(action);
        break;
    case kQKFieldActionListTop:
    case kQKFieldActionLineStart:
    case kQKFieldActionListBottom:
    case kQKFieldActionLineEnd: {
        paragraph->ensureLaidOut();
        int32_t line_start = 0, line_end = 0;
        paragraph->getLineRangeAt(paragraph->getCaret(), line_start, line_end);
        // Outside a list, the list top and bottom codes mean the ends of the line; the Emacs
        // table's plain Home and End arrive this way.
        bool to_start = action == kQKFieldActionListTop || action == kQKFieldActionLineStart;
        paragraph->setCaret(to_start ? line_start : line_end);
        break;
    }
    case kQKFieldActionTextStart:
        m_focus_paragraph = m_paragraphs;
        m_paragraphs->setCaret(0);
        m_focus_y = topMargin;
        break;
    case kQKFieldActionTextEnd: {
        QKParagraph *last = m_paragraphs->prevParagraph();
        m_focus_paragraph = last;
        last->setCaret(int32_t(last->getLength()));
        m_focus_y = editParagraphY(last);
        break;
    }
    default: {
        // The paragraph moves the caret within its own text and returns a move code if its edge
        // stopped it. The move is then carried over into the neighbour, unless this is the field's
        // first or last paragraph.
        int32_t code = paragraph->moveCaret(action);
        bool over_start = code == kQKCaretBackChar || code == kQKCaretBackWord || code == kQKCaretParagraphStart ||
                          code == kQKCaretBackSentence;
        bool over_end = code == kQKCaretForwardChar || code == kQKCaretForwardWord || code == kQKCaretParagraphEnd ||
                        code == kQKCaretForwardSentence;
        if (over_start && paragraph != m_paragraphs) {
            QKParagraph *previous = paragraph->prevParagraph();
            previous->setCaret(int32_t(previous->getLength()));
            m_focus_paragraph = previous;
            m_focus_y -= editParagraphHeight(previous);
            // Crossing the break already completes a move by one character. Longer moves, such as
            // by word, go on inside the neighbour.
            if (code != kQKCaretBackChar)
                previous->moveCaret(action);
        } else if (over_end && paragraph->nextParagraph() != m_paragraphs) {
            QKParagraph *next = paragraph->nextParagraph();
            m_focus_y += editParagraphHeight(paragraph);
            next->setCaret(0);
            m_focus_paragraph = next;
            if (code != kQKCaretForwardChar)
                next->moveCaret(action);
        }
        break;
    }
    }
    int32_t target = editCaretOffset();
    // Back at the anchor nothing is selected, so the range shrinks to a plain caret.
    if (shift && target != anchor) {
        // Selecting the range may change the focus paragraph, caret and position, so all three are
        // saved here and put back after it.
        QKParagraph *focus = m_focus_paragraph;
        int32_t focus_caret = focus->getCaret();
        int32_t focus_y = m_focus_y;
        editSelectRange(std::min(anchor, target), std::max(anchor, target));
        // The caret stays at the moving end.
        m_focus_paragraph = focus;
        focus->setCaret(focus_caret);
        m_focus_y = focus_y;
        layerRedrawAll();
    } else {
        editSelectRange(target, target);
    }
    placeCaret(true, action != kQKFieldActionUp && action != kQKFieldActionDown);
    if (shift) {
        setState(false, kQKFieldStateSelecting);
        if (QKundolist != nullptr)
            QKundolist->freeAll();
    }
    // The message goes out last, when the selection, the caret and the selecting state are settled
    // for any script that reads them.
    message(QKN_selectionChanged, nullptr, true, false, false);
}
