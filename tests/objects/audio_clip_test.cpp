// The audio clip: import checked against Python's own readers and sox's files, damaged
// files, the record at both versions, and playing over a recording wave output double with
// an explicit clock.
#include "objects/object_test_support.h"
#include "support/record_io.h"

#include "formats/stream_primitives.h"
#include "objects/audio_clip.h"
#include "objects/engine_utilities.h"
#include "stacks/record_children.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps bytes such as CR LF as they are. A file that cannot be opened gives an empty
// string rather than an error, so callers check what they got.
std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One line of the manifest with its two files: file holds the bytes handed to the import, pcm the
// samples expected once the clip has been made playable.
struct Fixture {
    std::string name;
    unsigned channels, width, rate;
    std::string file, pcm;
};

// The fixtures that audio_fixtures.py wrote at build time.
const std::vector<Fixture> &Fixtures() {
    // Built on the first call and shared by the tests after that, so the files are read from disk
    // once per run.
    static std::vector<Fixture> fixtures = [] {
        std::vector<Fixture> list;
        std::filesystem::path folder = QK_AUDIO_FIXTURES;
        std::istringstream manifest(ReadFile(folder / "manifest.txt"));
        Fixture f;
        // Extraction fails at the end of the manifest or at a field that does not parse, and
        // either ends the list. Names are read as single words, so a fixture name cannot hold a
        // space.
        while (manifest >> f.name >> f.channels >> f.width >> f.rate) {
            f.file = ReadFile(folder / (f.name + ".bin"));
            f.pcm = ReadFile(folder / (f.name + ".pcm"));
            list.push_back(f);
        }
        return list;
    }();
    return fixtures;
}

// Widens the path one char at a time, so it must be plain ASCII. The default path has folders in
// it so that a test can see the clip take just the last part as its name.
bool Import(QKAudioClip &clip, const std::string &bytes, const char *path = "x/y/sound.bin") {
    QKTestString p(std::u16string(path, path + std::strlen(path)));
    return clip.importFromBytes(p.get(), reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Returns a copy, so a test can keep the samples from before a conversion and compare them after
// the clip has replaced its buffer.
std::string Samples(const QKAudioClip &clip) {
    return std::string(reinterpret_cast<const char *>(clip.getSamples()), clip.getSize());
}

// ---------------------------------------------------------------------------------------
// A recording wave output.

struct WaveLog {
    // The calls in the order they came. isDone adds nothing here, so the number of polls does not
    // affect the comparisons with an expected list.
    std::vector<std::string> calls;
    // Switches that a test sets before the play: the first three make the matching call report
    // failure, and done is the answer isDone gives.
    bool open_fails = false, prepare_fails = false, write_fails = false, done = false;
    uint32_t volume_word = 0;
    QKWaveOutFormat format{};
    // Copied at each write. The copy still holds the data pointer the clip passed, which lets a
    // test check that the samples have not moved.
    QKWaveHeader header{};
    int opens = 0, closes = 0;
};
// The provider's functions capture nothing, so they reach the running test's log through this
// pointer. It is set in SetUp and is null between tests.
WaveLog *s_log;

const QKWaveOutProvider kRecorder = {
    .open = [](const QKWaveOutFormat &format, uintptr_t &r_device) {
        // Logged before the failure check, so a refused open still appears in the calls although
        // opens does not count it.
        s_log->calls.push_back("open");
        if (s_log->open_fails)
            return false;
        s_log->format = format;
        // Handles start at 1, so an opened device never has the handle 0. Counting successes alone
        // is what lets tests compare opens with closes even when an open was refused.
        r_device = uintptr_t(++s_log->opens);
        return true;
    },
    .getVolume = [](uintptr_t, uint32_t &r_volume) {
        s_log->calls.push_back("getVolume");
        r_volume = s_log->volume_word;
        return true;
    },
    .setVolume = [](uintptr_t, uint32_t volume) {
        s_log->calls.push_back("setVolume " + std::to_string(volume));
        return true;
    },
    .prepare = [](uintptr_t, QKWaveHeader &header) {
        s_log->calls.push_back("prepare");
        return !s_log->prepare_fails;
    },
    .write = [](uintptr_t, QKWaveHeader &header) {
        s_log->calls.push_back("write");
        s_log->header = header;
        return !s_log->write_fails;
    },
    .isDone = [](uintptr_t, const QKWaveHeader &) { return s_log->done; },
    .reset = [](uintptr_t) { s_log->calls.push_back("reset"); },
    .unprepare = [](uintptr_t, QKWaveHeader &) { s_log->calls.push_back("unprepare"); },
    .close = [](uintptr_t) {
        s_log->calls.push_back("close");
        s_log->closes++;
    },
};

// The clock in seconds. It stands still unless a test advances it, so durations do not depend on
// how fast the test runs.
double s_now;
QKDisplayPlatform s_platform;

class AudioClips : public ObjectWorld {
protected:
    void SetUp() override {
        // Starts from the platform in force and replaces the clock alone. The copy has static
        // storage because its address is handed over and has to outlive this function.
        s_platform = QKDisplayGetPlatform();
        s_platform.currentTime = [] { return s_now; };
        QKDisplaySetPlatform(&s_platform);
        s_now = 1000;
        ObjectWorld::SetUp();
        s_log = &log;
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
    }
    void TearDown() override {
        // Must come first: stopping a clip closes its device through the recorder, which writes to
        // s_log. With the provider removed or s_log already null, that close would be lost or
        // would crash.
        QKAudioClipAbortCurrent();
        QKAudioClipInstallWaveOut(nullptr);
        QKAudioClipSetLooping(false);
        delete QKtemplates[15 - kQKTemplateKindFirst];
        // Cleared after the delete so that the next test does not find a freed template. Deleting
        // an empty slot does nothing, so tests without a template need no special case.
        QKtemplates[15 - kQKTemplateKindFirst] = nullptr;
        ObjectWorld::TearDown();
        QKDisplaySetPlatform(nullptr);
        s_log = nullptr;
    }
    std::string save(QKAudioClip &clip, uint32_t version) { return SaveObjectRecord(clip, version); }
    QKAudioClip *load(const std::string &bytes, uint32_t version, uint32_t &r_status) {
        // Gives null when the record does not load, with the reason in r_status. The tests delete
        // the clip they get back.
        return static_cast<QKAudioClip *>(LoadObjectRecord(bytes, version, kQKObjectTypeAudioClip, r_status));
    }
    // Puts a model clip with this loudness in the template slot, where TearDown deletes it. The
    // slot must be empty on entry, so a loop that calls this clears it at the end of each pass.
    void makeTemplate(int32_t loudness) {
        QKAudioClip *model = new QKAudioClip;
        model->setPlayLoudness(loudness);
        QKtemplates[15 - kQKTemplateKindFirst] = model;
    }
    // Makes the clip current and polls it once, as the play command does.
    void start(QKAudioClip *clip) {
        // Set before the poll because the poll takes no clip: it works on whichever one this
        // global names.
        QKplayingaudioclip = clip;
        QKAudioClipPollCurrent();
    }
    // Each test runs on a new fixture object, so it starts with an empty log.
    WaveLog log;
};

// ---------------------------------------------------------------------------------------
// Import.

TEST_F(AudioClips, ImportsEveryFixtureAsPythonsReadersDo) {
    const std::vector<Fixture> &fixtures = Fixtures();
    // An unreadable manifest gives an empty list, and the loop below would then pass without
    // checking anything.
    ASSERT_GE(fixtures.size(), 16u) << "audio_fixtures.py wrote no fixtures";
    for (const Fixture &f : fixtures) {
        QKAudioClip clip;
        ASSERT_TRUE(Import(clip, f.file)) << f.name;
        EXPECT_EQ(clip.getChannels(), f.channels) << f.name;
        EXPECT_EQ(clip.getWidth(), f.width) << f.name;
        EXPECT_EQ(clip.getRate(), f.rate) << f.name;
        // The getters above describe the clip as imported. The samples are compared after this
        // conversion because the .pcm files hold the playable form.
        ASSERT_TRUE(clip.makePlayable());
        EXPECT_EQ(clip.getFormat(), kQKAudioFormatPlayable) << f.name;
        EXPECT_EQ(Hex(Samples(clip)), Hex(f.pcm)) << f.name;
        EXPECT_EQ(Text(QKNameGetString(clip.getName())), "sound.bin");
    }
}

// For a .snd file the cuts stop at the sample data; for the other kinds they run through the
// samples up to one byte short of the whole file.
TEST_F(AudioClips, EveryCutOfAHeaderOrOfTheSampleDataFails) {
    for (const Fixture &f : Fixtures()) {
        bool au = f.file.compare(0, 4, ".snd") == 0;
        // The low half of the big-endian offset word in bytes 4 to 7, enough for offsets below
        // 65536. With 00 00 00 18 there it gives 0 << 8 | 0x18 = 24, so cuts at 4 to 23 must fail.
        size_t data_offset = au ? size_t(uint8_t(f.file[6])) << 8 | uint8_t(f.file[7]) : f.file.size();
        // Below 12 bytes a RIFF file is no longer one, and is raw data.
        size_t first = f.file.compare(0, 4, "RIFF") == 0 ? 12 : 4;
        for (size_t n = first; n < data_offset; n++) {
            QKAudioClip clip;
            EXPECT_FALSE(Import(clip, f.file.substr(0, n))) << f.name << " cut at " << n;
            // A refused import must leave no samples behind, not even those that came before the
            // cut.
            EXPECT_EQ(clip.getSize(), 0u);
        }
    }
}

TEST_F(AudioClips, SizesAndOffsetsBeyondTheEndFail) {
    struct Case {
        const char *what;
        std::string bytes;
    };
    // A whole RIFF header and fmt chunk, 36 bytes, for one channel of 8-bit samples at 8000 Hz (40
    // 1f is 0x1f40, low byte first). Used alone it has no data chunk.
    std::string wav_head = Bytes("52494646 24000000 57415645 666d7420 10000000 0100 0100 401f0000 401f0000 0100 0800");
    // An 18-byte COMM chunk: one channel, 4 frames, 8 bits, then the rate as an 80-bit float. Here
    // 400d fa00... is 1.953125 x 2^14 = 32000 Hz.
    std::string aiff_comm = Bytes("464f524d 00000030 41494646 434f4d4d 00000012 0001 00000004 0008 400dfa00000000000000");
    // WAV sizes are little-endian, .snd and AIFF sizes big-endian, so 4096 is written 00100000 in
    // the wav case and 00001000 in the .snd and ssnd ones. The data cases claim 4096 bytes where 4
    // or 2 samples' bytes follow.
    const Case cases[] = {
        {".snd offset past the end", Bytes("2e736e64 00001000 00000004 00000001 00001f40 00000001 01020304")},
        {".snd header short", Bytes("2e736e64 00000018 00000004 00000001 00001f40")},
        {"wav data beyond the end", wav_head + Bytes("64617461 00100000 01020304")},
        {"wav without data", wav_head},
        {"wav fmt beyond the end", Bytes("52494646 24000000 57415645 666d7420 10000000 0100 0100")},
        {"wav chunk skip beyond the end", Bytes("52494646 24000000 57415645 4c495354 ffffff00 00")},
        {"aiff ssnd beyond the end", aiff_comm + Bytes("53534e44 00001000 00000000 00000000 0102")},
        {"aiff without ssnd", aiff_comm},
        {"aiff ssnd shorter than its header", aiff_comm + Bytes("53534e44 00000004 00000000")},
        {"aiff comm too short", Bytes("464f524d 00000030 41494646 434f4d4d 00000004 00010000")},
    };
    for (const Case &c : cases) {
        QKAudioClip clip;
        EXPECT_FALSE(Import(clip, c.bytes)) << c.what;
        EXPECT_EQ(clip.getSize(), 0u) << c.what;
    }
}

TEST_F(AudioClips, SndWidthsRatesAndRawDataFollowTheirOwnRules) {
    struct Case {
        uint32_t encoding, rate;
        unsigned width, rate_kept;
    };
    // Encodings 4 and 5 both give a width of 3, and the unlisted 9 falls back to 1. The rate keeps
    // its low 16 bits: 70000 - 65536 = 4464.
    const Case cases[] = {{4, 48000, 3, 48000}, {5, 44100, 3, 44100}, {3, 70000, 2, 70000 & 0xFFFF}, {9, 8000, 1, 8000}};
    for (const Case &c : cases) {
        char head[32];
        // Two big-endian words of eight hex digits, 16 characters and the terminator, which fit in
        // head. The sample data is 6 bytes because that divides evenly by the widths 1, 2 and 3.
        std::snprintf(head, sizeof head, "%08x%08x", unsigned(c.encoding), unsigned(c.rate));
        QKAudioClip clip;
        ASSERT_TRUE(Import(clip, Bytes(std::string("2e736e64 00000018 00000006 ") + head + "00000001 010203040506")));
        EXPECT_EQ(clip.getWidth(), c.width) << c.encoding;
        EXPECT_EQ(clip.getRate(), c.rate_kept) << c.encoding;
        EXPECT_EQ(clip.getSize(), 6u);
        EXPECT_EQ(clip.getFormat(), kQKAudioFormatFile);
    }
    QKAudioClip raw;
    // Bytes that start with no known signature are taken as raw samples, with a fixed rate of
    // 11000 and one byte per sample.
    ASSERT_TRUE(Import(raw, Bytes("00 7f 80 ff"), "plain"));
    EXPECT_EQ(raw.getRate(), 11000);
    EXPECT_EQ(raw.getWidth(), 1);
    ASSERT_TRUE(raw.makePlayable());
    // Making raw data playable flips the top bit of each byte, which turns signed samples into
    // unsigned ones: 00 becomes 80 and ff becomes 7f.
    EXPECT_EQ(Hex(Samples(raw)), Hex(Bytes("80 ff 00 7f")));
    EXPECT_EQ(Text(QKNameGetString(raw.getName())), "plain");
    QKAudioClip empty;
    EXPECT_FALSE(Import(empty, ""));
}

TEST_F(AudioClips, MuLawExpandsAsG711) {
    // The table's corner values.
    EXPECT_EQ(QKAudioMuLawToLinear(0x00), -32124);
    // Codes are stored inverted: 0x80 becomes 0x7F, segment 7 and step 15, so ((15 << 3) + 132) <<
    // 7 = 32256, less the bias 132, is 32124.
    EXPECT_EQ(QKAudioMuLawToLinear(0x80), 32124);
    EXPECT_EQ(QKAudioMuLawToLinear(0xFF), 0);
    EXPECT_EQ(QKAudioMuLawToLinear(0x7F), 0);
    // Inverted this is 0x8F: negative, segment 0, step 15, so 15 << 3 = 120 with the bias added
    // and taken off again.
    EXPECT_EQ(QKAudioMuLawToLinear(0x70), -120);
}

// ---------------------------------------------------------------------------------------
// The record.

TEST_F(AudioClips, ARecordComesBackAtBothVersionsAndAPlayedMuLawClipSavesItsFileForm) {
    const Fixture *ulaw = nullptr;
    for (const Fixture &f : Fixtures())
        if (f.name == "au_ulaw_1_8000")
            ulaw = &f;
    ASSERT_NE(ulaw, nullptr);
    for (uint32_t version : {2000u, 7000u}) {
        QKAudioClip clip;
        ASSERT_TRUE(Import(clip, ulaw->file));
        // Taken before makePlayable expands the samples, since this is the form the record must
        // hold.
        std::string file_form = Samples(clip);
        clip.setPlayLoudness(40);
        ASSERT_TRUE(clip.makePlayable());
        std::string bytes = save(clip, version);
        // Saving an idle clip that was made playable puts the clip itself back into its mu-law
        // form, not just the bytes written.
        EXPECT_EQ(clip.getFormat(), kQKAudioFormatMuLaw);
        uint32_t status = 0;
        QKAudioClip *back = load(bytes, version, status);
        ASSERT_NE(back, nullptr) << status;
        EXPECT_EQ(back->getType(), kQKObjectTypeAudioClip);
        EXPECT_EQ(back->getFormat(), kQKAudioFormatMuLaw);
        EXPECT_EQ(Hex(Samples(*back)), Hex(file_form));
        EXPECT_EQ(back->getRate(), 8000);
        EXPECT_EQ(back->getPlayLoudness(), 40);
        // Saving the loaded clip again catches a field that is written but not read back, even one
        // without a getter checked above.
        EXPECT_EQ(save(*back, version), bytes);
        delete back;
    }
}

TEST_F(AudioClips, APlayingMuLawClipSavesItsFileFormAndKeepsPlaying) {
    QKAudioClipInstallWaveOut(&kRecorder);
    QKAudioClip *clip = new QKAudioClip;
    ASSERT_TRUE(Import(*clip, Bytes("2e736e64 00000018 00000004 00000001 00001f40 00000001 00ff7f80")));
    std::string file_form = Samples(*clip);
    // The expected record comes from a copy made before playing starts, so it cannot be affected
    // by what playing does to the clip.
    QKAudioClip still(*clip);
    std::string expected = save(still, 7000);
    start(clip);
    ASSERT_EQ(QKplayingaudioclip, clip);
    // Read after start, because making the clip playable may replace the buffer. This is the one
    // the device was given.
    const uint8_t *playing = clip->getSamples();
    EXPECT_EQ(save(*clip, 7000), expected);
    EXPECT_EQ(clip->getSamples(), playing) << "the device's samples stay where they are";
    EXPECT_EQ(log.header.data, playing);
    EXPECT_EQ(log.closes, 0);
    // Stopped before the delete, so that neither the global nor the device still refers to the
    // clip's samples.
    QKAudioClipAbortCurrent();
    delete clip;
}

TEST_F(AudioClips, ACutRecordFailsAndARecordClaimingMoreThanItHoldsAllocatesNothing) {
    QKAudioClip clip;
    // Two channels of 16-bit samples at 11025 Hz (11 2b), so 4 bytes a frame and 44100 bytes a
    // second. The 8 data bytes are two frames.
    ASSERT_TRUE(Import(clip, Bytes("52494646 2c000000 57415645 666d7420 10000000 0100 0200 11 2b0000 44ac0000 0400 1000"
                                   "64617461 08000000 0102030405060708")));
    clip.setPlayLoudness(0);
    std::string whole = save(clip, 7000);
    for (size_t n = 1; n < whole.size(); n++) {
        uint32_t status = 0;
        QKAudioClip *back = load(whole.substr(0, n), 7000, status);
        EXPECT_EQ(back, nullptr) << "cut at " << n;
        // Which of the two statuses comes back depends on where the cut falls, so both are
        // accepted. Success is not.
        EXPECT_TRUE(status == kQKStreamError || status == kQKStreamEnd) << n;
        delete back;
    }
    // The size field sits after the object record: find it by its value.
    size_t at = whole.find(Bytes("00000008 0102030405060708"));
    // Without this check a missing match would make the replace below throw instead of failing
    // with a message.
    ASSERT_NE(at, std::string::npos);
    std::string huge = whole;
    // The size 8 becomes 4294967280, just under 2^32, while the record still holds 8 bytes of
    // samples.
    huge.replace(at, 4, Bytes("fffffff0"));
    uint32_t status = 0;
    EXPECT_EQ(load(huge, 7000, status), nullptr);
    EXPECT_EQ(status, kQKStreamError);
}

// ---------------------------------------------------------------------------------------
// Playing.

TEST_F(AudioClips, APlayOpensTheMapperWithTheClipsFormatVolumeAndLoops) {
    struct Case {
        int32_t template_loudness, clip_loudness;
        bool looping;
        uint32_t volume, loops, flags;
    };
    // Template and clip loudness multiply: half of half of 65535 is 16383.75, cut to 0x3FFF and
    // repeated in both halves of the word. Looping changes the loop count and the flags, not the
    // volume.
    const Case cases[] = {{50, 50, false, 0x3FFF3FFF, 1, 0}, {100, 100, true, 0xFFFFFFFF, 65535, 0xC},
                          {100, 0, false, 0, 1, 0}};
    for (const Case &c : cases) {
        // Assigned in place, so s_log still points at it. The counts and the done switch from the
        // last pass are cleared.
        log = WaveLog{};
        QKAudioClipInstallWaveOut(&kRecorder);
        makeTemplate(c.template_loudness);
        QKAudioClipSetLooping(c.looping);
        QKAudioClip *clip = new QKAudioClip;
        ASSERT_TRUE(Import(*clip, Bytes("52494646 2c000000 57415645 666d7420 10000000 0100 0200 22560000 88580100 0400 1000"
                                        "64617461 08000000 0102030405060708")));
        clip->setPlayLoudness(c.clip_loudness);
        start(clip);
        EXPECT_EQ(QKplayingaudioclip, clip);
        EXPECT_EQ(log.format.channels, 2);
        EXPECT_EQ(log.format.rate, 22050u);
        // Two channels of 2 bytes are 4 bytes a frame, and 22050 x 4 gives the 88200 bytes a
        // second expected next.
        EXPECT_EQ(log.format.block_align, 4);
        EXPECT_EQ(log.format.bytes_per_second, 88200u);
        EXPECT_EQ(log.format.bits, 16);
        // The volume is set between opening and writing, so no sample is heard at the wrong
        // loudness.
        std::vector<std::string> want = {"open", "setVolume " + std::to_string(c.volume), "prepare", "write"};
        EXPECT_EQ(log.calls, want);
        EXPECT_EQ(log.header.length, 8u);
        EXPECT_EQ(log.header.loops, c.loops);
        EXPECT_EQ(log.header.flags, c.flags);
        // Polled while the header is not done; done stops and closes the device.
        clip->timer(QKN_internal, nullptr);
        EXPECT_EQ(QKplayingaudioclip, clip);
        log.done = true;
        clip->timer(QKN_internal, nullptr);
        EXPECT_EQ(QKplayingaudioclip, nullptr);
        EXPECT_EQ(log.closes, 1);
        delete clip;
        delete QKtemplates[15 - kQKTemplateKindFirst];
        QKtemplates[15 - kQKTemplateKindFirst] = nullptr;
    }
}

TEST_F(AudioClips, WithoutADeviceTheClipLastsItsDurationThenPlayStoppedReachesTheCard) {
    MakeChain();
    QKdefaultstack = stack;
    DoubleHandler heard = On("playStopped");
    // The double adds this tag to its calls when the handler runs, which is how the test counts
    // the messages that reach the card.
    heard.tag = "heard";
    SetScript(card, "on playStopped");
    ScriptDouble::define("on playStopped", {heard});
    struct Case {
        bool install, open_fails, prepare_fails, write_fails;
    };
    // No provider at all, then a failure at each of the three steps of starting. All four must
    // fall back to timing the clip by the clock.
    const Case cases[] = {{false, false, false, false}, {true, true, false, false}, {true, false, true, false},
                          {true, false, false, true}};
    for (const Case &c : cases) {
        log = WaveLog{};
        // Set after the reset above, which would otherwise clear them.
        log.open_fails = c.open_fails, log.prepare_fails = c.prepare_fails, log.write_fails = c.write_fails;
        QKAudioClipInstallWaveOut(c.install ? &kRecorder : nullptr);
        ScriptDouble::calls.clear();
        QKAudioClip *clip = new QKAudioClip;
        // Unlike the clips of most tests here, this one is not deleted by the test, and its
        // pointer is not used after the play ends, when it may be gone.
        clip->setDisposable(true);
        // 8000 bytes at 8000 Hz, 8-bit mono: one second.
        ASSERT_TRUE(Import(*clip, Bytes("2e736e64 00000018 00001f40 00000002 00001f40 00000001") + std::string(8000, '\x10'),
                           "one-second"));
        start(clip);
        EXPECT_EQ(QKplayingaudioclip, clip);
        // The two steps land at 0.9 and 1.1 seconds, either side of the one-second end, so
        // rounding in the floating-point clock cannot change the result.
        s_now += 0.9;
        QKAudioClipPollCurrent();
        EXPECT_EQ(QKplayingaudioclip, clip);
        EXPECT_TRUE(ScriptDouble::calls.empty());
        s_now += 0.2;
        QKAudioClipPollCurrent();
        EXPECT_EQ(QKplayingaudioclip, nullptr);
        // Exactly one message: a second one, or one sent at the earlier poll, would fail.
        EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"heard"}) << c.install << c.open_fails;
        EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>{"one-second"});
        // After a failed prepare or write the device is already open and must still be closed. In
        // the first two cases both counts are 0.
        EXPECT_EQ(log.opens, log.closes) << "every opened device is closed";
    }
}

TEST_F(AudioClips, AVisualEffectsSoundPlaysTheStacksClipOfThatName) {
    MakeChain();
    QKAudioClipInstallWaveOut(&kRecorder);
    QKAudioClip *clip = new QKAudioClip;
    ASSERT_TRUE(Import(*clip, std::string(64, '\x01'), "beep"));
    stack->appendAudioClip(clip);
    QKTestString other(u"no such clip or file");
    stack->playEffectSound(other.get());
    EXPECT_EQ(QKplayingaudioclip, nullptr);
    EXPECT_TRUE(log.calls.empty());
    // The clip is named beep, so this finds it only if case is ignored.
    QKTestString beep(u"Beep");
    stack->playEffectSound(beep.get());
    EXPECT_EQ(QKplayingaudioclip, clip);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"open", "setVolume 4294967295", "prepare", "write"}));
    // A name that no clip has leaves the playing one alone.
    stack->playEffectSound(other.get());
    EXPECT_EQ(QKplayingaudioclip, clip);
    // The recorder never reports done here, so the clip would stay current until it is stopped.
    QKAudioClipAbortCurrent();
    EXPECT_EQ(log.closes, 1);
}

TEST_F(AudioClips, TheSystemVolumeReadsTheProbeDeviceOrTheEnginesOwnLoudness) {
    QKAudioClipInstallWaveOut(&kRecorder);
    struct Case {
        uint32_t word, percent;
    };
    // Only the low word counts, read on a scale from 1 to 100: 32768 gives 51, and 0xFFFF0000
    // gives 1 just as 0 does.
    for (const Case &c : {Case{32768, 51}, Case{65535, 100}, Case{0, 1}, Case{0xFFFF0000u, 1}}) {
        log = WaveLog{};
        log.volume_word = c.word;
        EXPECT_EQ(QKAudioClipGetSystemVolume(), c.percent) << c.word;
        // The device opened to read the volume must not be left open, as no clip is using it.
        EXPECT_EQ(log.opens, log.closes);
    }
    log = WaveLog{};
    QKAudioClipSetSystemVolume(50);
    // 50 percent of 65535 is 32767 in whole numbers, and multiplying by 65537 copies it into both
    // halves: 0x7FFF7FFF. No clip is written, so the device is closed at once.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"open", "setVolume " + std::to_string(32767u * 65537u), "close"}));
    // No probe device: the template clip's stored loudness, 100 at first.
    log = WaveLog{};
    log.open_fails = true;
    makeTemplate(100);
    EXPECT_EQ(QKAudioClipGetSystemVolume(), 100u);
    QKAudioClipGetTemplate()->setPlayLoudness(37);
    EXPECT_EQ(QKAudioClipGetSystemVolume(), 37u);
    // With no device to ask, this keeps the stored 37 and still counts the loudness as known.
    QKAudioClipGetTemplate()->initLoudness();
    EXPECT_TRUE(QKAudioClipLoudnessKnown());
    EXPECT_EQ(QKAudioClipGetTemplate()->getPlayLoudness(), 37);
}

TEST_F(AudioClips, TheLoudnessRuleAndTheCopy) {
    struct Case {
        int32_t value;
        uint16_t stored;
        bool flag;
    };
    QKAudioClip clip;
    EXPECT_EQ(clip.getRate(), 8000);
    EXPECT_EQ(clip.getChannels(), 1);
    EXPECT_EQ(clip.getWidth(), 1);
    EXPECT_EQ(clip.getPlayLoudness(), 100);
    EXPECT_EQ(clip.getSize(), 0u);
    // Values are held to 0 to 100, and the flag is set when the result is below 100: 150 is stored
    // as 100 without it, -5 as 0 with it.
    for (const Case &c : {Case{150, 100, false}, Case{-5, 0, true}, Case{1, 1, true}, Case{100, 100, false}}) {
        clip.setPlayLoudness(c.value);
        EXPECT_EQ(clip.getPlayLoudness(), c.stored) << c.value;
        EXPECT_EQ(clip.getFlag(kQKAudioClipFlagLoudness), c.flag) << c.value;
    }
    ASSERT_TRUE(Import(clip, Bytes("2e736e64 00000018 00000004 00000003 00002b11 00000002 01020304")));
    clip.setPlayLoudness(20);
    QKAudioClip copy(clip);
    EXPECT_EQ(Hex(Samples(copy)), Hex(Samples(clip)));
    // The copy has its own buffer, so converting or deleting one clip does not disturb the other.
    EXPECT_NE(copy.getSamples(), clip.getSamples());
    EXPECT_EQ(copy.getWidth(), 2);
    EXPECT_EQ(copy.getChannels(), 2);
    EXPECT_EQ(copy.getRate(), 11025);
    EXPECT_EQ(copy.getPlayLoudness(), 20);
}

} // namespace
