// Audio and video clip records over arbitrary bytes: the first byte picks the clip kind
// (bit 0: video) and the version the record is read as (bits 1-2: 7000, 5500, 2400 or
// 2000); the rest is the record after its tag. A record that loads is saved at that
// version (at 2400 for 2000, which is read only), then read and saved twice more: the
// object record settles a foreign record's fields in its first save, so the second and
// third saves must be the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "media_record_save.h"
#include "objects/audio_clip.h"
#include "objects/video_clip.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    QKFuzzInstallAllocationBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const uint32_t kVersions[4] = {7000, 5500, 2400, 2000};
    if (size < 1)
        return 0;
    uint8_t tag = (data[0] & 1) != 0 ? kQKRecordTagVideoClip : kQKRecordTagAudioClip;
    uint32_t version = kVersions[(data[0] >> 1) & 3];
    std::string bytes = std::string(1, char(tag)) + std::string(reinterpret_cast<const char *>(data + 1), size - 1);
    QKFuzzBoundAllocations(size);
    QKObject *clip = QKFuzzLoadMediaRecord(bytes, version);
    QKFuzzLiftAllocationBound();
    if (clip == nullptr)
        return 0;
    CHECK(clip->getType() == (tag == kQKRecordTagVideoClip ? kQKObjectTypeVideoClip : kQKObjectTypeAudioClip));
    uint32_t saved = version < 2400 ? 2400 : version;
    std::string first = QKFuzzSaveMediaRecord(clip, saved);
    delete clip;
    CHECK(!first.empty());
    QKObject *settled = QKFuzzLoadMediaRecord(first, saved);
    CHECK(settled != nullptr);
    first = QKFuzzSaveMediaRecord(settled, saved);
    delete settled;
    QKObject *again = QKFuzzLoadMediaRecord(first, saved);
    CHECK(again != nullptr);
    std::string second = QKFuzzSaveMediaRecord(again, saved);
    delete again;
    if (second != first && getenv("QK_FUZZ_SHOW") != nullptr)
        for (std::string *b : {&first, &second}) {
            for (unsigned char c : *b)
                fprintf(stderr, "%02X ", c);
            fprintf(stderr, "\n");
        }
    CHECK(second == first);
    return 0;
}
