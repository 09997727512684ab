// Paragraph attributes: the optional record of alignment, list, indents, spacing, tab stops,
// background and border, grid, wrapping, padding, visibility and metadata that a paragraph
// carries, its stack-file form, the flat style record the styled-text formats exchange, and
// the geometry the attributes give a paragraph (insets, wrap widths, line offsets, shared
// borders, boxes) with list numbers and labels.
//
// QKParagraphBase is the part of a paragraph that attributes and blocks read: its field, its
// text, its blocks and its attribute record. QKParagraph (text/model/paragraph.h) builds the
// editing, layout and drawing on it. Where a paragraph sets no attribute, its field's setting
// applies (text/field/field.h).
#pragma once

#include "foundation/foundation.h"
#include "objects/list_node.h"
#include "platform/services/file_handle.h"
#include "util/geometry.h"

#include <cstdint>

class QKBlock;
class QKField;
class QKDrawingContext;
class QKExecutionContext;

// Presence bits (flags bits 0-19).
constexpr uint32_t kQKParagraphAttrTextAlign = 0x1;
constexpr uint32_t kQKParagraphAttrListStyle = 0x2; // with the list depth
constexpr uint32_t kQKParagraphAttrFirstIndent = 0x4;
constexpr uint32_t kQKParagraphAttrLeftIndent = 0x8;
constexpr uint32_t kQKParagraphAttrRightIndent = 0x10;
constexpr uint32_t kQKParagraphAttrSpaceAbove = 0x20;
constexpr uint32_t kQKParagraphAttrSpaceBelow = 0x40;
constexpr uint32_t kQKParagraphAttrTabStops = 0x80;
constexpr uint32_t kQKParagraphAttrBackgroundColor = 0x100;
constexpr uint32_t kQKParagraphAttrBorderWidth = 0x200;
constexpr uint32_t kQKParagraphAttrListIndent = 0x400;
constexpr uint32_t kQKParagraphAttrHGrid = 0x800;
constexpr uint32_t kQKParagraphAttrVGrid = 0x1000;
constexpr uint32_t kQKParagraphAttrBorderColor = 0x2000;
constexpr uint32_t kQKParagraphAttrDontWrap = 0x4000;
constexpr uint32_t kQKParagraphAttrPadding = 0x8000;
constexpr uint32_t kQKParagraphAttrHidden = 0x10000;
constexpr uint32_t kQKParagraphAttrMetadata = 0x20000;
constexpr uint32_t kQKParagraphAttrListIndex = 0x40000;
constexpr uint32_t kQKParagraphAttrTabAlignments = 0x80000;
constexpr uint32_t kQKParagraphAttrPresenceMask = 0xfffff;

// Switch bits.
constexpr uint8_t kQKParagraphSwitchVGrid = 0x1;
constexpr uint8_t kQKParagraphSwitchHGrid = 0x2;
constexpr uint8_t kQKParagraphSwitchDontWrap = 0x4;
constexpr uint8_t kQKParagraphSwitchHidden = 0x8;

// Text alignments and tab alignments.
constexpr uint32_t kQKTextAlignLeft = 0;
constexpr uint32_t kQKTextAlignCenter = 1;
constexpr uint32_t kQKTextAlignRight = 2;
constexpr uint32_t kQKTextAlignJustify = 3;

// List styles.
constexpr uint32_t kQKListStyleNone = 0;
constexpr uint32_t kQKListStyleDisc = 1;
constexpr uint32_t kQKListStyleCircle = 2;
constexpr uint32_t kQKListStyleSquare = 3;
constexpr uint32_t kQKListStyleDecimal = 4;
constexpr uint32_t kQKListStyleLowerLatin = 5;
constexpr uint32_t kQKListStyleUpperLatin = 6;
constexpr uint32_t kQKListStyleLowerRoman = 7;
constexpr uint32_t kQKListStyleUpperRoman = 8;
constexpr uint32_t kQKListStyleSkip = 9; // not counted, no label

// The record: flags bits 0-19 presence, 20-21 text alignment, 22-25 list style, 26-29 list
// depth. Arrays and the metadata are owned.
struct QKParagraphAttributes {
    uint32_t flags;
    uint8_t switches;
    uint8_t border_width;
    uint8_t padding;
    int16_t first_indent; // also the list indent
    int16_t left_indent, right_indent, space_above, space_below;
    uint16_t tab_count;
    uint16_t *tabs;
    uint16_t list_index;
    uint32_t background_pixel, border_pixel;
    QKStringRef metadata; // interned
    uint16_t alignment_count;
    int32_t *alignments;
};

// Presence bits of the flat record.
constexpr uint32_t kQKParagraphStyleTextAlign = 0x1;
constexpr uint32_t kQKParagraphStyleListStyle = 0x2;
constexpr uint32_t kQKParagraphStyleFirstIndent = 0x4;
constexpr uint32_t kQKParagraphStyleLeftIndent = 0x8;
constexpr uint32_t kQKParagraphStyleRightIndent = 0x10;
constexpr uint32_t kQKParagraphStyleSpaceAbove = 0x20;
constexpr uint32_t kQKParagraphStyleSpaceBelow = 0x40;
constexpr uint32_t kQKParagraphStyleTabStops = 0x80;
constexpr uint32_t kQKParagraphStyleBackgroundColor = 0x100;
constexpr uint32_t kQKParagraphStyleBorderWidth = 0x200;
constexpr uint32_t kQKParagraphStyleListIndent = 0x400;
constexpr uint32_t kQKParagraphStyleHGrid = 0x800;
constexpr uint32_t kQKParagraphStyleVGrid = 0x1000;
constexpr uint32_t kQKParagraphStyleBorderColor = 0x2000;
constexpr uint32_t kQKParagraphStyleDontWrap = 0x4000;
constexpr uint32_t kQKParagraphStylePadding = 0x8000;
constexpr uint32_t kQKParagraphStyleMetadata = 0x10000;
constexpr uint32_t kQKParagraphStyleListIndex = 0x20000;

// The flat form exchanged with the styled-text formats. Exported tab stops and metadata are
// borrowed from the paragraph; an import copies them. Hidden travels without a presence bit.
struct QKParagraphStyleRecord {
    uint32_t presence; // 24 bits
    uint32_t packed;   // bits 0-1 alignment, 2-5 list style, 6-9 list depth
    uint8_t switches;
    uint8_t border_width, padding;
    int16_t list_indent, first_indent, left_indent, right_indent, space_above, space_below;
    uint16_t tab_count;
    const uint16_t *tabs;
    uint32_t background_pixel, border_pixel;
    QKStringRef metadata;
    uint16_t list_index;
};

// The two boxes of a paragraph.
struct QKParagraphBoxes {
    QKRectangle border, content;
};

class QKParagraphBase : public QKListNode {
public:
    QKParagraphBase() = default;
    // Owner, a mutable copy of the text and a deep copy of the attributes; no blocks (the
    // paragraph copies them).
    QKParagraphBase(const QKParagraphBase &source);
    // Deletes the blocks, releases the text, frees the attributes.
    ~QKParagraphBase() override;

    QKField *getOwner() const { return m_owner; }
    void setOwner(QKField *field) { m_owner = field; }
    // The mutable text (never null after construction by QKParagraph); borrowed.
    QKStringRef getText() const { return m_text; }
    QKBlock *getBlocks() const { return m_blocks; }
    QKParagraphBase *nextParagraph() const { return static_cast<QKParagraphBase *>(next()); }
    QKParagraphBase *previousParagraph() const { return static_cast<QKParagraphBase *>(prev()); }
    // Whether this is the first (last) paragraph of its field's current list; a paragraph
    // alone in its ring is both.
    bool isFirstParagraph() const;
    bool isLastParagraph() const;

    // ---- Record management.
    const QKParagraphAttributes *getAttributes() const { return m_attributes; }
    // Replaces any record; a stream error returns its status with the part read kept.
    uint32_t loadAttributes(QKFileHandle *stream, uint32_t version);
    uint32_t saveAttributes(QKFileHandle *stream, uint32_t version) const;
    // The bytes after the record's compact length.
    uint32_t measureAttributes(uint32_t version) const;
    void copyAttributes(const QKParagraphBase &other);
    void freeAttributes();
    void releaseEmptyAttributes();
    void exportParagraphStyle(QKParagraphStyleRecord &r_style) const;
    // False when memory runs out (the record as it was).
    bool importParagraphStyle(const QKParagraphStyleRecord &style);

    // ---- Setters (the line-range properties call them; each frees an emptied record).
    void setListStyle(uint32_t style);
    void setListDepth(uint32_t depth);
    void setListIndex(uint16_t number);
    void setMetadata(QKStringRef metadata);
    void setTextAlign(bool set, uint32_t align);
    void setFirstIndent(bool set, int16_t indent);
    void setListIndent(bool set, int16_t indent);
    void setLeftIndent(bool set, int16_t indent);
    void setRightIndent(bool set, int16_t indent);
    void setSpaceAbove(bool set, int16_t space);
    void setSpaceBelow(bool set, int16_t space);
    // Copies the stops; false when memory runs out.
    bool setTabStops(bool set, const uint16_t *stops, uint16_t count);
    bool setTabAlignments(bool set, const int32_t *alignments, uint16_t count);
    void setBackgroundColor(bool set, uint32_t pixel);
    void setBorderColor(bool set, uint32_t pixel);
    void setBorderWidth(bool set, uint8_t width);
    void setPadding(bool set, uint8_t padding);
    void setHGrid(bool set, bool on);
    void setVGrid(bool set, bool on);
    void setDontWrap(bool set, bool on);
    void setHidden(bool on);
    bool hasAttribute(uint32_t bit) const { return m_attributes != nullptr && (m_attributes->flags & bit) != 0; }

    // ---- Getters: the own value, else the field's or the fixed default.
    uint32_t getTextAlign() const;
    uint32_t getListStyle() const;
    uint32_t getListDepth() const;
    uint16_t getListIndex() const;
    int16_t getSpaceAbove() const;
    int16_t getSpaceBelow() const;
    int16_t getLeftIndent() const;
    int16_t getRightIndent() const;
    uint8_t getBorderWidth() const;
    uint8_t getPadding() const;
    int16_t getListIndent() const;
    int16_t getFirstIndent() const;
    // The stops (borrowed) and whether they are grid columns.
    void getTabStops(const uint16_t *&r_stops, uint16_t &r_count, bool &r_grid) const;
    void getTabAlignments(const int32_t *&r_alignments, uint16_t &r_count) const;
    bool isVGrid() const;
    bool isHGrid() const;
    bool isNoWrap() const;
    bool isHidden() const;
    // Borrowed; the empty string when none.
    QKStringRef getMetadata() const;
    uint32_t getBackgroundPixel(bool &r_set) const;
    uint32_t getBorderPixel(bool &r_set) const;
    int16_t getCellPadding() const;

    // ---- Geometry. The field text width is the width the field gives its text.
    int32_t getLeftInset() const;
    int32_t getRightInset() const;
    int32_t getTopBorder() const;
    int32_t getBottomBorder() const;
    bool sharesTopBorder() const;
    bool sharesBottomBorder() const;
    int32_t getTopSpace() const;
    int32_t getBottomSpace() const;
    int32_t getLabelOffset() const;
    void getWrapWidths(int32_t text_width, int32_t &r_first, int32_t &r_other) const;
    // x of a line's text inside the content box; the line's own alignment offset and its
    // width rounded up come from the layout.
    int32_t getLineOffset(int32_t available_width, bool first_line, int32_t line_alignment_offset,
                          int32_t line_width_ceil) const;
    // The offset of a no-wrap or grid paragraph, from the paragraph's widest line.
    int32_t getAlignmentOffset(int32_t text_width, int32_t paragraph_width) const;
    int32_t getGridWidth() const;
    QKParagraphBoxes getBoxes(int32_t x, int32_t y, int32_t text_width, int32_t paragraph_width,
                              int32_t height) const;
    void clampBoxesToGrid(QKParagraphBoxes &x_boxes) const;
    // The content box's left (boxes at x 0 with the field's text width) plus the line offset.
    int32_t getLineX(int32_t text_width, int32_t paragraph_width, bool first_line, int32_t line_alignment_offset,
                     int32_t line_width_ceil) const;

    // ---- Lists.
    uint32_t getListNumber() const;
    // The label of a numbered paragraph (styles 4-8), else the empty string; one reference.
    bool copyListLabel(QKStringRef &r_label) const;

protected:
    QKParagraphAttributes *ensureAttributes();

    QKField *m_owner = nullptr;
    QKStringRef m_text = nullptr;
    QKBlock *m_blocks = nullptr;
    QKParagraphAttributes *m_attributes = nullptr;
};

// A deep copy (arrays copied, metadata retained); null for null or when memory runs out.
QKParagraphAttributes *QKParagraphAttributesCopy(const QKParagraphAttributes *source);
void QKParagraphAttributesDelete(QKParagraphAttributes *attributes);

// The label of a numbered style and number, as native text: "%d.", bijective base 26, or
// roman numerals capped at 4000. Writes at most `size` - 1 characters and a 0 byte; answers
// the length.
uint32_t QKListLabelFormat(uint32_t style, uint32_t number, char *r_buffer, uint32_t size);
// The bullet of styles 1-3: U+2022, U+25E6, U+25AA (others too); native 149.
uint32_t QKListBulletChar(uint32_t style, bool unicode);

// The stored size of a string value at the version: its encoded bytes plus 3 below 7000,
// else plus 2 under 0x4000 bytes and 4 from there.
uint32_t QKStringStoredSize(QKStringRef string, uint32_t version);

// The file versions the text records change form at.
constexpr uint32_t kQKTextVersion1300 = 1300;
constexpr uint32_t kQKTextVersion2000 = 2000;
constexpr uint32_t kQKTextVersion5500 = 5500;
constexpr uint32_t kQKTextVersion7000 = 7000;
