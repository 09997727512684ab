// The mask and alpha-plane conversions, inside buffers fenced by guard bytes so that a read or
// write past a row's last byte shows.
#include "graphics/compositing/alpha_planes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(AlphaPlanes, ApplyMask) {
    const struct {
        uint8_t mask;
        uint32_t start_bit;
        uint32_t expected[4];
    } cases[] = {
        {0xa0, 0, {0xff102030, 0, 0xff102030, 0}},
        {0x10, 3, {0xff102030, 0, 0, 0}},
        {0x0f, 4, {0xff102030, 0xff102030, 0xff102030, 0xff102030}},
        {0x00, 0, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        uint32_t pixels[4] = {0x10102030, 0x80102030, 0xff102030, 0x00102030};
        QKImageBitmapApplyMask(pixels, 16, &c.mask, 1, c.start_bit, 4, 1);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(pixels[i], c.expected[i]) << std::hex << int(c.mask) << " " << i;
    }
}

// The start bit applies anew to each row; a row reads the next mask byte only for a pixel it
// holds; pixel rows advance by the stride rounded down to 4.
TEST(AlphaPlanes, ApplyMaskRows) {
    const uint32_t width = 6, height = 2, pixel_stride = 4 * width + 3, mask_stride = 2;
    std::vector<uint32_t> pixels(width * height + 1, 0x00abcdef);
    // Row 0 starts at bit 3: pixels take bits 0x10 0x08 0x04 0x02 0x01 of byte 0 and 0x80 of
    // byte 1. Row 1 likewise from its own bytes.
    const uint8_t mask[4] = {0x15, 0x80, 0x0a, 0x00};
    QKImageBitmapApplyMask(pixels.data(), pixel_stride, mask, mask_stride, 3, width, height);
    const uint32_t on = 0xffabcdef;
    const uint32_t expected[12] = {on, 0, on, 0, on, on, 0, on, 0, on, 0, 0};
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(pixels[i], expected[i]) << i;
    EXPECT_EQ(pixels[12], 0x00abcdefu);
}

TEST(AlphaPlanes, ToMask) {
    const uint32_t width = 9, height = 2, mask_stride = 3;
    std::vector<uint32_t> pixels(width * height);
    for (uint32_t i = 0; i < pixels.size(); i++)
        pixels[i] = (i % 3 == 0 ? 0u : i % 3 == 1 ? 1u : 255u) << 24 | 0x123456;
    std::vector<uint8_t> mask(mask_stride * height, 0x5a);
    QKImageBitmapToMask(pixels.data(), 4 * width, mask.data(), mask_stride, width, height, 0);
    // Row 0 alphas 0 1 255 0 1 255 0 1 255; row 1 continues the pattern from pixel 9.
    EXPECT_EQ(mask, (std::vector<uint8_t>{0x6d, 0x80, 0x5a, 0x6d, 0x80, 0x5a}));
    QKImageBitmapToMask(pixels.data(), 4 * width, mask.data(), mask_stride, width, height, 254);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0x24, 0x80, 0x5a, 0x24, 0x80, 0x5a}));
    std::vector<uint8_t> untouched(mask);
    QKImageBitmapToMask(pixels.data(), 4 * width, mask.data(), mask_stride, 0, height, 0);
    QKImageBitmapToMask(pixels.data(), 4 * width, mask.data(), mask_stride, width, 0, 0);
    EXPECT_EQ(mask, untouched);
}

TEST(AlphaPlanes, ApplyAlphaBytes) {
    const struct {
        uint32_t pixel;
        uint8_t alpha;
        uint32_t expected;
    } cases[] = {
        {0x00ffffff, 0x80, 0x80808080},
        {0xffffffff, 0x00, 0x00000000},
        {0x00102030, 0xff, 0xff102030},
        {0x7f402010, 0x01, 0x01000000},
    };
    for (const auto &c : cases) {
        uint32_t p = c.pixel;
        QKImageBitmapApplyAlphaBytes(&p, 4, &c.alpha, 1, 1, 1);
        EXPECT_EQ(p, c.expected) << std::hex << c.pixel << " " << int(c.alpha);
    }
}

// Strides that are not multiples of 4: applying rounds the pixel stride down, copying out
// takes it exactly.
TEST(AlphaPlanes, Strides) {
    const uint32_t width = 3, height = 3;
    std::vector<uint8_t> bytes(4 * 4 * height + 8, 0);
    uint32_t *pixels = reinterpret_cast<uint32_t *>(bytes.data());
    for (uint32_t i = 0; i < 4 * height; i++)
        pixels[i] = 0x00808080 | i << 24;
    std::vector<uint8_t> plane(5 * height, 0xee);
    QKImageBitmapAlphaToBytes(pixels, 16, plane.data(), 5, width, height);
    EXPECT_EQ(plane, (std::vector<uint8_t>{0, 1, 2, 0xee, 0xee, 4, 5, 6, 0xee, 0xee, 8, 9, 10, 0xee, 0xee}));
    const uint8_t alpha[6] = {255, 255, 255, 0, 0, 0};
    QKImageBitmapApplyAlphaBytes(pixels, 19, alpha, 3, width, 2); // 19 rounds down to 16
    EXPECT_EQ(pixels[0], 0xff808080u);
    EXPECT_EQ(pixels[2], 0xff808080u);
    EXPECT_EQ(pixels[3], 0x03808080u);
    EXPECT_EQ(pixels[4], 0u);
    EXPECT_EQ(pixels[6], 0u);
    EXPECT_EQ(pixels[7], 0x07808080u);
}

} // namespace
