// Graphic records over arbitrary bytes: the first byte's low three bits pick the version the
// record is read as (7000, 5500, 2000, 1300, and the thresholds 2700, 2600, 1400, 1399); the
// rest is the record after its tag. The round trip (control_record_fuzz.h) compares the
// second and third saves: styles, points, markers, dashes, the label, gradients, the miter
// limit and margins of the extension block, and the property sets.
#include <cstdint>

#include "control_record_fuzz.h"
#include "controls/graphic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const uint32_t kVersions[8] = {7000, 5500, 2000, 1300, 2700, 2600, 1400, 1399};
    static const QKControlRecordFuzz kFuzz = {.tag = kQKRecordTagGraphic,
                                              .type = kQKObjectTypeGraphic,
                                              .versions = kVersions,
                                              .version_mask = 7,
                                              .with_tag = false,
                                              .translate_bit = false,
                                              .clear_fonts_on_reload = true};
    return QKFuzzControlRecordInput<QKGraphic>(kFuzz, data, size);
}
