// The engine path's own anti-aliased fill and stroke, without the graphics layer: paths are
// flattened into closed contours, the contours scan-converted into cells of coverage on a
// 128 x 128 sub-pixel grid, and the coverage handed row by row to a span combiner.
#pragma once

#include "graphics/engine_path.h"
#include "util/geometry.h"

#include <cstdint>

// The painter the rasteriser drives; a combiner's own state follows these slots.
struct QKSpanCombiner {
    // Once before any coverage, with the clip's top row.
    void (*begin)(QKSpanCombiner *self, int32_t row);
    // Before each row with coverage: the rows since the previous call (the first time, since
    // the clip's top row).
    void (*advance)(QKSpanCombiner *self, int32_t rows);
    // Columns first up to end, one coverage; may be empty or carry coverage 0.
    void (*blend_run)(QKSpanCombiner *self, int32_t first, int32_t end, uint8_t coverage);
    // Columns first up to end, a coverage byte each (the first for first). Null: runs only.
    void (*blend_span)(QKSpanCombiner *self, int32_t first, int32_t end, const uint8_t *coverage);
    // Once after the last row.
    void (*end)(QKSpanCombiner *self);
};

// Closed contours one after another, each ending on its first point; both arrays are the C
// heap's, freed with QKPathOutlineFree.
struct QKPathOutline {
    uint32_t contour_count;
    int32_t *counts;
    QKPathPoint *points;
};

void QKPathOutlineFree(QKPathOutline &outline);

// Cap values (bits 0-1 of cap_flags) and the butt overrides of an open sub-path's ends.
constexpr uint16_t kQKPathCapButt = 1;
constexpr uint16_t kQKPathCapRound = 2;
constexpr uint16_t kQKPathCapSquare = 3;
constexpr uint16_t kQKPathCapButtStart = 4;
constexpr uint16_t kQKPathCapButtEnd = 8;
constexpr uint16_t kQKPathJoinRound = 0;
constexpr uint16_t kQKPathJoinMiter = 1;
constexpr uint16_t kQKPathJoinBevel = 2;

struct QKPathStrokeStyle {
    int16_t style;      // 1: dashed
    uint16_t width;     // 1/256 pixel
    uint16_t cap_flags;
    uint16_t join;
    double miter_limit;
    uint16_t dash_count;
    const uint8_t *dashes; // whole pixels, drawn and skipped in turn
};

// Column and row are the pixel's + 32768; area (twice the trapezoid) and cover in 1/128
// pixel.
struct QKRasterCell {
    uint16_t column;
    uint16_t row;
    int16_t area;
    int16_t cover;
};
static_assert(sizeof(QKRasterCell) == 8, "cells are packed in 8 bytes");

// Each answers false, with nothing allocated, when an allocation fails or the style is not
// one of the listed caps and joins. A stroke of width 0 is an empty outline.
bool QKPathFlattenForFill(const uint8_t *commands, const QKPathPoint *points, QKPathOutline &r_outline);
bool QKPathFlattenForStroke(const uint8_t *commands, const QKPathPoint *points, const QKPathStrokeStyle &style,
                            QKPathOutline &r_outline);
bool QKPathFlattenDashed(const uint8_t *commands, const QKPathPoint *points, const QKPathStrokeStyle &style,
                         QKPathOutline &r_outline);

// Scan-converts the outline inside the clip and drives the combiner; when the cell buffer
// cannot be made or grow, the combiner receives nothing.
void QKPathRasterise(QKSpanCombiner *combiner, const QKRectangle &clip, const QKPathOutline &outline, bool even_odd);
// Sorts by row, then column.
void QKRasterCellsSort(QKRasterCell *cells, uint32_t count);
// The shared cell buffer's capacity in cells (0 before the first rasterisation).
uint32_t QKRasterCellBufferCapacity();

// The engine path's fill (non-zero or even-odd) and stroke (non-zero); false when the path
// could not be flattened, and then nothing is drawn.
bool QKPathFill(const QKPath *path, QKSpanCombiner *combiner, const QKRectangle &clip, bool even_odd);
bool QKPathStroke(const QKPath *path, QKSpanCombiner *combiner, const QKRectangle &clip,
                  const QKPathStrokeStyle &style);
