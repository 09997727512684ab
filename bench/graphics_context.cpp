// 1,000 mixed drawing calls through the engine's graphics context against the same
// graphics-layer calls made directly, on the same 256 x 256 premultiplied pixels: per group
// of ten, a colour and four filled rectangles, two rectangle outlines (inside, width 1), a
// line, a three-point polyline and a clip set and restored. The baseline makes the calls the
// context makes for them (pixel-centre offsets, insets, the colour as fill and stroke), so
// the difference is the context's own work. Both sides' pixels are checked equal first.
//
//   build/bench/bench/bench_graphics_context [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include <vector>

#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/graphics_context.h"

namespace {

constexpr uint32_t kSize = 256;
// The ten are one colour, four fills, two outlines, a line, a polyline, and the save, clip and
// restore counted as one.
constexpr int kGroups = 100; // ten calls each

struct Group {
    uint8_t r, g, b;
    // The four positions are shared: all are used for fills, the first two again for outlines and
    // the third for the clip.
    int16_t x[4], y[4];
    int16_t lx1, ly1, lx2, ly2;
    QKPoint poly[3];
};

std::vector<Group> MakeGroups() {
    std::vector<Group> out(kGroups);
    uint32_t seed = 4711;
    auto next = [&seed](uint32_t range) {
        // The low bits of this kind of generator repeat after short periods, so the lowest eight
        // are dropped before the remainder is taken. The fixed seed makes each run draw the same
        // groups.
        seed = seed * 1103515245u + 12345u;
        return int16_t((seed >> 8) % range);
    };
    for (Group &g : out) {
        g.r = uint8_t(next(256)), g.g = uint8_t(next(256)), g.b = uint8_t(next(256));
        // Positions reach at most 231, so a 24-pixel outline ends by 255 and stays inside the
        // surface. Lines may start and end anywhere on it.
        for (int i = 0; i < 4; i++)
            g.x[i] = next(kSize - 24), g.y[i] = next(kSize - 24);
        g.lx1 = next(kSize), g.ly1 = next(kSize), g.lx2 = next(kSize), g.ly2 = next(kSize);
        for (QKPoint &p : g.poly)
            p = {next(kSize), next(kSize)};
    }
    return out;
}

void MixedCalls(benchmark::State &state) {
    std::vector<Group> groups = MakeGroups();
    std::vector<uint32_t> mine(kSize * kSize, 0xFFFFFFFF), theirs(kSize * kSize, 0xFFFFFFFF);
    QKGfxContextRef a = nullptr, b = nullptr;
    if (!QKGfxContextCreateWithPixels(kSize, kSize, kSize * 4, mine.data(), true, a) ||
        !QKGfxContextCreateWithPixels(kSize, kSize, kSize * 4, theirs.data(), true, b)) {
        state.SkipWithError("no context");
        return;
    }
    QKGraphicsContext *dc = new QKGraphicsContext(a);
    // Set once, outside the timed calls; the baseline's stroke settings below have to match it.
    dc->setLineAttributes(1, kQKLineSolid, kQKCapButt, kQKJoinBevel);
    // The baseline's context as the engine's leaves it at construction.
    QKGfxContextSetFlatness(b, 0.0625f);
    QKGfxContextSetStrokeWidth(b, 1);
    QKGfxContextSetStrokeCapStyle(b, kQKGfxCapStyleButt);
    QKGfxContextSetStrokeJoinStyle(b, kQKGfxJoinStyleBevel);
    QKGfxContextSetStrokeDashes(b, 0, nullptr, 0);

    auto engine = [&] {
        for (const Group &g : groups) {
            // Multiplying by 257 widens 8 bits to 16 exactly: 255 becomes 65535 and 128 becomes
            // 32896. That is the same fraction as the baseline's division by 255, so the colours
            // agree.
            QKColor c = {0, uint16_t(g.r * 257), uint16_t(g.g * 257), uint16_t(g.b * 257), 0};
            dc->setForeground(c);
            for (int i = 0; i < 4; i++)
                dc->fillRect({g.x[i], g.y[i], 20, 12}, false);
            dc->drawRect({g.x[0], g.y[0], 24, 16}, true);
            dc->drawRect({g.x[1], g.y[1], 24, 16}, true);
            dc->drawLine(g.lx1, g.ly1, g.lx2, g.ly2);
            dc->drawLines(g.poly, 3, false);
            // Nothing is drawn while the clip is set, so this measures only the cost of changing
            // and restoring state and leaves the pixels alone.
            dc->save();
            dc->setClip({g.x[2], g.y[2], 40, 40});
            dc->restore();
        }
    };
    auto baseline = [&] {
        for (const Group &g : groups) {
            float r = float(g.r) / 255, gr = float(g.g) / 255, bl = float(g.b) / 255;
            // Fill and stroke are both set because one foreground colour serves the filled
            // rectangles as well as the outlines and lines.
            QKGfxContextSetFillRGBAColor(b, r, gr, bl, 1);
            QKGfxContextSetStrokeRGBAColor(b, r, gr, bl, 1);
            for (int i = 0; i < 4; i++) {
                QKGfxContextBeginPath(b);
                QKGfxContextAddRectangle(b, {float(g.x[i]), float(g.y[i]), 20, 12});
                QKGfxContextFill(b);
            }
            for (int i = 0; i < 2; i++) {
                QKGfxContextBeginPath(b);
                // A stroke of width 1 that stays inside a 24 by 16 rectangle follows a path inset
                // by half a pixel, hence 23 by 15. At x = 10 it runs from 10.5 to 33.5 and covers
                // columns 10 to 33.
                QKGfxContextAddRectangle(b, {g.x[i] + 0.5f, g.y[i] + 0.5f, 23, 15});
                QKGfxContextStroke(b);
            }
            QKGfxContextBeginPath(b);
            // Half a pixel moves whole coordinates to pixel centres, for the line here and the
            // polyline below.
            QKGfxContextAddLine(b, {g.lx1 + 0.5f, g.ly1 + 0.5f}, {g.lx2 + 0.5f, g.ly2 + 0.5f});
            QKGfxContextStroke(b);
            QKGfxPoint p[3];
            for (int i = 0; i < 3; i++)
                p[i] = {g.poly[i].x + 0.5f, g.poly[i].y + 0.5f};
            QKGfxContextBeginPath(b);
            QKGfxContextAddPolyline(b, p, 3);
            QKGfxContextStroke(b);
            QKGfxContextSave(b);
            QKGfxContextSetClipToRect(b, {float(g.x[2]), float(g.y[2]), 40, 40});
            QKGfxContextRestore(b);
        }
    };
    // One untimed pass per side gives the pixels to compare. Validity is tested first, since a
    // failed context would make the comparison meaningless.
    engine();
    baseline();
    if (!QKGfxContextIsValid(a) || !QKGfxContextIsValid(b))
        state.SkipWithError("a context failed");
    else if (mine != theirs)
        state.SkipWithError("the two sides' pixels differ");
    // The 1000 is kGroups times ten and has to follow it if the number of groups changes.
    QKBenchPair(
        state, {"1,000 mixed calls through QKGraphicsContext", "the same graphics-layer calls made directly", 1000, 0},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                engine();
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                baseline();
        });
    // The wrapper is deleted before the context it was built on is released.
    delete dc;
    QKGfxContextRelease(a);
    QKGfxContextRelease(b);
}

QK_BENCH_ROW(MixedCalls, "GraphicsContextMixed/direct");

// The foundation comes first, and the graphics layer is left untouched if it fails. Finalise
// undoes the two in reverse order.
bool Initialise() {
    if (!QKFoundationInitialize())
        return false;
    QKGfxInitialize();
    return true;
}

void Finalise() {
    QKGfxFinalize();
    QKFoundationFinalize();
}

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
