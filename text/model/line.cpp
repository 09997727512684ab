/*
 * Breaks a paragraph's blocks into lines and tab segments, places them on tab stops, maps between
 * text index and x, and draws them. setBlocks gives a line the blocks up to the paragraph's end
 * and makeSegments cuts them after each tab. fit then walks the segments and, when wrapping, lets
 * fitBlocks break one and answer a new line holding the rest. Lists are walked from a first to a
 * last pointer, both included, so those pointers must follow every split. layoutBlocks sets block
 * x positions and visual ends, so it must run before index lookups and drawing.
 */
#include "text/model/line.h"

#include "foundation/string.h"
#include "graphics/drawing_context.h"
#include "graphics/screen_scale.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Rounds up, so 120.2 becomes 121 and text never ends past the pixel position computed for it. The
// value must fit an int32_t, as converting a float outside that range is undefined.
int32_t CeilToInt(float value) {
    return int32_t(std::ceil(value));
}

QKBlock *NextBlock(const QKBlock *block) {
    return block->nextBlock();
}

bool BlockIsEmpty(const QKBlock *block) {
    return block->getLength() == 0;
}

// The end is exclusive: one past the block's last character, as an index into the paragraph's
// text.
int32_t BlockEnd(const QKBlock *block) {
    return block->getEnd();
}

// The alignment of segment n: the paragraph's list entry (the last one beyond it), else right
// in a right-to-left paragraph. Justified cells are laid out and drawn as left-aligned ones.
uint8_t SegmentAlignment(const QKParagraph *paragraph, uint32_t n, bool rtl) {
    const int32_t *alignments = nullptr;
    uint16_t count = 0;
    paragraph->getTabAlignments(alignments, count);
    int32_t alignment;
    // An empty list is handled first, so the array is read only when count is at least 1. With
    // alignments {0, 2}, segment 5 takes entry 1, which is right alignment.
    if (count == 0)
        alignment = rtl ? kQKTabAlignRight : kQKTabAlignLeft;
    else
        alignment = alignments[n < count ? n : count - 1u];
    // Negative values and anything from justify up become left, so the alignment switches in the
    // segment only have left, center and right to deal with.
    if (alignment < kQKTabAlignLeft || alignment >= kQKTabAlignJustify)
        return kQKTabAlignLeft;
    return uint8_t(alignment);
}

// Reads the grid flag that comes with the tab stops. This is a separate question from isVGrid,
// which decides the cell padding of segments.
bool ParagraphIsGrid(const QKParagraph *paragraph) {
    const uint16_t *stops = nullptr;
    uint16_t count = 0;
    bool grid = false;
    paragraph->getTabStops(stops, count, grid);
    return grid;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Tab stops

int32_t QKTabStopPositionIn(const uint16_t *stops, uint16_t count, bool grid, uint32_t segment, int32_t x) {
    if (segment == 0)
        return 0;
    // Starting from x means that a paragraph without stops still moves on: the last step turns x =
    // 40 into 41.
    int32_t result = x;
    if (count != 0) {
        int32_t last = stops[count - 1];
        // The distance between the last two stops is repeated beyond the list; a single stop
        // repeats its own distance from 0.
        int32_t interval = count >= 2 ? last - int32_t(stops[count - 2]) : last;
        // Grid columns go by segment number and ignore x, so long text does not push later cells
        // along. With stops {50, 120}, segment 2 starts at 120 and segment 3 at 120 + 1 * 70 =
        // 190.
        if (grid) {
            if (segment - 1 < count)
                result = stops[segment - 1];
            else
                result = int32_t(int64_t(last) + int64_t(segment - count) * interval);
        } else {
            // Outside a grid the first stop strictly beyond x is taken, which relies on the list
            // being ascending. With stops {100, 200}, x = 130 gives 200.
            bool found = false;
            for (uint16_t i = 0; i < count; i++) {
                if (stops[i] > x) {
                    result = stops[i];
                    found = true;
                    break;
                }
            }
            if (!found) {
                if (interval <= 0)
                    result = x;
                else {
                    // Rounds up to a whole number of intervals past the last stop: with stops
                    // {100, 200} and x = 230, (30 + 99) / 100 is 1 step, giving 300. The sum is
                    // done in 64 bits, and the cap leaves room for the x + 1 that may follow.
                    int64_t steps = x > last ? (int64_t(x) - last + interval - 1) / interval : 0;
                    result = int32_t(std::min<int64_t>(last + steps * interval, INT32_MAX - 1));
                }
            }
        }
    }
    if (result == x)
        result = x + 1;
    return result;
}

int32_t QKTabStopPosition(const QKLine *line, uint32_t segment, int32_t x) {
    // The first segment starts at 0 whatever the stops are; they are not asked for.
    if (segment == 0)
        return 0;
    const uint16_t *stops = nullptr;
    uint16_t count = 0;
    bool grid = false;
    line->getParagraph()->getTabStops(stops, count, grid);
    return QKTabStopPositionIn(stops, count, grid, segment, x);
}

// ---------------------------------------------------------------------------------------
// Lines

QKLine::QKLine(QKParagraph *paragraph) : m_paragraph(paragraph) {}

// The line holds plain pointers, so destroying it does not itself free its blocks or segments.
QKLine::~QKLine() = default;

// The old width is read before the reset so that the redraw width still covers text that was wider
// before. The segment pointers are cleared first because makeSegments appends after m_last_segment
// and would otherwise continue an old chain. Without measure_now the width stays 0 until fit runs.
void QKLine::setBlocks(QKBlock *first, bool measure_now) {
    float old_width = m_width;
    m_first_block = first;
    m_last_block = m_paragraph->getLastBlock();
    m_first_segment = nullptr;
    m_last_segment = nullptr;
    m_width = 0;
    m_ascent = 0;
    m_descent = 0;
    makeSegments();
    if (measure_now && m_first_segment != nullptr) {
        for (QKTabSegment *segment = m_first_segment;; segment = segment->nextSegment()) {
            segment->layoutBlocks();
            m_width += segment->getWidth();
            if (segment == m_last_segment)
                break;
        }
    }
    m_redraw_width = std::max(old_width, m_width);
}

// Walks the blocks, closing a segment at each tab; pending is the first block not yet in a
// segment. One block holding "ab", a tab and "cd" is split at 3, giving one segment for indices 0
// to 3 and another for 3 to 5. A block with several tabs is cut repeatedly, because the remainder
// of each split is the next block visited.
void QKLine::makeSegments() {
    QKParagraph *paragraph = m_paragraph;
    QKStringRef text = paragraph->getText();
    QKBlock *last = paragraph->getLastBlock();
    QKBlock *pending = m_first_block;
    auto emit = [&](QKBlock *segment_last) {
        QKTabSegment *segment = new QKTabSegment(this);
        segment->setBlocks(pending, segment_last);
        // Only the line's first segment goes through the paragraph's list; later ones are linked
        // behind their predecessor so they stay in text order.
        if (m_last_segment != nullptr)
            m_last_segment->append(segment);
        else
            segment->appendTo(paragraph->segmentList());
        if (m_first_segment == nullptr)
            m_first_segment = segment;
        m_last_segment = segment;
    };
    for (QKBlock *block = m_first_block; block != nullptr;) {
        int32_t end = BlockEnd(block);
        int32_t tab = -1;
        uint32_t found = 0;
        // An empty block is not searched, since it cannot hold a tab.
        if (end > block->getIndex() &&
            QKStringFirstIndexOfCharInRange(text, 9, uint32_t(block->getIndex()), uint32_t(end - block->getIndex()),
                                            kQKStringOptionExact, found))
            tab = int32_t(found);
        if (tab >= 0) {
            if (tab + 1 < end) {
                block->split(tab + 1);
                // Splitting the last block creates a new last block. Without this step the walk
                // would stop early and leave the text after the tab out of the line.
                if (block == last)
                    last = NextBlock(block);
            }
            emit(block);
            // When the text ends with a tab nothing is pending, so no empty segment is made after
            // it.
            pending = block == last ? nullptr : NextBlock(block);
        }
        if (block == last)
            break;
        block = NextBlock(block);
    }
    if (pending != nullptr)
        emit(last);
    m_last_block = last;
}

// The segments must already be linked from first to last. Each is pointed at this line, because
// fitBlocks and layoutBlocks reach the line and its metrics through the segment. The redraw width
// has to be saved before the width is cleared.
void QKLine::setSegments(QKTabSegment *first, QKTabSegment *last) {
    m_first_segment = first;
    m_last_segment = last;
    for (QKTabSegment *segment = first;; segment = segment->nextSegment()) {
        segment->setLine(this);
        if (segment == last)
            break;
    }
    m_first_block = first->getFirstBlock();
    m_last_block = last->getLastBlock();
    m_redraw_width = m_width;
    m_width = 0;
    m_ascent = 0;
    m_descent = 0;
}

// Goes through the segments in text order: each starts at the tab stop after the preceding text,
// is broken if wrapping, and gets a range. Mirroring, line alignment and block layout follow once
// the ranges are known. Fitting can change m_last_segment, so the loop reads it again after each
// call.
QKLine *QKLine::fit(bool wrap, float width, const QKBlockFitContext *context) {
    QKParagraph *paragraph = m_paragraph;
    bool rtl = paragraph->getEffectiveDirection() == 1;
    bool grid = ParagraphIsGrid(paragraph);
    QKLine *next_line = nullptr;
    m_width = 0;
    float x = 0;
    uint32_t n = 0;
    for (QKTabSegment *segment = m_first_segment; segment != nullptr; segment = segment->nextSegment(), n++) {
        int32_t start = QKTabStopPosition(this, n, CeilToInt(x));
        uint8_t alignment = SegmentAlignment(paragraph, n, rtl);
        segment->setAlignment(alignment);
        if (wrap) {
            // The room left never goes below zero, even when a tab stop lies beyond the wrap
            // width.
            next_line = segment->fitBlocks(std::max(width - float(start), 0.0f), context);
            // The whole segment went on to the next line.
            if (next_line != nullptr && next_line->getFirstSegment() == segment)
                break;
        }
        float w = segment->getWidth();
        // The range runs to the next segment's stop, computed from the same x that the next pass
        // will use, so neighbouring ranges meet without a gap.
        float end = float(QKTabStopPosition(this, n + 1, CeilToInt(float(start) + w)));
        // Outside a grid the last segment ends at its text, except when right-aligned in a
        // left-to-right paragraph or left-aligned in a right-to-left one. Those keep the range up
        // to the next stop, which gives them space to align in.
        if (segment == m_last_segment && !grid) {
            if (!(rtl || alignment == kQKTabAlignRight) || (rtl && alignment != kQKTabAlignLeft))
                end = float(start) + w;
        }
        m_width += end - float(start);
        segment->setRange(int16_t(start), int16_t(CeilToInt(end)));
        if (next_line != nullptr || segment == m_last_segment)
            break;
        x = float(start) + w;
    }
    if (rtl && m_first_segment != nullptr) {
        int32_t line_width = CeilToInt(m_width);
        for (QKTabSegment *segment = m_first_segment;; segment = segment->nextSegment()) {
            int16_t left = segment->getLeft();
            int16_t right = segment->getRight();
            segment->setRange(int16_t(line_width - right), int16_t(line_width - left));
            if (segment == m_last_segment)
                break;
        }
    }
    m_alignment_offset = 0;
    if (wrap && !grid) {
        switch (paragraph->getTextAlign()) {
        // Negative indents can widen the wrap width past what 16 bits hold: clamp.
        case 1:
            m_alignment_offset = QKScaleTruncateToInt16((width - m_width) / 2);
            break;
        case 2:
            m_alignment_offset = QKScaleTruncateToInt16(width - m_width);
            break;
        default:
            break;
        }
    }
    m_redraw_width = m_width;
    // layoutBlocks only ever raises the ascent and descent, so they must restart at 0 or a tall
    // block that has moved to the next line would still count here.
    m_ascent = 0;
    m_descent = 0;
    if (m_first_segment != nullptr) {
        for (QKTabSegment *segment = m_first_segment;; segment = segment->nextSegment()) {
            segment->layoutBlocks();
            if (segment == m_last_segment)
                break;
        }
    }
    return next_line;
}

void QKLine::getRange(int32_t &r_index, int32_t &r_length) const {
    r_index = m_first_block->getIndex();
    r_length = BlockEnd(m_last_block) - r_index;
}

// Finds the block that owns the index and adds its segment's text start. With blocks 0 to 4 and 4
// to 8, index 4 belongs to the second, or to the first when affinity is set, unless the first is
// at its segment's visual end. The last block accepts whatever remains, which ends the loop.
float QKLine::xOfIndex(int32_t index, bool affinity) const {
    for (QKBlock *block = m_first_block;; block = NextBlock(block)) {
        QKTabSegment *segment = block->getSegment();
        int32_t end = BlockEnd(block);
        bool take = block == m_last_block || index < end;
        if (!take && index == end && affinity && block != segment->getLastVisualBlock())
            take = true;
        if (take)
            return block->xOfIndex(index) + segment->getTextLeft();
    }
}

// Looks for a block whose span contains x, both edges included, so on a shared edge the block
// earlier in the text wins. Failing that, an x inside a segment's range but beside its text is
// given to the nearer piece of text.
int32_t QKLine::indexAtX(float x, bool leading, bool skip_zero_width_forward) const {
    QKBlock *taken = nullptr;
    QKTabSegment *taken_segment = nullptr;
    QKBlock *examined = m_first_block;
    QKTabSegment *examined_segment = m_first_segment;
    for (QKTabSegment *segment = m_first_segment; taken == nullptr; segment = segment->nextSegment()) {
        float text_left = segment->getTextLeft();
        for (QKBlock *block = segment->getFirstBlock();; block = NextBlock(block)) {
            examined = block;
            examined_segment = segment;
            float span_left = text_left + block->getX();
            if (x >= span_left && x <= span_left + block->getWidth()) {
                taken = block;
                taken_segment = segment;
                break;
            }
            if (block == segment->getLastBlock())
                break;
        }
        if (taken == nullptr && x > segment->getLeft() && x <= segment->getRight()) {
            bool first = segment == m_first_segment;
            bool last = segment == m_last_segment;
            if (x <= text_left) {
                QKTabSegment *previous = segment->prevSegment();
                // The gap between two texts is divided at its middle: if the previous text ends at
                // 40 and this one starts at 100, x = 60 is below 70 and goes to the previous
                // segment.
                if (!first && x < (previous->getTextRight() + text_left) / 2) {
                    taken = previous->getLastVisualBlock();
                    taken_segment = previous;
                } else {
                    taken = segment->getFirstVisualBlock();
                    taken_segment = segment;
                }
            } else {
                QKTabSegment *following = segment->nextSegment();
                // Testing last first keeps the following segment from being used when the line has
                // none.
                if (last || x < (segment->getTextRight() + following->getTextLeft()) / 2) {
                    taken = segment->getLastVisualBlock();
                    taken_segment = segment;
                } else {
                    taken = following->getFirstVisualBlock();
                    taken_segment = following;
                }
            }
        }
        if (segment == m_last_segment)
            break;
    }
    // An x outside all spans and ranges falls to the last block looked at, which is the line's
    // last in text order.
    if (taken == nullptr) {
        taken = examined;
        taken_segment = examined_segment;
    }
    return taken->indexAtX(x - taken_segment->getTextLeft(), leading, taken == m_last_block,
                           skip_zero_width_forward);
}

// Held to 16 bits: a line wider than 65,535 pixels reads as 65,535, never wrapped round.
uint16_t QKLine::getWidthCeil() const {
    int32_t width = CeilToInt(m_width);
    return width < 0 ? 0 : width > 0xffff ? 0xffff : uint16_t(width);
}

void QKLine::addBlockMetrics(const QKBlock *block) {
    m_ascent = std::max(m_ascent, block->getAscent());
    m_descent = std::max(m_descent, block->getDescent());
}

// If the width changed, the larger one covers both the old and the new text; if not, a redraw
// still pending on the old line is carried over.
void QKLine::takeDirtyFrom(const QKLine *old_line) {
    if (old_line->m_width != m_width)
        m_redraw_width = std::max(old_line->m_width, m_width);
    else
        m_redraw_width = old_line->m_redraw_width;
}

void QKLine::markDirty() {
    // At least 1, so that an empty line of width 0 still counts as dirty; 0 is what clearDirty
    // leaves.
    m_redraw_width = std::max(m_width, 1.0f);
}

uint16_t QKLine::getDirtyWidth() const {
    return uint16_t(std::min(CeilToInt(m_redraw_width), 0xffff));
}

void QKLine::draw(QKDrawingContext *context, int16_t x, int16_t baseline, int16_t top, uint16_t height,
                  int32_t selection_start, int32_t selection_end,
                  uint16_t inherited_style) {
    if (m_first_segment == nullptr)
        return;
    for (QKTabSegment *segment = m_first_segment;; segment = segment->nextSegment()) {
        segment->draw(context, x, baseline, top, height, selection_start, selection_end,
                      inherited_style);
        if (segment == m_last_segment)
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Segments

QKTabSegment::QKTabSegment(QKLine *line) : m_line(line) {
    QKParagraph *paragraph = line->getParagraph();
    // Only segments of a vertical grid have padding; elsewhere it stays 0, and the text position
    // methods rely on that.
    if (paragraph != nullptr && paragraph->isVGrid())
        m_padding = paragraph->getCellPadding();
}

QKTabSegment::QKTabSegment(const QKTabSegment &source)
    : QKListNode(source), m_line(source.m_line), m_padding(source.m_padding), m_alignment(source.m_alignment) {}

QKTabSegment::~QKTabSegment() = default;

void QKTabSegment::setBlocks(QKBlock *first, QKBlock *last) {
    m_first_block = first;
    m_last_block = last;
    // Text order stands in for display order until layoutBlocks sets the real visual ends.
    m_first_visual = first;
    m_last_visual = last;
    m_width = 0;
    for (QKBlock *block = first;; block = NextBlock(block)) {
        block->setSegment(this);
        if (block == last)
            break;
    }
}

void QKTabSegment::setLastBlock(QKBlock *block) {
    m_last_block = block;
    m_width = 0;
}

float QKTabSegment::getWidth() {
    // Zero marks the sum as missing, so any change to the blocks or their widths must reset it. A
    // segment that really is 0 wide is simply summed again on each call.
    if (m_width == 0) {
        float width = 0;
        for (QKBlock *block = m_first_block;; block = NextBlock(block)) {
            width += block->getWidth();
            if (block == m_last_block)
                break;
        }
        m_width = width;
    }
    return m_width;
}

// Chooses a break, moves it past spaces, lets an earlier hard break override it, splits the block
// there, and moves what follows to a new line. Null means that the segment stays whole on this
// line. On a break, this line's last segment and last block are already shortened when the new
// line is answered.
QKLine *QKTabSegment::fitBlocks(float width, const QKBlockFitContext *context) {
    QKParagraph *paragraph = m_line->getParagraph();
    QKStringRef text = paragraph->getText();
    // 1. The break candidate.
    float used = 0;
    QKBlock *candidate = nullptr;
    int32_t candidate_index = 0;
    // The width of the candidate block's text before the candidate index, when fitting
    // measured it (a block split there takes it).
    float candidate_width = -1;
    for (QKBlock *block = m_first_block;; block = NextBlock(block)) {
        block->dropCachedWidth();
        QKBlockFit fit = block->fitWidth(std::max(width - used, 0.0f), context);
        int32_t break_index = fit.break_index;
        bool any = fit.anything_fitted, whole = fit.whole_fitted;
        bool stop = false;
        // A block that fits whole only offers its break as a fallback and the search goes on. If a
        // later block does not fit and has no break of its own, the line breaks at that earlier
        // candidate.
        if (whole) {
            if (break_index > block->getIndex() || (BlockIsEmpty(block) && any)) {
                candidate = block;
                candidate_index = break_index;
                candidate_width = fit.break_width;
            }
        } else if (break_index > block->getIndex()) {
            // A break in a block where nothing fitted is used only when there is no earlier one,
            // so an overlong piece moves down instead of overflowing.
            if (any || candidate == nullptr) {
                candidate = block;
                candidate_index = break_index;
                candidate_width = fit.break_width;
            }
            stop = true;
        } else if (candidate != nullptr)
            stop = true;
        if (stop)
            break;
        if (whole && fit.whole_width >= 0)
            block->setCachedWidth(fit.whole_width);
        used += block->getWidth();
        if (block == m_last_block) {
            // No break was found anywhere, so the segment is kept together to its end even if it
            // is too wide.
            if (candidate == nullptr) {
                candidate = block;
                candidate_index = BlockEnd(block);
            }
            break;
        }
    }
    // The next steps may move the candidate, while candidate_width is valid only for this exact
    // position; the pair is compared again before the width is reused.
    QKBlock *measured_block = candidate;
    int32_t measured_index = candidate_index;
    // 2. Spaces after the break hang at the end of this line.
    for (;;) {
        int32_t end = BlockEnd(candidate);
        // In "one   two" a break at 4 moves on to 6, so the next line starts with "two" and not
        // with spaces.
        while (candidate_index < end && QKTextIsWhiteSpace(paragraph->codePointAt(candidate_index)))
            candidate_index = paragraph->nextIndex(candidate_index);
        if (candidate_index < end || candidate == m_last_block)
            break;
        QKBlock *following = NextBlock(candidate);
        // Empty blocks are passed over so that spaces on their far side are still found. If the
        // next text starts with something else, the candidate stays where it was.
        while (following != m_last_block && BlockIsEmpty(following))
            following = NextBlock(following);
        if (BlockIsEmpty(following) || !QKTextIsWhiteSpace(paragraph->codePointAt(following->getIndex())))
            break;
        candidate = following;
        candidate_index = following->getIndex();
    }
    // 3. A vertical tab before the candidate forces the break after it.
    bool forced = false;
    for (QKBlock *block = m_first_block;; block = NextBlock(block)) {
        int32_t hard = block->findHardBreak();
        if (hard >= 0) {
            // The first hard break met decides. It wins in a block before the candidate, or at or
            // before the candidate index in the same block; one further on is left for the next
            // line.
            if (hard <= candidate_index || block != candidate) {
                candidate = block;
                candidate_index = hard;
                forced = true;
            }
            break;
        }
        if (block == candidate)
            break;
    }
    // 4. Split the break block.
    bool split = false;
    int32_t candidate_end = BlockEnd(candidate);
    // A hard break at a block's end needs an empty block only to open the next line when no
    // block of the segment follows.
    if ((candidate_index > candidate->getIndex() && candidate_index < candidate_end) ||
        (forced && candidate_index == candidate_end && candidate == m_last_block)) {
        QKBlock *rest = candidate->split(candidate_index);
        split = true;
        if (rest != nullptr && candidate == measured_block && candidate_index == measured_index && candidate_width >= 0)
            candidate->setCachedWidth(candidate_width);
        // The split put a new block behind the candidate, and the segment must take it in before
        // the remainder is handed on below.
        if (candidate == m_last_block)
            m_last_block = NextBlock(candidate);
        m_width = 0;
    }
    bool before_end = !(candidate == m_last_block && candidate_index == BlockEnd(m_last_block));
    // 5. The segment fits, or goes whole onto the next line after a tab.
    QKTabSegment *new_first = nullptr;
    QKBlock *old_last_block = nullptr;
    if (!before_end && !split) {
        QKTabSegment *previous = prevSegment();
        bool after_tab = false;
        if (this != m_line->getFirstSegment()) {
            QKBlock *tab_block = previous->getLastBlock();
            after_tab = tab_block->getLength() != 0 &&
                        QKStringGetCharAtIndex(text, uint32_t(BlockEnd(tab_block) - 1)) == 9;
        }
        // A word 80 wide with 50 left after a tab moves down whole. On the new line it is the
        // first segment, so the same test keeps it there however wide it is, and fitting comes to
        // an end.
        if (!(used > width && after_tab))
            return nullptr;
        new_first = this;
        old_last_block = previous->getLastBlock();
    } else {
        // 6. The next line starts after the break.
        QKTabSegment *rest = new QKTabSegment(*this);
        // This must read m_last_block before it is cut back to the candidate below, or the
        // remainder would lose its end.
        rest->setBlocks(NextBlock(candidate), m_last_block);
        append(rest);
        // Keeps the remainder inside the line's range, so that the last segment read below
        // includes it.
        if (m_line->getLastSegment() == this)
            m_line->setLastSegment(rest);
        m_last_block = candidate;
        m_last_visual = candidate;
        m_width = 0;
        new_first = rest;
        old_last_block = candidate;
    }
    // A segment that goes whole to the new line is told its new line by setSegments: the old
    // line is ended through the pointer kept before.
    QKLine *current = m_line;
    // Read before the current line is shortened; afterwards the end of the part that moves could
    // no longer be found through the line.
    QKTabSegment *last_segment = current->getLastSegment();
    QKLine *line = new QKLine(*current);
    current->setLastSegment(new_first->prevSegment());
    current->setLastBlock(old_last_block);
    line->setSegments(new_first, last_segment);
    return line;
}

// Orders the blocks by bidirectional level and lays them side by side from x = 0, relative to the
// segment's text start. It also raises the line's ascent and descent, so m_line must already be
// the line on which the segment is shown.
void QKTabSegment::layoutBlocks() {
    // Most segments hold a few blocks: their order is kept on the stack.
    QKBlock *local[16];
    std::vector<QKBlock *> heap;
    size_t count = 0;
    for (QKBlock *block = m_first_block;; block = NextBlock(block)) {
        count++;
        if (block == m_last_block)
            break;
    }
    if (count > sizeof local / sizeof local[0])
        heap.resize(count);
    QKBlock **order = heap.empty() ? local : heap.data();
    uint8_t highest = 0, lowest = 0xff;
    size_t n = 0;
    for (QKBlock *block = m_first_block;; block = NextBlock(block)) {
        order[n++] = block;
        highest = std::max(highest, block->getBidiLevel());
        lowest = std::min(lowest, block->getBidiLevel());
        if (block == m_last_block)
            break;
    }
    // Reversal stops at the lowest odd level: if all blocks are at level 0 this is 1 and the loop
    // does not run.
    uint8_t lowest_odd = (lowest & 1) != 0 ? lowest : uint8_t(lowest + 1);
    // From the highest level down, each run of blocks at that level or above is reversed. Blocks
    // A, B, C, D at levels 1, 2, 2, 1 become A, C, B, D at level 2 and then D, B, C, A at level 1,
    // so B and C keep their order inside the reversed text.
    for (int32_t level = highest; level >= lowest_odd; level--) {
        size_t i = 0;
        while (i < count) {
            if (order[i]->getBidiLevel() < level) {
                i++;
                continue;
            }
            size_t j = i;
            while (j < count && order[j]->getBidiLevel() >= level)
                j++;
            std::reverse(order + i, order + j);
            i = j;
        }
    }
    float x = 0;
    for (size_t i = 0; i < count; i++) {
        QKBlock *block = order[i];
        m_line->addBlockMetrics(block);
        block->setX(x);
        block->setVisualOrder(uint16_t(i));
        x += block->getWidth();
    }
    m_width = x;
    m_first_visual = order[0];
    m_last_visual = order[count - 1];
}

// In a range of 100 to 200, text 40 wide starts at 130 when centered and at 160 when right-aligned
// without padding. In a grid it never starts before the left padding: centered text 120 wide would
// begin at 90, but with padding 5 begins at 105.
float QKTabSegment::getTextLeft() {
    float width = getWidth();
    bool grid = m_padding != 0 || m_line->getParagraph()->isVGrid();
    switch (m_alignment) {
    case kQKTabAlignCenter: {
        float left = m_left + (m_right - m_left - width) / 2;
        return grid ? std::max(left, float(m_left + m_padding)) : left;
    }
    case kQKTabAlignRight:
        if (grid)
            return std::max(m_right - m_padding - width, float(m_left + m_padding));
        return m_right - width;
    default:
        return float(m_left + m_padding);
    }
}

// Mirrors getTextLeft. In a grid the result is held to the right padding, so text too wide for its
// cell reports the cell's inner edge and not its own end.
float QKTabSegment::getTextRight() {
    float width = getWidth();
    bool grid = m_padding != 0 || m_line->getParagraph()->isVGrid();
    switch (m_alignment) {
    case kQKTabAlignCenter: {
        float right = m_right - (m_right - m_left - width) / 2;
        return grid ? std::min(right, float(m_right - m_padding)) : right;
    }
    case kQKTabAlignRight:
        return float(m_right - m_padding);
    default: {
        float right = m_left + m_padding + width;
        return grid ? std::min(right, float(m_right - m_padding)) : right;
    }
    }
}

void QKTabSegment::draw(QKDrawingContext *context, int16_t line_x, int16_t baseline, int16_t top, uint16_t height,
                        int32_t selection_start, int32_t selection_end,
                        uint16_t inherited_style) {
    float text_start = float(line_x) + getTextLeft();
    for (QKBlock *block = m_first_block;; block = NextBlock(block)) {
        block->draw(*context, text_start + block->getX(), baseline, top, height, selection_start, selection_end,
                    inherited_style);
        if (block == m_last_block)
            break;
    }
    // Flagged runs get a red dashed underline.
    bool saved = false;
    uint16_t line_width = 0, line_style = 0, cap = 0, join = 0;
    for (QKBlock *block = m_first_block;; block = NextBlock(block)) {
        if ((block->getFlags() & kQKBlockFlagFlagged) != 0) {
            float left = text_start + block->getX();
            float right = left + block->getWidth();
            // Neighbouring flagged blocks share one line, so the dashes run on across block edges.
            // Advancing block here also makes the outer loop continue after the run.
            while (block != m_last_block && (NextBlock(block)->getFlags() & kQKBlockFlagFlagged) != 0) {
                block = NextBlock(block);
                // The blocks are walked in text order, but their x positions follow display order,
                // so the next one may lie to the left.
                left = std::min(left, text_start + block->getX());
                right = std::max(right, text_start + block->getX() + block->getWidth());
            }
            // The context is changed only at the first flagged run, so a segment without any
            // leaves it untouched.
            if (!saved) {
                saved = true;
                context->getLineAttributes(line_width, line_style, cap, join);
                static const uint8_t kDashes[2] = {3, 2};
                context->setForeground(QKColor{0, 0xFF00, 0, 0, 0});
                context->setLineAttributes(2, kQKLineOnOffDash, cap, join);
                context->setDashes(0, kDashes, 2);
                context->setQuality(kQKQualitySmooth);
            }
            int16_t y = int16_t(baseline + 1);
            context->drawLine(int16_t(std::floor(left)), y, int16_t(std::ceil(right)), y);
        }
        if (block == m_last_block)
            break;
    }
    if (saved) {
        // Line attributes go back to the saved values, while the color comes from the paragraph
        // and the quality is set to normal, not to what it was before.
        context->setLineAttributes(line_width, line_style, cap, join);
        context->setQuality(kQKQualityNormal);
        m_line->getParagraph()->restoreFieldColor(*context);
    }
}

// A new field that makes either class too large for the record classes stops the build here.
static_assert(sizeof(QKLine) <= kQKRecordLargestClass && sizeof(QKTabSegment) <= kQKRecordLargestClass,
              "lines and segments come from the record classes");
