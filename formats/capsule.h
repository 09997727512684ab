// The project capsule reader: one raw-deflate stream whose inflated bytes are typed,
// length-prefixed sections on 4-byte boundaries, guarded by an MD5 digest section.
//
// Input, in the order it is queued:
//
//   bytes 0 .. n-5   raw deflate (no zlib or gzip header), then 0-3 bytes that make n a
//                    multiple of 4
//   bytes n-4 .. n-1 four bytes never given to the inflater (zero in a shipped capsule)
//
// Inflated, each section:
//
//   offset  size    content
//   0       4       big-endian word: bit 31 extended, bits 24-30 type, bits 0-23 length
//   4       4       only when extended, big-endian w2:
//                     type |= (w2 >> 8) << 7, length |= (w2 & 0xFF) << 24
//   4 or 8  length  data
//   ...     0-3     zero padding to a multiple of 4 (it takes part in the digest)
//
// Input moves only in multiples of 4 and the 4 bytes received last are always held back.
// In complete mode (every byte queued) a section's data stream from the inflater straight
// to the handler; only headers are buffered. In incremental mode a section up to 1 MiB is
// buffered whole and handed over as a memory stream; a longer one waits for the complete
// input.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"

struct QKCapsule;

// The digest is the MD5 of every inflated byte before this section's header (16 zero bytes
// before the first section is done). The stream belongs to the reader: read, tell, seek
// forward or step back one byte, never close. False stops the capsule with failure.
typedef bool (*QKCapsuleSectionHandler)(void *context, const uint8_t digest[16], uint32_t type,
                                        uint32_t length, QKFileHandle *stream);

constexpr uint32_t kQKCapsuleBufferSize = 4096;
// Incremental mode buffers sections up to this length.
constexpr uint32_t kQKCapsuleIncrementalLimit = 0x100000;

bool QKCapsuleCreate(QKCapsuleSectionHandler handler, void *context, QKCapsule *&r_reader);
// Frees the queue (owned bytes freed, owned files closed), the inflater and the buffers.
// Null is allowed.
void QKCapsuleDestroy(QKCapsule *reader);

// Each fill sets the input-complete flag to the given flag. The bytes of a memory chunk
// stay the caller's and must outlive the reader; a copy is the reader's own.
bool QKCapsuleFillFromMemory(QKCapsule *reader, const void *bytes, uint32_t count, bool complete);
bool QKCapsuleFillFromCopy(QKCapsule *reader, const void *bytes, uint32_t count, bool complete);
// The file (a native path, opened through the services) from the offset to its end.
bool QKCapsuleFillFromFile(QKCapsule *reader, QKStringRef native_path, uint32_t offset, bool complete);

// Hands every whole section that the queued input allows to the handler. With the input
// complete it also asks that the deflate stream ended, followed by no more than its padding
// and the 4 trailing bytes, and that nothing is left over. A failure is final: later calls answer false.
bool QKCapsuleProcess(QKCapsule *reader);
bool QKCapsuleHasDeferredSection(QKCapsule *reader);
