#include "graphics/gfx/blur.h"

#include "foundation/value.h"
#include "platform/raster/bitmap.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Where one output row goes: consecutive bytes, or down a column of the transposed output.
struct RowOut {
    uint8_t *base;
    size_t step;
    void put(size_t i, uint32_t v) const { base[i * step] = uint8_t(v); }
};

// The running sum of one box pass over a row: output i (0 <= i < width + d) is
// kernel(S, first, last) where S is the sum of source samples i - d .. i that exist, first the
// sample i - d and last the sample i (0 where absent). The middle, where every sample of the
// window exists, is unrolled sixteen samples at a time.
template <typename Kernel>
inline void RunRow(const uint8_t *src, uint32_t width, uint32_t d, const RowOut &out, size_t offset,
                   const Kernel &kernel) {
    size_t total = size_t(width) + d;
    uint32_t sum = 0;
    size_t i = 0;
    // Filling: the window's far end is still before the row.
    size_t fill_end = d < width ? d : width;
    for (; i < fill_end; i++) {
        sum += src[i];
        out.put(offset + i, kernel(sum, 0u, uint32_t(src[i])));
    }
    if (d < width) {
        // i == d: the window's first sample is source 0.
        size_t middle_end = width;
        if (i < middle_end) {
            sum += src[i];
            out.put(offset + i, kernel(sum, uint32_t(src[0]), uint32_t(src[i])));
            i++;
        }
        if (out.step == 1) {
            uint8_t *dst = out.base + offset;
            for (; i + 16 <= middle_end; i += 16) {
#define QK_BLUR_STEP(k)                                                                                      \
    {                                                                                                        \
        size_t n = i + (k);                                                                                  \
        sum += uint32_t(src[n]) - src[n - d - 1];                                                            \
        dst[n] = uint8_t(kernel(sum, uint32_t(src[n - d]), uint32_t(src[n])));                               \
    }
                QK_BLUR_STEP(0) QK_BLUR_STEP(1) QK_BLUR_STEP(2) QK_BLUR_STEP(3)
                QK_BLUR_STEP(4) QK_BLUR_STEP(5) QK_BLUR_STEP(6) QK_BLUR_STEP(7)
                QK_BLUR_STEP(8) QK_BLUR_STEP(9) QK_BLUR_STEP(10) QK_BLUR_STEP(11)
                QK_BLUR_STEP(12) QK_BLUR_STEP(13) QK_BLUR_STEP(14) QK_BLUR_STEP(15)
#undef QK_BLUR_STEP
            }
        }
        for (; i < middle_end; i++) {
            sum += uint32_t(src[i]) - src[i - d - 1];
            out.put(offset + i, kernel(sum, uint32_t(src[i - d]), uint32_t(src[i])));
        }
    } else {
        // A window wider than the row: for d >= width every output up to d sees the row
        // from 0; the ones before d were written by the filling loop.
        for (; i <= d && i < total; i++)
            out.put(offset + i, kernel(sum, i == d ? uint32_t(src[0]) : 0u, 0u));
    }
    // Draining: the window's near end is past the row.
    for (; i < total; i++) {
        sum -= src[i - d - 1];
        uint32_t first = i - d < width ? uint32_t(src[i - d]) : 0u;
        out.put(offset + i, kernel(sum, first, 0u));
    }
}

template <typename Kernel>
uint32_t RunPass(uint32_t lead, uint32_t trail, uint32_t d, const uint8_t *source, uint32_t source_row_bytes,
                 uint8_t *destination, uint32_t width, uint32_t height, bool transpose, const Kernel &kernel) {
    uint64_t out_width = uint64_t(width) + d + lead + trail;
    if (out_width > UINT32_MAX)
        return 0;
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t *src = source + size_t(y) * source_row_bytes;
        RowOut out = transpose ? RowOut{destination + y, height} : RowOut{destination + size_t(y) * out_width, 1};
        for (uint32_t k = 0; k < lead; k++)
            out.put(k, 0);
        RunRow(src, width, d, out, lead, kernel);
        for (uint32_t k = 0; k < trail; k++)
            out.put(size_t(lead) + width + d + k, 0);
    }
    return uint32_t(out_width);
}

} // namespace

uint32_t QKGfxBoxBlurPass(uint32_t right_radius, uint32_t left_radius, const uint8_t *source,
                          uint32_t source_row_bytes, uint8_t *destination, uint32_t width, uint32_t height,
                          bool transpose) {
    uint64_t d = uint64_t(left_radius) + right_radius;
    if (uint64_t(width) + 2 * uint64_t(left_radius > right_radius ? left_radius : right_radius) > UINT32_MAX)
        return 0;
    uint32_t scale = uint32_t((uint64_t(1) << 24) / (d + 1));
    uint32_t lead = right_radius > left_radius ? right_radius - left_radius : 0;
    uint32_t trail = left_radius > right_radius ? left_radius - right_radius : 0;
    return RunPass(lead, trail, uint32_t(d), source, source_row_bytes, destination, width, height, transpose,
                   [scale](uint32_t sum, uint32_t, uint32_t) { return (sum * scale) >> 24; });
}

uint32_t QKGfxBoxBlurInterpolatedPass(uint8_t outer_weight, uint32_t radius, const uint8_t *source,
                                      uint32_t source_row_bytes, uint8_t *destination, uint32_t width,
                                      uint32_t height, bool transpose) {
    if (uint64_t(width) + 2 * uint64_t(radius) > UINT32_MAX)
        return 0;
    // Radius 0 has no inner box to blend with: the pass is a copy, as the plain pass is.
    if (radius == 0)
        return QKGfxBoxBlurPass(0, 0, source, source_row_bytes, destination, width, height, transpose);
    uint32_t d = 2 * radius;
    uint32_t inner = 255u - outer_weight, outer = outer_weight;
    inner += inner >> 7;
    outer += outer >> 7;
    // inner + outer is 256, so T x inner_scale + S x outer_scale stays below 255 x 2^24.
    uint32_t inner_scale = uint32_t((uint64_t(inner) << 16) / (d - 1));
    uint32_t outer_scale = uint32_t((uint64_t(outer) << 16) / (d + 1));
    return RunPass(0, 0, d, source, source_row_bytes, destination, width, height, transpose,
                   [inner_scale, outer_scale](uint32_t sum, uint32_t first, uint32_t last) {
                       return ((sum - first - last) * inner_scale + sum * outer_scale) >> 24;
                   });
}

bool QKGfxMaskSpread(const uint8_t *source, uint32_t source_row_bytes, uint8_t *destination, uint32_t x_radius,
                     uint32_t y_radius, uint32_t width, uint32_t height, uint32_t &r_width, uint32_t &r_height) {
    if (x_radius > 254 || y_radius > 254 || (height > 0 && source_row_bytes < width))
        return false;
    uint64_t out_width = uint64_t(width) + 2 * x_radius, out_height = uint64_t(height) + 2 * y_radius;
    size_t area = 0;
    if (out_width > UINT32_MAX || out_height > UINT32_MAX ||
        !QKRasterSizeMultiply(size_t(out_width), size_t(out_height), area) || out_width != size_t(out_width) ||
        out_height != size_t(out_height))
        return false;
    uint32_t sx = x_radius, sy = y_radius, w = uint32_t(out_width), h = uint32_t(out_height);
    // Distances along each row to its nearest covered pixel, capped at 255 (no solid radius
    // reaches that far); rows without coverage, the padding ones included, stay 255.
    uint8_t *distance = nullptr;
    if (area > 0 && !QKMemoryAllocate(area, distance))
        return false;
    if (area > 0)
        std::memset(distance, 255, area);
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t *src = source + size_t(y) * source_row_bytes;
        uint8_t *row = distance + size_t(y + sy) * w;
        int64_t previous = -1;
        for (uint32_t i = 0; i < width; i++) {
            if (src[i] == 0)
                continue;
            int64_t c = int64_t(i) + sx;
            if (previous < 0) {
                for (int64_t j = 0; j < c; j++)
                    row[j] = uint8_t(c - j < 255 ? c - j : 255);
            } else {
                // Between two covered pixels: counting up from the left one, then down to the
                // right one, meeting at the middle.
                int64_t f = c - previous, half = (f + 1) / 2;
                for (int64_t j = previous; j < previous + half; j++)
                    row[j] = uint8_t(j - previous < 255 ? j - previous : 255);
                for (int64_t j = previous + half; j < c; j++)
                    row[j] = uint8_t(c - j < 255 ? c - j : 255);
            }
            previous = c;
        }
        if (previous >= 0)
            for (int64_t j = previous; j < int64_t(w); j++)
                row[j] = uint8_t(j - previous < 255 ? j - previous : 255);
    }

    if (area > 0)
        std::memset(destination, 0, area);
    if (sx > 0 && sy > 0) {
        // A covered pixel at horizontal distance a and vertical distance v lies strictly
        // inside the ellipse when sy^2 a^2 + sx^2 v^2 < sx^2 sy^2: two tables of squares
        // instead of square roots.
        uint32_t a[256], b[256];
        for (uint32_t i = 0; i < 255; i++) {
            a[i] = sy * sy * i * i;
            b[i] = sx * sx * i * i;
        }
        a[255] = b[255] = UINT32_MAX;
        uint32_t threshold = sx * sx * sy * sy;
        for (uint32_t y = 0; y < h; y++) {
            uint8_t *out = destination + size_t(y) * w;
            // Only rows within sy - 1 of y can qualify (b[sy] is the threshold), and only the
            // rows that came from the source hold distances.
            int64_t first = int64_t(y) - (sy - 1), last = int64_t(y) + (sy - 1);
            if (first < int64_t(sy))
                first = sy;
            if (last > int64_t(sy) + height - 1)
                last = int64_t(sy) + height - 1;
            for (int64_t r = first; r <= last; r++) {
                uint32_t v = uint32_t(r > int64_t(y) ? r - y : y - r);
                uint32_t limit = threshold - b[v];
                const uint8_t *dist = distance + size_t(r) * w;
                for (uint32_t x = 0; x < w; x++)
                    out[x] |= a[dist[x]] < limit ? 255 : 0;
            }
        }
    } else if (sy > 0) {
        // No horizontal reach: a covered pixel of the same column within sy - 1 rows.
        for (uint32_t y = 0; y < h; y++) {
            uint8_t *out = destination + size_t(y) * w;
            int64_t first = int64_t(y) - (sy - 1), last = int64_t(y) + (sy - 1);
            if (first < int64_t(sy))
                first = sy;
            if (last > int64_t(sy) + height - 1)
                last = int64_t(sy) + height - 1;
            for (int64_t r = first; r <= last; r++) {
                const uint8_t *dist = distance + size_t(r) * w;
                for (uint32_t x = 0; x < w; x++)
                    out[x] |= dist[x] == 0 ? 255 : 0;
            }
        }
    } else {
        // No vertical reach: a covered pixel of the same row closer than sx (with sx also
        // 0, the pixel itself).
        uint32_t reach = sx > 0 ? sx : 1;
        for (size_t k = 0; k < area; k++)
            destination[k] = distance[k] < reach ? 255 : 0;
    }
    if (distance != nullptr)
        QKMemoryDeallocate(distance);
    r_width = w;
    r_height = h;
    return true;
}

namespace {

// A size in pixels: its magnitude, NaN as 0.
double SizeMagnitude(float size) { return std::isnan(size) ? 0.0 : std::fabs(double(size)); }

double SpreadFraction(float spread) {
    if (!(spread > 0.0f))
        return 0.0;
    return spread < 1.0f ? double(spread) : 1.0;
}

struct AxisRadii {
    uint32_t solid, blur;
    uint8_t weight;
};

bool ComputeAxis(float size_value, float spread_value, AxisRadii &r_axis) {
    double size = SizeMagnitude(size_value);
    double solid = std::floor(size * SpreadFraction(spread_value));
    if (solid > 254)
        solid = 254;
    double rest = size - solid;
    double blur = std::ceil(rest);
    // Infinite or absurd sizes cannot make bounds; they fail like an allocation.
    if (!(blur <= double(INT32_MAX)))
        return false;
    double weight = 255.0 - std::floor((blur - rest) * 255.0 + 0.5);
    r_axis = {uint32_t(solid), uint32_t(blur), uint8_t(weight)};
    return true;
}

// Three passes over rows, the third transposing; answers the output width.
uint32_t BlurAxis(const AxisRadii &axis, const uint8_t *source, uint32_t source_row_bytes, uint8_t *first,
                  uint8_t *second, uint32_t width, uint32_t height, uint8_t *&r_result) {
    uint32_t r1 = (axis.blur + 2) / 3;
    uint32_t r2 = (axis.blur - r1 + 1) / 2;
    uint32_t r3 = axis.blur - r1 - r2;
    uint32_t radii[3] = {r1, r2, r3};
    uint8_t *targets[3] = {first, second, first};
    const uint8_t *in = source;
    uint32_t in_row_bytes = source_row_bytes;
    for (int pass = 0; pass < 3; pass++) {
        bool transpose = pass == 2;
        if (axis.weight == 255)
            width = QKGfxBoxBlurPass(radii[pass], radii[pass], in, in_row_bytes, targets[pass], width, height,
                                     transpose);
        else
            width = QKGfxBoxBlurInterpolatedPass(axis.weight, radii[pass], in, in_row_bytes, targets[pass], width,
                                                 height, transpose);
        in = targets[pass];
        in_row_bytes = width;
    }
    r_result = targets[2];
    return width;
}

} // namespace

bool QKGfxBlurMaskWithSpread(const QKGfxBlurRequest &request) {
    QKRasterMask &destination = *request.destination;
    const QKRasterMask &source = *request.source;
    destination = {nullptr, {0, 0, 0, 0}, 0};
    AxisRadii x_axis, y_axis;
    if (!ComputeAxis(request.xSize, request.xSpread, x_axis) || !ComputeAxis(request.ySize, request.ySpread, y_axis))
        return false;
    int64_t source_width = int64_t(source.bounds.right) - source.bounds.left;
    int64_t source_height = int64_t(source.bounds.bottom) - source.bounds.top;
    if (source_width < 0 || source_height < 0)
        return false;
    int64_t grow_x = int64_t(x_axis.solid) + x_axis.blur, grow_y = int64_t(y_axis.solid) + y_axis.blur;
    int64_t left = source.bounds.left - grow_x, right = source.bounds.right + grow_x;
    int64_t top = source.bounds.top - grow_y, bottom = source.bounds.bottom + grow_y;
    if (left < INT32_MIN || top < INT32_MIN || right > INT32_MAX || bottom > INT32_MAX)
        return false;
    uint32_t width = uint32_t(right - left), height = uint32_t(bottom - top);
    destination.bounds = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    destination.rowBytes = width;
    if (source.image == nullptr)
        return true;
    if (source_height > 0 && int64_t(source.rowBytes) < source_width)
        return false;
    size_t area = 0;
    if (!QKRasterSizeMultiply(width, height, area))
        return false;
    if (area == 0)
        return true;
    uint8_t *first = QKRasterMaskAllocImage(area);
    uint8_t *second = first != nullptr ? QKRasterMaskAllocImage(area) : nullptr;
    if (second == nullptr) {
        QKRasterMaskFreeImage(first);
        return false;
    }

    const uint8_t *in = source.image;
    uint32_t in_row_bytes = source.rowBytes, in_width = uint32_t(source_width), in_height = uint32_t(source_height);
    uint8_t *work = first, *other = second;
    if (x_axis.solid != 0 || y_axis.solid != 0) {
        if (!QKGfxMaskSpread(in, in_row_bytes, first, x_axis.solid, y_axis.solid, in_width, in_height, in_width,
                             in_height)) {
            QKRasterMaskFreeImage(first);
            QKRasterMaskFreeImage(second);
            return false;
        }
        in = first;
        in_row_bytes = in_width;
        work = second;
        other = first;
    }
    uint8_t *result = nullptr;
    // Horizontal passes end transposed: the columns are rows of in_height samples.
    uint32_t columns = BlurAxis(x_axis, in, in_row_bytes, work, other, in_width, in_height, result);
    uint8_t *next = result == first ? second : first;
    BlurAxis(y_axis, result, in_height, next, result, in_height, columns, result);
    QKRasterMaskFreeImage(result == first ? second : first);
    destination.image = result;
    return true;
}
