// The 54 blend modes drawn into offscreen bitmaps: the kit-carried numbers against pixman
// doing the same composite, the legacy numbers against their entry of the per-pixel table
// applied here, and the empty numbers as source over.
#include "graphics/gfx/blend_modes.h"
#include "foundation/value.h"
#include "graphics/gfx/gfx.h"
#include "platform/raster/draw.h"
#include "platform/raster/pixel.h"
#include "raster_test_support.h"

#include <pixman.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// The rectangle is half-open: it covers columns 3-11 and rows 2-8 of the 16 × 12 bitmap. That
// leaves pixels free on all four sides, so a draw that strays past the shape shows up when whole
// bitmaps are compared.
const uint32_t kWidth = 16, kHeight = 12;
const QKRasterIRect kRect = {3, 2, 12, 9};

// Premultiplied destination words of many alphas and colours.
QKRasterBitmap Destination() {
    QKRasterBitmap b = RasterMakeBitmap(kWidth, kHeight, 0);
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++) {
            // Each colour channel is taken modulo a + 1, which keeps it at or below the alpha, as
            // a premultiplied word requires. Pixel (1, 0) gets a = 71, r = 11, g = 5 and bl = 3,
            // the word 0x470B0503.
            uint32_t a = (x * 41 + y * 67 + 30) % 256;
            uint32_t r = (x * 11 + y * 7) % (a + 1), g = (x * 5 + y * 13) % (a + 1), bl = (x * 3 + y * 29) % (a + 1);
            RasterWord(b, x, y) = a << 24 | r << 16 | g << 8 | bl;
        }
    return b;
}

QKRasterBitmap Copy(const QKRasterBitmap &b) {
    QKRasterBitmap c;
    EXPECT_TRUE(c.configure(b.format(), b.alphaType(), b.width(), b.height(), b.rowBytes()));
    EXPECT_TRUE(c.copyPixelsIntoData(b.pixels()));
    return c;
}

class GfxBlendModes : public ::testing::Test {
protected:
    void SetUp() override { QKGfxInitialize(); }
    void TearDown() override { QKGfxFinalize(); }
    // Fills the rectangle (x, y, width, height) with the colour in the blend mode.
    static void Fill(const QKRasterBitmap &target, uint32_t mode, uint32_t color, float x, float y, float width,
                     float height) {
        QKRasterPaint paint;
        paint.color = color;
        // The lookup hands over a reference, given back right after setMode, so the paint must
        // hold one of its own to draw with the mode. For numbers with an empty entry, such as 11,
        // transfer is null, and setMode and the release both receive that null.
        QKRasterTransferMode *transfer = QKGfxGetBlendModeTransfer(mode);
        paint.setMode(transfer);
        QKRasterRelease(transfer);
        QKRasterPath path;
        ASSERT_TRUE(path.addRect(x, y, width, height));
        ASSERT_TRUE(QKRasterDrawPath(target, path, RasterIdentity(), {0, 0, 100, 100}, paint));
    }
};

const uint32_t kColors[] = {0xFFC08040, 0x80FF2000, 0x4010E0A0, 0x00FFFFFF};

TEST_F(GfxBlendModes, KitModesMatchPixman) {
    // pixman's operator of each number 0-23; 11 and 13 are not kit modes.
    const struct {
        uint32_t mode;
        pixman_op_t op;
    } cases[] = {
        {0, PIXMAN_OP_CLEAR},         {1, PIXMAN_OP_OVER},          {2, PIXMAN_OP_OVER},
        {3, PIXMAN_OP_IN},            {4, PIXMAN_OP_OUT},           {5, PIXMAN_OP_ATOP},
        {6, PIXMAN_OP_OVER_REVERSE},  {7, PIXMAN_OP_IN_REVERSE},    {8, PIXMAN_OP_OUT_REVERSE},
        {9, PIXMAN_OP_ATOP_REVERSE},  {10, PIXMAN_OP_XOR},          {12, PIXMAN_OP_ADD},
        {14, PIXMAN_OP_SCREEN},       {15, PIXMAN_OP_OVERLAY},      {16, PIXMAN_OP_DARKEN},
        {17, PIXMAN_OP_LIGHTEN},      {18, PIXMAN_OP_COLOR_DODGE},  {19, PIXMAN_OP_COLOR_BURN},
        {20, PIXMAN_OP_SOFT_LIGHT},   {21, PIXMAN_OP_HARD_LIGHT},   {22, PIXMAN_OP_DIFFERENCE},
        {23, PIXMAN_OP_EXCLUSION},
    };
    for (const auto &c : cases)
        for (uint32_t color : kColors) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " colour 0x" << std::hex << color);
            QKRasterBitmap actual = Destination(), expected = Copy(actual);
            // The edges fall on whole pixels, so no antialiasing enters and the two bitmaps can be
            // compared exactly.
            Fill(actual, c.mode, color, float(kRect.left), float(kRect.top), float(kRect.right - kRect.left),
                 float(kRect.bottom - kRect.top));
            uint32_t source = QKRasterPremultiply(color);
            pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(kWidth), int(kHeight),
                                                           static_cast<uint32_t *>(expected.pixels()),
                                                           int(expected.rowBytes()));
            // One premultiplied pixel, repeated, serves as a solid colour. pixman keeps pointers
            // to source and to the pixels of expected without copying them, so both must stay
            // alive until the composite is done.
            pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &source, 4);
            pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
            // The composite is limited to kRect because operators such as IN and CLEAR change the
            // destination even under an empty source; a larger area would alter pixels the path
            // fill leaves alone.
            pixman_image_composite32(c.op, src, nullptr, dst, 0, 0, 0, 0, kRect.left, kRect.top,
                                     kRect.right - kRect.left, kRect.bottom - kRect.top);
            pixman_image_unref(src);
            pixman_image_unref(dst);
            EXPECT_TRUE(RasterSame(actual, expected));
        }
}

// Modes whose entry is empty or plain source over draw as mode 2 does.
TEST_F(GfxBlendModes, EmptyEntriesDrawSourceOver) {
    for (uint32_t mode : {1u, 11u, 24u, 25u, 26u, 27u, 54u, 1000u})
        for (uint32_t color : kColors) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " colour 0x" << std::hex << color);
            QKRasterBitmap actual = Destination(), expected = Copy(actual);
            // The shape spans 2.5 to 11.5 across and 1.25 to 8.75 down, so the fallback is
            // compared at partly covered edges as well as in the solid middle.
            Fill(actual, mode, color, 2.5f, 1.25f, 9, 7.5f);
            Fill(expected, 2, color, 2.5f, 1.25f, 9, 7.5f);
            EXPECT_TRUE(RasterSame(actual, expected));
        }
    for (uint32_t mode : {11u, 24u, 25u, 26u, 27u, 54u}) {
        QKRasterTransferMode *transfer = QKGfxGetBlendModeTransfer(mode);
        EXPECT_EQ(transfer, nullptr) << mode;
    }
    QKRasterTransferMode *over = QKGfxGetBlendModeTransfer(1);
    // Starting from a different operator makes an asOperator that returns true without writing its
    // result fail the comparison below.
    QKRasterOperator op = kQKRasterOperatorClear;
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(over->asOperator(op));
    EXPECT_EQ(op, kQKRasterOperatorSourceOver);
    QKRasterRelease(over);
}

TEST_F(GfxBlendModes, BoundedModesLeavePixelsOutsideTheShape) {
    // By the pixman list above these are in, out, in reverse and atop reverse. A source of 0 turns
    // the destination into 0 under each of them, so treating the area outside the shape as
    // transparent source would wipe it.
    for (uint32_t mode : {3u, 4u, 7u, 9u}) {
        SCOPED_TRACE(mode);
        QKRasterBitmap actual = Destination(), before = Copy(actual);
        Fill(actual, mode, 0x80FF2000, float(kRect.left), float(kRect.top), float(kRect.right - kRect.left),
             float(kRect.bottom - kRect.top));
        int outside_changed = 0, inside_changed = 0;
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++) {
                bool inside = int32_t(x) >= kRect.left && int32_t(x) < kRect.right && int32_t(y) >= kRect.top &&
                              int32_t(y) < kRect.bottom;
                bool changed = RasterWord(actual, x, y) != RasterWord(before, x, y);
                (inside ? inside_changed : outside_changed) += changed;
            }
        EXPECT_EQ(outside_changed, 0);
        EXPECT_GT(inside_changed, 0);
    }
}

TEST_F(GfxBlendModes, LegacyModesReachTheirKernels) {
    // Mode 13 and every legacy number 28-53 draw through their own entry: 28-51 are entries
    // 0-23 in order, 52 and 53 entries 25 and 26.
    struct Case {
        uint32_t mode, kernel;
    };
    std::vector<Case> cases = {{13, 37}};
    for (uint32_t mode = 28; mode <= 53; mode++)
        cases.push_back({mode, mode <= 51 ? mode - 28 : mode - 27});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QKRasterBitmap actual = Destination(), expected = Copy(actual);
        Fill(actual, c.mode, 0x80FF2000, float(kRect.left), float(kRect.top), float(kRect.right - kRect.left),
             float(kRect.bottom - kRect.top));
        const uint32_t source = QKRasterPremultiply(0x80FF2000);
        // Whole-pixel edges mean full coverage, so the kernel's answer is stored unmixed. The
        // kernels take the destination first and the premultiplied source second.
        for (int32_t y = kRect.top; y < kRect.bottom; y++)
            for (int32_t x = kRect.left; x < kRect.right; x++)
                RasterWord(expected, x, y) = QKPixelTransferProcs[c.kernel](RasterWord(expected, x, y), source);
        EXPECT_TRUE(RasterSame(actual, expected));
        QKRasterTransferMode *transfer = QKGfxGetBlendModeTransfer(c.mode);
        ASSERT_NE(transfer, nullptr);
        EXPECT_EQ(transfer->combineProc(), QKPixelTransferProcs[c.kernel]);
        QKRasterRelease(transfer);
    }
    // Every number 28-53 reaches a different entry, and none reaches 24 or 27-47 but 13.
    bool seen[kQKPixelTransferProcCount] = {};
    for (uint32_t mode = 28; mode < 54; mode++) {
        uint32_t k = QKGfxLegacyBlendModeToKernelIndex(mode);
        ASSERT_LT(k, kQKPixelTransferProcCount);
        EXPECT_FALSE(seen[k]) << mode;
        seen[k] = true;
    }
    // Entry 24 belongs to mode 0 and entry 27 is the fallback, as KernelIndexRule shows, so no
    // legacy number may land on them.
    EXPECT_FALSE(seen[24]);
    EXPECT_FALSE(seen[27]);
}

TEST_F(GfxBlendModes, KernelIndexRule) {
    // Entries 28-35 go to modes 6, 3, 7, 4, 8, 5, 9 and 10 in turn, and mode 21 comes before mode
    // 20 at 44 and 45, so this part of the rule is not a plain subtraction. Numbers without a
    // kernel of their own get 27, the source-over entry.
    const struct {
        uint32_t mode, kernel;
    } cases[] = {{28, 0},  {51, 23}, {52, 25}, {53, 26}, {0, 24},  {6, 28},  {3, 29},  {7, 30},
                 {4, 31},  {8, 32},  {5, 33},  {9, 34},  {10, 35}, {12, 36}, {13, 37}, {14, 38},
                 {19, 43}, {21, 44}, {20, 45}, {22, 46}, {23, 47}, {1, 27},  {2, 27},  {11, 27},
                 {24, 27}, {27, 27}, {54, 27}};
    for (const auto &c : cases)
        EXPECT_EQ(QKGfxLegacyBlendModeToKernelIndex(c.mode), c.kernel) << c.mode;
}

// At an antialiased edge the kernel's answer K is mixed with the destination D by the
// coverage c: div255(K × c + D × (255 − c)) per channel. The coverage is read from an opaque
// white fill of the same shape over transparent black.
TEST_F(GfxBlendModes, LegacyModeMixesByCoverageAtEdges) {
    const uint32_t source = QKRasterPremultiply(0xC0102030);
    const float x = 2.25f, y = 1.5f, w = 9.6f, h = 7.3f;
    QKRasterBitmap coverage = RasterMakeBitmap(kWidth, kHeight, 0);
    // Opaque white over zero leaves an alpha equal to the coverage, read back below with a shift
    // by 24.
    Fill(coverage, 2, 0xFFFFFFFF, x, y, w, h);
    QKRasterBitmap actual = Destination(), expected = Copy(actual);
    // Mode 44 is kernel 44 - 28 = 16, the entry applied by hand below.
    Fill(actual, 44, 0xC0102030, x, y, w, h);
    int partial = 0;
    for (uint32_t py = 0; py < kHeight; py++)
        for (uint32_t px = 0; px < kWidth; px++) {
            uint32_t c = RasterWord(coverage, px, py) >> 24, d = RasterWord(expected, px, py);
            partial += c != 0 && c != 255;
            // Pixels without coverage keep the destination. At c = 255 the mix gives div255(K ×
            // 255) = K, so the solid middle follows the same formula as the edges.
            if (c != 0)
                RasterWord(expected, px, py) = QKRasterMix(QKPixelTransferProcs[16](d, source), d, c);
        }
    // The shape reaches from 2.25 to 11.85 and from 1.5 to 8.8, touching 10 columns and 8 rows.
    // Its border of 2 × 10 + 2 × 8 - 4 = 32 pixels is partly covered, so the bound proves that
    // mixing was exercised.
    EXPECT_GT(partial, 20);
    EXPECT_TRUE(RasterSame(actual, expected));
}

TEST_F(GfxBlendModes, SourceOverKernel) {
    const struct {
        uint32_t d, s, expected;
    } cases[] = {
        {0x80402010, 0xFF102030, 0xFF102030}, // an opaque source
        {0x80402010, 0x00000000, 0x80402010}, // a transparent source
        {0xFFFFFFFF, 0x80400000, 0xFFBF7F7F}, // 0x40 + round(255 × 127 / 255) = 0xBF
        {0x00000000, 0x40302010, 0x40302010},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QKPixelTransferSourceOver(c.d, c.s), c.expected) << std::hex << c.d << " " << c.s;
    // Entries 3 and 27 are the one source-over function.
    EXPECT_EQ(QKPixelTransferProcs[3], &QKPixelTransferSourceOver);
    EXPECT_EQ(QKPixelTransferProcs[27], &QKPixelTransferSourceOver);
    // The table that SetUp made is taken down to try the lookup without one. It must be set up
    // again before the test ends, because TearDown finalizes once more.
    QKGfxFinalize();
    EXPECT_EQ(QKGfxGetBlendModeTransfer(2), nullptr); // not initialised
    QKGfxInitialize();
}

// The table's entries are shared: a paint's reference outlives the table.
TEST_F(GfxBlendModes, EntriesAreCounted) {
    QKRasterTransferMode *multiply = QKGfxGetBlendModeTransfer(13);
    ASSERT_NE(multiply, nullptr);
    EXPECT_EQ(multiply->referenceCount(), 2);
    QKRasterOperator op;
    EXPECT_FALSE(multiply->asOperator(op));
    EXPECT_EQ(static_cast<QKGfxLegacyTransferMode *>(multiply)->kernelIndex(), 37u);
    QKGfxFinalize();
    // Finalizing drops the table's reference, taking the count from 2 to 1, and the object lives
    // on through the one held here until the release below.
    EXPECT_EQ(multiply->referenceCount(), 1);
    QKRasterRelease(multiply);
    QKGfxInitialize();

    // Running out of memory empties the table or entries: paints fall back to source over.
    QKGfxFinalize();
    QKMemoryArmFailure(1, true);
    QKGfxInitialize();
    // The failure is disarmed as soon as initialisation is over, so the later initialisation that
    // restores the table for TearDown gets its memory.
    QKMemoryArmFailure(0, false);
    for (uint32_t mode = 0; mode < kQKGfxBlendModeCount; mode++)
        EXPECT_EQ(QKGfxGetBlendModeTransfer(mode), nullptr);
    QKGfxFinalize();
    QKGfxInitialize();
}

} // namespace
