// Arbitrary bytes as a sound file: the import either fails and keeps nothing, or builds a
// clip whose samples lie inside the input; such a clip's record round-trips, also after
// the samples were made playable (a mu-law clip saves its file form).
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "media_record_save.h"
#include "objects/audio_clip.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    QKFuzzInstallAllocationBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QKAudioClip clip;
    QKFuzzBoundAllocations(size);
    bool imported = clip.importFromBytes(nullptr, data, size);
    QKFuzzLiftAllocationBound();
    if (!imported) {
        CHECK(clip.getSize() == 0 && clip.getSamples() == nullptr);
        return 0;
    }
    CHECK(clip.getSize() <= size);
    std::string samples(reinterpret_cast<const char *>(clip.getSamples()), clip.getSize());
    CHECK(std::string(reinterpret_cast<const char *>(data), size).find(samples) != std::string::npos);
    std::string first = QKFuzzSaveMediaRecord(&clip, 7000);
    CHECK(!first.empty());
    QKObject *back = QKFuzzLoadMediaRecord(first, 7000);
    CHECK(back != nullptr);
    CHECK(QKFuzzSaveMediaRecord(back, 7000) == first);
    delete back;
    uint16_t format = clip.getFormat();
    CHECK(clip.makePlayable());
    CHECK(clip.getFormat() == kQKAudioFormatPlayable);
    if (format == kQKAudioFormatMuLaw)
        CHECK(QKFuzzSaveMediaRecord(&clip, 7000) == first);
    return 0;
}
