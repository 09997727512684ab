// The HTML writer: a callback of the export walker (flags 0x35, 0x75 effective).
//
// Paragraphs become "p" elements carrying every paragraph attribute as an attribute of
// their own; list levels become "ul"/"ol" with "li" items; a run's character style becomes
// nested tags kept in 13 slots, outermost first:
//
//   0 a (href/name)   1 span (metadata)   2 i   3 b   4 strike   5 u   6 sup (shift)
//   7 sub (shift)     8 condensed   9 expanded   10 threedbox   11 box   12 font
//
// Each run re-opens only the slots whose values changed (and the tags opened inside them),
// so that a style change costs one closing and one opening tag. The output is native bytes:
// everything outside printable ASCII in text and attribute values is a character reference.
#include "text/field/field_export.h"
#include "text/formats/html_entities.h"

#include "text/model/paragraph.h"
#include "text/text_style.h"

#include <cstring>

namespace {

// Turns the export walker's events into HTML bytes collected in one growing buffer. exportHTML
// passes a zeroed HTMLWriter to exportParagraphs as the context, and HTMLExportCallback settles
// lists and writes the paragraph tag at a paragraph's start, adjusts inline tags for each run, and
// closes them at its end. List levels, the open item and the inline slots carry over from event to
// event, so events have to come in document order. The append helpers ignore failures, because the
// buffer remembers the first one; the callback and exportHTML test it.
constexpr uint32_t kSlotCount = 13;
// The depth in a paragraph record is a four-bit field plus one, so 16 is the deepest level
// WriteLists can ask for and list_styles cannot overflow.
constexpr uint32_t kMaxListLevels = 16;

enum : uint32_t {
    kSlotA,
    kSlotSpan,
    kSlotI,
    kSlotB,
    kSlotStrike,
    kSlotU,
    kSlotSup,
    kSlotSub,
    kSlotCondensed,
    kSlotExpanded,
    kSlotThreeDBox,
    kSlotBox,
    kSlotFont,
};

// Indexed by the slot numbers above; a slot added or moved there must be added or moved here too.
const char *const kSlotTags[kSlotCount] = {"a",         "span",     "i",         "b",   "strike", "u",   "sup",
                                           "sub",       "condensed", "expanded", "threedbox", "box", "font"};
static_assert(sizeof kSlotTags / sizeof kSlotTags[0] == kSlotCount, "one tag a slot");

// A slot's values. a: string = link text, values[0] = the link-style flag. span: string =
// metadata. sup/sub: values[0] = shift. font: values = foreground flag, background flag,
// size, colour, background colour; name = face.
struct Slot {
    bool open;
    // SameSlot compares all five with memcmp, so values a slot does not use must stay zero.
    uint32_t values[5];
    // Held without a retain and compared again at the next run, so it must outlive the run it came
    // with. Paragraph end closes all slots, so no open slot carries it into the next paragraph.
    QKStringRef string;
    QKNameRef name;
};

// The identity test comes first, so two nulls are equal; after it, a single null means the strings
// differ and the exact comparison never sees one.
bool SameString(QKStringRef a, QKStringRef b) {
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return QKStringIsEqualTo(a, b, kQKStringOptionExact);
}

// Two closed slots are equal whatever else they hold; two open ones need equal values, string and
// face.
bool SameSlot(const Slot &a, const Slot &b) {
    if (a.open != b.open)
        return false;
    if (!a.open)
        return true;
    return memcmp(a.values, b.values, sizeof a.values) == 0 && SameString(a.string, b.string) &&
           SameString(a.name != nullptr ? QKNameGetString(a.name) : nullptr,
                      b.name != nullptr ? QKNameGetString(b.name) : nullptr);
}

struct HTMLWriter {
    QKHTMLBuffer out;
    bool effective;
    uint32_t list_count;
    uint8_t list_styles[kMaxListLevels];
    // One flag serves all levels because WriteLists closes the item before it opens or closes a
    // level, so at most one item is open.
    bool item_open;
    Slot slots[kSlotCount];
    // Opening order can differ from slot order: when bold starts while an underline stays open, b
    // is opened inside u. Closing therefore has to follow this stack and not the slot numbers.
    uint8_t stack[kSlotCount]; // opened slot numbers, innermost last
    uint32_t depth;
};

void Put(HTMLWriter &w, const char *text) { QKHTMLBufferAppendCString(w.out, text); }

void PutNumberAttribute(HTMLWriter &w, const char *name, int64_t value) {
    QKHTMLBufferAppendByte(w.out, ' ');
    Put(w, name);
    Put(w, "=\"");
    QKHTMLBufferAppendDecimal(w.out, value);
    QKHTMLBufferAppendByte(w.out, '"');
}

void PutTextAttribute(HTMLWriter &w, const char *name, QKStringRef value) {
    QKHTMLBufferAppendByte(w.out, ' ');
    Put(w, name);
    Put(w, "=\"");
    QKHTMLAppendEscaped(w.out, value, 0, QKStringGetLength(value), kQKHTMLEscapeAttribute);
    QKHTMLBufferAppendByte(w.out, '"');
}

void PutColorAttribute(HTMLWriter &w, const char *name, uint32_t pixel) {
    char text[8];
    // "#RRGGBB" and its terminator fill the eight bytes exactly. Bits above the low 24 are masked
    // away, so 0xFF8000 gives "#FF8000".
    snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(pixel >> 16 & 0xff), unsigned(pixel >> 8 & 0xff),
             unsigned(pixel & 0xff));
    QKHTMLBufferAppendByte(w.out, ' ');
    Put(w, name);
    Put(w, "=\"");
    Put(w, text);
    QKHTMLBufferAppendByte(w.out, '"');
}

// The face as native text, unescaped but for the double quote, which would end the
// attribute and let the rest of the name be read as attributes.
void PutFaceAttribute(HTMLWriter &w, QKNameRef face) {
    Put(w, " face=\"");
    QKStringRef text = QKNameGetString(face);
    uint32_t length = QKStringGetLength(text);
    // Goes unit by unit, so a surrogate pair is converted as two separate units.
    for (uint32_t i = 0; i < length; i++) {
        char16_t unit = QKStringGetCharAtIndex(text, i);
        if (unit == '"')
            Put(w, "&quot;");
        else
            QKHTMLBufferAppendByte(w.out, QKUnicodeCharToNativeLossy(unit));
    }
    QKHTMLBufferAppendByte(w.out, '"');
}

void CloseTag(HTMLWriter &w, const char *tag) {
    Put(w, "</");
    Put(w, tag);
    QKHTMLBufferAppendByte(w.out, '>');
}

// The slot must be closed when this is called. Each slot is then on the stack at most once, which
// keeps depth within the 13 entries.
void OpenSlot(HTMLWriter &w, uint32_t slot, const Slot &wanted) {
    QKHTMLBufferAppendByte(w.out, '<');
    Put(w, kSlotTags[slot]);
    switch (slot) {
    case kSlotA:
        // A link style without link text gives a bare a tag, which the HTML reader turns back into
        // the link style alone.
        if (wanted.string != nullptr)
            PutTextAttribute(w, wanted.values[0] != 0 ? "href" : "name", wanted.string);
        break;
    case kSlotSpan:
        PutTextAttribute(w, "metadata", wanted.string);
        break;
    case kSlotSup:
    case kSlotSub:
        // The shift was stored as 16 unsigned bits, so the cast brings its sign back: 65532 is
        // written as -4.
        PutNumberAttribute(w, "shift", int16_t(wanted.values[0]));
        break;
    case kSlotFont:
        if (wanted.name != nullptr)
            PutFaceAttribute(w, wanted.name);
        // Size 0 stands for no size. The colours need flags of their own because 0 is a real
        // colour, black.
        if (wanted.values[2] != 0)
            PutNumberAttribute(w, "size", wanted.values[2]);
        if (wanted.values[0] != 0)
            PutColorAttribute(w, "color", wanted.values[3]);
        if (wanted.values[1] != 0)
            PutColorAttribute(w, "bgcolor", wanted.values[4]);
        break;
    default:
        break;
    }
    QKHTMLBufferAppendByte(w.out, '>');
    // The copy is what later runs are compared with to decide whether this tag can stay open.
    w.slots[slot] = wanted;
    w.stack[w.depth++] = uint8_t(slot);
}

// Closes the open tags from the innermost outwards down to and including the slot's.
void CloseDownTo(HTMLWriter &w, uint32_t slot) {
    // Tags opened after the slot's must close first to keep the nesting valid. They are marked
    // closed as well, so WriteRun opens them again if the run still wants them. For a slot that is
    // not open this would close everything, so callers check first.
    while (w.depth > 0) {
        uint32_t top = w.stack[--w.depth];
        CloseTag(w, kSlotTags[top]);
        w.slots[top].open = false;
        if (top == slot)
            break;
    }
}

void CloseAllSlots(HTMLWriter &w) {
    while (w.depth > 0) {
        uint32_t top = w.stack[--w.depth];
        CloseTag(w, kSlotTags[top]);
        w.slots[top].open = false;
    }
}

// The slots a run wants.
void WantedSlots(const HTMLWriter &w, const QKTextExportEvent &event, Slot (&r_wanted)[kSlotCount]) {
    // Zeroing closes each slot and clears the values and pointers that are not set below, which
    // SameSlot relies on.
    memset(r_wanted, 0, sizeof r_wanted);
    if (!w.effective && !event.has_character_style)
        return;
    const QKRunStyleRecord &style = event.character_style;
    // In effective mode the record's fields are used even where the presence bits do not mark
    // them.
    bool styled = w.effective || (style.presence & kQKRunStyleTextStyle) != 0;
    uint16_t word = styled ? style.text_style : 0;
    bool has_link_text = (style.presence & kQKRunStyleLinkText) != 0 && style.link_text != nullptr;
    bool link = (word & kQKTextStyleLink) != 0;
    if (has_link_text || link) {
        r_wanted[kSlotA].open = true;
        // Decides the attribute that carries the link text: "href" with the link style, "name"
        // without it.
        r_wanted[kSlotA].values[0] = link;
        r_wanted[kSlotA].string = has_link_text ? style.link_text : nullptr;
    }
    if ((style.presence & kQKRunStyleMetadata) != 0 && !QKStringIsEmpty(style.metadata)) {
        r_wanted[kSlotSpan].open = true;
        r_wanted[kSlotSpan].string = style.metadata;
    }
    if (styled) {
        // Italic and oblique share one tag, so oblique text reads back as italic.
        r_wanted[kSlotI].open = (word & (kQKTextStyleItalic | kQKTextStyleOblique)) != 0;
        r_wanted[kSlotB].open = QKTextStyleGetWeight(word) == kQKTextStyleWeightBold;
        r_wanted[kSlotStrike].open = (word & kQKTextStyleStrikeout) != 0;
        r_wanted[kSlotU].open = (word & kQKTextStyleUnderline) != 0;
        r_wanted[kSlotBox].open = (word & kQKTextStyleBox) != 0;
        r_wanted[kSlotThreeDBox].open = (word & kQKTextStyleThreeDBox) != 0;
        r_wanted[kSlotExpanded].open = QKTextStyleGetWidth(word) == 7;
        r_wanted[kSlotCondensed].open = QKTextStyleGetWidth(word) == 3;
    }
    if (w.effective || (style.presence & kQKRunStyleTextShift) != 0) {
        // Negative shifts go to sup, zero and positive ones to sub. In effective mode an unshifted
        // run therefore gets a sub with shift 0.
        Slot &shift = r_wanted[style.text_shift < 0 ? kSlotSup : kSlotSub];
        shift.open = true;
        shift.values[0] = uint16_t(style.text_shift);
    }
    Slot font = {};
    if (w.effective || (style.presence & kQKRunStyleForeColor) != 0) {
        font.values[0] = 1;
        font.values[3] = style.fore_pixel & 0xffffff;
    }
    // Unlike the text colour, the background needs its presence bit even in effective mode.
    if ((style.presence & kQKRunStyleBackColor) != 0) {
        font.values[1] = 1;
        font.values[4] = style.back_pixel & 0xffffff;
    }
    if ((w.effective || (style.presence & kQKRunStyleTextFont) != 0) && style.text_font != nullptr &&
        !QKStringIsEmpty(QKNameGetString(style.text_font)))
        font.name = style.text_font;
    if (w.effective || (style.presence & kQKRunStyleTextSize) != 0)
        font.values[2] = style.text_size;
    font.open = font.values[0] != 0 || font.values[1] != 0 || font.values[2] != 0 || font.name != nullptr;
    r_wanted[kSlotFont] = font;
}

// Closes the slots that changed, opens those that are wanted but closed, then writes the text.
// Going from bold underline to plain underline closes u and b, since u lies inside b, and then
// opens u again.
void WriteRun(HTMLWriter &w, const QKTextExportEvent &event) {
    Slot wanted[kSlotCount];
    WantedSlots(w, event, wanted);
    for (uint32_t slot = 0; slot < kSlotCount; slot++) {
        if (!w.slots[slot].open || SameSlot(w.slots[slot], wanted[slot]))
            continue;
        // A changed link or metadata closes even the tags around it, so that the second pass
        // rebuilds the nesting with a and span outermost.
        if (slot == kSlotA || slot == kSlotSpan)
            CloseAllSlots(w);
        else
            CloseDownTo(w, slot);
    }
    for (uint32_t slot = 0; slot < kSlotCount; slot++)
        if (wanted[slot].open && !w.slots[slot].open)
            OpenSlot(w, slot, wanted[slot]);
    const QKRunStyleRecord &style = event.character_style;
    // An image run's text goes into the "char" attribute instead of the element text, and the img
    // tag gets no closing tag.
    if ((style.presence & kQKRunStyleImageSource) != 0 && !QKStringIsEmpty(style.image_source)) {
        Put(w, "<img");
        PutTextAttribute(w, "src", style.image_source);
        Put(w, " char=\"");
        QKHTMLAppendEscaped(w.out, event.text, uint32_t(event.start), uint32_t(event.length), kQKHTMLEscapeAttribute);
        Put(w, "\">");
        return;
    }
    QKHTMLAppendEscaped(w.out, event.text, uint32_t(event.start), uint32_t(event.length), kQKHTMLEscapeText);
}

// ---- Lists and paragraphs.

const char *const kListTypes[] = {nullptr, "disc", "circle", "square", "1", "a", "A", "i", "I"};

void CloseItem(HTMLWriter &w) {
    if (!w.item_open)
        return;
    Put(w, "</li>\n");
    w.item_open = false;
}

// Needs an open level. The test for "ol" must match the one in OpenLevel, or the closing tag would
// not fit the opening one.
void CloseLevel(HTMLWriter &w) {
    uint32_t style = w.list_styles[--w.list_count];
    Put(w, style >= kQKListStyleDecimal && style <= kQKListStyleUpperRoman ? "</ol>" : "</ul>");
}

// A level for a style without a type name (none, continuation) is an untyped "ul".
void OpenLevel(HTMLWriter &w, uint32_t style) {
    bool ordered = style >= kQKListStyleDecimal && style <= kQKListStyleUpperRoman;
    Put(w, ordered ? "<ol" : "<ul");
    // The bounds keep out entry 0 of the table, which is null, and styles past its end.
    if (style >= 1 && style <= kQKListStyleUpperRoman) {
        Put(w, " type=\"");
        Put(w, kListTypes[style]);
        QKHTMLBufferAppendByte(w.out, '"');
    }
    Put(w, ">\n");
    w.list_styles[w.list_count++] = uint8_t(style);
}

void OpenItem(HTMLWriter &w, uint32_t value) {
    // Zero means that the paragraph has no number of its own. The line break written after the
    // plain form is dropped by the reader, as it follows an opening tag.
    if (value != 0) {
        Put(w, "<li");
        PutNumberAttribute(w, "value", value);
        QKHTMLBufferAppendByte(w.out, '>');
    } else {
        Put(w, "<li>\n");
    }
    w.item_open = true;
}

// Brings the open levels and item into line with the paragraph before its tag is written: close
// the item, close deeper levels, replace a level of another style, open missing levels, open the
// new item.
void WriteLists(HTMLWriter &w, const QKTextExportEvent &event) {
    const QKParagraphStyleRecord &ps = event.paragraph_style;
    uint32_t style = 0, depth = 0, value = 0;
    if (event.has_paragraph_style && (ps.presence & kQKParagraphStyleListStyle) != 0) {
        // The packed word holds the alignment in bits 0-1, the list style in bits 2-5 and the
        // depth less one in bits 6-9. So 80 is style 4 at depth 2: 80 >> 2 & 15 is 4, and 80 >> 6
        // is 1.
        style = (ps.packed >> 2) & 0xf;
        depth = ((ps.packed >> 6) & 0xf) + 1;
        if ((ps.presence & kQKParagraphStyleListIndex) != 0)
            value = ps.list_index;
    }
    if (style == 0)
        depth = 0;
    // The item stays open only for a continuation paragraph at the same depth, which becomes a
    // further p inside the same li.
    if (w.list_count > 0 && (depth != w.list_count || style != kQKListStyleSkip))
        CloseItem(w);
    while (depth < w.list_count)
        CloseLevel(w);
    if (depth == 0)
        return;
    // Same depth but another style: the innermost level is closed here and the loop below opens
    // its replacement.
    if (depth == w.list_count && style != kQKListStyleSkip && w.list_styles[depth - 1] != style)
        CloseLevel(w);
    // A jump over several levels opens each of them in the paragraph's own style.
    while (w.list_count < depth)
        OpenLevel(w, style);
    if (style != kQKListStyleSkip)
        OpenItem(w, value);
}

void PutBare(HTMLWriter &w, const char *word) {
    QKHTMLBufferAppendByte(w.out, ' ');
    Put(w, word);
}

void WriteParagraphTag(HTMLWriter &w, const QKTextExportEvent &event) {
    if (!w.effective && !event.has_paragraph_style) {
        Put(w, "<p>");
        return;
    }
    const QKParagraphStyleRecord &ps = event.paragraph_style;
    // Metadata, list indent and background colour are tested against these bits alone, so
    // effective mode does not add them when they are unset.
    uint32_t has = event.has_paragraph_style ? ps.presence : 0;
    bool all = w.effective;
    Put(w, "<p");
    if ((has & kQKParagraphStyleMetadata) != 0 && !QKStringIsEmpty(ps.metadata))
        PutTextAttribute(w, "metadata", ps.metadata);
    if (all || (has & kQKParagraphStyleTextAlign) != 0) {
        static const char *const kAligns[] = {"left", "center", "right", "justify"};
        Put(w, " align=\"");
        Put(w, kAligns[ps.packed & 3]);
        QKHTMLBufferAppendByte(w.out, '"');
    }
    // First and list indent are alternatives; a list indent that is present suppresses the first
    // indent, as it does in the reader.
    if ((has & kQKParagraphStyleListIndent) != 0)
        PutNumberAttribute(w, "listindent", ps.list_indent);
    else if (all || (has & kQKParagraphStyleFirstIndent) != 0)
        PutNumberAttribute(w, "firstindent", ps.first_indent);
    if (all || (has & kQKParagraphStyleLeftIndent) != 0)
        PutNumberAttribute(w, "leftindent", ps.left_indent);
    if (all || (has & kQKParagraphStyleRightIndent) != 0)
        PutNumberAttribute(w, "rightindent", ps.right_indent);
    if (all || (has & kQKParagraphStyleSpaceAbove) != 0)
        PutNumberAttribute(w, "spaceabove", ps.space_above);
    if (all || (has & kQKParagraphStyleSpaceBelow) != 0)
        PutNumberAttribute(w, "spacebelow", ps.space_below);
    // Effective mode writes the attribute even without tab stops, then with an empty value.
    if (all || (has & kQKParagraphStyleTabStops) != 0) {
        Put(w, " tabstops=\"");
        for (uint32_t i = 0; i < ps.tab_count && ps.tabs != nullptr; i++) {
            if (i > 0)
                QKHTMLBufferAppendByte(w.out, ',');
            QKHTMLBufferAppendDecimal(w.out, ps.tabs[i]);
        }
        QKHTMLBufferAppendByte(w.out, '"');
    }
    if ((has & kQKParagraphStyleBackgroundColor) != 0)
        PutColorAttribute(w, "bgcolor", ps.background_pixel);
    if (all || (has & kQKParagraphStyleBorderWidth) != 0)
        PutNumberAttribute(w, "borderwidth", ps.border_width);
    if (all || (has & kQKParagraphStyleBorderColor) != 0)
        PutColorAttribute(w, "bordercolor", ps.border_pixel);
    if (all || (has & kQKParagraphStylePadding) != 0)
        PutNumberAttribute(w, "padding", ps.padding);
    // The off word is written too, because the reader takes either word as an explicit setting;
    // leaving it out would mean "not set".
    if (all || (has & kQKParagraphStyleHGrid) != 0)
        PutBare(w, (ps.switches & kQKParagraphSwitchHGrid) != 0 ? "hgrid" : "nohgrid");
    if (all || (has & kQKParagraphStyleVGrid) != 0)
        PutBare(w, (ps.switches & kQKParagraphSwitchVGrid) != 0 ? "vgrid" : "novgrid");
    if (all || (has & kQKParagraphStyleDontWrap) != 0)
        PutBare(w, (ps.switches & kQKParagraphSwitchDontWrap) != 0 ? "nowrap" : "wrap");
    // Hidden has no presence bit and no opposite word, so the switch alone decides.
    if ((ps.switches & kQKParagraphSwitchHidden) != 0)
        PutBare(w, "hidden");
    QKHTMLBufferAppendByte(w.out, '>');
}

bool HTMLExportCallback(void *context, uint32_t event, const QKTextExportEvent &data) {
    HTMLWriter &w = *static_cast<HTMLWriter *>(context);
    switch (event) {
    case kQKExportParagraphBegin:
        // Lists come first because the li has to be open before the p that goes inside it.
        WriteLists(w, data);
        WriteParagraphTag(w, data);
        break;
    case kQKExportParagraphEnd:
        // Inline tags must not cross a paragraph boundary, so they close before the p does and the
        // next run starts with none open.
        CloseAllSlots(w);
        Put(w, "</p>");
        if (!data.is_last_paragraph || w.list_count > 0)
            QKHTMLBufferAppendByte(w.out, '\n');
        // Levels stay open between paragraphs so that neighbouring items share one list; only the
        // last paragraph closes what is left.
        if (data.is_last_paragraph) {
            CloseItem(w);
            while (w.list_count > 0)
                CloseLevel(w);
        }
        break;
    case kQKExportNativeRun:
    case kQKExportUnicodeRun:
        WriteRun(w, data);
        break;
    default:
        break;
    }
    return !w.out.failed;
}

} // namespace

bool QKField::exportHTML(QKParagraph *paragraphs, int32_t start, int32_t end, bool effective, QKDataRef &r_data) {
    r_data = nullptr;
    HTMLWriter writer = {};
    writer.effective = effective;
    uint32_t flags = effective ? 0x75 : 0x35;
    bool ok = exportParagraphs(flags, paragraphs, start, end, HTMLExportCallback, &writer) && !writer.out.failed;
    // Without output there may be no buffer to hand over, so the shared empty data is retained
    // instead.
    if (ok && writer.out.length == 0) {
        r_data = QKValueRetain(kQKEmptyData);
    } else if (ok) {
        // On success the data object owns the bytes, and clearing the pointer keeps the free below
        // from releasing them a second time. On failure they are still the writer's and are freed
        // there.
        ok = QKDataCreateWithBytesAndRelease(writer.out.bytes, writer.out.length, r_data);
        if (ok)
            writer.out.bytes = nullptr;
    }
    QKHTMLBufferFree(writer.out);
    return ok;
}
