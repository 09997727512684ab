// Text in the graphics layer: UTF-16 runs measured and drawn through the platform's text
// provider (GDI on Windows), and the cache of measured widths. Lengths are in bytes, twice
// the number of code units.
#pragma once

#include "graphics/gfx/context.h"
#include "graphics/gfx/geometry.h"
#include "graphics/gfx/path.h"

#include <cstdint>

// A font as the caller hands it in.
struct QKGfxFont {
    void *handle = nullptr;     // the platform font
    uint16_t size = 0;          // pixels
    uint16_t fixed_advance = 0; // pixels; 0 for a proportional font
    int32_t ascent = 0;         // not read here
    int32_t descent = 0;        // not read here
    uint8_t flags = 0;          // bit 0: realised with printer metrics
};

// The run's advance width in user space under the transform's scale; 0 for an empty run.
float QKGfxMeasureText(QKGfxContextRef context, const char16_t *text, uint32_t length, const QKGfxFont &font,
                       const QKGfxAffineTransform &transform);
// Draws the run with its baseline origin at (x, y) in user space.
void QKGfxContextDrawText(QKGfxContextRef context, const char16_t *text, uint32_t length, float x, float y,
                          const QKGfxFont &font, bool rtl);
// The run's glyph outlines, origin on the baseline, as an immutable path.
bool QKGfxTextCreateOutlinePath(uint32_t length, const char16_t *text, const QKGfxFont &font, QKGfxPathRef &r_path);

bool QKGfxTextCacheInitialize();
void QKGfxTextCacheFinalize();
void QKGfxTextCacheFlush();
