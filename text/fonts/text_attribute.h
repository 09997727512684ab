// Text attribute values as text: the alignment words and the text style list ("plain", or
// comma-separated keywords: weight, slant, box, threedbox, underline, strikeout, link, width).
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

enum QKTextAttribute : uint32_t {
    kQKTextAttributeTextAlign,
    kQKTextAttributeTextStyle,
};

// Alignment codes 0-3 as "left", "center", "right", "justify" (others as empty); a style word
// as "plain" when exactly 85, else its keywords. False only when memory runs out.
bool QKTextAttributeFormat(QKTextAttribute attribute, uint32_t value, QKStringRef &r_text);
// A style list: empty text is 0 (no style); otherwise from 85, item by item (leading white
// space skipped), "plain" and "mixed" resetting to 85. An unknown item reports 346 with it as
// the hint and answers false, the word keeping what came before it.
bool QKTextAttributeParse(QKExecutionContext &ctx, QKStringRef text, uint16_t &r_style);
// The same without a context: false at the first unknown item.
bool QKTextAttributeParseStyle(QKStringRef text, uint16_t &r_style);
