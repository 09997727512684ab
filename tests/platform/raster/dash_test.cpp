#include "platform/raster/dash.h"
#include "platform/raster/draw.h"
#include "raster_test_support.h"

#include <cmath>
#include <string>

namespace {

// Row 2 of a stroke along y = 2.5 from x = from to x = to, as '#' (drawn) and '.' (not). A
// pen of width 1 leaves the other rows empty; a wider one covers them as it covers row 2.
std::string DashedRow(const float *lengths, uint32_t count, float phase, float from = 0, float to = 24,
                      float width = 0) {
    QKRasterDashEffect *dash = nullptr;
    EXPECT_TRUE(QKRasterDashEffect::create(lengths, count, phase, dash));
    QKRasterBitmap target = RasterMakeBitmap(24, 5, 0);
    QKRasterPaint paint;
    paint.style = kQKRasterPaintStroke;
    paint.antialias = false;
    if (width > 0)
        paint.strokeWidth = width;
    paint.setDash(dash);
    dash->release();
    QKRasterPath path;
    EXPECT_TRUE(path.moveTo(from, 2.5f));
    EXPECT_TRUE(path.lineTo(to, 2.5f));
    EXPECT_TRUE(QKRasterDrawPath(target, path, RasterIdentity(), {0, 0, 24, 5}, paint));
    std::string row;
    for (uint32_t x = 0; x < 24; x++)
        row += target.getPixel32(x, 2) == 0xFF000000 ? '#' : '.';
    for (uint32_t y : {0u, 1u, 3u, 4u})
        for (uint32_t x = 0; x < 24; x++)
            EXPECT_EQ(target.getPixel32(x, y), width > 4 ? target.getPixel32(x, 2) : 0u) << x << "," << y;
    return row;
}

TEST(RasterDash, OddListsRepeatOnceWithOnAndOffSwapped) {
    const float even[] = {3, 1}, odd[] = {3, 1, 2}, one[] = {2};
    EXPECT_EQ(DashedRow(even, 2, 0), "###.###.###.###.###.###.");
    EXPECT_EQ(DashedRow(odd, 3, 0), "###.##...#..###.##...#..");
    EXPECT_EQ(DashedRow(one, 1, 0), "##..##..##..##..##..##..");
    EXPECT_EQ(DashedRow(odd, 3, 4), "##...#..###.##...#..###.");
    QKRasterDashEffect *dash = nullptr;
    ASSERT_TRUE(QKRasterDashEffect::create(odd, 3, 0, dash));
    EXPECT_EQ(dash->count(), 6u);
    EXPECT_EQ(dash->lengths()[3], 3);
    dash->release();
}

// The parts of long segments that cannot reach the area are left out before stroking: the
// dashes that remain keep the phase they have from the segment's start, whichever side it
// starts on, under a thin pen and under one wider than the area.
TEST(RasterDash, LongSegmentsKeepTheirPhaseInsideTheArea) {
    const float even[] = {3, 1};
    struct Case {
        float from, to, width;
        const char *row;
    } cases[] = {
        {-40000, 24, 0, "###.###.###.###.###.###."},     {-40001, 24, 0, "##.###.###.###.###.###.#"},
        {40024, 0, 0, ".###.###.###.###.###.###"},       {-65536, 10, 0, "###.###.##.............."},
        {-40001, 24, 65535, "##.###.###.###.###.###.#"}, {40024, 0, 65535, ".###.###.###.###.###.###"},
        {-40000, -30000, 0, "........................"}, {30, 40000, 0, "........................"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DashedRow(even, 2, 0, c.from, c.to, c.width), c.row) << c.from << " to " << c.to << ", " << c.width;
}

TEST(RasterDash, ListsCairoWouldRefuseFailCreation) {
    const float zero[] = {0, 0}, negative[] = {2, -1}, nan[] = {2, NAN}, inf[] = {INFINITY, 1}, fine[] = {1, 0};
    struct Case {
        const float *lengths;
        uint32_t count;
        float phase;
        bool ok;
    } cases[] = {{zero, 2, 0, false}, {negative, 2, 0, false}, {nan, 2, 0, false},  {inf, 2, 0, false},
                 {fine, 0, 0, false}, {fine, 2, NAN, false},   {fine, 2, -3, true}, {nullptr, 2, 0, false}};
    for (const Case &c : cases) {
        QKRasterDashEffect *dash = nullptr;
        EXPECT_EQ(QKRasterDashEffect::create(c.lengths, c.count, c.phase, dash), c.ok);
        if (dash != nullptr)
            dash->release();
    }
}

} // namespace
