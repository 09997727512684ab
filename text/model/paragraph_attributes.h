// Paragraph attributes: the optional record of alignment, list, indents, spacing, tab stops,
// background and border, grid, wrapping, padding, visibility and metadata that a paragraph
// carries, its stack-file form, the flat style record the styled-text formats exchange, and
// the geometry the attributes give a paragraph (insets, wrap widths, line offsets, shared
// borders, boxes) with list numbers and labels.
//
// The record's getters and geometry are QKParagraph's (text/model/paragraph.h), defined here;
// where a paragraph sets no attribute, its field's setting applies (text/field/field.h).
#pragma once

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"
#include "util/geometry.h"

#include <cstdint>

class QKParagraph;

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

// The attribute operations the paragraph class does not declare, on a paragraph.
// Setters set or clear a presence bit and free an emptied record; false when memory runs out.
void QKParagraphExportParagraphStyle(const QKParagraph &paragraph, QKParagraphStyleRecord &r_style);
bool QKParagraphImportParagraphStyle(QKParagraph &paragraph, const QKParagraphStyleRecord &style);
// 0 clears the style and depth; a new style starts at depth 0.
bool QKParagraphSetListStyle(QKParagraph &paragraph, uint32_t style);
bool QKParagraphSetListDepth(QKParagraph &paragraph, uint32_t depth);
// 0 clears.
bool QKParagraphSetListIndex(QKParagraph &paragraph, uint16_t number);
// Null or empty clears; else the interned string.
bool QKParagraphSetMetadata(QKParagraph &paragraph, QKStringRef metadata);
bool QKParagraphSetTextAlign(QKParagraph &paragraph, bool set, uint32_t align);
// The first and the list indent share one slot: setting one clears the other.
bool QKParagraphSetFirstIndent(QKParagraph &paragraph, bool set, int16_t indent);
bool QKParagraphSetListIndent(QKParagraph &paragraph, bool set, int16_t indent);
bool QKParagraphSetLeftIndent(QKParagraph &paragraph, bool set, int16_t indent);
bool QKParagraphSetRightIndent(QKParagraph &paragraph, bool set, int16_t indent);
bool QKParagraphSetSpaceAbove(QKParagraph &paragraph, bool set, int16_t space);
bool QKParagraphSetSpaceBelow(QKParagraph &paragraph, bool set, int16_t space);
bool QKParagraphSetTabStops(QKParagraph &paragraph, bool set, const uint16_t *stops, uint16_t count);
bool QKParagraphSetTabAlignments(QKParagraph &paragraph, bool set, const int32_t *alignments, uint16_t count);
bool QKParagraphSetBackgroundColor(QKParagraph &paragraph, bool set, uint32_t pixel);
bool QKParagraphSetBorderColor(QKParagraph &paragraph, bool set, uint32_t pixel);
bool QKParagraphSetBorderWidth(QKParagraph &paragraph, bool set, uint8_t width);
bool QKParagraphSetPadding(QKParagraph &paragraph, bool set, uint8_t padding);
bool QKParagraphSetHGrid(QKParagraph &paragraph, bool set, bool on);
bool QKParagraphSetVGrid(QKParagraph &paragraph, bool set, bool on);
bool QKParagraphSetDontWrap(QKParagraph &paragraph, bool set, bool on);
bool QKParagraphSetHidden(QKParagraph &paragraph, bool on);
// Borrowed; the empty string when none.
QKStringRef QKParagraphGetMetadata(const QKParagraph &paragraph);
// The pixel, when set.
bool QKParagraphGetBackgroundPixel(const QKParagraph &paragraph, uint32_t &r_pixel);
bool QKParagraphGetBorderPixel(const QKParagraph &paragraph, uint32_t &r_pixel);
// Whether this is the first (last) paragraph of its field's current text; a paragraph
// outside it counts as first (last) when alone in its ring.
bool QKParagraphIsFirst(const QKParagraph &paragraph);
bool QKParagraphIsLast(const QKParagraph &paragraph);
// The number of a list item, counted back over the items before it.
uint32_t QKParagraphGetListNumber(const QKParagraph &paragraph);
// The label of a numbered item (styles 4-8), else the empty string; one reference.
bool QKParagraphCopyListLabel(const QKParagraph &paragraph, QKStringRef &r_label);

// A deep copy (arrays copied, metadata retained); null for null or when memory runs out.
QKParagraphAttributes *QKParagraphAttributesCopy(const QKParagraphAttributes *source);
void QKParagraphAttributesDelete(QKParagraphAttributes *attributes);

// The label of a numbered style and number, as native text: "%d.", bijective base 26, or
// roman numerals capped at 4000. Writes at most `size` - 1 characters and a 0 byte; answers
// the length.
uint32_t QKListLabelFormat(uint32_t style, uint32_t number, char *r_buffer, uint32_t size);
// The bullet of styles 1-3: U+2022, U+25E6, U+25AA (others too); native 149.
uint32_t QKListBulletChar(uint32_t style, bool unicode);

// The stored size of a string value at the version: its encoded bytes plus 3 below 7000 (2
// when empty), else plus 2 under 0x4000 bytes and 4 from there.
uint32_t QKStringStoredSize(QKStringRef string, uint32_t version);

// A reader's view of one record: the end its length gives (none: only the file bounds it).
// Every count and length is checked against it before anything is allocated, and the
// reader only moves forward.
class QKTextRecordBound {
public:
    // Unbounded.
    explicit QKTextRecordBound(QKFileHandle *stream);
    // The record ends `length` bytes after the position: 2 when the file holds fewer.
    uint32_t setLength(uint64_t length);
    QKFileHandle *stream() const { return m_stream; }
    // The bytes left in the record (and the file).
    uint64_t left() const;
    bool has(uint64_t count) const { return left() >= count; }
    // Moves forward to the record's end; 2 when the position is past it.
    uint32_t skipToEnd() const;
    // A string value: UTF-8 after a compact length (unicode), else a native C string of
    // width 2 with terminator, turned from Mac Roman when the file asks. One reference.
    uint32_t readString(bool unicode, QKStringRef &r_string) const;

private:
    QKFileHandle *m_stream;
    bool m_bounded = false;
    uint64_t m_end = 0;
};

// Reads one item when the record (the QKTextRecordBound `bound` in scope) still holds its
// `size` bytes, else returns 2; returns the item's failing status.
#define QK_TEXT_RECORD_READ(size, call)                                                                            \
    do {                                                                                                           \
        if (!bound.has(size))                                                                                      \
            return kQKStreamError;                                                                                 \
        uint32_t status_ = (call);                                                                                 \
        if (status_ != kQKStreamOk)                                                                                \
            return status_;                                                                                        \
    } while (0)

// The file versions the text records change form at.
constexpr uint32_t kQKTextVersion1300 = 1300;
constexpr uint32_t kQKTextVersion2000 = 2000;
constexpr uint32_t kQKTextVersion5500 = 5500;
constexpr uint32_t kQKTextVersion7000 = 7000;
