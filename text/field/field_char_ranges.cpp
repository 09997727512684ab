// The character-range properties of a field: the text of a range in its forms, its place in
// the laid-out field, its character and line number, and the attributes its runs carry,
// read and set through the range engine with a per-run getter or setter each.
#include "text/field/field.h"

#include "runtime/colors.h"
#include "runtime/display.h"
#include "script/execution_context.h"
#include "script/interface_named_color.h"
#include "text/model/block.h"
#include "text/model/card_data.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"
#include "text/text_style.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

bool Failed(QKExecutionContext &ctx) {
    ctx.status = kQKExecutionStatusError;
    return false;
}

// The plain text of a range as host-order UTF-16.
bool Encode(QKExecutionContext &ctx, bool ok, QKStringRef text, QKDataRef &r_data) {
    QKData *data = nullptr;
    ok = ok && QKStringEncode(text, kQKStringEncodingUTF16, false, data);
    QKValueRelease(text);
    if (!ok)
        return Failed(ctx);
    r_data = data;
    return true;
}

// ---- Run reads. The engine clears the record before each call.
void Font(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    QKNameRef name = nullptr;
    if (run.getTextFont(name))
        r.reference = name;
}
void EffectiveFont(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    QKNameRef name = nullptr;
    if (run.getTextFont(name))
        r.reference = name;
    else if (QKField *field = run.getField())
        r.reference = field->lookupEffectiveTextFont();
}
void Size(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    uint16_t size = 0;
    r.present = run.getTextSize(size);
    r.number = size;
}
void Style(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    uint16_t style = 0;
    r.present = run.getTextStyle(style) && style != 0;
    r.number = r.present ? style : 0;
}
// The key was checked (with its report) before the walk.
void StyleElement(const QKBlock &run, QKExecutionContext &ctx, QKNameRef key, QKFieldRangeValue &r) {
    uint32_t code = 0;
    if (!QKFontStyleFindName(QKNameGetString(key), code)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint16_t style = 0;
    r.present = run.getTextStyle(style) && style != 0;
    r.number = r.present && QKTextStyleHasAttribute(style, code);
}
void Shift(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    int16_t shift = 0;
    r.present = run.getShift(shift);
    r.number = shift;
}
void Colour(bool present, const QKColor &color, QKFieldRangeValue &r) {
    r.present = present;
    if (present) {
        r.color = color;
        r.color.flags = kQKColorFlagsAllChannels;
    }
}
void ForeColor(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    QKColor color = {};
    bool present = run.getForeColor(color);
    Colour(present, color, r);
}
void BackColor(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    QKColor color = {};
    bool present = run.getBackColor(color);
    Colour(present, color, r);
}
void LinkText(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) { r.reference = run.getLinkText(); }
void ImageSource(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    r.reference = run.getImageSource();
}
void Metadata(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) { r.reference = run.getMetadata(); }
void Visited(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    r.number = run.getFlag(kQKBlockFlagVisited);
}
void Flagged(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r) {
    r.number = run.getFlag(kQKBlockFlagFlagged);
}

// ---- Run writers: the value as the accessor passed it (null: none).
void Status(QKExecutionContext &ctx, bool ok) {
    if (!ok)
        ctx.status = kQKExecutionStatusError;
}
void WriteFont(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    QKStringRef font = static_cast<QKStringRef>(const_cast<void *>(value));
    if (QKStringIsEmpty(font)) {
        Status(ctx, run.setTextFont(nullptr));
        return;
    }
    QKNameRef name = nullptr;
    Status(ctx, QKNameCreate(font, name) && run.setTextFont(name));
    QKValueRelease(name);
}
void WriteSize(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    const uint32_t *size = static_cast<const uint32_t *>(value);
    Status(ctx, run.setTextSize(size != nullptr ? uint16_t(std::min<uint32_t>(*size, 0xffff)) : 0));
}
void WriteStyle(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    Status(ctx, run.setTextStyle(*static_cast<const uint16_t *>(value)));
}
void WriteStyleElement(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef key) {
    uint32_t code = 0;
    if (!QKFontStyleParseName(ctx, QKNameGetString(key), code))
        return;
    uint16_t style = 0;
    if (!run.getTextStyle(style) || style == 0) {
        // A run without a word of its own starts from the style it shows in.
        QKField *field = run.getField();
        style = field != nullptr ? field->lookupEffectiveTextStyle() : 0;
    }
    const bool *on = static_cast<const bool *>(value);
    QKTextStyleChangeAttribute(style, code, on != nullptr && *on);
    Status(ctx, run.setTextStyle(style));
}
void WriteShift(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    const int32_t *shift = static_cast<const int32_t *>(value);
    Status(ctx, run.setShift(shift != nullptr ? int16_t(std::max(-32768, std::min(32767, *shift))) : 0));
}
// The colour a named-colour record gives, or none for the empty name.
bool ColourOf(QKExecutionContext &ctx, const QKInterfaceNamedColor &value, bool &r_clear, QKColor &r_color) {
    r_clear = false;
    r_color = {value.pixel, value.red, value.green, value.blue, kQKColorFlagsAllChannels};
    if (value.name != nullptr) {
        if (QKStringIsEmpty(value.name)) {
            r_clear = true;
            return true;
        }
        if (!QKDisplay::parseColor(value.name, r_color, nullptr))
            return Failed(ctx);
        r_color.flags = kQKColorFlagsAllChannels;
    }
    QKDisplay::pixelFromColor(r_color);
    r_color.pixel &= 0xffffff;
    return true;
}
void WriteForeColor(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    bool clear = false;
    QKColor color;
    if (ColourOf(ctx, *static_cast<const QKInterfaceNamedColor *>(value), clear, color))
        Status(ctx, run.setForeColor(clear ? nullptr : &color));
}
void WriteBackColor(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    bool clear = false;
    QKColor color;
    if (ColourOf(ctx, *static_cast<const QKInterfaceNamedColor *>(value), clear, color))
        Status(ctx, run.setBackColor(clear ? nullptr : &color));
}
QKStringRef NonEmpty(const void *value) {
    QKStringRef text = static_cast<QKStringRef>(const_cast<void *>(value));
    return QKStringIsEmpty(text) ? nullptr : text;
}
void WriteLinkText(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    Status(ctx, run.setLinkText(NonEmpty(value)));
}
void WriteMetadata(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    Status(ctx, run.setMetadata(NonEmpty(value)));
}
void WriteImageSource(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    Status(ctx, run.setImageSource(NonEmpty(value)));
    if (run.getOpenCount() != 0 && run.isImage())
        run.resolveImage();
}
void WriteVisited(QKBlock &run, QKExecutionContext &, const void *value, QKNameRef) {
    run.setVisited(*static_cast<const bool *>(value));
}
void WriteFlagged(QKBlock &run, QKExecutionContext &, const void *value, QKNameRef) {
    run.setFlagged(*static_cast<const bool *>(value));
}

// A colour read as the fetch wants it: named, unnamed, or the empty name.
void NamedColorOut(const QKFieldRangeValue &v, void *r_color) {
    QKInterfaceNamedColor &out = *static_cast<QKInterfaceNamedColor *>(r_color);
    QKValueRelease(out.name);
    std::memset(&out, 0, sizeof out);
    if (v.present) {
        out.pixel = v.color.pixel;
        out.red = v.color.red, out.green = v.color.green, out.blue = v.color.blue;
        out.flags = kQKColorFlagsAllChannels;
        if (!QKStringIsEmpty(v.color_name))
            out.name = static_cast<QKStringRef>(QKValueRetain(v.color_name));
    } else {
        out.name = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Text forms.

bool QKField::getTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 QKStringRef &r_text) {
    return exportPlainText(card_id, start, end, r_text) || Failed(ctx);
}

bool QKField::setTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 QKStringRef text) {
    return replaceTextRange(card_id, start, end, text, false) || Failed(ctx);
}

bool QKField::getUnicodeTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                        QKDataRef &r_data) {
    QKStringRef text = nullptr;
    bool ok = exportPlainText(card_id, start, end, text);
    return Encode(ctx, ok, text, r_data);
}

bool QKField::setUnicodeTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                        QKDataRef data) {
    QKStringRef text = nullptr;
    if (!QKStringDecode(data, kQKStringEncodingUTF16, false, text))
        return Failed(ctx);
    bool ok = replaceTextRange(card_id, start, end, text, false);
    QKValueRelease(text);
    return ok || Failed(ctx);
}

bool QKField::getPlainTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      QKStringRef &r_text) {
    return exportTextOfCard(card_id, start, end, r_text) || Failed(ctx);
}

bool QKField::getUnicodePlainTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                             QKDataRef &r_data) {
    QKStringRef text = nullptr;
    bool ok = exportTextOfCard(card_id, start, end, text);
    return Encode(ctx, ok, text, r_data);
}

bool QKField::getFormattedTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          QKStringRef &r_text) {
    return exportFormattedText(card_id, start, end, r_text) || Failed(ctx);
}

bool QKField::getUnicodeFormattedTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start,
                                                 int32_t end, QKDataRef &r_data) {
    QKStringRef text = nullptr;
    bool ok = exportFormattedText(card_id, start, end, text);
    return Encode(ctx, ok, text, r_data);
}

// ---------------------------------------------------------------------------------------
// Position, numbering and geometry.

bool QKField::getCharIndexOfCharRange(QKExecutionContext &, uint32_t card_id, int32_t start, int32_t,
                                      uint32_t &r_index) {
    r_index = 1 + uint32_t(countCharsInRange(card_id, 0, std::max(start, 0)));
    return true;
}

bool QKField::getLineIndexOfCharRange(QKExecutionContext &, uint32_t card_id, int32_t start, int32_t end,
                                      uint32_t &r_index) {
    int32_t s = std::max(start, 0), e = end, line = 1;
    locateParagraph(getParagraphs(card_id), s, e, line);
    r_index = uint32_t(line);
    return true;
}

bool QKField::readGeometry(uint32_t card_id, int32_t start, int32_t end, int32_t &r_top, int32_t &r_left,
                           int32_t &r_right, int32_t &r_height, bool &r_found) {
    r_top = r_height = 0;
    r_left = INT32_MAX, r_right = INT32_MIN;
    r_found = false;
    if (getOpenCount() == 0 || m_paragraphs == nullptr || (card_id != 0 && !isCurrentCard(card_id)))
        return false;
    int32_t s = std::max(start, 0), e = std::max(end, s), line = 0;
    QKParagraph *first = locateParagraph(m_paragraphs, s, e, line);
    int32_t start_line_top = first->yOfLine(first->getLineAt(s), m_fixed_line_height);
    r_top = start_line_top + getParagraphY(first) + getTextOriginY();
    int32_t height = 0;
    QKParagraph *p = first;
    int32_t es = s, ee = e;
    do {
        // The bottom of the line holding the end (past the paragraph: its full height).
        height += p->getLineBottomAt(ee, m_fixed_line_height);
        p->getRangeExtent(es, ee, r_left, r_right);
        es = std::max(es, 0);
        p = p->nextParagraph();
    } while (ee > 0 && p != m_paragraphs);
    r_height = height - start_line_top;
    r_found = r_right >= r_left;
    return true;
}

bool QKField::getFormattedTopOfCharRange(QKExecutionContext &, uint32_t card_id, int32_t start, int32_t end,
                                         int32_t &r_value) {
    int32_t top, left, right, height;
    bool found;
    readGeometry(card_id, start, end, top, left, right, height, found);
    r_value = top;
    return true;
}

bool QKField::getFormattedLeftOfCharRange(QKExecutionContext &, uint32_t card_id, int32_t start, int32_t end,
                                          int32_t &r_value) {
    int32_t top, left, right, height;
    bool found;
    r_value = 0;
    if (readGeometry(card_id, start, end, top, left, right, height, found))
        r_value = found ? getTextOriginX() + left : getTextOriginX();
    return true;
}

bool QKField::getFormattedWidthOfCharRange(QKExecutionContext &, uint32_t card_id, int32_t start, int32_t end,
                                           int32_t &r_value) {
    int32_t top, left, right, height;
    bool found;
    readGeometry(card_id, start, end, top, left, right, height, found);
    r_value = found ? right - left : 0;
    return true;
}

bool QKField::getFormattedHeightOfCharRange(QKExecutionContext &, uint32_t card_id, int32_t start, int32_t end,
                                            int32_t &r_value) {
    int32_t top, left, right, height;
    bool found;
    readGeometry(card_id, start, end, top, left, right, height, found);
    r_value = height;
    return true;
}

bool QKField::getFormattedRectOfCharRange(QKExecutionContext &, uint32_t card_id, int32_t start, int32_t end,
                                          QKRectangle &r_rect) {
    int32_t top, left, right, height;
    bool found;
    r_rect = {0, 0, 0, 0};
    if (!readGeometry(card_id, start, end, top, left, right, height, found))
        return true;
    // A range that meets no laid-out line has no extent: it sits at the text's left.
    if (!found)
        left = right = 0;
    auto clamp16 = [](int32_t v) { return int16_t(std::max(-32768, std::min(32767, v))); };
    r_rect.x = clamp16(getTextOriginX() + left);
    r_rect.y = clamp16(top);
    r_rect.width = uint16_t(clamp16(right - left));
    r_rect.height = uint16_t(clamp16(height));
    return true;
}

// ---------------------------------------------------------------------------------------
// Run attributes.

bool QKField::readRuns(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, QKFieldRunGetter getter,
                       QKFieldRangeKind kind, const QKFieldRangeValue *default_value, bool &r_mixed,
                       QKFieldRangeValue &r_value, QKNameRef key) {
    std::memset(&r_value, 0, sizeof r_value);
    bool mixed = false;
    if (!getRunPropertyOfRange(ctx, card_id, start, end, getter, kind, default_value, mixed, r_value, key))
        return false;
    r_mixed = mixed;
    return true;
}

bool QKField::readRunString(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                            QKFieldRunGetter getter, QKStringRef &r_text) {
    QKFieldRangeValue v;
    bool mixed = false;
    if (!readRuns(ctx, card_id, start, end, getter, kQKFieldRangePlain, nullptr, mixed, v))
        return false;
    // Runs that differ leave the output as it was (empty for the fetch).
    if (!mixed) {
        QKValueRelease(r_text);
        r_text = static_cast<QKStringRef>(QKValueRetain(v.reference != nullptr ? const_cast<void *>(v.reference) : static_cast<void *>(kQKEmptyString)));
    }
    return true;
}

bool QKField::getLinkTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKStringRef &r_text) {
    return readRunString(ctx, card_id, start, end, LinkText, r_text);
}
bool QKField::setLinkTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKStringRef text) {
    return setRunPropertyOfRange(ctx, card_id, start, end, 0, WriteLinkText, text);
}
bool QKField::getImageSourceOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                        QKStringRef &r_source) {
    return readRunString(ctx, card_id, start, end, ImageSource, r_source);
}
bool QKField::setImageSourceOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                        QKStringRef source) {
    // An image takes the place of one character: the range's first, both units of a
    // surrogate pair (an image over half a pair would leave the other half on its own).
    if (start >= end)
        return true;
    int32_t s = std::max(start, 0), e = s, line = 0;
    int32_t units = 1;
    if (QKParagraph *p = locateParagraph(getParagraphs(card_id), s, e, line))
        units = std::max(p->nextIndex(s) - s, 1);
    return setRunPropertyOfRange(ctx, card_id, start, start + units, kQKFieldRangeWhole, WriteImageSource, source);
}
bool QKField::getMetadataOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKStringRef &r_metadata) {
    return readRunString(ctx, card_id, start, end, Metadata, r_metadata);
}
bool QKField::setMetadataOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKStringRef metadata) {
    return setRunPropertyOfRange(ctx, card_id, start, end, 0, WriteMetadata, metadata);
}

bool QKField::getVisitedOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                    bool &r_on) {
    QKFieldRangeValue v;
    bool mixed = false;
    if (!readRuns(ctx, card_id, start, end, Visited, kQKFieldRangeByte, nullptr, mixed, v))
        return false;
    if (!mixed)
        r_on = v.number != 0;
    return true;
}
bool QKField::setVisitedOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool on) {
    return setRunPropertyOfRange(ctx, card_id, start, end, 0, WriteVisited, &on);
}

bool QKField::getFlaggedOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                    bool &r_mixed, bool &r_on) {
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, Flagged, kQKFieldRangeByte, nullptr, r_mixed, v))
        return false;
    if (!r_mixed)
        r_on = v.number != 0;
    return true;
}
bool QKField::setFlaggedOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool on) {
    return setRunPropertyOfRange(ctx, card_id, start, end, 0, WriteFlagged, &on);
}

bool QKField::getFlaggedRangesOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          void *r_ranges) {
    QKIntPairArray &out = *static_cast<QKIntPairArray *>(r_ranges);
    out.pairs = nullptr;
    out.count = 0;
    QKParagraph *ring = getParagraphs(card_id);
    if (ring == nullptr)
        return true;
    start = std::max(start, 0);
    int32_t s = start, e = std::max(end, start), line = 0;
    QKParagraph *p = locateParagraph(ring, s, e, line);
    int32_t offset = start - s;
    // Pairs count from the range's first character.
    int32_t before = countRingChars(ring, 0, start);
    QKIntPairArray found = {nullptr, 0};
    for (;;) {
        int32_t length = int32_t(p->getLength());
        if (!p->getFlaggedRanges(ring, offset, s, std::min(e, length), found)) {
            QKIntPairArrayFree(found);
            return Failed(ctx);
        }
        if (e <= length || p->nextParagraph() == ring)
            break;
        offset += length + 1;
        e = e == kQKFieldTextEnd ? e : e - (length + 1);
        s = 0;
        p = p->nextParagraph();
    }
    for (uint32_t i = 0; i < found.count; i++) {
        found.pairs[i].first -= before;
        found.pairs[i].second -= before;
    }
    out = found;
    return true;
}

bool QKField::setFlaggedRangesOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                          void *ranges) {
    const QKIntPairArray &pairs = *static_cast<const QKIntPairArray *>(ranges);
    start = std::max(start, 0);
    end = std::max(std::min(end, countCharacters(getParagraphs(card_id))), start);
    if (!setFlaggedOfCharRange(ctx, card_id, start, end, false))
        return false;
    int32_t chars = countCharsInRange(card_id, start, end);
    for (uint32_t i = 0; i < pairs.count; i++) {
        int32_t first = std::max(pairs.pairs[i].first, 1), last = pairs.pairs[i].second;
        // Pairs that begin at or after the range's end mark nothing; the others stop at it.
        if (first > chars || last < first)
            continue;
        int32_t from = start, to = start;
        charsToUnits(card_id, from, to, first - 1, std::min(last, chars));
        to = std::min(to, end);
        if (from < to && !setFlaggedOfCharRange(ctx, card_id, from, to, true))
            return false;
    }
    return true;
}

// Colours.
bool QKField::readRunColor(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool back,
                           bool effective, bool &r_mixed, void *r_color) {
    QKFieldRangeValue fallback = {};
    QKInterfaceNamedColor own;
    QKInterfaceNamedColorInit(own);
    if (effective) {
        if (back ? !getEffectiveBackgroundColor(ctx, &own) : !getEffectiveForegroundColor(ctx, &own)) {
            QKInterfaceNamedColorFree(ctx, own);
            return false;
        }
        fallback.present = true;
        fallback.color = {own.pixel, own.red, own.green, own.blue, kQKColorFlagsAllChannels};
        fallback.color_name = own.name;
    }
    QKFieldRangeValue v;
    bool ok = readRuns(ctx, card_id, start, end, back ? BackColor : ForeColor, kQKFieldRangeColor,
                       effective ? &fallback : nullptr, r_mixed, v);
    if (ok && !r_mixed)
        NamedColorOut(v, r_color);
    QKInterfaceNamedColorFree(ctx, own);
    return ok;
}

bool QKField::getForeColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      bool &r_mixed, void *r_color) {
    return readRunColor(ctx, card_id, start, end, false, false, r_mixed, r_color);
}
bool QKField::getEffectiveForeColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                               bool &r_mixed, void *r_color) {
    return readRunColor(ctx, card_id, start, end, false, true, r_mixed, r_color);
}
bool QKField::getBackColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      bool &r_mixed, void *r_color) {
    return readRunColor(ctx, card_id, start, end, true, false, r_mixed, r_color);
}
bool QKField::getEffectiveBackColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                               bool &r_mixed, void *r_color) {
    return readRunColor(ctx, card_id, start, end, true, true, r_mixed, r_color);
}
bool QKField::setForeColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      void *color) {
    bool ok = setRunPropertyOfRange(ctx, card_id, start, end, kQKFieldRangeColors, WriteForeColor, color);
    if (getOpenCount() != 0)
        layerRedrawAll();
    return ok;
}
bool QKField::setBackColorOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      void *color) {
    bool ok = setRunPropertyOfRange(ctx, card_id, start, end, kQKFieldRangeColors, WriteBackColor, color);
    if (getOpenCount() != 0)
        layerRedrawAll();
    return ok;
}

// Fonts, sizes, styles and shifts.
bool QKField::getTextFontOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     bool &r_mixed, QKStringRef &r_font) {
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, Font, kQKFieldRangePlain, nullptr, r_mixed, v))
        return false;
    if (!r_mixed) {
        QKNameRef name = static_cast<QKNameRef>(const_cast<void *>(v.reference));
        r_font = static_cast<QKStringRef>(QKValueRetain(name != nullptr ? QKNameGetString(name) : kQKEmptyString));
    }
    return true;
}
bool QKField::getEffectiveTextFontOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                              bool &r_mixed, QKStringRef &r_font) {
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, EffectiveFont, kQKFieldRangePlain, nullptr, r_mixed, v))
        return false;
    if (!r_mixed) {
        QKNameRef name = static_cast<QKNameRef>(const_cast<void *>(v.reference));
        if (name == nullptr)
            name = lookupEffectiveTextFont();
        r_font = static_cast<QKStringRef>(QKValueRetain(name != nullptr ? QKNameGetString(name) : kQKEmptyString));
    }
    return true;
}
bool QKField::setTextFontOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKStringRef font) {
    return setRunPropertyOfRange(ctx, card_id, start, end, kQKFieldRangeWhole, WriteFont, font);
}

bool QKField::getTextSizeOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     bool &r_mixed, uint32_t *&r_size) {
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, Size, kQKFieldRangeOptional, nullptr, r_mixed, v))
        return false;
    if (!r_mixed) {
        if (v.present)
            *r_size = uint32_t(v.number);
        else
            r_size = nullptr;
    }
    return true;
}
bool QKField::getEffectiveTextSizeOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                              bool &r_mixed, uint32_t &r_size) {
    // Runs with a size next to runs without one are mixed, even at the field's size.
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, Size, kQKFieldRangeOptional, nullptr, r_mixed, v))
        return false;
    if (!r_mixed)
        r_size = v.present ? uint32_t(v.number) : lookupEffectiveTextSize();
    return true;
}
bool QKField::setTextSizeOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     uint32_t *size) {
    return setRunPropertyOfRange(ctx, card_id, start, end, kQKFieldRangeWhole, WriteSize, size);
}

bool QKField::getTextStyleOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      bool &r_mixed, void *r_style) {
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, Style, kQKFieldRangeOptional, nullptr, r_mixed, v))
        return false;
    if (!r_mixed)
        *static_cast<uint16_t *>(r_style) = v.present ? uint16_t(v.number) : 0;
    return true;
}
bool QKField::getEffectiveTextStyleOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                               bool &r_mixed, void *r_style) {
    QKFieldRangeValue fallback = {};
    fallback.present = true;
    fallback.number = lookupEffectiveTextStyle();
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, Style, kQKFieldRangeOptional, &fallback, r_mixed, v))
        return false;
    if (!r_mixed)
        *static_cast<uint16_t *>(r_style) = uint16_t(v.present ? v.number : fallback.number);
    return true;
}
bool QKField::setTextStyleOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      void *style) {
    return setRunPropertyOfRange(ctx, card_id, start, end, 0, WriteStyle, style);
}

bool QKField::getTextShiftOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      bool &r_mixed, int32_t *&r_shift) {
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, Shift, kQKFieldRangeOptional, nullptr, r_mixed, v))
        return false;
    if (!r_mixed) {
        if (v.present)
            *r_shift = v.number;
        else
            r_shift = nullptr;
    }
    return true;
}
bool QKField::getEffectiveTextShiftOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                               bool &r_mixed, int32_t &r_shift) {
    QKFieldRangeValue fallback = {};
    fallback.present = true;
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, Shift, kQKFieldRangeOptional, &fallback, r_mixed, v))
        return false;
    if (!r_mixed)
        r_shift = v.present ? v.number : 0;
    return true;
}
bool QKField::setTextShiftOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      int32_t *shift) {
    return setRunPropertyOfRange(ctx, card_id, start, end, kQKFieldRangeWhole, WriteShift, shift);
}

bool QKField::getTextStyleElementOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                             QKNameRef key, bool &r_mixed, bool *&r_on) {
    uint32_t code = 0;
    if (!QKFontStyleParseName(ctx, QKNameGetString(key), code))
        return false;
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, StyleElement, kQKFieldRangeOptional, nullptr, r_mixed, v, key))
        return false;
    if (!r_mixed) {
        if (v.present)
            *r_on = v.number != 0;
        else
            r_on = nullptr;
    }
    return true;
}
bool QKField::getEffectiveTextStyleElementOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start,
                                                      int32_t end, QKNameRef key, bool &r_mixed, bool &r_on) {
    bool own = false;
    if (!getTextStyleElementProperty(ctx, key, own))
        return false;
    uint32_t code = 0;
    if (!QKFontStyleParseName(ctx, QKNameGetString(key), code))
        return false;
    QKFieldRangeValue fallback = {};
    fallback.present = true;
    fallback.number = own;
    QKFieldRangeValue v;
    if (!readRuns(ctx, card_id, start, end, StyleElement, kQKFieldRangeOptional, &fallback, r_mixed, v, key))
        return false;
    if (!r_mixed)
        r_on = v.present ? v.number != 0 : own;
    return true;
}
bool QKField::setTextStyleElementOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                             QKNameRef key, bool *on) {
    uint32_t code = 0;
    if (!QKFontStyleParseName(ctx, QKNameGetString(key), code))
        return false;
    return setRunPropertyOfRange(ctx, card_id, start, end, 0, WriteStyleElement, on, key);
}

// ---------------------------------------------------------------------------------------
// Paragraph building.

bool QKField::setTextStyleOfRange(QKParagraph *paragraph, int32_t start, int32_t end, uint16_t style) {
    QKExecutionContext ctx;
    return paragraph != nullptr && paragraph->setRunPropertyOfRange(ctx, start, end, WriteStyle, &style);
}

bool QKField::setTextFontOfRange(QKParagraph *paragraph, int32_t start, int32_t end, QKStringRef font) {
    QKExecutionContext ctx;
    return paragraph != nullptr && paragraph->setRunPropertyOfRange(ctx, start, end, WriteFont, font);
}

bool QKField::setTextSizeOfRange(QKParagraph *paragraph, int32_t start, int32_t end, uint16_t size) {
    QKExecutionContext ctx;
    uint32_t value = size;
    return paragraph != nullptr && paragraph->setRunPropertyOfRange(ctx, start, end, WriteSize, size != 0 ? &value : nullptr);
}

// ---------------------------------------------------------------------------------------
// The styled formats over a range. An export that cannot make its result, or an import that
// fails, sets the status to error and changes nothing.

bool QKField::importIntoRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, uint32_t format,
                              QKValueRef value) {
    bool importing = getStateBits(kQKFieldStateImporting);
    setState(true, kQKFieldStateImporting);
    QKParagraph *paragraphs = nullptr;
    bool ok = format == kImportHTML       ? importHTML(value, paragraphs)
              : format == kImportRTF      ? importRTF(value, paragraphs)
                                          : importStyledTextArray(value, paragraphs);
    // An array that cannot be imported leaves the range one empty paragraph.
    if (ok && paragraphs == nullptr && format == kImportStyledText) {
        paragraphs = new (std::nothrow) QKParagraph(this);
        ok = paragraphs != nullptr;
    }
    if (ok && paragraphs != nullptr)
        setParagraphsOfRange(paragraphs, card_id, uint32_t(std::max(start, 0)), uint32_t(std::max(end, start)), false);
    setState(importing, kQKFieldStateImporting);
    return ok || Failed(ctx);
}

bool QKField::getRtfTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                    QKStringRef &r_text) {
    return exportCardRTF(card_id, start, end, r_text) || Failed(ctx);
}
bool QKField::setRtfTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                    QKStringRef text) {
    return importIntoRange(ctx, card_id, start, end, kImportRTF, text);
}

bool QKField::getHtmlTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKValueRef &r_value) {
    QKDataRef data = nullptr;
    if (!exportCardHTML(card_id, start, end, false, data))
        return Failed(ctx);
    r_value = data;
    return true;
}
bool QKField::getEffectiveHtmlTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                              QKValueRef &r_value) {
    QKDataRef data = nullptr;
    if (!exportCardHTML(card_id, start, end, true, data))
        return Failed(ctx);
    r_value = data;
    return true;
}
bool QKField::setHtmlTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKValueRef value) {
    // Images of an import still loading would land in text that changed under them.
    if (getStateBits(kQKFieldStateImporting)) {
        ctx.setTheResultToCString("can't set HTMLtext while images are loading");
        return true;
    }
    return importIntoRange(ctx, card_id, start, end, kImportHTML, value);
}

bool QKField::getStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                       QKArrayRef &r_array) {
    return exportCardStyledTextArray(card_id, start, end, false, false, r_array) || Failed(ctx);
}
bool QKField::getEffectiveStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start,
                                                int32_t end, QKArrayRef &r_array) {
    return exportCardStyledTextArray(card_id, start, end, false, true, r_array) || Failed(ctx);
}
bool QKField::setStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                       QKArrayRef array) {
    return importIntoRange(ctx, card_id, start, end, kImportStyledText, array);
}
bool QKField::getFormattedStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start,
                                                int32_t end, QKArrayRef &r_array) {
    return exportCardStyledTextArray(card_id, start, end, true, false, r_array) || Failed(ctx);
}
bool QKField::getEffectiveFormattedStyledTextOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start,
                                                         int32_t end, QKArrayRef &r_array) {
    return exportCardStyledTextArray(card_id, start, end, true, true, r_array) || Failed(ctx);
}
