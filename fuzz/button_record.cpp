// Button records over arbitrary bytes: the first byte picks the version the record is read
// as (7000, 5500, 2000 or 1300) and, with bit 2, a Mac Roman file; the rest is the record
// after its tag. A record that loads is saved at that version (at 2400 for the older ones,
// which are read only), read and saved again, and read and saved a third time: the second
// and third saves must be the same bytes (fields, icons, gravity, margins, menu settings,
// card hilites and sets), and a failed load keeps nothing. The saved records are read as
// native files, so that an accelerator key stays as it is. QK_FUZZ_SHOW prints both saves
// of a difference.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/button.h"
#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "objects/object_record.h"
#include "platform/services/file_streams.h"
#include "stacks/record_children.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    QKFuzzInstallAllocationBound();
    return 0;
}

static QKButton *Load(const std::string &bytes, uint32_t version) {
    QKFileHandle *in = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    CHECK(in != nullptr);
    QKControl *control = nullptr;
    uint32_t status = QKRecordLoadControl(kQKRecordTagButton, nullptr, in, version, control);
    QKSystemCloseFile(in);
    CHECK((status == kQKStreamOk) == (control != nullptr));
    CHECK(control == nullptr || control->getType() == kQKObjectTypeButton);
    return static_cast<QKButton *>(control);
}

// The record after its tag, and the end tag that closes a list of records.
static std::string Save(QKButton *button, uint32_t version) {
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    CHECK(out != nullptr);
    QKstackfileversion = version;
    QKsaveoffset = {0, 0};
    uint32_t status = QKRecordSaveControl(button, out, 0, false);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(kQKRecordTagEnd, out);
    QKstackfileversion = 7000;
    std::string bytes;
    if (status == kQKStreamOk)
        bytes.assign(static_cast<const char *>(out->getNative()), size_t(out->getSize()));
    QKSystemCloseFile(out);
    QKLogicalFontTableClear();
    // Without its tag byte, as the reader takes it.
    return bytes.empty() ? bytes : bytes.substr(1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static const uint32_t kVersions[4] = {7000, 5500, 2000, 1300};
    uint32_t version = kVersions[data[0] & 3];
    std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    QKFuzzBoundAllocations(size);
    QKStreamTranslateChars = (data[0] & 4) != 0;
    QKButton *button = Load(bytes, version);
    QKStreamTranslateChars = false;
    QKFuzzLiftAllocationBound();
    QKLogicalFontTableClear();
    if (button != nullptr) {
        // The object record is written from 2400 on (older files are read only).
        uint32_t saved = version < 2400 ? 2400 : version;
        // The object record settles fields of a foreign record (a flag word without the
        // visible bit, an opacity without its flag) in one save: the second and third
        // saves are compared.
        std::string first = Save(button, saved);
        if (!first.empty()) {
            QKButton *settled = Load(first, saved);
            CHECK(settled != nullptr);
            QKLogicalFontTableClear();
            first = Save(settled, saved);
            delete settled;
            CHECK(!first.empty());
            QKButton *again = Load(first, saved);
            CHECK(again != nullptr);
            QKLogicalFontTableClear();
            std::string second = Save(again, saved);
            if (second != first && getenv("QK_FUZZ_SHOW") != nullptr) {
                for (std::string *b : {&first, &second}) {
                    for (unsigned char c : *b)
                        fprintf(stderr, "%02X ", c);
                    fprintf(stderr, "\n");
                }
            }
            CHECK(second == first);
            delete again;
        }
        delete button;
    }
    QKStreamTranslateChars = false;
    return 0;
}
