// Image records over arbitrary bytes: the first byte picks the version the record is read as
// (7000, 2600, 2000 or 1400: the Unicode strings, the old blend inks, the old rectangle and
// the old palette); the rest is the record after its tag. The round trip
// (control_record_fuzz.h) compares the second and third saves (the object record with the
// palette standing in for the image's colours, the data, planes and mask, the natural size,
// hot spot, angle, the extended block's colours and centre rectangle, and the sets).
#include <cstdint>

#include "control_record_fuzz.h"
#include "images/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const uint32_t kVersions[4] = {7000, 2600, 2000, 1400};
    static const QKControlRecordFuzz kFuzz = {.tag = kQKRecordTagImage,
                                              .type = kQKObjectTypeImage,
                                              .versions = kVersions,
                                              .version_mask = 3,
                                              .with_tag = false,
                                              .translate_bit = false,
                                              .clear_fonts_on_reload = true};
    return QKFuzzControlRecordInput<QKImage>(kFuzz, data, size);
}
