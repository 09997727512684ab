// The drawing core: fill or stroke a path into a bitmap under a matrix and a device clip
// rectangle, with a paint.
//
// Two routes. The native one (a solid colour or the kit's bitmap shader, with no mode or a
// cairo operator) draws straight into cairo. The general one (any other shader, or a mode
// with a per-pixel combine) has cairo rasterise the shape's coverage into an 8-bit buffer
// under the clip, builds the source a row at a time into a 32-bit span, and mixes the
// mode's combine K with the destination D by coverage c: div255(K x c + D x (255 - c)) per
// channel. A custom shader with a cairo operator renders its spans into a temporary image
// that cairo then draws natively. Source in, source out, destination in and destination
// atop change only what the shape covers (cairo alone would change the whole clip).
#pragma once

#include "platform/raster/bitmap.h"
#include "platform/raster/dash.h"
#include "platform/raster/geometry.h"
#include "platform/raster/path.h"
#include "platform/raster/shader.h"
#include "platform/raster/transfer.h"

#include <cstdint>

enum QKRasterPaintStyle : uint8_t {
    kQKRasterPaintFill,
    kQKRasterPaintStroke,
};

enum QKRasterStrokeCap : uint8_t {
    kQKRasterCapButt,
    kQKRasterCapRound,
    kQKRasterCapSquare,
};

enum QKRasterStrokeJoin : uint8_t {
    kQKRasterJoinMiter,
    kQKRasterJoinRound,
    kQKRasterJoinBevel,
};

// A mask filter changes a shape's coverage before the source is drawn through it.
enum QKRasterMaskFilter : uint8_t {
    kQKRasterMaskFilterNone,
    // Full coverage where row plus column, counted from the shape's device bounds, is odd
    // and the shape has any coverage; none elsewhere.
    kQKRasterMaskFilterStipple,
};

// A paint holds one reference to each of its shader, mode and dash effect.
class QKRasterPaint {
public:
    QKRasterPaint() = default;
    QKRasterPaint(const QKRasterPaint &other);
    QKRasterPaint &operator=(const QKRasterPaint &other);
    ~QKRasterPaint();

    // Unpremultiplied colour word; its alpha also scales a shader's pixels.
    uint32_t color = 0xFF000000;
    bool antialias = true;
    QKRasterPaintStyle style = kQKRasterPaintFill;
    float strokeWidth = 1;
    float miterLimit = 10;
    QKRasterStrokeCap cap = kQKRasterCapButt;
    QKRasterStrokeJoin join = kQKRasterJoinMiter;
    // How images drawn with the paint are sampled.
    QKRasterFilter filter = kQKRasterFilterNearest;
    QKRasterMaskFilter maskFilter = kQKRasterMaskFilterNone;

    QKRasterShader *shader() const { return m_shader; }
    QKRasterTransferMode *mode() const { return m_mode; }
    QKRasterDashEffect *dash() const { return m_dash; }
    // Each retains the new object and releases the old; null clears.
    void setShader(QKRasterShader *shader);
    void setMode(QKRasterTransferMode *mode);
    void setDash(QKRasterDashEffect *dash);

private:
    QKRasterShader *m_shader = nullptr;
    QKRasterTransferMode *m_mode = nullptr;
    QKRasterDashEffect *m_dash = nullptr;
};

// Draws the path (user space) mapped by the matrix into the bitmap, limited to the clip
// (device pixels, further limited to the bitmap). True when drawn or when there was nothing
// to draw; false when the bitmap has no pixels or the area to draw is wider or taller than
// cairo's 32767, the matrix has perspective or a point or stroke setting is not finite (or
// a negative width), memory runs out, or the shader's set-up fails (nothing is drawn then).
// A stroke of width 0 draws nothing.
bool QKRasterDrawPath(const QKRasterBitmap &target, const QKRasterPath &path, const QKRasterMatrix &matrix,
                      const QKRasterIRect &clip, const QKRasterPaint &paint);
// The whole clip (as a rectangle path under the identity).
bool QKRasterDrawPaint(const QKRasterBitmap &target, const QKRasterIRect &clip, const QKRasterPaint &paint);

class QKRasterClipStack;

// The clip of a draw: a device rectangle of the target and, when stack is not null, also
// the clip in force of that stack shifted by (dx, dy) into the target's pixels (replayed
// into cairo only when it is more than its bounds). rect lies inside the stack's shifted
// bounds.
struct QKRasterDrawClip {
    QKRasterIRect rect;
    const QKRasterClipStack *stack;
    int32_t dx, dy;
};

// QKRasterDrawPath under a clip that may be more than a rectangle.
bool QKRasterDrawPathClipped(const QKRasterBitmap &target, const QKRasterPath &path, const QKRasterMatrix &matrix,
                             const QKRasterDrawClip &clip, const QKRasterPaint &paint);
// An 8-bit bitmap whose top-left pixel lies at device (x, y) of the target, each value
// scaling the paint (its shader under the matrix; style, stroke and antialias unused). The
// paint's mask filter applies to these values.
bool QKRasterDrawCoverage(const QKRasterBitmap &target, const QKRasterBitmap &coverage, int32_t x, int32_t y,
                          const QKRasterMatrix &matrix, const QKRasterDrawClip &clip, const QKRasterPaint &paint);
// The path filled (the paint's antialias) with its coverage scaled by the alpha of the
// shader's pixels: an 8-bit image drawn as the coverage of a paint. The shader's local
// matrix maps its bitmap into user space.
bool QKRasterDrawPathMasked(const QKRasterBitmap &target, const QKRasterPath &path, const QKRasterMatrix &matrix,
                            const QKRasterDrawClip &clip, const QKRasterBitmapShader &coverage,
                            const QKRasterPaint &paint);
