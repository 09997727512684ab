#include "platform/primitives/primitives.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

TEST(PlatformRandom, FillsWholeBufferWithVaryingBytes) {
    // 4 KiB of real random bytes take nearly every byte value; a stub that leaves the
    // buffer zeroed, or repeats one value, cannot.
    std::array<unsigned char, 4096> a{}, b{};
    ASSERT_TRUE(QKPlatformRandomBytes(a.data(), a.size()));
    ASSERT_TRUE(QKPlatformRandomBytes(b.data(), b.size()));
    std::set<unsigned char> seen(a.begin(), a.end());
    EXPECT_GT(seen.size(), 200u);
    EXPECT_NE(a, b);
}

TEST(PlatformRandom, ZeroCountSucceeds) {
    unsigned char x = 7;
    EXPECT_TRUE(QKPlatformRandomBytes(&x, 0));
    EXPECT_EQ(x, 7);
}
