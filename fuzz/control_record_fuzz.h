// The round trip the control record fuzzers share: the first byte picks the version the
// record is read as (and, where a control allows it, a Mac Roman file); the rest is the
// record. A record that loads is saved at that version (at 2400 for the older ones, which
// are read only), read and saved again, and read and saved a third time: the second and
// third saves must be the same bytes, and a failed load keeps nothing. The saved records
// are read as native files. QK_FUZZ_SHOW prints both saves of a difference.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control_record_save.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"

// A target includes this header once: its initialisation is the engine with the
// allocation bound, LLVMFuzzerInitialize's frame standing for the engine fiber's base.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    QKFuzzInstallAllocationBound();
    return 0;
}

// What sets one control's record fuzzer apart.
struct QKControlRecordFuzz {
    uint8_t tag;                 // the record's tag
    uint32_t type;               // the object type a loaded record must have
    const uint32_t *versions;    // indexed by the first byte's bits under `version_mask`
    uint8_t version_mask;
    bool with_tag;               // the record's bytes start at its tag, not after it
    bool translate_bit;          // bit 2 of the first byte reads the input as a Mac Roman file
    bool clear_fonts_on_reload;  // a reloaded record's fonts are dropped before it is saved
};

template <class T> T *QKFuzzLoadControlRecord(const QKControlRecordFuzz &fuzz, const std::string &bytes,
                                              uint32_t version) {
    QKFileHandle *in = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    CHECK(in != nullptr);
    QKControl *control = nullptr;
    uint32_t status;
    if (fuzz.with_tag) {
        uint8_t tag = 0;
        status = QKStreamReadUInt8(tag, in);
        if (status == kQKStreamOk && tag == fuzz.tag)
            status = QKRecordLoadControl(tag, nullptr, in, version, control);
        else
            status = kQKStreamError;
    } else
        status = QKRecordLoadControl(fuzz.tag, nullptr, in, version, control);
    QKSystemCloseFile(in);
    CHECK((status == kQKStreamOk) == (control != nullptr));
    CHECK(control == nullptr || control->getType() == fuzz.type);
    return static_cast<T *>(control);
}

// The saved record as the fuzzer reads it (without its tag byte where the input has none).
inline std::string QKFuzzSaveControlRecord(const QKControlRecordFuzz &fuzz, QKControl *control,
                                           uint32_t version) {
    std::string bytes;
    CHECK(QKFuzzSaveControlRecord(control, version, bytes));
    return fuzz.with_tag || bytes.empty() ? bytes : bytes.substr(1);
}

template <class T> int QKFuzzControlRecordInput(const QKControlRecordFuzz &fuzz, const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    uint32_t version = fuzz.versions[data[0] & fuzz.version_mask];
    std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    QKFuzzBoundAllocations(size);
    QKStreamTranslateChars = fuzz.translate_bit && (data[0] & 4) != 0;
    T *control = QKFuzzLoadControlRecord<T>(fuzz, bytes, version);
    QKStreamTranslateChars = false;
    QKFuzzLiftAllocationBound();
    QKLogicalFontTableClear();
    if (control != nullptr) {
        // The object record is written from 2400 on (older files are read only).
        uint32_t saved = version < 2400 ? 2400 : version;
        // The object record settles fields of a foreign record (a flag word without the
        // visible bit, an opacity without its flag, plain-text records that become
        // paragraphs) in one save: the second and third saves are compared.
        std::string first = QKFuzzSaveControlRecord(fuzz, control, saved);
        if (!first.empty()) {
            T *settled = QKFuzzLoadControlRecord<T>(fuzz, first, saved);
            CHECK(settled != nullptr);
            if (fuzz.clear_fonts_on_reload)
                QKLogicalFontTableClear();
            first = QKFuzzSaveControlRecord(fuzz, settled, saved);
            delete settled;
            CHECK(!first.empty());
            T *again = QKFuzzLoadControlRecord<T>(fuzz, first, saved);
            CHECK(again != nullptr);
            if (fuzz.clear_fonts_on_reload)
                QKLogicalFontTableClear();
            std::string second = QKFuzzSaveControlRecord(fuzz, again, saved);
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
        delete control;
    }
    QKStreamTranslateChars = false;
    return 0;
}
