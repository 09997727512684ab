// The range engine behind every character-range and line-range property: it turns a range
// of offsets into the paragraphs and runs it covers, reads an attribute over them (deciding
// whether the range is mixed), sets one on every paragraph or run (splitting runs at the
// range's two ends only), and brackets each change with an update that re-lays out what
// changed and redraws it.
//
// Walks visit only the paragraphs and runs of the range. Equal neighbouring runs are merged
// before each change, so repeated sets do not fragment a paragraph.
#include "text/field/field.h"

#include "script/execution_context.h"
#include "text/field/text_state.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t LengthWithBreak(const QKParagraph *p) {
    return int32_t(p->getLength()) + 1;
}

bool Failed(const QKExecutionContext &ctx) {
    return ctx.status == kQKExecutionStatusError;
}

bool ColorPresent(const QKFieldRangeValue &v) {
    return v.present || (v.color_name != nullptr && QKStringGetLength(v.color_name) != 0);
}

bool ColorNamed(const QKFieldRangeValue &v) {
    return v.color_name != nullptr && QKStringGetLength(v.color_name) != 0;
}

// Whether two values of a kind are equal (absent values already folded into a default).
bool SameValue(QKFieldRangeKind kind, const QKFieldRangeValue &a, const QKFieldRangeValue &b) {
    switch (kind) {
    case kQKFieldRangePlain:
        return a.number == b.number && a.reference == b.reference;
    case kQKFieldRangeByte:
        return uint8_t(a.number) == uint8_t(b.number);
    case kQKFieldRangeOptional:
        return a.present == b.present && (!a.present || a.number == b.number);
    case kQKFieldRangeColor: {
        bool a_present = ColorPresent(a), b_present = ColorPresent(b);
        if (!a_present || !b_present)
            return a_present == b_present;
        if (ColorNamed(a) || ColorNamed(b))
            return ColorNamed(a) && ColorNamed(b) && QKStringIsEqualTo(a.color_name, b.color_name, kQKStringOptionExact);
        return a.color.red == b.color.red && a.color.green == b.color.green && a.color.blue == b.color.blue;
    }
    case kQKFieldRangeList:
        return a.count == b.count &&
               (a.count == 0 || std::memcmp(a.items, b.items, size_t(a.count) * sizeof(uint16_t)) == 0);
    case kQKFieldRangeCodes:
        return a.count == b.count &&
               (a.count == 0 || std::memcmp(a.items, b.items, size_t(a.count) * sizeof(int32_t)) == 0);
    }
    return false;
}

// A run without the attribute counts as carrying the default.
void FoldDefault(QKFieldRangeKind kind, const QKFieldRangeValue *default_value, QKFieldRangeValue &x_value) {
    if (default_value == nullptr)
        return;
    if ((kind == kQKFieldRangeOptional && !x_value.present) || (kind == kQKFieldRangeColor && !ColorPresent(x_value)))
        x_value = *default_value;
}

// The run a read or a set starts at: for an empty range the empty run a set left at the
// start, when there is one (a second set over the range changes it rather than adding
// another); else the first run holding a unit at or after the start (at the paragraph's
// end, its last run).
QKBlock *FirstRunAt(QKParagraph *p, int32_t start, bool empty) {
    QKBlock *head = p->getBlocks(), *b = head;
    do {
        if ((empty && b->getIndex() == start && b->getLength() == 0) || b->getEnd() > start)
            return b;
        b = b->nextBlock();
    } while (b != head);
    return head->previousBlock();
}

uint16_t SaturatedHeight(int32_t height) {
    return uint16_t(std::clamp(height, 0, 0xffff));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Locating and brackets.

QKParagraph *QKField::locateRange(uint32_t card_id, int32_t &x_start, int32_t &x_end) {
    QKParagraph *ring = getParagraphs(getFlag(kQKFieldFlagSharedText) ? 0 : card_id);
    if (ring == nullptr)
        return nullptr;
    if (x_start < 0)
        x_start = 0;
    if (x_end < x_start)
        x_end = x_start;
    int32_t line = 0;
    return locateParagraph(ring, x_start, x_end, line);
}

int32_t QKField::rangeBandTop(QKParagraph *first) const {
    QKParagraph *top = m_top_paragraph != nullptr ? m_top_paragraph : m_paragraphs;
    if (top == nullptr)
        return 0;
    QKRectangle text = getTextRect();
    int32_t limit = int32_t(text.y) + int32_t(text.height) - getTextOriginY();
    int32_t y = m_top_y;
    QKParagraph *p = top;
    do {
        if (p == first)
            return y;
        if (y > limit)
            break;
        y += p->getHeight(m_fixed_line_height);
        p = p->nextParagraph();
    } while (p != m_paragraphs && p != top);
    // Past what shows: above the top paragraph the walk back gives its place, below it the
    // band is out of sight.
    for (QKParagraph *q = top; q != m_paragraphs;) {
        q = q->prevParagraph();
        if (q == first)
            return getParagraphY(first);
    }
    return std::max(y, limit + 1);
}

QKParagraph *QKField::beginRangeUpdate(bool whole, uint32_t card_id, int32_t &x_start, int32_t &x_end,
                                       QKFieldRangeUpdate &r_update) {
    r_update = {};
    r_update.hscroll = m_hscroll;
    r_update.vscroll = m_vscroll;
    r_update.selection_start = r_update.selection_end = -1;
    r_update.redraw = getRect();
    r_update.whole = whole;
    r_update.field = this;
    QKParagraph *ring = getParagraphs(getFlag(kQKFieldFlagSharedText) ? 0 : card_id);
    r_update.shown = getOpenCount() != 0 && ring != nullptr && ring == m_paragraphs;
    QKParagraph *first = locateRange(card_id, x_start, x_end);
    if (first == nullptr || !r_update.shown)
        return first;
    // The range's paragraphs leave the totals now and come back laid out at the end.
    QKParagraph *last = first;
    for (int32_t rest = x_end - LengthWithBreak(first); rest > 0 && last->nextParagraph() != ring;) {
        last = last->nextParagraph();
        rest -= LengthWithBreak(last);
    }
    r_update.totals.take(*this, first, last);
    if (!whole) {
        QKRectangle text = getTextRect();
        r_update.redraw = {text.x, int16_t(std::clamp(getTextOriginY() + rangeBandTop(first), -32768, 32767)),
                           text.width, 0};
        return first;
    }
    // The field holding the text selection gives it up while the whole text is laid out
    // again, and gets it back at the end.
    if (QKactivefield == this || getStateBits(kQKObjectStateFocused)) {
        int32_t start = 0, end = 0;
        if (getSelectedRange(false, start, end, false, false)) {
            r_update.selection_start = start;
            r_update.selection_end = end;
        }
        clearSelection(false, false);
    }
    resetLayoutAnchors();
    return first;
}

void QKField::noteParagraphChanged(QKFieldRangeUpdate &x_update, QKParagraph *paragraph) {
    if (paragraph == nullptr || !paragraph->isOpen())
        return;
    bool force = x_update.whole || paragraph->linesOutOfDate();
    if (paragraph->layoutIfNeeded(force, true))
        x_update.height_changed = true;
    else if (!x_update.whole)
        x_update.redraw.height =
            SaturatedHeight(int32_t(x_update.redraw.height) + paragraph->getHeight(m_fixed_line_height));
}

void QKField::endRangeUpdate(QKFieldRangeUpdate &x_update) {
    if (!x_update.shown || getOpenCount() == 0)
        return;
    if (!x_update.whole) {
        removeCaret();
        int32_t height_before = m_text_height;
        uint16_t width_before = m_formatted_width;
        x_update.totals.restore(*this);
        if (x_update.height_changed) {
            // The totals follow the new line counts, so that scrolling reaches all the text.
            resetScrollbars(false);
            x_update.redraw = getRect();
        } else if (m_text_height != height_before || m_formatted_width != width_before)
            resetScrollbars(false);
        if (x_update.redraw.height != 0)
            layerRedrawRect(x_update.redraw);
        // Only a field that shows its caret scrolls to it: one without the focus keeps its
        // scroll.
        placeCaret(getStateBits(kQKObjectStateFocused), false);
        return;
    }
    x_update.totals.restore(*this);
    resetScrollbars(false);
    hScroll(x_update.hscroll - m_hscroll, false);
    vScroll(x_update.vscroll - m_vscroll, false);
    resetScrollbars(false);
    if (x_update.selection_start >= 0)
        setSelectedRange(x_update.selection_start, x_update.selection_end, false, false);
    layerRedrawRect(x_update.redraw);
}

// ---------------------------------------------------------------------------------------
// Reads.

bool QKField::getRunPropertyOfRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                    QKFieldRunGetter getter, QKFieldRangeKind kind,
                                    const QKFieldRangeValue *default_value, bool &r_mixed, QKFieldRangeValue &r_value,
                                    QKNameRef key) {
    QKParagraph *ring = getParagraphs(getFlag(kQKFieldFlagSharedText) ? 0 : card_id);
    QKParagraph *p = locateRange(card_id, start, end);
    // No unit in the range: none in the first paragraph, and no paragraph after it reached
    // (so a range from a paragraph's end to its break, or beyond the text, is empty, as a set
    // over it is).
    bool empty = p != nullptr && std::min(end, int32_t(p->getLength())) <= start &&
                 (end <= LengthWithBreak(p) || p->nextParagraph() == ring);
    QKFieldRangeValue first = {};
    bool have = false;
    for (bool first_paragraph = true; p != nullptr; first_paragraph = false) {
        if (p->getBlocks() == nullptr)
            p->ensureBlocks();
        QKBlock *head = p->getBlocks();
        QKBlock *run = first_paragraph ? FirstRunAt(p, start, empty) : head;
        // A range of characters reads the runs that hold them: an empty run between two
        // others (the style a set over an empty range left there) has none.
        bool skip_empty = !empty && p->getLength() != 0;
        do {
            if (skip_empty && run->getLength() == 0) {
                run = run->nextBlock();
                continue;
            }
            QKFieldRangeValue value = {};
            getter(*run, ctx, key, value);
            if (Failed(ctx))
                return false;
            FoldDefault(kind, default_value, value);
            if (!have) {
                first = value;
                have = true;
            } else if (!SameValue(kind, first, value)) {
                r_mixed = true;
                return true;
            }
            run = run->nextBlock();
        } while (run != head && run->getIndex() < end);
        end -= LengthWithBreak(p);
        p = p->nextParagraph();
        if (end <= 0 || p == ring)
            break;
    }
    r_mixed = false;
    if (have)
        r_value = first;
    else if (default_value != nullptr)
        r_value = *default_value;
    else
        r_value = {};
    return true;
}

bool QKField::getParagraphPropertyOfRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          QKFieldParagraphGetter getter, QKFieldRangeKind kind, bool &r_mixed,
                                          QKFieldRangeValue &r_value) {
    QKParagraph *ring = getParagraphs(getFlag(kQKFieldFlagSharedText) ? 0 : card_id);
    QKParagraph *p = locateRange(card_id, start, end);
    if (p == nullptr) {
        r_mixed = false;
        r_value = {};
        return true;
    }
    QKFieldRangeValue first = {};
    getter(*p, ctx, first);
    if (QKExecutionStatusIsFailure(ctx.status))
        return false;
    // Every later paragraph compares with the first, an empty list included.
    for (;;) {
        end -= LengthWithBreak(p);
        p = p->nextParagraph();
        if (end <= 0 || p == ring)
            break;
        QKFieldRangeValue value = {};
        getter(*p, ctx, value);
        if (QKExecutionStatusIsFailure(ctx.status))
            return false;
        if (!SameValue(kind, first, value)) {
            r_mixed = true;
            return true;
        }
    }
    r_mixed = false;
    r_value = first;
    return true;
}

// ---------------------------------------------------------------------------------------
// Sets.

bool QKParagraph::setRunsOfRange(QKExecutionContext &ctx, int32_t start, int32_t end, QKFieldRunSetter setter,
                                 const void *value, QKNameRef key, bool &x_ok) {
    int32_t length = int32_t(getLength());
    start = std::clamp(start, 0, length);
    int32_t e = std::clamp(end, start, length);
    if (m_blocks == nullptr)
        ensureBlocks();
    mergeEqualBlocks();
    QKFont *font = fieldFont();
    bool split = false;
    QKBlock *run = FirstRunAt(this, start, start == e);
    for (;;) {
        if (run->getIndex() < start) {
            QKBlock *rest = run->split(start);
            if (rest == nullptr) {
                x_ok = false;
                break;
            }
            split = true;
            run = rest;
        }
        if (run->getEnd() > e) {
            if (run->split(e) == nullptr) {
                x_ok = false;
                break;
            }
            split = true;
        }
        // Closed around the change, so that opening again realises the font and measures anew.
        uint16_t opens = run->getOpenCount();
        for (uint16_t i = 0; i < opens; i++)
            run->close();
        setter(*run, ctx, value, key);
        for (uint16_t i = 0; i < opens; i++)
            run->open(font);
        if (Failed(ctx)) {
            x_ok = false;
            break;
        }
        if (!(run->getEnd() < e && run->getEnd() < length))
            break;
        run = run->nextBlock();
        if (run == m_blocks)
            break;
    }
    if (!x_ok)
        ctx.status = kQKExecutionStatusError;
    return split;
}

bool QKParagraph::setRunPropertyOfRange(QKExecutionContext &ctx, int32_t start, int32_t end, QKFieldRunSetter setter,
                                        const void *value, QKNameRef key, uint32_t options) {
    bool ok = true;
    bool split = setRunsOfRange(ctx, start, end, setter, value, key, ok);
    if (split || (options & kQKFieldRangeColors) == 0) {
        setNeedsLayout();
        markLinesOutOfDate();
    }
    return ok;
}

bool QKField::setRunPropertyOfRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                    uint32_t options, QKFieldRunSetter setter, const void *value, QKNameRef key) {
    if (getFlag(kQKFieldFlagSharedText))
        card_id = 0;
    bool whole = (options & kQKFieldRangeWhole) != 0;
    bool colors = (options & kQKFieldRangeColors) != 0;
    QKParagraph *ring = getParagraphs(card_id);
    QKFieldRangeUpdate update;
    QKParagraph *p = beginRangeUpdate(whole, card_id, start, end, update);
    bool ok = true;
    while (p != nullptr && start < LengthWithBreak(p)) {
        p->setOwner(this);
        bool split = p->setRunsOfRange(ctx, start, end, setter, value, key, ok);
        // A colour changes no layout unless a run was split; the lines are redrawn anyway.
        if (split || !colors) {
            p->setNeedsLayout();
            p->markLinesOutOfDate();
        } else
            p->markAllLinesDirty();
        if (!whole && p->isOpen() && update.shown)
            noteParagraphChanged(update, p);
        if (!ok)
            break;
        int32_t length = LengthWithBreak(p);
        end -= length;
        start = std::max(start - length, 0);
        p = p->nextParagraph();
        if (end <= 0 || p == ring)
            break;
    }
    endRangeUpdate(update);
    return ok;
}

bool QKField::setParagraphPropertyOfRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          bool whole, QKFieldParagraphSetter setter, const void *value) {
    QKParagraph *ring = getParagraphs(getFlag(kQKFieldFlagSharedText) ? 0 : card_id);
    QKFieldRangeUpdate update;
    QKParagraph *p = beginRangeUpdate(whole, card_id, start, end, update);
    bool ok = true;
    while (p != nullptr) {
        p->mergeEqualBlocks();
        setter(*p, ctx, value);
        if (Failed(ctx)) {
            // The paragraphs already set keep the value; the bracket is still closed, so the
            // selection comes back and the display shows what changed.
            ok = false;
            break;
        }
        p->releaseEmptyAttributes();
        if (whole) {
            p->setNeedsLayout();
            p->markLinesOutOfDate();
        }
        if (p->isOpen() && update.shown)
            noteParagraphChanged(update, p);
        end -= LengthWithBreak(p);
        p = p->nextParagraph();
        if (end <= 0 || p == ring)
            break;
    }
    endRangeUpdate(update);
    return ok;
}
