/*
 * Checks that a graphics-layer gradient keeps its own copy of the stops and settings it is created
 * from, lives by its reference count, and is not handed out when an allocation fails during
 * creation.
 */
#include "graphics/gfx/gradient.h"

#include "foundation/value.h"

#include <gtest/gtest.h>

namespace {

TEST(GfxGradient, CopiesItsStopsAndCounts) {
    float offsets[] = {0, 0.25f, 1};
    QKGfxColor colors[] = {1, 2, 3};
    QKGfxGradientRef g = nullptr;
    ASSERT_TRUE(QKGfxGradientCreate(kQKGfxGradientSpiral, offsets, colors, 3, true, false, 4, {1, 2, 3, 4, 5, 6}, 2, g));
    // Changing the caller's arrays after creation would show through if the gradient merely
    // pointed at them.
    offsets[1] = 0.5f;
    colors[1] = 7;
    EXPECT_EQ(g->offsets[1], 0.25f);
    EXPECT_EQ(g->colors[1], 2u);
    EXPECT_EQ(g->function, kQKGfxGradientSpiral);
    EXPECT_EQ(g->mirror, 1);
    EXPECT_EQ(g->wrap, 0);
    EXPECT_EQ(g->repeats, 4u);
    EXPECT_EQ(g->transform.ty, 6);
    EXPECT_EQ(g->filter, 2);
    EXPECT_EQ(g->references, 1u);
    EXPECT_EQ(QKGfxGradientRetain(g), g);
    EXPECT_EQ(g->references, 2u);
    QKGfxGradientRelease(g);
    EXPECT_EQ(g->references, 1u);
    // This drops the last reference, so g must not be read afterwards.
    QKGfxGradientRelease(g);
    QKGfxGradientRelease(nullptr);
    EXPECT_EQ(QKGfxGradientRetain(nullptr), nullptr);
}

// Each of the three allocations failing in turn hands nothing out and frees what was made
// (the leak checker sees the rest).
TEST(GfxGradient, AllocationFailures) {
    const float offsets[] = {0, 1};
    const QKGfxColor colors[] = {1, 2};
    for (uint32_t n = 1; n <= 3; n++) {
        QKGfxGradientRef g = nullptr;
        QKMemoryArmFailure(n, false);
        EXPECT_FALSE(QKGfxGradientCreate(0, offsets, colors, 2, false, false, 1, {1, 0, 0, 1, 0, 0}, 0, g));
        // Disarmed before the next round, so that a failure left pending cannot hit an unrelated
        // allocation.
        QKMemoryArmFailure(0, false);
        EXPECT_EQ(g, nullptr);
    }
}

} // namespace
