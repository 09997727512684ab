// Glyph outlines: recorded at 256 pixels by the provider and scaled back to the font's size,
// and drawn as filled paths for fonts with printer metrics.
#include "graphics/gfx/text.h"

#include "support/gfx_text_test_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Element {
    QKRasterPathVerb verb;
    std::vector<QKRasterPoint> points;
};

std::vector<Element> Elements(QKGfxPathRef path) {
    std::vector<Element> out;
    const QKRasterPath &p = path->path;
    const QKRasterPoint *point = p.points();
    for (uint32_t i = 0; i < p.verbCount(); i++) {
        QKRasterPathVerb verb = p.verbs()[i];
        uint32_t n = verb == kQKRasterPathCubic ? 3 : verb == kQKRasterPathQuad ? 2 : verb == kQKRasterPathClose ? 0 : 1;
        out.push_back({verb, std::vector<QKRasterPoint>(point, point + n)});
        point += n;
    }
    return out;
}

// A closed box contour: move, three lines, close, with the corners given in GDI's integer
// units at 256 pixels, scaled by size / 256.
void ExpectBox(const std::vector<Element> &e, size_t at, int32_t left, int32_t top, int32_t right, float scale) {
    ASSERT_GE(e.size(), at + 5);
    const QKRasterPathVerb verbs[5] = {kQKRasterPathMove, kQKRasterPathLine, kQKRasterPathLine, kQKRasterPathLine,
                                       kQKRasterPathClose};
    const int32_t corners[4][2] = {{left, top}, {right, top}, {right, 0}, {left, 0}};
    for (size_t k = 0; k < 5; k++) {
        EXPECT_EQ(e[at + k].verb, verbs[k]) << at + k;
        if (k < 4) {
            EXPECT_FLOAT_EQ(e[at + k].points[0].x, float(corners[k][0]) * scale) << at + k;
            EXPECT_FLOAT_EQ(e[at + k].points[0].y, float(corners[k][1]) * scale) << at + k;
        }
    }
}

TEST(GfxTextOutline, ScaledFromTwoHundredFiftySixPixels) {
    QKGfxTestTextProvider text;
    // At 256 pixels (× 256 / 12) the 'a' inks from 10.67 to 117.33, 'i' from 64 + 10.67 to
    // 64 + 53.33, the ink rising 170.67: GDI's points are whole units.
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    QKGfxPathRef path = nullptr;
    ASSERT_TRUE(QKGfxTextCreateOutlinePath(8, u"aiao", face.font(true), path));
    EXPECT_FALSE(QKGfxPathIsMutable(path));
    std::vector<Element> e = Elements(path);
    float scale = 12.0f / 256;
    ExpectBox(e, 0, 11, -171, 117, scale);
    ExpectBox(e, 5, 128 + 11, -171, 128 + 53, scale);
    ExpectBox(e, 10, 192 + 11, -171, 192 + 117, scale);
    // The 'o' is four cubics, closed.
    ASSERT_EQ(e.size(), 15u + 6);
    EXPECT_EQ(e[15].verb, kQKRasterPathMove);
    for (size_t k = 16; k < 20; k++) {
        EXPECT_EQ(e[k].verb, kQKRasterPathCubic);
        ASSERT_EQ(e[k].points.size(), 3u);
    }
    EXPECT_FLOAT_EQ(e[17].points[2].x, float(320 + 117) * scale); // the rightmost point
    EXPECT_EQ(e[20].verb, kQKRasterPathClose);
    QKGfxPathRelease(path);
    EXPECT_EQ(text->font_copies, 0);
    EXPECT_EQ(text->contexts, 2);
}

// A fixed advance reaches the platform as whole units of fixed × 256 / size each.
TEST(GfxTextOutline, FixedAdvanceFonts) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::monospaced(7, 11); // 7 × 256 / 11 = 162.9: 162
    QKGfxPathRef path = nullptr;
    ASSERT_TRUE(QKGfxTextCreateOutlinePath(6, u"aaa", face.font(true), path));
    std::vector<Element> e = Elements(path);
    float scale = 11.0f / 256;
    // A = 0.5 × 256 / 11 = 11.6, the box 6 pixels less both bearings: 151.3.
    ExpectBox(e, 0, 12, -186, 151, scale);
    ExpectBox(e, 5, 162 + 12, -186, 162 + 151, scale);
    ExpectBox(e, 10, 324 + 12, -186, 324 + 151, scale);
    QKGfxPathRelease(path);
}

TEST(GfxTextOutline, FailuresAndEmptyRuns) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    QKGfxPathRef path = nullptr;
    ASSERT_TRUE(QKGfxTextCreateOutlinePath(0, nullptr, face.font(true), path));
    EXPECT_TRUE(path->path.isEmpty());
    QKGfxPathRelease(path);
    path = nullptr;

    bool QKGfxTestTextState::*switches[] = {&QKGfxTestTextState::fail_context, &QKGfxTestTextState::fail_select,
                                            &QKGfxTestTextState::fail_path};
    for (bool QKGfxTestTextState::*failure : switches) {
        text.state().*failure = true;
        EXPECT_FALSE(QKGfxTextCreateOutlinePath(2, u"a", face.font(true), path));
        text.state().*failure = false;
        EXPECT_EQ(path, nullptr);
        EXPECT_EQ(text->font_copies, 0);
        EXPECT_EQ(text->contexts, 2);
    }
}

// A printer font is drawn as its filled outlines at the origin, antialiased, leaving the
// context's state as it was.
TEST(GfxTextOutline, PrinterFontsDrawTheirOutlines) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12).scaled(2);
    std::vector<uint32_t> words(40 * 30, 0);
    QKGfxContextRef context = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(40, 30, 160, words.data(), true, context));
    QKGfxContextDrawText(context, u"a", 2, 10.25f, 25, face.font(true), false);
    EXPECT_TRUE(QKGfxContextIsValid(context));
    EXPECT_TRUE(text->draws.empty());
    // The box runs from x 11.28 to 21.22 and y 8.97 to 25 (11 to 117 and -171 to 0 at 256).
    EXPECT_EQ(words[17 * 40 + 15], 0xFF000000u);
    EXPECT_EQ(words[17 * 40 + 5], 0u);
    EXPECT_EQ(words[5 * 40 + 15], 0u);
    uint32_t edge = words[17 * 40 + 11] >> 24; // a column three quarters covered, antialiased
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
    // The state is back: no antialias, identity transform, no path.
    EXPECT_EQ(context->state->antialias, 0);
    QKGfxAffineTransform t = QKGfxContextGetDeviceTransform(context);
    EXPECT_TRUE(QKGfxAffineTransformIsIdentity(t));
    EXPECT_FALSE(QKGfxContextFill(context));
    QKGfxContextRelease(context);
}

} // namespace
