// Text blocks: a run of one paragraph's characters that share one set of character
// attributes (font name, size and style, colours, text shift, link text, image source,
// metadata) and a few run-time marks. A paragraph's blocks form a ring in text order that
// covers its text; each block holds only an index and a length into the paragraph's text.
// The attributes live in a record made when the first one is set and freed when the last one
// goes, so that plain text carries none.
//
// Blocks are measured, fitted and drawn by the line layout (text/model/line.h), which sets
// their segment, x position, visual order and bidi level.
#pragma once

#include "text/model/layout_records.h"

#include "foundation/foundation.h"
#include "graphics/gfx/geometry.h"
#include "objects/list_node.h"
#include "platform/services/file_handle.h"
#include "util/color.h"
#include "util/geometry.h"

#include <cstdint>

class QKDrawingContext;
class QKField;
class QKFont;
class QKObject;
class QKObjectVisitor;
class QKParagraph;
class QKTabSegment;

// Block flags.
constexpr uint32_t kQKBlockFlagFontIndex = 0x8; // files only: a font reference follows
constexpr uint32_t kQKBlockFlagForeColor = 0x4000;
constexpr uint32_t kQKBlockFlagMetadata = 0x8000;
constexpr uint32_t kQKBlockFlagShift = 0x10000;
constexpr uint32_t kQKBlockFlagBackColor = 0x20000;
constexpr uint32_t kQKBlockFlagForeColorName = 0x40000; // files only
constexpr uint32_t kQKBlockFlagLinkedSegment = 0x80000; // written below 7000, ignored when read
constexpr uint32_t kQKBlockFlagBackColorName = 0x100000; // files only
constexpr uint32_t kQKBlockFlagLinkText = 0x200000;
constexpr uint32_t kQKBlockFlagImageSource = 0x400000;
constexpr uint32_t kQKBlockFlagFlagged = 0x800000;
constexpr uint32_t kQKBlockFlagFontName = 0x1000000;
constexpr uint32_t kQKBlockFlagFontSize = 0x2000000;
constexpr uint32_t kQKBlockFlagFontStyle = 0x4000000;
constexpr uint32_t kQKBlockFlagFontMask = 0x7000000;
constexpr uint32_t kQKBlockFlagLinkHilite = 0x8000000;
constexpr uint32_t kQKBlockFlagVisited = 0x10000000;
constexpr uint32_t kQKBlockFlagUnicode = 0x20000000;
// The bits that say an attribute is set.
constexpr uint32_t kQKBlockAttributeMask = 0x763c000;

// Record tags.
constexpr uint8_t kQKBlockTag = 13;
constexpr uint8_t kQKBlockTagExtended = 27;

// Presence bits of the flat run style.
constexpr uint16_t kQKRunStyleForeColor = 0x1;
constexpr uint16_t kQKRunStyleBackColor = 0x2;
constexpr uint16_t kQKRunStyleLinkText = 0x4;
constexpr uint16_t kQKRunStyleImageSource = 0x8;
constexpr uint16_t kQKRunStyleMetadata = 0x10;
constexpr uint16_t kQKRunStyleTextFont = 0x20;
constexpr uint16_t kQKRunStyleTextStyle = 0x40;
constexpr uint16_t kQKRunStyleTextSize = 0x80;
constexpr uint16_t kQKRunStyleTextShift = 0x100;

// A block's character attributes in flat form; the strings and name are borrowed.
struct QKRunStyleRecord {
    uint16_t presence;
    uint32_t fore_pixel, back_pixel;
    QKStringRef link_text, image_source, metadata;
    QKNameRef text_font;
    uint16_t text_style, text_size;
    int16_t text_shift;
};

// The attributes: colours owned, strings interned (one reference each), the name retained.
struct QKBlockAttributes {
    QKColor *fore_color;
    QKColor *back_color;
    QKStringRef link_text, image_source, metadata;
    QKObject *image; // borrowed: the image the source names, while the block is open
    int16_t image_x, image_y;
    QKNameRef font_name;
    uint16_t font_size, font_style;
    int16_t shift;
};

// What fitting a block to a width found.
struct QKBlockFit {
    int32_t break_index;
    bool anything_fitted;
    bool whole_fitted;
    // What fitting measured on the way, so that the line need not measure it again: the
    // block's whole width when it fitted whole, and the width of the text before
    // break_index when that lies inside the block; -1 when not known.
    float whole_width;
    float break_width;
};

// Whether a line may break between two code points (next after previous).
bool QKTextCanBreakBetween(uint32_t next, uint32_t previous);

// The transform text is measured under: the field's stack's device transform.
QKGfxAffineTransform QKBlockMeasureTransform(const QKField *field);

// What fitting each line of a paragraph shares, read once by the paragraph's layout: the
// measure transform and the code units of its text (units holds length units of text).
struct QKBlockFitContext {
    QKGfxAffineTransform transform;
    QKStringRef text = nullptr;
    const char16_t *units = nullptr;
    uint32_t length = 0;
};

class QKBlock : public QKListNode {
public:
    QK_LAYOUT_RECORD_OPERATORS(QKBlock)

    explicit QKBlock(QKParagraph *paragraph = nullptr);
    // Paragraph, flags, a deep copy of the attributes, range and bidi level; closed and not
    // laid out.
    QKBlock(const QKBlock &source);
    // Closed as often as open; the attributes freed.
    ~QKBlock() override;

    QKBlock *nextBlock() const { return static_cast<QKBlock *>(next()); }
    QKBlock *previousBlock() const { return static_cast<QKBlock *>(prev()); }
    QKParagraph *getParagraph() const { return m_paragraph; }
    void setParagraph(QKParagraph *paragraph) { m_paragraph = paragraph; }
    QKField *getField() const;
    uint32_t getFlags() const { return m_flags; }
    bool getFlag(uint32_t bits) const { return (m_flags & bits) != 0; }
    const QKBlockAttributes *getAttributes() const { return m_attributes; }
    // Whether this is the last block of its paragraph.
    bool isLastBlock() const;

    // ---- Range.
    int32_t getIndex() const { return m_index; }
    int32_t getLength() const { return m_length; }
    int32_t getEnd() const { return m_index + m_length; }
    void setRange(int32_t index, int32_t length);
    void moveRange(int32_t index_delta, int32_t length_delta);
    // The code point at the text index (a surrogate pair combined).
    uint32_t codePointAt(int32_t index) const;
    // A copy covering [index, end) linked after this block, which keeps the part before;
    // opened when this block is open. Null when memory runs out.
    QKBlock *split(int32_t index);
    bool visit(QKObjectVisitor &visitor);

    // ---- Attributes.
    // The own components, the others from the record given or else the field.
    void getFontAttributes(QKNameRef &r_name, uint16_t &r_size, uint16_t &r_style,
                           const QKBlockAttributes *inherited = nullptr) const;
    bool getTextFont(QKNameRef &r_name) const;
    bool getTextSize(uint16_t &r_size) const;
    bool getTextStyle(uint16_t &r_style) const;
    bool getShift(int16_t &r_shift) const;
    bool getForeColor(QKColor &r_color) const;
    bool getBackColor(QKColor &r_color) const;
    // Borrowed; null when not set.
    QKStringRef getLinkText() const;
    QKStringRef getImageSource() const;
    // Borrowed; the empty string when not set.
    QKStringRef getMetadata() const;
    bool hasFontAttributes() const { return (m_flags & kQKBlockFlagFontMask) != 0; }
    bool isImage() const { return (m_flags & kQKBlockFlagImageSource) != 0; }

    // Null clears. False when memory runs out.
    bool setForeColor(const QKColor *color);
    bool setBackColor(const QKColor *color);
    // 0 clears.
    bool setShift(int16_t shift);
    // The raw setters of the character-range properties, which manage the font themselves:
    // null (0) clears. Strings are interned.
    bool setTextFont(QKNameRef name);
    bool setTextSize(uint16_t size);
    bool setTextStyle(uint16_t style);
    bool setLinkText(QKStringRef text);
    bool setImageSource(QKStringRef source);
    bool setMetadata(QKStringRef metadata);
    void clearReferences();
    void clearAttributes();
    void setLinkHilite(bool on);
    void setVisited(bool on);
    void setFlagged(bool on);
    void exportStyle(QKRunStyleRecord &r_style) const;
    bool importStyle(const QKRunStyleRecord &style);
    bool sameAttributes(const QKBlock &other, bool ignore_marks) const;

    // ---- Opening.
    void open(QKFont *field_font);
    void close();
    uint16_t getOpenCount() const { return m_open_count; }
    QKFont *getFont() const { return m_font; }
    void realizeFont(QKFont *field_font);
    // Whether the font changed.
    bool refont(QKFont *field_font);
    void resolveImage();

    // ---- Measuring and hit testing (open blocks).
    float measureRange(int32_t start, int32_t count) const;
    // Cached, except for a printing context.
    float getWidth(QKDrawingContext *context = nullptr);
    void dropCachedWidth() { m_width = 0; }
    // Takes a width measured for the block's range as it is now (fitting measured it).
    void setCachedWidth(float width) { m_width = width; }
    uint16_t getAscent() const;
    uint16_t getDescent() const;
    float xOfIndex(int32_t index) const;
    int32_t indexAtX(float x, bool leading, bool last_of_line, bool skip_zero_width_forward) const;
    // context: what the paragraph's layout read once for all its lines, or null.
    QKBlockFit fitWidth(float width, const QKBlockFitContext *context = nullptr) const;
    // Just after the first vertical tab, or -1.
    int32_t findHardBreak() const;
    QKBlock *stepBack(int32_t &x_index);
    QKBlock *stepForward(int32_t &x_index);
    QKBlock *nextVisual() const;
    QKBlock *previousVisual() const;

    // ---- Layout state.
    float getX() const { return m_x; }
    void setX(float x) { m_x = x; }
    uint16_t getVisualOrder() const { return m_visual_order; }
    void setVisualOrder(uint16_t order) { m_visual_order = order; }
    uint8_t getBidiLevel() const { return m_bidi_level; }
    void setBidiLevel(uint8_t level) { m_bidi_level = level; }
    bool isRightToLeft() const { return (m_bidi_level & 1) != 0; }
    QKTabSegment *getSegment() const { return m_segment; }
    void setSegment(QKTabSegment *segment) { m_segment = segment; }

    // ---- Drawing. The selection and found ranges are text indexes (start == end: none).
    void draw(QKDrawingContext &context, float x, int16_t baseline, int16_t line_top, uint16_t line_height,
              int32_t selection_start, int32_t selection_end, uint16_t inherited_style);
    void drawRun(QKDrawingContext &context, float x, int16_t baseline, int32_t start, int32_t count,
                 uint16_t style, bool background);

    // ---- The record.
    // Bytes from the flags word through the last attribute, at the version, for a paragraph
    // of native or UTF-16 text.
    uint32_t measureAttributes(uint32_t version, bool native_text = false) const;
    // The stored index and length, as read (byte offsets for UTF-16 data).
    uint32_t load(QKFileHandle *stream, uint32_t version, bool extended);
    // Whether the block's stored index and length fit 16 bits at the version; a writer
    // leaves out a block that does not.
    bool fitsRecord(uint32_t version, bool native_text) const;
    // Whether the record carries a font reference at the version (the writer's flags).
    uint32_t storedFlags(uint32_t version, bool native_text, bool linked_segment) const;
    // At the version being written (QKstackfileversion).
    uint32_t save(QKFileHandle *stream, bool native_text, bool linked_segment);

private:
    bool ensureAttributes();
    // Frees the record when no attribute bit is left.
    void releaseEmptyAttributes();
    void setStringAttribute(QKStringRef QKBlockAttributes::*slot, uint32_t bit, QKStringRef value, bool &r_ok);

    QKParagraph *m_paragraph;
    uint32_t m_flags = kQKBlockFlagUnicode;
    QKBlockAttributes *m_attributes = nullptr;
    int32_t m_index = 0;
    int32_t m_length = 0;
    float m_width = 0;
    float m_x = 0;
    uint16_t m_open_count = 0;
    uint16_t m_visual_order = 0;
    uint8_t m_bidi_level = 0;
    QKTabSegment *m_segment = nullptr;
    QKFont *m_font = nullptr;
};
