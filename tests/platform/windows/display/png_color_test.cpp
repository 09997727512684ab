// PNG files that carry an ICC profile, loaded through the real display's colour management,
// against LittleCMS's conversion of the same samples to sRGB (PIL's ImageCms, written beside
// the fixtures by make_png.py) within 2 a channel; an sRGB-chunk file keeps its samples.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display_test_support.h"
#include "pixel_distance.h"
#include "images/formats/image_png.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes ReadFixture(const std::string &name) {
    const char *d = std::getenv("QK_IMAGE_FIXTURES");
    std::ifstream in(std::string(d != nullptr ? d : "tests/images/fixtures") + "/png/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PNGColorManagement : public testing::Test {
protected:
    void SetUp() override {
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->getColorProfile(), nullptr) << "the prefix has no sRGB profile";
        QKscreengamma = 2.2;
    }
    void TearDown() override { CloseTestDisplay(display); }

    // The first frame's pixels as 0xAARRGGBB, or none when the load fails.
    static std::vector<uint32_t> Load(const Bytes &file) {
        std::vector<uint32_t> out;
        QKFileHandle *stream = QKSystemOpenMemoryFile(file.data(), uint32_t(file.size()));
        QKImageLoader *loader = nullptr;
        QKImageFrame *frames = nullptr;
        uint32_t count = 0;
        if (stream != nullptr && QKPNGImageLoaderCreate(stream, loader) && loader->takeFrames(frames, count)) {
            const QKImageBitmap *b = frames[0].bitmap;
            for (uint32_t y = 0; y < b->height; y++)
                for (uint32_t x = 0; x < b->width; x++)
                    out.push_back(b->pixels[y * (b->stride / 4) + x]);
            QKImageFrameListDestroy(frames, count);
        }
        delete loader;
        QKSystemCloseFile(stream);
        return out;
    }

    static std::vector<uint32_t> Words(const Bytes &rgba) {
        std::vector<uint32_t> out;
        for (size_t i = 0; i + 4 <= rgba.size(); i += 4)
            out.push_back(uint32_t(rgba[i + 3]) << 24 | uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 |
                          rgba[i + 2]);
        return out;
    }

    QKWindowsDisplay *display = nullptr;
};

TEST_F(PNGColorManagement, EmbeddedProfilesAgainstLittleCMS) {
    for (const char *name : {"iccp_adobe", "iccp_swapped"}) {
        SCOPED_TRACE(name);
        std::vector<uint32_t> expected = Words(ReadFixture(std::string(name) + ".cms.rgba"));
        std::vector<uint32_t> raw = Words(ReadFixture(std::string(name) + ".rgba"));
        std::vector<uint32_t> got = Load(ReadFixture(std::string(name) + ".png"));
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(expected.size(), got.size());
        int misses = 0, converted = 0;
        for (size_t i = 0; i < got.size(); i++) {
            converted += ChannelDistance(got[i], raw[i]) > 2;
            if (ChannelDistance(got[i], expected[i]) <= 2 && got[i] >> 24 == 0xFF)
                continue;
            ADD_FAILURE() << "pixel " << i << ": " << std::hex << got[i] << ", oracle " << expected[i];
            if (++misses == 8)
                break;
        }
        // The profiles move most samples: a load that skipped the transform fails here too.
        EXPECT_GT(converted, int(got.size() / 2));
    }
}

TEST_F(PNGColorManagement, AnSRGBChunkKeepsItsSamples) {
    EXPECT_EQ(Words(ReadFixture("srgb.rgba")), Load(ReadFixture("srgb.png")));
}

} // namespace
