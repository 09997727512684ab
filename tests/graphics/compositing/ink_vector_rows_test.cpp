// The four-pixel rows against the one-pixel code: every combiner of both tables over the same
// random tiles, with the vector rows on and off, must leave identical bytes (tails of odd
// widths, a destination walked upwards, the padding between rows untouched).
#include "graphics/compositing/ink_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Restores the vector rows whatever a test leaves them at.
struct VectorRows {
    ~VectorRows() { QKInkKernelsSetVectorRows(true); }
};

// Premultiplied pixels in runs of transparent, opaque and random-alpha pixels, the content on
// which the rows take their shortcuts.
std::vector<uint32_t> Tile(std::mt19937 &random, size_t words) {
    std::vector<uint32_t> tile(words);
    size_t i = 0;
    while (i < words) {
        uint32_t kind = random() % 3, run = 1 + random() % 9;
        for (; run > 0 && i < words; run--, i++) {
            uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : random() & 0xff;
            uint32_t w = a << 24;
            for (int c = 0; c < 3; c++)
                w |= (a == 0 ? 0 : uint32_t(random() % (a + 1))) << (8 * c);
            tile[i] = w;
        }
    }
    return tile;
}

struct Layout {
    uint32_t width, height, source_pad, destination_pad;
    bool upwards;
};

// Runs one combiner on a copy of the destination tile and returns the whole buffer.
std::vector<uint32_t> Composite(QKSurfaceCombiner combine, const Layout &l, const std::vector<uint32_t> &source,
                          std::vector<uint32_t> destination, uint32_t opacity, bool vector_rows) {
    QKInkKernelsSetVectorRows(vector_rows);
    uint32_t dst_words = l.width + l.destination_pad;
    uint32_t *first = destination.data();
    int32_t stride = int32_t(4 * dst_words);
    if (l.upwards) {
        first += size_t(l.height - 1) * dst_words;
        stride = -stride;
    }
    combine(first, stride, source.data(), 4 * (l.width + l.source_pad), l.width, l.height, opacity);
    return destination;
}

TEST(InkVectorRows, SameBytesAsOnePixelRows) {
    VectorRows restore;
    const Layout layouts[] = {
        {1, 3, 0, 0, false},  {3, 2, 1, 2, false}, {4, 4, 0, 0, true}, {5, 3, 3, 1, true},
        {7, 5, 0, 3, false},  {16, 2, 0, 0, false}, {37, 6, 2, 5, true}, {67, 4, 1, 0, false},
    };
    const uint32_t opacities[] = {0, 1, 128, 254, 255};
    const QKSurfaceCombiner *tables[] = {QKSurfaceCombinersDstAlpha, QKSurfaceCombinersDstNoAlpha};
    std::mt19937 random(47);
    for (const Layout &l : layouts) {
        std::vector<uint32_t> source = Tile(random, size_t(l.width + l.source_pad) * l.height);
        std::vector<uint32_t> destination = Tile(random, size_t(l.width + l.destination_pad) * l.height);
        for (uint32_t t = 0; t < 2; t++)
            for (uint32_t ink = 0; ink < kQKInkCount; ink++)
                for (uint32_t opacity : opacities) {
                    std::vector<uint32_t> reference = Composite(tables[t][ink], l, source, destination, opacity, false);
                    std::vector<uint32_t> vector = Composite(tables[t][ink], l, source, destination, opacity, true);
                    ASSERT_EQ(vector, reference) << "table " << t << " ink " << ink << " opacity " << opacity
                                                 << " width " << l.width << (l.upwards ? " upwards" : "");
                }
    }
}

// The extremes of the lanes: full products (255 × 255) and sums at the top of the range.
TEST(InkVectorRows, ExtremePixels) {
    VectorRows restore;
    const uint32_t pixels[] = {0x00000000, 0xffffffff, 0xff000000, 0x80808080, 0x01010101,
                               0xfe7f00fe, 0xff00ff00, 0x7f7f7f7f, 0xc0c0c0c0, 0xff808080};
    const uint32_t n = sizeof pixels / sizeof pixels[0];
    // Every ordered pair once: the row is n × n pixels wide, not a multiple of four.
    std::vector<uint32_t> source, destination;
    for (uint32_t i = 0; i < n; i++)
        for (uint32_t j = 0; j < n; j++) {
            source.push_back(pixels[i]);
            destination.push_back(pixels[j]);
        }
    const Layout l = {uint32_t(source.size()), 1, 0, 0, false};
    const QKSurfaceCombiner *tables[] = {QKSurfaceCombinersDstAlpha, QKSurfaceCombinersDstNoAlpha};
    for (uint32_t t = 0; t < 2; t++)
        for (uint32_t ink = 0; ink < kQKInkCount; ink++)
            for (uint32_t opacity : {1u, 127u, 128u, 255u})
                ASSERT_EQ(Composite(tables[t][ink], l, source, destination, opacity, true),
                          Composite(tables[t][ink], l, source, destination, opacity, false))
                    << "table " << t << " ink " << ink << " opacity " << opacity;
}

TEST(InkVectorRows, OnWhereTheCompilerOffersThem) {
    VectorRows restore;
    QKInkKernelsSetVectorRows(true);
#if defined(__SSE2__)
    EXPECT_TRUE(QKInkKernelsVectorRows());
#else
    EXPECT_FALSE(QKInkKernelsVectorRows());
#endif
    QKInkKernelsSetVectorRows(false);
    EXPECT_FALSE(QKInkKernelsVectorRows());
}

} // namespace
