// The player: its record at both versions, the stored play rate, damaged records, the
// temporary player that writes no record, and the copy.
#include "objects/object_test_support.h"
#include "stacks/stream_test_support.h"

#include "controls/player.h"
#include "objects/object_record.h"
#include "formats/stream_primitives.h"
#include "stacks/logical_font_table.h"
#include "stacks/record_children.h"

#include <climits>
#include <cmath>
#include <string>

namespace {

// Stream byte order, file version and save offset are globals, so SetUp and save set them to known
// values before any bytes are made. The logical font table lives from SetUp to TearDown, and save
// and load both empty it so that one record's entries can't reach the next.
class Players : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
    }
    void TearDown() override {
        QKLogicalFontTableFinalize();
        ObjectWorld::TearDown();
    }
    // The given version holds for this one save; 7000 is put back afterwards. The end tag written
    // behind the record gives load something to meet after the last field.
    std::string save(QKControl *control, uint32_t version) {
        QKstackfileversion = version;
        Writer out;
        QKsaveoffset = {0, 0};
        EXPECT_EQ(control->save(out.get(), 0, false), kQKStreamOk);
        EXPECT_EQ(QKStreamWriteUInt8(kQKRecordTagEnd, out.get()), kQKStreamOk);
        QKstackfileversion = 7000;
        QKLogicalFontTableClear();
        return out.bytes();
    }
    // Reads the tag itself and hands it on, since the record loader takes the tag as an argument.
    // Null means failure, with the reason in r_status; a returned player belongs to the caller.
    QKPlayer *load(const std::string &bytes, uint32_t version, uint32_t &r_status) {
        Reader in(bytes);
        uint8_t tag = 0;
        r_status = QKStreamReadUInt8(tag, in.get());
        if (r_status != kQKStreamOk)
            return nullptr;
        QKControl *control = nullptr;
        r_status = QKRecordLoadControl(tag, nullptr, in.get(), version, control);
        // Emptied before the status is looked at, so a record that fails part way leaves nothing
        // in the table either.
        QKLogicalFontTableClear();
        if (r_status != kQKStreamOk)
            return nullptr;
        EXPECT_EQ(control->getType(), kQKObjectTypePlayer);
        return static_cast<QKPlayer *>(control);
    }
    void set(QKPlayer &player, const char *file, const char *callbacks, double rate) {
        QKExecutionContext ctx;
        // The two strings are this helper's references, kept until all three setters have run and
        // then released.
        QKStringRef f = Str(file), c = Str(callbacks);
        player.setFileNameProperty(ctx, f);
        player.setCallbacksProperty(ctx, c);
        player.setPlayRateProperty(ctx, rate);
        QKValueRelease(f);
        QKValueRelease(c);
    }
};

TEST_F(Players, ANewPlayerHasTheDefaults) {
    QKPlayer player;
    EXPECT_EQ(player.getRect().width, 128);
    EXPECT_EQ(player.getRect().height, 128);
    EXPECT_TRUE(player.getFlag(kQKObjectFlagTraversalOn));
    EXPECT_EQ(player.getPlayRate(), 1.0);
    EXPECT_EQ(player.getLoudness(), 100);
    EXPECT_EQ(player.getStartTime(), kQKPlayerTimeUnset);
    EXPECT_EQ(player.getEndTime(), kQKPlayerTimeUnset);
    EXPECT_FALSE(player.isOpen());
}

TEST_F(Players, ARecordComesBackAtBothVersions) {
    struct Case {
        const char *file, *callbacks;
        double rate;
        int32_t word;
    };
    // The word is rate / 10 x 2147483647 cut toward zero: 1.0 gives 214748364.7 and is stored as
    // 214748364, and -0.5 gives -107374182.35, stored as -107374182.
    const Case cases[] = {{"movies/intro.avi", "100,tick\n2000,tock x", 2.0, 429496729},
                          {"", "", 1.0, 214748364},
                          {"caf\xc3\xa9.avi", "", -0.5, -107374182}};
    for (uint32_t version : {2000u, 7000u})
        for (const Case &c : cases) {
            SCOPED_TRACE(c.file);
            QKPlayer player;
            player.assignNameFromCString("p");
            set(player, c.file, c.callbacks, c.rate);
            QKExecutionContext ctx;
            uint32_t end = 3000, start = 1000;
            // The end goes in first: the start of 1000 then lies below 3000 and leaves it alone,
            // while a start past the end would move it.
            player.setEndTimeProperty(ctx, &end);
            player.setStartTimeProperty(ctx, &start);
            EXPECT_EQ(QKPlayerRateWord(c.rate), c.word);
            std::string bytes = save(&player, version);
            uint32_t status = 0;
            QKPlayer *back = load(bytes, version, status);
            ASSERT_NE(back, nullptr) << status;
            EXPECT_EQ(Text(back->getFileName()), Text(player.getFileName()));
            // One step of the word is 10 / 2147483647, about 4.7e-9, so the part cut off stays
            // below this tolerance.
            EXPECT_NEAR(back->getPlayRate(), c.rate, 1e-8);
            EXPECT_EQ(back->getStartTime(), 1000u);
            EXPECT_EQ(back->getEndTime(), 3000u);
            QKStringRef text = nullptr;
            back->getCallbacksProperty(ctx, text);
            EXPECT_EQ(Text(text), c.callbacks);
            QKValueRelease(text);
            EXPECT_EQ(save(back, version), bytes);
            delete back;
        }
}

TEST_F(Players, ARateBeyondTheWordSaturates) {
    // 10.0 lands exactly on the largest word; anything above is held there. NaN needs an answer of
    // its own because converting it to an integer is undefined in C++.
    const struct {
        double rate;
        int32_t word;
    } cases[] = {{10.0, INT32_MAX}, {1e9, INT32_MAX}, {-1e9, INT32_MIN}, {NAN, 0}, {0.0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(QKPlayerRateWord(c.rate), c.word) << c.rate;
    // Every word read back as word x 10 / 2147483647 writes the same word.
    for (int32_t word : {1, -1, 41, 429496729, 1073741823, 2147483646, INT32_MAX, -2147483647})
        EXPECT_EQ(QKPlayerRateWord(word * 10.0 / 2147483647.0), word) << word;
}

TEST_F(Players, ACutRecordFailsAndMakesNothing) {
    QKPlayer player;
    set(player, "clip.avi", "5,go", 1.5);
    std::string whole = save(&player, 7000);
    // The longest cut drops only the closing end tag, so even a record with all its fields has to
    // fail without it.
    for (size_t n = 1; n < whole.size(); n++) {
        uint32_t status = 0;
        QKPlayer *back = load(whole.substr(0, n), 7000, status);
        EXPECT_EQ(back, nullptr) << "cut at " << n;
        EXPECT_TRUE(status == kQKStreamError || status == kQKStreamEnd) << n;
        delete back;
    }
}

TEST_F(Players, ATemporaryPlayerWritesNoPlayerRecordAndTheCopyIsNoneOfItsOwn) {
    QKPlayer player;
    QKStringRef file = Str("x.avi");
    player.makeTemporary(kQKEmptyName, file, false);
    QKValueRelease(file);
    std::string bytes = save(&player, 7000);
    EXPECT_EQ(bytes.find(char(kQKRecordTagPlayer)), std::string::npos);
    QKPlayer copy(player);
    EXPECT_FALSE(copy.isTemporary());
    EXPECT_EQ(Text(copy.getFileName()), "x.avi");
}

TEST_F(Players, TheSelectionRules) {
    QKPlayer player;
    QKExecutionContext ctx;
    // The property is optional: a null pointer stands for no value. Pointing at storage first
    // makes the null after the getter a result of the call.
    uint32_t storage = 0, *value = &storage;
    uint32_t v500 = 500, v800 = 800;
    player.setEndTimeProperty(ctx, &v500);
    EXPECT_EQ(player.getStartTime(), 0u) << "an end without a start starts at 0";
    player.setStartTimeProperty(ctx, &v800);
    EXPECT_EQ(player.getEndTime(), 800u) << "a start beyond the end moves the end";
    // Clearing the start takes the end of 800 with it.
    player.setStartTimeProperty(ctx, nullptr);
    EXPECT_EQ(player.getStartTime(), kQKPlayerTimeUnset);
    EXPECT_EQ(player.getEndTime(), kQKPlayerTimeUnset);
    player.getStartTimeProperty(ctx, value);
    EXPECT_EQ(value, nullptr);
    uint32_t loud = 250;
    player.setPlayLoudnessProperty(ctx, loud);
    EXPECT_EQ(player.getLoudness(), 100);
}

} // namespace
