// Glyph runs drawn into contexts through the test provider, whose glyphs are boxes of ink:
// the pictures are compared pixel for pixel with the boxes' coverage in device space, which
// shows where the bitmap section landed, what the box around the run cut off and which
// route drew each pixel.
#include "graphics/gfx/text.h"

#include "graphics/gfx/gfx.h"
#include "support/gfx_text_test_provider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 40, kHeight = 20;

struct Target {
    std::vector<uint32_t> words;
    QKGfxContextRef context = nullptr;
    explicit Target(const std::function<uint32_t(uint32_t, uint32_t)> &fill) : words(kWidth * kHeight) {
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++)
                words[y * kWidth + x] = fill(x, y);
        EXPECT_TRUE(QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, words.data(), true, context));
    }
    explicit Target(uint32_t fill = 0) : Target([fill](uint32_t, uint32_t) { return fill; }) {}
    ~Target() { QKGfxContextRelease(context); }
    uint32_t at(uint32_t x, uint32_t y) const { return words[y * kWidth + x]; }
};

// A box of ink in device pixels.
struct Ink {
    double left, top, right, bottom;
};

double Overlap(double lo, double hi, int32_t p) {
    double a = std::fmax(lo, p), b = std::fmin(hi, p + 1.0);
    return b > a ? b - a : 0;
}

// The coverage (0-255) of the pixel by the boxes, as the provider renders them.
uint32_t Coverage(const std::vector<Ink> &inks, uint32_t x, uint32_t y) {
    uint32_t pixel = 0xFFFFFFFF; // black drawn onto white, box after box
    for (const Ink &ink : inks) {
        uint32_t c = uint32_t(std::lround(255.0 * Overlap(ink.left, ink.right, int32_t(x)) *
                                          Overlap(ink.top, ink.bottom, int32_t(y))));
        if (c != 0)
            pixel = qk_gfx_text_test::Blend(pixel, 0, c);
    }
    return 255 - (pixel & 0xFF);
}

// Compares every pixel with the expected word for its coverage.
::testing::AssertionResult Picture(const Target &target, const std::vector<Ink> &inks,
                                   const std::function<uint32_t(uint32_t x, uint32_t y, uint32_t coverage)> &expected) {
    uint32_t differ = 0;
    std::string first;
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++) {
            uint32_t want = expected(x, y, Coverage(inks, x, y)), got = target.at(x, y);
            if (want != got && differ++ == 0) {
                char line[80];
                snprintf(line, sizeof line, "(%u, %u): %08X, expected %08X", x, y, got, want);
                first = line;
            }
        }
    if (differ == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ, first " << first;
}

// Black text over transparent pixels: coverage in alpha, colour bytes 0.
uint32_t BlackOverTransparent(uint32_t, uint32_t, uint32_t c) { return c << 24; }

void Draw(QKGfxContextRef context, const std::u16string &text, float x, float y, const QKGfxFont &font,
          bool rtl = false) {
    QKGfxContextDrawText(context, text.data(), uint32_t(text.size() * 2), x, y, font, rtl);
}

// The proportional test face: 'a' inks [pen + 0.5, pen + 5.5), 'i' [pen + 0.5, pen + 2.5),
// 'm' [pen + 0.5, pen + 9), eight rows above the baseline.
Ink Glyph(double pen, double width, double baseline, double scale = 1) {
    return {pen + 0.5 * scale, baseline - 8 * scale, pen + (0.5 + width) * scale, baseline};
}

TEST(GfxTextDraw, TheBoxFollowsSubPixelOrigins) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    struct Case {
        float x, y;
    } cases[] = {
        {5, 12}, {5.25f, 12.5f}, {5.75f, 12.75f}, {5.5f, 12.25f},
        {-2.25f, 12},   // cut by the left edge
        {36.5f, 12},    // by the right edge
        {5, 4.5f},      // by the top
        {12.75f, 21.5f}, // below the bottom edge: nothing shows
    };
    for (const Case &c : cases) {
        Target target;
        Draw(target.context, u"am", c.x, c.y, face.font());
        EXPECT_TRUE(QKGfxContextIsValid(target.context));
        EXPECT_TRUE(Picture(target, {Glyph(c.x, 5, c.y), Glyph(c.x + 6, 8.5, c.y)}, BlackOverTransparent))
            << c.x << ", " << c.y;
    }
    EXPECT_EQ(text->bitmaps, 0);
}

TEST(GfxTextDraw, UnderTheContextsTransform) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    struct Case {
        QKGfxAffineTransform transform;
    } cases[] = {
        {{2, 0, 0, 2, 0, 0}},
        {{2, 0, 0, 2, 0.25f, 0.5f}},
        {{1, 0, 0, 1, 3.5f, -1.25f}},
    };
    for (const Case &c : cases) {
        Target target;
        QKGfxContextConcatTransform(target.context, c.transform);
        Draw(target.context, u"a", 3, 8, face.font());
        QKGfxPoint o = QKGfxPointApplyAffineTransform({3, 8}, c.transform);
        EXPECT_TRUE(Picture(target, {Glyph(o.x, 5, o.y, c.transform.a)}, BlackOverTransparent)) << c.transform.tx;
        // The run was measured under the device transform's scale.
        EXPECT_EQ(text->extent_transform.a, c.transform.a);
    }
}

TEST(GfxTextDraw, RightToLeftReadingOrder) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    Target ltr, rtl;
    Draw(ltr.context, u"ai", 5, 12, face.font(), false);
    Draw(rtl.context, u"ai", 5, 12, face.font(), true);
    // Left to right the 'a' comes first; right to left the 'i' does, the 'a' on its right.
    EXPECT_TRUE(Picture(ltr, {Glyph(5, 5, 12), Glyph(11, 2, 12)}, BlackOverTransparent));
    EXPECT_TRUE(Picture(rtl, {Glyph(5, 2, 12), Glyph(8, 5, 12)}, BlackOverTransparent));
    ASSERT_EQ(text->draws.size(), 2u);
    EXPECT_FALSE(text->draws[0].rtl);
    EXPECT_TRUE(text->draws[1].rtl);
}

// Over opaque pixels the platform draws onto them directly in the fill colour; elsewhere its
// coverage of black on white (dark text) or white on black (light text) scales the colour.
TEST(GfxTextDraw, TheTwoRoutes) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    auto opaque_left = [](uint32_t x, uint32_t) { return x < 12 ? 0xFFFFFFFFu : 0u; };
    auto opaque_right = [](uint32_t x, uint32_t) { return x >= 12 ? 0xFFFFFFFFu : 0u; };
    auto red_over = [](bool opaque) {
        return [opaque](uint32_t, uint32_t, uint32_t c) {
            return opaque ? 0xFFFF0000u | (255 - c) << 8 | (255 - c) : c << 24 | c << 16;
        };
    };
    struct Case {
        const char *name;
        std::function<uint32_t(uint32_t, uint32_t)> destination;
        float red, green, blue;
        std::vector<uint32_t> colours; // of each platform drawing, in order
        std::function<uint32_t(uint32_t, uint32_t, uint32_t)> expected;
    } cases[] = {
        {"red over transparent", [](uint32_t, uint32_t) { return 0u; }, 1, 0, 0, {0x000000}, red_over(false)},
        {"red over white", [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }, 1, 0, 0, {0xFF0000}, red_over(true)},
        {"white over transparent", [](uint32_t, uint32_t) { return 0u; }, 1, 1, 1, {0xFFFFFF},
         [](uint32_t, uint32_t, uint32_t c) { return c * 0x01010101u; }},
        {"black over white", [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }, 0, 0, 0, {0x000000},
         [](uint32_t, uint32_t, uint32_t c) { return 0xFF000000u | (255 - c) * 0x010101u; }},
        // The route of the top-left pixel runs first.
        {"opaque left", opaque_left, 1, 0, 0, {0xFF0000, 0x000000},
         [&](uint32_t x, uint32_t y, uint32_t c) { return red_over(x < 12)(x, y, c); }},
        {"opaque right", opaque_right, 1, 0, 0, {0x000000, 0xFF0000},
         [&](uint32_t x, uint32_t y, uint32_t c) { return red_over(x >= 12)(x, y, c); }},
    };
    for (const Case &c : cases) {
        text->draws.clear();
        Target target(c.destination);
        QKGfxContextSetFillRGBAColor(target.context, c.red, c.green, c.blue, 1);
        Draw(target.context, u"mm", 3, 12, face.font());
        EXPECT_TRUE(QKGfxContextIsValid(target.context));
        std::vector<uint32_t> colours;
        for (const QKGfxTestTextDraw &d : text->draws)
            colours.push_back(d.rgb);
        EXPECT_EQ(colours, c.colours) << c.name;
        EXPECT_TRUE(Picture(target, {Glyph(3, 8.5, 12), Glyph(12.5, 8.5, 12)}, c.expected)) << c.name;
    }
}

// Black over a transparent context: alpha follows the coverage (some full, some partial),
// colour bytes stay 0; over opaque white every alpha is 255.
TEST(GfxTextDraw, AlphaOverTransparentAndOpaque) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    Target clear, white(0xFFFFFFFF);
    Draw(clear.context, u"mam", 2.25f, 12.5f, face.font());
    Draw(white.context, u"mam", 2.25f, 12.5f, face.font());
    uint32_t full = 0, partial = 0, darkened = 0;
    for (uint32_t i = 0; i < kWidth * kHeight; i++) {
        uint32_t alpha = clear.words[i] >> 24;
        full += alpha == 255;
        partial += alpha != 0 && alpha != 255;
        EXPECT_EQ(clear.words[i] & 0x00FFFFFF, 0u);
        EXPECT_EQ(white.words[i] >> 24, 255u);
        darkened += (white.words[i] & 0xFF) != 0xFF;
    }
    EXPECT_GT(full, 0u);
    EXPECT_GT(partial, 0u);
    EXPECT_EQ(darkened, full + partial);

    // A context without alpha is opaque throughout: the platform draws onto it directly.
    text->draws.clear();
    std::vector<uint32_t> words(kWidth * kHeight, 0xFFFFFFFF);
    QKGfxContextRef opaque = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, words.data(), false, opaque));
    QKGfxContextSetFillRGBAColor(opaque, 0, 0, 1, 1);
    Draw(opaque, u"mam", 2.25f, 12.5f, face.font());
    ASSERT_EQ(text->draws.size(), 1u);
    EXPECT_EQ(text->draws[0].rgb, 0x0000FFu);
    QKGfxContextRelease(opaque);
}

TEST(GfxTextDraw, ClipLimitsTheSection) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    Target target;
    QKGfxContextClipToRect(target.context, {8, 0, 4, 20});
    Draw(target.context, u"mm", 3, 12, face.font());
    ASSERT_EQ(text->draws.size(), 1u);
    EXPECT_EQ(text->draws[0].width, 4u);
    EXPECT_TRUE(Picture(target, {Glyph(3, 8.5, 12), Glyph(12.5, 8.5, 12)}, [](uint32_t x, uint32_t, uint32_t c) {
        return x >= 8 && x < 12 ? c << 24 : 0;
    }));

    // Clipped away whole: no section, no drawing, the context still valid.
    text->draws.clear();
    QKGfxContextSetClipToRect(target.context, {30, 0, 5, 20});
    Draw(target.context, u"m", 3, 12, face.font());
    EXPECT_TRUE(text->draws.empty());
    EXPECT_TRUE(QKGfxContextIsValid(target.context));
}

TEST(GfxTextDraw, PlatformFailures) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    bool QKGfxTestTextState::*switches[] = {&QKGfxTestTextState::fail_select, &QKGfxTestTextState::fail_metrics,
                                            &QKGfxTestTextState::fail_bitmap, &QKGfxTestTextState::fail_draw};
    for (bool QKGfxTestTextState::*failure : switches) {
        Target target;
        text.state().*failure = true;
        Draw(target.context, u"am", 5, 12, face.font());
        text.state().*failure = false;
        EXPECT_FALSE(QKGfxContextIsValid(target.context));
        // Later drawing does nothing on the invalid context.
        Draw(target.context, u"am", 5, 12, face.font());
        EXPECT_EQ(target.at(7, 10), 0u);
        EXPECT_EQ(text->bitmaps, 0);
    }

    // Without ABC widths the overhangs are 0 and the extra pixel on the right still holds
    // the half-covered column.
    Target target;
    text->fail_abc = true;
    Draw(target.context, u"am", 5, 12, face.font());
    EXPECT_TRUE(Picture(target, {Glyph(5, 5, 12), Glyph(11, 8.5, 12)}, BlackOverTransparent));
}

// A glyph reaching left of its origin (negative A) and right of its advance (negative C)
// is inside the box the overhangs make.
TEST(GfxTextDraw, OverhangsWidenTheBox) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    face.abcs[u'f'] = {-2.5f, -3.25f}; // ink [pen - 2.5, pen + 9.25)
    Target target;
    Draw(target.context, u"f", 10.5f, 12, face.font());
    EXPECT_TRUE(Picture(target, {{8, 4, 19.75, 12}}, BlackOverTransparent));
}

TEST(GfxTextDraw, NothingWithoutAContextOrProvider) {
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    {
        QKGfxTestTextProvider text;
        Target target;
        QKGfxContextDrawText(nullptr, u"a", 2, 5, 12, face.font(), false);
        QKGfxContextDrawText(target.context, nullptr, 2, 5, 12, face.font(), false);
        QKGfxContextDrawText(target.context, u"a", 0, 5, 12, face.font(), false);
        EXPECT_TRUE(text->draws.empty());
        QKGfxContextRestore(target.context); // invalid from here
        Draw(target.context, u"a", 5, 12, face.font());
        EXPECT_TRUE(text->draws.empty());
    }
    Target target;
    Draw(target.context, u"a", 5, 12, face.font());
    EXPECT_TRUE(QKGfxContextIsValid(target.context));
    EXPECT_EQ(target.at(7, 10), 0u);
}

// The section is composited with the state's blend mode: destination out over opaque white
// takes away what lies under the opaque section.
TEST(GfxTextDraw, BlendModeReachesTheSection) {
    QKGfxInitialize();
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    Target target(0xFFFFFFFF);
    QKGfxContextSetBlendMode(target.context, 8);
    Draw(target.context, u"a", 5, 12, face.font());
    EXPECT_EQ(target.at(7, 10), 0u);
    EXPECT_EQ(target.at(30, 10), 0xFFFFFFFFu);
}


// The segments of a run: each word with the space before it, as the font layer cuts them.
std::vector<QKGfxTextSegment> Segments(const std::u16string &text, const std::vector<size_t> &lengths) {
    std::vector<QKGfxTextSegment> segments;
    size_t at = 0;
    for (size_t length : lengths) {
        segments.push_back({text.data() + at, uint32_t(length)});
        at += length;
    }
    return segments;
}

// Neighbouring segments drawn in one platform call give the pixels of drawing each segment
// by itself at the x where the last one's advance ends. They are joined over opaque pixels
// under whole-pixel origins and source over, each cut to its own box; elsewhere (other
// pixels, fractional origins, a scale, another blend mode) each keeps a pass of its own.
TEST(GfxTextDraw, JoinedSegmentsDrawWhatEachSegmentDraws) {
    QKGfxInitialize();
    QKGfxTestTextProvider text;
    auto white = [](uint32_t, uint32_t) { return 0xFFFFFFFFu; };
    auto clear = [](uint32_t, uint32_t) { return 0u; };
    auto left_white = [](uint32_t x, uint32_t) { return x < 14 ? 0xFFFFFFFFu : 0u; };
    auto reach = [](char16_t unit, float a, float c) { return [=](QKGfxTestFace &f) { f.abcs[unit] = {a, c}; }; };
    struct Case {
        const char *name;
        std::u16string text;
        std::vector<size_t> lengths;
        float x, y;
        std::function<uint32_t(uint32_t, uint32_t)> destination;
        std::function<void(QKGfxTestFace &)> shape;
        std::function<void(QKGfxContextRef)> set_up;
        bool joined; // one platform drawing, else as many as each segment's own pass makes
    } cases[] = {
        {"three words over white", u"ab cd ef", {2, 3, 3}, 1, 12, white, nullptr, nullptr, true},
        {"in colour, clipped through the middle", u"ab cd ef", {2, 3, 3}, 1, 12, white, nullptr,
         [](QKGfxContextRef c) {
             QKGfxContextSetFillRGBAColor(c, 0.2f, 0.6f, 1, 1);
             QKGfxContextClipToRect(c, {9, 0, 13, 20});
         },
         true},
        {"a fractional baseline", u"ab cd ef", {2, 3, 3}, 1, 12.5f, white, nullptr, nullptr, true},
        {"a fractional advance, measured whole", u"am cd", {2, 3}, 1, 12, white, nullptr, nullptr, true},
        {"a segment without a space first", u"abcd ef", {2, 2, 3}, 1, 12, white, nullptr, nullptr, true},
        {"a word of spaces", u"ab   cd", {2, 1, 4}, 1, 12, white, nullptr, nullptr, true},
        // 'a' inks 12 pixels past its advance, into the next word's box: its own box cuts it.
        {"a glyph reaching into the next word", u"ab cd", {2, 3}, 1, 12, white, reach(u'a', 0.5f, -12), nullptr,
         true},
        // 'c' inks 6 pixels before its pen, back over the space.
        {"a glyph reaching back", u"ab cd", {2, 3}, 1, 12, white, reach(u'c', -6, 0.5f), nullptr, true},
        {"over transparent pixels", u"ab cd ef", {2, 3, 3}, 1, 12, clear, nullptr, nullptr, false},
        {"over both kinds", u"ab cd ef", {2, 3, 3}, 1, 12, left_white, nullptr, nullptr, false},
        {"reaching into the next word over transparent pixels", u"ab cd", {2, 3}, 1, 12, clear,
         reach(u'a', 0.5f, -12), nullptr, false},
        {"a fractional origin", u"ab cd ef", {2, 3, 3}, 1.25f, 12, white, nullptr, nullptr, false},
        {"a scale", u"ab cd", {2, 3}, 1, 6, white, nullptr,
         [](QKGfxContextRef c) { QKGfxContextConcatTransform(c, {2, 0, 0, 2, 0, 0}); }, false},
        {"another blend mode", u"ab cd ef", {2, 3, 3}, 1, 12, white, nullptr,
         [](QKGfxContextRef c) { QKGfxContextSetBlendMode(c, 8); }, false},
    };
    for (const Case &c : cases) {
        QKGfxTestFace face = QKGfxTestFace::proportional(12);
        if (c.shape)
            c.shape(face);
        std::vector<QKGfxTextSegment> segments = Segments(c.text, c.lengths);
        Target joined(c.destination), each(c.destination);
        for (Target *t : {&joined, &each})
            if (c.set_up)
                c.set_up(t->context);
        text->draws.clear();
        float end = QKGfxContextDrawTextSegments(joined.context, segments.data(), uint32_t(segments.size()), c.x, c.y,
                                                 face.font(), false);
        size_t joined_draws = text->draws.size();
        text->draws.clear();
        float x = c.x;
        QKGfxAffineTransform device = QKGfxContextGetDeviceTransform(each.context);
        for (const QKGfxTextSegment &segment : segments) {
            QKGfxContextDrawText(each.context, segment.units, segment.count * 2, x, c.y, face.font(), false);
            x += QKGfxMeasureText(each.context, segment.units, segment.count * 2, face.font(), device);
        }
        EXPECT_EQ(joined_draws, c.joined ? 1 : text->draws.size()) << c.name;
        EXPECT_GT(text->draws.size(), 1u) << c.name;
        EXPECT_EQ(end, x) << c.name;
        EXPECT_TRUE(QKGfxContextIsValid(joined.context)) << c.name;
        EXPECT_TRUE(joined.words == each.words) << c.name;
        EXPECT_NE(each.words, Target(c.destination).words) << c.name << ": something was drawn";
        // The face goes, as a platform font does: forgotten first.
        QKGfxTextForgetFont(&face);
    }
}

// A context keeps one section (grown for a wider run) and the font selected while it lives,
// and its runs are the pixels that a fresh context would draw for each; its release gives
// both back. Forgetting the font deselects it and drops its overhangs.
TEST(GfxTextDraw, ARunAfterAnotherReusesTheSectionAndTheFont) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    struct Run {
        std::u16string text;
        float x, y;
    } runs[] = {{u"ab", 2, 6}, {u"abcdef", 1.5f, 12}, {u"a", 30, 18.25f}, {u"dc", 20, 6}};
    std::vector<uint32_t> kept(kWidth * kHeight, 0), fresh(kWidth * kHeight, 0);
    QKGfxContextRef context = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, kept.data(), true, context));
    for (const Run &run : runs) {
        Draw(context, run.text, run.x, run.y, face.font());
        EXPECT_EQ(text->bitmaps, 1);
    }
    EXPECT_EQ(QKGfxTestFaceSelections(face), 2); // the measuring and the drawing context
    for (const Run &run : runs) {
        QKGfxContextRef once = nullptr;
        ASSERT_TRUE(QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, fresh.data(), true, once));
        Draw(once, run.text, run.x, run.y, face.font());
        QKGfxContextRelease(once);
        EXPECT_EQ(text->bitmaps, 0);
    }
    EXPECT_TRUE(kept == fresh);
    EXPECT_NE(kept, std::vector<uint32_t>(kWidth * kHeight, 0));

    // The font forgotten: its new overhang widens the box ('b' inks 4 pixels past its advance).
    QKGfxTextForgetFont(&face);
    EXPECT_EQ(QKGfxTestFaceSelections(face), 0);
    face.abcs[u'b'] = {0.5f, -4};
    std::fill(kept.begin(), kept.end(), 0);
    Draw(context, u"ab", 2, 12, face.font());
    EXPECT_EQ(QKGfxTestFaceSelections(face), 1); // the width was kept: only the drawing context
    QKGfxContextRelease(context);
    EXPECT_EQ(text->bitmaps, 0);
    EXPECT_EQ(QKGfxTestFaceSelections(face), 0);
    uint32_t reached = 0;
    for (uint32_t y = 0; y < kHeight; y++)
        reached += kept[y * kWidth + 17] != 0; // 'b' at 8 inks [8.5, 18)
    EXPECT_GT(reached, 0u);
}

} // namespace
