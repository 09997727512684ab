// Text blocks: attributes, fonts, measuring, fitting, hit testing, drawing and the record.
//
// An image block (one with an image source) that resolves to an image while open holds one
// use of it (the image's open) and is one of its field's users; it measures, fits, hits and
// draws as that picture. Without an image it is text.
#include "text/model/block.h"

#include "formats/stream_primitives.h"
#include "foundation/unicode/unicode.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/text.h"
#include "graphics/screen_scale.h"
#include "images/image.h"
#include "objects/object_colors.h"
#include "objects/object_visitor.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "stacks/dispatcher.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"
#include "text/text_style.h"
#include "util/number_conversion.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

// Flag bits that sameAttributes compares. The first mask is the second less three bits, so
// ignoring marks compares fewer bits and never others.
static constexpr uint32_t kSameMaskIgnoringMarks = 0x2723c000;
static constexpr uint32_t kSameMaskWithMarks = 0x3fa3c000;
// Flags that only a file carries.
static constexpr uint32_t kFileOnlyFlags = kQKBlockFlagFontIndex | kQKBlockFlagForeColorName |
                                           kQKBlockFlagBackColorName | kQKBlockFlagLinkedSegment;
// The legacy string form's length word counts the terminator.
static constexpr uint32_t kLegacyStringMax = 0xfffe;

static constexpr uint32_t kTab = 9, kVerticalTab = 11, kLineSeparator = 0x2028;

// White space below 0x80, read once from the Unicode property the general rule uses.
static const bool *AsciiWhiteSpace() {
    // Built on the first call and shared afterwards; the language makes that initialisation happen
    // once, even with several threads.
    static const auto s_table = [] {
        struct Table {
            bool white[0x80];
        } table = {};
        for (uint32_t c = 0; c < 0x80; c++)
            table.white[c] = QKUnicodeIsWhitespace(c);
        return table;
    }();
    return s_table.white;
}

// QKTextCanBreakBetween with the ASCII pairs answered in line, for loops over every unit.
static inline bool CanBreakBetween(uint32_t next, uint32_t previous, const bool *white) {
    // The caller passes the table in, so a loop over many units fetches it once instead of going
    // through the static's check for each pair.
    if (next < 0x80 && previous < 0x80)
        return white[next] && !white[previous];
    return QKTextCanBreakBetween(next, previous);
}

// The arguments run against reading order: next comes first. The break lies before the first space
// of a run: between "a" and " " yes, between " " and "b" no, between two spaces no. fitWidth then
// takes the spaces after the break onto the line.
bool QKTextCanBreakBetween(uint32_t next, uint32_t previous) {
    // Below 0x80 nothing breaks anywhere: only the step from a non-space to a space counts.
    if (next < 0x80 && previous < 0x80) {
        const bool *white = AsciiWhiteSpace();
        return white[next] && !white[previous];
    }
    // U+00A0 does not count as a space to break before, so words it joins stay together. It is
    // excluded only as next; as previous it goes through the plain white-space test.
    bool next_white = next != 0xA0 && QKUnicodeIsWhitespace(next);
    bool previous_white = QKUnicodeIsWhitespace(previous);
    if (next_white && previous_white)
        return false;
    if (!previous_white && next_white)
        return true;
    // One neighbour that allows breaks on any side is enough here. The comparison with 0xE00
    // spares the lookup for the lower scripts.
    bool anywhere = (next > 0xE00 && QKUnicodeIsBreakAnywhereChar(next)) ||
                    (previous > 0xE00 && QKUnicodeIsBreakAnywhereChar(previous));
    if (!anywhere)
        return false;
    // Either neighbour can still veto: previous by forbidding a break after itself, next by
    // forbidding one before itself.
    return (QKUnicodeGetBreakClass(previous) & kQKUnicodeBreakClassNoBreakAfter) == 0 &&
           (QKUnicodeGetBreakClass(next) & kQKUnicodeBreakClassNoBreakBefore) == 0;
}

// ---------------------------------------------------------------------------------------
// Life and range.

QKBlock::QKBlock(QKParagraph *paragraph) : m_paragraph(paragraph) {}

// A copy of a colour record, or null.
static QKColor *CopyColor(const QKColor *color) {
    // Null means either no source colour or a failed allocation; the copy constructor tells them
    // apart by looking at the source again.
    QKColor *copy = nullptr;
    if (color != nullptr && QKMemoryNew(sizeof(QKColor), copy))
        *copy = *color;
    return copy;
}

// Copies range, flags and bidi level, and gives the copy attributes of its own. The open count,
// the font and the cached width are not taken over, so split has to open the new part itself.
QKBlock::QKBlock(const QKBlock &source)
    : QKListNode(source), m_paragraph(source.m_paragraph), m_flags(source.m_flags), m_index(source.m_index),
      m_length(source.m_length), m_bidi_level(source.m_bidi_level) {
    const QKBlockAttributes *a = source.m_attributes;
    // The getters read m_attributes on the strength of a flag alone, so without a record the
    // attribute flags must go as well.
    if (a == nullptr || !ensureAttributes()) {
        m_flags &= ~kQKBlockAttributeMask;
        return;
    }
    *m_attributes = *a;
    // The plain assignment above copied the pointers too. Each block frees its own colours, so
    // sharing them would free the same memory twice.
    m_attributes->fore_color = CopyColor(a->fore_color);
    m_attributes->back_color = CopyColor(a->back_color);
    // A colour that could not be copied is dropped together with its flag, because getForeColor
    // dereferences the slot once the flag is set.
    if (a->fore_color != nullptr && m_attributes->fore_color == nullptr)
        m_flags &= ~kQKBlockFlagForeColor;
    if (a->back_color != nullptr && m_attributes->back_color == nullptr)
        m_flags &= ~kQKBlockFlagBackColor;
    // The use of the image belongs to the source block; keeping the pointer would make this copy
    // close an image it never opened.
    m_attributes->image = nullptr;
    // These are counted values, so sharing them takes one more use for each, which
    // releaseEmptyAttributes gives back later.
    for (QKValueRef value : {static_cast<QKValueRef>(a->link_text), static_cast<QKValueRef>(a->image_source),
                             static_cast<QKValueRef>(a->metadata), static_cast<QKValueRef>(a->font_name)})
        if (value != nullptr)
            QKValueRetain(value);
}

QKBlock::~QKBlock() {
    // Open calls nest, so the count is run down to 0; the last close gives back the font and the
    // image before the attributes go.
    while (m_open_count > 0)
        close();
    clearAttributes();
}

QKField *QKBlock::getField() const { return m_paragraph != nullptr ? m_paragraph->getOwner() : nullptr; }

// Blocks form a ring, so the last one is that whose next is the head. A block without a paragraph,
// or in one with no blocks, counts as last.
bool QKBlock::isLastBlock() const {
    return m_paragraph == nullptr || m_paragraph->getBlocks() == nullptr || next() == m_paragraph->getBlocks();
}

// The cached width belongs to the old range and is dropped. An image block stands for text it
// covers, so one that becomes empty loses its attributes and turns into a plain block.
void QKBlock::setRange(int32_t index, int32_t length) {
    m_index = index;
    m_length = length;
    m_width = 0;
    if (length == 0 && isImage())
        clearAttributes();
}

// A mere shift keeps the cached width, as the block covers the same text in a new place: after 3
// units are inserted before it, index 10 becomes 13 and nothing is measured again. Only a changed
// length drops the width.
void QKBlock::moveRange(int32_t index_delta, int32_t length_delta) {
    m_index += index_delta;
    m_length += length_delta;
    if (length_delta != 0) {
        m_width = 0;
        if (m_length == 0 && isImage())
            clearAttributes();
    }
}

// The paragraph's text, or null.
static QKStringRef TextOf(const QKParagraph *paragraph) {
    return paragraph != nullptr ? paragraph->getText() : nullptr;
}

// The image an open image block shows, or null.
static QKImage *ImageOf(const QKBlockAttributes *attributes) {
    return attributes != nullptr ? static_cast<QKImage *>(attributes->image) : nullptr;
}

// Gives back the block's use of its image.
static void ReleaseImage(QKBlockAttributes *attributes) {
    // The pointer is cleared before the close, so a second release finds nothing and the image is
    // closed once per use.
    QKImage *image = ImageOf(attributes);
    if (image == nullptr)
        return;
    attributes->image = nullptr;
    image->close();
}

// Returns 0 outside the text. A high surrogate followed by a low one gives the whole code point:
// D83D DE00 reads as 0x1F600 at its first unit. Asked at the second unit, or for an unpaired
// surrogate, it returns that unit as it stands.
uint32_t QKBlock::codePointAt(int32_t index) const {
    QKStringRef text = TextOf(m_paragraph);
    uint32_t length = QKStringGetLength(text);
    if (index < 0 || uint32_t(index) >= length)
        return 0;
    char16_t unit = QKStringGetCharAtIndex(text, uint32_t(index));
    if (unit >= 0xD800 && unit < 0xDC00 && uint32_t(index) + 1 < length) {
        char16_t low = QKStringGetCharAtIndex(text, uint32_t(index) + 1);
        if (low >= 0xDC00 && low < 0xE000)
            return QKUnicodeSurrogatesToCodepoint(unit, low);
    }
    return unit;
}

// This block keeps the front and the returned part takes the rest, with the same attributes. A
// block at 5 of length 10 split at 8 leaves 5..8 here (length 3) and 8..15 in the part (length 7).
// The index must lie within the block. Null means no memory, and then nothing has changed.
QKBlock *QKBlock::split(int32_t index) {
    QKBlock *part = new (std::nothrow) QKBlock(*this);
    if (part == nullptr)
        return nullptr;
    // Taken before m_length is cut, since the end is worked out from it.
    int32_t end = getEnd();
    part->m_index = index;
    part->m_length = end - index;
    m_length = index - m_index;
    m_width = 0;
    append(part);
    // The copy starts closed, so in an open paragraph it needs its own font and its own use of the
    // image. Without a field this block's font serves as the one to share.
    if (m_open_count > 0) {
        QKField *field = getField();
        part->open(field != nullptr ? field->getFont() : m_font);
    }
    return part;
}

bool QKBlock::visit(QKObjectVisitor &visitor) { return visitor.onBlock(this); }

// ---------------------------------------------------------------------------------------
// Attributes.

bool QKBlock::ensureAttributes() {
    // Makes the record on first need. Setters call it before they store a value and call
    // releaseEmptyAttributes afterwards, so a plain block ends up without a record.
    if (m_attributes == nullptr && !QKMemoryNew(sizeof(QKBlockAttributes), m_attributes)) {
        m_attributes = nullptr;
        return false;
    }
    return true;
}

// The flags decide, not the slots: once no attribute bit is left, whatever the record still holds
// is freed with it. It does not close an image, so callers that may empty the record give that use
// back first with ReleaseImage.
void QKBlock::releaseEmptyAttributes() {
    if (m_attributes == nullptr || (m_flags & kQKBlockAttributeMask) != 0)
        return;
    QKMemoryDelete(m_attributes->fore_color);
    QKMemoryDelete(m_attributes->back_color);
    QKValueRelease(m_attributes->link_text);
    QKValueRelease(m_attributes->image_source);
    QKValueRelease(m_attributes->metadata);
    QKValueRelease(m_attributes->font_name);
    QKMemoryDelete(m_attributes);
    m_attributes = nullptr;
}

// The base comes from the inherited record if given, else from the field, else from the
// dispatcher's defaults. The block's own components then replace it one at a time: an own size of
// 18 over a field's 12 leaves the field's name and style in force. The name is borrowed, not
// retained.
void QKBlock::getFontAttributes(QKNameRef &r_name, uint16_t &r_size, uint16_t &r_style,
                                const QKBlockAttributes *inherited) const {
    if (inherited != nullptr) {
        r_name = inherited->font_name;
        r_size = inherited->font_size;
        r_style = inherited->font_style;
    } else if (QKField *field = getField())
        field->getFontAttributes(r_name, r_size, r_style);
    else {
        r_name = QKDispatcher::getDefaultTextFont();
        r_size = QKDispatcher::getDefaultTextSize();
        r_style = QKDispatcher::getDefaultTextStyle();
    }
    if ((m_flags & kQKBlockFlagFontName) != 0)
        r_name = m_attributes->font_name;
    if ((m_flags & kQKBlockFlagFontSize) != 0)
        r_size = m_attributes->font_size;
    if ((m_flags & kQKBlockFlagFontStyle) != 0)
        r_style = m_attributes->font_style;
}

// Tests the name itself rather than the flag, so true promises a usable name; size and style go by
// their flags.
bool QKBlock::getTextFont(QKNameRef &r_name) const {
    r_name = getFlag(kQKBlockFlagFontName) ? m_attributes->font_name : nullptr;
    return r_name != nullptr;
}
bool QKBlock::getTextSize(uint16_t &r_size) const {
    r_size = getFlag(kQKBlockFlagFontSize) ? m_attributes->font_size : 0;
    return getFlag(kQKBlockFlagFontSize);
}
bool QKBlock::getTextStyle(uint16_t &r_style) const {
    r_style = getFlag(kQKBlockFlagFontStyle) ? m_attributes->font_style : 0;
    return getFlag(kQKBlockFlagFontStyle);
}
// Sets r_shift to 0 when there is none, and getAscent and getDescent depend on that, as they
// ignore the result.
bool QKBlock::getShift(int16_t &r_shift) const {
    r_shift = getFlag(kQKBlockFlagShift) ? m_attributes->shift : 0;
    return getFlag(kQKBlockFlagShift);
}
bool QKBlock::getForeColor(QKColor &r_color) const {
    if (!getFlag(kQKBlockFlagForeColor))
        return false;
    r_color = *m_attributes->fore_color;
    return true;
}
bool QKBlock::getBackColor(QKColor &r_color) const {
    if (!getFlag(kQKBlockFlagBackColor))
        return false;
    r_color = *m_attributes->back_color;
    return true;
}
QKStringRef QKBlock::getLinkText() const { return getFlag(kQKBlockFlagLinkText) ? m_attributes->link_text : nullptr; }
QKStringRef QKBlock::getImageSource() const {
    return getFlag(kQKBlockFlagImageSource) ? m_attributes->image_source : nullptr;
}
QKStringRef QKBlock::getMetadata() const {
    // Absence is not null here, unlike the link text and the image source, which is why
    // exportStyle asks for the flag instead of comparing with null.
    return getFlag(kQKBlockFlagMetadata) && m_attributes->metadata != nullptr ? m_attributes->metadata
                                                                              : kQKEmptyString;
}

// Sets or clears one colour slot.
static bool SetColorSlot(QKColor *&x_slot, const QKColor *color) {
    // A null colour empties the slot. An existing record is overwritten in place, so memory is
    // needed only the first time and a change of colour cannot fail.
    if (color == nullptr) {
        QKMemoryDelete(x_slot);
        x_slot = nullptr;
        return true;
    }
    if (x_slot == nullptr && !QKMemoryNew(sizeof(QKColor), x_slot)) {
        x_slot = nullptr;
        return false;
    }
    *x_slot = *color;
    return true;
}

// Null clears the colour. Clearing a block without attributes has nothing to do and succeeds
// without making a record.
bool QKBlock::setForeColor(const QKColor *color) {
    if (color != nullptr && !ensureAttributes())
        return false;
    if (m_attributes == nullptr)
        return true;
    bool ok = SetColorSlot(m_attributes->fore_color, color);
    // The flag follows the slot rather than the request, so after a failed allocation the block
    // does not claim a colour it lacks.
    m_flags = m_attributes->fore_color != nullptr ? m_flags | kQKBlockFlagForeColor : m_flags & ~kQKBlockFlagForeColor;
    releaseEmptyAttributes();
    return ok;
}

bool QKBlock::setBackColor(const QKColor *color) {
    if (color != nullptr && !ensureAttributes())
        return false;
    if (m_attributes == nullptr)
        return true;
    bool ok = SetColorSlot(m_attributes->back_color, color);
    m_flags = m_attributes->back_color != nullptr ? m_flags | kQKBlockFlagBackColor : m_flags & ~kQKBlockFlagBackColor;
    releaseEmptyAttributes();
    return ok;
}

// 0 is the unset value, so a shift of 0 is not stored as an attribute. The cached width stays,
// because a shift moves the text up or down only.
bool QKBlock::setShift(int16_t shift) {
    if (shift != 0 && !ensureAttributes())
        return false;
    if (m_attributes == nullptr)
        return true;
    m_attributes->shift = shift;
    m_flags = shift != 0 ? m_flags | kQKBlockFlagShift : m_flags & ~kQKBlockFlagShift;
    releaseEmptyAttributes();
    return true;
}

bool QKBlock::setTextFont(QKNameRef name) {
    if (name != nullptr && !ensureAttributes())
        return false;
    if (m_attributes == nullptr)
        return true;
    QKValueRelease(m_attributes->font_name);
    m_attributes->font_name = name != nullptr ? QKValueRetain(name) : nullptr;
    m_flags = name != nullptr ? m_flags | kQKBlockFlagFontName : m_flags & ~kQKBlockFlagFontName;
    // The width was measured in the old font. The realised font is not replaced here: an open
    // block goes on with m_font until refont builds the new one.
    m_width = 0;
    releaseEmptyAttributes();
    return true;
}

// Size 0 means unset and falls back to the inherited size. As with the name, an open block needs a
// refont before the new size shows.
bool QKBlock::setTextSize(uint16_t size) {
    if (size != 0 && !ensureAttributes())
        return false;
    if (m_attributes == nullptr)
        return true;
    m_attributes->font_size = size;
    m_flags = size != 0 ? m_flags | kQKBlockFlagFontSize : m_flags & ~kQKBlockFlagFontSize;
    m_width = 0;
    releaseEmptyAttributes();
    return true;
}

// Style 0 is the unset value, so a block cannot carry an explicit plain style over a styled field
// through this setter.
bool QKBlock::setTextStyle(uint16_t style) {
    if (style != 0 && !ensureAttributes())
        return false;
    if (m_attributes == nullptr)
        return true;
    m_attributes->font_style = style;
    m_flags = style != 0 ? m_flags | kQKBlockFlagFontStyle : m_flags & ~kQKBlockFlagFontStyle;
    m_width = 0;
    releaseEmptyAttributes();
    return true;
}

// The common path of the three string attributes; an empty value clears. Interning gives equal
// strings one pointer, which sameAttributes relies on when it compares pointers. The new string is
// interned before the old one is released, so a failure leaves the old value in place.
void QKBlock::setStringAttribute(QKStringRef QKBlockAttributes::*slot, uint32_t bit, QKStringRef value, bool &r_ok) {
    r_ok = true;
    bool set = !QKStringIsEmpty(value);
    if (set && !ensureAttributes()) {
        r_ok = false;
        return;
    }
    if (m_attributes == nullptr)
        return;
    QKStringRef unique = nullptr;
    if (set && !QKValueIntern(value, unique)) {
        r_ok = false;
        return;
    }
    QKValueRelease(m_attributes->*slot);
    m_attributes->*slot = unique;
    m_flags = set ? m_flags | bit : m_flags & ~bit;
    releaseEmptyAttributes();
}

bool QKBlock::setLinkText(QKStringRef text) {
    bool ok;
    setStringAttribute(&QKBlockAttributes::link_text, kQKBlockFlagLinkText, text, ok);
    return ok;
}

bool QKBlock::setImageSource(QKStringRef source) {
    bool ok;
    // Must come before the slot changes: clearing the source may free the whole record, and the
    // pointer to the open image would be lost with it.
    ReleaseImage(m_attributes);
    setStringAttribute(&QKBlockAttributes::image_source, kQKBlockFlagImageSource, source, ok);
    m_width = 0;
    // An open block looks its new image up at once; a closed one waits for open.
    if (m_open_count > 0)
        resolveImage();
    return ok;
}

bool QKBlock::setMetadata(QKStringRef metadata) {
    bool ok;
    setStringAttribute(&QKBlockAttributes::metadata, kQKBlockFlagMetadata, metadata, ok);
    return ok;
}

// Drops what points outside the text: link, image and metadata. Font, colours and shift stay. The
// image's use is given back before its source is cleared, for the same reason as in
// setImageSource.
void QKBlock::clearReferences() {
    bool ok;
    setStringAttribute(&QKBlockAttributes::link_text, kQKBlockFlagLinkText, nullptr, ok);
    ReleaseImage(m_attributes);
    setStringAttribute(&QKBlockAttributes::image_source, kQKBlockFlagImageSource, nullptr, ok);
    setStringAttribute(&QKBlockAttributes::metadata, kQKBlockFlagMetadata, nullptr, ok);
}

// The order matters: the image is closed while the record still exists, then the flags are
// cleared, and with no flag left releaseEmptyAttributes frees the record.
void QKBlock::clearAttributes() {
    ReleaseImage(m_attributes);
    m_flags &= ~kQKBlockAttributeMask;
    releaseEmptyAttributes();
    m_width = 0;
}

// These three marks live in the flag word alone, so they need no attribute record and cannot fail.
void QKBlock::setLinkHilite(bool on) { m_flags = on ? m_flags | kQKBlockFlagLinkHilite : m_flags & ~kQKBlockFlagLinkHilite; }
void QKBlock::setVisited(bool on) { m_flags = on ? m_flags | kQKBlockFlagVisited : m_flags & ~kQKBlockFlagVisited; }
void QKBlock::setFlagged(bool on) { m_flags = on ? m_flags | kQKBlockFlagFlagged : m_flags & ~kQKBlockFlagFlagged; }

// The pixel word of a colour's channels.
static uint32_t PixelOf(const QKColor &color) {
    // Keeps the high byte of each channel. It undoes ColorOf: byte 0x80 becomes channel 0x8080
    // there and 0x80 again here.
    return (uint32_t(color.red >> 8) << 16) | (uint32_t(color.green >> 8) << 8) | uint32_t(color.blue >> 8);
}

// The colour of a pixel word, each byte as a 16-bit channel.
static QKColor ColorOf(uint32_t pixel) {
    QKColor color = {};
    color.pixel = pixel & 0xffffff;
    color.red = uint16_t(((pixel >> 16) & 0xff) * 257);
    color.green = uint16_t(((pixel >> 8) & 0xff) * 257);
    color.blue = uint16_t((pixel & 0xff) * 257);
    return color;
}

// Strings and names in the record are borrowed from this block: they hold as long as the block
// keeps its attributes, and a caller that stores them longer must retain them.
void QKBlock::exportStyle(QKRunStyleRecord &r_style) const {
    r_style = QKRunStyleRecord{};
    QKColor color;
    if (getForeColor(color)) {
        r_style.presence |= kQKRunStyleForeColor;
        r_style.fore_pixel = PixelOf(color);
    }
    if (getBackColor(color)) {
        r_style.presence |= kQKRunStyleBackColor;
        r_style.back_pixel = PixelOf(color);
    }
    if ((r_style.link_text = getLinkText()) != nullptr)
        r_style.presence |= kQKRunStyleLinkText;
    if ((r_style.image_source = getImageSource()) != nullptr)
        r_style.presence |= kQKRunStyleImageSource;
    if (getFlag(kQKBlockFlagMetadata)) {
        r_style.presence |= kQKRunStyleMetadata;
        r_style.metadata = getMetadata();
    }
    if (getTextFont(r_style.text_font))
        r_style.presence |= kQKRunStyleTextFont;
    if (getTextStyle(r_style.text_style))
        r_style.presence |= kQKRunStyleTextStyle;
    if (getTextSize(r_style.text_size))
        r_style.presence |= kQKRunStyleTextSize;
    if (getShift(r_style.text_shift))
        r_style.presence |= kQKRunStyleTextShift;
}

// Applies just the fields marked present and leaves the block's other attributes as they are, so a
// partial record lays over the existing style. The setters stand left of "&& ok", so one failure
// does not stop the rest.
bool QKBlock::importStyle(const QKRunStyleRecord &style) {
    bool ok = true;
    uint16_t p = style.presence;
    if ((p & kQKRunStyleForeColor) != 0) {
        QKColor color = ColorOf(style.fore_pixel);
        ok = setForeColor(&color) && ok;
    }
    if ((p & kQKRunStyleBackColor) != 0) {
        QKColor color = ColorOf(style.back_pixel);
        ok = setBackColor(&color) && ok;
    }
    if ((p & kQKRunStyleLinkText) != 0)
        ok = setLinkText(style.link_text) && ok;
    if ((p & kQKRunStyleImageSource) != 0)
        ok = setImageSource(style.image_source) && ok;
    if ((p & kQKRunStyleMetadata) != 0)
        ok = setMetadata(style.metadata) && ok;
    if ((p & kQKRunStyleTextFont) != 0)
        ok = setTextFont(style.text_font) && ok;
    if ((p & kQKRunStyleTextStyle) != 0)
        ok = setTextStyle(style.text_style) && ok;
    if ((p & kQKRunStyleTextSize) != 0)
        ok = setTextSize(style.text_size) && ok;
    if ((p & kQKRunStyleTextShift) != 0)
        ok = setShift(style.text_shift) && ok;
    return ok;
}

bool QKBlock::sameAttributes(const QKBlock &other, bool ignore_marks) const {
    uint32_t mask = ignore_marks ? kSameMaskIgnoringMarks : kSameMaskWithMarks;
    // The tests below look at this block's flags alone and then read both records; they depend on
    // the flags having been found equal here.
    if ((m_flags & mask) != (other.m_flags & mask))
        return false;
    // Two image blocks are never the same, even with one source, so a merge cannot turn two
    // pictures into one.
    if (isImage() || other.isImage())
        return false;
    const QKBlockAttributes *a = m_attributes, *b = other.m_attributes;
    if (getFlag(kQKBlockFlagFontName) && a->font_name != b->font_name)
        return false;
    if (getFlag(kQKBlockFlagFontSize) && a->font_size != b->font_size)
        return false;
    if (getFlag(kQKBlockFlagFontStyle) && a->font_style != b->font_style)
        return false;
    // Pointer comparison is enough, because setStringAttribute and load intern these strings.
    if (getLinkText() != other.getLinkText() || getMetadata() != other.getMetadata())
        return false;
    auto same_color = [](const QKColor *x, const QKColor *y) {
        // The pixel is left out: it is derived from the channels when a block opens, so it may
        // differ between an open and a closed block of one colour.
        return x->red == y->red && x->green == y->green && x->blue == y->blue;
    };
    if (getFlag(kQKBlockFlagForeColor) && !same_color(a->fore_color, b->fore_color))
        return false;
    if (getFlag(kQKBlockFlagBackColor) && !same_color(a->back_color, b->back_color))
        return false;
    if (getFlag(kQKBlockFlagShift) && a->shift != b->shift)
        return false;
    // Blocks of unlike bidi level differ in how they are laid out, so they must stay apart even
    // when they look the same.
    return m_bidi_level == other.m_bidi_level;
}

// ---------------------------------------------------------------------------------------
// Opening.

void QKBlock::open(QKFont *field_font) {
    // Calls nest: the first does the work and later ones just count. A later open with another
    // font changes nothing; refont is the way to do that.
    if (m_open_count++ != 0)
        return;
    realizeFont(field_font);
    if (m_attributes != nullptr) {
        if (m_attributes->fore_color != nullptr)
            m_attributes->fore_color->pixel = PixelOf(*m_attributes->fore_color);
        if (m_attributes->back_color != nullptr)
            m_attributes->back_color->pixel = PixelOf(*m_attributes->back_color);
    }
    resolveImage();
    // Before opening there was no font or image to measure with, so a width from that time is not
    // kept.
    m_width = 0;
}

void QKBlock::close() {
    // A close without an open is ignored, which keeps the count from going below 0.
    if (m_open_count == 0 || --m_open_count != 0)
        return;
    ReleaseImage(m_attributes);
    QKFont::release(m_font);
    m_font = nullptr;
}

void QKBlock::realizeFont(QKFont *field_font) {
    QKFont *font = nullptr;
    // Without font attributes of its own the block shares the field's font and takes one more use
    // of it, instead of creating an equal one.
    if (!hasFontAttributes())
        font = QKFont::retain(field_font);
    else {
        QKNameRef name;
        uint16_t size, style;
        getFontAttributes(name, size, style);
        uint32_t bits = QKTextStyleToFontStyle(style);
        // The printer bit follows the field's font, so an own font is made for the same kind of
        // device as the text around it.
        if (field_font != nullptr && field_font->isPrinterFont())
            bits |= kQKFontStylePrinter;
        // After a failure the block has no font; text then measures 0 wide, with ascent and
        // descent taken as 0.
        if (!QKFontCreate(name, bits, size, font))
            font = nullptr;
    }
    // The old font is released after the new one has been obtained, so when both are the same font
    // it never loses its last use in between.
    QKFont::release(m_font);
    m_font = font;
}

bool QKBlock::refont(QKFont *field_font) {
    // The extra use keeps the old font alive during the exchange. Otherwise a new font could be
    // placed at the freed address and the comparison below would miss the change.
    QKFont *old = QKFont::retain(m_font);
    realizeFont(field_font);
    bool changed = old != m_font;
    QKFont::release(old);
    if (changed)
        m_width = 0;
    return changed;
}

// A source that is a number is an id seen from the field; any other is an image's name in
// the field's stack (or its related stacks).
void QKBlock::resolveImage() {
    if (m_attributes == nullptr)
        return;
    // Gives back the earlier image first, so resolving again never leaves a use behind. If nothing
    // is found the block simply has no image and behaves as text.
    ReleaseImage(m_attributes);
    QKStringRef source = getImageSource();
    QKField *field = getField();
    if (source == nullptr || field == nullptr)
        return;
    QKObject *found = nullptr;
    uint32_t id = 0;
    if (QKStringToUInt32(source, id))
        found = field->resolveImageById(id);
    else if (QKStack *stack = field->getStack()) {
        QKNameRef name = nullptr;
        if (QKNameCreate(source, name)) {
            found = stack->findObjectByName(kQKObjectTypeImage, name);
            QKValueRelease(name);
        }
    }
    // An id may belong to another kind of object; the type is checked before the cast.
    if (found == nullptr || found->getType() != kQKObjectTypeImage)
        return;
    QKImage *image = static_cast<QKImage *>(found);
    // Opening may size the image; the field redraws itself once laid out.
    bool allowed = QKRedrawIsAllowed();
    // Redraw is allowed again afterwards only if it was allowed before, so a caller that had
    // already suppressed it keeps it suppressed.
    QKRedrawSuppress();
    image->open();
    if (allowed)
        QKRedrawAllow();
    image->touchUser(field);
    m_attributes->image = image;
}

// ---------------------------------------------------------------------------------------
// Measuring and hit testing.

// The transform text is measured under: the field's stack's device transform.
QKGfxAffineTransform QKBlockMeasureTransform(const QKField *field) {
    // getStack is not const, hence the cast. Without a field or a stack the text is measured
    // untransformed.
    QKStack *stack = field != nullptr ? const_cast<QKField *>(field)->getStack() : nullptr;
    return stack != nullptr ? stack->getDeviceTransform() : QKGfxAffineTransformMakeIdentity();
}

// The count without a final vertical tab or line separator, nor a final tab.
static int32_t MeasuredCount(QKStringRef text, int32_t start, int32_t count) {
    // Takes off at most one line ender and then one tab, in that order: "ab", tab, vertical tab
    // measures 2 of its 4 units, while "ab", tab, tab measures 3.
    if (count > 0) {
        char16_t last = QKStringGetCharAtIndex(text, uint32_t(start + count - 1));
        if (last == kVerticalTab || last == kLineSeparator)
            count--;
    }
    if (count > 0 && QKStringGetCharAtIndex(text, uint32_t(start + count - 1)) == kTab)
        count--;
    return count;
}

// An image counts as a whole: a positive count gives the full picture width whatever the range.
// For text the count is cut to the text's end first, then the final tab or line ender is left out,
// so a block holding just a tab is 0 wide here.
float QKBlock::measureRange(int32_t start, int32_t count) const {
    if (count <= 0)
        return 0;
    if (QKImage *image = isImage() ? ImageOf(m_attributes) : nullptr)
        return float(image->getRect().width);
    if (m_font == nullptr)
        return 0;
    QKStringRef text = TextOf(m_paragraph);
    uint32_t length = QKStringGetLength(text);
    if (start < 0 || uint32_t(start) > length)
        return 0;
    count = std::min<int32_t>(count, int32_t(length - uint32_t(start)));
    count = MeasuredCount(text, start, count);
    if (count <= 0)
        return 0;
    return m_font->measureTextRangeExact(text, uint32_t(start), uint32_t(count), QKBlockMeasureTransform(getField()));
}

// When printing, the width is measured afresh and not stored, so a printer's figures do not end up
// in the cache used on screen.
float QKBlock::getWidth(QKDrawingContext *context) {
    // An image's size may change under the block: its width is never cached.
    if ((context != nullptr && context->getType() == kQKDrawingContextPrinting) ||
        (isImage() && ImageOf(m_attributes) != nullptr))
        return measureRange(m_index, m_length);
    // 0 stands for "not measured", which is why edits and font changes set it. A block that really
    // is 0 wide is measured again at each call.
    if (m_width == 0)
        m_width = measureRange(m_index, m_length);
    return m_width;
}

// Positive shifts move the block down (see draw), so they take from the ascent and add to the
// descent. An image 100 high gives 102. For text with font ascent 12, descent 3 and shift 2 the
// result is 4 * 12 / 3 - 2 - 3 = 11. The value is held to 0..65535 before narrowing.
uint16_t QKBlock::getAscent() const {
    int16_t shift;
    getShift(shift);
    if (QKImage *image = isImage() ? ImageOf(m_attributes) : nullptr) {
        int32_t value = int32_t(image->getRect().height) - shift + 2;
        return value < 0 ? 0 : uint16_t(std::min(value, 65535));
    }
    int32_t ascent = m_font != nullptr ? m_font->getAscent() : 0;
    int32_t descent = m_font != nullptr ? m_font->getDescent() : 0;
    int32_t value = 4 * ascent / 3 - shift - descent;
    return value < 0 ? 0 : uint16_t(std::min(value, 65535));
}

uint16_t QKBlock::getDescent() const {
    int16_t shift;
    getShift(shift);
    // The picture stands on the baseline, so it reaches below it only by a downward shift.
    if (isImage() && ImageOf(m_attributes) != nullptr)
        return shift < 0 ? 0 : uint16_t(shift);
    int32_t value = (m_font != nullptr ? m_font->getDescent() : 0) + shift;
    return value < 0 ? 0 : uint16_t(std::min(value, 65535));
}

// Gives an x in the segment's coordinates, m_x included. The final tab is not part of any measured
// width, so the position after a tab that ends the segment is the segment's right edge instead.
float QKBlock::xOfIndex(int32_t index) const {
    if (index == getEnd() && m_length > 0 && m_segment != nullptr && m_segment->getLastBlock() == this &&
        QKStringGetCharAtIndex(TextOf(m_paragraph), uint32_t(index - 1)) == kTab)
        return m_segment->getWidth() - m_x;
    float before = measureRange(m_index, index - m_index);
    // Right to left, the block's start is at its right edge: with m_x 10, width 50 and 20 measured
    // before the index, the answer is 10 + 50 - 20 = 40, against 30 left to right.
    if (isRightToLeft())
        return m_x + const_cast<QKBlock *>(this)->getWidth() - before;
    return m_x + before;
}

// Walks the block cluster by cluster until x lies before a threshold: the middle of the cluster,
// or its far edge when leading is set. With boundaries at 0, 10 and 20, x 16 gives the index at 20
// by middles (15 is passed) but the one at 10 with leading. If no threshold is reached, the answer
// is the block's end.
int32_t QKBlock::indexAtX(float x, bool leading, bool last_of_line, bool skip_zero_width_forward) const {
    x -= m_x;
    // A picture has two places: before it in the left half, after it in the right; with leading
    // set it is always the one before.
    if (QKImage *image = isImage() ? ImageOf(m_attributes) : nullptr)
        return leading || x < float(image->getRect().width) / 2 ? m_index : m_index + 1;
    int32_t end = getEnd();
    bool rtl = isRightToLeft();
    auto position = [&](int32_t index) { return xOfIndex(index) - m_x; };
    // The paragraph's clusters know nothing of blocks, so a boundary beyond the end is pulled back
    // to it. An answer that does not advance also becomes the end, which keeps the loop below from
    // standing still.
    auto next_boundary = [&](int32_t index) {
        int32_t q = m_paragraph != nullptr ? m_paragraph->nextCluster(index) : index + 1;
        return q <= index || q > end ? end : q;
    };
    auto previous_boundary = [&](int32_t index) {
        int32_t q = m_paragraph != nullptr ? m_paragraph->previousCluster(index) : index - 1;
        return q >= index || q < m_index ? m_index : q;
    };
    int32_t p = m_index, answer = end;
    float xp = position(p);
    while (p < end) {
        int32_t q = next_boundary(p);
        float xq = position(q);
        float threshold = leading ? xq : (xp + xq) / 2;
        // Positions fall as the index grows in right-to-left text, so the comparison turns round.
        if (rtl ? threshold <= x : threshold > x) {
            answer = p;
            // Zero-width clusters make several indexes share one x. Skipping forward picks the
            // last of them, otherwise the first is taken.
            if (skip_zero_width_forward)
                while (answer < end && position(next_boundary(answer)) == xp)
                    answer = next_boundary(answer);
            else
                while (answer > m_index && position(previous_boundary(answer)) == xp)
                    answer = previous_boundary(answer);
            break;
        }
        p = q;
        xp = xq;
    }
    // When the line ends here but the text goes on, the index at the block's end is also the start
    // of the next line. Stepping back one cluster keeps the answer on this line.
    if (answer == end && last_of_line && m_paragraph != nullptr &&
        uint32_t(end) < QKStringGetLength(m_paragraph->getText()) && end > m_index)
        answer = previous_boundary(end);
    return answer;
}

namespace {
// A block's code units copied out of the paragraph once, with the unit after the block when
// there is one (a surrogate pair may straddle the block's end).
class BlockUnits {
public:
    // From the paragraph's units when the context holds them (the text is the context's).
    BlockUnits(QKStringRef text, int32_t start, int32_t end, const QKBlockFitContext *context) : m_start(start) {
        // The context's units are used only if they come from this very string at its present
        // length; otherwise the block makes its own copy. Borrowed units must stay alive as long
        // as this object.
        if (context != nullptr && context->units != nullptr && context->text == text &&
            context->length == QKStringGetLength(text) && start >= 0 && uint32_t(start) <= context->length) {
            m_text_length = int32_t(context->length);
            // One unit past the end is included if the text has it: a block 10..20 holds 11 units
            // in a text of 30, but 10 in a text of 20.
            m_count = int32_t(std::min<int64_t>(int64_t(end) + 1, context->length) - start);
            m_units = context->units + start;
            return;
        }
        uint32_t length = QKStringGetLength(text);
        m_text_length = int32_t(length);
        uint32_t count = uint32_t(std::min<int64_t>(int64_t(end) + 1, length) - start);
        // Blocks of up to 256 units, the one after included, stay in the object; longer ones go to
        // the heap.
        if (count > sizeof m_local / sizeof m_local[0]) {
            m_heap.resize(count);
            m_local_units = m_heap.data();
        }
        m_count = int32_t(QKStringGetChars(text, uint32_t(start), count, m_local_units));
        m_units = m_local_units;
    }
    // m_units may point into this object's own array, so a copy would read the original's memory.
    BlockUnits(const BlockUnits &) = delete;
    BlockUnits &operator=(const BlockUnits &) = delete;

    // The unit at a text index of the block (or the one after it).
    char16_t at(int32_t index) const { return m_units[index - m_start]; }
    const char16_t *from(int32_t index) const { return m_units + (index - m_start); }
    // QKBlock::codePointAt over the copy, for indexes of the block.
    uint32_t codePointAt(int32_t index) const {
        // The bound is the number of units held, so the unit after the block can be asked for too;
        // beyond it the answer is 0.
        if (index < m_start || index - m_start >= m_count)
            return 0;
        char16_t unit = at(index);
        if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < m_text_length && index + 1 - m_start < m_count) {
            char16_t low = at(index + 1);
            if (low >= 0xDC00 && low < 0xE000)
                return QKUnicodeSurrogatesToCodepoint(unit, low);
        }
        return unit;
    }

private:
    int32_t m_start;
    int32_t m_count = 0;
    // The length of the whole text, not of the units held; codePointAt checks a surrogate's
    // partner against both.
    int32_t m_text_length = 0;
    char16_t m_local[256];
    char16_t *m_local_units = m_local;
    const char16_t *m_units = m_local;
    std::vector<char16_t> m_heap;
};

// The widths of the block's growing prefixes, each equal to measuring the prefix whole:
// the font sums segments that start at spaces, so the summed segments before the last
// space are kept and only the segment after it is measured again. Long unspaced runs,
// which the font cuts by its own rules, are measured whole. A piece ends just before a
// space, so the segment measured last is usually the next one added to the sum: it is kept.
class PrefixWidths {
public:
    // The transform and the font's description are fetched once here, since upTo may measure many
    // pieces. The caller's units are kept by reference and must outlive this object.
    PrefixWidths(const QKBlock &block, const BlockUnits &units, const QKGfxAffineTransform *transform)
        : m_block(block), m_units(units),
          m_transform(transform != nullptr ? *transform : QKBlockMeasureTransform(block.getField())),
          m_base_end(block.getIndex()), m_scanned(block.getIndex()) {
        if (block.getFont() != nullptr)
            m_described = block.getFont()->describe();
    }
    // For "ab cd ef", upTo(5) adds "ab" to the sum and measures " cd" on top of it. upTo(8) then
    // moves " cd" into the sum, taking its width from the last measurement, and measures just "
    // ef". So a long block costs about one short measurement per word instead of a longer prefix
    // each time.
    float upTo(int32_t end) {
        int32_t start = m_block.getIndex();
        int32_t measured_end = start + measuredCount(start, end - start);
        if (!m_whole) {
            // Past the last space: a space at the base itself starts no segment.
            const char16_t *units = m_units.from(start);
            for (int32_t i = std::max(m_scanned, m_base_end + 1); i < measured_end; i++) {
                if (units[i - start] != ' ')
                    continue;
                // A stretch this long without a space is cut by the font in its own way, so adding
                // up pieces could differ from the real width. From here on this object measures
                // whole prefixes; m_whole is not reset.
                if (uint32_t(i - m_base_end) >= kQKFontSegmentUnits) {
                    m_whole = true;
                    break;
                }
                m_base_sum += measure(m_base_end, i);
                m_base_end = i;
            }
            // Units before this mark have been searched for spaces, so growing prefixes do not
            // scan them again. max keeps it from moving back when a shorter prefix is asked for.
            m_scanned = std::max(m_scanned, measured_end);
            if (uint32_t(std::max(measured_end - m_base_end, 0)) >= kQKFontSegmentUnits)
                m_whole = true;
        }
        // The sum cannot be taken back, so a prefix that ends at or before its end is measured
        // whole. fitWidth's last call may ask for one shorter than those before it.
        if (m_whole || m_base_end >= measured_end)
            return m_block.measureRange(start, end - start);
        return m_base_sum + measure(m_base_end, measured_end);
    }

private:
    // MeasuredCount over the copied units.
    int32_t measuredCount(int32_t start, int32_t count) const {
        // Must leave out exactly what MeasuredCount leaves out; otherwise the sums here and the
        // whole measurements of measureRange would disagree for the same prefix.
        if (count > 0) {
            char16_t last = m_units.at(start + count - 1);
            if (last == kVerticalTab || last == kLineSeparator)
                count--;
        }
        if (count > 0 && m_units.at(start + count - 1) == kTab)
            count--;
        return count;
    }
    float measure(int32_t from, int32_t to) {
        if (from == m_last_from && to == m_last_to)
            return m_last_width;
        m_last_from = from;
        m_last_to = to;
        // Every piece measured here is shorter than a segment and has no space after its
        // first unit, so the font would take it as one segment: it is measured without the
        // cut's scan.
        const QKFont *font = m_block.getFont();
        // The length is passed in bytes, hence the times 2. Without a usable font the piece counts
        // as 0 wide.
        m_last_width = font == nullptr || QKFontGetHandle(font) == nullptr
                           ? 0
                           : QKGfxMeasureText(nullptr, m_units.from(from), uint32_t(to - from) * 2, m_described,
                                              m_transform);
        return m_last_width;
    }

    const QKBlock &m_block;
    const BlockUnits &m_units;
    QKGfxAffineTransform m_transform;
    QKGfxFont m_described = {};
    // Start of the piece measured anew: the block's start or a space. m_base_sum is the width of
    // what lies before it.
    int32_t m_base_end;
    int32_t m_scanned;
    float m_base_sum = 0;
    bool m_whole = false;
    // No piece starts at -1, so the first call to measure cannot match.
    int32_t m_last_from = -1, m_last_to = -1;
    float m_last_width = 0;
};
} // namespace

// Finds how much of the block goes on a line of this width. It moves from one break opportunity to
// the next, measures the prefix up to there, and remembers the last opportunity reached before the
// text grew too wide. The -1 in the last two fields means not measured.
QKBlockFit QKBlock::fitWidth(float width, const QKBlockFitContext *context) const {
    QKBlockFit fit = {m_index, false, false, -1, -1};
    bool last = isLastBlock();
    if (m_length == 0) {
        // An empty block takes no room, so it fits whole, but only the last block reports that
        // something was fitted; one in the middle leaves that to its neighbours.
        fit.anything_fitted = last;
        fit.whole_fitted = true;
        return fit;
    }
    if (QKImage *image = isImage() ? ImageOf(m_attributes) : nullptr) {
        // A picture cannot be broken: the break is after it even when it is too wide, and the two
        // flags tell which case it is.
        fit.break_index = getEnd();
        fit.anything_fitted = fit.whole_fitted = width >= float(image->getRect().width);
        return fit;
    }
    QKStringRef text = TextOf(m_paragraph);
    // What follows the block: -1 for nothing, -2 for an empty block, else the next block's first
    // code point. At the block's end -1 allows a break, -2 does not, and a code point is tested as
    // a pair with the last one here.
    int64_t after = -1;
    if (!last) {
        const QKBlock *following = nextBlock();
        after = following->m_length == 0 ? -2 : int64_t(following->codePointAt(following->m_index));
    }
    int32_t end = getEnd(), candidate = -1;
    // A line may break at a tab: before a block that opens a later segment.
    if (m_segment != nullptr && m_segment->getFirstBlock() == this && m_segment->getLine() != nullptr &&
        m_segment->getLine()->getFirstSegment() != m_segment && m_index > 0 &&
        QKStringGetCharAtIndex(text, uint32_t(m_index - 1)) == kTab) {
        // The break may be at the block's own start, leaving all its words to the next line. With
        // anything_fitted already true, the first piece that is too wide ends the loop below and
        // this candidate stands.
        candidate = m_index;
        fit.anything_fitted = true;
    }
    BlockUnits units(text, m_index, end, context);
    PrefixWidths prefix(*this, units, context != nullptr ? &context->transform : nullptr);
    const bool *white = AsciiWhiteSpace();
    const char16_t *block_units = units.from(m_index);
    int32_t position = m_index;
    while (position < end) {
        int32_t piece_end = position;
        bool opportunity = false;
        // ASCII pairs inside the block step one unit each: the general step below gives the
        // same answer for them, through code points, bounds and surrogates.
        while (piece_end + 1 < end) {
            uint32_t code = block_units[piece_end - m_index], next = block_units[piece_end + 1 - m_index];
            // The combined value is below 0x80 only when both units are, so one comparison covers
            // the pair. Other pairs leave this loop and go on in the general one from the same
            // place.
            if ((code | next) >= 0x80)
                break;
            piece_end++;
            if (white[next] && !white[code]) {
                opportunity = true;
                break;
            }
        }
        while (!opportunity && piece_end < end) {
            uint32_t code = units.codePointAt(piece_end);
            // Code points above 0xffff take two units. If such a pair straddles the block's end,
            // the step would pass it, so the end is set back below.
            piece_end += code > 0xffff ? 2 : 1;
            if (piece_end >= end) {
                piece_end = end;
                opportunity = after == -1 || (after >= 0 && CanBreakBetween(uint32_t(after), code, white));
            } else
                opportunity = CanBreakBetween(units.codePointAt(piece_end), code, white);
        }
        float used = prefix.upTo(piece_end);
        // Something already fits and this piece does not: the earlier candidate stays. When
        // nothing has fitted yet, a piece that is too wide goes on and may become the candidate,
        // with anything_fitted still false, so that the caller can tell a word wider than the
        // line.
        if (fit.anything_fitted && used > width)
            break;
        if (opportunity)
            candidate = piece_end;
        if (used <= width) {
            fit.anything_fitted = true;
            // The whole block may fit and still offer no break at its end. In "ab cd" followed by
            // a block starting with "e", all 5 units can fit, yet the last candidate is 2, and
            // break_index becomes 3 after the space.
            fit.whole_fitted = piece_end == end;
            if (fit.whole_fitted)
                fit.whole_width = used;
        }
        position = piece_end;
        if (used >= width)
            break;
    }
    int32_t index = candidate < 0 ? m_index : candidate;
    // White space after the break stays on this line even if it passes the width, so the next line
    // does not begin with it: "hello world" broken at 5 gives break_index 6.
    while (index < end) {
        uint32_t code = units.codePointAt(index);
        if (!(code < 0x80 ? white[code] : QKUnicodeIsWhitespace(code)))
            break;
        index += code > 0xffff ? 2 : 1;
    }
    fit.break_index = std::min(index, end);
    // Measured just for a break strictly inside the block. A break at its start needs no width,
    // and one at its end is the whole block.
    if (fit.break_index > m_index && fit.break_index < end)
        fit.break_width = prefix.upTo(fit.break_index);
    return fit;
}

// The result is the index just after the first vertical tab in the block, so the tab stays on the
// line it ends; a tab at 7 gives 8. -1 means there is none.
int32_t QKBlock::findHardBreak() const {
    QKStringRef text = TextOf(m_paragraph);
    uint32_t found = 0;
    if (text == nullptr || m_length <= 0 ||
        !QKStringFirstIndexOfCharInRange(text, char16_t(kVerticalTab), uint32_t(m_index), uint32_t(m_length),
                                         kQKStringOptionExact, found))
        return -1;
    return int32_t(found) + 1;
}

// Moves the index back one place and returns the block that holds it, changing the caller's index.
// At 0 the index stays at 0, and without a paragraph the step is one unit.
QKBlock *QKBlock::stepBack(int32_t &x_index) {
    if (x_index <= 0)
        x_index = 0;
    else
        x_index = m_paragraph != nullptr ? m_paragraph->previousIndex(x_index) : x_index - 1;
    QKBlock *head = m_paragraph != nullptr ? m_paragraph->getBlocks() : this;
    QKBlock *block = this;
    // Stopping at the head matters in a ring: one step further would come out at the last block.
    while (block != head && (x_index < block->m_index || block->m_length == 0))
        block = block->previousBlock();
    // The walk back can end on an empty head; then the first block with text is taken, or the last
    // block if none has any.
    while (block->m_length == 0 && block->nextBlock() != head)
        block = block->nextBlock();
    return block;
}

// The index moves one cluster on and stays put at the text's end. An index on a border belongs to
// the block that starts there: with blocks 0..5 and 5..9, stepping from 4 gives 5 and the second
// block.
QKBlock *QKBlock::stepForward(int32_t &x_index) {
    int32_t length = int32_t(QKStringGetLength(TextOf(m_paragraph)));
    if (x_index < length)
        x_index = m_paragraph != nullptr ? m_paragraph->nextCluster(x_index) : x_index + 1;
    QKBlock *head = m_paragraph != nullptr ? m_paragraph->getBlocks() : this;
    QKBlock *block = this;
    // Ends at the last block at the latest, so the index after the final character still gets a
    // block; empty blocks at the tail are then walked back over.
    while (block->nextBlock() != head && (x_index >= block->getEnd() || block->m_length == 0))
        block = block->nextBlock();
    while (block->m_length == 0 && block != head)
        block = block->previousBlock();
    return block;
}

// Neighbours on screen follow m_visual_order, which may differ from ring order in mixed-direction
// text, so the segment is searched for the next number. After its last one comes the first visual
// block of the next segment.
QKBlock *QKBlock::nextVisual() const {
    if (m_segment == nullptr)
        return nullptr;
    for (QKBlock *b = m_segment->getFirstBlock();; b = b->nextBlock()) {
        if (b->m_visual_order == m_visual_order + 1 && b->m_length != 0)
            return b;
        if (b == m_segment->getLastBlock())
            break;
    }
    QKTabSegment *following = m_segment->nextSegment();
    // The segments form a ring as well: coming round to the first one means this was the last, so
    // there is no neighbour.
    if (m_paragraph == nullptr || following == m_paragraph->getFirstSegment())
        return nullptr;
    QKBlock *first = following->getFirstVisualBlock();
    return first != nullptr && first->m_length != 0 ? first : nullptr;
}

QKBlock *QKBlock::previousVisual() const {
    if (m_segment == nullptr)
        return nullptr;
    for (QKBlock *b = m_segment->getFirstBlock();; b = b->nextBlock()) {
        // The test for 0 keeps the subtraction from asking for a number before the first.
        if (m_visual_order != 0 && b->m_visual_order == m_visual_order - 1 && b->m_length != 0)
            return b;
        if (b == m_segment->getLastBlock())
            break;
    }
    if (m_paragraph == nullptr || m_segment == m_paragraph->getFirstSegment())
        return nullptr;
    return m_segment->prevSegment()->getLastVisualBlock();
}

// ---------------------------------------------------------------------------------------
// Drawing.

void QKBlock::drawRun(QKDrawingContext &context, float x, int16_t baseline, int32_t start, int32_t count,
                      uint16_t style, bool background) {
    QKStringRef text = TextOf(m_paragraph);
    // The final tab or line ender is not drawn, in step with what measureRange leaves out.
    count = MeasuredCount(text, start, count);
    bool clipped = false;
    if (m_paragraph != nullptr && m_paragraph->isVGrid() && m_segment != nullptr) {
        // The run stays inside its cell.
        float line_x = x - m_x - m_segment->getTextLeft();
        // line_x takes the block's and the segment's offsets off x to get back to the line's
        // origin; the cell's right edge, less the padding, is then laid off from there.
        float right = line_x + m_segment->getRight() - 2 * float(m_paragraph->getCellPadding());
        context.save();
        // The strip runs from 16383 above the baseline for 32767 down, so in practice it cuts at
        // the sides, not above or below.
        context.clipToRect(QKRectangle{QKScaleTruncateToInt16(x), int16_t(baseline - 32767 / 2),
                                       QKScaleTruncateToUInt16(right - x), 32767});
        clipped = true;
    }
    if (count > 0)
        context.drawTextRun(x, baseline, text, uint32_t(start), uint32_t(count), m_font, background,
                            isRightToLeft() ? 1 : 0, 1);
    // The decorations span the block's full width, whatever was left off the drawn count. When
    // printing this is the printer's measurement, so lines match the printed glyphs.
    float width = getWidth(&context);
    int32_t ascent = m_font != nullptr ? m_font->getAscent() : 0;
    int32_t descent = m_font != nullptr ? m_font->getDescent() : 0;
    // Far along a line (tab stops, grid cells) the pixels clamp to 16 bits.
    int16_t x0 = QKScaleFloorToInt16(x), x1 = QKScaleFloorToInt16(x + width);
    if ((style & kQKTextStyleUnderline) != 0)
        context.drawLine(x0, int16_t(baseline + 1), x1, int16_t(baseline + 1));
    if ((style & kQKTextStyleStrikeout) != 0)
        context.drawLine(x0, int16_t(baseline - ascent / 2), x1, int16_t(baseline - ascent / 2));
    // One pixel beyond the text on the left and the rest on the right: text at x 10 and 20 wide
    // gets a box starting at 9 and 23 wide. A plain box takes precedence over the raised one,
    // which is one pixel narrower.
    QKRectangle box = {int16_t(x0 - 1), int16_t(baseline - ascent), uint16_t(std::max(0, int32_t(width) + 3)),
                       uint16_t(std::max(0, ascent + descent))};
    if ((style & kQKTextStyleBox) != 0)
        context.drawRect(box, false);
    else if ((style & kQKTextStyleThreeDBox) != 0) {
        QKRectangle raised = box;
        raised.width = uint16_t(std::max(0, int32_t(width) + 2));
        if (QKField *field = getField())
            field->draw3DBorder(context, raised, 0, 1);
    }
    if (clipped)
        context.restore();
}

void QKBlock::draw(QKDrawingContext &context, float x, int16_t baseline, int16_t line_top, uint16_t line_height,
                   int32_t selection_start, int32_t selection_end, uint16_t inherited_style) {
    int16_t shift;
    // Adjusts the baseline before the image case, so a shift moves pictures and text alike, as
    // getAscent and getDescent assume.
    if (getShift(shift))
        baseline = int16_t(baseline + shift);
    if (QKImage *image = isImage() ? ImageOf(m_attributes) : nullptr) {
        const QKRectangle &own = image->getRect();
        // drawCentred is given a centre point, so half the size is added to x and taken from the
        // baseline: a picture 100 high on baseline 200 is centred at 150 and ends on the baseline.
        // Its left edge and baseline are kept in the attributes as well.
        int16_t ix = QKScaleFloorToInt16(x + float(own.width / 2));
        int16_t iy = int16_t(int32_t(baseline) - own.height / 2);
        m_attributes->image_x = QKScaleFloorToInt16(x);
        m_attributes->image_y = baseline;
        image->drawCentred(context, ix, iy, false);
        return;
    }
    uint16_t own_style;
    // The block's own style replaces the inherited one entirely; the two are not combined.
    uint16_t style = getTextStyle(own_style) ? own_style : inherited_style;
    context.save();
    QKColor color;
    bool colored = false;
    if ((style & kQKTextStyleLink) != 0) {
        QKStack *stack = getField() != nullptr ? getField()->getStack() : nullptr;
        const QKStackLinkAttributes *links = stack != nullptr ? stack->getLinkAttributes() : nullptr;
        // A highlighted link wins over a visited one, and that over a plain one. The colours come
        // from the stack if it has link attributes of its own, else from the globals, and
        // underlining is chosen the same way.
        if (getFlag(kQKBlockFlagLinkHilite))
            color = links != nullptr ? links->hilite_color : QKlinkhilitecolor;
        else if (getFlag(kQKBlockFlagVisited))
            color = links != nullptr ? links->visited_color : QKlinkvisitedcolor;
        else
            color = links != nullptr ? links->color : QKlinkcolor;
        colored = true;
        bool underline = links != nullptr ? links->underline_links != 0 : QKunderlinelinks;
        if (underline)
            style |= kQKTextStyleUnderline;
    }
    QKColor own;
    // Runs after the link colours, so the block's own colour overrides them while the link's
    // underline stays.
    if (getForeColor(own)) {
        color = own;
        colored = true;
    }
    if (colored) {
        // Worked out from the channels again, because a colour's pixel is refreshed at open and
        // may be stale here.
        color.pixel = PixelOf(color);
        context.setForeground(color);
    }
    QKColor back;
    bool background = getBackColor(back);
    if (background) {
        back.pixel = PixelOf(back);
        context.setBackground(back);
    }
    float width = getWidth(&context);
    // The part of the selection inside this block: a selection 3..8 over a block 5..10 gives 5..8.
    // If from is not below to, nothing here is selected.
    int32_t from = std::max(selection_start, m_index), to = std::min(selection_end, getEnd());
    if (from < to) {
        // Before, after, then the selected part in the selected colour.
        float a = x + xOfIndex(from) - m_x, b = x + xOfIndex(to) - m_x;
        // In right-to-left text the start of the selection lies to the right of its end, so the
        // two are put in order before clipping.
        float left = std::min(a, b), right = std::max(a, b);
        // Draws the whole run each time and lets the clip show one strip. Cutting the text itself
        // at the selection could change joined letters or spacing at the cut, and the glyphs would
        // move as the selection grows.
        auto pass = [&](float l, float r) {
            if (r <= l)
                return;
            context.save();
            int16_t cl = QKScaleFloorToInt16(l);
            // Left is rounded down and right up, so a partly covered pixel column is not lost at
            // the edge of a strip.
            uint16_t clip_width = uint16_t(std::max(0, QKScaleCeilToInt16(r) - cl));
            context.clipToRect(QKRectangle{cl, line_top, clip_width, line_height});
            drawRun(context, x, baseline, m_index, m_length, style, background);
            context.restore();
        };
        pass(x, left);
        pass(right, x + width);
        context.save();
        // A block with a colour of its own keeps it when selected. The save and restore around
        // this pass keep the selection colour from reaching later drawing.
        if (!getFlag(kQKBlockFlagForeColor) && getField() != nullptr)
            getField()->setDrawingColor(context, kQKColorSlotFore, true, false);
        pass(left, right);
        context.restore();
    } else
        drawRun(context, x, baseline, m_index, m_length, style, background);
    // The link's area is given to the context whatever the text style, so a block with link text
    // but no link style is covered too. Image blocks have returned before this.
    QKStringRef link = getLinkText();
    if (link != nullptr) {
        int32_t ascent = m_font != nullptr ? m_font->getAscent() : 0;
        int32_t descent = m_font != nullptr ? m_font->getDescent() : 0;
        context.drawLink(link, QKRectangle{QKScaleFloorToInt16(x - 1), int16_t(baseline - ascent),
                                           uint16_t(std::max(0, int32_t(width) + 3)),
                                           uint16_t(std::max(0, ascent + descent))});
    }
    context.restore();
}

// ---------------------------------------------------------------------------------------
// The record.

uint32_t QKBlock::storedFlags(uint32_t version, bool native_text, bool linked_segment) const {
    // The flag word as the file has it: session states and leftovers of file-only bits are removed
    // first, then the file's own bits are set according to the version.
    uint32_t flags = m_flags & ~(kFileOnlyFlags | kQKBlockFlagFlagged | kQKBlockFlagVisited);
    if (version < kQKTextVersion5500)
        flags &= ~kQKBlockFlagMetadata;
    // Only native text before 7000 is marked as not Unicode; from 7000 the bit is set whatever
    // native_text says.
    if (version < kQKTextVersion7000 && native_text)
        flags &= ~kQKBlockFlagUnicode;
    else
        flags |= kQKBlockFlagUnicode;
    if (version < kQKTextVersion7000 && linked_segment)
        flags |= kQKBlockFlagLinkedSegment;
    // In the file the three font bits mean the reverse: set for an inherited component, clear for
    // an own one. A block with just its own size is stored with the name and style bits set and
    // the size bit clear. load turns them back.
    if ((flags & (kQKBlockFlagFontMask | kQKBlockFlagUnicode)) != 0)
        flags = (flags | kQKBlockFlagFontIndex) ^ kQKBlockFlagFontMask;
    return flags;
}

// The byte count that opens an extended record; it must agree with what save writes between that
// count and the range. The range is not included. Flag word, font index and text colour make 4 + 2
// + 6 = 12. A new field in save needs its size added here.
uint32_t QKBlock::measureAttributes(uint32_t version, bool native_text) const {
    uint32_t flags = storedFlags(version, native_text, false);
    uint32_t size = 4;
    if ((flags & kQKBlockFlagFontIndex) != 0)
        size += 2;
    if ((flags & kQKBlockFlagForeColor) != 0)
        size += 6;
    if ((flags & kQKBlockFlagBackColor) != 0)
        size += 6;
    if ((flags & kQKBlockFlagShift) != 0)
        size += 2;
    if ((flags & kQKBlockFlagLinkText) != 0)
        size += QKStringStoredSize(m_attributes->link_text, version);
    if ((flags & kQKBlockFlagImageSource) != 0)
        size += QKStringStoredSize(m_attributes->image_source, version);
    if ((flags & kQKBlockFlagMetadata) != 0)
        size += QKStringStoredSize(m_attributes->metadata, version);
    return size;
}

// Index and length are stored in 16 bits and count bytes, so UTF-16 text reaches half as far:
// 32767 units make 65534 and fit, 32768 make 65536 and do not. The 64-bit product cannot overflow.
bool QKBlock::fitsRecord(uint32_t version, bool native_text) const {
    int64_t scale = version >= kQKTextVersion7000 || !native_text ? 2 : 1;
    return m_index >= 0 && m_length >= 0 && int64_t(m_index) * scale <= 0xffff && int64_t(m_length) * scale <= 0xffff;
}

// Runs the writes in order, stopping at the first failure.
#define QK_WRITE(call)                                                                                             \
    do {                                                                                                           \
        uint32_t status_ = (call);                                                                                 \
        if (status_ != kQKStreamOk)                                                                                \
            return status_;                                                                                        \
    } while (0)

uint32_t QKBlock::save(QKFileHandle *stream, bool native_text, bool linked_segment) {
    uint32_t version = QKstackfileversion;
    // A block beyond that range is left out: nothing is written, not even a tag, and the status is
    // ok.
    if (!fitsRecord(version, native_text))
        return kQKStreamOk;
    bool unicode = version >= kQKTextVersion7000;
    bool extended = version >= kQKTextVersion5500 && getFlag(kQKBlockFlagMetadata);
    uint32_t flags = storedFlags(version, native_text, linked_segment);
    if (!extended)
        flags &= ~kQKBlockFlagMetadata;
    // The legacy string form cannot hold a longer text: refuse rather than write it cut.
    if (!unicode)
        for (uint32_t bit : {kQKBlockFlagLinkText, kQKBlockFlagImageSource, kQKBlockFlagMetadata})
            if ((flags & bit) != 0) {
                QKStringRef s = bit == kQKBlockFlagLinkText    ? m_attributes->link_text
                                : bit == kQKBlockFlagImageSource ? m_attributes->image_source
                                                                 : m_attributes->metadata;
                if (QKStringStoredSize(s, version) > kLegacyStringMax + 3)
                    return kQKStreamError;
            }
    // The extended form is used just for metadata. It carries a length so that a reader can skip
    // to its end; the plain form has none.
    QK_WRITE(QKStreamWriteUInt8(extended ? kQKBlockTagExtended : kQKBlockTag, stream));
    if (extended)
        QK_WRITE(QKStreamWriteCompactLength(measureAttributes(version, native_text), stream));
    QK_WRITE(QKStreamWriteUInt32(flags, stream));
    if ((flags & kQKBlockFlagFontIndex) != 0) {
        QKNameRef name;
        uint16_t size, style;
        // Writes the effective font, inherited parts included, while the inverted flag bits tell
        // the reader which parts belong to the block.
        getFontAttributes(name, size, style);
        // Up to 1300 the font is spelled out in the record; later versions store its place in the
        // logical font table, with 0 standing in when the lookup gives no index.
        if (version <= kQKTextVersion1300) {
            QK_WRITE(QKStreamWriteNativeOrUTF16Name(name, stream, false, 2));
            QK_WRITE(QKStreamWriteUInt16(size, stream));
            QK_WRITE(QKStreamWriteUInt16(style, stream));
        } else {
            int32_t index = QKLogicalFontTableLookup(name, style, size, true);
            QK_WRITE(QKStreamWriteUInt16(uint16_t(index < 0 ? 0 : index), stream));
        }
    }
    if ((flags & kQKBlockFlagForeColor) != 0)
        QK_WRITE(QKStreamWriteColor(*m_attributes->fore_color, stream));
    if ((flags & kQKBlockFlagBackColor) != 0) {
        QK_WRITE(QKStreamWriteColor(*m_attributes->back_color, stream));
        // Old readers expect a colour name here.
        if (version < kQKTextVersion2000)
            QK_WRITE(QKStreamWriteUInt16(0, stream));
    }
    if ((flags & kQKBlockFlagShift) != 0)
        QK_WRITE(QKStreamWriteInt16(m_attributes->shift, stream));
    if ((flags & kQKBlockFlagLinkText) != 0)
        QK_WRITE(QKStreamWriteStringValue(m_attributes->link_text, stream, unicode, 2));
    if ((flags & kQKBlockFlagImageSource) != 0)
        QK_WRITE(QKStreamWriteStringValue(m_attributes->image_source, stream, unicode, 2));
    if ((flags & kQKBlockFlagMetadata) != 0)
        QK_WRITE(QKStreamWriteStringValue(m_attributes->metadata, stream, unicode, 2));
    // Follows the flag just written, so the numbers agree with it: for UTF-16, index 10 and length
    // 5 are written as 20 and 10 bytes.
    uint32_t scale = (flags & kQKBlockFlagUnicode) != 0 ? 2 : 1;
    QK_WRITE(QKStreamWriteUInt16(uint16_t(uint32_t(m_index) * scale), stream));
    QK_WRITE(QKStreamWriteUInt16(uint16_t(uint32_t(m_length) * scale), stream));
    return kQKStreamOk;
}

#undef QK_WRITE

// Reads a string value into an attribute slot, interned.
static uint32_t ReadInterned(const QKTextRecordBound &bound, bool unicode, QKStringRef &r_slot) {
    QKStringRef text = nullptr;
    uint32_t status = bound.readString(unicode, text);
    if (status != kQKStreamOk)
        return status;
    // The old value is released and the slot emptied before the intern, so a failure leaves a null
    // slot, not a dangling one.
    QKValueRelease(r_slot);
    r_slot = nullptr;
    return QKValueInternAndRelease(text, r_slot) ? kQKStreamOk : kQKStreamError;
}

uint32_t QKBlock::load(QKFileHandle *stream, uint32_t version, bool extended) {
    // Keeps the reads within the record's stated length. That length is set for the extended form
    // alone, since the plain form does not carry one.
    QKTextRecordBound bound(stream);
    uint32_t status;
    if (extended) {
        uint32_t length = 0;
        if ((status = QKStreamReadCompactLength(length, stream)) != kQKStreamOk)
            return status;
        if ((status = bound.setLength(length)) != kQKStreamOk)
            return status;
    }
    uint32_t stored = 0;
    QK_TEXT_RECORD_READ(4, QKStreamReadUInt32(stored, stream));
    // The plain form has no place for metadata, so a bit claiming it is dropped; believing it
    // would read the range's bytes as a string.
    if (!extended)
        stored &= ~kQKBlockFlagMetadata;
    // Flagged and visited are states of a session, never written: a file's are not believed.
    stored &= ~(kQKBlockFlagFlagged | kQKBlockFlagVisited);
    // Must run before m_flags takes the stored word: it clears the attribute bits, and it frees
    // what the block held before.
    clearAttributes();
    // A plain block (most of a long text) reads into no record at all: one would be made
    // only to be let go again at the end.
    constexpr uint32_t kStoredAttributes = kQKBlockFlagFontIndex | kQKBlockFlagForeColor | kQKBlockFlagBackColor |
                                           kQKBlockFlagShift | kQKBlockFlagLinkText | kQKBlockFlagImageSource |
                                           kQKBlockFlagMetadata;
    if ((stored & kStoredAttributes) != 0 && !ensureAttributes())
        return kQKStreamError;
    bool unicode = version >= kQKTextVersion7000;
    m_flags = stored;
    QKBlockAttributes none = {};
    QKBlockAttributes &a = m_attributes != nullptr ? *m_attributes : none;
    if ((stored & kQKBlockFlagFontIndex) != 0) {
        if (version <= kQKTextVersion1300) {
            QKNameRef name = nullptr;
            QK_TEXT_RECORD_READ(2, QKStreamReadNativeOrUTF16Name(name, stream, false, 2));
            a.font_name = name;
            QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(a.font_size, stream));
            QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(a.font_style, stream));
            // Every component is the block's own: the fix below inverts these.
            m_flags &= ~kQKBlockFlagFontMask;
        } else {
            uint16_t index = 0;
            QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(index, stream));
            QKNameRef name;
            uint16_t style, size;
            bool font_unicode;
            QKLogicalFontTableGet(index, name, style, size, font_unicode);
            // A clear bit means the component is the block's own (see storedFlags), so just those
            // are taken from the table; inherited ones are left to the field.
            if ((stored & kQKBlockFlagFontName) == 0)
                a.font_name = name != nullptr ? QKValueRetain(name) : nullptr;
            if ((stored & kQKBlockFlagFontSize) == 0)
                a.font_size = size;
            if ((stored & kQKBlockFlagFontStyle) == 0)
                a.font_style = style;
        }
    }
    QKStringRef discarded = nullptr;
    if ((stored & kQKBlockFlagForeColor) != 0) {
        QKColor color = {};
        QK_TEXT_RECORD_READ(6, QKStreamReadColor(color, stream));
        if (!SetColorSlot(a.fore_color, &color))
            return kQKStreamError;
        // Some files put a colour name after the channels. It is of no use here but has to be read
        // to reach the next field.
        if ((stored & kQKBlockFlagForeColorName) != 0) {
            if ((status = bound.readString(false, discarded)) != kQKStreamOk)
                return status;
            QKValueRelease(discarded);
            discarded = nullptr;
        }
    }
    if ((stored & kQKBlockFlagBackColor) != 0) {
        QKColor color = {};
        QK_TEXT_RECORD_READ(6, QKStreamReadColor(color, stream));
        if (!SetColorSlot(a.back_color, &color))
            return kQKStreamError;
        // Before 2000 the name is there even without its flag, which is why save writes an empty
        // one for those versions.
        if (version < kQKTextVersion2000 || (stored & kQKBlockFlagBackColorName) != 0) {
            if ((status = bound.readString(false, discarded)) != kQKStreamOk)
                return status;
            QKValueRelease(discarded);
            discarded = nullptr;
        }
    }
    if ((stored & kQKBlockFlagShift) != 0)
        QK_TEXT_RECORD_READ(2, QKStreamReadInt16(a.shift, stream));
    if ((stored & kQKBlockFlagLinkText) != 0 && (status = ReadInterned(bound, unicode, a.link_text)) != kQKStreamOk)
        return status;
    if ((stored & kQKBlockFlagImageSource) != 0 &&
        (status = ReadInterned(bound, unicode, a.image_source)) != kQKStreamOk)
        return status;
    if ((stored & kQKBlockFlagMetadata) != 0 && (status = ReadInterned(bound, unicode, a.metadata)) != kQKStreamOk)
        return status;
    // Moves past extra bytes at the end of an extended record, so fields unknown to this reader do
    // not disturb the range that follows.
    if ((status = bound.skipToEnd()) != kQKStreamOk)
        return status;
    uint16_t index = 0, length = 0;
    if ((status = QKStreamReadUInt16(index, stream)) != kQKStreamOk ||
        (status = QKStreamReadUInt16(length, stream)) != kQKStreamOk)
        return status;
    // Taken as the file has them. save writes byte counts, so for UTF-16 text both are twice the
    // number of units at this point.
    m_index = index;
    m_length = length;
    m_width = 0;
    // Turns the inverted bits back: a file with name and style set and size clear gives a block
    // with only its own size. For versions up to 1300 the three bits were cleared above, so the
    // flip marks all of them as own. Without a stored font the block inherits everything.
    if ((m_flags & kQKBlockFlagFontIndex) != 0)
        m_flags = (m_flags & ~kQKBlockFlagFontIndex) ^ kQKBlockFlagFontMask;
    else
        m_flags &= ~kQKBlockFlagFontMask;
    m_flags &= ~(kQKBlockFlagForeColorName | kQKBlockFlagBackColorName | kQKBlockFlagLinkedSegment);
    // From 7000 every text is UTF-16 in memory; a file that says otherwise is not believed,
    // so that its blocks merge with the ones made here.
    if (version >= kQKTextVersion7000)
        m_flags |= kQKBlockFlagUnicode;
    // What the flags no longer claim is not kept.
    if ((m_flags & kQKBlockFlagFontName) == 0 && a.font_name != nullptr) {
        QKValueRelease(a.font_name);
        a.font_name = nullptr;
    }
    // The table may have given no name. With the flag left on, getFontAttributes would replace the
    // inherited name with null.
    if ((m_flags & kQKBlockFlagFontName) != 0 && a.font_name == nullptr)
        m_flags &= ~kQKBlockFlagFontName;
    // A record that stored nothing but an inherited font leaves no attribute flag, so the
    // attributes made for reading it are freed again.
    releaseEmptyAttributes();
    return kQKStreamOk;
}


static_assert(sizeof(QKBlock) <= kQKRecordLargestClass, "blocks come from the record classes");
