// The themed scroll bar's layout and hit test against the Python model of the rules
// (theme_geometry_model.py, made at build time), the progress fill, and the cases the rules
// single out.
#include <gtest/gtest.h>

#include <string>

#include "objects/theme_geometry.h"

#include "theme_geometry_model.inc"

namespace {

std::string Show(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

QKThemeScrollbarLayout Make(const ThemeLayoutCase &c) {
    return QKThemeScrollbarLayoutMake(c.rect, c.vertical, c.disabled, c.range, c.min_thumb, c.proportional);
}

TEST(ThemeGeometry, LayoutMatchesTheModel) {
    for (const ThemeLayoutCase &c : kThemeLayoutCases) {
        QKThemeScrollbarLayout layout = Make(c);
        std::string where = Show(c.rect) + (c.vertical ? " vertical" : " horizontal") + " range " +
                            std::to_string(c.range[0]) + ".." + std::to_string(c.range[2]) + " at " +
                            std::to_string(c.range[1]) + " size " + std::to_string(c.range[3]) + " min " +
                            std::to_string(c.min_thumb);
        EXPECT_EQ(layout.too_short, c.too_short) << where;
        const QKRectangle got[5] = {layout.start_arrow, layout.end_arrow, layout.track_before, layout.thumb,
                                    layout.track_after};
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(Show(got[i]), Show(c.parts[i])) << where << " part " << i;
    }
}

TEST(ThemeGeometry, HitTestMatchesTheModel) {
    for (const ThemeHitCase &h : kThemeHitCases) {
        const ThemeLayoutCase &c = kThemeLayoutCases[h.layout];
        EXPECT_EQ(QKThemeScrollbarHitTest(Make(c), h.x, h.y), h.part)
            << "case " << h.layout << " at " << h.x << "," << h.y;
    }
}

TEST(ThemeGeometry, PartRectanglesAreTheLayoutsAndNothingElse) {
    const ThemeLayoutCase &c = kThemeLayoutCases[0];
    QKThemeScrollbarLayout layout = Make(c);
    EXPECT_EQ(Show(QKThemeScrollbarPartRect(layout, 6, c.rect)), "0,106,16,20");
    EXPECT_EQ(Show(QKThemeScrollbarPartRect(layout, 2, c.rect)), "0,0,16,16");
    EXPECT_EQ(Show(QKThemeScrollbarPartRect(layout, 3, c.rect)), "0,216,16,16");
    for (uint32_t part : {0u, 1u, 7u, 10u})
        EXPECT_EQ(Show(QKThemeScrollbarPartRect(layout, part, c.rect)), "0,0,0,0") << part;
}

// The cases the rules name: a 16 x 30 bar is two 15-pixel halves, the upper one part 2; a
// track of 200 over 0..100 with thumb size 10 at 45 has a 20-pixel thumb at 90; the upper
// arrow is 2 and the thumb 6.
TEST(ThemeGeometry, TheNamedCases) {
    const double none[4] = {0, 0, 100, 10};
    QKThemeScrollbarLayout halves = QKThemeScrollbarLayoutMake({0, 0, 16, 30}, true, false, none, 17, true);
    ASSERT_TRUE(halves.too_short);
    EXPECT_EQ(halves.end_arrow.height, 15);
    EXPECT_EQ(halves.start_arrow.height, 15);
    EXPECT_EQ(QKThemeScrollbarHitTest(halves, 8, 2), 2u);
    EXPECT_EQ(QKThemeScrollbarHitTest(halves, 8, 20), 3u);

    const double range[4] = {0, 45, 100, 10};
    QKThemeScrollbarLayout bar = QKThemeScrollbarLayoutMake({0, 0, 16, 232}, true, false, range, 20, true);
    EXPECT_EQ(bar.thumb.y - 16, 90);
    EXPECT_EQ(bar.thumb.height, 20);
    EXPECT_EQ(QKThemeScrollbarHitTest(bar, 8, 3), 2u);
    EXPECT_EQ(QKThemeScrollbarHitTest(bar, 8, 110), 6u);
    EXPECT_EQ(QKThemeScrollbarHitTest(bar, 8, 230), 3u);
}

// A thumb as large as the range leaves no travel for the fixed thumb: it stays at the
// track's start instead of dividing by zero.
TEST(ThemeGeometry, AThumbThatFillsTheRangeStaysAtTheStart) {
    const double range[4] = {0, 0, 100, 100};
    QKThemeScrollbarLayout bar = QKThemeScrollbarLayoutMake({0, 0, 16, 300}, true, false, range, 17, false);
    EXPECT_EQ(Show(bar.thumb), "0,16,16,17");
    EXPECT_EQ(bar.track_before.height, 0);
    EXPECT_EQ(bar.track_after.height, 300 - 32 - 17);
}

TEST(ThemeGeometry, ProgressFillMatchesTheModel) {
    for (const ThemeFillCase &c : kThemeFillCases)
        EXPECT_EQ(QKThemeProgressFill(c.range, c.length), c.fill)
            << c.range[0] << ".." << c.range[2] << " at " << c.range[1] << " over " << c.length;
    EXPECT_EQ(QKThemeProgressFill(nullptr, 80), 0);
}

} // namespace
