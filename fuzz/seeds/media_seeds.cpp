// Writes audio and video clip and player seeds with the engine's own savers: clip records
// for the media record fuzzer (its kind and version byte, then the record after its tag),
// player records for the player record fuzzer, pickles of clips and a player for the
// pickle fuzzer, and a whole stack file holding them for the stack-file fuzzer.
//
//   media_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <string>

#include "../fuzz_stack_save.h"
#include "../media_record_save.h"
#include "control_seeds.h"
#include "controls/player.h"
#include "objects/audio_clip.h"
#include "objects/video_clip.h"
#include "stacks/card.h"

namespace {

QKAudioClip *Audio(const char *name, const std::string &file, int32_t loudness) {
    QKAudioClip *clip = new QKAudioClip;
    clip->importFromBytes(nullptr, reinterpret_cast<const uint8_t *>(file.data()), file.size());
    clip->assignNameFromCString(name);
    clip->setPlayLoudness(loudness);
    return clip;
}

QKVideoClip *Video(const char *name, bool frame_rate, bool scale) {
    QKExecutionContext ctx;
    QKVideoClip *clip = new QKVideoClip;
    clip->assignNameFromCString(name);
    QKStringRef text = nullptr;
    QKStringCreateWithNativeChars("RIFF\x04\0\0\0AVI ", 12, text);
    clip->setTextProperty(ctx, text);
    QKValueRelease(text);
    uint32_t rate = 15;
    if (frame_rate)
        clip->setFrameRateProperty(ctx, &rate);
    if (scale)
        clip->setScaleProperty(ctx, 0.5);
    return clip;
}

bool WriteSeeds() {
    static const uint32_t kVersions[4] = {7000, 5500, 2400, 2000};
    const std::string ulaw = std::string(".snd\0\0\0\x18\0\0\0\x04\0\0\0\x01\0\0\x1f\x40\0\0\0\x01", 24) + "\x01\x7f\x80\xff";
    const std::string wave = std::string("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x22\x56\0\0\x88\x58\x01\0\x04\0\x10\0"
                                         "data\x08\0\0\0",
                                         44) +
                             "abcdefgh";
    QKObject *clips[] = {Audio("mulaw", ulaw, 100), Audio("wave", wave, 40), Video("plain", false, false),
                         Video("rated", true, true)};
    const char *names[] = {"audio-mulaw", "audio-wave", "video-plain", "video-rated"};
    bool ok = true;
    for (uint32_t c = 0; c < 4; c++)
        for (uint32_t v = 0; v < 4; v++) {
            std::string record = QKFuzzSaveMediaRecord(clips[c], kVersions[v]);
            if (record.empty())
                continue;
            uint8_t selector = uint8_t((clips[c]->getType() == kQKObjectTypeVideoClip ? 1 : 0) | v << 1);
            ok = QKSeedWrite("media_records", std::string(names[c]) + "-" + std::to_string(kVersions[v]),
                             std::string(1, char(selector)) + record.substr(1)) &&
                 ok;
        }
    QKPlayer *player = new QKPlayer;
    player->assignNameFromCString("movie");
    QKExecutionContext ctx;
    QKStringRef text = nullptr;
    QKStringCreateWithCString("intro.avi", text);
    player->setFileNameProperty(ctx, text);
    QKValueRelease(text);
    QKStringCreateWithCString("100,tick\n2000,tock", text);
    player->setCallbacksProperty(ctx, text);
    QKValueRelease(text);
    player->setPlayRateProperty(ctx, 1.5);
    uint32_t end = 3000;
    player->setEndTimeProperty(ctx, &end);
    const char *player_names[] = {"player"};
    ok = QKSeedWriteRecords("player_record", player_names, &player, 1, 2400) && ok;
    ok = QKSeedWritePickles("clips", {clips[0], clips[3], player}) && ok;

    // The stack-file fuzzer's whole-file reader (selector 2) over a stack holding both clip
    // kinds and the player on its card.
    QKStack *stack = new QKStack;
    stack->assignNameFromCString("Media");
    QKCard *card = new QKCard;
    stack->addCard(card);
    stack->appendAudioClip(new QKAudioClip(*static_cast<QKAudioClip *>(clips[0])));
    stack->appendVideoClip(new QKVideoClip(*static_cast<QKVideoClip *>(clips[3])));
    player->setParent(stack);
    player->setId(stack->newId());
    stack->appendControl(player);
    card->addControl(player, nullptr);
    for (uint32_t version : {7000u, 5500u}) {
        std::string file = QKFuzzSaveStack(stack, version);
        ok = QKSeedWrite("stack_files", "media-file-" + std::to_string(version), std::string(1, '\x02') + file) && ok;
    }
    delete stack;
    for (QKObject *clip : clips)
        delete clip;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    return QKSeedMain(argc, argv, "media_seeds", __builtin_frame_address(0), WriteSeeds);
}
