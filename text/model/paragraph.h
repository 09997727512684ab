// Paragraphs: one line of a field's logical text without its line break. A paragraph holds
// its text (UTF-16 offsets everywhere), the blocks that carry the character attributes and
// tile the text, the lines it is laid out into, its part of the field's selection and an
// optional record of paragraph attributes. A field keeps one ring of them per card.
//
// Operations are split over three files: paragraph.cpp (text, blocks, editing, caret, bidi,
// layout, the stack-file record), paragraph_attributes.cpp (the attribute record, its
// getters and geometry) and paragraph_drawing.cpp (vertical and horizontal geometry, caret,
// hit testing, mouse selection and drawing).
#pragma once

#include "formats/stream_primitives.h"
#include "foundation/foundation.h"
#include "objects/list_node.h"
#include "text/model/run_range.h"
#include "util/geometry.h"

#include <cstdint>

class QKBlock;
class QKExecutionContext;
class QKDrawingContext;
class QKField;
class QKFileHandle;
class QKFont;
class QKLine;
class QKObjectVisitor;
class QKTabSegment;
struct QKIntPairArray;
struct QKParagraphAttributes;
struct QKParagraphStyleRecord;

constexpr int32_t kQKParagraphNone = 0x7fffffff;
constexpr uint32_t kQKParagraphMaxLength = 0x7ffffffe;
constexpr uint32_t kQKParagraphMaxJoinLength = 0x7fffffde;

// State marks.
constexpr uint8_t kQKParagraphSelectedFromStart = 1;
constexpr uint8_t kQKParagraphSelectedToEnd = 2;
constexpr uint8_t kQKParagraphLinesOutOfDate = 4;

// Caret move codes shared with the field's keys, and what moveCaret answers.
enum : int32_t {
    kQKCaretLeftChar = 23,
    kQKCaretBackChar = 24,
    kQKCaretLeftWord = 25,
    kQKCaretBackWord = 26,
    kQKCaretParagraphStart = 27,
    kQKCaretRightChar = 28,
    kQKCaretForwardChar = 29,
    kQKCaretRightWord = 30,
    kQKCaretForwardWord = 31,
    kQKCaretParagraphEnd = 32,
    kQKCaretBackSentence = 40,
    kQKCaretStart = 41,
    kQKCaretForwardSentence = 44,
    kQKCaretEnd = 45,
};

// Deletion actions.
enum : int32_t {
    kQKDeleteBackChar = 1,
    kQKDeleteBackCodePoint = 2,
    kQKDeleteBackWord = 3,
    kQKDeleteForwardChar = 4,
    kQKDeleteForwardWord = 5,
    kQKDeleteToLineStart = 6,
    kQKDeleteToEnd = 9,
};

// Visit order of QKParagraph::visit, as the objects' visit style: 1 the paragraph before its
// blocks, 0 after them.
constexpr uint32_t kQKVisitParagraphFirst = 1;
constexpr uint32_t kQKVisitParagraphLast = 0;

// Character classes.
bool QKTextIsWhiteSpace(uint32_t codepoint);
bool QKTextIsPunctuation(uint32_t codepoint);
bool QKTextIsLineSeparator(uint32_t codepoint);

// The caret's width in pixels, for every field (1 at start).
extern uint16_t QKcaretwidth;

class QKParagraph : public QKListNode {
public:
    explicit QKParagraph(QKField *owner = nullptr);
    QKParagraph(const QKParagraph &source);
    ~QKParagraph() override;

    QKParagraph *nextParagraph() const { return static_cast<QKParagraph *>(next()); }
    QKParagraph *prevParagraph() const { return static_cast<QKParagraph *>(prev()); }

    // ----- Life and fonts -----
    QKField *getOwner() const { return m_owner; }
    void setOwner(QKField *owner);
    void open(QKFont *field_font);
    void close();
    bool isOpen() const { return m_opens != 0; }
    uint16_t getOpenCount() const { return m_opens; }
    bool refont(QKFont *field_font);
    // False when the visitor stopped the walk.
    bool visit(QKObjectVisitor *visitor, uint32_t order);

    // ----- Text -----
    QKStringRef getText() const { return m_text; } // borrowed
    uint32_t getLength() const { return QKStringGetLength(m_text); }
    // Whether the text has no characters (a field's only paragraph may be such).
    bool isTextEmpty() const { return getLength() == 0; }
    // The length with the line break that follows it, in units or in characters.
    uint32_t lengthWithBreak(bool in_characters) const;
    bool copyText(QKStringRef &r_text) const;
    void setText(QKStringRef text);
    QKBlock *appendRun(QKStringRef run);
    uint32_t codePointAt(int32_t index) const;
    int32_t nextIndex(int32_t index) const;
    int32_t previousIndex(int32_t index) const;
    int32_t nextCluster(int32_t index) const;
    int32_t previousCluster(int32_t index) const;
    // The engine locale for clicks; else the default locale.
    int32_t nextWordBoundary(int32_t index, bool engine_locale = false) const;
    int32_t previousWordBoundary(int32_t index, bool engine_locale = false) const;

    // ----- Blocks -----
    QKBlock *getBlocks() const { return m_blocks; }
    QKBlock *&blockList() { return m_blocks; }
    QKBlock *getLastBlock() const;
    void ensureBlocks();
    QKBlock *blockAt(int32_t index, bool for_insertion = false, bool prefer_earlier = false);
    bool removeEmptyBlocks();
    void mergeEqualBlocks();
    void deleteLines();
    void setBidiLevels(int32_t start, int32_t end, uint8_t level);
    void resolveBidi();
    // Each maximal run of flagged blocks inside [start, end) of this paragraph (whose first
    // unit is at offset in the ring's text) as 1-based inclusive character positions of the
    // field's text; false when the array cannot grow.
    bool getFlaggedRanges(QKParagraph *ring, int32_t offset, int32_t start, int32_t end, QKIntPairArray &x_ranges);
    // Whether an image block shows the image; with forget set their references go.
    bool forgetImage(const void *image, bool forget);

    // ----- Lines and segments -----
    QKLine *getLines() const { return m_lines; }
    QKLine *&lineList() { return m_lines; }
    QKTabSegment *getFirstSegment() const { return m_segments; }
    QKTabSegment *&segmentList() { return m_segments; }
    bool needsLayout() const { return (m_layout & 1) != 0; }
    // Tells the owning field too: its totals no longer follow from its paragraphs alone.
    void setNeedsLayout();
    bool linesOutOfDate() const { return (m_state & kQKParagraphLinesOutOfDate) != 0; }
    void markLinesOutOfDate() { m_state |= kQKParagraphLinesOutOfDate; }
    // Lays out when asked or needed; answers whether the number of lines changed (only when
    // counting).
    bool layoutIfNeeded(bool force = false, bool count_lines = false);
    void layoutSingleLine();
    void layoutWrapped();
    // The paragraph's direction or the field's: 1 right to left.
    int32_t getEffectiveDirection() const;
    int32_t getTextDirection() const { return m_direction; }
    void setTextDirection(int32_t direction) { m_direction = direction; }

    // ----- Selection state -----
    int32_t getCaret() const { return m_caret; }
    void setCaret(int32_t caret) { m_caret = caret; }
    uint8_t getAffinity() const { return m_affinity; }
    void setAffinity(uint8_t affinity) { m_affinity = affinity; }
    int32_t getAnchor() const { return m_anchor; }
    uint8_t getStateMarks() const { return m_state; }
    void setSelection(int32_t start, int32_t end, bool from_start, bool to_end);
    // Tells the owning field that this paragraph may now hold selection marks.
    void noteSelection();
    void getSelection(int32_t &r_start, int32_t &r_end) const;
    int32_t getSelectionStart() const { return m_start; }
    int32_t getSelectionEnd() const { return m_end; }
    bool hasSelection() const;
    bool isPartOfSelection() const;
    void swapAnchor();
    void markAllLinesDirty();
    void markLinesDirty(int32_t first, int32_t last);
    void setWholeSelected(bool selected);
    void clearSelection();

    // ----- Caret movement -----
    int32_t moveCaret(int32_t action, bool logical_only = false);
    int32_t moveCaretVisually(int32_t action);

    // ----- Editing -----
    void insertAtCaret(QKStringRef string, uint32_t start, uint32_t count);
    bool insertText(QKStringRef string);
    bool deleteRange(int32_t start, int32_t end);
    void deleteSelection();
    QKParagraph *split(int32_t index);
    QKParagraph *splitAtCaret() { return split(m_caret); }
    void joinNext(bool keep_attributes);
    QKParagraph *copyRange(int32_t start, int32_t end) const;
    QKParagraph *copySelection() const;
    // Status -1 (nothing at the start), 1 (nothing at the end) or 0 with the removed text.
    int32_t deleteByAction(int32_t action, QKParagraph *&r_removed);

    // ----- Stack file -----
    QKStreamStatus load(QKFileHandle *stream, uint32_t version, bool has_attributes);
    // Paragraph records, appended to r_ring (none at first), until a byte that opens none,
    // which is left for the caller. Their empty blocks are dropped: none is ever written,
    // and one read between equal runs would keep them apart, so the paragraphs would save to
    // other bytes. On failure r_ring holds the paragraphs read before it.
    static QKStreamStatus loadRing(QKFileHandle *stream, uint32_t version, QKField *field, QKParagraph *&r_ring);
    // At the version being written (QKstackfileversion). Below 7000 a text of 65,535 bytes or
    // more cannot be stored: status 2 and nothing written.
    QKStreamStatus save(QKFileHandle *stream, uint32_t card_id);

    // ----- Attributes (paragraph_attributes.cpp) -----
    QKParagraphAttributes *getAttributes() const { return m_attributes; }
    QKParagraphAttributes *&attributesSlot() { return m_attributes; }
    QKStreamStatus loadAttributes(QKFileHandle *stream, uint32_t version);
    QKStreamStatus saveAttributes(QKFileHandle *stream);
    uint32_t measureAttributes() const;
    void copyAttributes(const QKParagraph *other);
    void freeAttributes();
    void releaseEmptyAttributes();
    uint8_t getTextAlign() const;
    uint8_t getListStyle() const;
    uint8_t getListDepth() const;
    uint16_t getListIndex() const;
    int16_t getSpaceAbove() const;
    int16_t getSpaceBelow() const;
    int16_t getLeftIndent() const;
    int16_t getRightIndent() const;
    uint8_t getBorderWidth() const;
    uint8_t getPadding() const;
    int32_t getListIndent() const;
    int32_t getFirstIndent() const;
    // The stops (borrowed) and whether they are grid columns.
    void getTabStops(const uint16_t *&r_stops, uint16_t &r_count, bool &r_grid) const;
    void getTabAlignments(const int32_t *&r_alignments, uint16_t &r_count) const;
    bool isVGrid() const;
    bool isHGrid() const;
    bool isNoWrap() const;
    bool isHidden() const;
    uint16_t getCellPadding() const;
    int32_t getLeftInset() const;
    int32_t getRightInset() const;
    int32_t getTopBorder() const;
    int32_t getBottomBorder() const;
    bool sharesTopBorder() const;
    bool sharesBottomBorder() const;
    int32_t getTopSpace() const;
    int32_t getBottomSpace() const;
    int32_t getLabelOffset() const;
    void getWrapWidths(int32_t &r_first, int32_t &r_other) const;
    int32_t getLineOffset(int32_t available_width, const QKLine *line) const;
    void getAlignmentOffset(int32_t &r_offset, int32_t &r_width) const;
    int32_t getGridWidth() const;
    void getBoxes(int32_t x, int32_t y, int32_t field_width, int32_t paragraph_width, int32_t height,
                  QKRectangle &r_border, QKRectangle &r_content) const;
    void clampBoxesToGrid(QKRectangle &x_border, QKRectangle &x_content) const;
    int32_t getLineX(const QKLine *line) const;

    // ----- Geometry, caret and hit testing (paragraph_drawing.cpp) -----
    // The width the field gives its text.
    int32_t getFieldTextWidth() const;
    bool isFirstLine(const QKLine *line) const { return line == m_lines; }
    // getLineX and getLineOffset over the line list.
    int32_t lineX(const QKLine *line) const { return getLineX(line); }
    int32_t lineOffset(int32_t available_width, const QKLine *line) const { return getLineOffset(available_width, line); }
    // Lays the paragraph out when it has no lines or needs it.
    void ensureLaidOut() const;
    int32_t yOfLine(const QKLine *line, uint16_t fixed_height) const;
    uint16_t getHeight(uint16_t fixed_height) const;
    QKLine *getLineAt(int32_t index) const;
    QKLine *getLineAtY(uint16_t fixed_height, int32_t &x_y) const;
    QKLine *getLineAtY(uint16_t fixed_height, int32_t &x_y, int32_t &r_index) const;
    int32_t getLineBottomAt(int32_t index, uint16_t fixed_height) const;
    void getLineRangeAt(int32_t index, int32_t &r_start, int32_t &r_end) const;
    uint16_t getLineHeightAt(int32_t index, uint16_t fixed_height) const;
    void getMetrics(int32_t &r_width, uint16_t &r_ascent, uint16_t &r_descent) const;
    int32_t getWidth() const;
    void getIndexPosition(int32_t index, uint16_t fixed_height, int32_t &r_x, int32_t &r_y) const;
    // Widens x_left and x_right by the range's extent on this paragraph's lines, then moves the
    // range on past this paragraph and its line break.
    void getRangeExtent(int32_t &x_start, int32_t &x_end, int32_t &x_left, int32_t &x_right) const;
    QKRectangle getDirtyRect(uint16_t fixed_height);
    // split: 0 the plain caret; 1 the leading half of a split caret, 2 the trailing half.
    QKRectangle getCaretRect(int32_t index, uint16_t fixed_height, bool include_spacing, uint8_t split = 0) const;
    // Whether the caret sits at a direction boundary (two carets are drawn).
    bool isCaretSplit(int32_t index) const;
    void getChunkAt(int32_t x, int32_t y, uint16_t fixed_height, bool words, bool leading, int32_t &r_start,
                    int32_t &r_end) const;
    int32_t trackSelection(int32_t x, int32_t y, uint16_t fixed_height, bool extend, bool words, bool lines,
                           int32_t direction, bool is_first, bool is_last, bool hilite);
    void draw(QKDrawingContext *context, int16_t x, int16_t y, uint16_t fixed_height, int32_t found_start,
              int32_t found_end, int32_t composition_start, int32_t composition_end, int32_t clause_start,
              int32_t clause_end, int32_t field_width, uint16_t height, uint16_t inherited_style);
    void drawSelection(QKDrawingContext *context, QKLine *line, int16_t x, int16_t top, uint16_t height,
                       int16_t left_edge, int32_t width);
    void drawFoundBox(QKDrawingContext *context, QKLine *line, int16_t x, int16_t top, uint16_t height,
                      int32_t found_start, int32_t found_end);
    void drawComposition(QKDrawingContext *context, QKLine *line, int16_t x, int16_t top, uint16_t height,
                         int32_t start, int32_t end, int32_t clause_start, int32_t clause_end);

    // The field's font (null without a field) and its foreground colour set on the context.
    QKFont *fieldFont() const;
    void restoreFieldColor(QKDrawingContext &context) const;

    // ---- Runs over a range (the field's range engine).
    // Sets a character attribute on the units [start, end) of this paragraph outside any
    // update bracket (imports build paragraphs with it): equal runs merged first, the runs at
    // the two ends split, the setter called on every run of the range (an empty range: on an
    // empty run made at start). A split marks the paragraph for layout; the lines are marked
    // out of date (with kQKFieldRangeColors only after a split). No redraw. False when the
    // setter set the context's status to error or memory ran out (the status then error).
    bool setRunPropertyOfRange(QKExecutionContext &ctx, int32_t start, int32_t end, QKFieldRunSetter setter,
                               const void *value, QKNameRef key = nullptr, uint32_t options = 0);
    // Step 2b of the range setters: the runs of [start, e) set (e clamped to the length), the
    // field's font for the runs opened again. Answers whether a run was split; x_ok false
    // (status error) when the setter failed or memory ran out.
    bool setRunsOfRange(QKExecutionContext &ctx, int32_t start, int32_t end, QKFieldRunSetter setter,
                        const void *value, QKNameRef key, bool &x_ok);

    // ---- Paragraph styles from arrays and flagged ranges.
    // The paragraph-style keys of a styled-text array (caseless), each through its line-range
    // writer (text/model/paragraph_styles.h); an absent key or a value that does not convert
    // leaves its attribute alone. False when a writer failed (the context's status is error).
    bool applyStyleArray(QKExecutionContext &ctx, QKArrayRef style);

private:
    void moveBlocksAfter(QKBlock *block, int32_t delta);
    // With drop_separator a vertical tab or line separator at the index belongs to neither part.
    QKParagraph *splitAt(int32_t index, bool drop_separator);
    int32_t wordStartAtOrBefore(int32_t index) const;
    int32_t wordEndAtOrAfter(int32_t index) const;
    int32_t wordBackFrom(int32_t index) const;
    int32_t wordForwardFrom(int32_t index) const;
    QKStreamStatus loadLegacyBlocks(QKFileHandle *stream, uint32_t version, const char *bytes, uint32_t byte_count);
    void tileBlocks();

    QKField *m_owner;
    QKStringRef m_text = nullptr;
    QKBlock *m_blocks = nullptr;
    QKTabSegment *m_segments = nullptr;
    QKLine *m_lines = nullptr;
    int32_t m_caret = 0;
    int32_t m_start = kQKParagraphNone;
    int32_t m_end = kQKParagraphNone;
    int32_t m_anchor = kQKParagraphNone;
    uint8_t m_affinity = 1;
    uint16_t m_opens = 0;
    uint8_t m_state = 0;
    uint8_t m_layout = 1;
    QKParagraphAttributes *m_attributes = nullptr;
    int32_t m_direction = -1;
};
