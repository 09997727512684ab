// The video clip: its record at both versions, the stored scale, damaged records, the
// property rules and the temporary file.
#include "objects/object_test_support.h"
#include "support/record_io.h"

#include "formats/stream_primitives.h"
#include "objects/video_clip.h"
#include "stacks/record_children.h"

#include <cmath>
#include <string>

namespace {

class VideoClips : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        // Numbers are swapped on their way into the record. The damaged-record test relies on it
        // when it looks for the length 8 with its most significant byte first.
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
    }
    std::string save(QKVideoClip &clip, uint32_t version) { return SaveObjectRecord(clip, version); }
    // Answers null when the record cannot be read, with the reason in r_status; otherwise the
    // caller owns the clip and deletes it.
    QKVideoClip *load(const std::string &bytes, uint32_t version, uint32_t &r_status) {
        return static_cast<QKVideoClip *>(LoadObjectRecord(bytes, version, kQKObjectTypeVideoClip, r_status));
    }
    void setText(QKVideoClip &clip, const std::string &text) {
        QKExecutionContext ctx;
        QKStringRef s = NativeString(text);
        EXPECT_TRUE(clip.setTextProperty(ctx, s));
        // The test's reference ends here, so the clip has to hold on to the data by itself.
        QKValueRelease(s);
    }
};

TEST_F(VideoClips, ARecordComesBackAtBothVersionsWithItsOptionalFields) {
    struct Case {
        bool frame_rate, scale;
        double scale_value, read_back;
    };
    // Both optional fields are tried absent and present. A scale of 1.0 is stored as 65535 and
    // comes back exact; 0.5 gives 32767.5, is cut to 32767 and comes back a little below one half.
    const Case cases[] = {{false, false, 1.0, 1.0}, {true, false, 1.0, 1.0}, {false, true, 1.0, 1.0},
                          {true, true, 0.5, 32767 / 65535.0}};
    for (uint32_t version : {2000u, 7000u})
        for (const Case &c : cases) {
            QKVideoClip clip;
            clip.assignNameFromCString("intro.avi");
            // The length is passed because the text holds zero bytes, at which a C string would
            // end; all 12 bytes must survive.
            setText(clip, std::string("RIFF\0\0\0\0AVI ", 12));
            QKExecutionContext ctx;
            uint32_t rate = 70000; // keeps its low 16 bits
            if (c.frame_rate)
                clip.setFrameRateProperty(ctx, &rate);
            if (c.scale)
                clip.setScaleProperty(ctx, c.scale_value);
            std::string bytes = save(clip, version);
            uint32_t status = 0;
            QKVideoClip *back = load(bytes, version, status);
            ASSERT_NE(back, nullptr) << status;
            EXPECT_EQ(back->getSize(), 12u);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(back->getData()), 12), std::string("RIFF\0\0\0\0AVI ", 12));
            EXPECT_EQ(back->getFlag(kQKVideoClipFlagFrameRate), c.frame_rate);
            if (c.frame_rate) {
                // 70000 is 65536 + 4464, so 4464 comes back.
                EXPECT_EQ(back->getFrameRate(), 70000 & 0xFFFF);
            }
            EXPECT_DOUBLE_EQ(back->getScale(), c.read_back);
            // Saving the loaded clip must give the same bytes, even where the scale came back as
            // 32767 / 65535 and not as 0.5. Repeated loading and saving then does not wear the
            // value down.
            EXPECT_EQ(save(*back, version), bytes);
            delete back;
        }
}

TEST_F(VideoClips, TheScaleWordSaturatesAndKeepsInRangeValues) {
    struct Case {
        double scale;
        int32_t word;
    };
    // The word is the scale times 65535, cut toward zero. Converting a double outside the
    // integer's range is undefined in C++, so large values and infinities must be clamped first,
    // and NaN, which no comparison catches, becomes 0.
    const Case cases[] = {{1.0, 65535}, {0.5, 32767}, {-1.0, -65535}, {1e12, INT32_MAX}, {-1e12, INT32_MIN},
                          {NAN, 0}, {INFINITY, INT32_MAX}};
    for (const Case &c : cases)
        EXPECT_EQ(QKVideoClipScaleWord(c.scale), c.word) << c.scale;
    // Every word read back as word / 65535 writes the same word.
    for (int32_t word : {-1, 1, -65535, 7, 32767, 131071, -2147483647, 2147483647})
        EXPECT_EQ(QKVideoClipScaleWord(word / 65535.0), word) << word;
}

TEST_F(VideoClips, ACutRecordFailsAndAnOversizedOneAllocatesNothing) {
    QKVideoClip clip;
    setText(clip, "abcdefgh");
    QKExecutionContext ctx;
    uint32_t rate = 25;
    clip.setFrameRateProperty(ctx, &rate);
    clip.setScaleProperty(ctx, 2.0);
    std::string whole = save(clip, 7000);
    // Tries every cut from one byte up to one byte short of the whole record; no field at the end
    // may be treated as optional when its bytes are missing.
    for (size_t n = 1; n < whole.size(); n++) {
        uint32_t status = 0;
        QKVideoClip *back = load(whole.substr(0, n), 7000, status);
        EXPECT_EQ(back, nullptr) << "cut at " << n;
        delete back;
    }
    // The length is searched for together with the text behind it, so that another 8 in the record
    // cannot match.
    size_t at = whole.find(Bytes("00000008") + "abcdefgh");
    ASSERT_NE(at, std::string::npos);
    std::string huge = whole;
    // Only the four length bytes change: the record now claims 4294967295 bytes of data while just
    // as few follow as before.
    huge.replace(at, 4, Bytes("ffffffff"));
    uint32_t status = 0;
    EXPECT_EQ(load(huge, 7000, status), nullptr);
    EXPECT_EQ(status, kQKStreamError);
}

TEST_F(VideoClips, PropertyRules) {
    QKVideoClip clip;
    QKExecutionContext ctx;
    uint32_t storage = 0, *rate = &storage;
    EXPECT_TRUE(clip.getFrameRateProperty(ctx, rate));
    // The getter reports an empty value by setting the caller's pointer to null, so the pointer
    // must be aimed at storage again before the next read.
    EXPECT_EQ(rate, nullptr) << "a frame rate never set reads empty";
    uint32_t twelve = 12;
    clip.setFrameRateProperty(ctx, &twelve);
    rate = &storage;
    clip.getFrameRateProperty(ctx, rate);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(*rate, 12u);
    // Null takes the frame rate away again, so that it reads as if never set.
    clip.setFrameRateProperty(ctx, nullptr);
    rate = &storage;
    clip.getFrameRateProperty(ctx, rate);
    EXPECT_EQ(rate, nullptr);
    setText(clip, "0123456789");
    uint32_t size = 0;
    clip.getSizeProperty(ctx, size);
    EXPECT_EQ(size, 10u);
    QKStringRef text = nullptr;
    ASSERT_TRUE(clip.getTextProperty(ctx, text));
    EXPECT_EQ(Text(text), "0123456789");
    QKValueRelease(text);
    bool refresh = true;
    clip.setDontRefreshProperty(ctx, true);
    clip.getDontRefreshProperty(ctx, refresh);
    EXPECT_TRUE(refresh);
    EXPECT_EQ(clip.getFlags() & kQKVideoClipFlagDontRefresh, kQKVideoClipFlagDontRefresh);
    QKVideoClip copy(clip);
    EXPECT_EQ(copy.getSize(), 10u);
    // The copy has a block of its own; with a shared one, destroying or changing one clip would
    // reach into the other.
    EXPECT_NE(copy.getData(), clip.getData());
}

TEST_F(VideoClips, AClipWithoutDataWritesNoTemporaryFile) {
    QKVideoClip clip;
    QKStringRef path = nullptr;
    EXPECT_FALSE(clip.writeTemporaryFile(path));
    EXPECT_EQ(path, nullptr);
}

} // namespace
