// The direct fill route against cairo's route on the same pixels: every draw
// below is made twice, once with the direct routes off, and the two results
// must be the same bytes. Draws the direct route must not take (partial pixels,
// a skew, a clip path, a transfer mode, a stipple, a shader) are among them, so
// a wrong choice of route shows too.
#include "platform/raster/clip_stack.h"
#include "platform/raster/draw.h"
#include "platform/raster/draw_route.h"
#include "platform/raster/pixel.h"
#include "platform/raster/shader.h"
#include "platform/raster/transfer.h"
#include "raster_test_support.h"

#include <cstring>

namespace {

const uint32_t kWidth = 24, kHeight = 20;

enum TargetKind { kPremultiplied, kOpaque, kEight, kOddRows };

// Pixels of many alphas and colours, so that a translucent source over them
// shows any rounding difference.
QKRasterBitmap Target(TargetKind kind) {
    if (kind == kEight) {
        QKRasterBitmap m = RasterMakeMask(kWidth, kHeight, 0);
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++)
                m.row(y)[x] = uint8_t((x * 37 + y * 53) % 256);
        return m;
    }
    // Rows of 98 bytes: not on word boundaries.
    QKRasterBitmap b =
        RasterMakeBitmap(kWidth, kHeight, 0, kind == kOpaque ? kQKRasterAlphaOpaque : kQKRasterAlphaPremultiplied,
                         kind == kOddRows ? kWidth * 4 + 2 : 0);
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++) {
            uint32_t a = kind == kOpaque ? 255 : (x * 37 + y * 53) % 256;
            uint32_t r = (x * 11 + y * 7) % (a + 1), g = (x * 5 + y * 13) % (a + 1), bl = (x * 3 + y * 29) % (a + 1);
            uint32_t word = a << 24 | r << 16 | g << 8 | bl;
            std::memcpy(b.row(y) + size_t(x) * 4, &word, 4);
        }
    return b;
}

QKRasterBitmap Copy(const QKRasterBitmap &b) {
    QKRasterBitmap c;
    EXPECT_TRUE(c.configure(b.format(), b.alphaType(), b.width(), b.height(), b.rowBytes()));
    EXPECT_TRUE(c.allocatePixels());
    std::memcpy(c.pixels(), b.pixels(), b.rowBytes() * b.height());
    return c;
}

struct DirectRouteRestore {
    ~DirectRouteRestore() { QKRasterSetDirectRoutes(true); }
};

enum Extra { kNone, kClipPath, kTransferMode, kStipple, kShader, kStroke, kNoAntialias, kEvenOdd, kDownFirst };

struct FillCase {
    const char *name;
    TargetKind target;
    float x, y, w, h;
    QKRasterMatrix matrix;
    QKRasterIRect clip;
    uint32_t color;
    Extra extra;
    // Some pixel must change (so that the comparison is not of two untouched
    // bitmaps).
    bool changes;
};

const QKRasterIRect kAll = {0, 0, int32_t(kWidth), int32_t(kHeight)};

// The draw of one case; true when it reported success.
bool Draw(const FillCase &c, const QKRasterBitmap &target) {
    QKRasterPath path;
    if (c.extra == kDownFirst) {
        // The same rectangle, traced down the left side first.
        EXPECT_TRUE(path.moveTo(c.x, c.y) && path.lineTo(c.x, c.y + c.h) && path.lineTo(c.x + c.w, c.y + c.h) &&
                    path.lineTo(c.x + c.w, c.y) && path.close());
    } else {
        EXPECT_TRUE(path.addRect(c.x, c.y, c.w, c.h));
    }
    if (c.extra == kEvenOdd)
        path.setFillType(kQKRasterFillEvenOdd);
    QKRasterPaint paint;
    paint.color = c.color;
    if (c.extra == kNoAntialias)
        paint.antialias = false;
    if (c.extra == kStroke)
        paint.style = kQKRasterPaintStroke;
    if (c.extra == kStipple)
        paint.maskFilter = kQKRasterMaskFilterStipple;
    if (c.extra == kTransferMode) {
        QKRasterTransferMode *mode = nullptr;
        EXPECT_TRUE(QKRasterTransferMode::createWithOperator(kQKRasterOperatorXor, mode));
        paint.setMode(mode);
        QKRasterRelease(mode);
    }
    QKRasterBitmap pattern = RasterMakeBitmap(3, 2, 0xFF204080);
    RasterWord(pattern, 1, 0) = 0x80400000;
    if (c.extra == kShader) {
        QKRasterShader *shader = nullptr;
        EXPECT_TRUE(QKRasterBitmapShader::create(pattern, 0, RasterIdentity(), shader));
        paint.setShader(shader);
        QKRasterRelease(shader);
    }
    QKRasterClipStack stack;
    stack.reset(kAll);
    if (c.extra == kClipPath) {
        QKRasterPath oval;
        EXPECT_TRUE(oval.addOval(2, 1, 17, 15));
        EXPECT_TRUE(stack.clipPath(oval, RasterIdentity(), kQKRasterFillWinding, true, kQKRasterClipIntersect));
    } else {
        EXPECT_TRUE(stack.clipDeviceRect(c.clip, kQKRasterClipIntersect));
    }
    QKRasterDrawClip clip = {QKRasterIRectIntersect(c.clip, stack.bounds()), &stack, 0, 0};
    return QKRasterDrawPathClipped(target, path, c.matrix, clip, paint);
}

TEST(RasterDirectRoute, FillsGiveCairosBytes) {
    DirectRouteRestore restore;
    const QKRasterMatrix id = RasterIdentity();
    const FillCase cases[] = {
        {"opaque", kPremultiplied, 3, 2, 16, 16, id, kAll, 0xFF3366CC, kNone, true},
        {"translucent", kPremultiplied, 3, 2, 16, 16, id, kAll, 0x80FF8040, kNone, true},
        {"almost clear", kPremultiplied, 0, 0, 24, 20, id, kAll, 0x01FFFFFF, kNone, true},
        {"almost opaque", kPremultiplied, 1, 1, 22, 18, id, kAll, 0xFE10E0F0, kNone, true},
        {"clear colour", kOpaque, 3, 2, 16, 16, id, kAll, 0x00FF0000, kNone, false},
        {"opaque target, translucent", kOpaque, 3, 2, 16, 16, id, kAll, 0x9933CC66, kNone, true},
        {"8-bit target, translucent", kEight, 3, 2, 16, 16, id, kAll, 0x70000000, kNone, true},
        {"8-bit target, opaque", kEight, 3, 2, 16, 16, id, kAll, 0xFF000000, kNone, true},
        {"rows off word boundaries", kOddRows, 3, 2, 16, 16, id, kAll, 0x80FF8040, kNone, true},
        {"clipped by a rectangle", kPremultiplied, 3, 2, 16, 16, id, {5, 4, 11, 30}, 0xC0123456, kNone, true},
        {"beyond the bitmap", kPremultiplied, -5, -7, 40, 40, id, kAll, 0x80FF8040, kNone, true},
        {"translated onto whole pixels", kPremultiplied, 0.5f, 0.25f, 8, 8, RasterAffine(2, 0, 2, 0, 2, 3.5f), kAll,
         0xA0A0A0A0, kNone, true},
        {"mirrored", kPremultiplied, 2, 2, 8, 8, RasterAffine(-1, 0, 20, 0, 1, 0), kAll, 0x80FF8040, kNone, true},
        {"traced down first", kPremultiplied, 3, 2, 9, 7, id, kAll, 0x80FF8040, kDownFirst, true},
        {"even-odd", kPremultiplied, 3, 2, 9, 7, id, kAll, 0x80FF8040, kEvenOdd, true},
        {"not antialiased", kPremultiplied, 3, 2, 9, 7, id, kAll, 0x80FF8040, kNoAntialias, true},
        // The draws below must take cairo's route.
        {"partial pixels", kPremultiplied, 2.5f, 1.25f, 9.5f, 7, id, kAll, 0x80FF8040, kNone, true},
        {"partial after the matrix", kPremultiplied, 1, 1, 5, 5, RasterAffine(1.5f, 0, 0, 0, 1, 0), kAll, 0x80FF8040,
         kNone, true},
        {"skewed", kPremultiplied, 3, 2, 8, 8, RasterAffine(1, 1, 0, 0, 1, 0), kAll, 0x80FF8040, kNone, true},
        {"clip path", kPremultiplied, 0, 0, 24, 20, id, kAll, 0x80FF8040, kClipPath, true},
        {"transfer mode", kPremultiplied, 3, 2, 16, 16, id, kAll, 0x80FF8040, kTransferMode, true},
        {"stipple", kPremultiplied, 3, 2, 16, 16, id, kAll, 0xFF3366CC, kStipple, true},
        {"bitmap shader", kPremultiplied, 3, 2, 16, 16, id, kAll, 0xFF000000, kShader, true},
        {"stroke", kPremultiplied, 3, 2, 16, 16, id, kAll, 0xFF3366CC, kStroke, true},
    };
    for (const FillCase &c : cases) {
        SCOPED_TRACE(c.name);
        QKRasterBitmap original = Target(c.target), direct = Copy(original), general = Copy(original);
        QKRasterSetDirectRoutes(false);
        ASSERT_TRUE(Draw(c, general));
        QKRasterSetDirectRoutes(true);
        ASSERT_TRUE(Draw(c, direct));
        EXPECT_TRUE(RasterSame(direct, general));
        EXPECT_EQ(RasterDiffer(general, original, 0), c.changes);
    }
}

// The direct route's own result, known without cairo: an opaque fill stores the
// premultiplied word inside the box and the clip, and no pixel elsewhere
// changes.
TEST(RasterDirectRoute, OpaqueFillStoresTheWordInsideTheBoxAndClipOnly) {
    QKRasterBitmap target = RasterMakeBitmap(10, 8, 0x40102030);
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(2, 1, 6, 5));
    QKRasterPaint paint;
    paint.color = 0xFF336699;
    ASSERT_TRUE(QKRasterDrawPath(target, path, RasterAffine(1, 0, 1, 0, 1, 0), {0, 2, 10, 8}, paint));
    for (uint32_t y = 0; y < 8; y++)
        for (uint32_t x = 0; x < 10; x++) {
            bool inside = x >= 3 && x < 9 && y >= 2 && y < 6;
            EXPECT_EQ(RasterWord(target, x, y), inside ? 0xFF336699u : 0x40102030u) << x << "," << y;
        }
}

// A translucent fill over an opaque target keeps every alpha at 255.
TEST(RasterDirectRoute, OpaqueTargetsStayOpaque) {
    QKRasterBitmap target = RasterMakeBitmap(6, 6, 0xFF808080, kQKRasterAlphaOpaque);
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(1, 1, 4, 4));
    QKRasterPaint paint;
    paint.color = 0x40FF0000;
    ASSERT_TRUE(QKRasterDrawPath(target, path, RasterIdentity(), {0, 0, 6, 6}, paint));
    EXPECT_EQ(RasterWord(target, 0, 0), 0xFF808080u);
    uint32_t inside = RasterWord(target, 2, 2);
    EXPECT_EQ(inside >> 24, 0xFFu);
    EXPECT_NE(inside, 0xFF808080u);
}

} // namespace
