// Graphics drawing themselves: 1,000 antialiased graphics of mixed styles (rectangles,
// round rectangles, arcs, regular polygons, filled 20-point polygons, dashed lines with an
// end arrow, 200-point curves) drawn by QKGraphic::draw through the engine's graphics
// context into a 512 x 512 context, against cairo drawing the same outlines with the same
// widths, dashes, caps and joins on a surface of the same size. The regular polygons'
// vertices are computed on the first draw and kept; the row measures the draws after it.
//
//   build/bench/bench/bench_graphic_draw [--benchmark_repetitions=N]
#include "bench/bench_support.h"
#include "bench/open_stack.h"

#include "controls/graphic.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/graphics_context.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kSide = 512;
constexpr int kCount = 1000;

struct World : QKBenchOpenStack {
    World() : QKBenchOpenStack(false) {}
};

// One shape as both sides draw it.
struct Shape {
    // Allocated by MakeShapes and deleted at the end of MixedStyles.
    QKGraphic *graphic;
    uint32_t style;
    // Starts as the requested rectangle and is replaced by the one the graphic reports once all
    // its properties are set.
    QKRectangle rect;
    uint16_t line;
    // Empty for the styles defined by their rectangle alone. A polygon's list ends with a repeat
    // of its first point.
    std::vector<QKPoint> points;
};

std::vector<Shape> MakeShapes(World &world) {
    // A fixed seed gives the same shapes on each run, so results can be compared between runs.
    std::mt19937 random(1729);
    // Both ends are included: pick(20, 100) has 81 possible results.
    auto pick = [&](int lo, int hi) { return int16_t(lo + int(random() % uint32_t(hi - lo + 1))); };
    std::vector<Shape> shapes;
    static const uint32_t kStyles[7] = {kQKGraphicRectangle, kQKGraphicRoundRect, kQKGraphicOval, kQKGraphicRegular,
                                        kQKGraphicPolygon,   kQKGraphicLine,      kQKGraphicCurve};
    for (int i = 0; i < kCount; i++) {
        QKExecutionContext ctx;
        // Styles take turns, so 1,000 shapes make 143 of each of the first six and 142 curves.
        // Braced initialisers are evaluated left to right, which fixes the order in which the
        // random numbers are used.
        Shape s = {new QKGraphic, kStyles[i % 7], {pick(0, 400), pick(0, 400), uint16_t(pick(20, 100)),
                                                    uint16_t(pick(20, 100))},
                   uint16_t(pick(1, 3)), {}};
        QKGraphic &g = *s.graphic;
        g.setParent(world.stack);
        g.setRect(s.rect);
        g.setStyleProperty(ctx, int32_t(s.style));
        g.setLineSizeProperty(ctx, s.line);
        // The 270 degrees here and the 6 sides below are repeated as constants in CairoShape;
        // change them together.
        if (s.style == kQKGraphicOval)
            g.setArcAngleProperty(ctx, 270);
        if (s.style == kQKGraphicRegular)
            g.setPolySides(ctx, 6);
        if (s.style == kQKGraphicPolygon || s.style == kQKGraphicLine || s.style == kQKGraphicCurve) {
            int n = s.style == kQKGraphicPolygon ? 20 : s.style == kQKGraphicLine ? 2 : 200;
            for (int k = 0; k < n; k++) {
                double t = double(k) / n * 2 * M_PI;
                // The curve crosses the rectangle with three sine waves, each a third of the
                // height in amplitude. The x division truncates, so neighbours can share a column:
                // at width 100, points 2 and 3 are both 1 pixel in.
                s.points.push_back(s.style == kQKGraphicCurve
                                       ? QKPoint{int16_t(s.rect.x + k * s.rect.width / n),
                                                 int16_t(s.rect.y + s.rect.height / 2 + std::sin(t * 3) * s.rect.height / 3)}
                                       : QKPoint{pick(s.rect.x, s.rect.x + s.rect.width), pick(s.rect.y, s.rect.y + s.rect.height)});
            }
            if (s.style == kQKGraphicPolygon) {
                // Repeating the first point closes the outline, making 21 points in all.
                s.points.push_back(s.points[0]);
                g.setFilled(ctx, true);
            }
            g.setPointsProperty(ctx, uint32_t(s.points.size()), s.points.data());
            if (s.style == kQKGraphicLine) {
                // The same 6 on, 3 off pattern is given to cairo in kDashes.
                int32_t dashes[] = {6, 3};
                g.setDashesProperty(ctx, 2, dashes);
                g.setEndArrow(ctx, true);
            }
        }
        // The rectangle is read back because setting points can change it, and both sides must
        // work from the same one.
        s.rect = g.getRect();
        shapes.push_back(std::move(s));
    }
    return shapes;
}

// The outline a shape's stroke follows, in cairo.
void CairoShape(cairo_t *cr, const Shape &s) {
    // Cairo centres a stroke on its path, so the path is inset by half the line width to keep the
    // stroke inside the rectangle. For a line of 3 and a width of 100, it runs from 1.5 to 98.5.
    double half = s.line / 2.0;
    double x = s.rect.x + half, y = s.rect.y + half, w = s.rect.width - s.line, h = s.rect.height - s.line;
    cairo_set_line_width(cr, s.line);
    cairo_set_source_rgb(cr, 0, 0, 0);
    switch (s.style) {
    case kQKGraphicRectangle:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_rectangle(cr, x, y, w, h);
        cairo_stroke(cr);
        break;
    case kQKGraphicRoundRect: {
        double r = 7.5;
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        // Starting a new sub-path keeps cairo from drawing a line from an earlier point to the
        // first corner. The lines between the four arcs are added by cairo itself.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        cairo_stroke(cr);
        break;
    }
    case kQKGraphicOval:
        // A unit circle is scaled to the ellipse, and the scale is undone before stroking so that
        // the pen keeps an even width. The path survives the restore.
        cairo_save(cr);
        cairo_translate(cr, x + w / 2, y + h / 2);
        cairo_scale(cr, w / 2, h / 2);
        // Going from 0 to -1.5 pi covers 270 degrees, from the right over the top and left to the
        // bottom, and leaves the lower right quarter open.
        cairo_arc_negative(cr, 0, 0, 1, 0, -1.5 * M_PI);
        cairo_restore(cr);
        cairo_stroke(cr);
        break;
    case kQKGraphicRegular: {
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        double cx = s.rect.x + s.rect.width / 2.0, cy = s.rect.y + s.rect.height / 2.0;
        for (int k = 0; k <= 6; k++) {
            double t = k * 2 * M_PI / 6;
            // Corner offsets are cut to whole pixels before half a pixel is added, so vertices lie
            // on pixel centres, given a whole-pixel centre. With w = 97, the first offset is
            // trunc(47.5) = 47.
            double px = cx + std::trunc(std::cos(t) * (w / 2 - 1)) + 0.5, py = cy + std::trunc(std::sin(t) * (h / 2 - 1)) + 0.5;
            k == 0 ? cairo_move_to(cr, px, py) : cairo_line_to(cr, px, py);
        }
        cairo_close_path(cr);
        cairo_stroke(cr);
        break;
    }
    // Polygons, dashed lines and curves share this branch, since all three are drawn from their
    // point lists.
    default: {
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (size_t k = 0; k < s.points.size(); k++) {
            double px = s.points[k].x + 0.5, py = s.points[k].y + 0.5;
            k == 0 ? cairo_move_to(cr, px, py) : cairo_line_to(cr, px, py);
        }
        if (s.style == kQKGraphicPolygon) {
            cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
            // The fill keeps the path, so the black outline can be stroked over the grey without
            // building it again.
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
        }
        if (s.style == kQKGraphicLine) {
            static const double kDashes[2] = {6, 3};
            cairo_set_dash(cr, kDashes, 2, 0);
        }
        cairo_stroke(cr);
        // The cairo context is shared by all shapes, so the dashes, and the cap further down, are
        // reset here; a later rectangle or arc would otherwise inherit them.
        cairo_set_dash(cr, nullptr, 0, 0);
        if (s.style == kQKGraphicLine) {
            const QKPoint &a = s.points[0], &b = s.points[1];
            // The arrowhead is a filled triangle around the end point, with one corner along the
            // line's direction and two turned 135 degrees either way. Its size l is 6, 7 or 9 for
            // line widths 1, 2 and 3.
            double t = std::atan2(b.y - a.y, b.x - a.x), l = ((3 + 8) * s.line >> 3) + 5;
            cairo_move_to(cr, b.x + l * std::cos(t), b.y + l * std::sin(t));
            cairo_line_to(cr, b.x + l * std::cos(t + 2.356194490192345), b.y + l * std::sin(t + 2.356194490192345));
            cairo_line_to(cr, b.x + l * std::cos(t - 2.356194490192345), b.y + l * std::sin(t - 2.356194490192345));
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        break;
    }
    }
}

void MixedStyles(benchmark::State &state) {
    // Static, so the open stack is made once and reused if the benchmark function is entered
    // again.
    static World world;
    if (!world.ok) {
        state.SkipWithError("no open stack");
        return;
    }
    std::vector<Shape> shapes = MakeShapes(world);
    // Both sides start from opaque white and draw straight into these vectors, which therefore
    // must not be resized while the contexts exist.
    std::vector<uint32_t> mine(size_t(kSide) * kSide, 0xFFFFFFFF), theirs(size_t(kSide) * kSide, 0xFFFFFFFF);
    QKGfxContextRef gfx = nullptr;
    if (!QKGfxContextCreateWithPixels(kSide, kSide, kSide * 4, mine.data(), true, gfx)) {
        state.SkipWithError("no context");
        return;
    }
    QKGraphicsContext *dc = new QKGraphicsContext(gfx);
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(theirs.data()), CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
    cairo_t *cr = cairo_create(surface);
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++)
            for (const Shape &s : shapes)
                s.graphic->draw(*dc, s.rect);
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++)
            for (const Shape &s : shapes)
                CairoShape(cr, s);
    };
    // This untimed pass makes the regular polygons compute their vertices, so the timed draws find
    // them ready. The loop after it checks that each one now has some.
    engine(1);
    bool cached = true;
    for (const Shape &s : shapes)
        if (s.style == kQKGraphicRegular && s.graphic->getComputedCount() == 0)
            cached = false;
    // One unit is one graphic, since each iteration draws all of them.
    QKBenchPair(state,
                {"draw 1,000 antialiased graphics of mixed styles through QKGraphic::draw into 512 x 512",
                 "cairo drawing the same outlines, widths, dashes and joins (goal: ratio at most 1.3, aiming at 1.1)",
                 double(kCount)},
                engine, baseline);
    if (!cached)
        state.SkipWithError("the regular vertices were not kept between draws");
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The wrapper goes before the context it draws through, and the graphics go last, when nothing
    // can draw them any more.
    delete dc;
    QKGfxContextRelease(gfx);
    for (Shape &s : shapes)
        delete s.graphic;
}
QK_BENCH_ROW(MixedStyles, "GraphicDraw/mixed_styles");

bool Initialise() {
    return QKFoundationInitialize();
}

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize);
}
