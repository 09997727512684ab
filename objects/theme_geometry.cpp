/*
 * Splits a bar into arrows, tracks and thumb, then answers hit tests and part lookups from the
 * finished layout. Positions are worked out along the bar in 64 bits and narrowed only when a
 * rectangle is made, so one set of sums serves both directions. Nothing is kept between calls, so
 * a layout must be made again when the bar or its range changes.
 */
#include "objects/theme_geometry.h"

#include <cmath>

namespace {

int16_t Coordinate(int64_t v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
// A negative length, such as track_after's when the thumb runs past the track, becomes an empty
// rectangle.
uint16_t Extent(int64_t v) {
    return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
}
// A double rounded down into 32 bits (NaN gives 0).
int64_t Floor(double v) {
    if (!(v == v))
        return 0;
    v = std::floor(v);
    // Clamping comes before the cast because converting an out-of-range double to an integer is
    // undefined.
    return v < -2147483648.0 ? -2147483648LL : v > 2147483647.0 ? 2147483647LL : int64_t(v);
}

// A rectangle along the bar: from `at` for `along`, across the bar's whole thickness.
QKRectangle Along(const QKRectangle &bar, bool vertical, int64_t at, int64_t along) {
    if (vertical)
        return QKRectangle{bar.x, Coordinate(bar.y + at), bar.width, Extent(along)};
    return QKRectangle{Coordinate(bar.x + at), bar.y, Extent(along), bar.height};
}

bool Inside(const QKRectangle &r, int16_t x, int16_t y) {
    // Right and bottom edges are excluded, so adjoining parts never share a point and an empty one
    // holds none.
    return x >= r.x && y >= r.y && int32_t(x) < int32_t(r.x) + r.width && int32_t(y) < int32_t(r.y) + r.height;
}

} // namespace

QKThemeScrollbarLayout QKThemeScrollbarLayoutMake(const QKRectangle &rect, bool vertical, bool disabled,
                                                  const double *range, int32_t min_thumb, bool proportional) {
    QKThemeScrollbarLayout layout = {};
    int64_t g = vertical ? rect.width : rect.height;
    int64_t f = vertical ? rect.height : rect.width;
    if (2 * g >= f) {
        layout.too_short = true;
        int64_t half = f / 2;
        layout.end_arrow = Along(rect, vertical, 0, half);
        layout.start_arrow = Along(rect, vertical, half, f - half);
        layout.track_before = layout.thumb = layout.track_after = Along(rect, vertical, half, 0);
        return layout;
    }
    int64_t l = f - 2 * g;
    double start = range != nullptr ? range[0] : 0, position = range != nullptr ? range[1] : 0;
    double end = range != nullptr ? range[2] : 0, size = range != nullptr ? range[3] : 0;
    // These defaults, an empty thumb at the track's end, stand for a disabled bar, an empty range
    // or a null one.
    int64_t offset = l, length = 0;
    double span = end - start;
    if (!disabled && span != 0) {
        int64_t u = min_thumb;
        // With l = 200, range {0, 50, 100, 25} and min_thumb 10, v is 50; a proportional thumb
        // gets offset 100 and length 50.
        double v = std::ceil(double(l) * size / span);
        if (v >= double(u) && proportional) {
            offset = Floor((position - start) * double(l) / span);
            length = Floor(v);
        } else {
            // The thumb travels over the track less its own length while the value goes over
            // the range less the thumb size; a thumb that fills the range stays at the start.
            double travel = span - (start >= end ? -size : size);
            // With the same range and a fixed thumb of 20, travel is 75 and offset 50 * 180 / 75 =
            // 120; position 75 gives 180, flush with the track's end.
            offset = travel != 0 ? Floor((position - start) * double(l - u) / travel) : 0;
            length = u;
        }
        if (l < length)
            offset = l, length = 0;
    }
    layout.start_arrow = Along(rect, vertical, 0, g);
    layout.end_arrow = Along(rect, vertical, f - g, g);
    layout.track_before = Along(rect, vertical, g, offset);
    layout.thumb = Along(rect, vertical, g + offset, length);
    layout.track_after = Along(rect, vertical, g + offset + length, l - length - offset);
    return layout;
}

uint32_t QKThemeScrollbarHitTest(const QKThemeScrollbarLayout &layout, int16_t x, int16_t y) {
    if (Inside(layout.end_arrow, x, y))
        return layout.too_short ? 2 : 3;
    if (Inside(layout.track_after, x, y))
        return 5;
    if (Inside(layout.thumb, x, y))
        return 6;
    if (Inside(layout.track_before, x, y))
        return 4;
    if (Inside(layout.start_arrow, x, y))
        return layout.too_short ? 3 : 2;
    return 0;
}

QKRectangle QKThemeScrollbarPartRect(const QKThemeScrollbarLayout &layout, uint32_t part, const QKRectangle &rect) {
    switch (part) {
    case 2: return layout.start_arrow;
    case 3: return layout.end_arrow;
    case 4: return layout.track_before;
    case 5: return layout.track_after;
    case 6: return layout.thumb;
    default: return QKRectangle{rect.x, rect.y, 0, 0};
    }
}

int32_t QKThemeProgressFill(const double *range, int32_t length) {
    if (range == nullptr || length <= 0)
        return 0;
    double span = range[2] - range[0];
    if (span == 0)
        return 0;
    // Range {20, 50, 120} over length 200 fills 30 * 200 / 100 = 60.
    int64_t fill = Floor((range[1] - range[0]) * double(length) / span);
    return int32_t(fill < 0 ? 0 : fill > length ? length : fill);
}
