// Fonts as drawing measures and draws text with them.
//
// Minimal form (fonts): fonts and text drawing through GDI are not built: a run measures zero
// wide with no ascent or descent, and drawing it draws nothing.
#pragma once

#include "graphics/gfx/context.h"

#include <cstdint>

struct QKString;

class QKFont {
public:
    // The run's width under the transform, in user space.
    float measureTextRange(const QKString *text, uint32_t start, uint32_t length,
                           const QKGfxAffineTransform &transform) const;
    int32_t getAscent() const { return 0; }
    int32_t getDescent() const { return 0; }
};

// Draws the run with its baseline at y.
void QKFontDrawText(QKGfxContextRef context, float x, int16_t y, const QKString *text, uint32_t start,
                    uint32_t length, QKFont *font, bool rtl, bool segmented);
