// The ink combiners on single pixels with results worked out by hand, the sharing of the two
// tables, the row walk, and the source-over and Porter-Duff inks against pixman.
#include "graphics/compositing/ink_kernels.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

enum Table { kAlphaTable, kOpaqueTable };

// Runs one combiner on a single pixel. d and s are parameters taken by value, so the combiner
// writes into the local d, which is then the result and leaves the caller's word alone.
uint32_t One(Table table, uint32_t ink, uint32_t d, uint32_t s, uint32_t opacity) {
    const QKSurfaceCombiner *t = table == kAlphaTable ? QKSurfaceCombinersDstAlpha : QKSurfaceCombinersDstNoAlpha;
    t[ink](&d, 4, &s, 4, 1, 1, opacity);
    return d;
}

// A premultiplied pixel from random bytes.
uint32_t Premultiplied(std::mt19937 &random) {
    uint32_t a = random() & 0xff;
    uint32_t w = a << 24;
    // Each channel falls in 0..a, which keeps the word premultiplied. With a = 0 no further
    // numbers are drawn, so how far the generator advances depends on the alphas; changing this
    // shifts the data of the tests that use it.
    for (int i = 0; i < 3; i++)
        w |= (a == 0 ? 0 : uint32_t(random() % (a + 1))) << (8 * i);
    return w;
}

TEST(InkKernels, WorkedPixels) {
    // Must differ from both enumerators of Table, which are 0 and 1, since the loop below tells
    // the three apart by value.
    const uint32_t both = 2;
    // Per channel, addPin gives 0x80 + 0xc0 = 0x140, pinned to 0xff, while addOver keeps the low
    // byte, 0x40. Subtraction is source minus destination: 0x40 - 0x80 pins to 0 in subPin, and
    // 0x00 - 0x01 wraps to 0xff in subOver. Blend halves the sum and drops the fraction: (5 + 10)
    // / 2 = 7.
    struct Case {
        uint32_t table; // kAlphaTable, kOpaqueTable or both
        // The source stands before the destination here, the reverse of the argument order of One.
        // An opacity of 128 keeps 127/255 of the destination: blendClear takes 0xff to 0x7f, 0x33
        // to 0x19, 0x66 to 0x33 and 0x99 to 0x4c.
        uint32_t ink, s, d, opacity, expected;
    } cases[] = {
        {both, kQKInkClear, 0xff123456, 0xff654321, 255, 0xff000000},
        {kAlphaTable, kQKInkNoop, 0x80404040, 0x80404040, 255, 0xbf606060},
        {kOpaqueTable, kQKInkNoop, 0x80404040, 0x80404040, 255, 0xc0404040},
        {both, kQKInkSrcCopy, 0xff808080, 0xff000000, 128, 0xff404040},
        {both, kQKInkBlendSrc, 0xff808080, 0xff000000, 128, 0xff404040},
        {both, kQKInkBlendSrcOver, 0xff808080, 0xff000000, 128, 0xff404040},
        {both, kQKInkSrcCopy, 0x00000000, 0x80402010, 128, 0x80402010},
        {both, kQKInkSrcCopy, 0x00000000, 0x80402010, 255, 0x80402010},
        {both, kQKInkAddPin, 0xff808080, 0xffc0c0c0, 255, 0xffffffff},
        {both, kQKInkAddOver, 0xff808080, 0xffc0c0c0, 255, 0xff404040},
        {both, kQKInkBlend, 0xff050505, 0xff0a0a0a, 255, 0xff070707},
        {both, kQKInkSubPin, 0xff404040, 0xff808080, 255, 0xff000000},
        {both, kQKInkSubOver, 0xff100000, 0xff000001, 255, 0xff1000ff},
        {both, kQKInkTransparent, 0xff000000, 0xff336699, 255, 0xff000000},
        {both, kQKInkTransparent, 0x80000000, 0xff336699, 255, 0xff336699},
        {both, kQKInkSrcAnd, 0xff0f33cc, 0xff550ff0, 255, 0xff0503c0},
        {both, kQKInkSrcBic, 0xff0f33cc, 0xff550ff0, 255, 0xff0a300c}, // srcAndReverse
        {both, kQKInkNotSrcBic, 0xff0f33cc, 0xff550ff0, 255, 0xff0503c0}, // srcAnd
        {kAlphaTable, kQKInkBlendDifference, 0xff336699, 0xff336699, 255, 0xff000000},
        {kAlphaTable, kQKInkBlendMultiply, 0xffffffff, 0xff336699, 255, 0xff336699},
        {kAlphaTable, kQKInkBlendDodge, 0xff808080, 0xff808080, 255, 0xffffffff},
        {kAlphaTable, kQKInkBlendBurn, 0xff808080, 0xff808080, 255, 0xff020202},
        {kAlphaTable, kQKInkBlendSoftLight, 0xff404040, 0xff808080, 255, 0xffa0a0a0},
        {kOpaqueTable, kQKInkBlendOverlay, 0xff808080, 0xff336699, 255, 0x00336699},
        {both, kQKInkBlendClear, 0xff808080, 0xff336699, 128, 0x7f19334c},
        {kAlphaTable, kQKInkBlendClear, 0x00000000, 0x80402010, 255, 0x00000000},
    };
    for (const Case &c : cases)
        for (Table t : {kAlphaTable, kOpaqueTable}) {
            if (c.table != both && c.table != uint32_t(t))
                continue;
            EXPECT_EQ(One(t, c.ink, c.d, c.s, c.opacity), c.expected)
                << "ink " << c.ink << " table " << t << std::hex << " s " << c.s << " d " << c.d;
        }
}

TEST(InkKernels, OpacityZeroLeavesEveryInk) {
    std::mt19937 random(7);
    std::vector<uint32_t> source(37), destination(37);
    for (uint32_t &p : source)
        p = Premultiplied(random);
    for (uint32_t &p : destination)
        p = Premultiplied(random);
    for (const QKSurfaceCombiner *table : {QKSurfaceCombinersDstAlpha, QKSurfaceCombinersDstNoAlpha})
        for (uint32_t ink = 0; ink < kQKInkCount; ink++) {
            // A fresh copy for each ink, so that damage done by one ink is not reported again for
            // those after it.
            std::vector<uint32_t> d = destination;
            table[ink](d.data(), 4 * 37, source.data(), 4 * 37, 37, 1, 0);
            EXPECT_EQ(d, destination) << ink;
        }
    std::vector<uint32_t> d = destination;
    QKBitmapCompositeSourceOver(d.data(), 4, source.data(), 4, 37, 1, 0);
    EXPECT_EQ(d, destination);
}

TEST(InkKernels, TablesShareFunctions) {
    const QKSurfaceCombiner *a = QKSurfaceCombinersDstAlpha, *o = QKSurfaceCombinersDstNoAlpha;
    for (const QKSurfaceCombiner *t : {a, o}) {
        EXPECT_EQ(t[kQKInkSrcCopy], &QKSurfaceCombineSourceOver);
        EXPECT_EQ(t[kQKInkBlendSrcOver], &QKSurfaceCombineSourceOver);
        EXPECT_EQ(t[kQKInkSrcBic], t[kQKInkSrcAndReverse]);
        EXPECT_EQ(t[kQKInkNotSrcBic], t[kQKInkSrcAnd]);
    }
    // The results of these six do not depend on the destination's alpha, so one function serves
    // both tables.
    for (uint32_t ink : {kQKInkBlendClear, kQKInkBlendSrc, kQKInkBlendDst, kQKInkBlendDstIn, kQKInkBlendDstOut,
                         kQKInkBlendPlus})
        EXPECT_EQ(o[ink], a[ink]) << ink;
    // With a destination alpha of 1 the Porter-Duff formulas collapse. Destination over, s × (1 -
    // da) + d, becomes d; source in, s × da, becomes s; source out becomes 0; destination atop, s
    // × (1 - da) + d × sa, becomes d × sa; and xor becomes d × (1 - sa). The opaque table
    // therefore reuses the simpler function.
    const struct {
        uint32_t ink, same_as;
    } shared[] = {{kQKInkBlendDstOver, kQKInkBlendDst},  {kQKInkBlendSrcIn, kQKInkBlendSrc},
                  {kQKInkBlendSrcOut, kQKInkBlendClear}, {kQKInkBlendDstAtop, kQKInkBlendDstIn},
                  {kQKInkBlendXor, kQKInkBlendDstOut}};
    for (const auto &s : shared)
        EXPECT_EQ(o[s.ink], a[s.same_as]) << s.ink;
    // Every other pair of entries is a function of its own.
    int distinct_alpha = 0;
    for (uint32_t i = 0; i < kQKInkCount; i++) {
        // An entry counts when no earlier entry holds the same function, so a shared function is
        // counted once, at its first appearance.
        bool first = true;
        for (uint32_t j = 0; j < i; j++)
            first = first && a[j] != a[i];
        distinct_alpha += first;
    }
    EXPECT_EQ(distinct_alpha, 47); // 50 less srcBic, notSrcBic and blendSrcOver
}

// Each combiner's opacity step mixes the ink's result with the destination; the transfer
// table holds the same per-pixel results.
TEST(InkKernels, TransferTableIsTheAlphaTableAtFullOpacity) {
    std::mt19937 random(11);
    for (int n = 0; n < 4000; n++) {
        uint32_t s = Premultiplied(random), d = Premultiplied(random);
        for (uint32_t ink = 0; ink < kQKInkCount; ink++) {
            if (ink == kQKInkSrcBic || ink == kQKInkNotSrcBic)
                continue;
            // The transfer table has no places for the two skipped inks, so later inks sit two
            // entries lower: ink 49, the last of the 50, is entry 47.
            uint32_t index = ink < 16 ? ink : ink - 2;
            ASSERT_EQ(QKPixelTransferProcs[index](d, s), One(kAlphaTable, ink, d, s, 255))
                << "ink " << ink << std::hex << " s " << s << " d " << d;
        }
    }
    EXPECT_EQ(QKPixelTransferProcs[3], &QKPixelTransferSourceOver);
    EXPECT_EQ(QKPixelTransferProcs[27], &QKPixelTransferSourceOver);
    // Entry 24 clears to 0, unlike kQKInkClear, which leaves opaque black in WorkedPixels. Entries
    // 25 and 26 return the source and the destination unchanged.
    EXPECT_EQ(QKPixelTransferProcs[24](0xff336699, 0xff808080), 0u);
    EXPECT_EQ(QKPixelTransferProcs[25](0x11223344, 0x80402010), 0x80402010u);
    EXPECT_EQ(QKPixelTransferProcs[26](0x11223344, 0x80402010), 0x11223344u);
}

TEST(InkKernels, BlendModeIndexRule) {
    const struct {
        // The legacy numbers are shifted: 43 - 28 = 15, and from 52 on by 27, so 52 gives 25.
        // Numbers outside the modes, up to 0xffffffff, must still give an index inside the table,
        // which is why they fall back to 27.
        uint32_t mode, index;
    } cases[] = {{28, 0},  {31, 3},  {43, 15}, {44, 16}, {51, 23}, {52, 25}, {53, 26}, {0, 24},  {3, 29},
                 {4, 31},  {5, 33},  {6, 28},  {7, 30},  {8, 32},  {9, 34},  {10, 35}, {12, 36}, {13, 37},
                 {14, 38}, {15, 39}, {16, 40}, {17, 41}, {18, 42}, {19, 43}, {20, 45}, {21, 44}, {22, 46},
                 {23, 47}, {1, 27},  {2, 27},  {11, 27}, {24, 27}, {25, 27}, {26, 27}, {27, 27}, {54, 27},
                 {255, 27}, {0xffffffff, 27}};
    for (const auto &c : cases)
        EXPECT_EQ(QKGfxLegacyBlendModeToKernelIndex(c.mode), c.index) << c.mode;
}

// Odd widths, a source stride longer than the row, and a destination walked upwards by a
// negative stride: each destination row gets the source row of the same count.
TEST(InkKernels, RowWalk) {
    const uint32_t width = 5, height = 3, source_words = 7, destination_words = 6;
    std::mt19937 random(3);
    std::vector<uint32_t> source(source_words * height);
    for (uint32_t &p : source)
        p = Premultiplied(random) | 0x01000000; // no zero word
    for (uint32_t ink : {uint32_t(kQKInkSrcCopy), uint32_t(kQKInkBlendMultiply), uint32_t(kQKInkSrcXor)})
        for (Table t : {kAlphaTable, kOpaqueTable}) {
            const QKSurfaceCombiner *table = t == kAlphaTable ? QKSurfaceCombinersDstAlpha : QKSurfaceCombinersDstNoAlpha;
            std::vector<uint32_t> destination(destination_words * height, 0x80402010u), expected = destination;
            // The walk starts at the last row and steps by -24 bytes, so source row 0 lands in
            // destination row 2, from word 12. The sixth word of each row lies beyond the width
            // and must keep its fill, which the whole-buffer comparison checks.
            uint32_t *last_row = destination.data() + destination_words * (height - 1);
            // The source stride is 7 × 4 + 3 = 31 bytes, yet the expected pixels are read at 7
            // words a row: the odd bytes must be rounded away to 28.
            table[ink](last_row, -int32_t(destination_words * 4), source.data(), source_words * 4 + 3, width, height,
                       200);
            for (uint32_t y = 0; y < height; y++)
                for (uint32_t x = 0; x < width; x++) {
                    uint32_t &e = expected[destination_words * (height - 1 - y) + x];
                    e = One(t, ink, e, source[source_words * y + x], 200);
                }
            EXPECT_EQ(destination, expected) << ink << " " << t;
        }
}

TEST(InkKernels, StraightAlphaSourceOver) {
    // In the last case the colour is div255(0x80 × 128) = 0x40, and the alpha is 128 + div255(255
    // × 127) = 255, so an opaque destination stays opaque.
    const struct {
        uint32_t s, d, opacity, expected;
    } cases[] = {
        {0xff102030, 0x80402010, 255, 0xff102030},
        {0x00ffffff, 0x80402010, 255, 0x80402010},
        // m = 0x80: colour div255(0xff × 128 + 0 × 127) = 0x80, alpha div255(255 × 128) = 0x80
        {0x80ffffff, 0x00000000, 255, 0x80808080},
        // m = div255(255 × 128) = 128 over opaque black
        {0xff808080, 0xff000000, 128, 0xff404040},
    };
    for (const auto &c : cases) {
        uint32_t d = c.d;
        QKBitmapCompositeSourceOver(&d, 4, &c.s, 4, 1, 1, c.opacity);
        EXPECT_EQ(d, c.expected) << std::hex << c.s << " " << c.d;
    }
}

// pixman's 8-bit operators, with a constant mask for the opacity of source over. Atop, its
// reverse and xor round the sum of their two products once where pixman rounds each product:
// those agree within one step per component.
TEST(InkKernels, PixmanOperatorsAgree) {
    const uint32_t width = 67, height = 9;
    std::mt19937 random(5);
    std::vector<uint32_t> source(width * height), destination(width * height);
    for (size_t i = 0; i < source.size(); i++) {
        // Runs of transparent and opaque pixels among random ones.
        uint32_t kind = (i / 13) % 4;
        // Runs of 13 pixels take turns: transparent, opaque, then two of random alpha. Rows are 67
        // wide, not a multiple of 13, so the runs start at different columns from row to row.
        // Raising the alpha to 0xff keeps the word premultiplied.
        source[i] = kind == 0 ? 0 : kind == 1 ? (Premultiplied(random) | 0xff000000) : Premultiplied(random);
        destination[i] = (i / 7) % 5 == 0 ? 0xff000000 | random() : Premultiplied(random);
    }
    const struct {
        uint32_t ink;
        pixman_op_t op;
        bool opacities, one_rounding = false;
    } cases[] = {
        {kQKInkBlendSrcOver, PIXMAN_OP_OVER, true},  {kQKInkSrcCopy, PIXMAN_OP_OVER, true},
        {kQKInkBlendClear, PIXMAN_OP_CLEAR, false},  {kQKInkBlendSrc, PIXMAN_OP_SRC, false},
        {kQKInkBlendDst, PIXMAN_OP_DST, false},      {kQKInkBlendDstOver, PIXMAN_OP_OVER_REVERSE, false},
        {kQKInkBlendSrcIn, PIXMAN_OP_IN, false},     {kQKInkBlendDstIn, PIXMAN_OP_IN_REVERSE, false},
        {kQKInkBlendSrcOut, PIXMAN_OP_OUT, false},   {kQKInkBlendDstOut, PIXMAN_OP_OUT_REVERSE, false},
        {kQKInkBlendSrcAtop, PIXMAN_OP_ATOP, false, true}, {kQKInkBlendDstAtop, PIXMAN_OP_ATOP_REVERSE, false, true},
        {kQKInkBlendXor, PIXMAN_OP_XOR, false, true},      {kQKInkBlendPlus, PIXMAN_OP_ADD, false},
    };
    for (const auto &c : cases)
        for (uint32_t opacity : {255u, 254u, 128u, 1u}) {
            // pixman multiplies the source by the mask before applying the operator, while the
            // combiners mix the finished result with the destination. For source over the two are
            // algebraically equal; for an ink such as blendSrc they are not, so inks without the
            // opacities flag are compared at 255 alone.
            if (!c.opacities && opacity != 255)
                continue;
            std::vector<uint32_t> ours = destination, theirs = destination;
            QKSurfaceCombinersDstAlpha[c.ink](ours.data(), 4 * width, source.data(), 4 * width, width, height,
                                              opacity);
            pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(width), int(height), theirs.data(),
                                                           int(4 * width));
            pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(width), int(height), source.data(),
                                                           int(4 * width));
            pixman_image_t *mask = nullptr;
            if (opacity != 255) {
                // Multiplying by 257 widens 8 bits to 16 exactly: 128 becomes 0x8080 and 255 would
                // become 0xffff.
                pixman_color_t colour = {0, 0, 0, uint16_t(opacity * 257)};
                mask = pixman_image_create_solid_fill(&colour);
            }
            pixman_image_composite32(c.op, src, mask, dst, 0, 0, 0, 0, 0, 0, int(width), int(height));
            if (mask != nullptr)
                pixman_image_unref(mask);
            pixman_image_unref(src);
            pixman_image_unref(dst);
            if (!c.one_rounding) {
                EXPECT_EQ(ours, theirs) << "ink " << c.ink << " opacity " << opacity;
                continue;
            }
            int differ = 0;
            for (size_t i = 0; i < ours.size(); i++)
                for (uint32_t k = 0; k < 32; k += 8) {
                    int a = int((ours[i] >> k) & 0xff), b = int((theirs[i] >> k) & 0xff);
                    ASSERT_LE(std::abs(a - b), 1) << "ink " << c.ink << " pixel " << i;
                    differ += a != b;
                }
            // A difference of one step is allowed per component but must stay rare: fewer than 603
            // of the 2412 components may differ, so a steady offset of one fails.
            EXPECT_LT(differ, int(ours.size())) << "ink " << c.ink;
        }
}

} // namespace
