// Metafile data: the kind and the placeable header's extents, and data cut short or without
// units per inch, which must read as nothing (and read nothing past its end: the blocks are
// exactly as long as the case says, so AddressSanitizer sees any overread).
#include "graphics/metafile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

void Put16(std::vector<uint8_t> &x_data, size_t at, uint16_t v) {
    x_data[at] = uint8_t(v);
    x_data[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t> &x_data, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        x_data[at + i] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch,
                               size_t bits = 18) {
    std::vector<uint8_t> data(kQKPlaceableMetafileHeaderSize + bits, 0);
    Put32(data, 0, kQKPlaceableMetafileKey);
    Put16(data, 6, uint16_t(left));
    Put16(data, 8, uint16_t(top));
    Put16(data, 10, uint16_t(right));
    Put16(data, 12, uint16_t(bottom));
    Put16(data, 14, inch);
    return data;
}

// The block in memory of exactly its size.
QKMetafileInfo ReadExact(const std::vector<uint8_t> &data, size_t size) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        memcpy(block.get(), data.data(), size);
    QKMetafileInfo info = QKMetafileRead(block.get(), size);
    // The bits must lie inside the block.
    if (info.kind != kQKMetafileNone) {
        EXPECT_GE(info.bits, block.get());
        EXPECT_LE(info.bits + info.bits_size, block.get() + size);
    }
    return info;
}

TEST(Metafile, PlaceableExtents) {
    struct Case {
        int16_t left, top, right, bottom;
        uint16_t inch;
        int32_t x_extent, y_extent;
    } cases[] = {
        // 720 units at 1440 an inch: (1440 + 51840 - 1) / 1440 = 36, × 2540 / 96 = 952.
        {0, 0, 720, 720, 1440, 952, 952},
        {0, 0, 720, 360, 1440, 952, 476},
        // One inch at 96: 72 points, 1905 hundredths of a millimetre.
        {10, 20, 106, 116, 96, 1905, 1905},
        // The division rounds up before it scales: 1 unit at 1440 is one point.
        {0, 0, 1, 1, 1440, 26, 26},
        // An empty and a reversed box stay in integer arithmetic.
        {5, 5, 5, 5, 1440, 0, 0},
        {720, 0, 0, 720, 1440, -926, 952},
        // The widest box at 1 unit an inch: 4718520 × 2540 leaves 32 bits on the way.
        {-32768, -32768, 32767, 32767, 1, 124844175, 124844175},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> data = Placeable(c.left, c.top, c.right, c.bottom, c.inch);
        QKMetafileInfo info = ReadExact(data, data.size());
        ASSERT_EQ(info.kind, kQKMetafilePlaceable) << c.right;
        EXPECT_EQ(info.x_extent, c.x_extent) << c.left << ".." << c.right << " at " << c.inch;
        EXPECT_EQ(info.y_extent, c.y_extent) << c.top << ".." << c.bottom << " at " << c.inch;
        EXPECT_EQ(info.bits_size, data.size() - kQKPlaceableMetafileHeaderSize);
        EXPECT_EQ(info.left, c.left);
        EXPECT_EQ(info.bottom, c.bottom);
    }
}

TEST(Metafile, WhatReadsAsNothing) {
    std::vector<uint8_t> placeable = Placeable(0, 0, 720, 720, 1440);
    std::vector<uint8_t> enhanced(88, 0);
    Put32(enhanced, 0, 1);
    Put32(enhanced, kQKEnhancedMetafileSignatureOffset, kQKEnhancedMetafileSignature);
    struct Case {
        const char *what;
        std::vector<uint8_t> data;
        size_t size;
        QKMetafileKind kind;
    } cases[] = {
        {"placeable, whole", placeable, placeable.size(), kQKMetafilePlaceable},
        {"placeable, no units per inch", Placeable(0, 0, 720, 720, 0), placeable.size(), kQKMetafileNone},
        {"placeable key alone", placeable, 4, kQKMetafileNone},
        {"placeable, units per inch cut", placeable, 15, kQKMetafileNone},
        {"placeable header without bits", placeable, kQKPlaceableMetafileHeaderSize, kQKMetafileNone},
        {"placeable header and one byte", placeable, kQKPlaceableMetafileHeaderSize + 1, kQKMetafilePlaceable},
        {"enhanced, whole", enhanced, enhanced.size(), kQKMetafileEnhanced},
        {"enhanced, signature and no more", enhanced, 44, kQKMetafileEnhanced},
        {"enhanced, signature cut", enhanced, 43, kQKMetafileNone},
        {"neither", std::vector<uint8_t>(88, 0x20), 88, kQKMetafileNone},
        {"empty", enhanced, 0, kQKMetafileNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadExact(c.data, c.size).kind, c.kind) << c.what;
    EXPECT_EQ(QKMetafileRead(nullptr, 100).kind, kQKMetafileNone);
}

TEST(Metafile, EnhancedBitsAreTheWholeBlock) {
    std::vector<uint8_t> enhanced(120, 0);
    Put32(enhanced, kQKEnhancedMetafileSignatureOffset, kQKEnhancedMetafileSignature);
    QKMetafileInfo info = QKMetafileRead(enhanced.data(), enhanced.size());
    ASSERT_EQ(info.kind, kQKMetafileEnhanced);
    EXPECT_EQ(info.bits, enhanced.data());
    EXPECT_EQ(info.bits_size, enhanced.size());
    // The placeable key wins over a signature further on.
    Put32(enhanced, 0, kQKPlaceableMetafileKey);
    Put16(enhanced, 14, 96);
    EXPECT_EQ(QKMetafileRead(enhanced.data(), enhanced.size()).kind, kQKMetafilePlaceable);
}

} // namespace
