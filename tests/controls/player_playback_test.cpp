// The player over a recording double of the media-control device: the commands, flags and
// parameters of open, play, pause, resume, step, seek and close in order, the resize around
// the centre, the play range, the open-player chain, the end notification and the temporary
// player that deletes itself and its file. The double's position is the clock: a test moves
// it explicitly.
#include "objects/object_test_support.h"
#include "file_services.h"

#include "controls/player.h"
#include "exec/multimedia.h"
#include "objects/deletion_pool.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Paths are their own native form here.
class PathServices : public QKTestFileServices {
public:
    bool pathToNative(QKStringRef path, QKStringRef &r_native) override {
        r_native = QKValueRetain(path);
        return true;
    }
    // Resolving swaps the engine's slashes for backslashes first: swap them back.
    bool pathFromNative(QKStringRef native, QKStringRef &r_path) override {
        std::string text = Text(native);
        for (char &c : text)
            if (c == '\\')
                c = '/';
        return QKStringCreateWithCString(text.c_str(), r_path);
    }
    bool resolvePath(QKStringRef path, QKStringRef &r_path) override {
        r_path = QKValueRetain(path);
        return true;
    }
    bool getTemporaryFileName(QKStringRef &r_path) override {
        std::string path = (std::filesystem::temp_directory_path() / "qk_player_playback.tmp").string();
        return QKStringCreateWithCString(path.c_str(), r_path);
    }
};

struct Device {
    std::vector<std::string> log;
    bool open_needs_type = false; // as for a file without a movie extension
    bool open_ok = true, window_ok = true, play_ok = true, close_ok = true;
    uint32_t position = 0, length = 5000, mode = kQKMciModeStop;
    uint16_t width = 320, height = 240;
    QKRectangle window_rect = {};
    bool shown = false;
    int windows = 0;
};
Device *s_device;

// A path as the resolved form the device is given (forward slashes).
std::string Slashed(std::string path) {
    for (char &c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string Hex(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", v);
    return buffer;
}

bool Send(uint32_t device, uint32_t command, uint32_t flags, QKMciParameters &p) {
    Device &d = *s_device;
    std::string line = std::to_string(device) + " ";
    bool ok = true;
    switch (command) {
    case kQKMciOpen:
        line += "open " + Hex(flags) + " " + Text(p.element) + " " + p.device_type + " style " + Hex(p.style);
        ok = d.open_ok && (!d.open_needs_type || (flags & kQKMciOpenType) != 0);
        if (ok)
            p.device = 7;
        break;
    case kQKMciSet:
        line += "set " + Hex(flags) + " " + std::to_string(p.value);
        break;
    case kQKMciWhere:
        line += "where " + Hex(flags);
        p.rect = QKRectangle{0, 0, d.width, d.height};
        break;
    case kQKMciWindow: line += "window " + Hex(flags); break;
    case kQKMciPut:
        line += "put " + Hex(flags) + " " + std::to_string(p.rect.x) + "," + std::to_string(p.rect.y) + "," +
                std::to_string(p.rect.width) + "," + std::to_string(p.rect.height);
        break;
    case kQKMciStatus:
        // Status queries are answered but kept out of the log, which holds what was told.
        p.value = p.item == kQKMciStatusPosition ? d.position : p.item == kQKMciStatusLength ? d.length : d.mode;
        return true;
    case kQKMciSeek:
        line += "seek " + Hex(flags) + " " + std::to_string(p.to);
        d.position = p.to;
        break;
    case kQKMciPlay:
        line += "play " + Hex(flags) + " " + std::to_string(p.from) + "-" + std::to_string(p.to);
        ok = d.play_ok;
        if (ok)
            d.mode = 526; // playing
        break;
    case kQKMciPause:
        line += "pause " + Hex(flags);
        d.mode = kQKMciModePause;
        break;
    case kQKMciResume:
        line += "resume " + Hex(flags);
        d.mode = 526;
        break;
    case kQKMciStep: line += "step " + Hex(flags) + " " + std::to_string(p.value); break;
    case kQKMciSetAudio: line += "setaudio " + Hex(flags) + " " + Hex(p.item) + " " + std::to_string(p.value); break;
    case kQKMciUpdate: line += "update " + Hex(flags); break;
    case kQKMciClose:
        line += "close";
        ok = d.close_ok;
        break;
    default: line += "? " + Hex(command);
    }
    d.log.push_back(line);
    return ok;
}

bool CreateWindow(QKWindowRef, const QKRectangle &rect, uintptr_t &r_window) {
    if (!s_device->window_ok)
        return false;
    s_device->window_rect = rect;
    s_device->windows++;
    r_window = 0x51;
    return true;
}
void MoveWindow(uintptr_t, const QKRectangle &rect) { s_device->window_rect = rect; }
void ShowWindow(uintptr_t, bool show) { s_device->shown = show; }
void SetParent(uintptr_t, QKWindowRef) {}
void DestroyWindow(uintptr_t) { s_device->windows--; }
uintptr_t GetContext(uintptr_t) { return 0x99; }
void ReleaseContext(uintptr_t, uintptr_t) {}

const QKMediaControlProvider kDouble = {Send,          CreateWindow, MoveWindow, ShowWindow,
                                        SetParent,     DestroyWindow, GetContext, ReleaseContext};

class PlayerPlayback : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        saved_services = QKSystemGetServices();
        QKSystemSetServices(&services);
        s_device = &device;
        QKMediaControlInstall(&kDouble);
        MakeChain();
    }
    void TearDown() override {
        delete player;
        player = nullptr;
        QKMediaControlInstall(nullptr);
        s_device = nullptr;
        QKSystemSetServices(saved_services);
        ObjectWorld::TearDown();
    }
    PathServices services;
    QKSystemServices *saved_services = nullptr;
    Device device;
    QKPlayer *player = nullptr;
};

// A player whose file name is set through the property, not made temporary.
QKPlayer *Shown(QKCard *card, const char *file, double scale = 1.0) {
    QKPlayer *p = new QKPlayer;
    p->assignNameFromCString("P");
    p->setParent(card);
    p->setScale(scale);
    p->setFlag(false, kQKObjectFlagShowBorder);
    p->setFlag(false, kQKObjectFlagVisible); // the property opens a visible player at once
    QKExecutionContext ctx;
    QKStringRef f = Str(file);
    p->setFileNameProperty(ctx, f);
    QKValueRelease(f);
    p->open();
    return p;
}

TEST_F(PlayerPlayback, OpeningTellsTheDeviceInOrderAndResizesAroundTheCentre) {
    player = Shown(card, "m.avi", 0.5);
    QKExecutionContext ctx;
    ASSERT_TRUE(player->openMovie(&ctx));
    const std::vector<std::string> expected = {
        "0 open 30200 m.avi AVIVideo style 40000000",
        // Milliseconds before anything reads or sets a time.
        "7 set 400 0",
        "7 where 20000",
        "7 window 10000",
        "7 put 50000 0,0,160,120",
        "7 seek 8 0", // the play range's start
        "7 seek 8 0", // the stored time
        "7 setaudio 1800000 4002 1000",
    };
    EXPECT_EQ(device.log, expected);
    EXPECT_EQ(player->getRect().x, -16);
    EXPECT_EQ(player->getRect().y, 4);
    EXPECT_EQ(player->getRect().width, 160);
    EXPECT_EQ(player->getRect().height, 120);
    EXPECT_EQ(device.window_rect.x, -16);
    EXPECT_EQ(device.window_rect.width, 160);
    EXPECT_TRUE(device.shown);
    EXPECT_TRUE(player->isOpen());
    bool paused = false;
    player->getPausedProperty(ctx, paused);
    EXPECT_TRUE(paused);
    EXPECT_EQ(QKPlayerGetOpenPlayers(), player);
    uint32_t duration = 0;
    player->getDurationProperty(ctx, duration);
    EXPECT_EQ(duration, 5000u);
    int32_t width = 0;
    player->getFormattedWidthProperty(ctx, width);
    EXPECT_EQ(width, 320);
}

TEST_F(PlayerPlayback, TheSizeTruncatesAndLockLocationKeepsTheRectangle) {
    const struct {
        double scale;
        bool lock, border;
        QKRectangle expected;
    } cases[] = {
        {0.33, false, false, {12, 25, 105, 79}},
        {1.0, false, true, {-98, -58, 324, 244}}, // grown by the border width 2
        {0.5, true, false, {0, 0, 128, 128}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        QKPlayer *p = new QKPlayer;
        p->setParent(card);
        p->setScale(c.scale);
        p->setFlag(c.lock, kQKObjectFlagLockLocation);
        p->setFlag(c.border, kQKObjectFlagShowBorder);
        p->setFlag(false, kQKObjectFlagVisible);
        QKExecutionContext ctx;
        QKStringRef f = Str("m.avi");
        p->setFileNameProperty(ctx, f);
        QKValueRelease(f);
        p->open();
        ASSERT_TRUE(p->openMovie(&ctx));
        QKRectangle r = p->getRect();
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        p->close();
        delete p;
    }
}

TEST_F(PlayerPlayback, PlayingComputesTheRangeFromThePositionAndSelection) {
    const struct {
        bool selection;
        uint32_t position;
        const char *play;
    } cases[] = {
        {true, 2000, "7 play 9 2000-3000"}, // already inside: from the position, to the end time
        {true, 500, "7 play d 1000-3000"},  // before the start: from the start
        {false, 0, "7 play 1 0-5000"},      // the whole movie: neither from nor to
        {false, 4000, "7 play 1 4000-5000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.play);
        QKPlayer *p = Shown(card, "m.avi");
        p->setFlag(c.selection, kQKPlayerFlagPlaySelection);
        p->setStartTimeField(1000);
        p->setEndTimeField(3000);
        QKExecutionContext ctx;
        ASSERT_TRUE(p->openMovie(&ctx));
        device.position = c.position;
        device.log.clear();
        ASSERT_TRUE(p->setPaused(false));
        ASSERT_FALSE(device.log.empty());
        EXPECT_EQ(device.log.back(), c.play);
        bool paused = true;
        p->getPausedProperty(ctx, paused);
        EXPECT_FALSE(paused);
        p->close();
        delete p;
        device.mode = kQKMciModeStop;
    }
}

TEST_F(PlayerPlayback, PauseResumeStepSeekAndSpeed) {
    player = Shown(card, "m.avi");
    QKExecutionContext ctx;
    ASSERT_TRUE(player->play(&ctx));
    device.log.clear();
    EXPECT_TRUE(player->setPaused(true));
    EXPECT_TRUE(player->setPaused(false));
    player->stepForward();
    player->stepBackward();
    player->setCurrentTimeProperty(ctx, 1234);
    player->setPlayRateProperty(ctx, 1.5);
    player->setPlayLoudnessProperty(ctx, 50);
    const std::vector<std::string> expected = {
        "7 pause 0", "7 resume 1", "7 step 20000 1", "7 step 30000 1", "7 seek 8 1234", "7 set 20000 1500",
        "7 setaudio 1800000 4002 500",
    };
    EXPECT_EQ(device.log, expected);
    uint32_t now = 0;
    player->getCurrentTimeProperty(ctx, now);
    EXPECT_EQ(now, 1234u);
    player->setPlayRateProperty(ctx, 0);
    EXPECT_TRUE(player->getStateBits(kQKPlayerStatePaused));
}

TEST_F(PlayerPlayback, FailuresLeaveThePlayerClosedWithTheReason) {
    const struct {
        bool open_ok, window_ok;
        const char *result;
        const char *last;
    } cases[] = {
        {false, true, "could not open video player", "0 open 30200 m.avi AVIVideo style 40000000"},
        {true, false, "could not create movie window", "7 close"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        device = Device{};
        device.open_ok = c.open_ok, device.window_ok = c.window_ok;
        QKPlayer *p = Shown(card, "m.avi");
        QKExecutionContext ctx;
        EXPECT_FALSE(p->openMovie(&ctx));
        EXPECT_EQ(theResult(), c.result);
        EXPECT_EQ(device.log.back(), c.last);
        EXPECT_FALSE(p->isOpen());
        EXPECT_EQ(QKPlayerGetOpenPlayers(), nullptr);
        EXPECT_EQ(device.windows, 0);
        p->close();
        delete p;
    }
    // A player that no card shows does not open, and says nothing.
    setTheResult("");
    QKPlayer loose;
    QKStringRef f = Str("m.avi");
    QKExecutionContext ctx;
    loose.setFileNameProperty(ctx, f);
    QKValueRelease(f);
    EXPECT_FALSE(loose.openMovie(&ctx));
    EXPECT_EQ(theResult(), "");
}

TEST_F(PlayerPlayback, AFailingPlayClosesTheDeviceAndThePlayer) {
    player = Shown(card, "m.avi");
    QKExecutionContext ctx;
    ASSERT_TRUE(player->openMovie(&ctx));
    device.play_ok = false;
    EXPECT_FALSE(player->setPaused(false));
    EXPECT_EQ(device.log.back(), "7 close");
    EXPECT_EQ(device.windows, 0);
    EXPECT_FALSE(player->isOpen());
    EXPECT_EQ(QKPlayerGetOpenPlayers(), nullptr);
}

TEST_F(PlayerPlayback, TheEndNotificationSendsPlayStoppedWithTheName) {
    ScriptDouble::define("stopped", {On("playStopped")});
    player = Shown(card, "m.avi");
    SetScript(player, "stopped");
    QKExecutionContext ctx;
    ASSERT_TRUE(player->play(&ctx));
    EXPECT_FALSE(QKPlayerNotifyDevice(8));
    // While the device still plays, a success is an earlier request's: nothing is sent.
    EXPECT_TRUE(QKPlayerNotifyDevice(7));
    double now = 1e12, next = 0;
    QKdisplay->handlePendingMessages(now, next, true);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    device.mode = kQKMciModeStop;
    EXPECT_TRUE(QKPlayerNotifyDevice(7));
    // The message is posted: the timer marks the player paused as it delivers it.
    EXPECT_TRUE(ScriptDouble::calls.empty());
    QKdisplay->handlePendingMessages(now, next, true);
    EXPECT_TRUE(player->getStateBits(kQKPlayerStatePaused));
    ASSERT_EQ(ScriptDouble::calls.size(), 1u);
    EXPECT_EQ(ScriptDouble::calls[0], "P.playStopped");
    EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>{"P"});
    EXPECT_TRUE(player->isOpen()); // an ordinary player stays open at its end
}

TEST_F(PlayerPlayback, ClosingTheStackClosesItsPlayersAndATemporaryOneGoesWithItsFile) {
    ScriptDouble::define("card", {On("playStopped")});
    SetScript(card, "card");
    std::filesystem::path file = std::filesystem::temp_directory_path() / "qk_player_playback_clip.avi";
    std::ofstream(file) << "RIFF";
    QKPlayer *temporary = static_cast<QKPlayer *>(QKPlayer().clone(false, 0, 0));
    temporary->setParent(card);
    QKStringRef f = Str(file.string().c_str());
    QKNameRef v = Name("V");
    temporary->makeTemporary(v, f, true);
    QKValueRelease(v);
    QKValueRelease(f);
    temporary->open();
    QKExecutionContext ctx;
    // Its file is found by the device type, not by an extension.
    device.open_needs_type = true;
    ASSERT_TRUE(temporary->play(&ctx));
    EXPECT_EQ(device.log[0].substr(0, 13), "0 open 30200 ");
    EXPECT_EQ(device.log[1].substr(0, 13), "0 open 32200 ");
    device.open_needs_type = false;
    QKPlayer *other = Shown(card, "m.avi");
    ASSERT_TRUE(other->openMovie(&ctx));
    EXPECT_EQ(QKPlayerGetOpenPlayers(), other);
    EXPECT_EQ(other->getNextOpen(), temporary);
    QKPlayerCloseStackPlayers(stack);
    EXPECT_EQ(QKPlayerGetOpenPlayers(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(file));
    // The newer player closes first and its message climbs to the card; the temporary one
    // tells its card directly.
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C.playStopped", "C.playStopped"}));
    EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>{"V"});
    EXPECT_EQ(device.windows, 0);
    delete other;
    // The temporary player waits in the deletion pool, which the world's tear-down empties.
}

// A play command's player is on a card without being one of its controls: a card that is
// destroyed while its movie plays takes the player with it (quietly), and one whose movie
// already ended leaves no pointer to the card in the deletion pool.
TEST_F(PlayerPlayback, ACardThatGoesTakesItsTemporaryPlayersWithIt) {
    ScriptDouble::define("card", {On("playStopped")});
    for (bool ended_first : {false, true}) {
        SCOPED_TRACE(ended_first ? "ended first" : "playing");
        QKCard *other = new QKCard;
        other->assignNameFromCString("C2");
        stack->addCard(other);
        SetScript(other, "card");
        QKPlayer *temporary = static_cast<QKPlayer *>(QKPlayer().clone(false, 0, 0));
        temporary->setParent(other);
        QKNameRef v = Name("V");
        QKStringRef f = Str("m.avi");
        temporary->makeTemporary(v, f, false);
        QKValueRelease(v);
        QKValueRelease(f);
        temporary->open();
        QKExecutionContext ctx;
        ASSERT_TRUE(temporary->play(&ctx));
        ASSERT_EQ(QKPlayerGetOpenPlayers(), temporary);
        ScriptDouble::calls.clear();
        if (ended_first) {
            device.mode = kQKMciModeStop;
            EXPECT_TRUE(QKPlayerNotifyDevice(7)); // into the deletion pool, told its card
            EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"C2.playStopped"});
            ScriptDouble::calls.clear();
        }
        device.log.clear();
        stack->removeCard(other);
        delete other;
        EXPECT_EQ(QKPlayerGetOpenPlayers(), nullptr);
        EXPECT_EQ(device.log, ended_first ? std::vector<std::string>{} : std::vector<std::string>{"7 close"});
        EXPECT_EQ(device.windows, 0);
        EXPECT_TRUE(ScriptDouble::calls.empty());
        // The pooled player is freed after its card: nothing of the card is read then.
        QKDeletionPoolFlush();
    }
}

TEST_F(PlayerPlayback, DestroyingAnOpenPlayerClosesTheDeviceQuietly) {
    ScriptDouble::define("stopped", {On("playStopped")});
    QKPlayer *p = Shown(card, "m.avi");
    SetScript(p, "stopped");
    QKExecutionContext ctx;
    ASSERT_TRUE(p->play(&ctx));
    delete p;
    EXPECT_EQ(device.log.back(), "7 close");
    EXPECT_EQ(device.windows, 0);
    EXPECT_EQ(QKPlayerGetOpenPlayers(), nullptr);
    EXPECT_TRUE(ScriptDouble::calls.empty());
}

TEST_F(PlayerPlayback, MovingThePlayerMovesTheWindowAndRepaints) {
    player = Shown(card, "m.avi");
    QKExecutionContext ctx;
    ASSERT_TRUE(player->openMovie(&ctx));
    device.log.clear();
    player->setRect(QKRectangle{10, 20, 64, 48});
    QKPlayerStackUpdated(stack);
    const std::vector<std::string> expected = {"7 put 50000 0,0,64,48", "7 update 60000", "7 update 20000"};
    EXPECT_EQ(device.log, expected);
    EXPECT_EQ(device.window_rect.x, 10);
    EXPECT_EQ(device.window_rect.y, 20);
    EXPECT_EQ(device.window_rect.width, 64);
}

// The play commands: a movie file plays in place through a temporary player named after it;
// a name of 4096 or more characters is the movie's data, written to a temporary file that
// goes with the player; the movie function lists the playing ones.
TEST_F(PlayerPlayback, AVideoPlaysThroughATemporaryPlayer) {
    QKObject *&model = QKtemplates[17 - kQKTemplateKindFirst];
    model = new QKPlayer;
    QKStack *saved_default = QKdefaultstack;
    QKdefaultstack = stack;
    std::filesystem::path movie = std::filesystem::temp_directory_path() / "qk_player_playback_movie.avi";
    std::ofstream(movie) << "RIFF";
    std::filesystem::path temporary = std::filesystem::temp_directory_path() / "qk_player_playback.tmp";
    QKStringRef name = Str(movie.string().c_str());
    QKExecutionContext ctx;
    QKMultimediaExecPlayVideoClip(ctx, nullptr, 28, name, false, nullptr, nullptr);
    QKPlayer *open = QKPlayerGetOpenPlayers();
    ASSERT_NE(open, nullptr) << theResult();
    EXPECT_TRUE(open->isTemporary());
    EXPECT_EQ(device.log.front(), "0 open 30200 " + Slashed(movie.string()) + " AVIVideo style 40000000");
    EXPECT_EQ(device.log.back().substr(0, 7), "7 play ");
    QKStringRef movies = nullptr;
    QKMultimediaEvalMovie(ctx, movies);
    EXPECT_EQ(Text(movies), movie.string());
    QKValueRelease(movies);
    // Stopping it by name closes it; the file played in place stays.
    QKMultimediaExecPlayVideoOperation(ctx, nullptr, 28, name, kQKMultimediaOperationStop);
    EXPECT_EQ(QKPlayerGetOpenPlayers(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(movie));
    QKMultimediaEvalMovie(ctx, movies);
    EXPECT_EQ(Text(movies), "done");
    QKValueRelease(movies);
    QKValueRelease(name);

    std::string data = "RIFF" + std::string(5000, 'x');
    QKStringRef bytes = Str(data.c_str());
    device.log.clear();
    QKMultimediaExecPlayVideoClip(ctx, nullptr, 28, bytes, false, nullptr, nullptr);
    ASSERT_NE(QKPlayerGetOpenPlayers(), nullptr);
    EXPECT_EQ(device.log.front(), "0 open 30200 " + Slashed(temporary.string()) + " AVIVideo style 40000000");
    {
        // Closed again before the player goes: an open file cannot be deleted on Windows.
        std::ifstream in(temporary, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, data);
    }
    QKMultimediaExecPlayLastVideoOperation(ctx, kQKMultimediaOperationStop);
    EXPECT_EQ(QKPlayerGetOpenPlayers(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(temporary));
    // Nothing is open now: an operation names nothing.
    QKMultimediaExecPlayLastVideoOperation(ctx, kQKMultimediaOperationPause);
    EXPECT_EQ(theResult(), "videoClip is not playing");
    QKValueRelease(bytes);
    std::filesystem::remove(movie);
    QKdefaultstack = saved_default;
    delete model;
    model = nullptr;
}

} // namespace
