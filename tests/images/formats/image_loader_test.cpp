// The loader base over a scripted subclass: the header read once, a failed step poisoning
// every later one without reading again, the name replaced, frames lent or taken. The
// sanitiser's leak check sees frames the loader should have freed.
#include "images/formats/image_loader.h"

#include "foundation/foundation.h"
#include "images/image_bitmap.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a real format without any stream. Both overrides count the call before they look
// at their fail flag, so a failed attempt is counted too and a test can tell a remembered failure
// from a repeated one.
class ScriptedLoader : public QKImageLoader {
public:
    ScriptedLoader() : QKImageLoader(nullptr) {}
    uint32_t getFormat() override { return kQKImageFormatBMP; }
    bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot, QKStringRef &r_name,
                    uint32_t &r_frame_count) override {
        headers++;
        if (fail_header)
            return false;
        // Width, height and the two hot spot values all differ, so outputs passed on in the wrong
        // order show up in the tests.
        r_width = 5;
        r_height = 3;
        r_xhot = 2;
        r_yhot = 1;
        r_frame_count = 2;
        // Without a name r_name is left as the base class passed it in, which lets a test see the
        // base's default.
        if (give_name)
            QKStringCreateWithCString("from the header", r_name);
        return true;
    }
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) override {
        frame_loads++;
        if (fail_frames)
            return false;
        QKImageFrame *frames = nullptr;
        if (!QKMemoryNewArray(2, sizeof(QKImageFrame), frames))
            return false;
        for (uint32_t i = 0; i < 2; i++) {
            // Clears the entry before the bitmap is created in it, so the other fields hold no
            // stray values. The array and its bitmaps then belong to the base class.
            frames[i] = {};
            QKImageBitmapCreate(5, 3, frames[i].bitmap);
        }
        r_frames = frames;
        r_count = 2;
        return true;
    }
    bool fail_header = false, fail_frames = false, give_name = true;
    uint32_t headers = 0, frame_loads = 0;
};

std::string Text(QKStringRef s) {
    char *bytes = nullptr;
    uint32_t n = 0;
    if (s == nullptr || !QKStringConvertToUTF8(s, bytes, n))
        return "<none>";
    std::string out(bytes, n);
    QKMemoryDeallocate(bytes);
    return out;
}

// getName comes first and triggers the one header read; geometry, hot spot and frame count are
// then answered from what it stored.
TEST(ImageLoader, TheHeaderIsReadOnceAndTheFramesLentOrTaken) {
    ScriptedLoader loader;
    QKStringRef name = nullptr;
    ASSERT_TRUE(loader.getName(name));
    EXPECT_EQ("from the header", Text(name));
    QKValueRelease(name);
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(loader.getGeometry(a, b));
    EXPECT_EQ(5u, a);
    EXPECT_EQ(3u, b);
    ASSERT_TRUE(loader.getHotSpot(a, b));
    EXPECT_EQ(2u, a);
    EXPECT_EQ(1u, b);
    EXPECT_EQ(2u, loader.getFrameCount());
    EXPECT_EQ(1u, loader.headers);
    QKImageFrame *frames = nullptr, *again = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(loader.getFrames(frames, count));
    ASSERT_TRUE(loader.getFrames(again, count));
    EXPECT_EQ(frames, again); // still the loader's
    EXPECT_EQ(1u, loader.frame_loads);
    // Ownership moves to the test here. The getFrames call that follows succeeds with an empty
    // list and does not load the frames a second time.
    ASSERT_TRUE(loader.takeFrames(frames, count));
    EXPECT_EQ(2u, count);
    EXPECT_TRUE(loader.getFrames(again, count));
    EXPECT_EQ(nullptr, again); // taken: the loader holds none
    EXPECT_EQ(0u, count);
    // The literal 2 is needed because the last getFrames call has overwritten count with 0.
    QKImageFrameListDestroy(frames, 2);
}

// Shows the failure being remembered in two places: in the header, which stops the frames from
// being tried at all, and in the frames after a good header. Clearing the fail flag in between
// proves that the later refusals come from the loader's memory and not from the script.
TEST(ImageLoader, AFailedStepPoisonsEveryLaterStep) {
    ScriptedLoader header;
    header.fail_header = true;
    uint32_t a = 7, b = 7;
    QKImageFrame *frames = nullptr;
    QKStringRef name = nullptr;
    EXPECT_FALSE(header.getGeometry(a, b));
    header.fail_header = false; // a later call would succeed, but is never made
    EXPECT_FALSE(header.getHotSpot(a, b));
    EXPECT_FALSE(header.getName(name));
    EXPECT_FALSE(header.getFrames(frames, a));
    EXPECT_EQ(0u, header.getFrameCount());
    EXPECT_EQ(1u, header.headers);
    EXPECT_EQ(0u, header.frame_loads);
    EXPECT_EQ(nullptr, name);

    ScriptedLoader body;
    body.fail_frames = true;
    // Fails through takeFrames and then asks through getFrames, so both must share the same failed
    // state.
    EXPECT_FALSE(body.takeFrames(frames, a));
    body.fail_frames = false;
    EXPECT_FALSE(body.getFrames(frames, a));
    EXPECT_EQ(1u, body.frame_loads);
    EXPECT_EQ(nullptr, frames);
}

TEST(ImageLoader, ANamelessHeaderKeepsTheEmptyNameAndHeldFramesGoWithTheLoader) {
    // Created with new so that the test can delete it while it still holds its frames.
    auto *loader = new ScriptedLoader;
    loader->give_name = false;
    QKStringRef name = nullptr;
    ASSERT_TRUE(loader->getName(name));
    EXPECT_EQ("", Text(name));
    QKValueRelease(name);
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(loader->getFrames(frames, count));
    // The frames were only lent, so the test must not destroy them, and its pointer is dead after
    // this line.
    delete loader; // frees the two bitmaps and the list
}

} // namespace
