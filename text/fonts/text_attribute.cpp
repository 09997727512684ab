// Text attribute values as text (see text_attribute.h).
#include "text/fonts/text_attribute.h"

#include "script/execution_context.h"
#include "text/fonts/font.h"
#include "text/text_style.h"

#include <cstring>

// Applies one item of a style list; false when it names no style.
static bool ApplyStyleItem(QKStringRef item, uint16_t &x_style) {
    // A word that one of these setters accepts never reaches the table below.
    if (QKTextStyleSetWeightByName(x_style, item) || QKTextStyleSetWidthByName(x_style, item) ||
        QKTextStyleSetSlantByName(x_style, item))
        return true;
    static const struct {
        const char *word;
        uint16_t set, clear;
    } kWords[] = {
        {"plain", kQKTextStylePlain, 0xFFFF},
        {"mixed", kQKTextStylePlain, 0xFFFF},
        {"box", kQKTextStyleBox, kQKTextStyleThreeDBox},
        {"threedbox", kQKTextStyleThreeDBox, kQKTextStyleBox},
        {"underline", kQKTextStyleUnderline, 0},
        {"strikeout", kQKTextStyleStrikeout, 0},
        {"group", kQKTextStyleLink, 0},
        {"link", kQKTextStyleLink, 0},
    };
    for (const auto &w : kWords)
        if (QKStringIsEqualToCString(item, w.word, kQKStringOptionCaseless)) {
            // Clearing comes before setting, so the later of two conflicting words wins:
            // "box,threedbox" keeps only the second. "plain" clears all 16 bits, so
            // "underline,plain" ends as plain, while "plain,underline" keeps the underline.
            x_style = uint16_t((x_style & ~w.clear) | w.set);
            return true;
        }
    return false;
}

namespace {
enum class ParseResult { ok, unknown, no_memory };
} // namespace

// On an unknown item r_item holds it (one reference).
static ParseResult ParseStyle(QKStringRef text, uint16_t &r_style, QKStringRef &r_item) {
    uint32_t length = QKStringGetLength(text);
    // Empty text means no style at all, 0, which differs from the plain value that a list of words
    // starts from.
    if (length == 0) {
        r_style = 0;
        return ParseResult::ok;
    }
    uint16_t style = kQKTextStylePlain;
    // The bound is inclusive, so a trailing comma yields one more, empty item: "underline," has
    // length 10 and the second pass starts at 10. After the last item, start is length + 1 and the
    // loop ends.
    for (uint32_t start = 0; start <= length;) {
        // Only spaces before an item are skipped; those before a comma stay part of it, so "box
        // ,link" looks up "box " with its space.
        QKStringSkipSpaces(text, start);
        uint32_t end = start;
        while (end < length && QKStringGetCharAtIndex(text, end) != ',')
            end++;
        QKStringRef item = nullptr;
        if (!QKStringCopySubstring(text, start, end - start, item)) {
            r_style = style;
            return ParseResult::no_memory;
        }
        if (!ApplyStyleItem(item, style)) {
            // The style built from the items before the failing one is still handed back. The
            // item's reference passes to the caller, so it is not released here.
            r_style = style;
            r_item = item;
            return ParseResult::unknown;
        }
        QKValueRelease(item);
        start = end + 1;
    }
    r_style = style;
    return ParseResult::ok;
}

bool QKTextAttributeParse(QKExecutionContext &ctx, QKStringRef text, uint16_t &r_style) {
    QKStringRef item = nullptr;
    switch (ParseStyle(text, r_style, item)) {
    case ParseResult::ok: return true;
    case ParseResult::unknown:
        // The error is raised while the item is still held; the reference from the parse is
        // dropped only afterwards.
        ctx.legacyThrow(kQKExecErrorBadTextStyle, item);
        QKValueRelease(item);
        return false;
    case ParseResult::no_memory: break;
    }
    // Running out of memory sets the error status without naming an item.
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKTextAttributeParseStyle(QKStringRef text, uint16_t &r_style) {
    QKStringRef item = nullptr;
    ParseResult result = ParseStyle(text, r_style, item);
    // Only an unknown item leaves a reference here; the other results leave the pointer null.
    if (item != nullptr)
        QKValueRelease(item);
    return result == ParseResult::ok;
}

// Bit 15 means nothing: a word that is plain but for it is plain, not empty (which reads
// back as no style at all).
static bool FormatStyle(uint16_t style, QKStringRef &r_text) {
    if ((style & 0x7FFF) == kQKTextStylePlain)
        return QKStringCreateWithCString("plain", r_text);
    // Every keyword at once is well under this.
    char text[160] = "";
    // Puts a comma before each word except the first, which it recognises by the buffer still
    // being empty.
    auto add = [&](const char *word) {
        if (text[0] != '\0')
            strcat(text, ",");
        strcat(text, word);
    };
    // Zero skips every word and gives empty text, which the parser reads back as 0.
    if (style != 0) {
        if (QKTextStyleGetWeight(style) != kQKTextStyleWeightMedium)
            add(QKTextStyleWeightName(style));
        // Both slant bits together still add a single word, the one the name lookup picks.
        if ((style & (kQKTextStyleItalic | kQKTextStyleOblique)) != 0)
            add(QKTextStyleSlantName(style));
        static const struct {
            uint16_t bit;
            const char *word;
        } kBits[] = {{kQKTextStyleBox, "box"},
                     {kQKTextStyleThreeDBox, "threedbox"},
                     {kQKTextStyleUnderline, "underline"},
                     {kQKTextStyleStrikeout, "strikeout"},
                     {kQKTextStyleLink, "link"}};
        for (const auto &b : kBits)
            if ((style & b.bit) != 0)
                add(b.word);
        // Medium weight and normal width are left out as defaults, so a style with only the box
        // and underline bits besides them reads "box,underline".
        if (QKTextStyleGetWidth(style) != kQKTextStyleWidthNormal)
            add(QKTextStyleWidthName(style));
    }
    return QKStringCreateWithCString(text, r_text);
}

bool QKTextAttributeFormat(QKTextAttribute attribute, uint32_t value, QKStringRef &r_text) {
    // Only the low 16 bits of the value count as a style.
    if (attribute == kQKTextAttributeTextStyle)
        return FormatStyle(uint16_t(value), r_text);
    static const char *const kAlignments[4] = {"left", "center", "right", "justify"};
    // Any attribute other than the text style is treated as an alignment index: 2 gives "right",
    // while 4 or more gives empty text instead of failing.
    return QKStringCreateWithCString(value < 4 ? kAlignments[value] : "", r_text);
}
