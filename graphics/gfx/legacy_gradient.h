// The legacy gradient: integer, fixed-point shading of a gradient record.
//
// Gradient space measures 65535 units per gradient unit along u and v. For each sample a
// function of (u, v) gives a position, repeats / mirroring / wrapping fold it, and a ramp of
// stops gives the colour, searched from a cursor that keeps its segment from pixel to pixel.
// The context built at set-up steps u and v by integer increments across a row and down
// the rows; plain spans sample each pixel at its centre, supersampled spans (filters 1-3)
// at its quarter and three-quarter points and average the four.
//
// All stepping arithmetic wraps in 32 bits and the float-to-integer conversions saturate,
// so that huge transforms and wide spans give defined values (equal to the plain 32-bit
// ones wherever those fit).
#pragma once

#include "graphics/gfx/geometry.h"
#include "graphics/gfx/gradient.h"

#include <cstdint>

// The gradient context's painter slots, through which the graphics layer's rasteriser hands
// it coverage spans (the legacy path's rasteriser has its own, QKSpanCombiner).
struct QKGfxLegacyGradientCombiner {
    // Moves the destination down n rows.
    void (*advance_destination)(QKGfxLegacyGradientCombiner *self, int32_t n);
    // Moves the destination and any per-row state down n rows.
    void (*advance_rows)(QKGfxLegacyGradientCombiner *self, int32_t n);
    void (*reserved)(QKGfxLegacyGradientCombiner *self);
    // Composites columns first up to end, one coverage byte a column (the first for first).
    void (*span)(QKGfxLegacyGradientCombiner *self, int32_t first, int32_t end, const uint8_t *coverage);
    // Frees what span needs beyond the record.
    void (*release)(QKGfxLegacyGradientCombiner *self);
};

struct QKGfxLegacyGradientStop {
    int32_t position;  // offset × 65535, truncated
    uint32_t color;    // unpremultiplied
    uint32_t scale;    // 0xff000000 / (next position − position); 0xff00 when equal and for the last
};

struct QKGfxLegacyGradientContext {
    QKGfxLegacyGradientCombiner combiner; // first, so that a context is a span combiner
    uint32_t *destination;   // index x addresses device column x of the current span
    int32_t stride;          // pixels a row
    QKGfxLegacyGradientStop *ramp;
    uint32_t stop_count;
    int16_t origin_x, origin_y;
    uint8_t mirror;
    uint32_t repeats;
    uint8_t wrap;
    int32_t du_dx, du_dy, u_start;
    int32_t dv_dx, dv_dy, v_start;
    int32_t sample_row_length; // twice the bounds' width (supersampling)
    uint32_t *samples;         // two rows of sample_row_length unpremultiplied colours
};

// Builds the context over device bounds (normalised: non-negative width and height) for a
// gradient under the user-to-device transform M. False (nothing kept) on an allocation
// failure, a filter other than 0-3 or a function above 6.
bool QKGfxLegacyGradientContextCreate(const QKGfxGradient *gradient, QKGfxRectangle device_bounds,
                                      QKGfxAffineTransform m, QKGfxLegacyGradientContext *&r_context);
// Null is accepted.
void QKGfxLegacyGradientContextDestroy(QKGfxLegacyGradientContext *context);

// What the shader keeps between set-up and its spans, apart from the kit's own state.
struct QKGfxLegacyGradientShading {
    QKGfxGradient *gradient;  // one reference
    int32_t last_row;         // the row the context's row starts are for
    uint8_t *coverage_row;    // every byte 255, as wide as the bounds
    uint32_t coverage_length;
    QKGfxRectangle bounds;    // user space until set-up, then device space
    QKGfxLegacyGradientContext *context;
    QKGfxRectangle user_bounds; // kept for a later set-up
};

// Retains the gradient; bounds are the user-space rectangle the paint will cover.
void QKGfxLegacyGradientShadingInitialize(QKGfxLegacyGradientShading &shading, QKGfxGradient *gradient,
                                          QKGfxRectangle bounds);
void QKGfxLegacyGradientShadingFinalize(QKGfxLegacyGradientShading &shading);
// Maps the bounds to the device by M (a mirroring M leaves a negative extent, taken here as
// its absolute value with the smaller edge first), allocates the coverage row and builds
// the context. The coverage row (and the sample rows) are span_width wide when given: the
// pixels the caller will ask for, which an antialiased edge can take one past the bounds'
// rounded width and which bounds far larger than the device never exceed; else as wide as
// the mapped bounds rounded up. A later set-up (the
// shader drawn again) starts again from the user-space bounds.
bool QKGfxLegacyGradientShadingSetUp(QKGfxLegacyGradientShading &shading, QKGfxAffineTransform m,
                                     uint32_t span_width = 0);
// Fills count premultiplied pixels of device row y from column x; without a context,
// leaves them untouched. Pixels past the coverage row's length stay 0.
void QKGfxLegacyGradientShadingShadeSpan(QKGfxLegacyGradientShading &shading, int32_t x, int32_t y, uint32_t *pixels,
                                         int32_t count);
