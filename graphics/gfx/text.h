// Text in the graphics layer: UTF-16 runs measured and drawn through the platform's text
// provider (GDI on Windows), and the cache of measured widths. Lengths are in bytes, twice
// the number of code units.
#pragma once

#include "graphics/gfx/context.h"
#include "graphics/gfx/geometry.h"
#include "graphics/gfx/path.h"
#include "graphics/gfx/cache.h"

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

constexpr uint8_t kQKGfxFontPrinterMetrics = 1 << 0;

// The text-measure cache's bounds.
constexpr uint32_t kQKGfxTextCacheSlots = 65535;
constexpr uint32_t kQKGfxTextCacheMaximumEntries = 32767;
constexpr uint32_t kQKGfxTextCacheByteBudget = 0xFFFF00;
// Longer runs are measured each time, not cached.
constexpr uint32_t kQKGfxTextCacheLongestRun = 65535;

// The run's advance width in user space under the transform's scale; 0 for an empty run.
float QKGfxMeasureText(QKGfxContextRef context, const char16_t *text, uint32_t length, const QKGfxFont &font,
                       const QKGfxAffineTransform &transform);
// Draws the run with its baseline origin at (x, y) in user space.
void QKGfxContextDrawText(QKGfxContextRef context, const char16_t *text, uint32_t length, float x, float y,
                          const QKGfxFont &font, bool rtl);
// One segment of a run that is drawn segment by segment: its units and how many.
struct QKGfxTextSegment {
    const char16_t *units;
    uint32_t count;
};
// Draws the segments one after another, the first with its baseline origin at (x, y) and
// each next one at the x where the last one's advance ends (measured under the context's
// device transform); answers the x after the last. The pixels are those of drawing each
// segment with QKGfxContextDrawText at those places; over opaque pixels neighbouring
// segments share one bitmap section and one platform call.
float QKGfxContextDrawTextSegments(QKGfxContextRef context, const QKGfxTextSegment *segments, uint32_t count, float x,
                                   float y, const QKGfxFont &font, bool rtl);
// The run's glyph outlines, origin on the baseline, as an immutable path.
bool QKGfxTextCreateOutlinePath(uint32_t length, const char16_t *text, const QKGfxFont &font, QKGfxPathRef &r_path);

// The text-measure cache; initialising again keeps the cache there is. The generator that
// picks evicted entries is seeded from the time when the cache is made.
bool QKGfxTextCacheInitialize();
void QKGfxTextCacheFinalize();
void QKGfxTextCacheFlush();
// The cache itself (null when there is none), for inspection.
QKGfxCacheRef QKGfxTextGetMeasureCache();

// The two memory device contexts of the installed provider (the first measures, the second
// draws glyph runs), made once: again only after finalising. False without a provider or
// when either cannot be made.
bool QKGfxTextContextsInitialize();
void QKGfxTextContextsFinalize();
// The measuring context keeps the last font it measured selected; whoever deletes a
// platform font calls this first, so that the font is not selected anywhere when it goes.
void QKGfxTextForgetFont(void *font);

// The drawing context keeps the last font it drew in selected and its bitmap section made
// for as long as the graphics context that drew last lives; the context's release calls this
// to give them back.
void QKGfxTextForgetContext(QKGfxContextRef context);

// The measure-cache key in a new block of length + 18 bytes: the text's bytes, then in the
// machine's byte order the length (32 bits), the font handle (its low 32 bits), a word of
// size & 0x3FFF with 0x8000 for printer metrics and 0x4000 for a fixed advance, and the
// transform's a and d as floats.
bool QKGfxTextCreateMeasureKey(const char16_t *text, uint32_t length, const QKGfxFont &font,
                               const QKGfxAffineTransform &transform, void *&r_key, uint32_t &r_key_length);
