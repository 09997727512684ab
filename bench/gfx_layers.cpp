// Layers of drawing contexts against cairo doing the same work on the same pixels: a plain
// layer at opacity 0.5 over 200x200 holding one opaque fill, against cairo's group
// (push_group, the fill, pop_group_to_source, paint_with_alpha). Both sides' pixels are
// checked equal before timing.
//
//   build/bench/bench/bench_gfx_layers [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include <cairo.h>

#include <vector>

#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/context.h"

namespace {

constexpr uint32_t kSize = 200;
constexpr uint32_t kBackground = 0xFF204060;

void PlainLayer(benchmark::State &state) {
    std::vector<uint32_t> mine(kSize * kSize, kBackground), theirs(kSize * kSize, kBackground);
    QKGfxContextRef context = nullptr;
    if (!QKGfxContextCreateWithPixels(kSize, kSize, kSize * 4, mine.data(), true, context)) {
        state.SkipWithError("no context");
        return;
    }
    QKGfxContextSetOpacity(context, 0.5f);
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(theirs.data()), CAIRO_FORMAT_ARGB32, kSize, kSize, kSize * 4);
    cairo_t *cr = cairo_create(surface);
    // The context composites at the opacity × 255 truncated, 127.
    const double alpha = 127 / 255.0;
    auto engine = [&] {
        QKGfxContextBeginLayer(context, false);
        QKGfxContextSetFillRGBAColor(context, 0.8f, 0.4f, 0.2f, 1);
        QKGfxContextAddRectangle(context, {0, 0, kSize, kSize});
        QKGfxContextFill(context);
        QKGfxContextEndLayer(context);
    };
    auto baseline = [&] {
        cairo_push_group(cr);
        cairo_set_source_rgba(cr, 204 / 255.0, 102 / 255.0, 51 / 255.0, 1);
        cairo_rectangle(cr, 0, 0, kSize, kSize);
        cairo_fill(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    };
    engine();
    baseline();
    cairo_surface_flush(surface);
    if (!QKGfxContextIsValid(context) || mine != theirs)
        state.SkipWithError("the two layers differ");
    QKBenchPair(
        state, {"a plain layer at opacity 0.5 over 200x200", "cairo_push_group, pop_group_to_source, paint_with_alpha", 1,
                kSize * kSize * 4},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                engine();
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                baseline();
            cairo_surface_flush(surface);
        });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    QKGfxContextRelease(context);
}

QK_BENCH_ROW(PlainLayer, "plain_layer/cairo_group");

bool Initialise() {
    QKGfxBlendModesInitialize();
    return true;
}

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, QKGfxBlendModesFinalize); }
