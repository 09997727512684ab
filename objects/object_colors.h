// What the object's colour, pattern and text attribute accessors share with their callers
// (the members are in object.h): the slots, the shade table, the shared patterns and the
// text style value type. Colour properties travel as "Interface.NamedColor" records
// (script/interface_named_color.h); a null name is a colour given as numbers, an empty one
// unset.
#pragma once

#include "foundation/foundation.h"
#include "script/exec_type_info.h"
#include "script/interface_named_color.h"
#include "util/color.h"

#include <cstdint>

class QKObject;
struct QKPattern;
class QKExecutionContext;

// Colour slots.
enum : uint32_t {
    kQKColorSlotFore = 0,
    kQKColorSlotBack = 1,
    kQKColorSlotHilite = 2,
    kQKColorSlotBorder = 3,
    kQKColorSlotTop = 4,
    kQKColorSlotBottom = 5,
    kQKColorSlotShadow = 6,
    kQKColorSlotFocus = 7,
    kQKColorSlotCount = 8,
};

// Property ids of the slot properties: slot n is first + n.
constexpr uint32_t kQKPropertyFirstPixel = 229;
constexpr uint32_t kQKPropertyFirstColor = 237;
constexpr uint32_t kQKPropertyFirstPattern = 246;

// Pattern ids below this, from scripts, are built-in patterns, stored with it added.
constexpr uint32_t kQKBuiltinPatternBase = 136;

// Execution errors.
constexpr uint16_t kQKExecErrorBadPattern = 359;

// The seven shades that control drawing uses; entries 1-6 carry pixels after a refresh.
constexpr uint32_t kQKShadeColorCount = 7;
extern QKColor QKshadecolors[kQKShadeColorCount];
// Recomputes the pixels of entries 1-6 (the look and feel changed).
void QKObjectRefreshShadeColors();

// "Interface.TextStyle": the 16-bit text style word as text. Parse: empty gives 0; else
// from plain, comma-separated items (leading blanks skipped, trailing kept): weight and
// width names, "oblique", "italic", "plain" or "mixed" (back to plain), "box" and
// "threedbox" (each clears the other), "underline", "strikeout", "group" or "link"; any
// other item is 346 and ends the parse. Format: "plain" for 85, empty for 0, else the items
// in the order weight, slant, box, threedbox, underline, strikeout, link, width.
bool QKObjectParseTextStyle(QKExecutionContext &ctx, QKStringRef text, uint16_t &r_style);
bool QKObjectFormatTextStyle(uint16_t style, QKStringRef &r_text);
extern const QKExecCustomTypeInfo kQKObjectTextStyleTypeInfo;
