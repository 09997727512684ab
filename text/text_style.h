// The text style word: the 16 bits in which objects, text blocks and styled text keep a
// style, and its keywords.
//
//   bits 0-3   weight index 0-9 (5 medium, 7 bold; above 9 reads as "undefined")
//   bits 4-7   width index 0-9 (5 normal)
//   0x100 italic, 0x200 oblique, 0x400 box, 0x800 threedbox, 0x1000 underline,
//   0x2000 strikeout, 0x4000 link
//
// 85 (weight 5, width 5, nothing else) is plain; 0 is no style at all. All of it is pure
// but the keyword parser, which reports 346 on the context.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

constexpr uint16_t kQKTextStylePlain = 0x55;
constexpr uint16_t kQKTextStyleWeightMask = 0x000F;
constexpr uint16_t kQKTextStyleWidthMask = 0x00F0;
constexpr uint16_t kQKTextStyleItalic = 0x0100;
constexpr uint16_t kQKTextStyleOblique = 0x0200;
constexpr uint16_t kQKTextStyleBox = 0x0400;
constexpr uint16_t kQKTextStyleThreeDBox = 0x0800;
constexpr uint16_t kQKTextStyleUnderline = 0x1000;
constexpr uint16_t kQKTextStyleStrikeout = 0x2000;
constexpr uint16_t kQKTextStyleLink = 0x4000;

constexpr uint16_t kQKTextStyleWeightMedium = 5;
constexpr uint16_t kQKTextStyleWeightBold = 7;
constexpr uint16_t kQKTextStyleWidthNormal = 5;

// The per-attribute codes that textStyle[keyword] names.
enum : uint32_t {
    kQKTextStyleAttributeBold = 1,
    kQKTextStyleAttributeCondensed = 2,
    kQKTextStyleAttributeExpanded = 3,
    kQKTextStyleAttributeItalic = 4,
    kQKTextStyleAttributeOblique = 5,
    kQKTextStyleAttributeBox = 6,
    kQKTextStyleAttributeThreeDBox = 7,
    kQKTextStyleAttributeUnderline = 8,
    kQKTextStyleAttributeStrikeout = 9,
    kQKTextStyleAttributeLink = 10,
};

// Font-cache style bits.
constexpr uint32_t kQKFontStyleBold = 1;
constexpr uint32_t kQKFontStyleItalic = 2;
constexpr uint32_t kQKFontStyleOblique = 4;
constexpr uint32_t kQKFontStyleExpanded = 8;
constexpr uint32_t kQKFontStyleCondensed = 16;
constexpr uint32_t kQKFontStylePrinter = 32; // set by callers, never derived

// A text style item that names no style.
constexpr uint16_t kQKExecErrorBadTextStyle = 346;

uint16_t QKTextStyleGetWeight(uint16_t style);
uint16_t QKTextStyleGetWidth(uint16_t style);
// The index's name; "undefined" above 9.
const char *QKTextStyleWeightName(uint16_t style);
const char *QKTextStyleWidthName(uint16_t style);
// The bits replaced when the name is one of the ten (caseless), else false and untouched.
bool QKTextStyleSetWeightByName(uint16_t &x_style, QKStringRef name);
bool QKTextStyleSetWidthByName(uint16_t &x_style, QKStringRef name);
// "italic", else "oblique", else "".
const char *QKTextStyleSlantName(uint16_t style);
// "italic" or "oblique" adds its bit (neither clears the other); false for other names.
bool QKTextStyleSetSlantByName(uint16_t &x_style, QKStringRef name);

// The attribute code of a keyword (caseless; "group" is link); otherwise 346 with the text
// as hint, and false.
bool QKFontStyleParseName(QKExecutionContext &ctx, QKStringRef name, uint32_t &r_code);
// The same without the report.
bool QKFontStyleFindName(QKStringRef name, uint32_t &r_code);
// Bold is weight exactly 7, condensed width exactly 3, expanded width exactly 7.
bool QKTextStyleHasAttribute(uint16_t style, uint32_t code);
void QKTextStyleChangeAttribute(uint16_t &x_style, uint32_t code, bool on);

uint32_t QKTextStyleToFontStyle(uint16_t style);
uint16_t QKFontStyleToTextStyle(uint32_t bits);

// Unicode White_Space.
bool QKCharIsUnicodeSpace(char16_t c);
