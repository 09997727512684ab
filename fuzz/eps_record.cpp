// EPS records over arbitrary bytes: the first byte picks the version the record is read as
// (7000, 5500, 2000 or 1300); the rest is the record after its tag. The round trip
// (control_record_fuzz.h) compares the second and third saves: the text, prolog, scales,
// page, page offsets, preview image and property sets.
#include <cstdint>

#include "control_record_fuzz.h"
#include "controls/eps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const uint32_t kVersions[4] = {7000, 5500, 2000, 1300};
    static const QKControlRecordFuzz kFuzz = {.tag = kQKRecordTagEPS,
                                              .type = kQKObjectTypeEPS,
                                              .versions = kVersions,
                                              .version_mask = 3,
                                              .with_tag = false,
                                              .translate_bit = false,
                                              .clear_fonts_on_reload = true};
    return QKFuzzControlRecordInput<QKEPS>(kFuzz, data, size);
}
