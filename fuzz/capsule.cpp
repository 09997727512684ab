// Capsules from arbitrary bytes: the project's handler in complete mode, then a handler that
// walks each section's stream (reads, a step back, a forward seek, the rest) in complete
// mode and again in incremental mode with pieces sized from the input. What a success
// promises: the stream never gives more than the section holds, a step back gives the same
// byte again, and both modes see the same sections with the same bytes and digests.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/foundation.h"
#include "formats/capsule.h"
#include "engine/project_capsule.h"
#include "platform/services/file_streams.h"

namespace {

struct Record {
    uint32_t type, length;
    uLong crc;  // of the digest snapshot and every byte read
    uint64_t read;
};

uLong Take(QKFileHandle *stream, uint32_t count, uLong crc, uint64_t &x_read, uint8_t &r_last) {
    uint8_t buffer[4096];
    while (count > 0) {
        uint32_t piece = count < sizeof buffer ? count : sizeof buffer, got = 0;
        if (!stream->read(buffer, piece, got) || got == 0)
            break;
        if (got > piece)
            __builtin_trap();
        crc = crc32(crc, buffer, got);
        x_read += got;
        r_last = buffer[got - 1];
        count -= got;
    }
    return crc;
}

bool Walk(void *context, const uint8_t digest[16], uint32_t type, uint32_t length, QKFileHandle *stream) {
    std::vector<Record> &records = *static_cast<std::vector<Record> *>(context);
    Record r = {type, length, crc32(0, digest, 16), 0};
    uint8_t last = 0;
    uint32_t head = (type * 7) % 13;
    r.crc = Take(stream, head, r.crc, r.read, last);
    if (r.read > 0) {
        uint8_t again = 0;
        uint32_t got = 0;
        if (!stream->seek(-1, kQKFileSeekCurrent) || !stream->read(&again, 1, got) || got != 1 || again != last)
            __builtin_trap();
    }
    uint64_t skip_to = stream->tell() + (length & 0xFF);
    if (stream->seek(int64_t(skip_to), kQKFileSeekSet) && stream->tell() != skip_to)
        __builtin_trap();
    r.crc = Take(stream, UINT32_MAX, r.crc, r.read, last);
    if (stream->tell() > length || r.read > length)
        __builtin_trap();
    records.push_back(r);
    return true;
}

bool Run(const uint8_t *data, size_t size, size_t piece, std::vector<Record> &r_records) {
    QKCapsule *reader = nullptr;
    if (!QKCapsuleCreate(Walk, &r_records, reader))
        abort();
    bool ok = true;
    for (size_t at = 0; ok && piece != 0 && at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        ok = QKCapsuleFillFromCopy(reader, data + at, uint32_t(n), false) && QKCapsuleProcess(reader);
    }
    if (ok)
        ok = piece != 0 ? QKCapsuleFillFromMemory(reader, nullptr, 0, true)
                        : QKCapsuleFillFromMemory(reader, data, uint32_t(size), true);
    ok = ok && QKCapsuleProcess(reader);
    QKCapsuleDestroy(reader);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > UINT32_MAX)
        return 0;
    QKStack *stack = nullptr;
    // No stack reader is installed: stack sections fail, and so does a capsule without one.
    if (QKModeReadProjectCapsule(data, uint32_t(size), stack))
        __builtin_trap();

    std::vector<Record> whole, pieces;
    bool whole_ok = Run(data, size, 0, whole);
    size_t piece = size > 0 ? 1 + data[0] % 61 * 67 : 1;
    bool pieces_ok = Run(data, size, piece, pieces);
    if (whole_ok != pieces_ok)
        __builtin_trap();
    if (whole_ok) {
        if (whole.size() != pieces.size())
            __builtin_trap();
        for (size_t i = 0; i < whole.size(); i++)
            if (whole[i].type != pieces[i].type || whole[i].length != pieces[i].length ||
                whole[i].crc != pieces[i].crc || whole[i].read != pieces[i].read)
                __builtin_trap();
    }
    return 0;
}
