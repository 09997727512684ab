// The text style word and its keywords (see text_style.h).
#include "text/text_style.h"

#include "script/execution_context.h"

// Reads and changes a 16-bit style word that holds a weight number in its lowest bits, a width
// number four bits higher, and single bits for slant, box, underline, strikeout and link. Keywords
// become numbers by their position in the name tables, and attribute names become codes that are
// then tested or switched on the word. Changes replace just the part concerned and keep the other
// bits. The conversions to and from font style bits are coarser, since those bits tell bold,
// expanded and condensed but not the exact step.
static const char *const kWeightNames[10] = {"undefined", "ultralight", "extralight", "light",     "semilight",
                                             "medium",    "demibold",   "bold",       "extrabold", "ultrabold"};
// The position is the stored width, so the order is fixed: the code below uses 3 for condensed and
// 7 for expanded as plain numbers.
static const char *const kWidthNames[10] = {"undefined",    "ultracondensed", "extracondensed", "condensed",
                                            "semicondensed", "normal",        "semiexpanded",   "expanded",
                                            "extraexpanded", "ultraexpanded"};

uint16_t QKTextStyleGetWeight(uint16_t style) {
    return style & kQKTextStyleWeightMask;
}

uint16_t QKTextStyleGetWidth(uint16_t style) {
    // Shifted down so that the result can index the names: a width of 7 sits in the word as 0x70.
    return uint16_t((style & kQKTextStyleWidthMask) >> 4);
}

const char *QKTextStyleWeightName(uint16_t style) {
    uint16_t index = QKTextStyleGetWeight(style);
    // The field may hold a number past the table's end, which reads as "undefined".
    return kWeightNames[index < 10 ? index : 0];
}

const char *QKTextStyleWidthName(uint16_t style) {
    uint16_t index = QKTextStyleGetWidth(style);
    return kWidthNames[index < 10 ? index : 0];
}

// The parameter takes tables of exactly 10 names, so a table of another length does not compile.
// The index is written on a match and left alone otherwise.
static bool FindName(const char *const (&names)[10], QKStringRef name, uint16_t &r_index) {
    for (uint16_t i = 0; i < 10; i++)
        if (QKStringIsEqualToCString(name, names[i], kQKStringOptionCaseless)) {
            r_index = i;
            return true;
        }
    return false;
}

bool QKTextStyleSetWeightByName(uint16_t &x_style, QKStringRef name) {
    uint16_t index;
    if (!FindName(kWeightNames, name, index))
        return false;
    // The old weight is masked out before the new one goes in, as or-ing over it would mix the
    // two: 5 with 8 would give 13. An unknown name returns earlier with the word unchanged.
    x_style = uint16_t((x_style & ~kQKTextStyleWeightMask) | index);
    return true;
}

bool QKTextStyleSetWidthByName(uint16_t &x_style, QKStringRef name) {
    uint16_t index;
    if (!FindName(kWidthNames, name, index))
        return false;
    x_style = uint16_t((x_style & ~kQKTextStyleWidthMask) | index << 4);
    return true;
}

const char *QKTextStyleSlantName(uint16_t style) {
    // Italic is tested first, so a word with both slant bits reads as "italic".
    if ((style & kQKTextStyleItalic) != 0)
        return "italic";
    if ((style & kQKTextStyleOblique) != 0)
        return "oblique";
    return "";
}

bool QKTextStyleSetSlantByName(uint16_t &x_style, QKStringRef name) {
    if (QKStringIsEqualToCString(name, "oblique", kQKStringOptionCaseless))
        x_style |= kQKTextStyleOblique;
    else if (QKStringIsEqualToCString(name, "italic", kQKStringOptionCaseless))
        x_style |= kQKTextStyleItalic;
    else
        return false;
    return true;
}

// Two names, "group" and "link", lead to the same code, so scripts may use either; the code alone
// does not tell which was given.
static const struct {
    const char *name;
    uint32_t code;
} kAttributeNames[] = {
    {"bold", kQKTextStyleAttributeBold},           {"condensed", kQKTextStyleAttributeCondensed},
    {"expanded", kQKTextStyleAttributeExpanded},   {"italic", kQKTextStyleAttributeItalic},
    {"oblique", kQKTextStyleAttributeOblique},     {"box", kQKTextStyleAttributeBox},
    {"threedbox", kQKTextStyleAttributeThreeDBox}, {"underline", kQKTextStyleAttributeUnderline},
    {"strikeout", kQKTextStyleAttributeStrikeout}, {"group", kQKTextStyleAttributeLink},
    {"link", kQKTextStyleAttributeLink},
};

bool QKFontStyleFindName(QKStringRef name, uint32_t &r_code) {
    for (const auto &entry : kAttributeNames)
        if (QKStringIsEqualToCString(name, entry.name, kQKStringOptionCaseless)) {
            r_code = entry.code;
            return true;
        }
    return false;
}

bool QKFontStyleParseName(QKExecutionContext &ctx, QKStringRef name, uint32_t &r_code) {
    // The lookup itself is silent; this form adds the script error, with the refused name as its
    // detail.
    if (QKFontStyleFindName(name, r_code))
        return true;
    ctx.legacyThrow(kQKExecErrorBadTextStyle, name);
    return false;
}

// The style bit of codes 4-10; 0 for the others.
static uint16_t AttributeBit(uint32_t code) {
    // Bold, condensed and expanded have no bit of their own, being values of the weight and width
    // fields, so callers must deal with them before coming here.
    switch (code) {
    case kQKTextStyleAttributeItalic: return kQKTextStyleItalic;
    case kQKTextStyleAttributeOblique: return kQKTextStyleOblique;
    case kQKTextStyleAttributeBox: return kQKTextStyleBox;
    case kQKTextStyleAttributeThreeDBox: return kQKTextStyleThreeDBox;
    case kQKTextStyleAttributeUnderline: return kQKTextStyleUnderline;
    case kQKTextStyleAttributeStrikeout: return kQKTextStyleStrikeout;
    case kQKTextStyleAttributeLink: return kQKTextStyleLink;
    default: return 0;
    }
}

bool QKTextStyleHasAttribute(uint16_t style, uint32_t code) {
    switch (code) {
    // The weight must match exactly: extrabold does not count as bold here, although
    // QKTextStyleToFontStyle gives it the bold bit.
    case kQKTextStyleAttributeBold: return QKTextStyleGetWeight(style) == kQKTextStyleWeightBold;
    case kQKTextStyleAttributeCondensed: return QKTextStyleGetWidth(style) == 3;
    case kQKTextStyleAttributeExpanded: return QKTextStyleGetWidth(style) == 7;
    default: return (style & AttributeBit(code)) != 0;
    }
}

// The weight is or-ed in unmasked, so the caller must pass one that fits the field.
static void SetWeight(uint16_t &x_style, uint16_t weight) {
    x_style = uint16_t((x_style & ~kQKTextStyleWeightMask) | weight);
}

static void SetWidth(uint16_t &x_style, uint16_t width) {
    x_style = uint16_t((x_style & ~kQKTextStyleWidthMask) | width << 4);
}

void QKTextStyleChangeAttribute(uint16_t &x_style, uint32_t code, bool on) {
    switch (code) {
    // Switching off does not bring back an earlier weight: an extrabold word becomes medium, just
    // as a bold one does.
    case kQKTextStyleAttributeBold: SetWeight(x_style, on ? kQKTextStyleWeightBold : kQKTextStyleWeightMedium); return;
    case kQKTextStyleAttributeCondensed: SetWidth(x_style, on ? 3 : kQKTextStyleWidthNormal); return;
    case kQKTextStyleAttributeExpanded: SetWidth(x_style, on ? 7 : kQKTextStyleWidthNormal); return;
    default: break;
    }
    // A code without a bit gives 0, and the word then stays the same for on and off.
    uint16_t bit = AttributeBit(code);
    x_style = uint16_t(on ? x_style | bit : x_style & ~bit);
}

uint32_t QKTextStyleToFontStyle(uint16_t style) {
    uint32_t bits = 0;
    uint16_t weight = QKTextStyleGetWeight(style), width = QKTextStyleGetWidth(style);
    if (weight > kQKTextStyleWeightMedium)
        bits |= kQKFontStyleBold;
    if ((style & kQKTextStyleItalic) != 0)
        bits |= kQKFontStyleItalic;
    if ((style & kQKTextStyleOblique) != 0)
        bits |= kQKFontStyleOblique;
    // Widths from 6 up count as expanded and those up to 4 as condensed; 5, normal, sets neither
    // bit.
    if (width >= 6)
        bits |= kQKFontStyleExpanded;
    if (width <= 4)
        bits |= kQKFontStyleCondensed;
    return bits;
}

// A round trip through the font bits loses the step: extrabold comes back as bold, and
// semiexpanded, 6, as expanded, 7.
uint16_t QKFontStyleToTextStyle(uint32_t bits) {
    uint16_t style = (bits & kQKFontStyleItalic) != 0 ? uint16_t(kQKTextStylePlain | kQKTextStyleItalic) : kQKTextStylePlain;
    if ((bits & kQKFontStyleOblique) != 0)
        style |= kQKTextStyleOblique;
    if ((bits & kQKFontStyleBold) != 0)
        SetWeight(style, kQKTextStyleWeightBold);
    if ((bits & kQKFontStyleExpanded) != 0)
        SetWidth(style, 7);
    // This comes last and replaces the whole width, so condensed wins when both width bits are
    // set.
    if ((bits & kQKFontStyleCondensed) != 0)
        SetWidth(style, 3);
    return style;
}

bool QKCharIsUnicodeSpace(char16_t c) {
    // No-break spaces such as 0xA0 and 0x202F count as spaces, but the zero-width space 0x200B
    // does not, as the range below ends at 0x200A.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680)
        return true;
    return (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
