// Field records over arbitrary bytes: the first byte picks the version the record is read as
// (bits 0-2: 1300, 2000, 5500, 6000, 7000, 7000, 6000, 2000), the rest is the record from its
// tag (10) on, with its card data and embedded scrollbars. The round trip
// (control_record_fuzz.h) compares the second and third saves (text per card, tab lists,
// direction, alignments, scrollbars).
#include <cstdint>

#include "control_record_fuzz.h"
#include "text/field/field.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const uint32_t kVersions[8] = {1300, 2000, 5500, 6000, 7000, 7000, 6000, 2000};
    static const QKControlRecordFuzz kFuzz = {.tag = kQKRecordTagField,
                                              .type = kQKObjectTypeField,
                                              .versions = kVersions,
                                              .version_mask = 7,
                                              .with_tag = true,
                                              .translate_bit = false,
                                              .clear_fonts_on_reload = false};
    return QKFuzzControlRecordInput<QKField>(kFuzz, data, size);
}
