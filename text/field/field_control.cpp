// The field as a control: copy, open, close and card changes, the layout totals, the
// per-card records, the visit and the two ready-made set-ups of buttons.
//
// While the field is open the current card's paragraphs are out of their record: the front
// record of the ring is the current card's and holds none. A second open while open (a
// background field on the next card) keeps the first card's paragraphs as the previous ones
// until the matching close hands them back, so that every paragraph has exactly one holder.
#include "text/field/field.h"
#include "text/field/text_state.h"

#include "controls/scrollbar.h"
#include "script/execution_context.h"
#include "util/number_conversion.h"
#include "objects/undo_list.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "text/fonts/font.h"
#include "text/model/card_data.h"
#include "text/model/paragraph.h"
#include "script/property_ids.h"

#include <algorithm>
#include <new>
#include <vector>

// The "Windows 95" look and feel, which draws no focus border around fields.
static constexpr uint16_t kLookWindows95 = 5;
static constexpr uint32_t kPropertyVScrollbar = 561;

// ---------------------------------------------------------------------------------------
// Copy.

// Copies of a ring of paragraphs, owned by the field; null when memory runs out midway
// (what was copied is kept).
static QKParagraph *CopyParagraphRing(const QKParagraph *ring, QKField *owner) {
    // Starts as an empty ring that appendTo fills. A failed allocation ends the loop with the
    // copies made so far, so a caller can receive a shorter ring than the source; null comes back
    // only for a null source or when the very first copy fails.
    QKParagraph *head = nullptr;
    if (ring == nullptr)
        return nullptr;
    const QKParagraph *p = ring;
    do {
        QKParagraph *copy = new (std::nothrow) QKParagraph(*p);
        if (copy == nullptr)
            break;
        copy->setOwner(owner);
        copy->appendTo(head);
        p = p->nextParagraph();
    } while (p != ring);
    return head;
}

// The copy takes its three-D, opaque and disabled flags from the field it will belong to, not from
// the source scrollbar, so it matches its new parent even where the two differ. A null source or a
// failed allocation gives null, which the field treats as having no scrollbar.
static QKScrollbar *CopyEmbeddedScrollbar(const QKScrollbar *source, QKField *field) {
    if (source == nullptr)
        return nullptr;
    QKScrollbar *copy = new (std::nothrow) QKScrollbar(*source);
    if (copy == nullptr)
        return nullptr;
    copy->setParent(field);
    copy->setFlag(field->getFlag(kQKObjectFlagThreeD), kQKObjectFlagThreeD);
    copy->setFlag(field->getFlag(kQKObjectFlagOpaque), kQKObjectFlagOpaque);
    copy->setFlag(field->getFlag(kQKObjectFlagDisabled), kQKObjectFlagDisabled);
    copy->setMessagesSuppressed(false);
    copy->setEmbedded(true);
    return copy;
}

// Copies the source whether it is open or closed. The text ends up in the copy's own records and
// no ring is shared with the source; the scroll positions are not taken over, and the three y
// anchors start at the top margin as for an unscrolled field.
QKField::QKField(const QKField &source)
    : QKControl(source), m_first_indent(source.m_first_indent), m_scrollbar_width(source.m_scrollbar_width),
      m_top_y(topMargin), m_focus_y(topMargin), m_selection_first_y(topMargin),
      m_label(QKValueRetain(source.m_label)), m_text_direction(source.m_text_direction),
      m_cursor_movement(source.m_cursor_movement) {
    setTabStops(source.m_tabs, source.m_ntabs);
    setTabAlignments(source.m_alignments, source.m_nalignments);
    // An open source holds its current (and previous) paragraphs itself: the copy gets them
    // in the records they belong to.
    if (QKCardData *record = source.m_card_data) {
        do {
            // A failed allocation ends the loop, leaving the copy with the records made so far.
            QKCardData *copy = new (std::nothrow) QKCardData(*record);
            if (copy == nullptr)
                break;
            // The ring the source holds outside this record, if there is one. Copying the record
            // alone would miss that text, because open() takes the paragraphs out of the record of
            // the card being shown.
            const QKParagraph *held = nullptr;
            if (source.m_paragraphs != nullptr && record == source.m_card_data)
                held = source.m_paragraphs;
            else if (source.m_previous_paragraphs != nullptr && record == source.m_previous_card_data)
                held = source.m_previous_paragraphs;
            if (held != nullptr) {
                // Whatever ring the record copy brought along is closed, unlinked and deleted
                // before the held one replaces it, so setParagraphs does not land on a record that
                // still has paragraphs.
                QKParagraph *old = copy->takeParagraphs();
                closeParagraphs(old);
                while (old != nullptr) {
                    QKParagraph *p = old;
                    p->remove(old);
                    delete p;
                }
                copy->setParagraphs(CopyParagraphRing(held, this));
            } else if (QKParagraph *p = copy->peekParagraphs()) {
                // A closed card's paragraphs came over with the record copy; they still have to be
                // told that their owner is the new field.
                QKParagraph *q = p;
                do {
                    q->setOwner(this);
                    q = q->nextParagraph();
                } while (q != p);
            }
            // Appending keeps the source's order, so the record at the front stays the current
            // card's.
            copy->appendTo(m_card_data);
            record = static_cast<QKCardData *>(record->next());
        } while (record != source.m_card_data);
    }
    m_vscrollbar = CopyEmbeddedScrollbar(source.m_vscrollbar, this);
    m_hscrollbar = CopyEmbeddedScrollbar(source.m_hscrollbar, this);
    // The base class copy may carry the source's focused state along. The copy has not been given
    // the focus, and editFocusedField, getFocusBorderWidth and getMouseState all rely on this bit.
    setState(false, kQKObjectStateFocused);
}

// Despite their names x and y are not used as a position here: x goes to attach as an unsigned
// 16-bit number widened to 32 bits (-1 arrives as 65535) and y only as a yes or no. Without attach
// the caller gets a copy that belongs to nothing yet; null means the allocation failed.
QKControl *QKField::clone(bool attach, int16_t x, int16_t y) {
    QKField *copy = new (std::nothrow) QKField(*this);
    if (copy != nullptr && attach)
        copy->attach(uint32_t(uint16_t(x)), y != 0);
    return copy;
}

// Unlike clone, the copy keeps the source's id and is put directly under the given stack, without
// going through attach.
QKControl *QKField::cloneForStack(QKStack *stack) {
    QKField *copy = new (std::nothrow) QKField(*this);
    if (copy == nullptr)
        return nullptr;
    copy->setId(getId());
    copy->setParent(stack);
    return copy;
}

// ---------------------------------------------------------------------------------------
// Cards.

uint32_t QKField::getCurrentCardId() const {
    // Shared text lives in the record with id 0, whatever card is showing. The same 0 is returned
    // when there is no stack or no current card.
    if (getFlag(kQKFieldFlagSharedText))
        return 0;
    QKStack *stack = const_cast<QKField *>(this)->getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    return card != nullptr ? card->getId() : 0;
}

// Finds the ring for a card wherever it is held: in m_paragraphs, in m_previous_paragraphs or in
// the record. Id 0 means the current card. Asking for a card without a record adds one to the
// list, so this is not a pure query. The ring stays owned by its holder.
QKParagraph *QKField::getParagraphs(uint32_t card_id) {
    bool open = getOpenCount() != 0 && m_paragraphs != nullptr;
    if (getFlag(kQKFieldFlagSharedText) || card_id == 0) {
        if (open)
            return m_paragraphs;
        card_id = getCurrentCardId();
    }
    QKCardData *record = getCardDataRecord(m_card_data, card_id, true);
    if (record == nullptr)
        return nullptr;
    // The records of the current and previous cards are empty while the field holds their rings,
    // so both cases must be answered before the record itself is asked.
    if (open && record == m_card_data)
        return m_paragraphs;
    if (m_previous_paragraphs != nullptr && record == m_previous_card_data)
        return m_previous_paragraphs;
    return record->getParagraphs();
}

// A paragraph may have been opened more than once, so each is closed until it reports that it is
// no longer open. The ring itself stays linked and keeps its holder.
void QKField::closeParagraphs(QKParagraph *ring) {
    if (ring == nullptr)
        return;
    QKParagraph *p = ring;
    do {
        while (p->isOpen())
            p->close();
        p = p->nextParagraph();
    } while (p != ring);
}

// Leaves the field's open count at zero. The caller must read the count beforehand and add it back
// afterwards: with a count of 2, this takes off 2 and the caller's adjustOpenCount(2) restores it.
// Until then relayout() returns without doing anything.
void QKField::openParagraphs() {
    if (m_paragraphs == nullptr)
        return;
    // No redraw is attempted while the paragraphs open.
    adjustOpenCount(-int32_t(getOpenCount()));
    uint32_t opens = 0;
    QKParagraph *p = m_paragraphs;
    do {
        p->setOwner(this);
        p->open(getFont());
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    (void)opens;
    m_focus_paragraph = nullptr;
    // This also sets both scroll offsets to zero, which is why open() restores a remembered
    // vScroll only after the paragraphs are open.
    resetLayoutAnchors();
}

// Remembers vScroll for a card; a record is made only for a non-zero offset.
static void RememberScroll(QKField &field, QKCardData *&x_memory, uint32_t card_id, int32_t vscroll) {
    // A zero offset makes no new record but still overwrites an existing one. A card scrolled to
    // 120 and later back to the top is thus remembered as 0, not as 120.
    QKCardData *record = field.getCardDataRecord(x_memory, card_id, vscroll != 0);
    if (record != nullptr)
        record->setValue(vscroll);
}

// Brings the current card's record to the front, moves its ring into m_paragraphs, then lays it
// out and restores its scroll offset. On a nested open the ring in use is first set aside as the
// previous one, for close() to hand back.
void QKField::open() {
    // The menu-list state is read before the base class open and written back after it, so it
    // survives whatever that call does to the state bits.
    uint32_t menu_list = getState() & kQKFieldStateMenuList;
    QKControl::open();
    setState(menu_list != 0, kQKFieldStateMenuList);
    if (m_vscrollbar != nullptr)
        m_vscrollbar->open();
    if (m_hscrollbar != nullptr)
        m_hscrollbar->open();
    // The base class has already counted this open, so a count below 2 means the field was closed
    // before.
    if (getOpenCount() < 2) {
        m_previous_paragraphs = nullptr;
        m_previous_card_data = nullptr;
        setScrollbarGeometry();
    } else {
        // The front record is still that of the card being left. Its ring and scroll offset have
        // to be noted now, before toTop puts another record in front.
        m_previous_paragraphs = m_paragraphs;
        m_previous_card_data = m_card_data;
        if (getFlag(kQKFieldFlagVScrollbar) && m_card_data != nullptr)
            RememberScroll(*this, m_scroll_memory, m_card_data->getId(), m_vscroll);
        if (QKtextstate.found == this) {
            m_found_start = m_found_length = 0;
            QKtextstate.found = nullptr;
        }
    }
    QKCardData *record = getCardDataRecord(m_card_data, getCurrentCardId(), true);
    if (record == nullptr)
        return;
    // The rest of the class takes the front record to be the current card's; close() returns
    // m_paragraphs to whichever record is in front.
    record->toTop(m_card_data);
    QKParagraph *paragraphs;
    // Typical for shared text: both opens look up id 0 and find the same record. Its ring is
    // already open and laid out, so the method returns before openParagraphs and relayout.
    bool same_text = record == m_previous_card_data && m_previous_paragraphs != nullptr;
    if (same_text) {
        // Opened again on the card whose text it holds: that ring stays its only hold, since
        // an edit that replaces the ring would leave a second pointer to it behind.
        paragraphs = m_previous_paragraphs;
        m_previous_paragraphs = nullptr;
        m_previous_card_data = nullptr;
    } else {
        // The result is ignored; the call is made for its effect on the record before the ring is
        // taken out of it.
        record->getParagraphs();
        paragraphs = record->takeParagraphs();
    }
    m_paragraphs = paragraphs;
    forgetLayoutTally();
    noteSelectionMarks();
    if (same_text)
        return;
    // The field counts as closed while its paragraphs open, so nothing redraws meanwhile.
    uint32_t opens = getOpenCount();
    openParagraphs();
    // The count has to be back before relayout, which does nothing for a field with an open count
    // of zero.
    adjustOpenCount(int32_t(opens));
    relayout(false);
    if (getFlag(kQKFieldFlagVScrollbar)) {
        QKCardData *memory = getCardDataRecord(m_scroll_memory, record->getId(), false);
        if (memory != nullptr && memory->getValue() != 0) {
            m_vscroll = memory->getValue();
            // The anchors move up by the scroll offset: with a top margin of 8 and a vScroll of
            // 120, the first paragraph starts at y -112.
            m_top_y = m_focus_y = topMargin - m_vscroll;
            resetScrollbars(false);
        }
    }
}

// The base class lowers the open count first, so the tests below see the new count: non-zero means
// a nested open has ended, zero means the field is really closing and must give up all it holds.
void QKField::close() {
    QKControl::close();
    if (m_previous_paragraphs != nullptr && QKundolist != nullptr)
        while (QKundolist->remove(this)) {
        }
    if (getOpenCount() != 0) {
        // Still open: the card left behind gets its paragraphs back.
        if (m_previous_paragraphs != nullptr && m_previous_paragraphs != m_paragraphs) {
            // The ring in use is excluded by the test above. When a nested open finds no record,
            // the previous pointer and m_paragraphs name the same ring, which must stay open.
            closeParagraphs(m_previous_paragraphs);
            if (m_previous_card_data != nullptr && m_previous_card_data->peekParagraphs() == nullptr)
                m_previous_card_data->setParagraphs(m_previous_paragraphs);
        }
        m_previous_paragraphs = nullptr;
        m_previous_card_data = nullptr;
    } else {
        if (getStateBits(kQKFieldStateIBeam))
            setState(false, kQKFieldStateIBeam);
        // No longer the clicked, focused, caret or found field.
        m_found_start = m_found_length = 0;
        QKFieldTextStateForget(this);
        // The ring goes back to the front record, where a later open or getParagraphs will look
        // for it. The tally and selection marks describe the ring as held by the field, so they
        // are dropped with it.
        if (m_paragraphs != nullptr) {
            closeParagraphs(m_paragraphs);
            if (m_card_data != nullptr)
                m_card_data->setParagraphs(m_paragraphs);
            m_paragraphs = nullptr;
            forgetLayoutTally();
            noteSelectionMarks();
        }
        if (getFlag(kQKFieldFlagVScrollbar) && m_card_data != nullptr)
            RememberScroll(*this, m_scroll_memory, m_card_data->getId(), m_vscroll);
        // These point into the ring that has just been given back, and its paragraphs may be
        // deleted along with their record while the field is closed.
        m_top_paragraph = m_focus_paragraph = nullptr;
        editForgetOffset();
        m_selection_first = m_selection_last = nullptr;
        m_previous_paragraphs = nullptr;
        m_previous_card_data = nullptr;
    }
    // A scrollbar is closed only when it has been opened more often than the field now is, which
    // keeps the two counts level. With both at 1 after the field's own close, the scrollbar is
    // left alone.
    if (m_vscrollbar != nullptr && m_vscrollbar->getOpenCount() > getOpenCount())
        m_vscrollbar->close();
    if (m_hscrollbar != nullptr && m_hscrollbar->getOpenCount() > getOpenCount())
        m_hscrollbar->close();
}

// ---------------------------------------------------------------------------------------
// Layout.

static uint16_t Saturated16(int32_t value) {
    // Limits to 0..65535 instead of wrapping: -5 gives 0 and 70000 gives 65535.
    return value < 0 ? 0 : value > 0xffff ? 0xffff : uint16_t(value);
}

// The first paragraph counted sets each largest value; a paragraph that reaches one counts
// with it.
void QKField::LayoutTally::add(const LayoutMetrics &m) {
    // Counting how many paragraphs reach each maximum lets remove() work without a scan. Widths
    // 100, 120 and 120 give widest 120 with a count of 2; taking out one 120 leaves 120 still
    // valid.
    bool first = paragraphs++ == 0;
    height += m.height;
    if (first || m.width > widest) {
        widest = m.width;
        widest_count = 1;
    } else if (m.width == widest)
        widest_count++;
    if (first || m.ascent > ascent) {
        ascent = m.ascent;
        ascent_count = 1;
    } else if (m.ascent == ascent)
        ascent_count++;
    if (first || m.descent > descent) {
        descent = m.descent;
        descent_count = 1;
    } else if (m.descent == descent)
        descent_count++;
}

// A count that falls to zero leaves its largest value unknown until a paragraph reaches it
// again; the window's restore then takes a whole pass.
void QKField::LayoutTally::remove(const LayoutMetrics &m) {
    // Expects the same metrics that add() was given for the paragraph. If they were measured after
    // an edit, the height sum and the counts would no longer match the ring.
    paragraphs--;
    height -= m.height;
    if (m.width == widest && widest_count != 0)
        widest_count--;
    if (m.ascent == ascent && ascent_count != 0)
        ascent_count--;
    if (m.descent == descent && descent_count != 0)
        descent_count--;
}

// The height depends on m_fixed_line_height, so that has to be current before any paragraph is
// measured, as computeLayoutTotals sees to.
QKField::LayoutMetrics QKField::measureForTotals(QKParagraph *p) {
    LayoutMetrics m;
    p->getMetrics(m.width, m.ascent, m.descent);
    m.height = p->getHeight(m_fixed_line_height);
    return m;
}

void QKField::applyLayoutTally() {
    // An empty tally (no paragraphs) reads as zero, as the sums of nothing did.
    bool any = m_tally.paragraphs != 0;
    m_formatted_width = Saturated16(any ? std::max(m_tally.widest, 0) : 0);
    uint16_t ascent = any ? m_tally.ascent : 0, descent = any ? m_tally.descent : 0;
    m_largest_descent = descent;
    // With a fixed line height the ascent is what the largest descent leaves over: height 20 and
    // descent 4 give an ascent of 16, and a descent greater than the height gives 0. Otherwise the
    // largest ascent is used and a fixed height of 0 stands for none.
    if (getFlag(kQKFieldFlagFixedLineHeight)) {
        m_fixed_line_height = lookupEffectiveTextHeight();
        m_fixed_ascent = Saturated16(int32_t(m_fixed_line_height) - descent);
    } else {
        m_fixed_line_height = 0;
        m_fixed_ascent = ascent;
    }
    // The sum is kept in 64 bits and limited here, so very long text stops at the largest 32-bit
    // value instead of turning negative.
    int64_t height = m_tally.height;
    m_text_height = height > 0x7fffffff ? 0x7fffffff : int32_t(std::max<int64_t>(height, 0));
}

// Counts the whole ring afresh, laying the paragraphs out first if asked. With reflow each one is
// marked as needing layout, whether or not it had changed.
void QKField::computeLayoutTotals(bool lay_out, bool reflow) {
    // Heights are taken at the fixed line height the field has now; it follows the text
    // height alone (no paragraph's layout reads it), so it is set before the paragraphs are
    // measured.
    m_fixed_line_height = getFlag(kQKFieldFlagFixedLineHeight) ? lookupEffectiveTextHeight() : 0;
    // The pass number outlives the reset of the tally. A totals window taken before this pass can
    // see from it that its subtraction no longer applies.
    uint32_t pass = m_tally.pass + 1;
    m_tally = LayoutTally();
    m_tally.pass = pass;
    if (QKParagraph *p = m_paragraphs) {
        do {
            // Counted while its lines are still in the cache from laying it out.
            if (lay_out) {
                if (reflow)
                    p->setNeedsLayout();
                p->layoutIfNeeded(reflow);
            }
            m_tally.add(measureForTotals(p));
            p = p->nextParagraph();
        } while (p != m_paragraphs);
    }
    // Measuring may lay paragraphs out, which forgets the tally: it is known from here on.
    m_tally.known = true;
    applyLayoutTally();
}

// Call before an edit to the paragraphs from first to last, in ring order, and call restore()
// after it. Their measurements and those of one neighbour on each side leave the tally now, while
// they are still what was added. If the totals are not known, nothing is taken and restore()
// counts everything.
void QKFieldTotalsWindow::take(QKField &field, QKParagraph *first, QKParagraph *last) {
    QKParagraph *ring = field.m_paragraphs;
    m_taken = field.getOpenCount() != 0 && field.m_tally.known && ring != nullptr && first != nullptr &&
              last != nullptr;
    if (!m_taken)
        return;
    m_pass = field.m_tally.pass;
    // The neighbours mark the edges of the edit, so they must survive it. Null stands for the
    // start or end of the ring, which lets the first or last paragraph itself be replaced.
    m_before = first != ring ? first->prevParagraph() : nullptr;
    m_after = last->nextParagraph() != ring ? last->nextParagraph() : nullptr;
    // With the same paragraph at both edges forEach would stop after visiting it alone; without an
    // end mark it runs on to the end of the ring.
    if (m_after == m_before)
        m_after = nullptr;
    // In a ring A B C D E with an edit to C, this subtracts B, C and D. If the edit splits C in
    // two, restore() adds B, both halves and D; A and E are not measured again.
    forEach(field, [&](QKParagraph *p) { field.m_tally.remove(field.measureForTotals(p)); });
}

// From the neighbour before to the neighbour after, or to the ring's end: the paragraphs
// between them are the edit's, whatever it made of them.
template <typename Visit> void QKFieldTotalsWindow::forEach(QKField &field, Visit visit) const {
    // The head is read from the field on each call, since the edit between take() and restore()
    // may have put another paragraph first.
    QKParagraph *ring = field.m_paragraphs;
    for (QKParagraph *p = m_before != nullptr ? m_before : ring;; p = p->nextParagraph()) {
        visit(p);
        if (p == m_after || p->nextParagraph() == ring)
            break;
    }
}

// Adds the edited stretch back as it now stands and publishes the totals. It falls back to a full
// count when the window was not taken, when another pass has run, or when a maximum has been lost.
void QKFieldTotalsWindow::restore(QKField &field) {
    if (field.getOpenCount() == 0 || field.m_paragraphs == nullptr)
        return;
    // A full pass since take() has already counted these paragraphs, so adding them again would
    // count them twice.
    if (!m_taken || field.m_tally.pass != m_pass) {
        field.computeLayoutTotals();
        return;
    }
    m_taken = false;
    forEach(field, [&](QKParagraph *p) { field.m_tally.add(field.measureForTotals(p)); });
    const QKField::LayoutTally &t = field.m_tally;
    // If the single widest paragraph, say 300, shrank to 200 while one outside the window is 250
    // wide, the widest still reads 300 with a count of 0. Only a look at the whole ring can find
    // the 250.
    if (t.paragraphs != 0 && (t.widest_count == 0 || t.ascent_count == 0 || t.descent_count == 0)) {
        field.computeLayoutTotals();
        return;
    }
    // Measuring may have laid paragraphs out and so cleared this mark; the sums are complete again
    // at this point.
    field.m_tally.known = true;
    field.applyLayoutTally();
}

void QKField::relayout(bool reflow) {
    if (getOpenCount() == 0 || m_paragraphs == nullptr)
        return;
    computeLayoutTotals(true, reflow);
    resetScrollbars(false);
}

void QKField::resetLayoutAnchors() {
    editForgetOffset();
    m_top_paragraph = m_focus_paragraph = m_paragraphs;
    m_top_y = m_focus_y = topMargin;
    m_selection_first = m_selection_last = nullptr;
    m_selection_first_y = topMargin;
    m_hscroll = m_vscroll = 0;
}

void QKField::sendTextChanged() {
    // The state bit stops recursion: a handler that changes the text while the message is being
    // sent gets back here and returns at once.
    if (getStateBits(kQKFieldStateSendingTextChanged))
        return;
    setState(true, kQKFieldStateSendingTextChanged);
    message(QKN_textChanged, nullptr, false, true, false);
    setState(false, kQKFieldStateSendingTextChanged);
    markChanged(kQKPropertyText);
}

// ---------------------------------------------------------------------------------------
// Slots.

uint16_t QKField::getFocusBorderWidth() const {
    bool show_focus_border = (getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0;
    if (!getStateBits(kQKObjectStateFocused) || getBorderWidth() == 0 || !show_focus_border ||
        QKlookandfeel == kLookWindows95)
        return 0;
    return kQKControlFocusBorderWidth;
}

void QKField::setRect(const QKRectangle &rect) {
    // Read before the base class overwrites it. Only a change of width calls for laying the text
    // out again; a new height affects just the scrollbars.
    uint16_t old_width = getRect().width;
    QKControl::setRect(rect);
    setScrollbarGeometry();
    // During a resize the layout is put off, and the pending mark records that it is still owed.
    if ((getState() & kQKControlStateResizing) != 0) {
        m_relayout_pending = true;
        return;
    }
    if (old_width != rect.width)
        relayout(true);
}

void QKField::recompute() { relayout(false); }

bool QKField::recomputeFonts(QKFont *parent_font) {
    bool changed = QKControl::recomputeFonts(parent_font);
    if (getOpenCount() == 0 || m_paragraphs == nullptr)
        return false;
    if (!changed)
        return false;
    bool any = false;
    QKParagraph *p = m_paragraphs;
    do {
        // There is no early exit: each paragraph has to take the new font, even when an earlier
        // one has already reported a change.
        if (p->refont(getFont()))
            any = true;
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    return any;
}

bool QKField::imageChanged(QKImage *image, bool deleted) {
    if (m_paragraphs == nullptr)
        return false;
    bool any = false;
    QKParagraph *p = m_paragraphs;
    do {
        // Each paragraph is told, even after one has reported using the image, so none keeps a
        // reference to an image that is being deleted.
        if (p->forgetImage(image, deleted))
            any = true;
        p = p->nextParagraph();
    } while (p != m_paragraphs);
    if (any) {
        relayout(true);
        redrawAll();
    }
    return any;
}

uint32_t QKField::getMouseState() {
    uint32_t state = QKControl::getMouseState();
    if (getStateBits(0x40))
        state |= 4;
    if (!getStateBits(kQKObjectStateSelected) && QKRectangleContainsPoint(getRect(), getLastMouseX(), getLastMouseY()))
        state |= 0x10;
    if (getStateBits(kQKObjectStateFocused) && (getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0)
        state |= 0x20;
    if (getFlag(kQKFieldFlagLockText))
        state |= 0x40;
    return state;
}

// The scrollbar is going away by itself, so the pointer is just dropped, not deleted; open, close
// and copying all check it for null.
void QKField::childDeleted(QKObject *object) {
    if (object == m_vscrollbar)
        m_vscrollbar = nullptr;
    if (object == m_hscrollbar)
        m_hscrollbar = nullptr;
}

// Pre-order (style 1) the field before its paragraphs; else after them.
bool QKField::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    if (style == 1 && !visitor.onField(this))
        return false;
    // Returns false as soon as a paragraph's visit does, and that ends the whole walk. An empty
    // ring counts as success.
    auto walk = [&](QKParagraph *ring) {
        if (QKParagraph *p = ring) {
            do {
                if (!p->visit(&visitor, style == 1 ? kQKVisitParagraphFirst : kQKVisitParagraphLast))
                    return false;
                p = p->nextParagraph();
            } while (p != ring);
        }
        return true;
    };
    if (QKCardData *record = m_card_data) {
        do {
            // Shared text visits only the record with id 0 and ignores part_id. Otherwise part_id
            // 0 takes in the records of all cards, and another value just that card's.
            bool wanted = getFlag(kQKFieldFlagSharedText) ? record->getId() == 0
                                                           : part_id == 0 || record->getId() == part_id;
            if (wanted) {
                // peekParagraphs is used so that the ring held by the field can stand in for a
                // null one: the front record's is in m_paragraphs and the previous card's in
                // m_previous_paragraphs.
                QKParagraph *ring = record->peekParagraphs();
                if (ring == nullptr && record == m_card_data)
                    ring = m_paragraphs;
                else if (ring == nullptr && record == m_previous_card_data)
                    ring = m_previous_paragraphs;
                if (!walk(ring))
                    return false;
            }
            record = static_cast<QKCardData *>(record->next());
        } while (record != m_card_data);
    }
    return style == 1 || visitor.onField(this);
}

// ---------------------------------------------------------------------------------------
// Per-card data.

QKCardData *QKField::getCardData(uint32_t card_id, bool detach) {
    // In each case the caller owns the result: a new empty record if the card has none, a copy, or
    // with detach the record itself, taken out of the list. Null means an allocation failed.
    if (getFlag(kQKFieldFlagSharedText))
        card_id = 0;
    QKCardData *record = getCardDataRecord(m_card_data, card_id, false);
    if (record == nullptr)
        return new (std::nothrow) QKCardData(card_id);
    bool current = getOpenCount() != 0 && record == m_card_data && m_paragraphs != nullptr;
    if (!detach) {
        QKCardData *copy = new (std::nothrow) QKCardData(*record);
        // The record of the card being shown holds no paragraphs, so a plain copy would have no
        // text. It is thrown away and a new record is filled from the ring in use.
        if (copy != nullptr && current) {
            QKCardDataFreeAll(copy);
            copy = new (std::nothrow) QKCardData(card_id);
            if (copy != nullptr)
                copy->setParagraphs(CopyParagraphRing(m_paragraphs, this));
        }
        return copy;
    }
    // The ring must be back in the record before the record leaves the field. An open field then
    // has no paragraphs until setCardData or another open supplies some.
    if (current) {
        closeParagraphs(m_paragraphs);
        record->setParagraphs(m_paragraphs);
        m_paragraphs = nullptr;
        forgetLayoutTally();
        noteSelectionMarks();
        m_top_paragraph = m_focus_paragraph = nullptr;
        editForgetOffset();
        m_selection_first = m_selection_last = nullptr;
    }
    if (record == m_previous_card_data)
        m_previous_card_data = nullptr;
    record->remove(m_card_data);
    return record;
}

// Takes ownership of list, which the caller must not use afterwards: it is either deleted or
// linked in under card_id, replacing any record the card already had. An open field then shows its
// text at once.
void QKField::setCardData(QKCardData *list, uint32_t card_id) {
    if (list == nullptr)
        return;
    if (getFlag(kQKFieldFlagSharedText)) {
        if (card_id == 0 && list->getId() == 0) {
            delete list;
            return;
        }
        card_id = 0;
    }
    bool open = getOpenCount() != 0;
    // The ring in use goes back to its record before the old one is looked up. If that is the
    // record being replaced, its text goes with it rather than staying in the field.
    if (open && m_paragraphs != nullptr) {
        closeParagraphs(m_paragraphs);
        if (m_card_data != nullptr)
            m_card_data->setParagraphs(m_paragraphs);
        m_paragraphs = nullptr;
        forgetLayoutTally();
        noteSelectionMarks();
        m_top_paragraph = m_focus_paragraph = nullptr;
        editForgetOffset();
        m_selection_first = m_selection_last = nullptr;
    }
    if (QKCardData *old = getCardDataRecord(m_card_data, card_id, false)) {
        if (old == m_previous_card_data)
            m_previous_card_data = nullptr;
        old->remove(m_card_data);
        delete old;
    }
    list->setId(card_id);
    list->insertTo(m_card_data);
    if (!open)
        return;
    list->getParagraphs();
    m_paragraphs = list->takeParagraphs();
    forgetLayoutTally();
    noteSelectionMarks();
    // The count is saved because openParagraphs leaves it at zero; it has to be restored before
    // relayout and redrawAll.
    uint32_t opens = getOpenCount();
    openParagraphs();
    adjustOpenCount(int32_t(opens));
    relayout(true);
    redrawAll();
}

// Hands the text kept under id 0 to a real card by changing the record's id; the paragraphs do not
// move. Shared text belongs under 0, so it is left alone.
void QKField::bindCardData(uint32_t card_id) {
    if (getFlag(kQKFieldFlagSharedText) || card_id == 0)
        return;
    if (QKCardData *record = getCardDataRecord(m_card_data, 0, false))
        record->setId(card_id);
}

// Whether a card still holds the field, looked for through its outermost group.
static bool CardHolds(QKCard *card, QKControl *control) {
    // The search uses the outermost group: for a field inside group A inside group B, it is B that
    // is looked for on the card.
    QKControl *outer = control;
    while (outer->getParent() != nullptr && outer->getParent()->getType() == kQKObjectTypeGroup)
        outer = static_cast<QKControl *>(outer->getParent());
    return card->findEntry(outer) != nullptr;
}

// Deletes the records of cards that no longer hold the field. Id 0 is kept; shared text drops
// every other id, and so does a null stack, apart from records whose paragraphs the field is
// holding.
void QKField::purgeCardData(QKStack *stack) {
    QKCardData *record = m_card_data;
    if (record == nullptr)
        return;
    // The end is fixed before anything is removed, because removals can change which record is at
    // the front.
    QKCardData *last = static_cast<QKCardData *>(record->prev());
    for (;;) {
        // The next record and the end test are read now, since this record may be deleted further
        // down.
        QKCardData *next = static_cast<QKCardData *>(record->next());
        bool is_last = record == last;
        uint32_t id = record->getId();
        bool keep = id == 0;
        if (!keep && !getFlag(kQKFieldFlagSharedText) && stack != nullptr) {
            QKCard *card = stack->lookupCardById(id);
            keep = card != nullptr && CardHolds(card, this);
        }
        // The current record of an open field stays: its paragraphs are held here.
        if (!keep && !(record == m_card_data && m_paragraphs != nullptr) && record != m_previous_card_data) {
            record->remove(m_card_data);
            delete record;
        }
        if (is_last || m_card_data == nullptr)
            break;
        record = next;
    }
}

// Reduces the list to the front record and gives that one the new id, or 0 for shared text. The
// text of all the other cards is deleted.
void QKField::resetCardData(uint32_t card_id) {
    QKCardData *front = m_card_data;
    if (front == nullptr)
        return;
    while (front->next() != front) {
        QKCardData *other = static_cast<QKCardData *>(front->next());
        // The previous card's ring is held by the field, so it is closed and returned to its
        // record first; both then go together and no pointer to them remains.
        if (other == m_previous_card_data) {
            closeParagraphs(m_previous_paragraphs);
            other->setParagraphs(m_previous_paragraphs);
            m_previous_paragraphs = nullptr;
            m_previous_card_data = nullptr;
        }
        other->remove(m_card_data);
        delete other;
    }
    m_card_data = front;
    if (QKParagraph *ring = front->peekParagraphs()) {
        QKParagraph *p = ring;
        do {
            p->setOwner(this);
            p = p->nextParagraph();
        } while (p != ring);
    }
    front->setId(getFlag(kQKFieldFlagSharedText) ? 0 : card_id);
    // The remaining ring is still open, so it is shown from the top with fresh anchors and a full
    // reflow.
    if (getOpenCount() != 0 && m_paragraphs != nullptr) {
        resetLayoutAnchors();
        relayout(true);
    }
}

// ---------------------------------------------------------------------------------------
// Set-ups for buttons.

static constexpr uint32_t kMenuListFlags =
    kQKFieldFlagAutoArm | kQKFieldFlagListBehavior | kQKFieldFlagSharedText | kQKFieldFlagLockText |
    kQKFieldFlagFixedLineHeight | kQKFieldFlagDontWrap | kQKObjectFlagTraversalOn | kQKObjectFlagVisible |
    kQKObjectFlagThreeD | kQKObjectFlagOpaque | kQKObjectFlagShowBorder;

// Compared with the menu list this leaves out the lock-text, list-behaviour and auto-arm flags and
// adds auto-tab.
static constexpr uint32_t kComboFlags = kQKFieldFlagSharedText | kQKFieldFlagFixedLineHeight |
                                        kQKFieldFlagDontWrap | kQKFieldFlagAutoTab | kQKObjectFlagTraversalOn |
                                        kQKObjectFlagVisible | kQKObjectFlagThreeD | kQKObjectFlagOpaque |
                                        kQKObjectFlagShowBorder;

// Exactly these object flags: everything else the field had is cleared.
static void SetExactFlags(QKField &field, uint32_t flags) {
    // Clearing the complement first means that flags already set and still wanted are not switched
    // off in between.
    field.setFlag(false, ~flags);
    field.setFlag(true, flags);
}

void QKField::setupAsMenuList(QKStringRef text, bool with_scrollbar, uint16_t text_height) {
    // This comes first because it clears every flag outside the set, the vertical scrollbar's
    // included; done later it would undo the scrollbar set-up below.
    SetExactFlags(*this, kMenuListFlags);
    if (with_scrollbar) {
        uint16_t extent = 0;
        bool changed = false;
        setScrollbarProperty(kPropertyVScrollbar, true, extent, m_hscrollbar, m_vscrollbar, changed);
        // A scrollbar whose rectangle has no width yet leaves the field's stored scrollbar width
        // as it was.
        if (m_vscrollbar != nullptr)
            m_scrollbar_width = int16_t(m_vscrollbar->getRect().width != 0 ? m_vscrollbar->getRect().width
                                                                            : m_scrollbar_width);
    }
    uint32_t height = text_height;
    QKExecutionContext ctx;
    QKObject::setTextHeightProperty(ctx, &height);
    topMargin = bottomMargin = 6;
    setBorderWidth(0);
    // Id 0 is the right record here because the flags set above include shared text.
    setText(0, text, false);
    setState(true, kQKFieldStateMenuList);
}

void QKField::setupFromButton(QKControl *button, QKStringRef text) {
    setParent(button);
    setId(button->getId());
    if (button->getName() != nullptr)
        assignName(button->getName());
    setBorderWidth(0);
    SetExactFlags(*this, kComboFlags);
    if (QKlookandfeel == kLookWindows95) {
        leftMargin = 4;
        QKFont *font = button->getFont();
        // With this look the top margin depends on the font: an ascent of 12 gives 5, while an
        // ascent of 10 or a missing font gives 9.
        topMargin = font != nullptr && font->getAscent() > 10 ? 5 : 9;
    } else {
        topMargin = 6;
    }
    setText(0, text, false);
}

void QKField::setLabel(QKStringRef label) {
    // Null is stored as the empty string, so after this call m_label refers to a real string.
    QKValueReplace(m_label, label != nullptr ? label : kQKEmptyString);
}

// ---------------------------------------------------------------------------------------
// Tab-list text forms.

bool QKFieldParseTabList(QKExecutionContext &ctx, uint32_t property, QKStringRef text, uint16_t *&r_stops,
                         uint16_t &r_count) {
    // Turns comma-separated numbers into absolute, 16-bit stops. The outputs are cleared first, so
    // they stay null and 0 on any failure; empty text succeeds with no stops.
    r_stops = nullptr;
    r_count = 0;
    uint32_t length = QKStringGetLength(text);
    if (length == 0)
        return true;
    std::vector<uint16_t> stops;
    int32_t previous = 0;
    // The condition includes from == length, so a trailing comma, as in "10,", leads to one more,
    // empty item being parsed instead of being passed over.
    for (uint32_t from = 0; from <= length;) {
        uint32_t at = from;
        while (at < length && QKStringGetCharAtIndex(text, at) != ',')
            at++;
        QKStringRef item = nullptr;
        int32_t value = 0;
        bool number = QKStringCopySubstring(text, from, at - from, item) && QKStringToInteger(item, value);
        QKValueRelease(item);
        if (!number || stops.size() >= 0xffff) {
            ctx.legacyThrow(kQKExecErrorFieldTabList, text);
            return false;
        }
        // Widths are distances from the last stop; a stop below the last is relative to it.
        if (property == kQKFieldTabListWidths || value < previous)
            value += previous;
        // Limited before it is stored and remembered, so later items are measured from the stop
        // actually kept: 70000 is held as 65535.
        value = value < 0 ? 0 : value > 0xffff ? 0xffff : value;
        stops.push_back(uint16_t(value));
        previous = value;
        from = at + 1;
        if (at == length)
            break;
    }
    // The vector is only for collecting; the caller receives and owns an array from
    // QKMemoryNewArray. If that allocation fails the result is false, with no script error thrown
    // here.
    uint16_t *array = nullptr;
    if (!QKMemoryNewArray(stops.size(), sizeof(uint16_t), array))
        return false;
    std::copy(stops.begin(), stops.end(), array);
    r_stops = array;
    r_count = uint16_t(stops.size());
    return true;
}

// The reverse of the parser: the stops 50,100,200 come out as "50,50,100" for widths and unchanged
// otherwise. A count of 0 gives an empty string. The caller owns r_text; when an append fails, the
// partial string is released and r_text set to null.
bool QKFieldFormatTabList(uint32_t property, const uint16_t *stops, uint16_t count, QKStringRef &r_text) {
    if (!QKStringCreateMutable(0, r_text))
        return false;
    for (uint16_t i = 0; i < count; i++) {
        int32_t value = stops[i];
        if (property == kQKFieldTabListWidths && i != 0)
            value -= stops[i - 1];
        if (!QKStringAppendFormat(r_text, i == 0 ? "%d" : ",%d", int(value))) {
            QKValueRelease(r_text);
            r_text = nullptr;
            return false;
        }
    }
    return true;
}
