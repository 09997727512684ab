// Lines and tab segments: a paragraph is shown as lines, each cut into segments at its tab
// characters. Wrapping breaks the blocks greedily at line-break opportunities; inside a
// segment the blocks are put into display order by their bidirectional levels (rule L2 over
// whole blocks) and given x positions.
//
// The tab segment is QKTabSegment: the graphics layer already has a QKSegment (one line of
// drawSegments).
#pragma once

#include "text/model/layout_records.h"

#include "graphics/gfx/geometry.h"
#include "objects/list_node.h"

#include <cstdint>

class QKBlock;
struct QKBlockFitContext;
class QKDrawingContext;
class QKParagraph;
class QKTabSegment;

class QKLine : public QKListNode {
public:
    QK_LAYOUT_RECORD_OPERATORS(QKLine)

    explicit QKLine(QKParagraph *paragraph);
    ~QKLine() override;

    QKLine *nextLine() const { return static_cast<QKLine *>(next()); }
    QKLine *prevLine() const { return static_cast<QKLine *>(prev()); }

    QKParagraph *getParagraph() const { return m_paragraph; }
    QKBlock *getFirstBlock() const { return m_first_block; }
    QKBlock *getLastBlock() const { return m_last_block; }
    QKTabSegment *getFirstSegment() const { return m_first_segment; }
    QKTabSegment *getLastSegment() const { return m_last_segment; }
    void setLastSegment(QKTabSegment *segment) { m_last_segment = segment; }
    void setLastBlock(QKBlock *block) { m_last_block = block; }

    // Takes the blocks from first to the paragraph's last, makes the segments and, when asked,
    // lays each out; the redraw width becomes the larger of the old and new widths.
    void setBlocks(QKBlock *first, bool measure_now);
    // Places the segments at their tab stops (wrapping to width when asked) and lays them out;
    // answers the line that follows when the text was broken, else null.
    // context as QKBlock::fitWidth takes it.
    QKLine *fit(bool wrap, float width, const QKBlockFitContext *context = nullptr);
    // Takes the segments first..last and their blocks; sizes reset, redraw width = old width.
    void setSegments(QKTabSegment *first, QKTabSegment *last);
    // (index of the first block, last block's end - that index).
    void getRange(int32_t &r_index, int32_t &r_length) const;

    // x of a text index relative to the line's left; affinity set means an index at a block
    // boundary stays with the earlier block.
    float xOfIndex(int32_t index, bool affinity) const;
    int32_t indexAtX(float x, bool leading, bool skip_zero_width_forward) const;

    uint16_t getHeight() const { return uint16_t(m_ascent + m_descent); }
    uint16_t getAscent() const { return m_ascent; }
    uint16_t getDescent() const { return m_descent; }
    float getWidth() const { return m_width; }
    void setWidth(uint16_t width) { m_width = width; }
    uint16_t getWidthCeil() const;
    int16_t getAlignmentOffset() const { return m_alignment_offset; }
    void addBlockMetrics(const QKBlock *block);

    // Redraw bookkeeping.
    void takeDirtyFrom(const QKLine *old_line);
    void markDirty();
    void clearDirty() { m_redraw_width = 0; }
    uint16_t getDirtyWidth() const;
    void setRedrawWidth(float width) { m_redraw_width = width; }

    // Draws every segment at line x with the baseline y; blocks without a style of their own
    // take the inherited one.
    void draw(QKDrawingContext *context, int16_t x, int16_t baseline, int16_t top, uint16_t height,
              int32_t selection_start, int32_t selection_end,
              uint16_t inherited_style);

    // Builds the segments of the line's blocks, splitting a block after each tab.
    void makeSegments();

private:
    QKParagraph *m_paragraph;
    QKBlock *m_first_block = nullptr;
    QKBlock *m_last_block = nullptr;
    QKTabSegment *m_first_segment = nullptr;
    QKTabSegment *m_last_segment = nullptr;
    float m_width = 0;
    uint16_t m_ascent = 0;
    uint16_t m_descent = 0;
    float m_redraw_width = 0;
    int16_t m_alignment_offset = 0;
};

constexpr uint8_t kQKTabAlignLeft = 0;
constexpr uint8_t kQKTabAlignCenter = 1;
constexpr uint8_t kQKTabAlignRight = 2;
constexpr uint8_t kQKTabAlignJustify = 3;

class QKTabSegment : public QKListNode {
public:
    QK_LAYOUT_RECORD_OPERATORS(QKTabSegment)

    explicit QKTabSegment(QKLine *line);
    // Same line, alignment and padding; no blocks, width 0.
    QKTabSegment(const QKTabSegment &source);
    ~QKTabSegment() override;

    QKTabSegment *nextSegment() const { return static_cast<QKTabSegment *>(next()); }
    QKTabSegment *prevSegment() const { return static_cast<QKTabSegment *>(prev()); }

    QKLine *getLine() const { return m_line; }
    void setLine(QKLine *line) { m_line = line; }
    QKBlock *getFirstBlock() const { return m_first_block; }
    QKBlock *getLastBlock() const { return m_last_block; }
    QKBlock *getFirstVisualBlock() const { return m_first_visual; }
    QKBlock *getLastVisualBlock() const { return m_last_visual; }
    void setBlocks(QKBlock *first, QKBlock *last);
    void setLastBlock(QKBlock *block);

    int16_t getLeft() const { return m_left; }
    int16_t getRight() const { return m_right; }
    void setRange(int16_t left, int16_t right) {
        m_left = left;
        m_right = right;
    }
    uint16_t getPadding() const { return m_padding; }
    uint8_t getAlignment() const { return m_alignment; }
    void setAlignment(uint8_t alignment) { m_alignment = alignment; }

    // The sum of the blocks' widths, cached; resetWidth drops the cache.
    float getWidth();
    void resetWidth() { m_width = 0; }
    // Breaks the segment to fit width; answers the next line when the text continues on one.
    QKLine *fitBlocks(float width, const QKBlockFitContext *context = nullptr);
    // Puts the blocks into display order and gives them x positions.
    void layoutBlocks();
    float getTextLeft();
    float getTextRight();

    void draw(QKDrawingContext *context, int16_t line_x, int16_t baseline, int16_t top, uint16_t height,
              int32_t selection_start, int32_t selection_end,
              uint16_t inherited_style);

private:
    QKLine *m_line;
    QKBlock *m_first_block = nullptr;
    QKBlock *m_last_block = nullptr;
    QKBlock *m_first_visual = nullptr;
    QKBlock *m_last_visual = nullptr;
    int16_t m_left = 0;
    int16_t m_right = 0;
    float m_width = 0;
    uint16_t m_padding = 0;
    uint8_t m_alignment = kQKTabAlignLeft;
};

// x where segment n of the line starts, given x where the text before it ends.
int32_t QKTabStopPosition(const QKLine *line, uint32_t segment, int32_t x);
// The same over a tab-stop list (ascending), grid columns or not.
int32_t QKTabStopPositionIn(const uint16_t *stops, uint16_t count, bool grid, uint32_t segment, int32_t x);
