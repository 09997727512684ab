// The engine path's scan converter against cairo on the same paths in a 512 x 512 clip: a
// 1,000-point star filled by each rule and a closed path of 200 cubics filled non-zero,
// through QKPathFill into a coverage-buffer combiner, against cairo filling the same path
// into an 8-bit alpha surface; and the same paths stroked 3 pixels wide with round joins
// and caps by QKPathStroke against cairo's stroke. Both sides clear their buffer first;
// before timing, each pair's coverage is checked to agree within a few levels on average.
//
//   build/bench/bench/bench_path_raster [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include "foundation/foundation.h"
#include "graphics/legacy/scan_converter.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Registers five rows at run time, and Row does the work for each. A Shape is the common input:
// QKPathCreate turns it into the engine's path, and CairoPath replays it into cairo. The scan
// converter delivers its result through the callbacks in Coverage, while cairo draws into its own
// surface, so each side ends with one byte a pixel. Row draws once on both sides and compares the
// buffers, and goes on to the timing only if they agree.
constexpr int32_t kSize = 512;

// The coverage buffer the rasteriser paints into: one byte a pixel, rows of kSize.
struct Coverage {
    // Must stay the first member: Self casts the combiner's address straight to a Coverage, which
    // holds only at offset zero.
    QKSpanCombiner slots;
    int32_t row = 0;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kSize) * kSize);

    // The callbacks capture nothing and reach their buffer through the combiner pointer they are
    // given. begin sets the current row and advance moves it on; the two blend callbacks write to
    // that row. They store coverage rather than add it, so a pixel delivered twice keeps the later
    // value.
    Coverage() {
        slots.begin = [](QKSpanCombiner *s, int32_t r) { Self(s)->row = r; };
        slots.advance = [](QKSpanCombiner *s, int32_t n) { Self(s)->row += n; };
        // One coverage value for the pixels from first up to, but not including, end. An empty run
        // is skipped; a negative length would turn into a huge size_t.
        slots.blend_run = [](QKSpanCombiner *s, int32_t first, int32_t end, uint8_t c) {
            Coverage *self = Self(s);
            if (end > first)
                std::memset(&self->bytes[size_t(self->row) * kSize + size_t(first)], c, size_t(end - first));
        };
        // One coverage value a pixel, c[0] belonging to pixel first.
        slots.blend_span = [](QKSpanCombiner *s, int32_t first, int32_t end, const uint8_t *c) {
            Coverage *self = Self(s);
            std::memcpy(&self->bytes[size_t(self->row) * kSize + size_t(first)], c, size_t(end - first));
        };
        slots.end = [](QKSpanCombiner *) {};
    }
    static Coverage *Self(QKSpanCombiner *s) { return reinterpret_cast<Coverage *>(s); }
};

// Commands take their points in order: a move or a line uses one, a cubic three, close and end
// none. The two lists must stay in step, because nothing in the points marks which command they
// belong to.
struct Shape {
    std::vector<uint8_t> commands;
    std::vector<QKPathPoint> points; // 1/256 pixel
};

// Rounds to the nearest 1/256 pixel: 10.3 becomes 2637, which is 10.3008.
QKPathPoint P(double x, double y) {
    return {int32_t(std::lround(x * 256)), int32_t(std::lround(y * 256))};
}

// A star of 1,000 points: 500 spikes between radii 40 and 250 about the centre.
Shape Star() {
    Shape s;
    for (int i = 0; i < 1000; i++) {
        // The outer radius keeps the star within 6 to 506, so even with the stroke's extra 1.5
        // pixels it is not cut by the 512-pixel clip.
        double r = i % 2 == 0 ? 250 : 40, a = 2 * M_PI * i / 1000;
        s.commands.push_back(i == 0 ? kQKPathMove : kQKPathLine);
        s.points.push_back(P(256 + r * std::cos(a), 256 + r * std::sin(a)));
    }
    s.commands.push_back(kQKPathClose);
    s.commands.push_back(kQKPathEnd);
    return s;
}

// A closed path of 200 cubics round a wavy circle.
Shape Cubics() {
    Shape s;
    // The radius swings by bump seven times round the circle. The largest bump used is 70, so the
    // points lie within 250 of the centre, and so do the curves, which stay inside the hull of
    // their points.
    auto at = [](double t, double bump) {
        double r = 180 + bump * std::sin(7 * t);
        return P(256 + r * std::cos(t), 256 + r * std::sin(t));
    };
    s.commands.push_back(kQKPathMove);
    s.points.push_back(at(0, 40));
    for (int i = 0; i < 200; i++) {
        double t0 = 2 * M_PI * i / 200, t1 = 2 * M_PI * (i + 1) / 200;
        s.commands.push_back(kQKPathCubic);
        s.points.push_back(at(t0 + (t1 - t0) / 3, 70));
        s.points.push_back(at(t0 + 2 * (t1 - t0) / 3, 10));
        // The last cubic ends at a full turn, which rounds to the starting point (436, 256), so
        // the close adds no visible edge.
        s.points.push_back(at(t1, 40));
    }
    s.commands.push_back(kQKPathClose);
    s.commands.push_back(kQKPathEnd);
    return s;
}

// Works from the rounded points, not the original doubles, so both sides get the same geometry;
// dividing by 256 is exact. The end command matches no branch and draws nothing.
void CairoPath(cairo_t *cr, const Shape &s) {
    const QKPathPoint *p = s.points.data();
    auto x = [](const QKPathPoint &q) { return q.x / 256.0; };
    auto y = [](const QKPathPoint &q) { return q.y / 256.0; };
    for (uint8_t c : s.commands) {
        if (c == kQKPathMove)
            cairo_move_to(cr, x(*p), y(*p)), p++;
        else if (c == kQKPathLine)
            cairo_line_to(cr, x(*p), y(*p)), p++;
        else if (c == kQKPathCubic)
            cairo_curve_to(cr, x(p[0]), y(p[0]), x(p[1]), y(p[1]), x(p[2]), y(p[2])), p += 3;
        else if (c == kQKPathClose)
            cairo_close_path(cr);
    }
}

// surface must be declared before cr, whose initialiser uses it.
struct Cairo {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSize, kSize);
    cairo_t *cr = cairo_create(surface);
    ~Cairo() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // No source is set: cairo's default is opaque black, so on a cleared alpha surface the result
    // is the coverage itself. The path is added again on each call because cairo_fill and
    // cairo_stroke clear it.
    void draw(const Shape &s, bool stroke, bool even_odd) {
        // Cairo requires a flush before its pixels are touched directly and a mark_dirty
        // afterwards. The clear goes by the stride, which cairo chooses and which may exceed the
        // width.
        cairo_surface_flush(surface);
        std::memset(cairo_image_surface_get_data(surface), 0,
                    size_t(cairo_image_surface_get_stride(surface)) * kSize);
        cairo_surface_mark_dirty(surface);
        cairo_new_path(cr);
        CairoPath(cr, s);
        if (stroke) {
            cairo_set_line_width(cr, 3);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
        } else {
            cairo_set_fill_rule(cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
    }
};

// The width is in 1/256 pixel, 768 for 3 pixels. Width, caps and joins must match what Cairo::draw
// sets, or the two strokes are no longer the same shape.
const QKPathStrokeStyle kStroke = {0, 3 * 256, kQKPathCapRound, kQKPathJoinRound, 10, 0, nullptr};

void Row(benchmark::State &state, const Shape &shape, bool stroke, bool even_odd, const char *text) {
    QKPath *path = QKPathCreate(shape.commands.data(), uint32_t(shape.commands.size()), shape.points.data(),
                                uint32_t(shape.points.size()));
    if (path == nullptr) {
        state.SkipWithError("no path");
        return;
    }
    QKRectangle clip = {0, 0, kSize, kSize};
    Coverage engine;
    Cairo baseline;
    // Clears inside the closure, so the clear is timed here as it is in Cairo::draw. A stroke
    // ignores even_odd.
    auto engine_side = [&]() {
        std::memset(engine.bytes.data(), 0, engine.bytes.size());
        return stroke ? QKPathStroke(path, &engine.slots, clip, kStroke)
                      : QKPathFill(path, &engine.slots, clip, even_odd);
    };
    bool drawn = engine_side();
    baseline.draw(shape, stroke, even_odd);
    const uint8_t *data = cairo_image_surface_get_data(baseline.surface);
    int stride = cairo_image_surface_get_stride(baseline.surface);
    double total = 0, touched = 0;
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            int a = engine.bytes[size_t(y) * kSize + size_t(x)], b = data[y * stride + x];
            total += std::abs(a - b);
            // Counts pixels that either side covered, so the empty background can't dilute the
            // average: a difference of 30,000 over 10,000 touched pixels is 3 and passes, 50,000
            // is 5 and fails. Testing touched for zero first avoids 0 / 0 and rejects two blank
            // buffers.
            touched += a != 0 || b != 0;
        }
    if (!drawn || touched == 0 || total / touched > 4) {
        state.SkipWithError("the two sides' coverage differs");
        path->release();
        return;
    }
    QKBenchPair(
        state, {text, stroke ? "cairo's stroke into an 8-bit alpha surface" : "cairo's fill into an 8-bit alpha surface"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                engine_side();
                benchmark::DoNotOptimize(engine.bytes.data());
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                baseline.draw(shape, stroke, even_odd);
                benchmark::DoNotOptimize(cairo_image_surface_get_data(baseline.surface));
            }
        });
    path->release();
}

void RegisterRows() {
    // Static because the registered lambdas hold pointers to the shapes and run after this
    // function has returned.
    static const Shape star = Star(), cubics = Cubics();
    struct Entry {
        const char *name, *text;
        const Shape *shape;
        bool stroke, even_odd;
    } rows[] = {
        {"PathFillStarNonZero/CairoFill", "a 1,000-point star filled non-zero", &star, false, false},
        {"PathFillStarEvenOdd/CairoFill", "a 1,000-point star filled even-odd", &star, false, true},
        {"PathFillCubics/CairoFill", "a closed path of 200 cubics filled non-zero", &cubics, false, false},
        {"PathStrokeStar/CairoStroke", "the star stroked 3 wide, round joins and caps", &star, true, false},
        {"PathStrokeCubics/CairoStroke", "the cubics stroked 3 wide, round joins and caps", &cubics, true, false},
    };
    // Captures the entry by value, since rows is gone by the time the benchmark runs.
    for (const Entry &e : rows)
        benchmark::RegisterBenchmark(e.name, [e](benchmark::State &state) {
            Row(state, *e.shape, e.stroke, e.even_odd, e.text);
        })->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char **argv) {
    // Has to come before QKBenchMain, which runs what is registered. The shapes are therefore
    // built before the foundation is started, and use nothing from it but plain types.
    RegisterRows();
    return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize);
}
