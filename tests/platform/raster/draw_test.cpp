/*
 * Draws paths into small bitmaps and checks the answer of QKRasterDrawPath together with the
 * pixels it leaves. A shader that writes each pixel's own column and row exposes misplaced spans
 * and records what the draw handed it, which ties the paint, the clip and the set-up bounds
 * together. The remaining tests feed in coordinates, stroke settings and allocation failures that
 * a draw must refuse, and compare the target with its starting fill. Targets are built afresh for
 * each draw, so no result depends on an earlier one.
 */
#include "platform/raster/draw.h"
#include "platform/raster/pixel.h"

#include "foundation/value.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A bitmap of its own pixels filled with one word.
QKRasterBitmap MakeBitmap(uint32_t width, uint32_t height, uint32_t fill,
                          QKRasterAlphaType alpha = kQKRasterAlphaPremultiplied) {
    // The expectations here do not stop the helper, so a failed set-up is reported and the fill
    // still runs. Pixels are reached through row(y) and not by one running index, so the fill does
    // not assume that rows follow each other without a gap.
    QKRasterBitmap b;
    EXPECT_TRUE(b.configure(kQKRasterFormat32, alpha, width, height));
    EXPECT_TRUE(b.allocatePixels());
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            reinterpret_cast<uint32_t *>(b.row(y))[x] = fill;
    return b;
}

QKRasterMatrix Identity() {
    QKRasterMatrix m;
    QKRasterMatrixSetIdentity(m);
    return m;
}

// Shades each pixel with a word made of its device column and row, so that a misplaced span
// shows; counts its set-ups and can refuse one.
class CoordinateShader : public QKRasterShader {
public:
    // Set before the draw to make setUp answer false; the count and the recorded set-up are still
    // updated in that case.
    bool fail = false;
    int setups = 0;
    QKRasterShaderSetUp seen = {};
    // The base class is asked only when fail is false, because the && stops early. The set-up is
    // copied before that, since shadeSpan checks its spans against the bounds and the tests read
    // the copy after the draw has returned.
    bool setUp(const QKRasterShaderSetUp &setup) override {
        setups++;
        seen = setup;
        return !fail && QKRasterShader::setUp(setup);
    }
    // Every span asked for lies inside the set-up bounds.
    bool inside = true;
    // The flag only ever goes from true to false, so one bad span among many is still known at the
    // end. The word is opaque, with the column in bits 8 to 15 and the row in the low byte: pixel
    // (3, 1) gets 0xFF000301. Columns and rows must stay below 256 to remain apart.
    void shadeSpan(int32_t x, int32_t y, uint32_t *span, int32_t count) override {
        const QKRasterIRect &b = seen.bounds;
        inside = inside && count > 0 && x >= b.left && x + count <= b.right && y >= b.top && y < b.bottom;
        for (int32_t i = 0; i < count; i++)
            span[i] = 0xFF000000 | uint32_t(x + i) << 8 | uint32_t(y);
    }
};

// The rectangle covers columns 1 to 6 and rows 1 to 4, and the clip columns 2 to 7 and rows 0 to
// 2. Their overlap, left 2, top 1, right 7, bottom 3 with the far edges excluded, is both what the
// shader must be told and where pixels may change.
TEST(RasterDraw, CustomShaderFillsItsSpansUnderTheClip) {
    QKRasterBitmap target = MakeBitmap(8, 6, 0);
    CoordinateShader *shader = new CoordinateShader;
    QKRasterPaint paint;
    paint.setShader(shader);
    // The test gives up its own reference once the paint has the shader. The pointer stays usable
    // below only because the paint holds a reference and outlives the last check.
    shader->release();
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(1, 1, 6, 4));
    ASSERT_TRUE(QKRasterDrawPath(target, path, Identity(), {2, 0, 8, 3}, paint));
    EXPECT_EQ(shader->setups, 1);
    EXPECT_EQ(shader->seen.alpha, 255);
    EXPECT_EQ(shader->seen.device, &target);
    // The fill's device bounds within the clip.
    EXPECT_EQ(shader->seen.bounds.left, 2);
    EXPECT_EQ(shader->seen.bounds.top, 1);
    EXPECT_EQ(shader->seen.bounds.right, 7);
    EXPECT_EQ(shader->seen.bounds.bottom, 3);
    EXPECT_TRUE(shader->inside);
    for (uint32_t y = 0; y < 6; y++)
        for (uint32_t x = 0; x < 8; x++) {
            bool inside = x >= 2 && x < 7 && y >= 1 && y < 3;
            EXPECT_EQ(target.getPixel32(x, y), inside ? (0xFF000000 | x << 8 | y) : 0u) << x << "," << y;
        }
}

// The shader ignores the alpha it is given and writes opaque words, so the scaling by 0x80 must
// come from the draw itself. The target starts at zero, so what remains in it is the scaled source
// alone, with nothing of the destination mixed in.
TEST(RasterDraw, ShaderPixelsAreScaledByThePaintAlpha) {
    QKRasterBitmap target = MakeBitmap(4, 1, 0);
    CoordinateShader *shader = new CoordinateShader;
    QKRasterPaint paint;
    paint.setShader(shader);
    shader->release();
    paint.color = 0x80FFFFFF;
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(0, 0, 4, 1));
    ASSERT_TRUE(QKRasterDrawPath(target, path, Identity(), {0, 0, 4, 1}, paint));
    EXPECT_EQ(shader->seen.alpha, 0x80);
    for (uint32_t x = 0; x < 4; x++)
        EXPECT_EQ(target.getPixel32(x, 0), QKRasterScale(0xFF000000 | x << 8, 0x80));
}

// The starting fill is a non-zero pattern, so clearing the area before the shader refuses would
// show as well as drawing into it.
TEST(RasterDraw, FailedShaderSetUpDrawsNothing) {
    QKRasterBitmap target = MakeBitmap(4, 4, 0x11223344);
    CoordinateShader *shader = new CoordinateShader;
    shader->fail = true;
    QKRasterPaint paint;
    paint.setShader(shader);
    shader->release();
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(0, 0, 4, 4));
    EXPECT_FALSE(QKRasterDrawPath(target, path, Identity(), {0, 0, 4, 4}, paint));
    for (uint32_t y = 0; y < 4; y++)
        for (uint32_t x = 0; x < 4; x++)
            EXPECT_EQ(target.getPixel32(x, y), 0x11223344u);
}

} // namespace

namespace {

// Coordinates past what cairo's fixed point holds, and non-finite ones: the core neither
// crashes nor writes outside the clip. Far coordinates are refused when the shape would
// draw; a far shape wholly outside the clip is nothing to draw.
TEST(RasterDraw, HugeAndNonFiniteCoordinatesStayInsideTheClip) {
    // The last field is the expected answer, not a promise of changed pixels: the rectangle at 1e7
    // lies wholly beyond the clip, so its draw succeeds with nothing to put down. The first two
    // rectangles span the clip and must be refused.
    struct Case {
        float x, y, w, h;
        bool drawn;
    } cases[] = {{-1e12f, -1e12f, 2e12f, 2e12f, false},
                 {-1e30f, 2, 3e30f, 3, false},
                 {1e7f, 1e7f, 5, 5, true},
                 {NAN, 0, 4, 4, false},
                 {0, 0, INFINITY, 4, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.w);
        for (bool stroke : {false, true}) {
            QKRasterBitmap target = MakeBitmap(8, 8, 0x01010101);
            QKRasterPaint paint;
            paint.style = stroke ? kQKRasterPaintStroke : kQKRasterPaintFill;
            QKRasterPath path;
            // The path accepts even NaN and infinite coordinates; the refusal is expected from the
            // draw.
            ASSERT_TRUE(path.addRect(c.x, c.y, c.w, c.h));
            EXPECT_EQ(QKRasterDrawPath(target, path, Identity(), {2, 2, 6, 6}, paint), c.drawn);
            for (uint32_t y = 0; y < 8; y++)
                for (uint32_t x = 0; x < 8; x++)
                    if (x < 2 || x >= 6 || y < 2 || y >= 6) {
                        EXPECT_EQ(target.getPixel32(x, y), 0x01010101u) << x << "," << y;
                    }
        }
    }
}

} // namespace

namespace {

// Width 0 is valid but leaves no mark, so success and a changed pixel are checked apart. A stroke
// of width 1 along the edge at x = 2 reaches from 1.5 to 2.5 and so touches pixel (2, 2).
TEST(RasterDraw, StrokeSettingsThatAreNotFiniteFail) {
    struct Case {
        float width, miter;
        bool ok;
    } cases[] = {{1, 10, true},   {0, 10, true},         {NAN, 10, false},
                 {-1, 10, false}, {INFINITY, 10, false}, {1, NAN, false}};
    for (const Case &c : cases) {
        QKRasterBitmap target = MakeBitmap(8, 8, 0);
        QKRasterPaint paint;
        paint.style = kQKRasterPaintStroke;
        paint.strokeWidth = c.width;
        paint.miterLimit = c.miter;
        QKRasterPath path;
        ASSERT_TRUE(path.addRect(2, 2, 4, 4));
        EXPECT_EQ(QKRasterDrawPath(target, path, Identity(), {0, 0, 8, 8}, paint), c.ok) << c.width;
        EXPECT_EQ(target.getPixel32(2, 2) != 0, c.ok && c.width > 0) << c.width;
    }
}

} // namespace

namespace {

// Each allocation of a draw made to fail in turn: the draw answers false and leaves the
// target as it was, or, once the countdown passes every allocation, draws.
TEST(RasterDraw, AFailedAllocationFailsTheDrawBeforeAnyPixelChanges) {
    struct Route {
        const char *name;
        bool shader;
        QKRasterOperator op;
        bool per_pixel;
    } routes[] = {{"native unbounded", false, kQKRasterOperatorSourceIn, false},
                  {"custom shader", true, kQKRasterOperatorDestinationAtop, false},
                  {"per-pixel", true, kQKRasterOperatorSourceOver, true}};
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        bool drew = false;
        // The n-th allocation is the one that fails, and n grows until a draw gets through. The
        // limit of 39 tries keeps the loop finite, and the check after it fails if no draw
        // succeeded by then.
        for (uint32_t n = 1; n < 40 && !drew; n++) {
            QKRasterBitmap target = MakeBitmap(16, 16, 0x80402010);
            QKRasterPaint paint;
            paint.color = 0xC0FF8000;
            if (route.shader) {
                CoordinateShader *shader = new CoordinateShader;
                paint.setShader(shader);
                shader->release();
            }
            QKRasterTransferMode *mode = nullptr;
            if (route.per_pixel)
                mode = new QKRasterTransferMode;
            else
                ASSERT_TRUE(QKRasterTransferMode::createWithOperator(route.op, mode));
            paint.setMode(mode);
            mode->release();
            QKRasterPath path;
            ASSERT_TRUE(path.addOval(1.5f, 2.5f, 12, 10));
            // Armed only after the paint, mode and path are built, so the countdown covers the
            // draw's allocations and not those of the preparation.
            QKMemoryArmFailure(n, false);
            drew = QKRasterDrawPath(target, path, Identity(), {0, 0, 16, 16}, paint);
            // Read before the next call arms with 0, which ends the failure mode so that later
            // code can allocate. Exactly one of drew and fired must hold: a draw may neither hide
            // a failed allocation nor fail without one.
            bool fired = QKMemoryFailureFired();
            QKMemoryArmFailure(0, false);
            EXPECT_NE(drew, fired) << n;
            bool unchanged = true;
            for (uint32_t y = 0; y < 16; y++)
                for (uint32_t x = 0; x < 16; x++)
                    unchanged = unchanged && target.getPixel32(x, y) == 0x80402010;
            // This checks both directions: a failed draw leaves all 256 pixels alone, and a
            // successful one changes at least one.
            EXPECT_EQ(unchanged, !drew) << n;
        }
        EXPECT_TRUE(drew);
    }
}

} // namespace
