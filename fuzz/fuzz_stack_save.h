// A stack written into memory as the stack-file writer writes it: the header of the version,
// the stack's records and the end tag. The fuzz targets that save and read back stacks share
// it.
#pragma once

#include <string>

#include "foundation/foundation.h"
#include "formats/stream_primitives.h"
#include "fuzz_check.h"
#include "objects/object_record.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack.h"

inline std::string QKFuzzTakeBytes(QKFileHandle *out) {
    void *bytes = nullptr;
    uint32_t count = 0;
    CHECK(QKSystemCloseMemoryFileTakingBuffer(out, bytes, count) == 0);
    std::string text(static_cast<const char *>(bytes), count);
    QKMemoryDeallocate(bytes);
    return text;
}

inline std::string QKFuzzSaveStack(QKStack *stack, uint32_t version) {
    QKstackfileversion = version;
    QKsaveoffset = QKPoint{0, 0};
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    const char *header = version >= 7000 ? "SFLN7000" : version >= 5500 ? "SFLN5500" : "SFLN2700";
    CHECK(QKSystemWrite(header, 1, 8, out) == 0);
    CHECK(QKStreamWriteUInt8(0, out) == 0 && QKStreamWriteUInt8(2, out) == 0 && QKStreamWriteUInt16(0, out) == 0);
    CHECK(stack->save(out, 0, false) == 0);
    CHECK(QKStreamWriteUInt8(0, out) == 0);
    QKLogicalFontTableClear();
    return QKFuzzTakeBytes(out);
}
