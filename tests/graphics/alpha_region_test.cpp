// The region-data collector: batches of at most 2,000 rectangles in the system's layout,
// their bounds, the runs of visible pixels of a bitmap (any stride), and failures of the
// buffer and of the flush.
#include "graphics/alpha_region.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "foundation/foundation.h"

namespace {

// What the callback saw, one entry in rects and in bounds per call, so rects[i] and bounds[i]
// belong to the same batch. answer is what Record hands back to the collector; setting it to false
// plays a failing flush.
struct Batches {
    std::vector<std::vector<QKRegionDataRect>> rects;
    std::vector<QKRegionDataRect> bounds;
    bool answer = true;
    int calls = 0;
};

// The rectangles lie directly behind the 32-byte header, so data + 1 points at the first; a full
// batch of 2000 is 32 + 2000 * 16 = 32032 bytes. They are copied out for checks after the call.
// The checks are EXPECT because GoogleTest's ASSERT macros need a function that returns void.
bool Record(void *context, const QKRegionDataHeader *data, size_t bytes) {
    Batches &batches = *static_cast<Batches *>(context);
    batches.calls++;
    EXPECT_EQ(data->size, 32u);
    EXPECT_EQ(data->kind, 1u);
    EXPECT_EQ(data->rect_bytes, data->count * 16);
    EXPECT_EQ(bytes, 32 + size_t(data->count) * 16);
    const QKRegionDataRect *first = reinterpret_cast<const QKRegionDataRect *>(data + 1);
    batches.rects.emplace_back(first, first + data->count);
    batches.bounds.push_back(data->bounds);
    return batches.answer;
}

bool Equal(const QKRegionDataRect &a, const QKRegionDataRect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Every pixel of the bitmap covered by exactly the rectangles that the runs give.
std::vector<QKRegionDataRect> RunsOf(const std::vector<uint32_t> &pixels, uint32_t width, uint32_t height,
                                     uint32_t stride_words) {
    std::vector<QKRegionDataRect> runs;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width;) {
            // Only the top byte, the alpha, decides. A row with alphas 0, 5, 9, 0 gives one run
            // from 1 to 3, the right edge being exclusive.
            if ((pixels[y * stride_words + x] >> 24) == 0) {
                x++;
                continue;
            }
            uint32_t start = x;
            // The width test comes first, so a run ends with its row and never takes in padding or
            // the next row.
            while (x < width && (pixels[y * stride_words + x] >> 24) != 0)
                x++;
            runs.push_back({int32_t(start), int32_t(y), int32_t(x), int32_t(y + 1)});
        }
    return runs;
}

TEST(AlphaRegion, TwentyFiveHundredRunsInTwoBatches) {
    // 50 rows of 50 single-pixel runs: visible at even columns.
    const uint32_t width = 100, height = 50;
    // Clear pixels keep their colour bits set, so a test for a nonzero word instead of nonzero
    // alpha would count them.
    std::vector<uint32_t> pixels(width * height, 0x00FFFFFFu);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x += 2)
            pixels[y * width + x] = 0xFF000000u;
    Batches batches;
    QKRegionDataCollector collector(Record, &batches);
    ASSERT_TRUE(QKRegionDataCollectAlphaRuns(pixels.data(), width, height, width * 4, collector));
    ASSERT_EQ(batches.calls, 2);
    EXPECT_EQ(batches.rects[0].size(), 2000u);
    EXPECT_EQ(batches.rects[1].size(), 500u);
    // The first batch ends with row 39; the second starts again with its own bounds.
    EXPECT_TRUE(Equal(batches.bounds[0], {0, 0, 99, 40}));
    // The right edge is 99, not 100: the last visible column is 98, plus one.
    EXPECT_TRUE(Equal(batches.bounds[1], {0, 40, 99, 50}));
    // Joined in call order, the batches must equal the plain walk, which shows that no run is lost
    // or repeated where one batch ends.
    std::vector<QKRegionDataRect> all = batches.rects[0];
    all.insert(all.end(), batches.rects[1].begin(), batches.rects[1].end());
    std::vector<QKRegionDataRect> runs = RunsOf(pixels, width, height, width);
    ASSERT_EQ(all.size(), runs.size());
    for (size_t i = 0; i < runs.size(); i++)
        ASSERT_TRUE(Equal(all[i], runs[i])) << i;
}

TEST(AlphaRegion, RunsOfRandomBitmapsAtAnyStride) {
    std::mt19937 random(49);
    for (int trial = 0; trial < 60; trial++) {
        // Width and height can be 0, which covers empty bitmaps. The extra word in the vector
        // below keeps it from being empty then.
        uint32_t width = random() % 40, height = random() % 30, pad = random() % 3;
        uint32_t stride_words = width + pad;
        std::vector<uint32_t> pixels(size_t(stride_words) * height + 1);
        for (uint32_t &p : pixels)
            p = (random() % 3 == 0 ? 0u : uint32_t(1 + random() % 255) << 24) | (random() & 0xFFFFFF);
        // The padding's alpha must not count.
        Batches batches;
        QKRegionDataCollector collector(Record, &batches);
        ASSERT_TRUE(QKRegionDataCollectAlphaRuns(pixels.data(), width, height, stride_words * 4, collector));
        // At most 20 runs in each of 29 rows make 580, well under 2,000, so a single flush is
        // expected.
        ASSERT_EQ(batches.calls, 1);
        std::vector<QKRegionDataRect> runs = RunsOf(pixels, width, height, stride_words);
        ASSERT_EQ(batches.rects[0].size(), runs.size()) << trial;
        // Inverted limits let the first run set all four edges. Without runs they would stay
        // inverted, hence the reset to zeros below.
        QKRegionDataRect bounds = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (size_t i = 0; i < runs.size(); i++) {
            ASSERT_TRUE(Equal(batches.rects[0][i], runs[i])) << trial << " " << i;
            bounds = {std::min(bounds.left, runs[i].left), std::min(bounds.top, runs[i].top),
                      std::max(bounds.right, runs[i].right), std::max(bounds.bottom, runs[i].bottom)};
        }
        if (runs.empty())
            bounds = {0, 0, 0, 0};
        EXPECT_TRUE(Equal(batches.bounds[0], bounds)) << trial;
    }
}

TEST(AlphaRegion, EmptyAndTooNarrowStrides) {
    std::vector<uint32_t> clear(12, 0x00FFFFFFu);
    Batches batches;
    QKRegionDataCollector collector(Record, &batches);
    ASSERT_TRUE(QKRegionDataCollectAlphaRuns(clear.data(), 4, 3, 16, collector));
    // The end is always flushed, so that the caller gets an (empty) region.
    ASSERT_EQ(batches.calls, 1);
    EXPECT_TRUE(batches.rects[0].empty());
    EXPECT_TRUE(Equal(batches.bounds[0], {0, 0, 0, 0}));
    Batches none;
    QKRegionDataCollector narrow(Record, &none);
    // Four pixels need 16 bytes a row, so a stride of 15 is refused, and without even the empty
    // flush.
    EXPECT_FALSE(QKRegionDataCollectAlphaRuns(clear.data(), 4, 3, 15, narrow));
    EXPECT_EQ(none.calls, 0);
}

TEST(AlphaRegion, EmptyRectanglesAreSkippedAndTheBufferGrows) {
    Batches batches;
    QKRegionDataCollector collector(Record, &batches);
    // Zero width here, and a bottom above the top in the next call. Both count as success but add
    // nothing.
    EXPECT_TRUE(collector.add(5, 5, 5, 9));
    EXPECT_TRUE(collector.add(5, 5, 9, 4));
    // Past the first 100 and the next growth.
    for (int i = 0; i < 250; i++)
        ASSERT_TRUE(collector.add(-i, i, 1, i + 1));
    ASSERT_TRUE(collector.finish());
    ASSERT_EQ(batches.calls, 1);
    ASSERT_EQ(batches.rects[0].size(), 250u);
    EXPECT_TRUE(Equal(batches.rects[0][249], {-249, 249, 1, 250}));
    // The right edge of 1 also shows that the skipped rectangles, which reach to 5 and 9, left the
    // bounds alone.
    EXPECT_TRUE(Equal(batches.bounds[0], {-249, 0, 1, 250}));
}

TEST(AlphaRegion, FailuresStopTheCollection) {
    std::vector<uint32_t> opaque(3000, 0xFF000000u);
    // A flush that fails ends the walk at the first full batch.
    Batches refusing;
    refusing.answer = false;
    QKRegionDataCollector collector(Record, &refusing);
    // 3000 rows of one pixel: 3000 runs.
    EXPECT_FALSE(QKRegionDataCollectAlphaRuns(opaque.data(), 1, 3000, 4, collector));
    // Going on after the refusal would flush the remaining 1000 runs in a second call.
    EXPECT_EQ(refusing.calls, 1);
    // The buffer's first allocation and a growth.
    for (uint32_t n : {1u, 2u}) {
        Batches batches;
        QKRegionDataCollector failing(Record, &batches);
        QKMemoryArmFailure(n, false);
        // 150 runs outgrow the first 100 places, so the second allocation is reached too. The
        // result is stored and checked only after the last arm call, which keeps the assertions
        // out of the armed stretch.
        bool collected = QKRegionDataCollectAlphaRuns(opaque.data(), 1, 150, 4, failing);
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        EXPECT_TRUE(fired) << n;
        EXPECT_FALSE(collected) << n;
        // Runs gathered before a failed growth are not handed over as a partial region.
        EXPECT_EQ(batches.calls, 0) << n;
    }
}

} // namespace
