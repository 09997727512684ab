// Patches from arbitrary bytes, and the patch writer's patches of arbitrary file pairs.
//
// Input: one mode byte, a 16-bit little-endian length L, L bytes, then the rest.
//   mode even: the L bytes are the old file and the rest is a patch; a success must have
//              written exactly once, N bytes, and committed.
//   mode odd:  the L bytes and the rest are an old and a new file; the written patch must
//              rebuild the new file exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/binary_patch.h"
#include "tests/formats/patch_writer.h"

namespace {

class CheckingSink : public QKPatchSink {
public:
    std::string written;
    int writes = 0;
    bool committed = false;
    bool rewind() override { return true; }
    bool writeBytes(const void *bytes, size_t count) override {
        writes++;
        written.append(static_cast<const char *>(bytes), count);
        return true;
    }
    bool writeWord(uint32_t) override { return false; }
    bool commit() override {
        committed = true;
        return true;
    }
};

uint32_t NewLength(const uint8_t *patch, size_t size) {
    if (size < 16)
        __builtin_trap();
    return uint32_t(patch[12]) << 24 | uint32_t(patch[13]) << 16 | uint32_t(patch[14]) << 8 | patch[15];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    uint8_t mode = data[0];
    size_t first = data[1] | size_t(data[2]) << 8;
    data += 3;
    size -= 3;
    if (first > size)
        first = size;
    const uint8_t *second = data + first;
    size_t second_size = size - first;

    if (mode % 2 == 0) {
        QKPatchSource patch(second, second_size);
        QKPatchSource old_data(data, first);
        CheckingSink sink;
        bool ok = QKPatchApply(patch, old_data, sink);
        if (ok && (sink.writes != 1 || !sink.committed || sink.written.size() != NewLength(second, second_size)))
            __builtin_trap();
        if (!ok && (sink.committed || (sink.writes != 0)))
            __builtin_trap();
    } else {
        std::string old_bytes(reinterpret_cast<const char *>(data), first);
        std::string new_bytes(reinterpret_cast<const char *>(second), second_size);
        std::string encoded = QKTestMakePatch(old_bytes, new_bytes, 1 + mode % 97, mode % 5);
        QKPatchSource patch(encoded.data(), encoded.size());
        QKPatchSource old_data(old_bytes.data(), old_bytes.size());
        CheckingSink sink;
        if (!QKPatchApply(patch, old_data, sink) || sink.written != new_bytes)
            __builtin_trap();
    }
    return 0;
}
