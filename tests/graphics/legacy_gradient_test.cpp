// The legacy gradient's set-up, ramp search and failures. Fills of every function in both
// modes are compared with a numpy model (tests/graphics/model/).
#include "graphics/gfx/legacy_gradient.h"

#include "foundation/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr QKGfxAffineTransform kIdentity = {1, 0, 0, 1, 0, 0};
constexpr uint32_t kUntouched = 0xDEADBEEFu;

struct Stops {
    std::vector<float> offsets;
    std::vector<QKGfxColor> colors;
};

const Stops kBlackToWhite = {{0, 1}, {0xFF000000u, 0xFFFFFFFFu}};

// A shading over a gradient, set up under m; the gradient's own reference is dropped.
class Shading {
public:
    Shading(int32_t function, const Stops &stops, QKGfxAffineTransform transform, int32_t filter, QKGfxRectangle bounds,
            QKGfxAffineTransform m = kIdentity, bool mirror = false, bool wrap = false, uint32_t repeats = 1) {
        QKGfxGradientRef g = nullptr;
        created = QKGfxGradientCreate(function, stops.offsets.data(), stops.colors.data(), uint32_t(stops.offsets.size()),
                                      mirror, wrap, repeats, transform, filter, g);
        QKGfxLegacyGradientShadingInitialize(shading, g, bounds);
        QKGfxGradientRelease(g);
        ready = created && QKGfxLegacyGradientShadingSetUp(shading, m);
    }
    ~Shading() { QKGfxLegacyGradientShadingFinalize(shading); }

    std::vector<uint32_t> Span(int32_t x, int32_t y, int32_t count) {
        std::vector<uint32_t> pixels(size_t(count), kUntouched);
        QKGfxLegacyGradientShadingShadeSpan(shading, x, y, pixels.data(), count);
        return pixels;
    }
    // Places the current row's samples: column x at position start + x × step along u.
    void Place(int32_t start, int32_t step, int32_t v_start = 0) {
        shading.context->u_start = start;
        shading.context->du_dx = step;
        shading.context->v_start = v_start;
        shading.context->dv_dx = 0;
    }

    QKGfxLegacyGradientShading shading;
    bool created = false, ready = false;
};

TEST(LegacyGradient, LinearBlackToWhite) {
    Shading s(kQKGfxGradientLinear, kBlackToWhite, {100, 0, 0, 100, 0, 0}, 0, {0, 0, 200, 1});
    ASSERT_TRUE(s.ready);
    EXPECT_EQ(s.shading.context->du_dx, 655);
    EXPECT_EQ(s.shading.context->u_start, 327);
    EXPECT_EQ(s.shading.coverage_length, 200u);
    std::vector<uint32_t> row = s.Span(0, 0, 200);
    EXPECT_EQ(row[0], 0xFF010101u);
    EXPECT_EQ(row[50], 0xFF808080u);
    EXPECT_EQ(row[99], 0xFFFDFDFDu);
    EXPECT_EQ(row[100], 0xFFFFFFFFu);
    EXPECT_EQ(row[199], 0xFFFFFFFFu);
}

TEST(LegacyGradient, SetUpFailuresDrawNothing) {
    struct {
        int32_t function, filter;
    } cases[] = {{7, 0}, {0, 4}, {0, -1}, {-1, 0}, {6, 3}};
    for (const auto &c : cases) {
        Shading s(c.function, kBlackToWhite, {100, 0, 0, 100, 0, 0}, c.filter, {0, 0, 16, 1});
        ASSERT_TRUE(s.created);
        bool valid = c.function >= 0 && c.function <= 6 && c.filter >= 0 && c.filter <= 3;
        EXPECT_EQ(s.ready, valid) << c.function << " " << c.filter;
        if (!valid) {
            EXPECT_EQ(s.shading.context, nullptr);
            for (uint32_t p : s.Span(0, 0, 16))
                ASSERT_EQ(p, kUntouched);
        }
    }
}

// Every allocation of the set-up failing in turn: set-up fails, keeps no context and leaks
// nothing; the first count that lets all succeed sets up.
TEST(LegacyGradient, AllocationFailuresFailSetUp) {
    for (int32_t filter : {0, 2}) {
        bool succeeded = false;
        for (uint32_t n = 1; n < 8 && !succeeded; n++) {
            QKGfxGradientRef g = nullptr;
            ASSERT_TRUE(QKGfxGradientCreate(0, kBlackToWhite.offsets.data(), kBlackToWhite.colors.data(), 2, false,
                                            false, 1, {10, 0, 0, 10, 0, 0}, filter, g));
            QKGfxLegacyGradientShading shading;
            QKGfxLegacyGradientShadingInitialize(shading, g, {0, 0, 8, 2});
            QKGfxGradientRelease(g);
            QKMemoryArmFailure(n, false);
            succeeded = QKGfxLegacyGradientShadingSetUp(shading, kIdentity);
            bool fired = QKMemoryFailureFired();
            QKMemoryArmFailure(0, false);
            EXPECT_NE(succeeded, fired) << filter << " " << n;
            if (!succeeded) {
                EXPECT_EQ(shading.context, nullptr);
            }
            QKGfxLegacyGradientShadingFinalize(shading);
        }
        EXPECT_TRUE(succeeded);
    }
}

// Stops at 0, 100/65535 and 1. At an inner stop's position exactly the cursor, starting at
// segment 0, finds the segment below, whose weight is (100 × scale) >> 24 = 254; arriving
// from above it stays in the segment above, at weight 0.
TEST(LegacyGradient, InnerStopFromBelowAndAbove) {
    Stops stops = {{0, 100.5f / 65535, 1}, {0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu}};
    Shading s(kQKGfxGradientLinear, stops, {100, 0, 0, 100, 0, 0}, 0, {0, 0, 4, 1});
    ASSERT_TRUE(s.ready);
    ASSERT_EQ(s.shading.context->ramp[1].position, 100);
    EXPECT_EQ(s.shading.context->ramp[0].scale, 0xFF000000u / 100);
    EXPECT_EQ(s.shading.context->ramp[2].scale, 0xFF00u);
    s.Place(100, 0);
    EXPECT_EQ(s.Span(0, 0, 1)[0], 0xFFFEFEFEu);
    s.Place(110, -10);
    EXPECT_EQ(s.Span(0, 0, 2)[1], 0xFFFFFFFFu);
    // The ends: exactly the first and the last position.
    s.Place(0, 65535);
    std::vector<uint32_t> ends = s.Span(0, 0, 2);
    EXPECT_EQ(ends[0], 0xFF000000u);
    EXPECT_EQ(ends[1], 0xFF0000FFu);
}

// Two stops at one position: up to it the first colour, beyond it the second.
TEST(LegacyGradient, StopsAtOnePosition) {
    Stops stops = {{0.5f, 0.5f}, {0xFF112233u, 0xFF445566u}};
    Shading s(kQKGfxGradientLinear, stops, {1, 0, 0, 1, 0, 0}, 0, {0, 0, 3, 1});
    ASSERT_TRUE(s.ready);
    int32_t p = s.shading.context->ramp[0].position;
    EXPECT_EQ(s.shading.context->ramp[0].scale, 0xFF00u);
    s.Place(p - 1, 1);
    std::vector<uint32_t> row = s.Span(0, 0, 3);
    EXPECT_EQ(row[0], 0xFF112233u);
    EXPECT_EQ(row[1], 0xFF112233u);
    EXPECT_EQ(row[2], 0xFF445566u);
}

// Positions chosen directly: the function, the fold and the colour they give (black to
// white: a colour of grey g is 0xFFgggggg).
TEST(LegacyGradient, PositionsAndFolds) {
    struct {
        int32_t function;
        bool mirror, wrap;
        uint32_t repeats;
        int32_t u, v;
        uint32_t color;
    } cases[] = {
        // Mirrored without wrapping, past the end: the start's colour for even repeats.
        {kQKGfxGradientLinear, true, false, 2, 70000, 0, 0xFF000000u},
        {kQKGfxGradientLinear, true, false, 3, 70000, 0, 0xFFFFFFFFu},
        // Three repeats keep the end colours outside 1..65534.
        {kQKGfxGradientLinear, false, false, 3, -5, 0, 0xFF000000u},
        {kQKGfxGradientLinear, false, false, 3, 65535, 0, 0xFFFFFFFFu},
        {kQKGfxGradientLinear, false, false, 3, 21845 + 10923, 0, 0xFF7F7F7Fu},
        // Wrapped: 65536 + 32768 folds to 32768.
        {kQKGfxGradientLinear, false, true, 1, 98304, 0, 0xFF7F7F7Fu},
        // Radial just past the end: the last colour unwrapped, the folded distance wrapped.
        {kQKGfxGradientRadial, false, false, 1, 65535, 1, 0xFFFFFFFFu},
        {kQKGfxGradientRadial, false, true, 1, 65536, 0, 0xFF000000u},
        // Conical: the positive u axis is position 0; the smallest negative angle the
        // largest position, (1607 × 10433) >> 8 = 65491.
        {kQKGfxGradientConical, false, false, 1, 1000, 0, 0xFF000000u},
        {kQKGfxGradientConical, false, false, 1, 256000, -1000, 0xFFFEFEFEu},
        // Diamond compares unsigned: the most negative u is 2^31 away, which reads back as
        // the most negative position.
        {kQKGfxGradientDiamond, false, false, 1, INT32_MIN, 5, 0xFF000000u},
        {kQKGfxGradientDiamond, false, false, 1, -32768, 100, 0xFF7F7F7Fu},
        {kQKGfxGradientXY, false, false, 1, 65535, -32768, 0xFF7F7F7Fu},
        {kQKGfxGradientSqrtXY, false, false, 1, 65535, -16384, 0xFF7F7F7Fu},
    };
    for (const auto &c : cases) {
        Shading s(c.function, kBlackToWhite, {1, 0, 0, 1, 0, 0}, 0, {0, 0, 1, 1}, kIdentity, c.mirror, c.wrap,
                  c.repeats);
        ASSERT_TRUE(s.ready);
        s.Place(c.u, 0, c.v);
        EXPECT_EQ(s.Span(0, 0, 1)[0], c.color) << c.function << " " << c.u << " " << c.v;
    }
}

// A second set-up (the shader drawn again) maps the user-space bounds afresh and frees
// what the first made: its spans are a fresh shading's.
TEST(LegacyGradient, SetUpAgain) {
    Shading again(kQKGfxGradientRadial, kBlackToWhite, {6, 0, 0, 6, 4, 2}, 2, {0, 0, 8, 4}, {2, 0, 0, 2, 0, 0});
    ASSERT_TRUE(again.ready);
    ASSERT_TRUE(QKGfxLegacyGradientShadingSetUp(again.shading, {1, 0, 0, 1, 3, 0}));
    Shading fresh(kQKGfxGradientRadial, kBlackToWhite, {6, 0, 0, 6, 4, 2}, 2, {0, 0, 8, 4}, {1, 0, 0, 1, 3, 0});
    ASSERT_TRUE(fresh.ready);
    EXPECT_EQ(again.shading.bounds.x, 3);
    EXPECT_EQ(again.shading.coverage_length, 8u);
    for (int32_t y : {3, 1})
        EXPECT_EQ(again.Span(3, y, 8), fresh.Span(3, y, 8)) << y;
}

// Under a mirroring transform the mapped bounds have a negative extent: the coverage row is
// as long as the absolute width, the top is the smaller y, and spans stay inside.
TEST(LegacyGradient, MirroringTransform) {
    for (int32_t filter : {0, 1}) {
        Shading s(kQKGfxGradientLinear, kBlackToWhite, {20, 0, 0, 1, 0, 0}, filter, {0, 0, 20, 2}, {-1, 0, 0, -1, 0, 0});
        ASSERT_TRUE(s.ready);
        EXPECT_EQ(s.shading.coverage_length, 20u);
        EXPECT_EQ(s.shading.bounds.x, -20);
        EXPECT_EQ(s.shading.bounds.y, -2);
        EXPECT_EQ(s.shading.last_row, -2);
        // Asked for more than the coverage row: the rest stays clear.
        std::vector<uint32_t> row = s.Span(-20, -1, 30);
        for (int i = 0; i < 20; i++) {
            EXPECT_EQ(row[i] >> 24, 0xFFu) << i;
            if (i > 0) {
                EXPECT_LT(row[i] & 0xFF, row[i - 1] & 0xFF) << i;
            }
        }
        for (int i = 20; i < 30; i++)
            EXPECT_EQ(row[i], 0u) << i;
    }
}

// Transforms far beyond 16 and 32 bits, and spans far from the origin: the arithmetic wraps
// or saturates (the sanitizers see no overflow) and every pixel is still an opaque colour of
// the ramp.
TEST(LegacyGradient, HugeTransformsStayDefined) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const QKGfxAffineTransform transforms[] = {
        {40000, 3e9f, -2e9f, 1e30f, 1e20f, -1e20f},
        {-inf, nan, 65535, -65535, 70000, -70000},
        {65536, 65535, -65536, 65535, 32767, -32768},
        {1e-3f, 0, 0, 1e-3f, 0, 0},
    };
    Stops stops = {{0, 0.25f, 1}, {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu}};
    for (int32_t function = 0; function <= 6; function++)
        for (int32_t filter : {0, 3})
            for (const auto &t : transforms) {
                Shading s(function, stops, t, filter, {-4, 1e9f, 16, 3}, {1, 0, 0, 1, 2e9f, -3e9f});
                ASSERT_TRUE(s.ready) << function;
                for (int32_t y : {INT32_MIN, 5, INT32_MAX})
                    for (uint32_t p : s.Span(INT32_MAX - 16, y, 16))
                        ASSERT_EQ(p >> 24, 0xFFu) << function << " " << filter;
            }
}

// A gradient without stops shades transparent black instead of reading past its ramp.
TEST(LegacyGradient, NoStops) {
    Shading s(kQKGfxGradientRadial, {{}, {}}, {10, 0, 0, 10, 0, 0}, 2, {0, 0, 4, 1});
    ASSERT_TRUE(s.ready);
    for (uint32_t p : s.Span(0, 0, 4))
        EXPECT_EQ(p, 0u);
}

// A gradient shorter than a pixel truncates to a singular transform: every sample sits at
// (0, 0), here the first colour of a linear ramp.
TEST(LegacyGradient, SingularTransformIsOneColour) {
    Shading s(kQKGfxGradientLinear, kBlackToWhite, {0.5f, 0.25f, -0.75f, 0.5f, 3, 1}, 0, {0, 0, 5, 3});
    ASSERT_TRUE(s.ready);
    EXPECT_EQ(s.shading.context->du_dx, 0);
    for (int32_t y : {2, 0})
        for (uint32_t p : s.Span(0, y, 5))
            EXPECT_EQ(p, 0xFF000000u);
}

// The context as a span combiner over rows of a destination with a stride: a span at
// partial coverage composites over what is there, and advancing moves to the next row.
TEST(LegacyGradient, SpanCombinerOverADestination) {
    const float offset = 0.5f;
    const QKGfxColor color = 0xFF804020u;
    for (int32_t filter : {0, 3}) {
        QKGfxGradientRef g = nullptr;
        ASSERT_TRUE(QKGfxGradientCreate(kQKGfxGradientRadial, &offset, &color, 1, false, false, 1,
                                        {8, 0, 0, 8, 0, 0}, filter, g));
        QKGfxLegacyGradientContext *c = nullptr;
        ASSERT_TRUE(QKGfxLegacyGradientContextCreate(g, {0, 0, 4, 2}, kIdentity, c));
        QKGfxGradientRelease(g);
        uint32_t rows[8];
        for (uint32_t &p : rows)
            p = 0xFF0000FFu;
        const uint8_t coverage[4] = {128, 128, 255, 0};
        c->destination = rows;
        c->stride = 4;
        c->combiner.span(&c->combiner, 0, 4, coverage);
        c->combiner.advance_rows(&c->combiner, 1);
        c->combiner.span(&c->combiner, 1, 3, coverage);
        // Colour 0x804020 at alpha 128 over 0xFF0000FF.
        const uint32_t expected[8] = {0xFF40208Fu, 0xFF40208Fu, 0xFF804020u, 0xFF0000FFu,
                                      0xFF0000FFu, 0xFF40208Fu, 0xFF40208Fu, 0xFF0000FFu};
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(rows[i], expected[i]) << filter << " " << i;
        QKGfxLegacyGradientContextDestroy(c);
    }
}

} // namespace
