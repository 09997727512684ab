// The raster kit's drawing core and regions against cairo and pixman doing the same work on
// the same pixels: a solid fill at alpha 0.5, an antialiased circle, a repeating pattern, a
// per-pixel transfer through the general route, and a union of 1,000 rectangles with its
// iteration. Each side's pixels (or rectangles) are checked equal before timing. The
// rotated region row is the engine against itself on a tenth of the rows.
//
//   build/bench/bench/bench_raster_draw [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/foundation.h"
#include "platform/raster/draw.h"
#include "platform/raster/pixel.h"
#include "platform/raster/region.h"

namespace {

constexpr uint32_t kSize = 256;

// One pixel buffer seen through two views: the kit's bitmap and the cairo surface both draw
// straight into words. The vector must therefore keep its size and storage while they exist; clear
// only overwrites it in place. The destructor body drops the cairo objects before the vector
// itself is freed.
struct Canvas {
    std::vector<uint32_t> words = std::vector<uint32_t>(kSize * kSize);
    QKRasterBitmap bitmap;
    cairo_surface_t *surface = nullptr;
    cairo_t *cr = nullptr;
    Canvas() {
        bitmap.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, kSize, kSize);
        bitmap.wrapPixels(words.data());
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(words.data()),
                                                      CAIRO_FORMAT_ARGB32, kSize, kSize, kSize * 4);
        cr = cairo_create(surface);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void clear(uint32_t word) { std::fill(words.begin(), words.end(), word); }
};

QKRasterMatrix Identity() {
    QKRasterMatrix m;
    QKRasterMatrixSetIdentity(m);
    return m;
}

const QKRasterIRect kClip = {0, 0, kSize, kSize};

// Both sides' pixels after one draw each from the same start.
template <typename Engine, typename Baseline>
bool SameResult(Canvas &engine_canvas, Canvas &baseline_canvas, uint32_t start, Engine engine, Baseline baseline) {
    engine_canvas.clear(start);
    baseline_canvas.clear(start);
    engine();
    baseline();
    cairo_surface_flush(baseline_canvas.surface);
    return engine_canvas.words == baseline_canvas.words;
}

void SolidFill(benchmark::State &state) {
    Canvas mine, theirs;
    QKRasterPath path;
    path.addRect(0, 0, kSize, kSize);
    QKRasterPaint paint;
    paint.color = 0x80336699;
    // The kit premultiplies a colour exactly (rounded c x a / 255); cairo given the colour's
    // own channels rounds through 16 bits and can land one lower, so the baseline is handed
    // the channels that make cairo store the kit's words.
    uint32_t p = QKRasterPremultiply(paint.color);
    // Cairo multiplies these channels by alpha again, so each premultiplied byte is first divided
    // by the alpha byte, 128. Here p is 0x801A334D: red 26 / 128 times 128 / 255 comes back as 26
    // / 255. A new alpha in the paint needs the same change in both the divisor and the 0x80
    // below.
    cairo_set_source_rgba(theirs.cr, ((p >> 16) & 0xFF) / 128.0, ((p >> 8) & 0xFF) / 128.0, (p & 0xFF) / 128.0,
                          0x80 / 255.0);
    auto engine = [&] { QKRasterDrawPath(mine.bitmap, path, Identity(), kClip, paint); };
    // cairo_fill consumes the current path, so the rectangle has to be added again on each pass.
    auto baseline = [&] {
        cairo_rectangle(theirs.cr, 0, 0, kSize, kSize);
        cairo_fill(theirs.cr);
    };
    if (!SameResult(mine, theirs, 0xFF204060, engine, baseline))
        state.SkipWithError("the two fills differ");
    QKBenchPair(
        state,
        {"256x256 aligned solid fill, alpha 0.5", "cairo_rectangle + cairo_fill, kept cairo_t", 1, kSize * kSize * 4},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                engine();
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                baseline();
            // Flushed inside the timed call, so any work cairo has put off is charged to the
            // baseline.
            cairo_surface_flush(theirs.surface);
        });
}

void Circle(benchmark::State &state) {
    Canvas mine, theirs;
    QKRasterPath path;
    // The centre is 128, 128 and the radius 100, which leaves 28 pixels clear on every side, so
    // the clip never cuts the curve.
    path.addOval(28, 28, 200, 200);
    QKRasterPaint paint;
    paint.color = 0xFF336699;
    // With an opaque colour premultiplying changes nothing, so the plain channels can be given to
    // cairo without the adjustment SolidFill makes.
    cairo_set_source_rgba(theirs.cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1);
    auto engine = [&] { QKRasterDrawPath(mine.bitmap, path, Identity(), kClip, paint); };
    auto baseline = [&] {
        // Emitting the kit's own path gives cairo the same curve segments; an arc built by cairo
        // could differ in edge pixels and fail the exact comparison. It is emitted on each pass
        // because the fill clears it.
        QKRasterPathEmitToCairo(path, theirs.cr);
        cairo_fill(theirs.cr);
    };
    if (!SameResult(mine, theirs, 0xFF000000, engine, baseline))
        state.SkipWithError("the two circles differ");
    QKBenchPair(
        state, {"antialiased circle, radius 100", "cairo filling the same path, kept cairo_t", 1, 0},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                engine();
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                baseline();
            cairo_surface_flush(theirs.surface);
        });
}

void Pattern(benchmark::State &state) {
    Canvas mine, theirs;
    std::vector<uint32_t> tile_words(16 * 16);
    for (uint32_t i = 0; i < tile_words.size(); i++) {
        // Premultiplied pixels need every channel to be no larger than alpha. Here alpha runs from
        // 128 to 255, c is at most alpha, and a - c and c / 3 follow from that. For i = 10 alpha
        // is 198, red 130, green 68 and blue 43.
        uint32_t a = 0x80 + (i * 7) % 0x80, c = (i * 13) % (a + 1);
        tile_words[i] = a << 24 | c << 16 | (a - c) << 8 | c / 3;
    }
    QKRasterBitmap tile;
    tile.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, 16, 16);
    tile.wrapPixels(tile_words.data());
    QKRasterShader *shader = nullptr;
    QKRasterBitmapShader::create(tile, 0, Identity(), shader);
    QKRasterPaint paint;
    paint.setShader(shader);
    // This drops only the creator's reference; the paint's own keeps the shader alive for the
    // draws below.
    shader->release();
    QKRasterPath path;
    path.addRect(0, 0, kSize, kSize);
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 16, 16, tile_words.data(), 64);
    // Without the repeat, pixman treats everything outside the 16 x 16 source as transparent, and
    // OVER would leave the rest of the canvas unchanged.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    // This image writes directly into the canvas words, bypassing the cairo surface, so SameResult
    // still finds the baseline's pixels where it looks for them.
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, theirs.words.data(), kSize * 4);
    auto engine = [&] { QKRasterDrawPath(mine.bitmap, path, Identity(), kClip, paint); };
    auto baseline = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize);
    };
    if (!SameResult(mine, theirs, 0xFF102030, engine, baseline))
        state.SkipWithError("the two pattern fills differ");
    QKBenchPair(
        state,
        {"256x256 repeating 16x16 pattern fill", "pixman_image_composite32, repeating source", 1, kSize * kSize * 4},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                engine();
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                baseline();
        });
    // Unreferencing frees the pixman images but not the pixels, which belong to tile_words and the
    // canvas.
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// A per-pixel combine reached through a table, as the legacy inks' kernels are.
typedef uint32_t (*Kernel)(uint32_t destination, uint32_t source);
// Alpha is multiplied like the other channels. Each product is at most 255 x 255, so its quotient
// fits in its own byte and cannot spill into the next. In Transfer, destination 0xC0A08060 with
// source 0xFF8040C0 gives 0xC0502048; red, for one, is 160 x 128 / 255 = 80.
uint32_t Multiply(uint32_t d, uint32_t s) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= QKRasterDiv255(((d >> shift) & 0xFF) * ((s >> shift) & 0xFF)) << shift;
    return out;
}
// The pointer itself is volatile, so the compiler cannot assume it is Multiply and inline it into
// the baseline loop; both sides go through an indirect call.
Kernel volatile g_kernel = Multiply;

class KernelMode : public QKRasterTransferMode {
public:
    QKRasterCombineProc combineProc() const override { return g_kernel; }
};

void Transfer(benchmark::State &state) {
    Canvas mine, theirs;
    // Made on the heap because it is reference counted: after the release below, the paint's
    // reference keeps it alive.
    KernelMode *mode = new KernelMode;
    QKRasterPaint paint;
    paint.color = 0xFF8040C0;
    paint.setMode(mode);
    mode->release();
    QKRasterPath path;
    path.addRect(0, 0, kSize, kSize);
    // The kernel works on premultiplied words, so the loop is given the colour in that form. The
    // rectangle covers whole pixels, which is why the baseline needs no coverage step.
    const uint32_t source = QKRasterPremultiply(paint.color);
    auto engine = [&] { QKRasterDrawPath(mine.bitmap, path, Identity(), kClip, paint); };
    auto baseline = [&] {
        Kernel kernel = g_kernel;
        for (uint32_t &d : theirs.words)
            d = kernel(d, source);
    };
    if (!SameResult(mine, theirs, 0xC0A08060, engine, baseline))
        state.SkipWithError("the two transfers differ");
    QKBenchPair(
        state,
        {"per-pixel transfer over 256x256, general route", "plain loop applying the same kernel", 1, kSize * kSize * 4},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                engine();
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                baseline();
        });
}

// 1,000 scattered rectangles of a 1000 x 1000 area, the same for both sides.
std::vector<QKRasterIRect> Rectangles() {
    std::vector<QKRasterIRect> out;
    // A fixed seed gives the same list on every run. It must not be zero, because the shifts and
    // exclusive-ors below would then return zero for ever.
    uint32_t state = 2463534242u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int i = 0; i < 1000; i++) {
        int32_t x = int32_t(next() % 1000), y = int32_t(next() % 1000);
        // Each rectangle takes four values in a fixed order: x, y, width, height. The added 1
        // makes the sides 1 to 40 long, so none is empty, and a right or bottom edge can reach
        // 1,039.
        out.push_back({x, y, x + 1 + int32_t(next() % 40), y + 1 + int32_t(next() % 40)});
    }
    return out;
}

void RegionUnion(benchmark::State &state) {
    const std::vector<QKRasterIRect> rects = Rectangles();
    // The region is built from nothing on each pass, so its growth and release are timed as well.
    // The area is added to the caller's total through the context pointer, since the callback
    // captures nothing.
    auto engine = [&](int64_t &area) {
        QKRasterRegion region;
        for (const QKRasterIRect &r : rects)
            region.op(r, kQKRasterRegionUnion);
        region.iterate(
            [](void *context, const QKRasterIRect &r) {
                *static_cast<int64_t *>(context) += int64_t(r.right - r.left) * (r.bottom - r.top);
                return true;
            },
            &area);
    };
    auto baseline = [&](int64_t &area) {
        pixman_region32_t region;
        pixman_region32_init(&region);
        for (const QKRasterIRect &r : rects)
            pixman_region32_union_rect(&region, &region, r.left, r.top, uint32_t(r.right - r.left),
                                       uint32_t(r.bottom - r.top));
        int count = 0;
        // The boxes belong to the region, so they are read before pixman_region32_fini.
        const pixman_box32_t *boxes = pixman_region32_rectangles(&region, &count);
        for (int i = 0; i < count; i++)
            area += int64_t(boxes[i].x2 - boxes[i].x1) * (boxes[i].y2 - boxes[i].y1);
        pixman_region32_fini(&region);
    };
    int64_t a = 0, b = 0;
    engine(a);
    baseline(b);
    // Areas are compared rather than rectangle lists, since the two sides may cut the same union
    // into different pieces. The zero test catches both sides coming out empty.
    if (a != b || a == 0)
        state.SkipWithError("the two regions differ");
    QKBenchPair(
        state, {"union of 1,000 rectangles and iteration", "pixman_region32_union_rect, rectangles", 1, 0},
        [&](int64_t n) {
            int64_t area = 0;
            for (int64_t k = 0; k < n; k++)
                engine(area);
            benchmark::DoNotOptimize(area);
        },
        [&](int64_t n) {
            int64_t area = 0;
            for (int64_t k = 0; k < n; k++)
                baseline(area);
            benchmark::DoNotOptimize(area);
        });
}

// A square frame (a square less its middle third) whose 30-degree rotation spans the given
// number of output rows, as a region.
bool RotatedFrame(int64_t rows, QKRasterRegion &r_frame, QKRasterMatrix &r_matrix) {
    const double rad = 3.14159265358979323846 / 6;
    // A square turned by 30 degrees is side x (cos + sin), about 1.366 sides, high. For 141,421
    // rows the side is 103,527 and the hole runs from 34,509 to 69,018 both ways.
    int32_t side = int32_t(double(rows) / (std::cos(rad) + std::sin(rad)));
    if (!r_frame.setRect({0, 0, side, side}) ||
        !r_frame.op(QKRasterIRect{side / 3, side / 3, side - side / 3, side - side / 3}, kQKRasterRegionDifference))
        return false;
    float c = float(std::cos(rad)), s = float(std::sin(rad));
    QKRasterMatrixSetAffine(r_matrix, c, -s, 0, s, c, 0);
    return true;
}

// The time of a rotated region follows its rows: ten times the rows against the small
// frame, whose ratio is the bar (at most 10).
void RegionRotate(benchmark::State &state) {
    QKRasterRegion large, small;
    QKRasterMatrix m_large, m_small;
    if (!RotatedFrame(1414213, large, m_large) || !RotatedFrame(141421, small, m_small)) {
        state.SkipWithError("no frame");
        return;
    }
    // A failed mapping adds no rows, so the single pass made before timing also shows whether the
    // mapping works at all.
    auto map = [](const QKRasterRegion &frame, const QKRasterMatrix &m, int64_t n) {
        int64_t rows = 0;
        for (int64_t k = 0; k < n; k++) {
            QKRasterRegion out;
            if (QKRasterRegionMap(frame, m, out))
                rows += out.bounds().bottom - out.bounds().top;
        }
        benchmark::DoNotOptimize(rows);
        return rows;
    };
    int64_t large_rows = map(large, m_large, 1), small_rows = map(small, m_small, 1);
    // The ranges leave room for truncating the side to an integer and for rounding in the float
    // matrix.
    if (large_rows < 1414000 || large_rows > 1414300 || small_rows < 141400 || small_rows > 141430)
        state.SkipWithError("the frames' rows are not the rows asked");
    // The row counts differ by a factor of ten, so time linear in the rows gives a ratio near 10,
    // while quadratic time would give one near 100.
    QKBenchPair(
        state, {"a region of 1.41 M output rows mapped through a 30° rotation", "the same of 141,421 rows", 1, 0},
        [&](int64_t n) { map(large, m_large, n); }, [&](int64_t n) { map(small, m_small, n); });
}

QK_BENCH_ROW(SolidFill, "SolidFill/cairo");
QK_BENCH_ROW(Circle, "Circle/cairo");
QK_BENCH_ROW(Pattern, "Pattern/pixman");
QK_BENCH_ROW(Transfer, "Transfer/loop");
QK_BENCH_ROW(RegionUnion, "RegionUnion/pixman");
QK_BENCH_ROW(RegionRotate, "RegionRotate/tenth");

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, nullptr, nullptr); }
