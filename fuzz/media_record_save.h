// A clip saved alone as a stack saves it among its children: its record from the tag on at
// a file version, then the end tag that closes a list of records. Shared by the media
// fuzzers.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "formats/stream_primitives.h"
#include "foundation/foundation.h"
#include "objects/object.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"
#include "stacks/record_children.h"

inline std::string QKFuzzSaveMediaRecord(QKObject *clip, uint32_t version) {
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    CHECK(out != nullptr);
    QKstackfileversion = version;
    uint32_t status = clip->save(out, 0, false);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(kQKRecordTagEnd, out);
    QKstackfileversion = 7000;
    std::string bytes;
    if (status == kQKStreamOk)
        bytes.assign(static_cast<const char *>(out->getNative()), size_t(out->getSize()));
    QKSystemCloseFile(out);
    return bytes;
}

// The record (from its tag on) read back; null when it fails.
inline QKObject *QKFuzzLoadMediaRecord(const std::string &bytes, uint32_t version) {
    QKFileHandle *in = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    CHECK(in != nullptr);
    uint8_t tag = 0;
    uint32_t status = QKStreamReadUInt8(tag, in);
    QKObject *clip = nullptr;
    if (status == kQKStreamOk && (tag == kQKRecordTagAudioClip || tag == kQKRecordTagVideoClip))
        clip = QKRecordCreateObject(tag);
    if (clip != nullptr && clip->load(in, version) != kQKStreamOk) {
        delete clip;
        clip = nullptr;
    }
    QKSystemCloseFile(in);
    return clip;
}
