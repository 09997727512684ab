// The Multimedia module's properties (see multimedia.h).
#include "exec/multimedia.h"

#include "controls/player.h"
#include "exec/secure_mode.h"
#include "exec/urls.h"
#include "objects/audio_clip.h"
#include "objects/video_clip.h"
#include "util/number_conversion.h"
#include "stacks/card.h"
#include "objects/engine_utilities.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "stacks/stack.h"

#include <cstring>
#include <string>
#include <new>

namespace {

// Keeps the record and QuickTime settings of the Multimedia module in file-wide variables and
// plays sounds and movies through audio clips and players. The setters normalise many values
// before storing them, and the recording commands do nothing or answer that QuickTime is
// unavailable. A sound or movie name is tried as a clip of the stack first, then as an existing
// file, then as a URL. One global holds the playing audio clip, while movies are found by walking
// the list of open players. Many failures go into the script's result and leave the execution
// status alone.
constexpr QKMultimediaRecordSettings kDefaults = {13, {'r', 'a', 'w', ' '}, {'d', 'f', 'l', 't'}, 8, 1, 22.05};

// Starts as a copy of the defaults, so the state before the first reset equals the state after
// one.
QKMultimediaRecordSettings s_record = kDefaults;
uint32_t s_qt_idle_rate = 50;
bool s_dont_use_qt, s_dont_use_qt_effects;

// Four native bytes, shorter texts padded with zero bytes.
void StoreFour(QKStringRef text, uint8_t (&r_bytes)[4]) {
    // Clearing first gives a short text its padding: "ab" is stored as 'a', 'b', 0, 0. Characters
    // from the fifth on are ignored.
    std::memset(r_bytes, 0, 4);
    uint32_t length = QKStringGetLength(text);
    for (uint32_t i = 0; i < 4 && i < length; i++)
        r_bytes[i] = uint8_t(QKUnicodeCharToNativeLossy(QKStringGetCharAtIndex(text, i)));
}

// Passes a fixed count of 4 rather than looking for a terminator, since four filled bytes have no
// zero after them.
void FetchFour(QKExecutionContext &ctx, const uint8_t (&bytes)[4], QKStringRef &r_text) {
    if (!QKStringCreateWithNativeChars(reinterpret_cast<const char *>(bytes), 4, r_text))
        ctx.status = kQKExecutionStatusError;
}

} // namespace

// The reference is to the live settings, so a later setter or reset shows through it. Copy the
// struct to keep a snapshot.
const QKMultimediaRecordSettings &QKMultimediaGetRecordSettings() {
    return s_record;
}

// Covers just the variables of this module. Play destination and loudness live with the audio clip
// template and the sound system and are not touched here.
void QKMultimediaReset() {
    s_record = kDefaults;
    s_qt_idle_rate = 50;
    s_dont_use_qt = s_dont_use_qt_effects = false;
}

// Returns the rate of the first band whose upper bound is not below the value, so the bands must
// stay in ascending order. For example 30 is above 27.1275 and within 38.05, giving 32. Zero and
// negative values give 8, and anything above 46.05 gives 48.
double QKMultimediaSnapRecordRate(double value) {
    static const double kBands[][2] = {{9.5125, 8},    {11.076, 11.025}, {16.5885, 12}, {22.1525, 22.05},
                                       {27.1275, 24},  {38.05, 32},      {46.05, 44.1}};
    for (const auto &band : kBands)
        if (value <= band[0])
            return band[1];
    return 48;
}

void QKMultimediaGetRecordFormat(QKExecutionContext &, int32_t &r_value) { r_value = s_record.format; }
void QKMultimediaSetRecordFormat(QKExecutionContext &, int32_t value) { s_record.format = value; }
void QKMultimediaGetRecordCompression(QKExecutionContext &ctx, QKStringRef &r_value) {
    FetchFour(ctx, s_record.compression, r_value);
}
void QKMultimediaSetRecordCompression(QKExecutionContext &, QKStringRef value) { StoreFour(value, s_record.compression); }
void QKMultimediaGetRecordInput(QKExecutionContext &ctx, QKStringRef &r_value) { FetchFour(ctx, s_record.input, r_value); }
void QKMultimediaSetRecordInput(QKExecutionContext &, QKStringRef value) { StoreFour(value, s_record.input); }
void QKMultimediaGetRecordSampleSize(QKExecutionContext &, uint32_t &r_value) { r_value = s_record.sample_size; }
// Two sizes are ever stored by this setter: 0 to 8 give 8, and anything larger gives 16, so 12
// becomes 16.
void QKMultimediaSetRecordSampleSize(QKExecutionContext &, uint32_t value) { s_record.sample_size = value <= 8 ? 8 : 16; }
void QKMultimediaGetRecordChannels(QKExecutionContext &, uint32_t &r_value) { r_value = s_record.channels; }
// Zero and one both mean one channel; any larger count is stored as 2.
void QKMultimediaSetRecordChannels(QKExecutionContext &, uint32_t value) { s_record.channels = value <= 1 ? 1 : 2; }
void QKMultimediaGetRecordRate(QKExecutionContext &, double &r_value) { r_value = s_record.rate; }
// Stores the snapped rate, so reading it back may differ from what was set: 44 comes back as 44.1.
void QKMultimediaSetRecordRate(QKExecutionContext &, double value) { s_record.rate = QKMultimediaSnapRecordRate(value); }

// Nothing records without QuickTime: the flag stays false and stopping has nothing to stop.
void QKMultimediaGetRecording(QKExecutionContext &, bool &r_value) { r_value = false; }
void QKMultimediaSetRecording(QKExecutionContext &, bool) {}

void QKMultimediaGetPlayDestination(QKExecutionContext &ctx, int32_t &r_value) {
    QKAudioClip *model = QKAudioClipGetTemplate();
    // This is the answer when there is no template clip to ask.
    r_value = 1;
    if (model != nullptr)
        model->getPlayDestinationProperty(ctx, r_value);
}
void QKMultimediaSetPlayDestination(QKExecutionContext &ctx, int32_t value) {
    if (QKAudioClip *model = QKAudioClipGetTemplate())
        model->setPlayDestinationProperty(ctx, value);
}
void QKMultimediaGetPlayLoudness(QKExecutionContext &, uint32_t &r_value) { r_value = QKAudioClipGetSystemVolume(); }
void QKMultimediaSetPlayLoudness(QKExecutionContext &, uint32_t value) {
    uint32_t loudness = uint16_t(value);
    // Caps the value before both uses below, so that the system volume and the template clip get
    // the same figure: 150 becomes 100.
    if (loudness > 100)
        loudness = 100;
    QKAudioClipSetSystemVolume(loudness);
    if (QKAudioClip *model = QKAudioClipGetTemplate())
        model->setPlayLoudness(int32_t(loudness));
}

void QKMultimediaGetQtIdleRate(QKExecutionContext &, uint32_t &r_value) { r_value = s_qt_idle_rate; }
// The rate stays at least 1: both 0 and 1 are stored as 1.
void QKMultimediaSetQtIdleRate(QKExecutionContext &, uint32_t value) { s_qt_idle_rate = value < 2 ? 1 : value; }
void QKMultimediaGetDontUseQt(QKExecutionContext &, bool &r_value) { r_value = s_dont_use_qt; }
void QKMultimediaSetDontUseQt(QKExecutionContext &, bool value) { s_dont_use_qt = value; }
void QKMultimediaGetDontUseQtEffects(QKExecutionContext &, bool &r_value) { r_value = s_dont_use_qt_effects; }
void QKMultimediaSetDontUseQtEffects(QKExecutionContext &, bool value) { s_dont_use_qt_effects = value; }

// ---------------------------------------------------------------------------------------
// QuickTime's services: none can be had, so each answers as when it fails to initialise.

namespace {

constexpr const char *kNoQuickTime = "could not initialize quicktime";
constexpr const char *kNotPlaying = "videoClip is not playing";

// Reports a soft failure: the script reads the text in the result and the status stays as it was.
// The status turns to error only if the result cannot be set.
void SetResult(QKExecutionContext &ctx, const char *text) {
    if (!ctx.setTheResultToCString(text))
        ctx.status = kQKExecutionStatusError;
}

void SetText(QKExecutionContext &ctx, const char *text, QKStringRef &r_text) {
    if (!QKStringCreateWithCString(text, r_text))
        ctx.status = kQKExecutionStatusError;
}

// The clip of the stack the name means: by the chunk's kind, then by its name.
QKObject *FindClip(QKStack *stack, uint32_t kind, QKStringRef name, uint32_t type) {
    // A missing stack or name simply finds nothing, which lets callers go on to other sources.
    if (stack == nullptr || name == nullptr)
        return nullptr;
    QKObject *clip = stack->getClip(kind, name, type);
    if (clip != nullptr)
        return clip;
    // The key stays null if the name cannot be made, and the answer is then null too. The returned
    // object stays the stack's; callers get no reference to release.
    QKNameRef key = nullptr;
    if (QKNameCreate(name, key))
        clip = stack->findObjectByName(type, key);
    QKValueRelease(key);
    return clip;
}

// The bytes of a sound named by a path (when disk access is allowed and the file exists)
// or else by a URL; false when there are none.
bool ReadSoundBytes(QKExecutionContext &ctx, QKStringRef name, QKDataRef &r_data) {
    // Cleared first, so that the early failures below leave the caller with null and nothing to
    // release.
    r_data = nullptr;
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef native = nullptr;
    // The order of the tests matters: disk access is asked before the name is resolved, and the
    // existence check needs the native path that resolving fills in.
    bool file = services != nullptr && QKSecureModeCanAccessDisk() && QKSystemResolveToNative(name, native) &&
                services->fileExists(native);
    if (file) {
        QKFileHandle *handle = services->openFileOrDevice(native, kQKFileModeRead, true);
        QKValueRelease(native);
        if (handle == nullptr)
            return false;
        // From here a failure returns false without trying the URL: the file exists, so the name
        // is taken to mean it.
        uint64_t size = handle->getSize();
        void *block = nullptr;
        uint32_t count = 0;
        // The size must fit 32 bits because the read takes a 32-bit count. An empty file and a
        // short read both count as failures.
        bool read = size != 0 && size <= UINT32_MAX && QKMemoryAllocate(size_t(size), block) &&
                    handle->read(block, uint32_t(size), count) && count == size;
        QKSystemCloseFile(handle);
        // On success the data object takes over the block, so it must not be freed here; on
        // failure this function still owns it and frees it.
        if (!read || !QKDataCreateWithBytesAndRelease(static_cast<uint8_t *>(block), count, r_data)) {
            QKMemoryDeallocate(block);
            return false;
        }
        return true;
    }
    // A path may have been resolved even though no such file exists, so it is released on this way
    // too.
    QKValueRelease(native);
    QKValueRef answer = nullptr;
    QKNetworkEvalUrl(ctx, name, answer);
    // Puts the status back to normal after the fetch, so a URL that fails does not stop the script
    // by itself; the caller decides how to report the false.
    ctx.status = kQKExecutionStatusNormal;
    // An answer of zero bytes counts as no sound, and any data made for it is released below.
    bool got = answer != nullptr && ctx.convertToData(answer, r_data) &&
               QKDataGetByteCount(r_data) != 0;
    QKValueRelease(answer);
    if (!got) {
        QKValueRelease(r_data);
        r_data = nullptr;
    }
    return got;
}

} // namespace

void QKMultimediaEvalQTVersion(QKExecutionContext &ctx, QKStringRef &r_version) {
    SetText(ctx, "0.0", r_version);
}

void QKMultimediaEvalQTEffects(QKExecutionContext &ctx, QKStringRef &r_list) {
    SetText(ctx, "", r_list);
}

// Unlike the effects list, this one also explains itself in the result.
void QKMultimediaEvalRecordCompressionTypes(QKExecutionContext &ctx, QKStringRef &r_list) {
    SetText(ctx, "", r_list);
    SetResult(ctx, kNoQuickTime);
}

void QKMultimediaEvalRecordLoudness(QKExecutionContext &, int32_t &r_percent) {
    r_percent = 0;
}

void QKMultimediaExecRecord(QKExecutionContext &ctx, QKStringRef) {
    // The permission check comes first, so without permission the QuickTime message is not set.
    if (!ctx.ensurePrivacyIsAllowed())
        return;
    SetResult(ctx, kNoQuickTime);
}

// No recording ever starts (see QKMultimediaExecRecord), so there is no grabber to run.
void QKQuickTimeRecordIdle() {}

// Nothing records, so there is nothing to pause, resume or stop.
void QKMultimediaExecPause(QKExecutionContext &) {}
void QKMultimediaExecResume(QKExecutionContext &) {}
void QKMultimediaExecStopRecording(QKExecutionContext &) {}

// ---------------------------------------------------------------------------------------
// Sound.

void QKMultimediaEvalSound(QKExecutionContext &ctx, QKStringRef &r_sound) {
    // Polling can clear the playing clip, so it must come before the test; otherwise a sound that
    // has ended could still be named.
    QKAudioClipPollCurrent();
    if (QKplayingaudioclip == nullptr) {
        SetText(ctx, "done", r_sound);
        return;
    }
    if (!QKStringCopy(QKNameGetString(QKplayingaudioclip->getName()), r_sound))
        ctx.status = kQKExecutionStatusError;
}

void QKMultimediaExecStopPlaying(QKExecutionContext &) {
    QKAudioClipAbortCurrent();
}

void QKMultimediaExecPlayStopAudio(QKExecutionContext &ctx) {
    QKMultimediaExecStopPlaying(ctx);
}

// Stops the current sound, finds or builds the new clip, then makes it the playing one. The old
// sound is stopped even if the new one cannot be found.
void QKMultimediaExecPlayAudioClip(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name,
                                   bool looping) {
    QKAudioClipAbortCurrent();
    if (stack == nullptr)
        stack = QKdefaultstack;
    // The engine's play loudness is read from the system when a sound first plays, not at
    // start-up: opening a probe device there would wake the sound system of every run.
    if (!QKAudioClipLoudnessKnown())
        if (QKAudioClip *model = QKAudioClipGetTemplate())
            model->initLoudness();
    // If the loudness is still unknown after the attempt above, the command ends quietly, with no
    // result and no error.
    if (!QKAudioClipLoudnessKnown())
        return;
    QKObject *found = FindClip(stack, kind, name, kQKObjectTypeAudioClip);
    QKAudioClip *clip = found != nullptr ? static_cast<QKAudioClip *>(found) : nullptr;
    // No clip in the stack, so one is built from a file or URL. Finding no bytes only sets the
    // result, while bytes that cannot be imported also raise an error.
    if (clip == nullptr) {
        QKDataRef data = nullptr;
        if (!ReadSoundBytes(ctx, name, data)) {
            SetResult(ctx, "no data in audioClip");
            return;
        }
        clip = new (std::nothrow) QKAudioClip;
        bool imported = clip != nullptr &&
                        clip->importFromBytes(name, QKDataGetBytePtr(data), QKDataGetByteCount(data));
        QKValueRelease(data);
        if (!imported) {
            // The clip may be null here if its allocation failed; deleting null does nothing.
            delete clip;
            SetResult(ctx, "error reading audioClip");
            ctx.status = kQKExecutionStatusError;
            return;
        }
        // Marks the clip made here, which belongs to no stack, unlike one that FindClip returned.
        clip->setDisposable(true);
    }
    // The clip must be the playing one and the looping choice set before the poll, which works on
    // the current sound.
    QKplayingaudioclip = clip;
    QKAudioClipSetLooping(looping);
    QKAudioClipPollCurrent();
    // Tested again because the poll may already have cleared the clip. The delayed message is
    // queued only for a clip that is still playing.
    if (QKplayingaudioclip != nullptr && QKdisplay != nullptr)
        QKdisplay->delayMessage(QKplayingaudioclip, QKN_internal, 250);
}

// ---------------------------------------------------------------------------------------
// Players and video clips.
//
// A video-clip player is a temporary copy of the template player, on no card but the
// default stack's current card as its parent, deleted when its movie ends or stops.

namespace {

// Turns null and objects of other types into null, so callers need a single test before using the
// player.
QKPlayer *AsPlayer(QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypePlayer ? static_cast<QKPlayer *>(object) : nullptr;
}

// Shared by the card's players and the open video clips; a null player means the lookup failed and
// is reported in the result.
void ApplyPlayerOperation(QKExecutionContext &ctx, QKPlayer *player, uint32_t operation) {
    if (player == nullptr) {
        SetResult(ctx, kNotPlaying);
        return;
    }
    switch (operation) {
    case kQKMultimediaOperationPlay:
    case kQKMultimediaOperationResume:
        // Play and resume are the same step: lift the pause, and close the movie if that fails.
        if (!player->setPaused(false))
            player->closeMovie();
        break;
    case kQKMultimediaOperationStepBack: player->stepBackward(); break;
    case kQKMultimediaOperationStepForward: player->stepForward(); break;
    case kQKMultimediaOperationPause: player->setPaused(true); break;
    case kQKMultimediaOperationStop:
        // A temporary player goes away with its movie, but a player that is not temporary must
        // survive a stop, so it is only paused.
        if (player->isTemporary())
            player->closeMovie();
        else
            player->setPaused(true);
        break;
    default: break;
    }
}

// The two chunk kinds by which an open player can be looked up; FindOpenPlayer answers null for
// any other kind.
constexpr uint32_t kNameKindId = 27, kNameKindName = 28;

QKPlayer *FindOpenPlayer(QKStringRef name, uint32_t kind) {
    if (name == nullptr)
        return nullptr;
    if (kind == kNameKindName) {
        // Looks the name up without creating it: if no such name exists, no open player can bear
        // it and the walk is skipped.
        QKNameRef key = QKNameLookupCaseless(name);
        if (key == nullptr)
            return nullptr;
        for (QKPlayer *p = QKPlayerGetOpenPlayers(); p != nullptr; p = p->getNextOpen())
            if (p->hasName(key))
                return p;
        return nullptr;
    }
    if (kind == kNameKindId) {
        int32_t id = 0;
        QKStringToInteger(name, id);
        for (QKPlayer *p = QKPlayerGetOpenPlayers(); p != nullptr; p = p->getNextOpen())
            if (p->getAltId() == uint16_t(id))
                return p;
    }
    return nullptr;
}

// Writes the bytes to a fresh temporary file through a scratch clip.
bool WriteTemporaryBytes(QKExecutionContext &ctx, const uint8_t *bytes, uint32_t size, QKStringRef &r_path) {
    // A local clip used just for its file writing; it is destroyed on return, while the path is
    // handed to the caller.
    QKVideoClip scratch;
    uint8_t *block = nullptr;
    void *memory = nullptr;
    if (size == 0 || !QKMemoryAllocate(size, memory)) {
        SetResult(ctx, "error writing videoClip");
        return false;
    }
    // Works on a copy because the callers free their own bytes afterwards. Once adopted, the block
    // belongs to the scratch clip and must not be freed here.
    block = static_cast<uint8_t *>(memory);
    std::memcpy(block, bytes, size);
    scratch.adoptData(block, size);
    if (!scratch.writeTemporaryFile(r_path)) {
        SetResult(ctx, "error writing videoClip");
        return false;
    }
    return true;
}

// Works in three stages: settle on a media file, build a temporary player from the template, then
// open or play it. A failure in the first stage returns before any player exists.
void OpenVideoClip(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name, bool looping,
                   const QKPoint *at, QKStringRef options, bool prepare) {
    if (stack == nullptr)
        stack = QKdefaultstack;
    QKObject *found = FindClip(stack, kind, name, kQKObjectTypeVideoClip);
    QKVideoClip *model = static_cast<QKVideoClip *>(QKtemplates[16 - kQKTemplateKindFirst]);
    QKStringRef player_name = name, file = nullptr;
    bool temporary = false;
    // The template's scale and refresh flag serve media that is not a clip of the stack; a found
    // clip replaces both with its own.
    double scale = model != nullptr ? model->getScale() : 1.0;
    bool dont_refresh = model != nullptr && model->getFlag(kQKVideoClipFlagDontRefresh);
    if (found != nullptr) {
        QKVideoClip *clip = static_cast<QKVideoClip *>(found);
        player_name = QKNameGetString(clip->getName());
        scale = clip->getScale();
        dont_refresh = clip->getFlag(kQKVideoClipFlagDontRefresh);
        // A clip without data skips the writing, leaving the file null and the temporary flag
        // false.
        if (clip->getSize() != 0 && !clip->writeTemporaryFile(file)) {
            SetResult(ctx, "error writing videoClip");
            return;
        }
        temporary = file != nullptr;
    } else if (QKStringGetLength(name) >= 4096) {
        // A name of 4096 characters or more is taken as the movie's own bytes rather than a path
        // or URL, and is written to a temporary file.
        char *chars = nullptr;
        uint32_t count = 0;
        if (!QKStringConvertToNative(name, chars, count)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
        bool written = WriteTemporaryBytes(ctx, reinterpret_cast<const uint8_t *>(chars), count, file);
        QKMemoryDeallocate(chars);
        if (!written)
            return;
        temporary = true;
    } else {
        QKSystemServices *services = QKSystemGetServices();
        QKStringRef native = nullptr;
        // An existing file is played where it is, without a copy, so the temporary flag stays
        // false and the file is not treated as one made here.
        bool in_place = services != nullptr && QKSecureModeCanAccessDisk() && QKSystemResolveToNative(name, native) &&
                        services->fileExists(native);
        QKValueRelease(native);
        // Retained so that the single release after makeTemporary fits this way as well as the
        // ones that create a new path.
        if (in_place)
            file = QKValueRetain(name);
        else {
            // ReadSoundBytes repeats the file test that has just failed, so normally it goes on to
            // the URL.
            QKDataRef data = nullptr;
            if (!ReadSoundBytes(ctx, name, data)) {
                SetResult(ctx, "no data in videoClip");
                return;
            }
            bool written = WriteTemporaryBytes(ctx, QKDataGetBytePtr(data), QKDataGetByteCount(data), file);
            QKValueRelease(data);
            if (!written)
                return;
            temporary = true;
        }
    }
    QKPlayer *model_player = AsPlayer(QKtemplates[17 - kQKTemplateKindFirst]);
    QKPlayer *player = model_player != nullptr ? static_cast<QKPlayer *>(model_player->clone(false, 0, 0)) : nullptr;
    QKNameRef key = nullptr;
    if (player == nullptr || !QKNameCreate(player_name != nullptr ? player_name : kQKEmptyString, key)) {
        // Either the player or its name failed. The file reference is still held at this point and
        // must be dropped too.
        delete player;
        QKValueRelease(file);
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    player->setParent(card);
    player->setFlag(false, kQKObjectFlagShowBorder);
    player->makeTemporary(key, file, temporary);
    // The name and file references made above are given up only after the player has been handed
    // both.
    QKValueRelease(key);
    QKValueRelease(file);
    player->open();
    // Preparing keeps the player hidden and, further down, opens the movie without playing it.
    if (prepare)
        player->setFlag(false, kQKObjectFlagVisible);
    QKRectangle card_rect = card != nullptr ? card->getRect() : QKRectangle{0, 0, 0, 0};
    // Without a given point the player starts at half the card's width and height: a 640 by 480
    // card gives 320, 240. The size is 1 by 1, and without a card the position is 0, 0.
    QKRectangle r = at != nullptr ? QKRectangle{at->x, at->y, 1, 1}
                                  : QKRectangle{int16_t(card_rect.width / 2), int16_t(card_rect.height / 2), 1, 1};
    // Names the base class, so the call goes past any override of setRect in the player class.
    player->QKObject::setRect(r);
    player->setScale(scale);
    player->setFlag(dont_refresh, kQKPlayerFlagDontRefresh);
    if (looping)
        player->setFlag(true, kQKPlayerFlagLooping);
    bool ok = prepare ? player->openMovie(&ctx) : player->play(&ctx);
    // A failed temporary player must be disposed of here, since nothing is returned to the caller.
    // An open one goes through closeMovie, and one that is not open is deleted directly; doing
    // both would delete it twice.
    if (!ok && player->isTemporary()) {
        if (player->isOpen())
            player->closeMovie();
        else
            delete player;
    }
}

} // namespace

void QKMultimediaEvalMovie(QKExecutionContext &ctx, QKStringRef &r_movies) {
    // Lets pending messages run before the list is read, since they may change which players are
    // open.
    if (QKdisplay != nullptr) {
        double now = QKSystemGetServices() != nullptr ? QKSystemGetServices()->getCurrentTime() : 0, next = 0;
        QKdisplay->handlePendingMessages(now, next, true);
    }
    std::string names;
    // Kept apart from the text because a player with an empty name still counts as playing.
    bool any = false;
    for (QKPlayer *p = QKPlayerGetOpenPlayers(); p != nullptr; p = p->getNextOpen()) {
        // Players that are not temporary are on the same open list but are not video clips, so
        // they are left out.
        if (!p->isTemporary())
            continue;
        char *chars = nullptr;
        uint32_t count = 0;
        if (!QKStringConvertToNative(QKNameGetString(p->getName()), chars, count)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
        // The line break goes before each name but the first, so the list has none at its end.
        if (any)
            names += '\n';
        names.append(chars, count);
        QKMemoryDeallocate(chars);
        any = true;
    }
    if (!any)
        SetText(ctx, "done", r_movies);
    else if (!QKStringCreateWithNativeChars(names.data(), uint32_t(names.size()), r_movies))
        ctx.status = kQKExecutionStatusError;
}

// An object that is null or no player is ignored without a message.
void QKMultimediaExecStartPlayer(QKExecutionContext &ctx, QKObject *player) {
    if (QKPlayer *p = AsPlayer(player))
        p->play(&ctx);
}

// Anything that is not a player, null included, stops the current sound, without checking that the
// object is the clip being played.
void QKMultimediaExecStopPlayingObject(QKExecutionContext &, QKObject *object) {
    QKPlayer *player = AsPlayer(object);
    if (player == nullptr)
        QKAudioClipAbortCurrent();
    else if (player->isTemporary())
        player->closeMovie();
    else
        player->setPaused(true);
}

void QKMultimediaExecPlayVideoClip(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name,
                                   bool looping, const QKPoint *at, QKStringRef options) {
    // If the clip is already open it is only resumed, and the looping, position and stack
    // arguments have no effect.
    if (QKPlayer *open = FindOpenPlayer(name, kind)) {
        if (!open->setPaused(false))
            open->closeMovie();
        return;
    }
    OpenVideoClip(ctx, stack, kind, name, looping, at, options, false);
}

// Does not look for an open player first, so preparing a clip twice opens two players.
void QKMultimediaExecPrepareVideoClip(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name,
                                      bool looping, const QKPoint *at, QKStringRef options) {
    OpenVideoClip(ctx, stack, kind, name, looping, at, options, true);
}

void QKMultimediaExecPlayPlayerOperation(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name,
                                         uint32_t object_type, uint32_t operation) {
    if (stack == nullptr)
        stack = QKdefaultstack;
    // Searches the current card of the stack alone. A missing stack, card or player ends as null,
    // which is reported as not playing.
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    QKControl *child = card != nullptr ? card->getChild(kind, name, kQKObjectTypePlayer, object_type) : nullptr;
    ApplyPlayerOperation(ctx, AsPlayer(child), operation);
}

// The stack is ignored because open players are kept in one list for all stacks.
void QKMultimediaExecPlayVideoOperation(QKExecutionContext &ctx, QKStack *, uint32_t kind, QKStringRef name,
                                        uint32_t operation) {
    ApplyPlayerOperation(ctx, FindOpenPlayer(name, kind), operation);
}

void QKMultimediaExecPlayLastVideoOperation(QKExecutionContext &ctx, uint32_t operation) {
    // Takes the head of the open list; an empty list gives null and so the not playing result.
    ApplyPlayerOperation(ctx, QKPlayerGetOpenPlayers(), operation);
}

// ---------------------------------------------------------------------------------------
// The media-control strings.

void QKMultimediaEvalMCISendString(QKExecutionContext &ctx, QKStringRef command, QKStringRef &r_value) {
    // Set first so that the error returns leave the caller a null value.
    r_value = nullptr;
    QKSystemServices *services = QKSystemGetServices();
    QKSystemExtraServices *extra =
        services == nullptr ? nullptr : static_cast<QKSystemExtraServices *>(services->getService(kQKSystemServiceExtra));
    QKStringRef reply = nullptr;
    bool error = false;
    if (extra == nullptr) {
        // A system without the media-control service refuses every command.
        error = true;
        if (!QKStringCreateWithCString("not supported", reply)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
    } else if (!extra->mediaControlString(command, reply, error)) {
        // The call itself failed, which is an execution error. A command that was refused arrives
        // through the error flag instead and is handled below.
        QKValueRelease(reply);
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (error) {
        // For a refused command the reply is the explanation, so it goes into the result rather
        // than the function's value. The status is left alone unless setting the result fails.
        bool set = reply != nullptr ? ctx.setTheResultToValue(reply) : ctx.setTheResultToCString("");
        QKValueRelease(reply);
        SetText(ctx, "", r_value);
        if (!set)
            ctx.status = kQKExecutionStatusError;
        return;
    }
    // Clears what an earlier command left in the result, so a script can tell success from
    // refusal.
    ctx.setTheResultToEmpty();
    // The reply's reference passes to the caller, so unlike the refusal path this one does not
    // release it.
    r_value = reply;
    if (r_value == nullptr)
        SetText(ctx, "", r_value);
}
