// Styled-text arrays: a sequence of paragraph arrays {"style", "metadata", "hidden", "runs"},
// each "runs" a sequence of run arrays {"text", "metadata", "style"}. Export is a callback
// of the walker (flags 0x35, 0x75 effective, plus 2 formatted, where soft line breaks become
// vertical tabs); import walks leniently: nested sequences flatten, bare runs make their
// own paragraph, wrong-typed entries are skipped.
#include "text/field/field_export.h"

#include "foundation/array_index.h"
#include "runtime/display.h"
#include "script/execution_context.h"
#include "text/fonts/text_attribute.h"
#include "text/model/paragraph.h"
#include "text/text_style.h"

#include <cstdio>
#include <cstring>

namespace {

// ---- Keys.

struct ArrayKeys {
    // Keys() fills this struct by position, so the order of the fields here and of the names there
    // must match exactly. Swapping two on one side only would still compile and would file values
    // under the wrong keys.
    QKNameRef style, metadata, hidden, runs, text, unicode_text;
    QKNameRef text_align, list_style, list_depth, list_indent, first_indent, left_indent, list_index, right_indent,
        space_above, space_below, tab_stops, background_color, border_width, hgrid, vgrid, border_color, dont_wrap,
        padding;
    QKNameRef text_color, link_text, image_source, text_font, text_style, text_size, text_shift;
};

// The names are made once, on the first call, and live until the program ends, so callers can hold
// the reference and pass the keys on without releasing them.
const ArrayKeys &Keys() {
    static const ArrayKeys keys = {
        QKNameMakeConstant("style"),       QKNameMakeConstant("metadata"),    QKNameMakeConstant("hidden"),
        QKNameMakeConstant("runs"),        QKNameMakeConstant("text"),        QKNameMakeConstant("unicodeText"),
        QKNameMakeConstant("textAlign"),   QKNameMakeConstant("listStyle"),   QKNameMakeConstant("listDepth"),
        QKNameMakeConstant("listIndent"),  QKNameMakeConstant("firstIndent"), QKNameMakeConstant("leftIndent"),
        QKNameMakeConstant("listIndex"),   QKNameMakeConstant("rightIndent"), QKNameMakeConstant("spaceAbove"),
        QKNameMakeConstant("spaceBelow"),  QKNameMakeConstant("tabStops"),    QKNameMakeConstant("backgroundColor"),
        QKNameMakeConstant("borderWidth"), QKNameMakeConstant("hGrid"),       QKNameMakeConstant("vGrid"),
        QKNameMakeConstant("borderColor"), QKNameMakeConstant("dontWrap"),    QKNameMakeConstant("padding"),
        QKNameMakeConstant("textColor"),   QKNameMakeConstant("linkText"),    QKNameMakeConstant("imageSource"),
        QKNameMakeConstant("textFont"),    QKNameMakeConstant("textStyle"),   QKNameMakeConstant("textSize"),
        QKNameMakeConstant("textShift"),
    };
    return keys;
}

// ---- Export.

// Stores and releases the value (none: a failure already happened).
bool StoreTaken(QKArrayRef array, QKNameRef key, QKValueRef value) {
    // A null value counts as failure, so callers can chain creation and storing with && and test
    // one result.
    if (value == nullptr)
        return false;
    // The caller's reference is given up whether or not the store succeeds, so a value passed in
    // here must not be released again by the caller.
    bool ok = QKArrayStoreValue(array, false, key, value);
    QKValueRelease(value);
    return ok;
}

bool StoreInteger(QKArrayRef array, QKNameRef key, int32_t value) {
    QKNumberRef number = nullptr;
    return QKNumberCreateWithInteger(value, number) && StoreTaken(array, key, number);
}

bool StoreCString(QKArrayRef array, QKNameRef key, const char *text) {
    QKStringRef s = nullptr;
    return QKStringCreateWithCString(text, s) && StoreTaken(array, key, s);
}

bool StoreBoolean(QKArrayRef array, QKNameRef key, bool value) {
    return QKArrayStoreValue(array, false, key, value ? kQKTrue : kQKFalse);
}

// Writes a pixel as decimal "red,green,blue", dropping anything above the low 24 bits: 0xFF8000
// becomes "255,128,0". The longest result, "255,255,255", takes 12 bytes with its terminator and
// fits the buffer.
bool StorePixel(QKArrayRef array, QKNameRef key, uint32_t pixel) {
    char text[16];
    snprintf(text, sizeof text, "%u,%u,%u", unsigned(pixel >> 16 & 0xff), unsigned(pixel >> 8 & 0xff),
             unsigned(pixel & 0xff));
    return StoreCString(array, key, text);
}

// Builds the "style" array of one paragraph. Without effective, only attributes whose presence bit
// is set are written; with it, most are written whatever their bit says, using the value the
// record holds. Once ok turns false the later stores are skipped, and r_array is assigned only on
// success.
bool ParagraphStyleArray(const QKTextExportEvent &event, bool effective, QKArrayRef &r_array) {
    static const char *const kAligns[] = {"left", "center", "right", "justify"};
    // The index is a four-bit field, so the table has sixteen entries; the blank ones keep an
    // unnamed style number within bounds and export it as empty text.
    static const char *const kListStyles[] = {"",           "disc",        "circle",      "square",      "decimal",
                                              "lower latin", "upper latin", "lower roman", "upper roman", "skip",
                                              "",           "",            "",            "",            "",
                                              ""};
    const ArrayKeys &k = Keys();
    const QKParagraphStyleRecord &ps = event.paragraph_style;
    // When the event carries no paragraph style the mask is zero, so only the effective tests
    // below can still write a key.
    uint32_t has = event.has_paragraph_style ? ps.presence : 0;
    QKArrayRef a = nullptr;
    if (!QKArrayCreateMutable(a))
        return false;
    bool ok = true;
    if (effective || (has & kQKParagraphStyleTextAlign) != 0)
        ok = ok && StoreCString(a, k.text_align, kAligns[ps.packed & 3]);
    // List keys need the presence bit even in effective mode, so a paragraph outside a list has no
    // listStyle or listDepth key.
    bool list = (has & kQKParagraphStyleListStyle) != 0;
    if (list) {
        ok = ok && StoreCString(a, k.list_style, kListStyles[(ps.packed >> 2) & 0xf]);
        // Depth is held from zero and exported from one. With packed 0x51, the low two bits give
        // 1, "center"; the next four give 4, "decimal"; the next four give 1, exported as depth 2.
        ok = ok && StoreInteger(a, k.list_depth, int32_t((ps.packed >> 6) & 0xf) + 1);
    }
    // listIndent and firstIndent never appear together. A list indent is written only for a list,
    // and its presence bit suppresses firstIndent even when there is no list style, in which case
    // neither key appears.
    if (list && (has & kQKParagraphStyleListIndent) != 0)
        ok = ok && StoreInteger(a, k.list_indent, ps.list_indent);
    else if ((has & kQKParagraphStyleListIndent) == 0 && (effective || (has & kQKParagraphStyleFirstIndent) != 0))
        ok = ok && StoreInteger(a, k.first_indent, ps.first_indent);
    if (effective || (has & kQKParagraphStyleLeftIndent) != 0)
        ok = ok && StoreInteger(a, k.left_indent, ps.left_indent);
    if ((has & kQKParagraphStyleListIndex) != 0)
        ok = ok && StoreInteger(a, k.list_index, ps.list_index);
    if (effective || (has & kQKParagraphStyleRightIndent) != 0)
        ok = ok && StoreInteger(a, k.right_indent, ps.right_indent);
    if (effective || (has & kQKParagraphStyleSpaceAbove) != 0)
        ok = ok && StoreInteger(a, k.space_above, ps.space_above);
    if (effective || (has & kQKParagraphStyleSpaceBelow) != 0)
        ok = ok && StoreInteger(a, k.space_below, ps.space_below);
    // The formatted text is a new string, so it goes through StoreTaken, which releases it.
    if (effective || (has & kQKParagraphStyleTabStops) != 0) {
        QKStringRef stops = nullptr;
        ok = ok && QKFieldFormatTabList(kQKFieldTabListStops, ps.tabs, ps.tab_count, stops) &&
             StoreTaken(a, k.tab_stops, stops);
    }
    // Effective mode does not force this key: a paragraph with no background of its own has no
    // backgroundColor key, unlike borderColor below.
    if ((has & kQKParagraphStyleBackgroundColor) != 0)
        ok = ok && StorePixel(a, k.background_color, ps.background_pixel);
    if (effective || (has & kQKParagraphStyleBorderWidth) != 0)
        ok = ok && StoreInteger(a, k.border_width, ps.border_width);
    if (effective || (has & kQKParagraphStyleHGrid) != 0)
        ok = ok && StoreBoolean(a, k.hgrid, (ps.switches & kQKParagraphSwitchHGrid) != 0);
    if (effective || (has & kQKParagraphStyleVGrid) != 0)
        ok = ok && StoreBoolean(a, k.vgrid, (ps.switches & kQKParagraphSwitchVGrid) != 0);
    if (effective || (has & kQKParagraphStyleBorderColor) != 0)
        ok = ok && StorePixel(a, k.border_color, ps.border_pixel);
    if (effective || (has & kQKParagraphStyleDontWrap) != 0)
        ok = ok && StoreBoolean(a, k.dont_wrap, (ps.switches & kQKParagraphSwitchDontWrap) != 0);
    if (effective || (has & kQKParagraphStylePadding) != 0)
        ok = ok && StoreInteger(a, k.padding, ps.padding);
    // The half-filled array belongs to this function until it is handed over, so a failed store
    // has to release it here.
    if (!ok) {
        QKValueRelease(a);
        return false;
    }
    r_array = a;
    return true;
}

// The run counterpart of ParagraphStyleArray. Effective mode forces only colour, font, style and
// size; background, link, image source and shift are written only when their presence bit is set.
bool RunStyleArray(const QKTextExportEvent &event, bool effective, QKArrayRef &r_array) {
    const ArrayKeys &k = Keys();
    const QKRunStyleRecord &rs = event.character_style;
    uint16_t has = event.has_character_style ? rs.presence : 0;
    QKArrayRef a = nullptr;
    if (!QKArrayCreateMutable(a))
        return false;
    bool ok = true;
    if (effective || (has & kQKRunStyleForeColor) != 0)
        ok = ok && StorePixel(a, k.text_color, rs.fore_pixel);
    if ((has & kQKRunStyleBackColor) != 0)
        ok = ok && StorePixel(a, k.background_color, rs.back_pixel);
    // Both the bit and the pointer are tested, because a record can mark the link as present while
    // holding no string. The link is stored directly, not through StoreTaken, since the record
    // keeps its own reference.
    if ((has & kQKRunStyleLinkText) != 0 && rs.link_text != nullptr)
        ok = ok && QKArrayStoreValue(a, false, k.link_text, rs.link_text);
    if ((has & kQKRunStyleImageSource) != 0 && rs.image_source != nullptr)
        ok = ok && QKArrayStoreValue(a, false, k.image_source, rs.image_source);
    // In effective mode a run without a font still gets the key, with empty text as its value.
    if (effective || (has & kQKRunStyleTextFont) != 0)
        ok = ok && QKArrayStoreValue(a, false, k.text_font,
                                     rs.text_font != nullptr ? QKNameGetString(rs.text_font) : kQKEmptyString);
    if (effective || (has & kQKRunStyleTextStyle) != 0) {
        QKStringRef text = nullptr;
        ok = ok && QKTextAttributeFormat(kQKTextAttributeTextStyle, rs.text_style, text) &&
             StoreTaken(a, k.text_style, text);
    }
    if (effective || (has & kQKRunStyleTextSize) != 0)
        ok = ok && StoreInteger(a, k.text_size, rs.text_size);
    if ((has & kQKRunStyleTextShift) != 0)
        ok = ok && StoreInteger(a, k.text_shift, rs.text_shift);
    if (!ok) {
        QKValueRelease(a);
        return false;
    }
    r_array = a;
    return true;
}

// State carried between walker events. The writer owns each array and string it points to, and a
// pointer is cleared once its value has been stored and released, so whatever is still set after
// the walk is what exportStyledTextArray must release.
struct ArrayWriter {
    bool effective;
    QKArrayRef result;
    uint32_t paragraphs;
    QKArrayRef paragraph; // the current paragraph's array
    QKArrayRef runs;      // its runs sequence
    uint32_t run_count;
    QKArrayRef run;       // the current run's array, its text kept apart until stored
    QKStringRef run_text;
    bool failed;
};

// The current run, with its text, at the next run index.
bool StoreRun(ArrayWriter &w) {
    // No run is pending at the first run of a paragraph, or at the end of a paragraph that had
    // none; that is success, not an error.
    if (w.run == nullptr)
        return true;
    // The text is stored only now because line breaks may have been appended to it since the run
    // began. The count is raised before use, so indexes start at 1.
    bool ok = QKArrayStoreValue(w.run, false, Keys().text, w.run_text) &&
              QKArrayStoreValueAtIndex(w.runs, int32_t(++w.run_count), w.run);
    // Released and cleared even when a store failed; otherwise the final cleanup would release the
    // same run twice.
    QKValueRelease(w.run);
    QKValueRelease(w.run_text);
    w.run = nullptr;
    w.run_text = nullptr;
    return ok;
}

// Opens the arrays for a paragraph and writes everything except its runs, which EndParagraph adds.
// On failure the arrays stay in the writer for the caller's cleanup. Raising the paragraph count
// first makes it the 1-based index under which EndParagraph stores the result.
bool BeginParagraph(ArrayWriter &w, const QKTextExportEvent &event) {
    const ArrayKeys &k = Keys();
    w.paragraphs++;
    if (!QKArrayCreateMutable(w.paragraph) || !QKArrayCreateMutable(w.runs))
        return false;
    w.run_count = 0;
    const QKParagraphStyleRecord &ps = event.paragraph_style;
    // Outside effective mode a paragraph without a style gets no "style" key at all, rather than
    // an empty array.
    if (event.has_paragraph_style || w.effective) {
        QKArrayRef style = nullptr;
        if (!ParagraphStyleArray(event, w.effective, style) || !StoreTaken(w.paragraph, k.style, style))
            return false;
    }
    if (event.has_paragraph_style && (ps.presence & kQKParagraphStyleMetadata) != 0 &&
        !QKStringIsEmpty(ps.metadata) && !QKArrayStoreValue(w.paragraph, false, k.metadata, ps.metadata))
        return false;
    // The key is written only for hidden paragraphs; its absence stands for false.
    if ((ps.switches & kQKParagraphSwitchHidden) != 0 && !StoreBoolean(w.paragraph, k.hidden, true))
        return false;
    return true;
}

// No event closes a run by itself: a run stays pending until the next one begins or the paragraph
// ends. So the previous run must be stored first, before its pointers are overwritten.
bool BeginRun(ArrayWriter &w, const QKTextExportEvent &event) {
    const ArrayKeys &k = Keys();
    if (!StoreRun(w))
        return false;
    // The text is a mutable copy of the run's part of the paragraph, so vertical tabs can be added
    // without touching the field's own text.
    if (!QKArrayCreateMutable(w.run) ||
        !QKStringMutableCopySubstring(event.text, uint32_t(event.start), uint32_t(event.length), w.run_text))
        return false;
    const QKRunStyleRecord &rs = event.character_style;
    if ((rs.presence & kQKRunStyleMetadata) != 0 && !QKStringIsEmpty(rs.metadata) &&
        !QKArrayStoreValue(w.run, false, k.metadata, rs.metadata))
        return false;
    if (event.has_character_style || w.effective) {
        QKArrayRef style = nullptr;
        if (!RunStyleArray(event, w.effective, style) || !StoreTaken(w.run, k.style, style))
            return false;
    }
    return true;
}

// Stores from the inside out: last run into runs, runs into paragraph, paragraph into result. A
// paragraph without runs still gets a "runs" key holding an empty array.
bool EndParagraph(ArrayWriter &w) {
    bool ok = StoreRun(w) && QKArrayStoreValue(w.paragraph, false, Keys().runs, w.runs) &&
              QKArrayStoreValueAtIndex(w.result, int32_t(w.paragraphs), w.paragraph);
    QKValueRelease(w.runs);
    QKValueRelease(w.paragraph);
    w.runs = w.paragraph = nullptr;
    return ok;
}

bool QKStyledTextArrayExportCallback(void *context, uint32_t event, const QKTextExportEvent &data) {
    ArrayWriter &w = *static_cast<ArrayWriter *>(context);
    bool ok = true;
    switch (event) {
    case kQKExportParagraphBegin: ok = BeginParagraph(w, data); break;
    case kQKExportParagraphEnd: ok = EndParagraph(w); break;
    case kQKExportLineBreak:
        // A break is added to the pending run's text. With no run pending the event is accepted
        // and adds nothing.
        if (w.run_text != nullptr)
            ok = QKStringAppendChar(w.run_text, u'\v');
        break;
    // Any event other than the three above is taken as the start of a run, so a new kind of event
    // needs its own case here.
    default: ok = BeginRun(w, data); break;
    }
    w.failed = !ok;
    return ok;
}

// ---- Import.

struct ArrayReader {
    // State of one import. ring is the first paragraph of a circular list, so
    // ring->prevParagraph() is the last one, where text is added. ctx is a private context: its
    // status is set back to normal after conversions that may fail, so a bad value is skipped and
    // neither stops the import nor reaches the script's context.
    QKField *field;
    QKParagraph *ring;
    bool new_paragraph_needed;
    QKExecutionContext ctx;
};

QKParagraph *AppendParagraph(ArrayReader &r) {
    // Each run part was added as a block of its own, so the paragraph being left is tidied by
    // merging neighbours with equal attributes. The last paragraph never gets here and is merged
    // in importStyledTextArray.
    if (r.ring != nullptr)
        r.ring->prevParagraph()->mergeEqualBlocks();
    return r.field->appendNewParagraph(r.ring, nullptr);
}

// A value that is there and not empty (the empty text, an empty array).
bool Filled(QKValueRef value) {
    if (value == nullptr)
        return false;
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull: return false;
    case kQKValueTypeCodeString: return !QKStringIsEmpty(static_cast<QKStringRef>(value));
    case kQKValueTypeCodeName: return !QKStringIsEmpty(QKNameGetString(static_cast<QKNameRef>(value)));
    case kQKValueTypeCodeArray: return !QKArrayIsEmpty(static_cast<QKArrayRef>(value));
    case kQKValueTypeCodeData: return !QKDataIsEmpty(static_cast<QKDataRef>(value));
    // Numbers and booleans count as filled, zero included, so a textShift of 0 is applied while an
    // empty string is ignored.
    default: return true;
    }
}

bool IsArray(QKValueRef value) { return value != nullptr && QKValueGetTypeCode(value) == kQKValueTypeCodeArray; }

// The value under a key, borrowed; null when absent.
QKValueRef Fetch(QKArrayRef array, QKNameRef key) {
    QKValueRef value = nullptr;
    if (!QKArrayFetchValue(array, false, key, value))
        return nullptr;
    return value;
}

bool ParseColorValue(ArrayReader &r, QKValueRef value, QKColor &r_color) {
    QKStringRef text = nullptr;
    bool ok = r.ctx.convertToString(value, text) && QKDisplay::parseColor(text, r_color, nullptr);
    QKValueRelease(text);
    r.ctx.status = kQKExecutionStatusNormal;
    // Builds the packed pixel from the high byte of each 16-bit channel: red 0xFFFF, green 0x8080
    // and blue 0 give 0xFF8000.
    if (ok)
        r_color.pixel = uint32_t(r_color.red >> 8) << 16 | uint32_t(r_color.green >> 8) << 8 | (r_color.blue >> 8);
    return ok;
}

// One part of a run's text as a new block of the last paragraph, with the run's attributes
// in the setters' order.
void AppendRunPart(ArrayReader &r, QKStringRef part, QKArrayRef style, QKStringRef metadata) {
    // Empty text makes no block, so the style and metadata of an empty run leave no trace in the
    // paragraph.
    if (QKStringIsEmpty(part) || r.ring == nullptr)
        return;
    QKParagraph *last = r.ring->prevParagraph();
    // Once the last paragraph has reached the maximum length, further parts are dropped without an
    // error.
    if (last->getLength() >= kQKParagraphMaxLength)
        return;
    QKBlock *block = last->appendRun(part);
    // Any attributes the new block already has are removed, so that it ends up with only those
    // named in this run's style.
    if (block->getAttributes() != nullptr)
        block->clearAttributes();
    if (metadata != nullptr)
        block->setMetadata(metadata);
    if (style == nullptr)
        return;
    const ArrayKeys &k = Keys();
    QKColor color = {};
    QKValueRef v = Fetch(style, k.text_color);
    if (Filled(v) && ParseColorValue(r, v, color))
        block->setForeColor(&color);
    v = Fetch(style, k.background_color);
    if (Filled(v) && ParseColorValue(r, v, color))
        block->setBackColor(&color);
    v = Fetch(style, k.text_shift);
    int32_t shift = 0;
    // Clamped before narrowing, since a plain cast would wrap: 40000 becomes 32767 rather than a
    // negative shift.
    if (Filled(v) && r.ctx.convertToInteger(v, shift))
        block->setShift(int16_t(shift < -32768 ? -32768 : shift > 32767 ? 32767 : shift));
    r.ctx.status = kQKExecutionStatusNormal;
    v = Fetch(style, k.text_font);
    QKStringRef text = nullptr;
    if (Filled(v) && r.ctx.convertToString(v, text)) {
        // Only the part before the first comma names the font: "Serif,Unicode" gives "Serif". If
        // nothing stands before the comma, the block's font is set to null.
        uint32_t length = QKStringGetLength(text), comma = 0;
        while (comma < length && QKStringGetCharAtIndex(text, comma) != ',')
            comma++;
        QKStringRef name_text = nullptr;
        QKNameRef name = nullptr;
        if (QKStringCopySubstring(text, 0, comma, name_text) && QKNameCreate(name_text, name))
            block->setTextFont(QKStringIsEmpty(name_text) ? nullptr : name);
        QKValueRelease(name);
        QKValueRelease(name_text);
    }
    QKValueRelease(text);
    // Must be cleared: if the next textual key is missing, no conversion replaces the pointer, and
    // the release after it would free this string a second time.
    text = nullptr;
    r.ctx.status = kQKExecutionStatusNormal;
    v = Fetch(style, k.text_size);
    uint32_t size = 0;
    // Sizes above 65535 are capped, as the block holds 16 bits: 70000 would otherwise wrap to
    // 4464.
    if (Filled(v) && r.ctx.convertToUnsignedInteger(v, size))
        block->setTextSize(uint16_t(size > 0xffff ? 0xffff : size));
    r.ctx.status = kQKExecutionStatusNormal;
    v = Fetch(style, k.text_style);
    if (Filled(v) && r.ctx.convertToString(v, text)) {
        uint16_t word = 0;
        // An unknown word reports 346 and keeps the words before it.
        QKTextAttributeParse(r.ctx, text, word);
        block->setTextStyle(word);
    }
    QKValueRelease(text);
    text = nullptr;
    r.ctx.status = kQKExecutionStatusNormal;
    const QKNameRef strings[] = {k.link_text, k.image_source};
    for (uint32_t i = 0; i < 2; i++) {
        v = Fetch(style, strings[i]);
        // Tests for presence only, not Filled, so an empty linkText or imageSource still reaches
        // the setter, as null.
        if (v == nullptr || !r.ctx.convertToString(v, text)) {
            r.ctx.status = kQKExecutionStatusNormal;
            continue;
        }
        QKStringRef value = QKStringIsEmpty(text) ? nullptr : text;
        if (i == 0)
            block->setLinkText(value);
        else
            block->setImageSource(value);
        QKValueRelease(text);
        text = nullptr;
    }
}

// Declared ahead because ImportRun and ImportRunSequence call each other to flatten nested
// sequences.
void ImportRun(ArrayReader &r, QKArrayRef run);

void ImportRunSequence(ArrayReader &r, QKArrayRef runs) {
    uint32_t count = QKArrayGetCount(runs);
    for (uint32_t i = 1; i <= count; i++) {
        QKValueRef element = nullptr;
        // Indexes start at 1. Elements that are not arrays are passed over, so plain strings in a
        // runs sequence add no text.
        if (QKArrayFetchValueAtIndex(runs, int32_t(i), element) && IsArray(element))
            ImportRun(r, static_cast<QKArrayRef>(element));
    }
}

void ImportRun(ArrayReader &r, QKArrayRef run) {
    if (QKArrayIsSequence(run)) {
        ImportRunSequence(r, run);
        return;
    }
    const ArrayKeys &k = Keys();
    QKArrayRef style = nullptr;
    QKValueRef v = Fetch(run, k.style);
    // A style that cannot be converted is treated as absent, and the run's text is still imported
    // without it.
    if (Filled(v) && !r.ctx.convertToArray(v, false, style))
        style = nullptr;
    r.ctx.status = kQKExecutionStatusNormal;
    QKStringRef metadata = nullptr;
    v = Fetch(run, k.metadata);
    if (Filled(v) && !r.ctx.convertToString(v, metadata))
        metadata = nullptr;
    r.ctx.status = kQKExecutionStatusNormal;
    v = Fetch(run, k.text);
    // unicodeText is a fallback, used when "text" is missing or empty.
    if (!Filled(v))
        v = Fetch(run, k.unicode_text);
    QKStringRef text = nullptr;
    if (Filled(v) && !IsArray(v) && r.ctx.convertToString(v, text)) {
        uint32_t length = QKStringGetLength(text), from = 0;
        // Runs one step past the last character so the tail is flushed like any other part.
        // "ab\ncd" gives "ab" at i = 2, then a new paragraph, then "cd" at i = 5. "ab\n" gives
        // "ab" and leaves an empty paragraph after it.
        for (uint32_t i = 0; i <= length; i++) {
            if (i < length && QKStringGetCharAtIndex(text, i) != '\n')
                continue;
            QKStringRef part = nullptr;
            if (QKStringCopySubstring(text, from, i - from, part))
                AppendRunPart(r, part, style, metadata);
            QKValueRelease(part);
            from = i + 1;
            // The end of the text is not a line feed; without this exit each run would add a
            // surplus paragraph.
            if (i == length)
                break;
            // A line feed starts a paragraph like the last one, without its own number.
            QKParagraph *previous = r.ring != nullptr ? r.ring->prevParagraph() : nullptr;
            if (QKParagraph *added = AppendParagraph(r)) {
                if (previous != nullptr) {
                    added->copyAttributes(previous);
                    QKParagraphSetListIndex(*added, 0);
                }
            }
        }
    }
    r.ctx.status = kQKExecutionStatusNormal;
    QKValueRelease(text);
    QKValueRelease(metadata);
    QKValueRelease(style);
}

// Adds one paragraph even when runs is null or empty, which is how blank lines survive. Style goes
// on before the runs, so paragraphs split off by line feeds copy it.
void ImportParagraph(ArrayReader &r, QKArrayRef element, QKValueRef runs) {
    const ArrayKeys &k = Keys();
    QKParagraph *p = AppendParagraph(r);
    if (p == nullptr)
        return;
    QKValueRef v = Fetch(element, k.style);
    if (IsArray(v))
        p->applyStyleArray(r.ctx, static_cast<QKArrayRef>(v));
    r.ctx.status = kQKExecutionStatusNormal;
    v = Fetch(element, k.metadata);
    QKStringRef metadata = nullptr;
    if (Filled(v) && r.ctx.convertToString(v, metadata))
        QKParagraphSetMetadata(*p, metadata);
    QKValueRelease(metadata);
    r.ctx.status = kQKExecutionStatusNormal;
    if (IsArray(runs))
        ImportRunSequence(r, static_cast<QKArrayRef>(runs));
    // Makes a bare run that follows open a paragraph of its own instead of joining this one.
    r.new_paragraph_needed = true;
}

// Sorts each element into one of three kinds: a sequence is walked recursively, an array with a
// "runs" key is a paragraph, and any other array is a bare run. The reader's state is shared
// across nesting levels, so bare runs in a nested sequence can continue the paragraph opened
// outside it.
void ImportElements(ArrayReader &r, QKArrayRef array) {
    const ArrayKeys &k = Keys();
    uint32_t count = QKArrayGetCount(array);
    for (uint32_t i = 1; i <= count; i++) {
        QKValueRef element = nullptr;
        if (!QKArrayFetchValueAtIndex(array, int32_t(i), element) || !IsArray(element))
            continue;
        QKArrayRef a = static_cast<QKArrayRef>(element);
        if (QKArrayIsSequence(a)) {
            ImportElements(r, a);
            continue;
        }
        QKValueRef runs = nullptr;
        if (QKArrayFetchValue(a, false, k.runs, runs)) {
            // An empty array is tested for separately and accepted as a paragraph without runs. So
            // is an unfilled value such as empty text, but a filled value of another kind, such as
            // "abc", drops the whole element.
            bool sequence = IsArray(runs) && (QKArrayIsEmpty(static_cast<QKArrayRef>(runs)) ||
                                              QKArrayIsSequence(static_cast<QKArrayRef>(runs)));
            if (sequence || !Filled(runs))
                ImportParagraph(r, a, runs);
            continue;
        }
        // Consecutive bare runs share a paragraph. For run A, run B, a paragraph P and run C, the
        // result is three paragraphs: A with B, P, and C.
        if (r.new_paragraph_needed || r.ring == nullptr) {
            AppendParagraph(r);
            r.new_paragraph_needed = false;
        }
        ImportRun(r, a);
    }
}

} // namespace

bool QKField::exportStyledTextArray(QKParagraph *paragraphs, int32_t start, int32_t end, bool formatted,
                                    bool effective, QKArrayRef &r_array) {
    r_array = nullptr;
    // Zeroing the writer matters: the releases after the walk cover all four working pointers,
    // including those no event has set.
    ArrayWriter w = {};
    w.effective = effective;
    if (!QKArrayCreateMutable(w.result))
        return false;
    uint32_t flags = (effective ? 0x75u : 0x35u) | (formatted ? kQKExportLineBreaks : 0u);
    bool ok = exportParagraphs(flags, paragraphs, start, end, QKStyledTextArrayExportCallback, &w) && !w.failed;
    // These hold something only if the walk stopped inside a paragraph; after a complete one they
    // are already null.
    QKValueRelease(w.run);
    QKValueRelease(w.run_text);
    QKValueRelease(w.runs);
    QKValueRelease(w.paragraph);
    if (!ok) {
        QKValueRelease(w.result);
        return false;
    }
    return QKArrayCopyAndRelease(w.result, r_array);
}

// Has three outcomes. True with null paragraphs means the value was not a sequence, which
// setStyledTextArray turns into empty text; true with a ring is a normal import; false means no
// paragraph could be made.
bool QKField::importStyledTextArray(QKValueRef value, QKParagraph *&r_paragraphs) {
    r_paragraphs = nullptr;
    if (!IsArray(value) || !QKArrayIsSequence(static_cast<QKArrayRef>(value)))
        return true;
    ArrayReader r;
    r.field = this;
    r.ring = nullptr;
    // Starts as true so that a leading bare run opens the first paragraph.
    r.new_paragraph_needed = true;
    ImportElements(r, static_cast<QKArrayRef>(value));
    // A sequence with no usable element still yields one empty paragraph, so a null ring after
    // this can only mean that the append failed.
    if (r.ring == nullptr)
        AppendParagraph(r);
    if (r.ring == nullptr)
        return false;
    // The last paragraph has no successor whose creation would merge its blocks, so it is done
    // here before the ring passes to the caller.
    r.ring->prevParagraph()->mergeEqualBlocks();
    r_paragraphs = r.ring;
    return true;
}
