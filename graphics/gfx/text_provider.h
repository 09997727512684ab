// The platform's text calls, as one table that the graphics layer's text code makes all its
// calls through. The Windows layer installs GDI's (platform/windows/display/gdi_text.h);
// without a provider nothing is measured (widths 0) and nothing is drawn.
//
// Handles are the platform's own (device contexts, fonts, bitmaps), opaque here. Lengths
// are in code units. Every operation answers false or null when the platform call fails.
#pragma once

#include "graphics/gfx/geometry.h"

#include <cstdint>

// Point kinds of a recorded path, GDI's values: a move starts a contour, a line or a
// cubic Bézier (three points) continues it; the close flag on a point closes the contour
// after it.
constexpr uint8_t kQKGfxTextPathClose = 0x01;
constexpr uint8_t kQKGfxTextPathLineTo = 0x02;
constexpr uint8_t kQKGfxTextPathBezierTo = 0x04;
constexpr uint8_t kQKGfxTextPathMoveTo = 0x06;

struct QKGfxTextPathPoint {
    int32_t x, y;
};

// One of the runs that draw_text_runs draws: its units, where it starts on the world x axis
// and the world x range its pixels are cut to.
struct QKGfxTextRun {
    const char16_t *text;
    uint32_t count;
    int32_t x;
    int32_t clip_left, clip_right;
};

struct QKGfxTextProvider {
    // A memory device context compatible with the screen, in advanced graphics mode (world
    // transforms honoured).
    void *(*create_context)();
    void (*delete_context)(void *dc);
    // Selects the font; answers the font it replaced (null when the selection failed).
    void *(*select_font)(void *dc, void *font);
    // A copy of the font realised at the given height (the platform's height: negative for
    // a character height of that many pixels).
    void *(*create_font_copy)(void *font, int32_t height);
    void (*delete_font)(void *font);
    // The world transform {a, b, c, d, tx, ty}.
    bool (*set_transform)(void *dc, const QKGfxAffineTransform &transform);
    // The run's extent in logical units.
    bool (*get_extent)(void *dc, const char16_t *text, uint32_t count, int32_t &r_width, int32_t &r_height);
    // The A, B and C widths of one code unit in the selected font.
    bool (*get_abc_widths)(void *dc, char16_t unit, float &r_a, float &r_b, float &r_c);
    // The A, B and C widths of count consecutive code units from first, three floats a unit
    // into r_abc, in the selected font.
    bool (*get_abc_widths_range)(void *dc, char16_t first, uint32_t count, float *r_abc);
    // The selected font's ascent and descent.
    bool (*get_metrics)(void *dc, int32_t &r_ascent, int32_t &r_descent);
    // A top-down 32-bit bitmap section of width × height pixels (rows of width words),
    // selected into the context; r_pixels points at its words. The background mode of the
    // context is made transparent.
    void *(*create_bitmap)(void *dc, uint32_t width, uint32_t height, uint32_t *&r_pixels);
    // Deselects (the context's previous bitmap back) and deletes it.
    void (*delete_bitmap)(void *dc, void *bitmap);
    // Draws the run at (0, 0) of the world space in the colour (0x00RRGGBB), top-left
    // alignment, right-to-left reading order when asked, then flushes the platform's
    // drawing into the bitmap. Left to right each unit advances by what get_extent measures
    // of it in the run, so that the run spans its extent and a run placed after it by that
    // extent continues it seamlessly.
    bool (*draw_text)(void *dc, const char16_t *text, uint32_t count, uint32_t rgb, bool rtl);
    // Draws each run as draw_text does (left to right reading order) at (x, 0) of the world
    // space, its pixels cut to world x from clip_left to clip_right, one after another in the
    // colour, then flushes.
    bool (*draw_text_runs)(void *dc, const QKGfxTextRun *runs, uint32_t count, uint32_t rgb);
    // Records the run's outlines as the context's path: drawn at (0, 0) with baseline
    // alignment and a transparent background, each advance taken from advances when given.
    bool (*record_text_path)(void *dc, const char16_t *text, uint32_t count, const int32_t *advances);
    // The recorded path: with capacity 0 the number of points, else the points and kinds
    // copied (at most capacity); -1 on failure.
    int32_t (*get_path)(void *dc, QKGfxTextPathPoint *points, uint8_t *kinds, int32_t capacity);
};

// Null removes the provider. The device contexts are made from the installed provider by
// QKGfxInitialize, so a provider goes in before it and out after QKGfxFinalize.
void QKGfxTextSetProvider(const QKGfxTextProvider *provider);
// The installed provider, or null.
const QKGfxTextProvider *QKGfxTextGetProvider();
