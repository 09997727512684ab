// A control saved alone as the stack-file writer saves it among a card's or group's
// children: its record from the tag on at a file version, then the end tag that closes a
// list of records. Shared by the control record fuzzers and the seed writers, so that a
// seed is written exactly as the fuzzer saves what it reads.
#pragma once

#include <cstdint>
#include <string>

#include "formats/stream_primitives.h"
#include "foundation/foundation.h"
#include "objects/control.h"
#include "objects/object_record.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"
#include "stacks/logical_font_table.h"
#include "stacks/record_children.h"

// False only when no memory file could be opened; a failed save leaves `bytes` empty.
inline bool QKFuzzSaveControlRecord(QKControl *control, uint32_t version, std::string &bytes) {
    bytes.clear();
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    if (out == nullptr)
        return false;
    QKstackfileversion = version;
    QKsaveoffset = {0, 0};
    uint32_t status = QKRecordSaveControl(control, out, 0, false);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(kQKRecordTagEnd, out);
    QKstackfileversion = 7000;
    if (status == kQKStreamOk)
        bytes.assign(static_cast<const char *>(out->getNative()), size_t(out->getSize()));
    QKSystemCloseFile(out);
    QKLogicalFontTableClear();
    return true;
}
