// Field records over arbitrary bytes: the first byte picks the version the record is read as
// (bits 0-2: 1300, 2000, 5500, 6000, 7000, 7000, 6000, 2000), the rest is the record from its
// tag (10) on, with its card data and embedded scrollbars. A record that loads is saved at
// that version (at 2400 for the older ones, which are read only), read and saved again, and
// read and saved a third time: the second and third saves must be the same bytes (text per
// card, tab lists, direction, alignments, scrollbars), and a failed load keeps nothing.
// QK_FUZZ_SHOW prints both saves of a difference.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "objects/object_record.h"
#include "platform/services/file_streams.h"
#include "stacks/logical_font_table.h"
#include "stacks/record_children.h"
#include "text/field/field.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    QKFuzzInstallAllocationBound();
    return 0;
}

static QKField *Load(const std::string &bytes, uint32_t version) {
    QKFileHandle *in = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    CHECK(in != nullptr);
    uint8_t tag = 0;
    QKControl *control = nullptr;
    uint32_t status = QKStreamReadUInt8(tag, in);
    if (status == kQKStreamOk && tag == kQKRecordTagField)
        status = QKRecordLoadControl(tag, nullptr, in, version, control);
    else
        status = kQKStreamError;
    QKSystemCloseFile(in);
    CHECK((status == kQKStreamOk) == (control != nullptr));
    CHECK(control == nullptr || control->getType() == kQKObjectTypeField);
    return static_cast<QKField *>(control);
}

// The record with its tag, and the end tag that closes a list of records.
static std::string Save(QKField *field, uint32_t version) {
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    CHECK(out != nullptr);
    QKstackfileversion = version;
    QKsaveoffset = {0, 0};
    uint32_t status = QKRecordSaveControl(field, out, 0, false);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(kQKRecordTagEnd, out);
    QKstackfileversion = 7000;
    std::string bytes;
    if (status == kQKStreamOk)
        bytes.assign(static_cast<const char *>(out->getNative()), size_t(out->getSize()));
    QKSystemCloseFile(out);
    QKLogicalFontTableClear();
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static const uint32_t kVersions[8] = {1300, 2000, 5500, 6000, 7000, 7000, 6000, 2000};
    uint32_t version = kVersions[data[0] & 7];
    std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    QKFuzzBoundAllocations(size);
    QKField *field = Load(bytes, version);
    QKFuzzLiftAllocationBound();
    QKLogicalFontTableClear();
    if (field != nullptr) {
        uint32_t saved = version < 2400 ? 2400 : version;
        // A foreign record settles in one save (flags, plain-text records become
        // paragraphs): the second and third saves are compared.
        std::string first = Save(field, saved);
        if (!first.empty()) {
            QKField *settled = Load(first, saved);
            CHECK(settled != nullptr);
            first = Save(settled, saved);
            delete settled;
            CHECK(!first.empty());
            QKField *again = Load(first, saved);
            CHECK(again != nullptr);
            std::string second = Save(again, saved);
            if (second != first && getenv("QK_FUZZ_SHOW") != nullptr)
                for (std::string *b : {&first, &second}) {
                    for (unsigned char c : *b)
                        fprintf(stderr, "%02X ", c);
                    fprintf(stderr, "\n");
                }
            CHECK(second == first);
            delete again;
        }
        delete field;
    }
    QKStreamTranslateChars = false;
    return 0;
}
