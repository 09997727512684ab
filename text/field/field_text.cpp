// Text access: the offset model, replacing ranges and whole texts, sorting, and the chunk
// location strings.
//
// The text of a field on one card is its paragraphs, each but the last followed by one
// line break. Offsets count UTF-16 units from 0, so a paragraph of n units takes n + 1
// offsets. Characters (the "char" chunk) are grapheme clusters of the engine locale; a line
// break is one character. kQKFieldTextEnd stands for the end of the text.
#include "text/field/field.h"
#include "text/field/field_lines.h"
#include "text/field/text_state.h"

#include "objects/object_handle.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "script/exec_value.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/stack.h"
#include "text/model/card_data.h"
#include "text/model/paragraph.h"

#include <algorithm>
#include <new>
#include <vector>

// Implements a field's text operations over a circular ring of paragraphs: turning offsets into
// paragraph positions and back, replacing ranges or whole texts, sorting, and describing places as
// chunk strings. Nearly everything starts with locateParagraph or the same walk, which reduces a
// text offset to one inside a paragraph. Changes go either to the live ring of an open field,
// where anchors, selection marks, layout totals and drawing must follow, or to a ring kept for
// another card, where only the paragraphs change. isCurrentCard makes that choice. Sorting runs
// through a replaceable hook, after which the field is checked again before any paragraph is
// touched.
static bool NoSortItems(QKExecutionContext &, QKStringRef const *, uint32_t, uint32_t, uint32_t, QKExpression *,
                        uint32_t *&r_order) {
    r_order = nullptr;
    return false;
}
// Until another function is put here, sortText and sortPlainText fail, since the default returns
// false. An implementation returns in the last argument an array that the callers free with
// QKMemoryDeleteArray. Entry i is the old position of the item that goes to place i, so it must
// name every position from 0 to count - 1 exactly once.
bool (*QKFieldSortItemsHook)(QKExecutionContext &, QKStringRef const *, uint32_t, uint32_t, uint32_t, QKExpression *,
                             uint32_t *&) = NoSortItems;

// ---------------------------------------------------------------------------------------
// Offsets.

static int32_t LengthWithBreak(const QKParagraph *p) { return int32_t(p->lengthWithBreak(false)); }

// Both offsets come back relative to the start of the returned paragraph, and x_end may still lie
// beyond that paragraph. With paragraphs "abc" and "de", offset 5 skips the 4 offsets of the first
// and comes back as 1 with r_line 2.
QKParagraph *QKField::locateParagraph(QKParagraph *first, int32_t &x_start, int32_t &x_end, int32_t &r_line) {
    r_line = 1;
    QKParagraph *p = first;
    if (p == nullptr)
        return nullptr;
    for (;;) {
        int32_t length = LengthWithBreak(p);
        // The offset of a break still belongs to the paragraph before it: in "abc", offset 3 stays
        // here and offset 4 goes on to the next.
        if (x_start < length)
            return p;
        if (p->nextParagraph() == first) {
            // A start past the last paragraph is pulled back to the end of its text, and the end
            // with it, so the range becomes empty.
            x_start = x_end = int32_t(p->getLength());
            return p;
        }
        x_start -= length;
        // The end marker is not a real offset. Subtracting from it would make it an ordinary
        // number that later tests could no longer recognize.
        if (x_end != kQKFieldTextEnd)
            x_end -= length;
        p = p->nextParagraph();
        r_line++;
    }
}

// Counts UTF-16 units, not grapheme clusters, and includes a break for the last paragraph too.
// "abc" and "de" give 4 + 3 = 7 while the text ends at offset 6, which is why callers subtract 1.
// A null argument means the field's live ring.
int32_t QKField::countCharacters(QKParagraph *paragraphs) const {
    QKParagraph *ring = paragraphs != nullptr ? paragraphs : m_paragraphs;
    int64_t total = 0;
    if (QKParagraph *p = ring) {
        do {
            total += LengthWithBreak(p);
            p = p->nextParagraph();
        } while (p != ring);
    }
    // The sum is kept in 64 bits and capped here, so a huge text gives the largest int32_t and not
    // a negative count.
    return total > 0x7fffffff ? 0x7fffffff : int32_t(total);
}

// Gives the offset where a paragraph starts, not a place inside it. y is measured from the top of
// the first paragraph, regardless of scrolling.
int32_t QKField::offsetAtHeight(int32_t y) const {
    int32_t offset = 0, bottom = 0;
    if (QKParagraph *p = m_paragraphs) {
        do {
            bottom += p->getHeight(m_fixed_line_height);
            // A bottom edge equal to y counts as reached: with two paragraphs 20 high, y = 20
            // gives the first and y = 21 the second. Any y below the text gives the last
            // paragraph.
            if (bottom >= y || p->nextParagraph() == m_paragraphs)
                break;
            offset += LengthWithBreak(p);
            p = p->nextParagraph();
        } while (p != m_paragraphs);
    }
    return offset;
}

// Measures from the top paragraph, whose position m_top_y is already known, so paragraphs near it
// are found without adding up the whole text. It looks ahead to the end of the ring first, then
// back to the start.
int32_t QKField::getParagraphY(QKParagraph *paragraph) const {
    QKParagraph *top = m_top_paragraph != nullptr ? m_top_paragraph : m_paragraphs;
    if (top == nullptr)
        return 0;
    int32_t y = m_top_y;
    QKParagraph *p = top;
    do {
        if (p == paragraph)
            return y;
        y += p->getHeight(m_fixed_line_height);
        p = p->nextParagraph();
    } while (p != m_paragraphs && p != top);
    // Above the top paragraph.
    y = m_top_y;
    // Walking back subtracts the height of each paragraph stepped onto. If the paragraph is not in
    // the ring, the result is the position of the first paragraph.
    for (p = top; p != m_paragraphs;) {
        p = p->prevParagraph();
        y -= p->getHeight(m_fixed_line_height);
        if (p == paragraph)
            return y;
    }
    return y;
}

// The characters (grapheme clusters) of units [from, to) of a paragraph's text.
static int32_t Clusters(const QKParagraph *p, int32_t from, int32_t to) {
    if (to <= from)
        return 0;
    QKStringRange range = {0, 0};
    // If the cluster count can't be made, each unit counts as one character, so callers still get
    // a usable number.
    if (!QKStringUnmapIndices(p->getText(), kQKCharUnitGrapheme, uint32_t(from), uint32_t(to - from), range))
        return to - from;
    return int32_t(range.count);
}

// The unit index after n characters from a unit index of a paragraph, and how many of the n
// were left when its text ended.
static int32_t AdvanceClusters(const QKParagraph *p, int32_t from, int32_t &x_count) {
    int32_t length = int32_t(p->getLength());
    // x_count is left as it was here, so the caller can carry the whole count over the break into
    // the next paragraph.
    if (x_count <= 0 || from >= length)
        return std::min(from, length);
    int32_t available = Clusters(p, from, length);
    // With 5 one-unit characters, from 2 and a count of 10, 3 are used up, 7 are left in x_count
    // and the result is 5. An exact fit also ends here, with 0 left.
    if (x_count >= available) {
        x_count -= available;
        return length;
    }
    // The mapping works on cluster numbers counted from the start of the text, so the clusters
    // before the start are counted first. If units 0 and 1 form one cluster, moving one character
    // on from unit 2 maps cluster 1 and ends at unit 3.
    QKStringRange before = {0, 0}, range = {0, 0};
    QKStringUnmapIndices(p->getText(), kQKCharUnitGrapheme, 0, uint32_t(from), before);
    QKStringMapIndices(p->getText(), kQKCharUnitGrapheme, before.count, uint32_t(x_count), range);
    x_count = 0;
    return int32_t(range.start + range.count);
}

int32_t QKField::countCharsInRange(uint32_t card_id, int32_t start, int32_t end) {
    return countRingChars(getParagraphs(card_id), start, end);
}

// Adds up clusters paragraph by paragraph, plus one for each break inside the range. For "abc" and
// "de", the range 2 to 5 counts "c", the break and "d", which makes 3.
int32_t QKField::countRingChars(QKParagraph *ring, int32_t start, int32_t end) {
    if (ring == nullptr || end <= start)
        return 0;
    int32_t s = start, e = end, line = 0;
    QKParagraph *p = locateParagraph(ring, s, e, line);
    int32_t count = 0;
    for (;;) {
        int32_t length = int32_t(p->getLength());
        count += Clusters(p, s, std::min(e, length));
        // An end equal to the length stops before the break, so the break counts only when the
        // range passes it. The last paragraph has no break to count.
        if (e <= length || p->nextParagraph() == ring)
            break;
        count += 1; // the break
        if (e != kQKFieldTextEnd)
            e -= length + 1;
        s = 0;
        p = p->nextParagraph();
    }
    return count;
}

void QKField::unitsToChars(uint32_t card_id, int32_t &x_start, int32_t &x_end) {
    // Both counts need the offsets in units, so the arguments are overwritten only after both are
    // made.
    int32_t before = countCharsInRange(card_id, 0, x_start);
    int32_t inside = countCharsInRange(card_id, x_start, x_end);
    x_start = before;
    x_end = before + inside;
}

// The unit offset n characters after an offset (each break one character), held to the end.
static int32_t AdvanceOffset(QKParagraph *ring, int32_t offset, int32_t n) {
    int32_t s = offset, e = offset, line = 0;
    QKParagraph *p = QKField::locateParagraph(ring, s, e, line);
    // For an offset within the text, this is where its paragraph starts. Positions returned by
    // AdvanceClusters are relative to the paragraph and are added to it.
    int32_t base = offset - s;
    for (;;) {
        int32_t at = AdvanceClusters(p, s, n);
        // Running out of characters exactly at a paragraph's end leaves the position before its
        // break. In "ab" and "cd" from 0, two characters give offset 2, three use the break and
        // give 3, and four give 4.
        if (n == 0 || p->nextParagraph() == ring)
            return base + at;
        n -= 1; // the break
        base += LengthWithBreak(p);
        s = 0;
        p = p->nextParagraph();
        if (n == 0)
            return base;
    }
}

// first_char and last_char count from the incoming x_start, not from the start of the text. A
// last_char not above first_char gives an empty range at the new start.
void QKField::charsToUnits(uint32_t card_id, int32_t &x_start, int32_t &r_end, int32_t first_char,
                           int32_t last_char) {
    QKParagraph *ring = getParagraphs(card_id);
    if (ring == nullptr) {
        r_end = x_start;
        return;
    }
    // x_start is both input and output. Both ends are measured from this saved value, or the end
    // would be counted from the start already moved.
    int32_t base = x_start;
    x_start = AdvanceOffset(ring, base, std::max(first_char, 0));
    r_end = last_char <= first_char ? x_start : AdvanceOffset(ring, base, last_char);
}

// ---------------------------------------------------------------------------------------
// Replacing.

// The card a text operation works on: none with sharedText, else the given or current one.
static uint32_t ResolveCard(QKField &field, uint32_t card_id) {
    if (field.getFlag(kQKFieldFlagSharedText))
        return 0;
    return card_id != 0 ? card_id : field.getCurrentCardId();
}

// True only when the ring in question is the live m_paragraphs of an open field. With shared text
// the id doesn't matter, as one text serves every card. Callers use it to decide whether anchors,
// layout and drawing have to follow a change.
bool QKField::isCurrentCard(uint32_t card_id) const {
    if (getOpenCount() == 0 || m_paragraphs == nullptr || m_card_data == nullptr)
        return false;
    return getFlag(kQKFieldFlagSharedText) || card_id == m_card_data->getId();
}

void QKField::forgetFoundText() {
    m_found_start = m_found_length = 0;
    // The shared find state is cleared only if it names this field, so text found in another field
    // stays marked.
    if (QKtextstate.found == this)
        QKtextstate.found = nullptr;
}

void QKField::dropSelectionMarks() {
    // A ring the last drop cleared holds none until a paragraph says it took one.
    QKParagraph *p = m_marks_clean_ring != m_paragraphs ? m_paragraphs : nullptr;
    // Remembering the cleared ring lets the next call skip the walk, so repeated edits of a long
    // text don't visit every paragraph each time.
    m_marks_clean_ring = m_paragraphs;
    if (p != nullptr) {
        do {
            if (p->isPartOfSelection() || p->hasSelection())
                p->clearSelection();
            p = p->nextParagraph();
        } while (p != m_paragraphs);
    }
    m_selection_first = m_selection_last = nullptr;
}

// A paragraph about to be deleted stops being an anchor: its place goes to the keeper.
void QKField::replaceAnchor(QKParagraph *gone, QKParagraph *keeper) {
    // Must run before the paragraph is deleted or joined away, as it compares against the pointer
    // and redirects what still refers to it. Losing either end of the selection drops both, so the
    // pair is never left half set.
    editForgetOffset();
    if (m_top_paragraph == gone)
        m_top_paragraph = keeper;
    if (m_focus_paragraph == gone)
        m_focus_paragraph = keeper;
    if (m_selection_first == gone || m_selection_last == gone)
        m_selection_first = m_selection_last = nullptr;
}

// Deletes units [start, end) of a ring (end within the text): the paragraph holding start,
// with the offset of start in it; whole paragraphs in between go, the one holding the end is
// joined to it. r_structure tells whether paragraphs went.
QKParagraph *QKField::deleteRangeOfRing(QKParagraph *ring, int32_t start, int32_t end, int32_t &r_offset,
                                        bool &r_structure) {
    // Traced on "abc", "de", "fg", "hi" with the range 1 to 8: "bc" goes and 5 units remain, "de"
    // goes whole and leaves 2, then one break and "f" go, and the join leaves "ag", "hi". The head
    // of the ring is never removed, so the caller's ring pointer stays valid.
    editForgetOffset();
    int32_t s = start, e = end, line = 0;
    QKParagraph *p = locateParagraph(ring, s, e, line);
    int32_t rest = e - s;
    // This is the part of the range inside the first paragraph's own text. It is 0 when the range
    // starts at the break, and the loop below then begins with that break.
    int32_t here = std::min(rest, int32_t(p->getLength()) - s);
    if (here > 0)
        p->deleteRange(s, s + here);
    rest -= std::max(here, 0);
    while (rest > 0) {
        QKParagraph *next = p->nextParagraph();
        // Reaching the head again means the range ran past the last paragraph, where there is no
        // break left to remove.
        if (next == ring)
            break;
        int32_t next_length = int32_t(next->getLength());
        // The break before it, its text and its own break: the whole paragraph goes.
        if (rest >= next_length + 2 && next->nextParagraph() != ring) {
            replaceAnchor(next, p);
            next->remove(ring);
            delete next;
            // Two breaks surround the paragraph, but only one goes with it. The other still
            // separates this paragraph from the next one and stays part of the remaining range. A
            // last paragraph has no break of its own, so it is never taken this way but joined
            // below.
            rest -= next_length + 1;
            r_structure = true;
            continue;
        }
        // The break between the two paragraphs is the first unit left to delete. The join below
        // carries it out, after the start of the next paragraph's text has been cut.
        rest -= 1;
        int32_t cut = std::min(rest, next_length);
        if (cut > 0)
            next->deleteRange(0, cut);
        replaceAnchor(next, p);
        p->joinNext(true);
        r_structure = true;
        break;
    }
    r_offset = s;
    return p;
}

// Whether any paragraph of the ring holds part of a selection.
static bool AnySelectionMarks(QKParagraph *ring) {
    if (QKParagraph *p = ring) {
        do {
            if (p->isPartOfSelection() || p->hasSelection())
                return true;
            p = p->nextParagraph();
        } while (p != ring);
    }
    return false;
}

// Edits the paragraphs in place, on the live ring or on another card's. For the live ring the
// order matters: marks are read and cleared, the affected paragraphs leave the totals, the text
// changes, the totals and scrollbars are brought up to date, and only then are positions read for
// drawing.
bool QKField::replaceTextRange(uint32_t card_id, int32_t start, int32_t end, QKStringRef text, bool keep_undo) {
    editForgetOffset();
    setState(false, kQKFieldStateChanged);
    // Without keep_undo the whole undo list goes, including entries for other objects.
    if (!keep_undo && QKundolist != nullptr)
        QKundolist->freeAll();
    uint32_t id = ResolveCard(*this, card_id);
    bool current = isCurrentCard(id);
    QKParagraph *ring = current ? m_paragraphs : getParagraphs(id != 0 ? id : getCurrentCardId());
    if (ring == nullptr)
        return true;
    // Found text, a selection or a caret drawn elsewhere goes with the change: then the whole
    // field is redrawn, else only what changed.
    bool marks_elsewhere = false;
    if (current) {
        // Has to be worked out before the two calls below, which clear the very state it looks at.
        marks_elsewhere = m_found_length != 0 || (m_marks_clean_ring != m_paragraphs && AnySelectionMarks(m_paragraphs)) ||
                          getStateBits(kQKObjectStateFocused);
        forgetFoundText();
        dropSelectionMarks();
    }
    // countCharacters includes a break after the last paragraph, which is not part of the text, so
    // the real end is one less.
    if (end == kQKFieldTextEnd)
        end = countCharacters(ring) - 1;
    start = std::max(start, 0);
    // A reversed range becomes an empty one at the start, so nothing is deleted and the text is
    // simply inserted.
    if (end < start)
        end = start;
    // The paragraphs from the one holding the start to the one holding the end leave the
    // totals before the change and come back laid out after it.
    QKFieldTotalsWindow window;
    if (current) {
        int32_t s0 = start, e0 = end, line = 0;
        QKParagraph *first = locateParagraph(ring, s0, e0, line);
        QKParagraph *holding = first;
        // Follows the rule of locateParagraph: an end on a break stays with the paragraph before
        // it, while an end right after the break brings in the next paragraph, whose text will be
        // joined.
        for (int32_t rest = e0; holding != nullptr && rest >= LengthWithBreak(holding) &&
                                holding->nextParagraph() != ring;)
            rest -= LengthWithBreak(holding), holding = holding->nextParagraph();
        window.take(*this, first, holding);
    }
    int32_t s = 0;
    bool structure = false;
    QKParagraph *p = deleteRangeOfRing(ring, start, end, s, structure);
    p->setOwner(this);
    // insertText is given no position, so the caret marks where the new text goes: the point where
    // the range was deleted.
    p->setCaret(s);
    QKParagraph *last = p;
    if (text != nullptr && !QKStringIsEmpty(text)) {
        if (p->insertText(text))
            structure = true;
        // The paragraph holding the new end: the one whose caret ends the insertion.
        while (last->getSelectionStart() == kQKParagraphNone && last->nextParagraph() != ring)
            last = last->nextParagraph();
        // Paragraphs created by the insertion join a live ring, so they need this field as owner
        // and must be opened with its font like the others. If only the deletion changed the
        // structure, last is still p and the loop does nothing.
        if (structure && current)
            for (QKParagraph *q = p->nextParagraph(); q != last->nextParagraph(); q = q->nextParagraph()) {
                q->setOwner(this);
                if (!q->isOpen())
                    q->open(getFont());
                if (q == last)
                    break;
            }
    }
    // A ring that isn't live has no totals, scrollbars or drawing to keep up, so the change is
    // complete here.
    if (!current)
        return true;
    // Only paragraphs that changed are laid out again, and the totals follow by difference.
    int32_t height_before = m_text_height, vscroll_before = m_vscroll, hscroll_before = m_hscroll;
    uint16_t width_before = m_formatted_width;
    m_focus_paragraph = last;
    window.restore(*this);
    resetScrollbars(false);
    // Read only after the paragraphs are laid out and the scrollbars reset, since both can change
    // the heights and m_top_y it is computed from.
    m_focus_y = getParagraphY(m_focus_paragraph);
    // The paragraphs after the change stay where they were unless paragraphs came or went or
    // the text's extent or scroll moved: then only the changed paragraph's band is redrawn.
    if (marks_elsewhere || structure || p != last || m_text_height != height_before ||
        m_formatted_width != width_before || m_vscroll != vscroll_before || m_hscroll != hscroll_before) {
        redrawAll();
        return true;
    }
    redrawParagraphBand(getParagraphY(p), editParagraphHeight(p));
    return true;
}

// The text cut into paragraphs owned by the field: at every line feed, or with join only at
// two in a row (the pair consumed; a single one becomes a space).
static QKParagraph *ParagraphsOfText(QKField *field, QKStringRef text, bool join) {
    // "a\nb\n\nc" gives "a", "b", "" and "c" without join, and "a b" and "c" with it. A null or
    // empty text gives one empty paragraph, and without join a final line feed leaves an empty
    // last one.
    QKParagraph *head = nullptr;
    uint32_t length = text != nullptr ? QKStringGetLength(text) : 0;
    uint32_t i = 0;
    for (;;) {
        uint32_t piece = i;
        uint32_t end = i;
        QKStringRef content = nullptr;
        if (!QKStringCreateMutable(0, content))
            break;
        bool more = false;
        while (end < length) {
            char16_t unit = QKStringGetCharAtIndex(text, end);
            if (unit != 10) {
                end++;
                continue;
            }
            if (!join) {
                more = true;
                break;
            }
            // The pair is found from left to right, so of three line feeds in a row the first two
            // end the paragraph and the third becomes a space at the start of the next.
            if (end + 1 < length && QKStringGetCharAtIndex(text, end + 1) == 10) {
                more = true;
                break;
            }
            QKStringAppendSubstring(content, text, piece, end - piece);
            QKStringAppendNativeChar(content, ' ');
            piece = ++end;
        }
        // Limits the last piece to the room left below the paragraph maximum. The inner min keeps
        // the unsigned subtraction from wrapping when joined pieces have already filled the
        // paragraph. Units beyond the limit are dropped, as the next paragraph starts after the
        // break.
        uint32_t count = std::min(end - piece, kQKParagraphMaxLength - 1 - std::min(QKStringGetLength(content),
                                                                                   kQKParagraphMaxLength - 1));
        QKStringAppendSubstring(content, text, piece, count);
        QKParagraph *p = new (std::nothrow) QKParagraph(field);
        if (p == nullptr) {
            QKValueRelease(content);
            break;
        }
        p->setText(content);
        QKValueRelease(content);
        p->appendTo(head);
        if (!more)
            break;
        i = end + (join ? 2 : 1);
    }
    return head;
}

bool QKField::setText(uint32_t card_id, QKStringRef text, bool join_single_breaks) {
    setState(false, kQKFieldStateChanged);
    if (getOpenCount() != 0) {
        // Undo entries are dropped only if they belong to this field, unlike replaceTextRange,
        // which can empty the list whatever object it holds.
        if (QKundolist != nullptr && QKundolist->getObject() == this)
            QKundolist->freeAll();
        forgetFoundText();
        dropSelectionMarks();
    }
    QKParagraph *ring = ParagraphsOfText(this, text, join_single_breaks);
    // A field needs at least one paragraph, so if none could be built, a single empty one is
    // tried.
    if (ring == nullptr)
        ring = new (std::nothrow) QKParagraph(this);
    if (ring == nullptr)
        return true;
    setParagraphs(ring, card_id, false);
    return true;
}

static void DeleteRing(QKParagraph *&x_ring) {
    // remove moves x_ring on when its head goes and leaves it null after the last paragraph. The
    // loop depends on that to end, and the caller's pointer ends up null.
    while (x_ring != nullptr) {
        QKParagraph *p = x_ring;
        p->remove(x_ring);
        delete p;
    }
}

void QKField::setParagraphs(QKParagraph *paragraphs, uint32_t card_id, bool keep_first_style) {
    setParagraphsOfRange(paragraphs, card_id, kQKFieldWholeText, kQKFieldWholeText, keep_first_style);
}

// Takes over the given ring: its paragraphs become part of the field's text or are deleted. Both
// bounds at kQKFieldWholeText replace everything; otherwise the range is clamped to the text.
// keep_first_style is passed to the join between the text before the range and the first new
// paragraph.
void QKField::setParagraphsOfRange(QKParagraph *paragraphs, uint32_t card_id, uint32_t start, uint32_t end,
                                   bool keep_first_style) {
    if (paragraphs == nullptr)
        return;
    editForgetOffset();
    for (QKParagraph *p = paragraphs;;) {
        p->setOwner(this);
        p = p->nextParagraph();
        if (p == paragraphs)
            break;
    }
    uint32_t id = ResolveCard(*this, card_id);
    QKCardData *record = getCardDataRecord(m_card_data, id, true);
    if (record == nullptr) {
        DeleteRing(paragraphs);
        return;
    }
    // The card's text can be in one of three places: the live ring, the ring kept for the previous
    // card, or the card's record. The ring is taken from one of them, and the result must go back
    // to the same one at the end.
    bool current = isCurrentCard(id) && record == m_card_data;
    bool previous = m_previous_paragraphs != nullptr && record == m_previous_card_data;
    QKParagraph *old = current ? m_paragraphs : previous ? m_previous_paragraphs : nullptr;
    if (old == nullptr) {
        record->getParagraphs();
        old = record->takeParagraphs();
    }
    // The live ring is closed and every pointer into it cleared before its paragraphs are deleted
    // or relinked, so none is left pointing at a deleted paragraph.
    if (current) {
        closeParagraphs(old);
        m_paragraphs = nullptr;
        forgetLayoutTally();
        noteSelectionMarks();
        m_top_paragraph = m_focus_paragraph = nullptr;
        m_selection_first = m_selection_last = nullptr;
    }
    QKParagraph *result;
    if (start == kQKFieldWholeText && end == kQKFieldWholeText) {
        DeleteRing(old);
        result = paragraphs;
    } else {
        // The range goes first, then the new ring is put between the halves at its start.
        int32_t total = countCharacters(old) - 1;
        // The bounds are held to the text and the end to no less than the start, so out-of-range
        // values become a valid, possibly empty, range.
        int32_t from = std::min(int32_t(start), total);
        int32_t to = std::max(std::min(int32_t(end), total), from);
        int32_t s = 0;
        bool structure = false;
        QKParagraph *at = deleteRangeOfRing(old, from, to, s, structure);
        // Replacing units 1 to 3 of "abcd" with "X" and "Y" leaves "ad" after the deletion, split
        // here into "a" and "d". Linked as "a", "X", "Y", "d" and joined at both seams, the result
        // is "aX" and "Yd".
        QKParagraph *second = at->split(s);
        // The last new paragraph has to be found now, while prev of the first still leads round
        // the new ring. Once linked into the old ring, it would lead to at.
        QKParagraph *last = static_cast<QKParagraph *>(paragraphs->prev());
        // at, paragraphs..., last, second
        second->remove(old);
        at->append(paragraphs);
        last->append(second);
        at->joinNext(keep_first_style);
        // With a single new paragraph, the join above has already absorbed it into at, so last no
        // longer points to a paragraph of the ring. The second join must then start from at: "a",
        // "X", "d" become "aX", "d" and then "aXd".
        if (last != at && at->nextParagraph() == second)
            last = at;
        last->joinNext(true);
        last->mergeEqualBlocks();
        at->mergeEqualBlocks();
        result = old;
    }
    if (current) {
        m_paragraphs = result;
        forgetLayoutTally();
        noteSelectionMarks();
        uint32_t opens = getOpenCount();
        openParagraphs();
        adjustOpenCount(int32_t(opens));
        relayout(true);
        redrawAll();
    } else if (previous) {
        m_previous_paragraphs = result;
    } else {
        record->setParagraphs(result);
    }
}

// Inserts copies, so the given ring stays with the caller. A selection inside the focused
// paragraph is replaced; otherwise the copies go in at its caret.
void QKField::insertParagraphs(QKParagraph *paragraphs) {
    if (paragraphs == nullptr || m_paragraphs == nullptr)
        return;
    editForgetOffset();
    QKParagraph *focus = m_focus_paragraph != nullptr ? m_focus_paragraph : m_paragraphs;
    int32_t caret = 0;
    for (QKParagraph *p = m_paragraphs; p != focus; p = p->nextParagraph())
        caret += LengthWithBreak(p);
    int32_t start = caret, end = caret;
    int32_t s = 0, e = 0;
    focus->getSelection(s, e);
    if (s != kQKParagraphNone && e != kQKParagraphNone && s != e) {
        // The two ends of a selection may come in either order, so the smaller becomes the start.
        start = caret + std::min(s, e);
        end = caret + std::max(s, e);
    } else {
        start = end = caret + focus->getCaret();
    }
    bool visible = getFlag(kQKObjectFlagVisible);
    setFlag(false, kQKObjectFlagVisible);
    QKParagraph *copies = nullptr;
    int32_t inserted = 0;
    QKParagraph *p = paragraphs;
    do {
        QKParagraph *copy = new (std::nothrow) QKParagraph(*p);
        if (copy == nullptr)
            break;
        copy->setOwner(this);
        copy->appendTo(copies);
        inserted += LengthWithBreak(copy);
        p = p->nextParagraph();
    } while (p != paragraphs);
    if (copies != nullptr)
        setParagraphsOfRange(copies, 0, uint32_t(start), uint32_t(end), false);
    // Puts back the value saved above, so a field that was hidden stays hidden.
    setFlag(visible, kQKObjectFlagVisible);
    // The caret after the inserted text.
    int32_t at = start + std::max(inserted - 1, 0), at_end = at, line = 0;
    // The focus has to be looked up again, as the replacement cleared it and the joins absorbed
    // some of the copies.
    if (QKParagraph *where = locateParagraph(m_paragraphs, at, at_end, line)) {
        m_focus_paragraph = where;
        where->setCaret(at);
        where->setSelection(at, at, false, false);
        m_focus_y = getParagraphY(where);
    }
    setState(true, kQKFieldStateChanged);
    redrawAll();
}

// When added is above 0, the last added units of the marked value's text are first appended to the
// field, so that a range reaching past its old end exists. For "a,b,," and added 2, ",," is
// appended. The range itself is passed on unchanged, and with added 0 the field isn't touched or
// even needed.
bool QKFieldChunkResolveRange(QKExecutionContext &ctx, QKField *field, uint32_t part, const QKExecValue &marked,
                              uint32_t start, uint32_t end, uint32_t added, uint32_t &r_start, uint32_t &r_end) {
    r_start = start;
    r_end = end;
    if (added == 0)
        return true;
    QKValueRef value = nullptr;
    QKStringRef text = nullptr, tail = nullptr;
    QKExecValue copy = kQKExecValueNone;
    // The conversion gets a copy, as marked belongs to the caller and is const.
    QKExecValueCopy(marked, copy);
    bool ok = field != nullptr && QKExecValueToValue(ctx, copy.kind, &copy, value) &&
              ctx.convertToString(value, text);
    QKValueRelease(value);
    if (ok) {
        uint32_t length = QKStringGetLength(text);
        // Held to the text's length, so the subtraction below can't wrap.
        uint32_t count = added < length ? added : length;
        ok = QKStringCopySubstring(text, length - count, count, tail) &&
             field->replaceTextRange(part, kQKFieldTextEnd, kQKFieldTextEnd, tail, false);
    }
    QKValueRelease(tail);
    QKValueRelease(text);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

// ---------------------------------------------------------------------------------------
// Sorting.

bool QKField::sortText(QKExecutionContext &ctx, uint32_t card_id, uint32_t chunk_kind, uint32_t direction,
                       uint32_t sort_type, QKExpression *key) {
    uint32_t id = ResolveCard(*this, card_id);
    // These three kinds are sorted by relinking the paragraph objects themselves. Any other kind
    // goes through plain text, which replaces the paragraphs with new ones.
    if (chunk_kind != kQKFieldSortField && chunk_kind != kQKFieldSortLine && chunk_kind != kQKFieldSortParagraph)
        return sortPlainText(ctx, id, chunk_kind == kQKFieldSortItem, direction, sort_type, key);
    QKParagraph *ring = getParagraphs(id != 0 ? id : getCurrentCardId());
    if (ring == nullptr)
        return true;
    // Every paragraph but an empty last one takes part.
    uint32_t count = 0;
    QKParagraph *p = ring;
    do {
        count++;
        p = p->nextParagraph();
    } while (p != ring);
    QKParagraph *tail = static_cast<QKParagraph *>(ring->prev());
    // A text that ends in a line break has an empty last paragraph, which would otherwise be
    // sorted among the lines. "b", "a", "" is sorted as two lines and becomes "a", "b", "". A lone
    // empty paragraph still counts.
    bool skip_last = count > 1 && tail->getLength() == 0;
    if (skip_last)
        count--;
    QKParagraph **order = nullptr;
    QKStringRef *texts = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKParagraph *), order) || !QKMemoryNewArray(count, sizeof(QKStringRef), texts)) {
        QKMemoryDeleteArray(order);
        return false;
    }
    p = ring;
    for (uint32_t i = 0; i < count; i++, p = p->nextParagraph()) {
        order[i] = p;
        // The extra reference keeps each string alive while the keys run, even if a handler
        // deletes its paragraph.
        texts[i] = QKValueRetain(p->getText());
    }
    // The keys may run handlers that change or delete the field: it is held by handle, and
    // the card's paragraphs must still be the ones ordered.
    QKObjectHandle *self = getHandle(); // one reference of its own
    uint32_t *indexes = nullptr;
    bool sorted = QKFieldSortItemsHook(ctx, texts, count, direction, sort_type, key, indexes);
    for (uint32_t i = 0; i < count; i++)
        QKValueRelease(texts[i]);
    QKMemoryDeleteArray(texts);
    // After the hook, this field may no longer exist. The handle is asked first, and the tests
    // below stop before using any member if it is gone.
    bool alive = self == nullptr || self->exists();
    if (self != nullptr)
        self->release();
    bool intact = alive && sorted && getParagraphs(id != 0 ? id : getCurrentCardId()) == ring;
    if (intact) {
        // The paragraphs counted must all still be in the ring.
        uint32_t seen = 0;
        QKParagraph *q = ring;
        // The walk gives up once it has passed the expected number, so a ring that has grown a lot
        // isn't walked to its end.
        do {
            seen++;
            q = q->nextParagraph();
        } while (q != ring && seen <= count + 1);
        intact = seen == count + (skip_last ? 1 : 0);
    }
    if (!intact) {
        QKMemoryDeleteArray(order);
        QKMemoryDeleteArray(indexes);
        // This error is for a sort that succeeded but whose field changed or went away. When the
        // hook itself failed, only false is returned.
        if (sorted)
            ctx.legacyThrow(kQKExecErrorFieldSortChanged);
        return false;
    }
    bool current = isCurrentCard(id);
    editForgetOffset();
    if (current)
        closeParagraphs(ring);
    // Unlinked one by one, then relinked in key order with the empty last one at the end.
    QKParagraph *head = ring;
    // Once the counted paragraphs are out, head is the skipped empty one, or null if none was
    // skipped.
    for (uint32_t i = 0; i < count; i++)
        order[i]->remove(head);
    QKParagraph *result = nullptr;
    // For "b", "c", "a" in ascending order, indexes holds 2, 0, 1, so the third paragraph is
    // linked first.
    for (uint32_t i = 0; i < count; i++)
        order[indexes[i]]->appendTo(result);
    if (head != nullptr)
        head->appendTo(result);
    QKMemoryDeleteArray(order);
    QKMemoryDeleteArray(indexes);
    if (current) {
        // The head of the ring has usually changed, so whichever place held the old ring must be
        // given the new head.
        m_paragraphs = result;
        forgetLayoutTally();
        noteSelectionMarks();
        uint32_t opens = getOpenCount();
        openParagraphs();
        adjustOpenCount(int32_t(opens));
        relayout(true);
        redrawAll();
    } else if (m_previous_paragraphs == ring) {
        m_previous_paragraphs = result;
    } else if (QKCardData *record = getCardDataRecord(m_card_data, id != 0 ? id : getCurrentCardId(), false)) {
        record->setParagraphs(result);
    }
    return true;
}

// The plain text split by the context's line (or item) delimiter, sorted and set again.
bool QKField::sortPlainText(QKExecutionContext &ctx, uint32_t card_id, bool by_items, uint32_t direction,
                            uint32_t sort_type, QKExpression *key) {
    QKStringRef delimiter = by_items ? ctx.itemDelimiter : ctx.lineDelimiter;
    // An empty delimiter is refused. Its length of 0 would keep the split loop below from moving
    // past a match.
    if (delimiter == nullptr || QKStringIsEmpty(delimiter))
        return false;
    QKStringRef text = nullptr;
    if (!exportPlainText(card_id, 0, kQKFieldTextEnd, text))
        return false;
    QKStringOptions options = ctx.getStringOptions();
    uint32_t length = QKStringGetLength(text), step = QKStringGetLength(delimiter);
    // The pieces between delimiters; a trailing delimiter makes no empty last piece.
    std::vector<QKStringRef> items;
    bool ok = true, trailing = false;
    for (uint32_t from = 0; ok && from <= length;) {
        uint32_t at = 0;
        bool found = QKStringFirstIndexOf(text, delimiter, from, options, at);
        uint32_t stop = found ? at : length;
        // "b,a," gives the pieces "b" and "a", with the final delimiter noted and put back after
        // sorting, so the result is "a,b,". An empty text has no pieces yet at this point and so
        // still gives one empty piece.
        if (!found && from == length && !items.empty()) {
            trailing = true;
            break;
        }
        QKStringRef piece = nullptr;
        ok = QKStringCopySubstring(text, from, stop - from, piece);
        if (ok)
            items.push_back(piece);
        if (!found)
            break;
        from = stop + step;
    }
    QKValueRelease(text);
    QKObjectHandle *self = getHandle(); // one reference of its own
    uint32_t *order = nullptr;
    // The pieces are strings of their own, so handlers run by the key can change or delete the
    // field without affecting them.
    ok = ok && QKFieldSortItemsHook(ctx, items.data(), uint32_t(items.size()), direction, sort_type, key, order);
    bool alive = self == nullptr || self->exists();
    if (self != nullptr)
        self->release();
    QKStringRef sorted = nullptr;
    ok = ok && alive && QKStringCreateMutable(0, sorted);
    for (uint32_t i = 0; ok && i < items.size(); i++) {
        if (i != 0)
            QKStringAppend(sorted, delimiter);
        QKStringAppend(sorted, items[order[i]]);
    }
    if (ok && trailing)
        QKStringAppend(sorted, delimiter);
    for (QKStringRef item : items)
        QKValueRelease(item);
    QKMemoryDeleteArray(order);
    if (!ok) {
        QKValueRelease(sorted);
        if (!alive)
            ctx.legacyThrow(kQKExecErrorFieldSortChanged);
        return false;
    }
    // Join is off, so single line feeds in the sorted text remain paragraph breaks and don't turn
    // into spaces.
    setText(card_id, sorted, false);
    QKValueRelease(sorted);
    return true;
}

// ---------------------------------------------------------------------------------------
// Chunk strings.

uint32_t QKField::getChunkNumber(bool &r_card_field) {
    // r_card_field is set only when the field sits directly on a card and the stack uses HC
    // addressing, and it also selects the scope of the count. A field with another parent is
    // numbered on the stack's current card. With no card at all, the number is 0.
    QKObject *parent = getParent();
    QKStack *stack = getStack();
    r_card_field = parent != nullptr && parent->getType() == kQKObjectTypeCard && stack != nullptr &&
                   stack->getHCAddressing();
    QKCard *card = parent != nullptr && parent->getType() == kQKObjectTypeCard ? static_cast<QKCard *>(parent)
                   : stack != nullptr                                          ? stack->getCurrentCard()
                                                                               : nullptr;
    if (card == nullptr)
        return 0;
    uint16_t number = 0;
    card->countControls(kQKObjectTypeField, r_card_field ? kQKScopeCard : kQKScopeNone, this, number, false);
    return number;
}

bool QKField::formatCharChunk(int32_t start, int32_t end, QKStringRef &r_text, bool already_chars) {
    // Callers that already hold character counts must say so, or the numbers would be converted a
    // second time.
    if (!already_chars)
        unitsToChars(0, start, end);
    bool card_field = false;
    uint32_t number = getChunkNumber(card_field);
    // Offsets start at 0 with an exclusive end, while chunks start at 1 with an inclusive end, so
    // only the start is raised. The range 4 to 7 becomes "char 5 to 7", and an empty one at 4
    // becomes "char 5 to 4".
    return QKStringFormat(r_text, card_field ? "char %d to %d of card field %d" : "char %d to %d of field %d",
                          int(start + 1), int(end), int(number));
}

bool QKField::formatLineChunk(int32_t start, int32_t end, QKStringRef &r_text) {
    QKParagraph *ring = getParagraphs(0);
    int32_t first = 1, total = 0;
    QKParagraph *p = ring;
    if (p != nullptr) {
        for (;;) {
            total += LengthWithBreak(p);
            if (total > start || p->nextParagraph() == ring)
                break;
            first++;
            p = p->nextParagraph();
        }
    }
    int32_t last = first;
    while (p != nullptr && end > total && p->nextParagraph() != ring) {
        p = p->nextParagraph();
        total += LengthWithBreak(p);
        last++;
    }
    bool card_field = false;
    uint32_t number = getChunkNumber(card_field);
    if (last != first)
        return QKStringFormat(r_text, card_field ? "line %d to %d of card field %d" : "line %d to %d of field %d",
                              int(first), int(last), int(number));
    return QKStringFormat(r_text, card_field ? "line %d of card field %d" : "line %d of field %d", int(first),
                          int(number));
}

bool QKField::formatCharLoc(int32_t offset, QKStringRef &r_text) {
    // A closed field has no laid out position to report, so the answer is an empty string and not
    // an error.
    if (getOpenCount() == 0 || m_paragraphs == nullptr) {
        r_text = QKValueRetain(kQKEmptyString);
        return true;
    }
    int32_t s = offset, e = offset, line = 0;
    QKParagraph *p = locateParagraph(m_paragraphs, s, e, line);
    int32_t x = 0, y = 0;
    p->getIndexPosition(s, m_fixed_line_height, x, y);
    int32_t window_x = x + getTextOriginX();
    int32_t window_y = getParagraphY(p) + getTextOriginY() + y;
    return QKStringFormat(r_text, "%d,%d", int(window_x), int(window_y));
}

static bool Empty(QKStringRef &r_text) {
    r_text = QKValueRetain(kQKEmptyString);
    return true;
}

bool QKField::getFoundText(QKStringRef &r_text) {
    // A length of 0 means that nothing is found, which is an empty result and not a failure. The
    // other found text getters follow the same rule.
    if (m_found_length == 0)
        return Empty(r_text);
    return exportPlainText(0, m_found_start, m_found_start + m_found_length, r_text);
}

bool QKField::getFoundChunk(QKStringRef &r_text) {
    if (m_found_length == 0)
        return Empty(r_text);
    return formatCharChunk(m_found_start, m_found_start + m_found_length, r_text, false);
}

bool QKField::getFoundLine(QKStringRef &r_text) {
    if (m_found_length == 0)
        return Empty(r_text);
    // The start is passed for both ends, so the result names only the line where the found text
    // begins, even if it runs on into later lines.
    return formatLineChunk(m_found_start, m_found_start, r_text);
}

bool QKField::getFoundLoc(QKStringRef &r_text) {
    if (m_found_length == 0)
        return Empty(r_text);
    return formatCharLoc(m_found_start, r_text);
}

// The selected chunk counts characters; the line and the location units.
bool QKField::getSelectedChunk(QKStringRef &r_text) {
    int32_t start = 0, end = 0;
    if (!getSelectedRange(false, start, end, false, true))
        return Empty(r_text);
    // The range was requested in characters, so it must not be converted again.
    return formatCharChunk(start, end, r_text, true);
}

bool QKField::getSelectedLine(QKStringRef &r_text) {
    int32_t start = 0, end = 0;
    if (!getSelectedRange(false, start, end, false, false))
        return Empty(r_text);
    return formatLineChunk(start, end, r_text);
}

bool QKField::getSelectedLoc(QKStringRef &r_text) {
    int32_t start = 0, end = 0;
    if (!getSelectedRange(false, start, end, false, false))
        return Empty(r_text);
    return formatCharLoc(start, r_text);
}

// ---------------------------------------------------------------------------------------
// At a point.

bool QKField::locateCharAtPoint(int16_t x, int16_t y, bool whole_line, bool by_word, bool within_text,
                                bool with_break, int32_t &r_start, int32_t &r_end) {
    r_start = r_end = 0;
    if (getOpenCount() == 0 || m_paragraphs == nullptr)
        return false;
    int32_t tx = int32_t(x) - getTextOriginX();
    // Taking off m_top_y makes the height relative to the top paragraph, where the walk begins.
    // The offsets of the paragraphs before it are added up separately.
    int32_t ty = int32_t(y) - getTextOriginY() - m_top_y;
    QKParagraph *top = m_top_paragraph != nullptr ? m_top_paragraph : m_paragraphs;
    int32_t offset = 0;
    for (QKParagraph *p = m_paragraphs; p != top; p = p->nextParagraph())
        offset += LengthWithBreak(p);
    QKParagraph *p = top;
    for (;;) {
        int32_t height = p->getHeight(m_fixed_line_height);
        // The last paragraph takes any point below the text. A point above the top paragraph isn't
        // searched for further up but stays with the top one.
        if (ty < height || p->nextParagraph() == m_paragraphs)
            break;
        ty -= height;
        offset += LengthWithBreak(p);
        p = p->nextParagraph();
    }
    if (within_text && ty >= p->getHeight(m_fixed_line_height))
        return false;
    bool list = getFlag(kQKFieldFlagListBehavior);
    // In a list field, asking for a word gives the whole line.
    if (whole_line || (by_word && list)) {
        r_start = offset;
        r_end = offset + int32_t(p->getLength());
        if (with_break && !list && p->nextParagraph() != m_paragraphs)
            r_end++;
        // An empty line counts as nothing found unless its break is included: at offset 7 the
        // range is 7 to 7 and the result false, while with the break it is 7 to 8 and true. The
        // two offsets are set either way.
        return r_end > r_start;
    }
    int32_t s = 0, e = 0;
    p->getChunkAt(tx, ty, m_fixed_line_height, by_word, false, s, e);
    r_start = offset + s;
    r_end = offset + e;
    return r_end > r_start;
}

bool QKField::locateMouseChar(bool whole_line, bool by_word, bool at_click, bool within_text, bool with_break,
                              int32_t &r_start, int32_t &r_end) {
    // The click location is shared between fields, while the last mouse position is the field's
    // own.
    int16_t x = at_click ? QKclickloc.x : getLastMouseX();
    int16_t y = at_click ? QKclickloc.y : getLastMouseY();
    return locateCharAtPoint(x, y, whole_line, by_word, within_text, with_break, r_start, r_end);
}

bool QKField::getCharAtPoint(int16_t x, int16_t y, QKStringRef &r_text) {
    int32_t s = 0, e = 0;
    if (!locateCharAtPoint(x, y, false, false, true, false, s, e))
        return Empty(r_text);
    return exportPlainText(0, s, e, r_text);
}

bool QKField::getWordAtPoint(int16_t x, int16_t y, QKStringRef &r_text) {
    int32_t s = 0, e = 0;
    if (!locateCharAtPoint(x, y, false, true, true, false, s, e))
        return Empty(r_text);
    return exportPlainText(0, s, e, r_text);
}

bool QKField::getCharChunkAtPoint(int16_t x, int16_t y, QKStringRef &r_text) {
    int32_t s = 0, e = 0;
    if (!locateCharAtPoint(x, y, false, false, true, false, s, e))
        return Empty(r_text);
    return formatCharChunk(s, e, r_text, false);
}

bool QKField::getWordChunkAtPoint(int16_t x, int16_t y, QKStringRef &r_text) {
    int32_t s = 0, e = 0;
    if (!locateCharAtPoint(x, y, false, true, true, false, s, e))
        return Empty(r_text);
    return formatCharChunk(s, e, r_text, false);
}

bool QKField::getLineAtPoint(int16_t x, int16_t y, QKStringRef &r_text) {
    int32_t s = 0, e = 0;
    // The break isn't asked for, so a point on an empty line gives an empty string, as does a
    // point below the text.
    if (!locateCharAtPoint(x, y, true, false, true, false, s, e))
        return Empty(r_text);
    return formatLineChunk(s, e, r_text);
}

// ---------------------------------------------------------------------------------------
// Lines for the chunk layer.

bool QKFieldCopyLines(QKField &field, uint32_t card_id, uint32_t first, uint32_t last, QKStringRef &r_text,
                      uint32_t &r_offset) {
    r_text = nullptr;
    r_offset = 0;
    // Lines count from 1 and last is included. A request that goes beyond the last paragraph fails
    // as a whole and returns no partial text.
    if (first == 0 || last < first)
        return false;
    QKParagraph *ring = field.getParagraphs(card_id);
    if (ring == nullptr)
        return false;
    QKParagraph *p = ring;
    uint64_t offset = 0;
    for (uint32_t line = 1; line < first; line++) {
        offset += uint64_t(p->getLength()) + 1;
        p = p->nextParagraph();
        if (p == ring)
            return false;
    }
    QKParagraph *from = p;
    uint64_t units = p->getLength();
    // The narrow buffer is chosen only if every line in the range is native, as a single other
    // line needs the Unicode one.
    bool native = QKStringIsNative(p->getText());
    for (uint32_t line = first; line < last; line++) {
        p = p->nextParagraph();
        if (p == ring)
            return false;
        units += uint64_t(p->getLength()) + 1;
        native = native && QKStringIsNative(p->getText());
    }
    // The sums are made in 64 bits and checked here, so the narrowing below loses nothing and the
    // end of the range still fits a signed 32-bit offset.
    if (offset + units > 0x7ffffffe)
        return false;
    r_offset = uint32_t(offset);
    if (from == p)
        return QKStringCopy(from->getText(), r_text);
    QKStringRef text = nullptr;
    bool ok = native ? QKStringCreateMutable(uint32_t(units), text) : QKStringCreateMutableUnicode(uint32_t(units), text);
    for (QKParagraph *q = from; ok; q = q->nextParagraph()) {
        ok = QKStringAppend(text, q->getText());
        // Leaving before the line feed is added keeps a break from following the last line, which
        // matches the size counted above.
        if (q == p)
            break;
        ok = ok && QKStringAppendNativeChar(text, '\n');
    }
    // The caller gets a copy of the finished text, and the mutable buffer is released whether or
    // not that worked.
    ok = ok && QKStringCopy(text, r_text);
    QKValueRelease(text);
    return ok;
}
