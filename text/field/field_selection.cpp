// The field's selection and caret. Each paragraph keeps its own part of the selection; the
// field keeps the focus paragraph (with the caret) and, for a selection over several
// paragraphs, its first and last paragraph. A list field's selection is its set of hilited
// lines (paragraphs whose whole-selected marks are set). The caret itself is process-wide
// (the text state): one field draws it at a time.
#include "text/field/field.h"

#include "runtime/display.h"
#include "stacks/stack.h"
#include "text/field/field_view_support.h"
#include "text/field/text_state.h"
#include "text/model/paragraph.h"

#include <new>

using namespace qkfieldview;

namespace {

// Both marks must be set. A paragraph where a longer selection merely starts or ends carries at
// most one of them through that selection and does not count as hilited.
bool IsHilited(const QKParagraph *p) {
    return (p->getStateMarks() & (kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd)) ==
           (kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Paragraph walks.

QKParagraph *QKField::paragraphAtOffset(int32_t &x_offset, uint32_t *r_number) const {
    // Turns an offset in the field into a paragraph and, through x_offset, the offset inside it. A
    // field without paragraphs returns null and leaves both outputs alone; callers that
    // dereference the result check m_paragraphs first.
    QKParagraph *p = m_paragraphs;
    if (p == nullptr)
        return nullptr;
    uint32_t number = 1;
    if (x_offset < 0)
        x_offset = 0;
    for (;;) {
        int32_t length = int32_t(p->getLength());
        // An offset equal to the length stays in this paragraph, before its break. With "abc" and
        // "de", 3 is the end of the first, 4 is offset 0 of the second, and 99 is cut to the end
        // of the second, 2.
        if (x_offset <= length)
            break;
        QKParagraph *next = p->nextParagraph();
        if (next == m_paragraphs) {
            x_offset = length;
            break;
        }
        // The break after a paragraph counts as one unit, though it is not in the paragraph's
        // text.
        x_offset -= length + 1;
        p = next;
        number++;
    }
    if (r_number != nullptr)
        *r_number = number;
    return p;
}

// The inverse of paragraphAtOffset, with the same unit per break: for "abc" and "de" the second
// starts at 4. A paragraph that is not in the ring gives the sum over all of them, here 7.
int32_t QKField::offsetOfParagraph(const QKParagraph *paragraph) const {
    int32_t offset = 0;
    for (QKParagraph *p = m_paragraphs; p != nullptr && p != paragraph;) {
        offset += int32_t(p->getLength()) + 1;
        p = p->nextParagraph();
        if (p == m_paragraphs)
            break;
    }
    return offset;
}

// text_y is relative to the text origin, like m_focus_y and m_selection_first_y. The band is cut
// to the text rectangle, so a paragraph scrolled out of view causes no redraw.
void QKField::redrawParagraphBand(int32_t text_y, int32_t height) {
    if (getOpenCount() == 0 || height <= 0)
        return;
    QKRectangle text_rect = getTextRect();
    QKRectangle band = {text_rect.x, int16_t(getTextOriginY() + text_y), text_rect.width, uint16_t(height)};
    band = QKRectangleIntersect(band, text_rect);
    if (!QKRectangleIsEmpty(band))
        layerRedrawRect(band);
}

// ---------------------------------------------------------------------------------------
// The selection.

void QKField::select() {
    if (QKactivefield == this)
        clearSelection(false, true);
    QKControl::select();
}

void QKField::clearSelection(bool unfocus, bool tell_display) {
    // Ends a mouse selection in progress. The modes belong to the process-wide text state, so they
    // would otherwise carry over to the next field that selects.
    if (getStateBits(kQKFieldStateSelecting)) {
        setState(false, kQKFieldStateSelecting);
        QKtextstate.word_mode = QKtextstate.line_mode = QKtextstate.extend_mode = false;
        QKtextstate.hilite_mode = true;
    }
    // This must come before QKactivefield is reset below, as the display's selection is dropped
    // only while this field is the active one.
    if (QKactivefield == this && tell_display && QKdisplay != nullptr && QKdisplay->ownsSelection())
        QKdisplay->setSelection(nullptr);
    if (unfocus || (QKactivefield == this && !getStateBits(kQKObjectStateFocused)))
        if (QKactivefield == this)
            QKactivefield = nullptr;
    // A list keeps its hilites here, since they are its content state rather than a passing
    // selection.
    if (getOpenCount() == 0 || m_focus_paragraph == nullptr || isList())
        return;
    // A selection inside one paragraph leaves m_selection_first and m_selection_last null; the
    // focus paragraph then stands for both, with its own y.
    QKParagraph *first = m_selection_first != nullptr ? m_selection_first : m_focus_paragraph;
    QKParagraph *last = m_selection_last != nullptr ? m_selection_last : m_focus_paragraph;
    int32_t y = m_selection_first != nullptr ? m_selection_first_y : m_focus_y;
    // Read before the walk and set again after it, so the caret index survives whatever clearing
    // does to it.
    int32_t caret = m_focus_paragraph->getCaret();
    for (QKParagraph *p = first;;) {
        uint16_t height = p->getHeight(m_fixed_line_height);
        if (p->hasSelection()) {
            p->clearSelection();
            p->markAllLinesDirty();
            redrawParagraphBand(y, height);
        }
        if (p == last)
            break;
        // The height counts for unselected paragraphs too, or the bands of those below would be
        // redrawn too high.
        y += height;
        p = p->nextParagraph();
        if (p == m_paragraphs)
            break;
    }
    m_focus_paragraph->setCaret(caret);
    m_selection_first = m_selection_last = nullptr;
}

bool QKField::getSelectedRange(bool line_mode, int32_t &r_start, int32_t &r_end, bool any_field, bool in_chars) {
    // Zeroed before the early returns, so a false result leaves an empty range at 0. With
    // any_field the field need not be the active one.
    r_start = r_end = 0;
    if ((!any_field && QKactivefield != this) || getOpenCount() == 0 || m_paragraphs == nullptr)
        return false;
    if (isList()) {
        int32_t offset = 0;
        bool found = false;
        QKParagraph *p = m_paragraphs;
        do {
            int32_t length = int32_t(p->getLength());
            // Only the first unbroken run of hilited lines is reported. For "aa", "bbb" and "c",
            // hilites on 1 and 2 give 0 to 6, while hilites on 1 and 3 give 0 to 2.
            if (IsHilited(p)) {
                if (!found)
                    r_start = offset;
                found = true;
                r_end = offset + length;
            } else if (found)
                break;
            offset += length + 1;
            p = p->nextParagraph();
        } while (p != m_paragraphs);
        if (!found)
            return false;
    } else {
        if (m_focus_paragraph == nullptr)
            return false;
        QKParagraph *first = m_selection_first != nullptr ? m_selection_first : m_focus_paragraph;
        QKParagraph *last = m_selection_last != nullptr ? m_selection_last : m_focus_paragraph;
        int32_t s = 0, e = 0, ignored = 0;
        first->getSelection(s, e);
        // The start comes from the first paragraph and the end from the last; the last one's own
        // start is of no use here.
        if (last != first)
            last->getSelection(ignored, e);
        r_start = offsetOfParagraph(first) + s;
        r_end = offsetOfParagraph(last) + e;
        // Widens the range to whole paragraphs, including the final break if another paragraph
        // follows. In "abc" and "de", 1 to 2 becomes 0 to 4: the start drops by 1, the end rises
        // to 3 and then takes the break.
        if (line_mode) {
            int32_t inside = r_start;
            paragraphAtOffset(inside);
            r_start -= inside;
            inside = r_end;
            QKParagraph *end_paragraph = paragraphAtOffset(inside);
            r_end += int32_t(end_paragraph->getLength()) - inside;
            if (end_paragraph->nextParagraph() != m_paragraphs)
                r_end += 1;
        }
    }
    // Comes last, because the arithmetic above is in text units, which the paragraph lengths also
    // use.
    if (in_chars)
        unitsToChars(0, r_start, r_end);
    return true;
}

void QKField::setSelectedRange(int32_t start, int32_t end, bool take_focus, bool show) {
    if (getOpenCount() == 0 || !getFlag(kQKObjectFlagTraversalOn) || m_paragraphs == nullptr)
        return;
    if (QKField *focused = QKactivefield) {
        if (focused != this && take_focus && focused->getStateBits(kQKObjectStateFocused))
            focused->keyUnfocus();
        // The global is read again because keyUnfocus may have changed it. This field's own old
        // selection is cleared here too if it is the active one.
        if (QKactivefield != nullptr)
            QKactivefield->clearSelection(false, true);
    }
    if (m_focus_paragraph != nullptr)
        m_focus_paragraph->clearSelection();
    if (take_focus && !getStateBits(kQKObjectStateFocused)) {
        if (QKStack *stack = getStack())
            stack->focusControl(this);
        // Focusing can fail, so the state is tested afterwards; without the focus, no new
        // selection is made.
        if (!getStateBits(kQKObjectStateFocused))
            return;
    } else
        QKactivefield = this;
    if (end < start)
        end = start;
    int32_t s = start;
    QKParagraph *first = paragraphAtOffset(s);
    // start - s is where the first paragraph begins, so e becomes the end counted from there. The
    // loop lowers it by each paragraph it passes.
    int32_t e = end - (start - s);
    if (isList()) {
        // All lines are switched off first, as the new range replaces the hilites instead of
        // adding to them.
        QKParagraph *p = m_paragraphs;
        do {
            p->setWholeSelected(false);
            p = p->nextParagraph();
        } while (p != m_paragraphs);
    }
    int32_t y = getParagraphY(first), first_y = y;
    QKParagraph *p = first, *last = first;
    for (;;) {
        int32_t length = int32_t(p->getLength());
        last = p;
        // A list line is hilited whole even if the range touches just part of it.
        if (isList())
            p->setWholeSelected(true);
        else if (p == first && e <= length) {
            if (s == e) {
                p->clearSelection();
                p->setCaret(s);
            } else
                p->setSelection(s, e, false, false);
        } else if (p == first)
            p->setSelection(s, length, false, true);
        else if (e <= length) {
            p->setSelection(0, e, true, false);
        } else
            p->setWholeSelected(true);
        // The second test cuts an end that lies past the text: the walk stops at the last
        // paragraph instead of starting the ring again.
        if (e <= length || p->nextParagraph() == m_paragraphs)
            break;
        e -= length + 1;
        s = 0;
        y += p->getHeight(m_fixed_line_height);
        p = p->nextParagraph();
    }
    // The pair is kept only for several paragraphs; null tells clearSelection and getSelectedRange
    // to use the focus paragraph.
    if (last != first) {
        m_selection_first = first;
        m_selection_first_y = first_y;
        m_selection_last = last;
    } else
        m_selection_first = m_selection_last = nullptr;
    // The last paragraph gets the focus, so the caret is looked for at the far end of the range,
    // and y has been summed up to its top.
    m_focus_paragraph = last;
    m_focus_y = y;
    if (take_focus || show) {
        redrawParagraphBand(first_y, y + last->getHeight(m_fixed_line_height) - first_y);
        if (take_focus && getStateBits(kQKFieldStateSelecting))
            endMouseSelection();
        placeCaret(true, true);
    }
}

// On success the caller gets a new string and must release it. No selection is a success with an
// empty string; false means a string operation failed, and r_text stays null.
bool QKField::copySelectedText(QKStringRef &r_text) {
    r_text = nullptr;
    QKStringRef out = nullptr;
    if (!QKStringCreateMutableUnicode(0, out))
        return false;
    bool ok = true;
    if (m_paragraphs != nullptr && isList()) {
        bool first = true;
        QKParagraph *p = m_paragraphs;
        do {
            // Takes all hilited lines, also those with gaps between them, where getSelectedRange
            // would stop at the first gap.
            if (IsHilited(p)) {
                if (!first)
                    ok = ok && QKStringAppendChar(out, '\n');
                ok = ok && QKStringAppend(out, p->getText());
                first = false;
            }
            p = p->nextParagraph();
        } while (p != m_paragraphs);
    } else {
        int32_t start = 0, end = 0;
        if (getSelectedRange(false, start, end, true, false) && start < end) {
            int32_t inside = start;
            QKParagraph *p = paragraphAtOffset(inside);
            // Counts text and breaks together. For "abc" and "de", 1 to 5 leaves 4: "bc" takes 2,
            // the break 1 and "d" 1. A range that ends right after a break therefore copies that
            // break as its last character.
            int32_t left = end - start;
            while (left > 0) {
                int32_t length = int32_t(p->getLength());
                int32_t take = length - inside < left ? length - inside : left;
                ok = ok && QKStringAppendSubstring(out, p->getText(), uint32_t(inside), uint32_t(take));
                left -= take;
                if (left <= 0 || p->nextParagraph() == m_paragraphs)
                    break;
                ok = ok && QKStringAppendChar(out, '\n');
                left -= 1;
                inside = 0;
                p = p->nextParagraph();
            }
        }
    }
    // After a failure the appends are skipped by the ok test, so the partial string is released in
    // one place.
    if (!ok) {
        QKValueRelease(out);
        return false;
    }
    r_text = out;
    return true;
}

// ---------------------------------------------------------------------------------------
// List fields.

void QKField::setHilitedLines(const uint32_t *numbers, uint32_t count, bool redraw) {
    // Line numbers start at 1 and may come in any order; those beyond the last line match nothing.
    // A count of 0 turns all hilites off and leaves the focus paragraph as it was.
    if (!isList() || m_paragraphs == nullptr)
        return;
    QKParagraph *focus = nullptr;
    int32_t focus_y = m_top_y;
    uint32_t number = 1;
    QKParagraph *p = m_paragraphs;
    int32_t y = getParagraphY(m_paragraphs);
    do {
        bool on = false;
        for (uint32_t i = 0; i < count && !on; i++)
            on = numbers[i] == number;
        p->setWholeSelected(on);
        // The first number in the array, not the topmost line, chooses the line that gets the
        // focus.
        if (count != 0 && numbers[0] == number) {
            focus = p;
            focus_y = y;
        }
        y += p->getHeight(m_fixed_line_height);
        number++;
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    if (redraw && getOpenCount() != 0)
        layerRedrawRect(getTextRect());
    if (focus != nullptr) {
        m_focus_paragraph = focus;
        m_focus_y = focus_y;
        // The goal column is shared by all fields, so it is updated only if the caret already
        // belongs to this one.
        placeCaret(false, QKtextstate.caret_field == this);
    }
}

uint32_t QKField::firstHilitedLine() {
    uint32_t number = 1;
    QKParagraph *p = m_paragraphs;
    if (p == nullptr)
        return 0;
    do {
        if (IsHilited(p))
            return number;
        number++;
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    // Without a hilite the count has run one past the end, so the last line's number is returned:
    // 5 for five lines. A field with no paragraphs returns 0.
    return number - 1;
}

// Counts first and fills second, so the array has the exact size. No hilites give true with a null
// array and a count of 0; only a failed allocation gives false. The field keeps no pointer to the
// array.
bool QKField::getHilitedLineNumbers(uint32_t *&r_numbers, uint32_t &r_count) {
    r_numbers = nullptr;
    r_count = 0;
    if (getOpenCount() == 0 || !isList() || m_paragraphs == nullptr)
        return true;
    uint32_t total = 0;
    QKParagraph *p = m_paragraphs;
    do {
        total += IsHilited(p) ? 1 : 0;
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    if (total == 0)
        return true;
    if (!QKMemoryNewArray(total, sizeof(uint32_t), r_numbers))
        return false;
    uint32_t number = 1;
    // The first walk ended back at m_paragraphs, so p needs no reset. The numbers come out in
    // rising order.
    do {
        if (IsHilited(p))
            r_numbers[r_count++] = number;
        number++;
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    return true;
}

void QKField::trackMenuHilite(int16_t x, int16_t y) {
    if (!getFlag(kQKFieldFlagAutoArm) || m_paragraphs == nullptr)
        return;
    QKRectangle text_rect = getTextRect();
    // Outside the text rectangle the last hilite stays as it is.
    if (!QKRectangleContainsPoint(text_rect, x, y))
        return;
    int32_t text_y = y - getTextOriginY();
    int32_t top = getParagraphY(m_paragraphs);
    QKParagraph *p = m_paragraphs, *under = nullptr;
    int32_t under_y = top;
    do {
        int32_t height = p->getHeight(m_fixed_line_height);
        // The last line also takes the empty space below it, so a pointer anywhere in the
        // rectangle finds a line.
        if (text_y < top + height || p->nextParagraph() == m_paragraphs) {
            under = p;
            under_y = top;
            break;
        }
        top += height;
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    // Moving within the line that is already hilited causes no walk and no redraw.
    if (under == nullptr || (under == m_focus_paragraph && IsHilited(under)))
        return;
    int32_t y_walk = getParagraphY(m_paragraphs);
    p = m_paragraphs;
    do {
        bool on = p == under;
        int32_t height = p->getHeight(m_fixed_line_height);
        // Just the lines whose state differs are changed and redrawn, usually the old and the new
        // one, and afterwards only the line under the pointer is hilited.
        if (IsHilited(p) != on) {
            p->setWholeSelected(on);
            redrawParagraphBand(y_walk, height);
        }
        y_walk += height;
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    m_focus_paragraph = under;
    m_focus_y = under_y;
}

// ---------------------------------------------------------------------------------------
// The caret.

bool QKField::drawsCaret() const {
    return QKtextstate.caret_field == this && QKtextstate.caret_shown && getOpenCount() != 0;
}

void QKField::removeCaret() {
    QKFieldTextState &s = QKtextstate;
    if (s.caret_field != this || !s.caret_shown)
        return;
    // Cleared before the redraw requests, so that painting these areas finds no caret to draw. A
    // closed field loses the mark as well, but has nothing to redraw.
    s.caret_shown = false;
    if (getOpenCount() == 0)
        return;
    layerRedrawRect(s.caret_primary);
    layerRedrawRect(s.caret_secondary);
}

void QKField::placeCaret(bool scroll_into_view, bool remember_x) {
    if (getOpenCount() == 0 || m_focus_paragraph == nullptr)
        return;
    QKFieldTextState &s = QKtextstate;
    bool list = isList();
    QKParagraph *focus = m_focus_paragraph;
    QKRectangle rects[2];
    // While a composition with text runs, the caret sits at the input method's cursor.
    int32_t caretIndex = -1;
    const Composition &ime = QKField::composition();
    if (!list && ime.composing && ime.length > 0 && QKactivefield == this) {
        // The cursor counts from the start of the composition, which is an offset in the field;
        // paragraphAtOffset turns the sum into one inside the paragraph. If that is not the focus
        // paragraph, -1 stays and the paragraph's own caret is used.
        int32_t at = ime.start + ime.cursor;
        QKParagraph *holder = paragraphAtOffset(at);
        if (holder == focus)
            caretIndex = at;
    }
    // A split caret has parts 1 and 2 at separate places. Otherwise both passes ask for part 0 and
    // the two rectangles are equal.
    bool split = !list && focus->isCaretSplit(caretIndex < 0 ? focus->getCaret() : caretIndex);
    for (int i = 0; i < 2; i++) {
        QKRectangle r = focus->getCaretRect(list ? 0 : caretIndex, m_fixed_line_height, false, uint8_t(split ? i + 1 : 0));
        int32_t grow = list && QKlookandfeel != kLookWindows95 ? 2 : 1;
        // Grows the caret above and below: with y 10, height 14 and grow 2 it starts at 8 and is
        // 18 high.
        int32_t y = int32_t(r.y) - grow, height = int32_t(r.height) + 2 * grow;
        // Stored in the paragraph's coordinates, before the text origin is added, and taken from
        // the first part only.
        if (i == 0 && remember_x)
            s.goal_x = r.x;
        rects[i] = QKRectangle{int16_t(getTextOriginX() + r.x), int16_t(getTextOriginY() + m_focus_y + y), r.width,
                               uint16_t(height < 0 ? 0 : height)};
    }
    QKRectangle text_rect = getTextRect();
    if (scroll_into_view) {
        int32_t was_h = m_hscroll, was_v = m_vscroll;
        // Scrolls by just the missing distance: a caret ending at 215 in a rectangle ending at 200
        // moves the text by 15.
        int32_t top = rects[0].y, bottom = int32_t(rects[0].y) + rects[0].height;
        if (top < text_rect.y)
            vScroll(top - text_rect.y, true);
        else if (bottom > int32_t(text_rect.y) + text_rect.height)
            vScroll(bottom - (int32_t(text_rect.y) + text_rect.height), true);
        if (!list) {
            int32_t left = int32_t(text_rect.x) + leftMargin;
            int32_t right = int32_t(text_rect.x) + text_rect.width - rightMargin;
            if (rects[0].x < left)
                hScroll(rects[0].x - left, true);
            else if (rects[0].x >= right)
                hScroll(rects[0].x - right + 1, true);
        }
        // The rectangles were computed before the scroll and no longer fit. The nested call
        // recomputes them without scrolling, so it goes one level deep, and the goal column is not
        // stored twice. If the clamp allowed no movement, they are still good and the code goes
        // on.
        if (m_hscroll != was_h || m_vscroll != was_v) {
            resetScrollbars(true);
            placeCaret(false, false);
            return;
        }
    }
    bool drag_over = getStateBits(kQKFieldStateDragOver);
    // A field without the focus shows a caret only while something is dragged over it. Locked text
    // hides it except in a list, and with the Mac look a selection in the focus paragraph replaces
    // it.
    bool hidden = (!getStateBits(kQKObjectStateFocused) && !drag_over) ||
                  (!list && getFlag(kQKFieldFlagLockText)) ||
                  (!drag_over && focus->hasSelection() && !list && MacLook());
    if (list) {
        int32_t in = QKlookandfeel == kLookWindows95 ? 2 : 1;
        // In a list the caret spans the line across the text rectangle, inset on both sides: 100
        // wide with an inset of 1 gives 98. The width test keeps a narrow field from going below 0
        // in the unsigned size.
        rects[0] = QKRectangle{int16_t(text_rect.x + in), rects[0].y, uint16_t(text_rect.width > 2 * in ? text_rect.width - 2 * in : 0),
                               rects[0].height};
        rects[1] = rects[0];
    }
    if (hidden || QKRectangleIsEmpty(QKRectangleIntersect(rects[0], text_rect))) {
        removeCaret();
        return;
    }
    // The old caret must go before the shared rectangles are overwritten, since removeCaret
    // redraws the areas stored there. If another field holds it, that field has to do the redraw.
    if (s.caret_field != nullptr && s.caret_field != this)
        s.caret_field->removeCaret();
    else
        removeCaret();
    s.caret_primary = rects[0];
    s.caret_secondary = rects[1];
    s.caret_field = this;
    // The shared state is complete before the redraw requests, so that painting finds the new
    // caret.
    s.caret_shown = true;
    layerRedrawRect(rects[0]);
    layerRedrawRect(rects[1]);
}
