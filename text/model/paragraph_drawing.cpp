// The paragraph's geometry, caret, hit testing, mouse selection and drawing. Positions are
// relative to the paragraph's top-left corner inside the field's text area.
#include "graphics/drawing_context.h"
#include "objects/object_colors.h"
#include "text/field/field.h"
#include "runtime/event_queue.h"
#include "text/fonts/font.h"
#include "text/model/block.h"
#include "text/model/line.h"
#include "text/model/paragraph_attributes.h"
#include "text/model/paragraph.h"
#include "text/text_style.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Works on a ring of lines hanging from m_lines, whose last line links back to the first, so a
// walk ends when it meets m_lines again. Queries lay the paragraph out on demand, then add up line
// heights downward from the top space; a nonzero fixed height replaces each line's own.
// trackSelection keeps the range, anchor, caret and two edge marks in members and marks the
// affected lines dirty. draw later reads the same members and paints background, then line by line
// the selection, label, text, found box and composition underline, and borders last.
struct QKParagraphBoxes {
    QKRectangle border, content;
};

// A line's height: the field's fixed height when it has one.
uint16_t HeightOf(const QKLine *line, uint16_t fixed_height) {
    return fixed_height != 0 ? fixed_height : line->getHeight();
}

// The ring has no null end, so the last line is the one whose successor is the first. A paragraph
// with a single line is both first and last.
bool IsLastLine(const QKParagraph *paragraph, const QKLine *line) {
    return line->nextLine() == paragraph->getLines();
}

// Turns a line's start and length into a half-open range: a line starting at 10 with length 8
// gives 10 and 18, and index 18 is already past it.
void LineRange(const QKLine *line, int32_t &r_start, int32_t &r_end) {
    int32_t length = 0;
    line->getRange(r_start, length);
    r_end = r_start + length;
}

// Callers compute in 32 bits and narrow here. Clamping keeps a far-off coordinate on its own side:
// x 40000 becomes 32767, where a plain cast would wrap to -25536. A negative width or height
// becomes 0 and not a huge unsigned size.
QKRectangle MakeRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    QKRectangle rect;
    rect.x = int16_t(std::clamp(x, int32_t(INT16_MIN), int32_t(INT16_MAX)));
    rect.y = int16_t(std::clamp(y, int32_t(INT16_MIN), int32_t(INT16_MAX)));
    rect.width = uint16_t(std::clamp(width, 0, 0xffff));
    rect.height = uint16_t(std::clamp(height, 0, 0xffff));
    return rect;
}

// A block for which getTextStyle answers false counts as not being a link, whatever is left in
// style.
bool HasLinkStyle(const QKBlock *block) {
    uint16_t style = 0;
    return block->getTextStyle(style) && (style & kQKTextStyleLink) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Layout access

int32_t QKParagraph::getFieldTextWidth() const {
    // Without an owning field there is no layout width, so the answer is 0.
    return m_owner != nullptr ? m_owner->getLayoutWidth() : 0;
}

// Lets const queries trigger layout, hence the cast. The do-while walks below read m_lines before
// testing anything, so they need this call first to have at least one line.
void QKParagraph::ensureLaidOut() const {
    if (m_lines == nullptr || needsLayout())
        const_cast<QKParagraph *>(this)->layoutIfNeeded();
}

// ---------------------------------------------------------------------------------------
// Vertical geometry

uint16_t QKParagraph::getHeight(uint16_t fixed_height) const {
    // A hidden paragraph takes no room, not even its top and bottom space. Otherwise spaces of 4
    // and 6 around two lines of 12 give 34. The sum is kept in 32 bits and capped at 65535 on
    // return.
    if (isHidden())
        return 0;
    ensureLaidOut();
    int32_t height = getTopSpace() + getBottomSpace();
    QKLine *line = m_lines;
    do {
        height += HeightOf(line, fixed_height);
        line = line->nextLine();
    } while (line != m_lines);
    return uint16_t(std::clamp(height, 0, 0xffff));
}

QKLine *QKParagraph::getLineAt(int32_t index) const {
    ensureLaidOut();
    QKLine *line = m_lines;
    for (;;) {
        int32_t start = 0, end = 0;
        LineRange(line, start, end);
        if (index < end || IsLastLine(this, line))
            return line;
        line = line->nextLine();
    }
}

QKLine *QKParagraph::getLineAtY(uint16_t fixed_height, int32_t &x_y) const {
    int32_t passed = 0;
    return getLineAtY(fixed_height, x_y, passed);
}

// Uses x_y as input and output: it comes in relative to the paragraph and leaves relative to the
// line found. With a top space of 4 and lines of 12, y 20 becomes 16, then 4 inside the second
// line. A y within the top space or above it selects the first line and leaves a negative
// remainder.
QKLine *QKParagraph::getLineAtY(uint16_t fixed_height, int32_t &x_y, int32_t &r_index) const {
    if (isHidden())
        return nullptr;
    ensureLaidOut();
    x_y -= getTopSpace();
    QKLine *line = m_lines;
    do {
        uint16_t height = HeightOf(line, fixed_height);
        if (x_y < height)
            return line;
        x_y -= height;
        int32_t start = 0, end = 0;
        LineRange(line, start, end);
        // Adds the lengths of the lines passed over to whatever r_index already held. The caller
        // must set it beforehand, and can use it to keep a running count.
        r_index += end - start;
        line = line->nextLine();
    } while (line != m_lines);
    // Below the last line the result is null and x_y is the distance past the bottom space. A y
    // inside the bottom space gives 0.
    x_y = std::max(x_y - getBottomSpace(), 0);
    return nullptr;
}

int32_t QKParagraph::getLineBottomAt(int32_t index, uint16_t fixed_height) const {
    ensureLaidOut();
    int32_t bottom = getTopSpace();
    QKLine *line = m_lines;
    do {
        bottom += HeightOf(line, fixed_height);
        int32_t start = 0, end = 0;
        LineRange(line, start, end);
        if (end >= index)
            return bottom;
        line = line->nextLine();
    } while (line != m_lines);
    return bottom + getBottomSpace();
}

void QKParagraph::getLineRangeAt(int32_t index, int32_t &r_start, int32_t &r_end) const {
    r_start = r_end = 0;
    QKLine *line = getLineAt(index);
    if (line != nullptr)
        LineRange(line, r_start, r_end);
}

uint16_t QKParagraph::getLineHeightAt(int32_t index, uint16_t fixed_height) const {
    QKLine *line = getLineAt(index);
    return line != nullptr ? HeightOf(line, fixed_height) : 0;
}

// ---------------------------------------------------------------------------------------
// Horizontal measures

void QKParagraph::getMetrics(int32_t &r_width, uint16_t &r_ascent, uint16_t &r_descent) const {
    // Gives the width the text needs, insets included, and the largest ascent and descent of its
    // lines. These two maxima may come from different lines, so their sum can exceed the height of
    // any one line.
    ensureLaidOut();
    int32_t first_indent = getFirstIndent();
    int32_t widest = 0;
    r_ascent = r_descent = 0;
    QKLine *line = m_lines;
    do {
        int32_t width = line->getWidthCeil() + (line == m_lines ? std::max(first_indent, 0) : std::max(-first_indent, 0));
        widest = std::max(widest, width);
        r_ascent = std::max(r_ascent, line->getAscent());
        r_descent = std::max(r_descent, line->getDescent());
        line = line->nextLine();
    } while (line != m_lines);
    r_width = widest + getLeftInset() + getRightInset();
}

int32_t QKParagraph::getWidth() const {
    int32_t width = 0;
    uint16_t ascent = 0, descent = 0;
    getMetrics(width, ascent, descent);
    return width;
}

// The target must belong to this paragraph's current ring, since reaching it is the loop's sole
// exit. Callers get it from getLineAt, which also does the layout, and must not lay out again in
// between.
int32_t QKParagraph::yOfLine(const QKLine *target, uint16_t fixed_height) const {
    int32_t y = getTopSpace();
    for (QKLine *line = m_lines; line != target; line = line->nextLine())
        y += HeightOf(line, fixed_height);
    return y;
}

// On a boundary between lines the position is that of the later line, as getLineAt decides.
// m_affinity picks the side where one index has two x positions. With a vertical grid the line's
// own offset is left out.
void QKParagraph::getIndexPosition(int32_t index, uint16_t fixed_height, int32_t &r_x, int32_t &r_y) const {
    QKLine *line = getLineAt(index);
    r_y = yOfLine(line, fixed_height);
    float x = line->xOfIndex(index, m_affinity != 0);
    r_x = int32_t(x) + (isVGrid() ? 0 : lineX(line));
}

// Widens x_left and x_right to take in this paragraph's part of a range, so the caller must seed
// them before the first call. Both range ends are relative to this paragraph's start and may lie
// outside it.
void QKParagraph::getRangeExtent(int32_t &x_start, int32_t &x_end, int32_t &x_left, int32_t &x_right) const {
    ensureLaidOut();
    QKLine *line = m_lines;
    bool list = getListStyle() != kQKListStyleNone;
    do {
        int32_t start = 0, end = 0;
        LineRange(line, start, end);
        bool last = IsLastLine(this, line);
        // A range that starts exactly at a line's end and runs on has nothing to show on that
        // line, so it is left to the next one. The last line is exempt because no line follows it
        // here.
        if (x_start <= end && x_end >= start && !(x_start == end && !last && x_end > end)) {
            int32_t base = lineX(line);
            float enter = x_start <= start ? line->xOfIndex(start, false) : line->xOfIndex(x_start, false);
            // When the range takes in the start of a list item, the label to the left of the text
            // counts as part of the extent.
            if (list && x_start <= 0 && line == m_lines)
                enter -= float(getLabelOffset());
            float leave;
            // Where the range runs on past this line, the white space at the line's end is
            // trimmed, so spaces at a wrap do not widen the extent. A range that stops within the
            // line keeps its exact end.
            if (x_end > end || (x_end == end && !last && x_end > x_start)) {
                int32_t trimmed = end;
                while (trimmed > start && QKTextIsWhiteSpace(codePointAt(previousIndex(trimmed))))
                    trimmed = previousIndex(trimmed);
                leave = line->xOfIndex(trimmed, true);
            } else
                leave = line->xOfIndex(x_end, true);
            // The ends are sorted because in right-to-left text a later index can have a smaller
            // x. Rounding goes outward, floor on the left and ceil on the right, so partly covered
            // pixels are included.
            int32_t a = base + int32_t(std::floor(std::min(enter, leave)));
            int32_t b = base + int32_t(std::ceil(std::max(enter, leave)));
            x_left = std::min(x_left, a);
            x_right = std::max(x_right, b);
        }
        line = line->nextLine();
    } while (line != m_lines);
    // Rebases the range for the following paragraph, the extra 1 standing for the break between
    // them. After a paragraph of length 20, a range of 5 to 30 becomes -16 to 9.
    int32_t consumed = int32_t(getLength()) + 1;
    x_start -= consumed;
    x_end -= consumed;
}

// Joins the dirty lines into one rectangle, so clean lines lying between two dirty ones are
// covered too. The result is relative to the paragraph.
QKRectangle QKParagraph::getDirtyRect(uint16_t fixed_height) {
    if (m_lines == nullptr || needsLayout())
        layoutIfNeeded();
    int32_t y = getTopSpace();
    int32_t top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
    QKLine *line = m_lines;
    do {
        uint16_t height = HeightOf(line, fixed_height);
        uint16_t dirty = line->getDirtyWidth();
        if (dirty != 0) {
            // A dirty first line also takes the top space above it, and a dirty last line the
            // bottom space below it, as no line of their own covers those strips.
            top = std::min(top, line == m_lines ? 0 : y);
            bottom = std::max(bottom, y + height + (IsLastLine(this, line) ? getBottomSpace() : 0));
            int32_t x = lineX(line);
            left = std::min(left, x);
            right = std::max(right, x + dirty);
        }
        y += height;
        line = line->nextLine();
    } while (line != m_lines);
    // top still holds its starting value when no line was dirty. Returning here also avoids
    // computing sizes from the INT32 limits, which would overflow.
    if (top == INT32_MAX)
        return MakeRect(0, 0, 0, 0);
    return MakeRect(left, top, right - left, bottom - top);
}

// ---------------------------------------------------------------------------------------
// Caret

bool QKParagraph::isCaretSplit(int32_t index) const {
    // A negative index stands for the current caret. The caret is split when the two affinities
    // place the same index at least one pixel apart; getCaretRect can then draw the two halves
    // separately.
    if (index < 0)
        index = m_caret;
    QKLine *line = getLineAt(index);
    return std::fabs(line->xOfIndex(index, true) - line->xOfIndex(index, false)) >= 1.0f;
}

// split 0 gives a whole caret, 1 the upper half at the current affinity, and 2 the lower half at
// the opposite affinity. A negative index stands for m_caret.
QKRectangle QKParagraph::getCaretRect(int32_t index, uint16_t fixed_height, bool include_spacing, uint8_t split) const {
    if (index < 0)
        index = m_caret;
    QKLine *line = getLineAt(index);
    int32_t y = yOfLine(line, fixed_height) + 1;
    int32_t height = int32_t(HeightOf(line, fixed_height)) - 2;
    bool affinity = m_affinity != 0;
    if (split == 2)
        affinity = !affinity;
    int32_t x = int32_t(line->xOfIndex(index, affinity)) + (isVGrid() ? 0 : lineX(line));
    // Stretches the caret over the space before the first line and after the last. This comes
    // before the split, so the halves share the stretched height.
    if (include_spacing) {
        if (line == m_lines) {
            y -= getTopSpace();
            height += getTopSpace();
        }
        if (IsLastLine(this, line))
            height += getBottomSpace();
    }
    // The lower half takes the odd pixel, so both halves together cover the full height: 13 splits
    // into 6 above and 7 below.
    if (split == 1)
        height /= 2;
    else if (split == 2) {
        y += height / 2;
        height -= height / 2;
    }
    return MakeRect(x, y, QKcaretwidth, height);
}

// ---------------------------------------------------------------------------------------
// Hit testing

void QKParagraph::getChunkAt(int32_t x, int32_t y, uint16_t fixed_height, bool words, bool leading, int32_t &r_start,
                             int32_t &r_end) const {
    // Finds the cluster, word or link under a point. The range stays 0 to 0 for a hidden paragraph
    // and for a point left of the text.
    r_start = r_end = 0;
    if (isHidden())
        return;
    QKLine *line = getLineAtY(fixed_height, y);
    // A point below the lines is treated as being on the last one. A point above them already gets
    // the first line from getLineAtY.
    if (line == nullptr)
        line = m_lines->prevLine();
    if (!isVGrid())
        x -= lineX(line);
    int32_t line_start = 0, line_end = 0;
    LineRange(line, line_start, line_end);
    // The hit answers an index on this line, whatever the segments' spans say past its end.
    int32_t start = std::clamp(line->indexAtX(float(x), leading, true), line_start, line_end);
    if (x >= 0 && x < line->getWidthCeil()) {
        int32_t length = int32_t(getLength());
        if (!words) {
            r_start = start;
            r_end = std::min(nextCluster(start), length);
            return;
        }
        // A link is taken whole before any word rule applies. It can be spread over several
        // blocks, so the search goes both ways over neighbours with the same link text; the tests
        // against m_blocks keep it from wrapping round the ring of blocks.
        QKBlock *block = const_cast<QKParagraph *>(this)->blockAt(start);
        if (HasLinkStyle(block)) {
            QKStringRef link = block->getLinkText();
            QKBlock *first = block, *last = block;
            while (first != m_blocks && HasLinkStyle(first->previousBlock()) &&
                   first->previousBlock()->getLinkText() == link)
                first = first->previousBlock();
            while (last->nextBlock() != m_blocks && HasLinkStyle(last->nextBlock()) &&
                   last->nextBlock()->getLinkText() == link)
                last = last->nextBlock();
            r_start = first->getIndex();
            r_end = last->getEnd();
            return;
        }
        // White space or the end of the text gives an empty range at the hit point, which still
        // tells the caller where the hit was.
        if (start >= length || QKTextIsWhiteSpace(codePointAt(start))) {
            r_start = r_end = start;
            return;
        }
        // Looks back from one index further on, so that a hit on a word's first letter finds that
        // word and not the one before. If the boundary found lies after the hit or on white space,
        // the hit itself is the start.
        int32_t word_start = previousWordBoundary(nextIndex(start), true);
        if (word_start > start || QKTextIsWhiteSpace(codePointAt(word_start)))
            word_start = start;
        r_start = word_start;
        r_end = nextWordBoundary(start, true);
        return;
    }
    // To the right of the text, the answer runs from the hit to the line's end. With leading set,
    // as to the left of the text, it stays 0 to 0.
    if (leading || x < 0)
        return;
    r_start = start;
    r_end = line_end;
}

// ---------------------------------------------------------------------------------------
// Mouse selection

int32_t QKParagraph::trackSelection(int32_t x, int32_t y, uint16_t fixed_height, bool extend, bool words, bool lines,
                                    int32_t direction, bool is_first, bool is_last, bool hilite) {
    // Applies one pointer position, in paragraph coordinates, to the selection. The result is -1
    // when the pointer lies beyond the top, 1 beyond the bottom and 0 when the matter ends here.
    // m_anchor is the fixed end of the range and m_caret the moving one; kFrom and kTo record that
    // the selection runs on through the paragraph's start or end.
    noteSelection();
    const uint8_t kFrom = kQKParagraphSelectedFromStart, kTo = kQKParagraphSelectedToEnd;
    int32_t length = int32_t(getLength());
    auto clear_marks = [&]() { m_state &= uint8_t(~(kFrom | kTo)); };
    auto none = [&]() { m_start = m_end = m_anchor = kQKParagraphNone; };
    // Extending calls this before the range changes and again afterwards, so lines that leave the
    // selection are repainted as well as lines that join it.
    auto dirty = [&]() { markLinesDirty(m_start, m_end); };
    if (y < 0) {
        if (!extend) {
            if (hilite) {
                clear_marks();
                dirty();
                none();
            }
            if (is_first) {
                m_caret = 0;
                return 0;
            }
            return -1;
        }
        // The selection already ran in through the start, and the pointer has now gone back out
        // that way. Nothing here stays selected, unless this is the first paragraph, which has
        // none above it to take over and so keeps its range.
        if ((m_state & kFrom) != 0) {
            if (is_first)
                return 0;
            dirty();
            clear_marks();
            none();
            return -1;
        }
        // With no anchor here, the drag began elsewhere and passed right over this paragraph, so
        // all of it is selected: for a length of 20, start 0, end and anchor 20, and both marks
        // set.
        if (m_anchor == kQKParagraphNone) {
            m_state |= kTo;
            m_anchor = length;
        } else if (m_anchor < length) {
            // The drag began inside this paragraph, so the selection does not run on below it. By
            // lines the anchor moves to the paragraph's end, and by words to the end of the
            // anchor's word, so the unit first clicked stays selected when the drag turns upward.
            m_state &= uint8_t(~kTo);
            if (lines)
                m_anchor = length;
            else if (words && m_caret >= m_anchor && !QKTextIsWhiteSpace(codePointAt(m_anchor)))
                m_anchor = nextWordBoundary(m_anchor, true);
        }
        dirty();
        m_state |= kFrom;
        m_start = 0;
        m_caret = 0;
        m_end = m_anchor;
        dirty();
        return -1;
    }
    // Mirrors the case above for a pointer past the bottom, with the roles of start and end, and
    // of the two marks, exchanged.
    if (y >= getHeight(fixed_height)) {
        if (!extend) {
            if (hilite) {
                clear_marks();
                dirty();
            }
            // A plain press below the last paragraph puts an empty selection at its end. Any other
            // paragraph gives up its range, and the result 1 points the caller downward.
            if (!is_last)
                none();
            else
                m_caret = m_start = m_end = m_anchor = length;
            return is_last ? 0 : 1;
        }
        if ((m_state & kTo) != 0) {
            if (is_last)
                return 0;
            dirty();
            clear_marks();
            none();
            return 1;
        }
        if (m_anchor == kQKParagraphNone) {
            m_state |= kFrom;
            m_anchor = 0;
        } else if (m_anchor > 0) {
            m_state &= uint8_t(~kFrom);
            if (lines)
                m_anchor = 0;
            else if (words && m_caret < m_anchor)
                m_anchor = previousWordBoundary(m_anchor, true);
        }
        dirty();
        m_state |= kTo;
        m_start = m_anchor;
        m_end = m_caret = length;
        dirty();
        return 1;
    }
    // Inside: the line at y, then the index at x.
    int32_t line_y = y;
    // line_y is a copy because getLineAtY changes its argument. A y within the bottom space finds
    // no line and falls back to the last one.
    QKLine *line = getLineAtY(fixed_height, line_y);
    if (line == nullptr)
        line = m_lines->prevLine();
    int32_t local_x = isVGrid() ? x : x - lineX(line);
    m_caret = line->indexAtX(float(std::max(local_x, 0)), false, m_affinity != 0);
    if (!extend) {
        dirty();
        m_start = m_end = m_anchor = m_caret;
        // Selecting by lines takes the whole paragraph, not the single line on screen. m_caret
        // stays at the index that was hit.
        if (lines) {
            m_start = m_anchor = 0;
            m_end = length;
            dirty();
        } else if (words) {
            // On white space or at the end of the text, the search starts one index back, so a
            // press just after a word picks that word. If the boundary found is itself white
            // space, the start moves on past it.
            int32_t start = m_caret;
            if (start >= length || QKTextIsWhiteSpace(codePointAt(start)))
                start = previousIndex(start);
            start = previousWordBoundary(nextIndex(start), true);
            if (start < length && QKTextIsWhiteSpace(codePointAt(start)))
                start = nextCluster(start);
            m_anchor = start;
            m_start = start;
            m_end = m_caret = nextWordBoundary(m_caret, true);
            if (m_end < m_start)
                m_start = m_end;
            dirty();
        }
        return 0;
    }
    bool shift_up = (QKmodifierstate & 1) == 0;
    // The first move into this paragraph of a drag begun elsewhere. Coming from below (direction
    // under 0) selects from the caret to the end, and coming from above selects from 0 to the
    // caret. With direction 0 no range is set.
    if (m_anchor == kQKParagraphNone) {
        if (direction < 0) {
            m_state |= kTo;
            m_start = m_caret;
            m_end = m_anchor = length;
        } else if (direction > 0) {
            m_state |= kFrom;
            m_start = m_anchor = 0;
            m_end = m_caret;
        }
        dirty();
        return 0;
    }
    dirty();
    // The caret is before the anchor. By words, the anchor first jumps to the old end, so the word
    // where the drag began stays selected, and then the caret goes back to the start of its own
    // word.
    if (m_caret < m_anchor) {
        if (words) {
            if (m_end != kQKParagraphNone && m_end > m_anchor)
                m_anchor = m_end;
            m_caret = previousWordBoundary(m_caret + 1 <= length ? nextIndex(m_caret) : m_caret, true);
        }
        if (direction > 0 || is_first)
            m_state &= uint8_t(~kFrom);
        if (lines) {
            m_start = m_caret = 0;
            m_anchor = m_end = length;
        } else {
            m_start = m_caret;
            if (m_end == kQKParagraphNone || m_end < m_anchor || shift_up)
                m_end = m_anchor;
        }
        if (m_end != length || direction < 0)
            m_state &= uint8_t(~kTo);
    } else {
        // The caret is at or after the anchor: by words it moves on to the end of its word, but
        // stays put on white space so that a gap does not pull in the next word.
        if (words && m_caret < length && !QKTextIsWhiteSpace(codePointAt(m_caret)))
            m_caret = nextWordBoundary(m_caret, true);
        if (words && m_anchor != m_start && m_anchor > 0)
            m_anchor = previousWordBoundary(m_anchor, true);
        if (direction < 0 || is_last)
            m_state &= uint8_t(~kTo);
        if (lines) {
            m_start = m_caret = 0;
            m_end = length;
        } else {
            if (m_start == kQKParagraphNone || m_anchor < m_start || shift_up) {
                m_start = m_anchor;
                if (words && (m_state & kTo) != 0)
                    m_anchor = m_end;
            }
            m_end = m_caret;
        }
    }
    // Readers of the range rely on the start not exceeding the end, so a crossed pair collapses to
    // an empty range at m_end.
    if (m_end < m_start)
        m_start = m_end;
    if (!(m_start == 0 && direction <= 0))
        m_state &= uint8_t(~kFrom);
    dirty();
    return 0;
}

// ---------------------------------------------------------------------------------------
// Drawing

void QKParagraph::draw(QKDrawingContext *context, int16_t x, int16_t y, uint16_t fixed_height, int32_t found_start,
                       int32_t found_end, int32_t composition_start, int32_t composition_end, int32_t clause_start,
                       int32_t clause_end, int32_t field_width, uint16_t height, uint16_t inherited_style) {
    if (isHidden())
        return;
    ensureLaidOut();
    if (m_lines == nullptr)
        return;
    QKRectangle clip = context->getClip();
    context->save();
    // Takes the wider of the field and the paragraph, so text wider than the field is still
    // covered.
    int32_t width = std::max(field_width, getWidth());
    bool list_behavior = m_owner != nullptr && m_owner->getFlag(kQKFieldFlagListBehavior);
    int32_t left_edge = 0, edge_width = width;
    // With list behavior the highlight of a selected paragraph runs through the field's margins on
    // both sides, so its left edge is negative relative to x.
    if (list_behavior && m_owner != nullptr) {
        left_edge = -m_owner->leftMargin;
        edge_width = width + m_owner->leftMargin + m_owner->rightMargin;
    }
    QKParagraphBoxes boxes;
    getBoxes(x, y, field_width, getWidth(), height, boxes.border, boxes.content);
    int32_t cell = getCellPadding(), own = getPadding();
    // Must be worked out before clampBoxesToGrid, which is handed the border and content boxes to
    // adjust. It surrounds the content with cell padding at the sides and the paragraph's own
    // padding above and below.
    QKRectangle padding_box = MakeRect(boxes.content.x - cell, boxes.content.y - own, boxes.content.width + 2 * cell,
                                       boxes.content.height + 2 * own);
    clampBoxesToGrid(boxes.border, boxes.content);
    uint32_t background = 0;
    bool background_set = QKParagraphGetBackgroundPixel(*this, background);
    if (background_set) {
        // Multiplying an 8-bit channel by 0x101 repeats the byte to fill 16 bits, so 0xff becomes
        // 0xffff and 0x80 becomes 0x8080. A shift by 8 would leave full white at 0xff00.
        QKColor color = {background, uint16_t(((background >> 16) & 0xff) * 0x101),
                         uint16_t(((background >> 8) & 0xff) * 0x101), uint16_t((background & 0xff) * 0x101), 0};
        context->setForeground(color);
        context->fillRect(padding_box, false);
        restoreFieldColor(*context);
    }
    int32_t sel_start = 0, sel_end = 0;
    getSelection(sel_start, sel_end);
    bool selected = hasSelection();
    int32_t top = y + getTopSpace();
    for (QKLine *line = m_lines;; line = line->nextLine()) {
        uint16_t line_height = HeightOf(line, fixed_height);
        // Lines outside the clip are skipped, but top still moves on past them below, so the lines
        // that follow keep their places.
        if (top + line_height > clip.y && top < clip.y + clip.height) {
            int16_t line_x = int16_t(boxes.content.x + lineOffset(boxes.content.width, line));
            int16_t baseline = int16_t(top + line->getAscent() - 1);
            // The highlight is a filled area and must be painted before the label and the text, or
            // it would cover them.
            if (selected)
                drawSelection(context, line, line_x, int16_t(top), line_height, int16_t(x + left_edge), edge_width);
            uint32_t list_style = getListStyle();
            // The first line alone carries the list label. Styles up to kQKListStyleSquare use a
            // single bullet character, later ones a label built for this paragraph, and
            // kQKListStyleSkip draws none. Either way this method holds the label and releases it
            // after drawing.
            if (line == m_lines && list_style != kQKListStyleNone && list_style != kQKListStyleSkip &&
                m_owner != nullptr) {
                QKStringRef label = nullptr;
                if (list_style <= kQKListStyleSquare) {
                    char16_t bullet = char16_t(QKListBulletChar(list_style, true));
                    QKStringCreateWithChars(&bullet, 1, label);
                } else
                    QKParagraphCopyListLabel(*this, label);
                // The label lies left of the text, in the area highlighted when the selection
                // comes in through the start, so it switches to the selected text colour with that
                // mark.
                bool marked = (m_state & kQKParagraphSelectedFromStart) != 0;
                if (marked)
                    m_owner->setDrawingColor(*context, kQKColorSlotFore, true, false);
                if (label != nullptr)
                    context->drawText(float(line_x - getLabelOffset()), baseline, label, m_owner->getFont(), false, 0,
                                      0);
                if (marked)
                    restoreFieldColor(*context);
                QKValueRelease(label);
            }
            line->draw(context, line_x, baseline, int16_t(top), line_height, selected ? sel_start : 0,
                       selected ? sel_end : 0, inherited_style);
            if (found_start < found_end)
                drawFoundBox(context, line, line_x, int16_t(top), line_height, found_start, found_end);
            if (composition_start < composition_end)
                drawComposition(context, line, line_x, int16_t(top), line_height, composition_start, composition_end,
                                clause_start, clause_end);
        }
        top += line_height;
        if (IsLastLine(this, line))
            break;
    }
    context->restore();

    // Borders and grid lines.
    bool hgrid = isHGrid(), vgrid = isVGrid();
    const QKRectangle &border = boxes.border;
    // When the border and padding boxes coincide there is no border strip to fill, and without
    // grid lines there is nothing left to draw.
    bool same = padding_box.x == border.x && padding_box.y == border.y && padding_box.width == border.width &&
                padding_box.height == border.height;
    if (!(same && !hgrid && !vgrid)) {
        uint32_t border_pixel = 0;
        bool border_set = QKParagraphGetBorderPixel(*this, border_pixel);
        if (border_set) {
            QKColor color = {border_pixel, uint16_t(((border_pixel >> 16) & 0xff) * 0x101),
                             uint16_t(((border_pixel >> 8) & 0xff) * 0x101), uint16_t((border_pixel & 0xff) * 0x101), 0};
            context->setForeground(color);
        } else if (m_owner != nullptr)
            m_owner->setDrawingColor(*context, kQKColorSlotBorder, false, false);
        bool field_hgrid = m_owner != nullptr && m_owner->getFlag(kQKFieldFlagHGrid);
        bool own_hgrid = m_attributes != nullptr && (m_attributes->flags & kQKParagraphAttrHGrid) != 0;
        // When the horizontal grid comes from the field alone and the paragraph has no border
        // width, its top line is left out. Each such paragraph then draws one line at its bottom,
        // so neighbours do not double it.
        bool top_edge = own_hgrid || getBorderWidth() != 0 || !field_hgrid;
        if (top_edge) {
            int32_t strip = padding_box.y - border.y;
            // A grid line is at least one pixel thick even where the border leaves no room for it.
            if (hgrid)
                strip = std::max(strip, 1);
            int32_t left = border.x, right = border.x + border.width;
            QKParagraph *previous = prevParagraph();
            // A shared top border is drawn once for both paragraphs, so it must span the wider of
            // the two. The previous paragraph's box is placed by subtracting its height from y.
            if (sharesTopBorder() && !QKParagraphIsFirst(*this) && previous != this) {
                QKParagraphBoxes other;
                previous->getBoxes(x, y - previous->getHeight(fixed_height), field_width, previous->getWidth(),
                                   previous->getHeight(fixed_height), other.border, other.content);
                left = std::min(left, int32_t(other.border.x));
                right = std::max(right, int32_t(other.border.x + other.border.width));
            }
            if (strip > 0)
                context->fillRect(MakeRect(left, border.y, right - left, strip), false);
        }
        int32_t side_left = padding_box.x - border.x;
        int32_t side_right = border.x + border.width - (padding_box.x + padding_box.width);
        if (side_left > 0)
            context->fillRect(MakeRect(border.x, border.y, side_left, border.height), false);
        if (side_right > 0)
            context->fillRect(MakeRect(padding_box.x + padding_box.width, border.y, side_right, border.height), false);
        int32_t padding_bottom = padding_box.y + padding_box.height;
        if (!top_edge) {
            context->fillRect(MakeRect(x, padding_bottom, std::max(field_width, width), 1), false);
        } else {
            int32_t strip = border.y + border.height - padding_bottom;
            // A shared bottom border gets no forced grid line here, because the paragraph below
            // draws that edge as its top strip.
            if (hgrid && strip <= 0 && !sharesBottomBorder())
                strip = 1;
            if (strip > 0)
                context->fillRect(MakeRect(border.x, padding_bottom, border.width, strip), false);
        }
        if (vgrid) {
            const uint16_t *stops = nullptr;
            uint16_t count = 0;
            bool grid = false;
            getTabStops(stops, count, grid);
            if (count != 0) {
                int32_t origin = padding_box.x + lineOffset(boxes.content.width, m_lines) - 1;
                int32_t limit = x + std::max(field_width, width);
                // Two equal stops at the end of the list mean that it does not repeat. Otherwise
                // the last interval carries on until the limit: stops 50 and 120 are followed by
                // 190 and 260, while 50, 120 and 120 end there. A single stop serves as its own
                // interval.
                bool fixed = count >= 2 && stops[count - 1] == stops[count - 2];
                int32_t interval = count >= 2 ? stops[count - 1] - stops[count - 2] : stops[0];
                int32_t bottom = padding_box.y + padding_box.height;
                for (uint32_t i = 0;; i++) {
                    int32_t stop;
                    if (i < count)
                        stop = stops[i];
                    else if (fixed || interval <= 0)
                        break;
                    else
                        stop = stops[count - 1] + int32_t(i - count + 1) * interval;
                    int32_t line_x = origin + stop;
                    if (line_x > limit)
                        break;
                    context->drawLine(int16_t(line_x), padding_box.y, int16_t(line_x), int16_t(bottom - 1));
                }
            }
        }
        restoreFieldColor(*context);
    }
}

void QKParagraph::drawSelection(QKDrawingContext *context, QKLine *line, int16_t x, int16_t top, uint16_t height,
                                int16_t left_edge, int32_t width) {
    int32_t start = 0, end = 0;
    getSelection(start, end);
    bool list_behavior = m_owner != nullptr && m_owner->getFlag(kQKFieldFlagListBehavior);
    bool first_line = line == m_lines, last_line = IsLastLine(this, line);
    // Without list behavior, the first line of the first paragraph and the last line of the last
    // one get no highlight out to the edge, since no paragraph lies beyond for the selection to
    // run into.
    bool from = (m_state & kQKParagraphSelectedFromStart) != 0 &&
                (list_behavior || !(first_line && QKParagraphIsFirst(*this)));
    bool to = (m_state & kQKParagraphSelectedToEnd) != 0 && (list_behavior || !(last_line && QKParagraphIsLast(*this)));
    int32_t line_start = 0, line_end = 0;
    LineRange(line, line_start, line_end);
    // A range starting exactly at a line's end belongs to the next line, except on the last line.
    // An untouched first or last line goes on all the same if its edge mark calls for a highlight.
    bool touches = start < end && start <= line_end && end >= line_start && !(start == line_end && !last_line);
    if (!touches && !(from && first_line) && !(to && last_line))
        return;
    if (m_owner != nullptr)
        m_owner->setDrawingColor(*context, kQKColorSlotHilite, false, false);
    int32_t y = top, h = height;
    // The padding above the first line and below the last belongs to the highlight. With a
    // horizontal grid and no border it starts one pixel lower, which leaves the grid line visible.
    if (first_line) {
        y -= getPadding();
        h += getPadding();
        if (isHGrid() && getBorderWidth() == 0) {
            y += 1;
            h -= 1;
        }
    }
    if (last_line)
        h += getPadding();
    float first_text = INFINITY, last_text = -INFINITY;
    for (QKTabSegment *segment = line->getFirstSegment();; segment = segment->nextSegment()) {
        float text_left = segment->getTextLeft();
        for (QKBlock *block = segment->getFirstBlock();; block = block->nextBlock()) {
            first_text = std::min(first_text, float(x) + text_left + block->getX());
            last_text = std::max(last_text, float(x) + text_left + block->getX() + block->getWidth());
            int32_t b_start = block->getIndex(), b_end = block->getEnd();
            if (touches) {
                // A segment that lies wholly inside the range is filled in one piece from edge to
                // edge, including any room its text leaves free, and its other blocks need no
                // visit.
                if (block == segment->getFirstBlock() && b_start >= start && b_start < end && end >= b_end &&
                    segment->getLastBlock()->getEnd() <= end) {
                    context->fillRect(MakeRect(x + segment->getLeft(), y, segment->getRight() - segment->getLeft(), h),
                                      false);
                    break;
                }
                // The selection goes on past the segment's last block, so the fill reaches the
                // segment's right edge and leaves no gap before the next one. In a right-to-left
                // block the selected part starts at the block's left edge.
                if (block == segment->getLastBlock() && end > b_end && start < b_end) {
                    float from_x = text_left + block->xOfIndex(std::max(start, b_start));
                    if (block->isRightToLeft())
                        from_x = std::min(from_x, text_left + block->getX());
                    context->fillRect(MakeRect(int32_t(std::floor(x + from_x)), y,
                                               int32_t(std::ceil(segment->getRight() - from_x)), h),
                                      false);
                } else if (start < b_end && end > b_start) {
                    float a = text_left + block->xOfIndex(std::max(start, b_start));
                    float b = text_left + block->xOfIndex(std::min(end, b_end));
                    // In right-to-left text x falls as the index rises, so the two ends may come
                    // out in reverse order.
                    if (a > b)
                        std::swap(a, b);
                    context->fillRect(MakeRect(int32_t(std::floor(x + a)), y, int32_t(std::ceil(b - a)), h), false);
                }
            }
            if (block == segment->getLastBlock())
                break;
        }
        if (segment == line->getLastSegment())
            break;
    }
    if (first_text == INFINITY)
        first_text = last_text = x;
    // Carries the highlight from the left edge to the text, and on the first line also over the
    // space above, so that it joins up with the paragraph before.
    if (from) {
        context->fillRect(MakeRect(left_edge, y, int32_t(first_text) - left_edge, h), false);
        if (first_line && getTopSpace() > 0)
            context->fillRect(MakeRect(left_edge, top - getTopSpace(), width, getTopSpace()), false);
    }
    // The counterpart on the right: from the end of the text to the right edge, and below the last
    // line over the bottom space.
    if (to) {
        int32_t right = int32_t(std::ceil(last_text));
        context->fillRect(MakeRect(right, y, left_edge + width - right, h), false);
        if (last_line && getBottomSpace() > 0)
            context->fillRect(MakeRect(left_edge, top + height, width, getBottomSpace()), false);
    }
    restoreFieldColor(*context);
}

void QKParagraph::drawFoundBox(QKDrawingContext *context, QKLine *line, int16_t x, int16_t top, uint16_t height,
                               int32_t found_start, int32_t found_end) {
    int32_t line_start = 0, line_end = 0;
    LineRange(line, line_start, line_end);
    if (found_end <= line_start || found_start >= line_end || found_start >= found_end)
        return;
    bool starts_here = found_start >= line_start;
    bool ends_here = found_end <= line_end;
    float a = starts_here ? line->xOfIndex(found_start, false) : line->xOfIndex(line_start, false);
    float b = ends_here ? line->xOfIndex(found_end, true) : line->getWidth();
    if (a > b)
        std::swap(a, b);
    int32_t left = x + int32_t(std::floor(a));
    int32_t right = x + int32_t(std::ceil(b));
    restoreFieldColor(*context);
    if (starts_here && ends_here) {
        context->drawRect(MakeRect(left, top, right - left, height), false);
        return;
    }
    // drawLine takes the coordinates of the end pixels, while left plus width and top plus height
    // lie one past the box, hence the subtractions of 1.
    int32_t bottom = top + height - 1;
    context->drawLine(int16_t(left), top, int16_t(right - 1), top);
    context->drawLine(int16_t(left), int16_t(bottom), int16_t(right - 1), int16_t(bottom));
    if (starts_here)
        context->drawLine(int16_t(left), top, int16_t(left), int16_t(bottom));
    if (ends_here)
        context->drawLine(int16_t(right - 1), top, int16_t(right - 1), int16_t(bottom));
}

void QKParagraph::drawComposition(QKDrawingContext *context, QKLine *line, int16_t x, int16_t top, uint16_t height,
                                  int32_t start, int32_t end, int32_t clause_start, int32_t clause_end) {
    int32_t line_start = 0, line_end = 0;
    LineRange(line, line_start, line_end);
    if (end <= line_start || start >= line_end)
        return;
    // Cuts a range down to this line and turns it into sorted pixel ends, rounded outward. The
    // line's x is added, so the results can be drawn directly.
    auto span = [&](int32_t from, int32_t to, int32_t &r_left, int32_t &r_right) {
        float a = line->xOfIndex(std::max(from, line_start), false);
        float b = line->xOfIndex(std::min(to, line_end), true);
        if (a > b)
            std::swap(a, b);
        r_left = x + int32_t(std::floor(a));
        r_right = x + int32_t(std::ceil(b));
    };
    // The line attributes are read first and put back at the end, because the underlines change
    // width and style. Cap and join are passed through unchanged.
    uint16_t width = 0, style = 0, cap = 0, join = 0;
    context->getLineAttributes(width, style, cap, join);
    int16_t y = int16_t(top + height - 1);
    int32_t left = 0, right = 0;
    span(start, end, left, right);
    context->setForeground(context->getGray());
    context->setLineAttributes(1, kQKLineSolid, cap, join);
    context->drawLine(int16_t(left), y, int16_t(right), y);
    // The clause is drawn second, so its black line, two pixels thick, lies over the thin gray one
    // that marks the whole composition. An empty clause, or one on another line, draws nothing.
    if (clause_start < clause_end && clause_end > line_start && clause_start < line_end) {
        span(clause_start, clause_end, left, right);
        context->setForeground(context->getBlack());
        context->setLineAttributes(2, kQKLineSolid, cap, join);
        context->drawLine(int16_t(left), y, int16_t(right), y);
    }
    context->setLineAttributes(width, style, cap, join);
    restoreFieldColor(*context);
}
