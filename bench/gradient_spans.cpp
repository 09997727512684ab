// The legacy gradient's spans of 256 pixels, every function plain and supersampled, against
// a plain per-pixel loop computing the same pixels from the same set-up: each position by
// multiplication from the row start, the ramp searched by bisection for every sample, the
// colour mixed, averaged and composited one channel at a time. Both sides fill the same
// 16 rows in turn; their pixels are checked equal before timing. (A sample exactly on an
// inner stop, reached from above, takes the stop's colour from the cursor but the segment
// below from bisection; the geometry here puts no sample there.)
//
//   build/bench/bench/bench_gradient_spans [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include "foundation/foundation.h"
#include "graphics/gfx/legacy_gradient.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 256, kRows = 16;

// Four stops with uneven gaps, two of them translucent. The top byte of each colour is its alpha,
// which both compositing branches below multiply into the other three channels.
const float kOffsets[] = {0, 0.3f, 0.55f, 1};
const QKGfxColor kColors[] = {0xFF1020E0u, 0xC0F08010u, 0xFF20E0A0u, 0x80FFFFFFu};

// A unit of gradient space across most of the span, centred where the function has one.
QKGfxAffineTransform Geometry(int32_t function) {
    // The linear ramp starts at x = 13 and is 230 pixels long, so the span also has flat ends
    // before and after it. The other functions are centred at (128, 8), the middle of the 256 by
    // 16 block, and slightly rotated so that u and v both change along a row.
    return function == kQKGfxGradientLinear ? QKGfxAffineTransform{230, 0, 0, 230, 13, 0}
                                            : QKGfxAffineTransform{151, 21, -19, 149, 128, 8};
}

struct Setup {
    QKGfxLegacyGradientShading shading;
    // A filter of 0 means one sample per pixel; any other value takes the baseline's two by two
    // supersampling branch. The function number also indexes the two name lists below.
    int32_t function, filter;
    // The context's values at row 0, for the baseline.
    int32_t du_dx, du_dy, dv_dx, dv_dy, u_start, v_start;
};

// Fills r_setup for both sides. On success the caller owns the shading and has to finalize it
// after the last span.
bool MakeSetup(int32_t function, int32_t filter, Setup &r_setup) {
    QKGfxGradientRef g = nullptr;
    if (!QKGfxGradientCreate(function, kOffsets, kColors, 4, false, false, 1, Geometry(function), filter, g))
        return false;
    QKGfxLegacyGradientShadingInitialize(r_setup.shading, g, {0, 0, float(kWidth), float(kRows)});
    QKGfxGradientRelease(g);
    if (!QKGfxLegacyGradientShadingSetUp(r_setup.shading, {1, 0, 0, 1, 0, 0}))
        return false;
    // The context is read only after the set-up has succeeded. Copying its steps and start values
    // lets the baseline reach any row by multiplication, without using the shading again.
    const QKGfxLegacyGradientContext *c = r_setup.shading.context;
    r_setup.function = function;
    r_setup.filter = filter;
    r_setup.du_dx = c->du_dx;
    r_setup.du_dy = c->du_dy;
    r_setup.dv_dx = c->dv_dx;
    r_setup.dv_dy = c->dv_dy;
    r_setup.u_start = c->u_start;
    r_setup.v_start = c->v_start;
    return true;
}

// --- the baseline -------------------------------------------------------------------------

int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

// Maps a point to a position on the ramp, where 65535 stands for offset 1. Results outside 0 to
// 65535 are allowed, because PlainColor clamps them to the end colours.
int32_t PlainPosition(int32_t function, int32_t u, int32_t v) {
    double du = u, dv = v;
    double au = std::fabs(du), av = std::fabs(dv);
    switch (function) {
    case kQKGfxGradientLinear:
        return u;
    case kQKGfxGradientRadial: {
        // The limit is 65535 squared; anything beyond it returns 65536, which is past the last
        // stop and takes its colour.
        double s = du * du + dv * dv;
        return s > 4294836225.0 ? 65536 : Nearest(std::sqrt(s));
    }
    case kQKGfxGradientConical: {
        // The angle is counted in 1/256 radian, so a full turn is about 1608, and 10433 / 256
        // stretches that to the ramp. Pointing straight left gives 804, then 804 * 10433 >> 8 =
        // 32766, half way along.
        int32_t t = Nearest(std::atan2(dv, du) * 256.0);
        return ((t < 0 ? t + 1608 : t) * 10433) >> 8;
    }
    case kQKGfxGradientDiamond:
        return int32_t(au > av ? au : av);
    case kQKGfxGradientSpiral: {
        int32_t t = Nearest(std::atan2(dv, du) * 256.0);
        // Keeping the angle at or below zero makes the subtraction add to the radius, so the
        // remainder is never negative. With radius 1000 and a quarter turn, 402 becomes -1206, the
        // shifted product is -49150 and the position is 50150.
        if (t > 0)
            t -= 1608;
        return (Nearest(std::sqrt(du * du + dv * dv)) - ((t * 10433) >> 8)) % 65535;
    }
    case kQKGfxGradientXY:
        // Dividing by 65535 brings the product back to the ramp's scale, and the 64-bit operands
        // keep it from overflowing: 32768 times 32768 gives 16384.
        return int32_t(int64_t(au) * int64_t(av) / 65535);
    default:
        return Nearest(std::sqrt(au * av));
    }
}

// The four channels of the ramp's colour at p, the segment found by bisection.
void PlainColor(int32_t p, uint32_t out[4]) {
    static int32_t positions[4];
    static uint32_t scales[4];
    static bool made = false;
    // The tables are built on the first call and kept. Each scale is 255 * 2^24 divided by the
    // segment's length, so the first segment, 0 to 19660, gets 217608.
    if (!made) {
        for (int i = 0; i < 4; i++)
            positions[i] = int32_t(double(kOffsets[i]) * 65535.0);
        for (int i = 0; i < 3; i++)
            scales[i] = 0xff000000u / uint32_t(positions[i + 1] - positions[i]);
        made = true;
    }
    int index = -1;
    uint32_t w = 0;
    // Positions at or outside the end stops take that stop's colour unmixed, which also keeps the
    // search below within the three segments.
    if (p <= positions[0]) {
        index = 0;
    } else if (p >= positions[3]) {
        index = 3;
    } else {
        // Finds the first segment whose upper stop is not below p. For p = 40000 the first probe
        // compares with 36044, moves low to 2 and ends the search.
        int low = 0, high = 2;
        while (low < high) {
            int mid = (low + high) / 2;
            if (p > positions[mid + 1])
                low = mid + 1;
            else
                high = mid;
        }
        // The top byte of the product is the weight of the upper stop, 0 to 255. At p = 9830 it is
        // 9830 * 217608 >> 24 = 127. The product cannot exceed 0xff000000, so 32 bits are enough.
        w = ((uint32_t(p - positions[low]) * scales[low]) >> 24) & 0xff;
        for (int k = 0; k < 4; k++) {
            uint32_t c0 = (kColors[low] >> (24 - 8 * k)) & 0xff, c1 = (kColors[low + 1] >> (24 - 8 * k)) & 0xff;
            // The two weights add up to 255; adding 128 and folding in the high byte divides by
            // 255 with rounding. Mixing 16 and 240 at w = 127 gives 128.
            uint32_t x = c0 * (255 - w) + c1 * w + 128;
            out[k] = (x + (x >> 8)) >> 8;
        }
        return;
    }
    for (int k = 0; k < 4; k++)
        out[k] = (kColors[index] >> (24 - 8 * k)) & 0xff;
}

// Divides by 255 to the nearest whole number without a division, for products of two 8-bit values:
// 65025 gives exactly 255.
uint32_t Round255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

void PlainSpanBaseline(const Setup &s, int32_t y, uint32_t *pixels) {
    // The arithmetic is done unsigned so that a large coordinate wraps instead of overflowing a
    // signed integer, which would be undefined.
    int32_t u_row = int32_t(uint32_t(s.u_start) + uint32_t(y) * uint32_t(s.du_dy));
    int32_t v_row = int32_t(uint32_t(s.v_start) + uint32_t(y) * uint32_t(s.dv_dy));
    // Compositing reads the old pixel, so the span is cleared first. Otherwise the translucent
    // stops would build up each time the timing loop refills the buffer.
    for (int32_t x = 0; x < kWidth; x++)
        pixels[x] = 0;
    for (int32_t x = 0; x < kWidth; x++) {
        uint32_t c[4];
        if (s.filter == 0) {
            int32_t u = int32_t(uint32_t(x) * uint32_t(s.du_dx) + uint32_t(u_row));
            int32_t v = int32_t(uint32_t(x) * uint32_t(s.dv_dx) + uint32_t(v_row));
            PlainColor(PlainPosition(s.function, u, v), c);
            // Source and destination are rounded separately and then added, with alpha handled
            // after the loop. The supersampled branch rounds once per channel instead; the two
            // must not be merged, since the pixels are compared bit for bit.
            uint32_t a = 255 * c[0] / 255, d = pixels[x], out = 0;
            for (int k = 1; k < 4; k++) {
                uint32_t dk = (d >> (24 - 8 * k)) & 0xff;
                out |= (Round255(c[k] * a) + Round255(dk * (255 - a))) << (24 - 8 * k);
            }
            pixels[x] = out | (a + Round255((d >> 24) * (255 - a))) << 24;
            continue;
        }
        uint32_t sum[4] = {0, 0, 0, 0};
        // Half steps are truncated integers, and j counts half pixels from the row start: pixel 5
        // uses j = 10 and 11 on each of two half rows.
        int32_t hu = s.du_dx / 2, hv = s.dv_dx / 2;
        for (int32_t row = 0; row < 2; row++)
            for (int32_t j = 2 * x; j < 2 * x + 2; j++) {
                int32_t u = int32_t(uint32_t(j) * uint32_t(hu) + uint32_t(u_row) + uint32_t(row * (s.du_dy / 2)));
                int32_t v = int32_t(uint32_t(j) * uint32_t(hv) + uint32_t(v_row) + uint32_t(row * (s.dv_dy / 2)));
                PlainColor(PlainPosition(s.function, u, v), c);
                for (int k = 0; k < 4; k++)
                    sum[k] += c[k];
            }
        // Channels are averaged before alpha is applied, and the averages truncate. Using 255 as
        // the source value for k = 0 makes the alpha channel come out as h over the cleared pixel.
        uint32_t h = 255 * (sum[0] / 4) / 255, d = pixels[x], out = 0;
        for (int k = 0; k < 4; k++) {
            uint32_t ak = k == 0 ? 255 : sum[k] / 4, dk = (d >> (24 - 8 * k)) & 0xff;
            out |= Round255(dk * (255 - h) + ak * h) << (24 - 8 * k);
        }
        pixels[x] = out;
    }
}

// --- the rows -----------------------------------------------------------------------------

const char *const kFunctionWords[] = {"linear", "radial", "conical", "diamond", "spiral", "xy", "sqrtxy"};

void GradientRow(benchmark::State &state, int32_t function, int32_t filter) {
    Setup s;
    if (!MakeSetup(function, filter, s)) {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<uint32_t> engine(kWidth), baseline(kWidth);
    // All 16 rows are compared before any timing, and the first differing pixel is printed to show
    // where the sides part.
    for (int32_t y = 0; y < kRows; y++) {
        QKGfxLegacyGradientShadingShadeSpan(s.shading, 0, y, engine.data(), kWidth);
        PlainSpanBaseline(s, y, baseline.data());
        if (engine != baseline) {
            for (int32_t x = 0; x < kWidth; x++)
                if (engine[x] != baseline[x]) {
                    std::fprintf(stderr, "row %d column %d: %08X against %08X\n", y, x, engine[x], baseline[x]);
                    break;
                }
            state.SkipWithError("the two sides' pixels differ");
            QKGfxLegacyGradientShadingFinalize(s.shading);
            return;
        }
    }
    // Each side keeps its own row counter outside its lambda, so both walk the same cycle of rows
    // however the iterations are divided between calls.
    int32_t engine_row = 0, baseline_row = 0;
    // The text is kept in a named string because the row's description holds only a pointer to its
    // characters.
    std::string row = std::string(kFunctionWords[function]) + (filter == 0 ? ", plain" : ", supersampled") +
                      ": a span of 256 pixels";
    QKBenchPair(
        state, {row.c_str(), "a per-pixel loop: multiply, bisect, channel by channel"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKGfxLegacyGradientShadingShadeSpan(s.shading, 0, engine_row, engine.data(), kWidth);
                engine_row = (engine_row + 1) % kRows;
                benchmark::DoNotOptimize(engine.data());
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                PlainSpanBaseline(s, baseline_row, baseline.data());
                baseline_row = (baseline_row + 1) % kRows;
                benchmark::DoNotOptimize(baseline.data());
            }
        });
    QKGfxLegacyGradientShadingFinalize(s.shading);
}

// Indexed by function number like kFunctionWords, so the two lists have to stay in the same order.
const char *const kFunctionNames[] = {"Linear", "Radial", "Conical", "Diamond", "Spiral", "XY", "SqrtXY"};

void RegisterRows() {
    for (int32_t function = 0; function < 7; function++)
        for (int32_t filter : {0, 2}) {
            std::string name = std::string("Gradient") + kFunctionNames[function] + (filter == 0 ? "Plain" : "Supersampled") +
                               "/PerPixelLoop";
            // The lambda runs after this loop has ended, so it captures the function and filter by
            // value.
            benchmark::RegisterBenchmark(name.c_str(), [function, filter](benchmark::State &state) {
                GradientRow(state, function, filter);
            })->Unit(benchmark::kMicrosecond);
        }
}

} // namespace

int main(int argc, char **argv) {
    // The 14 rows, seven functions with two filters each, have to be registered before the
    // benchmarks are run.
    RegisterRows();
    return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize);
}
