// The import sink, the plain-text import and the replacement of a card's text with it (see
// text_import.h).
#include "text/formats/text_import.h"

#include "text/field/field.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"
#include "util/color.h"
#include "util/cstring.h"

#include <cstring>
#include <new>

// A run record's colour (red in the low byte) as 16-bit channels and a pixel.
static QKColor ColorOfImport(uint32_t rgb) {
    // The byte order turns round here: the import record has red in the low byte, while the pixel
    // word has it in bits 16-23. Pure red 0x0000ff becomes pixel 0xff0000.
    QKColor color = {};
    uint32_t red = rgb & 0xff, green = (rgb >> 8) & 0xff, blue = (rgb >> 16) & 0xff;
    color.pixel = red << 16 | green << 8 | blue;
    // Times 257 repeats the byte in both halves of the channel, so 0xff gives 0xffff and 0x80
    // gives 0x8080.
    color.red = uint16_t(red * 257);
    color.green = uint16_t(green * 257);
    color.blue = uint16_t(blue * 257);
    return color;
}

// The paragraph record as the flat style record; false when it sets nothing.
static bool StyleOfImport(const QKImportParagraphStyle &in, QKParagraphStyleRecord &r_style) {
    // Starts from an empty record, then each set field also raises its presence bit; a field left
    // at 0 without its bit means "not set", not "set to 0".
    r_style = QKParagraphStyleRecord{};
    if (in.text_align != 0) {
        r_style.presence |= kQKParagraphStyleTextAlign;
        r_style.packed |= in.text_align & 3;
    }
    if (in.list_style != 0) {
        r_style.presence |= kQKParagraphStyleListStyle;
        // The import depth counts from 1 and the packed one from 0; an unset depth also becomes 0
        // rather than wrapping. List style 3 at depth 2 packs as 3 << 2 | 1 << 6 = 76, above the
        // two alignment bits.
        uint32_t depth = in.list_depth > 0 ? in.list_depth - 1 : 0;
        r_style.packed |= (in.list_style & 0xf) << 2 | (depth & 0xf) << 6;
    }
    if (in.border_width != 0) {
        r_style.presence |= kQKParagraphStyleBorderWidth;
        // Clamped before narrowing: a width of 300 becomes 255, where a bare cast would give 44.
        r_style.border_width = uint8_t(in.border_width > 255 ? 255 : in.border_width);
    }
    if (in.padding != 0) {
        r_style.presence |= kQKParagraphStylePadding;
        r_style.padding = uint8_t(in.padding > 255 ? 255 : in.padding);
    }
    struct Indent {
        int32_t value;
        uint32_t bit;
        int16_t QKParagraphStyleRecord::*slot;
    };
    // Pairs each signed measure with its presence bit and its slot in the record, so one loop
    // clamps and stores the five alike.
    const Indent indents[] = {
        {in.first_indent, kQKParagraphStyleFirstIndent, &QKParagraphStyleRecord::first_indent},
        {in.left_indent, kQKParagraphStyleLeftIndent, &QKParagraphStyleRecord::left_indent},
        {in.right_indent, kQKParagraphStyleRightIndent, &QKParagraphStyleRecord::right_indent},
        {in.space_above, kQKParagraphStyleSpaceAbove, &QKParagraphStyleRecord::space_above},
        {in.space_below, kQKParagraphStyleSpaceBelow, &QKParagraphStyleRecord::space_below},
    };
    for (const Indent &indent : indents) {
        if (indent.value == 0)
            continue;
        r_style.presence |= indent.bit;
        // 40000 is stored as 32767; a plain cast would turn it negative.
        int32_t v = indent.value < -32768 ? -32768 : indent.value > 32767 ? 32767 : indent.value;
        r_style.*indent.slot = int16_t(v);
    }
    if (in.back_color != kQKImportColorNone) {
        r_style.presence |= kQKParagraphStyleBackgroundColor;
        r_style.background_pixel = in.back_color & 0xffffff;
    }
    if (in.border_color != kQKImportColorNone) {
        r_style.presence |= kQKParagraphStyleBorderColor;
        r_style.border_pixel = in.border_color & 0xffffff;
    }
    if (in.metadata != nullptr && !QKStringIsEmpty(in.metadata)) {
        r_style.presence |= kQKParagraphStyleMetadata;
        // Borrowed, not retained: the caller's string must outlive the use of r_style.
        r_style.metadata = in.metadata;
    }
    return r_style.presence != 0;
}

// The run's text as a string of its kind.
static bool TextOfRun(const QKImportRunStyle &run, QKStringRef &r_text) {
    // The length counts bytes for native text and 16-bit units otherwise, which is what the two
    // creators are given.
    if (run.native)
        return QKStringCreateWithNativeChars(static_cast<const char *>(run.text), run.length, r_text);
    return QKStringCreateWithChars(static_cast<const char16_t *>(run.text), run.length, r_text);
}

// The run's attributes on its new block, in the order the setters expect them; the font
// name always (none leaves the block without a name of its own).
static bool StyleBlock(QKBlock &block, const QKImportRunStyle &run) {
    // In the lines below the setter stands to the left of "&& ok", so it runs even after an
    // earlier one failed; swapping the operands would skip the remaining attributes.
    bool ok = true;
    if (run.fore_color != kQKImportColorNone) {
        QKColor color = ColorOfImport(run.fore_color);
        ok = block.setForeColor(&color) && ok;
    }
    if (run.back_color != kQKImportColorNone) {
        QKColor color = ColorOfImport(run.back_color);
        ok = block.setBackColor(&color) && ok;
    }
    if (run.shift != 0)
        ok = block.setShift(int16_t(run.shift)) && ok;
    if (run.link_text != nullptr)
        ok = block.setLinkText(QKNameGetString(run.link_text)) && ok;
    if (run.metadata != nullptr)
        ok = block.setMetadata(run.metadata) && ok;
    // Stays null when there is no name, an empty one or a failed creation, and
    // setTextFont(nullptr) then clears the font. The block retains the name for itself, so the
    // local use is released afterwards.
    QKNameRef font = nullptr;
    if (run.font_name != nullptr && run.font_name[0] != 0 &&
        !QKNameCreateWithNativeChars(run.font_name, uint32_t(strlen(run.font_name)), font))
        ok = false;
    ok = block.setTextFont(font) && ok;
    QKValueRelease(font);
    if (run.text_size != 0)
        ok = block.setTextSize(uint16_t(run.text_size > 0xffff ? 0xffff : run.text_size)) && ok;
    if (run.text_style != 0)
        ok = block.setTextStyle(uint16_t(run.text_style & 0xffff)) && ok;
    return ok;
}

// The context is the address of the caller's head pointer, so the ring is changed in place through
// the reference.
bool QKTextImportSink(void *context, const QKImportParagraphStyle *paragraph, const QKImportRunStyle *run) {
    QKParagraph *&ring = *static_cast<QKParagraph **>(context);
    if (ring == nullptr)
        return true;
    // In a ring the paragraph before the head is the last one, the place where imported text goes.
    QKParagraph *last = ring->prevParagraph();
    if (run == nullptr) {
        // A paragraph's equal blocks are merged when the next one starts. The final paragraph has
        // no successor, so whoever drives the sink merges it at the end, as importText does.
        last->mergeEqualBlocks();
        // The owner is copied from the last paragraph, so the ring's first paragraph decides it
        // for the rest. If the allocation fails the break is dropped and later runs continue in
        // the last paragraph.
        QKParagraph *added = new (std::nothrow) QKParagraph(last->getOwner());
        if (added == nullptr)
            return true;
        QKParagraphStyleRecord style;
        if (paragraph != nullptr && StyleOfImport(*paragraph, style))
            QKParagraphImportParagraphStyle(*added, style);
        added->appendTo(ring);
        return true;
    }
    if (last->getLength() >= kQKParagraphMaxLength || run->length == 0 || run->text == nullptr)
        return true;
    QKStringRef text = nullptr;
    if (!TextOfRun(*run, text))
        return true;
    QKBlock *block = last->appendRun(text);
    QKValueRelease(text);
    // A reused empty block starts again without attributes.
    if (block->getAttributes() != nullptr)
        block->clearAttributes();
    // The result is not looked at: a run keeps its text even when one of its attributes could not
    // be set.
    StyleBlock(*block, *run);
    return true;
}

// ---------------------------------------------------------------------------------------
// Plain text.

QKParagraph *QKField::appendNewParagraph(QKParagraph *&x_ring, const QKImportParagraphStyle *style) {
    // Unlike the sink, this works on an empty ring and takes this field as the owner, so it makes
    // the first paragraph that the sink needs.
    QKParagraph *added = new (std::nothrow) QKParagraph(this);
    if (added == nullptr)
        return nullptr;
    QKParagraphStyleRecord record;
    if (style != nullptr && StyleOfImport(*style, record))
        QKParagraphImportParagraphStyle(*added, record);
    added->appendTo(x_ring);
    return added;
}

// One stretch of text before a line feed, as an unstyled run.
static void SinkStretch(QKParagraph *&x_ring, const char *bytes, uint32_t start, uint32_t count, bool unicode) {
    if (count == 0)
        return;
    QKImportRunStyle run = {};
    // Zero would be a real colour (black), so both colours must be marked as not set by hand after
    // the record is zeroed.
    run.fore_color = run.back_color = kQKImportColorNone;
    run.native = !unicode;
    // The start counts characters, so for UTF-16 the cast comes before the addition: start 3 lies
    // 6 bytes in.
    run.text = unicode ? static_cast<const void *>(reinterpret_cast<const char16_t *>(bytes) + start)
                       : static_cast<const void *>(bytes + start);
    run.length = count;
    QKTextImportSink(&x_ring, nullptr, &run);
}

// Begins with one paragraph, so empty input still yields a ring. Text is cut at line feeds: "a\nb"
// sinks "a", opens a paragraph, then sinks "b"; "a\n" ends with an empty second paragraph, and
// "\n\n" gives three empty ones.
QKParagraph *QKField::importText(const QKCharSpan &bytes, bool unicode) {
    QKParagraph *ring = nullptr;
    if (appendNewParagraph(ring, nullptr) == nullptr)
        return nullptr;
    // For UTF-16 an odd last byte is left out of the count.
    uint32_t count = unicode ? bytes.length / 2 : bytes.length;
    auto unit = [&](uint32_t i) -> uint32_t {
        if (!unicode)
            return uint8_t(bytes.chars[i]);
        char16_t u;
        memcpy(&u, bytes.chars + 2 * i, 2);
        return u;
    };
    uint32_t stretch = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (unit(i) != 10)
            continue;
        SinkStretch(ring, bytes.chars, stretch, i - stretch, unicode);
        QKTextImportSink(&ring, nullptr, nullptr);
        stretch = i + 1;
    }
    // The text after the last line feed has no feed to trigger its sinking, so it is handed over
    // here.
    SinkStretch(ring, bytes.chars, stretch, count - stretch, unicode);
    ring->prevParagraph()->mergeEqualBlocks();
    return ring;
}

bool QKField::setPlainText(uint32_t card_id, const QKCharSpan &bytes, bool unicode) {
    // The importing state covers both the build and the replacement, and is dropped on failure
    // too. Without a ring the card's text stays as it was.
    setState(true, kQKFieldStateImporting);
    QKParagraph *ring = importText(bytes, unicode);
    if (ring != nullptr)
        setParagraphs(ring, card_id, true);
    setState(false, kQKFieldStateImporting);
    return true;
}
