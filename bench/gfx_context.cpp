// A card-like scene drawn through a graphics-layer context against the same drawing
// straight into cairo on the same 512 x 512 premultiplied pixels: 500 filled 16 x 16
// rectangles, 100 antialiased one-pixel strokes and 20 unfiltered 32 x 32 image draws that
// land on the pixel grid. Both sides keep their context (the context and its canvas, the
// cairo_t) across scenes; both sides' pixels are checked equal before timing.
//
//   build/bench/bench/bench_gfx_context [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include <cairo.h>

#include <vector>

#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"

namespace {

// Side of both square canvases in pixels, so each row takes kSize * 4 = 2048 bytes. Scene also
// draws its positions from it, which means a change here moves the shapes as well as growing the
// canvas.
constexpr uint32_t kSize = 512;
constexpr int kRects = 500, kStrokes = 100, kImages = 20;

// The scene's parameters, the same for both sides.
struct Scene {
    struct Rect {
        float x, y;
        uint8_t r, g, b;
    } rects[kRects];
    struct Stroke {
        float x1, y1, x2, y2;
    } strokes[kStrokes];
    struct Image {
        float x, y;
    } images[kImages];
    // The fixed seed gives every Scene the same shapes, so the rows for single parts draw exactly
    // what the whole scene draws. Each braced list evaluates left to right, which fixes the order
    // of the next() calls.
    Scene() {
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t range) {
            // The product wraps modulo 2^32 by design. The shift drops the lowest eight bits,
            // which repeat with short periods in a generator of this kind.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % range;
        };
        // Whole-number corners from 0 to 495 keep a 16-pixel square inside the canvas and its
        // edges on pixel boundaries.
        for (Rect &r : rects)
            r = {float(next(kSize - 16)), float(next(kSize - 16)), uint8_t(next(256)), uint8_t(next(256)),
                 uint8_t(next(256))};
        // The y fractions .25 and .75 differ, so no stroke is exactly horizontal; x1 and x2 share
        // .5 and can coincide, giving a vertical one.
        for (Stroke &s : strokes)
            s = {float(next(kSize)) + 0.5f, float(next(kSize)) + 0.25f, float(next(kSize)) + 0.5f,
                 float(next(kSize)) + 0.75f};
        for (Image &i : images)
            i = {float(next(kSize - 32)), float(next(kSize - 32))};
    }
};

// One side's canvas, opaque white at the start. The drawing surfaces are given words.data(), so
// words must not be resized while they are in use.
struct Pixels {
    std::vector<uint32_t> words = std::vector<uint32_t>(kSize * kSize, 0xFFFFFFFF);
    void clear() { std::fill(words.begin(), words.end(), 0xFFFFFFFF); }
};

enum : unsigned { kPartFills = 1, kPartStrokes = 2, kPartImages = 4, kPartAll = 7 };

// Draws the chosen parts once on each side, compares the pixels, then times the same two lambdas.
// With a single part chosen, the rest of both canvases stays white and the comparison covers that
// part alone.
void CardScene(benchmark::State &state, unsigned parts, const char *row) {
    Scene scene;
    std::vector<uint32_t> image_words(32 * 32);
    // The shift leaves the top byte zero, so the OR sets alpha to exactly 255 and the colour needs
    // no premultiplying. For i = 1 the product is 0x9E3779B1 and the word 0xFF9E3779.
    for (uint32_t i = 0; i < image_words.size(); i++)
        image_words[i] = 0xFF000000u | (i * 2654435761u >> 8);
    QKGfxImageRef image = nullptr;
    cairo_surface_t *image_surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(image_words.data()), CAIRO_FORMAT_ARGB32, 32, 32, 32 * 4);
    Pixels mine, theirs;
    QKGfxContextRef context = nullptr;
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(theirs.words.data()), CAIRO_FORMAT_ARGB32, kSize, kSize, kSize * 4);
    cairo_t *cr = cairo_create(surface);
    if (!QKGfxImageCreateWithRasterNoCopy({kQKGfxRasterFormatPremultiplied, 32, 32, 128, image_words.data()}, image) ||
        !QKGfxContextCreateWithPixels(kSize, kSize, kSize * 4, mine.words.data(), true, context)) {
        state.SkipWithError("no context");
        return;
    }
    QKGfxContextSetShouldAntialias(context, true);
    QKGfxContextSetStrokeWidth(context, 1);
    QKGfxContextSetStrokeRGBAColor(context, 0, 0, 0, 1);
    // The context's stroke attributes: bevel joins and a miter limit of 0 (with which cairo
    // strokes axis-aligned lines as polygons, not as boxes).
    cairo_set_line_width(cr, 1.01);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    cairo_set_miter_limit(cr, 0);

    auto engine = [&] {
        for (const Scene::Rect &r : scene.rects) {
            // parts does not change during the loop, so this leaves at the first shape or not at
            // all.
            if ((parts & kPartFills) == 0)
                break;
            QKGfxContextSetFillRGBAColor(context, r.r / 255.0f, r.g / 255.0f, r.b / 255.0f, 1);
            QKGfxContextAddRectangle(context, {r.x, r.y, 16, 16});
            QKGfxContextFill(context);
        }
        for (const Scene::Stroke &s : scene.strokes) {
            if ((parts & kPartStrokes) == 0)
                break;
            QKGfxContextAddLine(context, {s.x1, s.y1}, {s.x2, s.y2});
            QKGfxContextStroke(context);
        }
        for (const Scene::Image &i : scene.images)
            if ((parts & kPartImages) != 0)
                QKGfxContextDrawImage(context, image, {i.x, i.y, 32, 32}, 0);
    };
    // Keeps the engine's order of fills, strokes, images: shapes overlap, and another order would
    // leave different pixels.
    auto baseline = [&] {
        for (const Scene::Rect &r : scene.rects) {
            if ((parts & kPartFills) == 0)
                break;
            // What QKGfxColorMakeRGBA stores, handed to cairo as its channels.
            cairo_set_source_rgb(cr, uint8_t(r.r / 255.0f * 255.0f) / 255.0, uint8_t(r.g / 255.0f * 255.0f) / 255.0,
                                 uint8_t(r.b / 255.0f * 255.0f) / 255.0);
            cairo_rectangle(cr, r.x, r.y, 16, 16);
            cairo_fill(cr);
        }
        // cairo has one source for fills and strokes, so black must be set again after the fills,
        // and after the images of the scene before.
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const Scene::Stroke &s : scene.strokes) {
            if ((parts & kPartStrokes) == 0)
                break;
            cairo_move_to(cr, s.x1, s.y1);
            cairo_line_to(cr, s.x2, s.y2);
            cairo_stroke(cr);
        }
        for (const Scene::Image &i : scene.images) {
            if ((parts & kPartImages) == 0)
                break;
            // The offset puts the image's first pixel on the rectangle's corner. As it is a whole
            // number, image pixels map one to one.
            cairo_set_source_surface(cr, image_surface, i.x, i.y);
            cairo_rectangle(cr, i.x, i.y, 32, 32);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
    };
    mine.clear();
    theirs.clear();
    // clear() wrote to the pixels without cairo knowing, so cairo must be told before it draws
    // again.
    cairo_surface_mark_dirty(surface);
    engine();
    baseline();
    if (!QKGfxContextIsValid(context))
        state.SkipWithError("the context failed");
    else if (mine.words != theirs.words)
        state.SkipWithError("the two scenes differ");
    QKBenchPair(
        state,
        {row, "the same drawing straight into cairo, kept cairo_t", 1, 0},
        [&](int64_t n) {
            // Nothing is cleared between timed scenes; each is drawn over the last, on both sides
            // alike.
            for (int64_t k = 0; k < n; k++)
                engine();
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                baseline();
        });
    // The surfaces point into vectors local to this function, so they are let go before it
    // returns.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_surface_destroy(image_surface);
    QKGfxContextRelease(context);
    QKGfxImageRelease(image);
}

void WholeScene(benchmark::State &state) {
    CardScene(state, kPartAll, "card scene: 500 16x16 fills, 100 one-pixel strokes, 20 grid images");
}
// The scene's parts on their own, to show where the time goes.
void Fills(benchmark::State &state) { CardScene(state, kPartFills, "the scene's 500 16x16 fills alone"); }
void Strokes(benchmark::State &state) { CardScene(state, kPartStrokes, "the scene's 100 one-pixel strokes alone"); }
void Images(benchmark::State &state) { CardScene(state, kPartImages, "the scene's 20 grid images alone"); }

QK_BENCH_ROW(WholeScene, "CardScene/cairo");
QK_BENCH_ROW(Fills, "CardSceneFills/cairo");
QK_BENCH_ROW(Strokes, "CardSceneStrokes/cairo");
QK_BENCH_ROW(Images, "CardSceneImages/cairo");

bool Initialise() {
    if (!QKFoundationInitialize())
        return false;
    QKGfxInitialize();
    return true;
}

// Undoes Initialise in reverse order, graphics before foundation.
void Finalise() {
    QKGfxFinalize();
    QKFoundationFinalize();
}

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
