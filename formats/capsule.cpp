// The capsule reader (format in capsule.h).
//
// Three stages, each pulling from the one before:
//   queue    chunks of memory, copies and files, oldest first; taken in multiples of 4
//   input    one 4096-byte buffer; the inflater gets all of it but the last 4 bytes, so the
//            4 trailing bytes of the capsule never reach it
//   inflate  raw deflate straight into the caller's buffer: the section buffer for headers
//            (and, in incremental mode, whole sections), the handler's buffer for data
// Every inflated byte goes into the running MD5 as it is produced; the digest handed to a
// handler is taken on a copy of that state after the section before it.
#include "formats/capsule.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "platform/services/file_streams.h"
#include "platform/services/system_services.h"
#include "util/digest.h"

namespace {

struct Chunk {
    Chunk *next;
    uint32_t remaining;
    const uint8_t *data;  // or a file
    QKFileHandle *file;
    bool borrowed;        // the data or file is the caller's: neither freed nor closed
    uint32_t position;    // of the next byte in the data or file
};

constexpr int kRawDeflateWindowBits = -15;
constexpr uint32_t kTrailerSize = 4;
// Consumed input is moved out of the buffer only when the inflater runs this low.
constexpr uint32_t kRefillThreshold = 16;

} // namespace

struct QKCapsule {
    Chunk *first;
    Chunk *last;
    uint8_t input_complete;
    uint32_t queued;          // bytes in the queue
    uint8_t deferred;
    uint8_t stream_ended;     // the deflate stream ended, or the complete input ran dry
    uint8_t inflate_done;     // the deflate stream itself ended
    uint8_t failed;

    uint8_t *input;
    uint32_t input_fill;

    uint8_t *section;
    uint32_t section_fill;
    uint32_t section_capacity;
    uint32_t section_start;   // bytes of the section buffer the section stream has taken

    z_stream inflater;
    bool inflater_ready;
    QKMD5Context md5;
    uint8_t digest[16];

    // The section stream (complete mode). 64-bit: a length rounded up to 4 may pass 2^32.
    uint8_t stepped_back;
    uint8_t kept_byte;        // the byte before the position
    uint64_t section_length;
    uint64_t section_position;

    QKCapsuleSectionHandler handler;
    void *context;
};

// ---------------------------------------------------------------------------------------
// The input queue.

static void ReleaseOwned(const Chunk &chunk) {
    if (chunk.borrowed)
        return;
    QKMemoryDeallocate(const_cast<uint8_t *>(chunk.data));
    if (chunk.file != nullptr)
        chunk.file->close();
}

static void FreeChunk(Chunk *chunk) {
    ReleaseOwned(*chunk);
    delete chunk;
}

// Takes ownership of whatever the record says is owned, even on failure.
static bool Enqueue(QKCapsule *reader, const Chunk &record, bool complete) {
    Chunk *chunk = nullptr;
    if (record.remaining <= UINT32_MAX - reader->queued)
        chunk = new (std::nothrow) Chunk(record);
    if (chunk == nullptr) {
        ReleaseOwned(record);
        return false;
    }
    chunk->next = nullptr;
    if (reader->last != nullptr)
        reader->last->next = chunk;
    else
        reader->first = chunk;
    reader->last = chunk;
    reader->queued += chunk->remaining;
    reader->input_complete = complete;
    return true;
}

// Queues the caller's bytes, or a copy of them that the reader owns.
static bool FillFromBytes(QKCapsule *reader, const void *bytes, uint32_t count, bool complete, bool copy) {
    if (reader == nullptr || (bytes == nullptr && count != 0))
        return false;
    if (count == 0) {
        reader->input_complete = complete;
        return true;
    }
    void *owned = nullptr;
    if (copy && !QKMemoryAllocateCopy(bytes, count, owned))
        return false;
    Chunk record = {nullptr, count, static_cast<const uint8_t *>(copy ? owned : bytes), nullptr, !copy, 0};
    return Enqueue(reader, record, complete);
}

bool QKCapsuleFillFromMemory(QKCapsule *reader, const void *bytes, uint32_t count, bool complete) {
    return FillFromBytes(reader, bytes, count, complete, false);
}

bool QKCapsuleFillFromCopy(QKCapsule *reader, const void *bytes, uint32_t count, bool complete) {
    return FillFromBytes(reader, bytes, count, complete, true);
}

bool QKCapsuleFillFromFile(QKCapsule *reader, QKStringRef native_path, uint32_t offset, bool complete) {
    QKSystemServices *services = QKSystemGetServices();
    if (reader == nullptr || native_path == nullptr || services == nullptr)
        return false;
    QKFileHandle *file = services->openFile(native_path, kQKFileModeRead);
    if (file == nullptr)
        return false;
    // Chunk positions are 32-bit: a larger file is refused rather than read in part.
    uint64_t size = file->getSize();
    if (size > UINT32_MAX || offset > size) {
        file->close();
        return false;
    }
    if (offset == size) {
        file->close();
        reader->input_complete = complete;
        return true;
    }
    Chunk record = {nullptr, uint32_t(size - offset), nullptr, file, false, offset};
    return Enqueue(reader, record, complete);
}

// Moves count bytes from the queue, or when fewer are queued, as many as a multiple of 4
// allows.
static bool ReadInput(QKCapsule *reader, uint32_t count, uint8_t *destination, uint32_t &r_count) {
    if (count > reader->queued)
        count = reader->queued & ~3u;
    uint32_t done = 0;
    while (done < count) {
        Chunk *chunk = reader->first;
        uint32_t n = count - done < chunk->remaining ? count - done : chunk->remaining;
        if (chunk->data != nullptr)
            memcpy(destination + done, chunk->data + chunk->position, n);
        else if (QKSystemSeekSet(chunk->file, chunk->position) != kQKSystemStreamOk ||
                 QKSystemReadExactly(destination + done, n, chunk->file) != kQKSystemStreamOk)
            return false;
        chunk->position += n;
        chunk->remaining -= n;
        reader->queued -= n;
        done += n;
        if (chunk->remaining == 0) {
            reader->first = chunk->next;
            if (reader->first == nullptr)
                reader->last = nullptr;
            FreeChunk(chunk);
        }
    }
    r_count = done;
    return true;
}

// ---------------------------------------------------------------------------------------
// Inflating.

// Tops up the input buffer from the queue and hands the inflater all of it but the last 4.
static bool Refill(QKCapsule *reader) {
    z_stream &z = reader->inflater;
    uint32_t consumed = z.next_in != nullptr ? uint32_t(z.next_in - reader->input) : 0;
    if (z.avail_in < kRefillThreshold) {
        uint32_t drop = consumed & ~3u;
        memmove(reader->input, reader->input + drop, reader->input_fill - drop);
        reader->input_fill -= drop;
        consumed -= drop;
    }
    uint32_t ask = kQKCapsuleBufferSize - reader->input_fill;
    uint32_t got = 0;
    if (!ReadInput(reader, ask, reader->input + reader->input_fill, got))
        return false;
    reader->input_fill += got;
    if (reader->input_complete && got < ask)
        reader->stream_ended = 1;
    uint32_t usable = reader->input_fill > kTrailerSize ? reader->input_fill - kTrailerSize : 0;
    z.next_in = reader->input + consumed;
    z.avail_in = usable - consumed;
    return true;
}

// Inflates up to count bytes into the destination; fewer when the input gives no more.
static bool Inflate(QKCapsule *reader, uint32_t count, uint8_t *destination, uint32_t &r_produced) {
    r_produced = 0;
    if (count == 0)
        return true;
    z_stream &z = reader->inflater;
    z.next_out = destination;
    z.avail_out = count;
    for (;;) {
        int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR || result == Z_NEED_DICT)
            return false;
        if (result == Z_STREAM_END)
            reader->stream_ended = reader->inflate_done = 1;
        if (z.avail_out == 0 || reader->stream_ended || reader->queued < kTrailerSize)
            break;
        if (!Refill(reader))
            return false;
    }
    r_produced = count - z.avail_out;
    QKMD5Update(reader->md5, destination, r_produced);
    return true;
}

// At least n bytes in the section buffer unless the input gives out first (the caller
// checks the fill).
static bool Ensure(QKCapsule *reader, uint32_t n) {
    if (reader->section_fill >= n)
        return true;
    if (n > reader->section_capacity) {
        uint32_t capacity = (n + kQKCapsuleBufferSize - 1) / kQKCapsuleBufferSize * kQKCapsuleBufferSize;
        void *grown = nullptr;
        if (!QKMemoryReallocate(reader->section, capacity, grown))
            return false;
        reader->section = static_cast<uint8_t *>(grown);
        reader->section_capacity = capacity;
    }
    uint32_t got = 0;
    if (!Inflate(reader, n - reader->section_fill, reader->section + reader->section_fill, got))
        return false;
    reader->section_fill += got;
    return true;
}

// ---------------------------------------------------------------------------------------
// The section stream of complete mode.

static uint32_t TakeBuffered(QKCapsule *reader, uint8_t *destination, uint32_t count) {
    uint32_t held = reader->section_fill - reader->section_start;
    uint32_t n = count < held ? count : held;
    memcpy(destination, reader->section + reader->section_start, n);
    reader->section_start += n;
    return n;
}

// The stepped-back byte, then buffered bytes, then fresh ones; never past the section.
static uint32_t SectionRead(void *context, void *buffer, uint32_t length, uint32_t &r_count) {
    QKCapsule *reader = static_cast<QKCapsule *>(context);
    r_count = 0;
    uint64_t left = reader->section_length - reader->section_position;
    uint32_t want = length < left ? length : uint32_t(left);
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint32_t done = 0;
    if (want > 0 && reader->stepped_back) {
        out[done++] = reader->kept_byte;
        reader->stepped_back = 0;
    }
    done += TakeBuffered(reader, out + done, want - done);
    uint32_t got = 0;
    if (done < want && !Inflate(reader, want - done, out + done, got))
        return kQKSystemStreamError;
    done += got;
    if (done > 0)
        reader->kept_byte = out[done - 1];
    reader->section_position += done;
    r_count = done;
    return kQKSystemStreamOk;
}

static uint64_t SectionTell(void *context) {
    return static_cast<QKCapsule *>(context)->section_position;
}

// Forward only, within the section; skipped bytes pass through a 4096-byte block.
static int SectionSeekSet(void *context, int64_t offset) {
    QKCapsule *reader = static_cast<QKCapsule *>(context);
    if (offset < 0 || uint64_t(offset) < reader->section_position)
        return kQKSystemStreamError;
    if (uint64_t(offset) == reader->section_position)
        return kQKSystemStreamOk;
    if (uint64_t(offset) > reader->section_length)
        return kQKSystemStreamError;
    uint64_t skip = uint64_t(offset) - reader->section_position;
    if (reader->stepped_back) {
        reader->stepped_back = 0;
        reader->section_position++;
        skip--;
    }
    uint8_t scratch[kQKCapsuleBufferSize];
    while (skip > 0) {
        uint32_t piece = skip < kQKCapsuleBufferSize ? uint32_t(skip) : kQKCapsuleBufferSize;
        uint32_t done = TakeBuffered(reader, scratch, piece);
        uint32_t got = 0;
        if (done < piece && (!Inflate(reader, piece - done, scratch + done, got) || done + got != piece))
            return kQKSystemStreamError;
        reader->kept_byte = scratch[piece - 1];
        reader->section_position += piece;
        skip -= piece;
    }
    return kQKSystemStreamOk;
}

// One step back of one byte, re-delivered by the next read; nothing else.
static int SectionSeekCurrent(void *context, int64_t offset) {
    QKCapsule *reader = static_cast<QKCapsule *>(context);
    if (offset != -1 || reader->stepped_back || reader->section_position == 0)
        return kQKSystemStreamError;
    reader->stepped_back = 1;
    reader->section_position--;
    return kQKSystemStreamOk;
}

static const QKFileHandleCallbacks kSectionCallbacks = {
    .read = SectionRead,
    .tell = SectionTell,
    .seek_set = SectionSeekSet,
    .seek_current = SectionSeekCurrent,
};

// ---------------------------------------------------------------------------------------
// Sections.

static uint32_t BigEndianWord(const uint8_t *bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The header at the front of the section buffer; false (with no failure) while it is not
// all there.
static bool DecodeHeader(QKCapsule *reader, bool &r_ok, uint32_t &r_type, uint32_t &r_length, uint32_t &r_size) {
    r_ok = Ensure(reader, 4);
    if (!r_ok || reader->section_fill < 4)
        return false;
    uint32_t word = BigEndianWord(reader->section);
    r_type = (word >> 24) & 0x7F;
    r_length = word & 0xFFFFFF;
    r_size = 4;
    if ((word & 0x80000000u) == 0)
        return true;
    r_ok = Ensure(reader, 8);
    if (!r_ok || reader->section_fill < 8)
        return false;
    uint32_t extension = BigEndianWord(reader->section + 4);
    r_type |= (extension >> 8) << 7;
    r_length |= (extension & 0xFF) << 24;
    r_size = 8;
    return true;
}

// Sets the section stream up over the inflater, the header dropped from the buffer.
static QKFileHandle *OpenSectionStream(QKCapsule *reader, uint32_t header_size, uint32_t length) {
    reader->section_fill -= header_size;
    memmove(reader->section, reader->section + header_size, reader->section_fill);
    reader->section_start = 0;
    reader->stepped_back = 0;
    reader->section_length = length;
    reader->section_position = 0;
    return QKSystemOpenCallbackFile(&kSectionCallbacks, reader);
}

// One whole section to the handler; r_waiting when it must wait for more input.
static bool HandleSection(QKCapsule *reader, bool &r_waiting) {
    r_waiting = false;
    bool ok;
    uint32_t type, length, header_size;
    if (!DecodeHeader(reader, ok, type, length, header_size)) {
        r_waiting = true;
        return ok;
    }
    uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
    QKFileHandle *stream;
    if (!reader->input_complete) {
        if (length > kQKCapsuleIncrementalLimit) {
            reader->deferred = 1;
            r_waiting = true;
            return true;
        }
        uint32_t whole = header_size + uint32_t(padded);
        if (!Ensure(reader, whole))
            return false;
        if (reader->section_fill < whole) {
            r_waiting = true;
            return true;
        }
        stream = QKSystemOpenMemoryFile(reader->section + header_size, length);
    } else
        stream = OpenSectionStream(reader, header_size, length);
    if (stream == nullptr)
        return false;
    ok = reader->handler(reader->context, reader->digest, type, length, stream);
    // Whatever the handler left unread, and the padding, is skipped to reach the next header.
    if (ok && reader->input_complete) {
        reader->section_length = padded;
        ok = SectionSeekSet(reader, int64_t(padded)) == kQKSystemStreamOk;
    }
    QKMD5FinalCopy(reader->md5, reader->digest);
    reader->section_fill = 0;
    reader->section_start = 0;
    QKSystemCloseFile(stream);
    return ok;
}

// The complete input must have given the whole deflate stream, then at most 3 bytes that
// pad it to a multiple of 4, then the 4 trailing bytes (never given to the inflater), and
// nothing else.
static bool InputExhausted(QKCapsule *reader) {
    return reader->section_fill == 0 && reader->first == nullptr && reader->inflate_done &&
           reader->inflater.avail_in < kTrailerSize;
}

bool QKCapsuleProcess(QKCapsule *reader) {
    if (reader == nullptr || reader->failed)
        return false;
    if (!reader->input_complete && reader->deferred)
        return true;
    if (reader->input_complete)
        reader->deferred = 0;
    bool ok = true, waiting = false;
    while (ok && !waiting && !reader->deferred)
        ok = HandleSection(reader, waiting);
    if (ok && reader->input_complete)
        ok = InputExhausted(reader);
    if (!ok)
        reader->failed = 1;
    return ok;
}

bool QKCapsuleHasDeferredSection(QKCapsule *reader) {
    return reader != nullptr && reader->deferred;
}

// ---------------------------------------------------------------------------------------
// Life.

bool QKCapsuleCreate(QKCapsuleSectionHandler handler, void *context, QKCapsule *&r_reader) {
    QKCapsule *reader = new (std::nothrow) QKCapsule();
    if (reader == nullptr)
        return false;
    reader->handler = handler;
    reader->context = context;
    QKMD5Init(reader->md5);
    void *input = nullptr, *section = nullptr;
    bool made = QKMemoryAllocate(kQKCapsuleBufferSize, input) && QKMemoryAllocate(kQKCapsuleBufferSize, section);
    reader->input = static_cast<uint8_t *>(input);
    reader->section = static_cast<uint8_t *>(section);
    reader->section_capacity = section != nullptr ? kQKCapsuleBufferSize : 0;
    reader->inflater_ready = made && inflateInit2(&reader->inflater, kRawDeflateWindowBits) == Z_OK;
    if (handler == nullptr || !reader->inflater_ready) {
        QKCapsuleDestroy(reader);
        return false;
    }
    r_reader = reader;
    return true;
}

void QKCapsuleDestroy(QKCapsule *reader) {
    if (reader == nullptr)
        return;
    while (reader->first != nullptr) {
        Chunk *chunk = reader->first;
        reader->first = chunk->next;
        FreeChunk(chunk);
    }
    if (reader->inflater_ready)
        inflateEnd(&reader->inflater);
    QKMemoryDeallocate(reader->input);
    QKMemoryDeallocate(reader->section);
    delete reader;
}
