// The display's colour transforms through the real image colour management, against PIL's
// ImageCms (LittleCMS) on the same pixels and profiles (color_transform_model.py, made at
// build time): embedded RGB and CMYK profiles from memory, the Adobe space as calibrated
// primaries and gamma, sRGB without a transform, and the spaces that give none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "display_test_support.h"
#include "pixel_distance.h"
#include "foundation/foundation.h"
#include "images/color_space.h"
#include "platform/windows/display/windows_color.h"
#include "runtime/image_bitmap.h"

#include "color_transform_model.inc"

namespace {

// Engine pixels in rows of stride bytes; padding words hold a sentinel that nothing may touch.
struct TestPixels {
    TestPixels(const uint32_t *pixels, uint32_t count, uint32_t width, uint32_t padding = 0)
        : stride_words(width + padding), words((count + width - 1) / width * (width + padding), kSentinel) {
        bitmap = {width, (count + width - 1) / width, stride_words * 4, words.data(), true, true};
        for (uint32_t i = 0; i < count; i++)
            at(i) = pixels[i];
    }
    uint32_t &at(uint32_t i) { return words[i / bitmap.width * stride_words + i % bitmap.width]; }
    uint32_t padding_untouched() const {
        uint32_t n = 0;
        for (size_t i = 0; i < words.size(); i++)
            n += i % stride_words >= bitmap.width && words[i] == kSentinel;
        return n;
    }
    static constexpr uint32_t kSentinel = 0x5A5A5A5Au;
    uint32_t stride_words;
    std::vector<uint32_t> words;
    QKImageBitmap bitmap;
};

QKColorSpaceInfo ProfileSpace(const void *data, uint32_t size) {
    QKColorSpaceInfo info = {};
    info.type = kQKColorSpaceTypeICC;
    info.icc.data = data;
    info.icc.size = size;
    return info;
}

QKColorSpaceInfo AdobeCalibrated(double gamma = 0.45455) {
    QKColorSpaceInfo info = {};
    info.type = kQKColorSpaceTypeCalibrated;
    info.calibrated = {0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06, gamma};
    return info;
}

class ColorTransform : public testing::Test {
protected:
    void SetUp() override {
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->getColorProfile(), nullptr) << "the prefix has no sRGB profile";
    }
    void TearDown() override { CloseTestDisplay(display); }

    // Transforms the pixels (rows of 16, each followed by padding words) and compares each with the oracle within 2
    // per channel; the alpha is the input's, or 255 after CMYK.
    void ExpectOracle(const QKColorSpaceInfo &info, const uint32_t *input, const uint32_t *expected, uint32_t count,
                      bool cmyk, uint32_t padding) {
        QKColorTransformRef transform = display->createColorTransform(info);
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->is_cmyk, cmyk ? 1 : 0);
        TestPixels pixels(input, count, 16, padding);
        ASSERT_TRUE(display->transformImageColors(transform, &pixels.bitmap));
        display->freeColorTransform(transform);
        int misses = 0;
        for (uint32_t i = 0; i < count; i++) {
            uint32_t got = pixels.at(i);
            uint32_t alpha = cmyk ? 0xFFu : input[i] >> 24;
            if (ChannelDistance(got, expected[i]) <= 2 && got >> 24 == alpha)
                continue;
            ADD_FAILURE() << "pixel " << i << " of " << std::hex << input[i] << ": " << got << ", oracle "
                          << expected[i] << " alpha " << alpha;
            if (++misses == 8)
                break;
        }
        EXPECT_EQ(pixels.padding_untouched(), padding * pixels.bitmap.height);
        if (cmyk) {
            EXPECT_FALSE(pixels.bitmap.has_transparency || pixels.bitmap.has_alpha);
        }
    }

    QKWindowsDisplay *display = nullptr;
};

TEST_F(ColorTransform, EmbeddedRGBProfilesAgainstLittleCMS) {
    ExpectOracle(ProfileSpace(kAdobeRGB1998Profile, sizeof kAdobeRGB1998Profile), kModelRGBA, kAdobeRGB1998Expected,
                 343, false, 0);
    // Red and green trade places: a transform that ignored the profile or swapped the wrong
    // bytes shows here.
    ExpectOracle(ProfileSpace(kSwappedRedAndGreenProfile, sizeof kSwappedRedAndGreenProfile), kModelRGBA,
                 kSwappedRedAndGreenExpected, 343, false, 3);
}

TEST(ColorTransformSpace, CalibratedAdobeSpaceRecord) {
    LOGCOLORSPACEA space;
    memset(&space, 0xEE, sizeof space);
    ASSERT_TRUE(QKWindowsCalibratedColorSpace(AdobeCalibrated(), space));
    EXPECT_EQ(space.lcsSignature, 0x50534F43u);
    EXPECT_EQ(space.lcsVersion, 0x400u);
    EXPECT_EQ(space.lcsSize, 328u);
    EXPECT_EQ(space.lcsCSType, 0);
    EXPECT_EQ(space.lcsIntent, 2);
    const CIEXYZ *end_points[3] = {&space.lcsEndpoints.ciexyzRed, &space.lcsEndpoints.ciexyzGreen,
                                   &space.lcsEndpoints.ciexyzBlue};
    for (int i = 0; i < 9; i++) {
        const FXPT2DOT30 *xyz = &end_points[i / 3]->ciexyzX;
        EXPECT_NEAR(double(xyz[i % 3]), double(kAdobeEndPoints[i]), 1074.0) << "end point " << i; // 1e-6
    }
    for (DWORD gamma : {space.lcsGammaRed, space.lcsGammaGreen, space.lcsGammaBlue})
        EXPECT_EQ(gamma, 0x23300u); // 563 / 256, Adobe RGB's own gamma
    EXPECT_EQ(space.lcsFilename[0], 0);
    EXPECT_EQ(space.lcsFilename[MAX_PATH - 1], 0);

    QKColorSpaceInfo collinear = AdobeCalibrated();
    collinear.calibrated = {0.3127, 0.3290, 0.5, 0.25, 0.25, 0.5, 0.375, 0.375, 0.45455};
    EXPECT_FALSE(QKWindowsCalibratedColorSpace(collinear, space));
}

// Wine reads every calibrated space as sRGB (its end points are not used), so under Wine the
// colours say nothing of the Adobe primaries; the record above is what the system gets. What
// the system does with the pixels' fourth byte, and with rows apart, is checked here.
TEST_F(ColorTransform, CalibratedSpaceTranslatesAndKeepsAlpha) {
    QKColorTransformRef transform = display->createColorTransform(AdobeCalibrated());
    ASSERT_NE(transform, nullptr);
    EXPECT_NE(transform->transform, nullptr);
    EXPECT_EQ(transform->is_cmyk, 0);
    TestPixels pixels(kModelRGBA, 343, 16, 2);
    ASSERT_TRUE(display->transformImageColors(transform, &pixels.bitmap));
    display->freeColorTransform(transform);
    for (uint32_t i = 0; i < 343; i++)
        ASSERT_EQ(pixels.at(i) >> 24, kModelRGBA[i] >> 24) << i;
    EXPECT_EQ(pixels.padding_untouched(), 2 * pixels.bitmap.height);
}

TEST_F(ColorTransform, CMYKProfileReadsKYMCQuadsAndLeavesPixelsOpaque) {
    ExpectOracle(ProfileSpace(kDefaultCMYKProfile, sizeof kDefaultCMYKProfile), kModelCMYK, kDefaultCMYKExpected,
                 625, true, 3);
}

TEST_F(ColorTransform, SRGBAndUnknownSpacesNeedNoTransform) {
    for (uint32_t type : {kQKColorSpaceTypeSRGB, 0u, 4u}) {
        QKColorSpaceInfo info = {};
        info.type = type;
        info.srgb.intent = 0;
        QKColorTransformRef transform = display->createColorTransform(info);
        ASSERT_NE(transform, nullptr) << type;
        EXPECT_EQ(transform->transform, nullptr);
        TestPixels pixels(kModelRGBA, 343, 16);
        EXPECT_FALSE(display->transformImageColors(transform, &pixels.bitmap));
        EXPECT_EQ(0, memcmp(&pixels.at(0), kModelRGBA, 343 * 4));
        display->freeColorTransform(transform);
    }
}

TEST_F(ColorTransform, SpacesThatGiveNoTransform) {
    std::vector<uint8_t> garbage(600, 'x');
    std::vector<uint8_t> truncated(kAdobeRGB1998Profile, kAdobeRGB1998Profile + 100);
    QKColorSpaceInfo collinear = AdobeCalibrated();
    collinear.calibrated = {0.3127, 0.3290, 0.5, 0.25, 0.25, 0.5, 0.375, 0.375, 0.45455};
    struct Case {
        const char *name;
        QKColorSpaceInfo info;
    } cases[] = {
        {"not a profile", ProfileSpace(garbage.data(), uint32_t(garbage.size()))},
        {"a cut profile", ProfileSpace(truncated.data(), uint32_t(truncated.size()))},
        {"no bytes", ProfileSpace(nullptr, 0)},
        {"empty", ProfileSpace(garbage.data(), 0)},
        {"collinear primaries", collinear},
    };
    for (const Case &c : cases)
        EXPECT_EQ(display->createColorTransform(c.info), nullptr) << c.name;
    // The image code then converts nothing: the pixels stay as they are.
    TestPixels pixels(kModelRGBA, 343, 16);
    EXPECT_FALSE(display->transformImageColors(nullptr, &pixels.bitmap));
    EXPECT_EQ(0, memcmp(&pixels.at(0), kModelRGBA, 343 * 4));
    display->freeColorTransform(nullptr);
}

TEST_F(ColorTransform, ExtremeGammasStillMakeATransform) {
    // 256 / gamma beyond 16 bits, or 0: held to 65535; above 256: held to 1.
    for (double gamma : {0.0, 0.0001, 1000.0}) {
        QKColorTransformRef transform = display->createColorTransform(AdobeCalibrated(gamma));
        EXPECT_NE(transform, nullptr) << gamma;
        display->freeColorTransform(transform);
    }
}

TEST_F(ColorTransform, BadBitmapsAreRefused) {
    QKColorTransformRef transform = display->createColorTransform(AdobeCalibrated());
    ASSERT_NE(transform, nullptr);
    TestPixels pixels(kModelRGBA, 32, 16);
    QKImageBitmap narrow = pixels.bitmap;
    narrow.stride = 60; // less than a row
    QKImageBitmap empty = pixels.bitmap;
    empty.height = 0;
    QKImageBitmap no_pixels = pixels.bitmap;
    no_pixels.pixels = nullptr;
    for (QKImageBitmap *bitmap : {&narrow, &empty, &no_pixels, static_cast<QKImageBitmap *>(nullptr)})
        EXPECT_FALSE(display->transformImageColors(transform, bitmap));
    EXPECT_EQ(0, memcmp(&pixels.at(0), kModelRGBA, 32 * 4));
    display->freeColorTransform(transform);
}

TEST_F(ColorTransform, AllocationFailures) {
    // The record is made last: its failure deletes the system transform made before it.
    for (QKColorSpaceInfo info : {AdobeCalibrated(), ProfileSpace(kAdobeRGB1998Profile, sizeof kAdobeRGB1998Profile)}) {
        QKMemoryArmFailure(1, true);
        QKColorTransformRef transform = display->createColorTransform(info);
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        EXPECT_TRUE(fired);
        EXPECT_EQ(transform, nullptr);
    }
    // The alpha kept aside cannot be had: nothing is translated.
    QKColorTransformRef transform = display->createColorTransform(AdobeCalibrated());
    ASSERT_NE(transform, nullptr);
    TestPixels pixels(kModelRGBA, 343, 16);
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(display->transformImageColors(transform, &pixels.bitmap));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(0, memcmp(&pixels.at(0), kModelRGBA, 343 * 4));
    display->freeColorTransform(transform);
}

} // namespace
